// The motion system: one per runtime, made on first use. Its single frame step
// runs, in this order, the tweens, the path movers and then the orbit cameras, so
// a camera always aims at where its target stands at the end of the frame's
// movement. Everything advances by game time and stands still at time scale 0.
//
// Components register themselves while they are active and enabled; the lists
// tolerate a component leaving or joining in the middle of the step (a path
// mover's arrival event may destroy or enable anything).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/handle.h"
#include "engine/math.h"
#include "engine/motion/tween.h"
#include "engine/runtime.h"

namespace engine {

class Object;
class PathMover;
class OrbitCamera;

struct TweenRecord {
    enum class Kind : std::uint8_t { Scale, Jump };

    Ref<Object> target;
    Kind kind = Kind::Scale;
    Ease ease = Ease::Linear;
    bool yoyo = false;
    bool live = false;
    std::uint32_t generation = 1;
    int jumps = 1;
    float jumpPower = 0;
    float seconds = 0;
    Vec3 from{}, to{};
    double elapsed = 0;
    // Made during this frame: first advanced in the next one.
    std::uint64_t bornFrame = 0;
};

class MotionSystem final : public System {
public:
    explicit MotionSystem(Runtime& runtime);
    MotionSystem(const MotionSystem&) = delete;
    MotionSystem& operator=(const MotionSystem&) = delete;

    // ---- tweens (see engine/motion/tween.h for the calls game code makes)
    Tween addTween(const TweenRecord& description);
    TweenRecord* tween(std::uint64_t system, std::uint32_t index, std::uint32_t generation);
    void endTween(TweenRecord& record);
    std::size_t stopTweensOn(const Object& object);
    std::size_t tweenCount() const;
    // The tweens running on the object, in the order they step (for the
    // driver's inspect).
    std::vector<const TweenRecord*> tweensOn(const Object& object) const;

    // ---- registration of components that move every frame
    void addMover(PathMover& mover);
    void removeMover(PathMover& mover);
    void addCamera(OrbitCamera& camera);
    void removeCamera(OrbitCamera& camera);

    // The frame that a tween or movement made now counts as its birth.
    std::uint64_t birthFrame() const;

private:
    template <class T>
    void add(std::vector<T*>& list, T* item);
    template <class T>
    void remove(std::vector<T*>& list, T* item);
    template <class T>
    void compact(std::vector<T*>& list);

    void step();
    void stepTweens(float dt, std::uint64_t frame);

    Runtime& runtime_;
    std::uint64_t serial_;
    std::vector<TweenRecord> tweens_;
    std::vector<std::uint32_t> freeTweens_;
    // Slots are set to nullptr while stepping and squeezed out afterwards.
    std::vector<PathMover*> movers_;
    std::vector<OrbitCamera*> cameras_;
    bool stepping_ = false;
};

}  // namespace engine
