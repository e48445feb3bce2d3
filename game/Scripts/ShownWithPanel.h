// Shows its content only while another panel is on screen. The level's hint
// belongs to the seeking controls: it is switched on for the whole session of
// the first level, and this keeps it to the moments it speaks of, out of the
// intro, the objective, the win close-up, the result panels and the races.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/object.h"

class ShownWithPanel : public engine::Behaviour {
    ENGINE_COMPONENT(ShownWithPanel)
public:
    ShownWithPanel() = default;

    engine::Ref<engine::Object> panel;    // the content shows while this is active in the hierarchy
    engine::Ref<engine::Object> content;  // what is shown and hidden (a child of this object)
    // While any of these is on screen the content hides too (a popup over it).
    std::vector<engine::Ref<engine::Object>> hiddenBy;

    void onEnable() override;
    void onFrame() override;

private:
    void apply();
};
