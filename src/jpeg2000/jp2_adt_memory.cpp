#include "jpeg2000/jp2_adt_memory.h"

#include <cstdlib>

namespace {
constexpr U64 kHeader = 8;
}

void* JP2_Memory_Default_Malloc(S32 size, JP2_Property_Value) {
    return size > 0 ? std::malloc(static_cast<size_t>(size)) : nullptr;
}

S32 JP2_Memory_Default_Free(void* ptr, JP2_Property_Value) {
    std::free(ptr);
    return 0;
}

JP2_Error JP2_Memory_New(JP2_Memory** out, JP2_Callback_Malloc alloc, JP2_Property_Value ap,
                         JP2_Callback_Free release, JP2_Property_Value fp) {
    *out = nullptr;
    // The record itself is allocated without a header.
    auto* m = static_cast<JP2_Memory*>(alloc(static_cast<S32>(sizeof(JP2_Memory)), ap));
    if (!m) return JP2_ERR_MEMORY;
    m->alloc = alloc;
    m->alloc_param = ap;
    m->release = release;
    m->free_param = fp;
    m->ref_count = 1;
    *out = m;
    return JP2_OK;
}

JP2_Error JP2_Memory_Delete(JP2_Memory** memory) {
    JP2_Memory* m = *memory;
    if (!m) return JP2_OK;
    if (--m->ref_count > 0) return JP2_OK;
    JP2_Callback_Free release = m->release;
    JP2_Property_Value fp = m->free_param;
    *memory = nullptr;
    return release(m, fp);
}

void* JP2_Memory_Alloc(JP2_Memory* memory, U64 size) {
    if (!memory || !memory->alloc || size == 0) return nullptr;
    // The call-back takes a signed 32-bit size.
    if (size > 0x7FFFFFFFull - kHeader) return nullptr;
    auto* raw =
        static_cast<U8*>(memory->alloc(static_cast<S32>(size + kHeader), memory->alloc_param));
    if (!raw) return nullptr;
    U32 words[2] = {0, static_cast<U32>(size)};
    std::memcpy(raw, words, sizeof(words));
    return raw + kHeader;
}

S32 JP2_Memory_Free(JP2_Memory* memory, void* ptr) {
    if (!memory || !ptr) return 0;
    return memory->release(static_cast<U8*>(ptr) - kHeader, memory->free_param);
}

void* JP2_Memory_Realloc(JP2_Memory* memory, void* old, U64 old_size, U64 new_size) {
    if (new_size <= old_size) return nullptr;
    U8* block = static_cast<U8*>(JP2_Memory_Alloc(memory, new_size));
    if (!block) return nullptr;
    if (old && old_size) std::memcpy(block, old, old_size);
    std::memset(block + old_size, 0, new_size - old_size);
    if (old) JP2_Memory_Free(memory, old);
    return block;
}
