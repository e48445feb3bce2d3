/*
 * Keeps the lists of enabled shapes, cameras, lights and filters, and turns them into one
 * RenderView each time gather is called. Static shapes are listed again only when their set
 * changes, the others on every call. fadeBetween moves each shape's fade_ towards a goal, and the
 * next gather reads it, moving a fading static over to the dynamic items for as long as it is
 * below 1.
 */
#include "engine/render/render_world.h"

#include "core/slot_list.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/log.h"
#include "engine/object.h"

namespace engine {
namespace {

// world is the object's matrix alone; model also scales by the size, so it places the unit shape.
DrawItem itemOf(const MeshShape& m) {
    DrawItem d;
    d.id = m.handleId();
    d.shape = m.shape;
    d.world = m.object().worldMatrix();
    d.model = Mat4::affineProduct(d.world, Mat4::trs({}, Quat::identity(), m.size));
    d.size = m.size;
    d.color = m.color;
    return d;
}

}  // namespace

RenderWorld::RenderWorld(Runtime&) {}

void RenderWorld::addMesh(MeshShape& m) {
    // Remembers the flag as it was when listed. gather compares it with isStatic to notice a flip,
    // and removal relies on it.
    m.listedStatic_ = m.isStatic;
    slotListAdd(meshes_, m, &MeshShape::slot_);
    if (m.isStatic) staticsDirty_ = true;
}

void RenderWorld::removeMesh(MeshShape& m) {
    // Asks the listed flag, not isStatic: a flag flipped since the last gather says nothing about
    // whether the shape is in the static list now.
    if (slotListRemove(meshes_, m, &MeshShape::slot_) && m.listedStatic_) staticsDirty_ = true;
}

void RenderWorld::addSet(ShapeSet& s) {
    s.listedStatic_ = s.isStatic;
    slotListAdd(sets_, s, &ShapeSet::slot_);
    if (s.isStatic) staticsDirty_ = true;
}

void RenderWorld::removeSet(ShapeSet& s) {
    if (slotListRemove(sets_, s, &ShapeSet::slot_) && s.listedStatic_) staticsDirty_ = true;
}

// Adds one item per part, all with the set's id and owner number, and multiplies each part's alpha
// by the fade.
void RenderWorld::gatherSet(const ShapeSet& s, std::vector<DrawItem>& out, float fade) const {
    const Mat4& world = s.object().worldMatrix();
    for (const ShapePart& p : s.parts) {
        DrawItem d;
        d.id = s.handleId();
        d.shape = p.shape;
        d.world = world;
        d.model = Mat4::affineProduct(world, p.localMatrix());
        d.size = p.size;
        d.color = p.color;
        d.color.a *= fade;
        d.owner = s.owner_;
        out.push_back(d);
    }
}

void RenderWorld::addCamera(CameraView& c) {
    // One counter serves cameras and filters. It only grows, so a larger liveSince_ means enabled
    // later.
    c.liveSince_ = ++liveCount_;
    cameras_.push_back(&c);
}

void RenderWorld::removeCamera(CameraView& c) { listErase(cameras_, &c); }

void RenderWorld::addLight(LightEmitter& l) { lights_.push_back(&l); }

void RenderWorld::removeLight(LightEmitter& l) { listErase(lights_, &l); }

void RenderWorld::addFilter(ScreenFilter& f) {
    f.liveSince_ = ++liveCount_;
    filters_.push_back(&f);
}

void RenderWorld::removeFilter(ScreenFilter& f) { listErase(filters_, &f); }

// The highest priority wins, and among equals the one enabled last: with priorities 1, 1 and 0 and
// liveSince_ 3, 5 and 9, the second is chosen. Null when no camera is listed.
CameraView* RenderWorld::activeCamera() const {
    CameraView* best = nullptr;
    for (CameraView* c : cameras_)
        if (!best || c->priority > best->priority || (c->priority == best->priority && c->liveSince_ > best->liveSince_))
            best = c;
    return best;
}

// The result refers to view_, which the next call overwrites.
const RenderView& RenderWorld::gather(float aspect) {
    // Written as !(aspect > 0) to refuse zero and negatives; isfinite refuses NaN and infinity.
    if (!std::isfinite(aspect) || !(aspect > 0))
        throw std::invalid_argument("render world: the aspect ratio must be a positive number");
    RenderView& v = view_;

    v.hasCamera = false;
    if (CameraView* cam = activeCamera()) {
        std::string why;
        // reported_ keeps a camera with bad settings from logging again on every frame.
        if (!cam->reported_ && !cam->settingsValid(&why)) {
            log::error(cam->Component::whereabouts() + ": " + why + "; drawing with the default perspective");
            cam->reported_ = true;
        }
        ViewCamera& c = v.camera;
        c.id = cam->handleId();
        c.view = cam->viewMatrix();
        c.projection = cam->projectionMatrix(aspect);
        c.viewProjection = c.projection * c.view;
        c.position = cam->object().position();
        c.forward = cam->object().forward();
        c.clearColor = cam->clearColor;
        c.fieldOfView = cam->fieldOfView;
        c.nearPlane = cam->nearPlane;
        c.farPlane = cam->farPlane;
        v.hasCamera = true;
    }

    // Meshes and shape sets alike: the static ones when their set changed (a
    // flag flipped by code counts as a change), numbered as they are listed; then
    // the moving ones every frame, with the statics that fade now.
    auto flags = [&](auto& list) {
        for (auto* shape : list)
            if (shape->isStatic != shape->listedStatic_) {
                shape->listedStatic_ = shape->isStatic;
                staticsDirty_ = true;
            }
    };
    flags(meshes_);
    flags(sets_);
    if (staticsDirty_) {
        staticsDirty_ = false;
        // Goes up with every rebuild, so a reader that keeps its own copy of the statics can tell
        // that it is out of date.
        ++v.staticRevision;
        v.statics.clear();
        // Numbers start at 1, and a set takes one number for all its parts: two static meshes and
        // a set of three parts give 1, 2, 3, 3, 3. The rebuild has to come before the loops below,
        // which read owner_.
        std::uint32_t owner = 0;
        for (MeshShape* m : meshes_)
            if (m->listedStatic_) {
                m->owner_ = ++owner;
                v.statics.push_back(itemOf(*m));
                v.statics.back().owner = owner;
            }
        for (ShapeSet* s : sets_)
            if (s->listedStatic_) {
                s->owner_ = ++owner;
                gatherSet(*s, v.statics);
            }
    }
    v.dynamics.clear();
    v.hiddenStatics.clear();
    for (MeshShape* m : meshes_) {
        // A whole static is already in v.statics. One that fades goes on to be listed here with
        // its lowered alpha.
        if (m->listedStatic_ && !(m->fade_ < 1)) continue;
        DrawItem d = itemOf(*m);
        d.color.a *= m->fade_;
        // Names the static copy to leave out, since the same shape is now in the dynamic list and
        // would otherwise be drawn twice.
        if (m->listedStatic_) v.hiddenStatics.push_back(m->owner_);
        v.dynamics.push_back(d);
    }
    for (ShapeSet* s : sets_) {
        if (s->listedStatic_ && !(s->fade_ < 1)) continue;
        const std::size_t first = v.dynamics.size();
        gatherSet(*s, v.dynamics, s->fade_);
        if (s->listedStatic_) v.hiddenStatics.push_back(s->owner_);
        // gatherSet copied owner_, which may be left from a time when the set was static; items in
        // this list carry no owner number.
        for (std::size_t i = first; i < v.dynamics.size(); ++i) v.dynamics[i].owner = 0;
    }

    v.sunLights.clear();
    // Ambient lights add up from black and are not clamped here: two of 0.4 give 0.8. Directional
    // ones stay separate.
    v.ambient = {0, 0, 0, 1};
    for (LightEmitter* l : lights_) {
        const Color c{l->color.r * l->intensity, l->color.g * l->intensity, l->color.b * l->intensity, 1};
        if (l->kind == LightKind::Ambient) {
            v.ambient.r += c.r;
            v.ambient.g += c.g;
            v.ambient.b += c.b;
        } else {
            v.sunLights.push_back({normalize(l->object().forward()), c});
        }
    }

    // Filters do not combine: the one enabled last is used alone.
    v.hasFilter = false;
    const ScreenFilter* filter = nullptr;
    for (const ScreenFilter* f : filters_)
        if (!filter || f->liveSince_ > filter->liveSince_) filter = f;
    if (filter) {
        v.hasFilter = true;
        v.filter = filter->look();
    }
    return v;
}

namespace {

// Whether the segment from a to b crosses the unit box [-0.5, 0.5]^3 that
// `model` places in the world (slabs along the box's own axes).
bool crosses(const Mat4& model, Vec3 a, Vec3 b) {
    // Narrows the stretch of the segment that lies inside all three slabs. From 0 to 10 along x, a
    // box 2 wide centred at 4 gives e = 4, half = 1, f = 10, so it is inside from 0.3 to 0.5 and
    // crossed. Centred at 12 it would start at 1.1, past the end at 1, and is not.
    const Vec3 center = model.transformPoint({});
    const Vec3 d = b - a;
    // Starting from 0 and 1 limits the test to the segment itself, not the endless line through
    // it.
    float enter = 0, leave = 1;
    for (int c = 0; c < 3; ++c) {
        // Each of the first three rows of m is one box axis in world space, and its length is the
        // box's full extent that way.
        const Vec3 axis{model.m[c][0], model.m[c][1], model.m[c][2]};
        const float len = length(axis);
        if (!(len > 1e-6f)) return false;  // flat along this axis: nothing to cross
        const Vec3 unit = axis / len;
        const float half = 0.5f * len;
        const float e = dot(unit, center - a), f = dot(unit, d);
        // The segment runs along this slab, so dividing by f is useless: it is either within the
        // slab for its whole length or outside it.
        if (std::fabs(f) < 1e-9f) {
            if (std::fabs(e) > half) return false;
            continue;
        }
        float t1 = (e - half) / f, t2 = (e + half) / f;
        if (t1 > t2) std::swap(t1, t2);
        enter = std::max(enter, t1);
        leave = std::min(leave, t2);
        if (enter > leave) return false;
    }
    return true;
}

bool under(const Object& o, const Object* root) {
    // The root counts as under itself. A null root matches nothing, because the loop ends before
    // comparing with null.
    for (const Object* p = &o; p; p = p->parent())
        if (p == root) return true;
    return false;
}

// The world box around the unit box `model` places.
void growBounds(const Mat4& model, Vec3& lo, Vec3& hi) {
    const Vec3 c = model.transformPoint({});
    // Each world axis sums the reach of all three box axes. A cube of side 2 turned 45 degrees
    // about y has two axes reaching 1.414 along x, so its half width there is 0.5 * (1.414 +
    // 1.414) = 1.414.
    const Vec3 half{0.5f * (std::fabs(model.m[0][0]) + std::fabs(model.m[1][0]) + std::fabs(model.m[2][0])),
                    0.5f * (std::fabs(model.m[0][1]) + std::fabs(model.m[1][1]) + std::fabs(model.m[2][1])),
                    0.5f * (std::fabs(model.m[0][2]) + std::fabs(model.m[1][2]) + std::fabs(model.m[2][2]))};
    lo = {std::min(lo.x, c.x - half.x), std::min(lo.y, c.y - half.y), std::min(lo.z, c.z - half.z)};
    hi = {std::max(hi.x, c.x + half.x), std::max(hi.y, c.y + half.y), std::max(hi.z, c.z + half.z)};
}

}  // namespace

// Works in three passes: set a goal for every shape, send what is enclosed by a blocker to 0, then
// move each fade_ at most one step towards its goal. The goals lie at the same indices as meshes_
// and sets_, so those lists must not change in between.
void RenderWorld::fadeBetween(Vec3 eye, std::span<const Vec3> points, const Object* spared, float alpha, float step) {
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    step = std::max(step, 0.0f);
    auto between = [&](const Mat4& model) {
        for (const Vec3& p : points)
            if (crosses(model, eye, p)) return true;
        return false;
    };
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // First what stands between, with the box around each of those.
    const FadeGoal whole{1, false, {{kInf, kInf, kInf}, {-kInf, -kInf, -kInf}}};
    meshGoals_.assign(meshes_.size(), whole);
    setGoals_.assign(sets_.size(), whole);
    blockers_.clear();
    // Planes (floors, rugs) lie flat on what they cover: they hide nothing standing on them.
    for (std::size_t i = 0; i < meshes_.size(); ++i) {
        const MeshShape& m = *meshes_[i];
        FadeGoal& g = meshGoals_[i];
        // Spared shapes keep the goal of 1. With no points that is every shape, which is how fades
        // run back.
        g.spared = points.empty() || under(m.object(), spared);
        if (g.spared) continue;
        const Mat4 model = itemOf(m).model;
        // Done before the crossing test because the later pass needs the box of shapes that block
        // nothing, too.
        growBounds(model, g.box.lo, g.box.hi);
        if (m.shape == ShapeKind::Plane || !between(model)) continue;
        g.alpha = alpha;
        blockers_.push_back(g.box);
    }
    for (std::size_t i = 0; i < sets_.size(); ++i) {
        const ShapeSet& s = *sets_[i];
        FadeGoal& g = setGoals_[i];
        g.spared = points.empty() || under(s.object(), spared);
        if (g.spared) continue;
        const Mat4& world = s.object().worldMatrix();
        bool blocks = false;
        for (const ShapePart& part : s.parts) {
            const Mat4 model = Mat4::affineProduct(world, part.localMatrix());
            growBounds(model, g.box.lo, g.box.hi);
            // Once one part blocks, the crossing test is skipped, but the loop goes on so that the
            // box covers every part.
            blocks = blocks || (part.shape != ShapeKind::Plane && between(model));
        }
        if (!blocks) continue;
        g.alpha = alpha;
        blockers_.push_back(g.box);
    }
    // Then what stands wholly inside the box around one of those (a baby in a
    // cupboard): seen through it, it would show what it hides, so it goes while
    // that fades.
    constexpr float kSlack = 0.02f;
    // A box that sticks out by up to 0.02 still counts as inside: an edge at 1.01 fits a blocker
    // ending at 1.00.
    auto within = [&](const Bounds& in) {
        for (const Bounds& b : blockers_)
            if (in.lo.x >= b.lo.x - kSlack && in.lo.y >= b.lo.y - kSlack && in.lo.z >= b.lo.z - kSlack &&
                in.hi.x <= b.hi.x + kSlack && in.hi.y <= b.hi.y + kSlack && in.hi.z <= b.hi.z + kSlack)
                return true;
        return false;
    };
    if (!blockers_.empty())
        for (auto* goals : {&meshGoals_, &setGoals_})
            for (FadeGoal& g : *goals)
                if (!g.spared && g.alpha == 1 && within(g.box)) g.alpha = 0;
    std::size_t fadingStatics = 0;
    auto fade = [&](auto& shape, float goal) {
        // A static shape beyond the renderer's count of hidden ones is whole.
        if (shape.listedStatic_ && fadingStatics >= kMostFadingStatics) {
            shape.fade_ = 1;
            return;
        }
        // min and max stop the move at the goal: from 0.9 towards 0.3 by 0.2 it goes 0.7, 0.5,
        // 0.3.
        shape.fade_ = shape.fade_ < goal ? std::min(goal, shape.fade_ + step) : std::max(goal, shape.fade_ - step);
        if (shape.listedStatic_ && shape.fade_ < 1) ++fadingStatics;
    };
    // Meshes go first, so when many statics fade at once they take the limited places before any
    // set does.
    for (std::size_t i = 0; i < meshes_.size(); ++i) fade(*meshes_[i], meshGoals_[i].alpha);
    for (std::size_t i = 0; i < sets_.size(); ++i) fade(*sets_[i], setGoals_[i].alpha);
}

// Jumps straight to whole, without steps; the next gather then leaves the statics out of the
// dynamic list again.
void RenderWorld::clearFades() {
    for (MeshShape* m : meshes_) m->fade_ = 1;
    for (ShapeSet* s : sets_) s->fade_ = 1;
}

}  // namespace engine
