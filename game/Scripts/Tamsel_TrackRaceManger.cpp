/*
 * Carries the track race from its camera intro to its result. onStart runs the intro, the
 * countdown calls Play to set the racers going, and the lap volume calls Win or Lose, each of
 * which starts a timed ending. Both endings show first one racer's rig and then the other's, and
 * both use the sound manager's laugh and cry sources. The timer and the lap volume reach this
 * object through the static instance, so it has to be created before they call in.
 */
#include "Scripts/Tamsel_TrackRaceManger.h"

#include <stdexcept>

#include "Scripts/Tamsel_CharacterEnabler.h"
#include "Scripts/Tamsel_GameplayManager.h"
#include "Scripts/Tamsel_RunnerMager.h"
#include "Scripts/Tamsel_SoundManager.h"
#include "engine/audio/sound_source.h"
#include "engine/motion/orbit_camera.h"
#include "race-input/RapidInputDemo.h"

engine::Ref<Tamsel_TrackRaceManger> Tamsel_TrackRaceManger::instance;

// Scenes refer to fields and operations by these strings, so a respelled name, even cameraOribit,
// cuts off the scenes that use it.
ENGINE_REGISTER(Tamsel_TrackRaceManger, engine::Behaviour) {
    c.field("play", &Tamsel_TrackRaceManger::play);
    c.field("baby", &Tamsel_TrackRaceManger::baby);
    c.field("father", &Tamsel_TrackRaceManger::father);
    c.field("characters", &Tamsel_TrackRaceManger::characters);
    c.field("babyAnim", &Tamsel_TrackRaceManger::babyAnim);
    c.field("charactersAnim", &Tamsel_TrackRaceManger::charactersAnim);
    c.field("playBtn", &Tamsel_TrackRaceManger::playBtn);
    c.field("cameraOribit", &Tamsel_TrackRaceManger::cameraOribit);
    c.field("countDown", &Tamsel_TrackRaceManger::countDown);
    c.op("Play", &Tamsel_TrackRaceManger::Play);
    c.op("Pressed", &Tamsel_TrackRaceManger::Pressed);
    c.op("Win", &Tamsel_TrackRaceManger::Win);
    c.op("Lose", &Tamsel_TrackRaceManger::Lose);
}

using races::silence;
using races::sounds;
using races::tapMover;

namespace {

// A rig without an orbit camera is left as it is.
void enableOrbit(engine::Object& rig) {
    if (auto* orbit = rig.get<engine::OrbitCamera>()) orbit->setEnabled(true);
}

}  // namespace

void Tamsel_TrackRaceManger::onCreate() {
    instance = this;
    // Weak: a hook left behind by an unloaded race must find nobody, not a dead manager.
    engine::Ref<Tamsel_TrackRaceManger> self(this);
    // The hook is static, so a later manager replaces it. Until it is called charactersAnim may be
    // empty, which is why both endings test it before playing a pose.
    Tamsel_CharacterEnabler::handAnimation = [self](engine::AnimationController* anim) {
        if (Tamsel_TrackRaceManger* race = self.get()) race->charactersAnim = anim;
    };
}

void Tamsel_TrackRaceManger::onStart() { startRoutine(intro()); }

// Not a coroutine itself: it hands back the routine that cameraIntro builds, and onStart runs
// that.
engine::Routine Tamsel_TrackRaceManger::intro() {
    return races::cameraIntro(cameraOribit, baby, characters, countDown, 13);
}

// RapidInputDemo looks up its mover in its own onStart, so this must run after that; taps are
// ignored while that mover has no movement.
void Tamsel_TrackRaceManger::Play() {
    play = true;
    races::showControls(*playBtn);
    races::pathMover(*baby).start();
    races::park(*tapMover(*father).move);
}

void Tamsel_TrackRaceManger::Pressed(bool press) { races::pressFeedback(*playBtn, press); }

void Tamsel_TrackRaceManger::Win() { startRoutine(winSequence()); }

void Tamsel_TrackRaceManger::Lose() { startRoutine(failSequence()); }

// The father has won: the baby's rig shows it sad for 7 seconds, then the father's end view runs
// for 5, so the level completes about 12 seconds after the finish.
engine::Routine Tamsel_TrackRaceManger::winSequence() {
    RapidInputDemo& demo = tapMover(*father);
    engine::Object& fatherRig = races::rig(*characters);
    engine::Object& babyRig = races::rig(*baby);
    silence(demo);
    babyAnim->play("sad");
    sounds().laugh->stop();
    sounds().cry->play();
    fatherRig.setActive(false);
    babyRig.setActive(true);
    enableOrbit(babyRig);
    co_await engine::waitSeconds(7);
    sounds().laugh->setClip(sounds().laughmen);
    sounds().laugh->play();
    sounds().cry->stop();
    if (auto* anim = charactersAnim.get()) anim->play("End");
    races::showEndView(fatherRig);
    if (auto* wind = demo.wind.get()) wind->setActive(false);
    co_await engine::waitSeconds(5);
    Tamsel_GameplayManager::Instance->LevelComplete();
    races::advanceRotation();
    // The sound manager may survive scene loads, so a laugh left playing here could carry on into
    // the next scene.
    sounds().laugh->stop();
    sounds().cry->stop();
}

// The mirror of winSequence: the sad father for 7 seconds, the baby's end view for 5, then the
// fail panel instead of level completion.
engine::Routine Tamsel_TrackRaceManger::failSequence() {
    RapidInputDemo& demo = tapMover(*father);
    engine::Object& fatherRig = races::rig(*characters);
    engine::Object& babyRig = races::rig(*baby);
    sounds().laugh->setClip(sounds().laughmen);
    sounds().cry->play();
    silence(demo);
    if (auto* anim = charactersAnim.get()) anim->play("sad");
    fatherRig.setActive(true);
    enableOrbit(fatherRig);
    co_await engine::waitSeconds(7);
    babyAnim->play("End");
    sounds().laugh->play();
    sounds().cry->stop();
    fatherRig.setActive(false);
    races::showEndView(babyRig);
    co_await engine::waitSeconds(5);
    races::showFailPanel();
}
