// A count of the changes that can alter which components the loaded scenes
// hold: an object joining a scene (or moving between scenes), a component
// added, anything destroyed. Whatever is worked out from a walk over the
// scenes stays true while the count stays the same.
#pragma once

#include <cstdint>

namespace engine::detail {

inline std::uint64_t treeChanges = 0;

inline void noteTreeChange() { ++treeChanges; }

}  // namespace engine::detail
