// What a renderer draws this frame, gathered from the scenes: every live MeshShape
// and every part of every live ShapeSet with its matrices, the active CameraView with its view and projection, the
// lights, and the live ScreenFilter's look. A renderer calls gather() from its render step (step 7 of the frame,
// after world matrices are brought up to date) and needs nothing else from the
// game: no scene knows a renderer exists.
//
// Static shapes (isStatic) are listed apart and only gathered again when the set
// changes: one is shown, hidden, added, destroyed or has its flag flipped. The
// revision counts those changes, so a renderer rebuilds its static batches only
// when it moves on. A static shape moved or recoloured by code is not noticed;
// call staticsChanged() after doing that.
//
// Nothing is culled here: the renderer clips against the view itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/handle.h"
#include "engine/math.h"
#include "engine/render/camera_view.h"
#include "engine/render/light_emitter.h"
#include "engine/render/mesh_shape.h"
#include "engine/render/screen_filter.h"
#include "engine/render/shape_set.h"
#include "engine/runtime.h"

namespace engine {

struct DrawItem {
    HandleId id;       // the MeshShape's or ShapeSet's, stable while it lives
    ShapeKind shape = ShapeKind::Box;
    Mat4 world;        // the object's world matrix
    Mat4 model;        // world times size: where the unit shape goes
    Vec3 size;
    Color color;
};

struct ViewCamera {
    HandleId id;
    Mat4 view, projection;
    Mat4 viewProjection;  // projection * view
    Vec3 position, forward;
    Color clearColor{0, 0, 0, 1};
    float fieldOfView = 60, nearPlane = 0.1f, farPlane = 500;
};

struct SunLight {
    Vec3 direction;  // the way the light travels, unit length
    Color color;     // times intensity
};

struct RenderView {
    bool hasCamera = false;  // without one, a renderer clears to black and draws nothing
    ViewCamera camera;
    std::vector<DrawItem> statics;
    std::vector<DrawItem> dynamics;
    std::uint64_t staticRevision = 0;
    std::vector<SunLight> sunLights;
    Color ambient{0, 0, 0, 1};  // every ambient light summed
    bool hasFilter = false;     // a ScreenFilter is live; filter is its look
    ScreenLook filter;
    std::vector<ScreenBox> highlights;  // under a filter: the live FilterHighlights in sight
};

class RenderWorld final : public System {
public:
    explicit RenderWorld(Runtime& runtime);

    // This frame's view for a viewport of width / height = aspect. The reference
    // stays valid (and unchanged) until the next gather. Throws
    // std::invalid_argument for an aspect that is not a positive number.
    const RenderView& gather(float aspect);

    // The camera the view is drawn from, nullptr when none is live.
    CameraView* activeCamera() const;
    // Gather the static shapes again (one was moved or recoloured by code).
    void staticsChanged() { staticsDirty_ = true; }
    std::size_t meshCount() const { return meshes_.size(); }

private:
    friend class MeshShape;
    friend class ShapeSet;
    friend class CameraView;
    friend class LightEmitter;
    friend class ScreenFilter;
    friend class FilterHighlight;

    void addMesh(MeshShape& m);
    void removeMesh(MeshShape& m);
    void addSet(ShapeSet& s);
    void removeSet(ShapeSet& s);
    void gatherSet(const ShapeSet& s, std::vector<DrawItem>& out) const;
    void addCamera(CameraView& c);
    void removeCamera(CameraView& c);
    void addLight(LightEmitter& l);
    void removeLight(LightEmitter& l);
    void addFilter(ScreenFilter& f);
    void removeFilter(ScreenFilter& f);
    void addHighlight(FilterHighlight& h);
    void removeHighlight(FilterHighlight& h);

    std::vector<MeshShape*> meshes_;
    std::vector<ShapeSet*> sets_;
    std::vector<CameraView*> cameras_;
    std::vector<LightEmitter*> lights_;
    std::vector<ScreenFilter*> filters_;
    std::vector<FilterHighlight*> highlights_;
    std::uint64_t liveCount_ = 0;
    bool staticsDirty_ = true;
    RenderView view_;
};

}  // namespace engine
