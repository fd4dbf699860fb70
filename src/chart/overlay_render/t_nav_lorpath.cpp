// Recorded autopilot paths over a chart pane or the radar picture: the
// stored paths with their start and end icons and names, the preview of a
// path being moved or copied with its direction arrow, the path the
// autopilot navigates with its approach, the contour-following leg, the
// path being recorded with its line to the boat, and the cursor path.
#include "chart/overlay_render/t_nav_render.h"
#include "chart/overlay_render/t_nav_render_draw.h"
#include "chart/pool/u_chart_generic.h"
#include "core/runtime/h_database.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "lang/nav.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_alarm.h"
#include "nav/engine/t_nav_contour.h"
#include "nav/engine/t_nav_state.h"
#include "nav/engine/t_nav_items.h"
#include "navstore/store/t_nav_store.h"
#include "ui/client/u_fonts.h"
#include "chart/client/chart_client.h"
#include "nav/note/t_nav_note.h"

#include <algorithm>
#include <cstring>

using namespace navoverlay;

namespace {

// The direction arrows of a move or copy, every 5 degrees from -180
// through 0 (pointing up) to 180.
const ICON* const kOffsetArrows[73] = {
    &LorpathOffsetArrow_180, &LorpathOffsetArrow_185, &LorpathOffsetArrow_190,
    &LorpathOffsetArrow_195, &LorpathOffsetArrow_200, &LorpathOffsetArrow_205,
    &LorpathOffsetArrow_210, &LorpathOffsetArrow_215, &LorpathOffsetArrow_220,
    &LorpathOffsetArrow_225, &LorpathOffsetArrow_230, &LorpathOffsetArrow_235,
    &LorpathOffsetArrow_240, &LorpathOffsetArrow_245, &LorpathOffsetArrow_250,
    &LorpathOffsetArrow_255, &LorpathOffsetArrow_260, &LorpathOffsetArrow_265,
    &LorpathOffsetArrow_270, &LorpathOffsetArrow_275, &LorpathOffsetArrow_280,
    &LorpathOffsetArrow_285, &LorpathOffsetArrow_290, &LorpathOffsetArrow_295,
    &LorpathOffsetArrow_300, &LorpathOffsetArrow_305, &LorpathOffsetArrow_310,
    &LorpathOffsetArrow_315, &LorpathOffsetArrow_320, &LorpathOffsetArrow_325,
    &LorpathOffsetArrow_330, &LorpathOffsetArrow_335, &LorpathOffsetArrow_340,
    &LorpathOffsetArrow_345, &LorpathOffsetArrow_350, &LorpathOffsetArrow_355,
    &LorpathOffsetArrow_360, &LorpathOffsetArrow_5,   &LorpathOffsetArrow_10,
    &LorpathOffsetArrow_15,  &LorpathOffsetArrow_20,  &LorpathOffsetArrow_25,
    &LorpathOffsetArrow_30,  &LorpathOffsetArrow_35,  &LorpathOffsetArrow_40,
    &LorpathOffsetArrow_45,  &LorpathOffsetArrow_50,  &LorpathOffsetArrow_55,
    &LorpathOffsetArrow_60,  &LorpathOffsetArrow_65,  &LorpathOffsetArrow_70,
    &LorpathOffsetArrow_75,  &LorpathOffsetArrow_80,  &LorpathOffsetArrow_85,
    &LorpathOffsetArrow_90,  &LorpathOffsetArrow_95,  &LorpathOffsetArrow_100,
    &LorpathOffsetArrow_105, &LorpathOffsetArrow_110, &LorpathOffsetArrow_115,
    &LorpathOffsetArrow_120, &LorpathOffsetArrow_125, &LorpathOffsetArrow_130,
    &LorpathOffsetArrow_135, &LorpathOffsetArrow_140, &LorpathOffsetArrow_145,
    &LorpathOffsetArrow_150, &LorpathOffsetArrow_155, &LorpathOffsetArrow_160,
    &LorpathOffsetArrow_165, &LorpathOffsetArrow_170, &LorpathOffsetArrow_175,
    &LorpathOffsetArrow_180,
};
constexpr U32 kNavLineColour = 19;

// The open polyline through map points, drawn relative to the centre.
void polyline(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar, const POINT* pts, U32 n) {
    static POINT buffer[NAV_MAX_LORPATH_POINTS + 1];
    n = std::min<U32>(n, NAV_MAX_LORPATH_POINTS + 1);
    if (n < 2) return;
    for (U32 i = 0; i < n; ++i)
        buffer[i] = rel(pts[i], pNVI);
    T_NAV_vRenderPolyLineMM(buffer, static_cast<S32>(n), pNVI, bRadar);
}

void segment(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar, const POINT& a, const POINT& b) {
    const POINT pts[2] = {a, b};
    polyline(pNVI, bRadar, pts, 2);
}

// An icon centred on the map point p, when p lies inside the projection
// square; the icon's lower-left corner into *corner.
bool T_NAV_vRenderLorpathIcon(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar, const ICON* icon, const POINT& p,
                              POINT* corner) {
    POINT at = rel(p, pNVI);
    if (!inside_open(at, proj_limit(pNVI, bRadar))) return false;
    project(&at, pNVI, bRadar);
    *corner = icon_corner(icon, at);
    G_ICON_vPut(pNVI->pBitmap, icon, corner);
    return true;
}

// The navigated path with a sane point count and joining point, or null.
LORPATH* navigated(const navengine::NavLorpathState& s, U32* count) {
    if (!s.pLorpath) return nullptr;
    *count = std::min<U32>(s.pLorpath->tHeader.nCount, NAV_MAX_LORPATH_POINTS);
    return *count > 0 ? s.pLorpath : nullptr;
}

} // namespace

namespace navoverlay {

U32 offset_arrow_index(F32 fDirection) {
    // Whole degrees towards zero; past either end the end arrow.
    if (!(fDirection > -180.0f)) return 0;
    if (fDirection > 180.0f) return 72;
    const S32 d = static_cast<S32>(fDirection);
    return static_cast<U32>(36 + d / 5);
}

} // namespace navoverlay

void T_NAV_vRenderLorpath(LORPATH* pLorpath, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar,
                          BOOLEAN bShowStart, BOOLEAN bShowEnd, BOOLEAN bUseMoveCopyStyle) {
    static POINT ptLorpathPoint[NAV_MAX_LORPATH_POINTS];
    if (!pLorpath || !pNVI || !pNVI->pBitmap) return;
    const U32 n = std::min<U32>(pLorpath->tHeader.nCount, NAV_MAX_LORPATH_POINTS);
    if (n == 0) return;
    const S32 V = vis_limit(pNVI, bRadar);
    const POINT lo = rel(pLorpath->tHeader.ptLowerLeft, pNVI);
    const POINT hi = rel(pLorpath->tHeader.ptUpperRight, pNVI);
    if (lo.x > V || lo.y > V || hi.x < -V || hi.y < -V) {
        pLorpath->tHeader.u32DisplayedOnChart = 0;
        return;
    }
    pLorpath->tHeader.u32DisplayedOnChart = 1;
    for (U32 i = 0; i < n; ++i)
        ptLorpathPoint[i] = rel(pLorpath->aTrackPoints[i], pNVI);
    if (U_CHART_GENERIC_bIsPOSMode()) return;
    pen_rgb(pNVI, COLOR_vGetQuillonColorDef(pLorpath->tHeader.u32Color), STD_PEN, 1);
    const LORPATH* preview = T_NAV_pGetMoveCopyLorpath();
    if (bUseMoveCopyStyle && preview && preview->tHeader.nCount != 0) {
        gr_SetPatternType(&pNVI->GrContext, NAV_SHORT_DASH_PATTERN);
        gr_SetPatternIndex(&pNVI->GrContext, 0);
        gr_ResetPattern(&pNVI->GrContext);
        gr_SetPatternStatus(&pNVI->GrContext, TRUE);
    } else if (pLorpath->tHeader.u32Style == 1) {
        gr_SetDrawingTool(&pNVI->GrContext, BRUSH);
        gr_SetPixelSize(&pNVI->GrContext, 2);
    }
    T_NAV_vRenderPolyLineMM(ptLorpathPoint, static_cast<S32>(n), pNVI, bRadar);
    pen_reset(pNVI);
    POINT corner{};
    if (bShowStart && T_NAV_vRenderLorpathIcon(pNVI, bRadar, &lorpathStart_icon,
                                               pLorpath->aTrackPoints[0], &corner)) {
        char name[13];
        std::memcpy(name, pLorpath->tHeader.sName, 12);
        name[12] = '\0';
        POINT at{corner.x + 1 + static_cast<S32>(G_ICON_u32GetWidth(&lorpathStart_icon)),
                 corner.y + static_cast<S32>(G_ICON_u32GetHeight(&lorpathStart_icon)) / 2 - 7};
        G_STRING_vPut(pNVI->pBitmap, table(bRadar ? 35 : 101), &at, std_11x14_font_def_ptr,
                      reinterpret_cast<const BYTE*>(name));
    }
    if (bShowEnd)
        T_NAV_vRenderLorpathIcon(pNVI, bRadar, &lorpathEnd_icon, pLorpath->aTrackPoints[n - 1],
                                 &corner);
}

void T_NAV_vRenderMoveCopyLorpathOffsetArrow(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
    if (!pNVI || !pNVI->pBitmap) return;
    F32 direction = 0;
    if (!db_read_stored_f32(FCID("IPID"), &direction)) direction = 0;
    const ICON* arrow = kOffsetArrows[offset_arrow_index(direction)];
    POINT centre{0, 0};
    project(&centre, pNVI, bRadar);
    put_icon_centred(pNVI->pBitmap, arrow, centre);
}

void T_NAV_vRenderRouteToLorpath(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
    if (!pNVI || !pNVI->pBitmap) return;
    const navengine::NavLorpathState s = navengine::nav_lorpath_state();
    U32 n = 0;
    LORPATH* path = navigated(s, &n);
    if (!path || U_CHART_GENERIC_bIsPOSMode()) return;
    T_NAV_vRenderLorpath(path, pNVI, bRadar, TRUE, TRUE, FALSE);
    // A joining point past the path's end (the record is the autopilot's)
    // leaves out the approach and the part still to travel.
    if (s.u32ClosestTP < n) {
        pen_rgb(pNVI, COLOR_vGetQuillonColorDef(kNavLineColour), BRUSH, 2);
        const POINT* pts = path->aTrackPoints;
        if (const WAYPOINT* w = T_NAV_pGetWaypoint(s.u16wpt))
            segment(pNVI, bRadar, w->pt, pts[s.u32ClosestTP]);
        if (s.bToStart)
            polyline(pNVI, bRadar, pts, s.u32ClosestTP + 1);
        else
            polyline(pNVI, bRadar, pts + s.u32ClosestTP, n - s.u32ClosestTP);
        pen_reset(pNVI);
    }
    POINT corner{};
    T_NAV_vRenderLorpathIcon(pNVI, bRadar, &lorpathStart_icon, path->aTrackPoints[0], &corner);
    T_NAV_vRenderLorpathIcon(pNVI, bRadar, &lorpathEnd_icon, path->aTrackPoints[n - 1], &corner);
}

void T_NAV_QUILLON_vRenderFTCLorpath(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
    if (!pNVI || !pNVI->pBitmap) return;
    const navengine::NavLorpathState s = navengine::nav_lorpath_state();
    U32 n = 0;
    LORPATH* path = navigated(s, &n);
    if (!path) return;
    if (s.bValidBoatPos && s.u32ClosestTP < n) {
        pen_rgb(pNVI, COLOR_vGetQuillonColorDef(kNavLineColour), BRUSH, 2);
        segment(pNVI, bRadar, s.ptBoatAtFTCSegStart, path->aTrackPoints[s.u32ClosestTP]);
        pen_reset(pNVI);
    }
    T_NAV_vRenderLorpath(path, pNVI, bRadar, FALSE, FALSE, FALSE);
}

void T_NAV_QUILLON_vRenderRecordingLorpath(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
    // The error box is raised when the fix goes, not on every frame: a box
    // raised by each frame would ask for the next frame, for ever.
    static bool s_bFixMissing = false;
    if (!pNVI || !pNVI->pBitmap) return;
    const navengine::NavLorpathState s = navengine::nav_lorpath_state();
    U32 n = 0;
    LORPATH* path = navigated(s, &n);
    if (!path) return;
    S32 lat = 0, lon = 0;
    if (db_read_valid_s32(FCID("ILAT"), &lat) && db_read_valid_s32(FCID("ILON"), &lon)) {
        s_bFixMissing = false;
        pen_rgb(pNVI, COLOR_vGetQuillonColorDef(path->tHeader.u32Color), BRUSH, 2);
        segment(pNVI, bRadar, path->aTrackPoints[n - 1], POINT{lon, lat});
        pen_reset(pNVI);
    } else if (!s_bFixMissing) {
        s_bFixMissing = true;
        T_NAV_vSetNavUIError(&lang::Fix_Required);
    }
    T_NAV_vRenderLorpath(path, pNVI, bRadar, TRUE, FALSE, FALSE);
}

void T_NAV_vRenderCurosrLorpath(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
    if (!pNVI || !pNVI->pBitmap) return;
    const U32 index = db_stored_u32(FCID("ICIT"), 0xFFFF);
    if (index == 0xFFFF) return;
    const LORPATH* path = T_NAV_pGetLorpath(static_cast<U16>(index));
    if (!path || path->tHeader.nCount == 0) return;
    POINT corner{};
    if (!T_NAV_vRenderLorpathIcon(pNVI, bRadar, &lorpathStart_icon, path->aTrackPoints[0], &corner))
        return;
    char name[13];
    std::memcpy(name, path->tHeader.sName, 12);
    name[12] = '\0';
    const auto* bytes = reinterpret_cast<const BYTE*>(name);
    POINT at{corner.x + 1 + static_cast<S32>(G_ICON_u32GetWidth(&lorpathStart_icon)),
             corner.y + static_cast<S32>(G_ICON_u32GetHeight(&lorpathStart_icon)) / 2 - 8};
    const U32 w = G_STRING_u32GetWidth(std_16x17_font_def_ptr, bytes);
    G_BOX_vDrawFilled(pNVI->pBitmap, table(100), &at, w + 1, 19);
    G_STRING_vPut(pNVI->pBitmap, table(bRadar ? 35 : 101), &at, std_16x17_font_def_ptr, bytes);
}
