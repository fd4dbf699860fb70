// The navigation overlay of chart panes and of the radar picture: which
// items are drawn, in which order (later lies on top), under which locks.
// RES_NAV_DATA is taken before RES_AIS_DATA; the boat, the north-up box and
// the snapshot thumbnail's hand-off come after the navigation data is
// released.
#include "chart/views/t_chart_view.h"
#include "chart/overlay_render/t_nav_render.h"
#include "chart/overlay_render/t_nav_render_draw.h"
#include "chart/views/t_nav_snapshot.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "nav/maths/nv_navig.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_contour.h"
#include "nav/engine/t_nav_state.h"
#include "nav/engine/t_nav_items.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_store.h"
#include "nmea/ais/t_nmea_ais.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_view.h"
#include "wpmanager/window/t_nav_group.h"
#include "chart/overlay/t_nav_overlay.h"

#include <algorithm>
#include <vector>

using namespace navoverlay;

namespace {

constexpr U32 kMaxFlags = 10;
constexpr U16 kNone = 0xFFFF;
constexpr U8 kHiddenBit = 0x40;

// What the chart and the radar draw first, in this order: the rings and
// grid of the target waypoints, then the alarm rings, the travelled route
// and the current track.
void draw_rings_and_grid(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
    T_NAV_vRenderWaypointTarget(pNVI, bRadar);
    T_NAV_vRenderWaypointGrid(pNVI, bRadar);
}
void draw_travel(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
    T_NAV_vRenderAlarmLimits(pNVI, bRadar);
    T_NAV_vRenderRoute(&navengine::s_CurrentRoute, pNVI, bRadar);
    T_NAV_vRenderTrack(&navengine::s_CurrentTrack, pNVI, TRUE, db_stored_u32(FCID("SNCP"), 0),
                       db_stored_u32(FCID("SNCC"), 0), bRadar);
}

void draw_ais(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
    const bool shown = db_flag(FCID("SAIS"));
    MutexHold ais(RES_AIS_DATA);
    if (!shown) return;
    ais_DeviceInfo* target = nullptr;
    for (int n = 0; T_NMEA_bScanAisPoints(n, &target); ++n)
        T_NAV_vRenderAIS(target, pNVI, bRadar);
}

// A duplicate is drawn in place of the waypoint it repeats while that one
// is hidden in every group.
BOOLEAN check_duplicates(U16 index) {
    if (!T_NAV_TWR_bIsDuplicateWaypoint(index)) return TRUE;
    const S32 original = T_NAV_TWR_nGetDuplicateWaypointIndex(index);
    if (original == kNone || original < 0) return TRUE;
    const WAYPOINT* w = T_NAV_pGetWaypoint(static_cast<U16>(original));
    if (!w || WP_KIND(w) == WP_KIND_TEMPORARY) return TRUE;
    return T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(static_cast<U16>(original)) ? TRUE : FALSE;
}

void draw_waypoints(NAV_VIEW_INFO* pNVI, const S32* declutter, U32 hold, BOOLEAN bRadar) {
    const WaypointSettingsScope settings;
    U16 state = kNone;
    WAYPOINT* w = nullptr;
    while (T_NAV_bScanWaypoints(&state, &w, FALSE)) {
        if (!w || state == hold || !WP_IS_WAYPOINT_KIND(WP_KIND(w))) continue;
        if (!bRadar) {
            if (w->u8Status & kHiddenBit) continue;
            if (WP_KIND(w) != WP_KIND_TEMPORARY && T_NAV_TWR_bIsLocalWaypoint(state) &&
                !T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(state))
                continue;
        }
        T_NAV_vRenderWaypoint(state, w, pNVI, declutter ? declutter[state] : 0, bRadar,
                              check_duplicates(state));
    }
}

void draw_navigated_lorpath(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
    MutexHold nav(RES_NAV_DATA);
    const navengine::NavLorpathState s = navengine::nav_lorpath_state();
    if (!s.pLorpath || s.pLorpath->tHeader.nCount == 0) return;
    switch (s.eLpthType) {
    case LORPATH_TYPE_FTC:
        T_NAV_QUILLON_vRenderFTCLorpath(pNVI, bRadar);
        break;
    case LORPATH_TYPE_RECORDING:
        T_NAV_QUILLON_vRenderRecordingLorpath(pNVI, bRadar);
        break;
    case LORPATH_TYPE_REGULAR:
        if (s.u16wpt != kNone) T_NAV_vRenderRouteToLorpath(pNVI, bRadar);
        break;
    default: // a backtrack is the current track itself
        break;
    }
}

void draw_lorpaths(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
    MutexHold nav(RES_NAV_DATA);
    const U32 moving = T_NAV_u32MoveCopyLorpathId();
    for (U16 i = 0; i < 50; ++i) {
        LORPATH* p = T_NAV_pGetLorpath(i);
        if (p && p->tHeader.nCount != 0 && T_NAV_bGetLorpathVisibility(i))
            T_NAV_vRenderLorpath(p, pNVI, bRadar, TRUE, TRUE, i == moving);
    }
    const LORPATH* preview = T_NAV_pGetMoveCopyLorpath();
    if (preview && preview->tHeader.nCount != 0 && preview->tHeader.u32Visible != 0) {
        T_NAV_vRenderLorpath(const_cast<LORPATH*>(preview), pNVI, bRadar, TRUE, TRUE, FALSE);
        T_NAV_vRenderMoveCopyLorpathOffsetArrow(pNVI, bRadar);
    }
    draw_navigated_lorpath(pNVI, bRadar);
    const LORPATH* contour = navengine::contour_lorpath();
    if (contour && contour->tHeader.u32Visible != 0)
        T_NAV_vRenderLorpath(const_cast<LORPATH*>(contour), pNVI, bRadar, FALSE, FALSE, FALSE);
}

// The rhumb distance in metres from one origin to many points: the
// origin's latitude and longitude are worked out once.
class RhumbFrom {
  public:
    explicit RhumbFrom(const POINT& origin) : origin_(origin) {
        nv_MeterToDegr(&origin_, &degrees_);
    }
    double metres_to(const POINT& p) const {
        double bearing = 0, nm = 0;
        POSITION to{};
        nv_RouteAngle(&origin_, &p, &bearing);
        nv_MeterToDegr(&p, &to);
        nv_CalcDistance(&degrees_, &to, bearing, &nm);
        return dConvertToInternal(nm, D_DISTANCE, U_NAUT_MILES);
    }

  private:
    POINT origin_;
    POSITION degrees_{};
};

void draw_proximity_flags(NAV_VIEW_INFO* pNVI, bool cursor) {
    U32 count = T_NAV_u32ProximityCount();
    if (count == 0) return;
    // Only the distance the flags are sorted by and labelled with is
    // worked out: with the cursor active, from the view centre.
    const RhumbFrom from(cursor ? pNVI->ptCenterMM : pNVI->ptBoatMM);
    std::vector<WP_NODE> nodes;
    nodes.reserve(count);
    for (U32 n = 0; n < count; ++n) {
        const WAYPOINT* w = T_NAV_pGetWaypoint(static_cast<U16>(T_NAV_nProximityEntry(n)));
        if (!w) continue;
        WP_NODE node{};
        node.ptWyptMM = w->pt;
        const F32 d = static_cast<F32>(from.metres_to(w->pt));
        (cursor ? node.fDistToCenter : node.fDistToBoat) = d;
        nodes.push_back(node);
    }
    // Only the nearest ten are wanted: they are picked, not the whole list
    // sorted. Equal distances keep the order the waypoints were drawn in,
    // as a stable sort of the whole list would.
    const auto compare = cursor ? T_NAV_iProximitySortCenter : T_NAV_iProximitySortBoat;
    std::vector<U32> order(nodes.size());
    for (U32 n = 0; n < order.size(); ++n)
        order[n] = n;
    count = std::min<U32>(static_cast<U32>(nodes.size()), kMaxFlags);
    std::partial_sort(order.begin(), order.begin() + count, order.end(), [&](U32 a, U32 b) {
        const int c = compare(&nodes[a], &nodes[b]);
        return c != 0 ? c < 0 : a < b;
    });
    for (U32 n = count; n-- > 0;) {
        const WP_NODE& node = nodes[order[n]];
        POINT flag = rel(node.ptWyptMM, pNVI);
        U_NAV_vConvertMMToPixel(&flag, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
        T_NAV_vDrawProximityFlag(pNVI, &flag, cursor ? node.fDistToCenter : node.fDistToBoat);
    }
}

void orientation_label(NAV_VIEW_INFO* pNVI) {
    const char* text = nullptr;
    switch (db_stored_u32(FCID("SCOR"), 0)) {
    case 0:
        text = "N-up";
        break;
    case 1: {
        F32 h = 0;
        text = db_read_valid_f32(FCID("IHDC"), &h) ? "H-up" : "COG";
        break;
    }
    case 2:
        text = "C-up";
        break;
    default:
        return;
    }
    const U32 view = static_cast<U32>(U_VIEW_eCurrentView());
    const S32 bw = static_cast<S32>(G_ICON_u32GetWidth(&NupBox));
    const S32 bh = static_cast<S32>(G_ICON_u32GetHeight(&NupBox));
    POINT at{796 - bw, pNVI->pBitmap->s32ClipBottom + 25 +
                           (view == CHART_PLUS_XMWEATHER_VIEW_PRIORITY ? 26 : 0) + bh / 2 - 6};
    if (view == CHART_PLUS_XMWEATHER_VIEW_PRIORITY || view == RADAR_PLUS_CHART_VIEW_PRIORITY)
        at.x = pNVI->nWindowWidth - bw - 4;
    const COLOR colour = db_stored_u32(FCID("SPAL"), 0) == 2 ? table(40) : table(32);
    G_STRING_vPut(pNVI->pBitmap, colour, &at, std_11x14_font_def_ptr,
                  reinterpret_cast<const BYTE*>(text));
}

} // namespace

void T_NAV_vDrawChartOverlay(NAV_VIEW_INFO* pNVI, BOOLEAN bRenderCursorWaypoint,
                             BOOLEAN bLeftPane) {
    if (!pNVI || !pNVI->pBitmap) return;
    const bool cursor = db_flag(FCID("ICAC"));
    {
        MutexHold nav(RES_NAV_DATA);
        T_NAV_vClearProximityList();
        draw_ais(pNVI, FALSE);
        draw_rings_and_grid(pNVI, FALSE);
        if (U_VIEW_eCurrentView() == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY && db_flag(FCID("SPVO")))
            T_NAV_vRenderPerspectiveOutline(pNVI);
        draw_travel(pNVI, FALSE);
        const S32* declutter = T_NAV_TWR_pGetDeclutterWaypointTable(bLeftPane);
        const U32 hold = db_stored_u32(FCID("IPSL"), kNone);
        S32 travelled = -1;
        if (!db_read_stored_s32(FCID("CCRT"), &travelled)) travelled = -1;
        const auto shown = [&](S32 r, ROUTE* route) {
            return route && (route->u32Word & RT_COUNT_MASK) != 0 &&
                   (route->u32Word & RT_HIDE) == 0 && r != travelled;
        };
        for (S32 r = 0; r < 50; ++r) {
            ROUTE* route = T_NAV_pGetRoute(static_cast<U16>(r));
            if (shown(r, route)) T_NAV_vRenderSavedRoute(route, pNVI, FALSE, FALSE);
        }
        const U32 cursorWaypoint = db_stored_u32(FCID("ICWP"), kNone);
        if (cursorWaypoint != kNone) {
            const S32 r =
                T_NAV_TWR_s32GetIndexOfLastRouteStartingAt(static_cast<U16>(cursorWaypoint));
            ROUTE* route = r >= 0 ? T_NAV_pGetRoute(static_cast<U16>(r)) : nullptr;
            if (shown(r, route)) T_NAV_vRenderSavedRoute(route, pNVI, FALSE, TRUE);
        }
        T_NAV_vRenderRoute(&navengine::s_CurrentRoute, pNVI, FALSE);
        draw_waypoints(pNVI, declutter, hold, FALSE);
        if (db_flag(FCID("SIUF"))) draw_lorpaths(pNVI, FALSE);
        if (hold != kNone) {
            if (WAYPOINT* w = T_NAV_pGetWaypoint(static_cast<U16>(hold)))
                T_NAV_vRenderWaypoint(static_cast<S32>(hold), w, pNVI,
                                      declutter ? declutter[hold] : 0, FALSE, FALSE);
        }
        draw_proximity_flags(pNVI, cursor);
        if (bRenderCursorWaypoint) {
            T_NAV_vRenderCurosrLorpath(pNVI, FALSE);
            T_NAV_vRenderCursorWaypoint(pNVI, FALSE);
        }
    }
    T_NAV_vRenderBoat(pNVI);
    if (db_flag(FCID("SNUP"))) {
        T_NAV_vRenderNupArrow(pNVI);
        orientation_label(pNVI);
    }
    // The thumbnail of a screenshot taken at the cursor's waypoint follows
    // the cursor pane.
    if (bRenderCursorWaypoint) T_NAV_vSnapshotHandOff(pNVI);
}

void T_NAV_vDrawRadarOverlay(NAV_VIEW_INFO* pNVI, BOOLEAN bRenderCursorWaypoint,
                             BOOLEAN bLeftPane) {
    if (!pNVI || !pNVI->pBitmap) return;
    MutexHold nav(RES_NAV_DATA);
    draw_rings_and_grid(pNVI, TRUE);
    draw_travel(pNVI, TRUE);
    const S32* declutter = T_NAV_TWR_pGetDeclutterWaypointTable(bLeftPane);
    const U32 hold = db_stored_u32(FCID("IPSL"), kNone);
    draw_waypoints(pNVI, declutter, hold, TRUE);
    if (db_flag(FCID("SIUF"))) {
        draw_lorpaths(pNVI, TRUE);
        if (hold != kNone) {
            if (WAYPOINT* w = T_NAV_pGetWaypoint(static_cast<U16>(hold)))
                T_NAV_vRenderWaypoint(static_cast<S32>(hold), w, pNVI,
                                      declutter ? declutter[hold] : 0, TRUE, FALSE);
        }
    }
    if (bRenderCursorWaypoint) {
        T_NAV_vRenderCurosrLorpath(pNVI, TRUE);
        T_NAV_vRenderCursorWaypoint(pNVI, TRUE);
    }
}

void T_NAV_vDrawRadarAisOverlay(NAV_VIEW_INFO* pNVI) {
    if (!pNVI || !pNVI->pBitmap) return;
    draw_ais(pNVI, TRUE);
}
