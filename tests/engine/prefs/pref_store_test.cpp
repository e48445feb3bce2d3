// The preference store's tests: the file storage on a real data folder, and
// the browser's storage on a stand-in of the page's localStorage.
//
// Index of this file:
// [SECTION] Helpers and the fixture
// [SECTION] Values and saves
// [SECTION] Loading what does not read
// [SECTION] Saves that fail, race or grow too large
// [SECTION] Leftovers, two games, the writer thread and kills
// [SECTION] The page's localStorage, on a stand-in

#include "engine/pref_store.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "prefs/store_storage.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

//-----------------------------------------------------------------------------
// [SECTION] Helpers and the fixture
//-----------------------------------------------------------------------------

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

// What a save leaves beside the store while it runs: temporary files under any
// name of the .tmp families.
std::vector<std::string> tempFiles(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".tmp") != std::string::npos) out.push_back(e.path().filename().string());
    return out;
}

std::string nested(int depth, const std::string& open, const std::string& inner, const std::string& close) {
    std::string out;
    out.reserve(static_cast<std::size_t>(depth) * (open.size() + close.size()) + inner.size());
    for (int i = 0; i < depth; ++i) out += open;
    out += inner;
    for (int i = 0; i < depth; ++i) out += close;
    return out;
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

//-----------------------------------------------------------------------------
// [SECTION] Values and saves
//-----------------------------------------------------------------------------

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
        EXPECT_EQ(store.loadOutcome(), PrefStore::LoadOutcome::Missing);
        for (const auto& [key, value] : expected) {
            if (std::holds_alternative<int>(value)) store.setInt(key, std::get<int>(value));
            else store.setFloat(key, std::get<float>(value));
        }
        store.save();
        EXPECT_FALSE(store.dirty());
    }
    PrefStore reopened(file_);
    EXPECT_EQ(reopened.loadOutcome(), PrefStore::LoadOutcome::Loaded);
    EXPECT_EQ(reopened.droppedKeys(), 0u);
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
    EXPECT_EQ(store.loadOutcome(), PrefStore::LoadOutcome::InMemory);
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
    EXPECT_EQ(store.loadOutcome(), PrefStore::LoadOutcome::Missing);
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

//-----------------------------------------------------------------------------
// [SECTION] Loading what does not read
//-----------------------------------------------------------------------------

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
        {"floatsNotObject", R"({"ints": {}, "floats": "none"})", "\"floats\" is not an object"},
        {"notUtf8", "{\"ints\": {\"k\xff\": 1}}", "parse error"},
        // The parser quotes the token it stopped at: here a megabyte.
        {"unclosedString", "{\"ints\": {\"" + std::string(1 << 20, 'k'), "parse error"},
        // Other layouts: read as an empty store, the next save would wipe them.
        {"flatLayout", R"({"TotalCoins": 777, "TotalLevelUnlocked": 4})",
         "unknown member \"TotalCoins\" and 1 more: a store holds only \"ints\" and \"floats\""},
        {"unknownMember", R"({"ints": {"TotalCoins": 5}, "floats": {}, "version": 2})", "unknown member \"version\""},
        // Nesting past the limit, which a store never comes near: refused
        // before anything recurses over it.
        {"oneLevelTooDeep", "{\"ints\": {\"a\": " + nested(63, "[", "", "]") + "}}", "more than 64 levels deep"},
        {"deepValue", "{\"ints\": {\"a\": " + nested(100000, "[", "", "]") + "}}", "more than 64 levels deep"},
        {"deepObjects", nested(100000, "{\"k\": ", "1", "}"), "more than 64 levels deep"},
        {"deepUnclosed", "{\"floats\": {\"a\": " + std::string(100000, '['), "more than 64 levels deep"},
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

            EXPECT_EQ(store.loadOutcome(),
                      withBackup ? PrefStore::LoadOutcome::RestoredFromBackup : PrefStore::LoadOutcome::SetAside);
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
            EXPECT_LT(line.size(), file_.string().size() + 400) << "the line quotes the file at length";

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

// What a store of ours can look like: either section may be missing, and key
// names may hold anything JSON holds, brackets and quotes included.
TEST_F(PrefStoreTest, EveryShapeOfOurLayoutReads) {
    const std::string bracketKey = std::string(100, '[') + "\"{";
    struct Case {
        const char* name;
        std::string content;
        std::map<std::string, PrefStore::Value> expected;
    };
    const std::vector<Case> cases = {
        {"nothing", "{}", {}},
        {"onlyInts", R"({"ints": {"TotalCoins": 12}})", {{"TotalCoins", 12}}},
        {"onlyFloats", R"({"floats": {"gunsFiller": 0.5}})", {{"gunsFiller", 0.5f}}},
        {"bothEmpty", " {\n\"ints\" : { } , \"floats\":{}}\n", {}},
        {"bracketsInKeys", "{\"ints\": {\"" + std::string(100, '[') + "\\\"{\": 1}, \"floats\": {\"]]}\\\\\": 2}}",
         {{bracketKey, 1}, {"]]}\\", 2.0f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
        lines_.clear();
        writeFile(file_, c.content);
        PrefStore store(file_);
        EXPECT_EQ(store.loadOutcome(), PrefStore::LoadOutcome::Loaded);
        EXPECT_TRUE(errors().empty()) << errors()[0];
        EXPECT_TRUE(corruptFiles(dir_).empty());
        ASSERT_EQ(store.entries().size(), c.expected.size());
        for (const auto& [key, value] : c.expected) {
            auto it = store.entries().find(key);
            ASSERT_NE(it, store.entries().end()) << key;
            EXPECT_TRUE(sameBits(it->second, value)) << key;
        }
        EXPECT_FALSE(store.dirty());
    }
}

// A value of the wrong kind costs its own key only, never the rest of the
// store: the file is ours and stays where it is.
TEST_F(PrefStoreTest, KeyOfTheWrongKindIsDroppedAloneAndTheRestKept) {
    struct Case {
        const char* name;
        std::string ints;    // members added to the good ones
        std::string floats;
        const char* bad;     // the key that goes
        const char* reason;  // a piece of the logged explanation
    };
    const std::string hugeKey(10000, 'K');
    std::string longList = "1";
    for (int i = 0; i < 200000; ++i) longList += ",1";
    std::string shownList = "(found [";
    for (int i = 0; i < 18; ++i) shownList += "1,";
    shownList += "...)";
    const std::vector<Case> cases = {
        {"intAsString", R"("TotalCoins": "12")", "", "TotalCoins", "int \"TotalCoins\" is not a 32-bit integer (found \"12\")"},
        {"intFraction", R"("TotalCoins": 1.5)", "", "TotalCoins", "int \"TotalCoins\" is not a 32-bit integer (found 1.5)"},
        {"intTooBig", R"("TotalCoins": 2147483648)", "", "TotalCoins", "int \"TotalCoins\""},
        {"intTooSmall", R"("TotalCoins": -2147483649)", "", "TotalCoins", "int \"TotalCoins\""},
        {"intNull", R"("TotalCoins": null)", "", "TotalCoins", "(found null)"},
        {"intObject", R"("TotalCoins": {"a": [1, 2]})", "", "TotalCoins", "(found {\"a\":[1,2]})"},
        {"atTheDepthLimit", "\"deep\": " + nested(62, "[", "", "]"), "", "deep", "int \"deep\""},
        {"hugeArray", "\"TotalCoins\": [" + longList + "]", "", "TotalCoins", shownList.c_str()},
        {"hugeString", "\"TotalCoins\": \"" + std::string(1 << 20, 'x') + "\"", "", "TotalCoins", "(found \"xxxxxxxx"},
        {"hugeKey", "\"" + hugeKey + "\": true", "", "", "int \"KKKKKKKK"},
        {"controlInKey", R"("a\u0001b": false)", "", "a\x01" "b", "int \"a\\x01b\""},
        {"floatAsWord", "", R"("gunsFiller": "half")", "gunsFiller", "float \"gunsFiller\" is not a 32-bit float (found \"half\")"},
        {"floatTooBig", "", R"("gunsFiller": 1e300)", "gunsFiller", "float \"gunsFiller\""},
        {"floatBool", "", R"("gunsFiller": true)", "gunsFiller", "(found true)"},
        {"bothTypes", R"("k": 1)", R"("k": 1.0)", "k", "key \"k\" is both an int and a float"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
        lines_.clear();
        const std::string content = "{\"ints\": {\"Good\": 5" + (c.ints.empty() ? "" : ", " + c.ints) +
                                    "}, \"floats\": {\"Fine\": 0.25" + (c.floats.empty() ? "" : ", " + c.floats) + "}}";
        writeFile(file_, content);

        PrefStore store(file_);

        EXPECT_EQ(store.loadOutcome(), PrefStore::LoadOutcome::DroppedKeys);
        EXPECT_EQ(store.droppedKeys(), 1u);
        EXPECT_EQ(store.getInt("Good"), 5);
        EXPECT_EQ(store.getFloat("Fine"), 0.25f);
        EXPECT_EQ(store.entries().size(), 2u);
        const std::string bad = *c.bad ? c.bad : hugeKey;
        EXPECT_FALSE(store.hasKey(bad));
        EXPECT_TRUE(corruptFiles(dir_).empty());
        EXPECT_EQ(readFile(file_), content);
        EXPECT_FALSE(store.dirty());
        ASSERT_EQ(errors().size(), 1u);
        const std::string line = errors()[0];
        EXPECT_EQ(line.rfind("prefs: dropped 1 key of " + file_.string() + " that does not read: ", 0), 0u) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
        EXPECT_NE(line.find("; the other 2 keys are kept"), std::string::npos) << line;
        EXPECT_LT(line.size(), file_.string().size() + 250) << "the line dumps the value or key whole";
    }
}

TEST_F(PrefStoreTest, ManyKeysOfTheWrongKindShareOneLine) {
    std::string ints = "\"Good\": 1";
    for (int i = 0; i < 10; ++i) ints += ", \"bad" + std::to_string(i) + "\": \"x\"";
    writeFile(file_, "{\"ints\": {" + ints + "}}");
    PrefStore store(file_);
    EXPECT_EQ(store.loadOutcome(), PrefStore::LoadOutcome::DroppedKeys);
    EXPECT_EQ(store.droppedKeys(), 10u);
    EXPECT_EQ(store.entries().size(), 1u);
    ASSERT_EQ(errors().size(), 1u);
    const std::string line = errors()[0];
    EXPECT_NE(line.find("dropped 10 keys of " + file_.string() + " that do not read: int \"bad0\""), std::string::npos)
        << line;
    EXPECT_NE(line.find("int \"bad2\""), std::string::npos) << line;
    EXPECT_EQ(line.find("\"bad3\""), std::string::npos) << "the first few are named, the rest counted: " << line;
    EXPECT_NE(line.find("; and 7 more; the other 1 key is kept"), std::string::npos) << line;
}

// A FIFO where the store should be would hold the start until some writer
// came; a folder cannot be read at all. Both are moved aside like any file
// that does not read. In a child, so a store that blocks fails the test
// instead of hanging it.
TEST_F(PrefStoreTest, StoreThatIsNoRegularFileIsRefusedAtOnceAndSetAside) {
    struct Case {
        const char* name;
        void (*make)(const fs::path&);
        bool (*isIt)(const fs::path&);
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"fifo", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
         [](const fs::path& p) { return fs::is_fifo(fs::symlink_status(p)); }, "not a regular file"},
        {"folder", [](const fs::path& p) { fs::create_directories(p / "inside"); },
         [](const fs::path& p) { return fs::is_directory(fs::symlink_status(p)); }, "it is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
        {
            PrefStore good(file_);
            good.setInt("TotalCoins", 77);
            good.save();
        }
        fs::remove(file_);
        c.make(file_);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            alarm(10);
            std::vector<std::string> lines;
            log::addSink([&](LogLevel level, std::string_view text) {
                if (level == LogLevel::Error) lines.emplace_back(text);
            });
            PrefStore store(file_);
            int status = 0;
            if (store.getInt("TotalCoins") != 77) status |= 1;
            if (lines.size() != 1) status |= 2;
            else if (lines[0].find(c.reason) == std::string::npos || lines[0].find("from the last good copy") == std::string::npos)
                status |= 4;
            if (store.loadOutcome() != PrefStore::LoadOutcome::RestoredFromBackup) status |= 8;
            _exit(status);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_FALSE(WIFSIGNALED(status)) << "the store blocked at start";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1 last good copy not restored, 2 error line count, 4 line wording, 8 outcome";
        auto aside = corruptFiles(dir_);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(c.isIt(aside[0])) << aside[0];
        EXPECT_FALSE(fs::exists(fs::symlink_status(file_)));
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
    EXPECT_EQ(reopened.loadOutcome(), PrefStore::LoadOutcome::RestoredFromBackup);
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
    EXPECT_EQ(store.loadOutcome(), PrefStore::LoadOutcome::BackupSetAside);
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
        EXPECT_EQ(store.loadOutcome(), PrefStore::LoadOutcome::SetAside);
        contents.insert(text);
    }
    std::set<std::string> kept;
    for (const auto& p : corruptFiles(dir_)) kept.insert(readFile(p));
    EXPECT_EQ(kept, contents);
}

//-----------------------------------------------------------------------------
// [SECTION] Saves that fail, race or grow too large
//-----------------------------------------------------------------------------

TEST_F(PrefStoreTest, FailedSaveKeepsValuesAndRetries) {
    {
        PrefStore store(file_);
        store.setInt("TotalCoins", 10);
        store.save();
    }
    PrefStore store(file_);
    // A folder in the store's place makes every write fail at its rename, even
    // as root, each time with a temporary file of another name.
    fs::remove(file_);
    fs::create_directories(file_ / "in-the-way");
    store.setInt("TotalCoins", 20);
    for (int frame = 0; frame < 5; ++frame) {
        store.save();
        store.flush();
    }
    EXPECT_TRUE(store.dirty());
    EXPECT_EQ(store.getInt("TotalCoins"), 20);
    EXPECT_TRUE(fs::exists(file_ / "in-the-way"));
    EXPECT_EQ(tempFiles(dir_), std::vector<std::string>{}) << "a failed write leaves its temporary file";
    ASSERT_EQ(errors().size(), 1u) << "a retry every frame logs the failure once";
    EXPECT_NE(errors()[0].find(file_.string()), std::string::npos) << errors()[0];
    EXPECT_NE(errors()[0].find("prefs.json.tmp"), std::string::npos) << errors()[0];

    fs::remove_all(file_);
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
    EXPECT_EQ(store.loadOutcome(), PrefStore::LoadOutcome::Unavailable);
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
        if (!tempFiles(dir_).empty()) status |= 8;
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
        EXPECT_EQ(tempFiles(dir_), std::vector<std::string>{});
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

// Links planted in the data folder, at the names older games wrote through
// and at the last good copy, never make a save write anywhere else.
TEST_F(PrefStoreTest, PlantedSymlinksAreNeverWrittenThrough) {
    for (const char* planted : {"prefs.json.tmp", "prefs.json.bak.tmp", "prefs.json.bak"}) {
        SCOPED_TRACE(planted);
        for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
        lines_.clear();
        const fs::path victim = dir_ / "victim";
        writeFile(victim, "precious");
        fs::create_symlink(victim, dir_ / planted);
        PrefStore store(file_);
        // The first save writes the last good copy out, the second links it in.
        for (int coins : {1, 2}) {
            store.setInt("TotalCoins", coins);
            store.save();
            store.flush();
        }
        EXPECT_EQ(readFile(victim), "precious");
        EXPECT_FALSE(store.dirty());
        EXPECT_TRUE(errors().empty()) << errors()[0];
        EXPECT_EQ(PrefStore(file_).getInt("TotalCoins"), 2);
        EXPECT_EQ(PrefStore(dir_ / "prefs.json.bak").getInt("TotalCoins"), 1);
    }
}

// Written, a store over the size a load reads would lose every key at the
// next start. It stays in memory, is not retried every frame, and the next
// change that makes it fit is saved.
TEST_F(PrefStoreTest, StoreTooLargeToReadBackIsNeverWritten) {
    {
        PrefStore store(file_);
        store.setInt("TotalCoins", 10);
        store.save();
    }
    const std::string before = readFile(file_);
    PrefStore store(file_);
    const std::string filler(1 << 20, 'x');
    for (int i = 0; i < 17; ++i) store.setInt(filler + std::to_string(i), i);
    for (int frame = 0; frame < 3; ++frame) {
        store.save();
        store.flush();
        EXPECT_FALSE(store.dirty()) << "the same values are tried again every frame";
    }
    EXPECT_EQ(readFile(file_), before);
    EXPECT_EQ(store.getInt(filler + "16"), 16);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], "prefs: cannot save " + file_.string() +
                               ": the store would be larger than the 16 MiB a store may be; values are kept in "
                               "memory and saved at the next change");
    store.setInt("TotalCoins", 11);  // still too large: tried, refused, not logged again
    store.save();
    EXPECT_EQ(errors().size(), 1u);

    for (int i = 0; i < 17; ++i) store.deleteKey(filler + std::to_string(i));
    store.save();
    store.flush();
    EXPECT_EQ(PrefStore(file_).getInt("TotalCoins"), 11);
    ASSERT_FALSE(linesAt(LogLevel::Info).empty());
    EXPECT_NE(linesAt(LogLevel::Info).back().find("works again"), std::string::npos);
}

// The destructor is the last chance to hear that the newest values never
// reached the disk; it speaks only then.
TEST_F(PrefStoreTest, EndOfAStoreNamesChangesThatCouldNotBeSaved) {
    struct Case {
        const char* name;
        // Breaks the data folder (or does nothing) after a first good save.
        void (*spoil)(const fs::path& data);
        bool repaired;  // and mends it before the last save
        bool lost;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"allSaved", [](const fs::path&) {}, false, false, ""},
        // Works even as root, which a folder's permissions do not stop.
        {"folderReplacedByFile",
         [](const fs::path& data) {
             fs::remove_all(data);
             writeFile(data, "not a folder");
         },
         false, true, "cannot create data folder"},
        {"folderMadeReadOnly",
         [](const fs::path& data) { fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec); }, false,
         true, "cannot create prefs.json.tmp-"},
        {"failedThenRepaired",
         [](const fs::path& data) {
             fs::remove_all(data);
             writeFile(data, "not a folder");
         },
         true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "folderMadeReadOnly" && geteuid() == 0) continue;  // permissions do not bind root
        const fs::path data = dir_ / c.name;
        const fs::path file = data / "prefs.json";
        lines_.clear();
        {
            PrefStore store(file);
            store.setInt("TotalCoins", 10);
            store.save();
            store.flush();
            c.spoil(data);
            store.setInt("TotalCoins", 20);
            store.save();
            store.flush();
            if (c.repaired) {
                fs::remove(data);
                fs::create_directory(data);
                store.save();
                store.flush();
            }
        }
        std::error_code ec;
        fs::permissions(data, fs::perms::owner_all, ec);
        std::vector<std::string> exitLines;
        for (const auto& line : errors())
            if (line.find("could not be saved") != std::string::npos) exitLines.push_back(line);
        if (!c.lost) {
            EXPECT_TRUE(exitLines.empty()) << exitLines[0];
            continue;
        }
        ASSERT_EQ(exitLines.size(), 1u);
        EXPECT_EQ(exitLines[0].rfind("prefs: the last changes could not be saved to " + file.string() + " (" + c.why, 0),
                  0u)
            << exitLines[0];
        const std::string tail = "); they are lost";
        EXPECT_EQ(exitLines[0].substr(exitLines[0].size() - tail.size()), tail) << exitLines[0];
        EXPECT_EQ(errors().back(), exitLines[0]) << "said at the very end";
    }
}

//-----------------------------------------------------------------------------
// [SECTION] Leftovers, two games, the writer thread and kills
//-----------------------------------------------------------------------------

// A save cut short leaves its temporary file. Those old enough to be no
// running save's go at the next start; a fresh one may be another game's
// save in progress on the same folder, and anything not made by a save stays.
TEST_F(PrefStoreTest, LeftoverTemporaryFilesAreRemovedOnceNoSaveCanOwnThem) {
    struct Leftover {
        const char* name;
        bool old;
        bool folder;
        bool removed;
    };
    const std::vector<Leftover> leftovers = {
        {"prefs.json.tmp-4242-7", true, false, true},
        {"prefs.json.bak.tmp-4242-8", true, false, true},
        {"prefs.json.tmp", true, false, true},  // the fixed name of older games
        {"prefs.json.bak.tmp", true, false, true},
        {"prefs.json.tmp-4242-9", false, false, false},  // a live save's, maybe
        {"prefs.json.tmp-4242-10", true, true, false},
        {"prefs.json.tmpfile", true, false, false},
        {"prefs.json.tmp-", true, false, false},
        {"other.json.tmp-4242-7", true, false, false},
        {"prefs.json.corrupt-20240101T000000", true, false, false},
    };
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(11);
    for (const auto& l : leftovers) {
        if (l.folder) fs::create_directory(dir_ / l.name);
        else writeFile(dir_ / l.name, "{}");
        if (l.old) fs::last_write_time(dir_ / l.name, old);
    }
    PrefStore store(file_);
    EXPECT_EQ(store.loadOutcome(), PrefStore::LoadOutcome::Missing);
    for (const auto& l : leftovers)
        EXPECT_EQ(fs::exists(dir_ / l.name), !l.removed) << l.name;
    EXPECT_TRUE(errors().empty());
}

// Two games on one data folder, each saving hundreds of times while the
// store is read over and over: every read is a whole store of one of them.
TEST_F(PrefStoreTest, TwoGamesSavingIntoOneFolderNeverTearTheStore) {
    constexpr int kKeys = 12;
    const fs::path stop = dir_ / "stop";
    std::vector<pid_t> writers;
    for (int writer = 1; writer <= 2; ++writer) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int errorLines = 0;
            log::addSink([&](LogLevel level, std::string_view) { errorLines += level == LogLevel::Error; });
            PrefStore store(file_);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            for (int gen = 1; gen <= 300 || (!fs::exists(stop) && std::chrono::steady_clock::now() < deadline); ++gen) {
                store.setInt("writer", writer);
                for (int k = 0; k < kKeys; ++k) store.setInt("i" + std::to_string(k), gen);
                store.setFloat("f", static_cast<float>(gen) + 0.5f);
                store.save();
                store.flush();
            }
            _exit(errorLines == 0 ? 0 : 1);
        }
        writers.push_back(pid);
    }
    // -1 when the text is not a whole store of one writer, else that writer.
    auto writerOf = [&](const std::string& text) {
        auto doc = nlohmann::json::parse(text, nullptr, false);
        if (doc.is_discarded() || !doc.is_object() || doc.size() != 2) return -1;
        const auto& ints = doc["ints"];
        const auto& floats = doc["floats"];
        if (!ints.is_object() || !floats.is_object() || ints.size() != kKeys + 1 || floats.size() != 1) return -1;
        const int gen = ints.value("i0", -1);
        for (int k = 0; k < kKeys; ++k)
            if (ints.value("i" + std::to_string(k), -2) != gen) return -1;
        if (floats.value("f", 0.0) != gen + 0.5) return -1;
        return ints.value("writer", -1);
    };
    int reads = 0;
    std::set<int> seen;
    std::vector<std::string> bad;
    int running = 2;
    const auto enough = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (running > 0) {
        for (const fs::path& p : {file_, dir_ / "prefs.json.bak"}) {
            std::ifstream in(p, std::ios::binary);
            if (!in) continue;  // not written yet
            std::stringstream ss;
            ss << in.rdbuf();
            const int writer = writerOf(ss.str());
            ++reads;
            if (writer == 1 || writer == 2) seen.insert(writer);
            else if (bad.size() < 3) bad.push_back(p.filename().string() + ": \"" + ss.str().substr(0, 200) + "\"");
        }
        if ((reads >= 2000 && seen.size() == 2) || std::chrono::steady_clock::now() > enough) writeFile(stop, "");
        for (pid_t& pid : writers) {
            int status = 0;
            if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer logged an error";
                pid = 0;
                --running;
            }
        }
    }
    EXPECT_EQ(bad, std::vector<std::string>{}) << "of " << reads << " reads";
    EXPECT_EQ(seen, (std::set<int>{1, 2}));
    EXPECT_GE(reads, 100);
    EXPECT_GE(writerOf(readFile(file_)), 1);
    EXPECT_EQ(tempFiles(dir_), std::vector<std::string>{});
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
        EXPECT_EQ(store.loadOutcome(), PrefStore::LoadOutcome::Loaded);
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


//-----------------------------------------------------------------------------
// [SECTION] The page's localStorage, on a stand-in
//-----------------------------------------------------------------------------

// What the page's localStorage does to the store: items by name, a quota on all
// of them together that refuses a setItem past it, and storage that can be off
// altogether (every call refused, as in a private window that forbids it).
struct Page {
    std::map<std::string, std::string> items;
    std::size_t quota = 5u << 20;  // bytes of names and texts, as the browsers count them roughly
    bool off = false;

    std::size_t used() const {
        std::size_t n = 0;
        for (const auto& [key, text] : items) n += key.size() + text.size();
        return n;
    }
    bool setItem(const std::string& key, const std::string& text, std::string& why) {
        if (off) {
            why = "SecurityError: The operation is insecure.";
            return false;
        }
        auto it = items.find(key);
        const std::size_t before = it == items.end() ? 0 : key.size() + it->second.size();
        if (used() - before + key.size() + text.size() > quota) {
            why = "QuotaExceededError: Setting the value of '" + key + "' exceeded the quota.";
            return false;
        }
        items[key] = text;
        return true;
    }
    std::optional<std::string> item(const std::string& key) const {
        auto it = items.find(key);
        return it == items.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
};

constexpr const char* kPageFile = "/peekaboo-house/prefs.json";
constexpr const char* kPageItem = "peekaboo-house/prefs.json";

// The store's storage in the browser, over a Page: one item replaced whole by
// every write, no last good copy, an item that does not read copied aside
// when the quota allows and removed.
class PageStorage final : public prefs::StoreStorage {
public:
    explicit PageStorage(Page& page) : page_(page) {}

    const fs::path& file() const override { return file_; }
    std::string name(prefs::Document) const override { return "localStorage item peekaboo-house/prefs.json"; }
    std::string shortName(prefs::Document) const override { return kPageItem; }
    bool keepsLastGood() const override { return false; }
    bool open(std::string&) override { return true; }

    prefs::DocumentRead read(prefs::Document) override {
        prefs::DocumentRead out;
        if (page_.off) {
            out.kind = prefs::DocumentRead::Kind::Refused;
            out.why = "the browser refuses its storage: SecurityError: The operation is insecure.";
        } else if (auto text = page_.item(kPageItem)) {
            out.kind = prefs::DocumentRead::Kind::Found;
            out.text = *text;
        }
        return out;
    }
    prefs::KeptAside keepAside(prefs::Document, const std::string& text) override {
        prefs::KeptAside out;
        if (text.empty()) return out;
        const std::string aside = std::string(kPageItem) + ".corrupt-" + prefs::asideStamp();
        if (page_.setItem(aside, text, out.why)) {
            out.kind = prefs::KeptAside::Kind::Copied;
            out.name = aside;
        } else {
            out.kind = prefs::KeptAside::Kind::NotCopied;
        }
        page_.items.erase(kPageItem);
        return out;
    }
    void currentIsWhole() override {}

    std::optional<prefs::WriteOutcome> write(std::uint64_t save, std::string text) override {
        std::string why;
        if (page_.setItem(kPageItem, text, why)) return prefs::WriteOutcome{save, true, {}, true};
        return prefs::WriteOutcome{save, false, "the browser's storage refused it: " + why, true};
    }
    void flush() override {}
    std::vector<prefs::WriteOutcome> takeFinished() override { return {}; }
    bool hasNews() const override { return false; }

private:
    Page& page_;
    const fs::path file_ = kPageFile;
};

// <item>.corrupt-yyyymmddThhmmss
bool isKeptItemName(const std::string& name) {
    const std::string prefix = std::string(kPageItem) + ".corrupt-";
    if (name.rfind(prefix, 0) != 0 || name.size() != prefix.size() + 15) return false;
    const std::string stamp = name.substr(prefix.size());
    for (std::size_t i = 0; i < stamp.size(); ++i)
        if (i == 8 ? stamp[i] != 'T' : (stamp[i] < '0' || stamp[i] > '9')) return false;
    return true;
}

std::vector<std::string> keptItems(const Page& page) {
    std::vector<std::string> out;
    for (const auto& [key, text] : page.items)
        if (key.find(".corrupt-") != std::string::npos) out.push_back(key);
    return out;
}

// What is stored decides what the game starts with; what does not read is
// named in one line, kept aside whole when the quota has room, and removed.
TEST_F(PrefStoreTest, PageItemIsLoadedOrKeptAsideAndTheGameStarts) {
    using LO = PrefStore::LoadOutcome;
    const std::string broken = R"({"ints": {"TotalCoins": 12)";
    const std::string good = R"({"ints": {"TotalCoins": 321}, "floats": {"gunsFiller": 0.5}})";
    const std::string cannotRead = std::string("prefs: cannot read localStorage item ") + kPageItem + " (";
    struct Case {
        const char* name;
        std::optional<std::string> item;  // none: nothing stored yet
        bool off = false;                 // storage refused altogether
        bool roomForCopy = true;          // the quota takes a copy of the item
        LO outcome;
        std::size_t entries;
        std::string lineStart;  // of the one error line; empty: no line
        std::string lineEnd;
        std::string lineHas;
        bool itemStays;  // the item is left as it was
    };
    const std::vector<Case> cases = {
        {"nothingStored", std::nullopt, false, true, LO::Missing, 0, "", "", "", true},
        {"goodItem", good, false, true, LO::Loaded, 2, "", "", "", true},
        {"corruptItem", broken, false, true, LO::SetAside, 0, cannotRead, "; starting with an empty store",
         "parse error", false},
        {"corruptItemQuotaFull", broken, false, false, LO::SetAside, 0, cannotRead, "; starting with an empty store",
         "); could not keep a copy (QuotaExceededError: Setting the value of 'peekaboo-house/prefs.json.corrupt-",
         false},
        {"flatLayout", R"({"TotalCoins": 777, "TotalLevelUnlocked": 4})", false, true, LO::SetAside, 0, cannotRead,
         "; starting with an empty store", "(unknown member \"TotalCoins\" and 1 more: a store holds only", false},
        {"nestedTooDeep", "{\"ints\":{\"a\":" + nested(20000, "[", "", "]") + "}}", false, true, LO::SetAside, 0,
         cannotRead, "; starting with an empty store", "(it nests more than 64 levels deep, and a store nests 2); kept it as ",
         false},
        // Nothing in it to look at later: left for the next save to replace.
        {"emptyItem", "", false, true, LO::SetAside, 0, cannotRead + "the file is empty); starting with an empty store",
         "", "", true},
        {"storageOff", good, true, true, LO::Unavailable, 0,
         cannotRead + "the browser refuses its storage: SecurityError: The operation is insecure.); "
                      "starting with an empty store",
         "", "", true},
        {"oneValueOfTheWrongKind", R"({"ints": {"TotalCoins": 321, "TotalLevelUnlocked": "four"}, "floats": {}})", false,
         true, LO::DroppedKeys, 1,
         std::string("prefs: dropped 1 key of localStorage item ") + kPageItem +
             " that does not read: int \"TotalLevelUnlocked\" is not a 32-bit integer (found \"four\"); the other 1 key is kept",
         "", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lines_.clear();
        Page page;
        page.items["peekaboo-house/device-id"] = std::string(32, 'a');
        if (c.item) page.items[kPageItem] = *c.item;
        if (!c.roomForCopy) page.quota = page.used();
        page.off = c.off;
        const Page before = page;

        PrefStore store(std::make_unique<PageStorage>(page));

        EXPECT_EQ(store.loadOutcome(), c.outcome);
        EXPECT_EQ(store.file(), fs::path(kPageFile));
        EXPECT_EQ(store.entries().size(), c.entries);
        if (c.entries != 0) {
            EXPECT_EQ(store.getInt("TotalCoins"), 321);
        }
        EXPECT_FALSE(store.dirty()) << "no last good copy to write back";
        if (c.lineStart.empty()) {
            EXPECT_TRUE(errors().empty()) << errors()[0];
        } else {
            ASSERT_EQ(errors().size(), 1u);
            const std::string line = errors()[0];
            EXPECT_EQ(line.rfind(c.lineStart, 0), 0u) << line;
            if (!c.lineEnd.empty()) {
                EXPECT_NE(line.find(c.lineEnd), std::string::npos) << line;
            }
            EXPECT_NE(line.find(c.lineHas), std::string::npos) << line;
        }
        EXPECT_EQ(page.item("peekaboo-house/device-id"), before.item("peekaboo-house/device-id"));
        EXPECT_EQ(page.item(kPageItem), c.itemStays ? c.item : std::nullopt);
        const auto kept = keptItems(page);
        const bool copied = !c.itemStays && c.roomForCopy;
        ASSERT_EQ(kept.size(), copied ? 1u : 0u);
        if (copied) {
            EXPECT_TRUE(isKeptItemName(kept[0])) << kept[0];
            EXPECT_EQ(page.item(kept[0]), c.item);
            EXPECT_NE(errors()[0].find("; kept it as " + kept[0] + "; starting with an empty store"), std::string::npos)
                << errors()[0];
        }
    }
}

// A refused setItem (a full quota, storage off) is a failed save like a full
// disk: the values stay, the frame loop retries, the line is said once, a save
// that works again says so, and a store ending unsaved names what is lost.
TEST_F(PrefStoreTest, RefusedPageWriteIsAFailedSaveRetriedUntilTheStorageTakesIt) {
    struct Case {
        const char* name;
        void (*refuse)(Page&);
        void (*allow)(Page&);  // none: the storage never takes it
        const char* why;
    };
    const std::vector<Case> cases = {
        {"quotaFull", [](Page& p) { p.quota = p.used(); }, [](Page& p) { p.quota = 5u << 20; },
         "QuotaExceededError: Setting the value of 'peekaboo-house/prefs.json' exceeded the quota."},
        {"storageOff", [](Page& p) { p.off = true; }, [](Page& p) { p.off = false; },
         "SecurityError: The operation is insecure."},
        {"quotaFullToTheEnd", [](Page& p) { p.quota = p.used(); }, nullptr,
         "QuotaExceededError: Setting the value of 'peekaboo-house/prefs.json' exceeded the quota."},
    };
    const std::string stored = R"({"ints": {"TotalCoins": 10}, "floats": {}})";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lines_.clear();
        Page page;
        page.items[kPageItem] = stored;
        const std::string refused = std::string("prefs: cannot save ") + kPageFile +
                                    ": the browser's storage refused it: " + c.why +
                                    "; values are kept in memory and saved later";
        {
            PrefStore store(std::make_unique<PageStorage>(page));
            ASSERT_EQ(store.loadOutcome(), PrefStore::LoadOutcome::Loaded);
            c.refuse(page);
            store.setInt("TotalCoins", 20);
            for (int frame = 0; frame < 5; ++frame) {
                if (store.dirty()) store.save();
                // Said in save() itself: the page writes at once.
                ASSERT_EQ(errors().size(), 1u);
                EXPECT_TRUE(store.dirty()) << "a refused write never asked for a retry";
            }
            EXPECT_EQ(errors()[0], refused);
            EXPECT_EQ(store.getInt("TotalCoins"), 20);
            EXPECT_EQ(page.item(kPageItem), stored) << "a refused write touched the item";

            if (c.allow) {
                c.allow(page);
                store.save();
                EXPECT_FALSE(store.dirty());
                ASSERT_FALSE(linesAt(LogLevel::Info).empty());
                EXPECT_EQ(linesAt(LogLevel::Info).back(), std::string("prefs: saving ") + kPageFile + " works again");
                auto doc = nlohmann::json::parse(page.item(kPageItem).value_or("null"));
                EXPECT_EQ(doc["ints"]["TotalCoins"], 20);
            }
        }
        std::vector<std::string> lost;
        for (const auto& line : errors())
            if (line.find("could not be saved") != std::string::npos) lost.push_back(line);
        if (c.allow) {
            EXPECT_EQ(errors().size(), 1u);
            EXPECT_TRUE(lost.empty()) << lost[0];
        } else {
            ASSERT_EQ(lost.size(), 1u);
            EXPECT_EQ(lost[0], std::string("prefs: the last changes could not be saved to ") + kPageFile +
                                   " (the browser's storage refused it: " + c.why + "); they are lost");
            EXPECT_EQ(errors().back(), lost[0]);
        }
    }
}

}  // namespace
}  // namespace engine
