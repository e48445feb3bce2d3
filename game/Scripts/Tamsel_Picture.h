// Shows the picture of the session's level.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/object.h"

class Tamsel_Picture : public engine::Behaviour {
    ENGINE_COMPONENT(Tamsel_Picture)
public:
    Tamsel_Picture() = default;

    std::vector<engine::Ref<engine::Object>> picture;

    void onStart() override;
};
