// A small "GamePlay" scene for the level-session tests: the ad stack of the
// first scene, the game's own sound manager, a session manager with its panels
// and two levels (level 0: one baby with a win camera, three move points;
// level 1: two babies without a camera), a player rig and one character.
#pragma once

#include <string>

#include "../Ads/ad_stack.h"
#include "Scripts/SavedProgress.h"
#include "Scripts/Tamsel_GameplayManager.h"
#include "Scripts/Tamsel_LevelConfig.h"
#include "engine/object.h"
#include "engine/time.h"

namespace gptest {

// Builds one inactive baby named from its level and entry, so baby(1, 0, ...) is "Baby10", the
// name that level 1's babyAiData refers to. The agent, anim, PuffPart and puufsound references all
// lead back to the same object, because it carries those components itself. The arrived argument
// only sets the field's starting value.
inline std::string baby(int level, int i, const std::string& firstPoint, bool arrived = true) {
    const std::string name = "Baby" + std::to_string(level) + std::to_string(i);
    return R"({ "name": ")" + name + R"(", "active": false, "position": [0, 0, 0],
      "components": [
        { "class": "NavAgent", "speed": 6, "acceleration": 40 },
        { "class": "AnimationController", "states": [ { "name": "Idle" }, { "name": "Walk" } ],
          "bools": [ { "name": "isWalking" } ] },
        { "class": "ParticleEffect", "playOnEnable": false },
        { "class": "SoundSource", "playOnEnable": false, "clip": { "name": "puff", "duration": 0.3 } },
        { "class": "Tamsel_BabyAi", "points": [")" + firstPoint + R"("], "agent": ")" + name + R"(",
          "anim": ")" + name + R"(", "PuffPart": ")" + name + R"(", "puufsound": ")" + name + R"(",
          "arrived": )" + (arrived ? "true" : "false") + R"(, "id": )" + std::to_string(i) + R"( } ],
      "children": [ { "name": "Model", "children": [ { "name": "Body" } ] } ] })";
}

// The only way from "Sit" to "Cheer" is the "win" trigger, so the current state tells a test
// whether the baby has been found.
inline std::string hidden(const std::string& name) {
    return R"({ "name": ")" + name + R"(", "components": [ { "class": "AnimationController",
        "states": [ { "name": "Sit" }, { "name": "Cheer" } ], "triggers": ["win"],
        "transitions": [ { "from": "Sit", "to": "Cheer", "trigger": "win" } ] } ] })";
}

// Level 0 babies: one, hiding in place 1. Level 1: two, in places 1 and 2.
inline std::string gameplayScene(const std::string& extraManager = "", bool arrived = true,
                                 const std::string& extraRoots = "") {
    // extraRoots goes before the first object and extraManager right after the manager's class, so
    // a non-empty value for either must end in a comma to keep the JSON valid. Both levels have
    // children called P0, Win0 and Hidden0, so references carry the level's name in front. A
    // baby's hideIndex counts places from 1, while its position in babyAiData counts from 0. The
    // lists for levels, prizes and spawn points run in parallel: level 1 goes with the prize 120
    // and Spawn1. Character has one entry, so 0 is its only index.
    return R"({ "scene": "GamePlay", "objects": [ )" + extraRoots + R"(
  { "prefab": "SoundManager" },
  { "name": "Floor", "components": [ { "class": "NavArea", "size": [40, 0, 40] } ] },
  { "name": "Environment" },
  { "name": "Cctv", "active": false, "children": [ { "name": "View" } ] },
  { "name": "Cutscene", "active": false },
  { "name": "BabyCam0", "active": false }, { "name": "BabyCam1", "active": false },
  { "name": "PlayerCamera" },
  { "name": "Player", "active": false, "children": [ { "name": "Rig" },
      { "name": "Marker", "children": [ { "name": "Wrong", "active": false } ] } ] },
  { "name": "Spawn0", "position": [2, 0, 3], "rotation": [0, 90, 0] },
  { "name": "Spawn1", "position": [-2, 0, 1] },
  )" + baby(0, 0, "Level0/P0", arrived) + "," + baby(1, 0, "Level1/P0", arrived) + "," + baby(1, 1, "Level1/P0", arrived) + R"(,
  { "name": "Level0", "components": [ { "class": "Tamsel_LevelConfig",
      "movePoints": ["Level0/P0", "Level0/P1", "Level0/P2"],
      "babyAiData": [ { "babyAi": "Baby00", "spawnPos": "Level0/S0", "babyWinPos": "Level0/Win0",
        "destPoint": [0, 1, 2], "hiddenBaby": "Level0/Hidden0", "babyWinCam": "Level0/WinCam0", "hideIndex": 1 } ] } ],
    "children": [ { "name": "P0", "position": [3, 0, 0] }, { "name": "P1", "position": [3, 0, 3] },
      { "name": "P2", "position": [0, 0, 3] }, { "name": "S0", "position": [1, 0, 1], "rotation": [0, 45, 0] },
      { "name": "Win0", "position": [1, 1, 1] }, { "name": "WinCam0", "active": false },
      )" + hidden("Hidden0") + R"( ] },
  { "name": "Level1", "components": [ { "class": "Tamsel_LevelConfig",
      "movePoints": ["Level1/P0", "Level1/P1", "Level1/P2"],
      "babyAiData": [
        { "babyAi": "Baby10", "spawnPos": "Level1/S0", "babyWinPos": "Level1/Win0", "destPoint": [0, 1, 2],
          "hiddenBaby": "Level1/Hidden0", "hideIndex": 1 },
        { "babyAi": "Baby11", "spawnPos": "Level1/S1", "babyWinPos": "Level1/Win1", "destPoint": [2, 1, 0],
          "hiddenBaby": "Level1/Hidden1", "hideIndex": 2 } ] } ],
    "children": [ { "name": "P0", "position": [-3, 0, 0] }, { "name": "P1", "position": [-3, 0, -3] },
      { "name": "P2", "position": [0, 0, -3] }, { "name": "S0", "position": [-1, 0, 0] },
      { "name": "S1", "position": [0, 0, -1] }, { "name": "Win0", "position": [-1, 1, 0] },
      { "name": "Win1", "position": [0, 1, -1] }, )" + hidden("Hidden0") + "," + hidden("Hidden1") + R"( ] },
  { "name": "RunnerObj", "active": false }, { "name": "TrackObj", "active": false }, { "name": "ClimbObj", "active": false },
  { "name": "WrongMove", "active": false }, { "name": "CoinAnim", "active": false },
  { "name": "UseButton" }, { "name": "Task", "active": false }, { "name": "AdWait", "active": false },
  { "name": "Canvas", "children": [
    { "name": "Pause", "active": false }, { "name": "Complete", "active": false }, { "name": "Fail", "active": false },
    { "name": "Loading", "active": false, "children": [ { "name": "Bar", "components": [ { "class": "FillImage" } ] } ] },
    { "name": "Objective", "active": false }, { "name": "Buttons", "active": false }, { "name": "Controls" },
    { "name": "Revive", "active": false, "components": [ { "class": "Tamsel_Revive", "amount": 150,
        "counterText": "Canvas/Revive/Counter", "buyCoin": "Canvas/Revive/Price", "notEnoughCoins": "Canvas/Revive/Short" } ],
      "children": [ { "name": "Counter", "components": [ { "class": "Text" } ] },
        { "name": "Price", "components": [ { "class": "Text" } ] }, { "name": "Short", "active": false },
        { "name": "Coins", "components": [ { "class": "Text" } ] } ] },
    { "name": "TrackPanel", "active": false }, { "name": "RunnerPanel", "active": false }, { "name": "ClimbPanel", "active": false },
    { "name": "Skip", "active": false, "components": [ { "class": "Tamsel_Cenimatic" } ] },
    { "name": "Coins", "components": [ { "class": "Text" } ] },
    { "name": "PrizeText", "components": [ { "class": "Text" } ] },
    { "name": "Turns", "components": [ { "class": "Text" } ] },
    { "name": "Babies", "components": [ { "class": "Text" } ] } ] },
  { "name": "Manager", "components": [ { "class": "Tamsel_GameplayManager", )" + extraManager + R"(
      "gameplayPanels": { "PausePanel": "Canvas/Pause", "CompletePanel": "Canvas/Complete", "FailPanel": "Canvas/Fail",
        "LoadingPanel": "Canvas/Loading", "ObjectivePanel": "Canvas/Objective", "GamePlayBtnPanel": "Canvas/Buttons",
        "controlPanel": "Canvas/Controls", "RevivePanel": "Canvas/Revive", "TrackRacePanel": "Canvas/TrackPanel",
        "RunnerRace": "Canvas/RunnerPanel", "ClimbRace": "Canvas/ClimbPanel" },
      "essentials": { "Environment": "Environment", "Levels": ["Level0", "Level1"], "LevelPrize": [100, 120],
        "PlayerSpawnPoints": ["Spawn0", "Spawn1"], "Player": "Player", "Playercamera": "PlayerCamera",
        "cctv": "Cctv", "totalFailTurns": 3, "PuffPart": "TestPuff", "babyCamera": ["BabyCam0", "BabyCam1"],
        "gamePlayCutscene": "Cutscene", "WrongMove": "WrongMove", "coinAnim": "CoinAnim", "USebtn": "UseButton",
        "skip": "Canvas/Skip", "TrackRaceobj": "TrackObj", "RunnerRaceObj": "RunnerObj", "ClimbRaceObj": "ClimbObj" },
      "texts": { "GameCompleteCoinText": "Canvas/PrizeText", "GameREviveCoinText": "Canvas/Revive/Coins",
        "truns": "Canvas/Turns", "babyToFind": "Canvas/Babies" },
      "coins": { "GameplayCoins": "Canvas/Coins" },
      "loadingData": { "Loadingimage": "Canvas/Loading/Bar" },
      "Character": [ { "playercont": "TestCharacter" } ],
      "AdWAitPanel": "AdWait", "Task": "Task" } ] }
] })";
}

// Prepares the files a session needs on top of the ad stack. A test calls play and then walkIntro
// to watch the babies walk, or toSeeking to go straight to the guessing, and makes each guess with
// search. The accessors read the scene anew on each call, so they follow a reload.
class GameplayTest : public adtest::AdStackTest {
protected:
    GameplayTest() {
        // gameplayScene places the sound manager by prefab name, so the game's own file must be in
        // the test folder before the scene loads.
        writeFile("prefabs/SoundManager.prefab", adtest::gameSceneFile("prefabs/SoundManager.prefab"));
        writeFile("prefabs/TestPuff.prefab", R"({ "name": "Puff", "components": [ { "class": "ParticleEffect" } ] })");
        // Happy and Sad last 2 seconds each, and the end camera starts inactive with separate Win
        // and Loss children, so a test can see which ending was chosen.
        writeFile("prefabs/TestCharacter.prefab", R"({ "name": "Character",
            "components": [ { "class": "ActionPlayer", "actions": [ { "name": "Happy", "seconds": 2 },
                                                                      { "name": "Sad", "seconds": 2 } ] } ],
            "children": [ { "name": "EndCamera", "active": false, "children": [ { "name": "Win" }, { "name": "Loss" } ] },
                          { "name": "Model" } ] })");
        // An almost empty menu is enough: it gives the start-up chain, and a session that goes
        // home, a scene to land in.
        writeFile("MainMenu.scene", R"({ "scene": "MainMenu", "objects": [ { "name": "Menu" } ] })");
        // Written with the default arguments, so no extras are added and the babies begin with
        // arrived set to true.
        writeFile("GamePlay.scene", gameplayScene());
    }

    // The ad stack ready, the level and rotation set, then "GamePlay".
    void play(int level, int miniGame = 0, int character = 0) {
        // Comes first so that the start-up chain makes its switch to the menu now, and not later
        // on top of "GamePlay".
        toMenu();
        // The preferences are set after the start-up and before the load, so they are in place
        // when the session manager starts. The scene lists two levels, so level is 0 or 1.
        services->prefs.setInt("SelectedLevel", level);
        services->prefs.setInt("SelectedGun", character);
        services->prefs.setInt("MiniGame", miniGame);
        load("GamePlay");
    }

    // The start-up chain done: ads prepared and its own switch to the menu made,
    // so that nothing of the first scene loads a scene later.
    void toMenu() {
        // With an AdManager present and a scene other than "Main" active, the start-up is already
        // over. This lets a test call play more than once without launching again.
        if (AdManager::Instance && rt->activeScene() && rt->activeScene()->name() != "Main") return;
        startPrepared();
        seconds(6.5);
    }

    // Dereferences the registered instance, so a scene with a session manager must be loaded
    // first.
    Tamsel_GameplayManager& gm() { return *Tamsel_GameplayManager::Instance; }
    engine::Object& obj(const std::string& path) { return find("GamePlay/" + path); }
    // Reads the object's own flag and ignores its parents, so "Canvas/Revive/Short" can count as
    // shown while the revive panel around it is hidden.
    bool shown(const std::string& path) { return obj(path).activeSelf(); }
    std::string text(const std::string& path) { return obj(path).get<engine::Text>()->text; }
    int pref(const char* key) { return services->prefs.getInt(key); }

    // Runs frames until the intro has led to OnStart (the cutscene is played
    // by the scene's content; here its end is the call itself).
    void walkIntro(double limit = 60) {
        // The limit is in seconds at 60 frames each, so the default of 60 allows 3600 frames. The
        // loop ends early once the cutscene object, inactive in the scene file, is switched on.
        for (int i = 0; i < limit * 60 && !shown("Cutscene"); ++i) frames(1);
        // A failed assertion returns from this helper, so OnStart is not called when the walk
        // never ended.
        ASSERT_TRUE(shown("Cutscene")) << "the babies never finished their walk";
        gm().OnStart();
    }

    // Straight to seeking: the intro skipped by calling OnStart, the objective confirmed.
    void toSeeking(int level) {
        play(level);
        // OnStart has to come before the confirmation, as it is what leads to the objective.
        gm().OnStart();
        gm().ObjectiveOkBtn();
        // The objective's interstitial comes and goes (it closes by itself in the tests).
        seconds(2);
    }

    // Makes one guess. The place counts from 1 like hideIndex, and the entry counts from 0 like
    // babyAiData, so on level 1 search(2, 1) finds Baby11. An entry of -1 stands for a place
    // without a baby and skips SetHiddnBabyIndex, so search(3) there is a wrong guess. The check
    // comes last because it judges what the setters were given.
    void search(int place, int entry = -1) {
        gm().SetHideIndex(place);
        if (entry >= 0) gm().SetHiddnBabyIndex(entry);
        gm().LevelCompCheck();
    }
};

}  // namespace gptest
