// Block maps: arrays of equal fixed-size blocks with one owner entry per
// block. The application's allocator (h_memory.h) builds its partitions on
// them. Map numbers outside 1..8 give -lsMAP_INVALID.
#pragma once

#include "core/runtime/l_errors.h"

constexpr int NUM_MAPS = 8;

// Sets up the first free map over `u8Body` (u32BlockSize x u32BlockCount
// bytes); its number, or a negated code.
MAP L_MEM_Create(U8* u8Body, U32 u32BlockSize, U32 u32BlockCount);
// The first free block (lowest index), or NULL at once.
void* L_MEM_Allocate(MAP sMap);
// The first free block, waiting until one is freed (no limit / ticks /
// seconds: NULL when the time passed).
void* L_MEM_AllocateWait(MAP sMap);
void* L_MEM_AllocateWaitTicks(MAP sMap, S32 sTicks);
void* L_MEM_AllocateWaitSeconds(MAP sMap, S32 sSeconds);
// -lsMAP_CROSSED when vptr is not the start of one of the map's blocks.
ERC L_MEM_Free(MAP sMap, void* vptr);
U32 L_MEM_GetBlockSize(MAP sMap);
// Free blocks of the map (negated code for a bad map).
S32 L_MEM_GetFreeCount(MAP sMap);
void L_MEM_Debug(void);
