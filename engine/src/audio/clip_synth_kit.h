// What the clip recipes share (clip_synth*.cpp only): the sample rate, a
// fixed-seed noise, a resonance, the clip being mixed and the envelopes, and
// each family's recipes for the table in clip_synth.cpp.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

#include "audio/clip_synth.h"

namespace engine::audio::synth {

inline constexpr double kRate = kClipRate;
inline constexpr double kTwoPi = 2 * std::numbers::pi;

using Samples = std::vector<float>;

inline std::size_t samplesFor(double seconds) {
    return seconds > 0 ? static_cast<std::size_t>(std::llround(seconds * kRate)) : 0;
}

inline double midiHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// A fixed-seed generator: the same clip must come out the same on every machine,
// which the standard library's distributions do not promise.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed ? seed : 0x9e3779b9u) {}
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    double unit() { return next() / 4294967296.0; }  // 0..1
    float white() { return static_cast<float>(unit() * 2 - 1); }
    double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
    int pick(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }

private:
    std::uint32_t state_;
};

// A two-pole resonance at `hz` with bandwidth `width`, unity gain at 0 Hz:
// formants of the voices and the ring of claps and grips.
class Resonator {
public:
    void tune(double hz, double width) {
        const double r = std::exp(-std::numbers::pi * width / kRate);
        c_ = -r * r;
        b_ = 2 * r * std::cos(kTwoPi * hz / kRate);
        a_ = 1 - b_ - c_;
    }
    double operator()(double x) {
        const double y = a_ * x + b_ * y1_ + c_ * y2_;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    double a_ = 1, b_ = 0, c_ = 0, y1_ = 0, y2_ = 0;
};

// A clip being mixed. Sounds that run past the end of a looping clip come back
// in at its start, so the loop's join is as smooth as any other instant of it;
// a one-shot clip just cuts them.
class Mix {
public:
    Mix(std::size_t samples, bool loops) : data_(samples, 0.0f), loops_(loops) {}

    std::size_t size() const { return data_.size(); }
    double seconds() const { return static_cast<double>(data_.size()) / kRate; }
    std::size_t at(double seconds) const { return samplesFor(seconds); }

    void add(std::size_t start, const Samples& sound, float gain) {
        const std::size_t n = data_.size();
        if (n == 0) return;
        if (!loops_) {
            if (start >= n) return;
            const std::size_t run = std::min(sound.size(), n - start);
            for (std::size_t k = 0; k < run; ++k) data_[start + k] += gain * sound[k];
            return;
        }
        std::size_t pos = start % n;
        for (std::size_t i = 0; i < sound.size();) {
            const std::size_t run = std::min(sound.size() - i, n - pos);
            for (std::size_t k = 0; k < run; ++k) data_[pos + k] += gain * sound[i + k];
            i += run;
            pos = 0;
        }
    }
    void add(double seconds, const Samples& sound, float gain) { add(at(seconds), sound, gain); }

    // Scales the loudest sample to `peak` and, for one-shots, softens the first
    // and last milliseconds so that starting or ending the clip never clicks.
    std::vector<std::int16_t> finish(float peak) {
        const std::size_t n = data_.size();
        if (!loops_) {
            const std::size_t in = std::min<std::size_t>(n / 4, samplesFor(0.001));
            const std::size_t out = std::min<std::size_t>(n / 4, samplesFor(0.006));
            for (std::size_t i = 0; i < in; ++i) data_[i] *= static_cast<float>(i) / static_cast<float>(in);
            for (std::size_t i = 0; i < out; ++i) data_[n - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
        }
        float loudest = 0;
        for (float v : data_) loudest = std::max(loudest, std::abs(v));
        const float scale = loudest > 1e-6f ? peak / loudest : 0.0f;
        std::vector<std::int16_t> pcm(std::max<std::size_t>(n, 1), 0);
        for (std::size_t i = 0; i < n; ++i) {
            const float v = std::clamp(data_[i] * scale, -1.0f, 1.0f) * 32767.0f;
            pcm[i] = static_cast<std::int16_t>(v >= 0 ? v + 0.5f : v - 0.5f);
        }
        return pcm;
    }

private:
    Samples data_;
    bool loops_;
};

// Fades a note out over `release` seconds after it is let go at `held`.
inline double released(double t, double held, double release) {
    if (t < held) return 1;
    return std::max(0.0, 1 - (t - held) / release);
}

inline double attack(double t, double seconds) { return t < seconds ? t / seconds : 1; }

// --- The recipes, a family a unit --------------------------------------------
// Each fills a clip of the length and looping the table gives it.

// clip_synth_music.cpp: the two tracks and the two jingles, on the instruments.
void menuMusic(Mix& mix);
void gameplayMusic(Mix& mix);
void levelComplete(Mix& mix);
void levelFail(Mix& mix);

// clip_synth_voices.cpp: throats of babies and men.
void babyGiggle(Mix& mix);
void laughMen(Mix& mix);
void babyCry(Mix& mix);

// clip_synth_effects.cpp: clicks, pops, puffs, claps, steps and grips.
void click(Mix& mix);
void pop(Mix& mix);
void puff(Mix& mix);
void applause(Mix& mix);
void footsteps(Mix& mix);
void climbGrip(Mix& mix);
void placeholder(Mix& mix);

}  // namespace engine::audio::synth
