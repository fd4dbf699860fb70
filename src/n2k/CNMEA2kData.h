// The catalogue of the 45 data items a view can show, and the singleton
// that answers every question about one: name, unit text, value in the
// user's display unit, gauge scale, tick marks and the slots it may take.
#pragma once

#include "core/runtime/datatypes.h"
#include "core/runtime/h_database.h"
#include "n2k/CMap.h"
#include "n2k/datadict.h"

#include <mutex>

typedef struct _tag_DATA_SOURCE_PROPERTY {
    DATA_ID DataId;
    DATA_TYPE DataType;
    LANG_TEXT* pName;
    LANG_TEXT* pUnit;
    S32 s32DefaultMax;
    S32 s32DefaultMin;
    U32 u32MajorMark;
    U32 u32MinorMark;
    U32 UnitType;
    U32 fRatio;
    U64 u64C300TemplateViewMask;
    U64 u64C400TemplateViewMask;
    U64 u64C500TemplateViewMask;
} DATA_SOURCE_PROPERTY;

constexpr U32 N2K_CATALOGUE_ROWS = 45;
extern const DATA_SOURCE_PROPERTY sNema2KDataProperty[N2K_CATALOGUE_ROWS];

// Unit texts are written into buffers of at least this size.
constexpr U32 N2K_UNIT_TEXT = 64;

class CNMEA2kDataInfo {
  public:
    explicit CNMEA2kDataInfo(const DATA_SOURCE_PROPERTY* p)
        : m_DataId(p->DataId), m_DataType(p->DataType), m_pName(p->pName), m_pUnit(p->pUnit),
          m_s32DefaultMax(p->s32DefaultMax), m_s32DefaultMin(p->s32DefaultMin),
          m_u32MajorMark(p->u32MajorMark), m_u32MinorMark(p->u32MinorMark), m_UnitType(p->UnitType),
          m_fRatio(static_cast<F32>(p->fRatio)), m_u64TemplateViewMask(p->u64C400TemplateViewMask) {
    }
    ~CNMEA2kDataInfo() = default;

    DATA_ID m_DataId;
    DATA_TYPE m_DataType;
    LANG_TEXT* m_pName;
    LANG_TEXT* m_pUnit;
    S32 m_s32DefaultMax;
    S32 m_s32DefaultMin;
    U32 m_u32MajorMark;
    U32 m_u32MinorMark;
    U32 m_UnitType;
    F32 m_fRatio;
    U64 m_u64TemplateViewMask;
};

class CNMEA2kData {
  public:
    typedef void (*FuncV)(CNMEA2kData*, U32, float*);
    typedef void (*FuncU)(CNMEA2kData*, U32, char*);

    CNMEA2kData();
    virtual ~CNMEA2kData();

    static CNMEA2kData* pGetInstance();
    void vInitiaze();
    BOOLEAN bGetName(U32 item, char* pOut);
    BOOLEAN bGetUnit(U32 item, char* pOut);
    BOOLEAN bGetValue(U32 item, DB_DATA_TYPE* pData);
    BOOLEAN bGetValue(U32 item, float* pValue);
    BOOLEAN bGetValue(U32 item, DB_DATA_TYPE& data, float* pFloat);
    BOOLEAN bGetDataType(U32 item, U32* pOut);
    BOOLEAN bGetMin(U32 item, S32* pOut);
    BOOLEAN bGetMax(U32 item, S32* pOut);
    BOOLEAN bGetMajorMarkNum(U32 item, U32* pOut);
    BOOLEAN bGetMinorMarkNum(U32 item, U32* pOut);
    BOOLEAN bGetViewMaskValue(U32 item, U64* pOut);
    BOOLEAN bGetViewMask(U32 view, U32* pOut);
    BOOLEAN bGetViewShift(U32 view, U32* pOut);
    void vHandleUnitChanged(U32 dataType, U32 unitType);
    // The display unit of an item now (U_NONE for an uncatalogued one).
    U32 u32GetUnitType(U32 item);

    static void vHandleTempFuncV(CNMEA2kData* p, U32 item, float* v);
    static void vHandleDepthFuncV(CNMEA2kData* p, U32 item, float* v);
    static void vHandleSpeedFuncV(CNMEA2kData* p, U32 item, float* v);
    static void vHandleDistanceFuncV(CNMEA2kData* p, U32 item, float* v);
    static void vHandlePresureFuncV(CNMEA2kData* p, U32 item, float* v);
    static void vHandleVolumeFuncV(CNMEA2kData* p, U32 item, float* v);
    static void vHandleTimeFuncV(CNMEA2kData* p, U32 item, float* v);
    static void vHandleDateFuncV(CNMEA2kData* p, U32 item, float* v);
    static void vHandleLongTimeFuncV(CNMEA2kData* p, U32 item, float* v);
    static void vHandlePercentFuncV(CNMEA2kData* p, U32 item, float* v);
    static void vHandleHeadingFuncV(CNMEA2kData* p, U32 item, float* v);
    static void vHandleTempFuncU(CNMEA2kData* p, U32 item, char* out);
    static void vHandleDepthFuncU(CNMEA2kData* p, U32 item, char* out);
    static void vHandleSpeedFuncU(CNMEA2kData* p, U32 item, char* out);
    static void vHandleDistanceFuncU(CNMEA2kData* p, U32 item, char* out);
    static void vHandlePresureFuncU(CNMEA2kData* p, U32 item, char* out);
    static void vHandleVolumeFuncU(CNMEA2kData* p, U32 item, char* out);
    static void vHandleTimeFuncU(CNMEA2kData* p, U32 item, char* out);
    static void vHandleDateFuncU(CNMEA2kData* p, U32 item, char* out);
    static void vHandleHeadingFuncU(CNMEA2kData* p, U32 item, char* out);

    map<unsigned int, CNMEA2kDataInfo*> m_DataMap;
    _mymap_base<unsigned int, CNMEA2kDataInfo*>* m_It = nullptr;
    map<unsigned int, FuncV> m_pUnitFuncV;
    map<unsigned int, FuncU> m_pUnitFuncU;

    static CNMEA2kData* m_pInstance;
    static U32 m_CurrentUnit[N2K_ITEM_COUNT];

  private:
    CNMEA2kDataInfo* info(U32 item);
    BOOLEAN convert(U32 item, float* v);
    // Menu task reads and view task unit changes see whole item records.
    std::recursive_mutex m_lock;
};
