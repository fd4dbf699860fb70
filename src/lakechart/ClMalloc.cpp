// The library's heap: one block handed over by the caller, a circular
// address-ordered free list of blocks counted in 8-byte units, next fit from
// a roving position, cuts from the tail, merging on release. Running out is
// fatal for the unit (error log, then reset), so callers that size a block
// from card data check cl_largest_free first.
//
// A block header is 8 bytes on every host: `next` is a 32-bit byte offset
// from the heap start (kBaseOffset for the list head, which lies outside the
// heap) and `size` the block's units, header included.
#include "lakechart/lakechart_internal.h"

#include "core/runtime/l_utils.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace {

struct Header {
    uint32_t next;
    uint32_t size;
};
static_assert(sizeof(Header) == 8);

constexpr uint32_t kBaseOffset = 0xFFFFFFFFu;
constexpr unsigned kUnit = 8;

unsigned char* heap = nullptr;
unsigned char* heapStart = nullptr;
unsigned char* heapEnd = nullptr;
unsigned long heapSize = 0; // units
Header base = {kBaseOffset, 0};
Header* freep = nullptr;
unsigned long unNumAllocUnits = 0;
unsigned long ulMaxUnitsAllocated = 0;
ClFatalHook s_fatal_hook = nullptr;

// The header an offset names, or null when it does not name a whole header
// inside the heap.
Header* at(uint32_t off) {
    if (off == kBaseOffset) return &base;
    if (heap == nullptr || static_cast<unsigned long>(off) + sizeof(Header) >
                               static_cast<unsigned long>(heapEnd - heapStart))
        return nullptr;
    return reinterpret_cast<Header*>(heapStart + off);
}

uint32_t offset_of(const Header* h) {
    if (h == &base) return kBaseOffset;
    return static_cast<uint32_t>(reinterpret_cast<const unsigned char*>(h) - heapStart);
}

bool in_heap(const void* p) {
    const auto* b = static_cast<const unsigned char*>(p);
    return heap != nullptr && b >= heapStart && b <= heapEnd;
}

void make_list_empty() {
    base.next = kBaseOffset;
    base.size = 0;
    freep = &base;
}

[[noreturn]] void fatal(int location, const char* message) {
    if (s_fatal_hook != nullptr) {
        s_fatal_hook(location, message);
        std::abort(); // a hook must not return
    }
    ERROR_error("ClMalloc", static_cast<U32>(location), message);
    U_RESET_vReset(FALSE, FALSE);
}

} // namespace

int ClSetHeap(void* pBlock, unsigned uSize) {
    ClLock lock(cl_library_lock());
    if (pBlock == nullptr || uSize <= 15 || heap != nullptr) return 0;
    heap = heapStart = static_cast<unsigned char*>(pBlock);
    heapEnd = heapStart + uSize;
    heapSize = uSize / kUnit;
    make_list_empty();
    auto* h = reinterpret_cast<Header*>(heapStart);
    h->size = static_cast<uint32_t>(heapSize);
    unNumAllocUnits = heapSize; // cl_free takes the block's units off again
    cl_free(h + 1);
    unNumAllocUnits = 0;
    return 1;
}

int ClReleaseHeap(void** ppBlock) {
    ClLock lock(cl_library_lock());
    if (ppBlock != nullptr) *ppBlock = heap;
    make_list_empty();
    heap = heapStart = heapEnd = nullptr;
    heapSize = 0;
    unNumAllocUnits = 0;
    return 1;
}

int ClFreeMemorySize(void) {
    ClLock lock(cl_library_lock());
    if (heapSize == 0) return 0;
    return static_cast<int>((heapSize - unNumAllocUnits - 1) * kUnit);
}

int cl_chkmalloc(unsigned nBytes) {
    return (static_cast<unsigned long>(nBytes) + 7) / kUnit + 1 <= heapSize ? 1 : 0;
}

void* cl_malloc(int nBytes) {
    if (heap == nullptr) fatal(574, "Heap ptr is NULL");
    if (nBytes == 0) fatal(582, "request 0 bytes");
    if (nBytes < 0) return nullptr;
    const unsigned long n = (static_cast<unsigned long>(nBytes) + 7) / kUnit + 1;
    if (n > heapSize) return nullptr;
    if (freep == nullptr) make_list_empty();
    Header* prev = freep;
    Header* p = at(prev->next);
    for (;;) {
        if (p == nullptr) {
            ClDumpFreeList();
            fatal(610, "null ptr in free list");
        }
        if (p->size >= n) break;
        if (p == freep) {
            ClDumpFreeList();
            fatal(661, "wrapped around free list");
        }
        prev = p;
        p = at(p->next);
    }
    Header* block = p;
    if (p->size == n) {
        prev->next = p->next;
    } else {
        auto* cut = reinterpret_cast<unsigned char*>(p) + (p->size - n) * kUnit;
        if (!in_heap(cut) || cut + sizeof(Header) > heapEnd) {
            ClDumpFreeList();
            fatal(633, "invalid ptr free list");
        }
        p->size -= static_cast<uint32_t>(n);
        block = reinterpret_cast<Header*>(cut);
        block->size = static_cast<uint32_t>(n);
    }
    freep = prev;
    unNumAllocUnits += n;
    if (unNumAllocUnits > ulMaxUnitsAllocated) ulMaxUnitsAllocated = unNumAllocUnits;
    return block + 1;
}

void* lm_malloc(int nBytes) {
    return cl_malloc(nBytes);
}

void cl_free(void* ptr) {
    if (heap == nullptr) fatal(700, "Heap ptr is NULL");
    if (ptr == nullptr) fatal(707, "ptr is NULL");
    if (freep == nullptr) make_list_empty();
    Header* bp = static_cast<Header*>(ptr) - 1;
    unNumAllocUnits -= bp->size;
    Header* q = freep;
    for (;;) {
        if (q == bp) return;
        Header* qn = at(q->next);
        if (qn == nullptr) {
            ClDumpFreeList();
            fatal(610, "null ptr in free list");
        }
        // Address order with the list head (outside the heap) at the wrap.
        const bool q_is_base = (q == &base);
        const bool qn_is_base = (qn == &base);
        const bool above_q = q_is_base || bp > q;
        const bool below_qn = qn_is_base || bp < qn;
        if (above_q && below_qn) break;
        // The wrap point of the ring: q the highest block, its next the head.
        if (qn_is_base && above_q) break;
        q = qn;
    }
    Header* upper = at(q->next);
    if (upper != &base && reinterpret_cast<unsigned char*>(bp) + bp->size * kUnit ==
                              reinterpret_cast<unsigned char*>(upper)) {
        bp->size += upper->size;
        bp->next = upper->next;
    } else {
        bp->next = q->next;
    }
    if (q != &base && reinterpret_cast<unsigned char*>(q) + q->size * kUnit ==
                          reinterpret_cast<unsigned char*>(bp)) {
        q->size += bp->size;
        q->next = bp->next;
    } else {
        q->next = offset_of(bp);
    }
    freep = q;
}

unsigned cl_largest_free(void) {
    if (heap == nullptr || freep == nullptr) return 0;
    unsigned long best = 0;
    const Header* p = at(base.next);
    for (unsigned long guard = 0; p != nullptr && p != &base && guard <= heapSize; ++guard) {
        if (p->size > best) best = p->size;
        p = at(p->next);
    }
    return best > 1 ? static_cast<unsigned>((best - 1) * kUnit) : 0;
}

void cl_set_fatal_hook(ClFatalHook hook) {
    s_fatal_hook = hook;
}

void ClDumpFreeList(void) {
    if (freep == nullptr) make_list_empty();
    if (heap == nullptr) log_me("Heap does not exist.");
    log_me("Header Size: %ld", static_cast<long>(sizeof(Header)));
    log_me("Heap Size: %ld units\t%ld bytes", static_cast<long>(heapSize),
           static_cast<long>(heapSize * kUnit));
    log_me("Heap Start: %p", static_cast<void*>(heap));
    log_me("Heap End: %p", static_cast<void*>(heapSize ? heap + heapSize * kUnit - 1 : heap));
    log_me("cl_malloc Search Start:\t%p", static_cast<void*>(at(freep->next)));
    log_me("cl_malloc Search End:\t%p", static_cast<void*>(freep));
    log_me("Free List\n----------\n");
    long index = 1;
    uint32_t off = base.next;
    for (unsigned long guard = 0; guard <= heapSize + 1; ++guard, ++index) {
        if (off == kBaseOffset) break;
        Header* p = at(off);
        if (p == nullptr) {
            log_me("Free list pointer is INVALID - %p", static_cast<void*>(heapStart + off));
            break;
        }
        log_me("Index:%ld \tStart:%p \tLast:%ld \tsize:%ld \tbytes:%ld \tNext:%p", index,
               static_cast<void*>(p), static_cast<long>(off + p->size * kUnit - 1),
               static_cast<long>(p->size), static_cast<long>(p->size * kUnit),
               static_cast<void*>(at(p->next)));
        off = p->next;
    }
    // The log must reach storage before the reset that follows; a test's
    // hook replaces the reset and needs no wait.
    if (s_fatal_hook == nullptr) usleep(2000000);
}

void* cl_malloc_checked(long long nBytes) {
    if (nBytes <= 0 || nBytes > INT_MAX || nBytes > static_cast<long long>(cl_largest_free()))
        return nullptr;
    return cl_malloc(static_cast<int>(nBytes));
}
