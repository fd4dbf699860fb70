// The object texts: chart objects found near a position (the nearest-object
// search) turned into sentences in English, French, Spanish, German or
// Italian, such as a lateral buoy with its colours, shape and name "having"
// its light, then its topmark. Texts are ISO 8859-1 and at most 1023
// characters a line.
//
// The module's state (the current language's tables, the text resources of
// the chart and of the port-services and photo charts, the depth unit and
// the loader's open group) is per task: the chart-information and
// navigation tasks build texts at once, each after its own xp_Init. Until a
// task's first xp_Init its texts are English with no card resources.
#pragma once

#include "core/runtime/types.h"
#include "vchart/Gp2Chart.h"

// Result of a full object description.
constexpr ERRORCODE XP_WARN_DESCRIPTION_FULL = 0x10040002u;

// Languages of xp_Init (any other value is English).
enum { XP_ENGLISH = 0, XP_FRENCH = 1, XP_SPANISH = 2, XP_GERMAN = 3, XP_ITALIAN = 4 };
// Depth units of xp_Init.
enum { XP_METRES = 1, XP_FEET = 2, XP_FATHOMS = 3 };

// Rows of the tables (1-based lookups).
constexpr SINT XP_WORD_ROWS = 198;
constexpr SINT XP_LABEL_ROWS = 228;
constexpr SINT XP_TEXT_ROWS = 1512;
constexpr SINT XP_PHRASE_BUILDERS = 22;
// A text line and its buffers.
constexpr SINT XP_TEXT_SIZE = 1024;
// Entries of a description, descriptions of a list.
constexpr SINT XP_MAX_ENTRIES = 100;
constexpr SINT XP_MAX_DESCRIPTIONS = 100;
// Room of a stored text (14 characters and a terminator) and of a list.
constexpr SINT XP_STRING_ROOM = 15;
constexpr SINT XP_LIST_ROOM = 15;

// Kind of an entry: low four bits 0 object, 1 attribute; high four bits
// the unit of measure of a floating-point value.
typedef UCHAR XP_OBJECT_TYPE;
typedef UINT16 XP_OBJECT_CODE;
enum { XP_KIND_OBJECT = 0, XP_KIND_ATTRIBUTE = 1 };

typedef union {
    SLONG slSignedInteger;
    ULONG ulUnsignedInteger;
    DOUBLE fFloat;
    UCHAR ucEnum;
    struct {
        SINT iNoOfCharsInString; // characters kept, at most 14
        char cString[XP_STRING_ROOM];
    } sString;
    struct {
        SINT iNoInList; // at most 15
        UCHAR ucAttributeListValue[XP_LIST_ROOM];
    } sList;
} XP_ATTRIB_VALUE;

// ucAttributeType: the attribute reader's storage types (CH2_ATTR_...).
typedef struct {
    UCHAR ucAttributeType;
    XP_ATTRIB_VALUE unAttributeValue;
} XP_OBJECT_VALUE;

typedef struct {
    UCHAR isMaster;
    UCHAR ucNoofSlaves;
    UCHAR isLightPresent;
    UCHAR isFogSignalPresent;
    UCHAR isTopMarkPresent;
} XP_MASTER_RELATION_INFO;

// One object, or a master with its slaves: entry 0 the first object, its
// attributes behind it, then each slave's object entry and attributes.
typedef struct {
    SINT iMaxLines; // entries used
    UCHAR ucAbrChr[20];
    XP_OBJECT_TYPE ucObjType[XP_MAX_ENTRIES];
    XP_OBJECT_CODE uiObjCode[XP_MAX_ENTRIES];
    XP_OBJECT_VALUE unObjValue[XP_MAX_ENTRIES];
    XP_MASTER_RELATION_INFO sMasterRelationInfo;
} XP_OBJ_DESCR;

typedef struct {
    UCHAR ucS57Code;
    UCHAR ucFeatureType;
    POINT sPivotPos;
    const void* sBitmap;
    UCHAR ucObjStr[5];
} XP_GROUP_INFO;

typedef struct {
    UCHAR isValidGroup; // 0 once a group held a second light, topmark or fog signal
    UCHAR ucNoOfObjectsInGroup;
    XP_GROUP_INFO sGroupInfo[4];
} XP_POINT_LAYER_DATA;

typedef struct {
    SINT iMaxLines; // descriptions used
    SINT iMaxLength;
    UCHAR ucTextMode;
    BOOL bShowInvalidValue;
    XP_OBJ_DESCR sObjDescr[XP_MAX_DESCRIPTIONS];
    XP_POINT_LAYER_DATA sPointLayerData[XP_MAX_DESCRIPTIONS];
} XP_OBJSLIST_INFO;

// The caller's: the feature the search returned last, the search, the
// attribute reader's buffer and the list.
typedef struct {
    FEATURECONTEXT2 sFeatureCtx;
    SEARCHCONTEXT2 sSearchCtx;
    ATTRIBUTEINFO2 sAttributeInfo;
    XP_OBJSLIST_INFO sObjsInfo;
} XP_OBJSLIST_CONTEXT;

typedef void (*XP_PHRASE_CONSTR)(const XP_OBJ_DESCR* pDescr, char* pText);

// ------------------------------------------------------- language, tables

// Stores the contexts (any may be null) and the depth unit, then selects
// the language. Always GP_OK.
ERRORCODE xp_Init(SINT iLanguage, const RESOURCECONTEXT2* pResource,
                  const RESOURCECONTEXT2* pPsgResource, const RESOURCECONTEXT2* pPanphoResource,
                  SINT iDepthUnit);
ERRORCODE xp_SetLanguage(SINT iLanguage);
ERRORCODE xp_SetLngTable(const char* const* pTable);
ERRORCODE xp_SetLngAttributeTable(const char* const* pTable);
ERRORCODE xp_SetLngSystemTextResourcesTable(const char* const* pTable);
// Rows from 1; a row outside the table gives "".
const char* xp_GetLangString(SINT iRow);
const char* xp_GetLangAttributeString(SINT iRow);
const char* xp_GetLangSystemTextResourcesString(SINT iRow);
const char* xp_GetLangSystemTextResourcesTerminatedString(SINT iRow);
const char* xp_GetsPlUnitLabel(SINT iIndex);
// The phrase builder n (0-21) of the current language.
XP_PHRASE_CONSTR xp_PhraseConstr(SINT n);

// --------------------------------------------------------------- texts

const char* xp_ch2_GetResourceTextSystem(SINT iEntry);
// "Unknown code" for codes without a short name (160-199, above 216).
const char* xp_ch2_GetS57CodeTextShortDescription(UINT16 usCode);
const char* xp_ch2_GetS57CodeTextDetailedDescription(UINT16 usCode);
// Null for value 0 or an attribute without value texts; "Unknown code" for
// a value past the attribute's own texts.
const char* xp_ch2_GetAttributeEnumText(UINT16 usAttributeCode, UINT16 usValue);
const char* xp_GetExtendS57AttributeEncodingText(UINT16 usAttributeCode);
ERRORCODE xp_ch2_GetResourceText(ULONG ulId, const RESOURCECONTEXT2* pResource, UCHAR* pBuffer,
                                 UINT16* pusLength);
// pBuffer: XP_TEXT_SIZE bytes.
void xp_GetResourceText(UINT16 usObjectCode, ULONG ulId, char* pBuffer);
void xp_getstring_from_attrib_value(UINT16 usObjectCode, UINT16 usAttributeCode,
                                    const XP_OBJECT_VALUE* pValue, char* pBuffer);

// -------------------------------------------------------- values, search

DOUBLE xp_ConvertMetertoFeet(DOUBLE v);
DOUBLE xp_ConvertMetertoFathoms(DOUBLE v);
DOUBLE xp_ConvertFeetToMeter(DOUBLE v);
DOUBLE xp_ConvertFeetToFathoms(DOUBLE v);
DOUBLE xp_ConvertFathomsToMeters(DOUBLE v);
DOUBLE xp_ConvertFathomsToFeet(DOUBLE v);
// pValue and pUnit: XP_TEXT_SIZE bytes each.
ERRORCODE xp_ConvertUnits(const XP_OBJ_DESCR* pDescr, SINT iEntry, char* pValue, char* pUnit);
void xp_search_attrib_code(UINT16 usObjectCode, UINT16 usAttributeCode, const XP_OBJ_DESCR* pDescr,
                           SINT* piEntry, SINT* piFound);
void xp_get_light_attrib_values(SINT* piCharFound, UCHAR* pucChar, SINT* piColourFound,
                                XP_OBJECT_VALUE* pColour, SINT* piPeriodFound, DOUBLE* pdPeriod,
                                SINT* piRangeFound, DOUBLE* pdRange, const XP_OBJ_DESCR* pDescr);
UCHAR xp_GetLayerCodeFromS57Code(UINT16 usCode);

// ----------------------------------------------------------- formatting

ERRORCODE xp_FormatTextString(char* pText);
ERRORCODE xp_MakeStringLowerCase(char* pText);
void xp_FormatLineString(const char* pLabel, const char* pValue, SINT iIndent, char* pLine,
                         SINT iWidth);
ERRORCODE xp_GetDetailedLanguageStrings(const XP_OBJ_DESCR* pDescr, SINT iEntry, SINT iListElement,
                                        char* pLine);

// ------------------------------------------------------ object list

void xp_reset_objectinfo_list(XP_OBJSLIST_CONTEXT* pContext);
// Adds the feature in sFeatureCtx (search kind 1 point, 2 line, 3 area).
ERRORCODE xp_load_object_info(const MAPCONTEXT2* pMap, XP_OBJSLIST_CONTEXT* pContext, SINT iKind);
ERRORCODE xp_load_masterslave_object_info(const MAPCONTEXT2* pMap, XP_OBJSLIST_CONTEXT* pContext,
                                          SINT iKind);
ERRORCODE xp_store_object_info(const MAPCONTEXT2* pMap, XP_OBJSLIST_CONTEXT* pContext);
ERRORCODE xp_load_single_object_info(const MAPCONTEXT2* pMap, XP_OBJSLIST_CONTEXT* pContext);
ERRORCODE xp_store_attributes(XP_OBJ_DESCR* pDescr, XP_OBJECT_TYPE ucKind, XP_OBJECT_CODE usCode,
                              const XP_OBJECT_VALUE* pValue);
ERRORCODE xp_load_attributes(XP_OBJ_DESCR* pDescr, const ATTRIBUTEINFO2* pInfo, ERRORCODE result);
SINT xp_SearchMasterObjectInList(UINT16 usCode);
SINT xp_SearchSlaveObjectInList(UINT16 usCode);

// ------------------------------------------------------------- texts

// One line for the description into pText (XP_TEXT_SIZE bytes, zero-filled
// by the caller); *piFlag 0 on success.
ERRORCODE xp_GetNaturalLanguageString(const XP_OBJ_DESCR* pDescr, char* pText, SINT* piFlag);
ERRORCODE xp_GetNaturalLanguageString_SingleObject(const XP_OBJ_DESCR* pDescr, char* pText);
ERRORCODE xp_GetNaturalLanguageString_MasterSlaveObject(const XP_OBJ_DESCR* pDescr, char* pText);
ERRORCODE xp_IdentifyTextStringRule(UINT16 usCode, const XP_OBJ_DESCR* pDescr, char* pText);
