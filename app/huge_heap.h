// Asks for the game's heap in 2 MiB pages (see huge_heap.cpp).
#pragma once

namespace peekaboo {

void useHugeHeapPages();

}  // namespace peekaboo
