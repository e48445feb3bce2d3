/*
 * Carries the comfort settings from the preference store to the runtime's motion, text and audio
 * systems, and shows them on the panel. A control's handler writes the store first and then, where
 * a system is involved, calls apply(), which pushes all the stored settings again. Refresh() reads
 * reduced motion and text size back from those systems rather than from the store, so it has to
 * come after apply(). Each frame copies what is in force into the Now fields.
 */
#include "Scripts/ComfortSettings.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/motion_comfort.h"
#include "engine/audio/audio_system.h"
#include "engine/pref_store.h"
#include "engine/runtime.h"
#include "engine/ui/text_scale.h"

void ComfortToggle::describe(engine::FieldList<ComfortToggle>& f) {
    f.field("button", &ComfortToggle::button).field("state", &ComfortToggle::state);
}

ENGINE_REGISTER(ComfortSettings, engine::Behaviour) {
    c.field("musicSlider", &ComfortSettings::musicSlider);
    c.field("effectsSlider", &ComfortSettings::effectsSlider);
    c.field("reducedMotion", &ComfortSettings::reducedMotion);
    c.field("captions", &ComfortSettings::captions);
    c.field("largeText", &ComfortSettings::largeText);
    c.field("reducedMotionNow", &ComfortSettings::reducedMotionNow);
    c.field("captionsNow", &ComfortSettings::captionsNow);
    c.field("textScaleNow", &ComfortSettings::textScaleNow);
    c.field("tweenScaleNow", &ComfortSettings::tweenScaleNow);
    c.field("musicVolumeNow", &ComfortSettings::musicVolumeNow);
    c.field("effectsVolumeNow", &ComfortSettings::effectsVolumeNow);
    c.op("ToggleReducedMotion", &ComfortSettings::ToggleReducedMotion);
    c.op("ToggleCaptions", &ComfortSettings::ToggleCaptions);
    c.op("ToggleLargeText", &ComfortSettings::ToggleLargeText);
    c.op("SetMusicVolume", &ComfortSettings::SetMusicVolume);
    c.op("SetEffectsVolume", &ComfortSettings::SetEffectsVolume);
    c.op("Refresh", &ComfortSettings::Refresh);
}

namespace comfort {

namespace {

engine::PrefStore& store() { return engine::Runtime::current().prefs(); }

float volume(const char* key) {
    const float v = store().getFloat(key, 1.0f);
    // Finiteness is tested first because clamp lets a NaN through. A stored 7 reads as 1, -0.5 as
    // 0 and NaN as 1.
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f;
}

engine::MotionComfort::Choice motionChoice() {
    switch (store().getInt(ReducedMotion)) {
        case 1: return engine::MotionComfort::Choice::Reduced;
        case 2: return engine::MotionComfort::Choice::Full;
        // Besides 0, an unknown number in the store also lands here and leaves the choice to the
        // device.
        default: return engine::MotionComfort::Choice::FollowDevice;
    }
}

}  // namespace

float musicVolume() { return volume(MusicVolume); }
float effectsVolume() { return volume(EffectsVolume); }
bool captionsOn() { return store().getInt(Captions) == 1; }

void apply() {
    engine::Runtime& rt = engine::Runtime::current();
    rt.system<engine::MotionComfort>().setChoice(motionChoice());
    rt.system<engine::TextScale>().setScale(store().getInt(LargeText) == 1 ? kLargeTextScale : 1.0f);
    auto& audio = rt.system<engine::AudioSystem>();
    audio.setBusVolume(engine::AudioSystem::Bus::Music, musicVolume());
    audio.setBusVolume(engine::AudioSystem::Bus::Effects, effectsVolume());
}

}  // namespace comfort

namespace {

// The word written here is also state: onFrame compares the label with "ON" to see whether it is
// out of date, so the two places must change together.
void show(const ComfortToggle& t, bool on) {
    if (engine::Text* label = t.state.get()) label->text = on ? "ON" : "OFF";
    if (engine::Button* b = t.button.get()) b->setSelected(on);
}

// Anything but 1 counts as off, as in the readers of these flags: 0 or 5 becomes 1, and 1 becomes
// 0.
void flip(const char* key) {
    engine::PrefStore& s = engine::Runtime::current().prefs();
    s.setInt(key, s.getInt(key) == 1 ? 0 : 1);
}

}  // namespace

// Applied at creation so that the systems already hold the stored choices when onStart shows them
// on the controls.
void ComfortSettings::onCreate() { comfort::apply(); }

void ComfortSettings::onStart() { Refresh(); }

void ComfortSettings::onFrame() {
    engine::Runtime& rt = engine::Runtime::current();
    const auto& motion = rt.system<engine::MotionComfort>();
    const auto& audio = rt.system<engine::AudioSystem>();
    reducedMotionNow = motion.reduced();
    tweenScaleNow = motion.tweenScale();
    // The store is read again only when something in it changed.
    const engine::PrefStore& store = rt.prefs();
    // The address is compared as well, since another store could have the same change count. The
    // null start value makes the first frame read the flag even if the count is still 0.
    if (store.changes() != storeChangesSeen_ || &store != storeSeen_) {
        storeChangesSeen_ = store.changes();
        storeSeen_ = &store;
        captionsNow = comfort::captionsOn();
    }
    textScaleNow = rt.system<engine::TextScale>().scale();
    musicVolumeNow = audio.busVolume(engine::AudioSystem::Bus::Music);
    effectsVolumeNow = audio.busVolume(engine::AudioSystem::Bus::Effects);
    // The device's setting may change under the page's toggle (a browser's).
    if (engine::Text* label = reducedMotion.state.get(); label && (label->text == "ON") != reducedMotionNow)
        show(reducedMotion, reducedMotionNow);
}

void ComfortSettings::ToggleReducedMotion() {
    // The player's choice from now on, whatever the device says.
    const bool reduced = engine::reducedMotion();
    // The opposite of what is in force is stored, not the opposite of the stored number. With
    // nothing stored and a device that asks for reduced motion, the first press writes 2, full
    // motion. It never writes 0, so this button does not lead back to following the device.
    engine::Runtime::current().prefs().setInt(comfort::ReducedMotion, reduced ? 2 : 1);
    comfort::apply();
    Refresh();
}

void ComfortSettings::ToggleCaptions() {
    // No apply() is needed, because captions are read straight from the store and no system holds
    // a copy.
    flip(comfort::Captions);
    Refresh();
}

void ComfortSettings::ToggleLargeText() {
    flip(comfort::LargeText);
    comfort::apply();
    Refresh();
}

void ComfortSettings::SetMusicVolume(float volume) {
    // A NaN or infinite value leaves the stored volume as it was; a finite one is held to the
    // range, so 1.4 is stored as 1.
    if (!std::isfinite(volume)) return;
    engine::Runtime::current().prefs().setFloat(comfort::MusicVolume, std::clamp(volume, 0.0f, 1.0f));
    comfort::apply();
}

void ComfortSettings::SetEffectsVolume(float volume) {
    if (!std::isfinite(volume)) return;
    engine::Runtime::current().prefs().setFloat(comfort::EffectsVolume, std::clamp(volume, 0.0f, 1.0f));
    comfort::apply();
}

void ComfortSettings::Refresh() {
    // Quietly: the sliders' own events would only write back what was read.
    if (engine::Slider* s = musicSlider.get()) s->setValueQuietly(comfort::musicVolume());
    if (engine::Slider* s = effectsSlider.get()) s->setValueQuietly(comfort::effectsVolume());
    show(reducedMotion, engine::reducedMotion());
    show(captions, comfort::captionsOn());
    // On means a scale in force above 1, such as kLargeTextScale.
    show(largeText, engine::Runtime::current().system<engine::TextScale>().scale() > 1.0f);
}
