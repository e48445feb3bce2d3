/*
 * Turns particles and 3D text into camera-facing triangles in world space. The facing worked out
 * from the camera supplies the right and up directions that both builders lay their squares along.
 * Particles pass through a list of spots, sorted by depth before becoming squares, while labels
 * are gathered from the scene trees, laid out in font pixels and scaled to world units. Each
 * builder empties its own vertex list first, so a call replaces the previous result. A separate
 * function makes a soft round spot image.
 */
#include "render/gl/world_sprites.h"

#include <algorithm>
#include <cmath>

#include "engine/object.h"
#include "engine/runtime.h"
#include "engine/ui/text_3d.h"

namespace engine::gfx {
namespace {

// The average length of the matrix's axes: how much it scales a size.
float scaleOf(const Mat4& m) {
    auto len = [&](int c) { return std::sqrt(m.m[c][0] * m.m[c][0] + m.m[c][1] * m.m[c][1] + m.m[c][2] * m.m[c][2]); };
    return (len(0) + len(1) + len(2)) / 3;
}

// Two triangles, a b c and a c d, share the diagonal, so six vertices are written for each square.
void quad(std::vector<SpriteVertex>& out, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec2 uvA, Vec2 uvC, Color color) {
    // a b c d run round the square from its top left; uvA is a's corner, uvC c's.
    out.push_back({a, uvA.x, uvA.y, color});
    out.push_back({b, uvC.x, uvA.y, color});
    out.push_back({c, uvC.x, uvC.y, color});
    out.push_back({a, uvA.x, uvA.y, color});
    out.push_back({c, uvC.x, uvC.y, color});
    out.push_back({d, uvA.x, uvC.y, color});
}

// An inactive object ends the walk for its whole subtree. Parents come before their children, and
// labels are later written in this order.
void collectLabels(Object& o, std::vector<Object*>& found) {
    if (!o.activeInHierarchy()) return;
    if (o.get<Text3D>()) found.push_back(&o);
    for (std::size_t i = 0; i < o.childCount(); ++i)
        if (Object* c = o.child(i)) collectLabels(*c, found);
}

}  // namespace

// The rows of the view's rotation are the camera's axes in world space. The third is negated
// because the view looks down its negative z axis.
Facing facingOf(const ViewCamera& camera) {
    const Mat4& v = camera.view;
    return {{v.m[0][0], v.m[1][0], v.m[2][0]},
            {v.m[0][1], v.m[1][1], v.m[2][1]},
            {-v.m[0][2], -v.m[1][2], -v.m[2][2]},
            camera.position};
}

float particleScale(float t) { return 0.75f + 0.5f * std::clamp(t, 0.0f, 1.0f); }
// Works out as 1 - t²: 0.75 of the colour's alpha is left at half the lifetime, about 0.44 at
// three quarters.
float particleFade(float t) {
    float left = 1 - std::clamp(t, 0.0f, 1.0f);
    return left * (2 - left);  // eases out: most of the fading happens late
}

void WorldSprites::buildParticles(const std::vector<ParticleEffect*>& effects, const Facing& f) {
    spots_.clear();
    particles_.clear();
    for (const ParticleEffect* e : effects) {
        if (!e || e->particles().empty() || e->color.a <= 0) continue;
        const Mat4& world = e->object().worldMatrix();
        const float base = std::max(e->size, 0.0f) * scaleOf(world) * 0.5f;
        // Written as a negated test so that a NaN size is skipped too.
        if (!(base > 0) || !std::isfinite(base)) continue;
        for (const ParticleEffect::Particle& p : e->particles()) {
            // A particle without a lifetime counts as finished: its fade is 0 and the alpha test
            // below drops it.
            float t = p.lifetime > 0 ? p.age / p.lifetime : 1;
            Vec3 c = world.transformPoint(p.position);
            float depth = dot(c - f.eye, f.forward);
            // Behind the eye a square would only fill the screen with noise.
            if (!(depth > 0) || !std::isfinite(depth)) continue;
            Color col = e->color;
            col.a *= particleFade(t);
            if (col.a <= 0) continue;
            spots_.push_back({depth, c, base * particleScale(t), col});
        }
    }
    // Farthest first, so nearer spots blend over those behind. The comparison needs the finite
    // depths ensured above, as a NaN would break the sort's ordering.
    std::sort(spots_.begin(), spots_.end(), [](const Spot& a, const Spot& b) { return a.depth > b.depth; });
    particles_.reserve(spots_.size() * 6);
    for (const Spot& s : spots_) {
        Vec3 r = f.right * s.half, u = f.up * s.half;
        quad(particles_, s.center - r + u, s.center + r + u, s.center + r - u, s.center - r - u, {0, 0}, {1, 1}, s.color);
    }
}

void WorldSprites::buildLabels(Runtime& runtime, const FontAtlas& font, const Facing& f) {
    labels_.clear();
    std::vector<Object*> found;
    for (Scene* scene : {runtime.activeScene(), &runtime.persistentScene()}) {
        if (!scene) continue;
        for (std::size_t i = 0; i < scene->rootCount(); ++i) collectLabels(*scene->root(i), found);
    }
    for (Object* o : found) {
        const Text3D& label = *o->get<Text3D>();
        if (label.text.empty() || label.color.a <= 0) continue;
        const Mat4& world = o->worldMatrix();
        TextBlock block = layoutText(font, label.text, font.bakePixels());
        if (block.glyphs.empty() || !(block.lineHeight > 0)) continue;
        // Bake pixels to world units: one line is `size` tall.
        const float k = label.size * scaleOf(world) / block.lineHeight;
        // With size 0.5, scale 2 and a line height of 40 pixels, k is 0.025 and a line stands 1
        // unit tall.
        if (!(k > 0) || !std::isfinite(k)) continue;
        const Vec3 at = world.translation();
        const float top = block.height() * 0.5f;
        // Writes the whole block once, shifted by dx and dy in bake pixels. Each line is centred
        // on its own width, and the block's middle height sits at the object's position.
        auto letters = [&](float dx, float dy, Color color) {
            for (const TextLine& line : block.lines) {
                const float left = -line.width * 0.5f + dx;
                for (std::size_t i = line.first; i < line.first + line.count; ++i) {
                    const PlacedGlyph& g = block.glyphs[i];
                    // Layout runs y down from the block's top; the world runs y up.
                    auto corner = [&](float x, float y) {
                        return at + f.right * ((left + x) * k) + f.up * ((top - y - dy) * k);
                    };
                    quad(labels_, corner(g.x0, g.y0), corner(g.x1, g.y0), corner(g.x1, g.y1), corner(g.x0, g.y1),
                         {g.u0, g.v0}, {g.u1, g.v1}, color);
                }
            }
        };
        // The outline is the letters again around a small circle, under them.
        const float w = std::min(label.outlineWidth, 0.25f) * block.lineHeight;
        // The width is a share of the line height, capped at a quarter: 0.5 on a 40 pixel line
        // gives 10 pixels.
        if (w > 0 && label.outlineColor.a > 0) {
            Color c = label.outlineColor;
            // Makes the outline fade along with its label.
            c.a *= label.color.a;
            for (int i = 0; i < 8; ++i) {
                float a = 2 * kPi * static_cast<float>(i) / 8;
                letters(std::cos(a) * w, std::sin(a) * w, c);
            }
        }
        // Written last so the letters follow their outline in the vertex list.
        letters(0, 0, label.color);
    }
}

std::vector<std::uint8_t> spotTexture(int size) {
    std::vector<std::uint8_t> out;
    if (size <= 0) return out;
    out.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    const float mid = static_cast<float>(size) * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Measured from pixel centres, which keeps the spot symmetrical: at size 4 the columns
            // fall at -0.75, -0.25, 0.25 and 0.75.
            float dx = (static_cast<float>(x) + 0.5f - mid) / mid, dy = (static_cast<float>(y) + 0.5f - mid) / mid;
            float r = std::sqrt(dx * dx + dy * dy);
            // Corners lie farther than 1 from the middle, so the clamp holds them at 0.
            float a = std::clamp(1 - r, 0.0f, 1.0f);
            // A smooth shoulder rather than a cone: the spot reads as a round puff.
            a = a * a * (3 - 2 * a);
            out[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(std::lround(a * 255));
        }
    return out;
}

}  // namespace engine::gfx
