// Sound sources, the listener volume and the output backends: playback on device
// time, looping, pitch, one-shots, the enabled flag, clips in scene files, and a
// game that runs silently without a device.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "engine/audio/audio_system.h"
#include "engine/audio/offline_mix.h"
#include "engine/audio/sound_source.h"
#include "engine/scene_event.h"
#include "support/test_runtime.h"

using engine::AudioSystem;
using engine::SoundClip;
using engine::SoundSource;
using Events = std::vector<std::string>;

namespace {

// Writes down what the audio system asks of the device.
class RecordingBackend final : public engine::AudioBackend {
public:
    // Shared: the runtime, and with it the backend, outlives the test body.
    using Calls = std::shared_ptr<std::vector<std::string>>;
    explicit RecordingBackend(Calls calls, bool opens = true) : calls_(std::move(calls)), opens_(opens) {}
    bool open() override {
        note("open");
        return opens_;
    }
    void close() override { note("close"); }
    engine::VoiceId createVoice() override { return ++last_; }
    void destroyVoice(engine::VoiceId v) override { note("destroy", v); }
    void setClip(engine::VoiceId v, const SoundClip& c) override { note("clip " + c.name, v); }
    void setGain(engine::VoiceId v, float g) override { note("gain", v, g); }
    void setPitch(engine::VoiceId, float) override {}
    void setLooping(engine::VoiceId, bool) override {}
    void play(engine::VoiceId v, double offset) override { note("play", v, offset); }
    void pause(engine::VoiceId v) override { note("pause", v); }
    void stop(engine::VoiceId v) override { note("stop", v); }
    void setListenerGain(float g) override { note("listener", 0, g); }

private:
    void note(const std::string& what, engine::VoiceId v = 0, double value = NAN) {
        std::ostringstream s;
        s << what;
        if (v) s << " #" << v;
        if (!std::isnan(value)) s << " " << std::round(value * 100) / 100;
        calls_->push_back(s.str());
    }
    Calls calls_;
    bool opens_;
    engine::VoiceId last_ = 0;
};

const char* kScene = R"({ "scene": "Main", "objects": [
  { "name": "Music", "components": [ { "class": "SoundSource", "clip": "menu", "loop": true, "volume": 0.5 } ] },
  { "name": "Click", "components": [ { "class": "SoundSource", "clip": { "name": "click", "duration": 0.5 },
                                       "playOnEnable": false } ] },
  { "name": "Puff", "active": false, "components": [ { "class": "SoundSource", "clip": "click", "pitch": 9 } ] }
] })";

class Sound : public test::RuntimeTest {
protected:
    void SetUp() override {
        audio().defineClip("menu", 2);
        audio().defineClip("click", 0.5f);
        audio().defineClip("laughmen", 1);
        writeFile("Main.scene", kScene);
        writeFile("Other.scene", R"({ "scene": "Other", "objects": [
          { "name": "Music", "components": [ { "class": "SoundSource", "clip": "menu", "loop": true } ] } ] })");
        load("Main");
    }
    AudioSystem& audio() { return rt->system<AudioSystem>(); }
    SoundSource& source(const std::string& path) { return *find(path).get<SoundSource>(); }
    int nullVoices() { return dynamic_cast<engine::NullAudioBackend&>(audio().backend()).voiceCount(); }
};

TEST_F(Sound, ListenerVolumeClampsAndOutlivesSceneSwitches) {
    const std::pair<float, float> cases[] = {{0.3f, 0.3f}, {-0.5f, 0}, {1.7f, 1}, {0, 0}, {1, 1}};
    for (auto [given, kept] : cases) {
        audio().setListenerVolume(given);
        EXPECT_FLOAT_EQ(audio().listenerVolume(), kept) << given;
    }
    audio().setListenerVolume(0.25f);
    EXPECT_THROW(audio().setListenerVolume(NAN), std::invalid_argument);
    EXPECT_FLOAT_EQ(audio().listenerVolume(), 0.25f);
    EXPECT_FLOAT_EQ(source("Main/Music").effectiveGain(), 0.125f);

    load("Other");
    EXPECT_FLOAT_EQ(audio().listenerVolume(), 0.25f);
    EXPECT_FLOAT_EQ(source("Other/Music").effectiveGain(), 0.25f);

    // Never stored: the next run starts at full volume.
    rt.reset();
    rt = std::make_unique<engine::Runtime>(engine::RuntimeConfig{dir, "Main", 1});
    EXPECT_FLOAT_EQ(audio().listenerVolume(), 1);
}

TEST_F(Sound, NullBackendPlaysSilentlyOnDeviceTime) {
    SoundSource& music = source("Main/Music");
    SoundSource& click = source("Main/Click");
    EXPECT_TRUE(music.isPlaying());  // played when enabled
    EXPECT_FALSE(click.isPlaying());

    // The pause menu stops game time, not the sound.
    rt->setTimeScale(0);
    click.play();
    seconds(0.25);
    EXPECT_TRUE(click.isPlaying());
    EXPECT_NEAR(click.time(), 0.25, 1e-3);
    seconds(0.3);
    EXPECT_FALSE(click.isPlaying());
    EXPECT_EQ(click.time(), 0);

    // The looping music (started with the scene, after that frame's device tick)
    // went round its 2 s clip and plays on.
    seconds(2);
    EXPECT_TRUE(music.isPlaying());
    EXPECT_NEAR(music.time(), 0.55, 1e-3);
    EXPECT_EQ(nullVoices(), 2);
}

TEST_F(Sound, PitchPauseStopAndRestart) {
    SoundSource& click = source("Main/Click");
    click.setPitch(2);
    click.play();
    seconds(0.2);
    EXPECT_NEAR(click.time(), 0.4, 1e-3);
    click.pause();
    EXPECT_FALSE(click.isPlaying());
    EXPECT_TRUE(click.isPaused());
    seconds(1);
    click.resume();
    EXPECT_NEAR(click.time(), 0.4, 1e-3);
    seconds(0.1);  // 0.2 s of clip at pitch 2 ends it
    EXPECT_FALSE(click.isPlaying());

    click.play();
    seconds(0.1);
    click.play();  // again from the start
    EXPECT_EQ(click.time(), 0);
    click.stop();
    EXPECT_FALSE(click.isPlaying());

    // Clamped to the ranges; a non-number is refused.
    const std::pair<float, float> pitches[] = {{-1, 0}, {5, 3}, {0.5f, 0.5f}};
    for (auto [given, kept] : pitches) {
        click.setPitch(given);
        EXPECT_FLOAT_EQ(click.pitch(), kept);
    }
    click.setVolume(4);
    EXPECT_FLOAT_EQ(click.volume(), 1);
    EXPECT_THROW(click.setVolume(NAN), std::invalid_argument);
    EXPECT_FLOAT_EQ(click.volume(), 1);
}

TEST_F(Sound, ActiveAndEnabledDecideWhatPlays) {
    SoundSource& puff = source("Main/Puff");
    puff.play();
    EXPECT_FALSE(puff.isPlaying());  // inactive: nothing

    find("Main/Puff").setActive(true);
    EXPECT_TRUE(puff.isPlaying());  // played when enabled
    EXPECT_FLOAT_EQ(puff.pitch(), 3);  // the scene's 9, clamped before it first plays
    find("Main/Puff").setActive(false);
    EXPECT_FALSE(puff.isPlaying());

    SoundSource& music = source("Main/Music");
    music.setEnabled(false);
    EXPECT_FALSE(music.isPlaying());
    EXPECT_EQ(nullVoices(), 0);  // voices go back with the source

    // A scene switch stops and lets go of the old scene's sources.
    load("Other");
    EXPECT_TRUE(source("Other/Music").isPlaying());
    EXPECT_EQ(nullVoices(), 1);
    EXPECT_EQ(audio().sourceCount(), 1u);
}

TEST_F(Sound, OneShotsPlayOverTheClip) {
    SoundSource& music = source("Main/Music");
    const SoundClip laugh = *audio().findClip("laughmen");
    music.playOneShot(laugh);
    seconds(0.5);
    music.playOneShot(laugh, 0.5f);
    EXPECT_EQ(music.oneShotCount(), 2u);
    seconds(0.6);
    EXPECT_EQ(music.oneShotCount(), 1u);  // the first one ended after its second
    EXPECT_TRUE(music.isPlaying());        // the music was not interrupted
    music.stop();
    EXPECT_EQ(music.oneShotCount(), 0u);
    EXPECT_EQ(nullVoices(), 1);  // the source keeps its own voice for the next play
}

TEST_F(Sound, NewClipStopsTheOldOne) {
    SoundSource& music = source("Main/Music");
    music.setClip(*audio().findClip("laughmen"));
    EXPECT_FALSE(music.isPlaying());
    music.play();
    EXPECT_EQ(music.clip().name, "laughmen");
    EXPECT_TRUE(music.isPlaying());
}

TEST_F(Sound, BackendIsDrivenAndReplacedWhilePlaying) {
    auto recorded = std::make_shared<std::vector<std::string>>();
    auto& calls = *recorded;
    SoundSource& music = source("Main/Music");
    seconds(0.5);
    ASSERT_TRUE(audio().setBackend(std::make_unique<RecordingBackend>(recorded)));
    // The new device picks the music up where it was.
    EXPECT_EQ(calls, (Events{"open", "listener 1", "clip menu #1", "gain #1 0.5", "play #1 0.5"}));

    calls.clear();
    music.setMute(true);
    audio().setListenerVolume(0.4f);
    audio().setSuspended(true);
    seconds(1);
    audio().setSuspended(false);
    music.setEnabled(false);
    EXPECT_EQ(calls, (Events{"gain #1 0", "listener 0.4", "pause #1", "play #1 0.5", "stop #1", "destroy #1"}));
}

// The music and effects buses each scale their own sources, times the listener
// volume; a change reaches the voices that are playing at once.
TEST_F(Sound, BusVolumesMultiplyTheSourcesOnThem) {
    auto recorded = std::make_shared<std::vector<std::string>>();
    SoundSource& music = source("Main/Music");
    SoundSource& click = source("Main/Click");
    music.setMusic(true);
    ASSERT_TRUE(audio().setBackend(std::make_unique<RecordingBackend>(recorded)));
    click.play();
    struct Case {
        float musicBus, effectsBus, listener, musicHeard, clickHeard;
    };
    const Case cases[] = {{1, 1, 1, 0.5f, 1},      {0.5f, 1, 1, 0.25f, 1},  {1, 0.2f, 1, 0.5f, 0.2f},
                          {0.5f, 0.2f, 0.5f, 0.125f, 0.1f}, {0, 1, 1, 0, 1}, {-1, 3, 1, 0, 1}};
    for (const Case& c : cases) {
        audio().setListenerVolume(c.listener);
        audio().setBusVolume(AudioSystem::Bus::Music, c.musicBus);
        audio().setBusVolume(AudioSystem::Bus::Effects, c.effectsBus);
        EXPECT_FLOAT_EQ(music.effectiveGain(), c.musicHeard) << c.musicBus << " " << c.effectsBus;
        EXPECT_FLOAT_EQ(click.effectiveGain(), c.clickHeard) << c.musicBus << " " << c.effectsBus;
    }
    EXPECT_THROW(audio().setBusVolume(AudioSystem::Bus::Music, NAN), std::invalid_argument);
    EXPECT_FLOAT_EQ(audio().busVolume(AudioSystem::Bus::Music), 0);

    recorded->clear();
    audio().setBusVolume(AudioSystem::Bus::Music, 0.5f);
    audio().setBusVolume(AudioSystem::Bus::Effects, 0.5f);
    // The voices take the source's own volume times its bus; the listener's
    // share goes to the device separately.
    EXPECT_EQ(*recorded, (Events{"gain #1 0.25", "gain #2 1", "gain #1 0.25", "gain #2 0.5"}));
    // A play counts, so a watcher tells a restart from a clip playing on.
    const auto plays = click.playCount();
    click.play();
    EXPECT_EQ(click.playCount(), plays + 1);
}

TEST_F(Sound, NoDeviceMeansSilenceNotFailure) {
    auto calls = std::make_shared<std::vector<std::string>>();
    EXPECT_FALSE(audio().setBackend(std::make_unique<RecordingBackend>(calls, false)));
    EXPECT_NE(dynamic_cast<engine::NullAudioBackend*>(&audio().backend()), nullptr);
    SoundSource& click = source("Main/Click");
    click.play();
    EXPECT_TRUE(click.isPlaying());
    seconds(1);
    EXPECT_FALSE(click.isPlaying());
    EXPECT_FALSE(audio().setBackend(nullptr));  // none given: silence as well
}

TEST_F(Sound, ClipsInSceneFiles) {
    EXPECT_FLOAT_EQ(source("Main/Music").clip().duration, 2);  // from the catalogue
    EXPECT_FLOAT_EQ(source("Main/Click").clip().duration, 0.5f);

    const std::pair<const char*, const char*> bad[] = {
        {R"("clip": "unheard")", "unknown sound clip \"unheard\""},
        {R"("clip": { "name": "x", "duration": -1 })", "must be 0 or more seconds"},
        {R"("clip": { "name": "x", "length": 1 })", "SoundSource.clip.length: unknown field"},
        {R"("clip": 3)", "expected a clip name"},
    };
    for (auto [field, message] : bad) {
        writeFile("Bad.scene", std::string(R"({ "scene": "Bad", "objects": [
          { "name": "S", "components": [ { "class": "SoundSource", )") + field + " } ] } ] }");
        log.lines.clear();
        load("Bad");
        EXPECT_TRUE(log.contains(message)) << field;
        EXPECT_EQ(rt->activeScene()->name(), "Main");
    }
}

// Heard from the active camera: a spatial source fades with distance and sits
// towards the ear on its side; a flat one is heard alike from anywhere.
TEST_F(Sound, SpatialSourcesAreHeardFromTheCamera) {
    writeFile("Room.scene", R"({ "scene": "Room", "objects": [
      { "name": "Eye", "components": [ { "class": "CameraView" } ] },
      { "name": "Baby", "components": [ { "class": "SoundSource", "clip": "menu", "loop": true,
          "spatial": true, "minDistance": 2, "maxDistance": 10 } ] },
      { "name": "Radio", "position": [0, 0, 40], "components": [ { "class": "SoundSource", "clip": "menu" } ] },
      { "name": "Odd", "components": [ { "class": "SoundSource", "clip": "menu", "playOnEnable": false,
          "spatial": true, "minDistance": 5, "maxDistance": 2 } ] } ] })");
    load("Room");
    // A scene's distances that make no range are reported and replaced.
    EXPECT_TRUE(log.contains("sound source Room/Odd: minDistance and maxDistance need 0 < min < max"));
    EXPECT_FLOAT_EQ(source("Room/Odd").minDistance(), 1);
    EXPECT_FLOAT_EQ(source("Room/Odd").maxDistance(), 25);

    SoundSource& baby = source("Room/Baby");
    struct Case {
        engine::Vec3 at;
        float gain, pan;
    };
    const Case cases[] = {
        {{0, 0, 1}, 1, 0},                   // within minDistance: full
        {{0, 0, 5}, 0.4f * (1 - 0.140625f), 0},  // 2/5, eased by (3/8)^2
        {{0, 0, 10}, 0, 0},                  // at maxDistance and beyond: silent
        {{3, 0, 0}, 2.0f / 3 * (1 - 1.0f / 64), 0.6f},  // to the right, drawn towards that ear
        {{-1, 0, 0}, 1, -0.3f},              // close by: less so
    };
    for (const Case& c : cases) {
        find("Room/Baby").setPosition(c.at);
        frames(1);
        EXPECT_NEAR(baby.distanceGain(), c.gain, 1e-4f) << c.at.x << " " << c.at.z;
        EXPECT_NEAR(baby.pan(), c.pan, 1e-4f) << c.at.x << " " << c.at.z;
    }
    EXPECT_NEAR(baby.effectiveGain(), 1, 1e-6f);
    EXPECT_FLOAT_EQ(source("Room/Radio").distanceGain(), 1);  // flat, 40 m away

    // A silent source is not placed every frame, yet what it would sound like
    // follows it, and playing it places it at once. Odd's range is 1..25 m: at
    // 13 m, 1/13 eased by 1 - (1/2)^2.
    SoundSource& odd = source("Room/Odd");
    find("Room/Odd").setPosition({0, 0, 13});
    frames(1);
    EXPECT_FALSE(odd.sounding());
    EXPECT_NEAR(odd.effectiveGain(), 0.75f / 13, 1e-4f);
    odd.play();
    EXPECT_NEAR(odd.distanceGain(), 0.75f / 13, 1e-4f);
    odd.stop();

    // The listener turns with the camera, and without one every source is flat.
    find("Room/Baby").setPosition({3, 0, 0});
    find("Room/Eye").setEulerAngles({0, 180, 0});
    frames(1);
    EXPECT_NEAR(baby.pan(), -0.6f, 1e-4f);
    find("Room/Eye").setActive(false);
    frames(1);
    EXPECT_FLOAT_EQ(baby.distanceGain(), 1);
    EXPECT_FLOAT_EQ(baby.pan(), 0);

    // And so it is mixed: the source on the right is heard on the right.
    find("Room/Eye").setActive(true);
    find("Room/Eye").setEulerAngles({0, 0, 0});
    source("Room/Radio").setEnabled(false);
    auto owned = std::make_unique<engine::OfflineMix>();
    engine::OfflineMix& mix = *owned;
    audio().setBackend(std::move(owned));
    seconds(0.5);
    double l = 0, r = 0;
    for (std::size_t i = 0; i < mix.output().size(); i += 2) {
        l += mix.output()[i] * mix.output()[i];
        r += mix.output()[i + 1] * mix.output()[i + 1];
    }
    EXPECT_GT(r, 0);
    EXPECT_LT(l, r * 0.2);
}

TEST_F(Sound, OperationsForScenes) {
    for (const char* op : {"Play", "Stop", "Pause", "Resume", "PlayOneShot", "SetVolume", "SetPitch", "SetLoop",
                           "SetMute"})
        EXPECT_NE(SoundSource::staticClass().op(op), nullptr) << op;
    SoundSource& click = source("Main/Click");
    const auto* oneShot = SoundSource::staticClass().op("PlayOneShot");
    engine::invokeOperation(click, *oneShot, std::string("laughmen"));
    EXPECT_EQ(click.oneShotCount(), 1u);
    EXPECT_THROW(engine::invokeOperation(click, *oneShot, std::string("nope")), std::invalid_argument);
}

}  // namespace
