/*
 * Gives components their class records and pooled storage, and lets behaviours run routines and
 * delayed calls. A behaviour's requests are checked here against its class record and its object's
 * state, then handed to the current Runtime's scheduler with the behaviour as owner. Unknown names
 * throw, while starting a routine on an inactive object only logs an error and returns an empty
 * handle.
 */
#include "engine/component.h"

#include "core/block_pool.h"
#include "core/routine_scheduler.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/runtime.h"

namespace engine {

const ClassInfo& Component::staticClass() {
    static const ClassInfo& info = detail::defineClass("Component", nullptr, [](ClassInfo&) {});
    return info;
}

const ClassInfo& Behaviour::staticClass() {
    // Naming Component::staticClass() in the initialiser makes the base record exist before the
    // derived one, whichever class is asked for first.
    static const ClassInfo& info = detail::defineClass("Behaviour", &Component::staticClass(), [](ClassInfo&) {});
    return info;
}

// Blocks are aligned to 16 (64 for sizes that are multiples of 64); a class
// that asks for more gets its block from the heap.
void* Component::operator new(std::size_t size) { return pool::allocate(size); }
void* Component::operator new(std::size_t size, std::align_val_t align) {
    return static_cast<std::size_t>(align) <= 16 ? pool::allocate(size) : ::operator new(size, align);
}
void Component::operator delete(void* p, std::size_t size) noexcept { pool::release(p, size); }
// Has to choose as the matching new did, since the alignment alone tells whether the pool or the
// heap owns the block.
void Component::operator delete(void* p, std::size_t size, std::align_val_t align) noexcept {
    if (static_cast<std::size_t>(align) <= 16) pool::release(p, size);
    else ::operator delete(p, align);  // the sized form needs -fsized-deallocation under clang
}

// Works on a component not yet attached, whose class_ and object_ are still null.
std::string Component::whereabouts() const {
    return (class_ ? class_->name() : std::string("Component")) + " on " + (object_ ? object_->path() : "?");
}

void Behaviour::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    // Stored before the call, so that the Runtime sees the new state when it looks at the
    // behaviour.
    enabled_ = enabled;
    Runtime::current().behaviourStateChanged(*this);
}

bool Behaviour::isActiveAndEnabled() const { return enabled_ && object().activeInHierarchy(); }

RoutineHandle Behaviour::startRoutine(Routine routine) {
    // enabled_ is not consulted: a disabled behaviour on an active object passes this check.
    if (!object().activeInHierarchy() || !alive()) {
        log::error("cannot start a routine on " + Component::whereabouts() + ": the object is inactive");
        return {};
    }
    return Runtime::current().scheduler().start(*this, std::move(routine), nullptr);
}

RoutineHandle Behaviour::startRoutine(std::string_view name) {
    const RoutineInfo* info = classInfo().routine(name);
    if (!info) throw std::invalid_argument("no routine named \"" + std::string(name) + "\" in " + classInfo().name());
    if (!object().activeInHierarchy() || !alive()) {
        log::error("cannot start routine " + std::string(name) + " on " + Component::whereabouts() +
                   ": the object is inactive");
        return {};
    }
    // Passes the class record's own string, so the name does not depend on how long the caller's
    // text lives.
    return Runtime::current().scheduler().start(*this, info->make(*this), info->name.c_str());
}

void Behaviour::stopRoutine(RoutineHandle handle) { Runtime::current().scheduler().stop(handle); }

void Behaviour::stopRoutine(std::string_view name) { Runtime::current().scheduler().stopNamed(*this, name); }

void Behaviour::stopAllRoutines() {
    if (!routines_.empty()) Runtime::current().scheduler().stopAll(*this);
}

bool Behaviour::isRunning(RoutineHandle handle) const { return Runtime::current().scheduler().running(handle); }

void Behaviour::invokeLater(std::string_view operation, float seconds) {
    const OpInfo* op = classInfo().op(operation);
    if (!op) throw std::invalid_argument("no operation named \"" + std::string(operation) + "\" in " + classInfo().name());
    // A call by name carries only a delay and no value, so an operation that needs an argument is
    // refused now and not when it falls due.
    if (op->arg != ArgType::None)
        throw std::invalid_argument("operation " + classInfo().name() + "." + op->name +
                                    " takes an argument and cannot be called later by name");
    Runtime::current().scheduler().invokeLater(*this, *op, seconds);
}

void Behaviour::cancelInvoke(std::string_view operation) {
    // cancelAllInvokes() passes an empty view to this same scheduler call, so an empty name is
    // swapped for a one-character text to keep it from meaning all of them.
    Runtime::current().scheduler().cancelInvokes(*this, operation.empty() ? std::string_view("\x01") : operation);
}

void Behaviour::cancelAllInvokes() { Runtime::current().scheduler().cancelInvokes(*this, {}); }

bool Behaviour::isInvoking(std::string_view operation) const {
    return Runtime::current().scheduler().invoking(*this, operation);
}

}  // namespace engine
