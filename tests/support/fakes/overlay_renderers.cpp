// The recording fake of the overlay renderers (fakes/overlay_renderers.h).
#include "fakes/overlay_renderers.h"

#include "chart/overlay_render/t_nav_render.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "chart/overlay/t_nav_overlay.h"

#include <cstring>
#include <vector>

namespace {

std::vector<S16> s_prox;

void note(const char* what, S32 item = -1, S32 a = 0, S32 b = 0, S32 c = 0,
          BOOLEAN bRadar = FALSE) {
    OverlayCall call;
    call.what = what;
    call.item = item;
    call.a = a;
    call.b = b;
    call.c = c;
    call.radar = bRadar != FALSE;
    call.nav = L_MUTEX_GetOwnerTaskID(RES_NAV_DATA) != 0;
    call.ais = L_MUTEX_GetOwnerTaskID(RES_AIS_DATA) != 0;
    g_overlay_calls.push_back(call);
}

} // namespace

std::vector<OverlayCall> g_overlay_calls;
bool g_overlay_flag_candidates = false;

void T_NAV_vRenderPolyLineMM(POINT*, S32 n, NAV_VIEW_INFO*, BOOLEAN bRadar) {
    note("polyline", n, 0, 0, 0, bRadar);
}
void T_NAV_vRenderBoat(NAV_VIEW_INFO*) {
    note("boat");
}
void T_NAV_vRenderHeadingLine(NAV_VIEW_INFO*, U32, POINT, S32, U32) {
    note("heading line");
}
void T_NAV_vRenderNupArrow(NAV_VIEW_INFO*) {
    note("nup arrow");
}
void T_NAV_vRenderRoute(ROUTE*, NAV_VIEW_INFO*, BOOLEAN bRadar) {
    note("travelled route", -1, 0, 0, 0, bRadar);
}
void T_NAV_vRenderSavedRoute(ROUTE* pRoute, NAV_VIEW_INFO*, BOOLEAN bRadar,
                             BOOLEAN bHighlightedRoute) {
    note("route", pRoute ? pRoute->sName[1] - '0' : -1, bHighlightedRoute, 0, 0, bRadar);
}
void T_NAV_vRenderRouteForPopupWindow(ROUTE*, NAV_VIEW_INFO*, BOOLEAN bRadar) {
    note("popup route", -1, 0, 0, 0, bRadar);
}
void T_NAV_vRenderTrack(TRACK*, NAV_VIEW_INFO*, BOOLEAN bCurrentTrack, U32 u32Style, U32 u32Color,
                        BOOLEAN bRadar) {
    note("track", -1, bCurrentTrack, static_cast<S32>(u32Style), static_cast<S32>(u32Color),
         bRadar);
}
void T_NAV_vRenderSavedTracks(NAV_VIEW_INFO*, BOOLEAN bRadar) {
    note("saved tracks", -1, 0, 0, 0, bRadar);
}
void T_NAV_vDrawChartTwrSelected(NAV_VIEW_INFO*, U16*) {
    note("popup");
}
void T_NAV_vRenderWaypoint(S32 nIndex, WAYPOINT*, NAV_VIEW_INFO*, S32 s32DeclutterWaypoint,
                           BOOLEAN bRadar, BOOLEAN bCheckDuplicateWaypoint) {
    note("waypoint", nIndex, s32DeclutterWaypoint, bCheckDuplicateWaypoint, 0, bRadar);
    if (g_overlay_flag_candidates) T_NAV_vAppendProximity(nIndex);
}
void T_NAV_vDrawProximityFlag(NAV_VIEW_INFO*, POINT* pt, float WP_Dist) {
    note("flag", static_cast<S32>(WP_Dist), pt ? pt->x : 0, pt ? pt->y : 0);
}
void T_NAV_vDrawCastingRings(NAV_VIEW_INFO*, POINT*) {
    note("casting ring");
}
void T_NAV_vRenderCursorWaypoint(NAV_VIEW_INFO*, BOOLEAN bRadar) {
    note("cursor waypoint", -1, 0, 0, 0, bRadar);
}
void T_NAV_vRenderWaypointTarget(NAV_VIEW_INFO*, BOOLEAN bRadar) {
    note("target rings", -1, 0, 0, 0, bRadar);
}
void T_NAV_vRenderWaypointGrid(NAV_VIEW_INFO*, BOOLEAN bRadar) {
    note("grid", -1, 0, 0, 0, bRadar);
}
void T_NAV_vRenderPerspectiveOutline(NAV_VIEW_INFO*) {
    note("outline");
}
// The bird's-eye pane's calls, which the overlay library hands the chart
// view at start-up.
void T_NAV_vDrawHighwayCompass(NAV_VIEW_INFO*) {
    note("highway compass");
}
void T_NAV_vDrawHighwayOverlay(NAV_VIEW_INFO*) {
    note("highway overlay");
}
void T_NAV_vRenderLorpath(LORPATH* pLorpath, NAV_VIEW_INFO*, BOOLEAN bRadar, BOOLEAN bShowStart,
                          BOOLEAN bShowEnd, BOOLEAN bUseMoveCopyStyle) {
    note("path", pLorpath ? pLorpath->tHeader.sName[2] - '0' : -1, bShowStart, bShowEnd,
         bUseMoveCopyStyle, bRadar);
}
void T_NAV_vRenderCurosrLorpath(NAV_VIEW_INFO*, BOOLEAN bRadar) {
    note("cursor path", -1, 0, 0, 0, bRadar);
}
void T_NAV_vRenderAIS(ais_DeviceInfo* pAisInfo, NAV_VIEW_INFO*, BOOLEAN bRadar) {
    note("ais", pAisInfo ? static_cast<S32>(pAisInfo->aisInfo.MMSI % 1000) : -1, 0, 0, 0, bRadar);
}
void T_NAV_vRenderAlarmLimits(NAV_VIEW_INFO*, BOOLEAN bRadar) {
    note("alarm rings", -1, 0, 0, 0, bRadar);
}
void T_NAV_vClearProximityList(void) {
    note("clear flags");
    s_prox.clear();
}
void T_NAV_vAppendProximity(S32 nIndex) {
    if (s_prox.size() < NAV_PROX_TABLE_SIZE) s_prox.push_back(static_cast<S16>(nIndex));
}
U32 T_NAV_u32ProximityCount(void) {
    return static_cast<U32>(s_prox.size());
}
S32 T_NAV_nProximityEntry(U32 n) {
    return n < s_prox.size() ? static_cast<U16>(s_prox[n]) : -1;
}
void T_NAV_vRenderMoveCopyLorpathOffsetArrow(NAV_VIEW_INFO*, BOOLEAN bRadar) {
    note("move arrow", -1, 0, 0, 0, bRadar);
}
void T_NAV_vRenderRouteToLorpath(NAV_VIEW_INFO*, BOOLEAN bRadar) {
    note("navigated path", -1, 0, 0, 0, bRadar);
}
void T_NAV_QUILLON_vRenderFTCLorpath(NAV_VIEW_INFO*, BOOLEAN bRadar) {
    note("contour leg", -1, 0, 0, 0, bRadar);
}
void T_NAV_QUILLON_vRenderRecordingLorpath(NAV_VIEW_INFO*, BOOLEAN bRadar) {
    note("recording path", -1, 0, 0, 0, bRadar);
}
