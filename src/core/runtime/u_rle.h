// General byte run-length coding.
//
// Stream: the marker byte, then items. A byte other than the marker stands
// for itself. The marker followed by a count c stands for c + 1 markers when
// c is 0, 1 or 2, and otherwise for c + 1 copies of the symbol byte that
// follows the count; a count with bit 7 set in its first byte takes two
// bytes, ((first & 0x7F) << 8) | second. Runs are 4 to 32768 bytes long.
// The marker is the least frequent byte value of the input, so the stream is
// at most 1 + size + size / 256 bytes. The restored size is not stored.
// Both calls are reentrant.
#pragma once

#include "core/runtime/types.h"

// Writes the stream of the uiSize bytes at pu8In to pu8Out, which must hold
// 1 + uiSize + uiSize / 256 bytes. Returns the number of bytes written; 0 for
// an empty input, -1 (nothing written) for an input whose stream could not
// be counted in an int.
int U_RLE_Compress(const U8* pu8In, U8* pu8Out, unsigned int uiSize);

// Restores the uiSize-byte stream at pu8In into pu8Out, writing at most
// uiOutSize bytes. Returns the number of bytes restored; a stream cut short
// ends the output where it ends. A stream that stands for more than
// uiOutSize bytes fills pu8Out and returns -1.
int U_RLE_Uncompress(const U8* pu8In, U8* pu8Out, unsigned int uiSize, unsigned int uiOutSize);
