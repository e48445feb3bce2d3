// Shows a tab's selected look while the shop's rule tints the tab's button in
// its selected colour. The rule's tint stays what it is; the look drawn over the
// button (a filled plate, a mark and a bar under the caption) is what the player
// sees, so the chosen tab reads by shape and contrast, not by a pure green.
#pragma once

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui/button.h"

class TabMark : public engine::Behaviour {
    ENGINE_COMPONENT(TabMark)
public:
    TabMark() = default;

    engine::Ref<engine::Button> tab;
    engine::Ref<engine::Object> selectedLook;
    engine::Ref<engine::Object> idleLook;
    engine::Color selectedTint{0, 1, 0, 1};

    void onFrame() override;
};
