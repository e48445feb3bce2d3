// The game's own mixer: every voice is summed here into one stereo stream, which
// a device plays (openal_backend) or a test keeps (OfflineMix). Mixing the voices
// ourselves is what lets a sound end without a click: a voice that is stopped,
// paused, given another clip or let go hands its sound over to a short fade
// (kFadeSeconds) that plays on after the voice itself reads stopped, and every
// change of gain, balance and listener gain glides over the same time instead of
// jumping. Nothing here depends on a device or a clock of its own: the output
// is the same, sample for sample, for the same calls between the same renders.
//
// Not thread-safe: a backend that renders on a thread of its own locks around it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "audio/clip_synth.h"
#include "engine/audio/audio_backend.h"

namespace engine::audio {

// A clip's samples as the mixer plays them, shared by every voice that plays it.
struct MixClip {
    std::string name;
    std::vector<float> samples;  // mono, kClipRate, -1..1
};

class VoiceMixer {
public:
    // How long a stopped sound takes to fade out, and a gain change to glide.
    static constexpr double kFadeSeconds = 0.015;
    static constexpr int kRate = kClipRate;  // the output's frames per second

    // Hears every sound on its own as it is mixed (the offline mix's
    // measurements); `sound` numbers each play of a voice, from 1.
    class Tap {
    public:
        virtual ~Tap() = default;
        // `mono` is what the sound adds, listener gain included, balance left
        // out, for the `n` frames from output frame `frame` on.
        virtual void heard(std::uint64_t sound, const MixClip& clip, std::size_t frame, const float* mono,
                           std::size_t n) = 0;
        // The sound fell silent at output frame `frame`: cut by the game (stopped,
        // paused, replaced) or its clip ran out. `edge` is the loudest sample of
        // its last half millisecond, the step its end makes.
        // `level` is how loud it was when it was cut (0 when it ran out).
        virtual void ended(std::uint64_t sound, const MixClip& clip, bool cut, std::size_t frame, float edge,
                           float level) = 0;
    };

    VoiceMixer();

    VoiceId createVoice();
    // What the voice plays fades out.
    void destroyVoice(VoiceId voice);
    void setClip(VoiceId voice, std::shared_ptr<const MixClip> clip);
    void setGain(VoiceId voice, float gain);  // 0..1
    void setPan(VoiceId voice, float pan);    // -1 (left) .. 1 (right)
    void setPitch(VoiceId voice, float pitch);  // 0..3; 0 holds the sound, faded out, where it is
    void setLooping(VoiceId voice, bool loop);
    // From `offset` seconds into the clip (wrapped when it loops, nothing when it
    // is past the end of one that does not). What the voice played before fades
    // out; a start inside the clip fades in, one from its beginning starts as the
    // clip does.
    void play(VoiceId voice, double offset);
    // The mixer keeps no paused sounds: a pause fades out like a stop, and the
    // audio system resumes with play() at its own clock's offset.
    void pause(VoiceId voice) { stop(voice); }
    void stop(VoiceId voice);
    void setListenerGain(float gain);
    // Everything gone at once, voices and fades (the device is closing).
    void clear();

    // Mixes the next `frames` frames, interleaved left and right, over `out`;
    // a sum louder than 0.8 is bent softly below full scale rather than clipped.
    void render(float* out, std::size_t frames);

    void setTap(Tap* tap) { tap_ = tap; }
    std::size_t voiceCount() const { return voices_.size(); }
    // Sounds still audible: the voices' own and those fading out.
    std::size_t soundCount() const { return sounds_.size(); }
    std::size_t framesMixed() const { return frame_; }
    // Whether the voice's own sound is playing (not stopped, paused or held).
    bool sounding(VoiceId voice) const;
    // Seconds into the voice's clip; 0 when it plays nothing.
    double position(VoiceId voice) const;

private:
    // A value that moves towards its target by at most 1 / kFadeSeconds a second.
    struct Glide {
        float now = 0, target = 0;
        float next(float step) {
            if (now < target) now = now + step < target ? now + step : target;
            else if (now > target) now = now - step > target ? now - step : target;
            return now;
        }
    };
    static constexpr int kEdgeFrames = kRate / 2000;  // half a millisecond

    struct Sound {
        std::uint64_t serial = 0;
        std::shared_ptr<const MixClip> clip;
        double at = 0;  // in clip samples
        float pitch = 1;
        bool loop = false;
        bool cut = false;  // fading out for good
        float cutLevel = -1;  // its first sample after the cut, unfaded
        Glide gain, pan, envelope, hold;
        float edge[kEdgeFrames] = {};
        int edgeNext = 0;
    };
    struct Voice {
        std::shared_ptr<const MixClip> clip;
        float gain = 1, pan = 0, pitch = 1;
        bool loop = false;
        std::uint64_t sound = 0;  // its playing sound, 0 for none
    };

    Voice* find(VoiceId voice);
    const Voice* find(VoiceId voice) const;
    Sound* soundOf(const Voice& v);
    const Sound* soundOf(const Voice& v) const;
    void release(Voice& v);
    void mixSound(Sound& s, float* out, std::size_t frames, bool& done);
    float edgeOf(const Sound& s) const;

    std::unordered_map<VoiceId, Voice> voices_;
    std::vector<Sound> sounds_;
    VoiceId lastVoice_ = 0;
    std::uint64_t lastSound_ = 0;
    Glide listener_;
    std::size_t frame_ = 0;
    std::vector<float> master_, mono_;
    Tap* tap_ = nullptr;
};

// Clips as the mixer plays them, synthesized (clip_synth.h) when first asked
// for and then shared. By name and length: a scene could state another length
// for a name.
class ClipCache {
public:
    std::shared_ptr<const MixClip> get(const SoundClip& clip);
    std::size_t size() const { return clips_.size(); }
    void clear() { clips_.clear(); }

private:
    std::map<std::pair<std::string, float>, std::shared_ptr<const MixClip>> clips_;
};

}  // namespace engine::audio
