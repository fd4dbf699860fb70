// CNMEA2kData: look-ups on the catalogue, value converters and unit
// formatters by quantity.
#include "n2k/CNMEA2kData.h"

#include "core/runtime/u_convert.h"
#include "n2k/gGaugeRange.h"
#include "lang/n2k.h"
#include "lang/readouts.h"
#include "lang/units.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr FOURCHARID kSUHD = FCID("SUHD"), kIMGV = FCID("IMGV"), kSUFR = FCID("SUFR"),
                     kSUPN = FCID("SUPN"), kIDTM = FCID("IDTM"), kSLTZ = FCID("SLTZ"),
                     kSDST = FCID("SDST"), kSITF = FCID("SITF"), kSIDF = FCID("SIDF");

void put(char* out, LANG_TEXT& text) {
    const char* s = text[nCurrentLanguage];
    std::snprintf(out, N2K_UNIT_TEXT, "%s", s ? s : "");
}

// A settings value with its validity; false when missing or invalid.

bool is_fuel_economy(U32 item) {
    return item >= DI_FUEL_ECONOMY_MPG && item <= DI_FUEL_ECONOMY_MPG3;
}
bool is_fuel_rate(U32 item) {
    return item >= DI_FUEL_RATE_GAL_PER_HR && item <= DI_FUEL_RATE_GAL_PER_HR3;
}

// The unit of a quantity whose setting may be missing: the setting, else
// the item's own.
U32 unit_or_item(FOURCHARID key, CNMEA2kData* p, U32 item) {
    U32 u = 0;
    return db_read_stored_u32(key, &u) ? u : p->u32GetUnitType(item);
}

} // namespace

CNMEA2kData* CNMEA2kData::m_pInstance = nullptr;
U32 CNMEA2kData::m_CurrentUnit[N2K_ITEM_COUNT];

CNMEA2kData::CNMEA2kData() {
    std::memset(m_CurrentUnit, 0, sizeof m_CurrentUnit);
}

CNMEA2kData::~CNMEA2kData() {
    for (auto* n = m_DataMap.begin(); n; n = n->pNext)
        delete n->second;
    m_DataMap.clear();
    m_pUnitFuncV.clear();
    m_pUnitFuncU.clear();
}

CNMEA2kData* CNMEA2kData::pGetInstance() {
    if (!m_pInstance) m_pInstance = new CNMEA2kData;
    return m_pInstance;
}

void CNMEA2kData::vInitiaze() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    for (const DATA_SOURCE_PROPERTY& row : sNema2KDataProperty) {
        CNMEA2kDataInfo*& slot = m_DataMap[row.DataId];
        delete slot;
        slot = new CNMEA2kDataInfo(&row);
    }
    m_pUnitFuncV[D_TEMPERATURE] = vHandleTempFuncV;
    m_pUnitFuncV[D_DEPTH] = vHandleDepthFuncV;
    m_pUnitFuncV[D_SPEED] = vHandleSpeedFuncV;
    m_pUnitFuncV[D_DISTANCE] = vHandleDistanceFuncV;
    m_pUnitFuncV[D_PRESSURE] = vHandlePresureFuncV;
    m_pUnitFuncV[D_VOLUME] = vHandleVolumeFuncV;
    m_pUnitFuncV[D_TIME] = vHandleTimeFuncV;
    m_pUnitFuncV[D_DATETIME] = vHandleDateFuncV;
    m_pUnitFuncV[D_LONG_TIME] = vHandleLongTimeFuncV;
    m_pUnitFuncV[D_PERCENT] = vHandlePercentFuncV;
    m_pUnitFuncV[D_HEADING] = vHandleHeadingFuncV;
    m_pUnitFuncU[D_TEMPERATURE] = vHandleTempFuncU;
    m_pUnitFuncU[D_DEPTH] = vHandleDepthFuncU;
    m_pUnitFuncU[D_SPEED] = vHandleSpeedFuncU;
    m_pUnitFuncU[D_DISTANCE] = vHandleDistanceFuncU;
    m_pUnitFuncU[D_PRESSURE] = vHandlePresureFuncU;
    m_pUnitFuncU[D_VOLUME] = vHandleVolumeFuncU;
    m_pUnitFuncU[D_TIME] = vHandleTimeFuncU;
    m_pUnitFuncU[D_DATETIME] = vHandleDateFuncU;
    m_pUnitFuncU[D_LONG_TIME] = vHandleTimeFuncU;
    m_pUnitFuncU[D_HEADING] = vHandleHeadingFuncU;
}

CNMEA2kDataInfo* CNMEA2kData::info(U32 item) {
    auto* n = m_DataMap.find(item);
    return n ? n->second : nullptr;
}

U32 CNMEA2kData::u32GetUnitType(U32 item) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    const CNMEA2kDataInfo* i = info(item);
    return i ? i->m_UnitType : U_NONE;
}

BOOLEAN CNMEA2kData::bGetName(U32 item, char* pOut) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    const CNMEA2kDataInfo* i = info(item);
    if (!i || !pOut) return FALSE;
    put(pOut, *i->m_pName);
    return TRUE;
}

BOOLEAN CNMEA2kData::bGetUnit(U32 item, char* pOut) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    const CNMEA2kDataInfo* i = info(item);
    if (!i || !pOut) return FALSE;
    if (auto* f = m_pUnitFuncU.find(i->m_DataType)) {
        f->second(this, item, pOut);
        return TRUE;
    }
    if (i->m_pUnit) {
        put(pOut, *i->m_pUnit);
        return TRUE;
    }
    pOut[0] = 0;
    return FALSE;
}

BOOLEAN CNMEA2kData::convert(U32 item, float* v) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    const CNMEA2kDataInfo* i = info(item);
    // The unit handlers note the unit shown per item.
    if (!i || item >= N2K_ITEM_COUNT) return FALSE;
    if (auto* f = m_pUnitFuncV.find(i->m_DataType)) {
        f->second(this, item, v);
        return TRUE;
    }
    if (i->m_UnitType != static_cast<U32>(i->m_fRatio) && i->m_UnitType != U_NONE)
        *v = static_cast<float>(
            dConvertFromInternal(*v, i->m_DataType, static_cast<UNIT_TYPE>(i->m_UnitType)));
    return TRUE;
}

BOOLEAN CNMEA2kData::bGetValue(U32 item, DB_DATA_TYPE* pData) {
    if (!pData || pData->u32Val == N2K_NO_VALUE) return FALSE;
    if (!info(item)) {
        printf("======Error in BOOLEAN CNMEA2kData::bGetValue(U32 u32Value, DB_DATA_TYPE* "
               "pData)=========\n");
        return FALSE;
    }
    return convert(item, &pData->fVal);
}

BOOLEAN CNMEA2kData::bGetValue(U32 item, float* pValue) {
    if (!pValue) return FALSE;
    return convert(item, pValue);
}

BOOLEAN CNMEA2kData::bGetValue(U32 item, DB_DATA_TYPE& data, float* pFloat) {
    if (data.u32Val == N2K_NO_VALUE || !pFloat) return FALSE;
    *pFloat = data.fVal;
    const BOOLEAN ok = bGetValue(item, pFloat);
    if (!ok)
        printf("====Time out ==Error in BOOLEAN CNMEA2kData::bGetValue(U32 u32Value, "
               "DB_DATA_TYPE& DataType,float* pFloat)=========\n");
    return ok;
}

#define N2K_FIELD_GETTER(NAME, TYPE, FIELD)                                                        \
    BOOLEAN CNMEA2kData::NAME(U32 item, TYPE* pOut) {                                              \
        std::lock_guard<std::recursive_mutex> g(m_lock);                                           \
        const CNMEA2kDataInfo* i = info(item);                                                     \
        if (!i || !pOut) return FALSE;                                                             \
        *pOut = static_cast<TYPE>(i->FIELD);                                                       \
        return TRUE;                                                                               \
    }
N2K_FIELD_GETTER(bGetDataType, U32, m_DataType)
N2K_FIELD_GETTER(bGetMin, S32, m_s32DefaultMin)
N2K_FIELD_GETTER(bGetMax, S32, m_s32DefaultMax)
N2K_FIELD_GETTER(bGetMajorMarkNum, U32, m_u32MajorMark)
N2K_FIELD_GETTER(bGetMinorMarkNum, U32, m_u32MinorMark)
N2K_FIELD_GETTER(bGetViewMaskValue, U64, m_u64TemplateViewMask)
#undef N2K_FIELD_GETTER

BOOLEAN CNMEA2kData::bGetViewMask(U32 view, U32* pOut) {
    if (!pOut) return FALSE;
    switch (view) {
    case 67:
        *pOut = 0x1FF;
        break;
    case 68:
        *pOut = 0x3FF;
        break;
    case 69:
    case 70:
        *pOut = 0x3F;
        break;
    default:
        break;
    }
    return TRUE;
}

BOOLEAN CNMEA2kData::bGetViewShift(U32 view, U32* pOut) {
    U32 shift = 0;
    switch (view) {
    case 67:
        shift = 22;
        break;
    case 68:
        shift = 0;
        break;
    case 69:
        shift = 10;
        break;
    case 70:
        shift = 16;
        break;
    default:
        return FALSE;
    }
    if (pOut) *pOut = shift;
    return TRUE;
}

void CNMEA2kData::vHandleUnitChanged(U32 dataType, U32 unitType) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (m_DataMap.size() == 0) return;
    for (m_It = m_DataMap.begin(); m_It; m_It = m_It->pNext) {
        CNMEA2kDataInfo* i = m_It->second;
        if (i->m_DataType != dataType) continue;
        i->m_UnitType = unitType;
        bGetRange(i->m_DataId, unitType, &i->m_s32DefaultMin, &i->m_s32DefaultMax);
    }
    m_DataMap.pCurrent = nullptr;
}

// ---------------------------------------------------------------------------
// Value converters: stored units in, display units out.
// ---------------------------------------------------------------------------

void CNMEA2kData::vHandleTempFuncV(CNMEA2kData* p, U32 item, float* v) {
    const U32 u = p->u32GetUnitType(item);
    if (u == U_FAHRENHEIT)
        *v = 32.0f + 1.8f * *v;
    else if (u != U_CELSIUS)
        *v = 0;
    m_CurrentUnit[item] = u;
}

void CNMEA2kData::vHandleDepthFuncV(CNMEA2kData* p, U32 item, float* v) {
    const U32 u = p->u32GetUnitType(item);
    if (u == U_FEET)
        *v *= 3.2808332443237305f;
    else if (u == U_FATHOMS)
        *v *= 0.5468066334724426f;
    else if (u != U_METRES)
        *v = 0;
    m_CurrentUnit[item] = u;
}

void CNMEA2kData::vHandleSpeedFuncV(CNMEA2kData* p, U32 item, float* v) {
    const U32 u = p->u32GetUnitType(item);
    if (u == U_MPH)
        *v *= 0.6215040683746338f;
    else if (u == U_KNOTS)
        *v *= 0.53995680809021f;
    else if (u != U_KPH)
        *v = 0;
    // Recorded like the other quantities: the data view takes a new unit
    // text when it sees the unit change, whichever view was on screen when
    // the user changed it.
    m_CurrentUnit[item] = u;
}

void CNMEA2kData::vHandleDistanceFuncV(CNMEA2kData* p, U32 item, float* v) {
    if (item >= N2K_ITEM_COUNT) return;
    const U32 u = p->u32GetUnitType(item);
    m_CurrentUnit[item] = u;
    const bool underFoot = static_cast<double>(*v) * 3.2808333290409095 < 1;
    switch (u) {
    case U_KM:
        if (*v < 1) {
            *v *= 1000;
            m_CurrentUnit[item] = U_METRES;
        }
        break;
    case U_NAUT_MILES_M:
        if (*v < 1) {
            *v *= 1000;
            m_CurrentUnit[item] = U_METRES;
        } else {
            *v *= 0.5389999747276306f;
        }
        break;
    case U_NAUT_MILES_FT:
    case U_STAT_MILES:
        if (underFoot) {
            *v *= 3280.833251953125f;
            m_CurrentUnit[item] = U_FEET;
        } else {
            *v *= u == U_STAT_MILES ? 0.6209999918937683f : 0.5389999747276306f;
        }
        break;
    default:
        *v = 0;
        break;
    }
}

void CNMEA2kData::vHandlePresureFuncV(CNMEA2kData* p, U32 item, float* v) {
    const U32 u = unit_or_item(kSUPN, p, item);
    const bool baro = item == DI_BAROMETRIC_PRESSURE;
    if (u == U_KPA) {
        m_CurrentUnit[item] = baro ? U_HECTOPASCALS : U_KPA;
        return;
    }
    *v = static_cast<float>(static_cast<double>(*v) * (baro ? 0.02953 : 0.145));
    m_CurrentUnit[item] = U_PSI;
}

void CNMEA2kData::vHandleVolumeFuncV(CNMEA2kData* p, U32 item, float* v) {
    const U32 u = unit_or_item(kSUFR, p, item);
    if (u == U_LITRES) {
        m_CurrentUnit[item] = U_LITRES;
    } else if (u == U_USGALLONS || u == U_UKGALLONS) {
        if (item == DI_TOTAL_FUEL_CAPACITY)
            *v *= 0.26420077681541443f;
        else if (is_fuel_economy(item))
            *v *= 2.3519999980926514f;
        else if (is_fuel_rate(item))
            *v *= 0.2639999985694885f;
        m_CurrentUnit[item] = U_USGALLONS;
    } else if (u == U_M3) {
        *v *= 0.001f;
    }
}

void CNMEA2kData::vHandleHeadingFuncV(CNMEA2kData*, U32 item, float* v) {
    U32 u = U_DEG_TRUE;
    if (!db_read_valid_u32(kSUHD, &u)) u = U_DEG_TRUE;
    if (u == U_DEG_MAGNETIC) {
        F32 var = 0;
        BOOLEAN valid = FALSE;
        if (!H_DATABASE_bFetchFloat(kIMGV, &var, &valid, nullptr)) var = 0;
        if (var >= -360 && var <= 360) *v -= var;
        // fmod, not repeated steps of 360: a huge value must not spin.
        float h = std::fmod(*v, 360.0f);
        if (h < 0) h += 360.0f;
        if (h > 359.9f) h = 0;
        *v = h;
    }
    m_CurrentUnit[item] = u;
}

void CNMEA2kData::vHandleTimeFuncV(CNMEA2kData* p, U32 item, float*) {
    if (item == DI_CURRENT_LOCAL_TIME || item == DI_UTC_TIME) {
        U32 t = 0;
        std::lock_guard<std::recursive_mutex> g(p->m_lock);
        if (CNMEA2kDataInfo* i = p->info(item))
            i->m_UnitType = db_read_valid_u32(kIDTM, &t) && t != 0 ? U_NONE : NUMBER_OF_UNIT_TYPES;
    }
    m_CurrentUnit[item] = p->u32GetUnitType(item);
}

void CNMEA2kData::vHandlePercentFuncV(CNMEA2kData*, U32, float* v) {
    *v = *v > 1 ? 100 : *v * 100;
}

void CNMEA2kData::vHandleDateFuncV(CNMEA2kData*, U32, float*) {}
void CNMEA2kData::vHandleLongTimeFuncV(CNMEA2kData*, U32, float*) {}

// ---------------------------------------------------------------------------
// Unit formatters.
// ---------------------------------------------------------------------------

void CNMEA2kData::vHandleTempFuncU(CNMEA2kData* p, U32 item, char* out) {
    const U32 u = p->u32GetUnitType(item);
    if (u == U_CELSIUS) put(out, lang::Degrees_C);
    if (u == U_FAHRENHEIT) put(out, lang::Degrees_F);
}

void CNMEA2kData::vHandleDepthFuncU(CNMEA2kData* p, U32 item, char* out) {
    const U32 u = p->u32GetUnitType(item);
    if (u == U_METRES) put(out, lang::m);
    if (u == U_FATHOMS) put(out, lang::Fathoms);
    if (u == U_FEET) put(out, lang::ft);
}

void CNMEA2kData::vHandleSpeedFuncU(CNMEA2kData* p, U32 item, char* out) {
    const U32 u = p->u32GetUnitType(item);
    if (u == U_KNOTS) put(out, lang::kts_LC);
    if (u == U_KPH) put(out, lang::kph_LC);
    if (u == U_MPH) put(out, lang::mph_LC);
}

void CNMEA2kData::vHandleDistanceFuncU(CNMEA2kData* p, U32 item, char* out) {
    U32 u = m_CurrentUnit[item];
    if (u != U_KM && u != U_NAUT_MILES_M && u != U_STAT_MILES && u != U_FEET && u != U_METRES &&
        u != U_NAUT_MILES_FT)
        u = p->u32GetUnitType(item);
    switch (u) {
    case U_KM:
        put(out, lang::km);
        break;
    case U_NAUT_MILES_M:
    case U_NAUT_MILES_FT:
        put(out, lang::nm);
        break;
    case U_STAT_MILES:
        put(out, lang::mi);
        break;
    case U_FEET:
        put(out, lang::ft);
        break;
    default:
        put(out, lang::m);
        break;
    }
}

void CNMEA2kData::vHandlePresureFuncU(CNMEA2kData* p, U32 item, char* out) {
    const U32 u = unit_or_item(kSUPN, p, item);
    const bool baro = item == DI_BAROMETRIC_PRESSURE;
    if (u == U_PSI || u == U_INCHESHG)
        put(out, baro ? lang::InHg : lang::PSI);
    else
        put(out, baro ? lang::Pressure_hPa : lang::Mid_kpa);
}

void CNMEA2kData::vHandleVolumeFuncU(CNMEA2kData* p, U32 item, char* out) {
    const U32 u = unit_or_item(kSUFR, p, item);
    const bool litres = u == U_LITRES || u == U_M3;
    if (!litres && u != U_USGALLONS && u != U_UKGALLONS) {
        out[0] = 0;
        return;
    }
    if (item == DI_TOTAL_FUEL_CAPACITY)
        put(out, litres ? lang::L : lang::Volume_Gallons);
    else if (is_fuel_economy(item))
        put(out, litres ? lang::Mid_kml : lang::Mid_mpg);
    else if (is_fuel_rate(item))
        put(out, litres ? lang::Mid_lhr : lang::Mid_galhr);
    else
        printf(" Other units\n");
}

void CNMEA2kData::vHandleHeadingFuncU(CNMEA2kData*, U32, char* out) {
    U32 u = U_DEG_TRUE;
    if (!db_read_valid_u32(kSUHD, &u)) u = U_DEG_TRUE;
    put(out, u == U_DEG_MAGNETIC ? lang::Mid_Degree_M : lang::Mid_Degree_T);
}

void CNMEA2kData::vHandleDateFuncU(CNMEA2kData*, U32, char* out) {
    U32 f = 0;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchU32(kSIDF, &f, &valid, nullptr)) return;
    if (f == 0) put(out, lang::mm_dd_yy);
    if (f == 1) put(out, lang::dd_mm_yy);
    if (f == 2) put(out, lang::yy_mm_dd);
}

void CNMEA2kData::vHandleTimeFuncU(CNMEA2kData* p, U32 item, char* out) {
    if (item != DI_CURRENT_LOCAL_TIME && item != DI_UTC_TIME) {
        const U32 u = p->u32GetUnitType(item);
        if (u == U_SECONDS) put(out, lang::Min_Sec);
        if (u == U_MINUTES) put(out, lang::Hour_Min);
        if (u == U_SECONDS || u == U_MINUTES) return;
    }
    if (item == DI_TRIP_ELAPSED_TIME) {
        put(out, lang::Trip_Time);
        return;
    }
    U32 idtm = 0;
    if (!db_read_valid_u32(kIDTM, &idtm) || idtm == 0) {
        put(out, lang::Mid_AM_PM);
        return;
    }
    S64 t = idtm;
    S32 zone = 0;
    BOOLEAN dst = FALSE, v1 = FALSE, v2 = FALSE;
    if (item != DI_UTC_TIME && H_DATABASE_bFetchS32(kSLTZ, &zone, &v1, nullptr) &&
        H_DATABASE_bFetchBoolean(kSDST, &dst, &v2, nullptr))
        t += 60 * static_cast<S64>(zone) + (dst ? 3600 : 0);
    t = ((t % 86400) + 86400) % 86400;
    U32 format = 0;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchU32(kSITF, &format, &valid, nullptr)) return;
    if (format == 3) std::snprintf(out, N2K_UNIT_TEXT, "%s", t <= 43199 ? "AM" : "PM");
    if (format == 4) put(out, lang::Mid_24_hr);
}
