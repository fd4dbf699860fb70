// The call-backs the JPEG 2000 decoder is given: memory from the
// application allocator, input from memory or a file, and samples
// interleaved into the output image.
#include "terrain/iit/lw_interface.h"

#include "core/runtime/h_memory.h"

#include <cstring>

void* Lw_Malloc(S32 size, JP2_Property_Value) {
    // The allocator resets the unit for a block it cannot serve; a file can
    // ask for any size, so such a request fails the decode instead. Nor may
    // a file's requests wait for a block: the decoder holds what it has,
    // so a codestream asking for more than the pool holds would wait for
    // ever (for blocks only it could give back).
    if (size <= 0 || static_cast<U32>(size) > H_MEMORY_MAX_REQUEST) return nullptr;
    return H_MEMORY_pvMallocNoWait(static_cast<U32>(size));
}

S32 Lw_Free(void* ptr, JP2_Property_Value) {
    H_MEMORY_vFree(ptr);
    return 0;
}

U32 Lw_Decomp_MemRead(U8* dest, U32 offset, U32 length, JP2_Property_Value input) {
    const LwMemInput* in = reinterpret_cast<const LwMemInput*>(input);
    if (in == nullptr || in->data == nullptr) return 0;
    const U64 size = static_cast<U64>(in->size);
    if (offset >= size) return 0;
    if (static_cast<U64>(offset) + length <= size) {
        std::memcpy(dest, in->data + offset, length);
        return length;
    }
    const U32 n = static_cast<U32>(size - offset);
    std::memset(dest, 0, length);
    std::memcpy(dest, in->data + offset, n);
    return n;
}

U32 Lw_Decomp_Read(U8* dest, U32 offset, U32 length, JP2_Property_Value file) {
    FILE* f = reinterpret_cast<FILE*>(file);
    if (f == nullptr || std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) return 0;
    return static_cast<U32>(std::fread(dest, 1, length, f));
}

S32 Lw_Decomp_Write(const U8* samples, S16 component, U32 row, U32 column, U32 count,
                    JP2_Property_Value output) {
    LwOutput* out = reinterpret_cast<LwOutput*>(output);
    if (out == nullptr) return -3;
    // Samples outside the image (a component it has no byte for, a run past
    // its edge) are dropped rather than written past the buffer.
    if (component < 0 || component >= out->depth || row >= static_cast<U32>(out->height) ||
        column >= static_cast<U32>(out->width))
        return 0;
    const U32 n = count < out->width - column ? count : out->width - column;
    U8* d = out->data + (static_cast<size_t>(row) * out->width + column) * out->depth + component;
    for (U32 i = 0; i < n; ++i, d += out->depth)
        *d = samples[i];
    return 0;
}
