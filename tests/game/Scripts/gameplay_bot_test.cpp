// A bot that plays random sessions of the real "GamePlay" scene: random levels
// and characters, intros watched or skipped, random guesses, pauses, revives
// bought, watched, refused or left to run out, and every way out of a session.
// No error or warning line may appear, and nothing may crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Scripts/Tamsel_GameplayManager.h"
#include "Scripts/Tamsel_LevelConfig.h"
#include "Scripts/Tamsel_Revive.h"
#include "support/game_services.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/time.h"
#include "support/test_runtime.h"

namespace {

class GameplayBot : public test::RuntimeTest {
protected:
    GameplayBot() {
        std::filesystem::copy(PEEKABOO_GAME_SCENES, dir,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        sink_ = engine::log::addSink([this](engine::LogLevel level, std::string_view text) {
            if (level != engine::LogLevel::Info) problems.emplace_back(text);
        });
    }
    ~GameplayBot() override { engine::log::removeSink(sink_); }

    bool shown(const char* path) {
        engine::Object* o = rt->find(std::string("GamePlay/") + path);
        return o && o->activeInHierarchy();
    }
    bool inGamePlay() { return rt->activeScene() && rt->activeScene()->name() == "GamePlay"; }

    // One session from the load of "GamePlay" until it leaves or a minute passes.
    void session(engine::Random& r) {
        services->prefs.setInt("SelectedLevel", r.range(0, 10));
        services->prefs.setInt("SelectedGun", r.range(0, 10));
        services->prefs.setInt("MiniGame", r.range(0, 6) == 0 ? 2 : r.range(0, 2));
        services->prefs.setInt("gameID", r.range(0, 3));
        services->prefs.setInt("TotalCoins", r.range(0, 400));
        services->ads.setAutoClose(r.range(0, 2) ? engine::AutoClose::Reward : engine::AutoClose::Skip);
        rt->loadScene("GamePlay");
        frames(1);
        ASSERT_TRUE(inGamePlay());
        // A restart or next level replaces the manager: that ends this session.
        engine::Ref<Tamsel_GameplayManager> manager = Tamsel_GameplayManager::Instance;
        Tamsel_GameplayManager& gm = *manager;
        const bool race = services->prefs.getInt("MiniGame") >= 2;
        if (race) {
            // The race's own play belongs to the races; here only its result.
            seconds(r.range(0, 3));
            gm.LevelComplete();
        } else if (r.range(0, 3) == 0) {
            gm.OnStart();  // as the intro skip does
        }
        const int babies = race ? 0 : static_cast<int>(gm.levelConfig().babyAiData.size());
        for (int step = 0; step < 400 && manager; ++step) {
            frames(r.range(1, 40));
            if (!manager) break;
            if (shown("Canvas/ObjectivePanel")) {
                gm.ObjectiveOkBtn();
            } else if (shown("Canvas/PausePanel")) {
                if (r.range(0, 4)) gm.Resume();
                else (r.range(0, 2) ? gm.Restart() : gm.Home());
            } else if (shown("Canvas/RevivePanel")) {
                Tamsel_Revive& offer = *rt->find("GamePlay/Canvas/RevivePanel")->get<Tamsel_Revive>();
                switch (r.range(0, 4)) {
                    case 0: offer.Buy(); break;
                    case 1: offer.Revive(); break;
                    default: break;  // let it run down
                }
            } else if (shown("Canvas/CompletePanel")) {
                switch (r.range(0, 6)) {
                    case 0: gm.Restart(); break;
                    case 1: gm.Home(); break;
                    default: gm.Next(); break;
                }
            } else if (shown("Canvas/FailPanel")) {
                r.range(0, 2) ? gm.Restart() : gm.Home();
            } else if (shown("Canvas/Controls") && !shown("Canvas/LoadingPanel")) {
                if (r.range(0, 30) == 0) {
                    gm.Pause();
                    continue;
                }
                const int place = r.range(1, 11);
                gm.SetHideIndex(place);
                if (place <= babies) gm.SetHiddnBabyIndex(place - 1);
                gm.LevelCompCheck();
            }
        }
        // Whatever the bot left behind, the next load starts afresh.
        engine::time::setScale(1);
    }

    std::vector<std::string> problems;

private:
    int sink_ = 0;
};

TEST_F(GameplayBot, TwoHundredRandomSessionsLogNoErrorAndNeverCrash) {
    services->device.setReachability(engine::Reachability::NotReachable);
    rt->loadScene("Splash");
    frames(1);
    seconds(7.5);
    ASSERT_EQ(rt->activeScene()->name(), "MainMenu");
    engine::Random r(20261223);
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE("session " + std::to_string(i));
        session(r);
        ASSERT_TRUE(problems.empty()) << problems.front();
    }
    // The bot did get around: wins, losses, expired offers and race slots.
    for (const char* line : {"GamewinAnimation", "Gamelose", "levelFAil", "minigame", "compPortal", "unlock", "reset"})
        EXPECT_TRUE(log.contains(line)) << line;
}

}  // namespace
