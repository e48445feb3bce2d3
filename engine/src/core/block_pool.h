// Memory for objects and components: blocks of one size each, cut from large
// chunks in the order they are asked for and handed back to a free list.
// A scene's objects then lie side by side in the order they were made (the
// order the frame walks them), and a teardown of 100,000 of them frees each
// block in a constant time instead of asking the heap to merge its fragments.
// Chunks are kept for the life of the program: the next scene reuses them.
// Main thread only, like the objects themselves.
#pragma once

#include <cstddef>

namespace engine::pool {

// A block of at least `size` bytes, aligned to 16 bytes, or to 64 when size
// is a multiple of 64. Sizes above kLargest go to the heap.
void* allocate(std::size_t size);
void release(void* block, std::size_t size) noexcept;

inline constexpr std::size_t kLargest = 1024;

}  // namespace engine::pool
