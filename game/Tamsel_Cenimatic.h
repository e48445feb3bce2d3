// The skip button of the hide-and-seek intro: a rewarded ad ends the intro at once.
#pragma once

#include "engine/component.h"

class Tamsel_Cenimatic : public engine::Behaviour {
    ENGINE_COMPONENT(Tamsel_Cenimatic)
public:
    Tamsel_Cenimatic() = default;

    void SkipCenimatic();

private:
    void Skip();
};
