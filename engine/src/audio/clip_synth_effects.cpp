// The short sounds of the clips, each made of noise, resonances and a sine or
// two: the button click, the pop and puff of a hiding place, applause,
// footsteps, the grips of a climb, and the placeholder beep of a clip with no
// recipe.
#include "audio/clip_synth_kit.h"

namespace engine::audio::synth {
namespace {

Samples step(Noise& rng, double weight) {
    Samples s(samplesFor(0.2));
    double low = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        low += 0.15 * (rng.white() - low);
        // Heel, then the toe a moment later.
        const double toe = t > 0.05 ? 0.5 * std::exp(-(t - 0.05) * 60) : 0;
        s[i] = static_cast<float>(weight * (0.8 * std::sin(kTwoPi * 65 * t) * std::exp(-t * 30) +
                                            low * 4 * (std::exp(-t * 45) + toe)) *
                                  attack(t, 0.002));
    }
    return s;
}

}  // namespace

void click(Mix& mix) {
    Noise rng(11);
    Samples s(samplesFor(0.06));
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        s[i] = static_cast<float>((std::sin(kTwoPi * 1700 * t) * std::exp(-t * 120) +
                                   0.4 * rng.white() * std::exp(-t * 400)) *
                                  attack(t, 0.0005));
    }
    mix.add(std::size_t{0}, s, 1);
}

void pop(Mix& mix) {
    Samples s(samplesFor(0.25));
    double phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += (300 + 900 * (1 - std::exp(-t * 40))) / kRate;  // a bubble's rising "bloop"
        s[i] = static_cast<float>(std::sin(kTwoPi * phase) * std::exp(-t * 22) * attack(t, 0.001));
    }
    mix.add(std::size_t{0}, s, 1);
    Samples plip(samplesFor(0.08));
    for (std::size_t i = 0; i < plip.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        plip[i] = static_cast<float>(std::sin(kTwoPi * 1500 * t) * std::exp(-t * 60) * attack(t, 0.001));
    }
    mix.add(0.05, plip, 0.3f);
}

void puff(Mix& mix) {
    Noise rng(23);
    Samples s(samplesFor(0.4));
    double low = 0, lower = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // A soft cloud, not a burst of hiss: the noise swells in over 40 ms,
        // filtered twice so its top is dull from the start, and darkens as it spreads.
        low += (0.05 + 0.2 * std::exp(-t * 6)) * (rng.white() - low);
        lower += 0.3 * (low - lower);
        const double swell = t < 0.04 ? std::pow(std::sin(std::numbers::pi / 2 * t / 0.04), 2) : 1;
        s[i] = static_cast<float>((lower * 3 + 0.25 * std::sin(kTwoPi * 110 * t) * std::exp(-t * 12)) * swell *
                                  std::exp(-t * 7));
    }
    mix.add(std::size_t{0}, s, 1);
}

void applause(Mix& mix) {
    Noise rng(31);
    const double length = mix.seconds();
    const double fadeOut = std::min(1.2, length / 2);
    for (int person = 0; person < 14; ++person) {
        const double period = rng.uniform(0.19, 0.26);
        const double ring = rng.uniform(900, 2400);
        for (double t = rng.uniform(0, period); t < length; t += period) {
            const double when = t + rng.uniform(-0.02, 0.02);
            const double crowd = std::min(1.0, when / 0.25) * std::clamp((length - when) / fadeOut, 0.0, 1.0);
            if (when < 0 || crowd < 0.02) continue;
            Resonator hands;
            hands.tune(rng.uniform(0.85, 1.15) * ring, 1200);
            Samples clap(samplesFor(0.07));
            for (std::size_t i = 0; i < clap.size(); ++i) {
                const double u = static_cast<double>(i) / kRate;
                clap[i] = static_cast<float>(hands(rng.white()) * attack(u, 0.002) * std::exp(-u * 60));
            }
            mix.add(when, clap, static_cast<float>(crowd * rng.uniform(0.6, 1.0)));
        }
    }
}

void footsteps(Mix& mix) {
    Noise rng(53);
    mix.add(mix.seconds() * 0.03, step(rng, 1), 1);
    mix.add(mix.seconds() * 0.53, step(rng, 0.85), 1);
}

void climbGrip(Mix& mix) {
    Noise rng(59);
    for (double at : {0.03, 0.53}) {
        Samples s(samplesFor(0.3));
        Resonator slap, creak;
        slap.tune(1800, 900);
        creak.tune(1200, 300);
        double phase = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            phase += 90 / kRate;
            const double saw = 2 * (phase - std::floor(phase)) - 1;
            const double creakEnv = t > 0.06 ? std::sin(std::numbers::pi * std::min(1.0, (t - 0.06) / 0.2)) : 0;
            s[i] = static_cast<float>((slap(rng.white()) * 1.5 * std::exp(-t * 70) +
                                       0.5 * std::sin(kTwoPi * 190 * t) * std::exp(-t * 35) +
                                       0.3 * creak(saw) * creakEnv) *
                                      attack(t, 0.001));
        }
        mix.add(mix.seconds() * at, s, 1);
    }
}

// Not a clip of the game: a soft beep, so a new name is heard and noticed.
void placeholder(Mix& mix) {
    const double held = std::min(mix.seconds(), 0.3);
    Samples s(samplesFor(held));
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        s[i] = static_cast<float>((std::sin(kTwoPi * 440 * t) + 0.2 * std::sin(kTwoPi * 880 * t)) *
                                  attack(t, 0.01) * std::exp(-t * 6) * released(t, held - 0.03, 0.03));
    }
    mix.add(std::size_t{0}, s, 1);
}

}  // namespace engine::audio::synth
