// The real main menu scene, reached through the real start-up chain, with a
// stand-in for the level scene it leads to.
#pragma once

#include <string>

#include "Scripts/Tamsel_MainMenuManager.h"
#include "engine/audio/sound_source.h"
#include "engine/services/test_ad_network.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/Ads/ad_stack.h"

namespace menutest {

class MenuTest : public adtest::AdStackTest {
public:
    MenuTest() {
        for (const char* f : {"MainMenu.scene", "MainMenu/main.scene", "MainMenu/shop.scene", "MainMenu/levels.scene",
                              "MainMenu/settings.scene", "MainMenu/overlays.scene", "prefabs/MenuButton.prefab",
                              "prefabs/LevelTile0.prefab", "prefabs/LevelTile1.prefab", "prefabs/LevelTile2.prefab", "prefabs/LevelTile3.prefab", "prefabs/LevelTile4.prefab", "prefabs/LevelTile5.prefab", "prefabs/LevelTile6.prefab", "prefabs/LevelTile7.prefab", "prefabs/LevelTile8.prefab", "prefabs/LevelTile9.prefab", "prefabs/CharacterDisplay.prefab", "prefabs/DayCard.prefab", "prefabs/MenuHouse.prefab",
                              "prefabs/SoundManager.prefab"})
            writeFile(f, adtest::gameSceneFile(f));
        // The shop's display wears the characters' figures.
        for (int i = 0; i < 10; ++i) {
            const std::string figure = "prefabs/Figure" + std::to_string(i) + ".prefab";
            writeFile(figure, adtest::gameSceneFile(figure));
        }
        writeFile("GamePlay.scene", R"({ "scene": "GamePlay", "objects": [ { "name": "Session" } ] })");
    }

    // Boots online, every ad format prepared, and runs until the menu has
    // started. Without an app-open ad the daily-reward panel opens 2 s later.
    // Once booted, a call is a fresh visit of the menu: the scene is loaded
    // again, as coming back from a level does.
    void openMenu(bool appOpenAd = false) {
        if (!appOpenAd) services->ads.setPolicy(engine::AdFormat::AppOpen, engine::AdPolicy::noFill());
        if (AdManager::Instance) {
            rt->loadScene("MainMenu");
            frames(1);
        } else {
            start(true);
            for (int i = 0; i < 1200 && sceneName() != "MainMenu"; ++i) frames(1);
        }
        ASSERT_EQ(sceneName(), "MainMenu");
    }

    std::string sceneName() const { return rt->activeScene() ? rt->activeScene()->name() : ""; }
    Tamsel_MainMenuManager& menu() { return *Tamsel_MainMenuManager::Instance; }
    engine::Object& at(const std::string& path) { return find("MainMenu/" + path); }
    bool shown(const std::string& path) { return at(path).activeInHierarchy(); }
    bool activeSelf(const std::string& path) { return at(path).activeSelf(); }
    std::string label(const std::string& path) { return at(path).get<engine::Text>()->text; }
    bool interactable(const std::string& path) { return at(path).get<engine::Button>()->interactable; }
    int pref(const std::string& key) { return services->prefs.getInt(key); }
    bool clicked() { return at("SoundManager/Click").get<engine::SoundSource>()->isPlaying(); }
    std::string level(int index) { return "LevelSelectionPanel/Grid/Level" + std::to_string(index + 1); }

    // The three coin labels agree and show this.
    void expectCoins(int coins) {
        const std::string shown = std::to_string(coins);
        EXPECT_EQ(label("MainMenuPanel/CoinBar/Coins"), shown);
        EXPECT_EQ(label("LevelSelectionPanel/CoinBar/Coins"), shown);
        EXPECT_EQ(label("GunSelectionPanel/CoinBar/Coins"), shown);
        EXPECT_EQ(menu().coins.totalcoins, coins);
    }

    // Shows the rewarded ad the last request opened and ends it as asked, then
    // runs the frame that delivers the outcome.
    enum class AdEnd { Reward, Skip };
    void endAd(AdEnd end) {
        ASSERT_TRUE(end == AdEnd::Reward ? services->ads.finishShowingAd() : services->ads.closeShowingAd());
        frames(1);
    }
};

// A complete panel, hidden until a test shows it, holding one of the two meter
// prefabs as the game places them, in a scene with the sound manager and the
// real ad stack (its switch to the menu held back). `extra` adds roots.
class CompletePanelTest : public adtest::AdStackTest {
public:
    void openScene(const std::string& prefab, const std::string& extra = "") {
        for (const std::string& f : {"prefabs/" + prefab + ".prefab", std::string("prefabs/SoundManager.prefab")})
            writeFile(f, adtest::gameSceneFile(f));
        writeFile("Complete.scene", R"({ "scene": "Complete", "objects": [
          { "prefab": "SoundManager", "name": "SoundManager" },
          { "name": "CompletePanel", "active": false,
            "components": [ { "class": "UiRoot" } ],
            "children": [ { "prefab": ")" + prefab + R"(", "name": "Meter" } ] } )" + extra + "] }");
        startPrepared();
        facade().stopRoutine("Load");
        load("Complete");
    }
    engine::Object& at(const std::string& path) {
        return find("Complete/CompletePanel/Meter" + (path == "." ? std::string() : "/" + path));
    }
    void showPanel(bool on) { find("Complete/CompletePanel").setActive(on); }
    int pref(const std::string& key) { return services->prefs.getInt(key); }
    float filler() { return services->prefs.getFloat("gunsFiller"); }
};

}  // namespace menutest
