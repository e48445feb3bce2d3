#include "core/block_pool.h"

#include <cstdlib>
#include <new>

namespace engine::pool {

namespace {

constexpr std::size_t kStep = 16;
constexpr std::size_t kClasses = kLargest / kStep;
constexpr std::size_t kChunkBytes = 256 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

struct SizeClass {
    FreeBlock* free = nullptr;
    char* cursor = nullptr;  // the uncut rest of the newest chunk
    char* limit = nullptr;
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
        void* chunk = std::aligned_alloc(64, kChunkBytes);
        if (!chunk) throw std::bad_alloc();
        c.cursor = static_cast<char*>(chunk);
        c.limit = c.cursor + kChunkBytes;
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
