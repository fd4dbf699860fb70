// The data-source base of the instrument views: the items a view shows in
// its slots, and the user offsets added to incoming values by item.
#pragma once

#include "core/runtime/h_database.h"
#include "n2k/CObject.h"
#include "n2k/datadict.h"

class CDataSource : public CObject {
  public:
    CDataSource() = default;
    ~CDataSource() override = default;

    static CDataSource* pGetInstance();
    // TRUE when the slot is at most 15 and the item lies in 1 to 332.
    virtual BOOLEAN SetSource(DATA_ID dataId, unsigned int slot);
    // The current value of a slot's item or of an item (the no-value pattern
    // when none is fresh), in one static shared by both calls.
    DB_DATA_TYPE* GetData(unsigned int slot);
    static DB_DATA_TYPE* GetData1(DATA_ID dataId);
    static BOOLEAN SetOffset(const DATA_ID* pList, F32 fOffset);
    // Loads the offsets from the settings.
    static BOOLEAN Init();

    U32 m_u32SourceCnt;
    DATA_ID m_DataId[16];

    static CDataSource* m_pInstance;
    static F32 s_Offset[N2K_ITEM_COUNT];
    static const DATA_ID s_Offset_Depth1DataIdList[];
    static const DATA_ID s_Offset_Depth2DataIdList[];
    static const DATA_ID s_Offset_HeadingDataIdList[];
    static const DATA_ID s_Offset_TempWaterDataIdList[];
    static const DATA_ID s_Offset_PitchRollDataIdList[];
    static const DATA_ID s_Offset_STWDataIdList[];
    static const DATA_ID s_Offset_WindAngleDataIdList[];
    static const DATA_ID s_Offset_WindSpeedDataIdList[];
};
