#include "engine/render/render_world.h"

#include "core/slot_list.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/log.h"
#include "engine/object.h"

namespace engine {
namespace {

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
    m.listedStatic_ = m.isStatic;
    slotListAdd(meshes_, m, &MeshShape::slot_);
    if (m.isStatic) staticsDirty_ = true;
}

void RenderWorld::removeMesh(MeshShape& m) {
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

void RenderWorld::gatherSet(const ShapeSet& s, std::vector<DrawItem>& out) const {
    const Mat4& world = s.object().worldMatrix();
    for (const ShapePart& p : s.parts) {
        DrawItem d;
        d.id = s.handleId();
        d.shape = p.shape;
        d.world = world;
        d.model = Mat4::affineProduct(world, p.localMatrix());
        d.size = p.size;
        d.color = p.color;
        out.push_back(d);
    }
}

void RenderWorld::addCamera(CameraView& c) {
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

void RenderWorld::addHighlight(FilterHighlight& h) { highlights_.push_back(&h); }

void RenderWorld::removeHighlight(FilterHighlight& h) { listErase(highlights_, &h); }

CameraView* RenderWorld::activeCamera() const {
    CameraView* best = nullptr;
    for (CameraView* c : cameras_)
        if (!best || c->priority > best->priority || (c->priority == best->priority && c->liveSince_ > best->liveSince_))
            best = c;
    return best;
}

const RenderView& RenderWorld::gather(float aspect) {
    if (!std::isfinite(aspect) || !(aspect > 0))
        throw std::invalid_argument("render world: the aspect ratio must be a positive number");
    RenderView& v = view_;

    v.hasCamera = false;
    if (CameraView* cam = activeCamera()) {
        std::string why;
        if (!cam->reported_ && !cam->settingsValid(&why)) {
            log::error(cam->Component::whereabouts() + ": " + why + "; drawing with the default perspective");
            cam->reported_ = true;
        }
        ViewCamera& c = v.camera;
        c.id = cam->handleId();
        c.view = cam->viewMatrix(aspect);
        c.projection = cam->projectionMatrix(aspect);
        c.viewProjection = c.projection * c.view;
        c.position = cam->viewPosition(aspect);
        c.forward = cam->object().forward();
        c.clearColor = cam->clearColor;
        c.fieldOfView = cam->fieldOfView;
        c.nearPlane = cam->nearPlane;
        c.farPlane = cam->farPlane;
        v.hasCamera = true;
    }

    // Meshes and shape sets alike: the moving ones every frame, the static ones
    // when their set changed (a flag flipped by code counts as a change).
    auto gatherAll = [&](auto& list, auto&& add) {
        for (auto* shape : list) {
            if (shape->isStatic != shape->listedStatic_) {
                shape->listedStatic_ = shape->isStatic;
                staticsDirty_ = true;
            }
            if (!shape->listedStatic_) add(*shape, v.dynamics);
        }
    };
    auto addMesh = [](const MeshShape& m, std::vector<DrawItem>& out) { out.push_back(itemOf(m)); };
    auto addSet = [this](const ShapeSet& s, std::vector<DrawItem>& out) { gatherSet(s, out); };
    v.dynamics.clear();
    gatherAll(meshes_, addMesh);
    gatherAll(sets_, addSet);
    if (staticsDirty_) {
        staticsDirty_ = false;
        ++v.staticRevision;
        v.statics.clear();
        for (MeshShape* m : meshes_)
            if (m->listedStatic_) addMesh(*m, v.statics);
        for (ShapeSet* s : sets_)
            if (s->listedStatic_) addSet(*s, v.statics);
    }

    v.sunLights.clear();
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

    v.hasFilter = false;
    const ScreenFilter* filter = nullptr;
    for (const ScreenFilter* f : filters_)
        if (!filter || f->liveSince_ > filter->liveSince_) filter = f;
    v.highlights.clear();
    if (filter) {
        v.hasFilter = true;
        v.filter = filter->look();
        ScreenBox box;
        if (v.hasCamera)
            for (const FilterHighlight* h : highlights_)
                if (h->boxOnScreen(v.camera.viewProjection, box)) v.highlights.push_back(box);
    }
    return v;
}

}  // namespace engine
