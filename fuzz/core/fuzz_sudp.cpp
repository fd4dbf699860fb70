// libFuzzer target: segmented-UDP datagrams in any order and any state. The
// input is cut into 1040-byte datagrams (the last one padded) and fed to
// one receive slot; every completed message must lie within its buffer.
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mem.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/sudp.h"
#include "core/runtime/sudp_reassembly.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    opt_nolog = TRUE;
    H_MEMORY_vFree(H_MEMORY_pvMalloc(1)); // the partitions exist from here on
    S32 before[NUM_MAPS + 1];
    for (MAP m = 1; m <= NUM_MAPS; ++m)
        before[m] = L_MEM_GetFreeCount(m);
    SUDP_REASSEMBLY slot;
    U8 datagram[SUDP_DATAGRAM_SIZE];
    // A short input stands for its header fields repeated over many parts.
    for (size_t off = 0; off < size; off += SUDP_DATAGRAM_SIZE) {
        const size_t n = size - off < SUDP_DATAGRAM_SIZE ? size - off : SUDP_DATAGRAM_SIZE;
        std::memset(datagram, 0, sizeof datagram);
        std::memcpy(datagram, data + off, n);
        U32 length = 0;
        U8* message = sudp_reassemble(&slot, datagram, &length);
        if (message != nullptr) {
            // Touch the whole delivered length: ASan checks it is inside the buffer.
            volatile U8 sum = 0;
            for (U32 i = 0; i < length; ++i)
                sum = static_cast<U8>(sum + message[i]);
            H_MEMORY_vFree(message);
        }
    }
    sudp_reassembly_reset(&slot);
    for (MAP m = 1; m <= NUM_MAPS; ++m)
        if (L_MEM_GetFreeCount(m) != before[m]) __builtin_trap(); // an allocator block leaked
    return 0;
}
