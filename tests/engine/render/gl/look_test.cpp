// The look's CPU side: where the sun's shadow map lies and when shadows are
// given up, particles and world labels as camera-facing squares, the screen
// filter the renderer is handed, and the camera overlay's blink and clock.
#include <gtest/gtest.h>

#include <cstring>

#include <cmath>
#include <ctime>
#include <limits>

#include "engine/anim/motion_comfort.h"
#include "engine/fx/fx_system.h"
#include "engine/render/blink.h"
#include "engine/render/clock_text.h"
#include "engine/render/render_world.h"
#include "engine/ui/text.h"
#include "render/gl/frame_rate_hold.h"
#include "render/gl/shadow_frame.h"
#include "render/gl/world_sprites.h"
#include "support/test_runtime.h"

using namespace engine;
using namespace engine::gfx;

namespace {

Vec3 mapped(const Mat4& m, Vec3 p) { return m.transformPoint(p); }  // orthographic: no divide

class LookTest : public test::RuntimeTest {
protected:
    // A camera 10 up and 10 back looking down at 45 degrees at a 20 x 20 floor
    // with a post on it, lit by a sun from above and behind.
    void house(const std::string& extra = "") {
        writeFile("Main.scene", R"({ "scene": "Main", "objects": [
          { "name": "Cam", "position": [0, 10, -10], "rotation": [45, 0, 0], "components": [ { "class": "CameraView" } ] },
          { "name": "Sun", "rotation": [50, 30, 0], "components": [ { "class": "LightEmitter", "kind": "directional" } ] },
          { "name": "Floor", "components": [ { "class": "MeshShape", "shape": "plane", "size": [20, 1, 20], "isStatic": true } ] },
          { "name": "Post", "position": [0, 1, 0], "components": [ { "class": "MeshShape", "size": [0.5, 2, 0.5], "isStatic": true } ] }
          )" + extra + R"(
        ] })");
        load("Main");
    }
    const RenderView& view() { return rt->system<RenderWorld>().gather(16.0f / 9.0f); }
};

TEST_F(LookTest, ShadowMapCoversWhatTheCameraSeesAndStepsInWholeTexels) {
    house();
    const RenderView& v = view();
    Bounds casters = shapeBounds(v.statics);
    ShadowFrame f = fitShadow(v.camera, 16.0f / 9.0f, v.sunLights[0].direction, casters);
    ASSERT_TRUE(f.casts);
    // The post and the floor under the camera's gaze land inside the map.
    for (Vec3 p : {Vec3{0, 2, 0}, Vec3{0, 0, 0}, Vec3{3, 0, 3}, Vec3{-3, 0, 2}}) {
        Vec3 t = mapped(f.textureMatrix, p);
        EXPECT_GT(t.x, 0) << p.x << " " << p.z;
        EXPECT_LT(t.x, 1);
        EXPECT_GT(t.y, 0);
        EXPECT_LT(t.y, 1);
        EXPECT_GT(t.z, 0);
        EXPECT_LT(t.z, 1);
    }
    // Nearer the sun means nearer in the map.
    EXPECT_LT(mapped(f.textureMatrix, Vec3{0, 2, 0} - v.sunLights[0].direction * 2).z, mapped(f.textureMatrix, {0, 2, 0}).z);

    // A camera moved a little leaves the map where it was (the static shapes'
    // depth drawn for it still serves); moved on, the map shifts by whole
    // texels if at all, so shadow edges hold still.
    auto movedBy = [&](float dx) {
        ViewCamera moved = v.camera;
        moved.position += Vec3{dx, 0, 0};
        moved.view.m[3][0] -= dx;  // the view follows the position
        return fitShadow(moved, 16.0f / 9.0f, v.sunLights[0].direction, casters);
    };
    ShadowFrame still = movedBy(0.013f);
    EXPECT_EQ(std::memcmp(&still.lightViewProjection, &f.lightViewProjection, sizeof(Mat4)), 0);
    ShadowFrame g = movedBy(5.3f);
    ASSERT_TRUE(g.casts);
    EXPECT_FLOAT_EQ(f.texel, g.texel);
    Vec3 a = mapped(f.textureMatrix, {0, 0, 0}), b = mapped(g.textureMatrix, {0, 0, 0});
    float shiftX = (a.x - b.x) * kShadowMapSize, shiftY = (a.y - b.y) * kShadowMapSize;
    EXPECT_NEAR(shiftX, std::round(shiftX), 1e-2f);
    EXPECT_NEAR(shiftY, std::round(shiftY), 1e-2f);
}

// The texels a moving body covers on the map, with room, are what is copied
// back from the static depth next frame: a rect too small leaves its old
// shadow behind.
TEST_F(LookTest, MovingCastersMarkTheTexelsTheyCover) {
    house();
    const RenderView& v = view();
    ShadowFrame f = fitShadow(v.camera, 16.0f / 9.0f, v.sunLights[0].direction, shapeBounds(v.statics));
    ASSERT_TRUE(f.casts);
    auto body = [](Vec3 at, float alpha = 1) {
        DrawItem d;
        d.model = Mat4::trs(at, Quat::identity(), {0.5f, 1.8f, 0.5f});
        d.color = {1, 1, 1, alpha};
        return d;
    };
    std::vector<DrawItem> one = {body({0, 1, 0}), body({1, 1, 0}, 0.5f)};
    auto rects = casterRects(f, 512, one);
    ASSERT_EQ(rects.size(), 1u);  // the see-through one casts nothing
    for (float y : {0.1f, 1.9f}) {
        Vec3 p = mapped(f.textureMatrix, {0.25f, y, 0.25f});
        EXPECT_LE(rects[0].x0, static_cast<int>(p.x * 512) - 1);
        EXPECT_GE(rects[0].x1, static_cast<int>(p.x * 512) + 2);
        EXPECT_LE(rects[0].y0, static_cast<int>(p.y * 512) - 1);
        EXPECT_GE(rects[0].y1, static_cast<int>(p.y * 512) + 2);
    }
    std::vector<DrawItem> many;
    for (int i = 0; i < 5; ++i) many.push_back(body({static_cast<float>(i), 1, 0}));
    EXPECT_EQ(casterRects(f, 512, many).size(), 5u);
    auto merged = casterRects(f, 512, many, 4);
    ASSERT_EQ(merged.size(), 1u);
    for (const TexelRect& r : casterRects(f, 512, many))
        EXPECT_TRUE(merged[0].x0 <= r.x0 && merged[0].y0 <= r.y0 && merged[0].x1 >= r.x1 && merged[0].y1 >= r.y1);
}

TEST_F(LookTest, NoShadowMapWithoutCastersOrDirection) {
    house();
    const RenderView& v = view();
    EXPECT_FALSE(fitShadow(v.camera, 1.5f, v.sunLights[0].direction, Bounds{}).casts);
    EXPECT_FALSE(fitShadow(v.camera, 1.5f, Vec3{}, shapeBounds(v.statics)).casts);
    // Everything far off to the side of what the camera sees: nothing to shade.
    Bounds away;
    away.add(Vec3{500, 0, 500});
    away.add(Vec3{501, 1, 501});
    EXPECT_FALSE(fitShadow(v.camera, 1.5f, v.sunLights[0].direction, away).casts);
}

// A device too slow for its level draws at a lower resolution, a step at a
// time at most once a second and never below the floor; it gets the
// resolution back after holding the frame rate for a while, and a new level
// starts over.
TEST(FrameRateHold, LowersTheResolutionWhileSlowAndGivesItBack) {
    FrameRateHold hold;
    auto run = [&](double seconds, double frame) {
        for (double t = 0; t < seconds; t += frame) hold.record(frame, 60);
    };
    run(5, 1.0 / 60);
    EXPECT_EQ(hold.scale(), 1.0);  // holding the target: nothing changes
    run(0.3, 1.0 / 30);
    EXPECT_NEAR(hold.scale(), FrameRateHold::kStep, 1e-9);
    run(0.5, 1.0 / 30);
    EXPECT_NEAR(hold.scale(), FrameRateHold::kStep, 1e-9);  // not again within the second
    run(0.7, 1.0 / 30);
    EXPECT_NEAR(hold.scale(), FrameRateHold::kStep * FrameRateHold::kStep, 1e-9);
    run(60, 1.0 / 20);
    EXPECT_EQ(hold.scale(), FrameRateHold::kLowest);
    for (int i = 0; i < 100; ++i) hold.record(0.5, 60);  // loads are not frames
    EXPECT_EQ(hold.scale(), FrameRateHold::kLowest);
    run(FrameRateHold::kMostSecondsBeforeRaise + 1, 1.0 / 60);
    EXPECT_GT(hold.scale(), FrameRateHold::kLowest);
    hold.reset();
    EXPECT_EQ(hold.scale(), 1.0);
}

TEST_F(LookTest, ParticlesFaceTheCameraFarthestFirstAndFadeOut) {
    house(R"(, { "name": "Puffs", "position": [0, 1, 0], "scale": 2, "components": [ { "class": "ParticleEffect",
             "playOnEnable": false, "rate": 0, "size": 0.5, "color": [1, 0, 0, 0.8] } ] })");
    auto* fx = find("Main/Puffs").get<ParticleEffect>();
    fx->burst = 3;
    fx->speed = 0;
    fx->shape = EmitShape::Box;
    fx->boxSize = {4, 0, 4};
    fx->play();
    const RenderView& v = view();
    Facing facing = facingOf(v.camera);
    WorldSprites sprites;
    sprites.buildParticles(rt->system<FxSystem>().effects(), facing);
    ASSERT_EQ(sprites.particles().size(), 3u * 6);
    float lastDepth = std::numeric_limits<float>::max();
    for (std::size_t q = 0; q < 3; ++q) {
        const SpriteVertex* s = &sprites.particles()[q * 6];
        Vec3 centre = (s[0].position + s[2].position) * 0.5f;
        float depth = dot(centre - facing.eye, facing.forward);
        EXPECT_LE(depth, lastDepth);
        lastDepth = depth;
        // Square across the view: its edges run along the camera's right and up.
        Vec3 across = s[1].position - s[0].position, down = s[2].position - s[1].position;
        EXPECT_NEAR(dot(normalize(across), facing.right), 1, 1e-4f);
        EXPECT_NEAR(dot(normalize(down), facing.up), -1, 1e-4f);
        // size 0.5 on an object of scale 2, newborn: 1 unit times the young scale.
        EXPECT_NEAR(length(across), 1.0f * particleScale(0), 1e-4f);
        EXPECT_NEAR(s[0].color.a, 0.8f, 1e-4f);
        // Placed by the object: 1 up, within the 8 x 8 box of the scaled emitter.
        EXPECT_NEAR(centre.y, 1, 1e-3f);
        EXPECT_LE(std::fabs(centre.x), 4.001f);
    }
    EXPECT_GT(particleFade(0.5f), particleFade(0.9f));
    EXPECT_EQ(particleFade(1), 0);
}

TEST_F(LookTest, WorldLabelsAreCentredOnTheirObjectAndSizedInWorldUnits) {
    house(R"(, { "name": "Speed", "position": [1, 3, 2], "components": [ { "class": "Text3D", "text": "GO", "size": 0.5 } ] },
             { "name": "Hidden", "active": false, "components": [ { "class": "Text3D", "text": "NO" } ] },
             { "name": "Empty", "components": [ { "class": "Text3D", "text": "" } ] })");
    FontAtlas font = FontAtlas::load(GFX_FONT_FILE);
    Facing facing = facingOf(view().camera);
    WorldSprites sprites;
    sprites.buildLabels(*rt, font, facing);
    ASSERT_EQ(sprites.labels().size(), 2u * 6);  // two glyphs of "GO", nothing of the others
    Bounds b;
    for (const SpriteVertex& s : sprites.labels()) b.add(s.position);
    Vec3 mid = (b.min + b.max) * 0.5f;
    EXPECT_NEAR(dot(mid - Vec3{1, 3, 2}, facing.right), 0, 0.1f);
    // Capitals fill most of a line but no more than it.
    float tall = dot(b.max - b.min, Vec3{0, 1, 0}) / std::fabs(dot(facing.up, Vec3{0, 1, 0}));
    EXPECT_GT(tall, 0.2f);
    EXPECT_LT(tall, 0.55f);
}

TEST_F(LookTest, OutlinedWorldLabelsDrawTheirOutlineUnderTheLetters) {
    house(R"(, { "name": "Price", "position": [1, 3, 2], "components": [ { "class": "Text3D", "text": "GO", "size": 0.5,
               "color": [1, 1, 1, 1], "outlineColor": [0, 0, 0, 1], "outlineWidth": 0.06 } ] })");
    FontAtlas font = FontAtlas::load(GFX_FONT_FILE);
    Facing facing = facingOf(view().camera);
    WorldSprites sprites;
    sprites.buildLabels(*rt, font, facing);
    const auto& v = sprites.labels();
    ASSERT_EQ(v.size(), 9u * 2 * 6);  // eight copies around the letters, then the letters
    Bounds outline, letters;
    for (std::size_t i = 0; i < v.size(); ++i) {
        EXPECT_EQ(v[i].color.r, i < 8u * 2 * 6 ? 0 : 1);
        (i < 8u * 2 * 6 ? outline : letters).add(v[i].position);
    }
    // Around the letters by a share of the line: larger, on the same centre.
    EXPECT_GT(length(outline.max - outline.min), length(letters.max - letters.min));
    EXPECT_NEAR(length((outline.max + outline.min) * 0.5f - (letters.max + letters.min) * 0.5f), 0, 1e-3f);
}

TEST(Spot, IsFullInTheMiddleAndEmptyAtTheRim) {
    std::vector<std::uint8_t> s = spotTexture(32);
    ASSERT_EQ(s.size(), 32u * 32);
    EXPECT_GT(s[16 * 32 + 16], 240);
    EXPECT_EQ(s[0], 0);
    EXPECT_LT(s[16 * 32 + 0], 8);
    EXPECT_TRUE(spotTexture(0).empty());
}

TEST_F(LookTest, TheLatestLiveScreenFilterIsHandedToTheRenderer) {
    house(R"(, { "name": "A", "components": [ { "class": "ScreenFilter", "grain": 0.3 } ] },
             { "name": "B", "active": false, "components": [ { "class": "ScreenFilter", "grain": 0.7, "scanlines": 5,
               "desaturate": -1, "tint": [2, -1, 9, 1] } ] })");
    EXPECT_TRUE(view().hasFilter);
    EXPECT_FLOAT_EQ(view().filter.grain, 0.3f);
    find("Main/B").setActive(true);
    frames(1);
    const ScreenLook& l = view().filter;
    EXPECT_FLOAT_EQ(l.grain, 0.7f);
    // Out of range numbers come back within range.
    EXPECT_FLOAT_EQ(l.scanlines, 1);
    EXPECT_FLOAT_EQ(l.desaturate, 0);
    EXPECT_EQ(l.tint, (Color{2, 0, 4, 1}));
    find("Main/B").get<ScreenFilter>()->setEnabled(false);
    find("Main/A").setActive(false);
    frames(1);
    EXPECT_FALSE(view().hasFilter);
    ScreenFilter nan;
    nan.grain = std::numeric_limits<float>::quiet_NaN();
    nan.scanlineSpacing = 0;
    EXPECT_EQ(nan.look().grain, 0);
    EXPECT_EQ(nan.look().scanlineSpacing, 1);
}

TEST_F(LookTest, BlinkShowsAndHidesTheChildrenOnRealTime) {
    writeFile("Main.scene", R"({ "scene": "Main", "objects": [
      { "name": "Rec", "components": [ { "class": "Blink", "onSeconds": 0.5, "offSeconds": 0.25 } ],
        "children": [ { "name": "Dot" } ] } ] })");
    load("Main");
    rt->setTimeScale(0);  // a paused game still blinks
    Object& dot = find("Main/Rec/Dot");
    EXPECT_TRUE(dot.activeSelf());
    seconds(0.6);
    EXPECT_FALSE(dot.activeSelf());
    seconds(0.25);
    EXPECT_TRUE(dot.activeSelf());
    // Hidden in its off phase and shown again, it starts shown.
    seconds(0.5);
    EXPECT_FALSE(dot.activeSelf());
    find("Main/Rec").setActive(false);
    find("Main/Rec").setActive(true);
    EXPECT_TRUE(dot.activeSelf());

    Blink b;
    b.offSeconds = 0;
    EXPECT_TRUE(b.shownAt(123.4));  // never off: always shown
    b.offSeconds = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(b.shownAt(0.7));
}

// No blink flashes more than a few times a second, and with reduced motion the
// children stay shown; so does the camera grain hold one pattern.
TEST_F(LookTest, BlinksAreHeldToAFewFlashesASecondAndStillWithReducedMotion) {
    Blink fast;
    fast.onSeconds = 0.05f;
    fast.offSeconds = 0.05f;  // ten a second asked; three at most given, half lit
    const double period = 1.0 / engine::MotionComfort::kMaxFlashesPerSecond;
    const std::pair<double, bool> at[] = {{0.0, true},  {period * 0.4, true},  {period * 0.6, false},
                                          {period * 0.99, false}, {period * 1.1, true}};
    for (auto [t, shown] : at) EXPECT_EQ(fast.shownAt(t), shown) << t;

    writeFile("Main.scene", R"({ "scene": "Main", "objects": [
      { "name": "Rec", "components": [ { "class": "Blink", "onSeconds": 0.5, "offSeconds": 0.25 },
                                       { "class": "ScreenFilter" } ],
        "children": [ { "name": "Dot" } ] } ] })");
    load("Main");
    Object& dot = find("Main/Rec/Dot");
    seconds(0.6);
    EXPECT_FALSE(dot.activeSelf());
    EXPECT_FALSE(find("Main/Rec").get<ScreenFilter>()->look().still);
    rt->system<engine::MotionComfort>().setChoice(engine::MotionComfort::Choice::Reduced);
    for (int i = 0; i < 8; ++i) {
        seconds(0.1);
        EXPECT_TRUE(dot.activeSelf()) << i;
    }
    EXPECT_TRUE(find("Main/Rec").get<ScreenFilter>()->look().still);
}

TEST_F(LookTest, ClockTicksOnceASecondFromItsStart) {
    writeFile("Main.scene", R"({ "scene": "Main", "objects": [
      { "name": "Stamp", "components": [ { "class": "Text" }, { "class": "ClockText", "utc": true } ] },
      { "name": "Bare", "components": [ { "class": "ClockText" } ] } ] })");
    load("Main");
    auto* clock = find("Main/Stamp").get<ClockText>();
    const std::string& text = find("Main/Stamp").get<Text>()->text;
    clock->startAt(1700000000);  // 2023-11-14 22:13:20 UTC
    EXPECT_EQ(text, "2023-11-14  22:13:20");
    seconds(0.5);
    EXPECT_EQ(text, "2023-11-14  22:13:20");
    seconds(0.6);
    EXPECT_EQ(text, "2023-11-14  22:13:21");
    rt->setTimeScale(0);
    seconds(2);
    EXPECT_EQ(text, "2023-11-14  22:13:23");
    clock->format = "%H";
    EXPECT_EQ(clock->textFor(1700000000), "22");
    // An object without a text says so once, and nothing breaks.
    EXPECT_TRUE(log.contains("no Text on this object"));
}

}  // namespace
