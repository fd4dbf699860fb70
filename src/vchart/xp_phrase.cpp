// The phrase pieces every language's builders share (colour lists, names,
// light values, the word rows a card value chooses, each bounded to its
// block), the English builders, and the phrases whose punctuation is the
// same in every language.
#include "vchart/xp_phrase.h"

#include "vchart/gp_util.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr UINT16 kColour = 72;
constexpr UINT16 kName = 109;
constexpr UINT16 kWaterLevel = 151;
constexpr SINT kColours = 13;
// The longest word a builder copies from a word table.
constexpr SINT kWordLimit = 50;

// A row from its block: the block's first row for value 1, or 0 (no word)
// for a value outside the block.
SINT block_row(SINT base, SINT value, SINT first, SINT last) {
    return value >= first && value <= last ? base + value : 0;
}

} // namespace

// ------------------------------------------------------------ pieces

void XP_PHRASE::add(const char* s) {
    xp_append(text, s);
}

void XP_PHRASE::word(SINT row) {
    if (row <= 0) return;
    char w[kWordLimit + 1];
    ut_strncpy(w, xp_GetLangString(row), kWordLimit);
    add(w);
}

void XP_PHRASE::sp_word(SINT row) {
    add(" ");
    word(row);
}

void XP_PHRASE::leading(const char* s) {
    if (s[0] == 0) return;
    add(s);
    add(" ");
}

void XP_PHRASE::clause(SINT lead, bool has, DOUBLE v, SINT unit) {
    sp_word(lead);
    if (has) {
        add(" ");
        number(v);
    }
    sp_word(unit);
}

void XP_PHRASE::copy_to(char* out) const {
    ut_strncpy(out, text, XP_TEXT_SIZE - 1);
}

SINT xp_colour_row(SINT block, SINT colour) {
    return block_row(block, colour, 1, kColours);
}

SINT xp_character_row(SINT character) {
    if (character >= 2 && character <= 20) return character + 92;
    return block_row(88, character, 25, 29);
}

SINT xp_fog_row(SINT category) {
    return block_row(117, category, 1, 10);
}
SINT xp_buoy_kind_row(SINT code) {
    return block_row(117, code, 11, 16);
}
SINT xp_beacon_kind_row(SINT code) {
    return block_row(129, code, 5, 9);
}
SINT xp_quadrant_row(SINT quadrant) {
    return block_row(138, quadrant, 1, 4);
}
SINT xp_buoy_shape_row(SINT shape) {
    return block_row(149, shape, 1, 8);
}
SINT xp_beacon_shape_row(SINT shape) {
    return block_row(157, shape, 1, 7);
}
SINT xp_topmark_shape_row(SINT shape) {
    return block_row(164, shape, 1, 32);
}

const XP_OBJECT_VALUE* xp_find(const XP_OBJ_DESCR* d, UINT16 object, UINT16 attribute) {
    SINT entry = 0, found = 0;
    xp_search_attrib_code(object, attribute, d, &entry, &found);
    return found ? &d->unObjValue[entry] : nullptr;
}

bool xp_find_enum(const XP_OBJ_DESCR* d, UINT16 object, UINT16 attribute, SINT* value) {
    const XP_OBJECT_VALUE* v = xp_find(d, object, attribute);
    if (v == nullptr) return false;
    *value = v->ucAttributeType == CH2_ATTR_LIST
                 ? (v->unAttributeValue.sList.iNoInList > 0
                        ? v->unAttributeValue.sList.ucAttributeListValue[0]
                        : 0)
                 : v->unAttributeValue.ucEnum;
    return true;
}

void xp_colour_list(const XP_OBJECT_VALUE& colours, SINT block, char* out) {
    XP_PHRASE p;
    const SINT n = colours.ucAttributeType == CH2_ATTR_LIST
                       ? std::clamp(colours.unAttributeValue.sList.iNoInList, 0, XP_LIST_ROOM)
                       : 0;
    for (SINT i = 0; i < n; ++i) {
        const SINT row =
            xp_colour_row(block, colours.unAttributeValue.sList.ucAttributeListValue[i]);
        if (row == 0) continue;
        if (p.text[0] != 0) p.add("-");
        p.word(row);
    }
    p.copy_to(out);
}

bool xp_object_colours(const XP_OBJ_DESCR* d, UINT16 object, SINT block, char* out) {
    out[0] = 0;
    const XP_OBJECT_VALUE* v = xp_find(d, object, kColour);
    if (v == nullptr) return false;
    xp_colour_list(*v, block, out);
    return out[0] != 0;
}

bool xp_object_name(const XP_OBJ_DESCR* d, UINT16 object, char* name) {
    name[0] = 0;
    const XP_OBJECT_VALUE* v = xp_find(d, object, kName);
    if (v == nullptr) return false;
    xp_GetResourceText(object, v->unAttributeValue.ulUnsignedInteger, name);
    return true;
}

void XP_PHRASE::name_of(const XP_OBJ_DESCR* d, UINT16 object) {
    char name[XP_TEXT_SIZE];
    if (!xp_object_name(d, object, name)) return;
    add(" ");
    if (name[0] != '"') add("\"");
    add(name);
    if (name[0] != '"') add("\"");
}

void XP_PHRASE::number(DOUBLE v) {
    char t[XP_TEXT_SIZE];
    xp_number_text(v, "% 3.1f", t);
    add(t);
}

XP_LIGHT xp_light(const XP_OBJ_DESCR* d) {
    XP_LIGHT l{};
    SINT c = 0, k = 0, p = 0, r = 0;
    UCHAR ch = 0;
    xp_get_light_attrib_values(&c, &ch, &k, &l.colours, &p, &l.period, &r, &l.range, d);
    l.has_character = c != 0;
    l.character = ch;
    l.has_colours = k != 0;
    l.has_period = p != 0;
    l.has_range = r != 0;
    return l;
}

namespace {

// ---------------------------------------------------- English builders

constexpr UINT16 kLight = 71;
constexpr UINT16 kFog = 56;
constexpr UINT16 kTopmark = 143;
constexpr UINT16 kDaymark = 40;
constexpr UINT16 kCardinalBuoy = 11;
constexpr UINT16 kCardinalBeacon = 5;

// Adjectives first: [colours, sp] kind [sp shape] [name].
void mark(const XP_OBJ_DESCR* d, char* out, SINT colour_block, SINT kind_row, UINT16 shape_attr,
          SINT (*shape_row)(SINT)) {
    XP_PHRASE p;
    const UINT16 code = d->uiObjCode[0];
    char colours[XP_TEXT_SIZE];
    xp_object_colours(d, code, colour_block, colours);
    p.leading(colours);
    p.word(kind_row);
    SINT shape = 0;
    if (xp_find_enum(d, code, shape_attr, &shape) && shape_row(shape) != 0) {
        p.add(" ");
        p.word(shape_row(shape));
    }
    p.name_of(d, code);
    p.copy_to(out);
}

void eng00(const XP_OBJ_DESCR* d, char* out) {
    XP_PHRASE p;
    p.add(xp_ch2_GetS57CodeTextShortDescription(d->uiObjCode[0]));
    p.copy_to(out);
}

void eng01(const XP_OBJ_DESCR* d, char* out) {
    mark(d, out, XP_BLOCK_BUOY, xp_buoy_kind_row(d->uiObjCode[0]), 2, xp_buoy_shape_row);
}

void eng02(const XP_OBJ_DESCR* d, char* out) {
    mark(d, out, XP_BLOCK_BEACON, xp_beacon_kind_row(d->uiObjCode[0]), 1, xp_beacon_shape_row);
}

// [light colours, sp] [character] sp light, then the period and range
// clauses the builder asks for.
void english_light(const XP_OBJ_DESCR* d, char* out, bool period, bool range) {
    const XP_LIGHT l = xp_light(d);
    XP_PHRASE p;
    char colours[XP_TEXT_SIZE] = {};
    xp_colour_list(l.colours, XP_BLOCK_LIGHT, colours);
    if (l.has_colours) p.leading(colours);
    if (l.has_character) p.word(xp_character_row(l.character));
    p.sp_word(XP_W_LIGHT);
    if (period || range) p.sp_word(XP_W_WITH);
    if (period) p.clause(XP_W_PERIOD, l.has_period, l.period, XP_W_SECONDS);
    if (period && range) p.sp_word(XP_W_AND);
    if (range) p.clause(XP_W_RANGE, l.has_range, l.range, XP_W_MILES);
    p.copy_to(out);
}

void eng03(const XP_OBJ_DESCR* d, char* out) {
    english_light(d, out, true, true);
}
void eng04(const XP_OBJ_DESCR* d, char* out) {
    english_light(d, out, true, false);
}
void eng05(const XP_OBJ_DESCR* d, char* out) {
    english_light(d, out, false, true);
}
void eng06(const XP_OBJ_DESCR* d, char* out) {
    english_light(d, out, false, false);
}

void english_fixed(const XP_OBJ_DESCR* d, char* out, bool range) {
    const XP_LIGHT l = xp_light(d);
    XP_PHRASE p;
    char colours[XP_TEXT_SIZE] = {};
    xp_colour_list(l.colours, XP_BLOCK_FIXED, colours);
    p.leading(colours);
    p.word(XP_W_FIXED_LIGHT);
    if (range) {
        p.sp_word(XP_W_WITH);
        p.clause(XP_W_RANGE, l.has_range, l.range, XP_W_MILES);
    }
    p.copy_to(out);
}

void eng07(const XP_OBJ_DESCR* d, char* out) {
    english_fixed(d, out, true);
}
void eng08(const XP_OBJ_DESCR* d, char* out) {
    english_fixed(d, out, false);
}

void eng09(const XP_OBJ_DESCR* d, char* out) {
    XP_PHRASE p;
    SINT category = 0;
    if (xp_find_enum(d, kFog, 26, &category)) {
        p.word(xp_fog_row(category));
        p.add(" ");
        p.word(XP_W_FOG_SIGNAL);
    }
    p.copy_to(out);
}

void eng10(const XP_OBJ_DESCR* d, char* out) {
    XP_PHRASE p;
    char colours[XP_TEXT_SIZE];
    xp_object_colours(d, kTopmark, XP_BLOCK_TOPMARK, colours);
    p.leading(colours);
    p.word(XP_W_TOPMARK);
    SINT shape = 0;
    if (xp_find_enum(d, kTopmark, 135, &shape)) p.word(xp_topmark_shape_row(shape));
    p.word(XP_W_END);
    p.copy_to(out);
}

void eng11(const XP_OBJ_DESCR* d, char* out) {
    XP_PHRASE p;
    char colours[XP_TEXT_SIZE];
    xp_object_colours(d, kDaymark, XP_BLOCK_DAYMARK, colours);
    p.leading(colours);
    p.word(XP_W_DAYMARK);
    p.name_of(d, kDaymark);
    p.copy_to(out);
}

void cardinal(const XP_OBJ_DESCR* d, char* out, UINT16 object, SINT kind_row) {
    XP_PHRASE p;
    SINT q = 0;
    if (xp_find_enum(d, object, 11, &q)) p.word(xp_quadrant_row(q));
    p.add(" ");
    p.word(kind_row);
    p.name_of(d, object);
    p.copy_to(out);
}

void eng12(const XP_OBJ_DESCR* d, char* out) {
    cardinal(d, out, kCardinalBuoy, xp_buoy_kind_row(kCardinalBuoy));
}
void eng13(const XP_OBJ_DESCR* d, char* out) {
    cardinal(d, out, kCardinalBeacon, xp_beacon_kind_row(kCardinalBeacon));
}

void one_word(char* out, SINT row) {
    XP_PHRASE p;
    p.word(row);
    p.copy_to(out);
}

void eng14(const XP_OBJ_DESCR*, char* out) {
    one_word(out, XP_W_HAVING);
}
void eng15(const XP_OBJ_DESCR*, char* out) {
    one_word(out, XP_W_AND);
}
void eng16(const XP_OBJ_DESCR*, char* out) {
    one_word(out, XP_W_END);
}

void english_light_no_colours(const XP_OBJ_DESCR* d, char* out, bool period) {
    const XP_LIGHT l = xp_light(d);
    XP_PHRASE p;
    if (l.has_character && xp_character_row(l.character) != 0) {
        p.word(xp_character_row(l.character));
        p.add(" ");
    }
    p.word(XP_W_LIGHT);
    if (period) {
        p.sp_word(XP_W_WITH);
        p.clause(XP_W_PERIOD, l.has_period, l.period, XP_W_SECONDS);
    }
    p.copy_to(out);
}

void eng17(const XP_OBJ_DESCR* d, char* out) {
    english_light_no_colours(d, out, true);
}
void eng18(const XP_OBJ_DESCR* d, char* out) {
    english_light_no_colours(d, out, false);
}
void eng19(const XP_OBJ_DESCR*, char* out) {
    one_word(out, XP_W_FIXED_LIGHT);
}
void eng20(const XP_OBJ_DESCR*, char* out) {
    one_word(out, XP_W_LIGHT);
}
void eng21(const XP_OBJ_DESCR*, char* out) {
    one_word(out, XP_W_FOG_SIGNAL);
}

// ------------------------------------------- language-independent pieces

// " \"name\"", or the name itself when it brings its own quote.
void name_piece(XP_PHRASE* p, bool found, const char* name) {
    if (!found) return;
    if (name[0] == '"') {
        p->add(name);
        return;
    }
    p->add(" \"");
    p->add(name);
    p->add("\"");
}

void value_text(XP_PHRASE* p, UINT16 code, UINT16 attribute, const XP_OBJECT_VALUE* v) {
    char t[XP_TEXT_SIZE] = {};
    xp_getstring_from_attrib_value(code, attribute, v, t);
    p->add(t);
}

void converted(XP_PHRASE* p, const XP_OBJ_DESCR* d, SINT entry, char* unit) {
    char v[XP_TEXT_SIZE];
    xp_ConvertUnits(d, entry, v, unit);
    p->add(v);
}

} // namespace

const XP_PHRASE_CONSTR Eng_PhraseConstr[XP_PHRASE_BUILDERS] = {
    eng00, eng01, eng02, eng03, eng04, eng05, eng06, eng07, eng08, eng09, eng10,
    eng11, eng12, eng13, eng14, eng15, eng16, eng17, eng18, eng19, eng20, eng21,
};

ERRORCODE xp_lang_idependent_phrase01(UINT16 code, const XP_OBJ_DESCR* d, bool name_found,
                                      const char* name, const XP_FOUND& category,
                                      const XP_FOUND& sounding, const XP_FOUND& water, char* out) {
    XP_PHRASE p;
    p.add(xp_ch2_GetS57CodeTextShortDescription(code));
    name_piece(&p, name_found, name);
    p.add(" (");
    if (category.found) value_text(&p, code, category.code, category.value);
    if (sounding.found) {
        p.add(", ");
        p.add(xp_GetExtendS57AttributeEncodingText(sounding.code));
        p.add(":");
        char unit[XP_TEXT_SIZE];
        converted(&p, d, sounding.entry, unit);
        p.add(" ");
        p.add(unit);
    }
    if (water.found) {
        p.add(", ");
        value_text(&p, code, water.code, water.value);
    }
    p.add(")");
    p.copy_to(out);
    return GP_OK;
}

ERRORCODE xp_lang_idependent_phrase02(UINT16 code, const XP_OBJ_DESCR* d, bool name_found,
                                      const char* name, const XP_FOUND& vertical,
                                      const XP_FOUND& horizontal, char* out) {
    XP_PHRASE p;
    p.add(xp_ch2_GetS57CodeTextShortDescription(code));
    name_piece(&p, name_found, name);
    p.add(" (");
    char unit[XP_TEXT_SIZE];
    if (vertical.found) {
        p.add(xp_GetExtendS57AttributeEncodingText(vertical.code));
        p.add(":");
        converted(&p, d, vertical.entry, unit);
        p.add(" ");
        p.add(unit);
    }
    if (horizontal.found) {
        p.add(", ");
        p.add(xp_GetExtendS57AttributeEncodingText(horizontal.code));
        p.add(":");
        converted(&p, d, horizontal.entry, unit);
        p.add(" ");
        p.add(unit);
    }
    p.add(")");
    p.copy_to(out);
    return GP_OK;
}

ERRORCODE xp_lang_idependent_phrase03(UINT16 code, const XP_OBJ_DESCR* d, bool name_found,
                                      const char* name, const XP_FOUND& first,
                                      const XP_FOUND& second, const XP_FOUND& units, char* out) {
    XP_PHRASE p;
    p.add(xp_ch2_GetS57CodeTextShortDescription(code));
    name_piece(&p, name_found, name);
    p.add(" (");
    char unit[XP_TEXT_SIZE] = {};
    char ignored[XP_TEXT_SIZE];
    if (first.found) converted(&p, d, first.entry, unit);
    if (second.found) {
        p.add("-");
        converted(&p, d, second.entry, ignored);
    }
    if (units.found) {
        p.add(" ");
        value_text(&p, code, units.code, units.value);
    }
    p.add(" ");
    p.add(unit);
    p.add(")");
    p.copy_to(out);
    return GP_OK;
}

ERRORCODE xp_lang_idependent_phrase04(UINT16 code, bool name_found, const char* name,
                                      const XP_FOUND& attribute, char* out) {
    XP_PHRASE p;
    if (attribute.found) value_text(&p, code, attribute.code, attribute.value);
    name_piece(&p, name_found, name);
    p.copy_to(out);
    return GP_OK;
}

ERRORCODE xp_lang_idependent_phrase05(UINT16 code, bool name_found, const char* name,
                                      const XP_FOUND& attribute, char* out) {
    XP_PHRASE p;
    p.add(xp_ch2_GetS57CodeTextShortDescription(code));
    name_piece(&p, name_found, name);
    if (attribute.found) {
        p.add(" (");
        value_text(&p, code, attribute.code, attribute.value);
        p.add(")");
    }
    p.copy_to(out);
    return GP_OK;
}

ERRORCODE xp_lang_idependent_phrase06(UINT16 code, bool name_found, const char* name,
                                      const XP_FOUND& first, const XP_FOUND& second, char* out) {
    XP_PHRASE p;
    p.add(xp_ch2_GetS57CodeTextShortDescription(code));
    name_piece(&p, name_found, name);
    p.add(" (");
    if (first.found) value_text(&p, code, first.code, first.value);
    if (first.found && second.found) p.add(", ");
    if (second.found) value_text(&p, code, second.code, second.value);
    p.add(")");
    p.copy_to(out);
    return GP_OK;
}

ERRORCODE xp_lang_idependent_phrase07(UINT16 code, const XP_OBJ_DESCR* d, bool name_found,
                                      const char* name, const XP_FOUND& value,
                                      const XP_FOUND& unit_text, char* out) {
    XP_PHRASE p;
    p.add(xp_ch2_GetS57CodeTextShortDescription(code));
    name_piece(&p, name_found, name);
    p.add(" (");
    char unit[XP_TEXT_SIZE] = {};
    if (value.found) converted(&p, d, value.entry, unit);
    if (unit_text.found) {
        p.add(" ");
        value_text(&p, code, unit_text.code, unit_text.value);
    }
    p.add(" ");
    p.add(unit);
    p.add(")");
    p.copy_to(out);
    return GP_OK;
}

ERRORCODE xp_lang_idependent_phrase08(char* out) {
    out[0] = 0;
    return GP_OK;
}

ERRORCODE xp_lang_idependent_phrase09(UINT16 code, bool name_found, const char* name, char* out) {
    // The short name and the name within 1020 characters before the
    // closing quote.
    constexpr SINT kRoom = 1020;
    XP_PHRASE p;
    p.add(xp_ch2_GetS57CodeTextShortDescription(code));
    if (name_found) {
        const bool quoted = name[0] == '"';
        if (!quoted) p.add(" \"");
        const SINT room = std::max<SINT>(kRoom - ut_strlen(p.text), 0);
        const SINT used = ut_strlen(p.text);
        ut_strncat(p.text + used, name, room);
        if (!quoted) p.add("\"");
    }
    p.copy_to(out);
    return GP_OK;
}

ERRORCODE xp_lang_idependent_phrase10(UINT16 code, const XP_FOUND& category, bool name_found,
                                      const char* name, const XP_FOUND& function, char* out) {
    XP_PHRASE p;
    if (category.found) value_text(&p, code, category.code, category.value);
    name_piece(&p, name_found, name);
    if (function.found) {
        p.add(" (");
        value_text(&p, code, function.code, function.value);
        p.add(")");
    }
    p.copy_to(out);
    return GP_OK;
}

ERRORCODE xp_lang_idependent_phrase11(UINT16 code, const XP_OBJ_DESCR* d, char* out) {
    XP_PHRASE p;
    p.add(xp_GetLangSystemTextResourcesString(XP_ROW_ROCKS));
    const XP_OBJECT_VALUE* w = xp_find(d, code, kWaterLevel);
    if (w != nullptr && w->ucAttributeType == CH2_ATTR_ENUM) {
        const UCHAR level = w->unAttributeValue.ucEnum;
        if (level >= 3 && level <= 5) {
            p.add(" (");
            value_text(&p, code, kWaterLevel, w);
            p.add(")");
        }
    }
    p.copy_to(out);
    return GP_OK;
}

ERRORCODE xp_lang_idependent_phrase12(UINT16 code, const XP_FOUND& attribute, char* out) {
    XP_PHRASE p;
    if (attribute.found) value_text(&p, code, attribute.code, attribute.value);
    p.copy_to(out);
    return GP_OK;
}
