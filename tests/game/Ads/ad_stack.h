// A runtime whose first scene holds the game's real start-up chain (copied from
// the game's scenes folder, with the real "NoVideo" popup), plus the helpers the
// ad and analytics tests share.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Ads/AdManager.h"
#include "Ads/Analytics.h"
#include "Ads/Tamsel_Ids.h"
#include "Ads/VostleAdManager.h"
#include "support/game_services.h"
#include "support/test_runtime.h"

namespace adtest {

inline std::string gameSceneFile(const std::string& relative) {
    std::ifstream in(std::filesystem::path(PEEKABOO_GAME_SCENES) / relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class AdStackTest : public test::RuntimeTest {
protected:
    static constexpr const char* kIntegration = "Persistent/AdManager/VostleAdManager";

    AdStackTest() {
        writeFile("Splash/startup.scene", gameSceneFile("Splash/startup.scene"));
        writeFile("prefabs/NoVideo.prefab", gameSceneFile("prefabs/NoVideo.prefab"));
        writeFile("Main.scene", R"({ "scene": "Main", "include": ["Splash/startup.scene"], "objects": [] })");
        // Where the start-up chain goes after its 7 s.
        writeFile("MainMenu.scene", R"({ "scene": "MainMenu", "objects": [ { "name": "Menu" } ] })");
    }

    // Loads the first scene; its start runs in the same frame.
    void start(bool online) {
        services->device.setReachability(online ? engine::Reachability::ViaLocalArea
                                                : engine::Reachability::NotReachable);
        load("Main");
    }

    // Online, and long enough for the SDK to start and every format to load.
    void startPrepared() {
        start(true);
        seconds(3.5);
    }

    AdManager& facade() { return *find("Persistent/AdManager").get<AdManager>(); }
    VostleAdManager& integration() { return *find(kIntegration).get<VostleAdManager>(); }
    Analytics& analytics() { return *find("Persistent/AdManager/Analytics").get<Analytics>(); }
    Tamsel_Ids& ids() { return *find("Persistent/AdManager/Ids").get<Tamsel_Ids>(); }

    std::size_t count(const std::string& line) const {
        return static_cast<std::size_t>(std::count(log.lines.begin(), log.lines.end(), line));
    }
    // The log lines from the first one equal to `first` on, or nothing.
    std::vector<std::string> linesFrom(const std::string& first) const {
        auto it = std::find(log.lines.begin(), log.lines.end(), first);
        return {it, log.lines.end()};
    }
    // Analytics records of events with this name.
    std::vector<std::string> events(const std::string& name) const {
        std::vector<std::string> out;
        const std::string kind = R"("kind":"event","name":")" + name + "\"";
        for (const auto& l : services->analytics.lines())
            if (l.find(kind) != std::string::npos) out.push_back(l);
        return out;
    }
    std::size_t records(const std::string& part) const {
        std::size_t n = 0;
        for (const auto& l : services->analytics.lines()) n += l.find(part) != std::string::npos;
        return n;
    }

    // Roots of the active scene with this name.
    std::size_t rootsNamed(const std::string& name) const {
        std::size_t n = 0;
        engine::Scene* s = rt->activeScene();
        for (std::size_t i = 0; i < s->rootCount(); ++i) n += s->root(i)->name() == name;
        return n;
    }

    bool viewVisible(const std::string& unit) const {
        for (const auto& v : services->ads.visibleAdViews())
            if (v.unitId == unit) return true;
        return false;
    }

    // Shows a rewarded ad through the facade; the callback counts its runs.
    void showRewarded(int& paid) {
        AdManager::Instance->Applovin_Show_Rewarded_Ad([&paid] { ++paid; });
    }
};

}  // namespace adtest
