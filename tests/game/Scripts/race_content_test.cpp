// The races as the real "GamePlay" scene holds them: the fixed tuning, one father
// model per character in each race, tagged bodies, and camera rigs the end
// sequences can use.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "Scripts/Tamsel_BabyRuuner.h"
#include "Scripts/Tamsel_CharacterRuuner.h"
#include "Scripts/Tamsel_RunnerMager.h"
#include "Scripts/Tamsel_TrackRaceManger.h"
#include "Scripts/Tamsel_TrackTriggerEvent.h"
#include "Scripts/Tamsel_TriggerEvent.h"
#include "Tamsel_ClimbRaceManger.h"
#include "support/game_services.h"
#include "engine/motion/orbit_camera.h"
#include "engine/physics/trigger_volume.h"
#include "race-input/RapidInputDemo.h"
#include "support/test_runtime.h"

namespace {

// Every test here plays the real scene files, so the numbers it checks are those in the game's
// content and not in a test copy. Each race is loaded anew for each character, and the managers'
// static instances are read only after such a load.
class RealRaces : public test::RuntimeTest {
protected:
    // The scene files are copied over the test directory first, because the loads that follow read
    // from it. Reachability is set before Splash loads, so the session starts without a network
    // from its first frame.
    RealRaces() {
        std::filesystem::copy(PEEKABOO_GAME_SCENES, dir,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        services->device.setReachability(engine::Reachability::NotReachable);
        load("Splash");
        seconds(7.5);
    }
    // Loads GamePlay with one race and one character chosen. In the test below gameID 0 goes with
    // the runner race, 1 with the track and 2 with the climb. The preferences are written before
    // the load, and one frame runs before the caller reads the race's manager.
    void race(int gameID, int character) {
        services->prefs.setInt("MiniGame", 2);
        services->prefs.setInt("gameID", gameID);
        services->prefs.setInt("SelectedGun", character);
        load("GamePlay");
        frames(1);
    }
    engine::Object& obj(const std::string& path) { return find("GamePlay/" + path); }
    // The rig has to be the racer's first child, so a child inserted before it in the scene fails
    // here. The ASSERT leaves only this helper; the calling test goes on to its next check.
    void expectRig(engine::Object& racer) {
        SCOPED_TRACE(racer.path());
        engine::Object* rig = racer.child(0);
        ASSERT_NE(rig, nullptr);
        EXPECT_NE(rig->get<engine::OrbitCamera>(), nullptr);
        EXPECT_GE(rig->childCount(), 2u);
    }
    // Adds the straight distances between neighbouring points, so an empty or one-point path gives
    // 0. The way from the last point back to the first is not counted, which suits the open climb
    // paths.
    static double pathLength(const engine::PathMover& m) {
        double total = 0;
        for (std::size_t i = 1; i < m.points.size(); ++i) total += engine::length(m.points[i] - m.points[i - 1]);
        return total;
    }
};

TEST_F(RealRaces, EveryRaceHasEveryCharacterAndTheFixedTuning) {
    for (int character = 0; character < 10; ++character) {
        SCOPED_TRACE("character " + std::to_string(character));
        race(0, character);
        Tamsel_RunnerMager& runner = *Tamsel_RunnerMager::instance;
        // Fatal on purpose: the loop below indexes ten entries.
        ASSERT_EQ(runner.characters.size(), 10u);
        for (int i = 0; i < 10; ++i) {
            Tamsel_CharacterRuuner& father = *runner.characters[i];
            EXPECT_EQ(father.object().activeSelf(), i == character);
            EXPECT_EQ(father.object().tag(), "Father");
            EXPECT_NE(father.object().get<engine::Body>(), nullptr);
            EXPECT_FLOAT_EQ(father.speed, 1.2f);
            expectRig(father.object());
        }
        EXPECT_FLOAT_EQ(runner.baby->speed, 0.3f);
        EXPECT_EQ(runner.baby->object().tag(), "Baby");
        expectRig(runner.baby->object());
        engine::Object& finish = obj("RunnerRace/Finish");
        EXPECT_TRUE(finish.get<Tamsel_TriggerEvent>()->Runner);
        // Measured along z alone and from the chosen character, so a sideways offset between racer
        // and finish does not matter.
        EXPECT_NEAR(finish.position().z - runner.characters[character]->object().position().z, 30, 0.01);

        race(1, character);
        Tamsel_TrackRaceManger& track = *Tamsel_TrackRaceManger::instance;
        // Compares the pointers, so the track must hold the chosen model's own controller: for
        // character 3, the one on TrackRace/Father/Model3.
        EXPECT_EQ(track.charactersAnim.get(),
                  obj("TrackRace/Father/Model" + std::to_string(character)).get<engine::AnimationController>());
        EXPECT_EQ(obj("TrackRace/Line").get<Tamsel_TrackTriggerEvent>()->totalLaps, 3);
        RapidInputDemo& babyMover = *track.baby->get<RapidInputDemo>();
        EXPECT_TRUE(babyMover.baby);
        EXPECT_FLOAT_EQ(babyMover.addSpeed, 2);
        EXPECT_FLOAT_EQ(babyMover.topSpeed, 15);
        EXPECT_EQ(track.father->tag(), "Father");
        EXPECT_EQ(track.baby->tag(), "Baby");
        expectRig(*track.characters);
        expectRig(*track.baby);

        race(2, character);
        Tamsel_ClimbRaceManger& climb = *Tamsel_ClimbRaceManger::instance;
        ASSERT_EQ(climb.characters.size(), 10u);
        for (int i = 0; i < 10; ++i) EXPECT_EQ(climb.characters[i]->activeSelf(), i == character);
        // Both climbers have the same distance to cover, so the father gains nothing from his
        // path. At 1.2 units a second the baby needs about 16.7 seconds for its 20 units.
        EXPECT_NEAR(pathLength(*climb.father->get<engine::PathMover>()), 20, 0.01);
        EXPECT_NEAR(pathLength(*climb.baby->get<engine::PathMover>()), 20, 0.01);
        EXPECT_FLOAT_EQ(climb.baby->get<engine::PathMover>()->speed, 1.2f);
        EXPECT_TRUE(climb.father->get<RapidInputDemo>()->ClimbRace);
        EXPECT_EQ(climb.father->tag(), "Father");
        EXPECT_EQ(climb.baby->tag(), "Baby");
        expectRig(*climb.father);
        expectRig(*climb.baby);
    }
}

}  // namespace
