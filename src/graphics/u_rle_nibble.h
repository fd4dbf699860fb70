// Nibble run-length code of the icon pictures. The stream starts with a
// marker nibble; the marker introduces a count (one nibble below 8, else two
// giving (c - 8) * 16 + d) and, for counts of 3 and more, the repeated value.
#pragma once

#include "core/runtime/types.h"

typedef struct tag_NIBBLE_RLE_STATE {
    const U8* pu8Data;   // next byte of the stream
    BOOLEAN bHighNibble; // the next nibble is the high one of that byte
    U8 u8Marker;
    U8 u8Nibble; // nibble being repeated
    int nRepeat; // how many more times it repeats
} NIBBLE_RLE_STATE;

void U_RLE_NIBBLE_vInit(NIBBLE_RLE_STATE* pState, const U8* pu8Data);
U8 U_RLE_NIBBLE_u8GetNext(NIBBLE_RLE_STATE* pState);
// The next run of equal nibbles as one step: its value in *pu8Value and its
// length (1 to 128) as the result. Runs and single nibbles come out as the
// same sequence U_RLE_NIBBLE_u8GetNext gives one by one, so the two calls may
// be mixed on one state.
int rle_nibble_next_run(NIBBLE_RLE_STATE* pState, U8* pu8Value);

// Encodes nLength bytes (2 * nLength nibbles) into pu8Short; returns the
// bytes written, or -1 when the code would not be shorter than the input.
// pu8Short must hold nLength bytes (or 1 when nLength <= 0).
int U_RLE_NIBBLE_nCompress(const U8* pu8Long, U8* pu8Short, int nLength);
BOOLEAN U_RLE_NIBBLE_bVerify(const U8* pu8Long, const U8* pu8Short, int nLength);
void U_RLE_NIBBLE_vDecompress(U8* pu8Long, const U8* pu8Short, int nLength);
