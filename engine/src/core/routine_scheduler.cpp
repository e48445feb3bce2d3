/*
 * Runs coroutines on behalf of behaviours and fires their delayed calls. start() puts a coroutine
 * into a record slot and runs it at once until it first suspends; a wait function then files it
 * under its kind of wait, and resumeDue() or resumeEndOfFrame() picks it up again. Wait entries
 * refer to routines by handle, so one whose routine has ended no longer matches its slot's
 * generation and is dropped when met. beginFrame() must come first in a frame: timers, frame
 * waits, conditions and delayed calls are stamped with its number.
 */
#include "core/routine_scheduler.h"

#include <algorithm>
#include <stdexcept>

#include "engine/log.h"
#include "engine/runtime.h"

namespace engine {
namespace {

// Game time is a sum of frame steps; a wait of exactly 7 s must not miss its
// frame by a rounding error.
constexpr double kTimeSlack = 1e-6;

// The standard heap functions keep the largest entry in front, so ordering by "later" puts the
// earliest there. Equal due times fall back to seq, the order of asking.
template <class Entry>
bool later(const Entry& a, const Entry& b) {
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
}

}  // namespace

RoutineScheduler::~RoutineScheduler() {
    for (auto& r : records_)
        if (r.state != State::Free && r.handle) r.handle.destroy();
}

RoutineScheduler::Record* RoutineScheduler::lookup(RoutineHandle h) {
    // Index 0 is the empty handle. A generation mismatch means the slot has since been freed, and
    // perhaps reused by another routine.
    if (h.index == 0 || h.index >= records_.size()) return nullptr;
    Record& r = records_[h.index];
    return r.state != State::Free && r.generation == h.generation ? &r : nullptr;
}

const RoutineScheduler::Record* RoutineScheduler::lookup(RoutineHandle h) const {
    return const_cast<RoutineScheduler*>(this)->lookup(h);
}

// The routine may run to its end inside this call, in which case the returned handle is already
// stale. Only the name pointer is kept, so the string must outlive the routine.
RoutineHandle RoutineScheduler::start(Behaviour& owner, Routine routine, const char* name) {
    auto handle = routine.release();
    if (!handle) return {};
    std::uint32_t index;
    // freeHead_ 0 means no free slot, which works because slot 0 is never handed out.
    if (freeHead_ != 0) {
        index = freeHead_;
        freeHead_ = records_[index].nextFree;
    } else {
        index = static_cast<std::uint32_t>(records_.size());
        records_.emplace_back();
    }
    Record& r = records_[index];
    r.handle = handle;
    r.owner = &owner;
    r.name = name;
    r.state = State::Running;
    r.executing = false;
    r.stopRequested = false;
    r.ownerSlot = static_cast<std::uint32_t>(owner.routines_.size());
    owner.routines_.push_back(index);
    ++live_;
    RoutineHandle id{index, r.generation};
    // The promise must know its handle before the first step, since the waits identify the routine
    // by it.
    handle.promise().self = id;
    resume(id);
    return id;
}

void RoutineScheduler::resume(RoutineHandle id) {
    Record* r = lookup(id);
    if (!r) return;
    r->state = State::Running;
    // While this flag is set, finish() only notes the request, so the slot cannot be freed or
    // reused during the step.
    r->executing = true;
    auto handle = r->handle;
    handle.resume();
    // The routine may have started others: records_ can have moved.
    r = &records_[id.index];
    r->executing = false;
    if (auto error = handle.promise().error) {
        if (auto* rt = Runtime::tryCurrent()) rt->reportError(*r->owner, "routine", error);
        finish(id.index);
        return;
    }
    if (handle.done() || r->stopRequested) finish(id.index);
}

// Frees the slot, or defers to resume() if the routine is in the middle of a step. A slot already
// free is ignored, so callers may pass indices from an old copy of a list.
void RoutineScheduler::finish(std::uint32_t index) {
    Record& r = records_[index];
    if (r.state == State::Free) return;
    if (r.executing) {
        // Stopped from inside its own step: the frame is destroyed when it suspends.
        r.stopRequested = true;
        return;
    }
    auto handle = r.handle;
    Behaviour* owner = r.owner;
    // Unlink from the owner's list by swapping the last entry into this place.
    auto& list = owner->routines_;
    std::uint32_t slot = r.ownerSlot;
    std::uint32_t last = list.back();
    // With list {4, 7, 9}, finishing 7 in slot 1 moves 9 there and sets its ownerSlot to 1. If the
    // entry is itself the last, this writes it onto itself.
    list[slot] = last;
    records_[last].ownerSlot = slot;
    list.pop_back();

    r.handle = {};
    r.owner = nullptr;
    r.condition = nullptr;
    r.state = State::Free;
    // Outdates each handle and wait entry still naming this routine. On overflow 0 is skipped.
    if (++r.generation == 0) r.generation = 1;
    r.nextFree = freeHead_;
    freeHead_ = index;
    --live_;
    // Destroying the frame runs the destructors of the routine's locals, which
    // may start or stop routines themselves: do it last.
    handle.destroy();
}

void RoutineScheduler::stop(RoutineHandle handle) {
    if (lookup(handle)) finish(handle.index);
}

void RoutineScheduler::stopAll(Behaviour& owner) {
    // finish() swaps entries around and an executing routine stays listed.
    auto copy = owner.routines_;
    for (std::uint32_t index : copy) finish(index);
}

// Names are compared by content, and routines started without one never match.
void RoutineScheduler::stopNamed(Behaviour& owner, std::string_view name) {
    auto copy = owner.routines_;
    for (std::uint32_t index : copy) {
        const char* n = records_[index].name;
        if (n && name == n) finish(index);
    }
}

// Turns false as soon as a stop is requested, even while the routine is still finishing its
// current step.
bool RoutineScheduler::running(RoutineHandle handle) const {
    const Record* r = lookup(handle);
    return r && !r->stopRequested;
}

// Files an absolute due time. The state set here is what resumeDue() checks before it resumes the
// entry.
void RoutineScheduler::waitSeconds(RoutineHandle self, double seconds) {
    Record* r = lookup(self);
    if (!r) return;
    expectWaiting(*r, State::Seconds);
    double now = Runtime::current().time();
    timers_.push_back({now + seconds, seq_++, currentFrame_, self});
    std::push_heap(timers_.begin(), timers_.end(), later<Timer>);
}

void RoutineScheduler::waitFrame(RoutineHandle self) {
    Record* r = lookup(self);
    if (!r) return;
    expectWaiting(*r, State::Frame);
    frameWaits_.push_back({self, currentFrame_});
}

// The condition lives in the record rather than in the list entry, so finish() can drop it along
// with the routine.
void RoutineScheduler::waitUntil(RoutineHandle self, std::function<bool()> condition) {
    Record* r = lookup(self);
    if (!r) return;
    expectWaiting(*r, State::Until);
    r->condition = std::move(condition);
    untilWaits_.push_back({self, currentFrame_});
}

void RoutineScheduler::waitEndOfFrame(RoutineHandle self) {
    Record* r = lookup(self);
    if (!r) return;
    expectWaiting(*r, State::EndOfFrame);
    endWaits_.push_back(self);
}

// Goes through frame waits, then conditions, then timers. Each list is swapped out first, so
// routines resumed here can add new waits without disturbing the loop.
void RoutineScheduler::resumeDue(double now) {
    // Waits asked in this frame (by a start or frame callback, or by a routine
    // resumed just now) belong to a later frame; they go back on the lists.
    std::vector<PendingWait> frames;
    frames.swap(frameWaits_);
    for (const PendingWait& w : frames) {
        // A wait asked in frame 10 is kept while currentFrame_ is 10 and resumes in frame 11.
        if (w.frame >= currentFrame_) {
            frameWaits_.push_back(w);
            continue;
        }
        Record* r = lookup(w.id);
        if (r && r->state == State::Frame) resume(w.id);
    }

    std::vector<PendingWait> until;
    until.swap(untilWaits_);
    for (const PendingWait& w : until) {
        Record* r = lookup(w.id);
        if (!r || r->state != State::Until) continue;
        if (w.frame >= currentFrame_) {
            untilWaits_.push_back(w);
            continue;
        }
        bool ready = false;
        try {
            ready = r->condition();
        } catch (...) {
            // A condition that throws ends its routine; otherwise it would throw again every
            // frame.
            if (auto* rt = Runtime::tryCurrent())
                rt->reportError(*r->owner, "routine condition", std::current_exception());
            finish(w.id.index);
            continue;
        }
        if (ready) {
            // Releases whatever the condition captured before the routine runs on.
            records_[w.id.index].condition = nullptr;
            resume(w.id);
        } else {
            untilWaits_.push_back(w);
        }
    }

    // Timers asked in this frame are set aside until the loop ends. Pushed back at once, a wait of
    // 0 seconds would return to the front and the loop would never finish.
    std::vector<Timer> askedThisFrame;
    while (!timers_.empty() && timers_.front().due <= now + kTimeSlack) {
        Timer t = timers_.front();
        std::pop_heap(timers_.begin(), timers_.end(), later<Timer>);
        timers_.pop_back();
        if (t.frame >= currentFrame_) {
            askedThisFrame.push_back(t);
            continue;
        }
        Record* r = lookup(t.id);
        if (r && r->state == State::Seconds) resume(t.id);
    }
    for (const Timer& t : askedThisFrame) {
        timers_.push_back(t);
        std::push_heap(timers_.begin(), timers_.end(), later<Timer>);
    }
}

// Needs no frame stamp: a wait asked earlier in the frame resumes at the end of that same frame,
// and the swap keeps new ones out of this pass.
void RoutineScheduler::resumeEndOfFrame() {
    // Routines that wait again from here resume at the end of the next frame.
    std::vector<RoutineHandle> due;
    due.swap(endWaits_);
    for (RoutineHandle id : due) {
        Record* r = lookup(id);
        if (r && r->state == State::EndOfFrame) resume(id);
    }
}

// Independent of routines: stopAll() does not cancel these calls. Only the address of op is
// stored, so it must stay valid until the call is due.
void RoutineScheduler::invokeLater(Behaviour& owner, const OpInfo& op, double seconds) {
    double due = Runtime::current().time() + seconds;
    delayed_.push_back({due, seq_++, currentFrame_, Ref<Behaviour>(&owner), &op});
    std::push_heap(delayed_.begin(), delayed_.end(), later<Delayed>);
}

void RoutineScheduler::cancelInvokes(const Behaviour& owner, std::string_view op) {
    // Cancelled entries stay in place with a null op, because erasing from the middle would break
    // the heap order. They are discarded once due.
    for (auto& d : delayed_)
        if (d.op && d.owner.get() == &owner && (op.empty() || d.op->name == op)) d.op = nullptr;
}

bool RoutineScheduler::invoking(const Behaviour& owner, std::string_view op) const {
    return std::any_of(delayed_.begin(), delayed_.end(), [&](const Delayed& d) {
        return d.op && d.owner.get() == &owner && (op.empty() || d.op->name == op);
    });
}

// Uses the same set-aside as the timers, so a call that schedules itself again with no delay runs
// once per frame.
void RoutineScheduler::runDelayedCalls(double now) {
    std::vector<Delayed> askedThisFrame;
    while (!delayed_.empty() && delayed_.front().due <= now + kTimeSlack) {
        // A copy, because the invoked operation may schedule more calls and make delayed_
        // reallocate.
        Delayed call = delayed_.front();
        std::pop_heap(delayed_.begin(), delayed_.end(), later<Delayed>);
        delayed_.pop_back();
        if (call.frame >= currentFrame_) {
            askedThisFrame.push_back(call);
            continue;
        }
        Behaviour* owner = call.owner.get();
        // Drops calls whose owner is gone or that were cancelled while waiting.
        if (!owner || !call.op) continue;
        Runtime::current().guarded(*owner, call.op->name.c_str(), [&] { call.op->invoke(*owner, Value{}); });
    }
    for (const Delayed& d : askedThisFrame) {
        delayed_.push_back(d);
        std::push_heap(delayed_.begin(), delayed_.end(), later<Delayed>);
    }
}

// The awaiters' entry points.
namespace detail {
void suspendSeconds(RoutineHandle self, double seconds) { Runtime::current().scheduler().waitSeconds(self, seconds); }
void suspendFrame(RoutineHandle self) { Runtime::current().scheduler().waitFrame(self); }
void suspendUntil(RoutineHandle self, std::function<bool()> condition) {
    Runtime::current().scheduler().waitUntil(self, std::move(condition));
}
void suspendEndOfFrame(RoutineHandle self) { Runtime::current().scheduler().waitEndOfFrame(self); }
}  // namespace detail

}  // namespace engine
