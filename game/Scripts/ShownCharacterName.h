// Writes the name of the character on the shop's display into a label of the
// panel, where it reads on a plate at every screen shape (a name floating
// beside the figure in 3D falls behind the arrows or the figure's arm on a
// narrow screen). The display object shown is the one whose child "Name"
// carries a 3D label.
#pragma once

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/ui/text.h"

class ShownCharacterName : public engine::Behaviour {
    ENGINE_COMPONENT(ShownCharacterName)
public:
    ShownCharacterName() = default;

    engine::Ref<engine::Object> displays;
    engine::Ref<engine::Text> label;

    void onFrame() override;
};
