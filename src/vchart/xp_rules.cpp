// The text rules: the object code of a description chooses a rule, which
// looks up the attributes that matter for that kind of object and hands
// them to a phrase builder of the current language or to a
// language-independent phrase; a master's description joins the texts of
// its own rule and of its light, fog signal and topmark.
#include "vchart/xp_phrase.h"

#include "vchart/gp_util.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr UINT16 kName = 109;
constexpr UINT16 kColour = 72;
constexpr UINT16 kLight = 71;
constexpr UINT16 kFog = 56;
constexpr UINT16 kTopmark = 143;
constexpr UINT16 kOtherSlave = 213;
constexpr UINT16 kPortServices = 214;
constexpr UCHAR kFixedCharacter = 1;

// A rule's view of its object in the description.
struct OBJECT {
    UINT16 code;
    const XP_OBJ_DESCR* d;
    XP_FOUND find(UINT16 attribute) const {
        XP_FOUND f;
        SINT entry = 0, found = 0;
        xp_search_attrib_code(code, attribute, d, &entry, &found);
        f.code = attribute;
        if (found) {
            f.found = true;
            f.entry = entry;
            f.value = &d->unObjValue[entry];
        }
        return f;
    }
    bool name(char* out) const { return xp_object_name(d, code, out); }
    // A COLOUR list with at least one colour.
    bool coloured() const {
        const XP_FOUND c = find(kColour);
        return c.found && c.value->ucAttributeType == CH2_ATTR_LIST &&
               c.value->unAttributeValue.sList.iNoInList > 0;
    }
};

void builder(SINT n, const XP_OBJ_DESCR* d, char* out) {
    if (const XP_PHRASE_CONSTR b = xp_PhraseConstr(n)) b(d, out);
}

// Rule 36: the short name and the name.
void short_name(const OBJECT& o, char* out) {
    char name[XP_TEXT_SIZE];
    const bool named = o.name(name);
    xp_lang_idependent_phrase09(o.code, named, name, out);
}

// Category rules: not found, the short name; found, the form.
enum class FORM { ShortNameFirst, ValueFirst };

void category_rule(const OBJECT& o, UINT16 attribute, FORM form, char* out) {
    const XP_FOUND c = o.find(attribute);
    if (!c.found) return short_name(o, out);
    char name[XP_TEXT_SIZE];
    const bool named = o.name(name);
    if (form == FORM::ValueFirst)
        xp_lang_idependent_phrase04(o.code, named, name, c, out);
    else
        xp_lang_idependent_phrase05(o.code, named, name, c, out);
}

struct CATEGORY {
    UINT16 code, attribute;
};
// Rule 32: short name, name and the category in brackets (30 conveyor
// puts the value first).
constexpr CATEGORY kRule32[] = {
    {2, 7},     {3, 99},    {22, 12},   {24, 120},  {28, 14},   {29, 15},  {30, 16},  {33, 18},
    {35, 19},   {45, 22},   {52, 120},  {68, 120},  {69, 120},  {77, 37},  {95, 41},  {98, 44},
    {100, 45},  {102, 120}, {106, 120}, {118, 5},   {126, 108}, {127, 58}, {132, 63}, {133, 63},
    {137, 120}, {144, 6},   {148, 120}, {149, 120}, {150, 120}, {155, 67}, {157, 68}, {158, 69},
};
// Rule 31: the category's text, then the name.
constexpr CATEGORY kRule31[] = {
    {4, 8},    {18, 10},  {39, 20},  {43, 21},  {44, 23},  {59, 24},  {62, 29},
    {65, 30},  {66, 31},  {67, 32},  {107, 48}, {108, 49}, {112, 51}, {123, 54},
    {124, 55}, {125, 56}, {128, 59}, {129, 60}, {130, 61}, {134, 57},
};
// Rule 33: RESTRN and the area's own category.
constexpr CATEGORY kRule33[] = {{1, 7}, {92, 38}, {93, 40}, {99, 48}, {120, 52}};
// Rules 21_22, 25_26: one category each.
constexpr CATEGORY kRule21[] = {{19, 89}, {101, 47}, {131, 62}};
constexpr CATEGORY kRule25[] = {{94, 39}, {97, 43}};

const CATEGORY* category_of(const CATEGORY* first, const CATEGORY* last, UINT16 code) {
    const CATEGORY* c =
        std::find_if(first, last, [code](const CATEGORY& k) { return k.code == code; });
    return c != last ? c : nullptr;
}

void rule33(const OBJECT& o, UINT16 second, char* out) {
    const XP_FOUND a = o.find(120), b = o.find(second);
    if (!a.found && !b.found) return short_name(o, out);
    char name[XP_TEXT_SIZE];
    const bool named = o.name(name);
    xp_lang_idependent_phrase06(o.code, named, name, a, b, out);
}

// Rules 23_24 and 29: vertical and horizontal clearance.
void clearances(const OBJECT& o, char* out) {
    const XP_FOUND v = o.find(146), h = o.find(92);
    if (!v.found) return short_name(o, out);
    char name[XP_TEXT_SIZE];
    const bool named = o.name(name);
    xp_lang_idependent_phrase02(o.code, o.d, named, name, v, h, out);
}

// Rule 30: the depth range and its unit.
void depth_range(const OBJECT& o, char* out) {
    const XP_FOUND a = o.find(82), b = o.find(83), u = o.find(84);
    if (!a.found) return short_name(o, out);
    char name[XP_TEXT_SIZE];
    const bool named = o.name(name);
    xp_lang_idependent_phrase03(o.code, o.d, named, name, a, b, u, out);
}

// Rule 34: one value and the attribute that names its unit.
void value_rule(const OBJECT& o, UINT16 value, UINT16 unit, char* out) {
    const XP_FOUND v = o.find(value), u = o.find(unit);
    if (!v.found) return short_name(o, out);
    char name[XP_TEXT_SIZE];
    const bool named = o.name(name);
    xp_lang_idependent_phrase07(o.code, o.d, named, name, v, u, out);
}

// Rule 28: obstruction and wreck.
void danger(const OBJECT& o, UINT16 category, char* out) {
    const XP_FOUND c = o.find(category);
    if (!c.found) return short_name(o, out);
    char name[XP_TEXT_SIZE];
    const bool named = o.name(name);
    xp_lang_idependent_phrase01(o.code, o.d, named, name, c, o.find(143), o.find(151), out);
}

// Rule 06_15: the light builder by character, colours, period and range.
void light_rule(const OBJECT& o, char* out) {
    const XP_LIGHT l = xp_light(o.d);
    if (!l.has_character) return builder(20, o.d, out);
    const bool fixed = l.character == kFixedCharacter;
    if (!l.has_colours) {
        if (fixed) return builder(19, o.d, out);
        return builder(l.has_period ? 17 : 18, o.d, out);
    }
    const SINT colours =
        l.colours.ucAttributeType == CH2_ATTR_LIST ? l.colours.unAttributeValue.sList.iNoInList : 0;
    if (colours <= 0) return short_name(o, out);
    if (fixed) return builder(l.has_range ? 7 : 8, o.d, out);
    if (l.has_period) return builder(l.has_range ? 3 : 4, o.d, out);
    builder(l.has_range ? 5 : 6, o.d, out);
}

// Rule 19_20: landmark.
void landmark(const OBJECT& o, char* out) {
    const XP_FOUND c = o.find(36), f = o.find(89);
    char name[XP_TEXT_SIZE];
    const bool named = o.name(name);
    if (c.found)
        xp_lang_idependent_phrase10(o.code, c, named, name, f, out);
    else
        xp_lang_idependent_phrase05(o.code, named, name, f, out);
}

// Rule 38: a port-services record, parts appended as found.
void port_services(const OBJECT& o, char* out) {
    XP_PHRASE p;
    char name[XP_TEXT_SIZE];
    if (o.name(name)) {
        p.add(name);
        p.add(" ");
    }
    struct PART {
        UINT16 attribute;
        const char* after;
    };
    constexpr PART kParts[] = {{221, " - "}, {223, " "}, {224, " "}, {226, " "},
                               {225, " "},   {106, " "}, {202, ""}};
    for (const PART& part : kParts) {
        const XP_FOUND f = o.find(part.attribute);
        if (!f.found) continue;
        char t[XP_TEXT_SIZE] = {};
        xp_lang_idependent_phrase12(o.code, f, t);
        p.add(t);
        p.add(part.after);
    }
    p.copy_to(out);
}

// The rule of an object code, written into out (zero-filled, XP_TEXT_SIZE).
void run_rule(UINT16 code, const XP_OBJ_DESCR* d, char* out) {
    const OBJECT o{code, d};
    const CATEGORY* c = nullptr;
    if ((c = category_of(std::begin(kRule33), std::end(kRule33), code)))
        return rule33(o, c->attribute, out);
    if ((c = category_of(std::begin(kRule32), std::end(kRule32), code)))
        return category_rule(o, c->attribute, code == 30 ? FORM::ValueFirst : FORM::ShortNameFirst,
                             out);
    if ((c = category_of(std::begin(kRule31), std::end(kRule31), code)))
        return category_rule(o, c->attribute, FORM::ValueFirst, out);
    if ((c = category_of(std::begin(kRule21), std::end(kRule21), code)))
        return category_rule(o, c->attribute, FORM::ShortNameFirst, out);
    if ((c = category_of(std::begin(kRule25), std::end(kRule25), code)))
        return category_rule(o, c->attribute, FORM::ValueFirst, out);
    switch (code) {
    case 5: // cardinal beacon
        return o.find(11).found ? builder(13, d, out) : short_name(o, out);
    case 6:
    case 7:
    case 8:
    case 9:
        return o.coloured() ? builder(2, d, out) : short_name(o, out);
    case 11: // cardinal buoy
        return o.find(11).found ? builder(12, d, out) : short_name(o, out);
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
        return o.coloured() ? builder(1, d, out) : short_name(o, out);
    case 17:  // bridge
    case 25:  // overhead cable
    case 103: // overhead pipeline
        return clearances(o, out);
    case 26:
    case 41:
    case 46:
    case 104:
        return depth_range(o, out);
    case 40: // daymark
        return o.coloured() ? builder(11, d, out) : short_name(o, out);
    case 42:
        return value_rule(o, 138, 84, out);
    case 75:
        return value_rule(o, 85, 96, out);
    case 141:
        return value_rule(o, 82, 84, out);
    case 56: // fog signal
        return builder(o.find(26).found ? 9 : 21, d, out);
    case kLight:
        return light_rule(o, out);
    case 72:
    case 73:
        return short_name(o, out);
    case 76:
        return landmark(o, out);
    case 96:
        return danger(o, 42, out);
    case 159:
        return danger(o, 70, out);
    case kTopmark:
        return o.find(135).found && o.coloured() ? builder(10, d, out) : short_name(o, out);
    case 154:
        xp_lang_idependent_phrase11(code, d, out);
        return;
    case kPortServices:
        return port_services(o, out);
    default:
        if (code >= 81 && code <= 90) {
            xp_lang_idependent_phrase08(out);
            return;
        }
        return short_name(o, out);
    }
}

// Cap(x): the piece with its first letter made upper case.
void append_capitalised(char* text, const char* piece) {
    char t[XP_TEXT_SIZE];
    ut_strncpy(t, piece, XP_TEXT_SIZE - 1);
    xp_FormatTextString(t);
    xp_append(text, t);
}

void append_rule(char* text, UINT16 code, const XP_OBJ_DESCR* d) {
    char piece[XP_TEXT_SIZE] = {};
    xp_IdentifyTextStringRule(code, d, piece);
    xp_append(text, piece);
}

void append_builder(char* text, SINT n, const XP_OBJ_DESCR* d) {
    char piece[XP_TEXT_SIZE] = {};
    builder(n, d, piece);
    xp_append(text, piece);
}

enum : SINT { HAVING = 14, AND = 15, END = 16 };

} // namespace

ERRORCODE xp_IdentifyTextStringRule(UINT16 usCode, const XP_OBJ_DESCR* pDescr, char* pText) {
    char out[XP_TEXT_SIZE] = {};
    run_rule(usCode, pDescr, out);
    ut_strncpy(pText, out, XP_TEXT_SIZE - 1);
    return GP_OK;
}

ERRORCODE xp_GetNaturalLanguageString_SingleObject(const XP_OBJ_DESCR* pDescr, char* pText) {
    const ERRORCODE r = xp_IdentifyTextStringRule(pDescr->uiObjCode[0] & 0xFF, pDescr, pText);
    append_builder(pText, END, pDescr);
    return r;
}

ERRORCODE xp_GetNaturalLanguageString_MasterSlaveObject(const XP_OBJ_DESCR* pDescr, char* pText) {
    const XP_MASTER_RELATION_INFO& m = pDescr->sMasterRelationInfo;
    const UINT16 master = pDescr->uiObjCode[0];
    // The rules by slaves, light, fog signal and topmark (09: the slave is
    // of the other kind).
    struct PIECES {
        SINT slaves;
        bool light, fog, topmark;
        bool other;
    };
    constexpr PIECES kRules[] = {
        {0, false, false, false, false}, {1, true, false, false, false},
        {1, false, true, false, false},  {1, false, false, true, false},
        {1, false, false, false, true},  {2, true, true, false, false},
        {2, true, false, true, false},   {2, false, true, true, false},
        {3, true, true, true, false},
    };
    const bool light = m.isLightPresent, fog = m.isFogSignalPresent, top = m.isTopMarkPresent;
    const PIECES* rule = std::find_if(std::begin(kRules), std::end(kRules), [&](const PIECES& r) {
        return r.slaves == m.ucNoofSlaves && r.light == light && r.fog == fog && r.topmark == top;
    });
    if (rule == std::end(kRules)) return GP_OK;
    char text[XP_TEXT_SIZE] = {};
    append_rule(text, master, pDescr);
    if (light || fog) {
        xp_append(text, " ");
        append_builder(text, HAVING, pDescr);
        xp_append(text, " ");
    }
    if (light) append_rule(text, kLight, pDescr);
    if (light && fog) {
        xp_append(text, " ");
        append_builder(text, AND, pDescr);
        xp_append(text, " ");
    }
    if (fog) append_rule(text, kFog, pDescr);
    append_builder(text, END, pDescr);
    char piece[XP_TEXT_SIZE] = {};
    if (top) {
        xp_IdentifyTextStringRule(kTopmark, pDescr, piece);
        xp_append(text, " ");
        append_capitalised(text, piece);
    } else if (rule->other) {
        xp_IdentifyTextStringRule(kOtherSlave, pDescr, piece);
        xp_append(text, " ");
        append_capitalised(text, piece);
    }
    ut_strncpy(pText, text, XP_TEXT_SIZE - 1);
    return GP_OK;
}

ERRORCODE xp_GetNaturalLanguageString(const XP_OBJ_DESCR* pDescr, char* pText, SINT* piFlag) {
    if (pDescr->iMaxLines <= 0) return GP_OK;
    const ERRORCODE r = pDescr->sMasterRelationInfo.isMaster
                            ? xp_GetNaturalLanguageString_MasterSlaveObject(pDescr, pText)
                            : xp_GetNaturalLanguageString_SingleObject(pDescr, pText);
    if ((r & 0xF0000000u) == 0) return r;
    xp_FormatTextString(pText);
    *piFlag = 0;
    return GP_OK;
}
