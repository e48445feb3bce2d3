// Progress codes and files: what they carry comes back bit for bit, whatever
// is wrong with one is refused with a reason and nothing else, and an import
// replaces a store whole or not at all.
#include "prefs/progress_code.h"
#include "support/same_store.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/log.h"
#include "prefs/store_storage.h"

extern "C" unsigned char* stbi_zlib_compress(unsigned char* data, int data_len, int* out_len, int quality);

namespace engine::prefs {
namespace {

bool same(const StoreValues& a, const StoreValues& b) { return test_support::sameStore(a, b); }

// A store as a few sessions of play leave it.
StoreValues playedStore() {
    StoreValues v;
    for (const char* key : {"CurrentGun0", "CurrentGun3", "CurrentGun5", "Privacy", "HowToPlaySeen"}) v[key] = 1;
    v["TotalCoins"] = 12345;
    v["TotalLevelUnlocked"] = 7;
    v["SelectedLevel"] = 6;
    v["SelectedGun"] = 3;
    v["MiniGame"] = 1;
    v["gameID"] = 2;
    v["MY_REWARD_KEY"] = 900;
    v["Quality"] = 3;
    v["DailyRewardLastDay"] = 4;
    v["DailyRewardLastClaim"] = 20446;
    v["gunsFiller"] = 0.5f;
    v["MusicVolume"] = 0.1f;
    return v;
}

std::string base64url(const std::vector<unsigned char>& bytes) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    unsigned acc = 0;
    int bits = 0;
    for (unsigned char b : bytes) {
        acc = (acc << 8) | b;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += abc[(acc >> bits) & 63];
        }
    }
    if (bits) out += abc[(acc << (6 - bits)) & 63];
    return out;
}

// A code whose checksum is right around any bytes: what a crafted code holds.
std::string codeAround(std::vector<unsigned char> packed) {
    std::uint32_t sum = crc32(packed.data(), packed.size());
    for (int s = 24; s >= 0; s -= 8) packed.push_back(static_cast<unsigned char>(sum >> s));
    return std::string(kProgressCodePrefix) + base64url(packed);
}

std::string codeOfText(const std::string& text) {
    int n = 0;
    unsigned char* z = stbi_zlib_compress(reinterpret_cast<unsigned char*>(const_cast<char*>(text.data())),
                                          static_cast<int>(text.size()), &n, 8);
    std::vector<unsigned char> packed(z, z + n);
    std::free(z);
    return codeAround(packed);
}

TEST(ProgressCode, StoresComeBackBitForBit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        StoreValues values;
    } cases[] = {
        {"empty", {}},
        {"played", playedStore()},
        {"extremes",
         {{"max", std::numeric_limits<int>::max()}, {"min", std::numeric_limits<int>::min()}, {"neg0", -0.0f},
          {"tiny", std::numeric_limits<float>::denorm_min()}, {"big", std::numeric_limits<float>::max()}, {"nan", nan},
          {"inf", inf}, {"-inf", -inf}, {"tenth", 0.1f}}},
        {"unicode and odd keys", {{"Bébé ☺", 1}, {"", 2}, {"with \"quotes\" \\ and\nnewline", 3.5f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string code = encodeProgressCode(c.values);
        ASSERT_EQ(code.rfind("PBH1-", 0), 0u) << code;
        for (char ch : code.substr(5)) ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_');
        ProgressRead back = decodeProgressCode(code);
        ASSERT_TRUE(back.ok) << back.error;
        EXPECT_TRUE(same(back.values, c.values));

        // The file form carries the same, and so does the code as a file holds
        // it (with its line end) or as a mail wraps it.
        ProgressRead file = readProgress(progressFileText(c.values, "2026-12-26T07:42:16Z"));
        ASSERT_TRUE(file.ok) << file.error;
        EXPECT_TRUE(same(file.values, c.values));
        std::string wrapped = "  " + code + "\n";
        for (std::size_t at = 40; at < wrapped.size(); at += 41) wrapped.insert(at, "\r\n ");
        ProgressRead pasted = readProgress(wrapped);
        ASSERT_TRUE(pasted.ok) << pasted.error;
        EXPECT_TRUE(same(pasted.values, c.values));
    }
    // Short enough for a message or a note: a played store is a few lines of text.
    EXPECT_LT(encodeProgressCode(playedStore()).size(), 400u);
}

TEST(ProgressCode, BadCodesAreRefusedWithTheirReason) {
    const std::string good = encodeProgressCode(playedStore());
    std::string flipped = good;
    flipped[20] = flipped[20] == 'A' ? 'B' : 'A';
    std::string bigKeys = "{\"ints\": {";
    for (std::size_t i = 0; i <= kMaxProgressKeys; ++i) bigKeys += (i ? ",\"k" : "\"k") + std::to_string(i) + "\": 1";
    bigKeys += "}}";
    const struct {
        const char* name;
        std::string code;
        const char* reason;
    } cases[] = {
        {"empty", "", "empty"},
        {"only spaces", " \n\t ", "empty"},
        {"not a code", "hello there", "starts with PBH1-"},
        {"a newer game's", "PBH2-" + good.substr(5), "newer version of the game (PBH2-)"},
        {"prefix alone", "PBH1-", "cut short"},
        {"cut short", good.substr(0, good.size() - 6), "checksum"},
        {"a character changed", flipped, "checksum"},
        {"a character added", good + "A", "checksum"},
        {"not base64url", good.substr(0, 10) + "+" + good.substr(11), "'+' at character 11"},
        {"a control byte", good.substr(0, 10) + "\x01" + good.substr(11), "byte 0x01 at character 11"},
        {"far too long", "PBH1-" + std::string(kMaxProgressCodeChars, 'A'), "too long"},
        {"right checksum, no zlib", codeAround({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), "does not unpack"},
        {"unpacks too large", codeOfText(std::string(kMaxProgressStoreBytes + 1, ' ')), "does not unpack"},
        {"not JSON", codeOfText("TotalCoins=5"), "not valid JSON"},
        {"JSON of another kind", codeOfText("[1, 2, 3]"), "no JSON object"},
        {"an older flat layout", codeOfText("{\"TotalCoins\": 5}"), "it holds \"TotalCoins\""},
        {"a section no object", codeOfText("{\"ints\": [1]}"), "\"ints\" is no object"},
        {"an int past 32 bits", codeOfText("{\"ints\": {\"TotalCoins\": 2147483648}}"), "int \"TotalCoins\" is not a 32-bit"},
        {"a fraction as an int", codeOfText("{\"ints\": {\"TotalCoins\": 1.5}}"), "not a 32-bit integer"},
        {"a float past 32 bits", codeOfText("{\"floats\": {\"gunsFiller\": 1e300}}"), "not a 32-bit number"},
        {"a key of both kinds", codeOfText("{\"ints\": {\"a\": 1}, \"floats\": {\"a\": 1}}"), "both an int and a float"},
        {"too many keys", codeOfText(bigKeys), "more than 1000 keys"},
        {"nested deep", codeOfText(std::string(100, '[') + std::string(100, ']')), "nests far deeper"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgressRead r = readProgress(c.code);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.values.empty());
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    }
}

TEST(ProgressCode, FilesOfOtherKindsAreRefused) {
    const struct {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"a newer file", "{\"peekaboo-house-progress\": 2, \"store\": {}}", "newer version of the game (progress file version 2)"},
        {"no version", "{\"peekaboo-house-progress\": \"one\", \"store\": {}}", "is no version"},
        {"no store", "{\"peekaboo-house-progress\": 1}", "no \"store\""},
        {"a bad store", "{\"peekaboo-house-progress\": 1, \"store\": {\"ints\": {\"a\": \"x\"}}}", "int \"a\" is not"},
        {"broken JSON", "{\"peekaboo-house-progress\": 1, ", "not valid JSON"},
        {"too large", "{" + std::string(kMaxProgressFileBytes, ' ') + "}", "too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgressRead r = readProgress(c.text);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    }
    // A store's own file, copied from another machine, reads as it is.
    ProgressRead bare = readProgress("{\"ints\": {\"TotalCoins\": 5}, \"floats\": {\"gunsFiller\": \"nan\"}}");
    ASSERT_TRUE(bare.ok) << bare.error;
    EXPECT_EQ(std::get<int>(bare.values.at("TotalCoins")), 5);
    EXPECT_TRUE(std::isnan(std::get<float>(bare.values.at("gunsFiller"))));
}

// A page's localStorage in memory, whose writes can be refused (a full quota).
struct Page {
    std::optional<std::string> item;
    bool full = false;
    int writes = 0;
};

class PageStorage final : public StoreStorage {
public:
    explicit PageStorage(Page& page) : page_(page) {}
    const std::filesystem::path& file() const override { return file_; }
    std::string name(Document) const override { return "the page's item"; }
    std::string shortName(Document) const override { return "item"; }
    bool keepsLastGood() const override { return false; }
    bool open(std::string&) override { return true; }
    DocumentRead read(Document doc) override {
        DocumentRead out;
        if (doc == Document::Current && page_.item) {
            out.kind = DocumentRead::Kind::Found;
            out.text = *page_.item;
        }
        return out;
    }
    KeptAside keepAside(Document, const std::string&) override { return {}; }
    void currentIsWhole() override {}
    std::optional<WriteOutcome> write(std::uint64_t save, std::string text) override {
        ++page_.writes;
        if (page_.full) return WriteOutcome{save, false, "QuotaExceededError", true};
        page_.item = std::move(text);
        return WriteOutcome{save, true, {}, true};
    }
    void flush() override {}
    std::vector<WriteOutcome> takeFinished() override { return {}; }
    bool hasNews() const override { return false; }

private:
    Page& page_;
    std::filesystem::path file_ = "/peekaboo-house/prefs.json";
};

TEST(ProgressCode, ReplacingTheStoreIsWholeOrNothing) {
    int errors = 0;
    int sink = log::addSink([&](LogLevel level, std::string_view) { errors += level == LogLevel::Error; });
    Page page;
    {
        PrefStore store(std::make_unique<PageStorage>(page));
        store.setInt("TotalCoins", 3);
        store.setInt("OnlyHere", 1);
        store.save();
    }
    const std::string before = *page.item;
    StoreValues imported = playedStore();

    // Refused by the page: memory and the item both keep the old store.
    page.full = true;
    {
        PrefStore store(std::make_unique<PageStorage>(page));
        std::string why;
        EXPECT_FALSE(replaceStore(store, imported, why));
        EXPECT_NE(why.find("nothing was imported"), std::string::npos);
        EXPECT_EQ(store.getInt("TotalCoins"), 3);
        EXPECT_TRUE(store.hasKey("OnlyHere"));
        EXPECT_FALSE(store.hasKey("SelectedGun"));
        EXPECT_EQ(*page.item, before);
    }
    EXPECT_GT(errors, 0);  // the store's own line says what the page said

    // Taken: every key is the code's, the old ones gone, all in one write.
    page.full = false;
    int writesBefore = page.writes;
    {
        PrefStore store(std::make_unique<PageStorage>(page));
        std::string why;
        EXPECT_TRUE(replaceStore(store, imported, why)) << why;
        EXPECT_EQ(page.writes, writesBefore + 1);
        EXPECT_FALSE(store.dirty());
    }
    PrefStore reread(std::make_unique<PageStorage>(page));
    EXPECT_TRUE(same(reread.entries(), imported));
    log::removeSink(sink);
}

}  // namespace
}  // namespace engine::prefs
