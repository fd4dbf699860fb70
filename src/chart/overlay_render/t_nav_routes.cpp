// Routes and tracks over a chart pane or the radar picture: the clipped
// map-metre polyline they all go through, the travelled route with its
// passed, active and remaining legs, stored routes with their names, the
// current and saved tracks in their five styles, and the items of the
// chart pop-up window.
#include "chart/overlay_render/t_nav_render.h"
#include "chart/overlay_render/t_nav_render_draw.h"
#include "chart/pool/u_chart_generic.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "graphics/graphics.h"
#include "nav/engine/t_nav_state.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "ui/client/u_fonts.h"
#include "chart/client/chart_client.h"
#include "wpmanager/client/t_nav_edit_panel.h"

#include <cstring>

using namespace navoverlay;

namespace {

constexpr U32 kTrackStyleBreadcrumbs = 0;
constexpr U32 kTrackStyleDashed = 1;
constexpr U32 kTrackStyleWide = 3;
constexpr U32 kTrackStyleDepth = 4;
constexpr S32 kDepthPalette = 28;
constexpr U32 kDepthTableEntry = 176;

// The waypoint's position; FALSE when it does not exist.
bool waypoint_at(U16 id, POINT* p) {
    const WAYPOINT* w = T_NAV_pGetWaypoint(id);
    if (!w || !WP_IS_WAYPOINT_KIND(WP_KIND(w))) return false;
    *p = w->pt;
    return true;
}

U32 route_count(const ROUTE* r) {
    return std::min<U32>(r->u32Word & RT_COUNT_MASK, NAV_MAX_ROUTE_POINTS);
}

void clipped_line(NAV_VIEW_INFO* pNVI, POINT a, POINT b, BOOLEAN bRadar) {
    const S32 L = proj_limit(pNVI, bRadar);
    if (!clip_to_box(&a, &b, L)) return;
    project(&a, pNVI, bRadar);
    project(&b, pNVI, bRadar);
    line(pNVI, a, b);
}

} // namespace

namespace navoverlay {

COLOR depth_colour(U16 depth, float sntn, U32 palette) {
    const float d = depth;
    const float D = 100.0f * sntn;
    // Green only: bright at the surface, black at the end of the range.
    if (d <= D) {
        const U32 v = D > 0 ? 255u - static_cast<U32>(d * 255.0f / D) : 255u;
        return static_cast<COLOR>((v / 4) << 5);
    }
    return palette == 1 ? 0 : 0xFFE0;
}

} // namespace navoverlay

void T_NAV_vRenderPolyLineMM(POINT* pptBuffer, S32 nPointCount, NAV_VIEW_INFO* pNVI,
                             BOOLEAN bRadar) {
    if (!pptBuffer || nPointCount <= 0 || !pNVI) return;
    GR_CONTEXT* gc = &pNVI->GrContext;
    clip_polyline(pptBuffer, nPointCount, proj_limit(pNVI, bRadar),
                  [&](POINT from, POINT to, bool move) {
                      if (move) {
                          project(&from, pNVI, bRadar);
                          gr_SetAbsPenPos(gc, from.x, from.y);
                      }
                      project(&to, pNVI, bRadar);
                      gr_DrawAbsLine(gc, to.x, to.y);
                  });
}

void T_NAV_vRenderRoute(ROUTE* pRoute, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
    using namespace navengine;
    if (!pRoute || !pNVI || route_count(pRoute) == 0) return;
    const bool autopilot = db_flag(FCID("IPNE"));
    const U32 n = route_count(pRoute);
    POINT last{};
    const bool lastExists = waypoint_at(pRoute->anWaypoint[n - 1], &last);
    if (s_u16MOBWaypoint.load() == 0xFFFF && db_flag(FCID("CCNC"))) {
        if (!lastExists) return;
        pen(pNVI, 20, BRUSH, 1);
        clipped_line(pNVI, rel(pNVI->ptBoatMM, pNVI), rel(last, pNVI), bRadar);
        pen_reset(pNVI);
    } else {
        if (s_pCurrentRoute) {
            const U32 sn = route_count(s_pCurrentRoute);
            bool marked[NAV_MAX_ROUTE_POINTS] = {};
            for (U32 i = 0; i < sn; ++i) {
                marked[i] = true;
                for (U32 j = 0; j < n; ++j)
                    if (pRoute->anWaypoint[j] == s_pCurrentRoute->anWaypoint[i]) marked[i] = false;
            }
            pen(pNVI, 7, BRUSH, 2);
            POINT a{}, b{};
            for (U32 i = 0; i + 1 < sn; ++i)
                if ((marked[i] || marked[i + 1]) &&
                    waypoint_at(s_pCurrentRoute->anWaypoint[i], &a) &&
                    waypoint_at(s_pCurrentRoute->anWaypoint[i + 1], &b))
                    clipped_line(pNVI, rel(a, pNVI), rel(b, pNVI), bRadar);
            if ((sn == 0 || marked[0]) && sn > 0 && waypoint_at(pRoute->anWaypoint[0], &a) &&
                waypoint_at(s_pCurrentRoute->anWaypoint[0], &b))
                clipped_line(pNVI, rel(a, pNVI), rel(b, pNVI), bRadar);
        }
        const S32 used = std::clamp<S32>(s_nRoutePointUsed, 0, NAV_MAX_ROUTE_POINTS);
        POINT pts[NAV_MAX_ROUTE_POINTS];
        for (S32 i = 0; i < used; ++i)
            pts[i] = rel(s_ptRoutePoint[i], pNVI);
        const S32 target = std::clamp<S32>(s_nRoutePointTarget, 0, used);
        // The part already run is entries 0 to target - 1: from the origin
        // to the point the active leg starts at. Starting a point later
        // would leave the first passed leg out and lay the last one under
        // the active leg, so that no passed leg showed at all. A travel
        // that joined the route at a chosen point runs its first leg
        // straight from the origin: until it arrives, the route's legs up
        // to that point (entries 1 to target) are the ones greyed.
        pen(pNVI, 7, BRUSH, 2);
        if (s_bStartedRouteInMiddle) {
            if (target > 0)
                T_NAV_vRenderPolyLineMM(&pts[1], std::min(target, used - 1), pNVI, bRadar);
        } else if (target > 1) {
            T_NAV_vRenderPolyLineMM(pts, target, pNVI, bRadar);
        }
        if (autopilot)
            pNVI->GrContext.colour = COLOR_vGetQuillonColorDef(19);
        else
            gr_SetColor(&pNVI->GrContext, 10);
        if (s_bStartedRouteInMiddle) {
            const S32 inip = static_cast<S32>(db_stored_u32(FCID("INIP"), 0));
            if (inip > 0 && inip < used) {
                POINT leg[2] = {pts[0], pts[inip]};
                T_NAV_vRenderPolyLineMM(leg, 2, pNVI, bRadar);
            }
        } else if (target > 0 && target < used) {
            T_NAV_vRenderPolyLineMM(&pts[target - 1], 2, pNVI, bRadar);
        }
        gr_SetColor(&pNVI->GrContext, 21);
        if (target < used) T_NAV_vRenderPolyLineMM(&pts[target], used - target, pNVI, bRadar);
        pen_reset(pNVI);
    }
    if (pNVI->bCursorActive && lastExists) {
        POINT a = rel(last, pNVI), b{0, 0};
        const S32 L = proj_limit(pNVI, bRadar);
        U_NAV_vClipLineToBox(&a, &b, -L, L);
        project(&a, pNVI, bRadar);
        gr_SetColor(&pNVI->GrContext, 21);
        gr_SetPatternType(&pNVI->GrContext, NAV_SHORT_DASH_PATTERN);
        gr_SetPatternIndex(&pNVI->GrContext, 0);
        gr_ResetPattern(&pNVI->GrContext);
        gr_SetPatternStatus(&pNVI->GrContext, TRUE);
        line(pNVI, a, pNVI->CenterOffset);
        gr_SetPatternStatus(&pNVI->GrContext, FALSE);
    }
}

void T_NAV_vRenderSavedRoute(ROUTE* pRoute, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar,
                             BOOLEAN bHighlightedRoute) {
    static POINT ptRoutePoint[NAV_MAX_ROUTE_POINTS];
    if (!pRoute || !pNVI) return;
    const U32 n = route_count(pRoute);
    if (n == 0) return;
    S32 count = 0;
    POINT lo{INT32_MAX, INT32_MAX}, hi{INT32_MIN, INT32_MIN};
    for (U32 i = 0; i < n; ++i) {
        POINT p{};
        if (!waypoint_at(pRoute->anWaypoint[i], &p)) continue;
        p = rel(p, pNVI);
        ptRoutePoint[count++] = p;
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    if (count == 0) return;
    const S32 V = vis_limit(pNVI, bRadar);
    if (lo.x > V || lo.y > V || hi.x < -V || hi.y < -V) return;
    if (U_CHART_GENERIC_bIsPOSMode()) return;
    pen_reset(pNVI);
    pNVI->GrContext.colour = bHighlightedRoute ? table(40) : 0x0008;
    gr_SetDrawingTool(&pNVI->GrContext, BRUSH);
    gr_SetPixelSize(&pNVI->GrContext, 2);
    T_NAV_vRenderPolyLineMM(ptRoutePoint, count, pNVI, bRadar);
    pen_reset(pNVI);
    POINT first = ptRoutePoint[0];
    if (!inside_open(first, proj_limit(pNVI, bRadar))) return;
    project(&first, pNVI, bRadar);
    char name[21] = {};
    if (!T_NAV_TWR_bGetNameOfLastRouteStartingAt(pRoute->anWaypoint[0], name)) return;
    POINT at{first.x + 16, first.y - 37};
    const auto* bytes = reinterpret_cast<const BYTE*>(name);
    if (bRadar) {
        if (T_NAV_nCursorWaypoint() == 0xFFFF) return;
        T_NAV_EDIT_vRenderWyptRteTrkName(pNVI->pBitmap, table(35), &at, std_11x14_font_def_ptr,
                                         bytes);
    } else if (pRoute->anWaypoint[0] == db_stored_u32(FCID("ICWP"), 0xFFFF)) {
        const U32 w = T_NAV_EDIT_u32GetWidthWaypointName(std_16x17_font_def_ptr, bytes);
        G_BOX_vDrawFilled(pNVI->pBitmap, table(100), &at, w + 1, 19);
        T_NAV_EDIT_vRenderWyptRteTrkName(pNVI->pBitmap, table(101), &at, std_16x17_font_def_ptr,
                                         bytes);
    } else {
        T_NAV_EDIT_vRenderWyptRteTrkName(pNVI->pBitmap, table(101), &at, std_11x14_font_def_ptr,
                                         bytes);
    }
}

void T_NAV_vRenderRouteForPopupWindow(ROUTE* pRoute, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
    if (!pRoute || !pNVI) return;
    POINT pts[NAV_MAX_ROUTE_POINTS];
    S32 count = 0;
    for (U32 i = 0; i < route_count(pRoute); ++i) {
        POINT p{};
        if (waypoint_at(pRoute->anWaypoint[i], &p)) pts[count++] = rel(p, pNVI);
    }
    pen(pNVI, 21, BRUSH, 2);
    T_NAV_vRenderPolyLineMM(pts, count, pNVI, bRadar);
    pen_reset(pNVI);
}

void T_NAV_vRenderTrack(TRACK* pTrack, NAV_VIEW_INFO* pNVI, BOOLEAN bCurrentTrack, U32 u32Style,
                        U32 u32Color, BOOLEAN bRadar) {
    if (!pTrack || !pNVI) return;
    BOOLEAN shown = TRUE;
    if (bCurrentTrack && db_read_valid_bool(FCID("SCTV"), &shown) && !shown) return;
    const U32 palette = db_stored_u32(FCID("SPAL"), 0);
    u32Color = track_colour(u32Color, palette);
    if (U_CHART_GENERIC_bIsPOSMode()) return;
    GR_CONTEXT* gc = &pNVI->GrContext;
    if (u32Style != kTrackStyleBreadcrumbs) {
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
    } else {
        gr_SetColor(gc, static_cast<S32>(u32Color));
    }
    const S32 V = vis_limit(pNVI, bRadar);
    const float sntn = db_stored_f32(FCID("SNTN"), 0);
    U16 it = 0, depth = 0;
    POINT pt{};
    bool prevUsedNormal = false;
    POINT lastDot{-1000, -1000};
    // The pen, and where the line that brought it there began: the next
    // line continues it (each depth colour starts its own line).
    POINT pen{}, lineFrom{};
    bool joined = false;
    const auto move_to = [&](POINT q) {
        gr_SetAbsPenPos(gc, q.x, q.y);
        pen = q;
        joined = false;
    };
    TRACKPOINT_TYPE type;
    while ((type = U_NAV_eScanTrack(pTrack, &it, &pt, &depth)) != TRACKPOINT_INVALID) {
        POINT p = rel(pt, pNVI);
        if (!inside_open(p, V)) {
            prevUsedNormal = false;
            continue;
        }
        project(&p, pNVI, bRadar);
        if (u32Style == kTrackStyleBreadcrumbs) {
            if (std::abs(p.x - lastDot.x) > 3 || std::abs(p.y - lastDot.y) > 3) {
                gr_SetAbsPenPos(gc, p.x - 1, p.y - 1);
                lastDot = p;
                if (type == TRACKPOINT_NORMAL)
                    gr_PrintBitmapWithType(gc,
                                           bCurrentTrack ? NAV_CURRENT_TRACKPOINT_BITMAP
                                                         : NAV_SAVED_TRACKPOINT_BITMAP,
                                           0);
            }
        } else if (prevUsedNormal) {
            if (u32Style == kTrackStyleDepth) {
                gCOLOR_pcolColorTable[kDepthTableEntry] = depth_colour(depth, sntn, palette);
                gr_SetColor(gc, kDepthPalette);
            }
            if (type != TRACKPOINT_NORMAL) {
                move_to(p);
            } else {
                if (joined && u32Style != kTrackStyleDepth)
                    gr_DrawJoinedAbsLine(gc, lineFrom.x, lineFrom.y, p.x, p.y);
                else
                    gr_DrawAbsLine(gc, p.x, p.y);
                if (p.x != pen.x || p.y != pen.y) {
                    lineFrom = pen;
                    joined = true;
                }
                pen = p;
            }
        } else {
            move_to(p);
        }
        prevUsedNormal = type == TRACKPOINT_NORMAL;
    }
    if (bCurrentTrack && u32Style != kTrackStyleBreadcrumbs && prevUsedNormal &&
        !navengine::ftc_nav_on()) {
        POINT boat = rel(pNVI->ptBoatMM, pNVI);
        if (inside_open(boat, V)) {
            project(&boat, pNVI, bRadar);
            gr_DrawAbsLine(gc, boat.x, boat.y);
        }
    }
    pen_reset(pNVI);
}

void T_NAV_vRenderSavedTracks(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
    if (!pNVI || U_CHART_GENERIC_bIsPOSMode()) return;
    MutexHold nav(RES_NAV_DATA);
    S32 index = -1;
    const TRACK_HEADER* header = nullptr;
    while (T_NAV_bScanVisibleTracks(&pNVI->ptCenterMM, proj_limit(pNVI, bRadar), &index, &header)) {
        const U16 i = static_cast<U16>(index);
        TRACK* track = T_NAV_NVRAM_pLoadTrack(i);
        T_NAV_vRenderTrack(track, pNVI, FALSE, static_cast<U32>(T_NAV_nGetTrackStyle(i)),
                           static_cast<U32>(T_NAV_nGetTrackColor(i)), bRadar);
        T_NAV_NVRAM_vReleaseTrack();
    }
}

void T_NAV_vDrawChartTwrSelected(NAV_VIEW_INFO* pNVI, U16* pTwrItemsSelected) {
    if (!pNVI || !pTwrItemsSelected) return;
    MutexHold nav(RES_NAV_DATA);
    T_NAV_vRenderBoat(pNVI);
    for (const U16* p = pTwrItemsSelected; *p != 0xFFFF; ++p) {
        const U16 id = *p;
        if ((id & 0xC000) == 0 && id < 3000) {
            if (WAYPOINT* w = T_NAV_pGetWaypoint(id))
                // The pop-up shows whole names: no declutter width.
                T_NAV_vRenderWaypoint(id, w, pNVI, 0, FALSE, FALSE);
        } else if ((id & 0xFF00) == 0x8800 && (id & 0xFF) < 50) {
            if (ROUTE* r = T_NAV_pGetRoute(id & 0xFF))
                T_NAV_vRenderRouteForPopupWindow(r, pNVI, FALSE);
        } else if ((id & 0xF800) == 0x8000 && (id & 0x3F) < 50 &&
                   (id & 0x07C0) == T_NAV_GROUP_DATA_u16Getu7UnitID()) {
            const U16 i = id & 0x3F;
            TRACK* t = T_NAV_NVRAM_pLoadTrack(i);
            T_NAV_vRenderTrack(t, pNVI, FALSE, static_cast<U32>(T_NAV_nGetTrackStyle(i)),
                               static_cast<U32>(T_NAV_nGetTrackColor(i)), FALSE);
            T_NAV_NVRAM_vReleaseTrack();
        } else if ((id & 0xFF00) == 0x4C00 && (id & 0xFF) < 50) {
            if (LORPATH* l = T_NAV_pGetLorpath(id & 0xFF))
                T_NAV_vRenderLorpath(l, pNVI, FALSE, TRUE, TRUE, FALSE);
        }
    }
}
