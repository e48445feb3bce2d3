#include "Ads/MainMenuLink.h"

#include <utility>

namespace MainMenuLink {
namespace {

struct Link {
    engine::Ref<engine::Behaviour> manager;
    PanelOf panel;
};

Link& link() {
    static Link l;
    return l;
}

}  // namespace

void publish(engine::Behaviour& manager, PanelOf dailyRewardPanel) {
    link() = {engine::Ref<engine::Behaviour>(&manager), std::move(dailyRewardPanel)};
}

void withdraw(const engine::Behaviour& manager) {
    if (link().manager.get() == &manager) link() = {};
}

bool managerAlive() { return link().manager.get() != nullptr; }

engine::Object* dailyRewardPanel() {
    Link& l = link();
    if (!l.manager.get()) {
        // A manager that died without withdrawing must not keep its function
        // (and whatever it captured) around.
        l = {};
        return nullptr;
    }
    return l.panel ? l.panel() : nullptr;
}

}  // namespace MainMenuLink
