#include "engine/runtime.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "core/routine_scheduler.h"
#include "engine/log.h"
#include "engine/scene_source.h"

namespace engine {
namespace {

constexpr const char* kPersistentScene = "Persistent";
// How many entries ahead the long walks ask memory for what they will touch.
constexpr std::size_t kFetchAhead = 32;

}  // namespace

std::unique_ptr<Object> ObjectFactory::make(std::string name) {
    auto* rt = Runtime::tryCurrent();
    return std::unique_ptr<Object>(new Object(std::move(name), rt ? rt->nextObjectOrder() : 0));
}

Object& ObjectFactory::addChild(Object& parent, std::unique_ptr<Object> child) {
    child->parent_ = &parent;
    child->hasParent_ = true;
    parent.children_.push_back(std::move(child));
    parent.childrenChanged();
    Object& added = *parent.children_.back();
    // Its matrices were worked out without this parent.
    added.worldDirty_ = false;
    added.basisDirty_ = true;
    added.markStale();
    return added;
}

Object& ObjectFactory::addRoot(Scene& scene, std::unique_ptr<Object> root) {
    scene.roots_.push_back(std::move(root));
    return *scene.roots_.back();
}

namespace {
SceneSource::Maker sceneMaker = nullptr;
}  // namespace

void SceneSource::setMaker(Maker maker) { sceneMaker = maker; }

std::unique_ptr<SceneSource> SceneSource::make(const std::filesystem::path& sceneDir) {
    return sceneMaker ? sceneMaker(sceneDir) : nullptr;
}

Runtime::Runtime(RuntimeConfig config)
    : config_(std::move(config)),
      scenes_(SceneSource::make(config_.sceneDir)),
      scheduler_(std::make_unique<RoutineScheduler>()),
      active_(std::make_unique<Scene>("")),
      persistent_(std::make_unique<Scene>(kPersistentScene)),
      random_(config_.seed) {
    if (current_) throw std::logic_error("only one runtime can exist at a time");
    current_ = this;
    Object::worldsDrawn_ = false;  // until a render step is attached
}

namespace {
// What taking an object down reads, asked for from memory a few objects ahead:
// its flags, its place in the tree, its name, its lists of children and
// components, and its first component.
// The object's own lines go first; its component once those have come (a
// later call, for an object fetched earlier), so that nothing waits here.
void fetchForTeardown(const Object& o) {
    const char* at = reinterpret_cast<const char*>(&o);
    for (int line : {0, 2, 3, 4, 5}) __builtin_prefetch(at + 64 * line, 1);
}
void fetchComponentForTeardown(const Object& o) {
    if (o.componentCount() > 0) __builtin_prefetch(o.component(0), 1);
}
}  // namespace

void Runtime::tearDown(Scene& scene) {
    // Root by root from the front, each with its disable and destroy callbacks;
    // roots those callbacks add are taken down too.
    while (scene.rootCount() > 0) {
        const std::size_t count = scene.rootCount();
        if (count > 2 * kFetchAhead) fetchForTeardown(*scene.root(2 * kFetchAhead));
        if (count > kFetchAhead) fetchComponentForTeardown(*scene.root(kFetchAhead));
        destroy(*scene.root(0));
    }
}

Runtime::~Runtime() {
    // Every behaviour gets its disable and destroy callbacks, as on a scene switch.
    for (Scene* scene : {active_.get(), persistent_.get()}) tearDown(*scene);
    collectGarbage();
    scheduler_.reset();
    // Systems last: components may have talked to them until their destroy callbacks.
    while (!systems_.empty()) {
        systemSlots_[systems_.back().first] = nullptr;
        systems_.pop_back();
    }
    current_ = nullptr;
    Object::worldsDrawn_ = false;
}

std::size_t Runtime::nextSystemSlot() {
    static std::size_t next = 0;
    return next++;
}

void Runtime::throwNoRuntime() { throw std::logic_error("no runtime is running"); }

namespace {
template <class T>
T& attached(T* service, const char* what) {
    if (!service) throw std::logic_error(std::string("no ") + what + " is attached to the runtime");
    return *service;
}
}  // namespace

PrefStore& Runtime::prefs() const { return attached(services_.prefs, "preference store"); }
AdService& Runtime::ads() const { return attached(services_.ads, "ad service"); }
AnalyticsService& Runtime::analytics() const { return attached(services_.analytics, "analytics service"); }
Device& Runtime::device() const { return attached(services_.device, "device service"); }

// ---------------------------------------------------------------------------
// The frame

void Runtime::boot() { loadScene(config_.firstScene); }

void Runtime::frame(double realDelta) {
    runSteps(deviceTicks_, realDelta);
    realTime_ += realDelta;
    unscaledDelta_ = static_cast<float>(realDelta);
    // Behind a full-screen ad no game frame runs and game time stands still.
    if (paused_ && paused_()) {
        deltaTime_ = 0;
        return;
    }
    ++frameCount_;
    deltaTime_ = static_cast<float>(realDelta * timeScale_);
    gameTime_ += realDelta * timeScale_;
    inFrame_ = true;
    scheduler_->beginFrame(frameCount_);
    input_.beginFrame();

    if (!pendingScene_.empty()) switchScene();
    runSteps(serviceSteps_);
    runStarts();
    runSteps(physicsSteps_);
    runContacts();
    runFrameCallbacks();
    runSteps(frameSteps_);
    scheduler_->resumeDue(gameTime_);
    scheduler_->runDelayedCalls(gameTime_);
    syncTransforms();
    runSteps(renderSteps_);
    scheduler_->resumeEndOfFrame();
    runSteps(endSteps_);

    input_.endFrame();
    inFrame_ = false;
    collectGarbage();
}

template <class Steps, class... Args>
void Runtime::runSteps(Steps& steps, Args... args) {
    // By index: a system made during a step (its first component enabled by a
    // tween callback, say) adds its own step to the list.
    for (std::size_t i = 0; i < steps.size(); ++i) steps[i](args...);
}

void Runtime::runStarts() {
    // Behaviours enabled by a start callback start in this same pass.
    for (std::size_t i = 0; i < startQueue_.size(); ++i) {
        Behaviour* b = startQueue_[i].get();
        if (!b) continue;
        b->startQueued_ = false;
        if (!b->live_ || b->started_) continue;
        b->started_ = true;
        guarded(*b, "onStart", [b] { b->onStart(); });
        if (b->live_ && b->alive()) addToFrameList(*b);
    }
    startQueue_.clear();
}

void Runtime::queueContact(Object& trigger, Object& body) { contacts_.emplace_back(&trigger, &body); }

void Runtime::runContacts() {
    auto contacts = std::move(contacts_);
    contacts_.clear();
    for (auto& [triggerRef, bodyRef] : contacts) {
        // Both sides hear of the contact, each told about the other.
        for (int side = 0; side < 2; ++side) {
            Object* self = side == 0 ? triggerRef.get() : bodyRef.get();
            Object* other = side == 0 ? bodyRef.get() : triggerRef.get();
            if (!self || !other || !self->activeInHierarchy()) continue;
            for (std::size_t i = 0; i < self->componentCount(); ++i) {
                auto* b = self->component(i)->asBehaviour();
                if (!b || !b->live_ || !b->alive()) continue;
                guarded(*b, "onTrigger", [b, other] { b->onTrigger(*other); });
                if (!triggerRef.get() || !bodyRef.get()) break;
            }
        }
    }
}

void Runtime::runFrameCallbacks() {
    if (frameListUnsorted_) {
        std::erase(frameList_, nullptr);
        frameHoles_ = 0;
        std::stable_sort(frameList_.begin(), frameList_.end(),
                         [](const Behaviour* a, const Behaviour* b) { return a->order_ < b->order_; });
        for (std::size_t i = 0; i < frameList_.size(); ++i) frameList_[i]->frameSlot_ = static_cast<std::uint32_t>(i);
        frameListUnsorted_ = false;
    }
    // Index loop: callbacks may enable behaviours (appended, run next frame) or
    // disable them (their entry turns null).
    const std::size_t count = frameList_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Read afresh each call: a callback that enables a behaviour may have
        // made the list move.
        Behaviour* const* list = frameList_.data();
        // Tens of thousands of behaviours outgrow the caches: each one, and then
        // the head of its object (its transform), is asked for from memory a few
        // calls before it runs, so the walk does not wait for each in turn.
        if (i + 2 * kFetchAhead < count) __builtin_prefetch(list[i + 2 * kFetchAhead]);
        if (i + kFetchAhead < count)
            if (const Behaviour* next = list[i + kFetchAhead]) {
                __builtin_prefetch(next->object_, 1);
                // Drawn, a move also writes the world matrix, on the next line.
                if (Object::worldsDrawn_) __builtin_prefetch(reinterpret_cast<const char*>(next->object_) + 64, 1);
            }
        Behaviour* b = frameList_[i];
        if (!b) continue;
        try {
            b->onFrame();
        } catch (...) {
            reportError(*b, "onFrame", std::current_exception());
        }
    }
    if (frameHoles_ > 64 && frameHoles_ * 4 > frameList_.size()) {
        std::size_t out = 0;
        for (Behaviour* b : frameList_) {
            if (!b) continue;
            b->frameSlot_ = static_cast<std::uint32_t>(out);
            frameList_[out++] = b;
        }
        frameList_.resize(out);
        frameHoles_ = 0;
    }
}

void Runtime::addToFrameList(Behaviour& b) {
    if (!b.classInfo().hasFrameCallback() || b.frameSlot_ != UINT32_MAX) return;
    if (!frameList_.empty() && frameList_.back() && frameList_.back()->order_ > b.order_) frameListUnsorted_ = true;
    b.frameSlot_ = static_cast<std::uint32_t>(frameList_.size());
    frameList_.push_back(&b);
}

void Runtime::removeFromFrameList(Behaviour& b) {
    if (b.frameSlot_ == UINT32_MAX) return;
    frameList_[b.frameSlot_] = nullptr;
    b.frameSlot_ = UINT32_MAX;
    ++frameHoles_;
}

void Runtime::queueTransformSync(Object& o) {
    o.syncSlot_ = static_cast<std::uint32_t>(transformSync_.size());
    transformSync_.push_back(&o);
}

void Runtime::syncTransforms() {
    const std::size_t n = transformSync_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kFetchAhead < n)
            if (const Object* next = transformSync_[i + kFetchAhead]) {
                // Its transform, its world matrix, a child's own columns.
                const char* at = reinterpret_cast<const char*>(next);
                __builtin_prefetch(at, 1);
                __builtin_prefetch(at + 64, 1);
                __builtin_prefetch(at + 128);
            }
        Object* o = transformSync_[i];
        if (!o) continue;
        o->worldMatrix();  // takes itself off the list
    }
    transformSync_.clear();
}

void Runtime::collectGarbage() {
    // A scene's worth of objects freed at once: each one's memory is asked for
    // a few objects ahead.
    const std::size_t n = graveyard_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 2 * kFetchAhead < n) fetchForTeardown(*graveyard_[i + 2 * kFetchAhead]);
        if (i + kFetchAhead < n) fetchComponentForTeardown(*graveyard_[i + kFetchAhead]);
        graveyard_[i].reset();
    }
    graveyard_.clear();
}

// ---------------------------------------------------------------------------
// Lifecycle

void Runtime::behaviourStateChanged(Behaviour& b) {
    if (!b.alive()) return;
    Object& o = b.object();
    if (o.activeInHierarchy() && !b.created_) {
        b.created_ = true;
        guarded(b, "onCreate", [&b] { b.onCreate(); });
        if (!b.alive()) return;
    }
    bool live = b.enabled_ && o.activeInHierarchy();
    if (live && !b.live_) {
        // Bookkeeping first: the callback may disable the behaviour again.
        b.live_ = true;
        if (b.started_) {
            addToFrameList(b);
        } else if (!b.startQueued_) {
            b.startQueued_ = true;
            startQueue_.emplace_back(&b);
        }
        guarded(b, "onEnable", [&b] { b.onEnable(); });
    } else if (!live && b.live_) {
        b.live_ = false;
        removeFromFrameList(b);
        guarded(b, "onDisable", [&b] { b.onDisable(); });
    }
    if (!o.activeInHierarchy()) b.stopAllRoutines();
}

void Runtime::reportError(const Component& target, const char* what, std::exception_ptr error) {
    std::string message;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "unknown error";
    }
    log::error(message + " (in " + target.whereabouts() + ", " + what + ")");
}

// ---------------------------------------------------------------------------
// Scenes and objects

void Runtime::loadScene(std::string name) { pendingScene_ = std::move(name); }

void Runtime::switchScene() {
    std::string name = std::move(pendingScene_);
    pendingScene_.clear();
    std::unique_ptr<Scene> next;
    try {
        if (!scenes_) throw std::runtime_error("no scene source is linked in");
        next = scenes_->buildScene(name);
    } catch (const std::exception& e) {
        // A broken scene file never takes the running scene down.
        log::error(std::string("cannot load scene ") + name + ": " + e.what());
        return;
    }
    tearDown(*active_);
    active_ = std::move(next);
    // Creation callbacks in file order; starts follow at step 3 of this frame.
    std::vector<Ref<Object>> roots;
    for (std::size_t i = 0; i < active_->rootCount(); ++i) {
        active_->root(i)->attachToScene(active_.get());
        roots.emplace_back(active_->root(i));
    }
    // A snapshot: a creation callback may move its object to the persistent
    // scene or destroy one, and every other root must still come alive.
    for (auto& root : roots)
        if (Object* o = root.get()) o->refreshActive();
}

Object* Runtime::find(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view sceneName = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (Scene* s : {active_.get(), persistent_.get()})
        if (s->name() == sceneName && !rest.empty())
            if (Object* o = s->find(rest)) return o;
    return nullptr;
}

void Runtime::keepAcrossLoads(Object& object) {
    if (object.scene() == persistent_.get() && !object.parent()) return;
    if (object.parent()) object.setParent(nullptr, true);
    Scene* from = object.scene();
    if (!from) return;
    auto it = std::find_if(from->roots_.begin(), from->roots_.end(), [&](auto& p) { return p.get() == &object; });
    persistent_->roots_.push_back(from->roots_.take(it));
    object.attachToScene(persistent_.get());
}

Object& Runtime::createObject(std::string name, Object* parent) {
    return attach(ObjectFactory::make(std::move(name)), parent);
}

Object& Runtime::attach(std::unique_ptr<Object> tree, Object* parent) {
    Object& o = parent ? ObjectFactory::addChild(*parent, std::move(tree)) : ObjectFactory::addRoot(*active_, std::move(tree));
    o.attachToScene(parent ? parent->scene() : active_.get());
    o.worldDirty_ = false;
    o.basisDirty_ = true;
    o.markStale();
    o.refreshActive();
    return o;
}

namespace {
std::unique_ptr<Object> buildOrLog(SceneSource* scenes, const Template& from) {
    try {
        if (!scenes) throw std::runtime_error("no scene source is linked in");
        return scenes->buildTemplate(from.name());
    } catch (const std::exception& e) {
        log::error("cannot instantiate template " + from.name() + ": " + e.what());
        return nullptr;
    }
}
}  // namespace

Object* Runtime::instantiate(const Template& from, Object* parent) {
    auto tree = buildOrLog(scenes_.get(), from);
    return tree ? &attach(std::move(tree), parent) : nullptr;
}

Object* Runtime::instantiate(const Template& from, Vec3 position, Quat rotation, Object* parent) {
    auto tree = buildOrLog(scenes_.get(), from);
    if (!tree) return nullptr;
    // Placed before creation callbacks run, so they see the final pose.
    Quat parentRot = parent ? parent->rotation() : Quat{};
    Vec3 rel = parentRot.conjugate().rotate(position - (parent ? parent->position() : Vec3{}));
    tree->setLocalPosition(rel);
    tree->setLocalRotation(parentRot.conjugate() * rotation);
    return &attach(std::move(tree), parent);
}

void Runtime::destroy(Object& object) {
    if (object.destroyed_) return;
    std::function<void(Object&)> mark = [&](Object& o) {
        o.destroyed_ = true;
        for (auto& c : o.children_) mark(*c);
    };
    mark(object);
    // Disable callbacks (and routines stopped) while the tree is still whole.
    object.activeSelf_ = false;
    bool wasActive = object.activeInHierarchy_;
    if (wasActive) object.refreshActive();
    destroyTree(object);

    ObjectList* owner = object.parent_ ? &object.parent_->children_ : object.scene_ ? &object.scene_->roots_ : nullptr;
    if (owner) {
        // A teardown destroys the first root each time: found at once, taken at no cost.
        auto it = std::find_if(owner->begin(), owner->end(), [&](auto& p) { return p.get() == &object; });
        if (it != owner->end()) {
            graveyard_.push_back(owner->take(it));
            if (object.parent_) object.parent_->childrenChanged();
        }
    }
}

void Runtime::destroyTree(Object& o) {
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        if (auto* b = c->asBehaviour()) {
            b->stopAllRoutines();
            if (b->created_) guarded(*b, "onDestroy", [b] { b->onDestroy(); });
            removeFromFrameList(*b);
            b->stopAllRoutines();  // onDestroy may have started one
        }
        c->releaseHandle();
    }
    for (std::size_t i = 0; i < o.children_.size(); ++i) destroyTree(*o.children_[i]);
    if (o.queuedForSync_) {
        o.queuedForSync_ = false;
        transformSync_[o.syncSlot_] = nullptr;
    }
    o.releaseHandle();
}

}  // namespace engine
