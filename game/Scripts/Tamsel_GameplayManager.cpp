// The level session's manager. Sections, in this order:
//   the panels' field lists; Scene start; End of the intro, spawning,
//   objective; Coins; Pause, resume, restart, home; Seeking; Results; Ads.
#include "Scripts/Tamsel_GameplayManager.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include "Ads/AdManager.h"
#include "Scripts/CoinWallet.h"
#include "Scripts/GameplayUseButton.h"
#include "Scripts/LevelStars.h"
#include "Scripts/LoadingBar.h"
#include "Scripts/SavedProgress.h"
#include "Scripts/Tamsel_LevelConfig.h"
#include "Scripts/Tamsel_SoundManager.h"
#include "engine/anim/animation_controller.h"
#include "engine/audio/sound_source.h"
#include "engine/log.h"
#include "engine/motion/tween.h"
#include "engine/runtime.h"
#include "engine/time.h"

// Filled by onCreate. Code that can run while the scene goes away reads it through get() and tests
// the result, as the use-button lookup does.
engine::Ref<Tamsel_GameplayManager> Tamsel_GameplayManager::Instance;

void GameplayPanels::describe(engine::FieldList<GameplayPanels>& f) {
    f.field("PausePanel", &GameplayPanels::PausePanel);
    f.field("CompletePanel", &GameplayPanels::CompletePanel);
    f.field("FailPanel", &GameplayPanels::FailPanel);
    f.field("LoadingPanel", &GameplayPanels::LoadingPanel);
    f.field("ObjectivePanel", &GameplayPanels::ObjectivePanel);
    f.field("GamePlayBtnPanel", &GameplayPanels::GamePlayBtnPanel);
    f.field("controlPanel", &GameplayPanels::controlPanel);
    f.field("RevivePanel", &GameplayPanels::RevivePanel);
    f.field("TrackRacePanel", &GameplayPanels::TrackRacePanel);
    f.field("RunnerRace", &GameplayPanels::RunnerRace);
    f.field("ClimbRace", &GameplayPanels::ClimbRace);
}

// Levels, LevelPrize, PlayerSpawnPoints and babyCamera are parallel lists, all read with
// SelectedLevel. A new level needs a prize and a spawn point at the same index, because both are
// read with at(), which throws past the end. A missing baby camera is tolerated.
void Essentials::describe(engine::FieldList<Essentials>& f) {
    f.field("Environment", &Essentials::Environment);
    f.field("Levels", &Essentials::Levels);
    f.field("LevelPrize", &Essentials::LevelPrize);
    f.field("PlayerSpawnPoints", &Essentials::PlayerSpawnPoints);
    f.field("SelectedLevel", &Essentials::SelectedLevel);
    f.field("SelectedChacrter", &Essentials::SelectedChacrter);
    f.field("Player", &Essentials::Player);
    f.field("Playercamera", &Essentials::Playercamera);
    f.field("Currentchacrter", &Essentials::Currentchacrter);
    f.field("cctv", &Essentials::cctv);
    f.field("currentHideIndex", &Essentials::currentHideIndex);
    f.field("failedTurns", &Essentials::failedTurns);
    f.field("totalFailTurns", &Essentials::totalFailTurns);
    f.field("currentHidenBabyIndex", &Essentials::currentHidenBabyIndex);
    f.field("PuffPart", &Essentials::PuffPart);
    f.field("babyCamera", &Essentials::babyCamera);
    f.field("gamePlayCutscene", &Essentials::gamePlayCutscene);
    f.field("WrongMove", &Essentials::WrongMove);
    f.field("coinAnim", &Essentials::coinAnim);
    f.field("AiBabycount", &Essentials::AiBabycount);
    f.field("nextbtn", &Essentials::nextbtn);
    f.field("currentBabyFind", &Essentials::currentBabyFind);
    f.field("USebtn", &Essentials::USebtn);
    f.field("skip", &Essentials::skip);
    f.field("TrackRaceobj", &Essentials::TrackRaceobj);
    f.field("RunnerRaceObj", &Essentials::RunnerRaceObj);
    f.field("ClimbRaceObj", &Essentials::ClimbRaceObj);
    f.field("skipCenimatic", &Essentials::skipCenimatic);
}

void Texts::describe(engine::FieldList<Texts>& f) {
    f.field("GameCompleteCoinText", &Texts::GameCompleteCoinText);
    f.field("GameREviveCoinText", &Texts::GameREviveCoinText);
    f.field("truns", &Texts::truns);
    f.field("babyToFind", &Texts::babyToFind);
}

void LoadingData::describe(engine::FieldList<LoadingData>& f) { f.field("Loadingimage", &LoadingData::Loadingimage); }

void Coin::describe(engine::FieldList<Coin>& f) {
    f.field("GameplayCoins", &Coin::GameplayCoins);
    f.field("totalcoins", &Coin::totalcoins);
}

// Only playercont has to come from the scene's data: SpawnPlayer overwrites the other two for the
// character it makes.
void PLayerController::describe(engine::FieldList<PLayerController>& f) {
    f.field("playercont", &PLayerController::playercont);
    f.field("PlayerAnimation", &PLayerController::PlayerAnimation);
    f.field("levelEndCamera", &PLayerController::levelEndCamera);
}

ENGINE_REGISTER(Tamsel_GameplayManager, engine::Behaviour) {
    c.field("gameplayPanels", &Tamsel_GameplayManager::gameplayPanels);
    c.field("essentials", &Tamsel_GameplayManager::essentials);
    c.field("texts", &Tamsel_GameplayManager::texts);
    c.field("coins", &Tamsel_GameplayManager::coins);
    c.field("loadingData", &Tamsel_GameplayManager::loadingData);
    c.field("Character", &Tamsel_GameplayManager::Character);
    c.field("AdWAitPanel", &Tamsel_GameplayManager::AdWAitPanel);
    c.field("Task", &Tamsel_GameplayManager::Task);
    c.field("test", &Tamsel_GameplayManager::test);
    c.field("wrongGuesses", &Tamsel_GameplayManager::wrongGuesses);
    c.field("starsWon", &Tamsel_GameplayManager::starsWon);
    c.op("OnStart", &Tamsel_GameplayManager::OnStart);
    c.op("SpawnPlayer", &Tamsel_GameplayManager::SpawnPlayer);
    c.op("ObjectiveOkBtn", &Tamsel_GameplayManager::ObjectiveOkBtn);
    c.op("UpdateCoins", &Tamsel_GameplayManager::UpdateCoins);
    c.op("AdCoins", &Tamsel_GameplayManager::AdCoins);
    c.op("DeductCoins", &Tamsel_GameplayManager::DeductCoins);
    c.op("Pause", &Tamsel_GameplayManager::Pause);
    c.op("Resume", &Tamsel_GameplayManager::Resume);
    c.op("Restart", &Tamsel_GameplayManager::Restart);
    c.op("Home", &Tamsel_GameplayManager::Home);
    c.op("SetHideIndex", &Tamsel_GameplayManager::SetHideIndex);
    c.op("SetHiddnBabyIndex", &Tamsel_GameplayManager::SetHiddnBabyIndex);
    c.op("resetHiddnBabyIndex", &Tamsel_GameplayManager::resetHiddnBabyIndex);
    c.op("LevelCompCheck", &Tamsel_GameplayManager::LevelCompCheck);
    c.op("DoorOpenParticle", &Tamsel_GameplayManager::DoorOpenParticle);
    c.op("LevelComp_Fail", &Tamsel_GameplayManager::LevelComp_Fail);
    c.op("LevelComplete", &Tamsel_GameplayManager::LevelComplete);
    c.op("LevelFail", &Tamsel_GameplayManager::LevelFail);
    c.op("Next", &Tamsel_GameplayManager::Next);
    c.op("Revive", &Tamsel_GameplayManager::Revive);
    c.op("Show_Intertial_Ad", &Tamsel_GameplayManager::Show_Intertial_Ad);
    c.op("Show_Banner_Ad", &Tamsel_GameplayManager::Show_Banner_Ad);
    c.op("Show_MREC_Ad", &Tamsel_GameplayManager::Show_MREC_Ad);
    c.op("Hide_MREC_Ad", &Tamsel_GameplayManager::Hide_MREC_Ad);
    c.op("Show_AppOpen_Ad", &Tamsel_GameplayManager::Show_AppOpen_Ad);
}

namespace {

// Builds the counter labels: ratio(1, 3) gives "1/3".
std::string ratio(int a, int b) { return std::to_string(a) + "/" + std::to_string(b); }

// Dereferences the instance without a test, so the sound manager must exist before the first
// caller, which is onStart outside test mode.
Tamsel_SoundManager& sounds() { return *Tamsel_SoundManager::instance; }

}  // namespace

// ---------------------------------------------------------------------------
// Scene start

void Tamsel_GameplayManager::onCreate() {
    Instance = this;
    // The lookup captures nothing and reads Instance on each call, so it follows the newest
    // session and yields null once none is left. Capturing this instead would leave a dangling
    // pointer after the scene is gone.
    gameplay::SetUseButtonLookup([] {
        Tamsel_GameplayManager* m = Instance.get();
        return m ? m->essentials.USebtn.get() : nullptr;
    });
    UpdateCoins();
}

void Tamsel_GameplayManager::onStart() {
    if (test) {
        // A race set up for trying out: the scene's own indices, no music, no ads.
        miniGameBranch();
    } else {
        essentials.SelectedLevel = saved::read(saved::SelectedLevel);
        // The character index is stored under the SelectedGun key; changing either name on its own
        // would lose the player's choice.
        essentials.SelectedChacrter = saved::read(saved::SelectedGun);
        // Has to follow both reads and precede the branches: hideAndSeekBranch calls levelConfig,
        // which throws on an index outside the list.
        keepIndicesInRange();
        Task->setActive(essentials.SelectedLevel == 0);
        // MiniGame counts sessions: 0 and 1 play hide-and-seek, 2 plays a race. waitnext steps it
        // 0, 1, 2 and back to 0, so two levels are followed by one race.
        if (saved::read(saved::MiniGame) < 2) hideAndSeekBranch();
        else miniGameBranch();
        sounds().playGameplaySound(0.4f);
        Show_Banner_Ad();
        Hide_MREC_Ad();
    }
    engine::log::line("gameID" + std::to_string(saved::read(saved::gameID)));
}

// A Restart pressed during the advance after the last level reloads with the
// index one past it; a stored index can also simply be stale. Either way the
// player gets the nearest real level or character instead of a broken session.
void Tamsel_GameplayManager::keepIndicesInRange() {
    // With 5 levels, a stored 5 becomes 4 and a stored -2 becomes 0. An empty list leaves the
    // index alone, and levelConfig or selectedCharacter then reports it by throwing. Only the
    // session's copy changes; the saved value is not rewritten.
    auto clampIndex = [](int& index, std::size_t count, const char* what) {
        if (count == 0 || (index >= 0 && index < static_cast<int>(count))) return;
        const int kept = index < 0 ? 0 : static_cast<int>(count) - 1;
        engine::log::line(std::string("stored ") + what + " index " + std::to_string(index) + " names none of the " +
                          std::to_string(count) + " configured; playing " + std::to_string(kept));
        index = kept;
    };
    clampIndex(essentials.SelectedLevel, essentials.Levels.size(), "level");
    clampIndex(essentials.SelectedChacrter, Character.size(), "character");
}

// Sets the scene up for the intro: the cctv object and the level's baby camera are on, the
// player's camera and controls off. The player is not spawned until OnStart.
void Tamsel_GameplayManager::hideAndSeekBranch() {
    Essentials& e = essentials;
    texts.truns->text = ratio(e.failedTurns, e.totalFailTurns);
    Tamsel_LevelConfig& level = levelConfig();
    texts.babyToFind->text = ratio(e.currentBabyFind, static_cast<int>(level.babyAiData.size()));
    e.cctv->setActive(true);
    // Everything is switched off first, so whatever the scene was saved with, no other level or
    // baby camera stays visible.
    for (auto& l : e.Levels) l->setActive(false);
    for (auto& cam : e.babyCamera) cam->setActive(false);
    // There may be fewer baby cameras than levels; a level without one simply runs its intro
    // without it.
    if (e.SelectedLevel < static_cast<int>(e.babyCamera.size())) e.babyCamera[e.SelectedLevel]->setActive(true);
    e.Playercamera->setActive(false);
    gameplayPanels.controlPanel->setActive(false);
    e.skip->setActive(true);
    // Called directly on the component, whose level object was just switched off above; the
    // manager's own OnStart switches that object on later.
    level.OnStart();
}

void Tamsel_GameplayManager::miniGameBranch() {
    // LevelComplete reads this to leave the stars alone, so it must be set for any race, including
    // one started through test.
    raceSession_ = true;
    essentials.Environment->setActive(false);
    // gameID picks the race: 0 runner, 1 track, 2 climb. Each case turns on the race object
    // together with its panel, and any other value turns on neither.
    switch (saved::read(saved::gameID)) {
        case 0:
            essentials.RunnerRaceObj->setActive(true);
            gameplayPanels.RunnerRace->setActive(true);
            break;
        case 1:
            essentials.TrackRaceobj->setActive(true);
            gameplayPanels.TrackRacePanel->setActive(true);
            break;
        case 2:
            essentials.ClimbRaceObj->setActive(true);
            gameplayPanels.ClimbRace->setActive(true);
            break;
        default: break;
    }
    essentials.Playercamera->setActive(false);
    gameplayPanels.controlPanel->setActive(false);
    engine::log::line("minigame");
}

// The single checked way to the level's data. It throws out_of_range for a bad index and
// logic_error for a level object without the component, so callers can use the reference without a
// test.
Tamsel_LevelConfig& Tamsel_GameplayManager::levelConfig() const {
    const int i = essentials.SelectedLevel;
    if (i < 0 || i >= static_cast<int>(essentials.Levels.size()))
        throw std::out_of_range("level index " + std::to_string(i) + " names no level: the scene has " +
                                std::to_string(essentials.Levels.size()));
    Tamsel_LevelConfig* config = essentials.Levels[i]->get<Tamsel_LevelConfig>();
    if (!config) throw std::logic_error("level " + std::to_string(i) + " has no Tamsel_LevelConfig");
    return *config;
}

// Returns a reference into Character, not a copy: SpawnPlayer stores the camera and animation
// player through it, and the win, loss and revive code reads them back later. Resizing Character
// would invalidate a held reference.
PLayerController& Tamsel_GameplayManager::selectedCharacter() {
    const int i = essentials.SelectedChacrter;
    if (i < 0 || i >= static_cast<int>(Character.size()))
        throw std::out_of_range("character index " + std::to_string(i) + " names no character: the scene has " +
                                std::to_string(Character.size()));
    return Character[i];
}

// ---------------------------------------------------------------------------
// End of the intro, spawning, objective

void Tamsel_GameplayManager::OnStart() {
    // The cutscene's end and the intro skip can both arrive; only the first counts.
    if (essentials.skipCenimatic) return;
    // Set before the work starts, so a second call during or after it returns at the test above
    // and cannot spawn a second character.
    essentials.skipCenimatic = true;
    SpawnPlayer();
    gameplayPanels.ObjectivePanel->setActive(true);
    // Holds the game still behind the objective panel; ObjectiveOkBtn sets the scale back to 1.
    engine::time::setScale(0);
    essentials.skip->setActive(false);
    sounds().playGameplaySound(1);
    essentials.Levels[essentials.SelectedLevel]->setActive(true);
    AdManager::Instance->Applovin_Show_MREC_Ad();
}

// Makes the selected character as a child of the player rig, records its parts for the end
// sequences, then moves the rig to the level's spawn point. Levels, spawn points and Character
// must all be filled in before the call.
void Tamsel_GameplayManager::SpawnPlayer() {
    Essentials& e = essentials;
    PLayerController& character = selectedCharacter();
    engine::Object* made = engine::Runtime::current().instantiate(character.playercont, e.Player.get());
    if (!made) throw std::runtime_error("character " + std::to_string(e.SelectedChacrter) + " could not be made");
    made->setPosition(engine::Vec3::zero());
    made->setRotation(engine::Quat::identity());
    e.Currentchacrter = made;
    // The prefab's first child must be the end camera, and that camera's first two children the
    // win and loss views. Reordering them in the prefab breaks the result scenes without any error
    // here.
    character.levelEndCamera = made->child(0);
    character.PlayerAnimation = made->get<engine::ActionPlayer>();
    levelConfig();  // a bad level index is reported before anything moves
    e.Levels[e.SelectedLevel]->setActive(true);
    // at() throws when the level has no spawn point, before the rig has been moved or shown.
    engine::Object& spawn = *e.PlayerSpawnPoints.at(static_cast<std::size_t>(e.SelectedLevel));
    e.Player->setPosition(spawn.position());
    e.Player->setRotation(spawn.rotation());
    e.Environment->setActive(true);
    // The rig is switched on last, so it first appears already standing at the spawn point.
    e.Player->setActive(true);
}

// Undoes the hold that OnStart placed on the game and hands control to the player. It relies on
// SpawnPlayer having set Currentchacrter.
void Tamsel_GameplayManager::ObjectiveOkBtn() {
    engine::time::setScale(1);
    gameplayPanels.ObjectivePanel->setActive(false);
    gameplayPanels.GamePlayBtnPanel->setActive(true);
    sounds().PlayBtnSound();
    gameplayPanels.controlPanel->setActive(true);
    essentials.Currentchacrter->setActive(true);
    essentials.Playercamera->setActive(true);
    Show_Intertial_Ad();
    Hide_MREC_Ad();
}

// ---------------------------------------------------------------------------
// Coins

void Tamsel_GameplayManager::UpdateCoins() {
    wallet::Refresh(coins.totalcoins, {coins.GameplayCoins, texts.GameREviveCoinText});
}

void Tamsel_GameplayManager::AdCoins(int CoinsToAd) {
    // The lambda holds a bare this, so it must not be run after the manager is gone.
    wallet::Add(CoinsToAd, [this] { UpdateCoins(); });
}

void Tamsel_GameplayManager::DeductCoins(int CoinstoDeduct) {
    wallet::Deduct(CoinstoDeduct, [this] { UpdateCoins(); });
}

// ---------------------------------------------------------------------------
// Pause, resume, restart, home

void Tamsel_GameplayManager::Pause() {
    // Resume, Restart and Home each put the scale back to 1; any new way out of the pause panel
    // must do so too.
    engine::time::setScale(0);
    gameplayPanels.PausePanel->setActive(true);
    sounds().PlayBtnSound();
    // Asked of AdManager directly, so AdWAitPanel, which Show_Intertial_Ad passes along, plays no
    // part in a pause.
    AdManager::Instance->Applovin_Show_Intertial_Ad();
    Show_MREC_Ad();
}

void Tamsel_GameplayManager::Resume() {
    engine::time::setScale(1);
    gameplayPanels.PausePanel->setActive(false);
    sounds().PlayBtnSound();
    Hide_MREC_Ad();
}

void Tamsel_GameplayManager::Restart() {
    // Restart can be pressed from the pause panel with the scale at 0. It is reset before the
    // loading routine starts, so loading and the next scene do not begin on a stopped clock.
    engine::time::setScale(1);
    startRoutine(LoadScene("GamePlay"));
    sounds().PlayBtnSound();
    Hide_MREC_Ad();
}

// Also the way out after the last level, when waitnext calls it instead of loading another
// session.
void Tamsel_GameplayManager::Home() {
    engine::time::setScale(1);
    startRoutine(LoadScene("MainMenu"));
    sounds().PlayBtnSound();
    Hide_MREC_Ad();
}

// Not a coroutine itself: it hands back the routine of RunLoadingBar, so a caller must pass the
// result to startRoutine. The scene name is taken by value and moved in, so no reference to a
// caller's string is kept.
engine::Routine Tamsel_GameplayManager::LoadScene(std::string scene) {
    return RunLoadingBar({gameplayPanels.LoadingPanel, loadingData.Loadingimage, std::move(scene),
                          [this] { Show_MREC_Ad(); }, [this] { Hide_MREC_Ad(); }, LoadingBar::Order::PanelFirst});
}

// ---------------------------------------------------------------------------
// Seeking

void Tamsel_GameplayManager::SetHideIndex(int id) { essentials.currentHideIndex = id; }

// Chooses only whom the reveal shows; whether the guess is right depends on currentHideIndex. The
// value stays until another place sets it.
void Tamsel_GameplayManager::SetHiddnBabyIndex(int id) { essentials.currentHidenBabyIndex = id; }

// Kept for the scenes' hiding places, which call it; the index stays as it is.
void Tamsel_GameplayManager::resetHiddnBabyIndex() {}

// The index starts at -1, so this gives nullptr until a place has named a baby. The pointer leads
// into the level's vector and must not be kept across a change to it.
BabyAiData* Tamsel_GameplayManager::hiddenBabyEntry() const {
    auto& babies = levelConfig().babyAiData;
    const int i = essentials.currentHidenBabyIndex;
    return i >= 0 && i < static_cast<int>(babies.size()) ? &babies[i] : nullptr;
}

// Found by position, so the order of the rig's children matters. The marker itself is this
// object's first child.
engine::Object& Tamsel_GameplayManager::playerMarkerParent() const {
    engine::Object* second = essentials.Player->child(1);
    if (!second) throw std::logic_error("the player rig needs a second child (the wrong-guess marker's parent)");
    return *second;
}

// Judges one search. SetHideIndex, and SetHiddnBabyIndex for a place with a baby, must come first.
// A match counts a find and may start the win sequence; no match costs a turn and may start the
// loss.
void Tamsel_GameplayManager::LevelCompCheck() {
    Essentials& e = essentials;
    Tamsel_LevelConfig& level = levelConfig();
    const int total = static_cast<int>(level.babyAiData.size());
    int matches = 0;
    for (std::size_t j = 0; j < level.babyAiData.size(); ++j) {
        // The loop does not stop at the first match: two babies sharing a hideIndex count as two
        // finds from one search.
        if (e.currentHideIndex != level.babyAiData[j].hideIndex) continue;
        ++e.currentBabyFind;
        texts.babyToFind->text = ratio(e.currentBabyFind, total);
        engine::log::line("Gamewin");
        // The reveal shows the baby the searched place named, which is entry j
        // whenever the place's controls are set up as the level says.
        if (BabyAiData* shown = hiddenBabyEntry()) {
            // hiddenBaby and babyWinPos are dereferenced here, so each entry that can be revealed
            // needs both.
            engine::Object& baby = *shown->hiddenBaby;
            engine::tween::jumpTo(baby, shown->babyWinPos->position(), 1.0f, 1, 2.0f);
            // currentBabyFind has already been raised, so with 2 babies the second find compares 2
            // >= 2 and counts as the last.
            turnToViewer(*shown, e.currentBabyFind >= total);
            if (auto* anim = baby.get<engine::AnimationController>()) anim->setTrigger("win");
        } else {
            engine::log::line("LevelCompCheck: hidden-baby index " + std::to_string(e.currentHidenBabyIndex) +
                              " names no baby of level " + std::to_string(e.SelectedLevel) + " (" +
                              std::to_string(total) + " babies); the find counts, the reveal is skipped");
        }
        ++matches;
        // The last find hides the buttons and controls at once, so no further search can be made
        // while the win sequence waits.
        if (e.currentBabyFind >= total) {
            engine::log::line("GamewinAnimation");
            gameplayPanels.GamePlayBtnPanel->setActive(false);
            gameplayPanels.controlPanel->setActive(false);
            startRoutine(waitWinCam());
        }
    }
    // Any match ends the check here; everything below is the price of a wrong guess.
    if (matches != 0) return;

    ++e.failedTurns;
    // failedTurns drives the loss and is cleared by a revive, while this count decides the stars.
    // Three wrong guesses, a revive, two more and a win leave failedTurns at 2 and wrongGuesses at
    // 5.
    wrongGuesses = saved::addSaturated(wrongGuesses, 1);
    texts.truns->text = ratio(e.failedTurns, e.totalFailTurns);
    startRoutine(waitFailCam());
    engine::Object& markerParent = playerMarkerParent();
    if (engine::Object* marker = markerParent.child(0)) marker->setActive(true);
    // With totalFailTurns at 3, the third wrong guess shows "3/3" and loses.
    if (e.failedTurns >= e.totalFailTurns) {
        // Only starts the 3.5 second delay before the revive panel; the loss view below is set up
        // straight away and fills that time.
        startRoutine(Comp_Fail(false));
        sounds().cry->play();
        markerParent.setActive(false);
        PLayerController& character = selectedCharacter();
        engine::Object& cam = *character.levelEndCamera;
        // The views are switched before the camera is turned on, so it never shows the one left
        // from an earlier ending.
        if (engine::Object* win = cam.child(0)) win->setActive(false);
        if (engine::Object* loss = cam.child(1)) loss->setActive(true);
        cam.setActive(true);
        // The action must be named before play(), which starts whatever is set.
        character.PlayerAnimation->action = "Sad";
        character.PlayerAnimation->play();
        gameplayPanels.GamePlayBtnPanel->setActive(false);
        gameplayPanels.controlPanel->setActive(false);
        engine::log::line("Gamelose");
    }
    // Logged for each wrong guess, while "Gamelose" marks only the one that loses the level.
    engine::log::line("Gamelose1");
}

void Tamsel_GameplayManager::turnToViewer(const BabyAiData& entry, bool lastFind) const {
    if (!engine::Runtime::current().shown()) return;
    // The last find is normally shown by the baby's own win camera, so the baby faces that one;
    // without it, and for earlier finds, it faces the player's camera.
    engine::Object* viewer = lastFind && entry.babyWinCam ? entry.babyWinCam.get() : essentials.Playercamera.get();
    if (!viewer || !entry.babyWinPos) return;
    const engine::Vec3 d = viewer->position() - entry.babyWinPos->position();
    // A viewer directly above or below gives no heading, so the baby keeps its rotation. The limit
    // is on the squared distance: 1e-6 means 0.001 units.
    if (d.x * d.x + d.z * d.z < 1e-6f) return;
    // Yaw only, so the baby stays upright however high the camera is. An offset of x 1, z 1 gives
    // 45 degrees, and x 1, z 0 gives 90.
    entry.hiddenBaby->setEulerAngles({0, std::atan2(d.x, d.z) / engine::kDegToRad, 0});
}

void Tamsel_GameplayManager::DoorOpenParticle(engine::Object* pos) {
    if (!pos) throw std::invalid_argument("DoorOpenParticle needs the door or lid the puff comes from");
    engine::Runtime::current().instantiate(essentials.PuffPart, pos->position(), pos->rotation());
}

engine::Routine Tamsel_GameplayManager::waitFailCam() {
    // A local Ref keeps hold of the same indicator across the wait, even if the field is pointed
    // elsewhere meanwhile.
    engine::Ref<engine::Object> indicator = essentials.WrongMove;
    indicator->setActive(true);
    co_await engine::waitSeconds(1);
    indicator->setActive(false);
}

// ---------------------------------------------------------------------------
// Results

engine::Routine Tamsel_GameplayManager::waitWinCam() {
    // Looked up before the first wait, and the camera is copied into a Ref, so nothing after a
    // suspension depends on the entry pointer or on a later change of the hidden-baby index.
    BabyAiData* shown = hiddenBabyEntry();
    engine::Ref<engine::Object> cam = shown ? shown->babyWinCam : engine::Ref<engine::Object>();
    // Decided once, so the timing stays the same throughout: 3.5 seconds with a win camera, 2.5
    // without.
    const bool hasCam = static_cast<bool>(cam);
    sounds().clapping->play();
    if (hasCam) {
        co_await engine::waitSeconds(1);
        sounds().laugh->play();
        cam->setActive(true);
        co_await engine::waitSeconds(2.5);
    } else {
        co_await engine::waitSeconds(2.5);
    }
    sounds().laugh->setClip(sounds().laughmen);
    sounds().laugh->play();
    // Tested again because the camera object may have gone during the waits.
    if (hasCam && cam) cam->setActive(false);
    // Adds its own 3.5 seconds, so the complete panel comes about 7 seconds after the last find
    // with a win camera and 6 without. The happy pose below plays in that time.
    startRoutine(Comp_Fail(true));
    playerMarkerParent().setActive(false);
    PLayerController& character = selectedCharacter();
    engine::Object& endCam = *character.levelEndCamera;
    if (engine::Object* win = endCam.child(0)) win->setActive(true);
    if (engine::Object* loss = endCam.child(1)) loss->setActive(false);
    endCam.setActive(true);
    character.PlayerAnimation->action = "Happy";
    character.PlayerAnimation->play();
}

void Tamsel_GameplayManager::LevelComp_Fail(bool Comp) { startRoutine(Comp_Fail(Comp)); }

// The shared delay before a result: true leads to LevelComplete, false to LevelFail. Callers start
// it and carry on with the end camera.
engine::Routine Tamsel_GameplayManager::Comp_Fail(bool temp) {
    co_await engine::waitSeconds(3.5);
    if (temp) LevelComplete();
    else LevelFail();
}

void Tamsel_GameplayManager::LevelComplete() {
    Essentials& e = essentials;
    // Stars are a level's: a won race earns none and keeps none. Known before
    // the panel shows, so its first frame draws them.
    if (!raceSession_) starsWon = stars::forWrongGuesses(wrongGuesses);
    sounds().laugh->stop();
    sounds().clapping->stop();
    gameplayPanels.CompletePanel->setActive(true);
    // A level without a prize entry throws here, before any coins, unlock or stars are saved.
    const int prize = e.LevelPrize.at(static_cast<std::size_t>(e.SelectedLevel));
    texts.GameCompleteCoinText->text = std::to_string(prize);
    // The labels follow in the advance routine.
    saved::write(saved::TotalCoins, saved::addSaturated(saved::read(saved::TotalCoins), prize));
    const int unlocked = saved::read(saved::TotalLevelUnlocked);
    // TotalLevelUnlocked is a count, SelectedLevel an index from 0. Winning level 0 with 1
    // unlocked makes it 2; replaying level 0 with 4 unlocked changes nothing; winning the last of
    // 5 stays at 5.
    if (unlocked == e.SelectedLevel + 1 && unlocked < static_cast<int>(e.Levels.size())) {
        engine::log::line("unlock");
        saved::write(saved::TotalLevelUnlocked, unlocked + 1);
    }
    // Uses the starsWon worked out above, so it must stay after that step.
    if (!raceSession_) stars::keepBest(e.SelectedLevel, starsWon);
    sounds().playLevelCompleteSound(1);
    Show_Intertial_Ad();
    Show_MREC_Ad();
}

// Offers the revive and saves nothing; the counts stay as they are until Revive clears the turns.
void Tamsel_GameplayManager::LevelFail() {
    gameplayPanels.RevivePanel->setActive(true);
    Show_MREC_Ad();
}

void Tamsel_GameplayManager::Next() {
    // waitnext clears nextbtn, so further presses stop here. Without this, a second press would
    // step the MiniGame counter twice and start a second load.
    if (!essentials.nextbtn) return;
    engine::time::setScale(1);
    sounds().PlayBtnSound();
    // Only the saved index moves on; essentials.SelectedLevel keeps the level just played, which
    // waitnext still compares with the list. After the last level the saved value is one past the
    // end, and keepIndicesInRange corrects it at the next start.
    saved::write(saved::SelectedLevel, essentials.SelectedLevel + 1);
    startRoutine(waitnext());
    Hide_MREC_Ad();
}

engine::Routine Tamsel_GameplayManager::waitnext() {
    essentials.coinAnim->setActive(true);
    essentials.nextbtn = false;
    co_await engine::waitSeconds(0.8);
    essentials.coinAnim->setActive(false);
    // LevelComplete has already saved the prize; the labels catch up only now, once the coin
    // animation has been shown.
    UpdateCoins();
    const int miniGame = saved::read(saved::MiniGame);
    // Steps 0 to 1 to 2 and then back to 0, the cycle onStart reads to choose between a level and
    // a race.
    if (miniGame < 2) {
        saved::write(saved::MiniGame, miniGame + 1);
    } else {
        engine::log::line("reset");
        saved::write(saved::MiniGame, 0);
    }
    // With 5 levels, finishing index 3 loads the next session, and finishing index 4 goes to the
    // main menu.
    if (essentials.SelectedLevel < static_cast<int>(essentials.Levels.size()) - 1) startRoutine(LoadScene("GamePlay"));
    else Home();
}

// Reverses the loss part of LevelCompCheck step by step, so whatever is added there needs its
// counterpart here. Only failedTurns is cleared; babies already found still count.
void Tamsel_GameplayManager::Revive() {
    Essentials& e = essentials;
    e.failedTurns = 0;
    texts.truns->text = ratio(e.failedTurns, e.totalFailTurns);
    sounds().cry->stop();
    sounds().playGameplaySound(1);
    playerMarkerParent().setActive(true);
    engine::Object& cam = *selectedCharacter().levelEndCamera;
    // Both views go off, leaving the next ending to choose its own.
    if (engine::Object* win = cam.child(0)) win->setActive(false);
    if (engine::Object* loss = cam.child(1)) loss->setActive(false);
    cam.setActive(false);
    gameplayPanels.GamePlayBtnPanel->setActive(true);
    gameplayPanels.RevivePanel->setActive(false);
    gameplayPanels.controlPanel->setActive(true);
}

// ---------------------------------------------------------------------------
// Ads

void Tamsel_GameplayManager::Show_Intertial_Ad() { ads.Show_Intertial_Ad(*this, AdWAitPanel); }
void Tamsel_GameplayManager::Show_Banner_Ad() { ads.Show_Banner_Ad(); }
void Tamsel_GameplayManager::Show_MREC_Ad() { ads.Show_MREC_Ad(); }
void Tamsel_GameplayManager::Hide_MREC_Ad() { ads.Hide_MREC_Ad(); }
void Tamsel_GameplayManager::Show_AppOpen_Ad() { ads.Show_AppOpen_Ad(); }
// The callback is moved on, so the manager keeps no copy of it.
void Tamsel_GameplayManager::Show_Rewarded_Ad(RewardCallback action) { ads.Show_Rewarded_Ad(std::move(action)); }
