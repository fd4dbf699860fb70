// Navigation items over a perspective picture: polylines of routes and
// tracks, recorded paths and their end icons, the boat as a wire model,
// AIS targets seen from behind with their MMSI, and icons at map points.
// Every point is classified against the visible ground, and a segment with
// an end out of view is clipped to it before it is projected.
#include "chart/t_chart_highway.h"
#include "chart/t_chart_view.h"
#include "chart/t_nav_render.h"
#include "chart/t_nav_render_internal.h"
#include "core/h_database.h"
#include "core/l_clock.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "nav/nv_navig.h"
#include "nav/t_nav.h"
#include "nmea/ais/t_nmea_ais_internal.h"
#include "ui/u_fonts.h"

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
    return T_CHART_sHighwayTests(&p, &nvi->RotContext, eye);
}

POINT PerspView::project(POINT p, S32 altitude) const {
    U_NAV_vConvertMMToHighwayViewPixel(&p, altitude, &nvi->RotContext, &nvi->CenterOffset, ppm,
                                       eye);
    return p;
}

bool PerspView::clip(POINT* a, POINT* b) const {
    return U_NAV_bClipLineToHighwayView(a, b, &nvi->RotContext, eye) != FALSE;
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
                POINT* pProjected) {
    const PerspView v = persp_view(pNVI);
    const POINT r = rel(mm, pNVI);
    if (!v.test(r).visible()) return false;
    const POINT s = v.project(r);
    const POINT corner{s.x - (static_cast<S32>(G_ICON_u32GetWidth(icon)) - 1) / 2, s.y};
    G_ICON_vPut(pNVI->pBitmap, icon, &corner);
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
            gr_PrintBitmapWithType(gc, bCurrentTrack ? 4 : 5, 0);
        }
        return;
    }
    if (pTrack->sHeader.u16Count < (bCurrentTrack ? 1 : 2)) return;
    pen(pNVI, static_cast<S32>(u32Color), STD_PEN, 1);
    if (u32Style == kTrackStyleDashed) {
        gr_SetPatternType(gc, 0x31);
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
    if (!U_NAV_bDistanceLessThanOrEqual(p.x, p.y, 4 * pNVI->nEyeOffsetMM)) return;
    // Drawn as at the reference scale, so the boat keeps its size on screen.
    const S32 shift = pNVI->nChartScale - kReferenceScale;
    if (shift > 0) {
        p.x >>= shift;
        p.y >>= shift;
    } else if (shift < 0) {
        p.x = static_cast<S32>(static_cast<S64>(p.x) * (S64{1} << -shift));
        p.y = static_cast<S32>(static_cast<S64>(p.y) * (S64{1} << -shift));
    }
    const PerspView v{pNVI, T_CHART_nCalculateHighwayEyeOffsetMM(kReferenceScale),
                      T_CHART_nCalculateHighwayPixelsPerMMM(kReferenceScale)};
    const S32 h = static_cast<S32>(std::lround(pNVI->fBoatHeading));
    const S64 S = S64{U_NAV_nIntSin(h)} * 8, C = S64{U_NAV_nIntCos(h)} * 8;
    gr_SetColor(&pNVI->GrContext, 22);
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
