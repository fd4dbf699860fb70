// Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks).
//
// The buffers returned come from the C heap; the caller releases them with
// free(). All calls are reentrant.
#pragma once

#include "core/runtime/types.h"

// A new NUL-terminated base64 text of the nLength bytes at pu8Data, or NULL
// when there is no input (NULL or nLength <= 0) or no memory.
char* BASE64_pcEncode(const U8* pu8Data, int nLength);

// A new buffer with the bytes that the base64 text pcText stands for, their
// number in *pnLength. Text that BASE64_bIsBase64 refuses gives NULL and a
// length of 0, as does a failed allocation; the empty text gives a
// (non-NULL) buffer of length 0.
U8* BASE64_pu8Decode(const char* pcText, int* pnLength);

// TRUE when pcText is acceptable base64: its length is a multiple of 4 (the
// empty text included), every character is of the alphabet or "=", and "="
// occurs only among the last three characters.
BOOLEAN BASE64_bIsBase64(const char* pcText);
