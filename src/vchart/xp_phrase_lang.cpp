// The phrase builders of French, Spanish, Italian and German. French and
// Spanish put the adjectives after the noun and begin every light with the
// article; Italian does the same without the article and joins the period
// and range with "di"; German keeps the English order, and its light
// characters are nouns that already name the light.
#include "vchart/xp_phrase.h"

namespace {

constexpr UINT16 kFog = 56;
constexpr UINT16 kTopmark = 143;
constexpr UINT16 kDaymark = 40;
constexpr UINT16 kCardinalBuoy = 11;
constexpr UINT16 kCardinalBeacon = 5;
constexpr UINT16 kBeaconShape = 1;
constexpr UINT16 kBuoyShape = 2;
constexpr UINT16 kCatcam = 11;
constexpr UINT16 kCatfog = 26;
constexpr UINT16 kTopshp = 135;

void one_word(char* out, SINT row) {
    XP_PHRASE p;
    p.word(row);
    p.copy_to(out);
}

// sp and the object's colour list from the block, when it has one.
void sp_colours(XP_PHRASE* p, const XP_OBJ_DESCR* d, UINT16 object, SINT block) {
    char colours[XP_TEXT_SIZE];
    if (!xp_object_colours(d, object, block, colours)) return;
    p->add(" ");
    p->add(colours);
}

void sp_light_colours(XP_PHRASE* p, const XP_LIGHT& l, SINT block) {
    char colours[XP_TEXT_SIZE] = {};
    if (l.has_colours) xp_colour_list(l.colours, block, colours);
    if (colours[0] == 0) return;
    p->add(" ");
    p->add(colours);
}

void sp_character(XP_PHRASE* p, const XP_LIGHT& l) {
    if (l.has_character && xp_character_row(l.character) != 0)
        p->sp_word(xp_character_row(l.character));
}

// ------------------------------------------------ French, Spanish, Italian

// The language's light words: with the article or not, and the word that
// joins the period and range.
template <bool ARTICLE, SINT WITH> struct ROMANCE {
    static void start(XP_PHRASE* p, SINT noun) {
        if (ARTICLE) {
            p->word(XP_W_ARTICLE);
            p->add(" ");
        }
        p->word(noun);
    }
    // noun [sp character] [sp colours] then the clauses asked for.
    static void light(const XP_OBJ_DESCR* d, char* out, bool colours, bool period, bool range) {
        const XP_LIGHT l = xp_light(d);
        XP_PHRASE p;
        start(&p, XP_W_LIGHT);
        sp_character(&p, l);
        if (colours) sp_light_colours(&p, l, XP_BLOCK_LIGHT);
        if (period || range) p.sp_word(WITH);
        if (period) p.clause(XP_W_PERIOD, l.has_period, l.period, XP_W_SECONDS);
        if (period && range) p.sp_word(XP_W_AND);
        if (range) p.clause(XP_W_RANGE, l.has_range, l.range, XP_W_MILES);
        p.copy_to(out);
    }
    static void fixed(const XP_OBJ_DESCR* d, char* out, bool range) {
        const XP_LIGHT l = xp_light(d);
        XP_PHRASE p;
        start(&p, XP_W_FIXED_LIGHT);
        sp_light_colours(&p, l, XP_BLOCK_FIXED);
        if (range) {
            p.sp_word(WITH);
            p.clause(XP_W_RANGE, l.has_range, l.range, XP_W_MILES);
        }
        p.copy_to(out);
    }
    // kind [sp shape] [sp colours] [name].
    static void mark(const XP_OBJ_DESCR* d, char* out, SINT kind_row, UINT16 shape_attr,
                     SINT (*shape_row)(SINT), SINT block) {
        XP_PHRASE p;
        const UINT16 code = d->uiObjCode[0];
        p.word(kind_row);
        SINT shape = 0;
        if (xp_find_enum(d, code, shape_attr, &shape) && shape_row(shape) != 0)
            p.sp_word(shape_row(shape));
        sp_colours(&p, d, code, block);
        p.name_of(d, code);
        p.copy_to(out);
    }
    static void cardinal(const XP_OBJ_DESCR* d, char* out, UINT16 object, SINT kind_row) {
        XP_PHRASE p;
        p.word(kind_row);
        SINT q = 0;
        if (xp_find_enum(d, object, kCatcam, &q) && xp_quadrant_row(q) != 0)
            p.sp_word(xp_quadrant_row(q));
        p.name_of(d, object);
        p.copy_to(out);
    }

    static void b01(const XP_OBJ_DESCR* d, char* out) {
        mark(d, out, xp_buoy_kind_row(d->uiObjCode[0]), kBuoyShape, xp_buoy_shape_row,
             XP_BLOCK_BUOY);
    }
    static void b02(const XP_OBJ_DESCR* d, char* out) {
        mark(d, out, xp_beacon_kind_row(d->uiObjCode[0]), kBeaconShape, xp_beacon_shape_row,
             XP_BLOCK_BEACON);
    }
    static void b03(const XP_OBJ_DESCR* d, char* out) { light(d, out, true, true, true); }
    static void b04(const XP_OBJ_DESCR* d, char* out) { light(d, out, true, true, false); }
    static void b05(const XP_OBJ_DESCR* d, char* out) { light(d, out, true, false, true); }
    static void b06(const XP_OBJ_DESCR* d, char* out) { light(d, out, true, false, false); }
    static void b07(const XP_OBJ_DESCR* d, char* out) { fixed(d, out, true); }
    static void b08(const XP_OBJ_DESCR* d, char* out) { fixed(d, out, false); }
    static void b09(const XP_OBJ_DESCR* d, char* out) {
        XP_PHRASE p;
        SINT category = 0;
        if (xp_find_enum(d, kFog, kCatfog, &category)) {
            p.word(XP_W_FOG_SIGNAL);
            p.sp_word(xp_fog_row(category));
        }
        p.copy_to(out);
    }
    static void b10(const XP_OBJ_DESCR* d, char* out) {
        XP_PHRASE p;
        p.word(XP_W_TOPMARK);
        sp_colours(&p, d, kTopmark, XP_BLOCK_TOPMARK);
        SINT shape = 0;
        if (xp_find_enum(d, kTopmark, kTopshp, &shape)) p.word(xp_topmark_shape_row(shape));
        p.word(XP_W_END);
        p.copy_to(out);
    }
    static void b11(const XP_OBJ_DESCR* d, char* out) {
        XP_PHRASE p;
        p.word(XP_W_DAYMARK);
        sp_colours(&p, d, kDaymark, XP_BLOCK_DAYMARK);
        p.name_of(d, kDaymark);
        p.copy_to(out);
    }
    static void b12(const XP_OBJ_DESCR* d, char* out) {
        cardinal(d, out, kCardinalBuoy, xp_buoy_kind_row(kCardinalBuoy));
    }
    static void b13(const XP_OBJ_DESCR* d, char* out) {
        cardinal(d, out, kCardinalBeacon, xp_beacon_kind_row(kCardinalBeacon));
    }
    static void b17(const XP_OBJ_DESCR* d, char* out) { light(d, out, false, true, false); }
    static void b18(const XP_OBJ_DESCR* d, char* out) { light(d, out, false, false, false); }
    static void b19(const XP_OBJ_DESCR*, char* out) {
        XP_PHRASE p;
        start(&p, XP_W_FIXED_LIGHT);
        p.copy_to(out);
    }
    static void b20(const XP_OBJ_DESCR*, char* out) {
        XP_PHRASE p;
        start(&p, XP_W_LIGHT);
        p.copy_to(out);
    }
};

using FRENCH = ROMANCE<true, XP_W_WITH>;
using ITALIAN = ROMANCE<false, XP_W_ARTICLE>;

void with_word(const XP_OBJ_DESCR*, char* out) {
    one_word(out, XP_W_WITH);
}

// ----------------------------------------------------------------- German

// [colours sp] [character] then the clauses asked for; no word for light
// or "with".
void german_light(const XP_OBJ_DESCR* d, char* out, bool colours, bool period, bool range) {
    const XP_LIGHT l = xp_light(d);
    XP_PHRASE p;
    if (colours) {
        char c[XP_TEXT_SIZE] = {};
        if (l.has_colours) xp_colour_list(l.colours, XP_BLOCK_LIGHT, c);
        p.leading(c);
    }
    const SINT character = l.has_character ? xp_character_row(l.character) : 0;
    p.word(character);
    if (!colours && character != 0) p.add(" ");
    if (period) {
        if (colours)
            p.clause(XP_W_PERIOD, l.has_period, l.period, XP_W_SECONDS);
        else {
            // Without colours the period follows the character's space.
            XP_PHRASE q;
            q.clause(XP_W_PERIOD, l.has_period, l.period, XP_W_SECONDS);
            p.add(q.text + 1);
        }
    }
    if (range) p.clause(XP_W_RANGE, l.has_range, l.range, XP_W_MILES);
    p.copy_to(out);
}

void ger03(const XP_OBJ_DESCR* d, char* out) {
    german_light(d, out, true, true, true);
}
void ger04(const XP_OBJ_DESCR* d, char* out) {
    german_light(d, out, true, true, false);
}
void ger05(const XP_OBJ_DESCR* d, char* out) {
    german_light(d, out, true, false, true);
}
void ger06(const XP_OBJ_DESCR* d, char* out) {
    german_light(d, out, true, false, false);
}
void ger07(const XP_OBJ_DESCR* d, char* out) {
    const XP_LIGHT l = xp_light(d);
    XP_PHRASE p;
    char c[XP_TEXT_SIZE] = {};
    xp_colour_list(l.colours, XP_BLOCK_FIXED, c);
    p.leading(c);
    p.word(XP_W_FIXED_LIGHT);
    p.clause(XP_W_RANGE, l.has_range, l.range, XP_W_MILES);
    p.copy_to(out);
}
void ger17(const XP_OBJ_DESCR* d, char* out) {
    german_light(d, out, false, true, false);
}
void ger18(const XP_OBJ_DESCR* d, char* out) {
    german_light(d, out, false, false, false);
}

} // namespace

const XP_PHRASE_CONSTR Fre_PhraseConstr[XP_PHRASE_BUILDERS] = {
    Eng_PhraseConstr[0],  FRENCH::b01,          FRENCH::b02, FRENCH::b03, FRENCH::b04,
    FRENCH::b05,          FRENCH::b06,          FRENCH::b07, FRENCH::b08, FRENCH::b09,
    FRENCH::b10,          FRENCH::b11,          FRENCH::b12, FRENCH::b13, Eng_PhraseConstr[14],
    Eng_PhraseConstr[15], Eng_PhraseConstr[16], FRENCH::b17, FRENCH::b18, FRENCH::b19,
    FRENCH::b20,          Eng_PhraseConstr[21],
};

// Spanish composes as French; its words are its own.
const XP_PHRASE_CONSTR Spa_PhraseConstr[XP_PHRASE_BUILDERS] = {
    Eng_PhraseConstr[0],  FRENCH::b01,          FRENCH::b02, FRENCH::b03, FRENCH::b04,
    FRENCH::b05,          FRENCH::b06,          FRENCH::b07, FRENCH::b08, FRENCH::b09,
    FRENCH::b10,          FRENCH::b11,          FRENCH::b12, FRENCH::b13, Eng_PhraseConstr[14],
    Eng_PhraseConstr[15], Eng_PhraseConstr[16], FRENCH::b17, FRENCH::b18, FRENCH::b19,
    FRENCH::b20,          Eng_PhraseConstr[21],
};

// Italian: "con" for having (its row 12 is "-").
const XP_PHRASE_CONSTR Ita_PhraseConstr[XP_PHRASE_BUILDERS] = {
    Eng_PhraseConstr[0],  ITALIAN::b01,         ITALIAN::b02, ITALIAN::b03, ITALIAN::b04,
    ITALIAN::b05,         ITALIAN::b06,         ITALIAN::b07, ITALIAN::b08, ITALIAN::b09,
    ITALIAN::b10,         ITALIAN::b11,         ITALIAN::b12, ITALIAN::b13, with_word,
    Eng_PhraseConstr[15], Eng_PhraseConstr[16], ITALIAN::b17, ITALIAN::b18, ITALIAN::b19,
    ITALIAN::b20,         Eng_PhraseConstr[21],
};

// German: "mit" for having and and (its rows 12 and 14 are "-").
const XP_PHRASE_CONSTR Ger_PhraseConstr[XP_PHRASE_BUILDERS] = {
    Eng_PhraseConstr[0],
    Eng_PhraseConstr[1],
    Eng_PhraseConstr[2],
    ger03,
    ger04,
    ger05,
    ger06,
    ger07,
    Eng_PhraseConstr[8],
    Eng_PhraseConstr[9],
    Eng_PhraseConstr[10],
    Eng_PhraseConstr[11],
    Eng_PhraseConstr[12],
    Eng_PhraseConstr[13],
    with_word,
    with_word,
    Eng_PhraseConstr[16],
    ger17,
    ger18,
    Eng_PhraseConstr[19],
    Eng_PhraseConstr[20],
    Eng_PhraseConstr[21],
};
