#include "engine/object.h"

#include <algorithm>
#include <stdexcept>

#include "engine/runtime.h"

namespace engine {
namespace {

// Splits "A/B/C" into its first name and the rest.
std::pair<std::string_view, std::string_view> splitFirst(std::string_view path) {
    auto slash = path.find('/');
    if (slash == std::string_view::npos) return {path, {}};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

Object* findIn(const std::vector<std::unique_ptr<Object>>& list, std::string_view path) {
    if (path.empty()) return nullptr;
    auto [first, rest] = splitFirst(path);
    for (const auto& o : list) {
        if (o->name() != first) continue;
        if (rest.empty()) return o.get();
        if (Object* found = o->find(rest)) return found;
    }
    return nullptr;
}

}  // namespace

Object::~Object() = default;

Scene::~Scene() = default;

Object* Scene::find(std::string_view path) const { return findIn(roots_, path); }

void Object::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    refreshActive();
}

void Object::refreshActive() {
    bool now = activeSelf_ && !destroyed_ && (parent_ ? parent_->activeInHierarchy_ : scene_ != nullptr);
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    Runtime& rt = Runtime::current();
    // Callbacks may add components or children: walk by index.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        if (auto* b = dynamic_cast<Behaviour*>(components_[i].get())) rt.behaviourStateChanged(*b);
        if (activeInHierarchy_ != now) return;  // a callback flipped us back; that call did the rest
    }
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->refreshActive();
}

Object* Object::child(std::size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }

Object* Object::find(std::string_view path) const { return findIn(children_, path); }

std::string Object::path() const {
    std::string p = name_;
    for (const Object* o = parent_; o; o = o->parent_) p = o->name_ + "/" + p;
    if (scene_) p = scene_->name() + "/" + p;
    return p;
}

void Object::attachToScene(Scene* scene) {
    scene_ = scene;
    for (auto& c : children_) c->attachToScene(scene);
}

void Object::setParent(Object* newParent, bool keepWorld) {
    if (newParent == parent_ && newParent) return;
    for (Object* o = newParent; o; o = o->parent_)
        if (o == this) throw std::invalid_argument("cannot move " + path() + " under itself");
    Vec3 worldPos = position();
    Quat worldRot = rotation();
    Vec3 worldScale = localScale_;
    for (Object* o = parent_; o; o = o->parent_) worldScale = scale(worldScale, o->localScale_);

    std::vector<std::unique_ptr<Object>>* from = parent_ ? &parent_->children_ : scene_ ? &scene_->roots_ : nullptr;
    std::unique_ptr<Object> self;
    if (from) {
        auto it = std::find_if(from->begin(), from->end(), [this](auto& p) { return p.get() == this; });
        self = std::move(*it);
        from->erase(it);
    }
    Scene* targetScene = newParent ? newParent->scene_ : scene_;
    if (!self) throw std::logic_error("object " + name_ + " has no owner");
    if (newParent) {
        newParent->children_.push_back(std::move(self));
    } else if (targetScene) {
        targetScene->roots_.push_back(std::move(self));
    }
    parent_ = newParent;
    attachToScene(targetScene);

    if (keepWorld) {
        Quat parentRot = newParent ? newParent->rotation() : Quat{};
        Vec3 parentScale = Vec3::one();
        for (Object* o = newParent; o; o = o->parent_) parentScale = scale(parentScale, o->localScale_);
        Vec3 rel = worldPos - (newParent ? newParent->position() : Vec3{});
        rel = parentRot.conjugate().rotate(rel);
        localPosition_ = {rel.x / parentScale.x, rel.y / parentScale.y, rel.z / parentScale.z};
        localRotation_ = parentRot.conjugate() * worldRot;
        localScale_ = {worldScale.x / parentScale.x, worldScale.y / parentScale.y, worldScale.z / parentScale.z};
    }
    worldDirty_ = false;  // force the walk below to reach every descendant
    markDirtySlow();
    refreshActive();
}

void Object::markDirtySlow() {
    worldDirty_ = true;
    if (!queuedForSync_ && scene_) {
        queuedForSync_ = true;
        if (auto* rt = Runtime::tryCurrent()) rt->queueTransformSync(*this);
    }
    for (auto& c : children_)
        if (!c->worldDirty_) c->markDirtySlow();
}

const Mat4& Object::worldMatrix() const {
    if (worldDirty_) {
        Mat4 local = Mat4::trs(localPosition_, localRotation_, localScale_);
        world_ = parent_ ? parent_->worldMatrix() * local : local;
        worldDirty_ = false;
    }
    return world_;
}

void Object::setPosition(Vec3 world) {
    if (!parent_) {
        setLocalPosition(world);
        return;
    }
    Vec3 parentScale = Vec3::one();
    for (Object* o = parent_; o; o = o->parent_) parentScale = scale(parentScale, o->localScale_);
    Vec3 rel = parent_->rotation().conjugate().rotate(world - parent_->position());
    setLocalPosition({rel.x / parentScale.x, rel.y / parentScale.y, rel.z / parentScale.z});
}

Quat Object::rotation() const {
    Quat r = localRotation_;
    for (Object* o = parent_; o; o = o->parent_) r = o->localRotation_ * r;
    return r;
}

void Object::setRotation(Quat world) {
    Quat parentRot = parent_ ? parent_->rotation() : Quat{};
    setLocalRotation(parentRot.conjugate() * world);
}

Component* Object::addComponent(const ClassInfo& type) {
    if (!type.canCreate()) throw std::invalid_argument("class " + type.name() + " cannot be added to an object");
    auto c = type.create();
    Component* raw = c.get();
    raw->object_ = this;
    raw->class_ = &type;
    components_.push_back(std::move(c));
    if (auto* b = dynamic_cast<Behaviour*>(raw)) {
        b->order_ = (order_ << 8) | std::min<std::uint64_t>(components_.size() - 1, 255);
        if (activeInHierarchy_) Runtime::current().behaviourStateChanged(*b);
    }
    return raw;
}

Component* Object::getComponent(const ClassInfo& type) const {
    for (auto& c : components_)
        if (c->alive() && c->classInfo().isA(type)) return c.get();
    return nullptr;
}

Component* Object::getComponentInChildren(const ClassInfo& type, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && scene_) return nullptr;
    if (Component* c = getComponent(type)) return c;
    for (auto& child : children_)
        if (Component* c = child->getComponentInChildren(type, includeInactive)) return c;
    return nullptr;
}

void Object::collect(const ClassInfo& type, bool includeInactive,
                     const std::function<void(Component*)>& out) const {
    if (!includeInactive && !activeInHierarchy_ && scene_) return;
    for (auto& c : components_)
        if (c->alive() && c->classInfo().isA(type)) out(c.get());
    for (auto& child : children_) child->collect(type, includeInactive, out);
}

}  // namespace engine
