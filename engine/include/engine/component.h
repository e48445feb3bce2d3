// Components sit on objects; behaviours are components with lifecycle callbacks.
//
// Lifecycle of a behaviour, all on the main thread:
//   onCreate   once, when its object first becomes active in the hierarchy
//   onEnable   each time it becomes active and enabled (right after onCreate too)
//   onStart    once, before its first onFrame, at the start step of a frame
//   onFrame    every frame while active, enabled and started
//   onTrigger  when a body enters a trigger volume on its object (or it is the body)
//   onDisable  each time it stops being active and enabled
//   onDestroy  when its object is destroyed or its scene unloaded
// An error escaping any of them is logged with class and object; the frame goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "engine/class_info.h"
#include "engine/handle.h"
#include "engine/routine.h"

namespace engine {

class Object;
class Runtime;

class Component : public Handled {
public:
    static const ClassInfo& staticClass();

    // Every component class comes from the runtime's block pools, so that the
    // components of a scene lie side by side in the order they were made.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, std::align_val_t align);
    static void operator delete(void* p, std::size_t size) noexcept;
    static void operator delete(void* p, std::size_t size, std::align_val_t align) noexcept;

    Object& object() const { return *object_; }
    const ClassInfo& classInfo() const { return *class_; }
    // "Class on Scene/Path/To/Object", for log lines.
    std::string whereabouts() const;

    // This component as a behaviour, or nullptr: asked for every component of
    // every object a load builds and enables, where a dynamic_cast costs.
    Behaviour* asBehaviour() const { return behaviour_; }

protected:
    Component() = default;

private:
    friend class Object;
    friend class Runtime;
    friend class Behaviour;
    Object* object_ = nullptr;
    const ClassInfo* class_ = nullptr;
    Behaviour* behaviour_ = nullptr;
};

class Behaviour : public Component {
public:
    static const ClassInfo& staticClass();

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    // Timed routines. A routine runs at once until its first wait. Starting one on
    // a behaviour whose object is inactive logs an error and does nothing.
    RoutineHandle startRoutine(Routine routine);
    RoutineHandle startRoutine(std::string_view name);  // registered with c.routine(...)
    void stopRoutine(RoutineHandle handle);
    void stopRoutine(std::string_view name);  // every routine started under that name
    void stopAllRoutines();
    bool isRunning(RoutineHandle handle) const;
    std::size_t routineCount() const { return routines_.size(); }

    // Delayed calls: one of this class's operations without argument, by name,
    // after seconds of game time. Dropped if this behaviour is destroyed first.
    void invokeLater(std::string_view operation, float seconds);
    void cancelInvoke(std::string_view operation);  // every pending call of it
    void cancelAllInvokes();
    bool isInvoking(std::string_view operation) const;

    // Lifecycle callbacks; public so the registry can tell which ones a class overrides.
    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onStart() {}
    virtual void onFrame() {}
    virtual void onTrigger(Object& /*other*/) {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

protected:
    Behaviour() { behaviour_ = this; }

private:
    friend class Runtime;
    friend class Object;
    friend class RoutineScheduler;

    bool enabled_ = true;
    bool created_ = false;
    bool live_ = false;        // active in the hierarchy and enabled: onEnable has run
    bool started_ = false;
    bool startQueued_ = false;
    std::uint32_t frameSlot_ = UINT32_MAX;   // index in the runtime's per-frame list
    std::uint64_t order_ = 0;                 // scene order for the per-frame list
    std::vector<std::uint32_t> routines_;     // scheduler record indices
};

}  // namespace engine
