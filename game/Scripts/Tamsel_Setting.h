// The quality buttons of the settings panel: marks the button of the quality
// level in force and switches the level when another is pressed. The choice is
// not stored; the next optimizer run applies its own level again.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/object.h"

class Tamsel_Setting : public engine::Behaviour {
    ENGINE_COMPONENT(Tamsel_Setting)
public:
    Tamsel_Setting() = default;

    // Entry k stands for quality level k + 1; child 0 of each is an overlay that
    // every button but the current level's shows. Level 0 has no button.
    std::vector<engine::Ref<engine::Object>> btns;

    void onStart() override;

    void SetQuality(int index);

private:
    void mark(int level);
};
