// Weak handles to things that can die. Every object and component owns a slot in
// one table; destroying it bumps the slot's generation, so every handle to it reads
// as empty from then on instead of pointing at freed memory.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace engine {

struct HandleId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 never names a live thing
    friend constexpr bool operator==(HandleId, HandleId) = default;
};

// Raised when code uses a handle whose target no longer exists. The frame loop
// catches it like any other error escaping a behaviour callback.
class MissingReference : public std::runtime_error {
public:
    explicit MissingReference(const std::string& what) : std::runtime_error(what) {}
};

// Base of everything a handle can point at.
class Handled {
public:
    Handled();
    Handled(const Handled&) = delete;
    Handled& operator=(const Handled&) = delete;
    virtual ~Handled();

    HandleId handleId() const { return id_; }
    bool alive() const { return id_.generation != 0; }

protected:
    // Handles read as empty from here on; the memory itself may live a little
    // longer (the runtime frees destroyed things at the end of the frame).
    void releaseHandle();

private:
    HandleId id_;
};

namespace detail {
Handled* resolveHandle(HandleId id);
[[noreturn]] void throwMissing(const char* typeName);
}  // namespace detail

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : id_(target ? static_cast<const Handled*>(target)->handleId() : HandleId{}) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

    // The target, or nullptr once it is destroyed.
    T* get() const {
        Handled* h = detail::resolveHandle(id_);
        return h ? static_cast<T*>(h) : nullptr;
    }
    T* operator->() const { return &deref(); }
    T& operator*() const { return deref(); }
    explicit operator bool() const { return get() != nullptr; }

    // A handle to the same target seen as a more derived type, empty if it is not one.
    template <class U>
    Ref<U> as() const {
        return Ref<U>(dynamic_cast<U*>(get()));
    }

    HandleId id() const { return id_; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.id_ == b.id_; }

private:
    T& deref() const {
        T* p = get();
        if (!p) detail::throwMissing(typeid(T).name());
        return *p;
    }

    HandleId id_;
};

}  // namespace engine
