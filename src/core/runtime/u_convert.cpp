// Unit conversion. The factors are the unit's own single-precision
// constants: stored values and peers depend on them, so the inexact ones
// (knots, statute miles, fathoms) stay as they are.
#include "core/runtime/u_convert.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/model_features.h"

#include <initializer_list>

namespace {

struct CONVERT_FACTOR {
    float fMultiplier;
    float fOffset;
};

CONVERT_FACTOR s_ConvertFactors[NUMBER_OF_UNIT_TYPES];
UNIT_TYPE s_InternalUnits[NUMBER_OF_DATA_TYPES];

// A label that reads the same in all 22 languages (English until the
// translations exist).
#define KORVID_TEXT22(s)                                                                           \
    { s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s }

// The degree mark is 0xBA in the program's character table.
const char* const sm[] = KORVID_TEXT22("sm");
const char* const km[] = KORVID_TEXT22("km");
const char* const kts_LC[] = KORVID_TEXT22("kts");
const char* const mph_LC[] = KORVID_TEXT22("mph");
const char* const kph_LC[] = KORVID_TEXT22("kph");
const char* const m[] = KORVID_TEXT22("m");
const char* const ft[] = KORVID_TEXT22("ft");
const char* const fthm[] = KORVID_TEXT22("fthm");
const char* const seconds[] = KORVID_TEXT22("seconds");
const char* const InHg[] = KORVID_TEXT22("In.Hg");
const char* const mmHg[] = KORVID_TEXT22("mmHg");
const char* const mb[] = KORVID_TEXT22("mb");
const char* const Pressure_hPa[] = KORVID_TEXT22("hPa");
const char* const Volume_Gallons[] = KORVID_TEXT22("U.S. Gallons");
const char* const Volume_Liters[] = KORVID_TEXT22("Liters");
const char* const V[] = KORVID_TEXT22("V");
const char* const Degrees_C[] = KORVID_TEXT22("\xBA"
                                              "C");
const char* const Degrees_F[] = KORVID_TEXT22("\xBA"
                                              "F");
const char* const Degrees_T[] = KORVID_TEXT22("\xBA"
                                              "t");
const char* const Degrees_M[] = KORVID_TEXT22("\xBA"
                                              "m");
const char* const nm[] = KORVID_TEXT22("nm");
const char* const Degrees[] = KORVID_TEXT22("\xBA");
const char* const PSI[] = KORVID_TEXT22("PSI");
const char* const Mid_kpa[] = KORVID_TEXT22("kpa");

// Label of each unit; NULL: an empty text; U_MINUTES has none (fatal).
const char* const* const kLabels[NUMBER_OF_UNIT_TYPES] = {
    nullptr,        // U_NONE
    nullptr,        // U_MPS
    sm,             // U_STAT_MILES
    nullptr,        // U_NAUT_MILES
    km,             // U_KM
    kts_LC,         // U_KNOTS
    mph_LC,         // U_MPH
    kph_LC,         // U_KPH
    nullptr,        // U_LATLON
    nullptr,        // U_INCH
    m,              // U_METRES
    ft,             // U_FEET
    fthm,           // U_FATHOMS
    seconds,        // U_SECONDS
    nullptr,        // U_MINUTES (fatal, below)
    InHg,           // U_INCHESHG
    mmHg,           // U_MMHG
    mb,             // U_MILLIBAR
    Pressure_hPa,   // U_HECTOPASCALS
    Volume_Gallons, // U_USGALLONS
    Volume_Gallons, // U_UKGALLONS
    Volume_Liters,  // U_LITRES
    nullptr,        // U_M3
    nullptr,        // U_PPMO2
    nullptr,        // U_MOLPERM3
    V,              // U_VOLTS
    nullptr,        // U_AMPERES
    nullptr,        // U_MILLIAMPERES
    Degrees_C,      // U_CELSIUS
    Degrees_F,      // U_FAHRENHEIT
    Degrees_T,      // U_DEG_TRUE
    Degrees_M,      // U_DEG_MAGNETIC
    nm,             // U_NAUT_MILES_FT
    nm,             // U_NAUT_MILES_M
    Degrees,        // U_DEG_GEOMETRIC
    PSI,            // U_PSI
    Mid_kpa,        // U_KPA
};

struct CurrentUnitKey {
    DATA_TYPE type;
    FOURCHARID key;
};
constexpr CurrentUnitKey kCurrentUnitKeys[] = {
    {D_TEMPERATURE, FCID("SUTE")}, {D_TEMPERATURE_OFFSET, FCID("SUTE")},
    {D_SPEED, FCID("SUSP")},       {D_DISTANCE, FCID("SUDS")},
    {D_HEADING, FCID("SUHD")},     {D_DEPTH, FCID("YUDP")},
    {D_PRESSURE, FCID("SUPR")},    {D_ALTITUDE, FCID("SUAT")},
};

UNIT_TYPE internal_unit(DATA_TYPE t) {
    return t < NUMBER_OF_DATA_TYPES ? s_InternalUnits[t] : U_NONE;
}

CONVERT_FACTOR factor(UNIT_TYPE u) {
    return u < NUMBER_OF_UNIT_TYPES ? s_ConvertFactors[u] : CONVERT_FACTOR{0.0f, 0.0f};
}

} // namespace

void U_CONVERT_vInitialiseConversionUtility(void) {
    for (CONVERT_FACTOR& f : s_ConvertFactors)
        f = {0.0f, 0.0f};
    for (UNIT_TYPE u : {U_NONE, U_MPS, U_METRES, U_MILLIBAR, U_HECTOPASCALS, U_M3, U_VOLTS,
                        U_AMPERES, U_CELSIUS, U_DEG_TRUE, U_DEG_GEOMETRIC})
        s_ConvertFactors[u] = {1.0f, 0.0f};
    s_ConvertFactors[U_STAT_MILES] = {1609.3472f, 0.0f};
    s_ConvertFactors[U_NAUT_MILES] = {1852.0f, 0.0f};
    s_ConvertFactors[U_NAUT_MILES_FT] = {1852.0f, 0.0f};
    s_ConvertFactors[U_NAUT_MILES_M] = {1852.0f, 0.0f};
    s_ConvertFactors[U_KM] = {1000.0f, 0.0f};
    s_ConvertFactors[U_KNOTS] = {0.5144456f, 0.0f};
    s_ConvertFactors[U_MPH] = {0.44704f, 0.0f};
    s_ConvertFactors[U_KPH] = {1.0f / 3.6f, 0.0f};
    s_ConvertFactors[U_FEET] = {0.3048f, 0.0f};
    s_ConvertFactors[U_FATHOMS] = {1.8288036f, 0.0f};
    s_ConvertFactors[U_INCHESHG] = {33.8639f, 0.0f};
    s_ConvertFactors[U_MMHG] = {1.33322f, 0.0f};
    s_ConvertFactors[U_USGALLONS] = {0.0037854118f, 0.0f};
    s_ConvertFactors[U_UKGALLONS] = {0.004546092f, 0.0f};
    s_ConvertFactors[U_LITRES] = {0.001f, 0.0f};
    s_ConvertFactors[U_MILLIAMPERES] = {0.001f, 0.0f};
    s_ConvertFactors[U_FAHRENHEIT] = {5.0f / 9.0f, -160.0f / 9.0f};
    s_ConvertFactors[U_PSI] = {68.94757f, 0.0f};
    s_ConvertFactors[U_KPA] = {10.0f, 0.0f};

    for (UNIT_TYPE& u : s_InternalUnits)
        u = U_NONE;
    s_InternalUnits[D_TEMPERATURE] = U_CELSIUS;
    s_InternalUnits[D_SPEED] = U_MPS;
    s_InternalUnits[D_DISTANCE] = U_METRES;
    s_InternalUnits[D_DEPTH] = U_METRES;
    s_InternalUnits[D_ALTITUDE] = U_METRES;
    s_InternalUnits[D_HEADING] = U_DEG_TRUE;
    s_InternalUnits[D_PRESSURE] = U_HECTOPASCALS;
    s_InternalUnits[D_VOLUME] = U_M3;
    s_InternalUnits[D_VOLTAGE] = U_VOLTS;
    s_InternalUnits[D_CURRENT] = U_AMPERES;
    s_InternalUnits[D_ELEVATION_ANGLE] = U_DEG_GEOMETRIC;
}

double dGenericConvert(double dValue, UNIT_TYPE From, UNIT_TYPE To) {
    const CONVERT_FACTOR f = factor(From), t = factor(To);
    return (dValue * static_cast<double>(f.fMultiplier) + static_cast<double>(f.fOffset) -
            static_cast<double>(t.fOffset)) /
           static_cast<double>(t.fMultiplier);
}

double dConvertToInternal(double dValue, DATA_TYPE DataType, UNIT_TYPE FromUnits) {
    const UNIT_TYPE in = internal_unit(DataType);
    return FromUnits == in ? dValue : dGenericConvert(dValue, FromUnits, in);
}

double dConvertFromInternal(double dValue, DATA_TYPE DataType, UNIT_TYPE ToUnits) {
    const UNIT_TYPE in = internal_unit(DataType);
    return ToUnits == in ? dValue : dGenericConvert(dValue, in, ToUnits);
}

UNIT_TYPE H_DATABASE_CurrentUnits(DATA_TYPE DataType) {
    for (const CurrentUnitKey& k : kCurrentUnitKeys) {
        if (k.type != DataType) continue;
        U32 u = 0;
        if (!H_DATABASE_bFetchU32(k.key, &u, nullptr, nullptr)) return U_NONE;
        return static_cast<UNIT_TYPE>(u);
    }
    return U_NONE;
}

void H_DATABASE_vCheckForValidUnits(FOURCHARID FourCharId, const UNIT_TYPE* pValidUnits,
                                    U8 u8NumValidUnitTypes, UNIT_TYPE defaultUnits) {
    if (!MODEL_bDomesticModel()) return;
    U32 stored = 0;
    if (!H_DATABASE_bFetchU32(FourCharId, &stored, nullptr, nullptr)) stored = 0;
    for (U8 i = 0; i < u8NumValidUnitTypes; ++i)
        if (pValidUnits && pValidUnits[i] == stored) return;
    H_DATABASE_bUpdateValueU32(FourCharId, defaultUnits, P_NORMAL);
}

const char* H_DATABASE_pcUnitsString(UNIT_TYPE UnitType, U32 u32Lang) {
    if (UnitType == U_MINUTES || UnitType >= NUMBER_OF_UNIT_TYPES) {
        ERROR_error(__FILE_NAME__, __LINE__, "Unknown units");
        U_RESET_vReset(FALSE, FALSE);
    }
    const char* const* table = kLabels[UnitType];
    if (!table) return "";
    return table[u32Lang < NUMBER_OF_LANGUAGES ? u32Lang : 0];
}

int U_LANG_nCurrentLanguage(void) {
    U32 lang = 0;
    BOOLEAN ok = FALSE;
    if (!H_DATABASE_bFetchU32(FCID("SLNG"), &lang, &ok, nullptr) || !ok ||
        lang >= NUMBER_OF_LANGUAGES)
        return 0;
    return static_cast<int>(lang);
}
