// The lifecycle contract: order within a scene load, later activation, enable
// and disable, destroy, and errors that stay inside the behaviour that threw.
#include <gtest/gtest.h>

#include "support/test_runtime.h"

using engine::Object;
using test::Probe;
using Events = std::vector<std::string>;

namespace {

class Lifecycle : public test::RuntimeTest {};

const char* kTwoObjects = R"({ "scene": "Main", "objects": [
  { "name": "A", "components": [ { "class": "Probe", "label": "a" } ],
    "children": [ { "name": "Child", "components": [ { "class": "Probe", "label": "child" } ] } ] },
  { "name": "B", "components": [ { "class": "Probe", "label": "b" } ] },
  { "name": "Hidden", "active": false, "components": [ { "class": "Probe", "label": "hidden" } ] },
  { "name": "Off", "components": [ { "class": "Probe", "label": "off", "enabled": false } ] }
] })";

TEST_F(Lifecycle, SceneLoadCreatesEverythingBeforeAnyStart) {
    writeFile("Main.scene", kTwoObjects);
    load("Main");
    // Creation runs for objects active in the file (a disabled behaviour is still
    // created); starts follow in the same frame, after every creation.
    EXPECT_EQ(Probe::events, (Events{"a:create", "a:enable", "child:create", "child:enable", "b:create", "b:enable",
                                     "off:create", "a:start", "child:start", "b:start"}));
    EXPECT_EQ(find("Main/A").get<Probe>()->counter, 1);  // first per-frame call in the loading frame
}

TEST_F(Lifecycle, AnObjectKeptAcrossLoadsWhenCreatedLeavesTheOthersAlive) {
    writeFile("Main.scene", R"({ "objects": [
      { "name": "Facade", "components": [ { "class": "Probe", "label": "facade", "keepAcrossLoads": true } ] },
      { "name": "Next", "components": [ { "class": "Probe", "label": "next" } ] } ] })");
    writeFile("Other.scene", R"({ "objects": [] })");
    load("Main");
    EXPECT_EQ(Probe::events, (Events{"facade:create", "facade:enable", "next:create", "next:enable", "facade:start",
                                     "next:start"}));
    load("Other");
    EXPECT_TRUE(find("Persistent/Facade").activeInHierarchy());
    EXPECT_EQ(rt->find("Main/Next"), nullptr);
    EXPECT_EQ(Probe::events.back(), "next:destroy");
}

TEST_F(Lifecycle, LaterActivationCreatesThenStartsNextFrame) {
    writeFile("Main.scene", kTwoObjects);
    load("Main");
    Probe::events.clear();
    Object& hidden = find("Main/Hidden");
    hidden.setActive(true);
    EXPECT_EQ(Probe::events, (Events{"hidden:create", "hidden:enable"}));
    frames(1);
    EXPECT_EQ(Probe::events.back(), "hidden:start");
    EXPECT_EQ(hidden.get<Probe>()->counter, 1);

    // Deactivating and activating again: no second creation or start.
    Probe::events.clear();
    hidden.setActive(false);
    hidden.setActive(true);
    frames(1);
    EXPECT_EQ(Probe::events, (Events{"hidden:disable", "hidden:enable"}));
}

TEST_F(Lifecycle, ParentDeactivationReachesChildrenAndStopsFrames) {
    writeFile("Main.scene", kTwoObjects);
    load("Main");
    Probe::events.clear();
    Object& a = find("Main/A");
    a.setActive(false);
    EXPECT_EQ(Probe::events, (Events{"a:disable", "child:disable"}));
    EXPECT_FALSE(find("Main/A/Child").activeInHierarchy());
    EXPECT_TRUE(find("Main/A/Child").activeSelf());
    int before = find("Main/A/Child").get<Probe>()->counter;
    frames(3);
    EXPECT_EQ(find("Main/A/Child").get<Probe>()->counter, before);
}

TEST_F(Lifecycle, EnablingAComponentStartsItOnce) {
    writeFile("Main.scene", kTwoObjects);
    load("Main");
    auto* off = find("Main/Off").get<Probe>();
    Probe::events.clear();
    off->setEnabled(true);
    frames(1);
    off->setEnabled(false);
    off->setEnabled(true);
    frames(1);
    EXPECT_EQ(Probe::events, (Events{"off:enable", "off:start", "off:disable", "off:enable"}));
    EXPECT_EQ(off->counter, 2);
}

TEST_F(Lifecycle, DestroyDisablesThenDestroysAndEmptiesHandles) {
    writeFile("Main.scene", kTwoObjects);
    load("Main");
    Probe::events.clear();
    Object& a = find("Main/A");
    engine::Ref<Object> ref(&a);
    engine::Ref<Probe> childProbe(find("Main/A/Child").get<Probe>());
    rt->destroy(a);
    EXPECT_EQ(Probe::events, (Events{"a:disable", "child:disable", "a:destroy", "child:destroy"}));
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childProbe);
    EXPECT_EQ(rt->find("Main/A"), nullptr);
    EXPECT_THROW(ref->name(), engine::MissingReference);
    EXPECT_THROW(childProbe->Bump(), engine::MissingReference);
    frames(1);  // the memory goes now; the handles stay empty
    EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, ErrorInOneBehaviourIsLoggedAndOthersRunOn) {
    writeFile("Main.scene", R"({ "objects": [
      { "name": "Bad", "components": [ { "class": "Probe", "label": "bad", "throwOnFrame": true } ] },
      { "name": "Good", "components": [ { "class": "Probe", "label": "good" } ] } ] })");
    load("Main");
    frames(2);
    EXPECT_EQ(find("Main/Good").get<Probe>()->counter, 3);
    EXPECT_EQ(find("Main/Bad").get<Probe>()->counter, 3);  // called every frame all the same
    ASSERT_FALSE(log.lines.empty());
    EXPECT_TRUE(log.contains("probe failed on purpose (in Probe on Main/Bad, onFrame)")) << log.lines.front();
}

TEST_F(Lifecycle, MissingReferenceInACallbackIsCaught) {
    writeFile("Main.scene", R"({ "objects": [
      { "name": "Target" },
      { "name": "User", "components": [ { "class": "Probe", "label": "user", "other": "Target" } ] } ] })");
    load("Main");
    auto* user = find("Main/User").get<Probe>();
    ASSERT_TRUE(user->other);
    rt->destroy(find("Main/Target"));
    EXPECT_FALSE(user->other);
    rt->guarded(*user, "test", [&] { user->other->setActive(false); });
    EXPECT_TRUE(log.contains("missing reference"));
    EXPECT_TRUE(log.contains("Probe on Main/User"));
}

TEST_F(Lifecycle, PerFrameCallsFollowSceneOrder) {
    writeFile("Main.scene", R"({ "objects": [
      { "name": "First", "components": [ { "class": "Probe", "label": "1", "recordFrames": true } ] },
      { "name": "Second", "components": [ { "class": "Probe", "label": "2", "recordFrames": true } ] } ] })");
    load("Main");
    // An object created later runs after those already in the scene; one that is
    // re-enabled keeps its place.
    auto& late = rt->createObject("Late");
    auto* lateProbe = late.add<Probe>();
    lateProbe->label = "late";
    lateProbe->recordFrames = true;
    frames(1);
    auto& first = find("Main/First");
    first.setActive(false);
    first.setActive(true);
    Probe::events.clear();
    frames(1);
    EXPECT_EQ(Probe::events, (Events{"1:frame", "2:frame", "late:frame"}));
}

// On its destruction, destroys another root and makes a new one, as a game's
// teardown callbacks may.
class Wrecker : public engine::Behaviour {
    ENGINE_COMPONENT(Wrecker)
public:
    Wrecker() = default;
    engine::Ref<Object> victim;
    void onDestroy() override {
        if (Object* v = victim.get()) engine::Runtime::current().destroy(*v);
        auto* late = engine::Runtime::current().createObject("Late").add<Probe>();
        late->label = "late";
    }
};
ENGINE_REGISTER(Wrecker, engine::Behaviour) {}

// Counts its frames; a waker also turns every sleeper off and on again in its
// frame, so that the runtime's per-frame list grows and moves during its walk.
class Sleeper : public engine::Behaviour {
    ENGINE_COMPONENT(Sleeper)
public:
    Sleeper() = default;
    static inline int frames = 0;
    static inline std::vector<Sleeper*> all;
    bool waker = false;
    void onFrame() override {
        ++frames;
        if (!waker) return;
        waker = false;
        for (Sleeper* s : all) {
            s->setEnabled(false);
            s->setEnabled(true);
        }
    }
};
ENGINE_REGISTER(Sleeper, engine::Behaviour) {}

TEST_F(Lifecycle, BehavioursEnabledAgainDuringTheFrameWalkRunFromTheNextFrame) {
    writeFile("Other.scene", R"({ "objects": [] })");
    load("Other");
    Sleeper* waker = rt->createObject("Waker").add<Sleeper>();
    for (int i = 0; i < 99; ++i) rt->createObject("Awake").add<Sleeper>();
    for (int i = 0; i < 500; ++i) Sleeper::all.push_back(rt->createObject("Asleep").add<Sleeper>());
    frames(1);
    Sleeper::frames = 0;
    waker->waker = true;
    frames(1);  // the 500 left their places and queued again behind the walk
    EXPECT_EQ(Sleeper::frames, 100);
    frames(1);
    EXPECT_EQ(Sleeper::frames, 100 + 600);
    Sleeper::frames = 0;
    Sleeper::all.clear();
}

TEST_F(Lifecycle, ASwitchTearsRootsDownInOrderWhateverTheirCallbacksDo) {
    // Enough roots that the list drops its taken entries on the way.
    writeFile("Other.scene", R"({ "objects": [] })");
    load("Other");
    std::vector<Object*> roots;
    for (int i = 0; i < 80; ++i) {
        auto& o = rt->createObject("R" + std::to_string(i));
        o.add<Probe>()->label = "r" + std::to_string(i);
        roots.push_back(&o);
    }
    roots[1]->add<Wrecker>()->victim = roots[50];
    frames(1);
    Probe::events.clear();
    load("Other");
    Events expected;
    auto down = [&expected](const std::string& label) {
        expected.push_back(label + ":disable");
        expected.push_back(label + ":destroy");
    };
    down("r0");
    down("r1");
    down("r50");  // destroyed from r1's callback, at once
    expected.insert(expected.end(), {":create", ":enable"});  // the new root, before its label is set
    for (int i = 2; i < 80; ++i)
        if (i != 50) down("r" + std::to_string(i));
    down("late");  // made during the teardown: torn down with the rest
    EXPECT_EQ(Probe::events, expected);
}

}  // namespace
