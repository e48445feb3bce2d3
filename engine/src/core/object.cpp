/*
 * Keeps the tree of objects: who owns whom, what is active, where things are in the world and
 * which components they carry. An object in the tree is owned by its parent's child list or by its
 * scene's root list, and parent_ and scene_ only point back. World matrices are worked out on
 * demand, after a change has marked the object and its descendants stale; active state is instead
 * pushed down at once by refreshActive(), which reports to the Runtime. setParent() touches all of
 * this, so the order of its steps matters.
 */
#include "engine/object.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/block_pool.h"
#include "core/tree_changes.h"
#include "engine/runtime.h"

namespace engine {
namespace {

// Splits "A/B/C" into its first name and the rest.
std::pair<std::string_view, std::string_view> splitFirst(std::string_view path) {
    // "A/B/C" gives "A" and "B/C"; a name without a slash gives an empty rest, and so does "A/".
    auto slash = path.find('/');
    if (slash == std::string_view::npos) return {path, {}};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

// Works level by level together with Object::find(): the first name must be in this very list, not
// somewhere deeper.
Object* findIn(const ObjectList& list, std::string_view path) {
    if (path.empty()) return nullptr;
    auto [first, rest] = splitFirst(path);
    for (const auto& o : list) {
        if (o->name() != first) continue;
        if (rest.empty()) return o.get();
        // A failed branch does not end the search: with two siblings named "A" of which only the
        // second has a "B", "A/B" is still found.
        if (Object* found = o->find(rest)) return found;
    }
    return nullptr;
}

}  // namespace

ObjectList::Owned ObjectList::take(iterator it) {
    // Ownership leaves the list first, so dropping the emptied entry below destroys nothing.
    Owned out = std::move(*it);
    if (it != begin()) {
        items_.erase(it);
        return out;
    }
    // Taking from the front only moves head_ on and shifts nothing, which keeps emptying a long
    // list from the front cheap.
    ++head_;
    // The taken entries are dropped once they outnumber the rest, so the moves
    // cost each entry a constant on average.
    if (head_ == items_.size()) {
        items_.clear();
        head_ = 0;
    } else if (head_ >= 32 && head_ * 2 >= items_.size()) {
        // With 64 entries this first happens at the 32nd take from the front: the 32 left move
        // down and head_ starts again at 0.
        items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
    return out;
}

Object::~Object() = default;

void* Object::operator new(std::size_t size) { return pool::allocate(size); }
// The alignment can be ignored for types aligned to 64, as their size is a multiple of 64 and the
// pool aligns such blocks to match.
void* Object::operator new(std::size_t size, std::align_val_t) { return pool::allocate(size); }
void Object::operator delete(void* p, std::size_t size) noexcept { pool::release(p, size); }
void Object::operator delete(void* p, std::size_t size, std::align_val_t) noexcept { pool::release(p, size); }

Scene::~Scene() = default;

Object* Scene::find(std::string_view path) const { return findIn(roots_, path); }

void Object::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    refreshActive();
}

void Object::refreshActive() {
    // Reads the parent's stored state, so a parent must be updated before its children. A root
    // counts as active only while it is in a scene.
    bool now = activeSelf_ && !destroyed_ && (parent_ ? parent_->activeInHierarchy_ : scene_ != nullptr);
    // Ends the descent too: the children depend on this state and their own flags, so they have
    // nothing to update.
    if (now == activeInHierarchy_) return;
    // Stored before the callbacks, so that they see the new state and a nested call compares
    // against it.
    activeInHierarchy_ = now;
    Runtime& rt = Runtime::current();
    // Callbacks may add components or children: walk by index.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        if (auto* b = components_[i]->asBehaviour()) rt.behaviourStateChanged(*b);
        if (activeInHierarchy_ != now) return;  // a callback flipped us back; that call did the rest
    }
    // Each child works its state out afresh from the flag stored here, so it comes out right even
    // if a callback changes that flag during the loop.
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->refreshActive();
}

Object* Object::find(std::string_view path) const { return findIn(children_, path); }

std::string Object::path() const {
    std::string p = name_;
    for (const Object* o = parent_; o; o = o->parent_) p = o->name_ + "/" + p;
    if (scene_) p = scene_->name() + "/" + p;
    return p;
}

void Object::attachToScene(Scene* scene) {
    detail::noteTreeChange();
    scene_ = scene;
    for (auto& c : children_) c->attachToScene(scene);
}

void Object::setParent(Object* newParent, bool keepWorld) {
    // Null for an object that is already a root does not return here: it goes on and moves to the
    // end of its scene's roots.
    if (newParent == parent_ && newParent) return;
    // Checked before anything is changed, so the throw leaves the tree as it was. The walk starts
    // at newParent itself, which also catches an object given as its own parent.
    for (Object* o = newParent; o; o = o->parent_)
        if (o == this) throw std::invalid_argument("cannot move " + path() + " under itself");
    // Has to be read before the links change, as these values come from the old chain of parents.
    Vec3 worldPos = position();
    Quat worldRot = rotation();
    Vec3 worldScale = localScale_;
    // World scale here is the product of the scales up the chain, axis by axis, with the rotations
    // between them left out.
    for (Object* o = parent_; o; o = o->parent_) worldScale = scale(worldScale, o->localScale_);

    ObjectList* from = parent_ ? &parent_->children_ : scene_ ? &scene_->roots_ : nullptr;
    std::unique_ptr<Object> self;
    if (from) {
        auto it = std::find_if(from->begin(), from->end(), [this](auto& p) { return p.get() == this; });
        self = from->take(it);
        if (parent_) parent_->childrenChanged();
    }
    // With no new parent the object becomes a root of the scene it is already in.
    Scene* targetScene = newParent ? newParent->scene_ : scene_;
    if (!self) throw std::logic_error("object " + name_ + " has no owner");
    if (newParent) {
        newParent->children_.push_back(std::move(self));
        newParent->childrenChanged();
    } else if (targetScene) {
        targetScene->roots_.push_back(std::move(self));
    }
    parent_ = newParent;
    hasParent_ = newParent != nullptr;
    attachToScene(targetScene);

    if (keepWorld) {
        Quat parentRot = newParent ? newParent->rotation() : Quat{};
        Vec3 parentScale = Vec3::one();
        for (Object* o = newParent; o; o = o->parent_) parentScale = scale(parentScale, o->localScale_);
        // Undoes the parent's transform from the outside in: position, then rotation, then scale.
        // Under an unturned parent at x = 10 with scale 2, a world x of 14 becomes 4 and then a
        // local x of 2.
        Vec3 rel = worldPos - (newParent ? newParent->position() : Vec3{});
        rel = parentRot.conjugate().rotate(rel);
        localPosition_ = {rel.x / parentScale.x, rel.y / parentScale.y, rel.z / parentScale.z};
        localRotation_ = parentRot.conjugate() * worldRot;
        localScale_ = {worldScale.x / parentScale.x, worldScale.y / parentScale.y, worldScale.z / parentScale.z};
    }
    worldDirty_ = false;  // so that the whole subtree goes stale below
    // computeWorld() keeps the basis in world_ for a root and in basis_ for a child, so gaining or
    // losing a parent means writing it again in its new place.
    basisDirty_ = true;
    markStale();
    refreshActive();
}

void Object::markChildrenStale() {
    for (auto& c : children_) c->markStale();
}

void Object::markStale() {
    // A stale object's descendants are all stale already.
    if (worldDirty_) return;
    worldDirty_ = true;
    // queuedForSync_ holds an object to one entry in the queue, however often it moves before its
    // matrix is worked out.
    if (worldsDrawn_ && !queuedForSync_ && scene_) {
        if (auto* rt = Runtime::tryCurrent()) {
            queuedForSync_ = true;
            rt->queueTransformSync(*this);
        }
    }
    markChildrenStale();
}

namespace {
// Four lanes of floats: GCC and clang lower these to SIMD where the target has
// it, and to plain code elsewhere.
typedef float Lanes __attribute__((vector_size(16)));

// Copies instead of casting the pointer, so the floats need no 16-byte alignment.
Lanes column(const float* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
}  // namespace

const Mat4& Object::computeWorld() const {
    // This runs for every moved object every frame. The rotation-scale columns
    // are worked out only when rotation or scale change: a root keeps them in
    // its world matrix itself, so moving it rewrites one column; a child keeps
    // them beside, for the product with its parent.
    const bool newBasis = basisDirty_;
    if (newBasis) {
        // The local rotation-scale columns straight from the quaternion.
        basisDirty_ = false;
        const Quat& q = localRotation_;
        const Vec3& sc = localScale_;
        float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
        float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
        float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
        // Each row here is one column of the matrix, multiplied by the scale of its own axis.
        // Without rotation, a scale of (2, 3, 4) leaves just 2, 3 and 4 on the diagonal.
        const float basis[3][4] = {
            {(1 - 2 * (yy + zz)) * sc.x, 2 * (xy + wz) * sc.x, 2 * (xz - wy) * sc.x, 0},
            {2 * (xy - wz) * sc.y, (1 - 2 * (xx + zz)) * sc.y, 2 * (yz + wx) * sc.y, 0},
            {2 * (xz + wy) * sc.z, 2 * (yz - wx) * sc.z, (1 - 2 * (xx + yy)) * sc.z, 0},
        };
        std::memcpy(hasParent_ ? &basis_[0][0] : &world_.m[0][0], basis, sizeof basis);
    }
    if (!hasParent_) {
        world_.m[3][0] = localPosition_.x;
        world_.m[3][1] = localPosition_.y;
        world_.m[3][2] = localPosition_.z;
        world_.m[3][3] = 1;
    } else {
        // One affine product with the parent, four lanes at a time.
        const Mat4& pm = parent_->worldMatrix();
        const Lanes p0 = column(pm.m[0]), p1 = column(pm.m[1]), p2 = column(pm.m[2]), p3 = column(pm.m[3]);
        Lanes out[4];
        for (int c = 0; c < 3; ++c) out[c] = p0 * basis_[c][0] + p1 * basis_[c][1] + p2 * basis_[c][2];
        // Only the position takes in the parent's own translation, p3; the three basis columns are
        // directions, whose fourth lane is 0.
        out[3] = p0 * localPosition_.x + p1 * localPosition_.y + p2 * localPosition_.z + p3;
        std::memcpy(world_.m, out, sizeof out);
    }
    worldDirty_ = false;
    if (queuedForSync_) {
        // The matrix is up to date now, so the pending entry is withdrawn; the flag is cleared so
        // that a later change can queue the object again.
        queuedForSync_ = false;
        Runtime::current().unqueueTransformSync(syncSlot_);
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
    // The same steps as in setParent(), from world space into the parent's.
    Vec3 rel = parent_->rotation().conjugate().rotate(world - parent_->position());
    setLocalPosition({rel.x / parentScale.x, rel.y / parentScale.y, rel.z / parentScale.z});
}

Quat Object::rotation() const {
    Quat r = localRotation_;
    // Each parent multiplies from the left, so the outermost rotation is applied last.
    for (Object* o = parent_; o; o = o->parent_) r = o->localRotation_ * r;
    return r;
}

void Object::setRotation(Quat world) {
    Quat parentRot = parent_ ? parent_->rotation() : Quat{};
    // For a unit quaternion the conjugate is the inverse, so this takes the parent's rotation off
    // again.
    setLocalRotation(parentRot.conjugate() * world);
}

Component* Object::addComponent(const ClassInfo& type) {
    if (!type.canCreate()) throw std::invalid_argument("class " + type.name() + " cannot be added to an object");
    auto c = type.create();
    Component* raw = c.get();
    // Set only after create() has returned, so a component's constructor cannot yet reach its
    // object or class through these.
    raw->object_ = this;
    raw->class_ = &type;
    components_.push_back(std::move(c));
    detail::noteTreeChange();
    if (auto* b = raw->asBehaviour()) {
        // The object's order fills the upper bits and the component's index the low 8: the second
        // component of an object with order 3 gets 3 * 256 + 1 = 769. Indexes past 255 share the
        // last value, so they do not spill into the object's part.
        b->order_ = (order_ << 8) | std::min<std::uint64_t>(components_.size() - 1, 255);
        // On an inactive object nothing is reported yet; refreshActive() does so when it becomes
        // active.
        if (activeInHierarchy_) Runtime::current().behaviourStateChanged(*b);
    }
    return raw;
}

// The first living match in the order of adding wins, and a class derived from `type` counts as a
// match.
Component* Object::getComponent(const ClassInfo& type) const {
    for (auto& c : components_)
        if (c->alive() && c->classInfo().isA(type)) return c.get();
    return nullptr;
}

Component* Object::getComponentInChildren(const ClassInfo& type, bool includeInactive) const {
    // An object outside any scene is never active, so it is searched regardless; otherwise nothing
    // could be found in a tree not yet placed.
    if (!includeInactive && !activeInHierarchy_ && scene_) return nullptr;
    if (Component* c = getComponent(type)) return c;
    for (auto& child : children_)
        if (Component* c = child->getComponentInChildren(type, includeInactive)) return c;
    return nullptr;
}

// Visits an object's components before its children's. `out` runs while these lists are being
// walked, so it must not add or remove components or children in this subtree.
void Object::collect(const ClassInfo& type, bool includeInactive,
                     const std::function<void(Component*)>& out) const {
    if (!includeInactive && !activeInHierarchy_ && scene_) return;
    for (auto& c : components_)
        if (c->alive() && c->classInfo().isA(type)) out(c.get());
    for (auto& child : children_) child->collect(type, includeInactive, out);
}

}  // namespace engine
