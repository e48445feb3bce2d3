// Keeps every running routine and delayed call, and resumes them at their step
// of the frame. Timed waits sit in a heap by due time, so routines that are not
// due cost nothing per frame.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/routine.h"

namespace engine {

class RoutineScheduler {
public:
    RoutineScheduler() = default;
    ~RoutineScheduler();

    RoutineHandle start(Behaviour& owner, Routine routine, const char* name);
    void stop(RoutineHandle handle);
    void stopAll(Behaviour& owner);
    void stopNamed(Behaviour& owner, std::string_view name);
    bool running(RoutineHandle handle) const;

    // Waits, called from the awaiters while the routine suspends.
    void waitSeconds(RoutineHandle self, double seconds);
    void waitFrame(RoutineHandle self);
    void waitUntil(RoutineHandle self, std::function<bool()> condition);
    void waitEndOfFrame(RoutineHandle self);

    // Frame steps.
    void beginFrame(std::uint64_t frame) { currentFrame_ = frame; }
    void resumeDue(double now);
    void resumeEndOfFrame();

    // Delayed calls.
    void invokeLater(Behaviour& owner, const OpInfo& op, double seconds);
    void cancelInvokes(const Behaviour& owner, std::string_view op);  // empty: all
    bool invoking(const Behaviour& owner, std::string_view op) const;
    void runDelayedCalls(double now);

    std::size_t liveCount() const { return live_; }

private:
    enum class State : std::uint8_t { Free, Running, Seconds, Frame, Until, EndOfFrame };

    struct Record {
        co::coroutine_handle<Routine::promise_type> handle;
        Behaviour* owner = nullptr;
        const char* name = nullptr;
        std::function<bool()> condition;
        std::uint32_t generation = 1;
        std::uint32_t ownerSlot = 0;  // index in owner->routines_
        std::uint32_t nextFree = 0;
        State state = State::Free;
        bool executing = false;
        bool stopRequested = false;
    };

    struct Timer {
        double due;
        std::uint64_t seq;
        std::uint64_t frame;  // frame that asked; never resumed in that frame
        RoutineHandle id;
    };

    struct Delayed {
        double due;
        std::uint64_t seq;
        std::uint64_t frame;
        Ref<Behaviour> owner;
        const OpInfo* op;  // nullptr once cancelled
    };

    Record* lookup(RoutineHandle h);
    const Record* lookup(RoutineHandle h) const;
    void resume(RoutineHandle h);
    void finish(std::uint32_t index);
    static void expectWaiting(Record& r, State state) { r.state = state; }

    std::vector<Record> records_{Record{}};  // index 0 is never used
    std::uint32_t freeHead_ = 0;
    std::size_t live_ = 0;
    std::uint64_t seq_ = 0;
    std::uint64_t currentFrame_ = 0;

    std::vector<Timer> timers_;  // min-heap by (due, seq)
    struct PendingWait {
        RoutineHandle id;
        std::uint64_t frame;  // frame that asked
    };
    std::vector<PendingWait> frameWaits_;
    std::vector<PendingWait> untilWaits_;
    std::vector<RoutineHandle> endWaits_;
    std::vector<Delayed> delayed_;  // min-heap by (due, seq)
};

}  // namespace engine
