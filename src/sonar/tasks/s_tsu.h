// One stored ping column of the sonar column store, and the two helpers
// that copy and empty such columns. Callers hold RES_TSU.
#pragma once

#include "core/runtime/types.h"
#include "platform/record_parse/ping_descriptor.h"

// Bytes of samples one stored column holds.
constexpr U32 TSU_COLUMN_BYTES = 2048;

typedef struct {
    U8 u8SampleFactor;     // decimation against the display sample clock; 0 = empty
    U32 u32SamplesInStore; // valid bytes in au8Data
    U8* au8Data;           // the store's own buffer of u32TSUDataLength bytes
    SONAR_PING_LOCATION Location;
    float fDepthMetres; // 0 = no bottom found
    U32 u32SmoothedDepthInSamples;
    BOOLEAN bNoiseTooHighForBlend;
    U32 u32TimeStamp; // milliseconds
    U32 u32TSUDataLength;
    U32 u32PingIndex;
} TSU_STORE_COLUMN;

// Copies every field but the sample buffer, then the source's
// u32TSUDataLength bytes of samples into the destination's own buffer (which
// must hold that many).
void S_TSU_vCopyTsuColumn(TSU_STORE_COLUMN* DestColumn, const TSU_STORE_COLUMN* SrcColumn);
// Empties a column; its buffer, capacity, smoothed depth and coordinates stay.
void S_TSU_vResetColumn(TSU_STORE_COLUMN* pTsuColumn);
// S_TSU_vResetColumn without clearing the buffer, for a caller that has
// emptied the buffers of many columns at once.
void tsu_reset_column_fields(TSU_STORE_COLUMN* pTsuColumn);

// Columns of every column store.
constexpr U32 TSU_COLUMNS = 820;

// One beam's column store: a ring of the last 820 stored pings.
typedef struct {
    U32 u32NextFreeColumn; // 0 to 819: the column written next
    U32 u32ColumnsInUse;   // 0 to 820
    TSU_STORE_COLUMN aTsuStore[TSU_COLUMNS];
} FULL_SCREEN_TSU;
