/*
 * Drives the runner race from its camera intro to its result, and defines the helpers that the
 * races share. At scene start only the selected character's runner is shown; the button operations
 * then act on that runner, looked up again on each call from the session's SelectedChacrter. Win
 * and Lose each start a timed routine that shows one racer, then the other, and finally ends the
 * level or opens the fail panel. The session and sound managers must therefore exist before these
 * methods run.
 */
#include "Scripts/Tamsel_RunnerMager.h"

#include <stdexcept>
#include <string>

#include "Scripts/SavedProgress.h"
#include "Scripts/Tamsel_BabyRuuner.h"
#include "Scripts/Tamsel_CharacterRuuner.h"
#include "Scripts/Tamsel_GameplayManager.h"
#include "Scripts/Tamsel_SoundManager.h"
#include "engine/anim/animation_controller.h"
#include "race-input/RapidInputDemo.h"
#include "engine/audio/sound_source.h"
#include "engine/motion/orbit_camera.h"
#include "engine/motion/tween.h"

engine::Ref<Tamsel_RunnerMager> Tamsel_RunnerMager::instance;

ENGINE_REGISTER(Tamsel_RunnerMager, engine::Behaviour) {
    c.field("play", &Tamsel_RunnerMager::play);
    c.field("characters", &Tamsel_RunnerMager::characters);
    c.field("baby", &Tamsel_RunnerMager::baby);
    c.field("playBtn", &Tamsel_RunnerMager::playBtn);
    c.field("cameraOribit", &Tamsel_RunnerMager::cameraOribit);
    c.field("countDown", &Tamsel_RunnerMager::countDown);
    c.op("Play", &Tamsel_RunnerMager::Play);
    c.op("Pressed", &Tamsel_RunnerMager::Pressed);
    c.op("Run", &Tamsel_RunnerMager::Run);
    c.op("Win", &Tamsel_RunnerMager::Win);
    c.op("Lose", &Tamsel_RunnerMager::Lose);
}

namespace races {

// Throws instead of returning null, so callers can use the result without a check.
engine::Object& rig(engine::Object& racer) {
    engine::Object* r = racer.child(0);
    if (!r) throw std::logic_error(racer.name() + " needs a camera rig as its first child");
    return *r;
}

// The handles are taken by value because the routine outlives the call: its frame keeps its own
// copies across the wait.
engine::Routine cameraIntro(engine::Ref<engine::Object> orbit, engine::Ref<engine::Object> baby,
                            engine::Ref<engine::Object> father, engine::Ref<engine::Object> countDown, double seconds) {
    orbit->setActive(true);
    rig(*baby).setActive(false);
    rig(*father).setActive(false);
    co_await engine::waitSeconds(seconds);
    orbit->setActive(false);
    rig(*baby).setActive(false);
    rig(*father).setActive(true);
    countDown->setActive(true);
}

RapidInputDemo& tapMover(engine::Object& racer) {
    auto* demo = racer.get<RapidInputDemo>();
    if (!demo) throw std::logic_error(racer.name() + " has no RapidInputDemo");
    return *demo;
}

// Zeroing the volume as well keeps the source silent if something plays it again without raising
// the volume. A mover without a sound is left alone.
void silence(RapidInputDemo& demo) {
    if (auto* s = demo.sound.get()) {
        s->stop();
        s->setVolume(0);
    }
}

Tamsel_SoundManager& sounds() { return *Tamsel_SoundManager::instance; }

// The orbit camera and both children are optional here; a rig lacking one of them simply skips
// that step.
void showEndView(engine::Object& r) {
    r.setActive(true);
    if (auto* orbit = r.get<engine::OrbitCamera>()) orbit->setEnabled(true);
    if (engine::Object* first = r.child(0)) first->setActive(true);
    if (engine::Object* second = r.child(1)) second->setActive(false);
}

void showControls(engine::Object& playBtn) {
    if (engine::Object* panel = playBtn.parent()) panel->setActive(true);
}

engine::PathMover& pathMover(engine::Object& racer) {
    auto* mover = racer.get<engine::PathMover>();
    if (!mover) throw std::logic_error(racer.name() + " has no PathMover");
    return *mover;
}

// start() runs while the speed is still 0.01, and the speed drops to 0 only after the pause, so a
// started movement exists but does not advance.
void park(engine::PathMover& mover) {
    mover.speed = 0.01f;
    mover.start();
    mover.pause(0);
    mover.speed = 0;
}

void pressFeedback(engine::Object& playBtn, bool press) { engine::tween::scaleTo(playBtn, press ? 0.97f : 1.0f, 0.15f); }

// Laugh and cry are stopped first so that neither runs on under the fail jingle.
void showFailPanel() {
    Tamsel_SoundManager& s = *Tamsel_SoundManager::instance;
    s.laugh->stop();
    s.cry->stop();
    s.playLevelFailSound(1);
    Tamsel_GameplayManager& session = *Tamsel_GameplayManager::Instance;
    session.gameplayPanels.FailPanel->setActive(true);
    session.Show_MREC_Ad();
}

// The stored id goes 0, 1, 2 and back to 0; a value above 2 also returns to 0.
void advanceRotation() {
    const int id = saved::read(saved::gameID);
    saved::write(saved::gameID, id < 2 ? id + 1 : 0);
}

}  // namespace races

namespace {

Tamsel_SoundManager& sounds() { return *Tamsel_SoundManager::instance; }

// Looks the controller up on first use and stores it through the reference, so the racer's own
// anim field serves later calls. Throws if the racer has none.
engine::AnimationController& animOf(engine::Ref<engine::AnimationController>& anim, engine::Object& racer) {
    if (!anim) anim = racer.get<engine::AnimationController>();
    if (!anim) throw std::logic_error(racer.name() + " has no AnimationController");
    return *anim;
}

}  // namespace

void Tamsel_RunnerMager::onCreate() { instance = this; }

void Tamsel_RunnerMager::onStart() {
    for (auto& runner : characters) runner->object().setActive(false);
    // Must follow the loop, which has just hidden this runner along with the others.
    selectedRunner().object().setActive(true);
    startRoutine(intro());
}

Tamsel_CharacterRuuner& Tamsel_RunnerMager::selectedRunner() const {
    const int i = Tamsel_GameplayManager::Instance->essentials.SelectedChacrter;
    // Checked before indexing so that a bad selection gives a readable error: with 10 runners, 9
    // passes and 10 throws.
    if (i < 0 || i >= static_cast<int>(characters.size()))
        throw std::out_of_range("character index " + std::to_string(i) + " names no runner: the race has " +
                                std::to_string(characters.size()));
    return *characters[static_cast<std::size_t>(i)];
}

// The father's rig and the countdown appear after 13 s; until then the orbit camera has the view.
engine::Routine Tamsel_RunnerMager::intro() {
    return races::cameraIntro(cameraOribit, &baby->object(), &selectedRunner().object(), countDown, 13);
}

void Tamsel_RunnerMager::Play() {
    play = true;
    races::showControls(*playBtn);
}

void Tamsel_RunnerMager::Pressed(bool press) {
    selectedRunner().SEtBtn(press);
    races::pressFeedback(*playBtn, press);
}

void Tamsel_RunnerMager::Run() { selectedRunner().fillBar(0.1f); }

void Tamsel_RunnerMager::Win() { startRoutine(winSequence()); }

void Tamsel_RunnerMager::Lose() { startRoutine(failSequence()); }

// Shows the sad baby for 7 s, then the father's end view for 5 s, so the level completes 12 s
// after the win. The references taken at the top are used after both waits, so the racers must
// stay alive until the routine ends.
engine::Routine Tamsel_RunnerMager::winSequence() {
    Tamsel_CharacterRuuner& runner = selectedRunner();
    engine::Object& father = runner.object();
    engine::Object& babyObj = baby->object();
    sounds().clapping->play();
    animOf(baby->anim, babyObj).play("sad");
    animOf(runner.anim, father).play("End");
    sounds().laugh->stop();
    sounds().cry->play();
    // One rig is hidden as the other is shown, so the view passes from father to baby.
    races::rig(father).setActive(false);
    races::rig(babyObj).setActive(true);
    if (auto* orbit = races::rig(babyObj).get<engine::OrbitCamera>()) orbit->setEnabled(true);
    co_await engine::waitSeconds(7);
    sounds().laugh->setClip(sounds().laughmen);
    sounds().laugh->play();
    sounds().cry->stop();
    races::rig(babyObj).setActive(false);
    // Returns the father's animation to normal pace, whatever speed the race left it at.
    animOf(runner.anim, father).setSpeed(1);
    races::showEndView(races::rig(father));
    co_await engine::waitSeconds(5);
    Tamsel_GameplayManager::Instance->LevelComplete();
    sounds().laugh->stop();
    sounds().cry->stop();
    // Comes after LevelComplete, so gameID still names the race just won while that call runs. A
    // loss never gets here and leaves the rotation where it was.
    races::advanceRotation();
}

// Mirrors winSequence with the roles swapped: the sad father for 7 s, then the baby's end view for
// 5 s. The same rule holds for the references kept across the waits.
engine::Routine Tamsel_RunnerMager::failSequence() {
    Tamsel_CharacterRuuner& runner = selectedRunner();
    engine::Object& father = runner.object();
    engine::Object& babyObj = baby->object();
    // Set ahead of the wait; the laugh itself starts only after the 7 s of crying.
    sounds().laugh->setClip(sounds().laughmen);
    animOf(runner.anim, father).play("sad");
    animOf(baby->anim, babyObj).play("End");
    races::rig(father).setActive(true);
    races::rig(babyObj).setActive(false);
    animOf(runner.anim, father).setSpeed(1);
    if (auto* orbit = races::rig(father).get<engine::OrbitCamera>()) orbit->setEnabled(true);
    sounds().laugh->stop();
    sounds().cry->play();
    co_await engine::waitSeconds(7);
    sounds().laugh->play();
    sounds().cry->stop();
    races::rig(father).setActive(false);
    races::showEndView(races::rig(babyObj));
    co_await engine::waitSeconds(5);
    // Also stops the laugh started above, which would otherwise play on under the panel.
    races::showFailPanel();
}
