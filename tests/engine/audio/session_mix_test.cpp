// The game's mix as a player hears it: a scripted session of the real scenes
// (the menu, a found baby, a lost level with its revive offer running out, and
// the three races won and lost) rendered through the offline mix, the device's
// own mixer. No sound the game stops may end on a step, and no cue may stand
// out above the music. The figures are printed as it runs; with
// PEEKABOO_SESSION_WAV=FILE the session is also written out to listen to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Scripts/Tamsel_GameplayManager.h"
#include "Scripts/Tamsel_LevelConfig.h"
#include "Scripts/Tamsel_RunnerMager.h"
#include "Scripts/Tamsel_SoundManager.h"
#include "Scripts/Tamsel_TrackRaceManger.h"
#include "Tamsel_ClimbRaceManger.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/offline_mix.h"
#include "engine/time.h"
#include "support/game_services.h"
#include "support/test_runtime.h"

namespace {

using engine::OfflineMix;

// The loudest a stopped sound may be in its last half millisecond: a step of
// more than this into silence is heard as a click.
constexpr double kStepLimit = 0.05;
// How far above the music a cue may peak, in dB: 400 ms A-weighted windows of
// the cue against the energy mean of the music's, both as mixed.
constexpr double kCueMargin = 3;

struct Span {
    double from = 0, to = 0;
};

class SessionMix : public test::RuntimeTest {
protected:
    SessionMix() {
        std::filesystem::copy(PEEKABOO_GAME_SCENES, dir,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        auto owned = std::make_unique<OfflineMix>();
        mix = owned.get();
        rt->system<engine::AudioSystem>().setBackend(std::move(owned));
    }

    double now() const { return mix->seconds(); }
    Tamsel_GameplayManager& gm() { return *Tamsel_GameplayManager::Instance; }
    Tamsel_SoundManager& sounds() { return *Tamsel_SoundManager::instance; }

    void gamePlay(int level, int miniGame, int race) {
        services->prefs.setInt("SelectedLevel", level);
        services->prefs.setInt("MiniGame", miniGame);
        services->prefs.setInt("gameID", race);
        load("GamePlay");
    }

    // The hide-and-seek start as a player has it: the intro, then the objective.
    Span seek(int level, double watch) {
        gamePlay(level, 0, 0);
        seconds(4);
        gm().OnStart();
        const Span music{now(), 0};
        seconds(0.5);
        gm().ObjectiveOkBtn();
        seconds(watch);
        return music;
    }

    void guess(int place, int baby) {
        gm().SetHideIndex(place);
        if (baby >= 0) gm().SetHiddnBabyIndex(baby);
        gm().LevelCompCheck();
    }

    // The level of `clip` over the span: the energy mean of its windows, or their loudest.
    double level(const std::string& clip, Span s, bool loudest = false) {
        const std::vector<float> all = mix->stem(clip);
        const auto from = static_cast<std::size_t>(s.from * OfflineMix::kRate);
        const auto to = std::min(all.size(), static_cast<std::size_t>(s.to * OfflineMix::kRate));
        if (from >= to) return -INFINITY;
        const std::vector<float> part(all.begin() + static_cast<std::ptrdiff_t>(from),
                                      all.begin() + static_cast<std::ptrdiff_t>(to));
        const std::vector<double> levels = engine::loudness::aWeightedLevels(part, OfflineMix::kRate);
        if (!loudest) return engine::loudness::meanLevel(levels);
        double most = -INFINITY;
        for (double l : levels) most = std::max(most, l);
        return most;
    }

    double samplePeak(const std::string& clip, Span s) {
        const std::vector<float> all = mix->stem(clip);
        float most = 0;
        for (auto i = static_cast<std::size_t>(s.from * OfflineMix::kRate);
             i < all.size() && i < static_cast<std::size_t>(s.to * OfflineMix::kRate); ++i)
            most = std::max(most, std::abs(all[i]));
        return 20 * std::log10(std::max(most, 1e-6f));
    }

    // Each cue heard in the span against the music's mean level there.
    void cuesSitWithTheMusic(const char* where, Span s, double music, const std::vector<std::string>& cues) {
        ASSERT_TRUE(std::isfinite(music)) << where << ": no music heard";
        for (const std::string& cue : cues) {
            const double peak = level(cue, s, true);
            std::printf("  %-9s %-22s peak %6.1f dB(A), music %6.1f: %+5.1f dB; loudest sample %6.1f dBFS\n", where,
                        cue.c_str(), peak, music, peak - music, samplePeak(cue, s));
            EXPECT_LE(peak, music + kCueMargin) << where << ": " << cue << " stands out above the music";
        }
    }

    OfflineMix* mix = nullptr;
};

TEST_F(SessionMix, NoStopClicksAndNoCueStandsOutAboveTheMusic) {
    services->device.setReachability(engine::Reachability::NotReachable);
    load("Splash");
    seconds(7.5);
    ASSERT_EQ(rt->activeScene()->name(), "MainMenu");
    const Span menu{now(), 0};
    seconds(1.5);
    sounds().PlayBtnSound();
    seconds(0.05);
    sounds().PlayBtnSound();  // again while it sounds: the first is cut
    seconds(1.5);
    const Span menuDone{menu.from, now()};

    // Level 1: the baby is found.
    Span found = seek(0, 10);
    const double fullMusic = level("music_gameplay", {found.from, now()});
    const Tamsel_LevelConfig& one = gm().levelConfig();
    guess(one.babyAiData.at(0).hideIndex, 0);
    seconds(12);
    found.to = now();

    // Level 2: three wrong guesses, and the revive offer is left to run out.
    Span lost = seek(1, 6);
    const double lostMusic = level("music_gameplay", {lost.from, now()});
    for (int turn = 0; turn < 3; ++turn) {
        guess(10, -1);
        seconds(1.5);
    }
    seconds(14);
    lost.to = now();

    // The races, each won or lost, to their panels.
    Span races{now(), 0};
    gamePlay(0, 2, 0);
    seconds(3);
    const double raceMusic = level("music_gameplay", {races.from, now()});
    find("GamePlay/RunnerRace").get<Tamsel_RunnerMager>()->Win();
    seconds(14);
    gamePlay(0, 2, 1);
    seconds(3);
    find("GamePlay/TrackRace").get<Tamsel_TrackRaceManger>()->Lose();
    seconds(14);
    gamePlay(0, 2, 2);
    seconds(3);
    find("GamePlay/ClimbRace").get<Tamsel_ClimbRaceManger>()->Lose();
    seconds(12);
    load("MainMenu");
    seconds(1);
    races.to = now();

    if (const char* out = std::getenv("PEEKABOO_SESSION_WAV")) {
        std::string why;
        EXPECT_TRUE(mix->writeWav(out, &why)) << why;
    }

    // Every sound the game cut off, scene changes included, fades out.
    std::map<std::string, int> cuts;
    std::map<std::string, std::pair<float, float>> steps;  // the loudest cut, and its step
    for (const OfflineMix::Ending& e : mix->endings()) {
        if (!e.cut) continue;
        ++cuts[e.clip];
        auto& [level, edge] = steps[e.clip];
        level = std::max(level, e.level);
        edge = std::max(edge, e.edge);
        EXPECT_LE(e.edge, kStepLimit) << e.clip << " stopped at " << e.at << " s";
    }
    for (const auto& [clip, s] : steps)
        std::printf("  %-22s cut %2d times: at %6.1f dBFS when stopped, step %6.1f dBFS\n", clip.c_str(), cuts[clip],
                    20 * std::log10(std::max(s.first, 1e-6f)), 20 * std::log10(std::max(s.second, 1e-6f)));
    for (const char* clip : {"music_menu", "music_gameplay", "ui_click", "baby_cry", "jingle_level_fail"})
        EXPECT_GT(cuts[clip], 0) << clip << ": the session was meant to stop it";

    std::printf("  music: gameplay %.1f dB(A), race %.1f dB(A)\n", fullMusic, raceMusic);
    cuesSitWithTheMusic("menu", menuDone, level("music_menu", menuDone), {"ui_click"});
    cuesSitWithTheMusic("found", found, fullMusic,
                        {"puff", "applause", "baby_giggle", "laugh_men", "jingle_level_complete"});
    cuesSitWithTheMusic("lost", lost, lostMusic, {"puff", "baby_cry", "jingle_level_fail"});
    // The races play their music softer; their crying and laughter sit with it,
    // their jingles with the music at its full level.
    cuesSitWithTheMusic("races", races, raceMusic, {"baby_cry", "laugh_men", "applause", "footsteps", "climb_grip"});
    cuesSitWithTheMusic("races", races, fullMusic, {"jingle_level_complete", "jingle_level_fail"});
}

}  // namespace
