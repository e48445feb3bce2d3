#include "engine/pref_store.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

std::vector<fs::path> corruptFiles(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// prefs.json.corrupt-yyyymmddThhmmss, with -n when that name was taken.
bool isSetAsideName(const std::string& name) {
    const std::string prefix = "prefs.json.corrupt-";
    if (name.rfind(prefix, 0) != 0) return false;
    std::string rest = name.substr(prefix.size());
    auto digits = [](const std::string& s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (rest.size() < 15 || !digits(rest.substr(0, 8)) || rest[8] != 'T' || !digits(rest.substr(9, 6))) return false;
    rest = rest.substr(15);
    return rest.empty() || (rest[0] == '-' && digits(rest.substr(1)));
}

bool sameBits(const PrefStore::Value& a, const PrefStore::Value& b) {
    if (a.index() != b.index()) return false;
    if (std::holds_alternative<int>(a)) return std::get<int>(a) == std::get<int>(b);
    return std::bit_cast<std::uint32_t>(std::get<float>(a)) == std::bit_cast<std::uint32_t>(std::get<float>(b));
}

// Each test gets its own data folder and sees every log line written meanwhile.
class PrefStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pref_store_test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        file_ = dir_ / "prefs.json";
        sink_ = log::addSink([this](LogLevel level, std::string_view text) {
            lines_.push_back({level, std::string(text)});
            lineThreads_.insert(std::this_thread::get_id());
        });
    }
    void TearDown() override {
        log::removeSink(sink_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::vector<std::string> linesAt(LogLevel level) const {
        std::vector<std::string> out;
        for (const auto& [l, text] : lines_)
            if (l == level) out.push_back(text);
        return out;
    }
    std::vector<std::string> errors() const { return linesAt(LogLevel::Error); }

    fs::path dir_;
    fs::path file_;
    int sink_ = 0;
    std::vector<std::pair<LogLevel, std::string>> lines_;
    std::set<std::thread::id> lineThreads_;  // the sinks are not thread-safe: the test's only
};

TEST_F(PrefStoreTest, ValuesAndTypesSurviveReopenBitForBit) {
    std::map<std::string, PrefStore::Value> expected = {
        {"TotalCoins", 120},
        {"totalcoins", -7},  // keys are case-sensitive
        {"min", std::numeric_limits<int>::min()},
        {"max", std::numeric_limits<int>::max()},
        {"zero", 0},
        {"gunsFiller", 1.0f},  // a whole float stays a float
        {"negZero", -0.0f},
        {"tenth", 0.1f},
        {"denorm", std::numeric_limits<float>::denorm_min()},
        {"fmax", std::numeric_limits<float>::max()},
        {"flow", std::numeric_limits<float>::lowest()},
        {"inf", std::numeric_limits<float>::infinity()},
        {"-inf", -std::numeric_limits<float>::infinity()},
        {"nan", std::numeric_limits<float>::quiet_NaN()},
        {"", 3},
        {"quote\"back\\slash\nnewline", 4},
        {"\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87", 5},  // UTF-8 text
    };
    std::mt19937 rng(1234);
    for (int i = 0; i < 500; ++i) {
        float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
        if (!std::isnan(f)) expected.emplace("r" + std::to_string(i), f);
    }
    {
        PrefStore store(file_);
        for (const auto& [key, value] : expected) {
            if (std::holds_alternative<int>(value)) store.setInt(key, std::get<int>(value));
            else store.setFloat(key, std::get<float>(value));
        }
        store.save();
        EXPECT_FALSE(store.dirty());
    }
    PrefStore reopened(file_);
    ASSERT_EQ(reopened.entries().size(), expected.size());
    for (const auto& [key, value] : expected) {
        auto it = reopened.entries().find(key);
        ASSERT_NE(it, reopened.entries().end()) << key;
        EXPECT_TRUE(sameBits(it->second, value)) << key;
    }
    EXPECT_FALSE(reopened.dirty());
    EXPECT_TRUE(errors().empty());
    // The last good copy holds the same store.
    EXPECT_EQ(readFile(dir_ / "prefs.json.bak"), readFile(file_));
}

TEST_F(PrefStoreTest, MissingKeysAndOtherTypeReadAsFallback) {
    PrefStore store;  // in memory
    EXPECT_EQ(store.getInt("TotalCoins"), 0);
    EXPECT_EQ(store.getFloat("gunsFiller"), 0.0f);
    EXPECT_EQ(store.getInt("MY_REWARD_KEY", 9), 9);
    EXPECT_FALSE(store.hasKey("TotalCoins"));

    store.setInt("TotalCoins", 50);
    store.setFloat("gunsFiller", 0.5f);
    EXPECT_EQ(store.getInt("TotalCoins"), 50);  // seen at once, before any save
    EXPECT_EQ(store.getInt("totalCoins"), 0);
    EXPECT_EQ(store.getFloat("TotalCoins", -1.0f), -1.0f);
    EXPECT_EQ(store.getInt("gunsFiller", -1), -1);
    EXPECT_TRUE(store.hasKey("gunsFiller"));

    store.setFloat("TotalCoins", 2.5f);  // the other type replaces the key
    EXPECT_EQ(store.getInt("TotalCoins"), 0);
    EXPECT_EQ(store.getFloat("TotalCoins"), 2.5f);

    store.deleteKey("TotalCoins");
    EXPECT_FALSE(store.hasKey("TotalCoins"));
    store.deleteAll();
    EXPECT_TRUE(store.entries().empty());
}

TEST_F(PrefStoreTest, SaveWritesOnlyWhenSomethingChanged) {
    PrefStore store(file_);
    EXPECT_FALSE(store.dirty());
    store.save();
    EXPECT_FALSE(fs::exists(file_)) << "a clean store has nothing to write";

    store.setInt("a", 1);
    store.setFloat("nan", std::numeric_limits<float>::quiet_NaN());
    store.setFloat("z", 0.0f);
    EXPECT_TRUE(store.dirty());
    EXPECT_FALSE(fs::exists(file_)) << "writes wait for save";
    store.save();
    EXPECT_FALSE(store.dirty());
    store.flush();
    ASSERT_TRUE(fs::exists(file_));

    // Writing what is already there is no change, NaN included.
    store.setInt("a", 1);
    store.setFloat("nan", std::numeric_limits<float>::quiet_NaN());
    store.deleteKey("never-set");
    EXPECT_FALSE(store.dirty());
    fs::remove(file_);
    store.save();
    store.flush();
    EXPECT_FALSE(fs::exists(file_)) << "save of a clean store touched the disk";

    store.setFloat("z", -0.0f);  // a different float, though it compares equal
    EXPECT_TRUE(store.dirty());
    store.save();
    store.flush();
    EXPECT_TRUE(std::signbit(PrefStore(file_).getFloat("z")));

    store.deleteAll();
    EXPECT_TRUE(store.dirty());
    store.save();
    store.flush();
    EXPECT_TRUE(PrefStore(file_).entries().empty());
    store.deleteAll();
    EXPECT_FALSE(store.dirty());

    PrefStore memory;
    memory.setInt("a", 1);
    memory.save();
    EXPECT_FALSE(memory.dirty());
    EXPECT_TRUE(errors().empty());
}

TEST_F(PrefStoreTest, CreatesMissingDataFolder) {
    fs::path nested = dir_ / "a" / "b" / "prefs.json";
    PrefStore store(nested);
    EXPECT_TRUE(fs::is_directory(nested.parent_path()));
    store.setInt("k", 3);
    store.save();
    store.flush();
    EXPECT_EQ(PrefStore(nested).getInt("k"), 3);
    EXPECT_TRUE(errors().empty());
}

TEST_F(PrefStoreTest, KeyThatIsNotUtf8IsRefused) {
    PrefStore store(file_);
    store.setInt("bad\xff", 1);
    EXPECT_FALSE(store.hasKey("bad\xff"));
    EXPECT_FALSE(store.dirty());
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("bad\\xff"), std::string::npos) << errors()[0];
    store.setInt("good", 2);
    store.save();
    store.flush();
    EXPECT_EQ(PrefStore(file_).getInt("good"), 2);
}

struct CorruptCase {
    const char* name;
    std::string content;
    const char* reason;  // a piece of the logged explanation
};

std::string truncatedStore() {
    std::string full = R"({"ints": {"TotalCoins": 120, "TotalLevelUnlocked": 3}, "floats": {"gunsFiller": 0.5}})";
    return full.substr(0, full.size() / 2);
}

const std::vector<CorruptCase>& corruptCases() {
    static const std::vector<CorruptCase> cases = {
        {"garbage", "this is not json", "parse error"},
        {"truncated", truncatedStore(), "parse error"},
        {"empty", "", "empty"},
        {"notObject", "[1, 2]", "top level"},
        {"intsNotObject", R"({"ints": [1]})", "\"ints\" is not an object"},
        {"intAsString", R"({"ints": {"TotalCoins": "12"}})", "int \"TotalCoins\""},
        {"intFraction", R"({"ints": {"TotalCoins": 1.5}})", "int \"TotalCoins\""},
        {"intTooBig", R"({"ints": {"TotalCoins": 2147483648}})", "int \"TotalCoins\""},
        {"intNull", R"({"ints": {"TotalCoins": null}})", "int \"TotalCoins\""},
        {"floatAsWord", R"({"floats": {"gunsFiller": "half"}})", "float \"gunsFiller\""},
        {"floatTooBig", R"({"floats": {"gunsFiller": 1e300}})", "float \"gunsFiller\""},
        {"bothTypes", R"({"ints": {"k": 1}, "floats": {"k": 1.0}})", "both an int and a float"},
        {"notUtf8", "{\"ints\": {\"k\xff\": 1}}", "parse error"},
    };
    return cases;
}

// The faulty file is kept aside byte for byte, one error line says what and
// where, and the last good copy fills the store when there is one.
TEST_F(PrefStoreTest, UnreadableFileIsSetAsideAndLastGoodCopyUsed) {
    for (bool withBackup : {false, true}) {
        for (const auto& c : corruptCases()) {
            SCOPED_TRACE(std::string(c.name) + (withBackup ? " with last good copy" : " alone"));
            for (const auto& e : fs::directory_iterator(dir_)) fs::remove(e.path());
            lines_.clear();
            if (withBackup) {
                PrefStore good(file_);
                good.setInt("TotalCoins", 77);
                good.setFloat("gunsFiller", 0.5f);
                good.save();
            }
            writeFile(file_, c.content);

            PrefStore store(file_);

            auto aside = corruptFiles(dir_);
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_TRUE(isSetAsideName(aside[0].filename().string())) << aside[0];
            EXPECT_EQ(readFile(aside[0]), c.content);
            EXPECT_FALSE(fs::exists(file_));
            ASSERT_EQ(errors().size(), 1u);
            const std::string line = errors()[0];
            EXPECT_NE(line.find(file_.string()), std::string::npos) << line;
            EXPECT_NE(line.find(aside[0].filename().string()), std::string::npos) << line;
            EXPECT_NE(line.find(c.reason), std::string::npos) << line;

            if (withBackup) {
                EXPECT_EQ(store.getInt("TotalCoins"), 77);
                EXPECT_EQ(store.getFloat("gunsFiller"), 0.5f);
                EXPECT_NE(line.find("prefs.json.bak"), std::string::npos) << line;
                // The recovered store goes back under the proper name on the next save.
                EXPECT_TRUE(store.dirty());
                store.save();
                store.flush();
                lines_.clear();
                EXPECT_EQ(PrefStore(file_).getInt("TotalCoins"), 77);
                EXPECT_TRUE(errors().empty());
            } else {
                EXPECT_TRUE(store.entries().empty());
                EXPECT_FALSE(store.dirty());
            }
        }
    }
}

TEST_F(PrefStoreTest, TheLastGoodCopyIsTheStoreBeforeTheLatestSave) {
    PrefStore store(file_);
    for (int coins : {100, 250, 400}) {
        store.setInt("TotalCoins", coins);
        store.save();
        store.flush();
    }
    EXPECT_EQ(PrefStore(file_).getInt("TotalCoins"), 400);
    EXPECT_EQ(PrefStore(dir_ / "prefs.json.bak").getInt("TotalCoins"), 250);
    // A file of its own: spoiling the store in place leaves the copy whole.
    writeFile(file_, "{\"ints\": {\"TotalCoins\": ");
    lines_.clear();
    PrefStore reopened(file_);
    EXPECT_EQ(reopened.getInt("TotalCoins"), 250);
    ASSERT_EQ(errors().size(), 1u);
    // The next saves start the chain again from the restored store.
    reopened.save();
    reopened.flush();
    reopened.setInt("TotalCoins", 500);
    reopened.save();
    reopened.flush();
    EXPECT_EQ(PrefStore(file_).getInt("TotalCoins"), 500);
    EXPECT_EQ(PrefStore(dir_ / "prefs.json.bak").getInt("TotalCoins"), 250);
}

TEST_F(PrefStoreTest, UnreadableLastGoodCopyIsSetAsideToo) {
    writeFile(file_, "{");
    writeFile(dir_ / "prefs.json.bak", "{\"ints\": 5}");
    PrefStore store(file_);
    EXPECT_TRUE(store.entries().empty());
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("last good copy prefs.json.bak cannot be read"), std::string::npos) << errors()[0];
    auto aside = corruptFiles(dir_);
    ASSERT_EQ(aside.size(), 2u);
    EXPECT_EQ(readFile(aside[0]), "{\"ints\": 5}");  // prefs.json.bak.corrupt-...
    EXPECT_EQ(readFile(aside[1]), "{");
}

TEST_F(PrefStoreTest, RepeatedCorruptionKeepsEveryFile) {
    // Within the same second the set-aside names need a counter.
    std::set<std::string> contents;
    for (int i = 0; i < 3; ++i) {
        std::string text = "broken " + std::to_string(i);
        writeFile(file_, text);
        PrefStore store(file_);
        contents.insert(text);
    }
    std::set<std::string> kept;
    for (const auto& p : corruptFiles(dir_)) kept.insert(readFile(p));
    EXPECT_EQ(kept, contents);
}

TEST_F(PrefStoreTest, FailedSaveKeepsValuesAndRetries) {
    {
        PrefStore store(file_);
        store.setInt("TotalCoins", 10);
        store.save();
    }
    const std::string before = readFile(file_);
    // A folder where the temporary file goes makes every write fail, even as root.
    fs::create_directory(dir_ / "prefs.json.tmp");

    PrefStore store(file_);
    store.setInt("TotalCoins", 20);
    for (int frame = 0; frame < 5; ++frame) {
        store.save();
        store.flush();
    }
    EXPECT_TRUE(store.dirty());
    EXPECT_EQ(store.getInt("TotalCoins"), 20);
    EXPECT_EQ(readFile(file_), before);
    ASSERT_EQ(errors().size(), 1u) << "a retry every frame logs the failure once";
    EXPECT_NE(errors()[0].find(file_.string()), std::string::npos) << errors()[0];
    EXPECT_NE(errors()[0].find("prefs.json.tmp"), std::string::npos) << errors()[0];

    fs::remove(dir_ / "prefs.json.tmp");
    store.save();
    store.flush();
    EXPECT_FALSE(store.dirty());
    EXPECT_EQ(PrefStore(file_).getInt("TotalCoins"), 20);
    EXPECT_EQ(errors().size(), 1u);
    ASSERT_FALSE(linesAt(LogLevel::Info).empty());
    EXPECT_NE(linesAt(LogLevel::Info).back().find("works again"), std::string::npos);
}

TEST_F(PrefStoreTest, DataFolderThatCannotExistKeepsStoreInMemory) {
    writeFile(dir_ / "file", "x");
    fs::path impossible = dir_ / "file" / "data" / "prefs.json";
    PrefStore store(impossible);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("cannot create data folder"), std::string::npos) << errors()[0];
    store.setInt("k", 1);
    store.save();
    store.flush();
    store.save();
    store.flush();
    EXPECT_TRUE(store.dirty());
    EXPECT_EQ(store.getInt("k"), 1);
    EXPECT_EQ(errors().size(), 2u);
}

TEST_F(PrefStoreTest, ReadOnlyFolderFailsCleanly) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    {
        PrefStore store(file_);
        store.setInt("k", 1);
        store.save();
    }
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    PrefStore store(file_);
    store.setInt("k", 2);
    store.save();
    store.flush();
    fs::permissions(dir_, fs::perms::owner_all);
    EXPECT_TRUE(store.dirty());
    EXPECT_EQ(errors().size(), 1u);
    EXPECT_EQ(PrefStore(file_).getInt("k"), 1);
}

// A full disk: the write itself fails part way. Run in a child so the file
// size limit stays there.
TEST_F(PrefStoreTest, DiskFullKeepsOldFileAndValues) {
    {
        PrefStore store(file_);
        store.setInt("k", 1);
        store.save();
    }
    const std::string before = readFile(file_);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        int errorLines = 0;
        log::addSink([&](LogLevel level, std::string_view) { errorLines += level == LogLevel::Error; });
        PrefStore store(file_);
        for (int i = 0; i < 40; ++i) store.setInt("key" + std::to_string(i), i);
        store.save();
        store.flush();
        int status = 0;
        if (!store.dirty()) status |= 1;
        if (store.getInt("key39") != 39) status |= 2;
        if (errorLines != 1) status |= 4;
        if (fs::exists(dir_ / "prefs.json.tmp")) status |= 8;
        _exit(status);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 not dirty, 2 value lost, 4 error line count, 8 temporary file left";
    EXPECT_EQ(readFile(file_), before);
}

// Saves come faster than the disk takes them; the writer may skip the stale
// ones but the newest store always lands, whether the game flushes or just
// ends, and the last good copy is a whole store, never a newer one.
TEST_F(PrefStoreTest, ManySavesInARowEndWithTheLastValuesOnDisk) {
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "ended by destruction" : "ended by flush");
        for (const auto& e : fs::directory_iterator(dir_)) fs::remove(e.path());
        {
            PrefStore store(file_);
            for (int gen = 1; gen <= 300; ++gen) {
                store.setInt("TotalCoins", gen);
                store.setFloat("gunsFiller", static_cast<float>(gen) + 0.5f);
                if (gen % 7 == 0) store.setInt("gen" + std::to_string(gen), gen);
                store.save();
            }
            if (!destroy) {
                store.flush();
                EXPECT_FALSE(store.dirty());
            }
        }
        PrefStore onDisk(file_);
        EXPECT_EQ(onDisk.getInt("TotalCoins"), 300);
        EXPECT_EQ(onDisk.getFloat("gunsFiller"), 300.5f);
        EXPECT_EQ(onDisk.entries().size(), 2u + 300 / 7);
        PrefStore backup(dir_ / "prefs.json.bak");
        int backupGen = backup.getInt("TotalCoins");
        // The very first write keeps its own copy, which may already be the last.
        EXPECT_GE(backupGen, 1);
        EXPECT_LE(backupGen, 300);
        EXPECT_EQ(backup.getFloat("gunsFiller"), static_cast<float>(backupGen) + 0.5f);
        EXPECT_FALSE(fs::exists(dir_ / "prefs.json.tmp"));
    }
    EXPECT_TRUE(errors().empty());
}

// The data folder replaced by a file fails every write, even as root.
TEST_F(PrefStoreTest, FailedWriteIsReportedOnTheGameThreadAndRetriedOnceFixed) {
    const fs::path data = dir_ / "data";
    const fs::path file = data / "prefs.json";
    PrefStore store(file);
    store.setInt("TotalCoins", 10);
    store.save();
    store.flush();
    fs::remove_all(data);
    writeFile(data, "not a folder");

    store.setInt("TotalCoins", 20);
    store.save();
    // The frame loop saves only when dirty(): the failure must make it so by
    // itself, without a flush. Bounded, in case it never does.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!store.dirty() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(store.dirty()) << "a failed write never asked for a retry";
    EXPECT_TRUE(errors().empty()) << "reported before the game thread looked";
    for (int frame = 0; frame < 5; ++frame) {
        if (store.dirty()) store.save();
        store.flush();
    }
    EXPECT_TRUE(store.dirty());
    EXPECT_EQ(store.getInt("TotalCoins"), 20);
    ASSERT_EQ(errors().size(), 1u) << "a retry every frame logs the failure once";
    EXPECT_NE(errors()[0].find("cannot create data folder"), std::string::npos) << errors()[0];

    fs::remove(data);
    fs::create_directory(data);
    store.save();
    store.flush();
    EXPECT_FALSE(store.dirty());
    EXPECT_EQ(PrefStore(file).getInt("TotalCoins"), 20);
    EXPECT_EQ(errors().size(), 1u);
    ASSERT_FALSE(linesAt(LogLevel::Info).empty());
    EXPECT_NE(linesAt(LogLevel::Info).back().find("works again"), std::string::npos);
    EXPECT_EQ(lineThreads_, std::set<std::thread::id>{std::this_thread::get_id()});
}

std::size_t threadCount() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/task")) ++n;
    return n;
}

TEST_F(PrefStoreTest, OnlyAStoreThatWritesHasAThreadAndItEndsWithTheStore) {
    const std::size_t before = threadCount();
    {
        PrefStore store(file_);
        store.setInt("k", 1);
        store.flush();
        EXPECT_EQ(threadCount(), before) << "reads, writes in memory and flushes need no thread";
        store.save();
        EXPECT_EQ(threadCount(), before + 1);
        PrefStore memory;
        memory.setInt("k", 1);
        memory.save();
        EXPECT_EQ(threadCount(), before + 1);
    }
    EXPECT_EQ(threadCount(), before);
}

constexpr int kIntKeys = 20;
constexpr int kFloatKeys = 10;

// Writes generation after generation until killed: in each one every int key
// holds the generation number and every float key that number plus a half.
// No flush: the writer thread is on the disk all the time, taking the newest.
[[noreturn]] void writeGenerationsForever(const fs::path& file) {
    PrefStore store(file);
    for (int gen = store.getInt("i0") + 1;; ++gen) {
        for (int k = 0; k < kIntKeys; ++k) store.setInt("i" + std::to_string(k), gen);
        for (int k = 0; k < kFloatKeys; ++k) store.setFloat("f" + std::to_string(k), static_cast<float>(gen) + 0.5f);
        store.save();
    }
}

// Returns the generation the store holds, or -1 when it is not a whole one.
int generationOf(const PrefStore& store) {
    if (store.entries().empty()) return 0;
    if (store.entries().size() != kIntKeys + kFloatKeys) return -1;
    int gen = store.getInt("i0");
    for (int k = 0; k < kIntKeys; ++k)
        if (store.getInt("i" + std::to_string(k), -1) != gen) return -1;
    for (int k = 0; k < kFloatKeys; ++k)
        if (store.getFloat("f" + std::to_string(k)) != static_cast<float>(gen) + 0.5f) return -1;
    return gen;
}

TEST_F(PrefStoreTest, KilledWriterLeavesAWholeGeneration) {
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> delayUs(0, 6000);
    int last = 0;
    int advanced = 0;
    for (int trial = 0; trial < 80; ++trial) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) writeGenerationsForever(file_);
        // Let the writer get past the last generation seen (slow builds, such as
        // the sanitizer one, save far fewer times a millisecond), then strike at
        // a random moment among its saves.
        for (int polls = 0; polls < 4000; ++polls) {
            if (generationOf(PrefStore(file_)) > last) break;
            usleep(500);
        }
        usleep(static_cast<useconds_t>(delayUs(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);

        SCOPED_TRACE("trial " + std::to_string(trial));
        PrefStore store(file_);
        int gen = generationOf(store);
        ASSERT_GE(gen, last) << "torn or older store";
        PrefStore backup(dir_ / "prefs.json.bak");
        int backupGen = generationOf(backup);
        // A kill between the file and its spare copy leaves the copy behind,
        // possibly by several generations, but never torn.
        EXPECT_GE(backupGen, 0) << "torn last good copy";
        EXPECT_LE(backupGen, gen);
        ASSERT_TRUE(errors().empty()) << errors()[0];
        ASSERT_TRUE(corruptFiles(dir_).empty());
        advanced += gen > last;
        last = gen;
    }
    // Every kill landed among the saves, after the writer made progress.
    EXPECT_EQ(advanced, 80);
}

}  // namespace
}  // namespace engine
