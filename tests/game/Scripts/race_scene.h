// The three races in small, on the level-session test scene: one father model
// (character 0), a baby, camera rigs with orbit cameras, intro cameras,
// countdowns, the race controls and the finish or lap volumes. A race root starts
// hidden and is shown by the test, as the session's race branch would.
#pragma once

#include <string>

#include "Scripts/Tamsel_RunnerMager.h"
#include "Scripts/Tamsel_TrackRaceManger.h"
#include "Tamsel_ClimbRaceManger.h"
#include "Tamsel_Timer.h"
#include "engine/physics/trigger_volume.h"
#include "engine/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text_3d.h"
#include "gameplay_scene.h"
#include "race-input/RapidInputDemo.h"

namespace racetest {

// The text of extraBools lands inside the "bools" array right after the Climb entry, so it has to
// bring its own leading comma, as in `, { "name": "Jump" }`. With the default empty string the
// array ends at Climb.
inline std::string anim(const std::string& extraBools = "") {
    return R"({ "class": "AnimationController", "states": [ { "name": "Idle" }, { "name": "Run" }, { "name": "End" },
        { "name": "sad" } ], "bools": [ { "name": "Run" }, { "name": "Climb" } )" + extraBools + R"( ] })";
}

// The target is the full path of the racer that the camera circles. Win starts hidden and Loss
// starts shown, so a test that finds Rig/Win shown knows that the end sequence switched it on.
inline std::string rig(const std::string& target) {
    return R"({ "name": "Rig", "components": [ { "class": "OrbitCamera", "target": ")" + target + R"(" } ],
        "children": [ { "name": "Win", "active": false }, { "name": "Loss" } ] })";
}

// The flag becomes the name of a bool field on Tamsel_Timer and says which race the countdown
// belongs to, so it must match that field letter for letter, odd spelling included ("tracrkRace").
// Conter points back at this same object: root "ClimbRace" gives "ClimbRace/Countdown".
inline std::string countdown(const std::string& root, const std::string& flag) {
    return R"({ "name": "Countdown", "active": false, "components": [ { "class": "Text", "text": "3" },
        { "class": "Tamsel_Timer", "Conter": ")" + root + R"(/Countdown", ")" + flag + R"(": true } ] })";
}

// Two neighbouring objects with no brackets around them and no comma at either end, so the caller
// places them in a "children" list and writes the commas. The racer's speedDisplay and timeDisplay
// name them by path, so a renamed object needs both places changed.
inline std::string readouts() {
    return R"({ "name": "Speed", "components": [ { "class": "Text3D" } ] },
              { "name": "Time", "components": [ { "class": "Text3D" } ] })";
}

// A run of scene objects that ends in a comma, so it must be followed by another object in the
// list it is put into. References are full paths from each race's root. The father's track loop is
// 60 units round and the baby's 72. The lap line at x -1 lies between their near legs at 0 and -2,
// far from those at 10 and 12, so one lap meets it once. Both climb paths rise 20 units to the
// volume at the top. Stray is an untagged body well away from the races.
inline std::string raceRoots() {
    return R"(
  { "name": "RunnerRace", "active": false, "components": [ { "class": "Tamsel_RunnerMager",
      "characters": ["RunnerRace/Father0"], "baby": "RunnerRace/Baby", "playBtn": "RunnerRace/Panel/Run",
      "cameraOribit": "RunnerRace/IntroCam", "countDown": "RunnerRace/Countdown" } ],
    "children": [
      { "name": "Father0", "tag": "Father", "components": [ )" + anim() + R"(,
          { "class": "Tamsel_CharacterRuuner", "speed": 1.2, "fill": "RunnerRace/Panel/Bar" },
          { "class": "Body", "size": [0.6, 1, 0.6] } ], "children": [ )" + rig("RunnerRace/Father0") + R"( ] },
      { "name": "Baby", "tag": "Baby", "position": [2, 0, 0], "components": [ )" + anim() + R"(,
          { "class": "Tamsel_BabyRuuner", "speed": 0.3 }, { "class": "Body", "size": [0.6, 1, 0.6] } ],
        "children": [ )" + rig("RunnerRace/Baby") + R"( ] },
      { "name": "Finish", "position": [1, 0, 30], "components": [ { "class": "TriggerVolume", "size": [6, 2, 0.5] },
          { "class": "Tamsel_TriggerEvent", "Runner": true } ] },
      { "name": "IntroCam", "active": false },
      )" + countdown("RunnerRace", "runnerRace") + R"(,
      { "name": "Panel", "active": false, "children": [
        { "name": "Run", "components": [ { "class": "Button",
            "onPress": [ { "on": "RunnerRace", "call": "Tamsel_RunnerMager.Pressed", "arg": true } ],
            "onRelease": [ { "on": "RunnerRace", "call": "Tamsel_RunnerMager.Pressed", "arg": false } ],
            "onClick": [ { "on": "RunnerRace", "call": "Tamsel_RunnerMager.Run" } ] } ] },
        { "name": "Bar", "components": [ { "class": "FillImage" } ] } ] } ] },
  { "name": "TrackRace", "active": false, "components": [ { "class": "Tamsel_TrackRaceManger",
      "baby": "TrackRace/Baby", "father": "TrackRace/Father", "characters": "TrackRace/Father",
      "babyAnim": "TrackRace/Baby", "playBtn": "TrackRace/Panel/Tap", "cameraOribit": "TrackRace/IntroCam",
      "countDown": "TrackRace/Countdown" } ],
    "children": [
      { "name": "Father", "tag": "Father", "components": [
          { "class": "PathMover", "points": [[0, 0, 0], [0, 0, 20], [10, 0, 20], [10, 0, 0]], "closed": true },
          { "class": "SoundSource", "loop": true, "clip": { "name": "steps", "duration": 1 } },
          { "class": "RapidInputDemo", "speedDisplay": "TrackRace/Father/Speed", "timeDisplay": "TrackRace/Father/Time",
            "wind": "TrackRace/Father/Wind" },
          { "class": "Tamsel_CharacterEnabler", "characters": ["TrackRace/Father/Model0"], "anim": false },
          { "class": "Body" } ],
        "children": [ )" + rig("TrackRace/Father") + R"(, { "name": "Model0", "components": [ )" + anim() + R"( ] },
          { "name": "Wind", "active": false }, )" + readouts() + R"( ] },
      { "name": "Baby", "tag": "Baby", "components": [ )" + anim() + R"(,
          { "class": "PathMover", "points": [[-2, 0, 0], [-2, 0, 22], [12, 0, 22], [12, 0, 0]], "closed": true },
          { "class": "RapidInputDemo", "speedDisplay": "TrackRace/Baby/Speed", "timeDisplay": "TrackRace/Baby/Time",
            "baby": true },
          { "class": "Body" } ],
        "children": [ )" + rig("TrackRace/Baby") + R"(, )" + readouts() + R"( ] },
      { "name": "Line", "position": [-1, 0, 10], "components": [ { "class": "TriggerVolume", "size": [4, 2, 0.5] },
          { "class": "Tamsel_TrackTriggerEvent", "totalLaps": 3, "Laps": "TrackRace/Panel/Laps" } ] },
      { "name": "IntroCam", "active": false },
      )" + countdown("TrackRace", "tracrkRace") + R"(,
      { "name": "Panel", "active": false, "children": [
        { "name": "Tap", "components": [ { "class": "Button",
            "onPress": [ { "on": "TrackRace", "call": "Tamsel_TrackRaceManger.Pressed", "arg": true } ],
            "onRelease": [ { "on": "TrackRace", "call": "Tamsel_TrackRaceManger.Pressed", "arg": false } ],
            "onClick": [ { "on": "TrackRace/Father", "call": "RapidInputDemo.Run" } ] } ] },
        { "name": "Laps", "components": [ { "class": "Text" } ] } ] } ] },
  { "name": "ClimbRace", "active": false, "components": [ { "class": "Tamsel_ClimbRaceManger",
      "characters": ["ClimbRace/Father/Model0"], "baby": "ClimbRace/Baby", "father": "ClimbRace/Father",
      "babyAnim": "ClimbRace/Baby", "playBtn": "ClimbRace/Panel/Tap", "cameraOribit": "ClimbRace/IntroCam",
      "countDown": "ClimbRace/Countdown" } ],
    "children": [
      { "name": "Father", "tag": "Father", "components": [
          { "class": "PathMover", "points": [[0, 0, 0], [0, 20, 0]], "upright": true },
          { "class": "RapidInputDemo", "speedDisplay": "ClimbRace/Father/Speed", "timeDisplay": "ClimbRace/Father/Time",
            "wind": "ClimbRace/Father/Wind", "ClimbRace": true },
          { "class": "Body" } ],
        "children": [ )" + rig("ClimbRace/Father") + R"(, { "name": "Model0", "components": [ )" + anim() + R"( ] },
          { "name": "Wind", "active": false }, )" + readouts() + R"( ] },
      { "name": "Baby", "tag": "Baby", "components": [ )" + anim() + R"(,
          { "class": "PathMover", "points": [[3, 0, 0], [3, 20, 0]], "speed": 1.2 }, { "class": "Body" } ],
        "children": [ )" + rig("ClimbRace/Baby") + R"( ] },
      { "name": "Top", "position": [1.5, 20, 0], "components": [ { "class": "TriggerVolume", "size": [6, 0.5, 2] },
          { "class": "Tamsel_TriggerEvent", "Climb": true } ] },
      { "name": "IntroCam", "active": false },
      )" + countdown("ClimbRace", "ClimbRace") + R"(,
      { "name": "Panel", "active": false, "children": [
        { "name": "Tap", "components": [ { "class": "Button",
            "onClick": [ { "on": "ClimbRace/Father", "call": "RapidInputDemo.Run" } ] } ] } ] } ] },
  { "name": "Stray", "position": [0, 0, -50], "components": [ { "class": "Body" } ] },
)";
}

// Shared base for the race tests. A test calls startRace first, then drives the race through taps,
// queued contacts and game time, and reads the outcome back through the small lookup helpers.
// Those helpers dereference the component they look up, so the path must name an object that
// carries it.
class RaceTest : public gptest::GameplayTest {
protected:
    // The scene file is written in the constructor, so it is in place before a test body loads
    // GamePlay.
    RaceTest() { writeFile("GamePlay.scene", gptest::gameplayScene("", true, raceRoots())); }

    // A race session with the rotation at `gameID`, and the race's root shown.
    void startRace(const std::string& root, int gameID) {
        // Going back to the menu first lets one test start several races in a row. The rotation is
        // set before play, and the root is shown last, once the session is there for the race's
        // manager to start in.
        toMenu();
        services->prefs.setInt("gameID", gameID);
        play(0, 2);
        obj(root).setActive(true);
    }

    void tap(const std::string& button) { obj(button).get<engine::Button>()->click(); }
    // Stands in for a racer reaching a volume, with no need to move the body there. The contact is
    // only queued, so the frame that follows is what delivers it; checks made after this call see
    // its effects.
    void enter(const std::string& volume, const std::string& body) {
        rt->queueContact(obj(volume), obj(body));
        frames(1);
    }
    // The component must sit on the racer itself. In the runner race neither racer has a
    // PathMover, so this serves the track and the climb.
    engine::PathMover& mover(const std::string& racer) { return *obj(racer).get<engine::PathMover>(); }
    std::string label3d(const std::string& path) { return obj(path).get<engine::Text3D>()->text; }
    // The path must name the object with the controller, which is not always the racer: the
    // climbing father animates through ClimbRace/Father/Model0, while the baby carries its own
    // controller.
    bool boolOf(const std::string& path, const char* name) {
        return obj(path).get<engine::AnimationController>()->getBool(name);
    }
    // Game seconds of frames until the predicate holds, or -1 within the limit.
    template <class F>
    double until(F done, double limit) {
        // Counts 60 frames to the second. The predicate is tested before each frame, so one that
        // holds already gives 0, and one that first holds after 480 frames gives 8.0.
        for (int i = 0; i < limit * 60; ++i) {
            if (done()) return i / 60.0;
            frames(1);
        }
        // The loop ends on a frame whose result it has not tested, so this last look catches a
        // predicate that comes true exactly at the limit. Otherwise -1 tells the caller that time
        // ran out, and any lower bound on the time then fails too.
        return done() ? limit : -1;
    }
};

}  // namespace racetest
