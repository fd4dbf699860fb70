// Metadata keys: an id and an array of fixed-size elements, kept inside the
// key when they take 4 bytes or less.
#include "terrain/iit/tpg_metadata.h"

#include "core/runtime/h_memory.h"

#include <cstring>

namespace {

// Makes the key record and room for its values; fill copies the values in.
template <class Fill>
TpgKey* make_key(U32 id, U32 elementSize, U32 elementCount, TpgKey* record, Fill fill) {
    const U64 size = static_cast<U64>(elementSize) * elementCount;
    // A size the allocator cannot serve would reset the unit.
    if (size > H_MEMORY_MAX_REQUEST) return nullptr;
    TpgKey* key = record ? record : static_cast<TpgKey*>(H_MEMORY_pvMalloc(sizeof(TpgKey)));
    if (key == nullptr) return nullptr;
    key->id = id;
    key->elementSize = elementSize;
    key->elementCount = elementCount;
    std::memset(&key->value, 0, sizeof key->value);
    unsigned char* to = key->value.bytes;
    if (size > 4) {
        key->value.buffer = static_cast<unsigned char*>(H_MEMORY_pvMalloc(static_cast<U32>(size)));
        to = key->value.buffer;
    }
    if (size > 0 && !fill(to, static_cast<size_t>(size))) {
        if (size > 4) H_MEMORY_vFree(key->value.buffer);
        if (record == nullptr) H_MEMORY_vFree(key);
        return nullptr;
    }
    return key;
}

} // namespace

U64 TpgKey_Size(const TpgKey* key) {
    return static_cast<U64>(key->elementSize) * key->elementCount;
}

const unsigned char* TpgKey_Bytes(const TpgKey* key) {
    return TpgKey_Size(key) > 4 ? key->value.buffer : key->value.bytes;
}

TpgKey* TpgKey_New(U32 id, U32 elementSize, U32 elementCount, const void* source, TpgKey* record) {
    return make_key(id, elementSize, elementCount, record, [&](unsigned char* to, size_t n) {
        if (source != nullptr) std::memcpy(to, source, n);
        return true;
    });
}

TpgKey* TpgKey_Load(U32 id, U32 elementSize, U32 elementCount, FILE* f, TpgKey* record) {
    return make_key(id, elementSize, elementCount, record,
                    [&](unsigned char* to, size_t n) { return std::fread(to, 1, n, f) == n; });
}

void TpgKey_Release(TpgKey* key, int flags) {
    if (key == nullptr) return;
    if ((flags & TPG_KEY_FREE_VALUE) && TpgKey_Size(key) > 4) H_MEMORY_vFree(key->value.buffer);
    std::memset(&key->value, 0, sizeof key->value);
    if (flags & TPG_KEY_FREE_RECORD) H_MEMORY_vFree(key);
}
