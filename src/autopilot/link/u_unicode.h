// Item names between the unit's one-byte character sets and the UTF-16
// names of the autopilot link. nMaxLen counts the output's characters with
// its terminator; u32Language is a user-interface language 0 to 21.
#pragma once

#include "core/runtime/types.h"

typedef U16 UCHAR16;

// One character: its code point and its code in the first and the second
// font set (0: none there).
typedef struct {
    U16 u16Unicode;
    U8 u8Set1;
    U8 u8Set2;
} UNICODE_TABLE_ENTRY;

extern const UNICODE_TABLE_ENTRY* const Unicode_Table_Hex;
extern const int Unicode_Table_Count;

// Unknown characters become "."; a language of another font set, an empty
// input or nMaxLen below 2 give the empty string.
void U_UNICODE_vFromVX(UCHAR16* uStr, const char* pcStr, int nMaxLen, U32 u32Language);
// Reads at most nMaxLen units of uStr; characters without a code are
// dropped, and a name that keeps none becomes "U-ERR".
void U_UNICODE_vToVX(char* pcStr, const UCHAR16* uStr, int nMaxLen, U32 u32Language);
