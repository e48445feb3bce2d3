/*
 * Keeps the lists of live agents, areas and blockers, and turns one area plus the blockers into
 * the grid that agents walk on. Adding or removing an area or blocker only marks the floor dirty;
 * the bake waits until grid() is asked for or a frame step finds agents, so many changes in one
 * frame cost one bake. A bake picks the area, gathers blocker boxes, reuses a kept grid or builds
 * one, and makes a scheduler for it. Each frame step then updates the scheduler and advances the
 * agents in list order.
 */
#include "engine/navigation/navigation_system.h"

#include "core/slot_list.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/log.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/nav_area.h"
#include "engine/navigation/nav_blocker.h"
#include "engine/object.h"

namespace engine {

NavigationSystem::NavigationSystem(Runtime& runtime) : runtime_(runtime) {
    runtime_.addFrameStep([this] { step(); });
}

NavigationSystem::~NavigationSystem() {
    // The scheduler was built on the grid, so it goes first, here and at the start of a bake.
    scheduler_.reset();
    grid_.reset();
}

void NavigationSystem::addAgent(NavAgent& agent) {
    if (agents_.empty()) reportedNoFloor_ = false;  // a new crowd hears about a missing floor again
    slotListAdd(agents_, agent, &NavAgent::slot_);
}

void NavigationSystem::removeAgent(NavAgent& agent) {
    // Agents are stepped in list order, which stays the same for the same
    // sequence of enables and disables.
    slotListRemove(agents_, agent, &NavAgent::slot_);
}

void NavigationSystem::addArea(NavArea& area) {
    areas_.push_back(&area);
    dirty_ = true;
    // A changed set of areas may fail for a new reason, so the next failure is logged again.
    reportedNoFloor_ = false;
}

void NavigationSystem::removeArea(NavArea& area) {
    listErase(areas_, &area);
    dirty_ = true;
    reportedNoFloor_ = false;
}

void NavigationSystem::addBlocker(NavBlocker& blocker) {
    blockers_.push_back(&blocker);
    dirty_ = true;
}

void NavigationSystem::removeBlocker(NavBlocker& blocker) {
    listErase(blockers_, &blocker);
    dirty_ = true;
}

// Bakes on demand, even with no agents. Null when there is no area or its settings were refused,
// so callers must check.
const NavGrid* NavigationSystem::grid() {
    if (dirty_) bake();
    return grid_.get();
}

NavArea* NavigationSystem::pickArea() {
    // The active scene's floor before one kept across loads; among several, the
    // first in scene order, so the choice does not depend on enable order.
    Scene* active = runtime_.activeScene();
    NavArea* best = nullptr;
    auto better = [active](NavArea* a, NavArea* b) {
        // Being in the active scene outranks order: an active area of order 9 beats an inactive
        // one of order 2. Order decides only when both or neither are in the active scene.
        const bool aActive = a->object().scene() == active, bActive = b->object().scene() == active;
        if (aActive != bActive) return aActive;
        return a->object().order() < b->object().order();
    };
    for (NavArea* a : areas_)
        if (!best || better(a, best)) best = a;
    if (best && areas_.size() > 1)
        log::warning("navigation: " + std::to_string(areas_.size()) + " NavAreas are live; walking on " +
                     best->Component::whereabouts() + " only");
    return best;
}

void NavigationSystem::bake() {
    // Cleared before the work, so a bake that fails is not tried again every frame but waits for
    // the next change.
    dirty_ = false;
    scheduler_.reset();
    grid_.reset();
    // Counts every bake, also one that finds a kept grid or ends without a floor. Agents receive
    // the count in step() and can tell by it that the grid and scheduler were replaced.
    ++bakes_;

    if (NavArea* area = pickArea()) {
        NavGridSettings settings;
        settings.bounds = area->worldBounds();
        settings.cellSize = area->cellSize;
        settings.agentRadius = area->agentRadius;
        std::vector<NavObstacle> boxes;
        boxes.reserve(blockers_.size());
        for (NavBlocker* b : blockers_) {
            std::string why;
            // A blocker without a usable footprint is left out and the bake goes on. It is logged
            // once; reported_ is cleared when a later bake gets a box from it, so a new failure is
            // heard again.
            if (auto box = b->footprint(&why)) {
                boxes.push_back(*box);
                b->reported_ = false;
            } else if (!b->reported_) {
                log::error(b->Component::whereabouts() + ": " + why + "; agents walk through it");
                b->reported_ = true;
            }
        }
        try {
            std::shared_ptr<const NavGrid> grid;
            for (auto it = kept_.begin(); it != kept_.end(); ++it) {
                // The boxes are compared in blocker list order, so the same blockers enabled in
                // another order count as a different floor and are baked anew.
                if (it->settings == settings && it->boxes == boxes) {
                    grid = it->grid;
                    // With kept floors A, B, C and a hit on C the list becomes C, A, B. The grid
                    // is copied out first, because the iterator's place holds another entry after
                    // the rotation.
                    std::rotate(kept_.begin(), it, it + 1);  // the latest use first
                    break;
                }
            }
            if (!grid) {
                grid = std::make_shared<const NavGrid>(settings, boxes);
                // The list is ordered by last use, so the entry dropped when it is full is the one
                // unused for longest.
                if (kept_.size() == kKeptFloors) kept_.pop_back();
                kept_.insert(kept_.begin(), Baked{settings, std::move(boxes), grid});
            }
            int budget = area->searchBudget;
            if (budget < 1) {
                log::error(area->Component::whereabouts() + ": searchBudget must be at least 1; using " +
                           std::to_string(NavScheduler::kDefaultBudget));
                // Written back to the area, so later bakes find a valid budget and do not log this
                // again. The budget is not part of the kept settings, so changing it does not call
                // for a new grid.
                budget = area->searchBudget = NavScheduler::kDefaultBudget;
            }
            // Made before grid_ is set: if this or the grid's constructor throws invalid_argument,
            // both members stay null together.
            scheduler_ = std::make_unique<NavScheduler>(*grid, budget);
            grid_ = std::move(grid);
        } catch (const std::invalid_argument& e) {
            log::error(area->Component::whereabouts() + ": " + e.what() + "; agents cannot move");
            // Stops the "no NavArea" message below from following this one.
            reportedNoFloor_ = true;
        }
    }
    if (!grid_ && !reportedNoFloor_ && !agents_.empty()) {
        Scene* scene = runtime_.activeScene();
        log::error("navigation: scene " + (scene ? scene->name() : std::string("(none)")) +
                   " has no NavArea; its agents cannot move");
        reportedNoFloor_ = true;
    }
}

void NavigationSystem::step() {
    // Nobody to move: a scene without agents never pays for a bake. Searches left
    // behind by agents that are gone are let go.
    if (agents_.empty()) {
        if (scheduler_ && scheduler_->pendingCount() > 0) scheduler_->update();
        return;
    }
    if (dirty_) bake();
    const float dt = runtime_.deltaTime();
    if (scheduler_) scheduler_->update();
    // Null without a floor; agents are still advanced and have to cope with that.
    NavScheduler* scheduler = scheduler_.get();
    for (std::size_t i = 0; i < agents_.size(); ++i) {
        NavAgent* agent = agents_[i];
        runtime_.guarded(*agent, "navigation step", [&] { agent->advance(dt, scheduler, bakes_); });
    }
}

}  // namespace engine
