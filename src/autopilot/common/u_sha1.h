// SHA-1 (FIPS 180-1) with an incremental context: Reset, any number of
// Inputs, Final. The context is the caller's; nothing is shared.
#pragma once

#include "core/runtime/types.h"

typedef struct {
    U32 H[5]; // chaining value; after Final the digest, H[0] its first four bytes big-endian
    U32 u32LengthLow;
    U32 u32LengthHigh; // message length in bits, 64-bit
    U8 au8Block[64];
    int nIndex;
    BOOLEAN bComputed;
    BOOLEAN bCorrupted; // input after Final, or the bit count overflowed
} SHA1_CTX;

void U_SHA1_vReset(SHA1_CTX* pSha1);
void U_SHA1_vInput(SHA1_CTX* pSha1, const void* pvData, U32 u32Length);
// TRUE when the context is corrupted (H is then not a valid digest).
BOOLEAN U_SHA1_bFinal(SHA1_CTX* pSha1);
// Compresses the 64 bytes of au8Block into H and empties the block.
void U_SHA1_vProcessBlock(SHA1_CTX* pSha1);
// The 20 digest bytes of a finished context, big-endian words in order.
void U_SHA1_vDigest(const SHA1_CTX* pSha1, U8 au8Digest[20]);
