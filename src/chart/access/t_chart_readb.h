// Chart-file reads of the port-services database and the tide code: reads
// from a chart file at an address (through the block cache, so a failed read
// throws chart_read_failed to the caller's recovery point) and decoders of a
// record already copied into memory. Card values are little-endian.
#pragma once

#include "core/runtime/types.h"

// A position in an open chart file: the chart id and the byte offset, which
// every file read advances by the bytes it read.
typedef struct tag_chartcontext {
    SINT ChartId;
    UINT32 Address;
} CHART_CONTEXT;

// ------------------------------------------------------------- file reads

SINT ch_ReadByte(CHART_CONTEXT* ChartContext);  // 0 to 255
SINT ch_ReadWord(CHART_CONTEXT* ChartContext);  // 0 to 65535
UINT32 ch_GetChUDblWord(CHART_CONTEXT* pChCtx); // unsigned 32 bits
SLONG ch_GetChSDblWord(CHART_CONTEXT* pChCtx);  // the same bits, signed
void ch_ReadBlock(CHART_CONTEXT* ChartContext, UINT NumberOfBytes, UCHAR* Buffer);

// ----------------------------------------------------------- memory reads
// Each decodes at the cursor and advances it by the bytes decoded; they
// never fail: the bytes are the caller's to have checked.

SINT ch_ReadByteCache(const UCHAR** ppUChar);        // signed 8 bits
SINT ch_ReadWordCache(const UCHAR** ppUChar);        // signed 16 bits
UINT32 ch_GetChUDblWordCache(const UCHAR** ppUChar); // unsigned 32 bits
SLONG ch_GetChSDblWordCache(const UCHAR** ppUChar);  // signed 32 bits
// An IEEE-754 single as a double. Exponents within 31 of the bias decode
// exactly; a zero exponent (zero and the denormals) gives 0.0; anything else
// (very large or small magnitudes, infinities, NaNs) gives the no-value
// marker, the double whose eight bytes are all 0xFF. Advances by 4.
FLOAT ch_ReadFloatCache(const UCHAR** ppUChar);

// The same readers over a cursor into a writable record.
inline SINT ch_ReadByteCache(UCHAR** ppUChar) {
    return ch_ReadByteCache(const_cast<const UCHAR**>(ppUChar));
}
inline SINT ch_ReadWordCache(UCHAR** ppUChar) {
    return ch_ReadWordCache(const_cast<const UCHAR**>(ppUChar));
}
inline UINT32 ch_GetChUDblWordCache(UCHAR** ppUChar) {
    return ch_GetChUDblWordCache(const_cast<const UCHAR**>(ppUChar));
}
inline SLONG ch_GetChSDblWordCache(UCHAR** ppUChar) {
    return ch_GetChSDblWordCache(const_cast<const UCHAR**>(ppUChar));
}
inline FLOAT ch_ReadFloatCache(UCHAR** ppUChar) {
    return ch_ReadFloatCache(const_cast<const UCHAR**>(ppUChar));
}
