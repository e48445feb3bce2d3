#include "race-input/RapidInputDemo.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <limits>
#include <string>

#include "Scripts/Tamsel_GameplayManager.h"
#include "Tamsel_ClimbRaceManger.h"
#include "engine/anim/animation_controller.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/time.h"

ENGINE_REGISTER(RapidInputDemo, engine::Behaviour) {
    c.field("speedDisplay", &RapidInputDemo::speedDisplay);
    c.field("timeDisplay", &RapidInputDemo::timeDisplay);
    c.field("topSpeed", &RapidInputDemo::topSpeed);
    c.field("addSpeed", &RapidInputDemo::addSpeed);
    c.field("delay", &RapidInputDemo::delay);
    c.field("slowTime", &RapidInputDemo::slowTime);
    c.field("minPitch", &RapidInputDemo::minPitch);
    c.field("maxPitch", &RapidInputDemo::maxPitch);
    c.field("wind", &RapidInputDemo::wind);
    c.field("baby", &RapidInputDemo::baby);
    c.field("ClimbRace", &RapidInputDemo::ClimbRace);
    c.op("Run", &RapidInputDemo::Run);
    c.routine("SlowDown", &RapidInputDemo::SlowDown);
}

std::string raceReadout(float value) {
    // nearbyint rounds in the default mode: to nearest, ties to even.
    const float rounded = std::nearbyint(value * 100.0f) / 100.0f;
    char buf[32];
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
    // This libc++ (the browser build's) writes no floating-point to_chars. A
    // value rounded to hundredths reads back from two decimals, so those with
    // the trailing zeros dropped are the shortest form to_chars gives.
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(rounded));
    std::string text = buf;
    while (text.find('.') != std::string::npos && (text.back() == '0' || text.back() == '.')) {
        bool dot = text.back() == '.';
        text.pop_back();
        if (dot) break;
    }
    return text;
#else
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, rounded);
    if (ec != std::errc()) return std::to_string(rounded);
    return std::string(buf, end);
#endif
}

void RapidInputDemo::onStart() {
    move = object().get<engine::PathMover>();
    if (!move) {
        engine::log::warning(object().name() + " missing movement script!");
        return;
    }
    sound = object().get<engine::SoundSource>();
    if (baby) {
        move->speed = 0.01f;
        move->start();
        move->pause(0);
        move->speed = 0;
    }
}

void RapidInputDemo::speedUp() {
    if (!move->movementPlaying()) move->resume();
    move->changeSpeed(std::min(topSpeed, currentSpeed + addSpeed));
}

void RapidInputDemo::Run() {
    // Before the race starts the movement there is none: a tap moves nobody.
    engine::PathMover* mover = move.get();
    if (!mover || !mover->movementExists()) return;
    speedUp();
    if (auto* w = wind.get()) w->setActive(true);
    stopAllRoutines();
    startRoutine("SlowDown");
}

engine::Routine RapidInputDemo::SlowDown() {
    co_await engine::waitSeconds(delay);
    float t = 0;
    const float rate = slowTime > 0 ? 1 / slowTime : std::numeric_limits<float>::infinity();
    const float s0 = move->speed;
    do {
        // A fall of no length ends at once, also while the time stands still.
        t = slowTime > 0 ? t + engine::time::delta() * rate : 1.0f;
        const float speed = s0 + (0 - s0) * std::clamp(t, 0.0f, 1.0f);
        currentSpeed = speed;
        move->changeSpeed(speed);
        if (auto* s = sound.get()) {
            const float target = minPitch + (maxPitch - minPitch) * (move->speed / topSpeed);
            s->setPitch(0.104f * target + 0.896f * s->pitch());
        }
        co_await engine::nextFrame();
    } while (t < 1);
}

void RapidInputDemo::setClimbPose(bool climbing) {
    if (!ClimbRace) return;
    Tamsel_ClimbRaceManger& race = *Tamsel_ClimbRaceManger::instance;
    if (auto* anim = race.selectedCharacter().get<engine::AnimationController>()) anim->setBool("Climb", climbing);
}

void RapidInputDemo::onFrame() {
    engine::PathMover* mover = move.get();
    if (!mover || !mover->movementExists() || !mover->movementActive() || mover->movementComplete()) return;
    if (engine::Runtime::current().input().keyDown(engine::Key::Up)) {
        // A parked opponent waits for its race to start it: a key pressed during
        // the intro would send it round the track early, its laps counted.
        if (!baby || mover->movementPlaying()) speedUp();
        else mover->changeSpeed(std::min(topSpeed, currentSpeed + addSpeed));
        stopAllRoutines();
        startRoutine("SlowDown");
    }
    speedDisplay->text = "YOUR SPEED: " + raceReadout(mover->speed);
    timeCounter += engine::time::delta();
    timeDisplay->text = "YOUR TIME: " + raceReadout(timeCounter);
    if (currentSpeed > 0) {
        if (auto* w = wind.get()) {
            w->setActive(true);
            setClimbPose(false);
        }
    } else {
        if (auto* w = wind.get()) w->setActive(false);
        setClimbPose(true);
    }
    if (baby) {
        mover->changeSpeed(std::min(topSpeed, currentSpeed + addSpeed));
        stopAllRoutines();
        startRoutine("SlowDown");
    }
}
