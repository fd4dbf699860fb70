// The navigation overlay of the perspective pictures and the row of heading
// posts along their horizon: which items are drawn, in which order (later
// lies on top), under which locks. RES_NAV_DATA is taken before
// RES_AIS_DATA; the boat is drawn after the navigation data is released.
#include "chart/views/t_chart_3d.h"
#include "chart/views/t_chart_highway.h"
#include "chart/views/t_chart_view.h"
#include "chart/overlay_render/t_nav_render.h"
#include "chart/overlay_render/t_nav_render_draw.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "autopilot/client/u_quillon.h"
#include "chart/pool/u_chart_generic.h"
#include "nav/engine/t_nav_contour.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "lang/radar.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_state.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "nmea/ais/t_nmea_ais.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_view.h"
#include "wpmanager/window/t_nav_group.h"
#include "chart/client/chart_client.h"
#include "chart/3d_view/t_chart_3d_view.h"
#include "chart/overlay/t_nav_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace navoverlay;

namespace {

constexpr U16 kNone = 0xFFFF;
constexpr U8 kHiddenBit = 0x40;
constexpr U32 kMagneticHeadings = 31;
constexpr S32 kPosts = 17;
constexpr size_t kNameChars = 11;
// The autopilot colour of the path still to run; its wide line style.
constexpr U32 kPathNavColour = 19;
constexpr U32 kLorpathWide = 1;
// The outline of the bird's-eye view on the chart: colour-table entry 180.
constexpr S32 kOutlineColour = 32;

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

// Points round a centre (relative, already shifted) every 5 degrees from
// `from` to `to`: a line from each point that shows to the next one that
// shows.
void circle(const PerspView& v, const POINT& centre, S64 r, S32 from = 0, S32 to = 360) {
    GR_CONTEXT* gc = &v.nvi->GrContext;
    bool prev = false;
    for (S32 a = from; a <= to; a += 5) {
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
    const PerspScope scope(pNVI, shifted(pNVI->nEyeOffsetMM, k), pNVI->nPixelsPerMMM >> k);
    const POINT c = rel(POINT{lon, lat}, pNVI);
    pen(scope.view.nvi, 20, BRUSH, 2);
    circle(scope.view, POINT{shifted(c.x, k), shifted(c.y, k)}, shifted(r, k));
    pen_reset(scope.view.nvi);
}

bool waypoint_at(U16 id, POINT* p) {
    const WAYPOINT* w = T_NAV_pGetWaypoint(id);
    if (!w) return false;
    *p = w->pt;
    return true;
}

// The arrival circle round the point navigated to and the off-course
// corridor of the active leg.
void arrival_and_corridor(NAV_VIEW_INFO* pNVI) {
    using namespace navengine;
    const U32 inip = db_stored_u32(FCID("INIP"), 0);
    const U32 n = std::min<U32>(s_CurrentRoute.u32Word & RT_COUNT_MASK, NAV_MAX_ROUTE_POINTS);
    const bool autopilot = db_flag(FCID("IPNO"));
    bool path = false, arrivalAllowed = true;
    F32 offCourse = 0, arrival = 0;
    bool have = false;
    if (autopilot) {
        const U32 mode = db_stored_u32(FCID("IPMD"), 0);
        path = mode == 1 || mode == 2;
        arrivalAllowed = path || (n > 0 && inip == n - 1);
        have = db_read_stored_f32(FCID("SIOC"), &offCourse) &&
               db_read_stored_f32(FCID("SIAA"), &arrival);
    } else {
        have = db_read_stored_f32(FCID("SNAO"), &offCourse) &&
               db_read_stored_f32(FCID("SNAA"), &arrival);
    }
    if (s_u16MOBWaypoint.load() != kNone || !have || (inip == 0 && !path)) return;
    const bool ended = db_flag(FCID("CCNC"));
    POINT dest{}, legEnd{}, origin{};
    bool haveDest = false;
    if (path) {
        T_QUILLON_vGetLorpathEndPt(&dest);
        haveDest = true;
    } else if (inip < n) {
        haveDest = waypoint_at(s_CurrentRoute.anWaypoint[inip], &dest);
    }
    const bool haveLeg = !ended && offCourse != 0 && inip >= 1 && inip < n &&
                         waypoint_at(s_CurrentRoute.anWaypoint[inip], &legEnd) &&
                         waypoint_at(s_CurrentRoute.anWaypoint[inip - 1], &origin);
    if (haveLeg && s_bRecalculate) origin = s_ptRecalculateOrigin;
    const S32 ra = metres_to_mm(pNVI, static_cast<U32>(arrival));
    const S32 rc = metres_to_mm(pNVI, static_cast<U32>(offCourse));
    const S32 k = precision_shift(pNVI, std::max(ra, rc));
    const PerspScope scope(pNVI, shifted(pNVI->nEyeOffsetMM, k), pNVI->nPixelsPerMMM >> k);
    const PerspView& v = scope.view;
    NAV_VIEW_INFO* nvi = v.nvi;
    const auto at = [&](const POINT& p) {
        const POINT r = rel(p, pNVI);
        return POINT{shifted(r.x, k), shifted(r.y, k)};
    };
    pen(nvi, 20, BRUSH, 2);
    if (!ended && arrivalAllowed && arrival != 0 && haveDest) {
        if (path || autopilot) nvi->GrContext.colour = COLOR_vGetQuillonColorDef(16);
        circle(v, at(dest), shifted(ra, k));
        gr_SetColor(&nvi->GrContext, 20);
    }
    if (haveLeg) {
        const S32 t = static_cast<S32>(db_stored_f32(FCID("ITRK"), 0));
        const POINT d = at(legEnd), o = at(origin);
        const S64 r = shifted(rc, k);
        circle(v, d, r, t - 90, t + 90);
        circle(v, o, r, t + 90, t + 270);
        for (S32 side : {t - 90, t + 90}) {
            const S32 a = ((side % 360) + 360) % 360;
            const S32 dx = static_cast<S32>((r * U_NAV_nIntSin(a)) >> 16);
            const S32 dy = static_cast<S32>((r * U_NAV_nIntCos(a)) >> 16);
            POINT p0{o.x + dx, o.y + dy}, p1{d.x + dx, d.y + dy};
            if (v.clip(&p0, &p1)) line(nvi, v.project(p0), v.project(p1));
        }
    }
    pen_reset(nvi);
}

// The travelled route: legs run, the active leg, legs to come; or, once
// the last point is reached, a line from the boat to it.
void route(NAV_VIEW_INFO* pNVI) {
    using namespace navengine;
    const ROUTE* r = &s_CurrentRoute;
    const U32 n = RT_POINTS(r);
    if (n == 0) return;
    const bool autopilot = db_flag(FCID("IPNE"));
    if (s_u16MOBWaypoint.load() == kNone && db_flag(FCID("CCNC"))) {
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
    if (s_pCurrentRoute) {
        ROUTE saved = *s_pCurrentRoute;
        T_NAV_vRenderPerspectiveSkipedLeg(&saved, pNVI, FALSE);
    }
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
    const S32 reach = pNVI->bPremierRender ? pNVI->nHorizonMM : 4 * pNVI->nEyeOffsetMM;
    while (T_NAV_bScanVisibleTracks(&pNVI->ptCenterMM, reach, &index, &header)) {
        const U16 i = static_cast<U16>(index);
        TRACK* track = T_NAV_NVRAM_pLoadTrack(i);
        T_NAV_vRenderPerspectiveTrack(track, pNVI, FALSE, static_cast<U32>(T_NAV_nGetTrackStyle(i)),
                                      static_cast<U32>(T_NAV_nGetTrackColor(i)));
        T_NAV_NVRAM_vReleaseTrack();
    }
    T_NAV_vRenderPerspectiveTrack(&navengine::s_CurrentTrack, pNVI, TRUE,
                                  db_stored_u32(FCID("SNCP"), 0), db_stored_u32(FCID("SNCC"), 0));
}

// A waypoint pin and its name as the perspective puts them.
struct PerspPin {
    POINT corner;
    S32 pointY;
    S32 left, right; // the name's columns
    COLOR colour;
    bool named;
    char text[kNameChars + 1];
};

// Pins with the first characters of their names, over the ground. Waypoints
// in a line with the eye stand one above the other in the picture, and
// their names would be printed over each other (a go-to's "START" at the
// boat and its destination straight ahead): with waypoint decluttering on,
// a name that would run into one already placed is left out, the nearer
// waypoint's (lower in the picture) placed first. Pins and names are drawn
// in the store's order as before.
void waypoints(NAV_VIEW_INFO* pNVI) {
    const ICON* pin = db_stored_u32(FCID("SPAL"), 0) == 1 ? &Wpt_pin_blk_icon : &Wpt_pin_icon;
    const S32 pinWidth = static_cast<S32>(G_ICON_u32GetWidth(pin));
    std::vector<PerspPin> pins;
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
        PerspPin p{{}, 0, 0, 0, table(temporary ? 99 : 98), true, {}};
        POINT at{};
        if (!persp_icon(pNVI, w->pt, pin, &p.corner, &at, false)) continue;
        p.pointY = at.y;
        std::memcpy(p.text, w->sName, kNameChars);
        const S32 t = static_cast<S32>(
            G_STRING_u32GetWidth(std_11x14_font_def_ptr, reinterpret_cast<const BYTE*>(p.text)));
        p.left = p.corner.x + (pinWidth - 1) / 2 - t / 2 + 1;
        p.right = p.left + t;
        pins.push_back(p);
    }
    if (db_stored_u32(FCID("SNWD"), 1) != 0) {
        // The rows the letters take, without the cell's spacing above and below.
        const S32 h = static_cast<S32>(G_FONTS_u32GetCoreHeight(std_11x14_font_def_ptr));
        std::vector<PerspPin*> nearFirst;
        for (PerspPin& p : pins)
            nearFirst.push_back(&p);
        // Bitmap rows count upward: the nearer waypoint has the lower row.
        std::stable_sort(
            nearFirst.begin(), nearFirst.end(),
            [](const PerspPin* a, const PerspPin* b) { return a->pointY < b->pointY; });
        std::vector<const PerspPin*> placed;
        for (PerspPin* p : nearFirst) {
            p->named = std::none_of(placed.begin(), placed.end(), [&](const PerspPin* q) {
                return std::abs(p->pointY - q->pointY) < h && p->left < q->right &&
                       q->left < p->right;
            });
            if (p->named) placed.push_back(p);
        }
    }
    for (const PerspPin& p : pins) {
        G_ICON_vPut(pNVI->pBitmap, pin, &p.corner);
        if (p.named) persp_label(pNVI, pin, p.corner, p.pointY, p.colour, p.text);
    }
}

void ais(NAV_VIEW_INFO* pNVI) {
    const bool shown = db_flag(FCID("SAIS"));
    MutexHold lock(RES_AIS_DATA);
    if (!shown) return;
    ais_DeviceInfo* target = nullptr;
    for (int n = 0; T_NMEA_bScanAisPoints(n, &target); ++n)
        T_NAV_vRenderPerspectiveAis(target, pNVI);
}

// The recorded path the autopilot is on: being followed, recorded, or the
// contour-following leg.
void navigated_path(NAV_VIEW_INFO* pNVI) {
    const navengine::NavLorpathState s = navengine::nav_lorpath_state();
    LORPATH* p = s.pLorpath;
    if (!p || p->tHeader.nCount == 0) return;
    const int last = static_cast<int>(std::min<U32>(p->tHeader.nCount, NAV_MAX_LORPATH_POINTS)) - 1;
    const U32 colour = p->tHeader.u32Color, style = p->tHeader.u32Style;
    switch (s.eLpthType) {
    case LORPATH_TYPE_FTC:
        T_NAV_vRenderPerspectiveLorpath(pNVI, p, 0, last, colour, style, FALSE, FALSE);
        break;
    case LORPATH_TYPE_RECORDING:
        T_NAV_vRenderPerspectiveLorpath(pNVI, p, 0, last, colour, style, TRUE, FALSE);
        break;
    case LORPATH_TYPE_REGULAR: {
        const int closest = static_cast<int>(s.u32ClosestTP);
        POINT from{};
        if (s.u16wpt == kNone || closest > last || U_CHART_GENERIC_bIsPOSMode()) break;
        T_NAV_vRenderPerspectiveLorpath(pNVI, p, 0, last, colour, style, TRUE, TRUE);
        if (waypoint_at(s.u16wpt, &from)) {
            pen_rgb(pNVI, COLOR_vGetQuillonColorDef(kPathNavColour), BRUSH, 2);
            POINT leg[2] = {rel(from, pNVI), rel(p->aTrackPoints[closest], pNVI)};
            T_NAV_vRenderPerspectivePolyLineMM(leg, 2, pNVI);
            pen_reset(pNVI);
        }
        T_NAV_vRenderPerspectiveLorpath(pNVI, p, s.bToStart ? 0 : closest,
                                        s.bToStart ? closest : last, kPathNavColour, kLorpathWide,
                                        TRUE, TRUE);
        break;
    }
    default:
        break;
    }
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

} // namespace

void T_NAV_vDrawHighwayOverlay(NAV_VIEW_INFO* pNVI) {
    if (!pNVI || !pNVI->pBitmap) return;
    {
        MutexHold nav(RES_NAV_DATA);
        T_NAV_vRenderPerspectiveWaypointTarget(pNVI);
        T_NAV_vRenderPerspectiveWaypointGrid(pNVI);
        drift_circle(pNVI);
        arrival_and_corridor(pNVI);
        route(pNVI);
        tracks(pNVI);
        waypoints(pNVI);
        ais(pNVI);
        navigated_path(pNVI);
    }
    T_NAV_vRenderPerspectiveBoat(pNVI);
}

void T_NAV_vRenderPerspectiveOutline(NAV_VIEW_INFO* pNVI) {
    // The camera of the bird's-eye pane: the published 3D frame's, or the
    // 2D perspective's from its published parameters.
    static NAV_VIEW_INFO NVI_3D;
    static qvDisplay Display_3D;
    if (!pNVI || !pNVI->pBitmap) return;
    S32 target = 0;
    if (!db_read_valid_s32(FCID("IBCR"), &target)) return;
    const bool in3D = db_flag(FCID("IBP3"));
    POINT camera{};
    F32 heading = 0;
    if (in3D) {
        if (!T_CHART_3D_bGetCopyOfActiveNVIAndDisplay(&NVI_3D, &Display_3D)) return;
        camera = NVI_3D.ptCenterMM;
        heading = NVI_3D.fHeading;
    } else {
        NVI_3D = NAV_VIEW_INFO{};
        if (!db_read_valid_s32(FCID("IBCX"), &NVI_3D.CenterOffset.x) ||
            !db_read_valid_s32(FCID("IBCY"), &NVI_3D.CenterOffset.y) ||
            !db_read_valid_s32(FCID("IBEO"), &NVI_3D.nEyeOffsetMM) ||
            !db_read_valid_s32(FCID("IBPM"), &NVI_3D.nPixelsPerMMM))
            return;
        gr_ResetRotationContext(&NVI_3D.RotContext);
        NVI_3D.nHorizonMM = 4 * NVI_3D.nEyeOffsetMM;
        S32 lat = 0, lon = 0;
        if (T_NAV_bIsMyBirdsEyeCursorView(CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY,
                                          U_VIEW_eCurrentSplit()) &&
            db_flag(FCID("ICAC")) && db_read_valid_s32(FCID("ICLN"), &lon) &&
            db_read_valid_s32(FCID("ICLT"), &lat) && db_read_valid_f32(FCID("ICHD"), &heading)) {
            camera = POINT{lon, lat};
        } else {
            camera = pNVI->ptBoatMM;
            heading = pNVI->fBoatHeading;
        }
    }
    if (NVI_3D.nEyeOffsetMM <= 0) return;
    const POINT at = rel(camera, pNVI);
    GP_ROTCONTEXT back{};
    gr_ResetRotationContext(&back);
    gr_SetRotationAngle(&back, -heading);
    // Screen position of a point of the camera's frame (x right, y ahead).
    const auto screen = [&](POINT p) {
        if (in3D) {
            POINT r{};
            U_NAV_vRotatePoint(&back, &p, &r);
            T_CHART_3D_vProjectPoint(&r, 0, &NVI_3D.ptOffsetCenterMM, &NVI_3D.ptDataOrigin,
                                     &Display_3D);
            return r;
        }
        U_NAV_vConvertMMToHighwayViewPixel(&p, 0, &NVI_3D.RotContext, &NVI_3D.CenterOffset,
                                           NVI_3D.nPixelsPerMMM, NVI_3D.nEyeOffsetMM);
        return p;
    };
    // The near right corner: the ground point the pane's lower right pixel shows.
    S32 L = NVI_3D.nEyeOffsetMM / 2;
    POINT near{L, -L};
    while (L != 0) {
        const POINT s = screen(near);
        if (s.x == target && s.y == 0) break;
        L /= 2;
        near.x += s.x < target ? L : s.x > target ? -L : 0;
        near.y += s.y < 0 ? L : s.y > 0 ? -L : 0;
    }
    // The far edge: the bearing whose horizon point the right column shows.
    const S64 H = NVI_3D.nHorizonMM;
    const auto horizon = [H](S32 a) {
        return POINT{static_cast<S32>((H * U_NAV_nIntSin(a) + 0x8000) >> 16),
                     static_cast<S32>((H * U_NAV_nIntCos(a) + 0x8000) >> 16)};
    };
    S32 a = 32;
    S32 column = screen(horizon(a)).x;
    if (column != target) {
        const S32 sense = column < target ? 1 : -1;
        a = 32 + 16 * sense;
        for (S32 step : {8, 4, 2, 1}) {
            if ((column = screen(horizon(a)).x) == target) break;
            a += column < target ? step : -step;
        }
    }
    a = std::clamp(a, 0, 89);
    const S32 n = a / 8;
    POINT pts[2 * 11 + 6];
    S32 count = 0;
    const auto mirror = [](POINT p) { return POINT{-p.x, p.y}; };
    pts[count++] = mirror(near);
    pts[count++] = near;
    pts[count++] = horizon(a);
    for (S32 k = n; k >= 1; --k)
        pts[count++] = horizon(8 * k);
    pts[count++] = POINT{0, static_cast<S32>(H)};
    for (S32 k = 1; k <= n; ++k)
        pts[count++] = mirror(horizon(8 * k));
    pts[count++] = mirror(horizon(a));
    pts[count++] = mirror(near);
    for (S32 i = 0; i < count; ++i) {
        POINT r{};
        U_NAV_vRotatePoint(&back, &pts[i], &r);
        pts[i] = POINT{r.x + at.x, r.y + at.y};
    }
    pen(pNVI, kOutlineColour, BRUSH, 2);
    T_NAV_vRenderPolyLineMM(pts, count, pNVI, FALSE);
    pen_reset(pNVI);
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
    const S64 H = pNVI->nHorizonMM;
    const bool in3D = pNVI->bPremierRender != FALSE;
    // On the horizon: the 3D frame's, or four eye offsets out in 2D.
    const auto distance = [s, H, in3D](S32 trig) {
        if (in3D) return static_cast<S32>((H * trig) >> 16);
        const S64 v = S64{trig} * 4;
        return static_cast<S32>(s < 22 ? v >> (22 - s) : v << (s - 22));
    };
    const PerspView v = persp_view(pNVI);
    for (S32 i = 0; i < kPosts; ++i) {
        const S32 a = (first + 5 * i) % 360;
        const S32 bearing = a + m;
        const POINT p{distance(U_NAV_nIntSin(bearing)), distance(U_NAV_nIntCos(bearing))};
        const HIGHWAY_TESTS t = T_CHART_sPerspectiveTests(pNVI, &p, E);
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
