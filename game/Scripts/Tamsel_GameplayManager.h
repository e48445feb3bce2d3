// The session of the "GamePlay" scene: one hide-and-seek level or one race.
// It decides which at scene start, runs the intro, the seeking rules, the win
// and loss sequences, the revive, and the advance to the next session. Every
// other gameplay behaviour reaches the session through Instance.
#pragma once

#include <string>
#include <vector>

#include "Ads/ScreenAds.h"
#include "engine/class_info.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/motion/action_player.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/template.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

class Tamsel_LevelConfig;
struct BabyAiData;

struct GameplayPanels {
    engine::Ref<engine::Object> PausePanel;
    engine::Ref<engine::Object> CompletePanel;
    engine::Ref<engine::Object> FailPanel;
    engine::Ref<engine::Object> LoadingPanel;
    engine::Ref<engine::Object> ObjectivePanel;
    engine::Ref<engine::Object> GamePlayBtnPanel;
    engine::Ref<engine::Object> controlPanel;
    engine::Ref<engine::Object> RevivePanel;
    engine::Ref<engine::Object> TrackRacePanel;
    engine::Ref<engine::Object> RunnerRace;
    engine::Ref<engine::Object> ClimbRace;

    static void describe(engine::FieldList<GameplayPanels>& f);
};

struct Essentials {
    engine::Ref<engine::Object> Environment;
    std::vector<engine::Ref<engine::Object>> Levels;
    std::vector<int> LevelPrize;
    std::vector<engine::Ref<engine::Object>> PlayerSpawnPoints;
    int SelectedLevel = 0;
    int SelectedChacrter = 0;
    engine::Ref<engine::Object> Player;
    engine::Ref<engine::Object> Playercamera;
    engine::Ref<engine::Object> Currentchacrter;
    engine::Ref<engine::Object> cctv;
    int currentHideIndex = 0;
    int failedTurns = 0;
    int totalFailTurns = 3;
    int currentHidenBabyIndex = -1;
    engine::Template PuffPart;
    std::vector<engine::Ref<engine::Object>> babyCamera;
    engine::Ref<engine::Object> gamePlayCutscene;
    engine::Ref<engine::Object> WrongMove;
    engine::Ref<engine::Object> coinAnim;
    int AiBabycount = 0;
    bool nextbtn = true;
    int currentBabyFind = 0;
    engine::Ref<engine::Object> USebtn;
    engine::Ref<engine::Object> skip;
    engine::Ref<engine::Object> TrackRaceobj;
    engine::Ref<engine::Object> RunnerRaceObj;
    engine::Ref<engine::Object> ClimbRaceObj;
    bool skipCenimatic = false;

    static void describe(engine::FieldList<Essentials>& f);
};

struct Texts {
    engine::Ref<engine::Text> GameCompleteCoinText;
    engine::Ref<engine::Text> GameREviveCoinText;
    engine::Ref<engine::Text> truns;
    engine::Ref<engine::Text> babyToFind;

    static void describe(engine::FieldList<Texts>& f);
};

struct LoadingData {
    engine::Ref<engine::FillImage> Loadingimage;

    static void describe(engine::FieldList<LoadingData>& f);
};

struct Coin {
    engine::Ref<engine::Text> GameplayCoins;
    int totalcoins = 0;

    static void describe(engine::FieldList<Coin>& f);
};

struct PLayerController {
    engine::Template playercont;
    engine::Ref<engine::ActionPlayer> PlayerAnimation;  // set by SpawnPlayer
    engine::Ref<engine::Object> levelEndCamera;         // set by SpawnPlayer: child 0 win view, child 1 loss view

    static void describe(engine::FieldList<PLayerController>& f);
};

class Tamsel_GameplayManager : public engine::Behaviour {
    ENGINE_COMPONENT(Tamsel_GameplayManager)
public:
    Tamsel_GameplayManager() = default;

    static engine::Ref<Tamsel_GameplayManager> Instance;

    GameplayPanels gameplayPanels;
    Essentials essentials;
    Texts texts;
    Coin coins;
    LoadingData loadingData;
    std::vector<PLayerController> Character;
    engine::Ref<engine::Object> AdWAitPanel;
    engine::Ref<engine::Object> Task;
    bool test = false;
    // Wrong guesses of the whole play of the level: unlike failedTurns, a
    // revive does not clear them. They set the stars of a win.
    int wrongGuesses = 0;
    // Stars this session's win earned; 0 until a level is won, and for a race.
    int starsWon = 0;

    void onCreate() override;
    void onStart() override;

    // The end of the hide-and-seek intro; runs once a session.
    void OnStart();
    void SpawnPlayer();
    void ObjectiveOkBtn();

    void UpdateCoins();
    void AdCoins(int CoinsToAd);
    void DeductCoins(int CoinstoDeduct);

    void Pause();
    void Resume();
    void Restart();
    void Home();

    // Seeking.
    void SetHideIndex(int id);
    void SetHiddnBabyIndex(int id);
    void resetHiddnBabyIndex();
    void LevelCompCheck();
    void DoorOpenParticle(engine::Object* pos);

    // Results.
    void LevelComp_Fail(bool Comp);
    void LevelComplete();
    void LevelFail();
    void Next();
    void Revive();

    void Show_Intertial_Ad();
    void Show_Banner_Ad();
    void Show_MREC_Ad();
    void Hide_MREC_Ad();
    void Show_AppOpen_Ad();
    void Show_Rewarded_Ad(RewardCallback action);

    // The selected level's configuration; a clear error when the level index
    // names no configured level.
    Tamsel_LevelConfig& levelConfig() const;
    // The selected character's entry, checked the same way.
    PLayerController& selectedCharacter();

private:
    void keepIndicesInRange();
    void hideAndSeekBranch();
    void miniGameBranch();
    // The baby entry the hidden-baby index names, or nullptr when it names none.
    BabyAiData* hiddenBabyEntry() const;
    engine::Object& playerMarkerParent() const;
    // Picture only: a revealed baby turns its face to the camera that shows
    // the reveal (its win camera on the last find, else the seeking camera).
    void turnToViewer(const BabyAiData& entry, bool lastFind) const;

    engine::Routine waitFailCam();
    engine::Routine waitWinCam();
    engine::Routine Comp_Fail(bool temp);
    engine::Routine waitnext();
    engine::Routine LoadScene(std::string scene);

    bool raceSession_ = false;  // the scene start ran the mini-game branch
    ScreenAds ads{ScreenAds::Banner::GamePlay};
};
