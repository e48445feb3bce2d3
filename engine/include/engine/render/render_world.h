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
//
// Shapes can fade, for the picture only (an OcclusionFade keeps the one the camera
// follows in sight): a fading shape's colour is drawn with its alpha scaled. A
// static one keeps its place in the renderer's batches, which leave it out while it
// fades (its owner is listed in hiddenStatics), and is drawn among the moving shapes
// meanwhile, so fading never rebuilds a batch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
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
    // Statics only: which shape component of the static list the item came from,
    // counted from 1 (0 for moving shapes).
    std::uint32_t owner = 0;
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
    // Owners of statics that fade this frame: their batched copies are not drawn
    // (their faded copies are among the dynamics).
    std::vector<std::uint32_t> hiddenStatics;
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

    // Shapes standing between `eye` and any of `points` (a part's box crossing
    // one of the segments) fade towards `alpha`, and shapes standing wholly
    // inside the box around one of those (what a cupboard holds) fade right out;
    // the others go back to whole. Each moves by at most `step` of alpha a call.
    // Shapes on `spared` or under it never fade: that is the one being looked
    // at. At most kMostFadingStatics static shapes fade at once; further ones
    // stay whole.
    void fadeBetween(Vec3 eye, std::span<const Vec3> points, const Object* spared, float alpha, float step);
    // Every shape whole again at once.
    void clearFades();
    static constexpr std::size_t kMostFadingStatics = 16;

private:
    friend class MeshShape;
    friend class ShapeSet;
    friend class CameraView;
    friend class LightEmitter;
    friend class ScreenFilter;

    void addMesh(MeshShape& m);
    void removeMesh(MeshShape& m);
    void addSet(ShapeSet& s);
    void removeSet(ShapeSet& s);
    void gatherSet(const ShapeSet& s, std::vector<DrawItem>& out, float fade = 1) const;
    void addCamera(CameraView& c);
    void removeCamera(CameraView& c);
    void addLight(LightEmitter& l);
    void removeLight(LightEmitter& l);
    void addFilter(ScreenFilter& f);
    void removeFilter(ScreenFilter& f);

    std::vector<MeshShape*> meshes_;
    std::vector<ShapeSet*> sets_;
    std::vector<CameraView*> cameras_;
    std::vector<LightEmitter*> lights_;
    std::vector<ScreenFilter*> filters_;
    std::uint64_t liveCount_ = 0;
    bool staticsDirty_ = true;
    RenderView view_;
    // fadeBetween's working lists, kept to spare their allocations.
    struct Bounds {
        Vec3 lo, hi;
    };
    struct FadeGoal {
        float alpha = 1;
        bool spared = false;
        Bounds box;  // around the shape in the world
    };
    std::vector<FadeGoal> meshGoals_, setGoals_;
    std::vector<Bounds> blockers_;
};

}  // namespace engine
