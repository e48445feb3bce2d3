#include "core/block_pool.h"

#include <cstdlib>
#include <new>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#endif

namespace engine::pool {

namespace {

constexpr std::size_t kStep = 16;
constexpr std::size_t kClasses = kLargest / kStep;
// Chunks double from the first to the last size: a small game keeps little,
// and a scene of 100,000 objects lies on huge pages where the system has them
// (each 4 KiB page would otherwise cost the frame's walk an address lookup).
constexpr std::size_t kFirstChunk = 64 * 1024;
constexpr std::size_t kLastChunk = 2 * 1024 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

struct SizeClass {
    FreeBlock* free = nullptr;
    char* cursor = nullptr;  // the uncut rest of the newest chunk
    char* limit = nullptr;
    std::size_t nextChunk = kFirstChunk;
};

// Constant-initialised and trivially destroyed: usable before any other
// static object is made, and after every one is gone.
struct Pools {
    SizeClass classes[kClasses];
};
constinit Pools thePools;

Pools& pools() { return thePools; }

}  // namespace

// Under the address sanitizer every block comes from the heap, so that a read
// of a freed object is still caught there.
#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_POOL_ON_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_POOL_ON_HEAP 1
#endif
#endif
#ifdef ENGINE_POOL_ON_HEAP
constexpr bool kOnHeap = true;
#else
constexpr bool kOnHeap = false;
#endif

void* allocate(std::size_t size) {
    if (size == 0) size = 1;
    if (kOnHeap || size > kLargest) return ::operator new(size, std::align_val_t{64});
    const std::size_t rounded = (size + kStep - 1) / kStep * kStep;
    SizeClass& c = pools().classes[rounded / kStep - 1];
    if (FreeBlock* b = c.free) {
        c.free = b->next;
        return b;
    }
    if (c.cursor == nullptr || c.cursor + rounded > c.limit) {
        // Chunks start on a cache line, so blocks whose size is a multiple of
        // 64 stay on cache lines too.
        const std::size_t bytes = c.nextChunk;
        void* chunk = std::aligned_alloc(bytes == kLastChunk ? kLastChunk : 64, bytes);
        if (!chunk) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        if (bytes == kLastChunk) madvise(chunk, bytes, MADV_HUGEPAGE);
#endif
        if (c.nextChunk < kLastChunk) c.nextChunk *= 2;
        c.cursor = static_cast<char*>(chunk);
        c.limit = c.cursor + bytes;
    }
    void* out = c.cursor;
    c.cursor += rounded;
    return out;
}

void release(void* block, std::size_t size) noexcept {
    if (!block) return;
    if (size == 0) size = 1;
    if (kOnHeap || size > kLargest) {
        ::operator delete(block, std::align_val_t{64});
        return;
    }
    const std::size_t rounded = (size + kStep - 1) / kStep * kStep;
    SizeClass& c = pools().classes[rounded / kStep - 1];
    auto* b = static_cast<FreeBlock*>(block);
    b->next = c.free;
    c.free = b;
}

}  // namespace engine::pool
