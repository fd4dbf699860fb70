// CObject's allocation: blocks of the application allocator, cleared
// before the constructor runs.
#include "n2k/CObject.h"

#include "core/runtime/h_memory.h"

#include <cstring>

void* CObject::operator new(std::size_t size) {
    void* p = H_MEMORY_pvMalloc(static_cast<U32>(size));
    std::memset(p, 0, size);
    return p;
}

void* CObject::operator new[](std::size_t size) {
    return CObject::operator new(size);
}

void CObject::operator delete(void* p) {
    if (p) H_MEMORY_vFree(p);
}

void CObject::operator delete[](void* p) {
    CObject::operator delete(p);
}
