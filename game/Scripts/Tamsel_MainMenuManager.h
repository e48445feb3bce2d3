// The main menu: its panels and their transitions, the menu's coin display,
// the level list, the character shop, the daily rewards and the unlock-all
// buttons. One manager lives in the "MainMenu" scene; almost every operation is
// bound to a button of that scene.
#pragma once

#include <string>
#include <vector>

#include "Ads/ScreenAds.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/services/reward_calendar.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

// The menu's panels.
struct UiPanels {
    engine::Ref<engine::Object> MainMenuPanel;
    engine::Ref<engine::Object> LoadingPanel;
    engine::Ref<engine::Object> ModeSelectionPanel;
    engine::Ref<engine::Object> LevelSelectionPanel;
    engine::Ref<engine::Object> GunSelectionPanel;
    engine::Ref<engine::Object> SettingPanel;
    engine::Ref<engine::Object> ExitPanel;
    engine::Ref<engine::Object> ShopPanel;
    engine::Ref<engine::Object> DailyReward;
    static void describe(engine::FieldList<UiPanels>& f);
};

// The three coin labels and the balance they last showed.
struct Coins {
    engine::Ref<engine::Text> MainMenuCoins;
    engine::Ref<engine::Text> LevelSelectionCoins;
    engine::Ref<engine::Text> GunSelectionCoins;
    int totalcoins = 0;
    static void describe(engine::FieldList<Coins>& f);
};

// The level list. A level button's children by index: 1 its caption, 2 a
// status group of two, 3 the unlock-by-ad element, 4 the unlocked mark, and
// LevelLockChildNumber its lock icon.
struct LevelSelectionData {
    std::vector<engine::Ref<engine::Object>> Levels;
    std::vector<engine::Ref<engine::Object>> LevelLocks;  // filled from the buttons at scene start
    int LevelLockChildNumber = 0;
    int TotalLevelUnlocked = 0;  // the stored count as the list last showed it
    static void describe(engine::FieldList<LevelSelectionData>& f);
};

// The character shop. Indices 0 to 4 are the male characters, 5 to 9 the female.
struct GunSelectionData {
    engine::Ref<engine::Object> InsufficentCoinsPopup;
    engine::Ref<engine::Object> SelectBtn;
    engine::Ref<engine::Object> BuyBtn;
    int SelectedGun = 0;  // the character on display
    engine::Ref<engine::Text> GunPriceText;
    engine::Ref<engine::Object> LeftBtn;
    engine::Ref<engine::Object> RightBtn;
    engine::Ref<engine::Object> gunsModel;
    std::vector<engine::Ref<engine::Object>> Guns;
    std::vector<int> GunPrice;
    engine::Ref<engine::Object> maleObj;
    engine::Ref<engine::Object> femaleObj;
    engine::Ref<engine::Button> malebtn;
    engine::Ref<engine::Button> femaleBtn;
    static void describe(engine::FieldList<GunSelectionData>& f);
};

// The menu's loading bar.
struct Loadingitems {
    engine::Ref<engine::FillImage> Loadingimage;
    engine::Ref<engine::Text> LoadingText;
    static void describe(engine::FieldList<Loadingitems>& f);
};

enum class CurrentField { MainUiPanels = 0, Coins = 1, LevelSelectionData = 2, GunSelectionData = 3, LoadingData = 4 };

class Tamsel_MainMenuManager : public engine::Behaviour {
    ENGINE_COMPONENT(Tamsel_MainMenuManager)
public:
    Tamsel_MainMenuManager() = default;

    static engine::Ref<Tamsel_MainMenuManager> Instance;

    UiPanels uiPanels;
    Coins coins;
    LevelSelectionData levelSelectionData;
    GunSelectionData gunSelectionData;
    Loadingitems loadingitems;
    engine::Ref<engine::Object> AdWAitPanel;

    void onCreate() override;
    void onStart() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // Navigation.
    void Play();
    void SelecteMode();
    void selectGun();
    void Shop();
    void Setting();
    void Exit();
    void ReturntoMenu();
    void ReturntoModeSelection();
    void ReturntoGunSelection();
    void CloseApplication();
    void OpenUrl(const std::string& Link);
    void SoundOnoff(float volume);
    void PlayButtonSound();

    // Coin wallet.
    void UpdateCoins();
    void AdCoins(int CoinsToAd);
    void rewardCoins(int CoinsToAd);
    void DeductCoins(int CoinstoDeduct);

    // Level list.
    void InitalizeLevel();
    void UpdateLevels();
    void SelectLevel(int lvlnum);
    void LevelSelectionrewardAD(int selectlevel);
    void WATCHADLevelSelection(int selectlevel);

    // Character shop.
    void initalizeGuns();
    void updateGuns();
    void selectMale();
    void selectFeMale();
    void BuyGun();
    void WtachToUnlockGun();
    void Left_Right(bool right);
    void SelectChacter(int id);
    void RewardCharacters(int id);

    // Daily rewards and unlock-all.
    void OnClaimPrizeDailyRewards(int day);
    void RemoveAds();
    void UnlockAllLevels();
    void UnlockAllGuns();
    void UnlockEveryThing();

    // Ads.
    void Show_Banner_Ad();
    void Show_MREC_Ad();
    void Hide_MREC_Ad();
    void Show_AppOpen_Ad();
    void Show_Rewarded_Ad(RewardCallback callback);
    void Show_Intertial_Ad();

    // The calendar whose claims this manager grants, while it is enabled.
    engine::RewardCalendar* subscribedCalendar() const { return calendar_.get(); }

private:
    void SelectGun();
    engine::Routine AppOpen();
    engine::Routine LoadScene();
    engine::Routine Show_Intertial_Wait();

    // A rewarded-ad callback that reaches this manager only while it lives.
    template <class F>
    RewardCallback whileAlive(F&& f);

    ScreenAds ads_{ScreenAds::Banner::MainMenu};
    engine::Ref<engine::RewardCalendar> calendar_;
    int calendarHandler_ = 0;
};
