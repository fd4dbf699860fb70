// Driver utilities shared across the program.
#pragma once

#include "core/runtime/types.h"

#include <cstddef>

// The word with its four bytes in reverse order.
U32 DD_UTIL_EndianSwap(U32 value);
// 0..35 for "0".."9", "A".."Z" (low 7 bits of the character); 0 otherwise.
U32 DD_UTIL_XlatCapNumeric(U32 character);
// 0..9 -> "0".."9", 10..35 -> "A".."Z".
char DD_UTIL_FormCapNumeric(U32 value);
void* DD_UTIL_Memcpy(void* destination, const void* source, size_t count);
void* DD_UTIL_FastMemcpyProxy(void* destination, const void* source, size_t count);
void* DD_UTIL_MemcpyProxy(void* destination, const void* source, size_t count);
void* DD_UTIL_MemsetProxy(void* destination, int value, size_t count);
