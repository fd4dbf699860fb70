// The root of the instrument data and view classes: every object comes
// from the application allocator and starts zeroed.
#pragma once

#include <cstddef>

class CObject {
  public:
    CObject() = default;
    virtual ~CObject() = default;
    static void* operator new(std::size_t size);
    static void* operator new[](std::size_t size);
    static void operator delete(void* p);
    static void operator delete[](void* p);
};
