// The main menu's manager. Sections, in this order:
//   the panels' field lists and the reward callbacks kept alive with the menu;
//   Lifecycle; Navigation (between the menu's panels); Coin wallet; Level list;
//   Character shop; Daily rewards and unlock-all; Ads (the six ad operations).
#include "Scripts/Tamsel_MainMenuManager.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "Ads/AdManager.h"
#include "Ads/Analytics.h"
#include "Ads/MainMenuLink.h"
#include "Scripts/CoinWallet.h"
#include "Scripts/LoadingBar.h"
#include "Scripts/SavedProgress.h"
#include "Scripts/Tamsel_SoundManager.h"
#include "engine/audio/audio_system.h"
#include "engine/log.h"
#include "engine/motion/tween.h"
#include "engine/runtime.h"
#include "engine/services/device.h"

// Refers to the menu whose onCreate ran last.
engine::Ref<Tamsel_MainMenuManager> Tamsel_MainMenuManager::Instance;

void UiPanels::describe(engine::FieldList<UiPanels>& f) {
    f.field("MainMenuPanel", &UiPanels::MainMenuPanel)
        .field("LoadingPanel", &UiPanels::LoadingPanel)
        .field("ModeSelectionPanel", &UiPanels::ModeSelectionPanel)
        .field("LevelSelectionPanel", &UiPanels::LevelSelectionPanel)
        .field("GunSelectionPanel", &UiPanels::GunSelectionPanel)
        .field("SettingPanel", &UiPanels::SettingPanel)
        .field("ExitPanel", &UiPanels::ExitPanel)
        .field("ShopPanel", &UiPanels::ShopPanel)
        .field("DailyReward", &UiPanels::DailyReward);
}

void Coins::describe(engine::FieldList<Coins>& f) {
    f.field("MainMenuCoins", &Coins::MainMenuCoins)
        .field("LevelSelectionCoins", &Coins::LevelSelectionCoins)
        .field("GunSelectionCoins", &Coins::GunSelectionCoins)
        .field("totalcoins", &Coins::totalcoins);
}

void LevelSelectionData::describe(engine::FieldList<LevelSelectionData>& f) {
    f.field("Levels", &LevelSelectionData::Levels)
        .field("LevelLocks", &LevelSelectionData::LevelLocks)
        .field("LevelLockChildNumber", &LevelSelectionData::LevelLockChildNumber)
        .field("TotalLevelUnlocked", &LevelSelectionData::TotalLevelUnlocked);
}

void GunSelectionData::describe(engine::FieldList<GunSelectionData>& f) {
    f.field("InsufficentCoinsPopup", &GunSelectionData::InsufficentCoinsPopup)
        .field("SelectBtn", &GunSelectionData::SelectBtn)
        .field("BuyBtn", &GunSelectionData::BuyBtn)
        .field("SelectedGun", &GunSelectionData::SelectedGun)
        .field("GunPriceText", &GunSelectionData::GunPriceText)
        .field("LeftBtn", &GunSelectionData::LeftBtn)
        .field("RightBtn", &GunSelectionData::RightBtn)
        .field("gunsModel", &GunSelectionData::gunsModel)
        .field("Guns", &GunSelectionData::Guns)
        .field("GunPrice", &GunSelectionData::GunPrice)
        .field("maleObj", &GunSelectionData::maleObj)
        .field("femaleObj", &GunSelectionData::femaleObj)
        .field("malebtn", &GunSelectionData::malebtn)
        .field("femaleBtn", &GunSelectionData::femaleBtn);
}

void Loadingitems::describe(engine::FieldList<Loadingitems>& f) {
    f.field("Loadingimage", &Loadingitems::Loadingimage).field("LoadingText", &Loadingitems::LoadingText);
}

// The strings are the names the members are reached by: startRoutine("AppOpen") and
// startRoutine("LoadScene") below must match the routine names here, so change both together.
// SelectGun and Show_Rewarded_Ad have no op; they are called from this class's own code.
ENGINE_REGISTER(Tamsel_MainMenuManager, engine::Behaviour) {
    c.field("uiPanels", &Tamsel_MainMenuManager::uiPanels);
    c.field("coins", &Tamsel_MainMenuManager::coins);
    c.field("levelSelectionData", &Tamsel_MainMenuManager::levelSelectionData);
    c.field("gunSelectionData", &Tamsel_MainMenuManager::gunSelectionData);
    c.field("loadingitems", &Tamsel_MainMenuManager::loadingitems);
    c.field("AdWAitPanel", &Tamsel_MainMenuManager::AdWAitPanel);

    c.op("Play", &Tamsel_MainMenuManager::Play);
    c.op("SelecteMode", &Tamsel_MainMenuManager::SelecteMode);
    c.op("selectGun", &Tamsel_MainMenuManager::selectGun);
    c.op("Shop", &Tamsel_MainMenuManager::Shop);
    c.op("Setting", &Tamsel_MainMenuManager::Setting);
    c.op("Exit", &Tamsel_MainMenuManager::Exit);
    c.op("ReturntoMenu", &Tamsel_MainMenuManager::ReturntoMenu);
    c.op("ReturntoModeSelection", &Tamsel_MainMenuManager::ReturntoModeSelection);
    c.op("ReturntoGunSelection", &Tamsel_MainMenuManager::ReturntoGunSelection);
    c.op("CloseApplication", &Tamsel_MainMenuManager::CloseApplication);
    c.op("OpenUrl", &Tamsel_MainMenuManager::OpenUrl);
    c.op("SoundOnoff", &Tamsel_MainMenuManager::SoundOnoff);
    c.op("PlayButtonSound", &Tamsel_MainMenuManager::PlayButtonSound);

    c.op("UpdateCoins", &Tamsel_MainMenuManager::UpdateCoins);
    c.op("AdCoins", &Tamsel_MainMenuManager::AdCoins);
    c.op("rewardCoins", &Tamsel_MainMenuManager::rewardCoins);
    c.op("DeductCoins", &Tamsel_MainMenuManager::DeductCoins);

    c.op("InitalizeLevel", &Tamsel_MainMenuManager::InitalizeLevel);
    c.op("UpdateLevels", &Tamsel_MainMenuManager::UpdateLevels);
    c.op("SelectLevel", &Tamsel_MainMenuManager::SelectLevel);
    c.op("LevelSelectionrewardAD", &Tamsel_MainMenuManager::LevelSelectionrewardAD);
    c.op("WATCHADLevelSelection", &Tamsel_MainMenuManager::WATCHADLevelSelection);

    c.op("initalizeGuns", &Tamsel_MainMenuManager::initalizeGuns);
    c.op("updateGuns", &Tamsel_MainMenuManager::updateGuns);
    c.op("selectMale", &Tamsel_MainMenuManager::selectMale);
    c.op("selectFeMale", &Tamsel_MainMenuManager::selectFeMale);
    c.op("BuyGun", &Tamsel_MainMenuManager::BuyGun);
    c.op("WtachToUnlockGun", &Tamsel_MainMenuManager::WtachToUnlockGun);
    c.op("Left_Right", &Tamsel_MainMenuManager::Left_Right);
    c.op("SelectChacter", &Tamsel_MainMenuManager::SelectChacter);
    c.op("RewardCharacters", &Tamsel_MainMenuManager::RewardCharacters);

    c.op("OnClaimPrizeDailyRewards", &Tamsel_MainMenuManager::OnClaimPrizeDailyRewards);
    c.op("RemoveAds", &Tamsel_MainMenuManager::RemoveAds);
    c.op("UnlockAllLevels", &Tamsel_MainMenuManager::UnlockAllLevels);
    c.op("UnlockAllGuns", &Tamsel_MainMenuManager::UnlockAllGuns);
    c.op("UnlockEveryThing", &Tamsel_MainMenuManager::UnlockEveryThing);

    c.op("Show_Banner_Ad", &Tamsel_MainMenuManager::Show_Banner_Ad);
    c.op("Show_MREC_Ad", &Tamsel_MainMenuManager::Show_MREC_Ad);
    c.op("Hide_MREC_Ad", &Tamsel_MainMenuManager::Hide_MREC_Ad);
    c.op("Show_AppOpen_Ad", &Tamsel_MainMenuManager::Show_AppOpen_Ad);
    c.op("Show_Intertial_Ad", &Tamsel_MainMenuManager::Show_Intertial_Ad);

    c.routine("AppOpen", &Tamsel_MainMenuManager::AppOpen);
    c.routine("LoadScene", &Tamsel_MainMenuManager::LoadScene);
    c.routine("Show_Intertial_Wait", &Tamsel_MainMenuManager::Show_Intertial_Wait);
}

namespace {

constexpr engine::Color kTabOn{0, 1, 0, 1};
constexpr engine::Color kTabOff{1, 1, 1, 1};
// The character list is split by index: 0 to 4 are male and 5 to 9 female. An index of 10 or more
// matches neither range, and the code that switches the male and female objects then leaves them
// as they were.
constexpr int kLastMale = 4;
constexpr int kLastFemale = 9;
// The day-6 reward of the calendar is this character.
constexpr int kDailyRewardCharacter = 8;

// Returns a child that is sure to exist, or throws with the parent's path so that a wrongly built
// scene object can be found. The sign is tested before the cast, because -1 as a size_t would
// become a huge index.
engine::Object& childOf(const engine::Ref<engine::Object>& parent, int index) {
    engine::Object* c = index >= 0 ? parent->child(static_cast<std::size_t>(index)) : nullptr;
    if (!c) throw std::runtime_error(parent->path() + " has no child " + std::to_string(index));
    return *c;
}

engine::Button& buttonOf(const engine::Ref<engine::Object>& o) {
    engine::Button* b = o->get<engine::Button>();
    if (!b) throw std::runtime_error(o->path() + " has no button");
    return *b;
}

// Checked list access: `what` names the list in the error. Index 5 in a list of five throws "Guns
// has no entry 5 (it has 5)", where a plain subscript would read past the end.
template <class T>
const T& entry(const std::vector<T>& list, int index, const char* what) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        throw std::out_of_range(std::string(what) + " has no entry " + std::to_string(index) + " (it has " +
                                std::to_string(list.size()) + ")");
    return list[static_cast<std::size_t>(index)];
}

// Goes through the active scene root by root and returns the first calendar met, or null when
// there is no scene or no calendar. The callers decide what that means: onEnable goes on without
// one, while a claim throws.
engine::RewardCalendar* findCalendar() {
    engine::Scene* scene = engine::Runtime::current().activeScene();
    if (!scene) return nullptr;
    for (std::size_t i = 0; i < scene->rootCount(); ++i)
        if (auto* c = scene->root(i)->getInChildren<engine::RewardCalendar>(true)) return c;
    return nullptr;
}

}  // namespace

// Wraps f so that it receives the menu as an argument when the reward arrives. Callers therefore
// capture plain values only, such as a coin count or a level index, and not `this`. The handle is
// resolved when the callback runs, not when the ad is requested. The wrapper is not mutable, so f
// must be callable as const.
template <class F>
RewardCallback Tamsel_MainMenuManager::whileAlive(F&& f) {
    // The ad may close after the menu has been replaced (a scene switch already
    // requested when the ad opened): the reward then has no menu to reach.
    engine::Ref<Tamsel_MainMenuManager> self(this);
    return [self, f = std::forward<F>(f)] {
        if (Tamsel_MainMenuManager* m = self.get()) f(*m);
    };
}

// ---------------------------------------------------------------------------
// Lifecycle

void Tamsel_MainMenuManager::onCreate() {
    Instance = this;
    // The link gets a function, not the panel itself, so the panel is looked up at the time of
    // asking. That function holds a raw `this`, which is why onDestroy has to withdraw it.
    MainMenuLink::publish(*this, [this] { return uiPanels.DailyReward.get(); });
    // A stored count of 0 is raised to 1, so the first UpdateLevels opens level 1 instead of none.
    if (saved::read(saved::TotalLevelUnlocked) == 0) saved::write(saved::TotalLevelUnlocked, 1);
    UpdateCoins();
}

void Tamsel_MainMenuManager::onStart() {
    uiPanels.MainMenuPanel->setActive(true);
    Tamsel_SoundManager::instance->playMainMenuSound(1);
    // This only locks and labels the level buttons. The saved count is applied later by
    // UpdateLevels, which selectGun calls on the way to the level list.
    InitalizeLevel();
    // Must run before the character screen opens, since updateGuns works from the SelectedGun that
    // is loaded here.
    initalizeGuns();
    startRoutine("AppOpen");
}

void Tamsel_MainMenuManager::onEnable() {
    engine::RewardCalendar* calendar = findCalendar();
    // Without a calendar, calendar_ stays empty and onDisable has nothing to remove.
    if (!calendar) return;
    calendar_ = calendar;
    // The handler holds a raw `this`, so it has to be removed before the menu goes away; the
    // returned handle is kept for that.
    calendarHandler_ = calendar->calendar().prizeClaimed.add([this](int day) {
        // Told before paying: the analytics sees the claim even if paying fails.
        if (Analytics* analytics = Analytics::only()) analytics->Daily_Reward_Event(day);
        OnClaimPrizeDailyRewards(day);
    });
}

void Tamsel_MainMenuManager::onDisable() {
    // The calendar can be gone before the menu, so it is looked up through its handle first. The
    // removal needs both stored values, so they are cleared afterwards.
    if (engine::RewardCalendar* calendar = calendar_.get()) calendar->calendar().prizeClaimed.remove(calendarHandler_);
    calendar_ = nullptr;
    calendarHandler_ = 0;
}

void Tamsel_MainMenuManager::onDestroy() { MainMenuLink::withdraw(*this); }

engine::Routine Tamsel_MainMenuManager::AppOpen() {
    co_await engine::waitSeconds(2);
    Show_AppOpen_Ad();
}

// Not a coroutine itself: it returns the one RunLoadingBar makes. The two ad lambdas hold a raw
// `this`, so the menu has to exist for as long as the loading bar may call them.
engine::Routine Tamsel_MainMenuManager::LoadScene() {
    return RunLoadingBar({uiPanels.LoadingPanel, loadingitems.Loadingimage, "GamePlay", [this] { Show_MREC_Ad(); },
                          [this] { Hide_MREC_Ad(); }, LoadingBar::Order::MrecFirst});
}

// ---------------------------------------------------------------------------
// Navigation

void Tamsel_MainMenuManager::Play() {
    // Goes straight to the character screen without the mode panel; SelecteMode makes the same
    // move from that panel.
    uiPanels.MainMenuPanel->setActive(false);
    uiPanels.GunSelectionPanel->setActive(true);
    // The models are not switched by the panel, so each way into or out of the character screen
    // has to switch both. Missing one would leave models standing without their panel, or the
    // panel without models.
    gunSelectionData.gunsModel->setActive(true);
    updateGuns();
    PlayButtonSound();
}

void Tamsel_MainMenuManager::SelecteMode() {
    uiPanels.ModeSelectionPanel->setActive(false);
    uiPanels.GunSelectionPanel->setActive(true);
    gunSelectionData.gunsModel->setActive(true);
    updateGuns();
    PlayButtonSound();
}

void Tamsel_MainMenuManager::selectGun() {
    uiPanels.GunSelectionPanel->setActive(false);
    uiPanels.LevelSelectionPanel->setActive(true);
    gunSelectionData.gunsModel->setActive(false);
    // Saves the character on display as the chosen one. The name differs from this method's only
    // in the case of its first letter.
    SelectGun();
    // Rereads the saved count, so levels won since the list was last drawn show as open.
    UpdateLevels();
    PlayButtonSound();
}

void Tamsel_MainMenuManager::Shop() {
    uiPanels.MainMenuPanel->setActive(false);
    uiPanels.ShopPanel->setActive(true);
    PlayButtonSound();
}

void Tamsel_MainMenuManager::Setting() {
    uiPanels.MainMenuPanel->setActive(false);
    uiPanels.SettingPanel->setActive(true);
    PlayButtonSound();
    Show_Intertial_Ad();
    // Stays up while the settings are open; ReturntoMenu takes it down.
    Show_MREC_Ad();
}

void Tamsel_MainMenuManager::Exit() {
    uiPanels.MainMenuPanel->setActive(false);
    uiPanels.ExitPanel->setActive(true);
    PlayButtonSound();
    Show_Intertial_Ad();
    Show_MREC_Ad();
}

void Tamsel_MainMenuManager::ReturntoMenu() {
    // One way back for several panels: shop, exit, settings and mode selection are all switched
    // off without asking which was open. A new panel that returns through here has to be added to
    // the list.
    uiPanels.MainMenuPanel->setActive(true);
    uiPanels.ShopPanel->setActive(false);
    uiPanels.ExitPanel->setActive(false);
    uiPanels.SettingPanel->setActive(false);
    uiPanels.ModeSelectionPanel->setActive(false);
    PlayButtonSound();
    Hide_MREC_Ad();
}

// Leads to the main menu panel, not to the mode panel, which mirrors the way Play came in.
void Tamsel_MainMenuManager::ReturntoModeSelection() {
    uiPanels.GunSelectionPanel->setActive(false);
    gunSelectionData.gunsModel->setActive(false);
    uiPanels.MainMenuPanel->setActive(true);
    uiPanels.ShopPanel->setActive(false);
    uiPanels.ExitPanel->setActive(false);
    uiPanels.SettingPanel->setActive(false);
    PlayButtonSound();
    Hide_MREC_Ad();
}

void Tamsel_MainMenuManager::ReturntoGunSelection() {
    uiPanels.LevelSelectionPanel->setActive(false);
    // No updateGuns here: the price, buttons and tabs still stand as the last call left them.
    uiPanels.GunSelectionPanel->setActive(true);
    gunSelectionData.gunsModel->setActive(true);
    PlayButtonSound();
    Hide_MREC_Ad();
}

void Tamsel_MainMenuManager::CloseApplication() { engine::Runtime::current().quit(); }

void Tamsel_MainMenuManager::OpenUrl(const std::string& Link) { engine::Runtime::current().device().openUrl(Link); }

void Tamsel_MainMenuManager::SoundOnoff(float volume) {
    // Set on the listener, so one value scales everything heard, not a single source. It is not
    // written to the save here.
    engine::Runtime::current().system<engine::AudioSystem>().setListenerVolume(volume);
}

void Tamsel_MainMenuManager::PlayButtonSound() { Tamsel_SoundManager::instance->PlayBtnSound(); }

// ---------------------------------------------------------------------------
// Coin wallet

void Tamsel_MainMenuManager::UpdateCoins() {
    wallet::Refresh(coins.totalcoins, {coins.MainMenuCoins, coins.LevelSelectionCoins, coins.GunSelectionCoins});
}

// The amount is copied into the callback, so what is paid is fixed when the ad is requested. Coins
// are added only when the callback runs. This request goes to the ad manager directly, while the
// other rewarded ads go through Show_Rewarded_Ad.
void Tamsel_MainMenuManager::AdCoins(int CoinsToAd) {
    AdManager::Instance->Applovin_Show_Rewarded_Ad(
        whileAlive([CoinsToAd](Tamsel_MainMenuManager& m) { m.rewardCoins(CoinsToAd); }));
}

void Tamsel_MainMenuManager::rewardCoins(int CoinsToAd) {
    // UpdateCoins is handed to the wallet as a callback, so the labels are redrawn from there and
    // not by a call of their own here.
    wallet::Add(CoinsToAd, [this] { UpdateCoins(); });
}

void Tamsel_MainMenuManager::DeductCoins(int CoinstoDeduct) {
    wallet::Deduct(CoinstoDeduct, [this] { UpdateCoins(); });
}

// ---------------------------------------------------------------------------
// Level list

void Tamsel_MainMenuManager::InitalizeLevel() {
    // Each level button is read by child position: 1 holds the caption, 2 the status group, 3 the
    // offer to unlock by ad, and 4 an object shown once the level is open. The lock sits at
    // LevelLockChildNumber. Reordering the children in the scene breaks this method and
    // UpdateLevels.
    LevelSelectionData& d = levelSelectionData;
    // One lock slot per button whatever the scene sized the list to.
    if (d.LevelLocks.size() < d.Levels.size()) d.LevelLocks.resize(d.Levels.size());
    for (std::size_t i = 0; i < d.Levels.size(); ++i) {
        const engine::Ref<engine::Object>& level = d.Levels[i];
        buttonOf(level).interactable = false;
        // Overwrites whatever the scene put in the slot, so lock i belongs to button i from here
        // on. UpdateLevels relies on that.
        d.LevelLocks[i] = &childOf(level, d.LevelLockChildNumber);
        childOf(level, 3).setActive(false);
        d.LevelLocks[i]->setActive(true);
        engine::Text* caption = childOf(level, 1).getInChildren<engine::Text>(true);
        if (!caption) throw std::runtime_error(level->path() + " has no caption label on child 1");
        // The "0" stays for every level: the tenth reads LEVEL 010.
        caption->text = "LEVEL 0" + std::to_string(i + 1);
        childOf(level, 4).setActive(false);
        // Before the first UpdateLevels the count is the scene's own value;
        // the first locked level's status group is hidden until then.
        if (static_cast<int>(i) == d.TotalLevelUnlocked) childOf(level, 2).setActive(false);
    }
}

// Redraws the list from the saved count and needs InitalizeLevel to have filled the locks. It only
// opens levels: a button made usable by an earlier call is not locked again if the count has
// dropped.
void Tamsel_MainMenuManager::UpdateLevels() {
    LevelSelectionData& d = levelSelectionData;
    d.TotalLevelUnlocked = saved::read(saved::TotalLevelUnlocked);
    const int total = d.TotalLevelUnlocked;
    const int count = static_cast<int>(d.Levels.size());
    // The raw total is kept beside the clamped one. A saved 12 with ten levels opens ten, and as
    // 12 < 10 is false no ad offer appears; a negative count opens none.
    const int unlocked = std::clamp(total, 0, count);
    for (int i = 0; i < unlocked; ++i) {
        const engine::Ref<engine::Object>& level = d.Levels[static_cast<std::size_t>(i)];
        entry(d.LevelLocks, i, "LevelLocks")->setActive(false);
        // Clears the offer this level may have carried from an earlier call, when it was the next
        // one to unlock.
        childOf(level, 3).setActive(false);
        engine::Object& status = childOf(level, 2);
        status.setActive(true);
        buttonOf(level).interactable = true;
        // With only the first level open, its status children stay as the scene has them. From two
        // on, every open level, the newest included, shows child 1 in place of child 0.
        if (total >= 2) {
            childOf(&status, 0).setActive(false);
            childOf(&status, 1).setActive(true);
        }
        childOf(level, 4).setActive(true);
    }
    // Indices start at 0, so the count is also the index of the first locked level: with 3 open
    // out of 10, index 3 is the fourth level, and it gets the offer. When all are open there is no
    // such level and the step is skipped.
    if (total >= 0 && total < count) {
        const engine::Ref<engine::Object>& next = d.Levels[static_cast<std::size_t>(total)];
        engine::Object& byAd = childOf(next, 3);
        byAd.setActive(true);
        childOf(next, 2).setActive(false);
        // The yoyo loop makes the offer shrink to 0.8 and back again, over and over.
        engine::tween::scaleTo(byAd, 0.8f, 0.15f).loopsYoyo();
    }
    // The newest open level pulses as well: with 3 open that is index 2. The test keeps a count of
    // 0 from giving index -1.
    if (unlocked >= 1) engine::tween::scaleTo(*d.Levels[static_cast<std::size_t>(unlocked - 1)], 1.1f, 0.25f).loopsYoyo();
}

void Tamsel_MainMenuManager::SelectLevel(int lvlnum) {
    // Saved before the loading routine starts, so the choice is stored by the time the GamePlay
    // scene opens.
    saved::write(saved::SelectedLevel, lvlnum);
    PlayButtonSound();
    startRoutine("LoadScene");
}

void Tamsel_MainMenuManager::LevelSelectionrewardAD(int selectlevel) {
    Show_Rewarded_Ad(whileAlive([selectlevel](Tamsel_MainMenuManager& m) { m.WATCHADLevelSelection(selectlevel); }));
}

void Tamsel_MainMenuManager::WATCHADLevelSelection(int selectlevel) {
    LevelSelectionData& d = levelSelectionData;
    // The count goes up by one whatever index was passed; selectlevel only says which button to
    // open. With 3 open, the offer stands on index 3, the count becomes 4 and both agree. The
    // saturating add keeps a count at the top of the int range from wrapping to a negative one.
    saved::write(saved::TotalLevelUnlocked, saved::addSaturated(saved::read(saved::TotalLevelUnlocked), 1));
    const engine::Ref<engine::Object>& level = entry(d.Levels, selectlevel, "Levels");
    entry(d.LevelLocks, selectlevel, "LevelLocks")->setActive(false);
    childOf(level, 3).setActive(false);
    childOf(level, 4).setActive(true);
    buttonOf(level).interactable = true;
    // Moves the offer on to the next locked level and starts the pulse on the newly opened one.
    UpdateLevels();
}

// ---------------------------------------------------------------------------
// Character shop

void Tamsel_MainMenuManager::initalizeGuns() {
    GunSelectionData& g = gunSelectionData;
    // Characters 0 and 5, the first male and the first female, belong to the player from the
    // start. A stored 1 means owned, which is what updateGuns tests for.
    if (saved::read(saved::CurrentGun(0)) == 0) saved::write(saved::CurrentGun(0), 1);
    if (saved::read(saved::CurrentGun(5)) == 0) saved::write(saved::CurrentGun(5), 1);
    g.SelectedGun = saved::read(saved::SelectedGun);
    // Looked up before any model is hidden, so a saved index outside the list throws while the
    // models are still as the scene had them.
    const engine::Ref<engine::Object>& shown = entry(g.Guns, g.SelectedGun, "Guns");
    for (const auto& gun : g.Guns) gun->setActive(false);
    shown->setActive(true);
    if (g.SelectedGun <= kLastMale) {
        g.maleObj->setActive(true);
        g.femaleObj->setActive(false);
    } else if (g.SelectedGun <= kLastFemale) {
        g.maleObj->setActive(false);
        g.femaleObj->setActive(true);
    }
}

// Redraws the buttons, price and tabs for SelectedGun from the saved ownership. It does not switch
// models, so whoever changes SelectedGun has to show the matching model as well.
void Tamsel_MainMenuManager::updateGuns() {
    GunSelectionData& g = gunSelectionData;
    if (saved::read(saved::CurrentGun(g.SelectedGun)) == 1) {
        g.SelectBtn->setActive(true);
        g.BuyBtn->setActive(false);
        g.GunPriceText->object().setActive(false);
    } else {
        g.SelectBtn->setActive(false);
        g.BuyBtn->setActive(true);
        g.GunPriceText->object().setActive(true);
        // The price is looked up only for a character not yet owned, so an owned one without a
        // price entry does not throw here.
        g.GunPriceText->text = std::to_string(entry(g.GunPrice, g.SelectedGun, "GunPrice"));
    }
    if (g.SelectedGun <= kLastMale) {
        g.maleObj->setActive(true);
        g.femaleObj->setActive(false);
        selectMale();
    } else if (g.SelectedGun <= kLastFemale) {
        g.maleObj->setActive(false);
        g.femaleObj->setActive(true);
        selectFeMale();
    }
}

// Only colours the two tabs; the character on display does not change.
void Tamsel_MainMenuManager::selectMale() {
    gunSelectionData.malebtn->color = kTabOn;
    gunSelectionData.femaleBtn->color = kTabOff;
}

void Tamsel_MainMenuManager::selectFeMale() {
    gunSelectionData.malebtn->color = kTabOff;
    gunSelectionData.femaleBtn->color = kTabOn;
}

void Tamsel_MainMenuManager::Left_Right(bool right) {
    GunSelectionData& g = gunSelectionData;
    const int next = g.SelectedGun + (right ? 1 : -1);
    // An empty list makes this -1, and then every press is refused below.
    const int last = static_cast<int>(g.Guns.size()) - 1;
    // The arrows are not kept in step with every way of moving the display, so
    // a press can arrive at either end.
    if (next < 0 || next > last) return;
    // Hides just the one model, which works because SelectedGun is kept equal to the model on
    // show.
    entry(g.Guns, g.SelectedGun, "Guns")->setActive(false);
    g.SelectedGun = next;
    g.Guns[static_cast<std::size_t>(next)]->setActive(true);
    // With ten characters, a press to the right at 8 gives 9, the last, and hides the right arrow.
    // A press to the left from there gives 8, which is neither end, so both arrows show again.
    if (next == 0) {
        g.LeftBtn->setActive(false);
    } else if (next == last) {
        g.RightBtn->setActive(false);
    } else {
        g.LeftBtn->setActive(true);
        g.RightBtn->setActive(true);
    }
    updateGuns();
}

void Tamsel_MainMenuManager::SelectChacter(int id) {
    GunSelectionData& g = gunSelectionData;
    // Checked before anything changes: a picker with a wrong id leaves the display as it was.
    const engine::Ref<engine::Object>& shown = entry(g.Guns, id, "Guns");
    g.SelectedGun = id;
    // Hides all models, not just the previous one, so the result does not depend on what was on
    // show before.
    for (const auto& gun : g.Guns) gun->setActive(false);
    shown->setActive(true);
    updateGuns();
}

void Tamsel_MainMenuManager::BuyGun() {
    GunSelectionData& g = gunSelectionData;
    const int price = entry(g.GunPrice, g.SelectedGun, "GunPrice");
    // An exact match is enough: with 500 coins and a price of 500, 500 < 500 is false and the
    // purchase goes through.
    if (coins.totalcoins < price) {
        g.InsufficentCoinsPopup->setActive(true);
        // The model is switched apart from the panel, so it has to be put away by hand while the
        // popup is up.
        g.gunsModel->setActive(false);
    } else {
        saved::write(saved::CurrentGun(g.SelectedGun), 1);
        // Ownership is saved first, so this redraw already finds a 1 and swaps the Buy button for
        // Select.
        updateGuns();
        DeductCoins(price);
    }
    PlayButtonSound();
}

void Tamsel_MainMenuManager::WtachToUnlockGun() {
    Show_Rewarded_Ad(whileAlive([](Tamsel_MainMenuManager& m) {
        // The character on display when the reward arrives.
        saved::write(saved::CurrentGun(m.gunSelectionData.SelectedGun), 1);
        m.updateGuns();
    }));
}

void Tamsel_MainMenuManager::SelectGun() { saved::write(saved::SelectedGun, gunSelectionData.SelectedGun); }

// Saves the character as owned and as chosen, but leaves the SelectedGun in memory alone. The
// redraw is therefore still for the character on display; the rewarded one comes up when
// initalizeGuns next reads the save.
void Tamsel_MainMenuManager::RewardCharacters(int id) {
    saved::write(saved::CurrentGun(id), 1);
    saved::write(saved::SelectedGun, id);
    updateGuns();
}

// ---------------------------------------------------------------------------
// Daily rewards and unlock-all

void Tamsel_MainMenuManager::OnClaimPrizeDailyRewards(int day) {
    engine::RewardCalendar* calendar = calendar_.get();
    // The stored calendar is set only between onEnable and onDisable, so a call outside that time
    // searches the scene again.
    if (!calendar) calendar = findCalendar();
    if (!calendar) throw std::runtime_error("no daily reward calendar in the menu scene");
    // A day the calendar has no reward for is refused here, before anything is paid.
    const engine::DailyReward& reward = calendar->calendar().reward(day);
    const int amount = reward.amount;
    engine::log::line(reward.unit);
    engine::log::line(std::to_string(amount));
    // Counts every accepted claim, day 6 included, although that day's amount does not go into the
    // wallet.
    saved::AddToRewardTotal(amount);
    // Days count from 0: 0 to 5 pay coins and 6 gives character 8, one of the female ones. A later
    // day that the calendar accepts is logged and added to the total, and nothing more.
    if (day >= 0 && day <= 5) {
        engine::log::line("day" + std::to_string(day) + "claimed");
        rewardCoins(amount);
    } else if (day == 6) {
        engine::log::line("day" + std::to_string(day) + "claimed");
        RewardCharacters(kDailyRewardCharacter);
    }
}

// Only sets the saved flag; an ad already on screen is not taken down here.
void Tamsel_MainMenuManager::RemoveAds() { saved::setFlag(saved::RemoveAds); }

void Tamsel_MainMenuManager::UnlockAllLevels() {
    // The count becomes the number of buttons: ten levels give 10, so UpdateLevels opens all of
    // them and finds no next level to offer.
    saved::write(saved::TotalLevelUnlocked, static_cast<int>(levelSelectionData.Levels.size()));
    UpdateLevels();
}

void Tamsel_MainMenuManager::UnlockAllGuns() {
    // Ownership is stored per index, so this covers the characters listed now; one appended later
    // would start out locked.
    for (std::size_t i = 0; i < gunSelectionData.Guns.size(); ++i) saved::write(saved::CurrentGun(static_cast<int>(i)), 1);
    updateGuns();
}

void Tamsel_MainMenuManager::UnlockEveryThing() {
    RemoveAds();
    UnlockAllGuns();
    UnlockAllLevels();
}

// ---------------------------------------------------------------------------
// Ads

void Tamsel_MainMenuManager::Show_Banner_Ad() { ads_.Show_Banner_Ad(); }
void Tamsel_MainMenuManager::Show_MREC_Ad() { ads_.Show_MREC_Ad(); }
void Tamsel_MainMenuManager::Hide_MREC_Ad() { ads_.Hide_MREC_Ad(); }
void Tamsel_MainMenuManager::Show_AppOpen_Ad() { ads_.Show_AppOpen_Ad(); }
// The callback is moved along, since this method has no further use for it.
void Tamsel_MainMenuManager::Show_Rewarded_Ad(RewardCallback callback) { ads_.Show_Rewarded_Ad(std::move(callback)); }
// Takes the menu and the waiting panel as well, unlike the other ad calls.
void Tamsel_MainMenuManager::Show_Intertial_Ad() { ads_.Show_Intertial_Ad(*this, AdWAitPanel); }

// The waiting itself is written in ScreenAds; this member gives it a routine name on the menu and
// supplies the menu's own panel.
engine::Routine Tamsel_MainMenuManager::Show_Intertial_Wait() { return ScreenAds::Show_Intertial_Wait(AdWAitPanel); }
