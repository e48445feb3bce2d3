/*
 * Mixes voices into one stereo stream of floats. The setters and play() work on a Voice and,
 * through the serial number it holds, on its current Sound; render() then advances the sounds,
 * adds them to the output and erases those that finished. Because the link is only a serial, a
 * released sound can fade on with its own clip while the voice already plays another. Setters move
 * glide targets, and the glides themselves advance one step per output frame, so nothing ramps
 * between renders. ClipCache supplies the clips, converted from synthesized 16-bit samples.
 */
#include "audio/voice_mixer.h"

#include <algorithm>
#include <cmath>

namespace engine::audio {

namespace {

// The change per frame that covers 0 to 1 in kFadeSeconds. Pan spans 2, so a swing from -1 to 1
// takes twice as long, 30 ms.
constexpr float kStep = static_cast<float>(1.0 / (VoiceMixer::kFadeSeconds * VoiceMixer::kRate));
constexpr float kKnee = 0.8f;

// std::clamp would let a NaN through, and one NaN in a glide would spoil every later frame.
// Infinities take the fallback too.
float unit(float v, float fallback) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : fallback; }

}  // namespace

// A Glide starts at 0, which would mute the output until the first setListenerGain().
VoiceMixer::VoiceMixer() { listener_.now = listener_.target = 1; }

VoiceMixer::Voice* VoiceMixer::find(VoiceId voice) {
    auto it = voices_.find(voice);
    return it == voices_.end() ? nullptr : &it->second;
}

const VoiceMixer::Voice* VoiceMixer::find(VoiceId voice) const {
    auto it = voices_.find(voice);
    return it == voices_.end() ? nullptr : &it->second;
}

VoiceMixer::Sound* VoiceMixer::soundOf(const Voice& v) {
    if (!v.sound) return nullptr;
    // The pointer leads into sounds_, so it holds only until a sound is added or erased.
    for (Sound& s : sounds_)
        if (s.serial == v.sound) return &s;
    return nullptr;
}

const VoiceMixer::Sound* VoiceMixer::soundOf(const Voice& v) const {
    return const_cast<VoiceMixer*>(this)->soundOf(v);
}

VoiceId VoiceMixer::createVoice() {
    if (++lastVoice_ == 0) ++lastVoice_;
    voices_[lastVoice_] = Voice{};
    return lastVoice_;
}

// The voice lets go of its sound, which fades out on its own.
void VoiceMixer::release(Voice& v) {
    if (Sound* s = soundOf(v)) {
        s->cut = true;
        s->envelope.target = 0;
    }
    v.sound = 0;
}

void VoiceMixer::destroyVoice(VoiceId voice) {
    Voice* v = find(voice);
    if (!v) return;
    release(*v);
    voices_.erase(voice);
}

void VoiceMixer::setClip(VoiceId voice, std::shared_ptr<const MixClip> clip) {
    Voice* v = find(voice);
    if (!v) return;
    // The fading sound owns a reference to the old clip, so replacing the voice's pointer cannot
    // free samples still being mixed. Nothing new starts until play().
    release(*v);
    v->clip = std::move(clip);
}

void VoiceMixer::setGain(VoiceId voice, float gain) {
    Voice* v = find(voice);
    if (!v) return;
    v->gain = unit(gain, 0);
    if (Sound* s = soundOf(*v)) s->gain.target = v->gain;
}

void VoiceMixer::setPan(VoiceId voice, float pan) {
    Voice* v = find(voice);
    if (!v) return;
    v->pan = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
    if (Sound* s = soundOf(*v)) s->pan.target = v->pan;
}

void VoiceMixer::setPitch(VoiceId voice, float pitch) {
    Voice* v = find(voice);
    if (!v) return;
    v->pitch = std::isfinite(pitch) ? std::clamp(pitch, 0.0f, 3.0f) : 1.0f;
    if (Sound* s = soundOf(*v)) {
        s->pitch = v->pitch;
        // The sound stays in the list at pitch 0. Its position freezes at once, and the sample
        // under it repeats while hold glides down; a later pitch above 0 resumes from there.
        s->hold.target = v->pitch > 0 ? 1.0f : 0.0f;
    }
}

void VoiceMixer::setLooping(VoiceId voice, bool loop) {
    Voice* v = find(voice);
    if (!v) return;
    v->loop = loop;
    if (Sound* s = soundOf(*v)) s->loop = loop;
}

void VoiceMixer::play(VoiceId voice, double offset) {
    Voice* v = find(voice);
    if (!v) return;
    // Comes before the checks below, so a play() that starts nothing still ends the previous
    // sound.
    release(*v);
    if (!v->clip || v->clip->samples.empty()) return;
    const auto length = static_cast<double>(v->clip->samples.size());
    double at = std::isfinite(offset) && offset > 0 ? offset * kClipRate : 0;
    if (at >= length) {
        if (!v->loop) return;  // already past its end: nothing is left to hear
        // With 1000 samples, a start at 2500 becomes 500.
        at = std::fmod(at, length);
    }
    Sound s;
    s.serial = ++lastSound_;
    s.clip = v->clip;
    s.at = at;
    s.pitch = v->pitch;
    s.loop = v->loop;
    s.gain.now = s.gain.target = v->gain;
    s.pan.now = s.pan.target = v->pan;
    // A clip's own start is shaped by its recipe; a start inside it would be a step.
    s.envelope.target = 1;
    s.envelope.now = at > 0 ? 0.0f : 1.0f;
    s.hold.now = s.hold.target = v->pitch > 0 ? 1.0f : 0.0f;
    sounds_.push_back(s);
    v->sound = s.serial;
}

void VoiceMixer::stop(VoiceId voice) {
    if (Voice* v = find(voice)) release(*v);
}

void VoiceMixer::setListenerGain(float gain) { listener_.target = unit(gain, 1); }

void VoiceMixer::clear() {
    // The id and serial counters carry on, so an old id does not come to mean a newly made voice.
    voices_.clear();
    sounds_.clear();
}

bool VoiceMixer::sounding(VoiceId voice) const {
    const Voice* v = find(voice);
    const Sound* s = v ? soundOf(*v) : nullptr;
    // Tests the target, not the current value, so a held voice reads as silent while its fade is
    // still heard.
    return s && s->hold.target > 0;
}

double VoiceMixer::position(VoiceId voice) const {
    const Voice* v = find(voice);
    const Sound* s = v ? soundOf(*v) : nullptr;
    return s ? s->at / kClipRate : 0;
}

float VoiceMixer::edgeOf(const Sound& s) const {
    float most = 0;
    for (float e : s.edge) most = std::max(most, std::abs(e));
    return most;
}

void VoiceMixer::mixSound(Sound& s, float* out, std::size_t frames, bool& done) {
    const std::vector<float>& x = s.clip->samples;
    const std::size_t length = x.size();
    std::size_t i = 0;
    for (; i < frames; ++i) {
        if (s.at >= static_cast<double>(length)) {  // only a clip that does not loop gets here
            done = true;
            break;
        }
        const auto k = static_cast<std::size_t>(s.at);
        const auto frac = static_cast<float>(s.at - static_cast<double>(k));
        const float a = x[k];
        // Past the last sample, a loop blends into its first one and a single play into silence.
        // Position 10.25 between 0.4 and 0.8 gives 0.5.
        const float b = k + 1 < length ? x[k + 1] : (s.loop ? x[0] : 0.0f);
        const float gain = s.gain.next(kStep) * s.hold.next(kStep) * master_[i];
        const float dry = (a + (b - a) * frac) * gain;
        // A negative cutLevel means not yet taken, so only the first frame after the cut is
        // recorded, before the envelope lowers it.
        if (s.cut && s.cutLevel < 0) s.cutLevel = std::abs(dry);
        const float y = dry * s.envelope.next(kStep);
        const float pan = s.pan.next(kStep);
        // Balance only lowers the far side: pan 0.25 gives left 0.75 and right 1, and the centre
        // leaves both full.
        out[2 * i] += y * (pan > 0 ? 1 - pan : 1.0f);
        out[2 * i + 1] += y * (pan < 0 ? 1 + pan : 1.0f);
        mono_[i] = y;
        s.edge[s.edgeNext] = y;
        s.edgeNext = (s.edgeNext + 1) % kEdgeFrames;
        if (s.cut && s.envelope.now <= 0) {
            done = true;
            // This frame was already written, so it is counted; ended() then gets the first silent
            // frame.
            ++i;
            break;
        }
        s.at += s.pitch;
        // A single subtraction could fall short in a tiny clip: with 2 samples, position 1 at
        // pitch 3 reaches 4 and must wrap to 0.
        if (s.loop && s.at >= static_cast<double>(length)) s.at = std::fmod(s.at, static_cast<double>(length));
    }
    // The buffer is shared by all sounds, so the rest still holds an earlier one's samples.
    std::fill(mono_.begin() + static_cast<std::ptrdiff_t>(i), mono_.begin() + static_cast<std::ptrdiff_t>(frames),
              0.0f);
    if (tap_) tap_->heard(s.serial, *s.clip, frame_, mono_.data(), frames);
    if (done && tap_) tap_->ended(s.serial, *s.clip, s.cut, frame_ + i, edgeOf(s), std::max(0.0f, s.cutLevel));
}

void VoiceMixer::render(float* out, std::size_t frames) {
    std::fill(out, out + 2 * frames, 0.0f);
    master_.resize(frames);
    mono_.resize(frames);
    // Stepped once per frame here, not in mixSound(), or each extra sound would speed up the
    // listener's glide.
    for (std::size_t i = 0; i < frames; ++i) master_[i] = listener_.next(kStep);
    for (std::size_t k = 0; k < sounds_.size();) {
        bool done = false;
        mixSound(sounds_[k], out, frames, done);
        if (!done) {
            ++k;
            continue;
        }
        // A voice whose clip ran out plays nothing now.
        for (auto& [id, v] : voices_)
            if (v.sound == sounds_[k].serial) v.sound = 0;
        // The next sound moves into slot k, so k stays put.
        sounds_.erase(sounds_.begin() + static_cast<std::ptrdiff_t>(k));
    }
    // Music and a cue at their loudest together can pass full scale: above
    // kKnee the sum bends smoothly towards it instead of being clipped flat.
    for (std::size_t i = 0; i < 2 * frames; ++i) {
        const float v = out[i], a = std::abs(v);
        // The curve leaves the knee with slope 1, so there is no corner: a sum of 1.0 comes out
        // near 0.95, and the sign is kept.
        if (a > kKnee) out[i] = std::copysign(kKnee + (1 - kKnee) * std::tanh((a - kKnee) / (1 - kKnee)), v);
    }
    frame_ += frames;
}

std::shared_ptr<const MixClip> ClipCache::get(const SoundClip& clip) {
    if (clip.empty()) return nullptr;
    auto key = std::make_pair(clip.name, clip.duration);
    if (auto it = clips_.find(key); it != clips_.end()) return it->second;
    // Made on first use: the long music tracks cost their synthesis only when
    // they are first played, not when the game starts.
    const std::vector<std::int16_t> pcm = synthesizeClip(clip.name, clip.duration);
    auto made = std::make_shared<MixClip>();
    made->name = clip.name;
    made->samples.resize(pcm.size());
    // Maps -32768 to exactly -1 and 32767 to just under 1.
    for (std::size_t i = 0; i < pcm.size(); ++i) made->samples[i] = static_cast<float>(pcm[i]) / 32768.0f;
    return clips_.emplace(std::move(key), std::move(made)).first->second;
}

}  // namespace engine::audio
