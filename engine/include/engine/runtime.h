// The runtime: scenes, the frame loop, game time, templates and the services
// behaviours reach. One runtime exists at a time; behaviours reach it through
// Runtime::current() or the shortcuts in engine/time.h.
//
// One frame, in this order:
//   1. the pending scene switch, if one was requested
//   2. service notifications (ads, analytics, ...), in the order they happened
//   3. onStart of every behaviour not started yet (also those enabled by step 3)
//   4. physics steps (trigger volumes), then trigger contacts
//   5. onFrame of every active, enabled, started behaviour, in scene order,
//      then the frame steps of systems (tweens, path movers, navigation)
//   6. routines whose wait is over, then delayed calls whose time has come
//   7. world matrices brought up to date, then rendering (when attached)
//   8. routines waiting for the end of the frame
//   9. end-of-frame services (the preference store saves here)
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input.h"
#include "engine/object.h"
#include "engine/random.h"
#include "engine/services.h"
#include "engine/template.h"

namespace engine {

class RoutineScheduler;

// A per-runtime subsystem (physics, tweens, navigation, audio...), made on first
// use through Runtime::system<T>() and destroyed after every scene is gone.
class System {
public:
    virtual ~System() = default;
};
class SceneSource;
struct FrameLists;

struct RuntimeConfig {
    std::filesystem::path sceneDir;   // where NAME.scene and prefabs/NAME.prefab live
    std::string firstScene = "Splash";
    std::uint64_t seed = 1;
};

class Runtime {
public:
    explicit Runtime(RuntimeConfig config);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime& current() {
        if (!current_) throwNoRuntime();
        return *current_;
    }
    static Runtime* tryCurrent() { return current_; }

    // ---- time
    // Frame time: the real step times the time scale.
    float deltaTime() const { return deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDelta_; }
    double time() const { return gameTime_; }          // game time since boot
    double realTime() const { return realTime_; }      // unscaled time since boot
    float timeScale() const { return timeScale_; }
    void setTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    std::uint64_t frameCount() const { return frameCount_; }

    // ---- the frame
    void boot();                   // requests the first scene; it loads in the next frame
    void frame(double realDelta);  // runs one frame
    bool inFrame() const { return inFrame_; }

    // ---- scenes
    // Requests a switch at step 1 of the next frame; the last request wins.
    void loadScene(std::string name);
    const std::string& pendingScene() const { return pendingScene_; }
    Scene* activeScene() const { return active_.get(); }
    Scene& persistentScene() const { return *persistent_; }
    // "Scene/Parent/Child" in the active or the persistent scene.
    Object* find(std::string_view path) const;
    // Moves a root object (and its children) to the persistent scene, which no
    // scene switch unloads.
    void keepAcrossLoads(Object& object);

    // A new active object at the root of the active scene, or under parent.
    Object& createObject(std::string name, Object* parent = nullptr);
    // A copy of the named template, active, under parent (nullptr: scene root).
    // Returns nullptr, with an error line, when the template cannot be loaded.
    Object* instantiate(const Template& from, Object* parent = nullptr);
    Object* instantiate(const Template& from, Vec3 position, Quat rotation, Object* parent = nullptr);
    // Disables and destroys the object and its children now: handles read empty at
    // once; the memory goes at the end of the frame.
    void destroy(Object& object);

    // Where scenes and templates come from (the scene files' library, unless
    // no scene module is linked in: then nullptr, and every load fails).
    SceneSource* scenes() { return scenes_.get(); }

    // ---- calling into behaviours
    // Runs fn; an error escaping it is logged with the component's class and
    // object, and swallowed, so one broken behaviour never stops the frame.
    template <class F>
    void guarded(Component& target, const char* what, F&& fn) {
        try {
            fn();
        } catch (...) {
            reportError(target, what, std::current_exception());
        }
    }
    void reportError(const Component& target, const char* what, std::exception_ptr error);

    // A trigger contact to deliver at step 4 of the next frame.
    void queueContact(Object& trigger, Object& body);

    // ---- services
    Random& random() { return random_; }
    Input& input() { return input_; }
    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // True while a window or a page shows the frames. Headless runs (tests,
    // bots, the driver) leave it false, so work done only for the picture,
    // such as posing limbs, costs them nothing; no rule of the game may
    // depend on it.
    bool shown() const { return shown_; }
    void setShown(bool shown) { shown_ = shown; }

    // Service hooks, called in the order added: step 2 (notifications), step 7
    // (render), step 9 (end of frame). A pause check that answers true skips the
    // game part of the frame entirely (a full-screen ad covers the game).
    void addServiceStep(std::function<void()> step) { serviceSteps_.push_back(std::move(step)); }
    void addPhysicsStep(std::function<void()> step) { physicsSteps_.push_back(std::move(step)); }
    void addFrameStep(std::function<void()> step) { frameSteps_.push_back(std::move(step)); }
    void addRenderStep(std::function<void()> step) {
        renderSteps_.push_back(std::move(step));
        Object::worldsDrawn_ = true;  // world matrices are kept up to date from now on
    }
    void addEndOfFrameStep(std::function<void()> step) { endSteps_.push_back(std::move(step)); }
    void setPauseCheck(std::function<bool()> paused) { paused_ = std::move(paused); }
    // Device time ticks even while the game is paused.
    void addDeviceTick(std::function<void(double realDelta)> tick) { deviceTicks_.push_back(std::move(tick)); }

    Services& services() { return services_; }
    // The services; each is an error if the app attached none.
    PrefStore& prefs() const;
    AdService& ads() const;
    AnalyticsService& analytics() const;
    Device& device() const;

    RoutineScheduler& scheduler() { return *scheduler_; }

    // The runtime's one T (T derives from System and is constructible from
    // Runtime&); made on first use.
    template <class T>
    T& system() {
        // A number for T, the same in every runtime: its place in the table,
        // looked up at once, as components ask for systems every frame.
        static const std::size_t slot = nextSystemSlot();
        if (slot < systemSlots_.size() && systemSlots_[slot]) return static_cast<T&>(*systemSlots_[slot]);
        auto made = std::make_unique<T>(*this);
        T& ref = *made;
        if (systemSlots_.size() <= slot) systemSlots_.resize(slot + 1, nullptr);
        systemSlots_[slot] = &ref;
        systems_.emplace_back(slot, std::move(made));
        return ref;
    }

    // ---- for the loader and the object model
    std::uint64_t nextObjectOrder() { return nextOrder_++; }
    void behaviourStateChanged(Behaviour& b);
    void queueTransformSync(Object& o);
    void unqueueTransformSync(std::uint32_t slot) { transformSync_[slot] = nullptr; }
    // Places a tree built by the loader under parent (nullptr: the active scene's
    // root) and runs its creation callbacks.
    Object& attach(std::unique_ptr<Object> tree, Object* parent);

private:
    [[noreturn]] static void throwNoRuntime();
    static inline Runtime* current_ = nullptr;

    void switchScene();
    template <class Steps, class... Args>
    void runSteps(Steps& steps, Args... args);
    void runStarts();
    void runContacts();
    void runFrameCallbacks();
    void syncTransforms();
    void destroyTree(Object& object);
    void tearDown(Scene& scene);
    void collectGarbage();
    void addToFrameList(Behaviour& b);
    void removeFromFrameList(Behaviour& b);

    RuntimeConfig config_;
    std::unique_ptr<SceneSource> scenes_;
    std::unique_ptr<RoutineScheduler> scheduler_;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    std::string pendingScene_;

    float deltaTime_ = 0;
    float unscaledDelta_ = 0;
    float timeScale_ = 1;
    double gameTime_ = 0;
    double realTime_ = 0;
    std::uint64_t frameCount_ = 0;
    std::uint64_t nextOrder_ = 1;
    bool inFrame_ = false;
    bool quitRequested_ = false;
    bool shown_ = false;

    std::vector<Ref<Behaviour>> startQueue_;
    std::vector<Behaviour*> frameList_;
    std::size_t frameHoles_ = 0;
    bool frameListUnsorted_ = false;
    std::vector<std::pair<Ref<Object>, Ref<Object>>> contacts_;
    std::vector<Object*> transformSync_;  // destroy() takes its entries out
    std::vector<std::unique_ptr<Object>> graveyard_;

    std::vector<std::function<void()>> serviceSteps_, physicsSteps_, frameSteps_, renderSteps_, endSteps_;
    static std::size_t nextSystemSlot();
    std::vector<std::pair<std::size_t, std::unique_ptr<System>>> systems_;  // in the order made
    std::vector<System*> systemSlots_;
    std::vector<std::function<void(double)>> deviceTicks_;
    std::function<bool()> paused_;

    Random random_;
    Input input_;
    Services services_;
};

}  // namespace engine
