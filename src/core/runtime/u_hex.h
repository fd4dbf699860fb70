// Conversion between bytes and hexadecimal text.
#pragma once

#include "core/runtime/types.h"

// Writes 2 * u32Count characters to pcOut, two upper-case hex digits per
// byte, high nibble first. No terminator is written.
void U_HEX_v2ASCII(const U8* pu8In, char* pcOut, U32 u32Count);

// Reads exactly 2 * u32Count characters of pcIn and writes u32Count bytes,
// high nibble from the first character. Digits may be upper or lower case;
// characters are not validated (a non-digit gives a meaningless nibble), so
// callers check the text first when it comes from outside.
void U_HEX_v2Hex(const char* pcIn, U8* pu8Out, U32 u32Count);
