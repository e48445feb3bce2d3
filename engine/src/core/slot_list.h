// A list of registered components where each remembers its place, so that
// taking one out is constant time: the last entry moves into the hole.
#pragma once

#include <algorithm>
#include <cstddef>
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

}  // namespace engine
