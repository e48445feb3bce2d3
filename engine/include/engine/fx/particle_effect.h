// A particle effect (a puff of smoke, a gust of wind, confetti): emission settings
// for the renderer and a light simulation of the live particles.
//
// A cycle lasts `duration` seconds: `burst` particles at its start, then `rate` a
// second. A looping effect starts a new cycle at the end of each; a one-cycle
// effect stops emitting and lets its particles live out. Particles move in the
// object's space (the renderer places them with the object's world matrix), start
// at the emitter shape with `speed` along its direction, fall with `gravity`
// (units/s^2 along -Y) and die after `lifetime` seconds.
//
// Shapes: "point" (in every direction), "sphere" (from inside a ball of
// shapeRadius, outward), "hemisphere" (its upper half, +Y), "cone" (from a disc of
// shapeRadius, up +Y within shapeAngle degrees), "box" (from inside boxSize, up +Y).
//
// With playOnEnable (the default) the effect plays each time it becomes active and
// enabled, so showing an effect's object starts it; deactivating it stops the
// effect and clears its particles. Time is game time (still at time scale 0)
// unless unscaledTime is set. The random numbers are the effect's own, so effects
// never shift the game's random sequence.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/class_info.h"
#include "engine/component.h"
#include "engine/math.h"

namespace engine {

enum class EmitShape { Point, Sphere, Hemisphere, Cone, Box };

template <>
struct FieldCodec<EmitShape> {
    static void read(const FieldSource& v, EmitShape& out, LoadContext& ctx);
};

class ParticleEffect final : public Behaviour {
    ENGINE_COMPONENT(ParticleEffect)
public:
    ParticleEffect() = default;

    // ---- scene fields
    float duration = 1;
    bool looping = false;
    bool playOnEnable = true;
    bool unscaledTime = false;
    float rate = 10;  // particles a second while emitting
    int burst = 0;    // particles at the start of each cycle
    float lifetime = 1;
    float speed = 1;
    float size = 0.1f;
    Color color{};
    float gravity = 0;
    EmitShape shape = EmitShape::Cone;
    float shapeRadius = 0.5f;
    float shapeAngle = 25;  // degrees, for the cone
    Vec3 boxSize = Vec3::one();
    int maxParticles = 100;

    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age;
        float lifetime;
    };

    // Starts a new cycle from its beginning; particles already out live on.
    void play();
    // Stops emitting; live particles fade out on their own.
    void stop();
    // Stops emitting and removes every particle.
    void clear();
    // Emitting: between play() and the end of the last cycle or stop().
    bool isPlaying() const { return emitting_; }
    // Emitting, or particles still alive.
    bool isAlive() const { return emitting_ || !particles_.empty(); }
    float time() const { return cycleTime_; }  // seconds into the current cycle
    std::span<const Particle> particles() const { return particles_; }

    // Time passing; the effect system calls it every frame.
    void simulate(float dt);

    void onEnable() override;
    void onDisable() override;

private:
    friend class FxSystem;
    void emit(int count);
    float random01();

    bool emitting_ = false;
    float cycleTime_ = 0;
    float emitDebt_ = 0;  // fraction of a particle owed by the rate
    // The quality level's share of the particles, kept by the effect system,
    // and the fraction of a particle it still owes.
    float share_ = 1;
    float shareDebt_ = 0;
    std::uint32_t seed_ = 0;
    std::vector<Particle> particles_;
    std::uint32_t slot_ = UINT32_MAX;
};

}  // namespace engine
