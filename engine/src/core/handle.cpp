#include "engine/handle.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "core/tree_changes.h"

namespace engine {
namespace {

// One slot per live thing. A freed slot keeps its generation and goes on a free
// list; reuse bumps the generation so that old handles never match again.
struct Slot {
    Handled* target = nullptr;
    std::uint32_t generation = 1;
    std::uint32_t nextFree = 0;
};

struct SlotTable {
    std::vector<Slot> slots;  // index 0 is never handed out
    std::uint32_t freeHead = 0;

    HandleId add(Handled* target) {
        if (slots.empty()) slots.emplace_back();
        std::uint32_t index;
        if (freeHead != 0) {
            index = freeHead;
            freeHead = slots[index].nextFree;
        } else {
            index = static_cast<std::uint32_t>(slots.size());
            slots.emplace_back();
        }
        Slot& s = slots[index];
        s.target = target;
        return {index, s.generation};
    }

    void remove(HandleId id) {
        Slot& s = slots[id.index];
        s.target = nullptr;
        if (++s.generation == 0) s.generation = 1;
        s.nextFree = freeHead;
        freeHead = id.index;
    }
};

// Constant-initialised, so it exists before any object of any unit is made
// and is gone only after every other static object, and the lookup of every
// handle, many each frame, needs no guard.
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000
// This libc++ (the browser build's) has no constexpr vector: the pointer is
// constant-initialised instead, the table made at its first use and never
// destroyed, which keeps both promises.
constinit SlotTable* slotTableMade = nullptr;

SlotTable& table() {
    if (!slotTableMade) slotTableMade = new SlotTable;
    return *slotTableMade;
}
#else
constinit SlotTable slotTable;

SlotTable& table() { return slotTable; }
#endif

}  // namespace

Handled::Handled() : id_(table().add(this)) {}

Handled::~Handled() { releaseHandle(); }

void Handled::releaseHandle() {
    if (id_.generation == 0) return;
    detail::noteTreeChange();
    table().remove(id_);
    id_ = {};
}

namespace detail {

Handled* resolveHandle(HandleId id) {
    if (id.generation == 0) return nullptr;
    const Slot& s = table().slots[id.index];
    return s.generation == id.generation ? s.target : nullptr;
}

void throwMissing(const char* typeName) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(typeName, nullptr, nullptr, &status),
                                                    std::free);
    std::string name = status == 0 && readable ? readable.get() : typeName;
    throw MissingReference("missing reference: the " + name + " no longer exists");
}

}  // namespace detail
}  // namespace engine
