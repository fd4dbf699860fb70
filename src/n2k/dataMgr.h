// The NMEA 2000 data store: the latest value of every item from every
// source and instance, with the time it came; older than 10 s is stale.
#pragma once

#include "core/runtime/datatypes.h"
#include "core/runtime/h_database.h"

// The key of an item's value: the source's stable number and the item
// number plus the instance (so the second instance of item N shares the key
// of the first instance of item N + 1, which readers find through the
// second-instance list).
constexpr U32 n2k_store_key(U32 source, U32 itemPlusInstance) {
    return (source << 9) | (itemPlusInstance & 0x1FF);
}

BOOLEAN DataMgr_bInit(void);
BOOLEAN DataMgr_bSaveData(U32 u32Key, DATA_TYPE dataType, const DB_DATA_TYPE* pData);
// The item's value from its chosen source; the no-value pattern when none
// or stale. TRUE when a record was found, stale or not.
BOOLEAN DataMgr_bGetData(U32 dataId, DB_DATA_TYPE* pData, U32* pu32TimeStamp);
void DataMgr_vRemoveAllData(void);
// Records held (for tests).
U32 DataMgr_u32RecordCount(void);
