// Timed routines: C++20 coroutines owned by a behaviour. A routine runs until its
// first wait, then the frame loop resumes it:
//
//     engine::Routine Splash::Fill(float seconds) {
//         while (bar->fill() <= 0.99f) {
//             co_await engine::waitSeconds(seconds);   // game time: stands still at time scale 0
//             co_await engine::nextFrame();
//             co_await engine::waitUntil([this] { return ready; });
//             co_await engine::endOfFrame();
//         }
//     }
//     startRoutine(Fill(7.0f));
//
// A routine dies with its owner: when the owner's object is deactivated or
// destroyed, or its scene unloaded, the coroutine frame is destroyed at its wait.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::co {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace engine::co
#else
#include <experimental/coroutine>
namespace engine::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace engine::co
#endif

namespace engine {

struct RoutineHandle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    explicit operator bool() const { return generation != 0; }
    friend constexpr bool operator==(RoutineHandle, RoutineHandle) = default;
};

class Routine {
public:
    struct promise_type {
        Routine get_return_object() { return Routine(co::coroutine_handle<promise_type>::from_promise(*this)); }
        co::suspend_always initial_suspend() noexcept { return {}; }
        co::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }

        std::exception_ptr error;
        RoutineHandle self;  // set when the scheduler adopts the routine
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    bool valid() const { return static_cast<bool>(handle_); }
    // The scheduler takes the coroutine over.
    co::coroutine_handle<promise_type> release() { return std::exchange(handle_, {}); }

private:
    explicit Routine(co::coroutine_handle<promise_type> h) : handle_(h) {}
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    co::coroutine_handle<promise_type> handle_;
};

namespace detail {
void suspendSeconds(RoutineHandle self, double seconds);
void suspendFrame(RoutineHandle self);
void suspendUntil(RoutineHandle self, std::function<bool()> condition);
void suspendEndOfFrame(RoutineHandle self);

struct WaitBase {
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}
};
}  // namespace detail

struct WaitSeconds : detail::WaitBase {
    double seconds;
    void await_suspend(co::coroutine_handle<Routine::promise_type> h) const {
        detail::suspendSeconds(h.promise().self, seconds);
    }
};
struct WaitFrame : detail::WaitBase {
    void await_suspend(co::coroutine_handle<Routine::promise_type> h) const { detail::suspendFrame(h.promise().self); }
};
struct WaitUntil : detail::WaitBase {
    std::function<bool()> condition;
    void await_suspend(co::coroutine_handle<Routine::promise_type> h) {
        detail::suspendUntil(h.promise().self, std::move(condition));
    }
};
struct WaitEndOfFrame : detail::WaitBase {
    void await_suspend(co::coroutine_handle<Routine::promise_type> h) const {
        detail::suspendEndOfFrame(h.promise().self);
    }
};

// Seconds of game time; resumes in the first frame at or after the due time,
// never in the frame that asked.
inline WaitSeconds waitSeconds(double seconds) { return WaitSeconds{{}, seconds}; }
inline WaitFrame nextFrame() { return {}; }
// Checked once a frame, from the next frame on, also at time scale 0.
inline WaitUntil waitUntil(std::function<bool()> condition) { return WaitUntil{{}, std::move(condition)}; }
inline WaitEndOfFrame endOfFrame() { return {}; }

}  // namespace engine
