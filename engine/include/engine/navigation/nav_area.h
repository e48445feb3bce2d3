// The walkable floor of a level: a box in the object's space whose x/z extent is
// the ground agents may walk on, baked into cells of `cellSize`, with walls and
// furniture grown by `agentRadius` so an agent's centre keeps that far off them.
// One per scene; the navigation system bakes its grid from the first one it finds.
#pragma once

#include "engine/component.h"
#include "engine/math.h"
#include "engine/navigation/grid/nav_scheduler.h"

namespace engine {

class NavigationSystem;

class NavArea : public Behaviour {
    ENGINE_COMPONENT(NavArea)
public:
    NavArea() = default;

    Vec3 center{};
    Vec3 size{20, 0, 20};  // only x and z count
    float cellSize = 0.25f;
    float agentRadius = 0.25f;
    // Search work all agents share each frame (about 50 us per 1000 on a desktop core).
    int searchBudget = NavScheduler::kDefaultBudget;

    // The floor's world x/z rectangle: the box turned and scaled with its object,
    // then squared up to the axes (the grid is axis-aligned).
    NavRect worldBounds() const;

    void onEnable() override;
    void onDisable() override;

private:
    NavigationSystem* system_ = nullptr;
};

}  // namespace engine
