#include "engine/physics/physics_system.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/object.h"
#include "engine/physics/trigger_volume.h"

namespace engine {

PhysicsSystem::PhysicsSystem(Runtime& runtime) : runtime_(runtime) {
    runtime_.addPhysicsStep([this] { step(); });
}

void PhysicsSystem::add(TriggerVolume& volume) {
    if (volume.slot_ != UINT32_MAX) return;
    volume.slot_ = static_cast<std::uint32_t>(volumes_.size());
    // A new volume remembers no pair: whatever already overlaps it enters at the next step.
    volumes_.push_back({&volume, std::vector<std::uint8_t>(bodies_.size(), 0)});
}

void PhysicsSystem::remove(TriggerVolume& volume) {
    if (volume.slot_ == UINT32_MAX) return;
    volumes_.erase(volumes_.begin() + volume.slot_);
    for (std::size_t i = volume.slot_; i < volumes_.size(); ++i) volumes_[i].volume->slot_ = static_cast<std::uint32_t>(i);
    volume.slot_ = UINT32_MAX;
}

void PhysicsSystem::add(Body& body) {
    if (body.slot_ != UINT32_MAX) return;
    std::uint32_t slot;
    if (!freeBodySlots_.empty()) {
        // Lowest free slot first, so the order bodies are tested in does not depend
        // on the order they left in.
        auto lowest = std::min_element(freeBodySlots_.begin(), freeBodySlots_.end());
        slot = *lowest;
        freeBodySlots_.erase(lowest);
        bodies_[slot] = &body;
    } else {
        slot = static_cast<std::uint32_t>(bodies_.size());
        bodies_.push_back(&body);
        bodyShapes_.emplace_back();
        for (auto& v : volumes_) v.inside.push_back(0);
    }
    body.slot_ = slot;
    ++bodyCount_;
}

void PhysicsSystem::remove(Body& body) {
    if (body.slot_ == UINT32_MAX) return;
    std::uint32_t slot = body.slot_;
    // The slot's pairs are forgotten with it: the next body there starts outside everything.
    for (auto& v : volumes_) v.inside[slot] = 0;
    bodies_[slot] = nullptr;
    freeBodySlots_.push_back(slot);
    body.slot_ = UINT32_MAX;
    --bodyCount_;
}

bool PhysicsSystem::inside(const TriggerVolume& volume, const Body& body) const {
    if (volume.slot_ == UINT32_MAX || body.slot_ == UINT32_MAX) return false;
    return volumes_[volume.slot_].inside[body.slot_] != 0;
}

void PhysicsSystem::step() {
    if (volumes_.empty() || bodyCount_ == 0) return;
    const std::size_t slots = bodies_.size();
    for (std::size_t b = 0; b < slots; ++b)
        if (bodies_[b]) bodyShapes_[b] = bodies_[b]->worldShape();

    // Nothing below calls into game code (contacts are only queued), so the lists
    // cannot change under the loops.
    for (auto& entry : volumes_) {
        const WorldShape volumeShape = entry.volume->worldShape();
        Object& volumeObject = entry.volume->object();
        for (std::size_t b = 0; b < slots; ++b) {
            Body* body = bodies_[b];
            if (!body) continue;
            Object& bodyObject = body->object();
            if (&bodyObject == &volumeObject) continue;
            const bool now = overlaps(volumeShape, bodyShapes_[b]);
            std::uint8_t& was = entry.inside[b];
            if (now && !was) runtime_.queueContact(volumeObject, bodyObject);
            was = now ? 1 : 0;
        }
    }
}

}  // namespace engine

namespace engine {

void PhysicsSystem::addSolid(const SolidSource& solid) {
    if (std::find(solids_.begin(), solids_.end(), &solid) == solids_.end()) solids_.push_back(&solid);
}

void PhysicsSystem::removeSolid(const SolidSource& solid) { std::erase(solids_, &solid); }

void PhysicsSystem::gatherBoxes() const {
    boxes_.clear();
    for (const SolidSource* s : solids_)
        if (std::optional<FloorBox> box = s->floorBox()) boxes_.push_back(*box);
}

namespace {

struct Push {
    Vec2 by;       // moves the circle out of the box
    float depth;   // how far it was inside
};

// The circle at p against one box: how to get it out, if it is in.
std::optional<Push> pushOut(const FloorBox& b, Vec2 p, float radius) {
    const Vec2 d = p - b.center;
    const Vec2 zAxis{-b.axis.y, b.axis.x};
    const float u = d.x * b.axis.x + d.y * b.axis.y;
    const float v = d.x * zAxis.x + d.y * zAxis.y;
    const float cu = std::clamp(u, -b.half.x, b.half.x);
    const float cv = std::clamp(v, -b.half.y, b.half.y);
    const float gu = u - cu, gv = v - cv;
    const float gap2 = gu * gu + gv * gv;
    if (gap2 >= radius * radius) return std::nullopt;
    float pu, pv, depth;
    if (gap2 > 1e-12f) {
        // The centre is outside the box: straight away from its closest point.
        const float gap = std::sqrt(gap2);
        depth = radius - gap;
        pu = gu / gap * depth;
        pv = gv / gap * depth;
    } else {
        // The centre is inside: out through the nearest side.
        const float outU = b.half.x - std::fabs(u), outV = b.half.y - std::fabs(v);
        if (outU <= outV) {
            depth = outU + radius;
            pu = (u < 0 ? -1.0f : 1.0f) * depth;
            pv = 0;
        } else {
            depth = outV + radius;
            pu = 0;
            pv = (v < 0 ? -1.0f : 1.0f) * depth;
        }
    }
    return Push{{b.axis.x * pu + zAxis.x * pv, b.axis.y * pu + zAxis.y * pv}, depth};
}

float deepest(const std::vector<FloorBox>& boxes, Vec2 p, float radius) {
    float most = 0;
    for (const FloorBox& b : boxes)
        if (std::optional<Push> push = pushOut(b, p, radius)) most = std::max(most, push->depth);
    return most;
}

// A few rounds of pushing out of every box met: a corner of two boxes needs two.
Vec2 settle(const std::vector<FloorBox>& boxes, Vec2 p, float radius) {
    constexpr int kRounds = 4;
    for (int round = 0; round < kRounds; ++round) {
        bool pushed = false;
        for (const FloorBox& b : boxes)
            if (std::optional<Push> push = pushOut(b, p, radius)) {
                // A hair further than needed, so the next round finds it clear.
                const float len = std::sqrt(push->by.x * push->by.x + push->by.y * push->by.y);
                p = p + push->by * ((len + 1e-5f) / std::max(len, 1e-12f));
                pushed = true;
            }
        if (!pushed) break;
    }
    return p;
}

}  // namespace

Vec3 PhysicsSystem::slide(Vec3 from, Vec3 move, float radius) const {
    if (!std::isfinite(move.x) || !std::isfinite(move.z) || !(radius >= 0)) return from;
    gatherBoxes();
    Vec2 p{from.x, from.z};
    const Vec2 total{move.x, move.z};
    const float length = std::sqrt(total.x * total.x + total.y * total.y);
    // Steps of half the radius at most; a move of more than 256 of those is cut short
    // rather than costing what the caller asked.
    constexpr int kMaxSteps = 256;
    const float stepLength = std::max(radius * 0.5f, 1e-3f);
    const int steps = std::clamp(static_cast<int>(std::ceil(length / stepLength)), 1, kMaxSteps);
    const Vec2 step = length > stepLength * kMaxSteps ? total * (stepLength / length) : total * (1.0f / steps);
    float depth = deepest(boxes_, p, radius);
    for (int i = 0; i < steps; ++i) {
        const Vec2 next = settle(boxes_, p + step, radius);
        const float nextDepth = deepest(boxes_, next, radius);
        // Wedged where the boxes leave no room: stay rather than sink in.
        if (nextDepth > 1e-4f && nextDepth >= depth) break;
        p = next;
        depth = nextDepth;
    }
    return {p.x, from.y, p.y};
}

bool PhysicsSystem::clear(Vec3 p, float radius) const {
    gatherBoxes();
    return deepest(boxes_, {p.x, p.z}, radius) <= 0;
}

}  // namespace engine
