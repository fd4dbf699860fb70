// The TPG metadata section: keys with arrays of fixed-size elements, read
// from and written to a TPG file.
#pragma once

#include "core/runtime/types.h"

#include <cstdio>

constexpr int TPG_METADATA_MAX_KEYS = 256;

struct TpgKey {
    U32 id;
    U32 elementSize;
    U32 elementCount;
    // Values of 4 bytes or less live in `bytes`; larger ones in `buffer`.
    union {
        unsigned char bytes[4];
        unsigned char* buffer;
    } value;
};

struct TpgMetadataSection {
    U32 count;
    TpgKey* keys[TPG_METADATA_MAX_KEYS];
};

void TpgMetadata_InitMetadataSection(TpgMetadataSection* s);
U32 TpgMetadata_GetKeyCount(const TpgMetadataSection* s);
int TpgMetadata_GetKeyInfo(const TpgMetadataSection* s, U32 id, int* elementSize,
                           int* elementCount);
// Copies n elements from the first; -14 when the key is missing or the
// elements asked for are not all there.
int TpgMetadata_GetValue(const TpgMetadataSection* s, U32 id, U32 first, U32 n, void* dest);
int TpgMetadata_AddValue(TpgMetadataSection* s, U32 id, U32 elementSize, U32 elementCount,
                         const void* source);
int TpgMetadata_RemoveValue(TpgMetadataSection* s, U32 id);
void TpgMetadata_RemoveAllValues(TpgMetadataSection* s);
void TpgMetadata_ReleaseMetadataSection(TpgMetadataSection* s);
int TpgMetadata_Read(FILE* f, TpgMetadataSection* s);
int TpgMetadata_Write(FILE* f, const TpgMetadataSection* s);
int TpgMetadata_GetImageInfo(const char* path, int* width, int* height, int* tileSize);

enum : int {
    TPG_KEY_FREE_VALUE = 1,
    TPG_KEY_FREE_RECORD = 2,
};

TpgKey* TpgKey_New(U32 id, U32 elementSize, U32 elementCount, const void* source, TpgKey* record);
TpgKey* TpgKey_Load(U32 id, U32 elementSize, U32 elementCount, FILE* f, TpgKey* record);
void TpgKey_Release(TpgKey* key, int flags);
// Bytes of a key's values: element size x count (0 when it overflows).
U64 TpgKey_Size(const TpgKey* key);
const unsigned char* TpgKey_Bytes(const TpgKey* key);
