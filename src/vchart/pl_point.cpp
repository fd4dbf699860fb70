// Point layers: for each point feature a symbol and its pivot, and a text
// where the feature has one (a name, a seabed abbreviation, a channel),
// printed at the feature's window position; annotations placed by the
// card's display control, spot soundings and navaids handed on.
#include "vchart/Pl_defs.h"
#include "vchart/Pl_priv.h"
#include "vchart/gp_util.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

constexpr UCHAR kAnnotations = 16;
constexpr UCHAR kSeabed = 84;
constexpr UCHAR kNavaids = 88;
constexpr UCHAR kSoundings = 140;
constexpr UCHAR kTransparent = 7;
constexpr FONTINDEX kTextFont = 1;
constexpr DOUBLE kDegreesPerRadian = 57.29577951308;

struct POINT_ROW {
    bool has;
    UCHAR index;
};

// Default point symbol by layer code >> 2.
constexpr std::array<POINT_ROW, 64> make_point_rows() {
    std::array<POINT_ROW, 64> t{};
    constexpr std::pair<SINT, UCHAR> rows[] = {
        {3, 0},   {4, 10},  {5, 2},   {7, 8},   {8, 9},   {12, 16}, {13, 10}, {15, 20},
        {16, 21}, {17, 22}, {18, 10}, {20, 18}, {21, 37}, {22, 17}, {23, 0},  {24, 32},
        {26, 10}, {28, 10}, {31, 1},  {32, 38}, {33, 10}, {34, 27}, {36, 49}, {37, 25},
        {38, 10}, {40, 8},  {41, 10}, {42, 19}, {43, 12}};
    for (const auto& [row, index] : rows)
        t[row] = {true, index};
    return t;
}
constexpr std::array<POINT_ROW, 64> kPointDrawData = make_point_rows();

// Everything a symbol rule needs.
struct POINT_CALL {
    PLTK_WINDOWINFO* w;
    const PLT_CONSTDBASE* k;
    const MAPCONTEXT2* m;
    const RESOURCECONTEXT2* res;
    const FEATURECONTEXT2* f;
    UCHAR code;
    UINT32 category; // the layer's category of annotation
    PL_POINT_SYMBOL* sym;
    POINT position;
    NAVAID_GROUPDATA* navaids;
    LIGHT_GROUPDATA* lights;
    BOOL objInfo = FALSE;
    UCHAR cls() const { return f->sFeatureRecordInfo.ucS57Type; }
    SINT P() const { return k->PresentationType; }
    bool night() const { return k->DispMode == PL_DISPMODE_NIGHT; }
};

void symbol(POINT_CALL& c, UCHAR slot, SINT index) {
    c.sym->ucSlot = slot;
    c.sym->ucIndex = static_cast<UCHAR>(index);
    c.sym->sPivot = pl_symbol_pivot(slot, index);
}

void point(POINT_CALL& c, SINT index) {
    symbol(c, PL_SLOT_POINT, index);
}

void none(POINT_CALL& c) {
    c.sym->ucIndex = PL_NO_SYMBOL;
}

ERRORCODE near_or_far(POINT_CALL& c, bool* near) {
    return pl_is_near(c.m, near);
}

ERRORCODE passed(const PL_ATTR& a) {
    return gp_is_error(a.result) ? a.result : GP_OK;
}

void text_of(POINT_CALL& c, const PL_ATTR& a) {
    if (a.ok() &&
        (a.info.ucAttributeType == CH2_ATTR_TEXT || a.info.ucAttributeType == CH2_ATTR_RESOURCE))
        pl_resource_text(c.res, a.info.uAttributeValue.ulResourceId, c.sym->cText, PL_TEXT_ROOM);
}

ERRORCODE draw_annotation(POINT_CALL& c) {
    const PL_ATTR name = pl_read(c.m, c.f, "OBJNAM");
    if (gp_is_error(name.result)) return name.result;
    text_of(c, name);
    if (c.cls() != PL_ANNOTA) {
        point(c, 10);
        return GP_OK;
    }
    const PL_ATTR sub = pl_read(c.m, c.f, "subcat");
    if (gp_is_error(sub.result)) return sub.result;
    none(c);
    if (c.category == 208 && sub.ok()) switch (sub.first(0)) {
        case 1:
            point(c, 40);
            break;
        case 2:
            point(c, 39);
            break;
        case 3:
            point(c, 35);
            break;
        case 5:
            point(c, 6);
            break;
        default:
            break;
        }
    return GP_OK;
}

ERRORCODE draw_control_point(POINT_CALL& c) {
    const PL_ATTR a = pl_read(c.m, c.f, "CATCTR");
    none(c);
    if (!a.ok()) return passed(a);
    if (c.P() == PL_TOGGLE_INT) {
        if (c.cls() != PL_CTRPNT) {
            point(c, 8);
            return GP_OK;
        }
        switch (a.first(0)) {
        case 1:
            point(c, 45);
            break;
        case 2:
            point(c, 31);
            break;
        case 3:
            point(c, 17);
            break;
        case 4:
            point(c, 1);
            break;
        default:
            break;
        }
    } else if (c.P() == PL_TOGGLE_US) {
        point(c, 8);
    }
    return GP_OK;
}

ERRORCODE draw_landmark(POINT_CALL& c) {
    if (c.P() == PL_TOGGLE_US) {
        point(c, 21);
        return GP_OK;
    }
    if (c.P() != PL_TOGGLE_INT) {
        none(c);
        return GP_OK;
    }
    SLONG v[4];
    const char* names[4] = {"FUNCTN", "CATLMK", "CATPRA", "CATSIL"};
    for (SINT i = 0; i < 4; ++i) {
        const PL_ATTR a = pl_read(c.m, c.f, names[i]);
        if (gp_is_error(a.result)) return a.result;
        v[i] = a.first(255);
    }
    const SLONG fn = v[0];
    const bool tower = fn == 20 || fn == 21, flag = fn >= 29 && fn <= 31,
               spire = fn == 26 || fn == 27;
    switch (c.cls()) {
    case PL_BUISGL:
        point(c, tower ? 4 : (fn >= 22 && fn <= 25) ? 42 : spire ? 28 : fn == 35 ? 43 : 2);
        break;
    case PL_FORSTC:
        point(c, 15);
        break;
    case PL_LNDMRK:
        switch (v[1]) {
        case 1:
            symbol(c, PL_SLOT_NAVAIDS, 152);
            break;
        case 2:
            point(c, 7);
            break;
        case 3:
            point(c, 5);
            break;
        case 4:
            point(c, 11);
            break;
        case 5:
            point(c, 14);
            break;
        case 6:
            point(c, 13);
            break;
        case 7:
            point(c, flag ? 29 : 30);
            break;
        case 9:
        case 10:
        case 12:
        case 13:
            point(c, 25);
            break;
        case 15:
            point(c, tower ? 4 : 21);
            break;
        case 17:
            point(c, tower ? 4 : flag ? 46 : 47);
            break;
        case 18:
            point(c, 51);
            break;
        case 19:
            point(c, 50);
            break;
        case 20:
            point(c, tower ? 4 : spire ? 28 : 21);
            break;
        default:
            point(c, 21);
            break;
        }
        break;
    case PL_PRDARE:
        point(c, (v[2] == 1 || v[2] == 2) ? 24
                 : v[2] == 5              ? 13
                 : v[2] == 8              ? 43
                 : v[2] == 9              ? 50
                                          : 41);
        break;
    case PL_SILTNK:
        point(c, v[3] == 2 ? 44 : v[3] == 3 ? 47 : v[3] == 4 ? 48 : 43);
        break;
    default:
        point(c, 21);
        break;
    }
    return GP_OK;
}

ERRORCODE draw_seabed(POINT_CALL& c) {
    const PL_ATTR a = pl_read(c.m, c.f, "NATSUR");
    if (gp_is_error(a.result)) return a.result;
    none(c);
    if (!a.ok()) {
        if (c.cls() == PL_WEDKLP) ut_strcpy(c.sym->cText, "Wd");
        return GP_OK;
    }
    if (c.cls() != PL_SBDARE) {
        point(c, 37);
        return GP_OK;
    }
    static const char* const kAbbreviation[19] = {
        nullptr, "M", "Cy",    "Si",    "S",  "St",    "G",     "P",  "Cb", "R",
        nullptr, "R", nullptr, nullptr, "Co", nullptr, nullptr, "Sh", "R"};
    const SLONG v = a.first(0);
    if (v >= 0 && v < 19 && kAbbreviation[v]) ut_strcpy(c.sym->cText, kAbbreviation[v]);
    return GP_OK;
}

ERRORCODE draw_ports(POINT_CALL& c) {
    if (c.P() == PL_TOGGLE_US) {
        point(c, c.cls() == PL_MORFAC ? 26 : 10);
        return GP_OK;
    }
    if (c.P() != PL_TOGGLE_INT) {
        c.sym->ucSlot = 0;
        none(c);
        return GP_OK;
    }
    if (c.cls() != PL_MORFAC) {
        point(c, 10);
        return GP_OK;
    }
    SLONG v[3];
    const char* names[3] = {"CATMOR", "BOYSHP", "COLOUR"};
    for (SINT i = 0; i < 3; ++i) {
        const PL_ATTR a = pl_read(c.m, c.f, names[i]);
        if (gp_is_error(a.result)) return a.result;
        v[i] = a.first(255);
    }
    // Near and far index by shape row (6, 7, 2) and colour column (2, 3, 4,
    // 6, 7, 8); anything else is the plain mooring buoy.
    static constexpr UCHAR kNear[3][6] = {
        {34, 31, 32, 33, 36, 35}, {138, 135, 136, 137, 140, 139}, {57, 54, 55, 56, 59, 58}};
    static constexpr SLONG kColours[6] = {2, 3, 4, 6, 7, 8};
    SINT near_index = 138;
    const SINT row = v[1] == 6 ? 0 : v[1] == 7 ? 1 : v[1] == 2 ? 2 : -1;
    if (v[0] == 7 && row >= 0)
        for (SINT k = 0; k < 6; ++k)
            if (kColours[k] == v[2]) near_index = kNear[row][k];
    bool near = false;
    const ERRORCODE r = near_or_far(c, &near);
    if (r != GP_OK) return r;
    if (near)
        symbol(c, PL_SLOT_NAVAIDS, near_index);
    else
        symbol(c, PL_SLOT_SMNAVAIDS, near_index - 4);
    return GP_OK;
}

ERRORCODE draw_rocks(POINT_CALL& c) {
    const PL_ATTR a = pl_read(c.m, c.f, "WATLEV");
    if (gp_is_error(a.result)) return a.result;
    bool near = false;
    const ERRORCODE r = near_or_far(c, &near);
    if (r != GP_OK) return r;
    SINT n = 2, f = 1;
    switch (a.first(0)) {
    case 3:
        n = c.night() ? 10 : 3, f = c.night() ? 9 : 2;
        break;
    case 4:
        n = 4, f = 3;
        break;
    case 5:
        n = c.night() ? 11 : 5, f = c.night() ? 10 : 4;
        break;
    default:
        break;
    }
    symbol(c, near ? PL_SLOT_WRO : PL_SLOT_SMALLWRO, near ? n : f);
    return GP_OK;
}

ERRORCODE draw_wrecks(POINT_CALL& c) {
    bool near = false;
    ERRORCODE r = near_or_far(c, &near);
    if (r != GP_OK) return r;
    if (c.cls() == PL_WRECKS) {
        const PL_ATTR a = pl_read(c.m, c.f, "CATWRK");
        if (gp_is_error(a.result)) return a.result;
        SINT n = 6, f = 5;
        if (a.first(0) == 2)
            n = c.night() ? 12 : 7, f = c.night() ? 11 : 6;
        else if (a.first(0) == 5)
            n = 8, f = 7;
        symbol(c, near ? PL_SLOT_WRO : PL_SLOT_SMALLWRO, near ? n : f);
    } else if (c.cls() == PL_POIWRK) {
        symbol(c, PL_SLOT_WRO, 6);
    } else {
        c.sym->ucSlot = 0;
        none(c);
    }
    return GP_OK;
}

ERRORCODE draw_shoreline(POINT_CALL& c) {
    if (c.cls() != PL_SLCONS) {
        point(c, 27);
        return GP_OK;
    }
    const PL_ATTR a = pl_read(c.m, c.f, "CATSLC");
    if (a.ok() && a.first(0) == 12)
        point(c, 34);
    else
        none(c);
    return passed(a);
}

ERRORCODE draw_port_services(POINT_CALL& c) {
    none(c);
    if (c.cls() != PL_PSGIIO) return GP_OK;
    const PL_ATTR a = pl_read(c.m, c.f, "catser");
    if (!a.ok()) return a.result == GP_OK ? GP_OK : a.result;
    // Bitmaps of the service categories 1..53.
    static constexpr UCHAR kService[54] = {255, 14, 14, 1,  27, 27, 26, 22, 8,  8,  8,  8,  21, 8,
                                           0,   17, 17, 17, 22, 25, 25, 11, 1,  24, 24, 10, 1,  3,
                                           3,   3,  3,  16, 5,  18, 4,  4,  2,  6,  6,  7,  23, 23,
                                           13,  12, 1,  15, 15, 15, 19, 28, 20, 9,  20, 8};
    const SLONG v = a.first(0);
    c.sym->ucSlot = PL_SLOT_PSGII;
    if (v >= 1 && v <= 53) symbol(c, PL_SLOT_PSGII, kService[v]);
    return GP_OK;
}

ERRORCODE draw_panoramic(POINT_CALL& c) {
    if (c.cls() != PL_PANPHO) {
        none(c);
        return GP_OK;
    }
    const PL_ATTR a = pl_read(c.m, c.f, "ORIENT");
    if (gp_is_error(a.result)) return a.result;
    SINT index = 0;
    if (a.ok() && a.info.ucAttributeType == CH2_ATTR_FLOAT) {
        const SINT r = pl_rotation_degrees(c.k->pRotateInfo);
        DOUBLE d = a.info.uAttributeValue.fFloat - r + (r > 180 ? 360 : 0);
        if (d < 0) d = 360 - std::fabs(d);
        if (d >= 360) d -= 360 * std::floor(d / 360);
        if (d == 360 || d < 22.5)
            index = 0;
        else
            index = static_cast<SINT>((d + 11.25) * 0.044444444444444446) % 16;
    }
    symbol(c, PL_SLOT_PANORAMIC, index);
    return GP_OK;
}

ERRORCODE draw_track_route(POINT_CALL& c) {
    SINT index = 25;
    if (c.cls() == PL_RDOCAL) {
        const PL_ATTR o = pl_read(c.m, c.f, "ORIENT");
        if (gp_is_error(o.result)) return o.result;
        const PL_ATTR t = pl_read(c.m, c.f, "TRAFIC");
        if (gp_is_error(t.result)) return t.result;
        const DOUBLE orient =
            o.ok() && o.info.ucAttributeType == CH2_ATTR_FLOAT ? o.info.uAttributeValue.fFloat : 0;
        const bool inside = orient >= 0 && orient < 360;
        const SINT step = inside ? static_cast<SINT>(std::floor(orient / 22.5)) : 0;
        if (t.first(0) == 3)
            index = inside ? 1 + step : PL_NO_SYMBOL;
        else if (t.first(0) == 4)
            index = inside ? 17 + step % 8 : PL_NO_SYMBOL;
        else
            index = 0;
    }
    if (index == PL_NO_SYMBOL) {
        c.sym->ucSlot = PL_SLOT_TRACKROUTE;
        none(c);
    } else {
        symbol(c, PL_SLOT_TRACKROUTE, index);
    }
    if (c.w && c.w->ptrGC) gr_SetColor(c.w->ptrGC, 0);
    const PL_ATTR ch = pl_read(c.m, c.f, "COMCHA");
    if (gp_is_error(ch.result)) return ch.result;
    text_of(c, ch);
    return GP_OK;
}

ERRORCODE by_presentation(POINT_CALL& c, UCHAR int_class, SINT int_symbol, SINT int_other,
                          SINT us_symbol) {
    if (c.P() == PL_TOGGLE_INT)
        point(c, c.cls() == int_class ? int_symbol : int_other);
    else if (c.P() == PL_TOGGLE_US)
        point(c, us_symbol);
    else
        none(c);
    return GP_OK;
}

ERRORCODE draw_services(POINT_CALL& c) {
    if (c.P() == PL_TOGGLE_INT) {
        switch (c.cls()) {
        case PL_CGUSTA:
            point(c, 3);
            break;
        case PL_PILBOP:
            point(c, 33);
            break;
        case PL_RSCSTA:
            point(c, 36);
            break;
        case PL_SISTAT:
        case PL_SISTAW:
            point(c, 38);
            break;
        default:
            point(c, 17);
            break;
        }
    } else if (c.P() == PL_TOGGLE_US) {
        point(c, c.cls() == PL_PILBOP ? 33 : 38);
    } else {
        none(c);
    }
    return GP_OK;
}

ERRORCODE draw_obstruction(POINT_CALL& c) {
    bool near = false;
    const ERRORCODE r = near_or_far(c, &near);
    if (r != GP_OK) return r;
    if (near)
        symbol(c, PL_SLOT_WRO, c.night() ? 9 : 0);
    else
        symbol(c, PL_SLOT_SMALLWRO, c.night() ? 8 : 0);
    return GP_OK;
}

// The symbol rule of a layer code with a rule of its own other than the
// navaids' (into *pResult); false for a code without one.
bool class_rule(POINT_CALL& c, ERRORCODE* pResult) {
    switch (c.code) {
    case 16:
        *pResult = draw_annotation(c);
        return true;
    case 28:
        *pResult = draw_control_point(c);
        return true;
    case 32:
        *pResult = by_presentation(c, PL_PYLONS, 17, 9, 9);
        return true;
    case 48:
        *pResult = by_presentation(c, PL_MARCUL, 23, 16, 16);
        return true;
    case 64:
        *pResult = draw_landmark(c);
        return true;
    case 84:
        *pResult = draw_seabed(c);
        return true;
    case 92:
        *pResult = draw_obstruction(c);
        return true;
    case 104:
        *pResult = draw_ports(c);
        return true;
    case 124:
        *pResult = draw_rocks(c);
        return true;
    case 128:
        *pResult = draw_services(c);
        return true;
    case 136:
        *pResult = draw_shoreline(c);
        return true;
    case 148:
        *pResult = draw_track_route(c);
        return true;
    case 176:
        *pResult = draw_wrecks(c);
        return true;
    case 184:
        *pResult = draw_panoramic(c);
        return true;
    case 188:
        *pResult = draw_port_services(c);
        return true;
    default:
        return false;
    }
}

// The symbol record of one point feature by the class rules (navaids draw
// their own).
ERRORCODE plr_ProcessPointLayer(POINT_CALL& c) {
    pl_select_point_pivots(c.objInfo);
    if (c.code == kNavaids) {
        // Under one degree the chart is drawn unrotated, and so are the
        // lights' sectors, or they would stand askew to their buoys.
        const double angle =
            pl_rotation_degrees(c.k->pRotateInfo) != 0 ? c.k->pRotateInfo->AngleRad : 0.0;
        return pl_DrawNavaids(c.m, c.f, c.w->ptrGC, c.sym, &c.sym->sPivot, c.position.x,
                              c.position.y, angle, c.sym->cText, c.k->LightSectorsOn, c.P(),
                              c.navaids, c.lights, FALSE);
    }
    ERRORCODE r = GP_OK;
    if (class_rule(c, &r)) return r;
    const POINT_ROW& row = kPointDrawData[plu_GetIndex(c.code) & 63];
    if (row.has)
        point(c, row.index);
    else
        none(c);
    return GP_OK;
}

// A text in a bitmap font with the pen at `at`; a warning of the print
// counts as success.
ERRORCODE plr_PrintText(GR_CONTEXT* gc, const char* text, FONTINDEX font, const POINT& at) {
    gr_SetAbsPenPos(gc, at.x, at.y);
    gr_SetFontType(gc, font);
    const ERRORCODE r = gr_PrintString(gc, text);
    return gr_Failed(r) ? r : GP_OK;
}

// The origin of an annotation's text by its justification.
POINT annotation_origin(SINT J, SINT X, SINT Y, SINT n, SINT w, SINT h, SINT d) {
    const SINT col = (J >= 0 && J <= 11) ? J % 3 : 0;
    const SINT x = col == 0 ? X : col == 1 ? X - n * w / 2 : X - n * w;
    if (J < 0 || J > 11 || J == 6) return POINT{X, Y};
    if (J <= 2) return POINT{x, Y - h};
    if (J <= 5) return POINT{x, Y - d - (h - d) / 2};
    if (J <= 8) return POINT{x, Y};
    return POINT{x, Y - d};
}

ERRORCODE print_symbol(GR_CONTEXT* gc, const PL_POINT_SYMBOL& s, SINT x, SINT y) {
    const PL_SYMBOL_TABLE* t = pl_symbol_table(s.ucSlot);
    // Only the symbols the tables hold: an index past its table is drawn
    // as nothing rather than as bytes beyond it.
    if (s.ucIndex == PL_NO_SYMBOL || t == nullptr || s.ucIndex >= t->count) return GP_OK;
    // The record's zooms (always 1): a context that never printed a bitmap
    // has none set.
    gr_SetBitmapZoom(gc, s.ucZoomX, s.ucZoomY);
    gr_SetAbsPenPos(gc, x, y);
    const ERRORCODE r = gr_PrintBitmapWithType(gc, s.ucSlot, s.ucIndex);
    return gr_Failed(r) ? r : GP_OK;
}

ERRORCODE draw_annotation_text(POINT_CALL& c, const PL_POINT_SYMBOL& s) {
    GR_CONTEXT* gc = c.w->ptrGC;
    const PL_ATTR dsp = pl_read(c.m, c.f, "dspcnt");
    if (gp_is_error(dsp.result)) return dsp.result;
    bool found = false;
    SINT J = 0, notext = 1, size = 0, dx = 0, dy = 0;
    if (dsp.ok() && dsp.info.ucAttributeType == CH2_ATTR_DISPLAY_CONTROL) {
        const CHARTVIEW2& v = c.m->sChartView;
        SINT index = c.f->sFeatureRecordInfo.cMaxZoomLevel - v.iZoomLevel;
        if (v.iScaling < 0) index += v.iScaling;
        const SINT n = std::min(dsp.info.uAttributeValue.sDisplayControl.iNoInDisplayControl, 16);
        if (index >= 0 && index < n) {
            SINT dir, b7, rot;
            ch2_DecodeAttributeDisplayControl(
                &dsp.info.uAttributeValue.sDisplayControl.sForZoomLevel[index], &dir, &J, &notext,
                &b7, &size, &rot, &dx, &dy);
            found = true;
        }
    }
    const SINT len = ut_strlen(s.cText);
    const SINT X = c.position.x + (found ? dx : 0), Y = c.position.y + (found ? dy : 0);
    if (s.ucIndex != PL_NO_SYMBOL) {
        const ERRORCODE r = print_symbol(gc, s, X - s.sPivot.x - 9 + 3 * len, Y - s.sPivot.y);
        if (r != GP_OK) return r;
    }
    const bool plain = s.ucIndex == PL_NO_SYMBOL || s.ucIndex == 10;
    gr_SetColor(gc, plain ? (c.night() ? 15 : 0) : s.ucIndex == 40 ? (c.night() ? 0 : 15) : 0);
    if (found && !notext && len > 0) {
        const FONTINDEX font = size == 1 ? 2 : 1;
        const POINT o = annotation_origin(J, X, Y, len, gr_GetFontWidth(font),
                                          gr_GetFontHeight(font), gr_GetFontDescender(font));
        gr_SetAbsPenPos(gc, o.x, o.y);
        gr_SetFontType(gc, font);
        const ERRORCODE r = gr_PrintString(gc, s.cText);
        if (gr_Failed(r)) return r;
    }
    gr_SetColor(gc, 0);
    return GP_OK;
}

ERRORCODE draw_sounding(POINT_CALL& c) {
    GR_CONTEXT* gc = c.w->ptrGC;
    gr_SetColor(gc, c.night() ? 15 : 0);
    gr_SetGMode(gc, GR_MODE_REPLACE);
    const UCHAR unit = c.f->ucUnitOfMeasure;
    const SINT source = unit == CH2_UNIT_FEET ? 1 : unit == CH2_UNIT_FATHOMS ? 2 : 0;
    const SINT target = c.k->DepthUnit == PL_FEET ? 1 : c.k->DepthUnit == PL_FATHOMS ? 2 : 0;
    SINT whole = 0, tenths = 0;
    UCHAR flags = 0;
    ConvertSpotSoundings(c.f->sFeatureRecordInfo.fValue, source, target, &whole, &tenths, &flags);
    PrintSpotSoundings(c.w, c.position.x, c.position.y, (flags & 2) != 0, whole,
                       (flags & 1) ? -1 : tenths);
    gr_SetColor(gc, 0);
    gr_SetGMode(gc, GR_MODE_REPLACE);
    return GP_OK;
}

} // namespace

ERRORCODE pltr_DrawPointLayer(PLTK_WINDOWINFO* pWindow, const PLT_CONSTDBASE* pConst,
                              MAPCONTEXT2* pMap, const RESOURCECONTEXT2* pResources,
                              LAYERCONTEXT2* pLayer) {
    GR_CONTEXT* gc = pWindow->ptrGC;
    const UCHAR code = pLayer->sLayerInformation.ucLayerCode;
    const bool night = pConst->DispMode == PL_DISPMODE_NIGHT;
    if (code == kSoundings || code == kAnnotations || code == kSeabed)
        gr_SetColor(gc, night ? 15 : 0);
    gr_SetGMode(gc, GR_MODE_REPLACE);
    gr_SetTranspAttr(gc, 1, kTransparent);
    NAVAID_GROUPDATA navaids;
    LIGHT_GROUPDATA lights;
    pl_ClearNavaidGroupData(&navaids);
    pl_ClearLightGroupData(&lights);
    SINT features = 0;
    for (;;) {
        FEATURECONTEXT2 f;
        ERRORCODE r = ch2_GetFeature(pMap, pLayer, &f, pl_feature_flags(pMap));
        if (gp_is_error(r)) return r;
        if (r != GP_OK) return GP_OK;
        bool skip = false;
        if (pConst->ChartDetail != PL_DETAILED) {
            BOOL draw = TRUE;
            r = pl_ProcessUserChartDetail(pMap, &f, code, pConst->ChartDetail, pWindow, &draw);
            if (gp_is_error(r)) return r;
            skip = !draw;
        } else if (code == kSoundings && !pWindow->pltGroupOn[0]) {
            skip = true;
        }
        if (!skip) {
            const POINT at{f.sFeatureRecordInfo.lxViewCoordinates,
                           f.sFeatureRecordInfo.lyViewCoordinates};
            POINT position;
            r = plr_RotatePointOnChartArea(pWindow, &at, TRUE, &position);
            if (gp_is_error(r)) return r;
            PL_POINT_SYMBOL s;
            s.ucSlot = PL_SLOT_POINT;
            s.ucIndex = PL_NO_SYMBOL;
            s.ucZoomX = s.ucZoomY = 1;
            s.cText[0] = 0;
            s.sPivot = POINT{0, 0};
            POINT_CALL call{
                pWindow,
                pConst,
                pMap,
                pResources,
                &f,
                code,
                pLayer->sLayerInformation.ulAddressOfSpatialDataRecordOrCategoryOfAnnotation,
                &s,
                position,
                &navaids,
                &lights};
            if (code == kSoundings) {
                draw_sounding(call);
            } else {
                r = plr_ProcessPointLayer(call);
                if (gp_is_error(r)) return r;
                if (code == kAnnotations) {
                    r = draw_annotation_text(call, s);
                    if (gp_is_error(r)) return r;
                } else {
                    r = print_symbol(gc, s, position.x - s.sPivot.x, position.y - s.sPivot.y);
                    if (gp_is_error(r)) return r;
                    if (s.cText[0] != 0) {
                        r = plr_PrintText(gc, s.cText, kTextFont, position);
                        if (gr_Failed(r)) return r;
                    }
                }
            }
        }
        if (++features % 64 == 0 && pl_checkpoint(pWindow)) return PL_ERR_ABANDONED;
    }
}

ERRORCODE plr_GetPointData(PLTK_WINDOWINFO* pWindow, const PLT_CONSTDBASE* pConst,
                           MAPCONTEXT2* pMap, const RESOURCECONTEXT2* pResources,
                           const FEATURECONTEXT2* pFeature, UCHAR ucLayerCode, BOOL bObjInfo,
                           PL_POINT_SYMBOL* pSymbol, NAVAID_GROUPDATA* pNavaids,
                           LIGHT_GROUPDATA* pLights, UINT32 ulCategory) {
    pSymbol->ucSlot = PL_NO_SLOT;
    pSymbol->ucIndex = PL_NO_SYMBOL;
    pSymbol->ucZoomX = pSymbol->ucZoomY = 1;
    pSymbol->cText[0] = 0;
    pSymbol->sPivot = POINT{0, 0};
    if (ucLayerCode == kNavaids)
        return pl_navaid_info(pMap, pFeature, pSymbol, pConst->PresentationType, pNavaids, pLights,
                              bObjInfo);
    const POINT at{pFeature->sFeatureRecordInfo.lxViewCoordinates,
                   pFeature->sFeatureRecordInfo.lyViewCoordinates};
    POINT_CALL call{pWindow,    pConst,  pMap, pResources, pFeature, ucLayerCode,
                    ulCategory, pSymbol, at,   pNavaids,   pLights,  bObjInfo};
    // The drawer's rules, read through the pivot table it selected last; a
    // layer without a rule of its own has no symbol here (the drawer's
    // defaults are not used).
    ERRORCODE r = GP_OK;
    class_rule(call, &r);
    return r;
}
