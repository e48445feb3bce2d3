// Timed routines and delayed calls: timing at time scale 1 and 0, the four
// waits, stopping, and dying with their owner or its scene.
#include <gtest/gtest.h>

#include "core/routine_scheduler.h"
#include "support/test_runtime.h"

using engine::Object;
using engine::Routine;
using test::Probe;

namespace {

// Every test starts with Main loaded and one Probe in it. Other.scene is only written to disk
// here, ready for the tests that change scene.
class Routines : public test::RuntimeTest {
protected:
    void SetUp() override {
        writeFile("Main.scene", R"({ "objects": [
          { "name": "Owner", "components": [ { "class": "Probe", "label": "owner" } ] } ] })");
        writeFile("Other.scene", R"({ "objects": [ { "name": "Nothing" } ] })");
        load("Main");
        owner = find("Main/Owner").get<Probe>();
    }
    // A raw pointer, good only while the object lives. Tests that destroy the object or unload its
    // scene must check through a Ref, the scheduler or a path lookup afterwards, not through this.
    Probe* owner = nullptr;
};

// Records the frame at which each step ran.
Routine steps(std::vector<std::uint64_t>& at, engine::Runtime& rt) {
    // This line runs inside startRoutine itself, because nothing has been awaited yet. The vector
    // is held by reference, so it has to outlive the routine.
    at.push_back(rt.frameCount());
    co_await engine::waitSeconds(1.0);
    at.push_back(rt.frameCount());
    co_await engine::nextFrame();
    at.push_back(rt.frameCount());
    co_await engine::endOfFrame();
    at.push_back(rt.frameCount());
}

TEST_F(Routines, RunsAtOnceThenResumesAtItsFrames) {
    std::vector<std::uint64_t> at;
    std::uint64_t f0 = rt->frameCount();
    auto h = owner->startRoutine(steps(at, *rt));
    ASSERT_EQ(at.size(), 1u);  // synchronous up to the first wait
    EXPECT_EQ(at[0], f0);
    EXPECT_TRUE(owner->isRunning(h));
    // 59 frames make 59/60 s, just short of the one second asked for, so no step may have been
    // added.
    frames(59);
    EXPECT_EQ(at.size(), 1u);
    frames(1);  // 60 frames of 1/60 s: due exactly, not a frame late
    ASSERT_EQ(at.size(), 2u);
    EXPECT_EQ(at[1], f0 + 60);
    frames(1);  // the next frame, then the end of that same frame
    ASSERT_EQ(at.size(), 4u);
    EXPECT_EQ(at[2], f0 + 61);
    EXPECT_EQ(at[3], f0 + 61);
    EXPECT_FALSE(owner->isRunning(h));
}

TEST_F(Routines, TimeScaleZeroFreezesSecondsButNotFramesOrConditions) {
    int seconds = 0, framesSeen = 0, conditions = 0;
    bool flag = false;
    // The lambda captures nothing and takes its counter as a parameter. The closure is a temporary
    // that is gone after this statement, while parameters live in the coroutine's own frame, so a
    // capture would dangle at the first resume.
    owner->startRoutine([](int& n) -> Routine {
        co_await engine::waitSeconds(0.5);
        ++n;
    }(seconds));
    owner->startRoutine([](int& n) -> Routine {
        for (;;) {
            co_await engine::nextFrame();
            ++n;
        }
    }(framesSeen));
    owner->startRoutine([](int& n, bool& f) -> Routine {
        co_await engine::waitUntil([&f] { return f; });
        ++n;
    }(conditions, flag));
    // The scale changes after the waits were asked for, so this also shows that a pending wait
    // follows the current scale and not a deadline fixed at the start.
    rt->setTimeScale(0);
    frames(120);
    EXPECT_EQ(seconds, 0);
    EXPECT_EQ(framesSeen, 120);
    // Set between frames, the flag is seen when the condition is tested in the next frame, even
    // though scaled time stands still.
    flag = true;
    frames(1);
    EXPECT_EQ(conditions, 1);
    EXPECT_EQ(rt->deltaTime(), 0.0f);
    rt->setTimeScale(1);
    // The 121 frozen frames added nothing to the half second. 29 frames give 29/60 s, about 0.483,
    // and the thirtieth reaches 0.5.
    frames(29);
    EXPECT_EQ(seconds, 0);
    frames(1);
    EXPECT_EQ(seconds, 1);
}

TEST_F(Routines, WaitsNeverResumeInTheFrameThatAsked) {
    int resumed = 0;
    owner->startRoutine([](int& n) -> Routine {
        // A wait of zero still suspends. A loop around it therefore gives up the frame on each
        // pass instead of spinning inside startRoutine.
        co_await engine::waitSeconds(0);
        ++n;
        co_await engine::nextFrame();
        ++n;
    }(resumed));
    EXPECT_EQ(resumed, 0);
    // Resuming from the zero wait reaches nextFrame in the same step, and that wait again holds
    // until a later frame: one increment for each frame run.
    frames(1);
    EXPECT_EQ(resumed, 1);
    frames(1);
    EXPECT_EQ(resumed, 2);
}

TEST_F(Routines, StopAllStopsEveryRoutineAndStartByNameWorks) {
    // Starting the same name twice gives two independent routines, which is why one second later
    // there are two tick events and not one.
    owner->startRoutine("Tick");
    owner->startRoutine("Tick");
    EXPECT_EQ(owner->routineCount(), 2u);
    seconds(1);
    EXPECT_EQ(std::count(Probe::events.begin(), Probe::events.end(), "owner:tick"), 2);
    owner->stopAllRoutines();
    EXPECT_EQ(owner->routineCount(), 0u);
    // The events list keeps its earlier entries, so an unchanged count of 2 means that neither
    // routine ticked again.
    seconds(2);
    EXPECT_EQ(std::count(Probe::events.begin(), Probe::events.end(), "owner:tick"), 2);
    EXPECT_THROW(owner->startRoutine("NoSuchRoutine"), std::invalid_argument);
}

TEST_F(Routines, ARoutineCanStopItselfAndItsOwner) {
    int after = 0;
    owner->startRoutine([](Probe& self, int& n) -> Routine {
        co_await engine::nextFrame();
        self.stopAllRoutines();  // takes effect when this step suspends
        co_await engine::nextFrame();
        ++n;
    }(*owner, after));
    // The first frame runs the stop. The second is where the increment would show if the routine
    // had gone on past its next wait.
    frames(3);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(owner->routineCount(), 0u);

    // Destroying its own object from inside a step is safe, too.
    owner->startRoutine([](engine::Runtime& r, Object& o) -> Routine {
        // Waiting first means the destroy comes from a resumed step and not from within
        // startRoutine. Nothing after it touches the object.
        co_await engine::nextFrame();
        r.destroy(o);
        co_await engine::nextFrame();
    }(*rt, owner->object()));
    frames(2);
    EXPECT_EQ(rt->find("Main/Owner"), nullptr);
}

TEST_F(Routines, DeactivationStopsRoutinesAndReactivationDoesNotResume) {
    owner->startRoutine("Tick");
    owner->object().setActive(false);
    // The count drops inside setActive, with no frame run in between.
    EXPECT_EQ(owner->routineCount(), 0u);
    owner->object().setActive(true);
    // Two seconds would be time enough for a merely paused routine to tick once it was active
    // again.
    seconds(2);
    EXPECT_EQ(std::count(Probe::events.begin(), Probe::events.end(), "owner:tick"), 0);
    // Starting on an inactive object is refused with an error line.
    owner->object().setActive(false);
    EXPECT_FALSE(owner->startRoutine("Tick"));
    EXPECT_TRUE(log.contains("the object is inactive"));
}

TEST_F(Routines, DelayedCallsRunOnTimeAndCanBeCancelled) {
    owner->invokeLater("Bump", 2.0f);
    owner->invokeLater("Bump", 2.0f);
    int base = owner->counter;  // counter also counts frames: compare against frames run
    EXPECT_TRUE(owner->isInvoking("Bump"));
    seconds(2);
    // Two seconds are 120 frames, each adding one, and the two queued calls add one each: 122.
    // Queuing the same method twice does not merge the calls.
    EXPECT_EQ(owner->counter - base, 120 + 2);
    EXPECT_FALSE(owner->isInvoking("Bump"));
    owner->invokeLater("Bump", 1.0f);
    owner->cancelInvoke("Bump");
    base = owner->counter;
    seconds(2);
    EXPECT_EQ(owner->counter - base, 120);
    // A delayed call has no argument to pass on, so the method is refused when it is queued and
    // not when it falls due.
    EXPECT_THROW(owner->invokeLater("Add", 1.0f), std::invalid_argument);  // takes an argument
}

TEST_F(Routines, RoutinesAndDelayedCallsDieWithTheirScene) {
    owner->startRoutine("Tick");
    owner->invokeLater("Bump", 0.5f);
    engine::Ref<Probe> ref(owner);
    load("Other");
    EXPECT_FALSE(ref);
    // Checked straight after the load, before more frames run, so the routine has to go with the
    // scene and not at its next due time.
    EXPECT_EQ(rt->scheduler().liveCount(), 0u);
    seconds(2);
    EXPECT_EQ(std::count(Probe::events.begin(), Probe::events.end(), "owner:tick"), 0);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(Routines, ASurvivingObjectKeepsItsRoutines) {
    rt->keepAcrossLoads(owner->object());
    owner->startRoutine("Tick");
    owner->invokeLater("Bump", 1.5f);
    int before = owner->counter;
    load("Other");
    seconds(2);
    // The object moves to the Persistent scene but keeps its address, so the owner pointer stays
    // usable after this load.
    EXPECT_EQ(&find("Persistent/Owner"), &owner->object());
    EXPECT_EQ(std::count(Probe::events.begin(), Probe::events.end(), "owner:tick"), 2);
    // The count starts before the load: seconds(2) gives 120 frames, the load accounts for one
    // more, and Bump adds the last.
    EXPECT_EQ(owner->counter - before, 121 + 1);  // every frame, plus the delayed call
}

TEST_F(Routines, ErrorInsideARoutineEndsOnlyThatRoutine) {
    // The throw comes after a wait, so it is raised while the scheduler resumes the routine and
    // cannot reach the caller of startRoutine.
    owner->startRoutine([]() -> Routine {
        co_await engine::nextFrame();
        throw std::runtime_error("routine broke");
    }());
    owner->startRoutine("Tick");
    seconds(1);
    EXPECT_TRUE(log.contains("routine broke (in Probe on Main/Owner, routine)"));
    // The broken routine is no longer counted, while Tick on the same component is still running
    // and has ticked once.
    EXPECT_EQ(owner->routineCount(), 1u);
    EXPECT_EQ(std::count(Probe::events.begin(), Probe::events.end(), "owner:tick"), 1);
}

}  // namespace
