// The object texts' tables and the per-task state the module's files share.
// The encoding table, index map, English built-in texts and labels are
// generated at build time from gdal-data by xp_tables.py (which states the
// rules); the word tables and phrase builders are written by hand.
#pragma once

#include "vchart/xp_defs.h"

constexpr SINT XP_ENCODING_ROWS = 261;
constexpr SINT XP_MAP_ENTRIES = 1686;
// Map entry of the short name of object code 216, "Unknown code".
constexpr SINT XP_ENTRY_UNKNOWN_CODE = 1652 + 2 * 16;
constexpr SINT XP_ROW_NOT_AVAILABLE = 2;
constexpr SINT XP_ROW_UNKNOWN = 3;
constexpr SINT XP_ROW_ROCKS = 1408;

typedef struct {
    char cAcronym[7];
    UINT16 usAttributeCode;
    char cStorageType; // 0 for the blank rows
    UCHAR ucUnit;
    UINT16 usUnused;
    UINT16 usFirstTextOrDivisor; // E, L: first index map entry; numbers: divisor
    UINT16 usTextRun;            // E, L: values with an entry from the first
} XP_ATTRIBUTE_ENCODING;

extern const XP_ATTRIBUTE_ENCODING xp_sglAttributeEncodingTable[XP_ENCODING_ROWS];
extern const SLONG xp_SystemTextResourcesLL[XP_MAP_ENTRIES];
extern const char* const xp_EnglishSystemTextResourcesTable[XP_TEXT_ROWS];
extern const char* const xp_EnglishAttributeTable[XP_LABEL_ROWS];

// A language: its word table, labels, built-in texts and builders.
typedef struct {
    const char* const* pWords;
    const char* const* pLabels;
    const char* const* pTexts;
    const XP_PHRASE_CONSTR* pBuilders;
} XP_LANGUAGE;

extern const char* const xp_EnglishTable[XP_WORD_ROWS];
extern const char* const xp_FrenchTable[XP_WORD_ROWS];
extern const char* const xp_SpanishTable[XP_WORD_ROWS];
extern const char* const xp_GermanTable[XP_WORD_ROWS];
extern const char* const xp_ItalianTable[XP_WORD_ROWS];
extern const XP_PHRASE_CONSTR Eng_PhraseConstr[XP_PHRASE_BUILDERS];
extern const XP_PHRASE_CONSTR Fre_PhraseConstr[XP_PHRASE_BUILDERS];
extern const XP_PHRASE_CONSTR Spa_PhraseConstr[XP_PHRASE_BUILDERS];
extern const XP_PHRASE_CONSTR Ger_PhraseConstr[XP_PHRASE_BUILDERS];
extern const XP_PHRASE_CONSTR Ita_PhraseConstr[XP_PHRASE_BUILDERS];

// The language xp_Init selects for a code.
const XP_LANGUAGE* xp_language(SINT iLanguage);

// The calling task's state.
typedef struct {
    const char* const* pWords;
    const char* const* pLabels;
    const char* const* pTexts;
    const XP_PHRASE_CONSTR* pBuilders;
    const RESOURCECONTEXT2* pResource;
    const RESOURCECONTEXT2* pPsgResource;
    const RESOURCECONTEXT2* pPanphoResource;
    SINT iDepthUnit;
    UCHAR ucObjectType; // the loader's open group
} XP_STATE;

XP_STATE& xp_state();

// Appends src to the line dst (XP_TEXT_SIZE bytes), never past its end.
void xp_append(char* pDst, const char* pSrc);
// A number as the texts write it: an integer when it has no fraction, else
// by the format ("% 4.2f", "% 3.1f").
void xp_number_text(DOUBLE v, const char* pFormat, char* pOut);
