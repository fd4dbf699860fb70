// The trailer of an update file: its last UPDATE_TRAILER_BYTES bytes, a run
// of NUL-ended "key=value" strings (up to an empty one).
#pragma once

#include "core/runtime/types.h"

constexpr U32 UPDATE_TRAILER_BYTES = 512;

// TRUE when a trailer string "key=value" exists; the value (at most 63
// characters, up to a blank) goes to pcOut (64 bytes).
BOOLEAN bGetUpdateString(const U8* pu8Trailer, const char* pcKey, char* pcOut);
