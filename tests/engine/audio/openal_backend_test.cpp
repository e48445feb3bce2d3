// The OpenAL output: the mixer's stream on a device. The OpenAl cases run on
// OpenAL's null device (nothing sounds, but it takes the stream as a sound card
// would); the NoDevice cases run where no device opens at all. CMake sets the
// environment that picks each.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "audio/device_backend.h"
#include "audio/openal_backend.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/sound_source.h"
#include "support/test_runtime.h"

using engine::AudioSystem;
using engine::SoundClip;
using engine::SoundSource;
using engine::audio::OpenAlBackend;

namespace {

const char* kScene = R"({ "scene": "Main", "objects": [
  { "name": "Steps", "components": [ { "class": "SoundSource", "clip": { "name": "footsteps", "duration": 0.8 },
                                       "loop": true } ] } ] })";

class AudioOutput : public test::RuntimeTest {
protected:
    void SetUp() override {
        writeFile("Main.scene", kScene);
        load("Main");
    }
    AudioSystem& audio() { return rt->system<AudioSystem>(); }
    SoundSource& steps() { return *find("Main/Steps").get<SoundSource>(); }
};

using OpenAl = AudioOutput;
using NoDevice = AudioOutput;

void pauseBriefly() { std::this_thread::sleep_for(std::chrono::milliseconds(40)); }

TEST_F(OpenAl, VoiceLifecycle) {
    OpenAlBackend al;
    ASSERT_TRUE(al.open());
    const SoundClip applause{"applause", 3.5f};
    const engine::VoiceId a = al.createVoice(), b = al.createVoice();
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, a);
    al.setClip(a, applause);
    al.setClip(b, applause);
    EXPECT_EQ(al.bufferCount(), 1u);  // one clip, shared
    al.setGain(a, 0.5f);
    al.setPan(a, -0.3f);
    al.setLooping(a, false);
    al.setPitch(a, 1);

    al.play(a, 1.0);
    EXPECT_TRUE(al.sounding(a));
    EXPECT_GE(al.position(a), 1.0);
    EXPECT_LT(al.position(a), 1.5);
    // The device takes the stream as it plays, on a thread of its own.
    const std::size_t mixed = al.framesMixed();
    pauseBriefly();
    EXPECT_GT(al.framesMixed(), mixed);
    EXPECT_GT(al.position(a), 1.0);

    al.pause(a);
    EXPECT_FALSE(al.sounding(a));
    al.play(a, 2.0);  // resumes where the audio system's clock says
    EXPECT_TRUE(al.sounding(a));
    EXPECT_GE(al.position(a), 2.0);

    al.stop(a);
    EXPECT_FALSE(al.sounding(a));
    al.play(a, 9);  // past the end of a clip that does not loop: nothing left to hear
    EXPECT_FALSE(al.sounding(a));
    al.setLooping(a, true);
    al.play(a, 4.5);  // a looping one comes round
    EXPECT_TRUE(al.sounding(a));
    EXPECT_GE(al.position(a), 1.0);
    EXPECT_LT(al.position(a), 1.5);

    al.destroyVoice(a);
    EXPECT_EQ(al.voiceCount(), 1u);
    EXPECT_FALSE(al.sounding(a));
    for (engine::VoiceId gone : {a, engine::VoiceId{999}}) {  // voices that are not there are ignored
        al.setGain(gone, 1);
        al.play(gone, 0);
        al.destroyVoice(gone);
    }
    al.setListenerGain(0.3f);

    al.close();
    EXPECT_EQ(al.voiceCount(), 0u);
    EXPECT_EQ(al.bufferCount(), 0u);
    EXPECT_EQ(al.createVoice(), 0u);  // closed: no voices, no crash
    al.setClip(b, applause);
    EXPECT_TRUE(al.open());  // and it opens again
    EXPECT_NE(al.createVoice(), 0u);
}

TEST_F(OpenAl, PitchZeroHoldsTheSound) {
    OpenAlBackend al;
    ASSERT_TRUE(al.open());
    const engine::VoiceId v = al.createVoice();
    al.setClip(v, {"baby_cry", 4});
    al.setLooping(v, true);

    al.play(v, 0.5);
    al.setPitch(v, 0);
    EXPECT_FALSE(al.sounding(v));
    const double at = al.position(v);
    pauseBriefly();
    EXPECT_EQ(al.position(v), at);
    al.setPitch(v, 2);
    EXPECT_TRUE(al.sounding(v));

    // Asked to play while held: it starts, at its offset, once the pitch returns.
    al.setPitch(v, 0);
    al.play(v, 3.0);
    EXPECT_FALSE(al.sounding(v));
    al.setPitch(v, 1);
    EXPECT_TRUE(al.sounding(v));
    EXPECT_GE(al.position(v), 3.0);

    // A pause while held stays a pause when the pitch returns.
    al.setPitch(v, 0);
    al.pause(v);
    al.setPitch(v, 1);
    EXPECT_FALSE(al.sounding(v));
}

TEST_F(OpenAl, TheAudioSystemPlaysThroughIt) {
    seconds(0.5);  // the steps play on the silent output first
    ASSERT_TRUE(audio().setBackend(std::make_unique<OpenAlBackend>()));
    auto& al = dynamic_cast<OpenAlBackend&>(audio().backend());
    ASSERT_EQ(al.voiceCount(), 1u);
    EXPECT_TRUE(al.sounding(1));
    EXPECT_GE(al.position(1), 0.45);  // carried on where it was

    steps().playOneShot({"puff", 0.4f});
    EXPECT_EQ(al.voiceCount(), 2u);
    EXPECT_EQ(al.bufferCount(), 2u);
    seconds(0.5);  // the puff is over and its voice is given back
    EXPECT_EQ(al.voiceCount(), 1u);

    steps().setEnabled(false);
    EXPECT_EQ(al.voiceCount(), 0u);
    rt.reset();  // the device closes with the runtime
}

TEST_F(NoDevice, OpeningFailsAndTheGameRunsSilently) {
    OpenAlBackend al;
    EXPECT_FALSE(al.open());
    EXPECT_EQ(al.createVoice(), 0u);
    al.setClip(1, {"puff", 0.4f});
    al.play(1, 0);
    al.setListenerGain(0.5f);
    al.close();

    EXPECT_FALSE(audio().setBackend(engine::audio::makeDeviceBackend()));
    EXPECT_NE(dynamic_cast<engine::NullAudioBackend*>(&audio().backend()), nullptr);
    steps().play();
    seconds(1);
    EXPECT_TRUE(steps().isPlaying());
    EXPECT_NEAR(steps().time(), 0.2, 1e-3);
}

// A machine without the OpenAL library: one line says so, and the game plays silently.
TEST_F(NoDevice, AMissingLibraryMeansSilence) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(audio().setBackend(std::make_unique<OpenAlBackend>("libpeekaboo-missing.so.1")));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind("sound: libpeekaboo-missing.so.1 cannot be loaded (", 0), 0u) << said;
    EXPECT_NE(said.find("libopenal1; the game plays without sound\n"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    EXPECT_NE(dynamic_cast<engine::NullAudioBackend*>(&audio().backend()), nullptr);
    steps().play();
    seconds(1);
    EXPECT_TRUE(steps().isPlaying());
}

}  // namespace
