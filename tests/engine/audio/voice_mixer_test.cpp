// The mixer every output plays through: sounds the game cuts off fade out while
// their voices read stopped at once, gains glide, starts inside a clip fade in,
// pitch 0 holds a sound, and the same calls mix the same samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "audio/voice_mixer.h"

using engine::VoiceId;
using engine::audio::MixClip;
using engine::audio::VoiceMixer;

namespace {

constexpr int kRate = VoiceMixer::kRate;

std::shared_ptr<const MixClip> clipOf(std::string name, double seconds, const std::function<float(double)>& wave) {
    auto c = std::make_shared<MixClip>();
    c->name = std::move(name);
    c->samples.resize(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < c->samples.size(); ++i) c->samples[i] = wave(static_cast<double>(i) / kRate);
    return c;
}

// A loud 1 kHz tone, whole periods long so that it loops without a seam.
std::shared_ptr<const MixClip> tone() {
    return clipOf("tone", 1.0, [](double t) { return 0.8f * static_cast<float>(std::sin(2 * std::numbers::pi * 1000 * t)); });
}
std::shared_ptr<const MixClip> level(float v) {
    return clipOf("level", 1.0, [v](double) { return v; });
}

// The left channel of the next `seconds`.
std::vector<float> left(VoiceMixer& m, double seconds) {
    const auto n = static_cast<std::size_t>(seconds * kRate);
    std::vector<float> out(2 * n), l(n);
    m.render(out.data(), n);
    for (std::size_t i = 0; i < n; ++i) l[i] = out[2 * i];
    return l;
}

float largestStep(const std::vector<float>& a, float before) {
    float most = 0;
    for (float v : a) {
        most = std::max(most, std::abs(v - before));
        before = v;
    }
    return most;
}

double lastSoundingMs(const std::vector<float>& a) {
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] != 0) return 1000.0 * static_cast<double>(i + 1) / kRate;
    return 0;
}

TEST(VoiceMixer, EveryWayOfCuttingASoundFadesItOut) {
    struct Way {
        const char* name;
        std::function<void(VoiceMixer&, VoiceId)> cut;
    };
    const Way ways[] = {
        {"stop", [](VoiceMixer& m, VoiceId v) { m.stop(v); }},
        {"pause", [](VoiceMixer& m, VoiceId v) { m.pause(v); }},
        {"another clip", [](VoiceMixer& m, VoiceId v) { m.setClip(v, level(0)); }},
        {"the voice let go", [](VoiceMixer& m, VoiceId v) { m.destroyVoice(v); }},
    };
    // The tone's own largest step from one sample to the next; stopping it dead
    // near a crest would step by up to 0.8.
    const float ownStep = 0.8f * static_cast<float>(2 * std::numbers::pi * 1000 / kRate);
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        VoiceMixer m;
        const VoiceId v = m.createVoice();
        m.setClip(v, tone());
        m.setLooping(v, true);
        m.play(v, 0);
        const std::vector<float> before = left(m, 0.0502);  // stops just past a crest
        way.cut(m, v);
        EXPECT_FALSE(m.sounding(v));  // at once, for the game
        const std::vector<float> tail = left(m, 0.05);
        EXPECT_GE(lastSoundingMs(tail), 10);  // and heard fading for 10..20 ms
        EXPECT_LE(lastSoundingMs(tail), 20);
        EXPECT_LE(largestStep(tail, before.back()), ownStep + 0.01f);
        EXPECT_EQ(m.soundCount(), 0u);
    }
}

TEST(VoiceMixer, ARestartOverlapsTheFadingSoundWithTheNewOne) {
    VoiceMixer m;
    const VoiceId v = m.createVoice();
    m.setClip(v, level(0.3f));
    m.play(v, 0);
    left(m, 0.1);
    m.play(v, 0);
    EXPECT_TRUE(m.sounding(v));
    EXPECT_EQ(m.position(v), 0);
    EXPECT_EQ(m.soundCount(), 2u);
    const std::vector<float> out = left(m, 0.05);
    EXPECT_NEAR(out.front(), 0.6f, 0.01f);  // the old one fading under the new one
    EXPECT_NEAR(out.back(), 0.3f, 1e-6f);
    EXPECT_EQ(m.soundCount(), 1u);
}

TEST(VoiceMixer, ALoudSumBendsBelowFullScaleInsteadOfClipping) {
    VoiceMixer m;
    for (int i = 0; i < 3; ++i) {
        const VoiceId v = m.createVoice();
        m.setClip(v, level(0.4f));
        m.play(v, 0);
        if (i == 0) {
            EXPECT_FLOAT_EQ(left(m, 0.01).back(), 0.4f);  // alone: untouched
        }
    }
    const std::vector<float> out = left(m, 0.01);
    EXPECT_GT(out.back(), 0.95f);
    EXPECT_LT(out.back(), 1.0f);
}

TEST(VoiceMixer, GainBalanceAndListenerGlideInsteadOfJumping) {
    struct Change {
        const char* name;
        std::function<void(VoiceMixer&, VoiceId)> make;
        float settles;  // where the left channel ends up from 0.5
    };
    const Change changes[] = {
        {"gain", [](VoiceMixer& m, VoiceId v) { m.setGain(v, 0); }, 0},
        {"balance", [](VoiceMixer& m, VoiceId v) { m.setPan(v, 1); }, 0},
        {"listener", [](VoiceMixer& m, VoiceId) { m.setListenerGain(0.2f); }, 0.1f},
        {"muted and back", [](VoiceMixer& m, VoiceId v) { m.setGain(v, 0); m.setGain(v, 1); }, 0.5f},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        VoiceMixer m;
        const VoiceId v = m.createVoice();
        m.setClip(v, level(0.5f));
        m.setLooping(v, true);
        m.play(v, 0);
        left(m, 0.01);
        c.make(m, v);
        const std::vector<float> out = left(m, 0.03);
        EXPECT_LE(largestStep(out, 0.5f), 0.5f / (VoiceMixer::kFadeSeconds * kRate) * 1.01);
        // A whole swing takes the fade's time; this one is settled well within it.
        EXPECT_NEAR(out[static_cast<std::size_t>(VoiceMixer::kFadeSeconds * kRate) + 1], c.settles, 1e-6f);
    }
}

TEST(VoiceMixer, StartsInsideAClipFadeInAndPastItsEndPlayNothing) {
    VoiceMixer m;
    const VoiceId v = m.createVoice();
    m.setClip(v, level(0.5f));
    m.play(v, 0);  // from the start: as the clip begins
    EXPECT_FLOAT_EQ(left(m, 0.001).front(), 0.5f);

    m.play(v, 0.5);  // a resume, inside the clip
    m.setGain(v, 1);
    std::vector<float> in = left(m, 0.03);
    EXPECT_LT(in[1], 0.55f);  // the old sound fading, the new one coming in: no jump to 1
    EXPECT_LE(largestStep(in, in.front()), 0.5f / (VoiceMixer::kFadeSeconds * kRate) * 2.1);
    EXPECT_NEAR(m.position(v), 0.53, 1e-3);

    m.play(v, 1.5);  // past the end of a clip that does not loop
    EXPECT_FALSE(m.sounding(v));
    m.setLooping(v, true);
    m.play(v, 2.25);  // one that loops comes round
    EXPECT_NEAR(m.position(v), 0.25, 1e-3);
    // A clip that runs out ends by itself and leaves its voice idle.
    m.setLooping(v, false);
    left(m, 0.8);
    EXPECT_FALSE(m.sounding(v));
    EXPECT_EQ(m.soundCount(), 0u);
}

TEST(VoiceMixer, PitchZeroHoldsTheSoundSilentlyWhereItIs) {
    VoiceMixer m;
    const VoiceId v = m.createVoice();
    m.setClip(v, tone());
    m.setLooping(v, true);
    m.play(v, 0);
    m.setPitch(v, 2);
    left(m, 0.1);
    EXPECT_NEAR(m.position(v), 0.2, 1e-3);
    m.setPitch(v, 0);
    EXPECT_FALSE(m.sounding(v));
    const std::vector<float> held = left(m, 0.1);
    EXPECT_EQ(held.back(), 0);  // faded out, not a frozen sample
    EXPECT_LE(lastSoundingMs(held), 20);
    EXPECT_EQ(m.soundCount(), 1u);
    m.setPitch(v, 1);
    EXPECT_TRUE(m.sounding(v));
    left(m, 0.1);
    EXPECT_GT(m.position(v), 0.25);
}

TEST(VoiceMixer, TheSameCallsMixTheSameSamples) {
    auto session = [] {
        VoiceMixer m;
        const VoiceId a = m.createVoice(), b = m.createVoice();
        m.setClip(a, tone());
        m.setClip(b, level(0.3f));
        m.setPitch(a, 1.37f);
        m.setPan(b, -0.4f);
        m.play(a, 0.1);
        m.play(b, 0);
        std::vector<float> out(2 * 4000);
        m.render(out.data(), 2000);
        m.stop(a);
        m.setListenerGain(0.5f);
        m.render(out.data() + 4000, 2000);
        return out;
    };
    EXPECT_EQ(session(), session());
}

TEST(VoiceMixer, UnknownVoicesAreIgnored) {
    VoiceMixer m;
    for (VoiceId gone : {VoiceId{0}, VoiceId{7}}) {
        m.setClip(gone, tone());
        m.setGain(gone, 1);
        m.play(gone, 0);
        m.stop(gone);
        m.destroyVoice(gone);
        EXPECT_FALSE(m.sounding(gone));
    }
    EXPECT_EQ(m.soundCount(), 0u);
    const VoiceId v = m.createVoice();
    m.play(v, 0);  // no clip yet: nothing
    EXPECT_FALSE(m.sounding(v));
}

}  // namespace
