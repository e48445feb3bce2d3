// Fill images keep their amount within 0..1 on every write, from code and from
// scene files alike; a write that is not a number is refused.
#include <gtest/gtest.h>

#include <limits>

#include "engine/ui/image.h"
#include "support/test_runtime.h"

using engine::FillImage;

namespace {

struct FillCase {
    float start;
    float write;
    float expected;
};

class FillClamp : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillClamp, EveryWriteLandsWithinZeroToOne) {
    FillImage image;
    image.setFill(GetParam().start);
    image.setFill(GetParam().write);
    EXPECT_FLOAT_EQ(image.fill(), GetParam().expected);
}

constexpr float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(Writes, FillClamp,
                         ::testing::Values(FillCase{0, 0.35f, 0.35f}, FillCase{0, 0, 0}, FillCase{0, 1, 1},
                                           FillCase{0.5f, -0.25f, 0},
                                           // A stamina bar topped up past full reads back exactly 1.
                                           FillCase{0.95f, 0.95f + 0.1f, 1},
                                           // A loading bar's timer / 3 once the timer passes 3 s.
                                           FillCase{0.99f, 3.2f / 3.0f, 1}, FillCase{0.5f, kInf, 1},
                                           FillCase{0.5f, -kInf, 0}));

class FillScenes : public test::RuntimeTest {};

TEST_F(FillScenes, NotANumberIsRefusedAndTheFillStays) {
    FillImage image;
    image.setFill(0.4f);
    image.setFill(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(image.fill(), 0.4f);
    EXPECT_TRUE(log.contains("not a number"));
}

TEST_F(FillScenes, SceneFilesSetFieldsAndAreClampedToo) {
    writeFile("Main.scene", R"({ "scene": "Main", "objects": [
      { "name": "Bar", "components": [ { "class": "FillImage", "fill": 1.5, "fillDirection": "radial",
                                         "fillReversed": true, "color": "#ff000080", "sprite": "bar" } ] } ] })");
    load("Main");
    auto* bar = find("Main/Bar").get<FillImage>();
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->fill(), 1);
    EXPECT_EQ(bar->fillDirection, engine::FillDirection::Radial);
    EXPECT_TRUE(bar->fillReversed);
    EXPECT_EQ(bar->sprite, "bar");
    EXPECT_FLOAT_EQ(bar->color.r, 1);
    // A fill image is an image: code looking for one finds it.
    EXPECT_EQ(find("Main/Bar").get<engine::Image>(), bar);
}

TEST_F(FillScenes, UnknownDirectionNamesTheChoices) {
    writeFile("Main.scene", R"({ "scene": "Main", "objects": [
      { "name": "Bar", "components": [ { "class": "FillImage", "fillDirection": "diagonal" } ] } ] })");
    load("Main");
    EXPECT_TRUE(log.contains("field FillImage.fillDirection: expected one of \"horizontal\", \"vertical\", "
                             "\"radial\", found \"diagonal\""));
    EXPECT_EQ(rt->find("Main/Bar"), nullptr);
}

}  // namespace
