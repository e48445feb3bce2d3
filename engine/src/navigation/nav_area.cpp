/*
 * Describes a floor rectangle in its object's local space and registers it with the navigation
 * system while enabled. worldBounds() gives the world-aligned rectangle around it, which grows
 * when the object is turned: a 10 by 10 area at 45 degrees spans about 14.14 each way.
 */
#include "engine/navigation/nav_area.h"

#include <algorithm>

#include "engine/navigation/navigation_system.h"
#include "engine/object.h"

namespace engine {

ENGINE_REGISTER(NavArea, Behaviour) {
    c.field("center", &NavArea::center);
    c.field("size", &NavArea::size);
    c.field("cellSize", &NavArea::cellSize);
    c.field("agentRadius", &NavArea::agentRadius);
    c.field("searchBudget", &NavArea::searchBudget);
}

NavRect NavArea::worldBounds() const {
    const Mat4& world = object().worldMatrix();
    NavRect r{};
    bool first = true;
    for (float sx : {-0.5f, 0.5f})
        for (float sz : {-0.5f, 0.5f}) {
            Vec3 p = world.transformPoint({center.x + sx * size.x, center.y, center.z + sz * size.z});
            if (first) {
                // Starting from a real corner keeps the world origin from being pulled into the
                // bounds.
                r = {p.x, p.z, p.x, p.z};
                first = false;
            }
            r.minX = std::min(r.minX, p.x);
            r.maxX = std::max(r.maxX, p.x);
            r.minZ = std::min(r.minZ, p.z);
            r.maxZ = std::max(r.maxZ, p.z);
        }
    return r;
}

void NavArea::onEnable() {
    system_ = &Runtime::current().system<NavigationSystem>();
    system_->addArea(*this);
}

void NavArea::onDisable() {
    if (system_) system_->removeArea(*this);
    system_ = nullptr;
}

}  // namespace engine
