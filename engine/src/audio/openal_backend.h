// Sound through the machine's audio device with OpenAL: a voice is an OpenAL
// source, a clip an OpenAL buffer, synthesized from the clip's name when a voice
// first plays it and then shared by every voice that plays it.
//
// Only core OpenAL 1.1 is used, so the same code runs on the web, where the
// browser's audio stands behind the same calls.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "audio/openal_api.h"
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
    void play(VoiceId voice, double offset) override;
    void pause(VoiceId voice) override;
    void stop(VoiceId voice) override;
    void setListenerGain(float gain) override;

    // What the device holds, for tests and diagnostics.
    std::size_t voiceCount() const { return voices_.size(); }
    std::size_t bufferCount() const { return buffers_.size(); }
    // Whether the device is sounding the voice right now (not paused, stopped or held).
    bool sounding(VoiceId voice) const;
    // Where the device is in the voice's clip, in seconds.
    double position(VoiceId voice) const;

private:
    struct Buffer {
        unsigned id = 0;
        std::size_t samples = 0;
    };
    struct Voice {
        unsigned source = 0;
        const Buffer* buffer = nullptr;
        float pitch = 1;
        bool loop = false;
        bool held = false;  // asked to play while its pitch is 0: starts when the pitch returns
    };

    bool ready() const;
    Voice* find(VoiceId voice);
    const Buffer* bufferFor(const SoundClip& clip);

    const char* library_;
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    VoiceId lastVoice_ = 0;
    std::unordered_map<VoiceId, Voice> voices_;
    // By name and length: a scene could state another length for a name.
    std::map<std::pair<std::string, float>, Buffer> buffers_;
};

}  // namespace engine::audio
