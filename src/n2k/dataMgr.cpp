// The NMEA 2000 data store: one record per key, newest first. Records are
// bounded by the source manager's bound on sources, not by age.
#include "n2k/dataMgr.h"

#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "n2k/datadict.h"
#include "n2k/n2k_internal.h"
#include "n2k/nmea2ksource.h"

#include <list>
#include <new>

namespace {

constexpr U32 kFreshMs = 10000;

struct _data_struct {
    U32 fcid;
    DATA_TYPE dataType;
    DB_DATA_TYPE value;
    U32 u32TimeStamp;
};

std::list<_data_struct> s_NMEAData; // front: newest

} // namespace

BOOLEAN DataMgr_bInit(void) {
    MutexHold lock(RES_NMEADATA_MGR);
    s_NMEAData.clear();
    return TRUE;
}

BOOLEAN DataMgr_bSaveData(U32 u32Key, DATA_TYPE dataType, const DB_DATA_TYPE* pData) {
    if (!pData) return FALSE;
    const U32 now = n2k_now_ms();
    MutexHold lock(RES_NMEADATA_MGR);
    for (_data_struct& r : s_NMEAData) {
        if (r.fcid != u32Key) continue;
        r.value = *pData;
        r.u32TimeStamp = now;
        return TRUE;
    }
    try {
        s_NMEAData.push_front(_data_struct{u32Key, dataType, *pData, now});
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    return TRUE;
}

BOOLEAN DataMgr_bGetData(U32 dataId, DB_DATA_TYPE* pData, U32* pu32TimeStamp) {
    if (dataId == DI_NULL || !pData) return FALSE;
    U32 source = 0;
    if (!NMEA2kSource_bGetCurSelectedSource(dataId, &source)) {
        pData->RawData = N2K_NO_VALUE;
        return FALSE;
    }
    bool found = false;
    U32 stamp = 0;
    {
        MutexHold lock(RES_NMEADATA_MGR);
        const U32 key = n2k_store_key(source, dataId + 1);
        for (const _data_struct& r : s_NMEAData) {
            if (r.fcid != key) continue;
            *pData = r.value;
            stamp = r.u32TimeStamp;
            found = true;
            break;
        }
    }
    if (found && pu32TimeStamp) *pu32TimeStamp = stamp;
    if (!found || n2k_now_ms() - stamp > kFreshMs) pData->RawData = N2K_NO_VALUE;
    return found ? TRUE : FALSE;
}

void DataMgr_vRemoveAllData(void) {
    MutexHold lock(RES_NMEADATA_MGR);
    s_NMEAData.clear();
}

U32 DataMgr_u32RecordCount(void) {
    MutexHold lock(RES_NMEADATA_MGR);
    return static_cast<U32>(s_NMEAData.size());
}
