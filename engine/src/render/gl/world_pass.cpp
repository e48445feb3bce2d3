// Drawing the lit scene: the static batches and the instanced shapes, opaque
// then see-through.
#include "render/gl/world_pass.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "render/gl/draw_batches.h"
#include "render/gl/shader_sources.h"

namespace engine::gfx {
namespace {

// Shadows lighten rather than black out: the ambient light already darkens a
// shadowed face, and a casual game's rooms should stay friendly.
constexpr float kShadowStrength = 0.8f;
// How far off the surface the map is read, in texels of the map.
constexpr float kShadowOffsetTexels = 1.5f;

}  // namespace

WorldPass::~WorldPass() {
    for (Program* p : {&staticShadowed_, &instancedShadowed_, &staticPlain_, &instancedPlain_}) p->release();
}

void WorldPass::setUp() {
    using namespace glsl;
    for (bool shadowed : {true, false}) {
        const char* define = shadowed ? kShadowsOn : "";
        Program& st = shadowed ? staticShadowed_ : staticPlain_;
        Program& in = shadowed ? instancedShadowed_ : instancedPlain_;
        st = linkProgram({kVersion, define, kLighting, kStaticVertex}, {kVersion, define, kLitFragment}, "static scene");
        in = linkProgram({kVersion, define, kLighting, kInstancePlacement, kInstancedVertex},
                         {kVersion, define, kLitFragment}, "instanced scene");
    }
}

void WorldPass::draw(const SceneGeometry& geometry, const RenderView& view, const ShadowFrame& shadow,
                     GLuint shadowMap, FrameStats& stats) {
    viewMirrored_ = isMirrored(view.camera.view);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowMap);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    drawBatches(geometry, view, shadow, false, stats);
    drawInstances(geometry, view, shadow, false, stats);
    // See-through shapes blend over everything opaque and hide nothing behind them.
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    drawBatches(geometry, view, shadow, true, stats);
    drawInstances(geometry, view, shadow, true, stats);
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CCW);
}

void WorldPass::setLights(const Program& p, const RenderView& view, const ShadowFrame& shadow) const {
    using glsl::kMaxSuns;
    glUseProgram(p.id);
    glUniformMatrix4fv(p[Uniform::ViewProjection], 1, GL_FALSE, &view.camera.viewProjection.m[0][0]);
    int suns = std::min<int>(kMaxSuns, static_cast<int>(view.sunLights.size()));
    std::array<float, 3 * kMaxSuns> dir{}, col{};
    std::size_t first = castingSun(view);
    for (int i = 0; i < suns; ++i) {
        // The casting sun goes first; the one it displaces takes its place.
        std::size_t k = static_cast<std::size_t>(i);
        std::size_t from = k == 0 ? first : (k == first ? 0 : k);
        const SunLight& s = view.sunLights[from];
        dir[3 * k] = s.direction.x, dir[3 * k + 1] = s.direction.y, dir[3 * k + 2] = s.direction.z;
        col[3 * k] = s.color.r, col[3 * k + 1] = s.color.g, col[3 * k + 2] = s.color.b;
    }
    Color amb = view.ambient;
    // A scene without any light shows its shapes in their own colours rather than black.
    if (suns == 0 && amb.r <= 0 && amb.g <= 0 && amb.b <= 0) amb = {1, 1, 1, 1};
    glUniform3f(p[Uniform::Ambient], amb.r, amb.g, amb.b);
    glUniform1i(p[Uniform::SunCount], suns);
    glUniform3fv(p[Uniform::SunDirection], kMaxSuns, dir.data());
    glUniform3fv(p[Uniform::SunColor], kMaxSuns, col.data());

    // Without a map every lookup lands outside it (at 2, 2, 2): nothing is shadowed.
    Mat4 far = Mat4::trs({2, 2, 2}, Quat::identity(), {0, 0, 0});
    const Mat4& m = shadow.casts ? shadow.textureMatrix : far;
    glUniformMatrix4fv(p[Uniform::ShadowMatrix], 1, GL_FALSE, &m.m[0][0]);
    glUniform1f(p[Uniform::ShadowOffset], shadow.casts ? shadow.texel * kShadowOffsetTexels : 0.0f);
    glUniform1f(p[Uniform::ShadowStrength], kShadowStrength);
    glUniform1i(p[Uniform::ShadowMap], 1);
}

// Shapes wind counter-clockwise seen from outside. A view that turns the
// world's handedness around (forward +Z with right +X does) shows them
// clockwise, and so does a mirrored model.
GLenum WorldPass::frontFace(bool mirrored) const { return mirrored != viewMirrored_ ? GL_CW : GL_CCW; }

void WorldPass::drawBatches(const SceneGeometry& geometry, const RenderView& view, const ShadowFrame& shadow,
                            bool translucent, FrameStats& stats) const {
    const Program& lit = shadow.casts ? staticShadowed_ : staticPlain_;
    setLights(lit, view, shadow);
    // Shapes fading out of the way are drawn with the instances instead.
    std::array<float, RenderWorld::kMostFadingStatics> hidden{};
    const std::size_t count = std::min(hidden.size(), view.hiddenStatics.size());
    std::copy_n(view.hiddenStatics.begin(), count, hidden.begin());
    glUniform1fv(lit[Uniform::Hidden], static_cast<GLsizei>(hidden.size()), hidden.data());
    glUniform1i(lit[Uniform::HiddenCount], static_cast<GLint>(count));
    glFrontFace(frontFace(false));
    for (const GpuBatch& b : geometry.batches()) {
        if (b.translucent != translucent) continue;
        const bool far = length(b.centre - view.camera.position) - b.radius > propDistance_;
        if (b.props && propDistance_ > 0 && far) continue;
        glBindVertexArray(b.vao);
        glDrawArrays(GL_TRIANGLES, 0, b.count);
        ++stats.drawCalls;
        stats.triangles += static_cast<std::size_t>(b.count) / 3;
    }
}

void WorldPass::drawInstances(const SceneGeometry& geometry, const RenderView& view, const ShadowFrame& shadow,
                              bool translucent, FrameStats& stats) const {
    const Program& lit = shadow.casts ? instancedShadowed_ : instancedPlain_;
    setLights(lit, view, shadow);
    // A mirrored model turns its triangles' winding around.
    geometry.forGroups(translucent, lit[Uniform::Capsule], stats,
                       [&](const InstanceGroup& g) { glFrontFace(frontFace(g.mirrored)); });
}

}  // namespace engine::gfx
