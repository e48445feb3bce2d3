#include "engine/motion/motion_system.h"

#include <algorithm>
#include <atomic>

#include "engine/motion/orbit_camera.h"
#include "engine/motion/path_mover.h"
#include "engine/object.h"

namespace engine {

namespace {
// Tests make one runtime after another: a serial per system keeps a tween handle
// from an earlier runtime from naming a slot of a later one.
std::atomic<std::uint64_t> nextSerial{1};
}  // namespace

MotionSystem::MotionSystem(Runtime& runtime) : runtime_(runtime), serial_(nextSerial++) {
    runtime_.addFrameStep([this] { step(); });
}

std::uint64_t MotionSystem::birthFrame() const {
    // Outside a frame (between frames, or before the first) nothing needs holding
    // back: the next frame is the first to count anyway.
    return runtime_.inFrame() ? runtime_.frameCount() : 0;
}

// ---------------------------------------------------------------------------
// Tweens

Tween MotionSystem::addTween(const TweenRecord& description) {
    std::uint32_t index;
    if (!freeTweens_.empty()) {
        index = freeTweens_.back();
        freeTweens_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(tweens_.size());
        tweens_.emplace_back();
    }
    TweenRecord& r = tweens_[index];
    std::uint32_t generation = r.generation;
    r = description;
    r.generation = generation;
    r.live = true;
    r.elapsed = 0;
    r.bornFrame = birthFrame();
    return Tween(serial_, index, generation);
}

TweenRecord* MotionSystem::tween(std::uint64_t system, std::uint32_t index, std::uint32_t generation) {
    if (system != serial_ || index >= tweens_.size()) return nullptr;
    TweenRecord& r = tweens_[index];
    if (!r.live || r.generation != generation) return nullptr;
    if (!r.target) {
        // Its object is gone: the tween is over, whether or not a step saw it yet.
        endTween(r);
        return nullptr;
    }
    return &r;
}

void MotionSystem::endTween(TweenRecord& record) {
    if (!record.live) return;
    record.live = false;
    record.target = nullptr;
    // A new generation: every handle to the old tween reads as ended.
    if (++record.generation == 0) record.generation = 1;
    freeTweens_.push_back(static_cast<std::uint32_t>(&record - tweens_.data()));
}

std::size_t MotionSystem::stopTweensOn(const Object& object) {
    std::size_t n = 0;
    for (auto& r : tweens_)
        if (r.live && r.target.get() == &object) {
            endTween(r);
            ++n;
        }
    return n;
}

std::size_t MotionSystem::tweenCount() const {
    return static_cast<std::size_t>(
        std::count_if(tweens_.begin(), tweens_.end(), [](const TweenRecord& r) { return r.live && r.target; }));
}

std::vector<const TweenRecord*> MotionSystem::tweensOn(const Object& object) const {
    std::vector<const TweenRecord*> out;
    for (const auto& r : tweens_)
        if (r.live && r.target.get() == &object) out.push_back(&r);
    return out;
}

namespace {

// Where along from..to the tween stands: 0..1 before easing.
float progress(const TweenRecord& r) {
    if (r.seconds <= 0) return 1;
    double legs = r.elapsed / r.seconds;
    if (!r.yoyo) return legs >= 1 ? 1.0f : static_cast<float>(legs);
    double leg = std::floor(legs);
    float within = static_cast<float>(legs - leg);
    // Odd legs run the way back, the forward curve played in reverse.
    return static_cast<long long>(leg) % 2 == 0 ? within : 1.0f - within;
}

void apply(const TweenRecord& r, Object& o) {
    float t = progress(r);
    float e = applyEase(r.ease, t);
    switch (r.kind) {
        case TweenRecord::Kind::Scale:
            o.setLocalScale(t >= 1 ? r.to : lerp(r.from, r.to, e));
            break;
        case TweenRecord::Kind::Jump: {
            if (t >= 1) {
                o.setPosition(r.to);  // lands exactly, with no arc left over
                break;
            }
            float arcs = e * static_cast<float>(r.jumps);
            float f = arcs - std::floor(arcs);
            Vec3 p = lerp(r.from, r.to, e);
            p.y += r.jumpPower * 4.0f * f * (1.0f - f);
            o.setPosition(p);
            break;
        }
    }
}

}  // namespace

void MotionSystem::stepTweens(float dt, std::uint64_t frame) {
    // Tweens run no callbacks, so nothing can be added or ended while this runs.
    for (auto& r : tweens_) {
        if (!r.live) continue;
        Object* o = r.target.get();
        if (!o) {
            endTween(r);
            continue;
        }
        if (r.bornFrame == frame || dt <= 0) continue;
        r.elapsed += dt;
        apply(r, *o);
        if (!r.yoyo && r.elapsed >= r.seconds) endTween(r);
    }
}

// ---------------------------------------------------------------------------
// Registered components

template <class T>
void MotionSystem::add(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

template <class T>
void MotionSystem::remove(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return;
    if (stepping_)
        *it = nullptr;  // the step walks the list by index; squeezed out at its end
    else
        list.erase(it);
}

template <class T>
void MotionSystem::compact(std::vector<T*>& list) {
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
}

void MotionSystem::addMover(PathMover& mover) { add(movers_, &mover); }
void MotionSystem::removeMover(PathMover& mover) { remove(movers_, &mover); }
void MotionSystem::addCamera(OrbitCamera& camera) { add(cameras_, &camera); }
void MotionSystem::removeCamera(OrbitCamera& camera) { remove(cameras_, &camera); }

void MotionSystem::step() {
    float dt = runtime_.deltaTime();
    std::uint64_t frame = runtime_.frameCount();
    stepTweens(dt, frame);

    stepping_ = true;
    // By index: an arrival event may add movers (stepped this frame) or remove them.
    for (std::size_t i = 0; i < movers_.size(); ++i)
        if (PathMover* m = movers_[i]) runtime_.guarded(*m, "path step", [&] { m->advance(dt, frame); });
    for (std::size_t i = 0; i < cameras_.size(); ++i)
        if (OrbitCamera* c = cameras_[i]) runtime_.guarded(*c, "orbit step", [&] { c->advance(dt); });
    stepping_ = false;
    compact(movers_);
    compact(cameras_);
}

}  // namespace engine
