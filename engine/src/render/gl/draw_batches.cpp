/*
 * Sorts the scene's shapes into a small number of draws. buildStaticBatches bakes world-space
 * triangles: first the opaque props by floor patch, then the other opaque shapes from small to
 * large, then the translucent ones in scene order. groupInstances keeps moving shapes as a matrix
 * and a colour, grouped by shape, translucency and mirroring. Both skip shapes whose alpha is zero
 * or less.
 */
#include "render/gl/draw_batches.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

#include "render/gl/shape_mesh.h"

namespace engine::gfx {
namespace {

bool invisible(const Color& c) { return c.a <= 0; }
bool translucent(const Color& c) { return c.a < 1; }

}  // namespace

// Takes the sign of the triple product of the three axes. A scale of (-1, 1, 1) gives -1, so it is
// mirrored; two negative axes cancel out to 1, which is only a half turn.
bool isMirrored(const Mat4& m) {
    Vec3 x{m.m[0][0], m.m[0][1], m.m[0][2]}, y{m.m[1][0], m.m[1][1], m.m[1][2]}, z{m.m[2][0], m.m[2][1], m.m[2][2]};
    return dot(cross(x, y), z) < 0;
}

namespace {

// The largest face of the shape's box in the world: floors and walls have big
// ones, furniture and props small ones.
float largestFace(const Mat4& m) {
    // A column's length is the world size of one unit along that axis. A crate scaled to 0.5 x 0.5
    // x 1 has a largest face of 0.5 and still counts as a prop; at 0.6 x 0.6 x 1 it does not.
    auto axis = [&](int c) { return std::sqrt(m.m[c][0] * m.m[c][0] + m.m[c][1] * m.m[c][1] + m.m[c][2] * m.m[c][2]); };
    float x = axis(0), y = axis(1), z = axis(2);
    return std::max({x * y, y * z, x * z});
}

}  // namespace

namespace {

void appendShape(StaticBatch& batch, const DrawItem& item) {
    const ShapeMesh& mesh = shapeMesh(item.shape);
    bool flip = isMirrored(item.model);
    bool capsule = item.shape == ShapeKind::Capsule;
    for (std::size_t i = 0; i < mesh.vertices.size(); i += 3) {
        std::array<std::size_t, 3> corner = {i, i + 1, i + 2};
        // Mirroring reverses the winding, so two corners trade places to keep the baked triangles
        // counter-clockwise. That is why a static batch needs no mirrored flag.
        if (flip) std::swap(corner[1], corner[2]);
        for (std::size_t k : corner) {
            const ShapeVertex& v = mesh.vertices[k];
            Vec3 local = capsule ? capsuleStretch(v, item.model) : v.position;
            Vec3 normal = capsule ? capsuleNormal(v, item.model) : v.normal;
            batch.vertices.push_back({item.model.transformPoint(local), worldNormal(item.model, normal), item.color,
                                      static_cast<float>(item.owner)});
        }
    }
}

// The sphere around a batch's vertices (its box's, which is near enough).
void bound(StaticBatch& batch) {
    if (batch.vertices.empty()) return;
    Vec3 lo = batch.vertices[0].position, hi = lo;
    for (const BatchVertex& v : batch.vertices) {
        lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
        hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
    }
    batch.centre = (lo + hi) * 0.5f;
    // Half the box's diagonal reaches its corners, so the sphere holds every vertex: a 2 x 2 x 1
    // box has a diagonal of 3 and a radius of 1.5.
    batch.radius = length(hi - lo) * 0.5f;
}

}  // namespace

std::vector<StaticBatch> buildStaticBatches(const std::vector<DrawItem>& statics, std::size_t maxVertices) {
    std::vector<StaticBatch> out;
    // Opaque shapes go small first. Props stand in front of the floors and
    // walls they rest on, so drawn first they fill the depth buffer early and
    // the big surfaces behind them skip most of their hidden pixels: a
    // software rasteriser pays for every shaded pixel. See-through shapes keep
    // the scene's order, which their blending depends on.
    std::vector<std::size_t> order(statics.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::vector<float> face(statics.size());
    for (std::size_t i = 0; i < statics.size(); ++i) face[i] = largestFace(statics[i].model);
    std::vector<std::size_t> opaqueOrder = order;
    std::stable_sort(opaqueOrder.begin(), opaqueOrder.end(), [&](std::size_t a, std::size_t b) { return face[a] < face[b]; });

    // The props first, a batch (or a few) for each patch of floor, patches in
    // the order their first prop comes.
    auto isProp = [&](std::size_t i) {
        const DrawItem& d = statics[i];
        return !invisible(d.color) && !translucent(d.color) && face[i] <= kPropFace;
    };
    auto patchOf = [&](std::size_t i) {
        Vec3 p = statics[i].model.translation();
        // floor, not a bare cast, keeps patches the same size across zero: with 8 metre patches x
        // = -1 falls in cell -1 and x = 1 in cell 0, where truncation would put both in 0. Height
        // plays no part in the patch.
        auto cell = [](float v) { return std::isfinite(v) ? static_cast<long long>(std::floor(v / kPropPatch)) : 0LL; };
        return std::pair{cell(p.x), cell(p.z)};
    };
    std::map<std::pair<long long, long long>, std::size_t> patchIndex;
    std::vector<std::vector<std::size_t>> patches;
    for (std::size_t index : opaqueOrder) {
        if (!isProp(index)) continue;
        // patches.size() is the index the new entry is about to get, so the emplace_back must
        // follow whenever a key was added.
        auto [it, added] = patchIndex.try_emplace(patchOf(index), patches.size());
        if (added) patches.emplace_back();
        patches[it->second].push_back(index);
    }
    for (const auto& members : patches) {
        StaticBatch* batch = nullptr;
        for (std::size_t index : members) {
            std::size_t need = shapeMesh(statics[index].shape).vertices.size();
            if (!batch || (batch->vertices.size() + need > maxVertices && !batch->vertices.empty())) {
                // batch points into out, and push_back may move out's elements, so the full batch
                // is bounded first and the pointer taken anew afterwards.
                if (batch) bound(*batch);
                out.push_back({false, {}, true, {}, 0});
                batch = &out.back();
            }
            appendShape(*batch, statics[index]);
        }
        if (batch) bound(*batch);
    }

    for (bool seeThrough : {false, true}) {
        StaticBatch* batch = nullptr;
        for (std::size_t index : seeThrough ? order : opaqueOrder) {
            const DrawItem& item = statics[index];
            if (invisible(item.color) || translucent(item.color) != seeThrough || isProp(index)) continue;
            std::size_t need = shapeMesh(item.shape).vertices.size();
            // A shape is never split: with a limit of 100 and shapes of 36 vertices, the third
            // would make 108 and opens a new batch. Batches of this pass are not bounded, so their
            // centre and radius stay zero; only those marked props have a usable sphere.
            if (!batch || (batch->vertices.size() + need > maxVertices && !batch->vertices.empty())) {
                out.push_back({seeThrough, {}, false, {}, 0});
                batch = &out.back();
                batch->vertices.reserve(std::min(maxVertices, need * statics.size()));
            }
            appendShape(*batch, item);
        }
    }
    return out;
}

void groupInstances(const std::vector<DrawItem>& dynamics, std::vector<InstanceGroup>& into) {
    // Cleared groups keep their instance storage for this frame's shapes; a group that is still
    // empty at the end is erased.
    for (InstanceGroup& g : into) g.instances.clear();
    auto groupFor = [&](ShapeKind shape, bool seeThrough, bool mirrored) -> InstanceGroup& {
        for (InstanceGroup& g : into)
            if (g.shape == shape && g.translucent == seeThrough && g.mirrored == mirrored) return g;
        into.push_back({shape, seeThrough, mirrored, {}});
        return into.back();
    };
    for (const DrawItem& item : dynamics) {
        if (invisible(item.color)) continue;
        groupFor(item.shape, translucent(item.color), isMirrored(item.model)).instances.push_back({item.model, item.color});
    }
    std::erase_if(into, [](const InstanceGroup& g) { return g.instances.empty(); });
    std::stable_sort(into.begin(), into.end(), [](const InstanceGroup& a, const InstanceGroup& b) {
        if (a.translucent != b.translucent) return !a.translucent;
        if (a.shape != b.shape) return a.shape < b.shape;
        return !a.mirrored && b.mirrored;
    });
}

}  // namespace engine::gfx
