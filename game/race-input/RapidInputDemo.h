// Taps turned into movement along a path: each tap raises the racer's speed by a
// step, and after a short delay the speed dies away to nothing. Shows the speed
// and the elapsed time above the racer. In opponent mode it drives a racer at a
// constant speed without taps.
#pragma once

#include "engine/audio/sound_source.h"
#include <string>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/motion/path_mover.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/ui/text_3d.h"

class RapidInputDemo : public engine::Behaviour {
    ENGINE_COMPONENT(RapidInputDemo)
public:
    RapidInputDemo() = default;

    engine::Ref<engine::Text3D> speedDisplay;
    engine::Ref<engine::Text3D> timeDisplay;
    float topSpeed = 15;
    float addSpeed = 2;
    float delay = 0.05f;
    float slowTime = 0.5f;
    float minPitch = 0;
    float maxPitch = 2;
    engine::Ref<engine::PathMover> move;

private:
    float currentSpeed = 0;
    float timeCounter = 0;

public:
    engine::Ref<engine::Object> wind;
    engine::Ref<engine::SoundSource> sound;
    bool baby = false;
    bool ClimbRace = false;

    void onStart() override;
    void onFrame() override;

    void Run();

    float speedNow() const { return currentSpeed; }

private:
    // A tap's speed step; the wind is the caller's business.
    void speedUp();
    engine::Routine SlowDown();
    void setClimbPose(bool climbing);
};

// "0.12" for 0.125: hundredths, halves to the even neighbour, shortest decimal form.
std::string raceReadout(float value);
