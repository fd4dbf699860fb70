// Sorted lists of the selection dialogs and the waypoint manager, their
// comparators, names, dates and distances of list entries, and the nearby
// searches behind the cursor and radar picks.
//
// Every comparator breaks ties by id, so each sort has a strict weak
// ordering and its result is defined. Lists never write past the capacity
// the caller gives.
#include "core/runtime/h_database.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"
#include "lang/navstore.h"
#include "nav/maths/nv_navig.h"
#include "nav/maths/u_nav_geometry.h"
#include "navstore/store/t_nav_store_internal.h"
#include "navstore/store/t_nav_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

int cmp_u32(U32 a, U32 b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

int cmp_double(double a, double b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Names compare byte by byte as unsigned values up to the first NUL.
int cmp_name(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const U8 ca = static_cast<U8>(a[i]), cb = static_cast<U8>(b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
    return 0;
}

U16 id_of(const void* p) {
    U16 v;
    memcpy(&v, p, sizeof v);
    return v;
}

const WAYPOINT* wp(const void* p) {
    return nav_waypoint_of_id(id_of(p));
}

ST_POINT_TYPE_INDEX entry_of(const void* p) {
    ST_POINT_TYPE_INDEX e;
    memcpy(&e, p, sizeof e);
    return e;
}

// The identity order of mixed entries: type, index, then start before end.
int cmp_entry_identity(const ST_POINT_TYPE_INDEX& a, const ST_POINT_TYPE_INDEX& b) {
    if (int c = cmp_u32(TWR_TYPE(&a), TWR_TYPE(&b))) return c;
    if (int c = cmp_u32(TWR_INDEX(&a), TWR_INDEX(&b))) return c;
    const U32 sa =
        TWR_TYPE(&a) == TWR_TYPE_LORPATH ? TWR_LORPATH_START_END(&a) : TWR_ROUTE_START_END(&a);
    const U32 sb =
        TWR_TYPE(&b) == TWR_TYPE_LORPATH ? TWR_LORPATH_START_END(&b) : TWR_ROUTE_START_END(&b);
    return cmp_u32(sa, sb);
}

U32 entry_start_end(const ST_POINT_TYPE_INDEX* e) {
    return TWR_TYPE(e) == TWR_TYPE_LORPATH ? TWR_LORPATH_START_END(e) : TWR_ROUTE_START_END(e);
}

const char* entry_name(const ST_POINT_TYPE_INDEX* e, size_t* pLen) {
    const U16 i = TWR_INDEX(e);
    switch (TWR_TYPE(e)) {
    case TWR_TYPE_WAYPOINT:
        if (const WAYPOINT* w = nav_waypoint_of_id(i)) {
            *pLen = sizeof w->sName;
            return w->sName;
        }
        break;
    case TWR_TYPE_ROUTE:
        if (i < NAV_MAX_ROUTES) {
            *pLen = 20;
            return g_nav.s_Route[i].sName;
        }
        break;
    case TWR_TYPE_LORPATH:
        if (i < NAV_MAX_LORPATHS) {
            *pLen = 12;
            return g_nav.s_Lorpath[i].tHeader.sName;
        }
        break;
    default:
        break;
    }
    *pLen = 0;
    return "";
}

U32 entry_time(const ST_POINT_TYPE_INDEX* e) {
    U32 t = 0;
    POINT p{};
    T_NAV_vGetTwrPointDateTime(e, &t, &p);
    return t;
}

void reset_distance_cache() {
    nav_fill(g_nav.s_dDistanceCache, -1.0);
    S32 x = 0, y = 0;
    g_nav.s_ptSortBoat = POINT{0, 0};
    if (H_DATABASE_bFetchS32(FCID("ILAT"), &y, nullptr, nullptr) &&
        H_DATABASE_bFetchS32(FCID("ILON"), &x, nullptr, nullptr))
        g_nav.s_ptSortBoat = POINT{x, y};
    POSITION pos{0.0, 0.0};
    nv_MeterToDegr(&g_nav.s_ptSortBoat, &pos);
    g_nav.s_dSortBoatLat = pos.lat;
    g_nav.s_dSortBoatLon = pos.lon;
}

double distance_from_boat(POINT to) {
    double brg = 0.0, nm = -1.0;
    const POSITION boat{g_nav.s_dSortBoatLat, g_nav.s_dSortBoatLon};
    POSITION pos{0.0, 0.0};
    if (nv_Failed(nv_RouteAngle(&g_nav.s_ptSortBoat, &to, &brg)) ||
        nv_Failed(nv_MeterToDegr(&to, &pos)) || nv_Failed(nv_CalcDistance(&boat, &pos, brg, &nm)))
        return -1.0;
    return nm;
}

double waypoint_distance(U16 id) {
    if (id >= NAV_FULL_WAYPOINT_IDS) return -1.0;
    double& cached = g_nav.s_dDistanceCache[id];
    if (cached < 0.0) {
        const WAYPOINT* w = nav_waypoint_of_id(id);
        if (w) cached = distance_from_boat(w->pt);
    }
    return cached;
}

template <typename T> void sort_with(T* first, S32 n, int (*cmp)(const void*, const void*)) {
    if (n > 1)
        std::sort(first, first + n, [cmp](const T& a, const T& b) { return cmp(&a, &b) < 0; });
}

// The waypoint part of a list: man-overboard points first (front), then the
// rest; position holds by the icon rule. Returns the front count.
struct Gathered {
    S32 front = 0;
    S32 total = 0;
};

template <typename Put>
Gathered gather_waypoints(bool includeTemporary, bool allTables, int iconRule, Put put) {
    // iconRule: 0 any icon, 1 no position holds, 2 position holds only.
    Gathered g;
    const S32 tables = allTables ? NAV_WAYPOINT_TABLES : 1;
    for (int pass = 0; pass < 2; ++pass) {
        for (S32 t = 0; t < tables; ++t)
            for (S32 i = 0; i < g_nav.s_nMaxUsedWaypointIndex[t] && i < NAV_MAX_WAYPOINTS; ++i) {
                const WAYPOINT* w = nav_slot(t, i);
                const U8 kind = WP_KIND(w);
                const bool hold = w->u8Icon == WP_ICON_POSITION_HOLD;
                bool take;
                if (iconRule == 2)
                    take = pass == 1 && hold &&
                           (kind == WP_KIND_WAYPOINT ||
                            (includeTemporary && kind == WP_KIND_TEMPORARY));
                else if (pass == 0)
                    take = kind == WP_KIND_MOB;
                else
                    take =
                        kind == WP_KIND_WAYPOINT || (includeTemporary && kind == WP_KIND_TEMPORARY);
                if (take && iconRule == 1 && hold) take = false;
                if (take && put(static_cast<U16>(t << 12 | i))) ++g.total;
            }
        if (pass == 0) g.front = g.total;
    }
    return g;
}

int (*waypoint_comparator(NAV_WPT_SORT_ORDER o))(const void*, const void*) {
    if (o == NAV_WPT_SORT_BY_DISTANCE) return T_NAV_nCompareWaypointsByDistance;
    if (o == NAV_WPT_SORT_BY_TIME) return T_NAV_nCompareWaypointsByTime;
    return T_NAV_nCompareWaypointsByName;
}

int (*mixed_comparator(NAV_WPT_SORT_ORDER o))(const void*, const void*) {
    if (o == NAV_WPT_SORT_BY_DISTANCE) return T_NAV_nCompareTwrPointsByDistance;
    if (o == NAV_WPT_SORT_BY_TIME) return T_NAV_nCompareTwrPointsByTime;
    return T_NAV_nCompareTwrPointsByName;
}

// Integer rotation into the heading frame without leaving 32 bits.
void heading_frame(S32 dx, S32 dy, S32 heading, S64* pAhead, S64* pAcross) {
    const S64 s = U_NAV_nIntSin(heading), c = U_NAV_nIntCos(heading);
    // 64-bit products: no scaling is needed to stay exact.
    *pAhead = (c * dy + s * dx) / 65536;
    *pAcross = (c * dx - s * dy) / 65536;
}

} // namespace

ST_POINT_TYPE_INDEX TWR_MAKE_ENTRY(U32 type, U16 index, U32 startEnd) {
    ST_POINT_TYPE_INDEX e{index, type & 0xF};
    if (type == TWR_TYPE_LORPATH)
        e.u32Word0 |= (startEnd & 3) << 28;
    else
        e.u32Word0 |= (startEnd & 3) << 26;
    return e;
}

// --- Comparators ---------------------------------------------------------------------

int T_NAV_nCompareWaypointsByName(const void* a, const void* b) {
    const WAYPOINT *wa = wp(a), *wb = wp(b);
    if (wa && wb)
        if (int c = cmp_name(wa->sName, wb->sName, sizeof wa->sName)) return c;
    return cmp_u32(id_of(a), id_of(b));
}

int T_NAV_nCompareWaypointsByTime(const void* a, const void* b) {
    const WAYPOINT *wa = wp(a), *wb = wp(b);
    if (wa && wb)
        if (int c = cmp_u32(wb->u32DateTime, wa->u32DateTime)) return c;
    return cmp_u32(id_of(a), id_of(b));
}

int T_NAV_nCompareWaypointsByDistance(const void* a, const void* b) {
    if (int c = cmp_double(waypoint_distance(id_of(a)), waypoint_distance(id_of(b)))) return c;
    return cmp_u32(id_of(a), id_of(b));
}

int T_NAV_nCompareRouteNames(const void* a, const void* b) {
    const U16 ia = id_of(a), ib = id_of(b);
    if (ia < NAV_MAX_ROUTES && ib < NAV_MAX_ROUTES)
        if (int c = cmp_name(g_nav.s_Route[ia].sName, g_nav.s_Route[ib].sName, 20)) return c;
    return cmp_u32(ia, ib);
}

int T_NAV_nCompareTracks(const void* a, const void* b) {
    const U16 ia = id_of(a), ib = id_of(b);
    if (ia < NAV_MAX_TRACKS && ib < NAV_MAX_TRACKS)
        if (int c = cmp_name(g_nav.s_TrackHeader[ia].sName, g_nav.s_TrackHeader[ib].sName, 20))
            return c;
    return cmp_u32(ia, ib);
}

int T_NAV_nCompareLorpathNames(const void* a, const void* b) {
    const U16 ia = id_of(a), ib = id_of(b);
    if (ia < NAV_MAX_LORPATHS && ib < NAV_MAX_LORPATHS)
        if (int c =
                cmp_name(g_nav.s_Lorpath[ia].tHeader.sName, g_nav.s_Lorpath[ib].tHeader.sName, 12))
            return c;
    return cmp_u32(ia, ib);
}

int T_NAV_nCompareLorpathsByName(const void* a, const void* b) {
    return T_NAV_nCompareLorpathNames(a, b);
}

int T_NAV_nCompareLorpathsByTime(const void* a, const void* b) {
    const U16 ia = id_of(a), ib = id_of(b);
    if (ia < NAV_MAX_LORPATHS && ib < NAV_MAX_LORPATHS)
        if (int c = cmp_u32(g_nav.s_Lorpath[ib].tHeader.u32DateTime,
                            g_nav.s_Lorpath[ia].tHeader.u32DateTime))
            return c;
    return cmp_u32(ia, ib);
}

int T_NAV_nCompareLorpathsByDistance(const void* a, const void* b) {
    const U16 ia = id_of(a), ib = id_of(b);
    if (ia < NAV_MAX_LORPATHS && ib < NAV_MAX_LORPATHS)
        if (int c = cmp_u32(g_nav.s_Lorpath[ia].tHeader.u32ClosestDTG,
                            g_nav.s_Lorpath[ib].tHeader.u32ClosestDTG))
            return c;
    return cmp_u32(ia, ib);
}

int T_NAV_nCompareTwrPointsByName(const void* a, const void* b) {
    const ST_POINT_TYPE_INDEX ea = entry_of(a), eb = entry_of(b);
    size_t la = 0, lb = 0;
    const char* na = entry_name(&ea, &la);
    const char* nb = entry_name(&eb, &lb);
    if (int c = cmp_name(na, nb, la < lb ? la : lb)) return c;
    if (la != lb && cmp_name(na, nb, la > lb ? la : lb) != 0) return la < lb ? -1 : 1;
    return cmp_entry_identity(ea, eb);
}

int T_NAV_nCompareTwrPointsByTime(const void* a, const void* b) {
    const ST_POINT_TYPE_INDEX ea = entry_of(a), eb = entry_of(b);
    if (int c = cmp_u32(entry_time(&eb), entry_time(&ea))) return c;
    return cmp_entry_identity(ea, eb);
}

int T_NAV_nCompareTwrPointsByDistance(const void* a, const void* b) {
    const ST_POINT_TYPE_INDEX ea = entry_of(a), eb = entry_of(b);
    if (int c = cmp_double(T_NAV_dGetTwrPointDistance(&ea), T_NAV_dGetTwrPointDistance(&eb)))
        return c;
    return cmp_entry_identity(ea, eb);
}

// --- Lists -------------------------------------------------------------------------

void T_NAV_vGetSortedPointsList(NAV_WPT_SORT_ORDER eOrder, S32* pnCount, ST_POINT_TYPE_INDEX* pList,
                                S32 nCapacity, BOOLEAN bIncludeTemporary, BOOLEAN bAllTables,
                                BOOLEAN bAutopilotConnected, BOOLEAN bStartEnd) {
    if (!pnCount) return;
    *pnCount = 0;
    if (!pList || nCapacity <= 0) return;
    NAV_GUARD();
    S32 n = 0;
    auto put = [&](ST_POINT_TYPE_INDEX e) {
        if (n >= nCapacity) return false;
        pList[n++] = e;
        return true;
    };
    Gathered g;
    if (eOrder == NAV_WPT_SORT_BY_STAYVORS) {
        g = gather_waypoints(bIncludeTemporary, bAllTables, 2,
                             [&](U16 id) { return put(TWR_MAKE_ENTRY(TWR_TYPE_WAYPOINT, id, 0)); });
    } else if (eOrder <= NAV_WPT_SORT_BY_WAYPOINTS) {
        g = gather_waypoints(bIncludeTemporary, bAllTables,
                             eOrder == NAV_WPT_SORT_BY_WAYPOINTS ? 1 : 0,
                             [&](U16 id) { return put(TWR_MAKE_ENTRY(TWR_TYPE_WAYPOINT, id, 0)); });
    }
    const bool paths = bAutopilotConnected &&
                       (eOrder <= NAV_WPT_SORT_BY_DISTANCE || eOrder == NAV_WPT_SORT_BY_LORPATHS);
    if (paths)
        for (U16 i = 0; i < NAV_MAX_LORPATHS; ++i) {
            if (g_nav.s_Lorpath[i].tHeader.nCount == 0) continue;
            if (!bStartEnd) {
                put(TWR_MAKE_ENTRY(TWR_TYPE_LORPATH, i, 0));
            } else {
                put(TWR_MAKE_ENTRY(TWR_TYPE_LORPATH, i, 1));
                put(TWR_MAKE_ENTRY(TWR_TYPE_LORPATH, i, 2));
            }
        }
    if (eOrder <= NAV_WPT_SORT_BY_DISTANCE || eOrder == NAV_WPT_SORT_BY_ROUTES)
        for (U16 i = 0; i < NAV_MAX_ROUTES; ++i) {
            if (RT_IS_FREE(&g_nav.s_Route[i])) continue;
            if (!bStartEnd) {
                put(TWR_MAKE_ENTRY(TWR_TYPE_ROUTE, i, 0));
            } else {
                put(TWR_MAKE_ENTRY(TWR_TYPE_ROUTE, i, 1));
                put(TWR_MAKE_ENTRY(TWR_TYPE_ROUTE, i, 2));
            }
        }
    if (eOrder == NAV_WPT_SORT_BY_DISTANCE) reset_distance_cache();
    const auto cmp = mixed_comparator(eOrder);
    const S32 front = g.front < n ? g.front : n;
    sort_with(pList, front, cmp);
    sort_with(pList + front, n - front, cmp);
    *pnCount = n;
}

void T_NAV_vGetSortedWaypoints(NAV_WPT_SORT_ORDER eOrder, S32* pnCount, U16* pIds, S32 nCapacity,
                               BOOLEAN bIncludeTemporary, BOOLEAN bAllTables) {
    if (!pnCount) return;
    *pnCount = 0;
    if (!pIds || nCapacity <= 0) return;
    NAV_GUARD();
    S32 n = 0;
    const Gathered g = gather_waypoints(bIncludeTemporary, bAllTables, 0, [&](U16 id) {
        if (n >= nCapacity) return false;
        pIds[n++] = id;
        return true;
    });
    if (eOrder == NAV_WPT_SORT_BY_DISTANCE) reset_distance_cache();
    const auto cmp = waypoint_comparator(eOrder);
    sort_with(pIds, g.front, cmp);
    sort_with(pIds + g.front, n - g.front, cmp);
    *pnCount = n;
}

namespace {

template <typename Used>
void index_list(S32* pnCount, U16* pIndices, S32 nCapacity, S32 size, Used used,
                int (*cmp)(const void*, const void*)) {
    if (!pnCount) return;
    *pnCount = 0;
    if (!pIndices || nCapacity <= 0) return;
    NAV_GUARD();
    S32 n = 0;
    for (S32 i = 0; i < size && n < nCapacity; ++i)
        if (used(i)) pIndices[n++] = static_cast<U16>(i);
    sort_with(pIndices, n, cmp);
    *pnCount = n;
}

} // namespace

void T_NAV_vGetRoutes(S32* pnCount, U16* pIndices, S32 nCapacity) {
    index_list(
        pnCount, pIndices, nCapacity, NAV_MAX_ROUTES,
        [](S32 i) { return !RT_IS_FREE(&g_nav.s_Route[i]); }, T_NAV_nCompareRouteNames);
}

void T_NAV_vGetTracks(S32* pnCount, U16* pIndices, S32 nCapacity) {
    index_list(
        pnCount, pIndices, nCapacity, NAV_MAX_TRACKS,
        [](S32 i) { return g_nav.s_TrackHeader[i].u16Count != 0; }, T_NAV_nCompareTracks);
}

void T_NAV_vGetLorpaths(S32* pnCount, U16* pIndices, S32 nCapacity) {
    index_list(
        pnCount, pIndices, nCapacity, NAV_MAX_LORPATHS,
        [](S32 i) { return g_nav.s_Lorpath[i].tHeader.nCount != 0; }, T_NAV_nCompareLorpathNames);
}

void T_NAV_vGetSortedLorpaths(NAV_WPT_SORT_ORDER eOrder, S32 nCount, U16* pIndices) {
    if (!pIndices || nCount <= 0) return;
    NAV_GUARD();
    sort_with(pIndices, nCount,
              eOrder == NAV_WPT_SORT_BY_DISTANCE ? T_NAV_nCompareLorpathsByDistance
              : eOrder == NAV_WPT_SORT_BY_TIME   ? T_NAV_nCompareLorpathsByTime
                                                 : T_NAV_nCompareLorpathsByName);
}

// --- Names, dates, distances -------------------------------------------------------------

void T_NAV_vGetTwrPointName(const ST_POINT_TYPE_INDEX* pEntry, char* pBuffer, size_t length,
                            BOOLEAN bStartEnd) {
    if (!pEntry || !pBuffer || length == 0) return;
    pBuffer[0] = '\0';
    const U32 type = TWR_TYPE(pEntry);
    if (type != TWR_TYPE_WAYPOINT && type != TWR_TYPE_ROUTE && type != TWR_TYPE_LORPATH) {
        log_me("WRONG TWR nType: %d", static_cast<int>(type));
        return;
    }
    size_t n = 0;
    const char* name = entry_name(pEntry, &n);
    size_t k = 0;
    while (k < n && k + 1 < length && name[k]) {
        pBuffer[k] = name[k];
        ++k;
    }
    pBuffer[k] = '\0';
    const U32 se = entry_start_end(pEntry);
    if (!bStartEnd || (se != 1 && se != 2) || type == TWR_TYPE_WAYPOINT) return;
    const char* word = (se == 1 ? lang::to_start : lang::to_end)[nCurrentLanguage];
    if (k + 1 < length) pBuffer[k++] = ' ';
    for (const char* c = word; *c && k + 1 < length; ++c)
        pBuffer[k++] = *c;
    pBuffer[k] = '\0';
}

void T_NAV_vGetTwrPointDateTime(const ST_POINT_TYPE_INDEX* pEntry, U32* pDateTime, POINT* pPoint) {
    if (!pEntry || !pDateTime || !pPoint) return;
    const U16 i = TWR_INDEX(pEntry);
    const bool end = entry_start_end(pEntry) == 2;
    switch (TWR_TYPE(pEntry)) {
    case TWR_TYPE_WAYPOINT:
        if (const WAYPOINT* w = nav_waypoint_of_id(i)) {
            *pDateTime = w->u32DateTime;
            *pPoint = w->pt;
        }
        break;
    case TWR_TYPE_ROUTE: {
        if (i >= NAV_MAX_ROUTES) break;
        const ROUTE* r = &g_nav.s_Route[i];
        *pDateTime = r->u32DateTime;
        const U32 n = RT_POINTS(r);
        if (n == 0) break;
        if (const WAYPOINT* w = nav_waypoint_of_id(r->anWaypoint[end ? n - 1 : 0])) *pPoint = w->pt;
        break;
    }
    case TWR_TYPE_LORPATH: {
        if (i >= NAV_MAX_LORPATHS) {
            *pDateTime = 0;
            break;
        }
        const LORPATH* p = &g_nav.s_Lorpath[i];
        *pDateTime = p->tHeader.u32DateTime;
        const U32 n =
            p->tHeader.nCount > NAV_MAX_LORPATH_POINTS ? NAV_MAX_LORPATH_POINTS : p->tHeader.nCount;
        if (n) *pPoint = p->aTrackPoints[end ? n - 1 : 0];
        break;
    }
    default:
        break;
    }
}

double T_NAV_dGetTwrPointDistance(const ST_POINT_TYPE_INDEX* pEntry) {
    if (!pEntry) return -1.0;
    const U16 i = TWR_INDEX(pEntry);
    switch (TWR_TYPE(pEntry)) {
    case TWR_TYPE_WAYPOINT:
        return waypoint_distance(i);
    case TWR_TYPE_ROUTE: {
        if (i >= NAV_MAX_ROUTES) return -1.0;
        const ROUTE* r = &g_nav.s_Route[i];
        const U32 n = RT_POINTS(r);
        if (n == 0) return -1.0;
        const WAYPOINT* w =
            nav_waypoint_of_id(r->anWaypoint[entry_start_end(pEntry) == 2 ? n - 1 : 0]);
        return w ? distance_from_boat(w->pt) : -1.0;
    }
    case TWR_TYPE_LORPATH:
        if (i >= NAV_MAX_LORPATHS) return -1.0;
        return dConvertFromInternal(g_nav.s_Lorpath[i].tHeader.u32ClosestDTG, D_DISTANCE,
                                    U_NAUT_MILES);
    default:
        return -1.0;
    }
}

// --- Nearby searches ----------------------------------------------------------------------

namespace {

struct Nearby {
    S32 x, y, halfWidth, length, heading;
    S64 R, best;
    // Whether a candidate qualifies and beats the best so far.
    bool take(POINT c) {
        const S64 dx = nav_wrap_dx(static_cast<S64>(c.x) - x);
        const S64 dy = static_cast<S64>(c.y) - y;
        if (std::llabs(dx) > R || std::llabs(dy) > R || (dx == 0 && dy == 0)) return false;
        S64 ahead, across;
        heading_frame(static_cast<S32>(dx), static_cast<S32>(dy), heading, &ahead, &across);
        if (!(ahead > 0 && ahead <= length && across >= -halfWidth && across <= halfWidth))
            return false;
        const S64 score = std::llabs(dx) + std::llabs(dy);
        if (score >= best) return false;
        best = score;
        return true;
    }
};

Nearby make_nearby(S32 x, S32 y, S32 nHalfWidth, S32 nLength, S32 nHeading) {
    const S64 R = nHalfWidth > nLength ? nHalfWidth : nLength;
    return Nearby{x, y, nHalfWidth, nLength, nHeading, R, 2 * R + 1};
}

} // namespace

U16 T_NAV_nFindNearbyWaypoint(S32 x, S32 y, S32 nHalfWidth, S32 nLength, S32 nHeading) {
    NAV_GUARD();
    Nearby s = make_nearby(x, y, nHalfWidth, nLength, nHeading);
    U16 found = NAV_NO_ID;
    for (S32 t = 0; t < NAV_WAYPOINT_TABLES; ++t)
        for (S32 i = 0; i < g_nav.s_nMaxUsedWaypointIndex[t] && i < NAV_MAX_WAYPOINTS; ++i) {
            const WAYPOINT* w = nav_slot(t, i);
            // Group slots hold links where a waypoint holds its position.
            if (WP_IS_WAYPOINT_KIND(WP_KIND(w)) && s.take(w->pt))
                found = static_cast<U16>(t << 12 | i);
        }
    return found;
}

U16 T_NAV_nFindNearbyLorpathStartEnd(S32 x, S32 y, S32 nHalfWidth, S32 nLength, S32 nHeading,
                                     POINT* pPoint) {
    NAV_GUARD();
    Nearby s = make_nearby(x, y, nHalfWidth, nLength, nHeading);
    U16 found = NAV_NO_ID;
    for (U16 i = 0; i < NAV_MAX_LORPATHS; ++i) {
        const LORPATH* p = &g_nav.s_Lorpath[i];
        const LORPATH_HEADER& h = p->tHeader;
        if (!h.nCount || !h.u32DateTime || !h.u32Visible || !h.u32DisplayedOnChart) continue;
        const U32 n = h.nCount > NAV_MAX_LORPATH_POINTS ? NAV_MAX_LORPATH_POINTS : h.nCount;
        if (s.take(p->aTrackPoints[0])) {
            found = i;
            if (pPoint) *pPoint = p->aTrackPoints[0];
        } else if (s.take(p->aTrackPoints[n - 1])) {
            found = i;
            if (pPoint) *pPoint = p->aTrackPoints[n - 1];
        }
    }
    return found;
}
