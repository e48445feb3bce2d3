#include "Scripts/ShownWithPanel.h"

ENGINE_REGISTER(ShownWithPanel, engine::Behaviour) {
    c.field("panel", &ShownWithPanel::panel);
    c.field("content", &ShownWithPanel::content);
    c.field("hiddenBy", &ShownWithPanel::hiddenBy);
}

// At once on enabling as well, so the content never flashes for a frame.
void ShownWithPanel::onEnable() { apply(); }

void ShownWithPanel::onFrame() { apply(); }

void ShownWithPanel::apply() {
    engine::Object* shown = content.get();
    if (!shown) return;
    bool show = panel && panel->activeInHierarchy();
    for (auto& other : hiddenBy)
        if (other && other->activeInHierarchy()) show = false;
    if (shown->activeSelf() != show) shown->setActive(show);
}
