// Something agents walk around: a box in the object's space (centre and size),
// for walls and static furniture. Blockers are baked into the floor grid, so they
// are taken where they stand when the grid is built; enabling, disabling, adding
// or destroying one bakes the grid again before the next navigation step. Code
// that moves a blocker afterwards calls NavigationSystem::invalidate().
//
// The grid is flat: a blocker stops agents at every height. An upright box (turned
// about the vertical only) blocks its exact turned footprint; a tilted one blocks
// the axis-aligned rectangle around its shadow on the floor.
//
// A blocker is a solid for walkers too (engine/physics/solid.h): the player's
// walking stops at the same walls and furniture, at its own radius and where the
// blocker stands at the moment, not where it was baked.
#pragma once

#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/navigation/grid/nav_grid.h"
#include "engine/physics/solid.h"

namespace engine {

class NavigationSystem;

class NavBlocker : public Behaviour, public SolidSource {
    ENGINE_COMPONENT(NavBlocker)
public:
    NavBlocker() = default;

    Vec3 center{};
    Vec3 size = Vec3::one();

    // The box's footprint in world space; empty (with the reason in *why) for a
    // size below 0 or values that are not finite.
    std::optional<NavObstacle> footprint(std::string* why = nullptr) const;
    // The same footprint as a solid; empty where footprint() is.
    std::optional<FloorBox> floorBox() const override;

    void onEnable() override;
    void onDisable() override;

private:
    friend class NavigationSystem;
    NavigationSystem* system_ = nullptr;
    bool reported_ = false;  // a bad size is logged once, not at every bake
};

}  // namespace engine
