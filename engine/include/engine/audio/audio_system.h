// The runtime's audio: the output backend, the global listener volume, the clip
// catalogue and the clock of every sound source.
//
// It lives on the runtime, not in a scene, so the listener volume holds across
// scene switches for the whole run; it is never stored, so every run starts at
// full volume. Sources advance on device time, before anything else of a frame,
// also while a full-screen ad holds the game: only setSuspended() (the app going
// to the background) stops the sound and its clock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/sound_clip.h"
#include "engine/math.h"
#include "engine/runtime.h"

namespace engine {

class SoundSource;

class AudioSystem final : public System {
public:
    explicit AudioSystem(Runtime& runtime);
    ~AudioSystem() override;

    // 0..1, scaling every source; values outside are clamped. A non-finite value
    // is refused with std::invalid_argument and the volume kept.
    float listenerVolume() const { return volume_; }
    void setListenerVolume(float volume);

    // Two buses, each 0..1 and multiplying the listener volume: the music
    // (sources marked "music") and every other sound, the effects. Clamped and
    // refused as the listener volume is; every run starts with both at 1 until
    // the game sets what the player chose.
    enum class Bus : std::uint8_t { Effects, Music };
    float busVolume(Bus bus) const { return bus == Bus::Music ? music_ : effects_; }
    void setBusVolume(Bus bus, float volume);

    // Switches the output (the null backend until then). A backend whose device
    // does not open is dropped for the null one, so the game runs silently instead
    // of failing; the answer says whether the given backend opened. Sources that are
    // playing carry on where they are on the new output.
    bool setBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& backend() { return *backend_; }

    // Holds every source where it is (the app went to the background) and lets
    // them go on again.
    void setSuspended(bool suspended);
    bool suspended() const { return suspended_; }

    // The catalogue of clips a scene can name. Throws std::invalid_argument for an
    // empty name or a negative or non-finite duration; defining a name again
    // replaces its duration.
    void defineClip(std::string name, float duration);
    const SoundClip* findClip(std::string_view name) const;

    // Device time passing; the runtime calls it at the start of every frame.
    // The listener follows the active camera first, so spatial sources are
    // placed against where it was drawn from last.
    void tick(double seconds);

    // Where the spatial sources are heard from: the active camera, or nothing
    // (no camera is live: spatial sources are heard flat).
    struct Listener {
        bool placed = false;
        Vec3 position;
        Vec3 right{1, 0, 0};
    };
    const Listener& listener() const { return listener_; }
    // Places the listener by hand until the next tick (tests, tools).
    void setListener(Listener listener);

    std::size_t sourceCount() const { return sources_.size(); }
    std::size_t playingCount() const;

private:
    friend class SoundSource;
    void add(SoundSource& source);
    void remove(SoundSource& source);
    void followCamera();
    void placeSources();

    std::unique_ptr<AudioBackend> backend_;
    std::vector<SoundSource*> sources_;  // active and enabled ones
    std::vector<SoundClip> clips_;
    Runtime& runtime_;
    float volume_ = 1;
    float music_ = 1;
    float effects_ = 1;
    Listener listener_;
    bool suspended_ = false;
};

}  // namespace engine
