#include "audio/clip_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <tuple>

namespace engine::audio {
namespace {

constexpr double kRate = kClipRate;
constexpr double kTwoPi = 2 * std::numbers::pi;

using Samples = std::vector<float>;

std::size_t samplesFor(double seconds) {
    return seconds > 0 ? static_cast<std::size_t>(std::llround(seconds * kRate)) : 0;
}

double midiHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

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
double released(double t, double held, double release) {
    if (t < held) return 1;
    return std::max(0.0, 1 - (t - held) / release);
}

double attack(double t, double seconds) { return t < seconds ? t / seconds : 1; }

// --- Instruments -----------------------------------------------------------

enum class Instrument { Bell, Square, Bass, Pad, Pluck };

// A sine by rotation and a decay by multiplication: a long track renders
// thousands of note samples, and sin() and exp() per sample would dominate.
class Sine {
public:
    explicit Sine(double hz) : stepCos_(std::cos(kTwoPi * hz / kRate)), stepSin_(std::sin(kTwoPi * hz / kRate)) {}
    double next() {
        const double v = sin_;
        sin_ = v * stepCos_ + cos_ * stepSin_;
        cos_ = cos_ * stepCos_ - v * stepSin_;
        return v;
    }

private:
    double stepCos_, stepSin_, sin_ = 0, cos_ = 1;
};

class Decay {
public:
    explicit Decay(double rate) : factor_(std::exp(-rate / kRate)) {}
    double next() {
        const double v = value_;
        value_ *= factor_;
        return v;
    }

private:
    double factor_, value_ = 1;
};

Samples renderNote(Instrument instrument, int midi, double held) {
    const double f = midiHz(midi);
    const double release = instrument == Instrument::Pad ? 0.35 : instrument == Instrument::Square ? 0.08 : 0.05;
    Samples out(samplesFor(held + release));
    Sine s1(f), s2(2 * f), s3(3 * f), s4(4 * f), detuned(f * 1.003), vibrato(5.5);
    Decay fast(14), medium(8), slow(4), pluck(12), bass(6), body(10);
    double phase = 0;  // cycles, for the vibrato of the square lead
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0;
        switch (instrument) {
            case Instrument::Bell:  // a soft mallet: the fundamental and a quickly dying overtone
                v = (s1.next() * slow.next() + 0.25 * s4.next() * fast.next() + 0.1 * s2.next() * medium.next()) *
                    attack(t, 0.003);
                break;
            case Instrument::Square: {
                const double wobble = vibrato.next();
                phase += f * (t > 0.18 ? 1 + 0.004 * wobble : 1) / kRate;
                phase -= std::floor(phase);
                // Odd harmonics only up to what the sample rate carries, so it does
                // not alias; each one from the last by a complex product.
                const double c = std::cos(kTwoPi * phase), s = std::sin(kTwoPi * phase);
                const double c2 = c * c - s * s, s2x = 2 * s * c;
                double hc = c, hs = s;
                for (int h = 1; h <= 9 && h * f < 9000; h += 2) {
                    v += hs / h;
                    const double nc = hc * c2 - hs * s2x;
                    hs = hs * c2 + hc * s2x;
                    hc = nc;
                }
                v *= attack(t, 0.008) * (0.7 + 0.3 * body.next());
                break;
            }
            case Instrument::Bass:
                v = (s1.next() + 0.3 * s2.next() + 0.12 * s3.next()) * attack(t, 0.005) * (0.35 + 0.65 * bass.next());
                break;
            case Instrument::Pad:  // two slightly detuned oscillators beat gently
                v = (s1.next() + 0.25 * s2.next() + 0.6 * detuned.next()) * attack(t, 0.25);
                break;
            case Instrument::Pluck:
                v = (s1.next() + 0.5 * s2.next() + 0.25 * s3.next()) * attack(t, 0.002) * pluck.next();
                break;
        }
        out[i] = static_cast<float>(v * released(t, held, release));
    }
    return out;
}

// A song plays the same few notes hundreds of times: each is rendered once.
class NoteBank {
public:
    const Samples& note(Instrument instrument, int midi, double held) {
        const auto key = std::make_tuple(static_cast<int>(instrument), midi, samplesFor(held));
        auto it = notes_.find(key);
        if (it == notes_.end()) it = notes_.emplace(key, renderNote(instrument, midi, held)).first;
        return it->second;
    }

private:
    std::map<std::tuple<int, int, std::size_t>, Samples> notes_;
};

Samples kick() {
    Samples out(samplesFor(0.3));
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += (50 + 100 * std::exp(-t * 30)) / kRate;  // the pitch drops: a thump, not a tone
        out[i] = static_cast<float>(std::sin(kTwoPi * phase) * std::exp(-t * 9) * attack(t, 0.001) *
                                    released(t, 0.24, 0.06));
    }
    return out;
}

Samples snare(Noise& rng) {
    Samples out(samplesFor(0.2));
    double low = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double n = rng.white();
        low += 0.3 * (n - low);
        out[i] = static_cast<float>(((n - low) * 0.6 * std::exp(-t * 25) +
                                     0.4 * std::sin(kTwoPi * 190 * t) * std::exp(-t * 30)) *
                                    attack(t, 0.001));
    }
    return out;
}

Samples hat(Noise& rng, bool open) {
    Samples out(samplesFor(open ? 0.25 : 0.05));
    double prev = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double n = rng.white();
        out[i] = static_cast<float>((n - prev) * std::exp(-t * (open ? 12 : 60)) * attack(t, 0.0005));
        prev = n;
    }
    return out;
}

// --- Music -----------------------------------------------------------------

int scaleNote(int tonic, int degree) {
    static constexpr std::array<int, 7> kMajor = {0, 2, 4, 5, 7, 9, 11};
    const int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
    return tonic + 12 * octave + kMajor[static_cast<std::size_t>(degree - 7 * octave)];
}

struct Song {
    double bpm;
    int tonic;                     // the lead's lowest home note
    std::array<int, 16> chords;    // chord root degrees, bar by bar: section A then section B
    std::uint32_t seed;
    bool lively;                   // the gameplay feel: walking bass, off-beat stabs, fills
};

struct MelodyNote {
    int step;    // in eighths from the start of the bar
    int length;  // eighths
    int degree;  // above the bar's chord root
};

// One bar of tune. A section repeats some bars (A A' A B...), so the tune is
// remembered after a few bars instead of wandering.
std::vector<MelodyNote> motif(std::uint32_t seed, int id, bool cadence) {
    Noise rng(seed * 2654435761u + static_cast<std::uint32_t>(id) * 7919u + 1);
    static constexpr std::array<int, 6> kLengths = {1, 1, 2, 2, 2, 3};
    static constexpr std::array<int, 6> kMoves = {-2, -1, -1, 1, 1, 2};
    std::vector<MelodyNote> notes;
    int degree = rng.pick(3) * 2;
    for (int step = 0; step < 8;) {
        int length = std::min(kLengths[static_cast<std::size_t>(rng.pick(6))], 8 - step);
        if (cadence && step >= 4) length = 8 - step;  // the section's last bar rests on a long note
        if (step > 0 && !cadence && rng.unit() < 0.12) {
            step += length;
            continue;
        }
        degree = std::clamp(degree + kMoves[static_cast<std::size_t>(rng.pick(6))], -2, 7);
        // On the beat the tune sits on the chord, between beats it may pass through.
        if (step % 2 == 0 && degree % 2 != 0) degree += degree < 6 ? 1 : -1;
        if (cadence && step + length == 8) degree = degree > 3 ? 7 : 0;
        notes.push_back({step, length, degree});
        step += length;
    }
    return notes;
}

void composeSong(Mix& mix, const Song& song) {
    const int bars = std::max(1, static_cast<int>(std::lround(mix.seconds() * song.bpm / 240)));
    // The tempo bends a little so that a whole number of bars fills the clip.
    const double beat = mix.seconds() / (bars * 4);
    const double eighth = beat / 2;

    NoteBank bank;
    Noise drumNoise(song.seed ^ 0xd3a5u);
    const Samples kickDrum = kick();
    const Samples snareDrum = snare(drumNoise);
    const Samples closedHat = hat(drumNoise, false);
    const Samples openHat = hat(drumNoise, true);
    const Instrument lead = song.lively ? Instrument::Square : Instrument::Bell;
    const float leadGain = song.lively ? 0.22f : 0.32f;

    std::map<int, std::vector<MelodyNote>> motifs;
    static constexpr std::array<int, 8> kPlan = {0, 1, 0, 2, 0, 1, 3, 4};

    for (int bar = 0; bar < bars; ++bar) {
        const double start = bar * 4 * beat;
        const int section = (bar / 8) % 2;
        const int inSection = bar % 8;
        const int chord = song.chords[static_cast<std::size_t>(section * 8 + inSection)];

        const int id = section * 5 + kPlan[static_cast<std::size_t>(inSection)];
        auto found = motifs.find(id);
        if (found == motifs.end()) found = motifs.emplace(id, motif(song.seed, id, kPlan[static_cast<std::size_t>(inSection)] == 4)).first;
        for (const MelodyNote& n : found->second) {
            const double held = n.length * eighth * 0.9;
            mix.add(start + n.step * eighth, bank.note(lead, scaleNote(song.tonic, chord + n.degree), held), leadGain);
        }

        const int bassRoot = scaleNote(song.tonic - 24, chord);
        if (song.lively) {
            static constexpr std::array<int, 8> kWalk = {0, 0, 12, 0, 0, 0, 7, 12};
            for (int s = 0; s < 8; ++s)
                mix.add(start + s * eighth, bank.note(Instrument::Bass, bassRoot + kWalk[static_cast<std::size_t>(s)], eighth * 0.7),
                        0.3f);
            for (int b = 0; b < 4; ++b)
                for (int tone : {0, 2, 4})
                    mix.add(start + (b + 0.5) * beat,
                            bank.note(Instrument::Pluck, scaleNote(song.tonic - 12, chord + tone), eighth * 0.6), 0.07f);
        } else {
            const std::array<std::pair<double, int>, 4> pattern = {{{0, 0}, {1.5, 0}, {2, 7}, {3.5, 12}}};
            const std::array<double, 4> lengths = {1.4, 0.45, 1.4, 0.45};
            for (std::size_t k = 0; k < pattern.size(); ++k)
                mix.add(start + pattern[k].first * beat,
                        bank.note(Instrument::Bass, bassRoot + pattern[k].second, lengths[k] * beat), 0.3f);
            for (int tone : {0, 2, 4})
                mix.add(start, bank.note(Instrument::Pad, scaleNote(song.tonic - 12, chord + tone), 4 * beat - 0.3), 0.05f);
        }

        // Soft drums: kick on one and three, snare on two and four, hats between.
        mix.add(start, kickDrum, 0.5f);
        mix.add(start + 2 * beat, kickDrum, 0.45f);
        if (song.lively) mix.add(start + 2.5 * beat, kickDrum, 0.3f);
        const float snareGain = song.lively ? 0.22f : 0.09f;
        mix.add(start + beat, snareDrum, snareGain);
        mix.add(start + 3 * beat, snareDrum, snareGain);
        for (int s = 0; s < 8; ++s) {
            const bool last = s == 7 && song.lively;
            const float hatGain = (s % 2 ? 0.08f : 0.05f) * (song.lively ? 1.0f : 0.6f);
            mix.add(start + s * eighth, last ? openHat : closedHat, hatGain * (last ? 0.7f : 1));
        }
        if (song.lively && inSection == 7)  // a little roll into the next section
            for (int s = 0; s < 4; ++s) mix.add(start + (3 + s * 0.25) * beat, snareDrum, 0.1f + 0.04f * s);
    }
}

// --- Voices ----------------------------------------------------------------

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

// --- Recipes ---------------------------------------------------------------

void menuMusic(Mix& mix) {
    composeSong(mix, {120, 60, {0, 5, 3, 4, 0, 5, 3, 4, 3, 4, 2, 5, 1, 4, 0, 0}, 0x4d454e55u, false});
}

void gameplayMusic(Mix& mix) {
    composeSong(mix, {140, 62, {0, 4, 5, 3, 0, 4, 5, 3, 1, 4, 0, 5, 1, 3, 4, 4}, 0x47414d45u, true});
}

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

void levelComplete(Mix& mix) {
    NoteBank bank;
    const double step = 0.11;
    const std::array<int, 4> run = {72, 76, 79, 84};
    for (std::size_t k = 0; k < run.size(); ++k) {
        mix.add(k * step, bank.note(Instrument::Bell, run[k], 0.3), 0.35f);
        mix.add(k * step, bank.note(Instrument::Square, run[k], step * 0.8), 0.12f);
    }
    const double chordAt = 0.55;
    mix.add(chordAt, bank.note(Instrument::Square, 79, 0.1), 0.14f);
    mix.add(chordAt + step, bank.note(Instrument::Square, 84, 1.6), 0.16f);
    for (int n : {72, 76, 79}) mix.add(chordAt + step, bank.note(Instrument::Bell, n, 2.0), 0.22f);
    for (int n : {60, 64, 67, 72}) mix.add(chordAt + step, bank.note(Instrument::Pad, n, 1.8), 0.1f);
    mix.add(chordAt + step, bank.note(Instrument::Bass, 48, 1.8), 0.35f);
    Noise rng(7);
    mix.add(chordAt + step, kick(), 0.5f);
    mix.add(chordAt + step, snare(rng), 0.25f);
    // A sparkle on top of the held chord.
    const std::array<int, 5> sparkle = {96, 100, 103, 108, 103};
    for (std::size_t k = 0; k < sparkle.size(); ++k)
        mix.add(1.0 + k * 0.09, bank.note(Instrument::Bell, sparkle[k], 0.2), 0.08f);
}

void levelFail(Mix& mix) {
    // Four falling "wah"s of a muted horn, the last one long and wobbling.
    const std::array<std::pair<int, double>, 4> notes = {{{55, 0.42}, {54, 0.42}, {53, 0.42}, {52, 1.15}}};
    double at = 0.02;
    for (const auto& [midi, held] : notes) {
        const double f = midiHz(midi);
        const bool last = held > 1;
        Samples s(samplesFor(held + 0.12));
        double phase = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double wobble = last ? 1 + 0.02 * std::min(1.0, t / 0.4) * std::sin(kTwoPi * 6 * t) : 1;
            phase += f * wobble / kRate;
            const double env = attack(t, 0.05) * released(t, held, 0.12) * (last ? 1 - 0.3 * t / held : 1);
            // The mute opens as the note swells: brighter while louder.
            const double bright = 0.25 + 0.5 * (1 - std::exp(-t * 6)) * env;
            double v = 0, weight = 1;
            for (int h = 1; h <= 10 && h * f < 9000; ++h, weight *= bright) v += weight * std::sin(kTwoPi * h * phase) / h;
            s[i] = static_cast<float>(v * env);
        }
        mix.add(at, s, 0.5f);
        at += held + 0.06;
    }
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
    double low = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        low += (0.06 + 0.5 * std::exp(-t * 5)) * (rng.white() - low);  // the hiss darkens as it spreads
        s[i] = static_cast<float>((low * 2.5 + 0.3 * std::sin(kTwoPi * 110 * t) * std::exp(-t * 20)) *
                                  attack(t, 0.01) * std::exp(-t * 8));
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

struct Recipe {
    std::string_view name;
    bool loops;
    float peak;  // loudness against the others
    void (*make)(Mix&);
};

constexpr std::array<Recipe, 13> kRecipes = {{
    {"music_menu", true, 0.7f, menuMusic},
    {"music_gameplay", true, 0.7f, gameplayMusic},
    {"ui_click", false, 0.6f, click},
    {"jingle_level_complete", false, 0.8f, levelComplete},
    {"jingle_level_fail", false, 0.75f, levelFail},
    {"interact_pop", false, 0.7f, pop},
    {"applause", false, 0.6f, applause},
    {"baby_giggle", false, 0.7f, babyGiggle},
    {"baby_cry", true, 0.6f, babyCry},
    {"laugh_men", false, 0.7f, laughMen},
    {"footsteps", true, 0.6f, footsteps},
    {"climb_grip", true, 0.6f, climbGrip},
    {"puff", false, 0.7f, puff},
}};

const Recipe* recipe(std::string_view name) {
    for (const Recipe& r : kRecipes)
        if (r.name == name) return &r;
    return nullptr;
}

}  // namespace

bool hasRecipe(std::string_view name) { return recipe(name) != nullptr; }

std::vector<std::int16_t> synthesizeClip(std::string_view name, double seconds) {
    const double length = std::isfinite(seconds) ? std::clamp(seconds, 0.0, kMaxClipSeconds) : 0.0;
    const Recipe* r = recipe(name);
    Mix mix(samplesFor(length), r && r->loops);
    if (r)
        r->make(mix);
    else
        placeholder(mix);
    return mix.finish(r ? r->peak : 0.3f);
}

}  // namespace engine::audio
