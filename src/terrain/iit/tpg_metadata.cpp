// The metadata section of a TPG file: "0100", a key count, a directory of
// {id, element size, value offset, element count} and the values, all
// little-endian, offsets from the section's start.
#include "terrain/iit/tpg_metadata.h"

#include "core/runtime/byte_cursor.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/log_limit.h"
#include "terrain/iit/tpglib.h"

#include <cstring>

namespace {

LOG_LIMIT s_log = {"TPG metadata", 0, 0, 0};

constexpr char kVersion[4] = {'0', '1', '0', '0'};
constexpr int kDirEntry = 16;

TpgKey* find(const TpgMetadataSection* s, U32 id) {
    for (U32 i = 0; i < s->count; ++i)
        if (s->keys[i]->id == id) return s->keys[i];
    return nullptr;
}

bool read_header(FILE* f, unsigned char (&h)[TPG_HEADER_SIZE]) {
    return std::fseek(f, 0, SEEK_SET) == 0 && std::fread(h, 1, sizeof h, f) == sizeof h;
}

U32 section_offset(const unsigned char (&h)[TPG_HEADER_SIZE]) {
    return ByteReader(h + 48, 4).u32le(); // metadata section
}

void put_u32(unsigned char* p, U32 v) {
    ByteWriter(p, 4).u32le(v);
}

int read_keys(FILE* f, U32 start, TpgMetadataSection* s) {
    unsigned char head[8];
    if (std::fseek(f, start, SEEK_SET) != 0 || std::fread(head, 1, 8, f) != 8)
        return TPG_ERR_METADATA;
    if (std::memcmp(head, kVersion, 4) < 0) return TPG_ERR_HEADER;
    const U32 n = ByteReader(head + 4, 4).u32le(); // key count
    if (n > TPG_METADATA_MAX_KEYS) {
        log_limited(&s_log, "TPG: metadata of %u keys refused", n);
        return TPG_ERR_KEY;
    }
    unsigned char dir[TPG_METADATA_MAX_KEYS * kDirEntry];
    const size_t dirBytes = (n > 1 ? n : 1) * kDirEntry;
    if (std::fread(dir, 1, dirBytes, f) != dirBytes) return TPG_ERR_METADATA;
    ByteReader r(dir, dirBytes);
    for (U32 i = 0; i < n; ++i) {
        const U32 id = r.u32le();          // id
        const U32 elementSize = r.u32le(); // element size
        const U32 offset = r.u32le();      // value offset
        const U32 count = r.u32le();       // element count
        const U64 at = static_cast<U64>(start) + offset;
        if (at > 0x7FFFFFFF || std::fseek(f, static_cast<long>(at), SEEK_SET) != 0)
            return TPG_ERR_METADATA;
        TpgKey* key = TpgKey_Load(id, elementSize, count, f, nullptr);
        if (key == nullptr) return TPG_ERR_MEMORY;
        s->keys[s->count++] = key;
    }
    return 0;
}

} // namespace

void TpgMetadata_InitMetadataSection(TpgMetadataSection* s) {
    s->count = 0;
    std::memset(s->keys, 0, sizeof s->keys);
}

U32 TpgMetadata_GetKeyCount(const TpgMetadataSection* s) {
    return s->count;
}

int TpgMetadata_GetKeyInfo(const TpgMetadataSection* s, U32 id, int* elementSize,
                           int* elementCount) {
    const TpgKey* key = find(s, id);
    if (key == nullptr) return TPG_ERR_KEY;
    *elementSize = static_cast<int>(key->elementSize);
    *elementCount = static_cast<int>(key->elementCount);
    return 0;
}

int TpgMetadata_GetValue(const TpgMetadataSection* s, U32 id, U32 first, U32 n, void* dest) {
    const TpgKey* key = find(s, id);
    if (key == nullptr || static_cast<U64>(first) + n > key->elementCount) return TPG_ERR_KEY;
    std::memcpy(dest, TpgKey_Bytes(key) + static_cast<size_t>(first) * key->elementSize,
                static_cast<size_t>(n) * key->elementSize);
    return 0;
}

int TpgMetadata_AddValue(TpgMetadataSection* s, U32 id, U32 elementSize, U32 elementCount,
                         const void* source) {
    if (s->count >= TPG_METADATA_MAX_KEYS) return TPG_ERR_KEY;
    TpgKey* key = TpgKey_New(id, elementSize, elementCount, source, nullptr);
    if (key == nullptr) return TPG_ERR_MEMORY;
    s->keys[s->count++] = key;
    return 0;
}

int TpgMetadata_RemoveValue(TpgMetadataSection* s, U32 id) {
    for (U32 i = 0; i < s->count; ++i) {
        if (s->keys[i]->id != id) continue;
        TpgKey_Release(s->keys[i], TPG_KEY_FREE_VALUE | TPG_KEY_FREE_RECORD);
        std::memmove(&s->keys[i], &s->keys[i + 1], (s->count - i - 1) * sizeof s->keys[0]);
        s->keys[--s->count] = nullptr;
        return 0;
    }
    return TPG_ERR_KEY;
}

void TpgMetadata_RemoveAllValues(TpgMetadataSection* s) {
    for (U32 i = 0; i < s->count; ++i)
        TpgKey_Release(s->keys[i], TPG_KEY_FREE_VALUE | TPG_KEY_FREE_RECORD);
    TpgMetadata_InitMetadataSection(s);
}

void TpgMetadata_ReleaseMetadataSection(TpgMetadataSection* s) {
    TpgMetadata_RemoveAllValues(s);
}

int TpgMetadata_Read(FILE* f, TpgMetadataSection* s) {
    TpgMetadata_InitMetadataSection(s);
    unsigned char h[TPG_HEADER_SIZE];
    if (!read_header(f, h)) return TPG_ERR_METADATA;
    const U32 start = section_offset(h);
    if (start == 0) return 0;
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    if (length < 0 || static_cast<U64>(start) > static_cast<U64>(length)) return TPG_ERR_METADATA;
    const int e = read_keys(f, start, s);
    if (e != 0) TpgMetadata_RemoveAllValues(s);
    return e;
}

int TpgMetadata_Write(FILE* f, const TpgMetadataSection* s) {
    unsigned char h[TPG_HEADER_SIZE];
    if (!read_header(f, h)) return TPG_ERR_METADATA;
    U32 start = section_offset(h);
    const bool append = start == 0;
    if (append) {
        if (std::fseek(f, 0, SEEK_END) != 0) return TPG_ERR_METADATA;
        const long end = std::ftell(f);
        if (end < 0 || end > 0x7FFFFFFF) return TPG_ERR_METADATA;
        start = static_cast<U32>(end);
    }
    unsigned char head[8];
    std::memcpy(head, kVersion, 4);
    put_u32(head + 4, s->count);
    unsigned char dir[TPG_METADATA_MAX_KEYS * kDirEntry] = {};
    const size_t dirBytes = static_cast<size_t>(s->count) * kDirEntry;
    if (std::fseek(f, start, SEEK_SET) != 0 || std::fwrite(head, 1, 8, f) != 8 ||
        std::fwrite(dir, 1, dirBytes, f) != dirBytes)
        return TPG_ERR_METADATA;
    U32 at = 8 + static_cast<U32>(dirBytes);
    for (U32 i = 0; i < s->count; ++i) {
        const TpgKey* key = s->keys[i];
        const size_t size = static_cast<size_t>(TpgKey_Size(key));
        unsigned char* e = dir + i * kDirEntry;
        put_u32(e, key->id);
        put_u32(e + 4, key->elementSize);
        put_u32(e + 8, at);
        put_u32(e + 12, key->elementCount);
        if (size > 0 && std::fwrite(TpgKey_Bytes(key), 1, size, f) != size) return TPG_ERR_METADATA;
        at += static_cast<U32>(size);
    }
    if (std::fseek(f, static_cast<long>(start) + 8, SEEK_SET) != 0 ||
        std::fwrite(dir, 1, dirBytes, f) != dirBytes)
        return TPG_ERR_METADATA;
    if (append) {
        put_u32(h + 48, start);
        if (std::fseek(f, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, f) != sizeof h)
            return TPG_ERR_METADATA;
    }
    return std::fflush(f) == 0 ? 0 : TPG_ERR_METADATA;
}

int TpgMetadata_GetImageInfo(const char* path, int* width, int* height, int* tileSize) {
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (f == nullptr) return -2;
    unsigned char h[TPG_HEADER_SIZE];
    const bool got = std::fread(h, 1, sizeof h, f) == sizeof h;
    std::fclose(f);
    if (!got) return TPG_ERR_READ;
    ByteReader r(h, sizeof h);
    r.skip(8);
    *tileSize = static_cast<int>(r.u32le()); // tile size
    r.skip(8);
    *width = static_cast<int>(r.u32le());  // photo width
    *height = static_cast<int>(r.u32le()); // photo height
    return 0;
}
