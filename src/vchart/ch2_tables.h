// The card reader's built-in S-57 tables, generated at build time from
// gdal-data by s57_tables.py (which states the rules). Reached by callers
// through the lookups of Gp2Chart.h; the tests read them whole.
#pragma once

#include "vchart/Gp2Chart.h"

constexpr SINT CH2_ATTRIBUTE_TABLE_SIZE = 259;
constexpr SINT CH2_TEXT_RESOURCES_ENGLISH = 2857;
// Indexes of the fixed texts of the English value table.
constexpr SINT CH2_TEXT_NOT_AVAILABLE = 1;
constexpr SINT CH2_TEXT_UNKNOWN = 2;
constexpr SINT CH2_TEXT_UNKNOWN_CODE = 2855;

typedef struct tag_attributeencoding2 {
    char cAcronym[8];
    UINT16 usAttributeCode;
    char cStorageType; // 'A'..'T', 0 for the blank entries
    UCHAR ucUnit;
    UCHAR ucClass;
    UINT16 usTextIndexOrDivisor;
    // Value texts the attribute owns from its text index (E and L only).
    UINT16 usTextRun;
} ATTRIBUTEENCODING2;

extern const S57CODE2 sglS57CodeTranslationTable[256];
extern const ATTRIBUTEENCODING2 sglAttributeEncodingTable[CH2_ATTRIBUTE_TABLE_SIZE];
extern const char* const cglSystemTextResourcesEnglish[CH2_TEXT_RESOURCES_ENGLISH];

// The attribute table entry of a code, or null.
const ATTRIBUTEENCODING2* ch2_attribute_entry(UINT16 usCode);
