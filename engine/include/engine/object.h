// Scene objects: a name, a tag, an active flag, a transform and components, in a
// tree. Objects are made by the runtime (scene loads, templates, createObject) and
// owned by their parent or scene; game code holds them through Ref<Object>.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "engine/class_info.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/math.h"

namespace engine {

class Scene;
class Runtime;
class Object;

// An object's children or a scene's roots, in order. A teardown takes them out
// one at a time from the front: that costs nothing here, as the list keeps the
// place of its first entry instead of moving all the others down each time.
class ObjectList {
public:
    using Owned = std::unique_ptr<Object>;
    using iterator = std::vector<Owned>::iterator;
    using const_iterator = std::vector<Owned>::const_iterator;

    std::size_t size() const { return items_.size() - head_; }
    bool empty() const { return size() == 0; }
    Owned& operator[](std::size_t i) { return items_[head_ + i]; }
    const Owned& operator[](std::size_t i) const { return items_[head_ + i]; }
    Owned& back() { return items_.back(); }
    iterator begin() { return items_.begin() + static_cast<std::ptrdiff_t>(head_); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin() + static_cast<std::ptrdiff_t>(head_); }
    const_iterator end() const { return items_.end(); }
    void push_back(Owned o) { items_.push_back(std::move(o)); }
    void reserve(std::size_t n) { items_.reserve(head_ + n); }
    // Takes the entry out, keeping the order of the others.
    Owned take(iterator it);

private:
    std::vector<Owned> items_;
    std::size_t head_ = 0;  // entries before it were taken out
};

class alignas(64) Object final : public Handled {
public:
    ~Object() override;

    // From the runtime's block pools: a scene's objects lie side by side.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, std::align_val_t);
    static void operator delete(void* p, std::size_t size) noexcept;
    static void operator delete(void* p, std::size_t size, std::align_val_t) noexcept;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }

    bool activeSelf() const { return activeSelf_; }
    // Active itself, every ancestor active, and in a loaded scene.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    // ---- hierarchy
    Object* parent() const { return parent_; }
    Scene* scene() const { return scene_; }
    std::size_t childCount() const { return children_.size(); }
    // nullptr past the end. Inline: walks over whole scenes ask it of every object.
    Object* child(std::size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
    // A descendant by names separated by '/', e.g. "Panel/Button"; nullptr if none.
    Object* find(std::string_view path) const;
    // Moves this object under another (nullptr: to the root of its scene). With
    // keepWorld the world position, rotation and scale stay where they are.
    void setParent(Object* parent, bool keepWorld = true);
    // "Scene/Parent/Child".
    std::string path() const;

    // ---- transform
    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    void setLocalPosition(Vec3 p) {
        localPosition_ = p;
        markDirty();
    }
    void setLocalRotation(Quat r) {
        localRotation_ = r;
        basisDirty_ = true;
        markDirty();
    }
    void setLocalScale(Vec3 s) {
        localScale_ = s;
        basisDirty_ = true;
        markDirty();
    }
    Vec3 localEulerAngles() const { return localRotation_.eulerDegrees(); }
    void setLocalEulerAngles(Vec3 degrees) { setLocalRotation(Quat::euler(degrees)); }

    Vec3 position() const { return worldMatrix().translation(); }
    void setPosition(Vec3 world);
    Quat rotation() const;
    void setRotation(Quat world);
    Vec3 eulerAngles() const { return rotation().eulerDegrees(); }
    void setEulerAngles(Vec3 degrees) { setRotation(Quat::euler(degrees)); }
    Vec3 forward() const { return rotation().rotate(Vec3::forward()); }
    Vec3 right() const { return rotation().rotate(Vec3::right()); }
    Vec3 up() const { return rotation().rotate(Vec3::up()); }
    void translate(Vec3 localOffset) { setLocalPosition(localPosition_ + localRotation_.rotate(localOffset)); }
    // Local to world; brought up to date on demand and before every render.
    const Mat4& worldMatrix() const { return worldDirty_ ? computeWorld() : world_; }

    // ---- components
    template <class T>
    T* add() {
        return static_cast<T*>(addComponent(T::staticClass()));
    }
    Component* addComponent(const ClassInfo& type);

    template <class T>
    T* get() const {
        return static_cast<T*>(getComponent(T::staticClass()));
    }
    Component* getComponent(const ClassInfo& type) const;
    // This object first, then its descendants depth first.
    template <class T>
    T* getInChildren(bool includeInactive = false) const {
        return static_cast<T*>(getComponentInChildren(T::staticClass(), includeInactive));
    }
    Component* getComponentInChildren(const ClassInfo& type, bool includeInactive) const;
    template <class T>
    std::vector<T*> getAllInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collect(T::staticClass(), includeInactive, [&out](Component* c) { out.push_back(static_cast<T*>(c)); });
        return out;
    }
    std::size_t componentCount() const { return components_.size(); }
    Component* component(std::size_t index) const { return components_[index].get(); }

    bool destroyed() const { return destroyed_; }
    std::uint64_t order() const { return order_; }

private:
    friend class Runtime;
    friend class Scene;
    friend struct ObjectFactory;
    Object(std::string name, std::uint64_t order) : order_(order), name_(std::move(name)) {}
    void childrenChanged() { hasChildren_ = !children_.empty(); }

    // While frames are drawn, a moved object's own matrix is brought up to date
    // at once, while its data is in cache; its descendants go stale and wait for
    // the pass before rendering. Headless, no pass needs the matrices: a moved
    // object only goes stale, moving it again costs nothing more, and whoever
    // asks for its matrix has it worked out then.
    void markDirty() {
        if (!worldsDrawn_) {
            if (!worldDirty_) markStale();
            return;
        }
        worldDirty_ = true;
        if (hasChildren_) markChildrenStale();
        computeWorld();
    }
    void markChildrenStale();
    void markStale();
    // Set by the runtime while a render step is attached.
    static inline bool worldsDrawn_ = false;
    const Mat4& computeWorld() const;
    void refreshActive();
    void attachToScene(Scene* scene);
    void collect(const ClassInfo& type, bool includeInactive, const std::function<void(Component*)>& out) const;

    // Hot first: the first cache line holds what per-frame movement touches, the
    // second the world matrix; names and lists come after.
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_ = Vec3::one();
    mutable bool worldDirty_ = true;
    mutable bool queuedForSync_ = false;
    mutable bool basisDirty_ = true;  // rotation or scale changed since the last matrix
    bool hasChildren_ = false;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyed_ = false;
    bool hasParent_ = false;  // parent_ != nullptr, here where a move reads it
    mutable Mat4 world_{};
    // A child's local rotation-scale columns, kept while unchanged (a root's
    // are the first three columns of its world matrix).
    alignas(16) mutable float basis_[3][4] = {};

    Object* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::uint32_t syncSlot_ = 0;  // place in the runtime's list of stale objects
    std::uint64_t order_ = 0;
    std::string name_;
    std::string tag_;
    ObjectList children_;
    std::vector<std::unique_ptr<Component>> components_;
};

// A loaded scene: a name and its root objects.
class Scene {
public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    std::size_t rootCount() const { return roots_.size(); }
    Object* root(std::size_t index) const { return roots_[index].get(); }
    Object* find(std::string_view path) const;

private:
    friend class Object;
    friend class Runtime;
    friend struct ObjectFactory;
    std::string name_;
    ObjectList roots_;
};

// For the scene loader: builds object trees outside any scene, where no
// lifecycle callback runs, before they are handed to the runtime.
struct ObjectFactory {
    static std::unique_ptr<Object> make(std::string name);
    static Object& addChild(Object& parent, std::unique_ptr<Object> child);
    // Room for this many children, when the loader knows how many come.
    static void reserveChildren(Object& parent, std::size_t n) { parent.children_.reserve(n); }
    static Object& addRoot(Scene& scene, std::unique_ptr<Object> root);
    static void setActiveSelf(Object& o, bool active) { o.activeSelf_ = active; }
};

}  // namespace engine
