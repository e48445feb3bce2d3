// The real "GamePlay" content: the fixed tuning of every level, and a fair
// house: the player reaches every hiding place from the level's spawn point,
// walking its own body among the walls and furniture, every opened door stays
// clear of them, and the babies reach every move point of their level, each
// vanishing for good at its own spot in front of the place it hides in. Its
// widgets show whole on a desktop and on a phone held upright. In a drawn game
// each found baby comes out in front of its place, turned to the camera that
// shows it, and a lost level opens the places of the babies not found.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "Scripts/Tamsel_PlayerMovement.h"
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

    // The offline start-up chain, then each level in turn with it selected; the
    // body loads "GamePlay" itself, after setting what else it needs.
    template <class Body>
    void forEachLevel(Body body) {
        services->device.setReachability(engine::Reachability::NotReachable);
        load("Splash");
        seconds(7.5);
        for (int level = 0; level < 10; ++level) {
            SCOPED_TRACE("level " + std::to_string(level));
            services->prefs.setInt("SelectedLevel", level);
            body(level);
        }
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
    forEachLevel([&](int level) {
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
    });
}

// Whether the line from eye to target passes through the box (min, max).
bool crosses(engine::Vec3 eye, engine::Vec3 target, engine::Vec3 lo, engine::Vec3 hi) {
    float enter = 0, leave = 1;
    const float from[3] = {eye.x, eye.y, eye.z}, to[3] = {target.x, target.y, target.z};
    const float a[3] = {lo.x, lo.y, lo.z}, b[3] = {hi.x, hi.y, hi.z};
    for (int k = 0; k < 3; ++k) {
        const float d = to[k] - from[k];
        if (std::fabs(d) < 1e-6f) {
            if (from[k] < a[k] || from[k] > b[k]) return false;
            continue;
        }
        float t0 = (a[k] - from[k]) / d, t1 = (b[k] - from[k]) / d;
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }
    return enter < leave;
}

// How far the figure's facing is from the way to the eye from where it stands
// (or lands), across the floor: 1 is straight at it.
float facing(const engine::Object& figure, engine::Vec3 from, engine::Vec3 eye) {
    engine::Vec3 to = eye - from, fwd = figure.forward();
    to.y = fwd.y = 0;
    return engine::dot(engine::normalize(to), engine::normalize(fwd));
}

TEST_F(RealGamePlay, EveryRevealFacesItsCameraInFrontOfItsPlace) {
    rt->setShown(true);
    forEachLevel([&](int) {
        load("GamePlay");
        Tamsel_GameplayManager& gm = *Tamsel_GameplayManager::Instance;
        gm.OnStart();
        gm.ObjectiveOkBtn();
        frames(1);
        const engine::Vec3 behind = gm.essentials.Player->get<Tamsel_PlayerMovement>()->cameraOffset;
        const engine::NavGrid& floor = *rt->system<engine::NavigationSystem>().grid();
        const auto& babies = gm.levelConfig().babyAiData;
        for (std::size_t j = 0; j < babies.size(); ++j) {
            SCOPED_TRACE("baby " + std::to_string(j));
            const BabyAiData& b = babies[j];
            const bool last = j + 1 == babies.size();
            // The seeking camera follows a player standing about where the baby comes out.
            const engine::Vec3 spot = b.babyWinPos->position();
            const engine::Vec3 eye = last && b.babyWinCam ? b.babyWinCam->position() : spot + behind;
            // Open floor within half a step: not in a wall or in the furniture.
            const int home = floor.region(floor.cellAt(gm.essentials.Player->position()));
            const auto open = floor.nearestCellInRegion(spot, home);
            ASSERT_TRUE(open.has_value());
            const engine::Vec3 ground = floor.cellCenter(*open);
            EXPECT_LE(std::hypot(ground.x - spot.x, ground.z - spot.z), 0.5f) << "the baby lands in a wall or in furniture";
            const engine::Object& place = *b.hiddenBaby->parent();
            const engine::Vec3 at = place.position();
            // Out of the door side (the place's -Z) or beside it, never round the back.
            EXPECT_GE(engine::dot(spot - at, -place.forward()), 0.0f) << "the baby comes out round the back";
            EXPECT_FALSE(crosses(eye, spot + engine::Vec3{0, 0.5f, 0}, at - engine::Vec3{0.6f, 0, 0.6f},
                                 at + engine::Vec3{0.6f, 1.6f, 0.6f}))
                << "the baby comes out behind its place";
            b.hiddenBaby->parent()->get<Tamsel_HidingPlace>()->Search();
            frames(1);
            const engine::Vec3 viewer = last && b.babyWinCam ? b.babyWinCam->position() : gm.essentials.Playercamera->position();
            EXPECT_GT(facing(*b.hiddenBaby, spot, viewer), 0.999f);
        }
    });
}

// The security camera has to show where each baby hid: the stop after which a
// baby is gone for good is just out of the door side of its own place, and no
// two babies of a level vanish at the same spot.
TEST_F(RealGamePlay, EveryBabyVanishesForGoodInFrontOfItsOwnPlace) {
    forEachLevel([&](int) {
        load("GamePlay");
        const Tamsel_LevelConfig& config = Tamsel_GameplayManager::Instance->levelConfig();
        const std::size_t moves = config.movePoints.size();
        std::vector<engine::Vec3> lasts;
        for (std::size_t j = 0; j < config.babyAiData.size(); ++j) {
            SCOPED_TRACE("baby " + std::to_string(j));
            const BabyAiData& b = config.babyAiData[j];
            ASSERT_GE(b.destPoint.size(), moves);
            const int index = b.destPoint[moves - 1];
            ASSERT_GE(index, 0);
            ASSERT_LT(static_cast<std::size_t>(index), moves);
            const engine::Vec3 last = config.movePoints[index]->position();
            const engine::Object& place = *b.hiddenBaby->parent();
            // The middle of the door face, half the cabinet's depth out of its centre.
            const engine::Vec3 out = -place.forward();
            const engine::Vec3 front = place.position() + out * 0.6f;
            EXPECT_LE(std::hypot(last.x - front.x, last.z - front.z), 1.5f) << "vanishes away from " << place.name();
            EXPECT_GT(engine::dot(last - front, out), 0.0f) << "vanishes beside or behind " << place.name();
            for (const engine::Vec3& other : lasts)
                EXPECT_GT(std::hypot(last.x - other.x, last.z - other.z), 1.0f) << "two babies vanish at one spot";
            lasts.push_back(last);
        }
        // And the walk gets there: the intro ends by itself, in reasonable time, with
        // every baby gone where its last stop was.
        Tamsel_GameplayManager& gm = *Tamsel_GameplayManager::Instance;
        double waited = 0;
        while (gm.essentials.AiBabycount < static_cast<int>(config.babyAiData.size()) && waited < 60) {
            seconds(0.5);
            waited += 0.5;
        }
        EXPECT_EQ(gm.essentials.AiBabycount, static_cast<int>(config.babyAiData.size())) << "the intro never ends";
        for (std::size_t j = 0; j < config.babyAiData.size(); ++j) {
            const engine::Object& baby = *config.babyAiData[j].babyAi;
            EXPECT_FALSE(baby.activeSelf()) << baby.name();
            EXPECT_LE(std::hypot(baby.position().x - lasts[j].x, baby.position().z - lasts[j].z), 0.5f) << baby.name();
        }
    });
}

TEST_F(RealGamePlay, ALostLevelShowsTheUnfoundBabiesOutOfTheirOpenedPlacesWhenDrawn) {
    for (bool drawn : {true, false}) {
        SCOPED_TRACE(drawn ? "drawn" : "headless");
        rt->setShown(drawn);
        services->device.setReachability(engine::Reachability::NotReachable);
        load("Splash");
        seconds(7.5);
        services->prefs.setInt("SelectedLevel", 1);
        load("GamePlay");
        Tamsel_GameplayManager& gm = *Tamsel_GameplayManager::Instance;
        gm.OnStart();
        gm.ObjectiveOkBtn();
        frames(1);
        Tamsel_LevelConfig& level = gm.levelConfig();
        auto placeOf = [&](int j) { return level.babyAiData[j].hiddenBaby->parent()->get<Tamsel_HidingPlace>(); };
        placeOf(0)->Search();
        for (int number : {3, 4, 5})
            for (Tamsel_HidingPlace* p : gm.essentials.Levels[1]->getAllInChildren<Tamsel_HidingPlace>())
                if (p->object().get<Tamsel_HidePlaceID>()->id == number) p->Search();
        seconds(2);
        EXPECT_FALSE(level.lostView->activeSelf());  // not while the revive is offered
        seconds(7);
        ASSERT_TRUE(gm.gameplayPanels.FailPanel->activeSelf());
        frames(1);
        EXPECT_EQ(level.lostView->activeSelf(), drawn);
        Tamsel_HidingPlace& unfound = *placeOf(1);
        EXPECT_FALSE(unfound.searched);  // the picture searches nothing
        EXPECT_EQ(engine::length(unfound.door->localEulerAngles() - unfound.openRotation) < 0.01f, drawn);
        EXPECT_EQ(unfound.marker->activeSelf(), drawn);
        EXPECT_FALSE(placeOf(0)->marker->activeSelf());
        const engine::Object& baby = *level.babyAiData[1].hiddenBaby;
        if (drawn) {
            EXPECT_LT(engine::length(baby.position() - level.babyAiData[1].babyWinPos->position()), 1e-3f);
            EXPECT_GT(facing(baby, baby.position(), level.lostView->position()), 0.999f);
        } else {
            EXPECT_EQ(baby.parent(), &unfound.object());
            EXPECT_LT(engine::length(baby.localPosition() - engine::Vec3{0, 0.3f, 0}), 1e-3f);
        }
    }
    // A lost race shows the same fail panel over no house: nothing of the level is shown.
    rt->setShown(true);
    services->prefs.setInt("MiniGame", 2);
    load("GamePlay");
    Tamsel_GameplayManager& race = *Tamsel_GameplayManager::Instance;
    race.gameplayPanels.FailPanel->setActive(true);
    frames(2);
    EXPECT_FALSE(race.levelConfig().lostView->activeSelf());
    // Nor does any level stand behind the race: none of their hiding places
    // can be searched or costs a frame.
    for (const auto& l : race.essentials.Levels) EXPECT_FALSE(l->activeInHierarchy()) << l->name();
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
