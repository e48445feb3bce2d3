/*
 * Emits, moves and retires the particles of one effect component. Enabling registers it with
 * FxSystem, which on each frame step sets share_ and calls simulate; disabling clears it and takes
 * it out again. play starts a cycle and its burst, and simulate ages the living particles before
 * it emits new ones. Both emit through emit, which applies the quality share and the particle
 * limit. Fractions of a particle are kept in emitDebt_ and shareDebt_, so low rates and shares
 * still add up over several frames.
 */
#include "engine/fx/particle_effect.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/fx/fx_system.h"
#include "engine/object.h"
#include "engine/runtime.h"

namespace engine {

void FieldCodec<EmitShape>::read(const FieldSource& v, EmitShape& out, LoadContext&) {
    static constexpr std::pair<const char*, EmitShape> kNames[] = {{"point", EmitShape::Point},
                                                                   {"sphere", EmitShape::Sphere},
                                                                   {"hemisphere", EmitShape::Hemisphere},
                                                                   {"cone", EmitShape::Cone},
                                                                   {"box", EmitShape::Box}};
    // Spelled out by hand beside kNames, so a new shape must be added to both.
    const char* wanted = "\"point\", \"sphere\", \"hemisphere\", \"cone\" or \"box\"";
    detail::expectKind(v, FieldSource::Kind::String, wanted);
    std::string s = v.asString();
    for (const auto& [name, shape] : kNames)
        if (s == name) {
            out = shape;
            return;
        }
    // Matching is exact, case included, and out keeps its old value on failure.
    throw FieldError(std::string("expected ") + wanted + ", found \"" + s + "\"");
}

ENGINE_REGISTER(ParticleEffect, Behaviour) {
    c.field("duration", &ParticleEffect::duration);
    c.field("looping", &ParticleEffect::looping);
    c.field("playOnEnable", &ParticleEffect::playOnEnable);
    c.field("unscaledTime", &ParticleEffect::unscaledTime);
    c.field("rate", &ParticleEffect::rate);
    c.field("burst", &ParticleEffect::burst);
    c.field("lifetime", &ParticleEffect::lifetime);
    c.field("speed", &ParticleEffect::speed);
    c.field("size", &ParticleEffect::size);
    c.field("color", &ParticleEffect::color);
    c.field("gravity", &ParticleEffect::gravity);
    c.field("shape", &ParticleEffect::shape);
    c.field("shapeRadius", &ParticleEffect::shapeRadius);
    c.field("shapeAngle", &ParticleEffect::shapeAngle);
    c.field("boxSize", &ParticleEffect::boxSize);
    c.field("maxParticles", &ParticleEffect::maxParticles);
    c.op("Play", &ParticleEffect::play);
    c.op("Stop", &ParticleEffect::stop);
    c.op("Clear", &ParticleEffect::clear);
}

namespace {

// A frame far longer than a short looping cycle replays at most this many cycles.
constexpr int kMaxCyclesPerStep = 64;

}  // namespace

void ParticleEffect::onEnable() {
    Runtime::current().system<FxSystem>().add(*this);
    if (playOnEnable) play();
}

// Once removed, the effect is no longer simulated, so particles left in the list would stay
// frozen; they are dropped first.
void ParticleEffect::onDisable() {
    clear();
    Runtime::current().system<FxSystem>().remove(*this);
}

// Calling it again restarts the cycle and bursts anew, while living particles and the random
// sequence carry on.
void ParticleEffect::play() {
    if (!alive() || !isActiveAndEnabled()) return;
    if (seed_ == 0) {
        // Seeded by the object's place in the scene: a run replays the same puffs.
        std::uint64_t order = object().order();
        seed_ = static_cast<std::uint32_t>(order * 2654435761u) ^ 0x9e3779b9u;
        // Zero marks an unset seed, and xorshift would never leave it.
        if (seed_ == 0) seed_ = 1;
    }
    // Room for every particle up front: the simulation itself never allocates.
    particles_.reserve(static_cast<std::size_t>(std::max(maxParticles, 0)));
    emitting_ = true;
    cycleTime_ = 0;
    emitDebt_ = 0;
    emit(burst);
}

// Only emission ends; living particles go on until their lifetime is over.
void ParticleEffect::stop() {
    emitting_ = false;
    emitDebt_ = 0;
}

void ParticleEffect::clear() {
    stop();
    cycleTime_ = 0;
    particles_.clear();
}

float ParticleEffect::random01() {
    // xorshift32: small, fast, and ours alone.
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    // The upper 24 bits fit a float exactly, so the result runs from 0 up to 16777215/16777216 and
    // never reaches 1.
    return static_cast<float>(seed_ >> 8) * (1.0f / 16777216.0f);
}

void ParticleEffect::emit(int count) {
    // A lower quality level emits a share of the particles, and holds fewer
    // at once; what the share rounds away is owed to the next emission.
    if (share_ < 1 && count > 0) {
        // With a share of 0.5 and 3 asked for, the debt is 1.5: one is emitted and 0.5 is kept.
        // The next 3 bring it to 2.0, and two come out.
        shareDebt_ += static_cast<float>(count) * std::max(share_, 0.0f);
        count = static_cast<int>(std::floor(shareDebt_));
        shareDebt_ -= static_cast<float>(count);
    }
    const float most = static_cast<float>(std::max(maxParticles, 0)) * std::clamp(share_, 0.0f, 1.0f);
    // 100 particles at a share of 0.3 give a cap of 30. A small effect, say 1 at 0.2, rounds to 0
    // and is lifted to 1 so that it does not vanish.
    const std::size_t cap =
        maxParticles > 0 ? std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(most))) : 0;
    for (int i = 0; i < count && particles_.size() < cap; ++i) {
        // A direction spread evenly over the sphere.
        float z = random01() * 2 - 1;
        float phi = random01() * 2 * kPi;
        float ring = std::sqrt(std::max(0.0f, 1 - z * z));
        Vec3 dir{ring * std::cos(phi), z, ring * std::sin(phi)};
        Vec3 pos{};
        switch (shape) {
            case EmitShape::Point: break;
            case EmitShape::Hemisphere:
                // Folds the lower half up, then places the particle as for a sphere.
                dir.y = std::fabs(dir.y);
                [[fallthrough]];
            case EmitShape::Sphere: pos = dir * (shapeRadius * random01()); break;
            case EmitShape::Cone: {
                // The square root spreads the points evenly over the disc's area; without it they
                // would crowd the centre.
                float r = shapeRadius * std::sqrt(random01());
                float a = random01() * 2 * kPi;
                pos = {r * std::cos(a), 0, r * std::sin(a)};
                float cosMax = std::cos(std::clamp(shapeAngle, 0.0f, 180.0f) * kDegToRad);
                // Drawing the cosine evenly between cosMax and 1 spreads directions evenly over
                // the cone's cap. At 90 degrees cosMax is about 0, which gives the upper
                // hemisphere.
                float cosTheta = 1 - random01() * (1 - cosMax);
                float sinTheta = std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta));
                float b = random01() * 2 * kPi;
                dir = {sinTheta * std::cos(b), cosTheta, sinTheta * std::sin(b)};
                break;
            }
            case EmitShape::Box:
                pos = {(random01() - 0.5f) * boxSize.x, (random01() - 0.5f) * boxSize.y,
                       (random01() - 0.5f) * boxSize.z};
                dir = Vec3::up();
                break;
        }
        particles_.push_back({pos, dir * speed, 0.0f, lifetime});
    }
}

void ParticleEffect::simulate(float dt) {
    // Written as a negation so that a NaN step is turned away too.
    if (!(dt > 0)) return;
    for (std::size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The last particle fills the gap and i stays put, so the moved one is handled next.
            // The list's order is not kept.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    if (!emitting_) return;

    const float perSecond = std::max(rate, 0.0f);
    auto emitOver = [&](float seconds) {
        // At a rate of 10 and steps of 0.016 s the debt grows by 0.16; the seventh step reaches
        // 1.12, emits one and keeps 0.12.
        emitDebt_ += perSecond * seconds;
        float whole = std::floor(emitDebt_);
        emitDebt_ -= whole;
        emit(static_cast<int>(whole));
    };
    if (looping && !(duration > 0)) {
        // A loop without a length emits on and on; there is no cycle to restart.
        emitOver(dt);
        return;
    }
    float left = dt;
    // A step may cross cycle ends. With duration 1, cycleTime_ 0.9 and dt 0.3, the first 0.1
    // closes the cycle, a burst follows, and the other 0.2 runs in the new cycle.
    for (int cycles = 0; cycles < kMaxCyclesPerStep; ++cycles) {
        const float remaining = std::max(duration - cycleTime_, 0.0f);
        if (left < remaining) {
            emitOver(left);
            cycleTime_ += left;
            return;
        }
        emitOver(remaining);
        left -= remaining;
        if (!looping) {
            emitting_ = false;
            cycleTime_ = std::max(duration, 0.0f);
            return;
        }
        cycleTime_ = 0;
        emit(burst);
        if (!(left > 0)) return;
    }
}

}  // namespace engine
