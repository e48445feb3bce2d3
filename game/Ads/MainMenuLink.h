// How the ad integration reaches the main menu without depending on it: the
// menu manager publishes itself here when its object is created, together with
// a way to reach its daily-reward panel. The link holds the manager by a weak
// handle, so once the menu scene is gone the integration sees no manager and
// touches nothing.
//
// The menu manager, when its object is created:
//
//     MainMenuLink::publish(*this, [this] { return uiPanels.DailyReward.get(); });
#pragma once

#include <functional>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/object.h"

namespace MainMenuLink {

using PanelOf = std::function<engine::Object*()>;

// The live main-menu manager and how to find its daily-reward panel. The panel
// function is only called while the manager still exists.
void publish(engine::Behaviour& manager, PanelOf dailyRewardPanel);
// Forgets the manager, if it is the one published.
void withdraw(const engine::Behaviour& manager);

// True while a published manager still exists.
bool managerAlive();
// The live manager's daily-reward panel, or nullptr when no manager lives or
// it has no panel.
engine::Object* dailyRewardPanel();

}  // namespace MainMenuLink
