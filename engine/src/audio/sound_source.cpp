/*
 * Plays a clip and overlapping one-shots from a scene object, keeping its own clock beside the
 * audio backend. The source's clip reuses one voice and each one-shot gets its own; their gain is
 * made of volume, mute, bus and distance. advance() moves the clocks in clip time, and resume(),
 * revoice() and unsuspend() use them to start a voice where the game says it should be. A voice of
 * 0 means there is none, and playback is then tracked without sound.
 */
#include "engine/audio/sound_source.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/audio/audio_system.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/runtime.h"

namespace engine {

ENGINE_REGISTER(SoundSource, Behaviour) {
    c.field("clip", &SoundSource::clip_);
    c.field("volume", &SoundSource::volume_);
    c.field("pitch", &SoundSource::pitch_);
    c.field("loop", &SoundSource::loop_);
    c.field("mute", &SoundSource::mute_);
    c.field("playOnEnable", &SoundSource::playOnEnable_);
    c.field("spatial", &SoundSource::spatial_);
    c.field("music", &SoundSource::music_);
    c.field("minDistance", &SoundSource::minDistance_);
    c.field("maxDistance", &SoundSource::maxDistance_);
    c.op("Play", &SoundSource::play);
    c.op("Stop", &SoundSource::stop);
    c.op("Pause", &SoundSource::pause);
    c.op("Resume", &SoundSource::resume);
    c.op("PlayOneShot", &SoundSource::playOneShotByName);
    c.op("SetVolume", &SoundSource::setVolume);
    c.op("SetPitch", &SoundSource::setPitch);
    c.op("SetLoop", &SoundSource::setLoop);
    c.op("SetMute", &SoundSource::setMute);
}

namespace {

constexpr float kMaxPitch = 3;
// How far a sound to one side is drawn towards that ear: never all the way,
// so nothing goes missing from the other.
constexpr float kPanWidth = 0.6f;

// Finite values outside the range are pulled in, so a pitch of 5 becomes 3; NaN and infinity
// throw, since clamping would let NaN through.
float checked(float value, const char* what, float lo, float hi) {
    if (!std::isfinite(value)) throw std::invalid_argument(std::string("sound ") + what + " must be a number");
    return std::clamp(value, lo, hi);
}

}  // namespace

AudioSystem& SoundSource::audio() const { return Runtime::current().system<AudioSystem>(); }

void SoundSource::onCreate() {
    // Scene values skip the setters' clamping.
    volume_ = std::isfinite(volume_) ? std::clamp(volume_, 0.0f, 1.0f) : 1.0f;
    pitch_ = std::isfinite(pitch_) ? std::clamp(pitch_, 0.0f, kMaxPitch) : 1.0f;
    // Replaced as a pair, since mending one alone could still break min < max, and placement()
    // divides by both minDistance_ and the difference.
    if (!(std::isfinite(minDistance_) && std::isfinite(maxDistance_) && minDistance_ > 0 &&
          minDistance_ < maxDistance_)) {
        log::error("sound source " + object().path() + ": minDistance and maxDistance need 0 < min < max; " +
                   "heard with 1 and 25 instead");
        minDistance_ = 1;
        maxDistance_ = 25;
    }
}

void SoundSource::setSpatial(bool on) {
    spatial_ = on;
    if (place()) applyGain();
}

// Checks before storing, so a refused call leaves the old distances in use.
void SoundSource::setDistances(float min, float max) {
    if (!(std::isfinite(min) && std::isfinite(max) && min > 0 && min < max))
        throw std::invalid_argument("a sound source's distances need 0 < min < max");
    minDistance_ = min;
    maxDistance_ = max;
    if (place()) applyGain();
}

// Works out distance gain and pan without storing them. A source that is not spatial, or has no
// placed listener, gets full gain in the centre.
void SoundSource::placement(float& gain, float& pan) const {
    gain = 1;
    pan = 0;
    Runtime* rt = Runtime::tryCurrent();
    const AudioSystem::Listener* ear = rt ? &rt->system<AudioSystem>().listener() : nullptr;
    if (spatial_ && ear && ear->placed) {
        const Vec3 toSource = object().position() - ear->position;
        const float d = length(toSource);
        if (d >= maxDistance_) {
            gain = 0;
        } else if (d > minDistance_) {
            const float t = (d - minDistance_) / (maxDistance_ - minDistance_);
            // Falls off as min / d, with a second factor that takes it to exactly 0 at
            // maxDistance_, so there is no step at the edge. With distances of 1 and 25, a source
            // 13 away has t = 0.5 and a gain of 1/13 * 0.75, about 0.058.
            gain = minDistance_ / d * (1 - t * t);
        }
        // Too close to the listener there is no usable direction, so the pan stays centred. Inside
        // minDistance_ it shrinks with distance, so a source passing through the listener does not
        // jump from ear to ear: at half that distance, straight to the right, it is 0.3.
        if (d > 1e-4f) pan = std::clamp(dot(toSource, ear->right) / d, -1.0f, 1.0f) * kPanWidth *
                             std::min(1.0f, d / minDistance_);
    }
}

// Stores the placement and tells whether it changed enough to matter. It does not reach the voices
// by itself; that takes applyGain() or startVoice().
bool SoundSource::place() {
    float gain = 1, pan = 0;
    placement(gain, pan);
    const bool changed = std::abs(gain - distanceGain_) > 1e-4f || std::abs(pan - pan_) > 1e-3f;
    distanceGain_ = gain;
    pan_ = pan;
    return changed;
}

void SoundSource::applyGain() {
    // Leaves before asking for the runtime, so the setters work on a source that has no voices.
    if (!voice_ && oneShots_.empty()) return;
    AudioBackend& b = audio().backend();
    if (voice_) {
        b.setGain(voice_, gain());
        b.setPan(voice_, pan_);
    }
    for (auto& s : oneShots_) {
        // A one-shot's own scale stays a separate factor, so later changes of volume or distance
        // keep its share.
        b.setGain(s.voice, gain() * s.scale);
        b.setPan(s.voice, pan_);
    }
}

void SoundSource::onEnable() {
    audio().add(*this);
    if (playOnEnable_) play();
}

void SoundSource::onDisable() {
    // stop() keeps the source's voice for the next play(), so it takes releaseVoices() to give it
    // back.
    stop();
    releaseVoices();
    audio().remove(*this);
}

void SoundSource::setClip(SoundClip clip) {
    // position_ and the clock's end belong to the old clip, so playback stops; the new clip waits
    // for play().
    if (playing_) stop();
    clip_ = std::move(clip);
}

void SoundSource::setVolume(float volume) {
    volume_ = checked(volume, "volume", 0, 1);
    applyGain();
}

// Applies to one-shots already sounding as well. At pitch 0 the clocks in advance() stand still,
// so nothing reaches its end.
void SoundSource::setPitch(float pitch) {
    pitch_ = checked(pitch, "pitch", 0, kMaxPitch);
    if (voice_) audio().backend().setPitch(voice_, pitch_);
    for (auto& s : oneShots_) audio().backend().setPitch(s.voice, pitch_);
}

void SoundSource::setLoop(bool loop) {
    loop_ = loop;
    if (voice_) audio().backend().setLooping(voice_, loop_);
}

void SoundSource::setMute(bool mute) {
    mute_ = mute;
    applyGain();
}

float SoundSource::gain() const { return gainAt(distanceGain_); }

// Volume 0.5, distance gain 0.5 and a bus at 0.8 give 0.2; mute overrides them all.
float SoundSource::gainAt(float distanceGain) const {
    if (mute_) return 0.0f;
    Runtime* rt = Runtime::tryCurrent();
    const float bus = rt ? rt->system<AudioSystem>().busVolume(music_ ? AudioSystem::Bus::Music : AudioSystem::Bus::Effects)
                         : 1.0f;
    return volume_ * distanceGain * bus;
}

void SoundSource::setMusic(bool music) {
    music_ = music;
    applyGain();
}

float SoundSource::effectiveGain() const {
    Runtime* rt = Runtime::tryCurrent();
    // Multiplied in only here: the gains sent to the voices leave the listener's volume out.
    const float listener = rt ? rt->system<AudioSystem>().listenerVolume() : 1.0f;
    if (sounding()) return gain() * listener;
    // A silent source is not placed each frame: where it would be heard from now.
    float distance = 1, pan = 0;
    placement(distance, pan);
    return gainAt(distance) * listener;
}

void SoundSource::startVoice(VoiceId voice, const SoundClip& clip, bool loop, float gain, double offset, bool start) {
    if (!voice) return;
    AudioBackend& b = audio().backend();
    b.setClip(voice, clip);
    b.setGain(voice, gain);
    if (spatial_) b.setPan(voice, pan_);
    b.setPitch(voice, pitch_);
    b.setLooping(voice, loop);
    // While the system is suspended the voice is only made ready; unsuspend() starts it.
    if (start && !audio().suspended()) b.play(voice, offset);
}

// Calling it during playback starts the clip over on the same voice. playing_ is set even when the
// backend gives no voice, so the clip still runs its time and ends.
void SoundSource::play() {
    if (!alive() || !isActiveAndEnabled() || clip_.empty()) return;
    place();  // where it is now, not where it was at the start of the frame
    if (!voice_) voice_ = audio().backend().createVoice();
    playing_ = true;
    paused_ = false;
    position_ = 0;
    ++playCount_;
    startVoice(voice_, clip_, loop_, gain(), 0);
}

void SoundSource::stop() {
    // Null only when there is no voice of either kind, and then nothing below uses it.
    AudioBackend* b = voice_ || !oneShots_.empty() ? &audio().backend() : nullptr;
    if (voice_ && playing_) b->stop(voice_);
    playing_ = false;
    paused_ = false;
    position_ = 0;
    for (auto& s : oneShots_) b->destroyVoice(s.voice);
    oneShots_.clear();
}

// Holds the source's own clip only; one-shots play on.
void SoundSource::pause() {
    if (!playing_ || paused_) return;
    paused_ = true;
    if (voice_) audio().backend().pause(voice_);
}

void SoundSource::resume() {
    if (!playing_ || !paused_) return;
    paused_ = false;
    // Continues from the game's clock. While suspended only the flag changes, and unsuspend() does
    // the rest.
    if (voice_ && !audio().suspended()) audio().backend().play(voice_, position_);
}

void SoundSource::playOneShot(const SoundClip& clip, float volumeScale) {
    // Checked first, so a bad scale throws even when the source is disabled and would play
    // nothing.
    const float scale = checked(volumeScale, "volume", 0, 1);
    if (!alive() || !isActiveAndEnabled() || clip.empty()) return;
    place();
    VoiceId voice = audio().backend().createVoice();
    if (!voice) return;
    // Both times start at the full length; advance() counts one down, and unsuspend() takes the
    // difference as the offset.
    oneShots_.push_back({voice, clip.duration, clip.duration, scale});
    startVoice(voice, clip, false, gain() * scale, 0);
}

void SoundSource::playOneShotByName(const std::string& name) {
    const SoundClip* clip = audio().findClip(name);
    if (!clip) throw std::invalid_argument("unknown sound clip \"" + name + "\"");
    playOneShot(*clip);
}

void SoundSource::advance(double seconds) {
    // Clip time, not game time: at pitch 2, half a second moves the clip on by one second.
    const double played = seconds * pitch_;
    if (playing_ && !paused_) {
        position_ += played;
        const double length = clip_.duration;
        if (position_ >= length) {
            if (loop_ && length > 0) {
                // Keeps the overshoot, so the loop stays in time: 2.3 s into a 2 s clip becomes
                // 0.3 s.
                position_ = std::fmod(position_, length);
            } else if (!loop_) {
                // The output ends the clip by itself when it runs out; stopping it
                // here would fade out its last moments, the output being a little
                // behind this clock.
                playing_ = false;
                position_ = 0;
            } else {
                position_ = 0;  // a looping clip of no length plays on, silently
            }
        }
    }
    for (std::size_t i = 0; i < oneShots_.size();) {
        OneShot& s = oneShots_[i];
        s.remaining -= played;
        if (s.remaining > 0) {
            ++i;
            continue;
        }
        audio().backend().destroyVoice(s.voice);
        // The last one-shot fills the gap, and i stays put so that the moved one is counted down
        // too. Order is not kept.
        s = oneShots_.back();
        oneShots_.pop_back();
    }
}

void SoundSource::releaseVoices() {
    if (!voice_ && oneShots_.empty()) return;
    AudioBackend& b = audio().backend();
    if (voice_) {
        b.destroyVoice(voice_);
        voice_ = 0;
    }
    for (auto& s : oneShots_) b.destroyVoice(s.voice);
    // One-shots end with their voices; the source's own clip goes on in revoice().
    oneShots_.clear();
}

// Gives a source that was playing a new voice at its present position. The old voice must have
// been released before, as its id is overwritten here. A paused source gets its voice set up but
// not started.
void SoundSource::revoice() {
    if (!playing_) return;
    voice_ = audio().backend().createVoice();
    startVoice(voice_, clip_, loop_, gain(), position_, !paused_);
}

// Leaves playing_ and paused_ alone, so unsuspend() can tell what to start again.
void SoundSource::suspend() {
    AudioBackend& b = audio().backend();
    if (voice_ && isPlaying()) b.pause(voice_);
    for (auto& s : oneShots_) b.pause(s.voice);
}

void SoundSource::unsuspend() {
    AudioBackend& b = audio().backend();
    if (voice_ && isPlaying()) b.play(voice_, position_);
    // A 3 s one-shot with 1.2 s remaining goes on from 1.8 s.
    for (auto& s : oneShots_) b.play(s.voice, s.duration - s.remaining);
}

}  // namespace engine
