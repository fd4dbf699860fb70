// What the phrase builders of every language and the text rules share: the
// word rows, the bounded lookups of rows chosen by card values, the pieces
// (colour lists, names, light values) and the language-independent
// phrases.
#pragma once

#include "vchart/xp_tables.h"

// Word rows shared by all languages.
enum : SINT {
    XP_W_END = 1,
    XP_W_LIGHT = 3,
    XP_W_PERIOD = 4,
    XP_W_SECONDS = 5,
    XP_W_RANGE = 6,
    XP_W_MILES = 7,
    XP_W_FIXED_LIGHT = 8,
    XP_W_FOG_SIGNAL = 9,
    XP_W_DAYMARK = 10,
    XP_W_TOPMARK = 11,
    XP_W_HAVING = 12,
    XP_W_WITH = 13,
    XP_W_AND = 14,
    XP_W_ARTICLE = 15,
};
// Colour blocks: the colour c is row block + c.
enum : SINT {
    XP_BLOCK_FIXED = 15,
    XP_BLOCK_LIGHT = 28,
    XP_BLOCK_BUOY = 41,
    XP_BLOCK_BEACON = 54,
    XP_BLOCK_TOPMARK = 67,
    XP_BLOCK_DAYMARK = 80,
};

// Rows chosen by card values; 0 (no word) for a value outside the block.
SINT xp_colour_row(SINT block, SINT colour);
SINT xp_character_row(SINT character);
SINT xp_fog_row(SINT category);
SINT xp_buoy_kind_row(SINT code);
SINT xp_beacon_kind_row(SINT code);
SINT xp_quadrant_row(SINT quadrant);
SINT xp_buoy_shape_row(SINT shape);
SINT xp_beacon_shape_row(SINT shape);
SINT xp_topmark_shape_row(SINT shape);

// A phrase built in a zero-filled line with bounded appends.
struct XP_PHRASE {
    char text[XP_TEXT_SIZE] = {};
    void add(const char* s);
    // A word of the current table (at most 50 characters); row 0 adds none.
    void word(SINT row);
    // sp, then the object's name quoted (or as it stands when it brings its
    // own quote); nothing without a name.
    void name_of(const XP_OBJ_DESCR* d, UINT16 object);
    // A period or range: an integer, else "% 3.1f".
    void number(DOUBLE v);
    // sp, then the word.
    void sp_word(SINT row);
    // The text and sp, when there is a text.
    void leading(const char* s);
    // sp lead [sp value] sp unit: "a period of 5 seconds".
    void clause(SINT lead, bool has, DOUBLE v, SINT unit);
    void copy_to(char* out) const;
};

// The value of an attribute of an object in the description, or null.
const XP_OBJECT_VALUE* xp_find(const XP_OBJ_DESCR* d, UINT16 object, UINT16 attribute);
// An enumeration (or a list's first value).
bool xp_find_enum(const XP_OBJ_DESCR* d, UINT16 object, UINT16 attribute, SINT* value);
// The colour list (red-white-red) of a COLOUR value from a block; words
// outside the block are left out.
void xp_colour_list(const XP_OBJECT_VALUE& colours, SINT block, char* out);
// The object's colour list; false when it has no colour with a word.
bool xp_object_colours(const XP_OBJ_DESCR* d, UINT16 object, SINT block, char* out);
// The object's name (OBJNAM); false when it has none.
bool xp_object_name(const XP_OBJ_DESCR* d, UINT16 object, char* name);

struct XP_LIGHT {
    bool has_character, has_colours, has_period, has_range;
    UCHAR character;
    XP_OBJECT_VALUE colours;
    DOUBLE period, range;
};
XP_LIGHT xp_light(const XP_OBJ_DESCR* d);

// An attribute a rule looked up: whether found, its code, its entry and
// value.
struct XP_FOUND {
    bool found = false;
    UINT16 code = 0;
    SINT entry = -1;
    const XP_OBJECT_VALUE* value = nullptr;
};

ERRORCODE xp_lang_idependent_phrase01(UINT16 code, const XP_OBJ_DESCR* d, bool name_found,
                                      const char* name, const XP_FOUND& category,
                                      const XP_FOUND& sounding, const XP_FOUND& water, char* out);
ERRORCODE xp_lang_idependent_phrase02(UINT16 code, const XP_OBJ_DESCR* d, bool name_found,
                                      const char* name, const XP_FOUND& vertical,
                                      const XP_FOUND& horizontal, char* out);
ERRORCODE xp_lang_idependent_phrase03(UINT16 code, const XP_OBJ_DESCR* d, bool name_found,
                                      const char* name, const XP_FOUND& first,
                                      const XP_FOUND& second, const XP_FOUND& units, char* out);
ERRORCODE xp_lang_idependent_phrase04(UINT16 code, bool name_found, const char* name,
                                      const XP_FOUND& attribute, char* out);
ERRORCODE xp_lang_idependent_phrase05(UINT16 code, bool name_found, const char* name,
                                      const XP_FOUND& attribute, char* out);
ERRORCODE xp_lang_idependent_phrase06(UINT16 code, bool name_found, const char* name,
                                      const XP_FOUND& first, const XP_FOUND& second, char* out);
ERRORCODE xp_lang_idependent_phrase07(UINT16 code, const XP_OBJ_DESCR* d, bool name_found,
                                      const char* name, const XP_FOUND& value,
                                      const XP_FOUND& unit_text, char* out);
ERRORCODE xp_lang_idependent_phrase08(char* out);
ERRORCODE xp_lang_idependent_phrase09(UINT16 code, bool name_found, const char* name, char* out);
ERRORCODE xp_lang_idependent_phrase10(UINT16 code, const XP_FOUND& category, bool name_found,
                                      const char* name, const XP_FOUND& function, char* out);
ERRORCODE xp_lang_idependent_phrase11(UINT16 code, const XP_OBJ_DESCR* d, char* out);
ERRORCODE xp_lang_idependent_phrase12(UINT16 code, const XP_FOUND& attribute, char* out);
