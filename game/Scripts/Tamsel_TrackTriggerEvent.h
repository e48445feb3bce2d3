// The lap volume across the track's start/finish line.
#pragma once

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/scene_event.h"
#include "engine/ui/text.h"

class Tamsel_TrackTriggerEvent : public engine::Behaviour {
    ENGINE_COMPONENT(Tamsel_TrackTriggerEvent)
public:
    Tamsel_TrackTriggerEvent() = default;

    engine::SceneEvent fatherEvent;
    engine::SceneEvent BabyEvent;
    // Both counts name the lap being run, not the laps finished, hence the start at 1.
    int babyLaps = 1;
    int fatherLaps = 1;
    // Left at 0, the father's first crossing already wins.
    int totalLaps = 0;
    engine::Ref<engine::Text> Laps;

    void onStart() override;
    void onTrigger(engine::Object& other) override;

private:
    void showLaps();
};
