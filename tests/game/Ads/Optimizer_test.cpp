// Both optimizers: the screen kept on from creation, then after the wait 60 fps
// with vertical sync off and the quality level picked from the memory size,
// stored and applied. The two behave the same, so every case runs on both.
#include <gtest/gtest.h>

#include <string>

#include "support/game_services.h"
#include "engine/services/device.h"
#include "support/test_runtime.h"

namespace {

struct Kind {
    const char* className;
    float waitTime;  // as the scenes configure them
};

class Optimizers : public test::RuntimeTest, public testing::WithParamInterface<Kind> {
protected:
    void SetUp() override {
        writeFile("Main.scene", std::string(R"({ "scene": "Main", "objects": [
          { "name": "Optimizer", "components": [ { "class": ")") + GetParam().className +
                                    R"(", "waitTime": )" + std::to_string(GetParam().waitTime) + " } ] } ] }");
    }
    engine::Device& device() { return services->device; }
    int waitFrames() { return static_cast<int>(GetParam().waitTime * 60 + 0.5f); }
};

TEST_P(Optimizers, KeepsTheScreenOnAtOnceAndTunesAfterTheWait) {
    load("Main");
    EXPECT_EQ(device().sleepTimeout(), engine::Device::kNeverSleep);
    frames(waitFrames() - 1);
    EXPECT_EQ(device().targetFrameRate(), -1);
    EXPECT_EQ(device().vSyncCount(), 1);
    EXPECT_FALSE(services->prefs.hasKey("Quality"));

    frames(1);
    EXPECT_EQ(device().targetFrameRate(), 60);
    EXPECT_EQ(device().vSyncCount(), 0);
    EXPECT_EQ(services->prefs.getInt("Quality"), 3);
    EXPECT_EQ(device().qualityLevel(), 3);
}

TEST_P(Optimizers, PicksTheQualityLevelFromTheMemorySize) {
    struct Case {
        int memory, level;
    };
    for (Case c : {Case{3501, 3}, Case{3500, 2}, Case{2501, 2}, Case{2500, 1}, Case{1501, 1}, Case{1500, 0},
                   Case{1499, 0}}) {
        SCOPED_TRACE(c.memory);
        device().setSystemMemoryMB(c.memory);
        device().setQualityLevel(c.level == 3 ? 0 : 3);  // something else in force before
        load("Main");
        frames(waitFrames());
        EXPECT_EQ(services->prefs.getInt("Quality"), c.level);
        EXPECT_EQ(device().qualityLevel(), c.level);
    }
}

TEST_P(Optimizers, NoTuningWhileTheTimeScaleIsZero) {
    rt->setTimeScale(0);
    load("Main");
    seconds(5);
    EXPECT_EQ(device().sleepTimeout(), engine::Device::kNeverSleep);
    EXPECT_EQ(device().targetFrameRate(), -1);
    EXPECT_FALSE(services->prefs.hasKey("Quality"));
    rt->setTimeScale(1);
    frames(waitFrames());
    EXPECT_EQ(device().targetFrameRate(), 60);
    EXPECT_EQ(services->prefs.getInt("Quality"), 3);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, Optimizers,
                         testing::Values(Kind{"Optimizer", 1.0f}, Kind{"Tamsel_Optimizer", 0.5f}),
                         [](const testing::TestParamInfo<Kind>& info) { return std::string(info.param.className); });

}  // namespace
