/*
 * Keeps the list of registered sound sources and drives them, along with the output device, from
 * the runtime's device tick. A tick takes the listener from the active camera, places the sounding
 * sources, advances them and then advances the backend. Volumes and the listener are held here
 * rather than in the device, so they survive a change of backend.
 */
#include "engine/audio/audio_system.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/audio/sound_source.h"
#include "engine/object.h"
#include "engine/render/camera_view.h"
#include "engine/render/render_world.h"

namespace engine {

AudioSystem::AudioSystem(Runtime& runtime) : backend_(std::make_unique<NullAudioBackend>()), runtime_(runtime) {
    backend_->open();
    backend_->setListenerGain(volume_);
    runtime.addDeviceTick([this](double seconds) { tick(seconds); });
}

AudioSystem::~AudioSystem() {
    // Every source has been disabled with its scene by now; this is only the device.
    backend_->close();
}

void AudioSystem::setListenerVolume(float volume) {
    // Clamping would let NaN through, so non-finite values are refused first; finite ones outside
    // the range are clamped, 1.5 becoming 1.
    if (!std::isfinite(volume)) throw std::invalid_argument("the listener volume must be a number within 0..1");
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    backend_->setListenerGain(volume_);
}

void AudioSystem::setBusVolume(Bus bus, float volume) {
    if (!std::isfinite(volume)) throw std::invalid_argument("a bus volume must be a number within 0..1");
    (bus == Bus::Music ? music_ : effects_) = std::clamp(volume, 0.0f, 1.0f);
    for (SoundSource* s : sources_) s->applyGain();
}

bool AudioSystem::setBackend(std::unique_ptr<AudioBackend> backend) {
    // The old voices die with the old device.
    for (SoundSource* s : sources_) s->releaseVoices();
    backend_->close();
    // A null backend counts as one that failed to open. In both cases a NullAudioBackend takes
    // over, so backend_ is never left empty, and the caller gets false.
    bool opened = backend && backend->open();
    if (opened) {
        backend_ = std::move(backend);
    } else {
        backend_ = std::make_unique<NullAudioBackend>();
        backend_->open();
    }
    backend_->setListenerGain(volume_);
    for (SoundSource* s : sources_) s->revoice();
    return opened;
}

void AudioSystem::setSuspended(bool suspended) {
    // A repeated call stops here, so the sources are not told to suspend twice over.
    if (suspended == suspended_) return;
    suspended_ = suspended;
    for (SoundSource* s : sources_) suspended ? s->suspend() : s->unsuspend();
}

void AudioSystem::defineClip(std::string name, float duration) {
    if (name.empty()) throw std::invalid_argument("a sound clip needs a name");
    if (!std::isfinite(duration) || duration < 0)
        throw std::invalid_argument("the duration of sound clip \"" + name + "\" must be 0 or more seconds");
    // A known name gets its new duration in place, which keeps names unique for findClip.
    for (auto& c : clips_)
        if (c.name == name) {
            c.duration = duration;
            return;
        }
    clips_.push_back({std::move(name), duration});
}

const SoundClip* AudioSystem::findClip(std::string_view name) const {
    for (const auto& c : clips_)
        if (c.name == name) return &c;
    return nullptr;
}

void AudioSystem::tick(double seconds) {
    // Written as a negation so that NaN is turned away together with zero and negative times.
    if (suspended_ || !(seconds > 0)) return;
    followCamera();
    // Placing and advancing call no game code, so the list holds still
    // meanwhile. A silent source is placed when it starts to sound.
    for (SoundSource* s : sources_)
        if (s->sounding() && s->place()) s->applyGain();
    for (SoundSource* s : sources_)
        if (s->sounding()) s->advance(seconds);
    backend_->advance(seconds);
}

void AudioSystem::followCamera() {
    const CameraView* camera = runtime_.system<RenderWorld>().activeCamera();
    if (!camera) {
        // Only the flag is cleared; the last position and direction stay in listener_.
        listener_.placed = false;
        return;
    }
    const Object& eye = camera->object();
    listener_ = {true, eye.position(), eye.right()};
}

// Places silent sources too, unlike a tick. The next tick that runs replaces this listener with
// the camera's.
void AudioSystem::setListener(Listener listener) {
    listener_ = listener;
    placeSources();
}

void AudioSystem::placeSources() {
    for (SoundSource* s : sources_)
        if (s->place()) s->applyGain();
}

std::size_t AudioSystem::playingCount() const {
    return static_cast<std::size_t>(
        std::count_if(sources_.begin(), sources_.end(), [](const SoundSource* s) { return s->isPlaying(); }));
}

void AudioSystem::add(SoundSource& source) {
    // UINT32_MAX marks a source that is not in the list, so adding twice is harmless.
    if (source.slot_ != UINT32_MAX) return;
    source.slot_ = static_cast<std::uint32_t>(sources_.size());
    sources_.push_back(&source);
}

// Fills the gap with the last source instead of shifting the rest: removing slot 1 of 4 moves slot
// 3's source there, so list order is not kept.
void AudioSystem::remove(SoundSource& source) {
    if (source.slot_ == UINT32_MAX) return;
    SoundSource* last = sources_.back();
    sources_[source.slot_] = last;
    last->slot_ = source.slot_;
    sources_.pop_back();
    // Must come after the slot hand-over: when the source is itself the last, both writes hit the
    // same field and this one has to win.
    source.slot_ = UINT32_MAX;
}

}  // namespace engine
