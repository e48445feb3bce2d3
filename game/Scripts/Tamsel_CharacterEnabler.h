// Shows the variant of a figure that matches the session's character.
#pragma once

#include <functional>
#include <vector>

#include "engine/anim/animation_controller.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/object.h"

class Tamsel_CharacterEnabler : public engine::Behaviour {
    ENGINE_COMPONENT(Tamsel_CharacterEnabler)
public:
    Tamsel_CharacterEnabler() = default;

    std::vector<engine::Ref<engine::Object>> characters;
    bool anim = true;  // false: the shown variant's animation goes to the track race

    // Where a variant's animation controller goes when `anim` is false: the
    // track race manager installs it (its charactersAnim) while it lives.
    static std::function<void(engine::AnimationController*)> handAnimation;

    void onStart() override;
};
