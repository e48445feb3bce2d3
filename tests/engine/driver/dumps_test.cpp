// The dump commands: how a count path matches, the lines the parser refuses,
// and the errors a run of inspect and count stops with on the real game.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "driver/driver.h"
#include "driver/state_dump.h"
#include "driver/script.h"
#include "support/test_runtime.h"

namespace driver = engine::driver;

namespace {

// The tree has two active places of one name, an inactive sibling, and a second root that is
// inactive as a whole, so a wrong match at any depth changes a count.
class CountTest : public test::RuntimeTest {
protected:
    void SetUp() override {
        writeFile("Main.scene", R"({ "objects": [
          { "name": "Level", "children": [
            { "name": "Places", "children": [
              { "name": "Place", "children": [ { "name": "Door" } ] },
              { "name": "Place", "children": [ { "name": "Door" } ] },
              { "name": "Shed", "active": false, "children": [ { "name": "Door" } ] } ] } ] },
          { "name": "Hidden", "active": false, "children": [ { "name": "Places", "children": [ { "name": "Place" } ] } ] }
        ] })");
        load("Main");
    }
};

TEST_F(CountTest, AStarIsAnyOneNameAndEveryActiveMatchCounts) {
    const std::pair<const char*, std::size_t> cases[] = {
        {"Main/Level/Places/*", 2},       // the inactive shed is left out
        {"Main/Level/Places/Place", 2},   // two of one name both count
        {"Main/*/Places/*", 2},           // the hidden tree's place is not active
        {"Main/Level/Places/*/Door", 2},  // the shed's door is inactive with it
        {"*/Level", 1},                   // the scene's name may be a star too
        {"Main/*/*/*/*", 2},
        {"Main/Level/*", 1},
        {"Main/Nowhere/*", 0},
        {"Main/Level/Places/Place/Door/Knob", 0},
    };
    for (const auto& [pattern, n] : cases) EXPECT_EQ(driver::countMatching(*rt, pattern), n) << pattern;
    // No frame runs between the destroy and the next count, so a destroyed object has to drop out
    // at once: 2 becomes 1.
    rt->destroy(find("Main/Level/Places/Place"));
    EXPECT_EQ(driver::countMatching(*rt, "Main/Level/Places/*"), 1u);
}

TEST_F(CountTest, ASceneThatIsNotLoadedIsAnError) {
    try {
        // Unlike an unmatched object name, a written scene name that is not loaded throws, so a
        // mistyped scene cannot pass for a count of 0. The message also lists Persistent, which
        // the fixture never loads itself.
        driver::countMatching(*rt, "GamePlay/Level0/*");
        FAIL() << "no error";
    } catch (const driver::DriverError& e) {
        EXPECT_STREQ(e.what(), "no loaded scene GamePlay (loaded: Main, Persistent)");
    }
}

TEST(DumpParseTest, MalformedDumpLinesAreRefusedWithTheirLine) {
    // The messages are matched as substrings. Some rows give the whole text with its line number,
    // others only the part that differs.
    const std::pair<const char*, const char*> cases[] = {
        {"inspect", "line 1: usage: inspect PATH [COMPONENT[.FIELD]]"},
        {"inspect A/B C D", "line 1: usage: inspect PATH [COMPONENT[.FIELD]]"},
        {"inspect A/B .fill", "line 1: inspect names COMPONENT or COMPONENT.FIELD after the path, found \".fill\""},
        {"inspect A/B FillImage.", "found \"FillImage.\""},
        {"inspect A/B FillImage.fill.x", "found \"FillImage.fill.x\""},
        {"sounds now", "line 1: usage: sounds"},
        {"count", "line 1: usage: count PATH"},
        {"count Main", "line 1: count takes SCENE/NAME/..., found \"Main\""},
        {"count Main//Place", "count takes SCENE/NAME/..., each name written or *, found \"Main//Place\""},
        {"count Main/Places/", "found \"Main/Places/\""},
        {"count Main/Place*", "a * in a count path stands for a whole name, found \"Place*\""},
    };
    for (const auto& [line, message] : cases) {
        try {
            driver::parseScript(line);
            // ADD_FAILURE lets the loop go on to the remaining rows, where FAIL would leave the
            // test at the first line wrongly accepted.
            ADD_FAILURE() << line << ": parsed";
        } catch (const driver::ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << line << ": " << e.what();
        }
    }
    // The accepted forms, for contrast: a field after the dot, stars for whole names including the
    // scene, and a command with no arguments.
    auto ok = driver::parseScript("inspect Splash/Splash Tamsel_Splash.waitTime\ncount */Canvas/*\nsounds");
    ASSERT_EQ(ok.size(), 3u);
    // The parser splits COMPONENT.FIELD at the dot: the component goes to text2 and the field
    // becomes the only entry in words.
    EXPECT_EQ(ok[0].text2, "Tamsel_Splash");
    ASSERT_EQ(ok[0].words.size(), 1u);
    EXPECT_EQ(ok[0].words[0], "waitTime");
}

// The run's output for a script on the game's own scenes.
std::string runOnGame(const std::string& script, int& status) {
    driver::DriverOptions options;
    // The process id keeps test processes running at the same time out of each other's data
    // directory.
    options.dataDir = std::filesystem::temp_directory_path() / ("dumps-test-" + std::to_string(::getpid()));
    options.sceneDir = PEEKABOO_GAME_SCENES;
    options.firstScene = "Splash";
    // Clears whatever an earlier run under the same process id left behind, so each script starts
    // with no saved data.
    std::filesystem::remove_all(options.dataDir);
    std::FILE* out = std::tmpfile();
    {
        // The inner scope destroys the driver before the output is read and before its data
        // directory is removed, so anything it writes while shutting down is still captured.
        driver::Driver d(options, out);
        status = d.run(driver::parseScript(script));
    }
    std::string text;
    // Besides going back to the start, this is the repositioning that C requires between writing
    // to a stream and reading from it.
    std::rewind(out);
    // The character is kept in an int so that EOF stays distinct from every byte value.
    for (int ch; (ch = std::fgetc(out)) != EOF;) text += static_cast<char>(ch);
    std::fclose(out);
    std::filesystem::remove_all(options.dataDir);
    return text;
}

TEST(DumpRunTest, WrongNamesStopTheRunWithAClearError) {
    // A class name the engine doesn't know and a known component missing from this object get
    // different messages, and names are case-sensitive: Fillimage is unknown although FillImage
    // exists. Rows listing fields stop early, so only the first few names and their order are
    // fixed here.
    const std::pair<const char*, const char*> cases[] = {
        {"inspect Splash/Canvas/LoadingBar/Fill FillImage.fil",
         "# error: script line 4: FillImage has no field fil (its fields: enabled, color, sprite, icon, "},
        {"inspect Splash/Canvas/LoadingBar/Fill Fillimage",
         "# error: script line 4: unknown component Fillimage\n"},
        {"inspect Splash/Canvas/LoadingBar/Fill Button.color",
         "# error: script line 4: Splash/Canvas/LoadingBar/Fill has no Button (its components: RectLayout, "
         "FillImage)\n"},
        {"inspect Splash/Canvas/LoadingBar/Fill Object",
         "# error: script line 4: unknown component Object\n"},
        {"inspect Splash/Canvas/LoadingBar Image.fill",  // a plain image has no fill
         "# error: script line 4: Image has no field fill (its fields: enabled, color, "},
        {"inspect Splash/Canvas/Nowhere", "# error: script line 4: no object at Splash/Canvas/Nowhere\n"},
        {"count MainMenu/*", "# error: script line 4: no loaded scene MainMenu (loaded: Splash, Persistent)\n"},
    };
    for (const auto& [line, error] : cases) {
        int status = 0;
        std::string out = runOnGame(std::string("network offline\nboot\nframes 1\n") + line + "\n", status);
        EXPECT_EQ(status, 1) << line;
        EXPECT_NE(out.find(error), std::string::npos) << line << "\n" << out;
    }
    // Before boot there is nothing to look at.
    int status = 0;
    EXPECT_NE(runOnGame("sounds\n", status).find("# error: script line 1: the game has not booted yet"),
              std::string::npos);
}

}  // namespace
