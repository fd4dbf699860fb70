// Byte cache over the caller's read call-back: the stream is fetched in
// fixed blocks that stay loaded (style 1), or read through a single window
// that is reloaded on demand (style 0), so marker and packet parsing never
// call the read call-back per byte.
#pragma once

#include "jpeg2000/jp2_adt_memory.h"

struct JP2_Cache;

constexpr U32 JP2_CACHE_BLOCK_SIZE = 10240;

JP2_Error JP2_Cache_New(JP2_Cache** out, JP2_Memory* memory, JP2_Callback_Read read,
                        JP2_Property_Value param, S32 style);
void JP2_Cache_Delete(JP2_Cache** cache);
S32 JP2_Cache_Get_Style(const JP2_Cache* cache);
// JP2_ERR_MEMORY once when a block could not be allocated since the last
// call (the readers then delivered less, as at the end of the data), else 0.
JP2_Error JP2_Cache_Take_Error(JP2_Cache* cache);
// Copies up to length bytes; *delivered is fewer at the end of the data, or
// after an allocation failure, which gives JP2_ERR_MEMORY.
JP2_Error JP2_Cache_Read(JP2_Cache* cache, U32 offset, U32 length, U32* delivered, U8* dest);
// Big-endian readers; JP2_ERR_DATA_END when the data ends inside the value.
JP2_Error JP2_Cache_Read_ULong(JP2_Cache* cache, U32 offset, U32* value);
JP2_Error JP2_Cache_Read_UShort(JP2_Cache* cache, U32 offset, U16* value);
JP2_Error JP2_Cache_Read_UChar(JP2_Cache* cache, U32 offset, U8* value);
// A big-endian field of 1 to 4 bytes (box fields of those widths).
JP2_Error JP2_Cache_Read_UInt(JP2_Cache* cache, U32 offset, U32 bytes, U32* value);
// Points *data at the cached bytes from offset on and returns how many follow
// contiguously (0 at the end of the data or on allocation failure). Valid until
// the next cache call.
U32 JP2_Cache_Peek(JP2_Cache* cache, U32 offset, const U8** data);
