// Area layers: the style of each area feature (up to ten borders and ten
// fills from the layer's default row and the class rules, depth areas
// coloured against the safety depth), one clipped mask per feature painted
// once per fill, and borders drawn by reading the runs again. Also the user
// chart-detail filter that every drawer consults.
#include "chart/access/u_poly.h"
#include "vchart/Pl_defs.h"
#include "vchart/Pl_priv.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace {

constexpr SINT kMaxStyles = 10;
constexpr UCHAR kDepthLayer = 38;
constexpr SLONG kLimitMarker = 0x7FFFFFFD; // above: the card's not-available limits

enum : SINT { STYLE_NOTHING = 1, STYLE_BOTH = 2, STYLE_BORDER = 3, STYLE_FILL = 4 };

struct AREA_LAYER_DATA {
    SINT DrawStyle;
    UCHAR NumOfLines;
    LINE_DATA BorderData[kMaxStyles];
    UCHAR NumOfAreas;
    AREA_DATA AreaData[kMaxStyles];
};

// What the rules know of the feature's layer and of the user's settings.
struct AREA_INFO {
    UCHAR ucLayerCode;
    SLONG slLower; // tenths of the layer's unit (depth layer only)
    SLONG slUpper;
    UCHAR ucUnit;
    UCHAR ucSafety;
    PL_DEPTHUNIT DepthUnit;
    PL_DISPLAYMODE DispMode;
    PL_TOGGLE Seabed;
};

struct DRAW_ROW {
    SINT style, border, fill;
};

struct BORDER_ROW {
    WL_COLOR colour;
    UCHAR type;
};

constexpr WL_COLOR direct(U16 rgb) {
    return PL_DIRECT | rgb;
}

// Default style by layer code >> 2 (rows not listed draw nothing).
constexpr std::array<DRAW_ROW, 64> make_area_rows() {
    std::array<DRAW_ROW, 64> t{};
    for (DRAW_ROW& r : t)
        r = {STYLE_NOTHING, -1, -1};
    t[2] = {3, 0, -1};   // Admin Area
    t[3] = {2, 1, 0};    // Anchorage Area
    t[5] = {4, -1, 1};   // Buildings
    t[6] = {3, 2, -1};   // Cables
    t[8] = {4, -1, 2};   // Cultural Feature
    t[9] = {4, -1, 3};   // Depth
    t[10] = {4, -1, 4};  // ENCtrf
    t[11] = {4, -1, 5};  // Ferry Way
    t[12] = {3, 3, -1};  // Fish Area
    t[14] = {2, 19, 6};  // Lake
    t[15] = {4, -1, 7};  // Land
    t[16] = {4, -1, 8};  // Landmark
    t[17] = {4, -1, 9};  // Magnetic Anomalies
    t[18] = {4, -1, 10}; // Manoeuvre
    t[20] = {3, 4, -1};  // Military areas
    t[21] = {3, 5, -1};  // Nature of seabed
    t[23] = {3, 6, -1};  // Obstruction
    t[24] = {3, 7, -1};  // Offshore struct.
    t[25] = {3, 8, -1};  // Pipeline
    t[26] = {4, -1, 11}; // Port
    t[29] = {3, 9, -1};  // Restricted Area
    t[31] = {3, 10, -1}; // Rocks
    t[32] = {3, 11, -1}; // Services
    t[33] = {4, -1, 12}; // Settlement
    t[34] = {4, -1, 13}; // Shore line construction
    t[36] = {3, 12, -1}; // Tides and Current
    t[37] = {3, 13, -1}; // Track Routes
    t[39] = {2, 14, 16}; // Unsurveyed Areas
    t[40] = {3, 15, -1}; // Various
    t[41] = {4, -1, 14}; // Vegetation
    t[42] = {3, 16, -1}; // Waste Area
    t[43] = {4, -1, 15}; // Water Lines
    t[44] = {3, 17, -1}; // Wrecks
    t[45] = {3, 18, -1}; // Swept Area
    return t;
}
constexpr std::array<DRAW_ROW, 64> kAreaDrawData = make_area_rows();

constexpr BORDER_ROW kBorderData[20] = {
    {13, 0}, {10, 4}, {9, 255}, {0, 4},  {9, 4}, {0, 2}, {0, 2}, {0, 4}, {0, 4},  {9, 4},
    {0, 2},  {13, 4}, {13, 4},  {13, 0}, {0, 4}, {0, 4}, {9, 4}, {0, 4}, {13, 4}, {0, 0},
};

constexpr AREA_DATA kAreaData[17] = {
    {13, 5, 0},  {0, 1, 99},  {7, 1, 99}, {15, 1, 99}, {13, 1, 0},
    {13, 1, 0},  {15, 1, 99}, {3, 1, 99}, {8, 1, 0},   {13, 1, 99},
    {13, 1, 0},  {8, 1, 99},  {8, 1, 99}, {8, 1, 99},  {direct(0x9F20), 1, 99},
    {12, 1, 99}, {15, 1, 99},
};

const DRAW_ROW& row_of(UCHAR code) {
    return kAreaDrawData[plu_GetIndex(code) & 63];
}

// ---- style building ----------------------------------------------------------

void clear_fills(AREA_LAYER_DATA* s) {
    s->NumOfAreas = 0;
}

void clear_borders(AREA_LAYER_DATA* s) {
    s->NumOfLines = 0;
}

void add_fill(AREA_LAYER_DATA* s, WL_COLOR c, UCHAR type, UCHAR index) {
    if (s->NumOfAreas >= kMaxStyles) return;
    s->AreaData[s->NumOfAreas++] = AREA_DATA{c, type, index};
}

void add_border(AREA_LAYER_DATA* s, WL_COLOR c, UCHAR type, UCHAR size) {
    if (s->NumOfLines >= kMaxStyles) return;
    s->BorderData[s->NumOfLines++] = LINE_DATA{c, type, size, GR_MODE_REPLACE};
}

// The whole style replaced: fills only, no borders.
void fills_only(AREA_LAYER_DATA* s, std::initializer_list<AREA_DATA> fills) {
    s->DrawStyle = STYLE_FILL;
    clear_borders(s);
    clear_fills(s);
    for (const AREA_DATA& f : fills)
        add_fill(s, f.AreaColor, f.AreaPttrnType, f.AreaPttrnNdx);
}

// An attribute read's result as a rule passes it on: a failure, or success
// (a missing attribute leaves the style as it is).
ERRORCODE passed(const PL_ATTR& a) {
    return gp_is_error(a.result) ? a.result : GP_OK;
}

// ---- class rules ---------------------------------------------------------------

ERRORCODE restriction_fills(const MAPCONTEXT2* m, const FEATURECONTEXT2* f, AREA_LAYER_DATA* s) {
    const PL_ATTR a = pl_read(m, f, "RESTRN");
    if (!a.ok()) return passed(a);
    for (SINT i = 0; i < std::min(a.count(), 15); ++i)
        switch (a.at(i)) {
        case 1:
            add_fill(s, 13, PL_PATTERN_105, 3);
            break;
        case 3:
            add_fill(s, 13, PL_PATTERN_105, 6);
            break;
        case 7:
            add_fill(s, 9, PL_PATTERN_105, 5);
            break;
        case 11:
            add_fill(s, 13, PL_PATTERN_105, 4);
            break;
        default:
            break;
        }
    return GP_OK;
}

struct VALUE_PATTERN {
    SLONG value;
    UCHAR pattern;
};

// The second stage of the restriction rules: a pattern fill of colour 13
// for each listed value of the attribute.
ERRORCODE category_fills(const MAPCONTEXT2* m, const FEATURECONTEXT2* f, AREA_LAYER_DATA* s,
                         std::string_view acronym, std::initializer_list<VALUE_PATTERN> table) {
    ERRORCODE r = restriction_fills(m, f, s);
    if (gp_is_error(r)) return r;
    const PL_ATTR a = pl_read(m, f, acronym);
    if (!a.ok()) return passed(a);
    for (SINT i = 0; i < std::min(a.count(), 15); ++i)
        for (const VALUE_PATTERN& vp : table)
            if (vp.value == a.at(i)) add_fill(s, 13, PL_PATTERN_105, vp.pattern);
    return GP_OK;
}

ERRORCODE rule_admare(const MAPCONTEXT2* m, const FEATURECONTEXT2* f, AREA_LAYER_DATA* s) {
    const PL_ATTR a = pl_read(m, f, "JRSDTN");
    if (a.ok() && a.first(0) == 2) {
        s->DrawStyle = STYLE_BORDER;
        clear_borders(s);
        clear_fills(s);
        add_border(s, 0, 254, 1);
    }
    return passed(a);
}

ERRORCODE rule_fshfac(const MAPCONTEXT2* m, const FEATURECONTEXT2* f, AREA_LAYER_DATA* s) {
    const PL_ATTR a = pl_read(m, f, "CATFIF");
    if (a.ok() && a.first(0) == 2) {
        s->DrawStyle = STYLE_BOTH;
        clear_borders(s);
        clear_fills(s);
        add_border(s, 0, 4, 1);
        add_fill(s, 0, PL_PATTERN_64, 0);
    }
    return passed(a);
}

ERRORCODE rule_buaare(const MAPCONTEXT2* m, const FEATURECONTEXT2* f, AREA_LAYER_DATA* s) {
    const PL_ATTR a = pl_read(m, f, "CATBUA");
    if (a.ok() && a.first(0) == 11) fills_only(s, {{10, PL_PATTERN_16, PL_NO_PATTERN}});
    return passed(a);
}

// Lakes and rivers: intermittent water.
ERRORCODE rule_intermittent(const MAPCONTEXT2* m, const FEATURECONTEXT2* f, AREA_LAYER_DATA* s) {
    const PL_ATTR a = pl_read(m, f, "STATUS");
    if (a.ok() && a.count() > 0 && a.at(0) == 5)
        fills_only(s, {{direct(0x001F), PL_PATTERN_16, PL_NO_PATTERN}, {15, PL_PATTERN_105, 12}});
    return passed(a);
}

ERRORCODE rule_iceare(const MAPCONTEXT2* m, const FEATURECONTEXT2* f, AREA_LAYER_DATA* s) {
    const PL_ATTR a = pl_read(m, f, "CATICE");
    if (a.ok() && a.first(0) == 5)
        fills_only(s, {{15, PL_PATTERN_16, PL_NO_PATTERN}, {direct(0x155F), PL_PATTERN_104, 1}});
    return passed(a);
}

// The one value a two-valued list stands for when its pair is one of the
// given pairs, the single value of a one-valued list, else -1.
SLONG paired_value(const PL_ATTR& a, std::initializer_list<std::array<SLONG, 2>> pairs) {
    if (a.count() == 1) return a.at(0);
    if (a.count() != 2) return -1;
    for (const auto& p : pairs)
        if ((a.at(0) == p[0] && a.at(1) == p[1]) || (a.at(0) == p[1] && a.at(1) == p[0]))
            return p[0];
    return -1;
}

ERRORCODE rule_lndrgn(const MAPCONTEXT2* m, const FEATURECONTEXT2* f, AREA_LAYER_DATA* s) {
    const PL_ATTR a = pl_read(m, f, "CATLND");
    if (!a.ok()) return passed(a);
    switch (paired_value(a, {{2, 12}})) {
    case 2:
    case 12:
        fills_only(s, {{direct(0x07FF), PL_PATTERN_16, PL_NO_PATTERN},
                       {direct(0x8430), PL_PATTERN_105, 13},
                       {direct(0x001F), PL_PATTERN_105, 14}});
        break;
    case 8:
        fills_only(s, {{direct(0x07FF), PL_PATTERN_16, PL_NO_PATTERN},
                       {direct(0x8400), PL_PATTERN_105, 15},
                       {direct(0x8410), PL_PATTERN_105, 16},
                       {direct(0x001F), PL_PATTERN_105, 17}});
        break;
    case 9: {
        const PL_ATTR v = pl_read(m, f, "CATVEG");
        if (!v.ok()) return passed(v);
        if (v.first(0) == 74)
            fills_only(s, {{direct(0xD7EE), PL_PATTERN_16, PL_NO_PATTERN},
                           {direct(0x0C66), PL_PATTERN_105, 21},
                           {direct(0xEFE6), PL_PATTERN_105, 22},
                           {direct(0x8400), PL_PATTERN_105, 23}});
        else if (v.first(0) == 75)
            fills_only(s, {{direct(0xEFB8), PL_PATTERN_16, PL_NO_PATTERN},
                           {direct(0x8198), PL_PATTERN_105, 24},
                           {direct(0xAD02), PL_PATTERN_105, 25}});
        break;
    }
    case 11:
        s->DrawStyle = STYLE_BORDER;
        clear_borders(s);
        clear_fills(s);
        add_border(s, direct(0x2380), 0, 5);
        break;
    case 18:
        fills_only(s, {{direct(0xC618), PL_PATTERN_16, PL_NO_PATTERN},
                       {0, PL_PATTERN_105, 19},
                       {15, PL_PATTERN_105, 20}});
        break;
    case 20:
        fills_only(s, {{direct(0xDEE0), PL_PATTERN_16, PL_NO_PATTERN},
                       {direct(0x8400), PL_PATTERN_105, 18}});
        break;
    case 21:
        fills_only(s, {{15, PL_PATTERN_16, PL_NO_PATTERN}, {direct(0xCE79), PL_PATTERN_104, 2}});
        break;
    default:
        break;
    }
    return GP_OK;
}

ERRORCODE rule_vegatn(const MAPCONTEXT2* m, const FEATURECONTEXT2* f, AREA_LAYER_DATA* s) {
    const PL_ATTR a = pl_read(m, f, "CATVEG");
    if (!a.ok()) return passed(a);
    switch (paired_value(a, {{1, 2}, {4, 20}, {5, 15}, {7, 21}})) {
    case 1:
    case 2:
        fills_only(s, {{direct(0xA7EE), PL_PATTERN_16, PL_NO_PATTERN}});
        break;
    case 4:
    case 6:
    case 20:
        fills_only(s, {{direct(0xD7EE), PL_PATTERN_16, PL_NO_PATTERN},
                       {direct(0x4E80), PL_PATTERN_105, 26},
                       {direct(0x8400), PL_PATTERN_105, 27}});
        break;
    case 5:
    case 14:
    case 15:
        fills_only(s, {{direct(0x65C0), PL_PATTERN_16, PL_NO_PATTERN},
                       {direct(0x0400), PL_PATTERN_105, 28},
                       {direct(0x8400), PL_PATTERN_105, 29}});
        break;
    case 7:
    case 21:
        fills_only(s, {{15, PL_PATTERN_16, PL_NO_PATTERN}, {direct(0x6DC8), PL_PATTERN_104, 0}});
        break;
    case 10:
        fills_only(s, {{direct(0xEF70), PL_PATTERN_16, PL_NO_PATTERN},
                       {direct(0x7C10), PL_PATTERN_105, 30},
                       {direct(0xEC70), PL_PATTERN_105, 31}});
        break;
    case 11:
        fills_only(s, {{direct(0x07FF), PL_PATTERN_16, PL_NO_PATTERN},
                       {direct(0x8400), PL_PATTERN_105, 32},
                       {direct(0x001F), PL_PATTERN_105, 33}});
        break;
    case 12:
        fills_only(s, {{direct(0x2380), PL_PATTERN_16, PL_NO_PATTERN}});
        break;
    default:
        break;
    }
    return GP_OK;
}

ERRORCODE rule_sbdare(const MAPCONTEXT2* m, const FEATURECONTEXT2* f, AREA_LAYER_DATA* s) {
    const PL_ATTR a = pl_read(m, f, "NATSUR");
    if (!a.ok()) return passed(a);
    const SLONG v = a.first(0);
    const bool creek = pl_AreCreekBedsOn() != FALSE;
    const bool nature = pl_IsNatureOfSeabedOn() != FALSE;
    auto colours = [&](WL_COLOR c1, WL_COLOR c2, WL_COLOR c3) {
        fills_only(s, {{c1, PL_PATTERN_16, 9}, {c2, PL_PATTERN_16, 10}, {c3, PL_PATTERN_16, 11}});
    };
    auto none = [&] {
        clear_fills(s);
        clear_borders(s);
    };
    if (v == 6 || v == 98) {
        if (creek)
            colours(11, 9, 15);
        else
            none();
    } else if (!nature) {
        none();
    } else if (v == 1) {
        colours(11, 10, 15);
    } else if (v == 4) {
        colours(11, 11, 15);
    } else if (v == 9) {
        colours(11, direct(0x8400), 15);
    } else {
        clear_fills(s); // the outline: the layer's own border stays
    }
    return GP_OK;
}

ERRORCODE rule_obstrn(const MAPCONTEXT2* m, const FEATURECONTEXT2* f, const RESOURCECONTEXT2* res,
                      AREA_LAYER_DATA* s) {
    const PL_ATTR cat = pl_read(m, f, "CATOBS");
    if (!cat.ok() || cat.first(0) != 6) return passed(cat);
    const PL_ATTR inform = pl_read(m, f, "INFORM");
    if (!inform.ok()) return passed(inform);
    char text[1024];
    pl_resource_text(res, inform.info.uAttributeValue.ulResourceId, text, sizeof text);
    const std::string_view t(text);
    UCHAR pattern = 0;
    if (t == "SUBMERGED TIMBER" || t == "submerged timber")
        pattern = 2;
    else if (t == "FLOODED TIMBER" || t == "flooded timber")
        pattern = 1;
    else
        return GP_OK;
    s->DrawStyle = STYLE_BOTH;
    clear_borders(s);
    clear_fills(s);
    add_border(s, 0, 2, 1);
    add_fill(s, 0, PL_PATTERN_64, pattern);
    return GP_OK;
}

// Colour of the depth area against the safety depth.
ERRORCODE rule_depth(const AREA_INFO& info, AREA_LAYER_DATA* s) {
    if (s->NumOfAreas == 0) return GP_OK;
    WL_COLOR& colour = s->AreaData[0].AreaColor;
    const SLONG L = info.slLower, U = info.slUpper;
    bool keep = false;
    if (U <= 0) {
        colour = 2;
    } else if (info.ucSafety == 0) {
        keep = true;
    } else if (L > kLimitMarker) {
        colour = 6;
    } else {
        SLONG safety = info.ucSafety;
        const ERRORCODE r = pl_ConvertDepthValue(&safety, info.ucUnit, info.DepthUnit);
        if (r != GP_OK) return r;
        const SLONG T = 10 * safety;
        if (L >= T)
            keep = true;
        else
            colour = (U <= kLimitMarker && L != 0 && U >= T) ? 14 : 6;
    }
    if (keep && colour == 15) {
        // Deep water is the chart's background: nothing to fill.
        clear_fills(s);
        if (info.DispMode == PL_DISPMODE_NIGHT) colour = 0;
    }
    return GP_OK;
}

ERRORCODE class_rule(const MAPCONTEXT2* m, const FEATURECONTEXT2* f, const AREA_INFO& info,
                     const RESOURCECONTEXT2* res, AREA_LAYER_DATA* s) {
    const UCHAR cls = f->sFeatureRecordInfo.ucS57Type;
    switch (info.ucLayerCode) {
    case 10:
        return cls == PL_ADMARE ? rule_admare(m, f, s) : GP_OK;
    case 14:
        if (cls == PL_SPLARE) {
            clear_fills(s);
            add_fill(s, 13, PL_PATTERN_105, 10);
            return restriction_fills(m, f, s);
        }
        return category_fills(m, f, s, "CATACH", {{1, 0}, {4, 7}, {5, 1}, {6, 2}});
    case 34:
        if (cls == PL_BRIDGE) {
            s->DrawStyle = STYLE_BOTH;
            clear_borders(s);
            add_border(s, 0, 0, 1);
            clear_fills(s);
            add_fill(s, kAreaData[7].AreaColor, PL_PATTERN_16, PL_NO_PATTERN);
            return GP_OK;
        }
        return cls == PL_BUAARE ? rule_buaare(m, f, s) : GP_OK;
    case kDepthLayer:
        if (cls == PL_DRGARE) add_border(s, 0, 4, 1);
        return rule_depth(info, s);
    case 50:
        return cls == PL_FSHFAC ? rule_fshfac(m, f, s) : GP_OK;
    case 58:
        return cls == PL_LAKARE ? rule_intermittent(m, f, s) : GP_OK;
    case 62:
        return cls == PL_LNDRGN ? rule_lndrgn(m, f, s) : GP_OK;
    case 82:
        clear_fills(s);
        return category_fills(m, f, s, "CATMPA", {{3, 11}, {4, 7}, {5, 8}});
    case 86:
        return cls == PL_SBDARE && info.Seabed != PL_TOGGLE_OFF ? rule_sbdare(m, f, s) : GP_OK;
    case 94:
        return cls == PL_OBSTRN ? rule_obstrn(m, f, res, s) : GP_OK;
    case 106:
        if (cls == PL_PONTON && s->NumOfAreas > 0)
            s->AreaData[0].AreaColor = kAreaData[7].AreaColor;
        return GP_OK;
    case 118:
        return cls == PL_RESARE
                   ? category_fills(
                         m, f, s, "CATREA",
                         {{4, 9}, {5, 9}, {6, 9}, {7, 9}, {22, 9}, {23, 9}, {14, 8}, {9, 7}})
                   : GP_OK;
    case 138:
        if (cls == PL_SLCONS && s->NumOfAreas > 0)
            s->AreaData[0].AreaColor = kAreaData[13].AreaColor;
        return GP_OK;
    case 150:
        if (cls == PL_TSEZNE) {
            clear_borders(s);
            clear_fills(s);
            add_fill(s, 13, PL_PATTERN_16, 5);
        }
        return GP_OK;
    case 158:
        if (s->NumOfAreas > 0 && s->AreaData[0].AreaColor == 15) {
            clear_fills(s);
            if (info.DispMode == PL_DISPMODE_NIGHT) s->AreaData[0].AreaColor = 0;
        }
        return GP_OK;
    case 162:
        return cls == PL_ICEARE ? rule_iceare(m, f, s) : GP_OK;
    case 166:
        return cls == PL_VEGATN ? rule_vegatn(m, f, s) : GP_OK;
    case 174:
        if (cls == PL_RAPIDS) {
            fills_only(s,
                       {{direct(0x001F), PL_PATTERN_16, PL_NO_PATTERN}, {0, PL_PATTERN_105, 12}});
            return GP_OK;
        }
        if (cls == PL_DAMCON) {
            s->DrawStyle = STYLE_BOTH;
            clear_borders(s);
            add_border(s, 0, 0, 1);
            clear_fills(s);
            add_fill(s, 8, PL_PATTERN_16, PL_NO_PATTERN);
            return GP_OK;
        }
        return cls == PL_RIVERS ? rule_intermittent(m, f, s) : GP_OK;
    default:
        return GP_OK;
    }
}

ERRORCODE pl_ProcessAreaData(const MAPCONTEXT2* m, const FEATURECONTEXT2* f, const AREA_INFO& info,
                             const RESOURCECONTEXT2* res, AREA_LAYER_DATA* s) {
    const DRAW_ROW& row = row_of(info.ucLayerCode);
    s->NumOfLines = 0;
    s->NumOfAreas = 0;
    if (row.border >= 0)
        add_border(s, kBorderData[row.border].colour, kBorderData[row.border].type, 1);
    if (row.fill >= 0) {
        const AREA_DATA& a = kAreaData[row.fill];
        add_fill(s, a.AreaColor, a.AreaPttrnType, a.AreaPttrnNdx);
    }
    s->DrawStyle = row.style;
    const ERRORCODE r = class_rule(m, f, info, res, s);
    if (gp_is_error(r)) return r;
    s->DrawStyle = s->NumOfLines > 0 ? (s->NumOfAreas > 0 ? STYLE_BOTH : STYLE_BORDER)
                                     : (s->NumOfAreas > 0 ? STYLE_FILL : STYLE_NOTHING);
    if (info.DispMode == PL_DISPMODE_NIGHT && s->NumOfLines > 0 && s->BorderData[0].LineColor == 0)
        s->BorderData[0].LineColor = 15;
    return GP_OK;
}

// ---- drawing -------------------------------------------------------------------

// The runs of the feature's geometry, each placed in the window, until the
// geometry is complete. visit(buffer, hidden) returns a result; anything
// but success ends the walk with it, as does a failure of the reader.
template <class VISIT>
ERRORCODE for_each_run(PLTK_WINDOWINFO* w, const PLT_CONSTDBASE* k, MAPCONTEXT2* m,
                       LAYERCONTEXT2* layer, FEATURECONTEXT2* f, SINT* runs, VISIT&& visit) {
    VECTORCONTEXT2 v{};
    MAPDATA2 d;
    for (;;) {
        const ERRORCODE r = ch2_GetVector(m, layer, f, &v, &d);
        if (gp_is_error(r)) return r;
        if (d.iCount >= 2) {
            const ERRORCODE p =
                plr_RotateVectorialData(w, k->pRotateInfo, d.iBuf, d.iCount / 2, TRUE);
            if (gp_is_error(p)) return p;
            const ERRORCODE e = visit(&d, v.bIsHiddenLine != FALSE);
            if (e != GP_OK) return e;
        }
        if (++*runs % 64 == 0 && pl_checkpoint(w)) return PL_ERR_ABANDONED;
        if (r == GP_OK && layer->usCurrentState == LAYERSTATE_ENDOF_RECORD2) return GP_OK;
    }
}

ERRORCODE draw_borders(PLTK_WINDOWINFO* w, const AREA_LAYER_DATA& s, const MAPDATA2* d) {
    for (SINT i = 0; i < s.NumOfLines; ++i) {
        ERRORCODE r = plr_PrepareWLForDrawingLines(&s.BorderData[i], w->ptrGC);
        if (gp_is_error(r)) return r;
        r = plur_DrawLineBuffer(w->ptrGC, d);
        plu_ResetWL(w->ptrGC);
        if (gp_is_error(r)) return r;
    }
    return GP_OK;
}

ERRORCODE fill_feature(PLTK_WINDOWINFO* w, const PLT_CONSTDBASE* k, MAPCONTEXT2* m,
                       LAYERCONTEXT2* layer, FEATURECONTEXT2* f, const AREA_LAYER_DATA& s,
                       SINT* runs) {
    GL_POLYFILL* pf = k->pPolyFillDescr;
    ERRORCODE r = gr_PolyFillStart(pf, nullptr, 1);
    if (gr_Failed(r)) return r;
    r = for_each_run(w, k, m, layer, f, runs, [&](MAPDATA2* d, bool) -> ERRORCODE {
        if (d->iCount <= 3) return GP_OK;
        const ERRORCODE c = U_POLY_eClipSegment(pf, d->iBuf, d->iCount / 2);
        return gr_Failed(c) ? c : GP_OK;
    });
    if (r != GP_OK) return r;
    r = gr_PolyFillProcess(pf, w->pCheckpointFunction);
    if (r == GR_ERR_ABANDONED) return PL_ERR_ABANDONED;
    if (gr_Failed(r)) return r;
    for (SINT i = 0; i < s.NumOfAreas; ++i) {
        const AREA_DATA& a = s.AreaData[i];
        r = plu_PrepareWLForDrawing(w->ptrGC, GR_MODE_REPLACE, 1, a.AreaColor, a.AreaPttrnType,
                                    a.AreaPttrnNdx);
        if (!gr_Failed(r))
            r = gr_PolyFillDraw(pf, w->ptrGC, static_cast<SLONG>(a.AreaColor),
                                w->pCheckpointFunction);
        plu_ResetWL(w->ptrGC);
        if (r == GR_ERR_ABANDONED) return PL_ERR_ABANDONED;
        if (gr_Failed(r)) return r;
    }
    if (s.NumOfAreas > 0) gr_PolyFillAddToInverseMask(pf);
    return GP_OK;
}

ERRORCODE stroke_feature(PLTK_WINDOWINFO* w, const PLT_CONSTDBASE* k, MAPCONTEXT2* m,
                         LAYERCONTEXT2* layer, FEATURECONTEXT2* f, const AREA_LAYER_DATA& s,
                         SINT* runs, bool hidden_too) {
    return for_each_run(w, k, m, layer, f, runs, [&](MAPDATA2* d, bool hidden) -> ERRORCODE {
        if (hidden && !hidden_too) return GP_OK;
        return draw_borders(w, s, d);
    });
}

AREA_INFO area_info(const PLT_CONSTDBASE* k, UCHAR code) {
    AREA_INFO info{};
    info.ucLayerCode = code;
    info.ucSafety = k->ucSafetyContour;
    info.DepthUnit = k->DepthUnit;
    info.DispMode = k->DispMode;
    info.Seabed = k->PortogueseSeabedAreaOn;
    return info;
}

void depth_limits(const LAYERCONTEXT2* layer, AREA_INFO* info) {
    if (info->ucLayerCode != kDepthLayer) return;
    info->ucUnit = layer->ucUnitOfMeasure;
    info->slLower = layer->sLayerInformation.slLimitLower;
    info->slUpper = layer->sLayerInformation.slLimitUpper;
}

} // namespace

WL_COLOR plt_GetAreaLayerColor(UCHAR ucLayerCode) {
    const DRAW_ROW& row = row_of(ucLayerCode);
    return row.fill >= 0 ? kAreaData[row.fill].AreaColor : 0;
}

ERRORCODE pltr_DrawAreaLayer(PLTK_WINDOWINFO* pWindow, const PLT_CONSTDBASE* pConst,
                             MAPCONTEXT2* pMap, const RESOURCECONTEXT2* pResources,
                             LAYERCONTEXT2* pLayer, BOOL* pbDrgAreaFound) {
    const UCHAR code = pLayer->sLayerInformation.ucLayerCode;
    if (row_of(code).style == STYLE_NOTHING) return GP_OK;
    *pbDrgAreaFound = FALSE;
    AREA_INFO info = area_info(pConst, code);
    SINT runs = 0;
    for (;;) {
        FEATURECONTEXT2 f;
        ERRORCODE r = ch2_GetFeature(pMap, pLayer, &f, pl_feature_flags(pMap));
        if (gp_is_error(r)) return r;
        if (r != GP_OK) return GP_OK;
        if (pConst->ChartDetail != PL_DETAILED) {
            BOOL draw = TRUE;
            r = pl_ProcessUserChartDetail(pMap, &f, code, pConst->ChartDetail, pWindow, &draw);
            if (gp_is_error(r)) return r;
            if (!draw) continue;
        }
        depth_limits(pLayer, &info);
        AREA_LAYER_DATA s;
        r = pl_ProcessAreaData(pMap, &f, info, pResources, &s);
        if (gp_is_error(r)) return r;
        if (s.DrawStyle == STYLE_NOTHING) continue;
        if (f.sFeatureRecordInfo.ucS57Type == PL_DRGARE) {
            *pbDrgAreaFound = TRUE;
            clear_borders(&s);
            if (s.DrawStyle == STYLE_BORDER) continue;
            s.DrawStyle = STYLE_FILL;
        }
        if (s.DrawStyle == STYLE_BOTH || s.DrawStyle == STYLE_FILL) {
            r = fill_feature(pWindow, pConst, pMap, pLayer, &f, s, &runs);
            if (r != GP_OK) return r;
        }
        if (s.DrawStyle == STYLE_BOTH || s.DrawStyle == STYLE_BORDER) {
            if (s.DrawStyle == STYLE_BOTH) pLayer->usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
            r = stroke_feature(pWindow, pConst, pMap, pLayer, &f, s, &runs, false);
            if (r != GP_OK) return r;
        }
        if (pl_checkpoint(pWindow)) return PL_ERR_ABANDONED;
    }
}

ERRORCODE pltr_DrawDrgArea(PLTK_WINDOWINFO* pWindow, MAPCONTEXT2* pMap,
                           const PLT_CONSTDBASE* pConst, BOOL bFirst, BOOL* pbEnd) {
    LAYERCONTEXT2 layer;
    ERRORCODE r = ch2_GetLayer(pMap, &layer, bFirst ? 1 : 0);
    if (gp_is_error(r)) return r;
    if (r != GP_OK) {
        *pbEnd = TRUE;
        return CH2_WARN_END_OF_LAYERS;
    }
    const UCHAR code = layer.sLayerInformation.ucLayerCode;
    if (ch2_GetLayerTypeFromLayerCode(code) != 2) return GP_OK;
    AREA_INFO info = area_info(pConst, code);
    depth_limits(&layer, &info);
    SINT runs = 0;
    for (;;) {
        FEATURECONTEXT2 f;
        r = ch2_GetFeature(pMap, &layer, &f, pl_feature_flags(pMap));
        if (r != GP_OK) return r;
        if (f.sFeatureRecordInfo.ucS57Type != PL_DRGARE) continue;
        AREA_LAYER_DATA s;
        r = pl_ProcessAreaData(pMap, &f, info, nullptr, &s);
        if (gp_is_error(r)) return r;
        // No check-point here: the window's call-back is not consulted.
        const PL_CHECKPOINT_CALLBACK saved = pWindow->pCheckpointFunction;
        pWindow->pCheckpointFunction = nullptr;
        r = stroke_feature(pWindow, pConst, pMap, &layer, &f, s, &runs, false);
        pWindow->pCheckpointFunction = saved;
        if (r != GP_OK) return r;
    }
}

ERRORCODE pl_ProcessUserChartDetail(const MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature,
                                    UCHAR ucLayerCode, PL_CHARTDETAIL Detail,
                                    const PLTK_WINDOWINFO* pWindow, BOOL* pbDraw) {
    const BOOL* G = pWindow->pltGroupOn;
    const UCHAR cls = pFeature->sFeatureRecordInfo.ucS57Type;
    if (Detail == PL_DETAILED) {
        *pbDraw = TRUE;
        return GP_OK;
    }
    *pbDraw = G[20];
    switch (ucLayerCode) {
    case 9:
    case 10:
        *pbDraw = cls == PL_ADMARE ? G[18] : G[20];
        return GP_OK;
    case 12:
    case 13:
    case 14:
        *pbDraw = G[13];
        if (cls == PL_ACHARE) {
            const PL_ATTR a = pl_read(pMap, pFeature, "RESTRN");
            if (gp_is_error(a.result)) return a.result;
            for (SINT i = 0; i < std::min(a.count(), 15); ++i)
                if (a.at(i) == 1) *pbDraw = G[14];
        }
        return GP_OK;
    case 16:
    case 136:
    case 137:
    case 138:
        *pbDraw = TRUE;
        return GP_OK;
    case 20:
    case 22:
        *pbDraw = G[11];
        return GP_OK;
    case 25:
    case 26:
        *pbDraw = cls == PL_CBLSUB ? G[20] : G[6];
        return GP_OK;
    case 32:
    case 33:
    case 34:
        *pbDraw = cls == PL_PYLONS || cls == PL_BRIDGE ? G[6] : G[20];
        return GP_OK;
    case 37:
    case 38:
        *pbDraw = TRUE;
        if (cls == PL_DEPCNT) {
            const PL_ATTR a = pl_read(pMap, pFeature, "VALDCO");
            if (!a.ok())
                *pbDraw = FALSE;
            else if (a.info.ucAttributeType == CH2_ATTR_FLOAT && a.info.uAttributeValue.fFloat == 0)
                *pbDraw = G[4];
        }
        return GP_OK;
    case 60:
    case 61:
    case 62:
        *pbDraw = cls == PL_COALNE ? G[5] : TRUE;
        return GP_OK;
    case 80:
    case 82:
        *pbDraw = G[17];
        return GP_OK;
    case 84:
    case 85:
    case 86:
        *pbDraw = G[19];
        return GP_OK;
    case 88:
    case 89:
    case 90:
        *pbDraw = G[7];
        return GP_OK;
    case 96:
    case 97:
    case 98:
    case 144:
    case 145:
    case 146:
        *pbDraw = G[1];
        return GP_OK;
    case 100:
    case 101:
    case 102:
        *pbDraw = G[6];
        return GP_OK;
    case 113:
        *pbDraw = FALSE;
        return GP_OK;
    case 117:
    case 118:
    case 157:
    case 158:
    case 168:
    case 170:
        *pbDraw = G[15];
        return GP_OK;
    case 140:
        *pbDraw = G[0];
        return GP_OK;
    case 148:
    case 149:
    case 150:
        *pbDraw = cls == PL_FAIRWY   ? G[3]
                  : cls == PL_NAVLNE ? G[20]
                  : cls == PL_RCRTCL ? G[10]
                                     : G[9];
        return GP_OK;
    case 173:
    case 174:
        *pbDraw = cls == PL_RIVERS || cls == PL_CANALS ? G[2] : G[20];
        return GP_OK;
    case 181:
    case 182:
        *pbDraw = G[3];
        return GP_OK;
    default:
        break;
    }
    if (cls == PL_OBSTRN || cls == PL_MARCUL || cls == PL_UWTROC || cls == PL_WRECKS) {
        const PL_ATTR a = pl_read(pMap, pFeature, "VALSOU");
        if (gp_is_error(a.result)) return a.result;
        // A danger without a sounding counts as an isolated danger.
        const bool deep = a.ok() && a.info.ucAttributeType == CH2_ATTR_FLOAT &&
                          a.info.uAttributeValue.fFloat > 50.0;
        *pbDraw = deep ? G[20] : G[1];
    } else if (cls == PL_HULKES || cls == PL_FLODOC || cls == PL_PONTON) {
        *pbDraw = TRUE;
    }
    return GP_OK;
}
