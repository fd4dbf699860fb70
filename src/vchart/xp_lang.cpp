// The object texts' languages and tables, the texts of attribute values and
// text resources, the depth-unit conversions, the attribute search in a
// description, and the line helpers.
#include "vchart/ch2_tables.h"
#include "vchart/gp_util.h"
#include "vchart/xp_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Unit labels by unit-of-measure code (the degree sign is ISO 8859-1).
constexpr const char* kUnitLabels[13] = {"",   "'",  "m", "ft", "fms", "\xB0", "",
                                         "NM", "kt", "t", "s",  "mm",  "Hz"};

// Layer code of each object code (255: none).
struct LAYER_OF {
    UCHAR layer;
    UCHAR first, last;
};
constexpr LAYER_OF kLayers[] = {
    {8, 3, 3},       {8, 31, 32},     {8, 38, 38},     {8, 51, 51},     {8, 64, 64},
    {8, 139, 139},   {8, 142, 142},   {12, 1, 2},      {12, 137, 137},  {16, 201, 201},
    {20, 202, 202},  {24, 24, 26},    {24, 30, 30},    {28, 35, 35},    {32, 4, 4},
    {32, 17, 18},    {32, 108, 108},  {32, 125, 125},  {32, 151, 151},  {36, 41, 42},
    {36, 46, 46},    {40, 204, 204},  {44, 53, 53},    {48, 59, 61},    {48, 92, 92},
    {52, 20, 21},    {52, 203, 203},  {56, 70, 70},    {60, 29, 29},    {60, 74, 74},
    {60, 132, 133},  {64, 19, 19},    {64, 57, 57},    {64, 76, 76},    {64, 107, 107},
    {64, 128, 128},  {68, 78, 78},    {68, 91, 91},    {72, 206, 206},  {76, 81, 90},
    {76, 212, 212},  {80, 93, 93},    {84, 126, 126},  {84, 135, 135},  {84, 138, 138},
    {84, 158, 158},  {88, 5, 9},      {88, 11, 16},    {88, 40, 40},    {88, 56, 56},
    {88, 71, 73},    {88, 109, 112},  {88, 118, 118},  {88, 121, 121},  {88, 124, 124},
    {88, 143, 143},  {88, 205, 205},  {92, 96, 96},    {96, 97, 99},    {100, 102, 104},
    {104, 10, 10},   {104, 23, 23},   {104, 33, 33},   {104, 45, 45},   {104, 47, 47},
    {104, 50, 50},   {104, 54, 54},   {104, 58, 58},   {104, 63, 63},   {104, 65, 66},
    {104, 80, 80},   {104, 94, 94},   {104, 101, 101}, {104, 105, 105}, {108, 113, 113},
    {112, 75, 75},   {116, 120, 120}, {116, 207, 207}, {120, 208, 208}, {124, 154, 154},
    {128, 27, 28},   {128, 100, 100}, {128, 123, 123}, {128, 129, 130}, {128, 134, 134},
    {132, 209, 209}, {136, 131, 131}, {140, 136, 136}, {144, 37, 37},   {144, 144, 144},
    {144, 157, 157}, {148, 34, 34},   {148, 48, 49},   {148, 52, 52},   {148, 69, 69},
    {148, 95, 95},   {148, 106, 106}, {148, 115, 117}, {148, 119, 119}, {148, 140, 140},
    {148, 145, 150}, {148, 152, 152}, {148, 210, 210}, {152, 211, 211}, {156, 153, 153},
    {160, 36, 36},   {160, 55, 55},   {160, 67, 67},   {160, 77, 77},   {160, 79, 79},
    {160, 127, 127}, {164, 155, 155}, {168, 44, 44},   {168, 68, 68},   {172, 22, 22},
    {172, 39, 39},   {172, 43, 43},   {172, 62, 62},   {172, 114, 114}, {172, 122, 122},
    {172, 156, 156}, {176, 159, 159}, {176, 213, 213}, {180, 141, 141}, {184, 215, 215},
    {188, 214, 214},
};

// Depth-unit factors, kept as the single-precision constants they were.
constexpr double kMetresToFeet = 3.2808399200439453;
constexpr double kMetresToFathoms = 0.5470200181007385;
constexpr double kFeetToMetres = 0.30480000376701355;
constexpr double kFeetToFathoms = 0.16666999459266663;
constexpr double kFathomsToMetres = 1.8287999629974365;
constexpr double kFathomsToFeet = 6;

// Object codes whose names come from the other charts.
constexpr UINT16 kPortServices = 214;
constexpr UINT16 kPanoramicPhoto = 215;
// Identifiers up to this are built-in texts, not the card's.
constexpr ULONG kLastBuiltInId = 8;

const char* row_of(const char* const* table, SINT rows, SINT row) {
    if (table == nullptr || row < 1 || row > rows) return "";
    const char* t = table[row - 1];
    return t != nullptr ? t : "";
}

const XP_ATTRIBUTE_ENCODING* encoding_of(UINT16 code) {
    for (SINT i = 0; i < XP_ENCODING_ROWS - 1; ++i)
        if (xp_sglAttributeEncodingTable[i].usAttributeCode == code)
            return &xp_sglAttributeEncodingTable[i];
    return nullptr;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The entry's value when it holds a floating-point number, else 0.
double float_of(const XP_OBJ_DESCR& d, SINT e) {
    if (e < 0 || e >= std::min(d.iMaxLines, XP_MAX_ENTRIES)) return 0.0;
    const XP_OBJECT_VALUE& v = d.unObjValue[e];
    return v.ucAttributeType == CH2_ATTR_FLOAT ? v.unAttributeValue.fFloat : 0.0;
}

void copy_bounded(char* out, const char* in) {
    ut_strncpy(out, in, XP_TEXT_SIZE - 1);
}

} // namespace

XP_STATE& xp_state() {
    static thread_local XP_STATE s = [] {
        XP_STATE t{};
        const XP_LANGUAGE* l = xp_language(XP_ENGLISH);
        t.pWords = l->pWords;
        t.pLabels = l->pLabels;
        t.pTexts = l->pTexts;
        t.pBuilders = l->pBuilders;
        t.iDepthUnit = XP_METRES;
        return t;
    }();
    return s;
}

void xp_append(char* pDst, const char* pSrc) {
    const SINT used = static_cast<SINT>(strnlen(pDst, XP_TEXT_SIZE - 1));
    ut_strncat(pDst + used, pSrc, XP_TEXT_SIZE - 1 - used);
}

void xp_number_text(DOUBLE v, const char* pFormat, char* pOut) {
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15) {
        char digits[32];
        std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(v));
        copy_bounded(pOut, digits);
        return;
    }
    // Card values are 32-bit numbers over a divisor: a few digits; the
    // buffer still holds the widest a double can print.
    char wide[400];
    if (std::fabs(v) >= 1e300) v = 0;
    ut_sprintf(wide, pFormat, v);
    copy_bounded(pOut, wide);
}

// ------------------------------------------------------ language, tables

ERRORCODE xp_Init(SINT iLanguage, const RESOURCECONTEXT2* pResource,
                  const RESOURCECONTEXT2* pPsgResource, const RESOURCECONTEXT2* pPanphoResource,
                  SINT iDepthUnit) {
    XP_STATE& s = xp_state();
    s.pResource = pResource;
    s.pPsgResource = pPsgResource;
    s.pPanphoResource = pPanphoResource;
    s.iDepthUnit = iDepthUnit;
    return xp_SetLanguage(iLanguage);
}

ERRORCODE xp_SetLanguage(SINT iLanguage) {
    XP_STATE& s = xp_state();
    const XP_LANGUAGE* l = xp_language(iLanguage);
    s.pWords = l->pWords;
    s.pLabels = l->pLabels;
    s.pTexts = l->pTexts;
    s.pBuilders = l->pBuilders;
    return GP_OK;
}

ERRORCODE xp_SetLngTable(const char* const* pTable) {
    xp_state().pWords = pTable;
    return GP_OK;
}

ERRORCODE xp_SetLngAttributeTable(const char* const* pTable) {
    xp_state().pLabels = pTable;
    return GP_OK;
}

ERRORCODE xp_SetLngSystemTextResourcesTable(const char* const* pTable) {
    xp_state().pTexts = pTable;
    return GP_OK;
}

const char* xp_GetLangString(SINT iRow) {
    return row_of(xp_state().pWords, XP_WORD_ROWS, iRow);
}

const char* xp_GetLangAttributeString(SINT iRow) {
    return row_of(xp_state().pLabels, XP_LABEL_ROWS, iRow);
}

const char* xp_GetLangSystemTextResourcesString(SINT iRow) {
    return row_of(xp_state().pTexts, XP_TEXT_ROWS, iRow);
}

const char* xp_GetLangSystemTextResourcesTerminatedString(SINT iRow) {
    return xp_GetLangSystemTextResourcesString(iRow);
}

const char* xp_GetsPlUnitLabel(SINT iIndex) {
    return iIndex >= 0 && iIndex < 13 ? kUnitLabels[iIndex] : "";
}

XP_PHRASE_CONSTR xp_PhraseConstr(SINT n) {
    const XP_PHRASE_CONSTR* b = xp_state().pBuilders;
    return b != nullptr && n >= 0 && n < XP_PHRASE_BUILDERS ? b[n] : nullptr;
}

// --------------------------------------------------------------- texts

const char* xp_ch2_GetResourceTextSystem(SINT iEntry) {
    if (iEntry < 0 || iEntry >= XP_MAP_ENTRIES) return "";
    return xp_GetLangSystemTextResourcesString(xp_SystemTextResourcesLL[iEntry]);
}

const char* xp_ch2_GetS57CodeTextShortDescription(UINT16 usCode) {
    if (usCode < 160) return xp_ch2_GetResourceTextSystem(1332 + 2 * usCode);
    if (usCode >= 200 && usCode <= 216) return xp_ch2_GetResourceTextSystem(1252 + 2 * usCode);
    return xp_ch2_GetResourceTextSystem(XP_ENTRY_UNKNOWN_CODE);
}

const char* xp_ch2_GetS57CodeTextDetailedDescription(UINT16 usCode) {
    if (usCode < 160) return xp_ch2_GetResourceTextSystem(1333 + 2 * usCode);
    if (usCode >= 200 && usCode <= 216) return xp_ch2_GetResourceTextSystem(1253 + 2 * usCode);
    return xp_ch2_GetResourceTextSystem(XP_ENTRY_UNKNOWN_CODE);
}

const char* xp_ch2_GetAttributeEnumText(UINT16 usAttributeCode, UINT16 usValue) {
    const XP_ATTRIBUTE_ENCODING* e = encoding_of(usAttributeCode);
    if (e == nullptr || e->usFirstTextOrDivisor == 0) return nullptr;
    if (e->cStorageType != 'L' && e->cStorageType != 'E') return nullptr;
    if (usValue == 254) return xp_GetLangSystemTextResourcesString(XP_ROW_NOT_AVAILABLE);
    if (usValue == 255) return xp_GetLangSystemTextResourcesString(XP_ROW_UNKNOWN);
    if (usValue == 0) return nullptr;
    // A value past the attribute's own texts would read the next
    // attribute's, or past the map.
    if (usValue > e->usTextRun) return xp_ch2_GetResourceTextSystem(XP_ENTRY_UNKNOWN_CODE);
    return xp_ch2_GetResourceTextSystem(e->usFirstTextOrDivisor + usValue - 1);
}

const char* xp_GetExtendS57AttributeEncodingText(UINT16 usAttributeCode) {
    // Entry c of the label index is row c + 1 for codes 0-227, none above.
    if (usAttributeCode > 227) return "";
    return xp_GetLangAttributeString(usAttributeCode + 1);
}

ERRORCODE xp_ch2_GetResourceText(ULONG ulId, const RESOURCECONTEXT2* pResource, UCHAR* pBuffer,
                                 UINT16* pusLength) {
    if (ulId > kLastBuiltInId) {
        // No chart of that kind loaded: nothing to read.
        if (pResource == nullptr || ulId > 0xFFFF) {
            *pusLength = 0;
            return CH2_WARN_TEXT_NOT_FOUND;
        }
        return ch2_GetResourceText(static_cast<UINT16>(ulId), pResource, pBuffer, pusLength);
    }
    const char* t = xp_ch2_GetResourceTextSystem(static_cast<SINT>(ulId));
    const UINT16 length = static_cast<UINT16>(std::min<size_t>(std::strlen(t), 0xFFFF));
    if (length <= *pusLength) *pusLength = length;
    const UINT16 n = std::min(length, *pusLength);
    std::memcpy(pBuffer, t, n);
    pBuffer[n] = 0;
    return CH2_WARN_TEXT_ID;
}

void xp_GetResourceText(UINT16 usObjectCode, ULONG ulId, char* pBuffer) {
    pBuffer[0] = 0;
    const XP_STATE& s = xp_state();
    const RESOURCECONTEXT2* r = usObjectCode == kPortServices     ? s.pPsgResource
                                : usObjectCode == kPanoramicPhoto ? s.pPanphoResource
                                                                  : s.pResource;
    UINT16 length = XP_TEXT_SIZE - 1;
    UCHAR* b = reinterpret_cast<UCHAR*>(pBuffer);
    if (xp_ch2_GetResourceText(ulId, r, b, &length) == GP_OK)
        pBuffer[std::min<UINT16>(length, XP_TEXT_SIZE - 1)] = 0;
}

// A stored text attribute as it was stored, never more than its room.
static void stored_text(const XP_ATTRIB_VALUE& v, char* pBuffer) {
    const SINT n = std::clamp(v.sString.iNoOfCharsInString, 0, XP_STRING_ROOM - 1);
    const SINT stored = static_cast<SINT>(strnlen(v.sString.cString, XP_STRING_ROOM - 1));
    ut_strncpy(pBuffer, v.sString.cString, std::min(n, stored));
}

void xp_getstring_from_attrib_value(UINT16 usObjectCode, UINT16 usAttributeCode,
                                    const XP_OBJECT_VALUE* pValue, char* pBuffer) {
    const XP_ATTRIB_VALUE& v = pValue->unAttributeValue;
    const char* text = nullptr;
    char number[XP_TEXT_SIZE];
    switch (pValue->ucAttributeType) {
    case CH2_ATTR_ENUM:
        text = xp_ch2_GetAttributeEnumText(usAttributeCode, v.ucEnum);
        copy_bounded(pBuffer, text != nullptr ? text : "");
        break;
    case CH2_ATTR_LIST:
        text = v.sList.iNoInList > 0
                   ? xp_ch2_GetAttributeEnumText(usAttributeCode, v.sList.ucAttributeListValue[0])
                   : nullptr;
        copy_bounded(pBuffer, text != nullptr ? text : "");
        break;
    case CH2_ATTR_FLOAT:
        xp_number_text(v.fFloat, "% 4.2f", pBuffer);
        break;
    case CH2_ATTR_SIGNED:
        std::snprintf(number, sizeof number, "%d", v.slSignedInteger);
        copy_bounded(pBuffer, number);
        break;
    case CH2_ATTR_UNSIGNED:
        std::snprintf(number, sizeof number, "%u", v.ulUnsignedInteger);
        copy_bounded(pBuffer, number);
        break;
    case CH2_ATTR_STRING:
        stored_text(v, pBuffer);
        break;
    case CH2_ATTR_TEXT:
        xp_GetResourceText(usObjectCode, v.ulUnsignedInteger, pBuffer);
        break;
    default:
        break;
    }
    if (usObjectCode != kPortServices) xp_MakeStringLowerCase(pBuffer);
}

// -------------------------------------------------------- values, search

DOUBLE xp_ConvertMetertoFeet(DOUBLE v) {
    return v * kMetresToFeet;
}
DOUBLE xp_ConvertMetertoFathoms(DOUBLE v) {
    return v * kMetresToFathoms;
}
DOUBLE xp_ConvertFeetToMeter(DOUBLE v) {
    return v * kFeetToMetres;
}
DOUBLE xp_ConvertFeetToFathoms(DOUBLE v) {
    return v * kFeetToFathoms;
}
DOUBLE xp_ConvertFathomsToMeters(DOUBLE v) {
    return v * kFathomsToMetres;
}
DOUBLE xp_ConvertFathomsToFeet(DOUBLE v) {
    return v * kFathomsToFeet;
}

ERRORCODE xp_ConvertUnits(const XP_OBJ_DESCR* pDescr, SINT iEntry, char* pValue, char* pUnit) {
    double v = float_of(*pDescr, iEntry);
    const bool inside = iEntry >= 0 && iEntry < std::min(pDescr->iMaxLines, XP_MAX_ENTRIES);
    const SINT stored = inside ? pDescr->ucObjType[iEntry] >> 4 : 0;
    const SINT target = xp_state().iDepthUnit;
    const char* label = xp_GetsPlUnitLabel(stored);
    if (stored >= CH2_UNIT_METRES && stored <= CH2_UNIT_FATHOMS) {
        using CONVERT = DOUBLE (*)(DOUBLE);
        // [stored unit - metres][target - metres]
        static constexpr CONVERT kTo[3][3] = {
            {nullptr, xp_ConvertMetertoFeet, xp_ConvertMetertoFathoms},
            {xp_ConvertFeetToMeter, nullptr, xp_ConvertFeetToFathoms},
            {xp_ConvertFathomsToMeters, xp_ConvertFathomsToFeet, nullptr},
        };
        if (target >= XP_METRES && target <= XP_FATHOMS) {
            const CONVERT c = kTo[stored - CH2_UNIT_METRES][target - XP_METRES];
            if (c != nullptr) v = c(v);
            label = xp_GetsPlUnitLabel(target + 1);
        } else {
            v = 0;
            label = "";
        }
    }
    xp_number_text(v, "% 4.2f", pValue);
    copy_bounded(pUnit, label);
    return GP_OK;
}

void xp_search_attrib_code(UINT16 usObjectCode, UINT16 usAttributeCode, const XP_OBJ_DESCR* pDescr,
                           SINT* piEntry, SINT* piFound) {
    const XP_OBJ_DESCR& d = *pDescr;
    const SINT n = std::clamp(d.iMaxLines, 0, XP_MAX_ENTRIES);
    *piFound = 0;
    if (n == 0) {
        *piEntry = -1;
        return;
    }
    // The object's own entry: an attribute entry that shares the code is
    // not the object.
    SINT i = 0;
    while (i < n && !(d.uiObjCode[i] == usObjectCode && (d.ucObjType[i] & 0x0F) == XP_KIND_OBJECT))
        ++i;
    if (i == n) {
        *piEntry = n - 1;
        return;
    }
    SINT e = i;
    for (SINT k = i + 1; k < n && d.ucObjType[k] != XP_KIND_OBJECT; ++k) {
        e = k;
        if (d.uiObjCode[k] == usAttributeCode) {
            *piFound = 1;
            *piEntry = k;
            return;
        }
    }
    *piEntry = e;
}

void xp_get_light_attrib_values(SINT* piCharFound, UCHAR* pucChar, SINT* piColourFound,
                                XP_OBJECT_VALUE* pColour, SINT* piPeriodFound, DOUBLE* pdPeriod,
                                SINT* piRangeFound, DOUBLE* pdRange, const XP_OBJ_DESCR* pDescr) {
    constexpr UINT16 kLight = 71;
    SINT e = 0;
    xp_search_attrib_code(kLight, 101, pDescr, &e, piCharFound);
    if (*piCharFound) *pucChar = pDescr->unObjValue[e].unAttributeValue.ucEnum;
    xp_search_attrib_code(kLight, 72, pDescr, &e, piColourFound);
    if (*piColourFound) *pColour = pDescr->unObjValue[e];
    xp_search_attrib_code(kLight, 128, pDescr, &e, piPeriodFound);
    if (*piPeriodFound) *pdPeriod = float_of(*pDescr, e);
    xp_search_attrib_code(kLight, 142, pDescr, &e, piRangeFound);
    if (*piRangeFound) *pdRange = float_of(*pDescr, e);
}

UCHAR xp_GetLayerCodeFromS57Code(UINT16 usCode) {
    for (const LAYER_OF& l : kLayers)
        if (usCode >= l.first && usCode <= l.last) return l.layer;
    return 255;
}

// ----------------------------------------------------------- formatting

ERRORCODE xp_FormatTextString(char* pText) {
    if (pText[0] >= 'a' && pText[0] <= 'z') pText[0] = static_cast<char>(pText[0] - 'a' + 'A');
    return GP_OK;
}

ERRORCODE xp_MakeStringLowerCase(char* pText) {
    pText[0] = lower(pText[0]);
    return GP_OK;
}

void xp_FormatLineString(const char* pLabel, const char* pValue, SINT iIndent, char* pLine,
                         SINT iWidth) {
    const SINT value = ut_strlen(pValue);
    const SINT indent = std::max(iIndent, 0);
    if (indent + value + 3 >= iWidth) {
        pLine[0] = 0;
        return;
    }
    std::memset(pLine, ' ', static_cast<size_t>(indent));
    if (pLabel != nullptr) {
        pLine[indent] = ' ';
        pLine[indent + 1] = 0;
        ut_strncat(pLine, pLabel, iWidth - 1 - (indent + 1));
        ut_strncat(pLine, ": ", iWidth - 1 - ut_strlen(pLine));
    }
    const SINT used = ut_strlen(pLine);
    ut_strncat(pLine, pValue, std::min(value, iWidth - 1 - used));
}

ERRORCODE xp_GetDetailedLanguageStrings(const XP_OBJ_DESCR* pDescr, SINT iEntry, SINT iListElement,
                                        char* pLine) {
    const XP_OBJ_DESCR& d = *pDescr;
    pLine[0] = 0;
    if (iEntry < 0 || iEntry >= std::min(d.iMaxLines, XP_MAX_ENTRIES)) return GP_OK;
    const UINT16 code = d.uiObjCode[iEntry];
    const UINT16 object = d.uiObjCode[0];
    char value[XP_TEXT_SIZE] = {};
    if ((d.ucObjType[iEntry] & 0x0F) == XP_KIND_OBJECT) {
        std::memset(pLine, 0, XP_TEXT_SIZE);
        xp_FormatLineString(nullptr, xp_ch2_GetS57CodeTextShortDescription(code), 0, pLine,
                            XP_TEXT_SIZE);
        return GP_OK;
    }
    const XP_OBJECT_VALUE& v = d.unObjValue[iEntry];
    const char* fixed = nullptr;
    switch (ch2_GetAttributeStorageType(code)) {
    case 'A':
    case 'S':
        stored_text(v.unAttributeValue, value);
        break;
    case 'B':
    case 'T':
        xp_GetResourceText(object, v.unAttributeValue.ulUnsignedInteger, value);
        break;
    case 'G':
        fixed = xp_GetLangSystemTextResourcesString(XP_ROW_UNKNOWN);
        break;
    case 'H':
    case 'J':
    case 'K':
    case 'M': {
        char unit[XP_TEXT_SIZE];
        xp_ConvertUnits(&d, iEntry, value, unit);
        xp_append(value, " ");
        xp_append(value, unit);
        break;
    }
    case 'I':
    case 'N':
    case 'O':
    case 'P':
        std::snprintf(value, sizeof value, "%d", v.unAttributeValue.slSignedInteger);
        break;
    case 'E':
        fixed = xp_ch2_GetAttributeEnumText(code, v.unAttributeValue.ucEnum);
        break;
    case 'L': {
        const SINT n = std::clamp(v.unAttributeValue.sList.iNoInList, 0, XP_LIST_ROOM);
        fixed = iListElement >= 0 && iListElement < n
                    ? xp_ch2_GetAttributeEnumText(
                          code, v.unAttributeValue.sList.ucAttributeListValue[iListElement])
                    : nullptr;
        break;
    }
    default:
        break;
    }
    if (fixed != nullptr) copy_bounded(value, fixed);
    const bool missing = value[0] == 0 && fixed == nullptr;
    if (missing) copy_bounded(value, xp_GetLangSystemTextResourcesString(XP_ROW_NOT_AVAILABLE));
    std::memset(pLine, 0, XP_TEXT_SIZE);
    // A port-services guide's lines are values alone, at the same indent.
    const char* label =
        object == kPortServices ? nullptr : xp_GetExtendS57AttributeEncodingText(code);
    xp_FormatLineString(label, value, 1, pLine, XP_TEXT_SIZE);
    return GP_OK;
}

const XP_LANGUAGE* xp_language(SINT iLanguage) {
    // The labels and built-in texts of every language are the English ones
    // for now; the word tables and builders are each language's own.
    static const XP_LANGUAGE kLanguages[5] = {
        {xp_EnglishTable, xp_EnglishAttributeTable, xp_EnglishSystemTextResourcesTable,
         Eng_PhraseConstr},
        {xp_FrenchTable, xp_EnglishAttributeTable, xp_EnglishSystemTextResourcesTable,
         Fre_PhraseConstr},
        {xp_SpanishTable, xp_EnglishAttributeTable, xp_EnglishSystemTextResourcesTable,
         Spa_PhraseConstr},
        {xp_GermanTable, xp_EnglishAttributeTable, xp_EnglishSystemTextResourcesTable,
         Ger_PhraseConstr},
        {xp_ItalianTable, xp_EnglishAttributeTable, xp_EnglishSystemTextResourcesTable,
         Ita_PhraseConstr},
    };
    return &kLanguages[iLanguage >= XP_FRENCH && iLanguage <= XP_ITALIAN ? iLanguage : XP_ENGLISH];
}
