// The comfort settings: what the stored keys put in force when a scene with
// the behaviour is made, the panel's switches and sliders writing them, and
// the side a caption names for a sound.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Scripts/ComfortSettings.h"
#include "Scripts/SoundCaptions.h"
#include "engine/anim/motion_comfort.h"
#include "engine/audio/audio_system.h"
#include "engine/pref_store.h"
#include "engine/ui/text_scale.h"
#include "support/test_runtime.h"

namespace {

using Bus = engine::AudioSystem::Bus;

// A ComfortSettings behaviour wired to a panel of sliders and buttons. The tests compare three
// places that have to agree: the stored keys, the engine systems that put them in force, and what
// the panel shows.
class Comfort : public test::RuntimeTest {
protected:
    // Writes the scene without loading it, because the settings take effect when the scene is
    // made: a test first stores its keys and sets the device's wish, then loads Main.
    void SetUp() override {
        writeFile("Main.scene", R"({ "scene": "Main", "objects": [
          { "name": "Comfort", "components": [ { "class": "ComfortSettings",
              "musicSlider": "/Panel/Music", "effectsSlider": "/Panel/Effects",
              "reducedMotion": { "button": "/Panel/Motion", "state": "/Panel/Motion/State" },
              "captions": { "button": "/Panel/Captions", "state": "/Panel/Captions/State" },
              "largeText": { "button": "/Panel/Large", "state": "/Panel/Large/State" } } ] },
          { "name": "Panel", "children": [
            { "name": "Music", "components": [ { "class": "Slider" } ] },
            { "name": "Effects", "components": [ { "class": "Slider" } ] },
            { "name": "Motion", "components": [ { "class": "Button" } ],
              "children": [ { "name": "State", "components": [ { "class": "Text" } ] } ] },
            { "name": "Captions", "components": [ { "class": "Button" } ],
              "children": [ { "name": "State", "components": [ { "class": "Text" } ] } ] },
            { "name": "Large", "components": [ { "class": "Button" } ],
              "children": [ { "name": "State", "components": [ { "class": "Text" } ] } ] } ] } ] })");
    }
    engine::PrefStore& prefs() { return rt->prefs(); }
    ComfortSettings& settings() { return *find("Main/Comfort").get<ComfortSettings>(); }
    // The word beside a toggle, ON or OFF. Like the other lookups by path, it needs Main to be
    // loaded.
    std::string state(const char* toggle) { return find(std::string("Main/Panel/") + toggle + "/State").get<engine::Text>()->text; }
    bool selected(const char* toggle) { return find(std::string("Main/Panel/") + toggle).get<engine::Button>()->selected; }
    // The volume the audio system is using, which can differ from the stored number: a stored 4 is
    // heard as 1.
    float bus(Bus b) { return rt->system<engine::AudioSystem>().busVolume(b); }
};

TEST_F(Comfort, TheStoredKeysAreInForceOnceTheSceneIsMade) {
    struct Case {
        const char* what;
        int motion, captions, large;
        float music, effects;  // NAN: never written
        bool device;
        bool reduced, captionsOn;
        float textScale, musicHeard, effectsHeard;
    };
    // For motion, 0 follows the device, 1 reduces and 2 keeps full motion even against the device.
    // Captions and large text are on only at 1, so the 3 and the 2 of the last row count as off.
    // Volumes are held to 0..1, so -1 is heard as 0 and 4 as 1, and a volume without a key is
    // heard as 1. Large text scales by 1.25.
    const Case cases[] = {
        {"a fresh install", 0, 0, 0, NAN, NAN, false, false, false, 1, 1, 1},
        {"a fresh install on a device that asks for less motion", 0, 0, 0, NAN, NAN, true, true, false, 1, 1, 1},
        {"everything chosen", 1, 1, 1, 0.3f, 0.6f, false, true, true, 1.25f, 0.3f, 0.6f},
        {"full motion chosen on a device that asks for less", 2, 0, 0, 0, 1, true, false, false, 1, 0, 1},
        {"hand-edited values out of range", 7, 3, 2, -1, 4, false, false, false, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a volume written by an earlier case would remain and the NAN cases would
        // not test a missing key.
        prefs().deleteAll();
        prefs().setInt(comfort::ReducedMotion, c.motion);
        prefs().setInt(comfort::Captions, c.captions);
        prefs().setInt(comfort::LargeText, c.large);
        // NAN is unequal even to itself, so only isnan can recognise it. Skipping the write leaves
        // the key absent, which is different from storing 0, a silent bus.
        if (!std::isnan(c.music)) prefs().setFloat(comfort::MusicVolume, c.music);
        if (!std::isnan(c.effects)) prefs().setFloat(comfort::EffectsVolume, c.effects);
        // Has to come before the load, so that the scene is made with the device's wish already
        // known.
        rt->system<engine::MotionComfort>().setDeviceReduced(c.device);
        load("Main");
        frames(1);
        EXPECT_EQ(engine::reducedMotion(), c.reduced);
        EXPECT_EQ(comfort::captionsOn(), c.captionsOn);
        EXPECT_FLOAT_EQ(rt->system<engine::TextScale>().scale(), c.textScale);
        EXPECT_FLOAT_EQ(bus(Bus::Music), c.musicHeard);
        EXPECT_FLOAT_EQ(bus(Bus::Effects), c.effectsHeard);
        // The panel shows it: by word and by the selected ring.
        EXPECT_EQ(state("Motion"), c.reduced ? "ON" : "OFF");
        EXPECT_EQ(selected("Captions"), c.captionsOn);
        // The slider shows the value in force, not the stored one: for a stored -1 it stands at 0.
        EXPECT_FLOAT_EQ(find("Main/Panel/Music").get<engine::Slider>()->value(), c.musicHeard);
    }
}

TEST_F(Comfort, ThePanelsControlsWriteTheirKeys) {
    rt->system<engine::MotionComfort>().setDeviceReduced(true);
    load("Main");
    frames(1);
    // Following the device: reduced. The player's press makes full motion their choice.
    settings().ToggleReducedMotion();
    // A press turns round what is in force, not the stored number. Nothing was stored and the
    // device asked for less motion, so the press leads to full motion, written as 2 because 0
    // would go back to following the device.
    EXPECT_EQ(prefs().getInt(comfort::ReducedMotion), 2);
    EXPECT_FALSE(engine::reducedMotion());
    EXPECT_EQ(state("Motion"), "OFF");
    settings().ToggleReducedMotion();
    // The way back is an explicit 1, not 0, so after the first press the choice stays the player's
    // own.
    EXPECT_EQ(prefs().getInt(comfort::ReducedMotion), 1);

    settings().ToggleCaptions();
    settings().ToggleLargeText();
    EXPECT_EQ(prefs().getInt(comfort::Captions), 1);
    EXPECT_EQ(prefs().getInt(comfort::LargeText), 1);
    EXPECT_EQ(state("Large"), "ON");
    EXPECT_TRUE(selected("Large"));
    settings().ToggleLargeText();
    // Unlike motion, the large text key has no device setting behind it, so off is simply 0.
    EXPECT_EQ(prefs().getInt(comfort::LargeText), 0);
    EXPECT_FLOAT_EQ(rt->system<engine::TextScale>().scale(), 1);

    // A slider's value goes to its bus and its key; a value that is no number changes nothing.
    settings().SetMusicVolume(0.4f);
    // Above the range, so both the key and the bus get 1.
    settings().SetEffectsVolume(1.5f);
    // The key must still hold the 1 from the call before. NAN needs its own check, since it fails
    // every comparison and would slip through an ordinary clamp to 0..1.
    settings().SetEffectsVolume(NAN);
    EXPECT_FLOAT_EQ(prefs().getFloat(comfort::MusicVolume), 0.4f);
    EXPECT_FLOAT_EQ(prefs().getFloat(comfort::EffectsVolume), 1);
    EXPECT_FLOAT_EQ(bus(Bus::Music), 0.4f);
}

// The side comes from the offset between eye and sound, measured along the forward and right
// directions. The last check turns both directions round: the offset of -5 in x then lies 5 along
// the new right, so left becomes right.
TEST(SoundCaptionSide, NamesTheSideAsTheEyeFaces) {
    const engine::Vec3 eye{0, 1, 0}, forward{0, 0, 1}, right{1, 0, 0};
    struct Case {
        engine::Vec3 at;
        const char* side;
    };
    // The larger of the two flat parts decides: {-5, 1, 4} is 5 to the left and 4 ahead, hence
    // left, while {2, 1, 5} is ahead. A sound almost straight above, 3 up and only 0.1 forward,
    // gets no side. Height alone does not prevent one: {2, -3, -4.2} is 4 below the eye but
    // clearly behind.
    const Case cases[] = {{{0, 1, 5}, "ahead"},   {{-5, 1, 0}, "left"},     {{5, 1, 0}, "right"},
                          {{0, 1, -5}, "behind"}, {{2, 1, 5}, "ahead"},     {{-5, 1, 4}, "left"},
                          {{2, 1, -5}, "behind"}, {{0, 4, 0.1f}, ""},       {{2, -3, -4.2f}, "behind"}};
    for (const Case& c : cases)
        EXPECT_EQ(SoundCaptions::sideOf(eye, forward, right, c.at), c.side) << c.at.x << "," << c.at.y << "," << c.at.z;
    // Turned round, the same place is on the other side.
    EXPECT_EQ(SoundCaptions::sideOf(eye, {0, 0, -1}, {-1, 0, 0}, {-5, 1, 0}), "right");
}

}  // namespace
