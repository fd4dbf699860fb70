// SHA-1 over bytes, one 64-byte block at a time.
#include "autopilot/common/u_sha1.h"

namespace {

U32 rotl(U32 x, int n) {
    return (x << n) | (x >> (32 - n));
}

} // namespace

void U_SHA1_vReset(SHA1_CTX* pSha1) {
    pSha1->H[0] = 0x67452301u;
    pSha1->H[1] = 0xEFCDAB89u;
    pSha1->H[2] = 0x98BADCFEu;
    pSha1->H[3] = 0x10325476u;
    pSha1->H[4] = 0xC3D2E1F0u;
    pSha1->u32LengthLow = 0;
    pSha1->u32LengthHigh = 0;
    pSha1->nIndex = 0;
    pSha1->bComputed = FALSE;
    pSha1->bCorrupted = FALSE;
}

void U_SHA1_vInput(SHA1_CTX* pSha1, const void* pvData, U32 u32Length) {
    if (pSha1->bComputed) {
        pSha1->bCorrupted = TRUE;
        return;
    }
    if (pSha1->bCorrupted) return;
    const U8* p = static_cast<const U8*>(pvData);
    for (U32 i = 0; i < u32Length; ++i) {
        pSha1->au8Block[pSha1->nIndex++] = p[i];
        pSha1->u32LengthLow += 8;
        if (pSha1->u32LengthLow == 0) {
            ++pSha1->u32LengthHigh;
            if (pSha1->u32LengthHigh == 0) {
                pSha1->bCorrupted = TRUE;
                return;
            }
        }
        if (pSha1->nIndex == 64) U_SHA1_vProcessBlock(pSha1);
    }
}

BOOLEAN U_SHA1_bFinal(SHA1_CTX* pSha1) {
    if (pSha1->bCorrupted || pSha1->bComputed) return pSha1->bCorrupted;
    pSha1->au8Block[pSha1->nIndex++] = 0x80;
    if (pSha1->nIndex > 56) {
        while (pSha1->nIndex < 64)
            pSha1->au8Block[pSha1->nIndex++] = 0;
        U_SHA1_vProcessBlock(pSha1);
    }
    while (pSha1->nIndex < 56)
        pSha1->au8Block[pSha1->nIndex++] = 0;
    for (int i = 0; i < 4; ++i) {
        pSha1->au8Block[56 + i] = static_cast<U8>(pSha1->u32LengthHigh >> (24 - 8 * i));
        pSha1->au8Block[60 + i] = static_cast<U8>(pSha1->u32LengthLow >> (24 - 8 * i));
    }
    pSha1->nIndex = 64;
    U_SHA1_vProcessBlock(pSha1);
    pSha1->bComputed = TRUE;
    return pSha1->bCorrupted;
}

void U_SHA1_vProcessBlock(SHA1_CTX* pSha1) {
    U32 w[80];
    for (int t = 0; t < 16; ++t) {
        const U8* b = pSha1->au8Block + 4 * t;
        w[t] = (static_cast<U32>(b[0]) << 24) | (static_cast<U32>(b[1]) << 16) |
               (static_cast<U32>(b[2]) << 8) | b[3];
    }
    for (int t = 16; t < 80; ++t)
        w[t] = rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    U32 a = pSha1->H[0], b = pSha1->H[1], c = pSha1->H[2], d = pSha1->H[3], e = pSha1->H[4];
    for (int t = 0; t < 80; ++t) {
        U32 f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        const U32 temp = rotl(a, 5) + f + e + w[t] + k;
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = temp;
    }
    pSha1->H[0] += a;
    pSha1->H[1] += b;
    pSha1->H[2] += c;
    pSha1->H[3] += d;
    pSha1->H[4] += e;
    pSha1->nIndex = 0;
}

void U_SHA1_vDigest(const SHA1_CTX* pSha1, U8 au8Digest[20]) {
    for (int i = 0; i < 20; ++i)
        au8Digest[i] = static_cast<U8>(pSha1->H[i / 4] >> (24 - 8 * (i % 4)));
}
