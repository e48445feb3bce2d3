// A sound source: plays one clip at a time, plus any number of one-shot clips
// on top, with a volume, a pitch, looping and muting.
//
// Playback runs on device time, not game time: like a music player, a source keeps
// playing while the game's time scale is 0 (the pause menu, the objective panel),
// so the music does not freeze with the game. The pitch speeds the clip up or
// down, so a clip at pitch 2 ends in half its length.
//
// A source plays only while it is active and enabled: play() does nothing
// otherwise, and disabling it (or deactivating or destroying its object) stops it.
// With playOnEnable it starts its clip each time it becomes active and enabled.
//
// A source is flat by default: heard at its own volume, in the middle, wherever
// it is (music, menus, the interface). A "spatial" one sits where its object is
// and is heard from the listener, the active camera: at full volume within
// "minDistance", fading with distance beyond it to silence at "maxDistance"
// (min/d, eased to 0 over the range), and drawn towards the ear on its side.
//
// A source is on the effects bus unless "music" marks it as music; the bus's
// volume (AudioSystem::setBusVolume) multiplies its own.
//
// Scene fields: "clip", "volume" (0..1), "pitch" (0..3), "loop", "mute", "music",
// "playOnEnable", "spatial", "minDistance" and "maxDistance" (metres, 0 <
// min < max). Values outside the ranges are clamped; a non-finite value passed
// to a setter is refused with std::invalid_argument and the old value kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/sound_clip.h"
#include "engine/component.h"

namespace engine {

class AudioSystem;

class SoundSource final : public Behaviour {
    ENGINE_COMPONENT(SoundSource)
public:
    SoundSource() = default;

    const SoundClip& clip() const { return clip_; }
    // A new clip stops what the source was playing; play() starts it.
    void setClip(SoundClip clip);
    float volume() const { return volume_; }
    void setVolume(float volume);
    float pitch() const { return pitch_; }
    void setPitch(float pitch);
    bool loop() const { return loop_; }
    void setLoop(bool loop);
    bool mute() const { return mute_; }
    void setMute(bool mute);
    bool music() const { return music_; }
    void setMusic(bool music);
    bool playOnEnable() const { return playOnEnable_; }
    void setPlayOnEnable(bool on) { playOnEnable_ = on; }
    bool spatial() const { return spatial_; }
    void setSpatial(bool on);
    float minDistance() const { return minDistance_; }
    float maxDistance() const { return maxDistance_; }
    // Throws std::invalid_argument unless 0 < min < max, both finite.
    void setDistances(float min, float max);

    // The clip from its start, also when it is already playing.
    void play();
    // Stops the clip and every one-shot.
    void stop();
    void pause();
    void resume();  // after pause(); does nothing otherwise
    // Plays a clip once on top of the source's own, at volume times volumeScale.
    void playOneShot(const SoundClip& clip, float volumeScale = 1);

    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return playing_ && paused_; }
    // Seconds into the clip.
    double time() const { return position_; }
    std::size_t oneShotCount() const { return oneShots_.size(); }
    // Times play() started the clip: a watcher (captions) tells a restart from a clip playing on.
    std::uint64_t playCount() const { return playCount_; }
    // What reaches the ear: volume, mute, distance, the bus and the listener volume together.
    float effectiveGain() const;
    // The distance's share of it (1 for a flat source) and where it sits
    // between the ears (-1 left .. 1 right), as of the last placing: every
    // frame while it sounds, and when it starts to.
    float distanceGain() const { return distanceGain_; }
    float pan() const { return pan_; }

    // Device time passing; the audio system calls it.
    void advance(double seconds);
    // Its clip or a one-shot is playing (or paused): what the audio system
    // places and advances each frame. A level holds many more silent sources.
    bool sounding() const { return playing_ || !oneShots_.empty(); }

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;

private:
    friend class AudioSystem;

    struct OneShot {
        VoiceId voice;
        double duration;
        double remaining;
        float scale;
    };

    AudioSystem& audio() const;
    float gain() const;
    float gainAt(float distanceGain) const;  // gain() with this share for the distance
    // Works out distanceGain_ and pan_ against the audio system's listener; true
    // when they changed.
    bool place();
    // The same worked out for where it stands now, stored nowhere.
    void placement(float& gain, float& pan) const;
    void applyGain();
    void startVoice(VoiceId voice, const SoundClip& clip, bool loop, float gain, double offset, bool start = true);
    void releaseVoices();
    void revoice();  // the backend changed: voices again for whatever plays
    void suspend();
    void unsuspend();

    void playOneShotByName(const std::string& name);

    SoundClip clip_;
    float volume_ = 1;
    float pitch_ = 1;
    bool loop_ = false;
    bool mute_ = false;
    bool playOnEnable_ = true;
    bool spatial_ = false;
    bool music_ = false;
    float minDistance_ = 1;
    float maxDistance_ = 25;
    float distanceGain_ = 1;
    float pan_ = 0;

    bool playing_ = false;
    bool paused_ = false;
    std::uint64_t playCount_ = 0;
    double position_ = 0;
    VoiceId voice_ = 0;
    std::vector<OneShot> oneShots_;
    std::uint32_t slot_ = UINT32_MAX;
};

}  // namespace engine
