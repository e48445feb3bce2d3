// Sound mixed into memory instead of a device: the same mixer the device plays
// through, fed by the game's clock (one frame of sound for each frame of device
// time the audio system advances), so a scripted session renders to the same
// samples on every machine and every run. Tests and tools measure the game's mix
// with it: the whole output, each clip's sound on its own, and how every sound
// ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_backend.h"

namespace engine {

class OfflineMix final : public AudioBackend {
public:
    static const int kRate;  // frames per second of the output and the stems

    OfflineMix();
    ~OfflineMix() override;
    OfflineMix(const OfflineMix&) = delete;
    OfflineMix& operator=(const OfflineMix&) = delete;

    bool open() override;
    void close() override;
    VoiceId createVoice() override;
    void destroyVoice(VoiceId voice) override;
    void setClip(VoiceId voice, const SoundClip& clip) override;
    void setGain(VoiceId voice, float gain) override;
    void setPitch(VoiceId voice, float pitch) override;
    void setLooping(VoiceId voice, bool loop) override;
    void setPan(VoiceId voice, float pan) override;
    void play(VoiceId voice, double offset) override;
    void pause(VoiceId voice) override;
    void stop(VoiceId voice) override;
    void setListenerGain(float gain) override;
    void advance(double seconds) override;

    std::size_t frames() const;
    double seconds() const { return static_cast<double>(frames()) / kRate; }
    // Interleaved left and right, -1..1 before the device's clamp.
    const std::vector<float>& output() const;
    // Everything clip `name` added, mono (the balance left out), over the whole
    // render: zeros where it was silent.
    std::vector<float> stem(std::string_view name) const;
    // The clips heard so far, in the order they were first heard.
    std::vector<std::string> clipsHeard() const;

    // How a sound ended: when it fell silent and the loudest sample of its last
    // half millisecond, the step its end makes.
    struct Ending {
        std::string clip;
        double at = 0;  // seconds into the render
        bool cut = false;  // stopped, paused or replaced by the game, rather than run out
        float edge = 0;
        // How loud it was when the game cut it: the step stopping it dead would
        // have made (0 for one that ran out).
        float level = 0;
    };
    const std::vector<Ending>& endings() const;

    // The output as a 16-bit stereo WAV file (written through files::OutFile);
    // false with the reason in *why when it cannot be written.
    bool writeWav(const std::filesystem::path& path, std::string* why = nullptr) const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

// Loudness as a listener weighs it: A-weighted RMS levels over windows.
namespace loudness {

// dB relative to full scale for each `window` seconds of `mono` (sampled at
// `rate`), a window every `hop` seconds; silent windows read -inf.
std::vector<double> aWeightedLevels(const std::vector<float>& mono, int rate, double window = 0.4, double hop = 0.1);

// The energy mean of the levels that are above `floor` dB, -inf when none is.
double meanLevel(const std::vector<double>& levels, double floor = -60);

}  // namespace loudness

}  // namespace engine
