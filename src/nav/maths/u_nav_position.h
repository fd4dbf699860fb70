// Position text: latitudes and longitudes as decimal degrees, degrees and
// decimal minutes, or degrees, minutes and seconds, each led by the
// hemisphere letter of the current language. Used by the readouts, info
// boxes, the waypoint manager and its edit dialogs (which parse the text
// back). Pure; any task may call them.
#pragma once

#include "core/runtime/types.h"

// Values come from the settings database: any U32 is a valid value.
typedef enum : U32 {
    F_DD_DDDDD = 5,  // 45.50000º
    F_DD_MM_MMM = 6, // 45º30.000'
    F_DD_MM_SS = 7,  // 45º30'00"
} NAV_FORMAT_ENUM;

typedef enum : U32 {
    IPS_NO_SPACE = 0,
    IPS_SPACE = 1,
} INFO_POSITION_SPACING;

// The degree mark in the unit's character set (its fonts draw a degree sign).
constexpr char NAV_DEGREE_MARK = static_cast<char>(0xBA);
constexpr char NAV_MINUTE_MARK = '\'';
constexpr char NAV_SECOND_MARK = '"';

// Room a formatted position needs: letter, blank, 30 characters, NUL.
constexpr size_t NAV_POSITION_TEXT_SIZE = 33;

// Writes a latitude (eType D_POSITION_LAT, 19) or a longitude (any other
// type; callers pass D_POSITION_LON, 20) in degrees into sValue (at least
// NAV_POSITION_TEXT_SIZE bytes). Formats other than 5 and 7 give 6.
void U_NAV_vFormatPosition(U32 eType, double dValue, char* sValue, NAV_FORMAT_ENUM eFormat,
                           U32 nLang, INFO_POSITION_SPACING ePositionHasSpace);

// Reads "letter, blank, number" back into degrees (negative south or west).
// FALSE when the second character is not a blank (nothing stored) or the
// letter is not one of the two of that kind (the value is stored anyway).
// The marks present in the text decide what is read; eFormat is not used.
BOOLEAN U_NAV_bParsePosition(U32 eType, const char* sValue, double* pdValue,
                             NAV_FORMAT_ENUM eFormat, U32 nLang);

// The language texts for north, south, east and west; the first character
// of each is the hemisphere letter. The user-interface text table installs
// its lookup here; until then every language uses the English letters.
typedef struct {
    const char* north;
    const char* south;
    const char* east;
    const char* west;
} NAV_HEMISPHERE_TEXTS;
typedef NAV_HEMISPHERE_TEXTS (*NAV_HEMISPHERE_TEXTS_FN)(U32 nLang);
// Installs the lookup (null restores the English letters).
void U_NAV_vSetHemisphereTexts(NAV_HEMISPHERE_TEXTS_FN pfn);
