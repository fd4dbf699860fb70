// The navigation overlay of the perspective pictures and the row of heading
// posts along their horizon: which items are drawn, in which order (later
// lies on top), under which locks. RES_NAV_DATA is taken before
// RES_AIS_DATA; the boat is drawn after the navigation data is released.
#include "chart/t_chart_highway.h"
#include "chart/t_chart_view.h"
#include "chart/t_nav_render.h"
#include "chart/t_nav_render_internal.h"
#include "core/h_database.h"
#include "core/l_mutex.h"
#include "core/lsvc.h"
#include "core/u_convert.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "lang/radar.h"
#include "nav/t_nav.h"
#include "nav/t_nav_internal.h"
#include "navstore/t_nav_nvram.h"
#include "navstore/t_nav_store.h"
#include "nmea/ais/t_nmea_ais.h"
#include "ui/u_fonts.h"
#include "wpmanager/t_nav_group.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace navoverlay;

namespace {

constexpr U16 kNone = 0xFFFF;
constexpr U8 kHiddenBit = 0x40;
constexpr U32 kMagneticHeadings = 31;
constexpr S32 kPosts = 17;
constexpr size_t kNameChars = 11;

const BYTE* bytes(const char* s) {
    return reinterpret_cast<const BYTE*>(s);
}

// Precision scaling: with many pixels per map metre the products of the
// projection leave 32 bits; shifting positions, radii and eye offset up and
// the pixel scale down by the same amount keeps the picture.
S32 precision_shift(const NAV_VIEW_INFO* pNVI, S32 largestRadius) {
    if (pNVI->nPixelsPerMMM < 65536) return 0;
    S32 k = U_NAV_nIntLog2(pNVI->nPixelsPerMMM) - 15;
    if (largestRadius > 0) k = std::min(k, 14 - U_NAV_nIntLog2(largestRadius));
    return std::max(k, 0);
}

S32 shifted(S32 v, S32 k) {
    return static_cast<S32>(static_cast<S64>(v) * (S64{1} << k));
}

// 73 points round a centre (relative, already shifted): a line from each
// point that shows to the next one that shows.
void circle(const PerspView& v, const POINT& centre, S64 r) {
    GR_CONTEXT* gc = &v.nvi->GrContext;
    bool prev = false;
    for (S32 a = 0; a <= 360; a += 5) {
        const POINT p{static_cast<S32>(centre.x + ((r * U_NAV_nIntSin(a)) >> 16)),
                      static_cast<S32>(centre.y + ((r * U_NAV_nIntCos(a)) >> 16))};
        const bool shows = v.test(p).visible();
        if (shows) {
            const POINT s = v.project(p);
            prev ? gr_DrawAbsLine(gc, s.x, s.y) : gr_SetAbsPenPos(gc, s.x, s.y);
        }
        prev = shows;
    }
}

// The anchor's drift circle.
void drift_circle(NAV_VIEW_INFO* pNVI) {
    F32 radius = 0;
    S32 lat = 0, lon = 0;
    if (!db_read_valid_f32(FCID("CNDA"), &radius) || !(radius > 0) ||
        !db_read_valid_s32(FCID("IDLT"), &lat) || !db_read_valid_s32(FCID("IDLN"), &lon))
        return;
    const S32 r = metres_to_mm(pNVI, static_cast<U32>(radius));
    const S32 k = precision_shift(pNVI, r);
    const PerspView v{pNVI, shifted(pNVI->nEyeOffsetMM, k), pNVI->nPixelsPerMMM >> k};
    const POINT c = rel(POINT{lon, lat}, pNVI);
    pen(pNVI, 20, BRUSH, 2);
    circle(v, POINT{shifted(c.x, k), shifted(c.y, k)}, shifted(r, k));
    pen_reset(pNVI);
}

bool waypoint_at(U16 id, POINT* p) {
    const WAYPOINT* w = T_NAV_pGetWaypoint(id);
    if (!w) return false;
    *p = w->pt;
    return true;
}

// The travelled route: legs run, the active leg, legs to come; or, once
// the last point is reached, a line from the boat to it.
void route(NAV_VIEW_INFO* pNVI) {
    using namespace navengine;
    const ROUTE* r = &s_CurrentRoute;
    const U32 n = RT_POINTS(r);
    if (n == 0) return;
    const bool autopilot = setting_true(FCID("IPNE"));
    if (s_u16MOBWaypoint.load() == kNone && setting_true(FCID("CCNC"))) {
        POINT last{};
        if (!waypoint_at(r->anWaypoint[n - 1], &last)) return;
        pen(pNVI, 20, BRUSH, 1);
        POINT a = rel(pNVI->ptBoatMM, pNVI), b = rel(last, pNVI);
        const PerspView v = persp_view(pNVI);
        if (v.clip(&a, &b)) {
            const POINT s0 = v.project(a), s1 = v.project(b);
            line(pNVI, s0, s1);
        }
        pen_reset(pNVI);
        return;
    }
    const S32 used = std::clamp<S32>(s_nRoutePointUsed, 0, NAV_MAX_ROUTE_POINTS);
    POINT pts[NAV_MAX_ROUTE_POINTS];
    for (S32 i = 0; i < used; ++i)
        pts[i] = rel(s_ptRoutePoint[i], pNVI);
    const S32 target = std::clamp<S32>(s_nRoutePointTarget, 0, used);
    pen(pNVI, 7, BRUSH, 2);
    if (target > 0) T_NAV_vRenderPerspectivePolyLineMM(pts, target, pNVI);
    if (autopilot)
        pNVI->GrContext.colour = COLOR_vGetQuillonColorDef(19);
    else
        gr_SetColor(&pNVI->GrContext, 10);
    if (target > 0 && target < used) T_NAV_vRenderPerspectivePolyLineMM(&pts[target - 1], 2, pNVI);
    gr_SetColor(&pNVI->GrContext, 21);
    if (target < used) T_NAV_vRenderPerspectivePolyLineMM(&pts[target], used - target, pNVI);
    pen_reset(pNVI);
}

void tracks(NAV_VIEW_INFO* pNVI) {
    S32 index = -1;
    const TRACK_HEADER* header = nullptr;
    while (T_NAV_bScanVisibleTracks(&pNVI->ptCenterMM, 4 * pNVI->nEyeOffsetMM, &index, &header)) {
        const U16 i = static_cast<U16>(index);
        TRACK* track = T_NAV_NVRAM_pLoadTrack(i);
        T_NAV_vRenderPerspectiveTrack(track, pNVI, FALSE, static_cast<U32>(T_NAV_nGetTrackStyle(i)),
                                      static_cast<U32>(T_NAV_nGetTrackColor(i)));
        T_NAV_NVRAM_vReleaseTrack();
    }
    T_NAV_vRenderPerspectiveTrack(&navengine::s_CurrentTrack, pNVI, TRUE,
                                  db_stored_u32(FCID("SNCP"), 0), db_stored_u32(FCID("SNCC"), 0));
}

// Pins with the first characters of their names, over the ground.
void waypoints(NAV_VIEW_INFO* pNVI) {
    const ICON* pin = db_stored_u32(FCID("SPAL"), 0) == 1 ? &Wpt_pin_blk_icon : &Wpt_pin_icon;
    U16 state = kNone;
    WAYPOINT* w = nullptr;
    while (T_NAV_bScanWaypoints(&state, &w, FALSE)) {
        if (!w || !WP_IS_WAYPOINT_KIND(WP_KIND(w))) continue;
        const bool temporary = WP_KIND(w) == WP_KIND_TEMPORARY;
        if (!temporary) {
            if (w->u8Status & kHiddenBit) continue;
            if (T_NAV_TWR_bIsLocalWaypoint(state) &&
                !T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(state))
                continue;
        }
        POINT corner{}, at{};
        if (!persp_icon(pNVI, w->pt, pin, &corner, &at)) continue;
        char name[kNameChars + 1] = {};
        std::memcpy(name, w->sName, kNameChars);
        persp_label(pNVI, pin, corner, at.y, table(temporary ? 99 : 98), name);
    }
}

void ais(NAV_VIEW_INFO* pNVI) {
    const bool shown = setting_true(FCID("SAIS"));
    MutexHold lock(RES_AIS_DATA);
    if (!shown) return;
    ais_DeviceInfo* target = nullptr;
    for (int n = 0; T_NMEA_bScanAisPoints(n, &target); ++n)
        T_NAV_vRenderPerspectiveAis(target, pNVI);
}

const LANG_TEXT* direction(S32 angle) {
    switch (angle) {
    case 0:
        return &lang::Direction_N;
    case 90:
        return &lang::Direction_E;
    case 180:
        return &lang::Direction_S;
    case 270:
        return &lang::Direction_W;
    default:
        return nullptr;
    }
}

// The overlay library hands the bird's-eye pane its two draw calls.
const bool s_bRegistered =
    (T_CHART_vRegisterHighwayOverlay(T_NAV_vDrawHighwayCompass, T_NAV_vDrawHighwayOverlay), true);

} // namespace

void T_NAV_vDrawHighwayOverlay(NAV_VIEW_INFO* pNVI) {
    if (!pNVI || !pNVI->pBitmap) return;
    {
        MutexHold nav(RES_NAV_DATA);
        drift_circle(pNVI);
        route(pNVI);
        tracks(pNVI);
        waypoints(pNVI);
        ais(pNVI);
    }
    T_NAV_vRenderPerspectiveBoat(pNVI);
}

void T_NAV_vDrawHighwayCompass(NAV_VIEW_INFO* pNVI) {
    if (!pNVI || !pNVI->pBitmap) return;
    S32 m = 0;
    F32 variation = 0;
    if (db_stored_u32(FCID("SUHD"), 0) == kMagneticHeadings &&
        db_read_valid_f32(FCID("IMGV"), &variation))
        m = static_cast<S32>(std::lround(variation));
    const S32 h = static_cast<S32>(std::lround(pNVI->fHeading));
    const S32 first = (((h - m) / 5 * 5 + 320) % 360 + 360) % 360;
    const S32 E = pNVI->nEyeOffsetMM;
    const S32 s = pNVI->nChartScale;
    const auto distance = [s](S32 trig) {
        const S64 v = S64{trig} * 4;
        return static_cast<S32>(s < 22 ? v >> (22 - s) : v << (s - 22));
    };
    const PerspView v = persp_view(pNVI);
    for (S32 i = 0; i < kPosts; ++i) {
        const S32 a = (first + 5 * i) % 360;
        const S32 bearing = a + m;
        const POINT p{distance(U_NAV_nIntSin(bearing)), distance(U_NAV_nIntCos(bearing))};
        const HIGHWAY_TESTS t = T_CHART_sHighwayTests(&p, &pNVI->RotContext, E);
        if (!t.bRight || !t.bLeft) continue;
        const POINT at = v.project(p);
        const bool large = a % 15 == 0;
        const ICON* icon = large ? &PostLrg_icon : &PostSm_icon;
        const S32 x = at.x - 1;
        const POINT corner{x - static_cast<S32>(G_ICON_u32GetWidth(icon)) / 2, at.y};
        G_ICON_vPut(pNVI->pBitmap, icon, &corner);
        if (!large) continue;
        char number[8];
        const char* text = number;
        if (const LANG_TEXT* d = direction(a)) {
            text = (*d)[nCurrentLanguage] ? (*d)[nCurrentLanguage] : (*d)[0];
        } else {
            snprintf(number, sizeof number, "%03d", static_cast<int>(a));
        }
        const S32 tw = static_cast<S32>(G_STRING_u32GetWidth(std_11x14_font_def_ptr, bytes(text)));
        POINT label{x - tw / 2 + 2, at.y + static_cast<S32>(G_ICON_u32GetHeight(icon)) + 1};
        G_STRING_vPut(pNVI->pBitmap, table(32), &label, std_11x14_font_def_ptr, bytes(text));
    }
}
