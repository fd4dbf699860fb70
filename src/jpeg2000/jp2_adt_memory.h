// Allocation through the caller's call-backs. Every block carries an 8-byte
// header (a zero word and the size minus 8), as the caller's allocator sees it.
#pragma once

#include "jpeg2000/jp2d_decoder.h"

#include <cstring>
#include <new>
#include <utility>

struct JP2_Memory {
    JP2_Callback_Malloc alloc;
    JP2_Property_Value alloc_param;
    JP2_Callback_Free release;
    JP2_Property_Value free_param;
    S32 ref_count;
};

JP2_Error JP2_Memory_New(JP2_Memory** out, JP2_Callback_Malloc alloc, JP2_Property_Value ap,
                         JP2_Callback_Free release, JP2_Property_Value fp);
JP2_Error JP2_Memory_Delete(JP2_Memory** memory);
// Null for a size of 0 or one that the 32-bit size of the call-back cannot carry.
void* JP2_Memory_Alloc(JP2_Memory* memory, U64 size);
S32 JP2_Memory_Free(JP2_Memory* memory, void* ptr);
// A block of new_size bytes holding the old block's old_size bytes, the rest
// zeroed, and the old block released; null (the old block kept) when no block
// can be had or new_size is not above old_size.
void* JP2_Memory_Realloc(JP2_Memory* memory, void* old, U64 old_size, U64 new_size);
void* JP2_Memory_Default_Malloc(S32 size, JP2_Property_Value param);
S32 JP2_Memory_Default_Free(void* ptr, JP2_Property_Value param);

// Array of n elements of a trivially constructible type whose contents are
// left as they come, for buffers written before they are read, or null.
template <typename T> T* jp2_alloc_array_uninit(JP2_Memory* memory, U64 n) {
    if (n == 0 || n > (U64(1) << 40) / sizeof(T)) return nullptr;
    return static_cast<T*>(JP2_Memory_Alloc(memory, n * sizeof(T)));
}
// Zeroed array of n elements of a trivially constructible type, or null.
template <typename T> T* jp2_alloc_array(JP2_Memory* memory, U64 n) {
    T* p = jp2_alloc_array_uninit<T>(memory, n);
    if (p) std::memset(static_cast<void*>(p), 0, n * sizeof(T));
    return p;
}
template <typename T> void jp2_free(JP2_Memory* memory, T*& p) {
    if (p) JP2_Memory_Free(memory, const_cast<void*>(static_cast<const void*>(p)));
    p = nullptr;
}
// Grows an array to at least need elements (doubling); new elements are zeroed.
template <typename T> bool jp2_grow(JP2_Memory* memory, T*& p, U32& capacity, U64 need) {
    if (need <= capacity) return true;
    U64 cap = capacity ? capacity : 8;
    while (cap < need)
        cap *= 2;
    if (cap > 0x7FFFFFFF || cap > (U64(1) << 40) / sizeof(T)) return false;
    T* q = static_cast<T*>(JP2_Memory_Realloc(memory, p, sizeof(T) * capacity, sizeof(T) * cap));
    if (!q) return false;
    p = q;
    capacity = static_cast<U32>(cap);
    return true;
}
