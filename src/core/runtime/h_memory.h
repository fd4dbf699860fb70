// The application's allocator: eight fixed-block partitions on top of the
// kernel's block maps. Every mail, record, list, buffer and string of the
// unit comes from here rather than from the C heap.
#pragma once

#include "core/runtime/types.h"

// Every block starts with a header whose first 4 bytes (little-endian) name
// its partition's map; callers get the address after it.
constexpr U32 H_MEMORY_BLOCK_HEADER = 16;

// Largest request any partition can serve.
constexpr U32 H_MEMORY_MAX_REQUEST = 819896;

// A block of at least u32Size usable bytes. Waits while the fitting
// partitions are exhausted; never returns NULL. A request above
// H_MEMORY_MAX_REQUEST is a fatal error (unit reset).
void* H_MEMORY_pvMalloc(U32 u32Size);
// As H_MEMORY_pvMalloc but returns NULL instead of waiting.
void* H_MEMORY_pvMallocNoWait(U32 u32Size);
// H_MEMORY_pvMalloc of u32NumElements x u32Size bytes, zero-filled.
void* H_MEMORY_pvCalloc(U32 u32NumElements, U32 u32Size);
// NULL: a new block. Otherwise the same block when its partition is the
// smallest that fits, else a new block with the contents copied.
void* H_MEMORY_pvRealloc(void* pvPointer, U32 u32Size);
// Returns the block to its partition. NULL is ignored.
void H_MEMORY_vFree(void* pvPointer);
// Disposes of a handled mail: acknowledges it when its sender waits, frees it
// otherwise.
void H_MEMORY_vDumpMail(void* pMsg);
// A copy of the text in a block of the allocator.
char* U_UTILS_strdup(const char* str);
