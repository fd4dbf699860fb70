// Not a fuzz target: the check that the fuzz build lets AddressSanitizer see
// an overrun of an allocator block. Every target parses into such blocks; an
// overrun that stayed inside a static partition would pass unseen. This
// writes one byte past a block of the smallest partition and must be
// stopped there.
#include "core/runtime/h_memory.h"

#include <cstdio>

int main() {
    auto* block = static_cast<volatile U8*>(H_MEMORY_pvMalloc(44));
    // Past the block's 44 usable bytes and its rounding to 16.
    block[64] = 1;
    printf("no overrun seen\n");
    H_MEMORY_vFree(const_cast<U8*>(block));
    return 0;
}
