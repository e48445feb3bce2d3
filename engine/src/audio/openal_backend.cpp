#include "audio/openal_backend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/clip_synth.h"
#include "audio/device_backend.h"
#include "engine/audio/audio_system.h"

namespace engine::audio {

namespace {

float unitRange(float v, float fallback) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : fallback; }

}  // namespace

OpenAlBackend::~OpenAlBackend() { close(); }

bool OpenAlBackend::open() {
    if (device_) return true;
    std::string why;
    if (!openal::load(why, library_)) {
        std::fprintf(stderr, "sound: %s; the game plays without sound\n", why.c_str());
        return false;
    }
    device_ = alcOpenDevice(nullptr);
    if (!device_) {
        std::fprintf(stderr, "sound: no audio device could be opened; the game plays without sound\n");
        return false;
    }
    context_ = alcCreateContext(device_, nullptr);
    if (!context_ || !alcMakeContextCurrent(context_)) {
        std::fprintf(stderr, "sound: the audio device did not start; the game plays without sound\n");
        if (context_) alcDestroyContext(context_);
        alcCloseDevice(device_);
        context_ = nullptr;
        device_ = nullptr;
        return false;
    }
    alGetError();  // a fresh context starts without a pending error, but be sure
    return true;
}

void OpenAlBackend::close() {
    if (!device_) return;
    if (ready()) {
        for (auto& [id, v] : voices_) {
            alSourceStop(v.source);
            alDeleteSources(1, &v.source);
        }
        // Buffers go after the sources: one still attached cannot be deleted.
        for (auto& [key, b] : buffers_) alDeleteBuffers(1, &b.id);
    }
    voices_.clear();
    buffers_.clear();
    if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
    context_ = nullptr;
    device_ = nullptr;
}

// Every call works on the current context; more than one backend may be open
// (a test, or a runtime replaced by another), so ours is made current first.
bool OpenAlBackend::ready() const {
    if (!context_) return false;
    return alcGetCurrentContext() == context_ || alcMakeContextCurrent(context_) == ALC_TRUE;
}

OpenAlBackend::Voice* OpenAlBackend::find(VoiceId voice) {
    if (!ready()) return nullptr;
    auto it = voices_.find(voice);
    return it == voices_.end() ? nullptr : &it->second;
}

VoiceId OpenAlBackend::createVoice() {
    if (!ready()) return 0;
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    // The device has a fixed number of sources; past it the sound is dropped.
    if (alGetError() != AL_NO_ERROR) return 0;
    // The game's sounds are not placed in the world: every voice sits at the
    // listener, heard at its own gain whatever the listener does.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0);
    if (++lastVoice_ == 0) ++lastVoice_;
    voices_[lastVoice_] = Voice{source};
    return lastVoice_;
}

void OpenAlBackend::destroyVoice(VoiceId voice) {
    Voice* v = find(voice);
    if (!v) return;
    alSourceStop(v->source);
    alSourcei(v->source, AL_BUFFER, 0);
    alDeleteSources(1, &v->source);
    voices_.erase(voice);
}

const OpenAlBackend::Buffer* OpenAlBackend::bufferFor(const SoundClip& clip) {
    auto key = std::make_pair(clip.name, clip.duration);
    if (auto it = buffers_.find(key); it != buffers_.end()) return &it->second;
    // Made on first use: the long music tracks cost their synthesis only when
    // they are first played, not when the game starts.
    const std::vector<std::int16_t> pcm = synthesizeClip(clip.name, clip.duration);
    alGetError();
    Buffer b;
    alGenBuffers(1, &b.id);
    if (alGetError() != AL_NO_ERROR) return nullptr;
    alBufferData(b.id, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)),
                 kClipRate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &b.id);
        return nullptr;  // no memory for it: this clip stays silent, and is tried again next time
    }
    b.samples = pcm.size();
    return &buffers_.emplace(std::move(key), b).first->second;
}

void OpenAlBackend::setClip(VoiceId voice, const SoundClip& clip) {
    Voice* v = find(voice);
    if (!v) return;
    // A buffer can only be swapped on a source that is not playing.
    alSourceStop(v->source);
    v->held = false;
    v->buffer = clip.empty() ? nullptr : bufferFor(clip);
    alSourcei(v->source, AL_BUFFER, v->buffer ? static_cast<ALint>(v->buffer->id) : 0);
}

void OpenAlBackend::setGain(VoiceId voice, float gain) {
    if (Voice* v = find(voice)) alSourcef(v->source, AL_GAIN, unitRange(gain, 0));
}

void OpenAlBackend::setPitch(VoiceId voice, float pitch) {
    Voice* v = find(voice);
    if (!v) return;
    v->pitch = std::isfinite(pitch) ? std::clamp(pitch, 0.0f, 3.0f) : 1.0f;
    if (v->pitch > 0) {
        alSourcef(v->source, AL_PITCH, v->pitch);
        if (v->held) {
            v->held = false;
            alSourcePlay(v->source);
        }
        return;
    }
    // OpenAL has no pitch 0: the sound is held where it is until the pitch returns.
    ALint state = AL_STOPPED;
    alGetSourcei(v->source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) {
        alSourcePause(v->source);
        v->held = true;
    }
}

void OpenAlBackend::setLooping(VoiceId voice, bool loop) {
    Voice* v = find(voice);
    if (!v) return;
    v->loop = loop;
    alSourcei(v->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

void OpenAlBackend::play(VoiceId voice, double offset) {
    Voice* v = find(voice);
    if (!v || !v->buffer) return;
    const auto length = static_cast<long long>(v->buffer->samples);
    long long at = std::isfinite(offset) && offset > 0 ? std::llround(offset * kClipRate) : 0;
    if (at >= length) {
        if (!v->loop) {  // already past its end: nothing is left to hear
            alSourceStop(v->source);
            v->held = false;
            return;
        }
        at %= length;
    }
    // From the initial state, so the offset applies whether the voice was
    // playing, paused or done (a stopped source may start over from 0 on some
    // implementations); the audio system's clock says where the sound is.
    alSourceRewind(v->source);
    alSourcei(v->source, AL_SAMPLE_OFFSET, static_cast<ALint>(at));
    if (v->pitch > 0) {
        alSourcePlay(v->source);
        v->held = false;
    } else {
        v->held = true;
    }
}

void OpenAlBackend::pause(VoiceId voice) {
    Voice* v = find(voice);
    if (!v) return;
    v->held = false;
    alSourcePause(v->source);
}

void OpenAlBackend::stop(VoiceId voice) {
    Voice* v = find(voice);
    if (!v) return;
    v->held = false;
    alSourceStop(v->source);
}

void OpenAlBackend::setListenerGain(float gain) {
    if (ready()) alListenerf(AL_GAIN, unitRange(gain, 1));
}

bool OpenAlBackend::sounding(VoiceId voice) const {
    auto it = voices_.find(voice);
    if (it == voices_.end() || !ready()) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(it->second.source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

double OpenAlBackend::position(VoiceId voice) const {
    auto it = voices_.find(voice);
    if (it == voices_.end() || !ready()) return 0;
    ALint at = 0;
    alGetSourcei(it->second.source, AL_SAMPLE_OFFSET, &at);
    return static_cast<double>(at) / kClipRate;
}

std::unique_ptr<AudioBackend> makeDeviceBackend() { return std::make_unique<OpenAlBackend>(); }

void useDeviceSound(Runtime& runtime) { runtime.system<AudioSystem>().setBackend(makeDeviceBackend()); }

}  // namespace engine::audio
