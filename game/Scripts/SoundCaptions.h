// Captions for the sounds that carry play: a baby laughing or crying (with the
// side it is heard from, as the player's camera faces) and the level-complete
// and level-fail jingles. While the player has captions on, each start of one
// of those sounds puts its caption on a line near the bottom of the screen,
// which fades after a couple of seconds; the next sound's caption replaces it.
//
// It watches the sound manager's sources rather than being told by each caller,
// so every way a sound is started (the level's win and loss, the races, a
// revive's time-out) is captioned alike, and the game's rules stay as they are.
// The caption runs on real time: the result panels stop the game's clock.
#pragma once

#include <cstdint>
#include <string>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui/text.h"

class SoundCaptions : public engine::Behaviour {
    ENGINE_COMPONENT(SoundCaptions)
public:
    SoundCaptions() = default;

    engine::Ref<engine::Text> line;  // its object is shown while a caption is up
    std::string laughing = "Baby laughing";
    std::string crying = "Baby crying";
    std::string levelComplete = "Level complete jingle";
    std::string levelFailed = "Level failed jingle";
    float seconds = 2.5f;      // fully shown this long
    float fadeSeconds = 0.6f;  // then fading out
    // The caption up now ("" while none) and how many were shown this scene.
    std::string shown;
    int count = 0;

    void onStart() override;
    void onFrame() override;

    // The side a point is heard from by an eye at `eye` facing `forward` with
    // `right` to its right: "ahead", "left", "right", "behind", or "" when it
    // is right at the eye.
    static std::string sideOf(engine::Vec3 eye, engine::Vec3 forward, engine::Vec3 right, engine::Vec3 at);

private:
    struct Watch {
        std::uint64_t plays = 0;
        std::string clip;
    };
    void show(const std::string& text);
    std::string babySide() const;

    Watch laugh_, cry_, music_;
    float age_ = 0;
};
