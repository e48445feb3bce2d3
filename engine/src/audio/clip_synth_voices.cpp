// The voices of the clips: a throat (glottal pulses through formant
// resonances) and what it says: giggles, laughs and crying.
#include <functional>

#include "audio/clip_synth_kit.h"

namespace engine::audio::synth {
namespace {

struct Formants {
    double f1, f2, f3;
};

// A throat: glottal pulses through three formant resonances, with breath noise.
// pitch(t) in Hz, voiced(t) and breath(t) 0..1, shape(t) the vowel.
Samples renderVoice(double seconds, Noise& rng, const std::function<double(double)>& pitch,
                    const std::function<double(double)>& voiced, const std::function<double(double)>& breath,
                    const std::function<Formants(double)>& shape, double width) {
    Samples out(samplesFor(seconds));
    Resonator r1, r2, r3;
    double phase = 0, lastPulse = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        if (i % 32 == 0) {  // vowels move slowly: retuning now and then is enough
            const Formants f = shape(t);
            r1.tune(f.f1, width);
            r2.tune(f.f2, width * 1.3);
            r3.tune(f.f3, width * 2);
        }
        const double f0 = pitch(t);
        phase += f0 / kRate;
        phase -= std::floor(phase);
        // The glottis opens slowly and shuts fast; its flow's slope is what sounds.
        const double pulse = phase < 0.4 ? 0.5 * (1 - std::cos(std::numbers::pi * phase / 0.4))
                             : phase < 0.56 ? std::cos(std::numbers::pi * (phase - 0.4) / 0.32)
                                            : 0.0;
        const double excitation = (pulse - lastPulse) * kRate / f0 * 0.25 * voiced(t) + rng.white() * 0.5 * breath(t);
        lastPulse = pulse;
        out[i] = static_cast<float>(r3(r2(r1(excitation))));
    }
    return out;
}

struct Syllable {
    double start, length;
};

// 0..1: inside one of the syllables, with soft edges.
double within(const std::vector<Syllable>& syllables, double t, double edge, Syllable* which = nullptr) {
    for (const Syllable& s : syllables) {
        const double u = t - s.start;
        if (u < 0 || u > s.length) continue;
        if (which) *which = s;
        return std::min({1.0, u / edge, (s.length - u) / edge});
    }
    return 0;
}

// A quick run of "ha"s, falling in pitch: `base` Hz, from `at` seconds.
Samples laughter(double seconds, Noise& rng, double base, double at, int count, double on, double off,
                 Formants vowel, double width) {
    std::vector<Syllable> syllables;
    for (int k = 0; k < count; ++k) syllables.push_back({at + k * (on + off) * (1 + 0.05 * k), on});
    const double end = syllables.back().start + on;
    return renderVoice(
        seconds, rng,
        [&](double t) {
            Syllable s{0, 1};
            within(syllables, t, 0.01, &s);
            const double through = std::clamp((t - at) / (end - at), 0.0, 1.0);
            return base * (1.1 - 0.2 * through) * (1.06 - 0.1 * std::clamp((t - s.start) / s.length, 0.0, 1.0));
        },
        [&](double t) {
            Syllable s{-1, 0};
            const double in = within(syllables, t, 0.02, &s);
            return in * std::min(1.0, (t - s.start) / 0.03);  // the "h" comes before the voice
        },
        [&](double t) {
            Syllable s{-1, 0};
            const double in = within(syllables, t, 0.01, &s);
            return in * (t - s.start < 0.04 ? 0.8 : 0.08);
        },
        [&](double) { return vowel; }, width);
}

}  // namespace

void babyGiggle(Mix& mix) {
    Noise rng(41);
    // Two bursts of "he-he-he" with a breath between them.
    const double s = mix.seconds();
    mix.add(std::size_t{0}, laughter(s, rng, 500, 0.02, 5, 0.085, 0.05, {650, 2300, 3600}, 160), 1);
    mix.add(std::size_t{0}, laughter(s, rng, 450, 0.95, 4, 0.09, 0.055, {700, 2200, 3500}, 160), 0.8f);
    Samples inhale(samplesFor(0.12));
    Resonator air;
    air.tune(2400, 1500);
    for (std::size_t i = 0; i < inhale.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        inhale[i] = static_cast<float>(air(rng.white()) * std::sin(std::numbers::pi * t / 0.12));
    }
    mix.add(0.78, inhale, 0.15f);
}

void laughMen(Mix& mix) {
    Noise rng(43);
    const double s = mix.seconds();
    mix.add(std::size_t{0}, laughter(s, rng, 120, 0.02, 7, 0.13, 0.07, {730, 1100, 2450}, 90), 1);
    // The others join a beat late and keep nearly the same rhythm, so the "ha"s stay apart.
    mix.add(std::size_t{0}, laughter(s, rng, 100, 0.035, 6, 0.12, 0.09, {680, 1150, 2500}, 90), 0.8f);
    mix.add(std::size_t{0}, laughter(s, rng, 145, 0.05, 5, 0.11, 0.1, {760, 1250, 2600}, 100), 0.6f);
}

void babyCry(Mix& mix) {
    Noise rng(47);
    const double length = mix.seconds();
    const int wails = std::max(1, static_cast<int>(std::lround(length / 2)));
    const double period = length / wails;
    const double wail = period * 0.72;  // then a gasp for air
    auto local = [=](double t) { return std::fmod(t, period) / wail; };  // 0..1 within a wail, more in the gasp
    Samples voice = renderVoice(
        length, rng,
        [&](double t) {
            const double u = local(t);
            const double contour = u < 0.25 ? 380 + 160 * u / 0.25 : u < 0.7 ? 540 : 540 - 120 * (u - 0.7) / 0.3;
            return std::min(contour, 540.0) * (1 + 0.03 * std::sin(kTwoPi * 6.5 * t));
        },
        [&](double t) {
            const double u = local(t);
            return u > 1 ? 0.0 : std::min({1.0, u * wail / 0.08, (1 - u) * wail / 0.15});
        },
        [&](double t) {
            const double u = local(t);
            if (u <= 1) return 0.06;
            const double gasp = (u - 1) * wail / (period - wail);  // 0..1 through the gasp
            return gasp > 0.2 && gasp < 0.7 ? 0.35 * std::sin(std::numbers::pi * (gasp - 0.2) / 0.5) : 0.0;
        },
        [&](double t) {
            const double u = std::min(local(t), 1.0);
            // "w" opening into a wide "aa", closing a little before the breath.
            const double open = std::min({1.0, u / 0.12, (1 - u) / 0.2 + 0.4});
            return Formants{350 + 600 * open, 850 + 750 * open, 2900 + 400 * open};
        },
        140);
    mix.add(std::size_t{0}, voice, 1);
}

}  // namespace engine::audio::synth
