// Waypoint declutter tables: per chart pane and waypoint, whether its icon
// overlaps another one at the pane's scale (-1) and otherwise how far the
// nearest waypoint to its right in the same icon row lies (map metres;
// 0x7FFFFFFF when none). The chart overlay reads them to decide what to draw.
#include "core/h_database.h"
#include "graphics/g_nav_icons.h"
#include "graphics/graphics.h"
#include "nav/u_nav_geometry.h"
#include "navstore/t_nav_store_internal.h"
#include "navstore/t_nav_store.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

struct IconBox {
    S64 w, h;
};

IconBox icon_box() {
    const ICON* icon = g_NAV_Icons_Large[0];
    if (!icon) return {0, 0};
    return {static_cast<S64>(1.5 * G_ICON_u32GetWidth(icon)),
            static_cast<S64>(1.5 * G_ICON_u32GetHeight(icon))};
}

S32 scale_factor(S32 nChartScale) {
    const S32 power = 32 - nChartScale;
    if (power >= 32 || power < 0) return 0;
    return static_cast<S32>(1u << power) < 0 ? 0 : static_cast<S32>(1u << power);
}

bool takes_part(S32 id) {
    const WAYPOINT* w = nav_waypoint_of_id(static_cast<U16>(id));
    if (!w) return false;
    const U8 kind = WP_KIND(w);
    return kind != WP_KIND_FREE && kind != WP_KIND_GROUP_HEADER && kind != WP_KIND_GROUP_BODY &&
           w->u32DateTime != 0 && !g_nav.s_bWaypointDuplicateTable[id];
}

// The next full id after *pId within the used bounds of the tables.
bool next_id(S32* pId) {
    S32 id = *pId + 1;
    for (;;) {
        const S32 table = id >> 12;
        if (table >= NAV_WAYPOINT_TABLES) return false;
        const S32 bound = g_nav.s_nMaxUsedWaypointIndex[table];
        if ((id & 0xFFF) >= bound || (id & 0xFFF) >= NAV_MAX_WAYPOINTS) {
            id = (table + 1) << 12;
            continue;
        }
        *pId = id;
        return true;
    }
}

S32 fetch_scale(FOURCHARID fcid) {
    return db_stored_s32(fcid, 0);
}

// The pixel height of a downward height of `d` map metres at the pane's
// scale. A pair measures its height from the waypoint of the lower id, so
// either way up; the conversion rounds a downward height to no more pixels
// than the same height upward, so that is the one taken here, lest a pair
// be left out that the pair's own measure counts as a row.
S64 pixel_down(S64 d, S32 factor) {
    POINT px{0, -static_cast<S32>(std::min<S64>(d, 0x7FFFFFFF))};
    const POINT origin{0, 0};
    U_NAV_vConvertMMToPixelNoRotation(&px, &origin, factor);
    return std::llabs(static_cast<S64>(px.y));
}

// The least height in map metres that is a box or more in pixels; none
// (INT64_MAX) when no height is. The pixels grow with the height, so a
// search finds it once per table instead of a conversion per pair.
S64 row_height_limit(S32 factor, S64 box_h) {
    constexpr S64 kMost = 0x7FFFFFFF;
    if (pixel_down(kMost, factor) < box_h) return INT64_MAX;
    S64 lo = 0, hi = kMost; // pixel_down(hi) >= box_h
    while (lo < hi) {
        const S64 mid = lo + (hi - lo) / 2;
        if (pixel_down(mid, factor) >= box_h)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// The waypoints taking part, sorted by height: a table pairs only those
// less than an icon apart in height, and the pixel height grows with the
// distance in the sort, so each is paired with its neighbours in the sort
// up to the first one an icon away, not with every other waypoint.
S32 s_byHeight[NAV_FULL_WAYPOINT_IDS];

void pair(S32 s, S32 c, IconBox box, S32 factor, S32* table) {
    const WAYPOINT* ws = nav_waypoint_of_id(static_cast<U16>(s));
    const WAYPOINT* wc = nav_waypoint_of_id(static_cast<U16>(c));
    const S32 dx = nav_wrap_dx(static_cast<S64>(wc->pt.x) - ws->pt.x);
    const S64 dy64 = static_cast<S64>(wc->pt.y) - ws->pt.y;
    const S32 dy = dy64 > 0x7FFFFFFF ? 0x7FFFFFFF
                                     : (dy64 < -0x7FFFFFFF ? -0x7FFFFFFF : static_cast<S32>(dy64));
    POINT px{dx, dy};
    const POINT origin{0, 0};
    U_NAV_vConvertMMToPixelNoRotation(&px, &origin, factor);
    const S64 ax = std::llabs(static_cast<S64>(px.x));
    const S64 ay = std::llabs(static_cast<S64>(px.y));
    if (ax < box.w && ay < box.h) {
        table[s] = DCLTR_OVERLAP;
        table[c] = DCLTR_OVERLAP;
    }
    if (ay < box.h) {
        if (dx > 0) {
            if (dx < table[s]) table[s] = dx;
        } else if (dx < 0) {
            if (-dx < table[c]) table[c] = -dx;
        } else {
            if (table[s] > 0) table[s] = 0;
            if (table[c] > 0) table[c] = 0;
        }
    }
}

} // namespace

void T_NAV_TWR_vSetDeclutterFlag(S32 nSrcIdx, S32 nCompareIdx, S32 nChartScale,
                                 S32* s32DeclutterTable) {
    if (!s32DeclutterTable || nSrcIdx < 0 || nSrcIdx >= NAV_FULL_WAYPOINT_IDS) return;
    NAV_GUARD();
    if (!takes_part(nSrcIdx)) return;
    const IconBox box = icon_box();
    const S32 factor = scale_factor(nChartScale);
    S32 c = nCompareIdx - 1;
    while (next_id(&c)) {
        if (c == nSrcIdx || !takes_part(c)) continue;
        pair(nSrcIdx, c, box, factor, s32DeclutterTable);
    }
}

void T_NAV_TWR_vDeclutterTable(S32* s32DeclutterTable, FOURCHARID fcid) {
    if (!s32DeclutterTable) return;
    NAV_GUARD();
    const IconBox box = icon_box();
    const S32 factor = scale_factor(fetch_scale(fcid));
    size_t n = 0;
    S32 id = -1;
    while (next_id(&id))
        if (takes_part(id)) s_byHeight[n++] = id;
    std::sort(s_byHeight, s_byHeight + n, [](S32 a, S32 b) {
        const S32 ya = nav_waypoint_of_id(static_cast<U16>(a))->pt.y;
        const S32 yb = nav_waypoint_of_id(static_cast<U16>(b))->pt.y;
        return ya != yb ? ya < yb : a < b;
    });
    const S64 limit = row_height_limit(factor, box.h);
    for (size_t i = 0; i < n; ++i) {
        const WAYPOINT* wi = nav_waypoint_of_id(static_cast<U16>(s_byHeight[i]));
        for (size_t j = i + 1; j < n; ++j) {
            const WAYPOINT* wj = nav_waypoint_of_id(static_cast<U16>(s_byHeight[j]));
            if (static_cast<S64>(wj->pt.y) - wi->pt.y >= limit) break;
            // Each pair once, in the order of their ids as a waypoint added
            // alone pairs them.
            const S32 a = std::min(s_byHeight[i], s_byHeight[j]);
            const S32 b = std::max(s_byHeight[i], s_byHeight[j]);
            pair(a, b, box, factor, s32DeclutterTable);
        }
    }
}

void T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE eTable) {
    if (g_nav.s_bTemporarilyDisableDeclutterScan) return;
    NAV_GUARD();
    if (eTable == DCLTR_TABLE_RIGHT || eTable == DCLTR_TABLE_BOTH) {
        for (S32& e : g_nav.s_bDeclutterWaypoints)
            e = DCLTR_NO_NEIGHBOUR;
        T_NAV_TWR_vDeclutterTable(g_nav.s_bDeclutterWaypoints, FCID("SNCS"));
    }
    if (eTable == DCLTR_TABLE_LEFT || eTable == DCLTR_TABLE_BOTH) {
        for (S32& e : g_nav.s_bDeclutterWaypointsLeft)
            e = DCLTR_NO_NEIGHBOUR;
        T_NAV_TWR_vDeclutterTable(g_nav.s_bDeclutterWaypointsLeft, FCID("SNCL"));
    }
}

void T_NAV_TWR_vDeclutterWaypointsAdd(S32 nAddIndex) {
    NAV_GUARD();
    T_NAV_TWR_vSetDeclutterFlag(nAddIndex, 0, fetch_scale(FCID("SNCS")),
                                g_nav.s_bDeclutterWaypoints);
    T_NAV_TWR_vSetDeclutterFlag(nAddIndex, 0, fetch_scale(FCID("SNCL")),
                                g_nav.s_bDeclutterWaypointsLeft);
}
