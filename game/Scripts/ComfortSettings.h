// The player's comfort and access settings beside the game's own: reduced
// motion, captions for the sounds that carry play, separate music and effects
// volumes and larger text. Each is kept under a key of its own, applied to the
// runtime when a scene with this behaviour is created (the menu and the
// gameplay scene carry one), and changed by the settings panel's controls.
// None of them touches a rule, a key or a flow of the game: ignored, the game
// plays exactly as it would without them. The menu's volume slider (the
// listener volume, never stored) stays as it is; the two bus volumes multiply it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/pref_store.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace comfort {

// 0 (never written): follow the device's setting (a browser's
// prefers-reduced-motion); 1 reduced motion; 2 full motion.
inline constexpr const char* ReducedMotion = "ReducedMotion";
// Flag: captions of the sounds that carry play are shown.
inline constexpr const char* Captions = "Captions";
// Flag: text is drawn larger (kLargeTextScale).
inline constexpr const char* LargeText = "LargeText";
// Floats 0..1, read as 1 while never written.
inline constexpr const char* MusicVolume = "MusicVolume";
inline constexpr const char* EffectsVolume = "EffectsVolume";

inline constexpr float kLargeTextScale = 1.25f;

// Puts the stored settings into force on the current runtime.
void apply();
bool captionsOn();
// The two bus volumes as stored: 1 while never written; a stored value outside
// 0..1 (a hand-edited store) is held to it.
float musicVolume();
float effectsVolume();

}  // namespace comfort

// One switch of the panel: its button's label reads ON or OFF and the button is
// selected (a ring and a check badge) while on, so the state reads by word and
// shape, not by a colour.
struct ComfortToggle {
    engine::Ref<engine::Button> button;
    engine::Ref<engine::Text> state;
    static void describe(engine::FieldList<ComfortToggle>& f);
};

class ComfortSettings : public engine::Behaviour {
    ENGINE_COMPONENT(ComfortSettings)
public:
    ComfortSettings() = default;

    // The panel's controls; all may be empty (the gameplay scene's copy only applies).
    engine::Ref<engine::Slider> musicSlider;
    engine::Ref<engine::Slider> effectsSlider;
    ComfortToggle reducedMotion;
    ComfortToggle captions;
    ComfortToggle largeText;

    // What is in force, for the driver's inspect and the studio's tools: kept
    // up to date every frame (a browser may change its motion setting any time).
    bool reducedMotionNow = false;
    bool captionsNow = false;
    float textScaleNow = 1;
    float tweenScaleNow = 1;
    float musicVolumeNow = 1;
    float effectsVolumeNow = 1;

    void onCreate() override;
    void onStart() override;
    void onFrame() override;

    void ToggleReducedMotion();
    void ToggleCaptions();
    void ToggleLargeText();
    void SetMusicVolume(float volume);
    void SetEffectsVolume(float volume);
    // Shows the stored state on the controls.
    void Refresh();

private:
    std::uint64_t storeChangesSeen_ = 0;
    const engine::PrefStore* storeSeen_ = nullptr;
};
