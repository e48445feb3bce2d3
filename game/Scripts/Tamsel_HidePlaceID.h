// The number of a hiding place: the number its search passes to the session
// and that the hideIndex of the baby hidden there holds.
#pragma once

#include "engine/component.h"

class Tamsel_HidePlaceID : public engine::Behaviour {
    ENGINE_COMPONENT(Tamsel_HidePlaceID)
public:
    Tamsel_HidePlaceID() = default;

    int id = 0;
};
