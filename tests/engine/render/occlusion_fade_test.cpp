// A camera keeping its target in sight: what stands between fades (a static one
// drawn among the moving shapes while its batched copy is left out), what it
// holds goes with it, what does not stand between stays whole, fading takes its
// time and undoes itself, and it is for the picture only: headless, or under
// another camera, nothing fades.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/render/render_world.h"
#include "support/test_runtime.h"

using engine::DrawItem;
using engine::RenderView;
using engine::RenderWorld;

namespace {

class Fading : public test::RuntimeTest {
protected:
    // The camera behind and above the player, looking at it; a wall between them
    // (only the player's feet are behind it), a wall aside, a crate behind the
    // player, the floor, and a door that moves.
    void loadRoom(const std::string& extra = "") {
        writeFile("Main.scene", R"({ "scene": "Main", "objects": [
          { "name": "Eye", "position": [0, 6, -6], "rotation": [45, 0, 0], "components": [
              { "class": "CameraView", "priority": 5 },
              { "class": "OcclusionFade", "target": "/Player", "alpha": 0.3, "fadeSeconds": 0.2 } ] },
          { "name": "Player", "components": [ { "class": "MeshShape", "shape": "capsule", "size": [0.6, 1.8, 0.6] } ] },
          { "name": "Wall", "position": [0, 1, -1], "components": [
              { "class": "MeshShape", "size": [4, 2, 0.2], "color": "#ffffff", "isStatic": true } ] },
          { "name": "Aside", "position": [5, 1, -1], "components": [
              { "class": "MeshShape", "size": [4, 2, 0.2], "color": "#ffffff", "isStatic": true } ] },
          { "name": "Crate", "position": [0, 1, 2], "components": [
              { "class": "MeshShape", "size": [2, 2, 2], "color": "#ffffff", "isStatic": true } ] },
          { "name": "Floor", "components": [
              { "class": "ShapeSet", "isStatic": true, "parts": [ { "shape": "plane", "size": [20, 1, 20], "color": "#ffffff" } ] } ] },
          { "name": "Door", "position": [-0.5, 0, -0.5], "components": [
              { "class": "ShapeSet", "parts": [ { "size": [0.1, 1.6, 1], "position": [0.5, 0.8, 0], "color": "#804020" } ] } ] }
          )" + extra + R"( ] })");
        load("Main");
    }
    RenderWorld& world() { return rt->system<RenderWorld>(); }
    const RenderView& view() { return world().gather(16.0f / 9.0f); }
    engine::HandleId shapeOf(const char* path) {
        engine::Object& o = find(std::string("Main/") + path);
        if (auto* m = o.get<engine::MeshShape>()) return m->handleId();
        return o.get<engine::ShapeSet>()->handleId();
    }
    // The alpha this frame's moving shapes draw the shape with; 0 when it is not among them.
    float movingAlpha(const RenderView& v, const char* path) {
        const engine::HandleId id = shapeOf(path);
        for (const DrawItem& d : v.dynamics)
            if (d.id == id) return d.color.a;
        return 0;
    }
    bool hidden(const RenderView& v, const char* path) {
        const engine::HandleId id = shapeOf(path);
        for (const DrawItem& d : v.statics)
            if (d.id == id)
                return std::find(v.hiddenStatics.begin(), v.hiddenStatics.end(), d.owner) != v.hiddenStatics.end();
        return false;
    }
};

TEST_F(Fading, WhatStandsBetweenFadesAndNothingElse) {
    loadRoom();
    rt->setShown(true);
    const std::uint64_t revision = view().staticRevision;
    seconds(0.5f);
    const RenderView& v = view();
    EXPECT_TRUE(hidden(v, "Wall"));
    EXPECT_NEAR(movingAlpha(v, "Wall"), 0.3f, 1e-4f);
    EXPECT_NEAR(movingAlpha(v, "Door"), 0.3f, 1e-4f) << "a moving shape fades too";
    for (const char* whole : {"Aside", "Crate", "Floor"}) {
        EXPECT_FALSE(hidden(v, whole)) << whole;
        EXPECT_EQ(movingAlpha(v, whole), 0) << whole;
    }
    EXPECT_EQ(movingAlpha(v, "Player"), 1) << "the target never fades itself";
    EXPECT_EQ(v.staticRevision, revision) << "fading rebuilt the static batches";

    // Walked out from behind them, the player has them whole again, in their time.
    find("Main/Player").setPosition({10, 0, 0});
    find("Main/Eye").setPosition({10, 6, -6});
    frames(1);
    const float partway = movingAlpha(view(), "Wall");
    EXPECT_GT(partway, 0.3f);
    EXPECT_LT(partway, 1);
    seconds(0.5f);
    EXPECT_FALSE(hidden(view(), "Wall"));
    EXPECT_EQ(movingAlpha(view(), "Wall"), 0);
    EXPECT_EQ(movingAlpha(view(), "Door"), 1);
    EXPECT_EQ(view().staticRevision, revision);
}

TEST_F(Fading, WhatAFadingCupboardHoldsIsNotSeenThroughIt) {
    // A hollow cupboard between camera and player, a toy inside it off every line
    // of sight, and one behind the player.
    loadRoom(R"(, { "name": "Cupboard", "position": [3, 0, -1], "components": [ { "class": "ShapeSet", "isStatic": true, "parts": [
                      { "size": [1.2, 1.6, 0.06], "position": [0, 0.8, -0.57] }, { "size": [1.2, 1.6, 0.06], "position": [0, 0.8, 0.57] },
                      { "size": [0.06, 1.6, 1.2], "position": [-0.57, 0.8, 0] }, { "size": [0.06, 1.6, 1.2], "position": [0.57, 0.8, 0] } ] } ] },
                 { "name": "Toy", "position": [3.3, 0.3, -1.3], "components": [ { "class": "MeshShape", "size": [0.2, 0.2, 0.2] } ] },
                 { "name": "Beside", "position": [3, 0.3, 1.5], "components": [ { "class": "MeshShape", "size": [0.2, 0.2, 0.2] } ] })");
    rt->setShown(true);
    find("Main/Player").setPosition({3, 0, 0});
    find("Main/Eye").setPosition({3, 6, -6});
    seconds(0.5f);
    const RenderView& v = view();
    EXPECT_TRUE(hidden(v, "Cupboard"));
    EXPECT_EQ(movingAlpha(v, "Toy"), 0) << "seen through the faded cupboard";
    EXPECT_EQ(movingAlpha(v, "Beside"), 1);
    find("Main/Player").setPosition({3, 0, 4});
    find("Main/Eye").setPosition({3, 6, -2});
    seconds(0.5f);
    EXPECT_FALSE(hidden(view(), "Cupboard"));
    EXPECT_EQ(movingAlpha(view(), "Toy"), 1);
}

TEST_F(Fading, TakesFadeSecondsToReachItsAlpha) {
    loadRoom();
    rt->setShown(true);
    seconds(0.1f);
    EXPECT_NEAR(movingAlpha(view(), "Door"), 1 - 0.5f, 0.06f) << "half of the way after half the time";
    seconds(0.1f);
    EXPECT_NEAR(movingAlpha(view(), "Door"), 0.3f, 1e-4f);
}

TEST_F(Fading, ForThePictureOnly) {
    loadRoom(R"(, { "name": "Close", "active": false, "components": [ { "class": "CameraView", "priority": 9 } ] })");
    // Headless, nothing fades.
    seconds(0.5f);
    EXPECT_FALSE(hidden(view(), "Wall"));
    EXPECT_EQ(movingAlpha(view(), "Door"), 1);

    rt->setShown(true);
    seconds(0.5f);
    ASSERT_TRUE(hidden(view(), "Wall"));
    // Another camera takes over: whole again at once, as seen from it.
    find("Main/Close").setActive(true);
    frames(1);
    EXPECT_FALSE(hidden(view(), "Wall"));
    EXPECT_EQ(movingAlpha(view(), "Door"), 1);
    find("Main/Close").setActive(false);
    seconds(0.5f);
    ASSERT_TRUE(hidden(view(), "Wall"));
    // The fading camera switched off: whole again at once too.
    find("Main/Eye").setActive(false);
    EXPECT_FALSE(hidden(view(), "Wall"));
}

TEST_F(Fading, NoMoreStaticsFadeAtOnceThanTheRendererLeavesOut) {
    std::string row;
    for (int i = 0; i < 20; ++i)
        row += R"(, { "name": "Post)" + std::to_string(i) + R"(", "position": [0, 1, )" + std::to_string(-0.3 - 0.05 * i) +
               R"(], "components": [ { "class": "MeshShape", "size": [1, 2, 0.02], "isStatic": true } ] })";
    loadRoom(row);
    rt->setShown(true);
    seconds(0.5f);
    const RenderView& v = view();
    EXPECT_EQ(v.hiddenStatics.size(), RenderWorld::kMostFadingStatics);
    // Each static is drawn once: faded among the moving shapes, or whole in its batch.
    for (const DrawItem& d : v.statics) {
        const bool left = std::find(v.hiddenStatics.begin(), v.hiddenStatics.end(), d.owner) != v.hiddenStatics.end();
        int copies = 0;
        for (const DrawItem& m : v.dynamics) copies += m.id == d.id;
        EXPECT_EQ(copies, left ? 1 : 0);
    }
}

}  // namespace
