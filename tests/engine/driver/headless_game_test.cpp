// The headless game a tool drives from code: lines run as the driver runs a
// script's, answers and log lines reach the output, and a refused or
// malformed line throws the driver's own reason.
#include "engine/driver/headless_game.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "engine/object.h"
#include "engine/pref_store.h"
#include "engine/runtime.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own game on a scene directory written just for it. Pressing Go deactivates
// Target, which gives the tests a visible effect to check.
class HeadlessGameTest : public ::testing::Test {
protected:
    HeadlessGameTest() : root_(fs::path(::testing::TempDir()) / ("headless-game-" + std::to_string(::getpid()))) {
        fs::create_directories(root_ / "scenes");
        // The stream is a temporary, closed at the end of this statement, so the scene is complete
        // on disk before the game is built. The directory has to exist first, since the stream
        // would not create it.
        std::ofstream(root_ / "scenes" / "Tiny.scene") << R"({ "scene": "Tiny", "objects": [
            { "name": "Target" },
            { "name": "Go", "components": [ { "class": "Button",
                "onClick": [ { "on": "Target", "call": "Object.SetActive", "arg": false } ] } ] } ] })";
        out_ = std::tmpfile();
        engine::HeadlessGameOptions options;
        options.dataDir = root_ / "data";
        options.sceneDir = root_ / "scenes";
        options.firstScene = "Tiny";
        game_ = std::make_unique<engine::HeadlessGame>(options, out_);
    }
    ~HeadlessGameTest() override {
        // The game holds the output stream, so it must go before the stream is closed.
        game_.reset();
        std::fclose(out_);
        // The error_code overload keeps a failed clean-up from throwing out of a destructor, which
        // would end the test program.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Returns everything written so far, not just what is new since the last call.
    std::string output() {
        std::fflush(out_);
        std::rewind(out_);
        std::string text;
        char buf[256];
        while (std::fgets(buf, sizeof buf, out_)) text += buf;
        return text;
    }

    // The reason a refused line gives.
    std::string refusal(const std::string& line) {
        // Only runtime_error and its subclasses count as a refusal; another exception escapes and
        // fails the test.
        try {
            game_->command(line);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "(no error)";
    }

    fs::path root_;
    std::FILE* out_ = nullptr;
    std::unique_ptr<engine::HeadlessGame> game_;
};

TEST_F(HeadlessGameTest, RunsLinesAsTheDriverDoes) {
    game_->command("boot");
    game_->command("frames 1");
    game_->command("# a comment, and an empty line, do nothing");
    game_->command("");
    engine::Runtime& rt = game_->runtime();
    ASSERT_NE(rt.activeScene(), nullptr);
    EXPECT_EQ(rt.activeScene()->name(), "Tiny");
    EXPECT_TRUE(rt.find("Tiny/Target")->activeSelf());
    game_->command("press Tiny/Go");
    EXPECT_FALSE(rt.find("Tiny/Target")->activeSelf());
    // One step of time for the one frames line: boot, the comment, the empty line and the press
    // add none.
    EXPECT_NEAR(rt.realTime(), engine::HeadlessGame::step(), 1e-9);

    // The value is set from code and printed by a command, so both must reach the same store.
    game_->prefs().setInt("Counted", 3);
    game_->command("prefs");
    EXPECT_NE(output().find("# pref Counted=3\n"), std::string::npos) << output();
}

TEST_F(HeadlessGameTest, ARefusedOrMalformedLineThrowsTheDriversReason) {
    EXPECT_EQ(refusal("frames 1"), "the game has not booted yet (add a boot line first)");
    game_->command("boot");
    EXPECT_EQ(refusal("press Tiny/Nowhere"), "no object at Tiny/Nowhere");
    // A parse error names no script line: the tool has none.
    EXPECT_EQ(refusal("frobnicate"), "unknown command \"frobnicate\"");
    // Searching back from position 0 can match only at the very start, so this tests a prefix and
    // leaves the rest of the message open.
    EXPECT_EQ(refusal("stick 2 0").rfind("stick takes X and Y", 0), 0u);
}

}  // namespace
