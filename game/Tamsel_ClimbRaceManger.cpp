/*
 * Carries the climb race from its camera intro to its result. onStart runs the intro, the
 * countdown calls Play, and the finish volume calls Win or Lose, each starting an ending with a
 * single 7 second wait. The father's model is one of several, so his animations go through
 * selectedCharacter, which the tap mover also uses to set the climbing pose.
 */
#include "Tamsel_ClimbRaceManger.h"

#include <stdexcept>
#include <string>

#include "Scripts/Tamsel_GameplayManager.h"
#include "Scripts/Tamsel_RunnerMager.h"
#include "Scripts/Tamsel_SoundManager.h"
#include "engine/audio/sound_source.h"
#include "engine/motion/orbit_camera.h"
#include "engine/motion/path_mover.h"
#include "race-input/RapidInputDemo.h"

engine::Ref<Tamsel_ClimbRaceManger> Tamsel_ClimbRaceManger::instance;

ENGINE_REGISTER(Tamsel_ClimbRaceManger, engine::Behaviour) {
    c.field("play", &Tamsel_ClimbRaceManger::play);
    c.field("characters", &Tamsel_ClimbRaceManger::characters);
    c.field("baby", &Tamsel_ClimbRaceManger::baby);
    c.field("father", &Tamsel_ClimbRaceManger::father);
    c.field("babyAnim", &Tamsel_ClimbRaceManger::babyAnim);
    c.field("playBtn", &Tamsel_ClimbRaceManger::playBtn);
    c.field("cameraOribit", &Tamsel_ClimbRaceManger::cameraOribit);
    c.field("countDown", &Tamsel_ClimbRaceManger::countDown);
    c.op("Play", &Tamsel_ClimbRaceManger::Play);
    c.op("Win", &Tamsel_ClimbRaceManger::Win);
    c.op("Lose", &Tamsel_ClimbRaceManger::Lose);
}

using races::sounds;
using races::tapMover;

void Tamsel_ClimbRaceManger::onCreate() { instance = this; }

void Tamsel_ClimbRaceManger::onStart() { startRoutine(intro()); }

// Reads the session's choice on each call, so the gameplay manager must exist by then. With 3
// models the indexes 0 to 2 are valid; -1 or 3 throws instead of reading outside the list.
engine::Object& Tamsel_ClimbRaceManger::selectedCharacter() const {
    const int i = Tamsel_GameplayManager::Instance->essentials.SelectedChacrter;
    if (i < 0 || i >= static_cast<int>(characters.size()))
        throw std::out_of_range("character index " + std::to_string(i) + " names no climb race model: the race has " +
                                std::to_string(characters.size()));
    return *characters[static_cast<std::size_t>(i)];
}

// Hands back cameraIntro's routine for onStart to run, without being a coroutine itself.
engine::Routine Tamsel_ClimbRaceManger::intro() {
    return races::cameraIntro(cameraOribit, baby, father, countDown, 5);
}

// The baby sets off at once, while the father moves by taps. His RapidInputDemo must have had its
// onStart, since that is where move is filled in.
void Tamsel_ClimbRaceManger::Play() {
    play = true;
    races::showControls(*playBtn);
    races::pathMover(*baby).start();
    races::park(*tapMover(*father).move);
    if (auto* anim = selectedCharacter().get<engine::AnimationController>()) anim->setBool("Run", true);
    babyAnim->setBool("Run", true);
}

void Tamsel_ClimbRaceManger::Win() { startRoutine(winSequence()); }

void Tamsel_ClimbRaceManger::Lose() { startRoutine(failSequence()); }

// Taps are silenced first, so the father's speed no longer answers the player during the ending.
// The level completes after the 7 seconds, and only then does the race rotation advance.
engine::Routine Tamsel_ClimbRaceManger::winSequence() {
    RapidInputDemo& demo = tapMover(*father);
    races::silence(demo);
    babyAnim->setBool("Climb", true);
    if (auto* anim = selectedCharacter().get<engine::AnimationController>()) anim->play("End");
    sounds().laugh->setClip(sounds().laughmen);
    sounds().laugh->play();
    races::showEndView(races::rig(*father));
    // The wind is optional in the scene, so an empty reference is skipped.
    if (auto* wind = demo.wind.get()) wind->setActive(false);
    co_await engine::waitSeconds(7);
    Tamsel_GameplayManager::Instance->LevelComplete();
    races::advanceRotation();
    // Both sources belong to the sound manager, which may outlive this scene, so they are stopped
    // here.
    sounds().laugh->stop();
    sounds().cry->stop();
}

// The baby celebrates at once, with no sad scene first as in the track race; the fail panel
// follows after 7 seconds.
engine::Routine Tamsel_ClimbRaceManger::failSequence() {
    sounds().laugh->setClip(sounds().laughmen);
    babyAnim->play("End");
    sounds().laugh->play();
    sounds().cry->stop();
    races::rig(*father).setActive(false);
    // The father's rig is switched off before this, so the end view shows the baby's rig alone.
    races::showEndView(races::rig(*baby));
    races::rig(*father).setActive(false);
    co_await engine::waitSeconds(7);
    races::showFailPanel();
}
