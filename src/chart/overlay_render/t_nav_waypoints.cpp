// Waypoints over a chart pane or the radar picture: icons with their
// shortened names, casting rings, the cursor waypoint, the proximity flags
// of the nearest waypoints, the target rings and the trolling grid.
#include "chart/views/t_chart_view.h"
#include "chart/overlay_render/t_nav_render.h"
#include "chart/overlay_render/t_nav_render_draw.h"
#include "core/runtime/h_database.h"
#include "core/runtime/u_convert.h"
#include "graphics/g_nav_icons.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_state.h"
#include "navstore/store/t_nav_store.h"
#include "ui/client/u_fonts.h"
#include "wpmanager/client/t_nav_edit_panel.h"

#include <cstdio>
#include <cstring>

using namespace navoverlay;

namespace {

constexpr U8 kDeclutterExemptIcon = 30;
constexpr S32 kDecluttered = -1;

S16 s_ProxTable[NAV_PROX_TABLE_SIZE];
U32 s_u32WPPCount = 0;

const char* text_of(const LANG_TEXT* t) {
    const char* s = (*t)[nCurrentLanguage];
    return s ? s : (*t)[0];
}
const BYTE* bytes(const char* s) {
    return reinterpret_cast<const BYTE*>(s);
}
S32 width(const FONT_DEF* f, const char* s) {
    return static_cast<S32>(G_STRING_u32GetWidth(f, bytes(s)));
}

const ICON* waypoint_icon(U16 id, U8 icon) {
    if (T_NAV_TWR_bIsLocalWaypoint(id))
        return g_NAV_Icons_Large[icon < g_NAV_u32IconsLargeCount ? icon : 0];
    return g_NAV_Icons_Remote[icon < g_NAV_u32IconsRemoteCount ? icon : 0];
}

// The stored name as a terminated copy: the record is never written from
// the view task.
void name_copy(const WAYPOINT* w, char out[13]) {
    std::memcpy(out, w->sName, 12);
    out[12] = '\0';
}

// The room in pixels a waypoint's declutter distance (map metres) leaves.
S32 declutter_room(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar, S32 distance) {
    POINT room{distance, 0};
    const POINT origin{0, 0};
    if (bRadar)
        U_NAV_vConvertMMToRadarPixelNoRotation(&room, &origin, pNVI->fPixelsPerMM);
    else
        U_NAV_vConvertMMToPixelNoRotation(&room, &origin, pNVI->nPixelsPerMMM);
    return room.x;
}

const SCALE_BAR_LENGTHS* scale_row(const NAV_VIEW_INFO* pNVI) {
    // The scale-bar rows start at scale 8: below it there is nothing to
    // space rings or grid by, and nothing is drawn.
    if (pNVI->nChartScale < 8 || pNVI->nChartScale > 25) return nullptr;
    return T_NAV_pGetScaleBarLengths(pNVI->nChartScale);
}

void ring_label(NAV_VIEW_INFO* pNVI, const POINT& anchor, const char* number,
                const LANG_TEXT* units) {
    char text[32];
    snprintf(text, sizeof text, "%s%s", number, text_of(units));
    const S32 t = width(std_11x14_font_def_ptr, text);
    const POINT box{anchor.x + 1 - t / 2, anchor.y - 3};
    G_BOX_vDrawFilled(pNVI->pBitmap, table(100), &box, static_cast<U32>(t + 1), 16);
    POINT at{box.x + 1, box.y + 1};
    G_STRING_vPut(pNVI->pBitmap, table(33), &at, std_11x14_font_def_ptr, bytes(text));
}

// Scaled so that the products stay inside 32 bits at every scale.
struct FixedScale {
    S32 ppm;   // pixels per 2^20 map metres, reduced
    S32 shift; // map metres are multiplied by 2^shift
};
FixedScale fixed_scale(const NAV_VIEW_INFO* pNVI) {
    FixedScale f{pNVI->nPixelsPerMMM, 0};
    if (f.ppm > 65535) {
        f.shift = U_NAV_nIntLog2(f.ppm) - 15;
        f.ppm >>= f.shift;
    }
    return f;
}

// A ring of 73 points; TRUE when a point lay within the limit.
bool draw_ring(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar, const POINT& centre, S64 r, S32 L) {
    bool any = false, prev = false;
    for (S32 a = 0; a <= 360; a += 5) {
        POINT p{static_cast<S32>(centre.x + ((r * U_NAV_nIntSin(a)) >> 16)),
                static_cast<S32>(centre.y + ((r * U_NAV_nIntCos(a)) >> 16))};
        if (!inside_closed(p, L)) {
            prev = false;
            continue;
        }
        project(&p, pNVI, bRadar);
        if (prev)
            gr_DrawAbsLine(&pNVI->GrContext, p.x, p.y);
        else
            gr_SetAbsPenPos(&pNVI->GrContext, p.x, p.y);
        prev = any = true;
    }
    return any;
}

} // namespace

namespace navoverlay {

void cut_name(const char* name, S32 room, S32 iconWidth, char* out, size_t size) {
    const FONT_DEF* f = std_11x14_font_def_ptr;
    const S32 dots = width(f, "...");
    out[0] = '\0';
    if (room <= iconWidth + dots) return;
    const S32 avail = room - iconWidth - dots;
    size_t n = 0;
    S32 run = 0;
    const size_t len = strnlen(name, 12);
    while (n < len && n < 10) {
        const S32 next = static_cast<S32>(G_FONTS_u32GetWidth(f, static_cast<BYTE>(name[n])));
        if (run + next >= avail) break;
        run += next;
        ++n;
    }
    snprintf(out, size, "%.*s...", static_cast<int>(n), name);
}

void flag_text(float metres, bool known, U32 unit, char* out, size_t size) {
    const auto conv = [&](UNIT_TYPE u) { return dConvertFromInternal(metres, D_DISTANCE, u); };
    switch (known ? unit : 0u) {
    case U_STAT_MILES:
        if (metres * 3.2808333290409095 < 1000)
            snprintf(out, size, "%3.0fft", conv(U_FEET));
        else
            snprintf(out, size, "%.2fsm", conv(U_STAT_MILES));
        return;
    case U_NAUT_MILES_FT:
        if (metres * 3.775515267229085 < 1000)
            snprintf(out, size, "%3.0fft", conv(U_FEET));
        else
            snprintf(out, size, "%.2fnm", conv(U_NAUT_MILES));
        return;
    case U_KM:
        if (metres < 1000)
            snprintf(out, size, "%3.0fm", conv(U_METRES));
        else
            snprintf(out, size, "%.2fkm", conv(U_KM));
        return;
    case U_NAUT_MILES_M:
        if (metres < 1000)
            snprintf(out, size, "%3.0fm", conv(U_METRES));
        else
            snprintf(out, size, "%.2fnm", conv(U_NAUT_MILES));
        return;
    default:
        snprintf(out, size, "%.2fkm", conv(U_KM));
        return;
    }
}

FlagSide flag_side(const POINT& pt, S32 F, S32 hR, S32 top, S32 right) {
    return FlagSide{pt.y + hR > top, pt.x + F > right};
}

} // namespace navoverlay

void T_NAV_vClearProximityList(void) {
    std::fill(std::begin(s_ProxTable), std::end(s_ProxTable), static_cast<S16>(-1));
    s_u32WPPCount = 0;
}
void T_NAV_vAppendProximity(S32 nIndex) {
    // More candidates than the list holds are not recorded.
    if (s_u32WPPCount >= NAV_PROX_TABLE_SIZE) return;
    s_ProxTable[s_u32WPPCount++] = static_cast<S16>(nIndex);
}
U32 T_NAV_u32ProximityCount(void) {
    return s_u32WPPCount;
}
S32 T_NAV_nProximityEntry(U32 n) {
    return n < s_u32WPPCount ? static_cast<U16>(s_ProxTable[n]) : -1;
}

void T_NAV_vRenderWaypoint(S32 nIndex, WAYPOINT* pWaypoint, NAV_VIEW_INFO* pNVI,
                           S32 s32DeclutterWaypoint, BOOLEAN bRadar,
                           BOOLEAN bCheckDuplicateWaypoint) {
    if (!pWaypoint || !pNVI || !pNVI->pBitmap) return;
    const U16 id = static_cast<U16>(nIndex);
    const U8 kind = WP_KIND(pWaypoint);
    COLOR colour = 0;
    if (bRadar && (kind == WP_KIND_WAYPOINT || kind == WP_KIND_TEMPORARY || kind == WP_KIND_MOB))
        colour = table(35);
    else if (!bRadar && (kind == WP_KIND_WAYPOINT || kind == WP_KIND_MOB))
        colour = table(101);
    else if (!bRadar && kind == WP_KIND_TEMPORARY)
        colour = table(102);
    else
        return;
    POINT p = rel(pWaypoint->pt, pNVI);
    if (!inside_open(p, proj_limit(pNVI, bRadar))) return;
    const WaypointSettingsScope::Settings settings = WaypointSettingsScope::current();
    const bool declutterOn = settings.declutter;
    // Icon 30 is never decluttered: it keeps its icon and name.
    const bool decluttered =
        s32DeclutterWaypoint == kDecluttered && pWaypoint->u8Icon != kDeclutterExemptIcon;
    const ICON* icon = nullptr;
    if (declutterOn && decluttered)
        icon = T_NAV_TWR_bIsLocalWaypoint(id) ? &Waypoint_dctr_icon : &Waypoint_dctr_remote_icon;
    else
        icon = waypoint_icon(id, pWaypoint->u8Icon);
    if (bCheckDuplicateWaypoint && T_NAV_TWR_bIsDuplicateWaypoint(id)) return;
    const ROUTE& travelled = navengine::s_CurrentRoute;
    if ((travelled.u32Word & RT_COUNT_MASK) != 0 && travelled.anWaypoint[0] == id)
        icon = &WaypointStart_icon;
    project(&p, pNVI, bRadar);
    const S32 w = static_cast<S32>(G_ICON_u32GetWidth(icon));
    const S32 h = static_cast<S32>(G_ICON_u32GetHeight(icon));
    const POINT corner{p.x + 1 - w / 2, p.y - h / 2};
    G_ICON_vPut(pNVI->pBitmap, icon, &corner);
    POINT centre{corner.x + w / 2, corner.y + h / 2};
    if (!bRadar && !decluttered) T_NAV_vDrawCastingRings(pNVI, &centre);
    if (settings.proximity && pNVI->nChartScale <= 16 && settings.speed <= 15.0f)
        T_NAV_vAppendProximity(nIndex);
    char name[13];
    name_copy(pWaypoint, name);
    char text[32] = {};
    if (!(declutterOn && decluttered)) {
        // The whole name, unless the declutter leaves less room beside
        // the icon than it takes.
        std::memcpy(text, name, sizeof name);
        if (declutterOn) {
            const S32 W = declutter_room(pNVI, bRadar, s32DeclutterWaypoint);
            if (W > 0 && W < w + static_cast<S32>(T_NAV_EDIT_u32GetWidthWaypointName(
                                     std_11x14_font_def_ptr, bytes(name))))
                cut_name(name, W, w, text, sizeof text);
        }
    }
    if (bRadar && T_NAV_nCursorWaypoint() == id) return;
    if (text[0] == '\0') return;
    POINT at{p.x + 1 + w / 2, p.y - 7};
    T_NAV_EDIT_vRenderWyptRteTrkName(pNVI->pBitmap, colour, &at, std_11x14_font_def_ptr,
                                     bytes(text));
}

void T_NAV_vDrawProximityFlag(NAV_VIEW_INFO* pNVI, POINT* pt, float WP_Dist) {
    if (!pNVI || !pNVI->pBitmap || !pt) return;
    char text[32];
    U32 unit = 0;
    const bool known = distance_unit(&unit);
    flag_text(WP_Dist, known, unit, text, sizeof text);
    BITMAP* bmp = pNVI->pBitmap;
    const FONT_DEF* f = std_11x14_font_def_ptr;
    const S32 t = width(f, text);
    const S32 wR = static_cast<S32>(G_ICON_u32GetWidth(&PBox_R));
    const S32 hR = static_cast<S32>(G_ICON_u32GetHeight(&PBox_R));
    const S32 wEnd = static_cast<S32>(G_ICON_u32GetWidth(&PBox_End_R));
    const S32 hEnd = static_cast<S32>(G_ICON_u32GetHeight(&PBox_End_R));
    const S32 wM = static_cast<S32>(G_ICON_u32GetWidth(&PBox_Middle));
    const S32 F = wR + wEnd - 15 + t;
    const S32 N = std::max(0, (t - 15 + wM - 1) / wM);
    const S32 top = db_stored_u32(FCID("ICAC"), 0) != 0 ? 431 : bmp->s32ClipTop;
    const FlagSide side = flag_side(*pt, F, hR, top, bmp->s32ClipRight);
    const bool down = side.down, left = side.left;
    const COLOR colour = db_stored_u32(FCID("SPAL"), 0) == 2 ? table(40) : table(32);
    const auto fits = [&](S32 x0, S32 y0, S32 x1, S32 y1) {
        return x0 >= bmp->s32ClipLeft && x1 <= bmp->s32ClipRight && y0 >= bmp->s32ClipBottom &&
               y1 <= top;
    };
    POINT textAt{};
    if (!down && !left) {
        const S32 bx = pt->x - 1 + wR, by = pt->y + hR - hEnd;
        if (!fits(pt->x, pt->y, bx + N * wM + wEnd - 1, pt->y + hR - 1)) return;
        G_ICON_vPut(bmp, &PBox_R, pt);
        for (S32 i = 0; i < N; ++i) {
            const POINT m{bx + i * wM, by};
            G_ICON_vPut(bmp, &PBox_Middle, &m);
        }
        const POINT e{bx + N * wM, by};
        G_ICON_vPut(bmp, &PBox_End_R, &e);
        textAt = {bx - 8, by + 13};
    } else if (!down && left) {
        pt->x = pt->x + 2 - wR;
        const S32 by = pt->y + hR - hEnd;
        const S32 mx = pt->x + 1 - N * wM;
        const S32 ex = mx - wEnd;
        if (!fits(ex, pt->y, pt->x + wR - 1, pt->y + hR - 1)) return;
        G_ICON_vPut(bmp, &PBox_L, pt);
        const POINT e{ex, by};
        G_ICON_vPut(bmp, &PBox_End_L, &e);
        for (S32 i = 0; i < N; ++i) {
            const POINT m{mx + i * wM, by};
            G_ICON_vPut(bmp, &PBox_Middle, &m);
        }
        textAt = {ex + wEnd - 5, by + 13};
    } else if (down && !left) {
        pt->x += wR;
        const S32 row = pt->y + 1 - hR;
        if (!fits(pt->x - wR + 1, row, pt->x + 1 + N * wM + wEnd - 1, pt->y)) return;
        G_ICON_vPutRotated(bmp, &PBox_L, pt, G_ICON_ROTATE_180);
        for (S32 i = 0; i < N; ++i) {
            const POINT m{pt->x + 1 + i * wM, row};
            G_ICON_vPut(bmp, &PBox_Middle, &m);
        }
        const POINT e{pt->x + 1 + N * wM, row};
        G_ICON_vPut(bmp, &PBox_End_R, &e);
        textAt = {pt->x - 6, row + 14};
    } else {
        const S32 row = pt->y + 1 - hR;
        const S32 mx = pt->x - wR + 1 - N * wM;
        const S32 ex = mx - wEnd;
        if (!fits(ex, row, pt->x, pt->y)) return;
        G_ICON_vPutRotated(bmp, &PBox_R, pt, G_ICON_ROTATE_180);
        const POINT e{ex, row};
        G_ICON_vPut(bmp, &PBox_End_L, &e);
        for (S32 i = 0; i < N; ++i) {
            const POINT m{mx + i * wM, row};
            G_ICON_vPut(bmp, &PBox_Middle, &m);
        }
        textAt = {ex + wEnd - 3, row + 11};
    }
    G_STRING_vPut(bmp, colour, &textAt, f, bytes(text));
}

void T_NAV_vDrawCastingRings(NAV_VIEW_INFO* pNVI, POINT* pt) {
    if (!pNVI || !pt || pNVI->nChartScale >= 13) return;
    const SCALE_BAR_LENGTHS* row = scale_row(pNVI);
    if (!row || row->nMeters == 0) return;
    const S64 unit = metres_to_mm(pNVI, row->nMeters);
    F32 size = 0;
    db_read_stored_f32(FCID("SNCR"), &size);
    const U32 d =
        static_cast<U32>(2.0 * size * pNVI->nPixelsPerMMM / 1048576.0 * unit / row->nMeters + 0.5);
    if (d == 0) return;
    G_CIRCLE_vDraw(pNVI->pBitmap, table(39), pt, d);
    G_CIRCLE_vDraw(pNVI->pBitmap, table(39), pt, d + 1);
}

void T_NAV_vRenderCursorWaypoint(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
    if (!pNVI || !pNVI->pBitmap) return;
    U32 id = 0xFFFF;
    if (!db_read_stored_u32(FCID("ICWP"), &id) || id == 0xFFFF) return;
    WAYPOINT* w = T_NAV_pGetWaypoint(static_cast<U16>(id));
    if (!w) return;
    const U8 kind = WP_KIND(w);
    COLOR colour = 0;
    if (kind == WP_KIND_WAYPOINT || kind == WP_KIND_MOB)
        colour = table(101);
    else if (kind == WP_KIND_TEMPORARY)
        colour = table(102);
    else
        return;
    POINT p = rel(w->pt, pNVI);
    if (!inside_open(p, proj_limit(pNVI, bRadar))) return;
    if (T_NAV_TWR_bIsDuplicateWaypoint(static_cast<U16>(id))) return;
    const ICON* icon = waypoint_icon(static_cast<U16>(id), w->u8Icon);
    project(&p, pNVI, bRadar);
    const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(icon));
    const S32 ih = static_cast<S32>(G_ICON_u32GetHeight(icon));
    const POINT corner{p.x + 1 - iw / 2, p.y - ih / 2};
    G_ICON_vPut(pNVI->pBitmap, icon, &corner);
    char name[13];
    name_copy(w, name);
    POINT at{p.x + 2 + iw / 2, p.y - 8};
    if (bRadar) {
        T_NAV_EDIT_vRenderWyptRteTrkName(pNVI->pBitmap, table(35), &at, std_16x17_font_def_ptr,
                                         bytes(name));
        return;
    }
    POINT centre{corner.x + iw / 2, corner.y + ih / 2};
    T_NAV_vDrawCastingRings(pNVI, &centre);
    const U32 nw = T_NAV_EDIT_u32GetWidthWaypointName(std_16x17_font_def_ptr, bytes(name));
    G_BOX_vDrawFilled(pNVI->pBitmap, table(100), &at, nw + 1, 19);
    T_NAV_EDIT_vRenderWyptRteTrkName(pNVI->pBitmap, colour, &at, std_16x17_font_def_ptr,
                                     bytes(name));
}

void T_NAV_vRenderWaypointTarget(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
    if (!pNVI || !pNVI->pBitmap) return;
    U32 id = 0xFFFF;
    if (!db_read_stored_u32(FCID("ITWP"), &id) || id == 0xFFFF) return;
    const WAYPOINT* w = T_NAV_pGetWaypoint(static_cast<U16>(id));
    if (!w || WP_KIND(w) == 0) return;
    const SCALE_BAR_LENGTHS* row = scale_row(pNVI);
    if (!row) return;
    S64 U = metres_to_mm(pNVI, row->nMeters);
    POINT c = rel(w->pt, pNVI);
    S32 L = proj_limit(pNVI, bRadar);
    NAV_VIEW_INFO nvi = *pNVI;
    if (!bRadar) {
        const FixedScale f = fixed_scale(pNVI);
        nvi.nPixelsPerMMM = f.ppm;
        U <<= f.shift;
        c = {c.x << f.shift, c.y << f.shift};
        L <<= f.shift;
    }
    pen(&nvi, 23, BRUSH, 2);
    const char* numbers[3] = {row->sNumber, row->sNumber2, row->sNumber3};
    for (S32 k = 1; k <= 3; ++k) {
        const S64 r = k * U;
        if (!draw_ring(&nvi, bRadar, c, r, L)) continue;
        POINT anchor = c;
        project(&anchor, &nvi, bRadar);
        const S32 pr = bRadar ? static_cast<S32>(r * nvi.fPixelsPerMM)
                              : static_cast<S32>((static_cast<S64>(nvi.nPixelsPerMMM) * r) >> 20);
        anchor.y -= pr;
        const S32 bw = static_cast<S32>(pNVI->pBitmap->pixels_wide);
        const S32 bh = static_cast<S32>(pNVI->pBitmap->pixels_high);
        if (anchor.x >= -32 && anchor.x <= bw + 32 && anchor.y >= -32 && anchor.y <= bh + 32)
            ring_label(&nvi, anchor, numbers[k - 1], row->sUnits);
    }
    pen_reset(&nvi);
    pNVI->GrContext = nvi.GrContext;
}

void T_NAV_vRenderWaypointGrid(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
    if (!pNVI || !pNVI->pBitmap) return;
    U32 id = 0xFFFF;
    F32 angle = 0;
    if (!db_read_stored_u32(FCID("IGWP"), &id) || id == 0xFFFF) return;
    if (!db_read_stored_f32(FCID("SNGA"), &angle)) {
        U32 a = 0;
        if (!db_read_stored_u32(FCID("SNGA"), &a)) return;
        angle = static_cast<F32>(a);
    }
    const WAYPOINT* w = T_NAV_pGetWaypoint(static_cast<U16>(id));
    if (!w || WP_KIND(w) == 0) return;
    const SCALE_BAR_LENGTHS* row = scale_row(pNVI);
    if (!row) return;
    const S32 s = metres_to_mm(pNVI, row->nMeters);
    GP_ROTCONTEXT rot{};
    gr_ResetRotationContext(&rot);
    gr_SetRotationAngle(&rot, angle);
    const POINT c = rel(w->pt, pNVI);
    const S32 L = proj_limit(pNVI, bRadar);
    pen(pNVI, 23, BRUSH, 2);
    const auto place = [&](POINT p) {
        POINT r{};
        U_NAV_vRotatePoint(&rot, &p, &r);
        return POINT{r.x + c.x, r.y + c.y};
    };
    for (S32 i = 3; i >= -3; --i) {
        for (int dir = 0; dir < 2; ++dir) {
            POINT a = dir == 0 ? place({-3 * s, i * s}) : place({i * s, -3 * s});
            POINT b = dir == 0 ? place({3 * s, i * s}) : place({i * s, 3 * s});
            if (!clip_to_box(&a, &b, L)) continue;
            project(&a, pNVI, bRadar);
            project(&b, pNVI, bRadar);
            line(pNVI, a, b);
        }
    }
    const char* numbers[3] = {row->sNumber, row->sNumber2, row->sNumber3};
    for (S32 i = -1; i >= -3; --i) {
        POINT p = place({0, i * s});
        if (!inside_closed(p, L)) continue;
        project(&p, pNVI, bRadar);
        ring_label(pNVI, p, numbers[-i - 1], row->sUnits);
    }
    pen_reset(pNVI);
}
