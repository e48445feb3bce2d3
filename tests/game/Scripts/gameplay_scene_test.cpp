// The real "GamePlay" content: the fixed tuning of every level, and a fair
// house: the player reaches every hiding place from the level's spawn point,
// walking its own body among the walls and furniture, every opened door stays
// clear of them, and the babies reach every move point of their level. Its
// widgets show whole on a desktop and on a phone held upright.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Scripts/Tamsel_GameplayManager.h"
#include "Scripts/Tamsel_HidePlaceID.h"
#include "Scripts/Tamsel_BabyAi.h"
#include "Scripts/Tamsel_HidingPlace.h"
#include "Scripts/Tamsel_LevelConfig.h"
#include "Scripts/Tamsel_Revive.h"
#include "support/game_services.h"
#include "engine/navigation/grid/nav_grid.h"
#include "engine/render/shape_set.h"
#include "engine/navigation/navigation_system.h"
#include "engine/physics/physics_system.h"
#include "Scripts/Tamsel_PlayerMovement.h"
#include "engine/ui/rect_layout.h"
#include "support/test_runtime.h"

namespace {

// Every point of a 0.1 lattice over the house that a body of the given radius
// reaches from `start` by steps along the lattice, each standing clear of the solids.
class WalkedFloor {
public:
    WalkedFloor(const engine::PhysicsSystem& physics, engine::Vec3 start, float radius) {
        const int sx = std::lround((start.x - kMinX) / kStep), sz = std::lround((start.z - kMinZ) / kStep);
        std::vector<std::pair<int, int>> open{{sx, sz}};
        seen_.assign(kCells * kCells, 0);
        seen_[index(sx, sz)] = 1;
        while (!open.empty()) {
            auto [x, z] = open.back();
            open.pop_back();
            reached_.push_back({kMinX + x * kStep, 0, kMinZ + z * kStep});
            for (auto [dx, dz] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int nx = x + dx, nz = z + dz;
                if (nx < 0 || nz < 0 || nx >= kCells || nz >= kCells || seen_[index(nx, nz)]) continue;
                seen_[index(nx, nz)] = 1;
                if (physics.clear({kMinX + nx * kStep, 0, kMinZ + nz * kStep}, radius)) open.push_back({nx, nz});
            }
        }
    }
    // The distance on the floor from p to the nearest point reached.
    float nearest(engine::Vec3 p) const {
        float best = 1e9f;
        for (const engine::Vec3& q : reached_) best = std::min(best, std::hypot(q.x - p.x, q.z - p.z));
        return best;
    }

private:
    static constexpr float kMinX = -13, kMinZ = -13, kStep = 0.1f;
    static constexpr int kCells = 260;
    static int index(int x, int z) { return z * kCells + x; }
    std::vector<std::uint8_t> seen_;
    std::vector<engine::Vec3> reached_;
};

class RealGamePlay : public test::RuntimeTest {
protected:
    // Whether the place's door, turned open, keeps its panel (the first part of its
    // shapes) out of every solid; the door is closed again after.
    bool openDoorIsClear(Tamsel_HidingPlace& place) {
        engine::Object& door = *place.door;
        const engine::ShapePart panel = door.get<engine::ShapeSet>()->parts.at(0);
        const engine::Quat closed = door.localRotation();
        door.setLocalEulerAngles(place.openRotation);
        bool clear = true;
        // Along the panel's middle, from a hair off the hinge to its far edge.
        for (int i = 1; i <= 10; ++i) {
            const float along = -0.5f + i / 10.0f;
            const engine::Vec3 local = panel.localMatrix().transformPoint({along, 0, 0});
            clear = clear && rt->system<engine::PhysicsSystem>().clear(door.worldMatrix().transformPoint(local), 0.02f);
        }
        door.setLocalRotation(closed);
        return clear;
    }

    RealGamePlay() {
        std::filesystem::copy(PEEKABOO_GAME_SCENES, dir,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }
};

TEST_F(RealGamePlay, EveryLevelHoldsTheFixedTuningAndEveryPlaceCanBeReached) {
    const int prizes[] = {100, 120, 140, 160, 180, 200, 225, 250, 275, 300};
    const int babies[] = {1, 2, 2, 2, 3, 3, 3, 3, 3, 3};
    // The start-up chain first: the session asks the ad facade for its MREC.
    services->device.setReachability(engine::Reachability::NotReachable);
    load("Splash");
    seconds(7.5);
    for (int level = 0; level < 10; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        services->prefs.setInt("SelectedLevel", level);
        services->prefs.setInt("SelectedGun", level);
        load("GamePlay");
        Tamsel_GameplayManager& gm = *Tamsel_GameplayManager::Instance;
        ASSERT_EQ(gm.essentials.Levels.size(), 10u);
        ASSERT_EQ(gm.Character.size(), 10u);
        EXPECT_EQ(gm.essentials.LevelPrize[level], prizes[level]);
        EXPECT_EQ(gm.essentials.totalFailTurns, 3);
        EXPECT_EQ(find("GamePlay/Canvas/RevivePanel").get<Tamsel_Revive>()->amount, 150);
        Tamsel_LevelConfig& config = gm.levelConfig();
        const std::size_t moves = config.movePoints.size();
        EXPECT_TRUE(moves == 3 || moves == 4);
        ASSERT_EQ(config.babyAiData.size(), static_cast<std::size_t>(babies[level]));
        gm.OnStart();
        gm.ObjectiveOkBtn();
        frames(1);

        const engine::NavGrid* floor = rt->system<engine::NavigationSystem>().grid();
        ASSERT_NE(floor, nullptr);
        const int home = floor->region(floor->cellAt(gm.essentials.Player->position()));
        ASSERT_GE(home, 0) << "the spawn point is not on the walkable floor";
        for (const auto& point : config.movePoints)
            EXPECT_EQ(floor->region(floor->cellAt(point->position())), home) << point->name();

        // Where the player's own body can walk from the spawn point, on a fine lattice.
        const float body = gm.essentials.Player->get<Tamsel_PlayerMovement>()->radius;
        const WalkedFloor walked(rt->system<engine::PhysicsSystem>(), gm.essentials.Player->position(), body);

        auto places = gm.essentials.Levels[level]->getAllInChildren<Tamsel_HidingPlace>();
        EXPECT_GE(places.size(), 6u);
        EXPECT_LE(places.size(), 10u);
        for (Tamsel_HidingPlace* place : places) {
            const int number = place->object().get<Tamsel_HidePlaceID>()->id;
            EXPECT_GE(number, 1);
            EXPECT_LE(number, static_cast<int>(places.size()));
            // Baby entry j hides in place j + 1; the places after those hold none.
            EXPECT_EQ(place->babyEntry, number <= babies[level] ? number - 1 : -1);
            // Only a place that holds a baby carries a figure inside.
            EXPECT_EQ(place->object().find("Baby") != nullptr, place->babyEntry >= 0) << place->object().name();
            const engine::Vec3 at = place->object().position();
            auto cell = floor->nearestCellInRegion(at, home);
            ASSERT_TRUE(cell.has_value());
            const engine::Vec3 stand = floor->cellCenter(*cell);
            EXPECT_LE(std::hypot(stand.x - at.x, stand.z - at.z), place->reach - floor->cellSize())
                << place->object().name() << " cannot be reached";
            EXPECT_LE(walked.nearest(at), place->reach) << place->object().name() << " is out of the player's reach";
            EXPECT_TRUE(openDoorIsClear(*place)) << place->object().name() << "'s open door runs into a wall or furniture";
        }
        for (std::size_t j = 0; j < config.babyAiData.size(); ++j) {
            const BabyAiData& b = config.babyAiData[j];
            EXPECT_EQ(b.hideIndex, static_cast<int>(j) + 1);
            EXPECT_EQ(b.destPoint.size(), moves);
            EXPECT_EQ(b.babyAi->get<Tamsel_BabyAi>() != nullptr, true);
            ASSERT_TRUE(b.hiddenBaby);
            EXPECT_EQ(b.hiddenBaby->parent()->get<Tamsel_HidePlaceID>()->id, b.hideIndex);
        }
    }
}

TEST_F(RealGamePlay, ThePanelsWidgetsShowWholeOnADesktopAndOnAPhoneUpright) {
    services->prefs.setInt("SelectedLevel", 0);
    load("GamePlay");
    auto rect = [&](const char* path, engine::Vec2 screen) {
        return find(path).get<engine::RectLayout>()->screenRect(screen);
    };
    auto inside = [](const engine::PixelRect& r, engine::Vec2 screen) {
        return r.x >= 0 && r.y >= 0 && r.x + r.width <= screen.x && r.y + r.height <= screen.y;
    };
    auto apart = [](const engine::PixelRect& a, const engine::PixelRect& b) {
        return a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
    };
    // Half on the window and half off it reads as a mistake; wholly on it, drawn after it, is its content.
    auto within = [](const engine::PixelRect& a, const engine::PixelRect& b) {
        return a.x >= b.x && a.y >= b.y && a.x + a.width <= b.x + b.width && a.y + a.height <= b.y + b.height;
    };
    for (engine::Vec2 screen : {engine::Vec2{1280, 720}, engine::Vec2{1920, 1080}, engine::Vec2{390, 844}}) {
        SCOPED_TRACE(std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y)));
        const auto window = rect("GamePlay/Canvas/CompletePanel/Window", screen);
        EXPECT_TRUE(inside(window, screen));
        for (const char* meter : {"GamePlay/Canvas/CompletePanel/RewardMultiplierMeter",
                                  "GamePlay/Canvas/CompletePanel/CharacterUnlockMeter"}) {
            EXPECT_TRUE(inside(rect(meter, screen), screen)) << meter;
            const auto r = rect(meter, screen);
            EXPECT_TRUE(apart(r, window) || within(r, window)) << meter << " straddles the window's edge";
        }
        for (const char* label : {"GamePlay/Canvas/Cctv/Rec", "GamePlay/Canvas/Cctv/Stamp"})
            EXPECT_TRUE(inside(rect(label, screen), screen)) << label;
    }
}

}  // namespace
