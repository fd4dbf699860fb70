// Copying and emptying stored sonar columns.
#include "sonar/tasks/s_tsu.h"

#include <cstring>

void S_TSU_vCopyTsuColumn(TSU_STORE_COLUMN* DestColumn, const TSU_STORE_COLUMN* SrcColumn) {
    if (DestColumn == SrcColumn) return;
    U8* const own = DestColumn->au8Data;
    const U32 capacity = DestColumn->u32TSUDataLength;
    *DestColumn = *SrcColumn;
    DestColumn->au8Data = own;
    // Never past either buffer, whatever the two capacities say.
    U32 n = SrcColumn->u32TSUDataLength;
    if (own != nullptr && capacity < n) n = capacity;
    DestColumn->u32TSUDataLength = capacity;
    if (DestColumn->u32SamplesInStore > n) DestColumn->u32SamplesInStore = n;
    if (own != nullptr && SrcColumn->au8Data != nullptr) std::memcpy(own, SrcColumn->au8Data, n);
}

void S_TSU_vResetColumn(TSU_STORE_COLUMN* pTsuColumn) {
    tsu_reset_column_fields(pTsuColumn);
    if (pTsuColumn->au8Data != nullptr)
        std::memset(pTsuColumn->au8Data, 0, pTsuColumn->u32TSUDataLength);
}

void tsu_reset_column_fields(TSU_STORE_COLUMN* pTsuColumn) {
    pTsuColumn->u8SampleFactor = 1;
    pTsuColumn->u32SamplesInStore = 0;
    pTsuColumn->fDepthMetres = 0.0f;
    pTsuColumn->u32TimeStamp = 0;
    pTsuColumn->u32PingIndex = 0;
    pTsuColumn->bNoiseTooHighForBlend = FALSE;
    pTsuColumn->Location.bPositionValid = FALSE;
}
