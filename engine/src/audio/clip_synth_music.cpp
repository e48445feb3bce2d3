// The music of the clips: five instruments and soft drums, the two looping
// tracks composed bar by bar from a seed, and the jingles of a level's end.
#include <array>
#include <map>
#include <tuple>
#include <utility>

#include "audio/clip_synth_kit.h"

namespace engine::audio::synth {
namespace {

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

// --- Songs -----------------------------------------------------------------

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

}  // namespace

// --- Recipes ---------------------------------------------------------------

void menuMusic(Mix& mix) {
    composeSong(mix, {120, 60, {0, 5, 3, 4, 0, 5, 3, 4, 3, 4, 2, 5, 1, 4, 0, 0}, 0x4d454e55u, false});
}

void gameplayMusic(Mix& mix) {
    composeSong(mix, {140, 62, {0, 4, 5, 3, 0, 4, 5, 3, 1, 4, 0, 5, 1, 3, 4, 4}, 0x47414d45u, true});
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

}  // namespace engine::audio::synth
