// Navaids and lights: the features at one spot are collected into group
// tables one after another; each gets its symbol from its class, shape,
// colours and category (a light from what carries it), and when the last
// feature of the spot closes the group the sectors of its lights are drawn.
#include "vchart/Pl_defs.h"
#include "vchart/Pl_priv.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr DOUBLE kRadiansPerDegree = 0.017453292522222223;
constexpr DOUBLE kPi = 3.14159265358979323846;
constexpr SINT kRoundRadius = 30;
constexpr SINT kSectorRadius = 60;
constexpr SINT kWiderRadius = 90;
constexpr SINT kBeamLength = 140;
constexpr SINT kBeamOffset = 5;
constexpr UCHAR kBeamPattern = 4;

// Colour codes of COLOUR.
enum : ULONG {
    WHITE = 1,
    BLACK = 2,
    RED = 3,
    GREEN = 4,
    YELLOW = 6,
    GREY = 7,
    BROWN = 8,
    ORANGE = 11
};
// Buoy shapes of BOYSHP.
enum : ULONG {
    CONICAL = 1,
    CAN = 2,
    SPHERICAL = 3,
    PILLAR = 4,
    SPAR = 5,
    BARREL = 6,
    SUPER = 7,
    ICE = 8
};

constexpr ULONG kNone = 255;

// What the symbol rules look at of one navaid.
struct MARK {
    SINT u;           // number of colours
    ULONG c1, c2, c3; // first colours, 255 beyond u
    bool near;

    bool is(std::initializer_list<ULONG> colours) const {
        if (static_cast<SINT>(colours.size()) != u) return false;
        const ULONG c[3] = {c1, c2, c3};
        SINT i = 0;
        for (ULONG v : colours)
            if (i >= 3 || c[i++] != v) return false;
        return true;
    }
    bool brownish() const { return c1 == BROWN || c1 == ORANGE; }
};

MARK mark_of(const NAVAID_DATA* d, bool near) {
    MARK m{};
    m.u = std::clamp(d->iNoInList, 0, PL_LIST_VALUES);
    m.c1 = m.u > 0 ? d->ulColour[0] : kNone;
    m.c2 = m.u > 1 ? d->ulColour[1] : kNone;
    m.c3 = m.u > 2 ? d->ulColour[2] : kNone;
    m.near = near;
    return m;
}

// Buoy far indices (the near table holds each 4 further on).
ULONG shape_default(ULONG shape, ULONG base) {
    switch (shape) {
    case CONICAL:
        return 56;
    case CAN:
        return 33;
    case SPHERICAL:
        return 90;
    case PILLAR:
        return 73;
    case SPAR:
    case ICE:
        return 107;
    case BARREL:
        return 20;
    case SUPER:
        return 124;
    default:
        return base;
    }
}

ULONG buoy_cardinal(const MARK& m, const NAVAID_DATA* d) {
    struct PATTERN {
        std::initializer_list<ULONG> colours;
    };
    const ULONG k = d->ulCatcam;
    // Per shape, the index of CATCAM 1..4.
    static constexpr ULONG kByShape[5][4] = {{65, 67, 66, 68},
                                             {42, 44, 43, 45},
                                             {99, 101, 100, 102},
                                             {82, 84, 83, 85},
                                             {116, 118, 117, 119}};
    SINT row = -1;
    switch (d->ulBoyshp) {
    case CONICAL:
        row = 0;
        break;
    case CAN:
        row = 1;
        break;
    case SPHERICAL:
        row = 2;
        break;
    case PILLAR:
        row = 3;
        break;
    case SPAR:
        row = 4;
        break;
    default:
        break;
    }
    if (row >= 0 && k >= 1 && k <= 4) {
        // The cardinal colours of k; for spherical k 4, pillar and spar the
        // number of colours is not looked at.
        const bool loose = row >= 3 || (row == 2 && k == 4);
        const ULONG want[4][3] = {{BLACK, YELLOW, kNone},
                                  {BLACK, YELLOW, BLACK},
                                  {YELLOW, BLACK, kNone},
                                  {YELLOW, BLACK, YELLOW}};
        const SINT n = (k == 1 || k == 3) ? 2 : 3;
        const ULONG* w = want[k - 1];
        const bool colours = m.c1 == w[0] && m.c2 == w[1] && (n == 2 || m.c3 == w[2]);
        if (colours && (loose || m.u == n)) return kByShape[row][k - 1];
    }
    if (m.u == 0) return shape_default(d->ulBoyshp, 73);
    if (m.is({BLACK, YELLOW})) return 82;
    if (m.is({YELLOW, BLACK})) return 83;
    if (m.is({BLACK, YELLOW, BLACK})) return 84;
    if (m.is({YELLOW, BLACK, YELLOW})) return 85;
    return 73;
}

// One value per colour (black, red, green, yellow, grey, brown or orange),
// or other.
ULONG by_colour(const MARK& m, const ULONG (&v)[6], ULONG other) {
    switch (m.c1) {
    case BLACK:
        return v[0];
    case RED:
        return v[1];
    case GREEN:
        return v[2];
    case YELLOW:
        return v[3];
    case GREY:
        return v[4];
    case BROWN:
    case ORANGE:
        return v[5];
    default:
        return other;
    }
}

ULONG buoy_installation(const MARK& m, const NAVAID_DATA* d) {
    const ULONG shape = d->ulBoyshp;
    if (m.u == 0)
        return shape == CONICAL || shape == CAN || shape == SPHERICAL || shape == PILLAR ||
                       shape == SPAR || shape == ICE || shape == BARREL || shape == SUPER
                   ? shape_default(shape, 134)
                   : 134;
    if (m.u != 1) return 134;
    if (shape == BARREL) return by_colour(m, {30, 27, 28, 29, 32, 31}, 134);
    if (shape == CAN) return by_colour(m, {53, 50, 51, 52, 55, 54}, 134);
    return by_colour(m, {134, 131, 132, 133, 136, 135}, 134);
}

ULONG buoy_isolated(const MARK& m, const NAVAID_DATA* d) {
    if (m.u == 0) return shape_default(d->ulBoyshp, 86);
    if (!m.is({BLACK, RED, BLACK})) return 86;
    switch (d->ulBoyshp) {
    case CONICAL:
        return 69;
    case CAN:
        return 46;
    case SPHERICAL:
        return 103;
    case PILLAR:
        return 86;
    case SPAR:
        return 120;
    default:
        return 86;
    }
}

// The lateral colour patterns: 0 red, 1 red pair, 2 red triple, 3 green,
// 4 green pair, 5 green triple, -1 none.
SINT lateral(const MARK& m) {
    if (m.is({RED})) return 0;
    if (m.is({RED, GREEN})) return 1;
    if (m.is({RED, GREEN, RED})) return 2;
    if (m.is({GREEN})) return 3;
    if (m.is({GREEN, RED})) return 4;
    if (m.is({GREEN, RED, GREEN})) return 5;
    return -1;
}

ULONG buoy_lateral(const MARK& m, const NAVAID_DATA* d) {
    if (m.u == 0) return shape_default(d->ulBoyshp, 56);
    const SINT v = lateral(m);
    if (v < 0) return 56;
    static constexpr ULONG kBase[6] = {57, 71, 63, 58, 72, 64};
    static constexpr ULONG kCan[6] = {34, 48, 40, 35, 49, 41};
    static constexpr ULONG kSpherical[6] = {91, 105, 97, 92, 106, 98};
    static constexpr ULONG kPillar[6] = {74, 88, 80, 75, 89, 81};
    static constexpr ULONG kSpar[6] = {108, 122, 114, 109, 123, 115};
    switch (d->ulBoyshp) {
    case CAN:
        return kCan[v];
    case SPHERICAL:
        return kSpherical[v];
    case PILLAR:
        return kPillar[v];
    case SPAR:
        return kSpar[v];
    default:
        return kBase[v];
    }
}

ULONG buoy_safe_water(const MARK& m, const NAVAID_DATA* d) {
    if (m.u == 0) return shape_default(d->ulBoyshp, 87);
    const bool red_white =
        m.u >= 2 && ((m.c1 == RED && m.c2 == WHITE) || (m.c1 == WHITE && m.c2 == RED));
    if (!red_white) return 87;
    switch (d->ulBoyshp) {
    case CONICAL:
        return 70;
    case CAN:
        return 47;
    case SPHERICAL:
        return 104;
    case PILLAR:
        return 87;
    case SPAR:
        return 121;
    default:
        return 87;
    }
}

ULONG buoy_special(const MARK& m, const NAVAID_DATA* d) {
    if (m.u == 0) return shape_default(d->ulBoyshp, 107);
    if (m.u != 1) return 107;
    switch (d->ulBoyshp) {
    case CONICAL:
        return by_colour(m, {60, 57, 58, 59, 62, 61}, 107);
    case CAN:
        return by_colour(m, {37, 34, 35, 36, 39, 38}, 107);
    case SPHERICAL:
        return by_colour(m, {94, 91, 92, 93, 96, 95}, 107);
    case PILLAR:
        return by_colour(m, {77, 74, 75, 76, 79, 78}, 107);
    case BARREL:
        return by_colour(m, {24, 21, 22, 23, 26, 25}, 107);
    case SUPER:
        return by_colour(m, {128, 125, 126, 127, 130, 129}, 107);
    default:
        return by_colour(m, {111, 108, 109, 110, 113, 112}, 107);
    }
}

// Beacons under the international presentation: the same index near and far.
ULONG beacon_int(UCHAR cls, const MARK& m, const NAVAID_DATA* d) {
    ULONG base = 4;
    switch (cls) {
    case PL_BCNCAR:
        if (m.is({BLACK, YELLOW}))
            base = 9;
        else if (m.is({YELLOW, BLACK}))
            base = 10;
        else if (m.is({BLACK, YELLOW, BLACK}))
            base = 11;
        else if (m.is({YELLOW, BLACK, YELLOW}))
            base = 12;
        break;
    case PL_BCNISD:
        base = 13;
        break;
    case PL_BCNLAT:
        switch (lateral(m)) {
        case 0:
            base = 1;
            break;
        case 1:
            base = 15;
            break;
        case 2:
            base = 7;
            break;
        case 3:
            base = 2;
            break;
        case 4:
            base = 16;
            break;
        case 5:
            base = 8;
            break;
        default:
            break;
        }
        break;
    case PL_BCNSAW:
        base = 14;
        break;
    default: // BCNSPP
        if (m.u == 1) base = m.c1 == YELLOW ? 3 : m.c1 == GREY ? 6 : m.brownish() ? 5 : 4;
        break;
    }
    if (m.u != 0) return base;
    switch (d->ulBcnshp) {
    case 1:
        return 18;
    case 3:
        return m.near ? 23 : 19;
    case 4:
        return 17;
    case 6:
        return m.near ? 152 : 137;
    default:
        return base;
    }
}

// A symbol of the navaid tables: near in the large table, far in the small.
UINT32 navaid(const MARK& m, ULONG index) {
    return pl_symbol_head(m.near ? PL_SLOT_NAVAIDS : PL_SLOT_SMNAVAIDS, static_cast<UCHAR>(index));
}

UINT32 buoy(const MARK& m, ULONG far) {
    return navaid(m, m.near ? far + 4 : far);
}

UINT32 point_symbol(UCHAR index) {
    return pl_symbol_head(PL_SLOT_POINT, index);
}

UINT32 no_symbol() {
    return pl_symbol_head(PL_NO_SLOT, PL_NO_SYMBOL);
}

UINT32 topmark(const MARK& m, ULONG far) {
    return m.near ? pl_symbol_head(PL_SLOT_NAVAIDS, static_cast<UCHAR>(far + 23))
                  : pl_symbol_head(PL_SLOT_SMNAVAIDS, static_cast<UCHAR>(far));
}

UINT32 common_classes(UCHAR cls, const MARK& m, const NAVAID_DATA* d, bool international) {
    switch (cls) {
    case PL_DAYMAR:
        return pl_symbol_head(PL_SLOT_NAVAIDS, d->ulTopshp == 24   ? 154
                                               : d->ulTopshp == 25 ? 155
                                                                   : 153);
    case PL_FOGSIG:
        return pl_symbol_head(PL_SLOT_NAVAIDS, 156);
    case PL_LITFLT:
        return navaid(m, m.near ? 157 : 138);
    case PL_LITVES:
        return navaid(m, m.near ? 158 : 139);
    case PL_RADLNE:
        return no_symbol();
    case PL_RADRFL:
        return pl_symbol_head(PL_SLOT_NAVAIDS, 159);
    case PL_RADSTA:
        return d->ulCatras == 1   ? pl_symbol_head(PL_SLOT_NAVAIDS, 151)
               : d->ulCatras == 2 ? pl_symbol_head(PL_SLOT_NAVAIDS, 160)
                                  : point_symbol(10);
    case PL_RDOSTA:
        return pl_symbol_head(PL_SLOT_NAVAIDS, 160);
    case PL_RETRFL:
        return pl_symbol_head(PL_SLOT_NAVAIDS, 162);
    case PL_RTPBCN:
        return pl_symbol_head(PL_SLOT_NAVAIDS, 161);
    case PL_TOPMAR:
        if (international) {
            switch (d->ulTopshp) {
            case 1:
                return topmark(m, m.c1 == RED ? 153 : m.c1 == GREEN ? 154 : 140);
            case 2:
                return topmark(m, 141);
            case 3:
                return topmark(m, m.c1 == RED ? 155 : 146);
            case 5:
                return topmark(m, m.c1 == RED ? 151 : m.c1 == GREEN ? 152 : 148);
            case 6:
                return topmark(m, 149);
            case 7:
                return topmark(m, 150);
            default:
                break;
            }
        }
        switch (d->ulTopshp) {
        case 4:
            return topmark(m, 147);
        case 10:
            return topmark(m, 145);
        case 11:
            return topmark(m, 144);
        case 13:
            return topmark(m, 142);
        case 14:
            return topmark(m, 143);
        default:
            return no_symbol();
        }
    default:
        return point_symbol(17);
    }
}

UINT32 navaid_int(UCHAR cls, const MARK& m, const NAVAID_DATA* d) {
    switch (cls) {
    case PL_BCNCAR:
    case PL_BCNISD:
    case PL_BCNLAT:
    case PL_BCNSAW:
    case PL_BCNSPP:
        return navaid(m, beacon_int(cls, m, d));
    case PL_BOYCAR:
        return buoy(m, buoy_cardinal(m, d));
    case PL_BOYINB:
        return buoy(m, buoy_installation(m, d));
    case PL_BOYISD:
        return buoy(m, buoy_isolated(m, d));
    case PL_BOYLAT:
        return buoy(m, buoy_lateral(m, d));
    case PL_BOYSAW:
        return buoy(m, buoy_safe_water(m, d));
    case PL_BOYSPP:
        return buoy(m, buoy_special(m, d));
    default:
        return common_classes(cls, m, d, true);
    }
}

UINT32 large(UCHAR index) {
    return pl_symbol_head(PL_SLOT_NAVAIDS, index);
}

UINT32 navaid_us(UCHAR cls, const MARK& m, const NAVAID_DATA* d) {
    switch (cls) {
    case PL_BCNCAR:
        return navaid(m, 4);
    case PL_BCNISD:
        return navaid(m, m.is({BLACK, RED, BLACK}) ? 13 : 4);
    case PL_BCNLAT: {
        const SINT v = lateral(m);
        const bool red = v >= 0 && v <= 2, green = v >= 3;
        const ULONG sys = d->ulMarsys;
        if (sys == 1 && (red || green)) return large(red ? 19 : 22);
        if (sys == 2 && (red || green)) return large(red ? 21 : 20);
        ULONG index;
        if (red)
            index = 1;
        else if (green)
            index = 2;
        else if (m.u == 0 || m.u > 3)
            index = 4;
        else
            return no_symbol();
        return sys == 1 || sys == 2 ? large(static_cast<UCHAR>(index)) : navaid(m, index);
    }
    case PL_BCNSAW: {
        const bool red_white =
            m.u >= 2 && ((m.c1 == RED && m.c2 == WHITE) || (m.c1 == WHITE && m.c2 == RED));
        return navaid(m, red_white ? 14 : 4);
    }
    case PL_BCNSPP:
        return navaid(m, m.u == 1 ? (m.c1 == YELLOW ? 3
                                     : m.c1 == GREY ? 6
                                     : m.brownish() ? 5
                                                    : 4)
                                  : 4);
    case PL_BOYCAR:
        return navaid(m, m.near ? 81 : 77);
    case PL_BOYINB:
        return large(m.is({RED}) ? 142 : m.is({GREEN}) ? 143 : 141);
    case PL_BOYISD:
        return large(147);
    case PL_BOYLAT: {
        static constexpr UCHAR kIndex[6] = {142, 149, 145, 143, 150, 146};
        const SINT v = lateral(m);
        return large(v >= 0 ? kIndex[v] : 141);
    }
    case PL_BOYSAW:
        return large(148);
    case PL_BOYSPP:
        return large(m.is({YELLOW}) ? 144 : m.is({RED, GREEN}) ? 149 : 141);
    default:
        return common_classes(cls, m, d, false);
    }
}

// ---- sectors ---------------------------------------------------------------------

bool defined(const SECTOR_DATA& s) {
    return s.fSectr1 != -1.0 && s.fSectr2 != -1.0;
}

// Strictly inside the sector, going through 360 for one that does.
bool strictly_inside(const SECTOR_DATA& s, DOUBLE t) {
    if (s.fSectr1 <= s.fSectr2) return s.fSectr1 < t && t < s.fSectr2;
    return t > s.fSectr1 || t < s.fSectr2;
}

DOUBLE width_of(const SECTOR_DATA& s) {
    return s.fSectr2 - s.fSectr1 + (s.fSectr1 > s.fSectr2 ? 360.0 : 0.0);
}

bool overlap(const SECTOR_DATA& a, const SECTOR_DATA& b) {
    return strictly_inside(b, a.fSectr1) || strictly_inside(b, a.fSectr2) ||
           strictly_inside(a, b.fSectr1) || strictly_inside(a, b.fSectr2);
}

void draw_sector(GR_CONTEXT* gc, const LIGHT_GROUPDATA* g, SINT i, SINT x, SINT y, DOUBLE rot) {
    const SECTOR_DATA& s = g->sSectorData[i];
    const LIGHT_DATA& l = g->sLightData[i];
    const DOUBLE a1 = rot + (-90.0 - s.fSectr1) * kRadiansPerDegree;
    const DOUBLE a2 = rot + (-90.0 - s.fSectr2) * kRadiansPerDegree;
    const ULONG vis = l.ulLitvis[0];
    gr_SetDrawingTool(gc, BRUSH);
    if (vis == 3 || vis == 7 || vis == 8) {
        // A faint or obscured sector: a thin dotted arc.
        gr_SetColor(gc, 8);
        gr_SetPixelSize(gc, 1);
        gr_SetPatternType(gc, PL_PATTERN_8);
        gr_SetPatternIndex(gc, 2);
        gr_SetPatternStatus(gc, TRUE);
        gr_ResetPattern(gc);
    } else {
        const ULONG c = l.ulColour[0];
        gr_SetPixelSize(gc, 2);
        gr_SetPatternStatus(gc, FALSE);
        gr_SetColor(gc, c == WHITE || c == YELLOW ? 11 : c == RED ? 9 : c == GREEN ? 10 : 13);
    }
    if (s.fSectr1 == s.fSectr2 || s.fSectr1 == -1.0 || s.fSectr2 == -1.0) {
        gr_SetAbsPenPos(gc, x, y);
        gr_DrawArc(gc, 0, 0, 0.0, kPi, kRoundRadius);
        gr_SetAbsPenPos(gc, x, y);
        gr_DrawArc(gc, 0, 0, kPi, 2 * kPi, kRoundRadius);
    } else {
        SINT radius = kSectorRadius;
        for (SINT j = 0; j <= g->iIndex; ++j) {
            const SECTOR_DATA& o = g->sSectorData[j];
            if (defined(o) && overlap(s, o) && width_of(o) > width_of(s)) radius = kWiderRadius;
        }
        gr_SetAbsPenPos(gc, x, y);
        gr_DrawArc(gc, 0, 0, a2, a1, radius);
        plr_DrawOrientedBeam(gc, x, y, 8, kBeamLength, kBeamOffset, a2, TRUE, kBeamPattern);
        plr_DrawOrientedBeam(gc, x, y, 8, kBeamLength, kBeamOffset, a1, TRUE, kBeamPattern);
    }
    gr_SetDrawingTool(gc, STD_PEN);
    gr_SetPixelSize(gc, 1);
    gr_SetPatternStatus(gc, FALSE);
}

// Reads a list attribute into up to 15 values (255 after them); its count.
ERRORCODE read_list(const MAPCONTEXT2* map, const FEATURECONTEXT2* f, std::string_view acronym,
                    ULONG (&values)[PL_LIST_VALUES], SINT* pCount) {
    const PL_ATTR a = pl_read(map, f, acronym);
    if (gp_is_error(a.result)) return a.result;
    const SINT n = std::min(a.count(), PL_LIST_VALUES);
    for (SINT i = 0; i < PL_LIST_VALUES; ++i)
        values[i] = i < n ? static_cast<ULONG>(a.at(i)) : kNone;
    if (pCount) *pCount = n;
    return GP_OK;
}

ERRORCODE read_enum(const MAPCONTEXT2* map, const FEATURECONTEXT2* f, std::string_view acronym,
                    ULONG* pValue) {
    const PL_ATTR a = pl_read(map, f, acronym);
    if (gp_is_error(a.result)) return a.result;
    *pValue = a.ok() ? static_cast<ULONG>(a.first(kNone)) : kNone;
    return GP_OK;
}

ERRORCODE read_sector(const MAPCONTEXT2* map, const FEATURECONTEXT2* f, std::string_view acronym,
                      FLOAT* pValue, BOOL* pPresent) {
    const PL_ATTR a = pl_read(map, f, acronym);
    if (gp_is_error(a.result)) return a.result;
    if (a.ok() || a.result == CH2_WARN_VALUE_NOT_AVAILABLE) *pPresent = TRUE;
    if (a.ok() && a.info.ucAttributeType == CH2_ATTR_FLOAT) *pValue = a.info.uAttributeValue.fFloat;
    return GP_OK;
}

void set_symbol(PL_POINT_SYMBOL* sym, UINT32 head) {
    sym->ucSlot = pl_head_slot(head);
    sym->ucIndex = pl_head_index(head);
    sym->ucZoomX = sym->ucZoomY = 1;
}

// Reads a light into the next entry of the group (its sectors only when
// asked); PL_ERR_GROUP_FULL when the group holds 30 lights already: a 31st
// is refused rather than written past the table.
ERRORCODE collect_light(const MAPCONTEXT2* map, const FEATURECONTEXT2* f, LIGHT_GROUPDATA* g,
                        bool sectors) {
    if (g->iIndex + 1 >= PL_GROUP_ENTRIES) return PL_ERR_GROUP_FULL;
    const SINT i = g->iIndex + 1;
    LIGHT_DATA& l = g->sLightData[i];
    SECTOR_DATA& s = g->sSectorData[i];
    ERRORCODE r;
    if ((r = read_list(map, f, "COLOUR", l.ulColour, nullptr)) != GP_OK) return r;
    if ((r = read_list(map, f, "CATLIT", l.ulCatlit, nullptr)) != GP_OK) return r;
    if ((r = read_list(map, f, "LITVIS", l.ulLitvis, nullptr)) != GP_OK) return r;
    const PL_ATTR v = pl_read(map, f, "VALNMR");
    if (gp_is_error(v.result)) return v.result;
    l.fValnmr =
        v.ok() && v.info.ucAttributeType == CH2_ATTR_FLOAT ? v.info.uAttributeValue.fFloat : 0;
    s = SECTOR_DATA{-1.0, -1.0, FALSE};
    if (sectors) {
        if ((r = read_sector(map, f, "SECTR1", &s.fSectr1, &s.bIsSectorPresent)) != GP_OK) return r;
        if ((r = read_sector(map, f, "SECTR2", &s.fSectr2, &s.bIsSectorPresent)) != GP_OK) return r;
    }
    g->iIndex = i;
    return GP_OK;
}

// Reads a navaid into the next entry of the group; PL_ERR_GROUP_FULL when it
// holds 30 navaids already.
ERRORCODE collect_navaid(const MAPCONTEXT2* map, const FEATURECONTEXT2* f, NAVAID_GROUPDATA* g) {
    if (g->iIndex + 1 >= PL_GROUP_ENTRIES) return PL_ERR_GROUP_FULL;
    const SINT i = g->iIndex + 1;
    NAVAID_DATA& d = g->sNavaidData[i];
    g->ucObjtype[i] = f->sFeatureRecordInfo.ucS57Type;
    ERRORCODE r;
    if ((r = read_list(map, f, "COLOUR", d.ulColour, &d.iNoInList)) != GP_OK) return r;
    if ((r = read_enum(map, f, "CATRAS", &d.ulCatras)) != GP_OK) return r;
    if ((r = read_enum(map, f, "TOPSHP", &d.ulTopshp)) != GP_OK) return r;
    if ((r = read_enum(map, f, "MARSYS", &d.ulMarsys)) != GP_OK) return r;
    if ((r = read_enum(map, f, "BOYSHP", &d.ulBoyshp)) != GP_OK) return r;
    if ((r = read_enum(map, f, "BCNSHP", &d.ulBcnshp)) != GP_OK) return r;
    if ((r = read_enum(map, f, "CATCAM", &d.ulCatcam)) != GP_OK) return r;
    g->iIndex = i;
    return GP_OK;
}

// The carrier class a light passes on: 16 when it stands on a buoy or a
// beacon of the group (P 2), or on a buoy other than a cardinal one (P 1).
UCHAR light_carrier(const NAVAID_GROUPDATA* g, SINT iP) {
    UCHAR carrier = 0;
    for (SINT j = 0; j <= g->iIndex; ++j) {
        const UCHAR c = g->ucObjtype[j];
        if (iP == PL_TOGGLE_INT && ((c >= 5 && c <= 9) || (c >= 11 && c <= 16))) carrier = 16;
        if (iP == PL_TOGGLE_US && c >= 12 && c <= 16) carrier = 16;
    }
    return carrier;
}

} // namespace

ERRORCODE pl_DrawNavaidGroup(const MAPCONTEXT2* pMap, UINT32* pHead, POINT* pPivot, UCHAR ucClass,
                             const NAVAID_DATA* pData, char* pText, SINT iP) {
    (void)pText;
    ERRORCODE r = GP_OK;
    *pHead = pl_ProcessNavaidBitmaps(pMap, ucClass, pData, pPivot, iP, &r);
    return r;
}

ERRORCODE pl_DrawLightGroup(const MAPCONTEXT2* pMap, UINT32* pHead, POINT* pPivot, UCHAR ucCarrier,
                            const LIGHT_DATA* pData, char* pText, SINT iP, BOOL bObjInfo) {
    (void)pText;
    ERRORCODE r = GP_OK;
    *pHead = pl_ProcessLightBitmaps(pMap, ucCarrier, pData, pPivot, iP, bObjInfo, &r);
    return r;
}

ERRORCODE pl_navaid_info(const MAPCONTEXT2* pMap, const FEATURECONTEXT2* pFeature,
                         PL_POINT_SYMBOL* pSymbol, SINT iP, NAVAID_GROUPDATA* pNavaids,
                         LIGHT_GROUPDATA* pLights, BOOL bObjInfo) {
    const UCHAR cls = pFeature->sFeatureRecordInfo.ucS57Type;
    ERRORCODE r;
    UINT32 head;
    if (cls == PL_LIGHTS) {
        r = collect_light(pMap, pFeature, pLights, false);
        if (r == GP_OK)
            r = pl_DrawLightGroup(pMap, &head, &pSymbol->sPivot, light_carrier(pNavaids, iP),
                                  &pLights->sLightData[pLights->iIndex], pSymbol->cText, iP,
                                  bObjInfo);
    } else {
        r = collect_navaid(pMap, pFeature, pNavaids);
        if (r == GP_OK)
            r = pl_DrawNavaidGroup(pMap, &head, &pSymbol->sPivot, cls,
                                   &pNavaids->sNavaidData[pNavaids->iIndex], pSymbol->cText, iP);
    }
    // A light or navaid beyond the 30 of its spot has no symbol here.
    if (r == PL_ERR_GROUP_FULL)
        r = GP_OK;
    else if (r == GP_OK)
        set_symbol(pSymbol, head);
    if (r == GP_OK && !pFeature->sFeatureRecordInfo.bGroupFlag) {
        pl_ClearNavaidGroupData(pNavaids);
        pl_ClearLightGroupData(pLights);
    }
    return r;
}

ERRORCODE pl_is_near(const MAPCONTEXT2* pMap, bool* pbNear) {
    DOUBLE range = 0;
    const ERRORCODE r = ctk2r_GetViewRange(pMap, &range);
    if (r != GP_OK) return r;
    *pbNear = range <= 0.5;
    return GP_OK;
}

void pl_ClearNavaidGroupData(NAVAID_GROUPDATA* pGroup) {
    for (SINT i = 0; i < PL_GROUP_ENTRIES; ++i) {
        pGroup->ucObjtype[i] = 255;
        NAVAID_DATA& d = pGroup->sNavaidData[i];
        for (ULONG& c : d.ulColour)
            c = kNone;
        d.ulCatras = d.ulTopshp = d.ulMarsys = d.ulBoyshp = d.ulBcnshp = d.ulCatcam = kNone;
        d.iNoInList = 0;
    }
    pGroup->bIsFloating = FALSE;
    pGroup->iIndex = -1;
}

void pl_ClearLightGroupData(LIGHT_GROUPDATA* pGroup) {
    for (SINT i = 0; i < PL_GROUP_ENTRIES; ++i) {
        LIGHT_DATA& l = pGroup->sLightData[i];
        for (SINT k = 0; k < PL_LIST_VALUES; ++k)
            l.ulColour[k] = l.ulCatlit[k] = l.ulLitvis[k] = kNone;
        pGroup->sSectorData[i] = SECTOR_DATA{-1.0, -1.0, FALSE};
    }
    pGroup->iIndex = -1;
}

UINT32 pl_ProcessNavaidBitmaps(const MAPCONTEXT2* pMap, UCHAR ucClass, const NAVAID_DATA* pData,
                               POINT* pPivot, SINT iP, ERRORCODE* pResult) {
    bool near = false;
    *pResult = pl_is_near(pMap, &near);
    UINT32 head = no_symbol();
    if (*pResult == GP_OK) {
        const MARK m = mark_of(pData, near);
        if (iP == PL_TOGGLE_INT)
            head = navaid_int(ucClass, m, pData);
        else if (iP == PL_TOGGLE_US)
            head = navaid_us(ucClass, m, pData);
    }
    *pPivot = pl_symbol_pivot(pl_head_slot(head), pl_head_index(head));
    return head;
}

UINT32 pl_ProcessLightBitmaps(const MAPCONTEXT2* pMap, UCHAR ucCarrier, const LIGHT_DATA* pData,
                              POINT* pPivot, SINT iP, BOOL bObjInfo, ERRORCODE* pResult) {
    *pResult = GP_OK;
    bool near = false;
    if (!bObjInfo) {
        *pResult = pl_is_near(pMap, &near);
        if (*pResult != GP_OK) {
            *pPivot = POINT{0, 0};
            return no_symbol();
        }
    }
    const UCHAR table = near ? PL_SLOT_LIGHTS : PL_SLOT_SMALL_LIGHTS;
    const ULONG c = pData->ulColour[0];
    const ULONG k = pData->ulCatlit[0];
    // By colour: green, yellow, red, other; near and far.
    auto by_colour = [&](UCHAR green, UCHAR yellow, UCHAR red, UCHAR other) {
        return c == GREEN ? green : c == YELLOW ? yellow : c == RED ? red : other;
    };
    UINT32 head;
    const UCHAR X = ucCarrier;
    if (iP == PL_TOGGLE_INT) {
        const bool structure = (X >= 11 && X <= 16) || (X >= 5 && X <= 9) || X == PL_LITFLT ||
                               X == PL_DAYMAR || X == PL_LNDMRK || X == PL_LITVES ||
                               X == PL_PILPNT || X == PL_BUISGL || X == PL_BRIDGE ||
                               X == PL_SLCONS || X == PL_OFSPLF || X == PL_MORFAC;
        if (structure) {
            head = pl_symbol_head(table, near ? by_colour(3, 4, 2, 1) : by_colour(2, 3, 1, 0));
        } else if (k == 8 || k == 11) {
            head = pl_symbol_head(PL_SLOT_LIGHTS, 0);
        } else if (k == 9) {
            head = pl_symbol_head(PL_SLOT_LIGHTS, 9);
        } else {
            const bool far_reaching = pData->fValnmr >= 15;
            const UCHAR index =
                far_reaching ? (near ? by_colour(15, 16, 14, 13) : by_colour(7, 8, 6, 5))
                             : (near ? by_colour(19, 20, 18, 17) : by_colour(23, 24, 22, 21));
            head = pl_symbol_head(PL_SLOT_SMALL_LIGHTS, index);
        }
    } else if (iP == PL_TOGGLE_US) {
        if (k == 8 || k == 11)
            head = pl_symbol_head(PL_SLOT_LIGHTS, 0);
        else if (k == 9)
            head = pl_symbol_head(PL_SLOT_LIGHTS, 9);
        else if (X >= 12 && X <= 16)
            head = pl_symbol_head(PL_SLOT_LIGHTS, by_colour(12, 13, 11, 10));
        else
            head = pl_symbol_head(table, near ? by_colour(3, 4, 2, 1) : by_colour(2, 3, 1, 0));
    } else {
        head = near ? pl_symbol_head(PL_SLOT_LIGHTS, 0)
                    : pl_symbol_head(PL_SLOT_SMALL_LIGHTS,
                                     static_cast<UCHAR>(std::min<ULONG>(c, 255)));
    }
    *pPivot = pl_symbol_pivot(pl_head_slot(head), pl_head_index(head));
    return head;
}

ERRORCODE plr_DrawOrientedBeam(GR_CONTEXT* pGC, SINT x, SINT y, WL_COLOR Color, SINT iLength,
                               SINT iOffset, DOUBLE dAngle, BOOL bPatterned, UCHAR ucPattern) {
    gr_SetDrawingTool(pGC, STD_PEN);
    gr_SetColor(pGC, static_cast<SLONG>(Color));
    if (bPatterned) {
        gr_SetPatternType(pGC, PL_PATTERN_8);
        gr_SetPatternIndex(pGC, ucPattern);
        gr_SetPatternStatus(pGC, TRUE);
        gr_ResetPattern(pGC);
    }
    gr_SetAbsPenPos(pGC, x, y);
    gr_SetRelPenPos(pGC, static_cast<SINT>(iOffset * std::cos(dAngle)),
                    static_cast<SINT>(iOffset * std::sin(dAngle)));
    const ERRORCODE r = gr_DrawRelLine(pGC, static_cast<SINT>(iLength * std::cos(dAngle)),
                                       static_cast<SINT>(iLength * std::sin(dAngle)));
    if (bPatterned) gr_SetPatternStatus(pGC, FALSE);
    return gr_Failed(r) ? r : GP_OK;
}

ERRORCODE pl_DrawNavaids(const MAPCONTEXT2* pMap, const FEATURECONTEXT2* pFeature, GR_CONTEXT* pGC,
                         PL_POINT_SYMBOL* pSymbol, POINT* pPivot, SINT x, SINT y, DOUBLE dRotation,
                         char* pText, PL_TOGGLE LightSectorsOn, SINT iP, NAVAID_GROUPDATA* pNavaids,
                         LIGHT_GROUPDATA* pLights, BOOL bObjInfo) {
    const UCHAR cls = pFeature->sFeatureRecordInfo.ucS57Type;
    ERRORCODE r = GP_OK;
    if (cls == PL_LIGHTS) {
        if ((r = collect_light(pMap, pFeature, pLights, LightSectorsOn == PL_TOGGLE_ON)) != GP_OK)
            return r;
        const SINT i = pLights->iIndex;
        LIGHT_DATA& l = pLights->sLightData[i];
        const SECTOR_DATA& s = pLights->sSectorData[i];
        const UCHAR carrier = light_carrier(pNavaids, iP);
        UINT32 head;
        if (s.bIsSectorPresent) {
            if (iP == PL_TOGGLE_INT) {
                if (carrier != 0) {
                    head = point_symbol(53);
                } else {
                    bool near = false;
                    if ((r = pl_is_near(pMap, &near)) != GP_OK) return r;
                    head = pl_symbol_head(PL_SLOT_SMALL_LIGHTS, near ? 12 : 4);
                }
            } else {
                head = point_symbol(52);
            }
            *pPivot = pl_symbol_pivot(pl_head_slot(head), pl_head_index(head));
        } else if ((r = pl_DrawLightGroup(pMap, &head, pPivot, carrier, &l, pText, iP, bObjInfo)) !=
                   GP_OK) {
            return r;
        }
        set_symbol(pSymbol, head);
    } else {
        if ((r = collect_navaid(pMap, pFeature, pNavaids)) != GP_OK) return r;
        UINT32 head;
        if ((r = pl_DrawNavaidGroup(pMap, &head, pPivot, cls,
                                    &pNavaids->sNavaidData[pNavaids->iIndex], pText, iP)) != GP_OK)
            return r;
        set_symbol(pSymbol, head);
    }
    pSymbol->sPivot = *pPivot;
    if (!pFeature->sFeatureRecordInfo.bGroupFlag) {
        for (SINT i = 0; i <= pLights->iIndex; ++i)
            if (pLights->sSectorData[i].bIsSectorPresent)
                draw_sector(pGC, pLights, i, x, y, dRotation);
        pl_ClearNavaidGroupData(pNavaids);
        pl_ClearLightGroupData(pLights);
    }
    return GP_OK;
}
