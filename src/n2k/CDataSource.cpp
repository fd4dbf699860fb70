// CDataSource: slot items, value look-ups and the user offsets.
#include "n2k/CDataSource.h"

#include "n2k/dataMgr.h"

#include <iterator>

namespace {

DB_DATA_TYPE s_value;

struct OffsetKey {
    FOURCHARID key;
    const DATA_ID* list;
    DATA_TYPE writeBack; // D_UNKNOWN: none
};

} // namespace

CDataSource* CDataSource::m_pInstance = nullptr;
F32 CDataSource::s_Offset[N2K_ITEM_COUNT];

const DATA_ID CDataSource::s_Offset_Depth1DataIdList[] = {DI_DEPTH, DI_DEPTH1_MIN, DI_DEPTH1_MAX,
                                                          DI_DEPTH_BELOW_TRANSDUCER, DI_NULL};
const DATA_ID CDataSource::s_Offset_Depth2DataIdList[] = {DI_DEPTH2, DI_NULL};
const DATA_ID CDataSource::s_Offset_HeadingDataIdList[] = {DI_HEADING_TRUE, DI_HEADING_MAGNETIC,
                                                           DI_NULL};
const DATA_ID CDataSource::s_Offset_TempWaterDataIdList[] = {DI_SEA_TEMPERATURE, DI_NULL};
const DATA_ID CDataSource::s_Offset_PitchRollDataIdList[] = {DI_PITCH, DI_ROLL, DI_NULL};
const DATA_ID CDataSource::s_Offset_STWDataIdList[] = {
    DI_SPEED_THROUGH_WATER, DI_SPEED_THROUGH_WATER_AVERAGE, DI_SPEED_THROUGH_WATER_MAX, DI_NULL};
const DATA_ID CDataSource::s_Offset_WindAngleDataIdList[] = {
    DI_APPARENT_WIND_ANGLE, DI_TRUE_WIND_ANGLE, DI_MINIMUM_APPARENT_WIND_ANGLE,
    DI_MAXIMUM_APPARENT_WIND_ANGLE, DI_NULL};
const DATA_ID CDataSource::s_Offset_WindSpeedDataIdList[] = {DI_APPARENT_WIND_SPEED,
                                                             DI_TRUE_WIND_SPEED,
                                                             DI_MINIMUM_APPARENT_WIND_SPEED,
                                                             DI_MAXIMUM_APPARENT_WIND_SPEED,
                                                             DI_MINIMUM_TRUE_WIND_SPEED,
                                                             DI_MAXIMUM_TRUE_WIND_SPEED,
                                                             DI_NULL};

CDataSource* CDataSource::pGetInstance() {
    if (!m_pInstance) m_pInstance = new CDataSource;
    return m_pInstance;
}

BOOLEAN CDataSource::SetSource(DATA_ID dataId, unsigned int slot) {
    if (slot > 15 || dataId < 1 || dataId > 332) return FALSE;
    m_DataId[slot] = dataId;
    if (m_u32SourceCnt < slot + 1) m_u32SourceCnt = slot + 1;
    return TRUE;
}

DB_DATA_TYPE* CDataSource::GetData(unsigned int slot) {
    return GetData1(slot < 16 ? m_DataId[slot] : DI_NULL);
}

DB_DATA_TYPE* CDataSource::GetData1(DATA_ID dataId) {
    s_value = DB_DATA_TYPE{};
    s_value.RawData = N2K_NO_VALUE;
    U32 stamp = 0;
    DataMgr_bGetData(dataId, &s_value, &stamp);
    return &s_value;
}

BOOLEAN CDataSource::SetOffset(const DATA_ID* pList, F32 fOffset) {
    for (; pList && *pList != DI_NULL; ++pList)
        if (*pList < N2K_ITEM_COUNT) s_Offset[*pList] = fOffset;
    return TRUE;
}

BOOLEAN CDataSource::Init() {
    static const OffsetKey kKeys[] = {
        {FCID("SOD1"), s_Offset_Depth1DataIdList, D_DEPTH},
        {FCID("SOAX"), s_Offset_TempWaterDataIdList, D_TEMPERATURE_OFFSET},
        {FCID("SOT0"), s_Offset_TempWaterDataIdList, D_TEMPERATURE_OFFSET},
        {FCID("SOT1"), s_Offset_TempWaterDataIdList, D_TEMPERATURE_OFFSET},
        {FCID("SOT2"), s_Offset_TempWaterDataIdList, D_TEMPERATURE_OFFSET},
        {FCID("SOT3"), s_Offset_TempWaterDataIdList, D_TEMPERATURE_OFFSET},
        {FCID("SOD2"), s_Offset_Depth2DataIdList, D_DEPTH},
        {FCID("SOHD"), s_Offset_HeadingDataIdList, D_FLOAT},
        {FCID("SOTP"), s_Offset_TempWaterDataIdList, D_TEMPERATURE_OFFSET},
        {FCID("SOPR"), s_Offset_PitchRollDataIdList, D_UNKNOWN},
        {FCID("SOSW"), s_Offset_STWDataIdList, D_SPEED},
        {FCID("SOWA"), s_Offset_WindAngleDataIdList, D_UNKNOWN},
        {FCID("SOWS"), s_Offset_WindSpeedDataIdList, D_UNKNOWN},
    };
    for (F32& f : s_Offset)
        f = 0;
    for (const OffsetKey& k : kKeys) {
        U32 raw = 0;
        BOOLEAN valid = FALSE;
        const BOOLEAN fetched = H_DATABASE_bFetchU32(k.key, &raw, &valid, nullptr);
        if (!fetched) raw = 0;
        if (fetched && valid && raw != 0) {
            DB_DATA_TYPE v{};
            v.u32Val = raw;
            SetOffset(k.list, v.fVal);
        }
        if (k.writeBack != D_UNKNOWN) {
            DB_DATA_TYPE v{};
            v.u32Val = raw;
            H_DATABASE_bUpdateEverything(k.key, v, P_NORMAL, k.writeBack, nullptr, DB_NO_TIMEOUT);
        }
    }
    return TRUE;
}
