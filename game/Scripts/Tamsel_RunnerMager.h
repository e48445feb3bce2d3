// The runner race: taps charge the father's stamina bar and he runs while it
// holds charge; the baby runs by itself; the finish volume decides.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/motion/path_mover.h"
#include "engine/object.h"
#include "engine/routine.h"

class Tamsel_CharacterRuuner;
class Tamsel_BabyRuuner;
class RapidInputDemo;
class Tamsel_SoundManager;

class Tamsel_RunnerMager : public engine::Behaviour {
    ENGINE_COMPONENT(Tamsel_RunnerMager)
public:
    Tamsel_RunnerMager() = default;

    static engine::Ref<Tamsel_RunnerMager> instance;

    bool play = false;
    std::vector<engine::Ref<Tamsel_CharacterRuuner>> characters;
    engine::Ref<Tamsel_BabyRuuner> baby;
    engine::Ref<engine::Object> playBtn;
    engine::Ref<engine::Object> cameraOribit;
    engine::Ref<engine::Object> countDown;

    void onCreate() override;
    void onStart() override;

    void Play();
    void Pressed(bool press);
    void Run();
    void Win();
    void Lose();

    // The father runner of the session's character.
    Tamsel_CharacterRuuner& selectedRunner() const;

private:
    engine::Routine intro();
    engine::Routine winSequence();
    engine::Routine failSequence();
};

// What the three races share.
namespace races {

// A racer's camera rig: its first child.
engine::Object& rig(engine::Object& racer);
// The tap-speed mover on a track or climb racer, or a clear error.
RapidInputDemo& tapMover(engine::Object& racer);
// A race's end stops the racer's mover hum for good.
void silence(RapidInputDemo& demo);
// The scene's sound manager.
Tamsel_SoundManager& sounds();
// The camera intro every race opens with: the orbit camera shows the course with
// both racers' rigs hidden; after `seconds` of game time the father's rig takes
// over and the countdown starts.
engine::Routine cameraIntro(engine::Ref<engine::Object> orbit, engine::Ref<engine::Object> baby,
                            engine::Ref<engine::Object> father, engine::Ref<engine::Object> countDown, double seconds);
// The rig as the end of a race shows it: active, orbiting, first child shown, second hidden.
void showEndView(engine::Object& rig);
// Shows the race controls: the parent of the tap button.
void showControls(engine::Object& playBtn);
// The path mover on a racer, or a clear error.
engine::PathMover& pathMover(engine::Object& racer);
// The father's movement made but standing still, so that the first tap moves him
// at exactly the tapped speed.
void park(engine::PathMover& mover);
// The tap button's press feedback.
void pressFeedback(engine::Object& playBtn, bool press);
// End of a lost race: the jingle, the fail panel and its ad.
void showFailPanel();
// A won race moves the rotation on: runner, track, climb, runner again.
void advanceRotation();

}  // namespace races
