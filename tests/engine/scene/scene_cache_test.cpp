// The cooked scene files: trees replayed exactly as their JSON parses, used
// only while each file is unchanged, and a damaged or foreign cooked file
// answered with one warning and the JSON read instead.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "engine/ui/text.h"
#include "scene/scene_cache.h"
#include "scene/scene_library.h"
#include "services/platform_services.h"
#include "support/test_runtime.h"

namespace {

namespace fs = std::filesystem;
using engine::scene::CookedScenes;
using engine::scene::replayTree;

// Read in binary mode so that each byte arrives unchanged. A file that cannot be opened gives an
// empty string.
std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, so it is flushed and closed at the end of this statement and the
// bytes can be read back as soon as the function returns.
void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The file's time of last write set to `seconds` past the epoch.
void setWritten(const fs::path& file, long seconds) {
    // utimensat takes the time of last access first and that of last write second. Both get the
    // same value.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// A tree's events: two trees with the same events are the same down to the
// kind of each number.
std::string eventsOf(const rapidjson::Document& doc) {
    // Cooks the tree as the only entry, under a fixed name and with no other data, so two results
    // can differ only through their trees.
    return engine::scene::cookedBytes({{"x", {}, &doc}});
}

// Numbers that are easily changed by a round trip: 1e30 needs a floating type, and
// 18446744073709551615 is 2^64 - 1, the largest unsigned 64-bit integer, which a double cannot
// hold exactly.
const char* const kMore = R"({ "objects": [ { "name": "Far", "position": [1e30, 0, 18446744073709551615] } ] })";

// Starts each test with three scene files, a cooked file made from them and a library told to use
// it. A test then changes one side and looks at fileCounts() to see which files were replayed and
// which were parsed.
class CookedSceneFiles : public test::RuntimeTest {
protected:
    void SetUp() override {
        writeFile("prefabs/Sign.prefab", R"({ "name": "Sign", "components": [ { "class": "Text", "text": "sign" } ] })");
        writeFile("Main.scene", R"(// numbers of every kind, escapes, empty groups
        { "scene": "Main", "include": ["Main/more.scene"], "objects": [
          { "prefab": "Sign", "name": "Door", "position": [1, -2, 3.5e-1], "set": { "Text.text": "d\u00f6or \"1\"" } },
          { "name": "Empty", "children": [], "components": [ { "class": "Probe", "label": "p", "counter": -7 } ] }
        ] })");
        writeFile("Main/more.scene", kMore);
        // The cooked file lies beside the scene folder rather than in it, which is why TearDown
        // removes it by name.
        cache = dir.parent_path() / (dir.filename().string() + ".cooked");
        cook();
    }
    void TearDown() override { fs::remove(cache); }

    // Cooks the folder as it stands now and points the current library at the result. The three
    // files are Sign.prefab, Main.scene and Main/more.scene. It has to run again after a file is
    // rewritten if the cooked file is to match it.
    void cook() {
        std::size_t cooked = 0;
        std::string why;
        ASSERT_TRUE(engine::scene::cookSceneFolder(dir, cache, cooked, why)) << why;
        ASSERT_EQ(cooked, 3u);
        library().useCookedScenes(cache);
    }
    // Looked up from rt on each call, because fresh() replaces the runtime and with it the
    // library.
    engine::SceneLibrary& library() { return engine::sceneLibrary(*rt); }
    // A runtime of its own (and so a library that has read nothing yet).
    void fresh() {
        // The runtime goes before the services it was attached to, and the new services exist
        // before the new runtime is attached to them. Keep this order when adding a member.
        rt.reset();
        services.reset();
        engine::RuntimeConfig config;
        config.sceneDir = dir;
        config.firstScene = "Main";
        services = std::make_unique<engine::PlatformServices>(fs::path{}, 1);
        rt = std::make_unique<engine::Runtime>(config);
        services->attach(*rt);
    }
    // Takes at least one value from each file that makes up Main, so the same checks hold whether
    // a file was replayed or parsed: Door has an override on the prefab, 3.5e-1 must become 0.35,
    // and Far comes from the included file.
    void expectMainLoaded() {
        EXPECT_EQ(find("Main/Door").get<engine::Text>()->text, "d\u00f6or \"1\"");
        EXPECT_EQ(find("Main/Door").position(), (engine::Vec3{1, -2, 0.35f}));
        EXPECT_EQ(find("Main/Empty").get<test::Probe>()->label, "p");
        EXPECT_EQ(find("Main/Far").position().x, 1e30f);
    }

    fs::path cache;
};

TEST_F(CookedSceneFiles, EveryTreeReplaysAsItsJsonParses) {
    CookedScenes cooked;
    bool missing = false;
    std::string why;
    ASSERT_TRUE(cooked.open(cache, missing, why)) << why;
    ASSERT_EQ(cooked.entries().size(), 3u);
    for (const auto& entry : cooked.entries()) {
        // parseScene is given both a buffer it may write to and the text itself, so the two must
        // be separate strings.
        const std::string text = readBytes(dir / entry.path);
        std::string buffer = text;
        rapidjson::Document parsed, replayed;
        engine::scene::parseScene(parsed, buffer, text, entry.path);
        // Receives shared bytes from replay(). It is held until both comparisons are done, so that
        // replayed does not outlive anything it may point into.
        std::shared_ptr<const std::string> keep;
        ASSERT_TRUE(cooked.replay(entry, replayed, keep, why)) << entry.path << ": " << why;
        // Both checks are needed: RapidJSON's == compares an integer and a double by value, so 1
        // and 1.0 would pass as equal there, while their events differ.
        EXPECT_EQ(eventsOf(replayed), eventsOf(parsed)) << entry.path;
        EXPECT_TRUE(replayed == parsed) << entry.path;
    }
}

TEST_F(CookedSceneFiles, ALoadReplaysTheCookedFilesAndBuildsTheSameScene) {
    load("Main");
    expectMainLoaded();
    // The counts prove the path taken. The loaded scene alone would look the same if all three
    // files had been parsed.
    EXPECT_EQ(library().fileCounts().cooked, 3u);
    EXPECT_EQ(library().fileCounts().parsed, 0u);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(CookedSceneFiles, AFileChangedSinceTheCookIsReadFromItsJson) {
    struct Case {
        const char* what;
        bool sameText;  // only the time of last write differs
    };
    for (const Case& c : {Case{"edited", false}, Case{"touched", true}}) {
        SCOPED_TRACE(c.what);
        fresh();
        // Puts the first text back before cooking, so each case begins with a cooked file that
        // matches the JSON. The edit that follows is then the only difference.
        writeFile("Main/more.scene", kMore);
        cook();
        const fs::path more = dir / "Main/more.scene";
        if (!c.sameText)
            writeFile("Main/more.scene", R"({ "objects": [ { "name": "Far", "position": [1e30, 0, 2] },
                                               { "name": "Near" } ] })");
        // Both times lie well before the cook, so the time of last write differs for certain,
        // however coarse the file system's clock is.
        setWritten(more, c.sameText ? 1'100'000'000 : 1'000'000'000);
        load("Main");
        expectMainLoaded();
        // Only more.scene falls back to its JSON. The prefab and Main.scene are still replayed,
        // since the check is made file by file.
        EXPECT_EQ(library().fileCounts().parsed, 1u);
        EXPECT_EQ(library().fileCounts().cooked, 2u);
        // Near exists only in the edited text, so finding it shows that the new JSON was read. In
        // the touched case the text is the same and there is no Near.
        EXPECT_EQ(rt->find("Main/Near") != nullptr, !c.sameText);
    }
}

TEST_F(CookedSceneFiles, ADamagedCookedFileIsSaidOnceAndTheJsonRead) {
    // Taken before the first case overwrites the file. fresh() builds a new runtime but does not
    // cook again.
    const std::string good = readBytes(cache);
    struct Case {
        const char* what;
        std::string bytes;
        const char* said;
    };
    // Flips a single bit, so the byte is sure to change whatever its value was. The positions used
    // below depend on the layout of the cooked file: byte 8 belongs to the version, byte 52 to the
    // table, and the third byte from the end to the payload. They have to move if the layout does.
    auto flipped = [&](std::size_t at) {
        std::string b = good;
        b[at] = static_cast<char>(b[at] ^ 0x20);
        return b;
    };
    const Case cases[] = {
        {"not cooked", "{ \"scene\": \"Main\" }", "not a cooked scene file"},
        {"another version", flipped(8), "of version"},
        {"cut short", good.substr(0, good.size() - 9), "does not match its length"},
        {"a table byte flipped", flipped(52), "its table is damaged"},
        {"a payload byte flipped", flipped(good.size() - 3), "its payload is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        writeBytes(cache, c.bytes);
        library().useCookedScenes(cache);
        // Cleared after the library was given the file, so the one line expected below must come
        // from the load itself.
        log.lines.clear();
        load("Main");
        expectMainLoaded();
        // One damaged byte sets the whole cooked file aside: all three files are parsed, not just
        // the one the byte belongs to.
        EXPECT_EQ(library().fileCounts().parsed, 3u);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_TRUE(log.contains(c.said)) << log.lines.front();
    }
    // None at all is no fault: the JSON is read without a word.
    fresh();
    library().useCookedScenes(dir / "nothing-here");
    log.lines.clear();
    load("Main");
    EXPECT_EQ(library().fileCounts().parsed, 3u);
    EXPECT_TRUE(log.lines.empty());
}

// Streams of events as the bytes say them.
std::string events(std::initializer_list<int> ops) {
    // One byte per event, so the codes passed in have to fit in a char.
    std::string s;
    for (int op : ops) s += static_cast<char>(op);
    return s;
}
// Writes the length as four bytes in the machine's own order, then the characters, then a NUL that
// the length does not count: "abc" takes 4 + 3 + 1 = 8 bytes.
std::string text(const std::string& t) {
    std::string s(4, '\0');
    const auto n = static_cast<std::uint32_t>(t.size());
    std::memcpy(s.data(), &n, 4);
    return s + t + '\0';
}
// The eight bytes of the double as they lie in memory, which lets a test write values no JSON text
// can express, such as NaN.
std::string number(double d) {
    std::string s(8, '\0');
    std::memcpy(s.data(), &d, 8);
    return s;
}

// Feeds hand-made streams to replayTree. The accepted ones are one complete value each. The others
// break a single rule, so the message shows which check refused them.
TEST(ReplayedTree, OnlyOneWellFormedValueIsAccepted) {
    using namespace engine::scene;
    const std::string key = events({kCookedKey}) + text("k");
    const std::string obj = events({kCookedStartObject}), endObj = events({kCookedEndObject});
    const std::string arr = events({kCookedStartArray}), endArr = events({kCookedEndArray});
    struct Case {
        const char* what;
        std::string stream;
        const char* said;  // nullptr: accepted
    };
    // The accepted list carries a text with a NUL in its middle, so the length has to decide where
    // it ends. The text cut to 6 bytes still claims 3 characters but has only 2. 1e39 is a valid
    // double but lies above the largest float, about 3.4e38.
    const Case cases[] = {
        {"an object", obj + key + events({kCookedNull}) + endObj, nullptr},
        {"a nested list", arr + arr + endArr + events({kCookedString}) + text(std::string("a\0b", 3)) + endArr, nullptr},
        {"nothing", "", "ends inside a value"},
        {"a key at the root", key, "key out of place"},
        {"two keys", obj + key + key, "key out of place"},
        {"a value where a key belongs", obj + events({kCookedTrue}), "value out of place"},
        {"a key without its value", obj + key + endObj, "end out of place"},
        {"ends crossed", obj + endArr, "end out of place"},
        {"an end first", endObj, "end out of place"},
        {"two roots", events({kCookedNull, kCookedNull}), "value out of place"},
        {"left open", arr + events({kCookedNull}), "ends inside a value"},
        {"a text past the end", events({kCookedString}) + text("abc").substr(0, 6), "runs past the end"},
        {"a text without its NUL", [] {
             // Only the last byte is changed. Length and size stay right, so nothing but the check
             // of the terminator can refuse this stream.
             std::string t = events({kCookedString}) + text("abc");
             t.back() = 'x';
             return t;
         }(), "runs past the end"},
        {"a number cut short", events({kCookedDouble}) + number(1).substr(0, 7), "runs past the end"},
        {"not a number", events({kCookedDouble}) + number(std::nan("")), "out of range"},
        {"beyond a float", events({kCookedDouble}) + number(1e39), "out of range"},
        {"an unknown event", events({99}), "unknown event"},
        {"nested too deep", std::string(static_cast<std::size_t>(kMaxNesting) + 1, static_cast<char>(kCookedStartArray)),
         "nest too deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rapidjson::Document doc;
        std::string why;
        const bool ok = replayTree(c.stream, doc, why);
        // A null said marks a stream that must be accepted. For the others a part of the message
        // is enough, so the wording around it may change.
        if (!c.said) {
            EXPECT_TRUE(ok) << why;
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(why.find(c.said), std::string::npos) << why;
        }
    }
}

}  // namespace
