// Walkers among solids: stopping at a wall at the walker's radius, sliding along
// it, turned boxes, thin walls and long moves, gaps too narrow to pass, being
// wedged in a corner, and which owners count as solids.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "engine/object.h"
#include "engine/physics/physics_system.h"
#include "support/test_runtime.h"

using engine::Vec3;

namespace {

class Solids : public test::RuntimeTest {
protected:
    // Solid objects as scene text, placed at the root.
    void loadRoom(const std::string& objects) {
        writeFile("Main.scene", R"({ "scene": "Main", "objects": [ )" + objects + R"( ] })");
        load("Main");
    }
    engine::PhysicsSystem& physics() { return rt->system<engine::PhysicsSystem>(); }

    // Walks a circle of radius 0.4 from `from` by `move` split into moves of a frame.
    Vec3 walk(Vec3 from, Vec3 move, int frames = 60) {
        Vec3 at = from;
        for (int i = 0; i < frames; ++i) at = physics().slide(at, move * (1.0f / frames), 0.4f);
        return at;
    }
};

// A wall 0.2 thick along x at z = 2 (its near face at z = 1.9), 10 long.
const char* kWall = R"({ "name": "Wall", "position": [0, 1, 2],
                         "components": [ { "class": "Solid", "size": [10, 2, 0.2] } ] })";

struct SlideCase {
    const char* what;
    Vec3 from, move;
    int frames;
    Vec3 end;
};
void PrintTo(const SlideCase& c, std::ostream* os) { *os << c.what; }

class SlidingAlongAWall : public Solids, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(SlidingAlongAWall, EndsWhereTheWallLetsIt) {
    const SlideCase& c = GetParam();
    loadRoom(kWall);
    const Vec3 end = walk(c.from, c.move, c.frames);
    EXPECT_NEAR(end.x, c.end.x, 1e-3f);
    EXPECT_NEAR(end.z, c.end.z, 1e-3f);
    EXPECT_EQ(end.y, c.from.y) << "the height is the walker's own";
    EXPECT_TRUE(physics().clear(end, 0.4f - 1e-3f));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SlidingAlongAWall,
    ::testing::Values(SlideCase{"straight at it stops a radius off its face", {0, 0, 0}, {0, 0, 3}, 60, {0, 0, 1.5f}},
                      SlideCase{"at a slant keeps the part along it", {0, 0, 0}, {2, 0, 3}, 60, {2, 0, 1.5f}},
                      SlideCase{"along it, touching, is not slowed", {-1, 2, 1.5f}, {3, 0, 0}, 60, {2, 2, 1.5f}},
                      SlideCase{"one long move does not jump through", {0, 0, 0}, {0, 0, 8}, 1, {0, 0, 1.5f}},
                      SlideCase{"from behind, stopped at the far face", {1, 0, 4}, {0, 0, -4}, 30, {1, 0, 2.5f}},
                      SlideCase{"past its end it walks on", {5.5f, 0, 0}, {0, 0, 4}, 60, {5.5f, 0, 4}},
                      SlideCase{"starting inside, out by the nearest face", {0, 0, 2.05f}, {0, 0, 0}, 1, {0, 0, 2.5f}}));

TEST_F(Solids, ATurnedBoxStopsAtItsTurnedFace) {
    // A 2 x 2 box turned 45 degrees: its corner points at the walker coming along -x.
    loadRoom(R"({ "name": "Crate", "rotation": [0, 45, 0], "components": [ { "class": "Solid", "size": [2, 1, 2] } ] })");
    const Vec3 end = walk({-4, 0, 0}, {3, 0, 0});
    EXPECT_NEAR(end.x, -std::sqrt(2.0f) - 0.4f, 1e-3f);
    EXPECT_NEAR(end.z, 0, 1e-3f);
    // Coming at its flat face from the diagonal stops a radius off that face.
    const Vec3 diagonal = walk({-3, 0, -3}, {3, 0, 3});
    EXPECT_NEAR(std::hypot(diagonal.x, diagonal.z), 1 + 0.4f, 1e-3f);
}

TEST_F(Solids, AGapNarrowerThanTheWalkerStopsItAndAWiderOneLetsItThrough) {
    // Two posts with a 0.7 gap at x = 0, two with a 0.9 gap at x = 10.
    loadRoom(R"({ "name": "A", "position": [-0.85, 0, 0], "components": [ { "class": "Solid" } ] },
               { "name": "B", "position": [0.85, 0, 0], "components": [ { "class": "Solid" } ] },
               { "name": "C", "position": [9.05, 0, 0], "components": [ { "class": "Solid" } ] },
               { "name": "D", "position": [10.95, 0, 0], "components": [ { "class": "Solid" } ] })");
    const Vec3 narrow = walk({0, 0, -3}, {0, 0, 6});
    EXPECT_LT(narrow.z, -0.6f) << "squeezed through a gap of 0.7";
    const Vec3 wide = walk({10, 0, -3}, {0, 0, 6});
    EXPECT_NEAR(wide.z, 3, 1e-3f);
}

TEST_F(Solids, WedgedInACornerItStaysPutWithoutShaking) {
    loadRoom(std::string(kWall) + R"(, { "name": "Side", "position": [1, 1, 0],
                                         "components": [ { "class": "Solid", "size": [0.2, 2, 10] } ] })");
    Vec3 at = walk({0, 0, 0}, {3, 0, 3});
    EXPECT_NEAR(at.x, 0.5f, 1e-3f);
    EXPECT_NEAR(at.z, 1.5f, 1e-3f);
    for (int i = 0; i < 10; ++i) {
        const Vec3 next = physics().slide(at, {0.05f, 0, 0.05f}, 0.4f);
        EXPECT_NEAR(next.x, at.x, 1e-4f);
        EXPECT_NEAR(next.z, at.z, 1e-4f);
        at = next;
    }
}

TEST_F(Solids, BlockersAreSolidAndOnlyLiveOwnersCount) {
    loadRoom(R"({ "name": "Cupboard", "position": [0, 0, 2], "components": [ { "class": "NavBlocker", "size": [4, 1, 1] } ] },
               { "name": "Off", "position": [0, 0, -2], "active": false, "components": [ { "class": "Solid" } ] },
               { "name": "Disabled", "position": [3, 0, 0], "components": [ { "class": "Solid", "enabled": false } ] })");
    EXPECT_EQ(physics().solidCount(), 1u);
    EXPECT_NEAR(walk({0, 0, 0}, {0, 0, 3}).z, 1.1f, 1e-3f);
    EXPECT_NEAR(walk({0, 0, 0}, {0, 0, -3}).z, -3, 1e-3f);
    EXPECT_TRUE(physics().clear({3, 0, 0}, 0.4f));
    find("Main/Off").setActive(true);
    EXPECT_FALSE(physics().clear({0, 0, -2}, 0.4f));
    // A solid counts where its object stands now.
    find("Main/Cupboard").setPosition({0, 0, 20});
    EXPECT_NEAR(walk({0, 0, 0}, {0, 0, 3}).z, 3, 1e-3f);
    rt->loadScene("Main");
    frames(1);
    EXPECT_EQ(physics().solidCount(), 1u) << "a scene replaced leaves no solid behind";
}

}  // namespace
