/*
 * Renders the game's voices into memory instead of a device, as far as advance() has moved time
 * on. Voice calls go to one VoiceMixer, whose stereo output is appended to out, while State,
 * registered as the mixer's tap, collects a mono stem per clip name and a record of each reported
 * ending. The readers at the end of the class work from that store, and writeWav() saves it. The
 * loudness functions stand apart: they turn a mono signal into A-weighted levels and average
 * those.
 */
#include "engine/audio/offline_mix.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <numbers>

#include "audio/voice_mixer.h"
#include "core/file_io.h"

namespace engine {

using audio::MixClip;
using audio::VoiceMixer;

const int OfflineMix::kRate = VoiceMixer::kRate;

namespace {

constexpr std::size_t kStemBlock = 4096;  // stems are kept only where a clip sounds

}  // namespace

struct OfflineMix::State final : VoiceMixer::Tap {
    VoiceMixer mixer;
    audio::ClipCache clips;
    std::vector<float> out;
    double due = 0;  // frames of device time given so far
    std::vector<std::string> order;
    // Clip name, then block index, then samples. The transparent comparator lets stem() search
    // with a string_view without building a string.
    std::map<std::string, std::map<std::size_t, std::vector<float>>, std::less<>> stems;
    std::vector<Ending> endings;

    void heard(std::uint64_t, const MixClip& clip, std::size_t frame, const float* mono, std::size_t n) override {
        // A stretch of pure silence leaves no trace, so a clip that only ever sounded at zero is
        // not listed by clipsHeard().
        if (std::all_of(mono, mono + n, [](float v) { return v == 0; })) return;
        auto it = stems.find(clip.name);
        if (it == stems.end()) {
            order.push_back(clip.name);
            it = stems.emplace(clip.name, std::map<std::size_t, std::vector<float>>{}).first;
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (mono[i] == 0) continue;
            // Frame 10000 lands in block 2 at index 1808, since 2 * 4096 is 8192.
            const std::size_t at = frame + i;
            std::vector<float>& block = it->second[at / kStemBlock];
            if (block.empty()) block.assign(kStemBlock, 0.0f);
            // Added, not assigned: voices playing clips of the same name at the same time share
            // one stem.
            block[at % kStemBlock] += mono[i];
        }
    }
    void ended(std::uint64_t, const MixClip& clip, bool cut, std::size_t frame, float edge, float level) override {
        endings.push_back({clip.name, static_cast<double>(frame) / kRate, cut, edge, level});
    }
};

// State lives on the heap behind s_, so the pointer the mixer keeps to its tap stays valid for as
// long as the mixer itself.
OfflineMix::OfflineMix() : s_(std::make_unique<State>()) { s_->mixer.setTap(s_.get()); }
OfflineMix::~OfflineMix() = default;

bool OfflineMix::open() { return true; }
// Clears the mixer only; the output and stems gathered so far can still be read after closing.
void OfflineMix::close() { s_->mixer.clear(); }
VoiceId OfflineMix::createVoice() { return s_->mixer.createVoice(); }
void OfflineMix::destroyVoice(VoiceId voice) { s_->mixer.destroyVoice(voice); }
void OfflineMix::setClip(VoiceId voice, const SoundClip& clip) { s_->mixer.setClip(voice, s_->clips.get(clip)); }
void OfflineMix::setGain(VoiceId voice, float gain) { s_->mixer.setGain(voice, gain); }
void OfflineMix::setPitch(VoiceId voice, float pitch) { s_->mixer.setPitch(voice, pitch); }
void OfflineMix::setLooping(VoiceId voice, bool loop) { s_->mixer.setLooping(voice, loop); }
void OfflineMix::setPan(VoiceId voice, float pan) { s_->mixer.setPan(voice, pan); }
void OfflineMix::play(VoiceId voice, double offset) { s_->mixer.play(voice, offset); }
void OfflineMix::pause(VoiceId voice) { s_->mixer.pause(voice); }
void OfflineMix::stop(VoiceId voice) { s_->mixer.stop(voice); }
void OfflineMix::setListenerGain(float gain) { s_->mixer.setListenerGain(gain); }

void OfflineMix::advance(double seconds) {
    // Written as a negation so that NaN is turned away along with zero and negative times.
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    s_->due += seconds * kRate;
    // due keeps the fraction of a frame that the cast drops, so short steps do not lose time:
    // three steps of 100.5 frames bring the total to 100, 201 and 301.
    auto wanted = static_cast<std::size_t>(s_->due);
    while (s_->mixer.framesMixed() < wanted) {
        // Rendered in pieces of at most 2048 frames: 5000 owed frames become 2048, 2048 and 904.
        // Each frame takes two floats, and the write pointer is taken after the resize because
        // that may move the storage.
        const std::size_t n = std::min<std::size_t>(wanted - s_->mixer.framesMixed(), 2048);
        const std::size_t at = s_->out.size();
        s_->out.resize(at + 2 * n);
        s_->mixer.render(s_->out.data() + at, n);
    }
}

std::size_t OfflineMix::frames() const { return s_->mixer.framesMixed(); }
const std::vector<float>& OfflineMix::output() const { return s_->out; }
std::vector<std::string> OfflineMix::clipsHeard() const { return s_->order; }
const std::vector<OfflineMix::Ending>& OfflineMix::endings() const { return s_->endings; }

// The result is as long as the whole mix, so stems line up with each other and with the output. An
// unknown name gives silence of that length. The last block may reach past the frames mixed and is
// cut there.
std::vector<float> OfflineMix::stem(std::string_view name) const {
    std::vector<float> mono(frames(), 0.0f);
    auto it = s_->stems.find(name);
    if (it == s_->stems.end()) return mono;
    for (const auto& [index, block] : it->second) {
        const std::size_t from = index * kStemBlock;
        for (std::size_t i = 0; i < block.size() && from + i < mono.size(); ++i) mono[from + i] = block[i];
    }
    return mono;
}

bool OfflineMix::writeWav(const std::filesystem::path& path, std::string* why) const {
    std::string data;
    const std::size_t bytes = s_->out.size() * 2;
    // Writes the low byte first whatever the machine's own order, as WAV requires: 300 in two
    // bytes goes out as 2C 01.
    auto put = [&data](std::uint32_t v, int size) {
        for (int i = 0; i < size; ++i) data.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    data += "RIFF";
    // The size of what follows this field: 4 bytes of "WAVE", 24 of the format chunk and 8 of the
    // data chunk's header make 36, plus the samples.
    put(static_cast<std::uint32_t>(36 + bytes), 4);
    data += "WAVEfmt ";
    put(16, 4);
    put(1, 2);  // PCM
    put(2, 2);  // stereo
    put(static_cast<std::uint32_t>(kRate), 4);
    // Bytes per second: a frame is two channels of two bytes, the 4 that the next field repeats.
    put(static_cast<std::uint32_t>(kRate * 4), 4);
    put(4, 2);
    put(16, 2);
    data += "data";
    put(static_cast<std::uint32_t>(bytes), 4);
    data.reserve(data.size() + bytes);
    for (float v : s_->out) {
        // Clamped before scaling, so a peak above 1 flattens at 32767 instead of wrapping to the
        // other sign; 0.5 becomes 16384.
        const auto q = static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
        put(static_cast<std::uint16_t>(q), 2);
    }
    std::string reason;
    files::OutFile file;
    // The chain stops at the first step that fails, so reason describes that step.
    bool ok = file.open(path, files::OutFile::Mode::Truncate, reason) && file.write(data, reason) && file.close(reason);
    if (!ok && why) *why = path.string() + ": " + reason;
    return ok;
}

namespace loudness {

namespace {

// The A-weighting curve as six first-order sections (the analog poles at
// 20.6 Hz twice, 107.7 Hz, 737.9 Hz and 12194 Hz twice, through the bilinear
// transform), scaled to 0 dB at 1 kHz.
class AWeighting {
public:
    explicit AWeighting(int rate) {
        // The bilinear transform puts c * (1 - z^-1) / (1 + z^-1) in place of s.
        const double c = 2.0 * rate;
        auto w = [](double hz) { return 2 * std::numbers::pi * hz; };
        // high is s / (s + pole), which blocks a constant signal because b0 and b1 cancel; low is
        // pole / (s + pole), which passes it at gain 1.
        auto high = [c](double pole) { return Section{c / (c + pole), -c / (c + pole), (pole - c) / (c + pole)}; };
        auto low = [c](double pole) { return Section{pole / (c + pole), pole / (c + pole), (pole - c) / (c + pole)}; };
        sections_ = {high(w(20.598997)), high(w(20.598997)), high(w(107.65265)),
                     high(w(737.86223)), low(w(12194.217)), low(w(12194.217))};
        const std::complex<double> z = std::polar(1.0, -2 * std::numbers::pi * 1000.0 / rate);  // z^-1 at 1 kHz
        std::complex<double> h = 1;
        // Multiplies the sections' complex responses at 1 kHz; the inverse of the product's size
        // is the gain that brings that frequency to 0 dB.
        for (const Section& s : sections_) h *= (s.b0 + s.b1 * z) / (1.0 + s.a1 * z);
        scale_ = 1 / std::abs(h);
    }
    // Each section remembers its last input and output, so samples must come in order and every
    // signal needs an instance of its own.
    double operator()(double x) {
        x *= scale_;
        for (Section& s : sections_) {
            const double y = s.b0 * x + s.b1 * s.x1 - s.a1 * s.y1;
            s.x1 = x;
            s.y1 = y;
            x = y;
        }
        return x;
    }

private:
    struct Section {
        double b0, b1, a1, x1 = 0, y1 = 0;
    };
    std::vector<Section> sections_;
    double scale_ = 1;
};

}  // namespace

// Gives one level in dB per window, a mean square of 1 being 0 dB. At 1000 samples a second, a
// window of 0.5 s and a hop of 0.25 s turn 1000 samples into three levels, from samples 0, 250 and
// 500. A last window that does not fit whole is left out.
std::vector<double> aWeightedLevels(const std::vector<float>& mono, int rate, double window, double hop) {
    std::vector<double> levels;
    if (rate <= 0 || !(window > 0) || !(hop > 0)) return levels;
    AWeighting weigh(rate);
    std::vector<double> power(mono.size());
    for (std::size_t i = 0; i < mono.size(); ++i) {
        const double y = weigh(mono[i]);
        power[i] = y * y;
    }
    const auto span = static_cast<std::size_t>(window * rate);
    // At least one sample, or a tiny hop would keep the loop below on the same window forever.
    const auto step = std::max<std::size_t>(1, static_cast<std::size_t>(hop * rate));
    if (span == 0) return levels;
    // A running sum over the window: each window costs its step, not its length.
    std::vector<double> sum(power.size() + 1, 0.0);
    for (std::size_t i = 0; i < power.size(); ++i) sum[i + 1] = sum[i] + power[i];
    for (std::size_t at = 0; at + span <= power.size(); at += step) {
        const double mean = (sum[at + span] - sum[at]) / static_cast<double>(span);
        // Anything at or below -120 dB counts as silence, which also keeps log10 away from zero.
        levels.push_back(mean > 1e-12 ? 10 * std::log10(mean) : -INFINITY);
    }
    return levels;
}

// Averages energy, not decibels: 0 dB and -20 dB give about -3 dB, not -10. Levels at or below the
// floor are left out of the count, and -INFINITY comes back when none remain.
double meanLevel(const std::vector<double>& levels, double floor) {
    double energy = 0;
    int n = 0;
    for (double l : levels)
        if (l > floor) {
            energy += std::pow(10.0, l / 10);
            ++n;
        }
    return n ? 10 * std::log10(energy / n) : -INFINITY;
}

}  // namespace loudness

}  // namespace engine
