/*
 * Each frame, switches between a tab's two looks by comparing its button's colour with
 * selectedTint; the match is exact, so both must hold the same four values.
 */
#include "Scripts/TabMark.h"

ENGINE_REGISTER(TabMark, engine::Behaviour) {
    c.field("tab", &TabMark::tab);
    c.field("selectedLook", &TabMark::selectedLook);
    c.field("idleLook", &TabMark::idleLook);
    c.field("selectedTint", &TabMark::selectedTint);
}

void TabMark::onFrame() {
    const bool selected = tab->color == selectedTint;
    if (selectedLook && selectedLook->activeSelf() != selected) selectedLook->setActive(selected);
    if (idleLook && idleLook->activeSelf() == selected) idleLook->setActive(!selected);
}
