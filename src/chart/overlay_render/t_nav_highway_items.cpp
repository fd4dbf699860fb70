// Navigation items over a perspective picture: polylines of routes and
// tracks, recorded paths and their end icons, the boat as a wire model,
// AIS targets seen from behind with their MMSI, and icons at map points.
// Every point is classified against the visible ground, and a segment with
// an end out of view is clipped to it before it is projected.
#include "chart/views/t_chart_3d.h"
#include "chart/views/t_chart_highway.h"
#include "chart/views/t_chart_view.h"
#include "chart/overlay_render/t_nav_render.h"
#include "chart/overlay_render/t_nav_render_draw.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_clock.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "nav/maths/nv_navig.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_state.h"
#include "navstore/store/t_nav_store.h"
#include "nmea/ais/t_nmea_ais.h"
#include "ui/client/u_fonts.h"
#include "chart/3d_view/t_chart_3d_view.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace navoverlay;

namespace {

constexpr S32 kReferenceScale = 18;
constexpr U32 kStaleSeconds = 660;
constexpr U32 kTrackStyleBreadcrumbs = 0;
constexpr U32 kTrackStyleDashed = 1;
constexpr U32 kTrackStyleWide = 3;
constexpr U32 kTrackStyleDepth = 4;
constexpr U32 kDepthTableEntry = 176;
constexpr S32 kDepthPalette = 28;
constexpr U32 kLorpathWide = 1;
// Raster colour 31 is colour-table entry 179, the 3D frame's custom colour.
constexpr S32 kCustomPalette = 31;

// The boat as seen from above and behind: x to starboard, y forward, z up;
// one unit is 8 map metres at the reference scale. A point either moves
// the pen (0) or is joined to the one before (1).
struct COORDINATES_3D {
    S8 x;
    S8 y;
    S8 z;
    U8 bDrawLine;
};
constexpr COORDINATES_3D kBoatModel[] = {
    {0, 48, 4, 0},    {8, 40, 4, 1},   {12, 32, 4, 1},   {14, 24, 4, 1},   {16, 8, 4, 1},
    {14, -48, 4, 1},  {14, -46, 0, 1}, {14, -48, 4, 0},  {8, -48, 4, 1},   {4, -44, 4, 1},
    {-4, -44, 4, 1},  {-8, -48, 4, 1}, {-14, -48, 4, 1}, {-14, -46, 0, 1}, {-14, -48, 4, 0},
    {-16, 8, 4, 1},   {-14, 24, 4, 1}, {-12, 32, 4, 1},  {-8, 40, 4, 1},   {0, 48, 4, 1},
    {0, 44, 0, 1},    {8, 38, 0, 1},   {12, 30, 0, 1},   {14, 24, 0, 1},   {16, 8, 0, 1},
    {14, -46, 0, 1},  {8, -46, 0, 1},  {4, -44, 0, 1},   {-4, -44, 0, 1},  {-8, -46, 0, 1},
    {-14, -46, 0, 1}, {-16, 8, 0, 1},  {-14, 24, 0, 1},  {-12, 30, 0, 1},  {-8, 38, 0, 1},
    {0, 44, 0, 1},    {14, 6, 4, 0},   {12, -36, 4, 1},  {-12, -36, 4, 1}, {-14, 6, 4, 1},
    {-13, 9, 4, 1},   {-12, 11, 4, 1}, {-11, 12, 4, 1},  {-10, 13, 4, 1},  {-6, 14, 4, 1},
    {6, 14, 4, 1},    {10, 13, 4, 1},  {11, 12, 4, 1},   {12, 11, 4, 1},   {13, 9, 4, 1},
    {14, 6, 4, 1},    {12, 7, 7, 1},   {8, 8, 8, 1},     {-8, 8, 8, 1},    {-12, 7, 7, 1},
    {-14, 6, 4, 1},   {-2, -49, 0, 0}, {-2, -50, 6, 1},  {2, -50, 6, 1},   {3, -46, 6, 1},
    {-3, -46, 6, 1},  {-2, -50, 6, 1}, {2, -50, 6, 0},   {2, -49, 0, 1},   {-2, -49, 0, 1},
    {-3, -46, 0, 1},  {3, -46, 0, 1},  {2, -49, 0, 1},   {3, -46, 6, 0},   {3, -46, 0, 1},
    {-3, -46, 6, 0},  {-3, -46, 0, 1}, {0, 0, 0, 0},     {0, 0, 0, 1},
};
static_assert(std::size(kBoatModel) == 74);

// The AIS families' icons seen from behind: plain, stale, in alarm.
const ICON* const kBirdsEye[8][3] = {
    {&dredge_boat_birds_eye, &dredge_boat_birds_eye_grey, &dredge_boat_birds_eye_red},
    {&cargo_boat_birds_eye, &cargo_boat_birds_eye_grey, &cargo_boat_birds_eye_red},
    {&passenger_boat_birds_eye, &passenger_boat_birds_eye_grey, &passenger_boat_birds_eye_red},
    {&tug_boat_birds_eye, &tug_boat_birds_eye_grey, &tug_boat_birds_eye_red},
    {&law_boat_birds_eye, &law_boat_birds_eye_grey, &law_boat_birds_eye_red},
    {&tow_boat_birds_eye, &tow_boat_birds_eye_grey, &tow_boat_birds_eye_red},
    {&sail_boat_birds_eye, &sail_boat_birds_eye_grey, &sail_boat_birds_eye_red},
    {&unknown_boat_birds_eye, &unknown_boat_birds_eye_grey, &unknown_boat_birds_eye_red},
};

const BYTE* bytes(const char* s) {
    return reinterpret_cast<const BYTE*>(s);
}

} // namespace

namespace navoverlay {

// A text centred over an icon whose lower-left corner is at `corner`.
void persp_label(NAV_VIEW_INFO* pNVI, const ICON* icon, const POINT& corner, S32 pointY,
                 COLOR colour, const char* text) {
    const S32 w = static_cast<S32>(G_ICON_u32GetWidth(icon));
    const S32 h = static_cast<S32>(G_ICON_u32GetHeight(icon));
    const S32 t = static_cast<S32>(G_STRING_u32GetWidth(std_11x14_font_def_ptr, bytes(text)));
    POINT at{corner.x + (w - 1) / 2 - t / 2 + 1, pointY + h + 1};
    G_STRING_vPut(pNVI->pBitmap, colour, &at, std_11x14_font_def_ptr, bytes(text));
}

PerspView persp_view(NAV_VIEW_INFO* pNVI) {
    return PerspView{pNVI, pNVI->nEyeOffsetMM, pNVI->nPixelsPerMMM};
}

HIGHWAY_TESTS PerspView::test(const POINT& p) const {
    return T_CHART_sPerspectiveTests(nvi, &p, eye);
}

POINT PerspView::project(POINT p, S32 altitude) const {
    return T_CHART_ptPerspectiveProject(nvi, p, altitude, eye, ppm);
}

bool PerspView::clip(POINT* a, POINT* b) const {
    return T_CHART_bPerspectiveClip(nvi, a, b, eye) != FALSE;
}

PerspScope::PerspScope(NAV_VIEW_INFO* pNVI, S32 eye, S32 ppm)
    : view{pNVI, eye, ppm}, pushed_(pNVI->bPremierRender != FALSE) {
    if (!pushed_) return;
    NAV_VIEW_INFO* top = T_CHART_3D_pPush3DView();
    *top = *pNVI;
    top->nEyeOffsetMM = eye;
    T_CHART_3D_vUpdate3DView(top);
    view.nvi = top;
}

PerspScope::~PerspScope() {
    if (pushed_) T_CHART_3D_pPop3DView();
}

bool persp_may_cross(const HIGHWAY_TESTS& a, const HIGHWAY_TESTS& b) {
    if ((!a.bRight && !b.bRight) || (!a.bLeft && !b.bLeft) || (!a.bBack && !b.bBack)) return false;
    return !(a.bRight && b.bRight && a.bLeft && b.bLeft && !a.bHorizon && !b.bHorizon);
}

void PerspLine::first(const POINT& p, S32 altitude) {
    prev = p;
    prevAlt = altitude;
    prevTests = view.test(p);
    if (prevTests.visible()) {
        const POINT s = view.project(p, altitude);
        gr_SetAbsPenPos(&view.nvi->GrContext, s.x, s.y);
    }
}

void PerspLine::next(const POINT& p, S32 altitude, bool bDraw) {
    GR_CONTEXT* gc = &view.nvi->GrContext;
    const HIGHWAY_TESTS t = view.test(p);
    const bool a = prevTests.visible(), b = t.visible();
    if (a && b) {
        const POINT s = view.project(p, altitude);
        bDraw ? gr_DrawAbsLine(gc, s.x, s.y) : gr_SetAbsPenPos(gc, s.x, s.y);
    } else if (a || b || persp_may_cross(prevTests, t)) {
        POINT q0 = prev, q1 = p;
        if (view.clip(&q0, &q1)) {
            const POINT s0 = view.project(q0, prevAlt), s1 = view.project(q1, altitude);
            gr_SetAbsPenPos(gc, s0.x, s0.y);
            bDraw ? gr_DrawAbsLine(gc, s1.x, s1.y) : gr_SetAbsPenPos(gc, s1.x, s1.y);
        } else if (b) {
            const POINT s = view.project(p, altitude);
            gr_SetAbsPenPos(gc, s.x, s.y);
        }
    }
    prev = p;
    prevAlt = altitude;
    prevTests = t;
}

bool persp_icon(NAV_VIEW_INFO* pNVI, const POINT& mm, const ICON* icon, POINT* pCorner,
                POINT* pProjected, bool bDraw) {
    const PerspView v = persp_view(pNVI);
    const POINT r = rel(mm, pNVI);
    if (!v.test(r).visible()) return false;
    const POINT s = v.project(r);
    const POINT corner{s.x - (static_cast<S32>(G_ICON_u32GetWidth(icon)) - 1) / 2, s.y};
    if (bDraw) G_ICON_vPut(pNVI->pBitmap, icon, &corner);
    if (pCorner) *pCorner = corner;
    if (pProjected) *pProjected = s;
    return true;
}

} // namespace navoverlay

void T_NAV_vRenderPerspectivePolyLineMM(POINT* pptBuffer, S32 nPointCount, NAV_VIEW_INFO* pNVI) {
    if (!pptBuffer || !pNVI || nPointCount < 2) return;
    PerspLine line{persp_view(pNVI)};
    line.first(pptBuffer[0]);
    gr_SetDrawingTool(&pNVI->GrContext, BRUSH);
    gr_SetPixelSize(&pNVI->GrContext, 2);
    for (S32 i = 1; i < nPointCount; ++i)
        line.next(pptBuffer[i]);
}

void T_NAV_vRenderPerspectiveTrack(TRACK* pTrack, NAV_VIEW_INFO* pNVI, BOOLEAN bCurrentTrack,
                                   U32 u32Style, U32 u32Color) {
    if (!pTrack || !pNVI) return;
    BOOLEAN shown = TRUE;
    if (bCurrentTrack && db_read_valid_bool(FCID("SCTV"), &shown) && !shown) return;
    const U32 palette = db_stored_u32(FCID("SPAL"), 0);
    u32Color = track_colour(u32Color, palette);
    GR_CONTEXT* gc = &pNVI->GrContext;
    const PerspView v = persp_view(pNVI);
    U16 it = 0, depth = 0;
    POINT pt{};
    TRACKPOINT_TYPE type;
    if (u32Style == kTrackStyleBreadcrumbs) {
        gr_SetColor(gc, static_cast<S32>(u32Color));
        POINT last{-1000, -1000};
        while ((type = U_NAV_eScanTrack(pTrack, &it, &pt, &depth)) != TRACKPOINT_INVALID) {
            const POINT r = rel(pt, pNVI);
            if (!v.test(r).visible()) continue;
            const POINT s = v.project(r);
            if (std::abs(s.x - last.x) <= 3 && std::abs(s.y - last.y) <= 3) continue;
            last = s;
            if (type != TRACKPOINT_NORMAL) continue;
            gr_SetAbsPenPos(gc, s.x - 1, s.y - 1);
            gr_PrintBitmapWithType(
                gc, bCurrentTrack ? NAV_CURRENT_TRACKPOINT_BITMAP : NAV_SAVED_TRACKPOINT_BITMAP, 0);
        }
        return;
    }
    if (pTrack->sHeader.u16Count < (bCurrentTrack ? 1 : 2)) return;
    pen(pNVI, static_cast<S32>(u32Color), STD_PEN, 1);
    if (u32Style == kTrackStyleDashed) {
        gr_SetPatternType(gc, NAV_SHORT_DASH_PATTERN);
        gr_SetPatternIndex(gc, 0);
        gr_ResetPattern(gc);
        gr_SetPatternStatus(gc, TRUE);
    } else if (u32Style == kTrackStyleWide || u32Style == kTrackStyleDepth) {
        gr_SetDrawingTool(gc, BRUSH);
        gr_SetPixelSize(gc, 2);
    }
    const float sntn = db_stored_f32(FCID("SNTN"), 0);
    PerspLine line{v};
    bool first = true, prevNormal = false;
    while ((type = U_NAV_eScanTrack(pTrack, &it, &pt, &depth)) != TRACKPOINT_INVALID) {
        if (u32Style == kTrackStyleDepth) {
            gCOLOR_pcolColorTable[kDepthTableEntry] = depth_colour(depth, sntn, palette);
            gr_SetColor(gc, kDepthPalette);
        }
        const POINT r = rel(pt, pNVI);
        const bool normal = type == TRACKPOINT_NORMAL;
        first ? line.first(r) : line.next(r, 0, normal && prevNormal);
        first = false;
        prevNormal = normal;
    }
    // The current track runs on to the boat.
    if (bCurrentTrack && !first) line.next(rel(pNVI->ptBoatMM, pNVI), 0, prevNormal);
    pen_reset(pNVI);
}

void T_NAV_vRenderPerspectiveLorpathIcon(NAV_VIEW_INFO* pNVI, POINT pt, const ICON* pIcon) {
    if (pNVI && pIcon) persp_icon(pNVI, pt, pIcon, nullptr, nullptr);
}

void T_NAV_vRenderPerspectiveLorpath(NAV_VIEW_INFO* pNVI, LORPATH* pLorpath, int nFirst, int nLast,
                                     U32 u32Color, U32 u32Style, BOOLEAN bStartIcon,
                                     BOOLEAN bEndIcon) {
    if (!pNVI || !pLorpath) return;
    const S32 count = static_cast<S32>(pLorpath->tHeader.nCount);
    if (count == 0 || pLorpath->tHeader.u32DateTime == 0) return;
    pen_rgb(pNVI, COLOR_vGetQuillonColorDef(u32Color), STD_PEN, 1);
    gr_SetPatternStatus(&pNVI->GrContext, FALSE);
    if (u32Style == kLorpathWide) {
        gr_SetDrawingTool(&pNVI->GrContext, BRUSH);
        gr_SetPixelSize(&pNVI->GrContext, 2);
    }
    nFirst = std::max(nFirst, 0);
    nLast = std::min(nLast, count - 1);
    PerspLine line{persp_view(pNVI)};
    for (int i = nFirst; i <= nLast; ++i)
        i == nFirst ? line.first(rel(pLorpath->aTrackPoints[i], pNVI))
                    : line.next(rel(pLorpath->aTrackPoints[i], pNVI));
    const bool dark = db_stored_u32(FCID("SPAL"), 0) == 1;
    if (bStartIcon)
        T_NAV_vRenderPerspectiveLorpathIcon(pNVI, pLorpath->aTrackPoints[0],
                                            dark ? &Wpt_pin_start_icon : &Wpt_pin_start_wht_icon);
    if (bEndIcon)
        T_NAV_vRenderPerspectiveLorpathIcon(pNVI, pLorpath->aTrackPoints[count - 1],
                                            dark ? &Wpt_pin_end_icon : &Wpt_pin_end_wht_icon);
    pen_reset(pNVI);
}

void T_NAV_vRenderPerspectiveBoat(NAV_VIEW_INFO* pNVI) {
    if (!pNVI) return;
    POINT p = rel(pNVI->ptBoatMM, pNVI);
    const bool in3D = pNVI->bPremierRender != FALSE;
    if (in3D ? !T_CHART_3D_bIn3DView(&p, 0, pNVI)
             : !U_NAV_bDistanceLessThanOrEqual(p.x, p.y, 4 * pNVI->nEyeOffsetMM))
        return;
    // Drawn as at the reference scale, so the boat keeps its size on screen.
    const S32 shift = pNVI->nChartScale - kReferenceScale;
    if (shift > 0) {
        p.x >>= shift;
        p.y >>= shift;
    } else if (shift < 0) {
        p.x = static_cast<S32>(static_cast<S64>(p.x) * (S64{1} << -shift));
        p.y = static_cast<S32>(static_cast<S64>(p.y) * (S64{1} << -shift));
    }
    const PerspScope scope(pNVI, T_CHART_nCalculateHighwayEyeOffsetMM(kReferenceScale),
                           T_CHART_nCalculateHighwayPixelsPerMMM(kReferenceScale));
    const PerspView& v = scope.view;
    const S32 h = static_cast<S32>(std::lround(pNVI->fBoatHeading));
    const S64 S = S64{U_NAV_nIntSin(h)} * 8, C = S64{U_NAV_nIntCos(h)} * 8;
    GR_CONTEXT* gc = &v.nvi->GrContext;
    if (in3D) {
        // Over the terrain the model takes the frame's custom colour.
        T_CHART_vSetPremierHighwayViewCustomColor(3);
        gr_SetDrawingTool(gc, BRUSH);
        gr_SetPixelSize(gc, 1);
        gr_SetColor(gc, kCustomPalette);
    } else {
        gr_SetColor(gc, 22);
    }
    PerspLine line{v};
    bool first = true;
    for (const COORDINATES_3D& m : kBoatModel) {
        const POINT q{p.x + static_cast<S32>((C * m.x + S * m.y + 32768) >> 16),
                      p.y + static_cast<S32>((C * m.y - S * m.x + 32768) >> 16)};
        const S32 altitude = m.z * 8;
        if (first || m.bDrawLine == 0)
            line.first(q, altitude);
        else
            line.next(q, altitude);
        first = false;
    }
    if (in3D) gr_SetDrawingTool(gc, STD_PEN);
}

void T_NAV_vRenderPerspectiveAis(ais_DeviceInfo* pAisInfo, NAV_VIEW_INFO* pNVI) {
    if (!pAisInfo || !pNVI || !pNVI->pBitmap) return;
    const aisTargetINFO& info = pAisInfo->aisInfo;
    POSITION pos{};
    pos.lat = info.Latitude;
    pos.lon = info.Longitude;
    POINT mm{};
    if (nv_DegrToMeter(&pos, &mm) != 0x80000000) return;
    // The pool stamps its targets with the unit's clock: a target is stale
    // by that clock, not by the GPS time, which may jump or be missing.
    S32 state = 0;
    if (pAisInfo->bAisAlarmActive)
        state = 2;
    else if (H_TICK_u32ElapsedTime(static_cast<U32>(pAisInfo->ReceiveLastTime),
                                   ais_clock_seconds()) >= kStaleSeconds)
        state = 1;
    const ICON* icon = kBirdsEye[ais_family(info.ShipType)][state];
    POINT corner{}, at{};
    if (!persp_icon(pNVI, mm, icon, &corner, &at)) return;
    char mmsi[16];
    snprintf(mmsi, sizeof mmsi, "%ld", static_cast<long>(info.MMSI));
    persp_label(pNVI, icon, corner, at.y, table(101), mmsi);
}

namespace {

constexpr S32 kRingColour = 23;
constexpr S32 kSkippedColour = 7;
constexpr U32 kNoWaypoint = 0xFFFF;

// The waypoint an item names, when it exists and is in use.
const WAYPOINT* named_waypoint(FOURCHARID key) {
    U32 id = kNoWaypoint;
    if (!db_read_stored_u32(key, &id) || id == kNoWaypoint) return nullptr;
    const WAYPOINT* w = T_NAV_pGetWaypoint(static_cast<U16>(id));
    return w && WP_KIND(w) != 0 ? w : nullptr;
}

// r x sin (16.16) >> 16 within 32-bit products: a radius of 2^15 or more
// gives up its low bits first.
S32 ring_offset(S64 r, S32 trig) {
    if (r < 32768) return static_cast<S32>((r * trig) >> 16);
    const S32 l = U_NAV_nIntLog2(static_cast<S32>(std::min<S64>(r, 0x7FFFFFFF)));
    return static_cast<S32>(((r >> (l - 14)) * trig) >> (30 - l));
}

POINT ring_point(const POINT& c, S64 r, S32 degrees) {
    const S32 a = ((degrees % 360) + 360) % 360;
    return POINT{c.x + ring_offset(r, U_NAV_nIntSin(a)), c.y + ring_offset(r, U_NAV_nIntCos(a))};
}

// A ring walked in 5-degree steps; where it enters or leaves the view the
// degrees just before the step are tried one by one, so that the ring
// reaches within a degree of the view's edge.
void target_ring(const PerspView& v, const POINT& c, S64 r) {
    GR_CONTEXT* gc = &v.nvi->GrContext;
    const auto shows = [&](S32 a, POINT* s) {
        const POINT p = ring_point(c, r, a);
        if (!v.test(p).visible()) return false;
        *s = v.project(p);
        return true;
    };
    bool prev = false;
    for (S32 a = 0; a <= 360; a += 5) {
        POINT s{};
        const bool here = shows(a, &s);
        if (here != prev) {
            bool pen = prev;
            for (S32 d = 4; d >= 1; --d) {
                POINT q{};
                if (!shows(a == 0 ? 360 - d : a - d, &q)) continue;
                pen ? gr_DrawAbsLine(gc, q.x, q.y) : gr_SetAbsPenPos(gc, q.x, q.y);
                pen = true;
            }
            if (here) pen ? gr_DrawAbsLine(gc, s.x, s.y) : gr_SetAbsPenPos(gc, s.x, s.y);
        } else if (here) {
            gr_DrawAbsLine(gc, s.x, s.y);
        }
        prev = here;
    }
}

} // namespace

void T_NAV_vRenderPerspectiveWaypointTarget(NAV_VIEW_INFO* pNVI) {
    if (!pNVI || !pNVI->pBitmap) return;
    const WAYPOINT* w = named_waypoint(FCID("ITWP"));
    if (!w) return;
    const SCALE_BAR_LENGTHS* row = T_NAV_pGetScaleBarLengths(pNVI->nChartScale - 2);
    if (!row) return;
    S64 u = metres_to_mm(pNVI, row->nMeters);
    if (pNVI->bPremierRender) u /= 2;
    POINT c = rel(w->pt, pNVI);
    S32 eye = pNVI->nEyeOffsetMM, ppm = pNVI->nPixelsPerMMM;
    if (ppm > 65535) {
        // Precision scaling: the picture stays, the products fit.
        const S32 k = U_NAV_nIntLog2(ppm) - 15;
        c = POINT{c.x * (1 << k), c.y * (1 << k)};
        eye <<= k;
        u <<= k;
        ppm >>= k;
    }
    const PerspScope scope(pNVI, eye, ppm);
    pen(scope.view.nvi, kRingColour, BRUSH, 2);
    for (S64 k = 1; k <= 3; ++k)
        target_ring(scope.view, c, k * u);
    pen_reset(scope.view.nvi);
}

void T_NAV_vRenderPerspectiveWaypointGrid(NAV_VIEW_INFO* pNVI) {
    if (!pNVI || !pNVI->pBitmap) return;
    const WAYPOINT* w = named_waypoint(FCID("IGWP"));
    F32 angle = 0;
    if (!w || !db_read_stored_f32(FCID("SNGA"), &angle)) return;
    const SCALE_BAR_LENGTHS* row = T_NAV_pGetScaleBarLengths(pNVI->nChartScale);
    if (!row) return;
    const S32 s = metres_to_mm(pNVI, row->nMeters);
    GP_ROTCONTEXT rot{};
    gr_ResetRotationContext(&rot);
    gr_SetRotationAngle(&rot, angle);
    const POINT c = rel(w->pt, pNVI);
    const auto place = [&](POINT p) {
        POINT r{};
        U_NAV_vRotatePoint(&rot, &p, &r);
        return POINT{r.x + c.x, r.y + c.y};
    };
    pen(pNVI, kRingColour, BRUSH, 2);
    const PerspView v = persp_view(pNVI);
    for (S32 k = 3; k >= -3; --k) {
        const POINT ends[2][2] = {{place({-3 * s, k * s}), place({3 * s, k * s})},
                                  {place({k * s, -3 * s}), place({k * s, 3 * s})}};
        for (const auto& e : ends) {
            POINT a = e[0], b = e[1];
            if (!v.clip(&a, &b)) continue;
            line(pNVI, v.project(a), v.project(b));
        }
    }
    pen_reset(pNVI);
}

void T_NAV_vRenderPerspectiveSkipedLeg(ROUTE* pRoute, NAV_VIEW_INFO* pNVI, BOOLEAN) {
    using navengine::s_CurrentRoute;
    if (!pRoute || !pNVI) return;
    const U32 n = std::min<U32>(pRoute->u32Word & RT_COUNT_MASK, NAV_MAX_ROUTE_POINTS);
    const U32 travelled =
        std::min<U32>(s_CurrentRoute.u32Word & RT_COUNT_MASK, NAV_MAX_ROUTE_POINTS);
    if (n == 0) return;
    bool skipped[NAV_MAX_ROUTE_POINTS] = {};
    POINT pts[NAV_MAX_ROUTE_POINTS] = {};
    bool known[NAV_MAX_ROUTE_POINTS] = {};
    for (U32 i = 0; i < n; ++i) {
        const U16 id = pRoute->anWaypoint[i];
        skipped[i] = std::find(s_CurrentRoute.anWaypoint, s_CurrentRoute.anWaypoint + travelled,
                               id) == s_CurrentRoute.anWaypoint + travelled;
        if (const WAYPOINT* w = T_NAV_pGetWaypoint(id)) {
            pts[i] = rel(w->pt, pNVI);
            known[i] = true;
        }
    }
    pen(pNVI, kSkippedColour, BRUSH, 2);
    const WAYPOINT* origin =
        travelled > 0 ? T_NAV_pGetWaypoint(s_CurrentRoute.anWaypoint[0]) : nullptr;
    if (skipped[0] && origin && known[0]) {
        POINT leg[2] = {rel(origin->pt, pNVI), pts[0]};
        T_NAV_vRenderPerspectivePolyLineMM(leg, 2, pNVI);
    }
    for (U32 i = 1; i < n; ++i) {
        if (!(skipped[i] || skipped[i - 1]) || !known[i] || !known[i - 1]) continue;
        POINT leg[2] = {pts[i - 1], pts[i]};
        T_NAV_vRenderPerspectivePolyLineMM(leg, 2, pNVI);
    }
    gr_SetDrawingTool(&pNVI->GrContext, STD_PEN);
    gr_SetPixelSize(&pNVI->GrContext, 1);
}
