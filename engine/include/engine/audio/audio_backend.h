// The audio output the audio system drives: a device, voices that play clips, and
// the listener's gain. The system keeps the playback clock itself (so headless
// runs and the game logic do not depend on the device); a backend only has to make
// the sound. A voice that is stopped, paused or given another clip reads so at
// once; what it was sounding may fade out for a moment after (the device and
// offline outputs do, so that no sound ends on a click).
//
// All calls come from the main thread. Voice ids are never 0. A backend may fail to
// open its device; the audio system then falls back to the null backend and the
// game runs silently.
#pragma once

#include <cstdint>

#include "engine/audio/sound_clip.h"

namespace engine {

using VoiceId = std::uint32_t;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // False when no output device can be opened.
    virtual bool open() = 0;
    virtual void close() = 0;

    // 0 when no voice can be had (the source then plays silently).
    virtual VoiceId createVoice() = 0;
    // Silences the voice first if it is still sounding.
    virtual void destroyVoice(VoiceId voice) = 0;

    virtual void setClip(VoiceId voice, const SoundClip& clip) = 0;
    virtual void setGain(VoiceId voice, float gain) = 0;    // 0..1, the listener's gain on top
    virtual void setPitch(VoiceId voice, float pitch) = 0;  // 0..3; 0 holds the sound still
    virtual void setLooping(VoiceId voice, bool loop) = 0;
    // Where the voice sits between the ears: -1 left, 0 centre, 1 right.
    virtual void setPan(VoiceId, float) {}
    // Plays from `offset` seconds into the clip; also resumes a paused voice.
    virtual void play(VoiceId voice, double offset) = 0;
    virtual void pause(VoiceId voice) = 0;
    virtual void stop(VoiceId voice) = 0;

    virtual void setListenerGain(float gain) = 0;  // 0..1

    // Device time passing, after the audio system has advanced its sources: an
    // output that mixes on the game's clock (offline, or without a thread of its
    // own) mixes this much more.
    virtual void advance(double) {}
};

// No device at all: every call succeeds and nothing sounds. Headless runs and
// machines without a sound card use it.
class NullAudioBackend final : public AudioBackend {
public:
    bool open() override { return true; }
    void close() override {}
    VoiceId createVoice() override {
        ++voices_;
        return ++lastVoice_;
    }
    void destroyVoice(VoiceId voice) override {
        if (voice != 0 && voices_ > 0) --voices_;
    }
    void setClip(VoiceId, const SoundClip&) override {}
    void setGain(VoiceId, float) override {}
    void setPitch(VoiceId, float) override {}
    void setLooping(VoiceId, bool) override {}
    void play(VoiceId, double) override {}
    void pause(VoiceId) override {}
    void stop(VoiceId) override {}
    void setListenerGain(float gain) override { listenerGain_ = gain; }

    int voiceCount() const { return voices_; }
    float listenerGain() const { return listenerGain_; }

private:
    VoiceId lastVoice_ = 0;
    int voices_ = 0;
    float listenerGain_ = 1;
};

}  // namespace engine
