#include "huge_heap.h"

#include <mimalloc.h>
#include <sys/mman.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace peekaboo {

// A level is a few megabytes of objects made at once. In 4 KiB pages the kernel
// maps them in thousands of faults, about a tenth of a scripted session's time;
// in 2 MiB pages it takes a few dozen. mimalloc asks for such pages itself when
// told to, but only for the memory it maps after that, and its first segment,
// where the whole game lives, was mapped before main. So the mapping that holds
// the heap is marked too. Where the kernel gives no huge pages this changes
// nothing, and MIMALLOC_LARGE_OS_PAGES=0 leaves the heap as it was.
void useHugeHeapPages() {
    const char* setting = std::getenv("MIMALLOC_LARGE_OS_PAGES");
    if (setting && setting[0] == '0') return;
    mi_option_set_enabled(mi_option_large_os_pages, true);
    void* probe = mi_malloc(16);
    const auto at = reinterpret_cast<std::uintptr_t>(probe);
    mi_free(probe);
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps) return;
    std::uintptr_t from = 0, to = 0;
    char line[512];
    while (std::fgets(line, sizeof line, maps)) {
        if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR, &from, &to) == 2 && from <= at && at < to) {
            madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
            break;
        }
    }
    std::fclose(maps);
}

}  // namespace peekaboo
