// Buffers mapped from the kernel, emptied by giving their pages back.
#include "core/runtime/u_pages.h"

#include "core/runtime/l_utils.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

void* pages_map(size_t bytes, const char* what) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        log_me("no memory for %s (%zu bytes)", what, bytes);
        abort();
    }
    return p;
}

void pages_zero(void* p, size_t n) {
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t end = start + n;
    const uintptr_t from = (start + page - 1) & ~(page - 1);
    const uintptr_t to = end & ~(page - 1);
    if (to <= from) {
        std::memset(p, 0, n);
        return;
    }
    std::memset(p, 0, from - start);
    std::memset(reinterpret_cast<void*>(to), 0, end - to);
    // A private anonymous page given back reads as zero when next touched.
    // Should the kernel refuse, the bytes are written instead.
    if (madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED) != 0)
        std::memset(reinterpret_cast<void*>(from), 0, to - from);
}
