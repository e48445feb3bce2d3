// Lists of registered components where each remembers its place, so that
// taking one out is constant time. Two kinds:
// - slot lists: the last entry moves into the hole at once (order does not
//   matter, nothing walks the list while it changes);
// - holey lists: for lists walked once a frame in registration order, where a
//   callback of the walk may take another entry out (an animation event
//   disabling a controller). The entry becomes a hole (nullptr), and
//   holeyListClose() fills the holes after the walk, telling each entry its
//   new place.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

template <class T>
void slotListAdd(std::vector<T*>& list, T& item, std::size_t T::*slot) {
    item.*slot = list.size();
    list.push_back(&item);
}

// False when the item was not in the list.
template <class T>
bool slotListRemove(std::vector<T*>& list, T& item, std::size_t T::*slot) {
    const std::size_t i = item.*slot;
    if (i >= list.size() || list[i] != &item) return false;
    list[i] = list.back();
    list[i]->*slot = i;
    list.pop_back();
    return true;
}

// For short lists kept in registration order: takes the item out, if listed.
template <class T>
void listErase(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}

template <class T>
std::uint32_t holeyListAdd(std::vector<T*>& list, T& item, std::size_t& live) {
    list.push_back(&item);
    ++live;
    return static_cast<std::uint32_t>(list.size() - 1);
}

template <class T>
void holeyListRemove(std::vector<T*>& list, std::uint32_t slot, std::size_t& live) {
    if (slot >= list.size() || !list[slot]) return;
    list[slot] = nullptr;
    --live;
}

// Closes the holes, keeping the order; reslot(item, slot) tells each entry its place.
template <class T, class Reslot>
void holeyListClose(std::vector<T*>& list, std::size_t live, Reslot&& reslot) {
    if (live == list.size()) return;
    std::size_t out = 0;
    for (T* item : list)
        if (item) list[out++] = item;
    list.resize(out);
    for (std::size_t i = 0; i < out; ++i) reslot(*list[i], static_cast<std::uint32_t>(i));
}

}  // namespace engine
