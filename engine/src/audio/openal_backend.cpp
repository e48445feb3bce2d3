/*
 * Plays the game mixer's stereo output through one OpenAL source that keeps cycling the same few
 * buffers. open() queues silence and starts the source; from then on refill() renders into each
 * buffer the device has finished, called by the feed() thread on the desktop and by advance() in
 * the browser. Voice calls only change the mixer, under mixing_, and are heard once a later buffer
 * is rendered. refill() takes deviceCalls() before mixing_, so no code may take them the other way
 * round.
 */
#include "audio/openal_backend.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "audio/device_backend.h"
#include "engine/audio/audio_system.h"

namespace engine::audio {

namespace {

// The queue the device plays from: long enough to ride out a busy machine,
// short enough that a click is heard on the frame it is asked for. The browser
// refills once a frame, so its queue has to outlast a slow frame or two.
#ifdef __EMSCRIPTEN__
constexpr int kBuffers = 6;
constexpr std::size_t kBufferFrames = 512;
#else
// Six buffers of 256 frames put a change at most about 1536 frames behind the game; the browser's
// queue holds twice that.
constexpr int kBuffers = 6;
constexpr std::size_t kBufferFrames = 256;
// Has to stay well below the time the whole queue lasts, or the queue runs dry between two
// refills.
constexpr auto kFeedEvery = std::chrono::milliseconds(3);
#endif

// OpenAL works on one current context per process; two backends may be open
// at once (a test, or a runtime replaced by another), each feeding from its own
// thread, so every sequence of calls makes its own context current under this lock.
std::mutex& deviceCalls() {
    // One mutex for all backends in the process, built on first use, which the language makes safe
    // across threads.
    static std::mutex m;
    return m;
}

}  // namespace

// close() also joins the feeding thread; destroying a thread that is still joinable would end the
// program.
OpenAlBackend::~OpenAlBackend() { close(); }

// Makes this backend's context current when another one has taken its place. Call it with
// deviceCalls() held, and keep the lock for the OpenAL calls that follow.
bool OpenAlBackend::ready() const {
    if (!context_) return false;
    return alcGetCurrentContext() == context_ || alcMakeContextCurrent(context_) == ALC_TRUE;
}

bool OpenAlBackend::open() {
    if (device_) return true;
    std::string why;
    if (!openal::load(why, library_)) {
        std::fprintf(stderr, "sound: %s; the game plays without sound\n", why.c_str());
        return false;
    }
    {
        std::lock_guard<std::mutex> calls(deviceCalls());
        device_ = alcOpenDevice(nullptr);
        if (!device_) {
            std::fprintf(stderr, "sound: no audio device could be opened; the game plays without sound\n");
            return false;
        }
        context_ = alcCreateContext(device_, nullptr);
        bool started = context_ && alcMakeContextCurrent(context_);
        if (started) {
            // Drops any earlier error, so the checks below speak only for the calls made here.
            alGetError();
            alGenSources(1, &stream_);
            // Zero marks a buffer not generated yet, which the cleanup below relies on.
            queue_.assign(kBuffers, 0);
            alGenBuffers(kBuffers, queue_.data());
            started = alGetError() == AL_NO_ERROR;
            if (started) {
                // The stream is the mix itself: it sits on the listener.
                alSourcei(stream_, AL_SOURCE_RELATIVE, AL_TRUE);
                alSourcef(stream_, AL_ROLLOFF_FACTOR, 0);
                // Starts on silence; the mixer takes over buffer by buffer.
                pcm_.assign(2 * kBufferFrames, 0);
                for (ALuint b : queue_)
                    alBufferData(b, AL_FORMAT_STEREO16, pcm_.data(), static_cast<ALsizei>(pcm_.size() * 2),
                                 VoiceMixer::kRate);
                alSourceQueueBuffers(stream_, kBuffers, queue_.data());
                alSourcePlay(stream_);
                started = alGetError() == AL_NO_ERROR;
            }
        }
        if (!started) {
            std::fprintf(stderr, "sound: the audio device did not start; the game plays without sound\n");
            // Undone in reverse: the source before the buffers queued on it, and the context
            // before its device. When the context never became current, stream_ and queue_ are
            // still empty and no source or buffer call is made.
            if (context_) {
                if (stream_) alDeleteSources(1, &stream_);
                for (ALuint b : queue_)
                    if (b) alDeleteBuffers(1, &b);
                if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
                alcDestroyContext(context_);
            }
            alcCloseDevice(device_);
            stream_ = 0;
            queue_.clear();
            context_ = nullptr;
            device_ = nullptr;
            return false;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mixing_);
        // From here on createVoice() hands out voices; before this, and after close(), it returns
        // 0.
        live_ = true;
    }
#ifndef __EMSCRIPTEN__
    // An earlier close() leaves this true, and a thread started then would leave its loop at once.
    quit_ = false;
    feeder_ = std::thread([this] { feed(); });
#endif
    return true;
}

void OpenAlBackend::close() {
    if (!device_) return;
    if (feeder_.joinable()) {
        {
            // Set under the lock the feeder waits with, so the notice cannot slip in between its
            // check of quit_ and its going to sleep.
            std::lock_guard<std::mutex> l(feeding_);
            quit_ = true;
        }
        wake_.notify_all();
        // Joined with none of the locks held, since the thread may still need both deviceCalls()
        // and mixing_ to finish a refill.
        feeder_.join();
    }
    {
        std::lock_guard<std::mutex> lock(mixing_);
        live_ = false;
        mixer_.clear();
    }
    clips_.clear();
    std::lock_guard<std::mutex> calls(deviceCalls());
    if (ready()) {
        alSourceStop(stream_);
        // Detaches every queued buffer from the stopped source.
        alSourcei(stream_, AL_BUFFER, 0);
        alDeleteSources(1, &stream_);
        // Buffers go after the source: one still queued cannot be deleted.
        alDeleteBuffers(static_cast<ALsizei>(queue_.size()), queue_.data());
    }
    stream_ = 0;
    queue_.clear();
    if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
    context_ = nullptr;
    device_ = nullptr;
}

// Holds deviceCalls() for the whole pass but mixing_ only while rendering, so the game's voice
// calls can get in between two buffers.
void OpenAlBackend::refill() {
    std::lock_guard<std::mutex> calls(deviceCalls());
    if (!ready()) return;
    ALint done = 0;
    alGetSourcei(stream_, AL_BUFFERS_PROCESSED, &done);
    for (; done > 0; --done) {
        ALuint b = 0;
        // Takes the oldest finished buffer; the same one is filled and queued again below, so the
        // number in circulation stays the same.
        alSourceUnqueueBuffers(stream_, 1, &b);
        mixed_.resize(2 * kBufferFrames);
        {
            std::lock_guard<std::mutex> lock(mixing_);
            mixer_.render(mixed_.data(), kBufferFrames);
        }
        pcm_.resize(mixed_.size());
        // Voices added together can pass 1, so samples are clamped first: 1.5 becomes 32767
        // instead of overflowing 16 bits.
        for (std::size_t i = 0; i < mixed_.size(); ++i)
            pcm_[i] = static_cast<std::int16_t>(std::lround(std::clamp(mixed_[i], -1.0f, 1.0f) * 32767.0f));
        alBufferData(b, AL_FORMAT_STEREO16, pcm_.data(), static_cast<ALsizei>(pcm_.size() * 2), VoiceMixer::kRate);
        alSourceQueueBuffers(stream_, 1, &b);
    }
    // Starved (the machine stalled longer than the queue lasts): play on.
    ALint state = AL_PLAYING;
    alGetSourcei(stream_, AL_SOURCE_STATE, &state);
    // OpenAL stops a source whose queue runs out and does not start it again when buffers are
    // added. Checked after the refill, so that it restarts on fresh sound.
    if (state != AL_PLAYING) alSourcePlay(stream_);
}

#ifdef __EMSCRIPTEN__
void OpenAlBackend::feed() {}
// The time passed is ignored: how much is mixed depends on how many buffers the device has
// finished.
void OpenAlBackend::advance(double) { refill(); }
#else
// The lock is let go during refill(), so close() can set quit_ without waiting for a mix. The wait
// ends early once quit_ is set.
void OpenAlBackend::feed() {
    std::unique_lock<std::mutex> l(feeding_);
    while (!quit_) {
        l.unlock();
        refill();
        l.lock();
        wake_.wait_for(l, kFeedEvery, [this] { return quit_.load(); });
    }
}
void OpenAlBackend::advance(double) {}
#endif

// Returns 0, meaning no voice, while the device is not open.
VoiceId OpenAlBackend::createVoice() {
    std::lock_guard<std::mutex> lock(mixing_);
    return live_ ? mixer_.createVoice() : 0;
}

void OpenAlBackend::destroyVoice(VoiceId voice) {
    std::lock_guard<std::mutex> lock(mixing_);
    mixer_.destroyVoice(voice);
}

void OpenAlBackend::setClip(VoiceId voice, const SoundClip& clip) {
    if (!live_) return;
    // Synthesized here, on the game's thread, so the feeding thread never waits for it.
    std::shared_ptr<const MixClip> made = clips_.get(clip);
    std::lock_guard<std::mutex> lock(mixing_);
    mixer_.setClip(voice, std::move(made));
}

void OpenAlBackend::setGain(VoiceId voice, float gain) {
    std::lock_guard<std::mutex> lock(mixing_);
    mixer_.setGain(voice, gain);
}

void OpenAlBackend::setPitch(VoiceId voice, float pitch) {
    std::lock_guard<std::mutex> lock(mixing_);
    mixer_.setPitch(voice, pitch);
}

void OpenAlBackend::setLooping(VoiceId voice, bool loop) {
    std::lock_guard<std::mutex> lock(mixing_);
    mixer_.setLooping(voice, loop);
}

void OpenAlBackend::setPan(VoiceId voice, float pan) {
    std::lock_guard<std::mutex> lock(mixing_);
    mixer_.setPan(voice, pan);
}

void OpenAlBackend::play(VoiceId voice, double offset) {
    std::lock_guard<std::mutex> lock(mixing_);
    mixer_.play(voice, offset);
}

void OpenAlBackend::pause(VoiceId voice) {
    std::lock_guard<std::mutex> lock(mixing_);
    mixer_.pause(voice);
}

void OpenAlBackend::stop(VoiceId voice) {
    std::lock_guard<std::mutex> lock(mixing_);
    mixer_.stop(voice);
}

void OpenAlBackend::setListenerGain(float gain) {
    std::lock_guard<std::mutex> lock(mixing_);
    mixer_.setListenerGain(gain);
}

std::size_t OpenAlBackend::voiceCount() const {
    std::lock_guard<std::mutex> lock(mixing_);
    return mixer_.voiceCount();
}

// Takes no lock, because the feeding thread does not use clips_ itself; call it on the thread that
// calls setClip() and close().
std::size_t OpenAlBackend::bufferCount() const { return clips_.size(); }

bool OpenAlBackend::sounding(VoiceId voice) const {
    std::lock_guard<std::mutex> lock(mixing_);
    return mixer_.sounding(voice);
}

double OpenAlBackend::position(VoiceId voice) const {
    std::lock_guard<std::mutex> lock(mixing_);
    return mixer_.position(voice);
}

// Runs ahead of what is heard by the buffers still queued, and leaves out the silence open()
// starts on.
std::size_t OpenAlBackend::framesMixed() const {
    std::lock_guard<std::mutex> lock(mixing_);
    return mixer_.framesMixed();
}

// The backend comes back unopened; no library or device is touched before open().
std::unique_ptr<AudioBackend> makeDeviceBackend() { return std::make_unique<OpenAlBackend>(); }

void useDeviceSound(Runtime& runtime) { runtime.system<AudioSystem>().setBackend(makeDeviceBackend()); }

}  // namespace engine::audio
