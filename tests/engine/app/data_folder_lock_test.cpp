// One game a data folder: a second game waits for the first, and two games
// started together on one folder never leave a torn store for a reader.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/data_folder_lock.h"
#include "core/file_io.h"

// These tests check the folder lock first inside this process and then across processes. The
// in-process tests call take directly and look at the lock, inUse and why fields of its result.
// The last test spawns two real games on a folder this process already holds, watches their output
// files until both report waiting, then releases the lock and keeps reading prefs.json while they
// run. Each test works in temporary folders of its own.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using engine::DataFolderLock;
using namespace std::chrono_literals;

// The process id in the name keeps test runs going on at the same time apart, and remove_all
// clears what an earlier run left. The folder is not created: the first test hands take a missing
// path and expects a lock.
fs::path freshFolder(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("peekaboo-lock-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    return dir;
}

TEST(DataFolderLock, ASecondTakerWaitsThenSaysWhoHoldsTheFolder) {
    const fs::path dir = freshFolder("wait");
    auto first = DataFolderLock::take(dir, 0ms, {});
    ASSERT_TRUE(first.lock) << first.why;

    std::vector<std::string> told;
    const auto started = std::chrono::steady_clock::now();
    auto second = DataFolderLock::take(dir, 100ms, [&](const std::string& line) { told.push_back(line); });
    EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);
    EXPECT_FALSE(second.lock);
    EXPECT_TRUE(second.inUse);
    ASSERT_EQ(told.size(), 1u);  // once, however long it waits
    // The holder is this same process, so the message must carry our own id; the lock shuts out a
    // second taker even within one process.
    const std::string pid = std::to_string(::getpid());
    EXPECT_NE(told[0].find("in use by another game (process " + pid + ")"), std::string::npos) << told[0];
    EXPECT_NE(second.why.find("--data-dir"), std::string::npos) << second.why;

    first.lock.reset();  // the first game closes
    auto third = DataFolderLock::take(dir, 0ms, {});
    EXPECT_TRUE(third.lock) << third.why;
    fs::remove_all(dir);
}

TEST(DataFolderLock, APlantedSymlinkIsNotFollowed) {
    const fs::path dir = freshFolder("link");
    // The link has to be in place before take runs, so the folder is made here.
    fs::create_directories(dir);
    const fs::path victim = dir / "victim";
    std::ofstream(victim) << "keep me";
    fs::create_symlink(victim, dir / "lock");
    auto taken = DataFolderLock::take(dir, 0ms, {});
    EXPECT_FALSE(taken.lock);
    EXPECT_FALSE(taken.inUse);  // a game may still play, unlocked
    std::string text, why;
    // Opening the link for writing would have changed or emptied the victim, so its old text shows
    // that nothing went through.
    ASSERT_EQ(engine::files::readWhole(victim, 100, text, why), engine::files::ReadResult::Ok);
    EXPECT_EQ(text, "keep me");
    fs::remove_all(dir);
}

// Returns the child's process id, or -1 when the spawn failed. The argv entries point into the
// strings in args, so args must not change once argv is filled.
pid_t startGame(const fs::path& script, const fs::path& dir, const fs::path& out) {
    std::vector<std::string> args = {PEEKABOO_EXE, "--headless", "--script", script.string(), "--data-dir", dir.string(),
                                     "--scenes", PEEKABOO_GAME_SCENES};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in order: descriptor 1 must already be the output file when it is copied
    // onto 2, or errors would go elsewhere.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, PEEKABOO_EXE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

TEST(DataFolderLock, TwoGamesOnOneFolderNeverTearTheStore) {
    const fs::path dir = freshFolder("games");
    const fs::path work = freshFolder("games-work");
    fs::create_directories(work);
    // Each game changes a value every frame, so each frame ends in a save.
    const fs::path script = work / "saves.script";
    {
        // The inner block closes the stream, so the whole script is on disk before a game reads
        // it.
        std::ofstream s(script);
        s << "boot\n";
        for (int i = 1; i <= 1500; ++i) s << "pref int Polled " << i << "\nframes 1\n";
    }
    // Held here first, so both games are sure to meet a held folder, however
    // fast they run; let go once both say they wait.
    auto held = DataFolderLock::take(dir, 0ms, {});
    ASSERT_TRUE(held.lock) << held.why;
    pid_t a = startGame(script, dir, work / "a.txt");
    pid_t b = startGame(script, dir, work / "b.txt");
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    auto said = [&](const char* out) {
        std::string text, why;
        engine::files::readWhole(work / out, 1 << 22, text, why);
        return text.find("is in use by another game (process " + std::to_string(::getpid()) + "); waiting") !=
               std::string::npos;
    };
    // Gives up after 20 seconds; the check below then fails, but the lock is still released so the
    // games can go on.
    for (auto until = std::chrono::steady_clock::now() + 20s;
         !(said("a.txt") && said("b.txt")) && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(said("a.txt") && said("b.txt"));
    held.lock.reset();

    int reads = 0, running = 2, statusA = -1, statusB = -1;
    while (running > 0) {
        std::string text, why;
        // A read that is not Ok is passed over, as when no save has happened yet.
        if (engine::files::readWhole(dir / "prefs.json", 1 << 20, text, why) == engine::files::ReadResult::Ok) {
            ++reads;
            // With exceptions off, broken JSON comes back as a discarded value, which the next
            // line reports with the text.
            auto doc = nlohmann::json::parse(text, nullptr, false);
            ASSERT_FALSE(doc.is_discarded()) << "a torn store after " << reads << " reads:\n" << text;
            ASSERT_TRUE(doc.is_object() && doc.contains("ints")) << text;
        }
        // The pairs hold pointers, so a game that has ended gets its id set to -1 and is not
        // waited for again. WNOHANG returns at once while a game still runs, which keeps the reads
        // going.
        for (auto [pid, status] : {std::pair{&a, &statusA}, std::pair{&b, &statusB}}) {
            if (*pid > 0 && ::waitpid(*pid, status, WNOHANG) == *pid) {
                *pid = -1;
                --running;
            }
        }
    }
    EXPECT_TRUE(WIFEXITED(statusA) && WEXITSTATUS(statusA) == 0);
    EXPECT_TRUE(WIFEXITED(statusB) && WEXITSTATUS(statusB) == 0);
    // Without one good read the loop would have proved nothing about torn files.
    EXPECT_GT(reads, 0);
    RecordProperty("store_reads", reads);
    std::string text, why;
    ASSERT_EQ(engine::files::readWhole(dir / "prefs.json", 1 << 20, text, why), engine::files::ReadResult::Ok);
    // Both scripts end on 1500, so the result is the same whichever game saved last.
    EXPECT_EQ(nlohmann::json::parse(text)["ints"]["Polled"], 1500);
    fs::remove_all(dir);
    fs::remove_all(work);
}

}  // namespace
