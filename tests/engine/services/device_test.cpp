// Device stand-in: a stable identifier per data folder, clamped quality levels,
// and only web links handed to the browser.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/services/device.h"
#include "support/test_runtime.h"

namespace {

TEST(Device, IdentifierIsKeptPerDataFolderAndRepairedWhenDamaged) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    auto dir = std::filesystem::temp_directory_path() / ("peekaboo-device-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    // Each call builds a new Device, so the equal result two lines down has to come from what was
    // stored in the folder.
    std::string first = engine::Device(dir).uniqueIdentifier();
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(engine::Device(dir).uniqueIdentifier(), first);
    // The temporary stream closes at the end of this statement, so the damaged text is in the file
    // before the next Device reads it.
    std::ofstream(dir / "device-id") << "not an id";
    std::string repaired = engine::Device(dir).uniqueIdentifier();
    EXPECT_NE(repaired, first);
    EXPECT_EQ(engine::Device(dir).uniqueIdentifier(), repaired);
    std::filesystem::remove_all(dir);
}

TEST(Device, QualityLevelsClampToThePresets) {
    engine::Device d;
    // The valid levels are 0 to 3, so -3 reads back as 0 and 9 as 3.
    for (auto [asked, got] : {std::pair{-3, 0}, {0, 0}, {2, 2}, {3, 3}, {9, 3}}) {
        d.setQualityLevel(asked);
        EXPECT_EQ(d.qualityLevel(), got) << asked;
    }
}

// Each level draws at least what the one below it does, the top two with
// shadows; out-of-range levels read as the nearest preset.
TEST(Device, QualityPresetsClimbWithTheLevel) {
    using engine::Device;
    for (int level = 0; level < Device::kQualityLevels; ++level) {
        const engine::QualitySettings& q = Device::qualityPreset(level);
        EXPECT_EQ(q.shadows, level >= 2) << level;
        // The two fields must agree: the map size is positive exactly when shadows are on.
        EXPECT_EQ(q.shadows, q.shadowMapSize > 0) << level;
        EXPECT_GT(q.renderScale, 0.0f);
        EXPECT_LE(q.renderScale, 1.0f);
        EXPECT_GE(q.antialiasing, 1);
        if (level == 0) continue;
        const engine::QualitySettings& below = Device::qualityPreset(level - 1);
        EXPECT_GE(q.shadowMapSize, below.shadowMapSize) << level;
        EXPECT_GE(q.softShadows, below.softShadows) << level;
        EXPECT_GE(q.renderScale, below.renderScale) << level;
        EXPECT_GE(q.particleShare, below.particleShare) << level;
        EXPECT_GE(q.antialiasing, below.antialiasing) << level;
        // 0 draws every prop, the farthest reach of all.
        EXPECT_TRUE(q.propDistance == 0 || (below.propDistance > 0 && q.propDistance >= below.propDistance)) << level;
    }
    // Comparing addresses shows that an out-of-range level yields the very same preset object and
    // not an equal copy.
    EXPECT_EQ(&Device::qualityPreset(-1), &Device::qualityPreset(0));
    EXPECT_EQ(&Device::qualityPreset(7), &Device::qualityPreset(3));
    Device d;
    d.setQualityLevel(1);
    EXPECT_EQ(&d.qualitySettings(), &Device::qualityPreset(1));
}

TEST(Device, OnlyWebLinksReachTheBrowser) {
    test::LogCapture log;
    engine::Device d;
    std::vector<std::string> opened;
    d.setUrlOpener([&](const std::string& u) { opened.push_back(u); });
    EXPECT_TRUE(d.openUrl("https://example.org/privacy"));
    // An https prefix is not enough: the third and fourth entries have it and are still refused,
    // one containing a space, the other a quote.
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "https://x.org/a b", "https://x.org/\";rm -rf ~",
                            ""})
        EXPECT_FALSE(d.openUrl(bad)) << bad;
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/privacy"});
    // Five links were refused and five lines logged, so the accepted link adds none.
    EXPECT_EQ(log.lines.size(), 5u);
}

}  // namespace
