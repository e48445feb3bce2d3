// Sound through the machine's audio device with OpenAL. The voices are mixed by
// the game's own mixer (voice_mixer.h) into one stereo stream that a single
// OpenAL source plays from a short queue of buffers: fades, glides and balance
// then sound the same on every device, and the same as the offline mix.
//
// The desktop refills the queue on a thread of its own, so a long frame (a
// scene loading) does not starve the device; the browser has no threads here
// and refills it once a frame, with a longer queue. Only core OpenAL 1.1 is
// used, so the same code runs on the web, where the browser's audio stands
// behind the same calls.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/openal_api.h"
#include "audio/voice_mixer.h"
#include "engine/audio/audio_backend.h"

namespace engine::audio {

class OpenAlBackend final : public AudioBackend {
public:
    // `library` is the OpenAL library open() takes its functions from.
    explicit OpenAlBackend(const char* library = openal::kLibrary) : library_(library) {}
    ~OpenAlBackend() override;
    OpenAlBackend(const OpenAlBackend&) = delete;
    OpenAlBackend& operator=(const OpenAlBackend&) = delete;

    // False when the machine has no device to open (or OpenAL cannot be loaded
    // or cannot start on it); nothing is left open then.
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

    // What the mixer holds, for tests and diagnostics.
    std::size_t voiceCount() const;
    std::size_t bufferCount() const;  // clips made so far
    // Whether the voice's own sound is playing right now (not paused, stopped or held).
    bool sounding(VoiceId voice) const;
    // Where the voice is in its clip, in seconds.
    double position(VoiceId voice) const;
    // Frames the mixer has handed the device.
    std::size_t framesMixed() const;

private:
    bool ready() const;
    void refill();  // mixes into every buffer the device is done with
    void feed();    // the desktop's thread

    const char* library_;
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    ALuint stream_ = 0;
    std::vector<ALuint> queue_;
    std::vector<float> mixed_;
    std::vector<std::int16_t> pcm_;

    mutable std::mutex mixing_;  // the mixer and clips, between the game and the feeding thread
    VoiceMixer mixer_;
    ClipCache clips_;
    bool live_ = false;  // the device was opened and voices can be had

    std::thread feeder_;
    std::mutex feeding_;
    std::condition_variable wake_;
    std::atomic<bool> quit_{false};
};

}  // namespace engine::audio
