// The synthesized clips: as long as the scenes say, audible without clipping,
// the same on every run, and loops that come round without a click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/clip_synth.h"

using engine::audio::kClipRate;
using engine::audio::synthesizeClip;

namespace {

struct SceneClip {
    const char* name;
    double seconds;
    bool loops;
};

// Every clip the game's scenes name, with the length and looping they give it.
const SceneClip kSceneClips[] = {
    {"music_menu", 64, true},       {"music_gameplay", 96, true},  {"ui_click", 0.15, false},
    {"jingle_level_complete", 3.2, false}, {"jingle_level_fail", 2.8, false}, {"interact_pop", 0.4, false},
    {"applause", 3.5, false},       {"baby_giggle", 1.6, false},   {"baby_cry", 4, true},
    {"laugh_men", 1.8, false},      {"footsteps", 0.8, true},      {"climb_grip", 0.9, true},
    {"puff", 0.4, false},
};

double rms(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

int step(const std::vector<std::int16_t>& s, std::size_t i) {  // from sample i to the next, round the loop
    return std::abs(int(s[(i + 1) % s.size()]) - int(s[i]));
}

TEST(ClipSynth, SceneClipsHaveTheirLengthAndAreHeardUnclipped) {
    for (const SceneClip& c : kSceneClips) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(engine::audio::hasRecipe(c.name));
        const auto s = synthesizeClip(c.name, c.seconds);
        ASSERT_EQ(s.size(), static_cast<std::size_t>(std::llround(c.seconds * kClipRate)));
        int peak = 0;
        for (std::int16_t v : s) peak = std::max(peak, std::abs(int(v)));
        EXPECT_GT(peak, 8000);   // clearly audible
        EXPECT_LT(peak, 32000);  // never pinned at full scale
        EXPECT_GT(rms(s, 0, s.size()), 500);
        if (c.loops) {
            // A click is a jump no neighbour comes close to; the join must look
            // like any other instant of the sound around it.
            const std::size_t n = s.size(), around = 220;
            int neighbours = 0;
            for (std::size_t k = 1; k <= around; ++k) neighbours = std::max({neighbours, step(s, n - 1 - k), step(s, k - 1)});
            EXPECT_LE(step(s, n - 1), neighbours + 16) << "the loop's join jumps";
        } else {
            // One-shots start and end at rest, so starting or cutting them is silent.
            EXPECT_LE(std::abs(int(s.front())), 64);
            EXPECT_LE(std::abs(int(s.back())), 64);
        }
    }
}

TEST(ClipSynth, SameNameSameSamplesAndTheTwoTunesDiffer) {
    for (const SceneClip& c : {kSceneClips[0], kSceneClips[6], kSceneClips[8]})
        EXPECT_EQ(synthesizeClip(c.name, c.seconds), synthesizeClip(c.name, c.seconds)) << c.name;

    // Over the first ten seconds the two tracks are not the same music at another length.
    const auto menu = synthesizeClip("music_menu", 64);
    const auto game = synthesizeClip("music_gameplay", 96);
    const std::size_t n = 10 * kClipRate;
    double dot = 0, a = 0, b = 0;
    for (std::size_t i = 0; i < n; ++i) {
        dot += double(menu[i]) * game[i];
        a += double(menu[i]) * menu[i];
        b += double(game[i]) * game[i];
    }
    EXPECT_LT(std::abs(dot) / std::sqrt(a * b), 0.3);
    // A tempo fitted to the length: the music loops on a bar line at any length.
    EXPECT_EQ(synthesizeClip("music_menu", 30).size(), std::size_t(30 * kClipRate));
}

TEST(ClipSynth, UnknownAndOddLengths) {
    // An unknown name is a short soft tone, then silence to the clip's length.
    const auto tone = synthesizeClip("mystery", 2);
    EXPECT_FALSE(engine::audio::hasRecipe("mystery"));
    ASSERT_EQ(tone.size(), std::size_t(2 * kClipRate));
    EXPECT_GT(rms(tone, 0, kClipRate / 5), 500);
    EXPECT_EQ(rms(tone, kClipRate / 2, tone.size()), 0);

    // Lengths no device buffer could take are made safe, not refused.
    const std::pair<double, std::size_t> odd[] = {
        {0, 1}, {-3, 1}, {NAN, 1}, {INFINITY, 1}, {1e9, std::size_t(engine::audio::kMaxClipSeconds * kClipRate)}};
    for (auto [seconds, samples] : odd) EXPECT_EQ(synthesizeClip("mystery", seconds).size(), samples) << seconds;
    EXPECT_EQ(synthesizeClip("ui_click", 0).size(), 1u);
}

}  // namespace
