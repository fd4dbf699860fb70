// Waypoint declutter tables: per chart pane and waypoint, whether its icon
// overlaps another one at the pane's scale (-1) and otherwise how far the
// nearest waypoint to its right in the same icon row lies (map metres;
// 0x7FFFFFFF when none). The chart overlay reads them to decide what to draw.
#include "core/runtime/h_database.h"
#include "graphics/g_nav_icons.h"
#include "graphics/graphics.h"
#include "nav/maths/u_nav_geometry.h"
#include "navstore/store/t_nav_store_internal.h"
#include "navstore/store/t_nav_store.h"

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

// Without rotation the conversion to pixels scales each axis alone and
// never shrinks as a distance grows, so "less than a box in pixels" is a
// bound on the distance in map metres, one for each sign (the rounding is
// not symmetric: a height of 29.5 pixels is 29 downward and 30 upward).
// The bounds are found once per table, so a pair is four comparisons
// instead of two conversions.
struct AxisBound {
    S64 up, down; // least map metres, each way, that are a box or more
};

S64 pixels(S32 d, bool vertical, S32 factor) {
    POINT px{vertical ? 0 : d, vertical ? d : 0};
    const POINT origin{0, 0};
    U_NAV_vConvertMMToPixelNoRotation(&px, &origin, factor);
    return std::llabs(static_cast<S64>(vertical ? px.y : px.x));
}

// The least distance `d` of 0..2^31 with pixels(sign * d) >= box (2^31 and
// more when none is: no distance a pair can have).
S64 least_distance(int sign, bool vertical, S32 factor, S64 box) {
    constexpr S64 kMost = 0x7FFFFFFF;
    const auto at = [&](S64 d) { return pixels(static_cast<S32>(sign * d), vertical, factor); };
    if (at(kMost) < box) return kMost + 1;
    S64 lo = 0, hi = kMost; // at(hi) >= box
    while (lo < hi) {
        const S64 mid = lo + (hi - lo) / 2;
        if (at(mid) >= box)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

AxisBound axis_bound(bool vertical, S32 factor, S64 box) {
    return {least_distance(1, vertical, factor, box), least_distance(-1, vertical, factor, box)};
}

bool within(S64 d, const AxisBound& b) {
    return d >= 0 ? d < b.up : -d < b.down;
}

struct PairBounds {
    AxisBound x, y;
};

PairBounds pair_bounds(IconBox box, S32 factor) {
    return {axis_bound(false, factor, box.w), axis_bound(true, factor, box.h)};
}

// A waypoint taking part in a table, with its position at hand.
struct Placed {
    S32 id, x, y;
    bool overlap; // its entry is DCLTR_OVERLAP, kept at hand for the sweep
};

// The waypoints taking part, sorted by height: a table pairs only those
// less than an icon apart in height, and the pixel height grows with the
// distance in the sort, so each is paired with its neighbours in the sort
// up to the first one an icon away, not with every other waypoint.
Placed s_byHeight[NAV_FULL_WAYPOINT_IDS];

// Pairs s with c, measured from s (the lower id, as a waypoint added alone
// pairs them).
void pair(Placed& s, Placed& c, const PairBounds& b, S32* table) {
    const S32 dx = nav_wrap_dx(static_cast<S64>(c.x) - s.x);
    const S64 dy = std::clamp<S64>(static_cast<S64>(c.y) - s.y, -0x7FFFFFFF, 0x7FFFFFFF);
    if (!within(dy, b.y)) return;
    if (within(dx, b.x)) {
        table[s.id] = DCLTR_OVERLAP;
        table[c.id] = DCLTR_OVERLAP;
        s.overlap = c.overlap = true;
    }
    if (dx > 0) {
        if (dx < table[s.id]) table[s.id] = dx;
    } else if (dx < 0) {
        if (-dx < table[c.id]) table[c.id] = -dx;
    } else {
        if (table[s.id] > 0) table[s.id] = 0;
        if (table[c.id] > 0) table[c.id] = 0;
    }
}

Placed placed(S32 id) {
    const WAYPOINT* w = nav_waypoint_of_id(static_cast<U16>(id));
    return {id, w->pt.x, w->pt.y, false};
}

} // namespace

void T_NAV_TWR_vSetDeclutterFlag(S32 nSrcIdx, S32 nCompareIdx, S32 nChartScale,
                                 S32* s32DeclutterTable) {
    if (!s32DeclutterTable || nSrcIdx < 0 || nSrcIdx >= NAV_FULL_WAYPOINT_IDS) return;
    NAV_GUARD();
    if (!takes_part(nSrcIdx)) return;
    const PairBounds bounds = pair_bounds(icon_box(), scale_factor(nChartScale));
    Placed src = placed(nSrcIdx);
    S32 c = nCompareIdx - 1;
    while (next_id(&c)) {
        if (c == nSrcIdx || !takes_part(c)) continue;
        Placed other = placed(c);
        pair(src, other, bounds, s32DeclutterTable);
    }
}

void T_NAV_TWR_vDeclutterTable(S32* s32DeclutterTable, FOURCHARID fcid) {
    if (!s32DeclutterTable) return;
    NAV_GUARD();
    const PairBounds bounds = pair_bounds(icon_box(), scale_factor(db_stored_s32(fcid, 0)));
    size_t n = 0;
    S32 id = -1;
    while (next_id(&id))
        if (takes_part(id)) {
            s_byHeight[n] = placed(id);
            s_byHeight[n++].overlap = s32DeclutterTable[id] == DCLTR_OVERLAP;
        }
    std::sort(s_byHeight, s_byHeight + n, [](const Placed& a, const Placed& b) {
        return a.y != b.y ? a.y < b.y : a.id < b.id;
    });
    // Past either way's bound no pair is a row.
    const S64 rowLimit = std::max(bounds.y.up, bounds.y.down);
    for (size_t i = 0; i < n; ++i) {
        Placed& pi = s_byHeight[i];
        for (size_t j = i + 1; j < n; ++j) {
            Placed& pj = s_byHeight[j];
            if (static_cast<S64>(pj.y) - pi.y >= rowLimit) break;
            // An overlap is final: such a pair changes neither entry.
            if (pi.overlap && pj.overlap) continue;
            if (pi.id < pj.id)
                pair(pi, pj, bounds, s32DeclutterTable);
            else
                pair(pj, pi, bounds, s32DeclutterTable);
        }
    }
}

void T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE eTable) {
    if (g_nav.s_bTemporarilyDisableDeclutterScan) return;
    NAV_GUARD();
    if (eTable == DCLTR_TABLE_RIGHT || eTable == DCLTR_TABLE_BOTH) {
        nav_fill(g_nav.s_bDeclutterWaypoints, DCLTR_NO_NEIGHBOUR);
        T_NAV_TWR_vDeclutterTable(g_nav.s_bDeclutterWaypoints, FCID("SNCS"));
    }
    if (eTable == DCLTR_TABLE_LEFT || eTable == DCLTR_TABLE_BOTH) {
        nav_fill(g_nav.s_bDeclutterWaypointsLeft, DCLTR_NO_NEIGHBOUR);
        T_NAV_TWR_vDeclutterTable(g_nav.s_bDeclutterWaypointsLeft, FCID("SNCL"));
    }
}

void T_NAV_TWR_vDeclutterWaypointsAdd(S32 nAddIndex) {
    NAV_GUARD();
    T_NAV_TWR_vSetDeclutterFlag(nAddIndex, 0, db_stored_s32(FCID("SNCS"), 0),
                                g_nav.s_bDeclutterWaypoints);
    T_NAV_TWR_vSetDeclutterFlag(nAddIndex, 0, db_stored_s32(FCID("SNCL"), 0),
                                g_nav.s_bDeclutterWaypointsLeft);
}
