// The sound manager: one registered manager whatever the scenes carry, the
// set-up that never cuts music off, the clip, loop and volume each operation
// plays, and the listener volume that outlives scenes without being stored.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Scripts/Tamsel_SoundManager.h"
#include "support/game_services.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/sound_source.h"
#include "support/test_runtime.h"

namespace {

// A screen manager that asks for its music when its scene starts, placed before
// the sound manager so its start runs first.
class MusicAtStart : public engine::Behaviour {
    ENGINE_COMPONENT(MusicAtStart)
public:
    MusicAtStart() = default;
    // Uses the instance without a null check, so the manager must already be registered when the
    // first start runs. The volume 0.4 differs from full volume, which lets a test recognise this
    // request.
    void onStart() override { Tamsel_SoundManager::instance->playGameplaySound(0.4f); }
};
// Scene files refer to the class by this name as text, so it must be registered before a scene
// that uses it loads.
ENGINE_REGISTER(MusicAtStart, engine::Behaviour) {}

// A scene with a sound manager whose six sources sit beneath it.
std::string soundScene(const std::string& name, const std::string& extraRoots = "", bool persistent = false) {
    // The probe text ends in a comma because it goes in front of the manager in the same component
    // list. When it is empty the list is still valid JSON.
    std::string probe = persistent ? R"({ "class": "Probe", "label": "keep", "keepAcrossLoads": true },)" : "";
    auto source = [](const char* n, const char* clip) {
        // A null clip leaves the field out altogether. Music and Click are built that way, so a
        // clip found on them later was put there by the manager. With playOnEnable false, a source
        // that plays was asked to.
        return std::string(R"({ "name": ")") + n + R"(", "components": [ { "class": "SoundSource", "playOnEnable": false)" +
               (clip ? std::string(R"(, "clip": { "name": ")") + clip + R"(", "duration": 1 })" : "") + " } ] }";
    };
    // extraRoots is placed before the SoundManager object so that its components start first. A
    // non-empty value must end in a comma, or the object list is no longer valid JSON.
    return R"({ "scene": ")" + name + R"(", "objects": [ )" + extraRoots + R"(
      { "name": "SoundManager", "components": [ )" + probe + R"(
          { "class": "Tamsel_SoundManager",
            "SoundManager_BgSoundeSource": "SoundManager/Music", "SoundManager_BtnClickSource": "SoundManager/Click",
            "InteractItem": "SoundManager/Interact", "clapping": "SoundManager/Clap", "laugh": "SoundManager/Laugh",
            "cry": "SoundManager/Cry",
            "SoundManager_MainMenuClip": { "name": "menu", "duration": 30 },
            "SoundManager_GameplayClip": { "name": "gameplay", "duration": 30 },
            "SoundManager_BtnSoundClip": { "name": "click", "duration": 0.2 },
            "SoundManager_LevelCompleteClip": { "name": "complete", "duration": 2 },
            "SoundManager_LevelFailClip": { "name": "fail", "duration": 2.5 },
            "laughmen": { "name": "laughmen", "duration": 1.5 } } ],
        "children": [ )" + source("Music", nullptr) + "," + source("Click", nullptr) + "," + source("Interact", "interact") +
           "," + source("Clap", "clap") + "," + source("Laugh", "laugh") + "," + source("Cry", "cry") + " ] } ] }";
}

class SoundManager : public test::RuntimeTest {
protected:
    // The scene argument is the scene that holds the object now, which is "Persistent" for a
    // manager kept across loads, not the scene it was loaded from.
    engine::SoundSource& source(const std::string& scene, const std::string& name) {
        return *find(scene + "/SoundManager/" + name).get<engine::SoundSource>();
    }
    Tamsel_SoundManager* managerIn(const std::string& scene) {
        // Asks the runtime directly because a missing object is a valid answer here and comes back
        // as nullptr for the test to judge.
        engine::Object* o = rt->find(scene + "/SoundManager");
        return o ? o->get<Tamsel_SoundManager>() : nullptr;
    }
};

TEST_F(SoundManager, ANewSceneManagerTakesThePlaceOfOneWhoseSceneWasReplaced) {
    writeFile("A.scene", soundScene("A"));
    writeFile("B.scene", soundScene("B"));
    load("A");
    EXPECT_EQ(Tamsel_SoundManager::instance.get(), managerIn("A"));
    load("B");
    ASSERT_NE(managerIn("B"), nullptr);
    EXPECT_EQ(Tamsel_SoundManager::instance.get(), managerIn("B"));
    // The second load of A builds a new manager, so the lookup is repeated instead of comparing
    // with a pointer kept from the first load.
    load("A");
    EXPECT_EQ(Tamsel_SoundManager::instance.get(), managerIn("A"));
}

TEST_F(SoundManager, AManagerThatSurvivesLoadsStaysAndLaterOnesRemoveThemselves) {
    writeFile("A.scene", soundScene("A", "", /*persistent=*/true));
    writeFile("B.scene", soundScene("B"));
    load("A");
    // The Probe's keepAcrossLoads moves the object to the "Persistent" scene, so it is no longer
    // found under "A".
    Tamsel_SoundManager* kept = managerIn("Persistent");
    ASSERT_NE(kept, nullptr);
    kept->playMainMenuSound(1);
    load("B");
    // Gives the second manager a frame to remove its object before the lookup below expects
    // nothing.
    frames(1);
    EXPECT_EQ(Tamsel_SoundManager::instance.get(), kept);
    EXPECT_EQ(rt->find("B/SoundManager"), nullptr) << "the second manager destroyed its own object";
    EXPECT_TRUE(source("Persistent", "Music").isPlaying()) << "the registered manager's music goes on";
    // This file carries a manager with the keep flag as well, and even that one must not displace
    // the registered manager.
    load("A");
    EXPECT_EQ(Tamsel_SoundManager::instance.get(), kept);
}

TEST_F(SoundManager, TheSetUpPreparesTheSourcesAndPlaysNothing) {
    writeFile("A.scene", soundScene("A"));
    load("A");
    engine::SoundSource& music = source("A", "Music");
    engine::SoundSource& click = source("A", "Click");
    // The scene gives this source no clip, so "menu" can only come from the set-up.
    EXPECT_EQ(music.clip().name, "menu");
    EXPECT_TRUE(music.loop());
    EXPECT_FALSE(music.isPlaying());
    EXPECT_EQ(click.clip().name, "click");
    EXPECT_FALSE(click.loop());
    EXPECT_FALSE(click.playOnEnable());
    EXPECT_FALSE(click.isPlaying());
}

TEST_F(SoundManager, MusicAskedForAtSceneStartIsNotReplacedByTheSetUp) {
    writeFile("A.scene", soundScene("A", R"({ "name": "GameplayManager", "components": [ { "class": "MusicAtStart" } ] },)"));
    load("A");
    frames(1);
    // MusicAtStart has made its request and the manager's set-up has run after it. A clip named
    // "menu" here would mean that the set-up replaced the request.
    engine::SoundSource& music = source("A", "Music");
    EXPECT_TRUE(music.isPlaying());
    EXPECT_EQ(music.clip().name, "gameplay");
    EXPECT_FLOAT_EQ(music.volume(), 0.4f);

    // Called again later (a scene event), the set-up leaves the playing music alone.
    managerIn("A")->InitalizeSounds();
    EXPECT_TRUE(music.isPlaying());
    EXPECT_EQ(music.clip().name, "gameplay");
}

TEST_F(SoundManager, EachOperationPlaysItsClipWithItsLoopAndVolume) {
    writeFile("A.scene", soundScene("A"));
    load("A");
    Tamsel_SoundManager& m = *managerIn("A");
    engine::SoundSource& music = source("A", "Music");
    struct Case {
        void (Tamsel_SoundManager::*op)(float);
        float volume;
        const char* clip;
        bool loop;
    };
    // All rows share one source, so the order matters. The second gameplay row repeats the clip at
    // another volume and must still restart it, and the jingles come after looping music to show
    // that the loop is switched off again.
    for (Case c : {Case{&Tamsel_SoundManager::playMainMenuSound, 1, "menu", true},
                   Case{&Tamsel_SoundManager::playGameplaySound, 0.4f, "gameplay", true},
                   Case{&Tamsel_SoundManager::playGameplaySound, 1, "gameplay", true},
                   Case{&Tamsel_SoundManager::playLevelCompleteSound, 1, "complete", false},
                   Case{&Tamsel_SoundManager::playLevelFailSound, 0.7f, "fail", false}}) {
        SCOPED_TRACE(c.clip);
        (m.*c.op)(c.volume);
        EXPECT_TRUE(music.isPlaying());
        // Has to be read before any frame runs, since playback moves the time on.
        EXPECT_EQ(music.time(), 0.0) << "from the start";
        EXPECT_EQ(music.clip().name, c.clip);
        EXPECT_EQ(music.loop(), c.loop);
        EXPECT_FLOAT_EQ(music.volume(), c.volume);
        EXPECT_FALSE(source("A", "Click").loop());
        // Moves the playback on, so that a time of 0 in the next row proves a restart and not a
        // source that never advanced.
        frames(30);
    }
}

TEST_F(SoundManager, AJinglePlaysOnceAndNoMusicFollows) {
    writeFile("A.scene", soundScene("A"));
    load("A");
    Tamsel_SoundManager& m = *managerIn("A");
    m.playGameplaySound(1);
    seconds(1);
    m.playLevelCompleteSound(1);
    // The clip lasts 2 seconds, so after 2.5 it has ended. Had it looped, or had music followed,
    // the source would still be playing.
    seconds(2.5);
    EXPECT_FALSE(source("A", "Music").isPlaying());
    EXPECT_EQ(source("A", "Music").clip().name, "complete");
}

TEST_F(SoundManager, ClicksAndTheInteractionSoundRestartFromTheBeginning) {
    writeFile("A.scene", soundScene("A"));
    load("A");
    Tamsel_SoundManager& m = *managerIn("A");
    engine::SoundSource& click = source("A", "Click");
    m.PlayBtnSound();
    // Six frames are about 0.1 seconds, half of the 0.2 second click, so the second press falls
    // while the first is still sounding.
    frames(6);
    EXPECT_TRUE(click.isPlaying());
    EXPECT_GT(click.time(), 0.0);
    m.PlayBtnSound();
    EXPECT_EQ(click.time(), 0.0);
    EXPECT_EQ(click.clip().name, "click");

    m.PlayIteractSound();
    EXPECT_TRUE(source("A", "Interact").isPlaying());
    EXPECT_EQ(source("A", "Interact").clip().name, "interact");
}

TEST_F(SoundManager, TheListenerVolumeHoldsAcrossScenesAndIsNotStored) {
    writeFile("A.scene", soundScene("A"));
    writeFile("B.scene", soundScene("B"));
    load("A");
    auto& audio = rt->system<engine::AudioSystem>();
    audio.setListenerVolume(0);  // the menu's volume slider at 0
    load("B");
    // Asks for full volume, so an effective gain of 0 can only come from the listener volume set
    // before the load.
    managerIn("B")->playGameplaySound(1);
    EXPECT_EQ(audio.listenerVolume(), 0.0f);
    EXPECT_EQ(source("B", "Music").effectiveGain(), 0.0f);
    EXPECT_TRUE(services->prefs.entries().empty());
}

// The prefab the menu and gameplay scenes place, as it is in the game's scenes folder.
TEST_F(SoundManager, TheScenesPrefabIsCompleteAndReady) {
    std::ifstream in(std::string(SCENES_DIR) + "/prefabs/SoundManager.prefab");
    ASSERT_TRUE(in) << "no SoundManager prefab in " << SCENES_DIR;
    std::stringstream text;
    text << in.rdbuf();
    // Copied into the test's own folder under the same relative path, where the scene below finds
    // it by its prefab name.
    writeFile("prefabs/SoundManager.prefab", text.str());
    writeFile("A.scene", R"({ "scene": "A", "objects": [ { "prefab": "SoundManager" } ] })");
    load("A");
    ASSERT_TRUE(log.lines.empty()) << testing::PrintToString(log.lines);
    Tamsel_SoundManager* m = managerIn("A");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Tamsel_SoundManager::instance.get(), m);
    // Compares whole clips with the prefab's own fields, so the test holds whatever clips the
    // prefab names.
    EXPECT_EQ(source("A", "Music").clip(), m->SoundManager_MainMenuClip);
    EXPECT_EQ(source("A", "Click").clip(), m->SoundManager_BtnSoundClip);
    // The prefab calls one child "Clapping", while the scene built by soundScene calls it "Clap".
    for (const char* effect : {"Interact", "Clapping", "Laugh", "Cry"}) {
        EXPECT_FALSE(source("A", effect).clip().empty()) << effect;
        EXPECT_FALSE(source("A", effect).isPlaying()) << effect;
    }
    // Checks again after a frame, because a source set to play on its own might only begin once
    // the scene runs.
    frames(1);
    for (const char* any : {"Music", "Click", "Interact", "Clapping", "Laugh", "Cry"})
        EXPECT_FALSE(source("A", any).isPlaying()) << any << " plays before anyone asks";
    m->playGameplaySound(0.4f);
    EXPECT_TRUE(source("A", "Music").isPlaying());
}

}  // namespace
