#include "graphics/u_rle_nibble.h"

namespace {

U8 read_nibble(NIBBLE_RLE_STATE* s) {
    U8 n;
    if (s->bHighNibble) {
        n = static_cast<U8>(*s->pu8Data >> 4);
        s->bHighNibble = FALSE;
    } else {
        n = static_cast<U8>(*s->pu8Data & 0x0F);
        s->pu8Data++;
        s->bHighNibble = TRUE;
    }
    return n;
}

// Writes nibbles into a bounded output; refuses once `limit` nibbles are out.
struct NibbleWriter {
    U8* out;
    int limit; // nibbles
    int count = 0;
    bool put(U8 v) {
        if (count >= limit) return false;
        U8& b = out[count / 2];
        if ((count & 1) == 0)
            b = static_cast<U8>((b & 0x0F) | (v << 4));
        else
            b = static_cast<U8>((b & 0xF0) | (v & 0x0F));
        ++count;
        return true;
    }
};

U8 nibble_at(const U8* p, int i) {
    return (i & 1) == 0 ? (p[i / 2] >> 4) : (p[i / 2] & 0x0F);
}

} // namespace

void U_RLE_NIBBLE_vInit(NIBBLE_RLE_STATE* pState, const U8* pu8Data) {
    pState->pu8Data = pu8Data;
    pState->u8Marker = static_cast<U8>(pu8Data[0] >> 4);
    pState->bHighNibble = FALSE;
    pState->u8Nibble = 0;
    pState->nRepeat = 0;
}

U8 U_RLE_NIBBLE_u8GetNext(NIBBLE_RLE_STATE* pState) {
    if (pState->nRepeat > 0) {
        pState->nRepeat--;
        return pState->u8Nibble;
    }
    const U8 n = read_nibble(pState);
    pState->u8Nibble = n;
    if (n != pState->u8Marker) return n;
    int count = read_nibble(pState);
    if (count >= 8) count = (count - 8) * 16 + read_nibble(pState);
    pState->nRepeat = count;
    if (count < 3) {
        pState->u8Nibble = pState->u8Marker;
    } else {
        pState->u8Nibble = read_nibble(pState);
    }
    return pState->u8Nibble;
}

int rle_nibble_next_run(NIBBLE_RLE_STATE* pState, U8* pu8Value) {
    if (pState->nRepeat > 0) {
        const int n = pState->nRepeat;
        pState->nRepeat = 0;
        *pu8Value = pState->u8Nibble;
        return n;
    }
    *pu8Value = U_RLE_NIBBLE_u8GetNext(pState);
    const int n = 1 + pState->nRepeat;
    pState->nRepeat = 0;
    return n;
}

int U_RLE_NIBBLE_nCompress(const U8* pu8Long, U8* pu8Short, int nLength) {
    if (nLength <= 0) {
        pu8Short[0] = 0x00;
        return 1;
    }
    const int nibbles = 2 * nLength;
    int freq[16] = {};
    for (int i = 0; i < nibbles; ++i)
        freq[nibble_at(pu8Long, i)]++;
    U8 marker = 0;
    for (U8 v = 1; v < 16; ++v)
        if (freq[v] < freq[marker]) marker = v;
    // The code has to be shorter than the input.
    NibbleWriter w{pu8Short, nibbles - 1};
    if (!w.put(marker)) return -1;
    int i = 0;
    while (i < nibbles) {
        const U8 v = nibble_at(pu8Long, i);
        int run = 1;
        while (i + run < nibbles && run < 128 && nibble_at(pu8Long, i + run) == v)
            ++run;
        bool ok = true;
        if (run > 3) {
            const int count = run - 1;
            ok = w.put(marker);
            if (ok && run <= 8) {
                ok = w.put(static_cast<U8>(count));
            } else if (ok) {
                ok =
                    w.put(static_cast<U8>(8 | (count >> 4))) && w.put(static_cast<U8>(count & 0xF));
            }
            ok = ok && w.put(v);
        } else if (v == marker) {
            ok = w.put(marker) && w.put(static_cast<U8>(run - 1));
        } else {
            for (int k = 0; k < run && ok; ++k)
                ok = w.put(v);
        }
        if (!ok) return -1;
        i += run;
    }
    return (w.count + 1) / 2;
}

void U_RLE_NIBBLE_vDecompress(U8* pu8Long, const U8* pu8Short, int nLength) {
    NIBBLE_RLE_STATE s;
    U_RLE_NIBBLE_vInit(&s, pu8Short);
    for (int i = 0; i < nLength; ++i) {
        const U8 hi = U_RLE_NIBBLE_u8GetNext(&s);
        const U8 lo = U_RLE_NIBBLE_u8GetNext(&s);
        pu8Long[i] = static_cast<U8>((hi << 4) | lo);
    }
}

BOOLEAN U_RLE_NIBBLE_bVerify(const U8* pu8Long, const U8* pu8Short, int nLength) {
    NIBBLE_RLE_STATE s;
    U_RLE_NIBBLE_vInit(&s, pu8Short);
    for (int i = 0; i < 2 * nLength; ++i)
        if (U_RLE_NIBBLE_u8GetNext(&s) != nibble_at(pu8Long, i)) return FALSE;
    return TRUE;
}
