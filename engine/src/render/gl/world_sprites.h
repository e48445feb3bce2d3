// The flat things drawn in the world after the solid shapes: particles as soft
// camera-facing squares and Text3D labels as camera-facing text, each kind one
// list of textured, coloured triangles so it costs one draw call.
//
// Particles sample a round soft spot (spotTexture), labels the font atlas;
// both blend over the scene and are depth tested against it without writing
// depth, so a wall hides a puff behind it but puffs never hide each other.
// Particles are listed farthest first, so nearer ones blend over farther ones.
// Pure CPU work, no GL.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/fx/particle_effect.h"
#include "engine/render/render_world.h"
#include "render/gl/font_atlas.h"

namespace engine {
class Runtime;
}

namespace engine::gfx {

struct SpriteVertex {
    Vec3 position;  // world space
    float u, v;
    Color color;
};

// The directions a camera-facing square spans.
struct Facing {
    Vec3 right, up, forward, eye;
};
Facing facingOf(const ViewCamera& camera);

// How a particle looks at a fraction t (0..1) of its life: it grows a little
// and fades out, so a puff thins away instead of vanishing at once.
float particleScale(float t);
float particleFade(float t);

class WorldSprites {
public:
    // The particles of these effects, placed by their objects' world matrices.
    void buildParticles(const std::vector<ParticleEffect*>& effects, const Facing& facing);
    // Every Text3D on an active object of the runtime's scenes, centred on its
    // object, one line `size` tall times the object's scale.
    void buildLabels(Runtime& runtime, const FontAtlas& font, const Facing& facing);

    const std::vector<SpriteVertex>& particles() const { return particles_; }
    const std::vector<SpriteVertex>& labels() const { return labels_; }

private:
    struct Spot {
        float depth;
        Vec3 center;
        float half;
        Color color;
    };
    std::vector<Spot> spots_;
    std::vector<SpriteVertex> particles_, labels_;
};

// A soft round spot of size x size coverage bytes: full in the middle, falling
// to nothing at the rim.
std::vector<std::uint8_t> spotTexture(int size);

}  // namespace engine::gfx
