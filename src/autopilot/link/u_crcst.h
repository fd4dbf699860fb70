// CRC-32 over 32-bit words (polynomial 0x04C11DB7, not reflected, no final
// XOR): each word's value is fed most significant byte first, whatever its
// order in memory. Start 0xFFFFFFFF and the word 0x12345678 give 0xDF8A8A2B.
#pragma once

#include "core/runtime/types.h"

U32 U_CRCST_u32Calc(U32 u32Crc, const U32* pu32Data, int nLen);
