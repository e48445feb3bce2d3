/*
 * Each frame, copies the 3D "Name" text of the first active display child that has one into the
 * panel's label.
 */
#include "Scripts/ShownCharacterName.h"

#include "engine/ui/text_3d.h"

ENGINE_REGISTER(ShownCharacterName, engine::Behaviour) {
    c.field("displays", &ShownCharacterName::displays);
    c.field("label", &ShownCharacterName::label);
}

void ShownCharacterName::onFrame() {
    for (std::size_t i = 0; i < displays->childCount(); ++i) {
        const engine::Object& shown = *displays->child(i);
        if (!shown.activeSelf()) continue;
        const engine::Object* name = shown.find("Name");
        const auto* text = name ? name->get<engine::Text3D>() : nullptr;
        if (!text) continue;
        // Written only when it differs, so an unchanged name leaves the label alone; the return
        // then ignores any later active display.
        if (label->text != text->text) label->text = text->text;
        return;
    }
}
