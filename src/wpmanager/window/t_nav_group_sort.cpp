// Sorting the browsed group's items: six orders over names, dates,
// distances from the boat and icon keys. Equal keys fall back to the item
// id, so every comparison is a strict weak ordering and the sort can never
// be handed an inconsistent order; which of two equal names comes first is
// left to the sort, as the user sees it.
#include "wpmanager/window/t_nav_group.h"
#include "wpmanager/window/t_nav_group_priv.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/u_convert.h"
#include "nav/maths/nv_navig.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_store.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr double kNoRouteDistance = 40075004.0;

struct CMP_DATA {
    union {
        const char* pBuff;
        U8 u8Buff;
        U32 u32Buff;
        float fBuff;
    } puff;
    // The name orders' first eight bytes, each as its order ranks it, most
    // significant first: two names whose prefixes differ are ordered by them
    // alone, at one integer comparison.
    U64 u64Prefix;
    U16 u16ListIDs;
};

CMP_DATA s_CmpDataList[WPM_LIST_MAX];
// The names the entries point to; they stay put while the entries move.
char s_aNames[WPM_LIST_MAX][21];
// Running maximum of a group's distance walk; zero between walks.
double s_u16GroupDistance = 0;

int by_id(const CMP_DATA* x, const CMP_DATA* y) {
    return x->u16ListIDs < y->u16ListIDs ? -1 : x->u16ListIDs > y->u16ListIDs ? 1 : 0;
}

U8 icon_key(U16 id) {
    switch (wpm::kind_of(id)) {
    case WpmKind::group:
        return 200;
    case WpmKind::route:
        return 201;
    case WpmKind::track:
        return 202;
    case WpmKind::lorpath:
        return 203;
    case WpmKind::waypoint:
    case WpmKind::peer:
        return T_NAV_u8GetWaypointIcon(id);
    case WpmKind::none:
        break;
    }
    return 0;
}

U32 date_of(U16 id) {
    switch (wpm::kind_of(id)) {
    case WpmKind::group:
        if (const GROUP_HEADER_V1* h = wpm::group_header(id)) return h->u32DateTime;
        break;
    case WpmKind::route:
        if (const ROUTE* r = wpm::route_of(id)) return r->u32DateTime;
        break;
    case WpmKind::track:
        if (const TRACK_HEADER* t = T_NAV_pGetTrackHeader(NAV_TRACK_INDEX(id)))
            return t->u32DateTime;
        break;
    case WpmKind::lorpath:
        if (const LORPATH_HEADER* p = T_NAV_pGetLorpathHeader(NAV_LORPATH_INDEX(id)))
            return p->u32DateTime;
        break;
    case WpmKind::waypoint:
    case WpmKind::peer:
        if (const WAYPOINT* w = T_NAV_pGetWaypoint(id)) return w->u32DateTime;
        break;
    case WpmKind::none:
        break;
    }
    return 0;
}

// The boat's distance to a waypoint; false for an id that is none.
bool waypoint_distance(U16 id, double* d) {
    const WpmKind k = wpm::kind_of(id);
    if (k != WpmKind::waypoint && k != WpmKind::peer) return false;
    POINT p{};
    T_NAV_vCopyWaypointPoint(id, &p);
    T_NAV_GROUP_vCalDistance(p, d);
    return true;
}

void route_distance(const ROUTE* r, double* d) {
    for (U32 i = 0; i < RT_POINTS(r); ++i) {
        double v = 0;
        if (waypoint_distance(r->anWaypoint[i], &v) && v < *d) *d = v;
    }
}

// The largest distance of any waypoint below the group, directly, in a
// route or in a subgroup at any depth. Bodies met before end a chain and
// groups already walked are not walked again, so a loop ends.
void group_distance_walk(U16 g, std::vector<bool>& seenGroups, std::vector<bool>& seenBodies) {
    const S32 gs = NAV_GROUP_SLOT(g);
    if (gs < 0 || seenGroups[static_cast<size_t>(gs)]) return;
    seenGroups[static_cast<size_t>(gs)] = true;
    const GROUP_HEADER_V1* h = wpm::group_header(g);
    if (!h) return;
    U16 b = h->u16FirstBodyIndex;
    while (b != NAV_NO_ID) {
        const S32 bs = NAV_GROUP_SLOT(b);
        if (bs < 0 || seenBodies[static_cast<size_t>(bs)]) return;
        seenBodies[static_cast<size_t>(bs)] = true;
        GROUP_SLOT* s = T_NAV_pGetGroupSlot(b);
        if (!s || (s->body.u8Status & WP_KIND_MASK) != WP_KIND_GROUP_BODY) return;
        for (U16 id : s->body.u16Item) {
            double v = 0;
            switch (wpm::kind_of(id)) {
            case WpmKind::waypoint:
            case WpmKind::peer:
                if (waypoint_distance(id, &v)) s_u16GroupDistance = std::max(s_u16GroupDistance, v);
                break;
            case WpmKind::route:
                if (const ROUTE* r = wpm::route_of(id))
                    for (U32 i = 0; i < RT_POINTS(r); ++i)
                        if (waypoint_distance(r->anWaypoint[i], &v))
                            s_u16GroupDistance = std::max(s_u16GroupDistance, v);
                break;
            case WpmKind::group:
                group_distance_walk(id, seenGroups, seenBodies);
                break;
            default:
                break;
            }
        }
        b = s->body.u16NextIndex;
    }
}

float distance_of(U16 id) {
    double d = 0;
    switch (wpm::kind_of(id)) {
    case WpmKind::waypoint:
    case WpmKind::peer:
        waypoint_distance(id, &d);
        break;
    case WpmKind::group:
        T_NAV_GROUP_vCalGroupDistance(id, &d);
        break;
    case WpmKind::route:
        d = kNoRouteDistance;
        if (const ROUTE* r = wpm::route_of(id)) route_distance(r, &d);
        break;
    case WpmKind::lorpath: {
        const U16 n = NAV_LORPATH_INDEX(id);
        T_NAV_vSetLorpathClosest(n);
        if (const LORPATH* p = T_NAV_pGetLorpath(n)) {
            const U32 at = p->tHeader.u32ClosestTP;
            if (at < NAV_MAX_LORPATH_POINTS) T_NAV_GROUP_vCalDistance(p->aTrackPoints[at], &d);
        }
        break;
    }
    case WpmKind::track:
    case WpmKind::none:
        break;
    }
    return static_cast<float>(d);
}

constexpr int fold_case(int c) {
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

// Each byte's place in the Z-A order's byte order: by its folded value, and
// of a capital and its small letter the capital first (the byte order).
constexpr std::array<U8, 256> kFoldedRank = [] {
    std::array<U8, 256> rank{};
    for (int b = 0; b < 256; ++b) {
        int below = 0;
        for (int c = 0; c < 256; ++c) {
            below += fold_case(c) < fold_case(b) || (fold_case(c) == fold_case(b) && c < b);
        }
        rank[static_cast<size_t>(b)] = static_cast<U8>(below);
    }
    return rank;
}();

// The first eight bytes of a name (zero past its end), ranked by the table
// or as they are.
U64 name_prefix(const char* name, const std::array<U8, 256>* rank) {
    U64 p = 0;
    int i = 0;
    for (; i < 8 && name[i] != '\0'; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        p = (p << 8) | (rank ? (*rank)[c] : c);
    }
    return p << (8 * (8 - i));
}

int cmp_a2z(const void* a, const void* b) {
    const auto* x = static_cast<const CMP_DATA*>(a);
    const auto* y = static_cast<const CMP_DATA*>(b);
    const int c = strcmp(x->puff.pBuff, y->puff.pBuff);
    return c != 0 ? (c < 0 ? -1 : 1) : by_id(x, y);
}

} // namespace

// Case folded where two names differ in letter, raw bytes where they differ
// only in case.
int T_NAV_GROUP_iAlphabetCmp(const char* x, const char* y) {
    for (;; ++x, ++y) {
        const unsigned char rx = static_cast<unsigned char>(*x);
        const unsigned char ry = static_cast<unsigned char>(*y);
        const int fx = fold_case(rx);
        const int fy = fold_case(ry);
        if (fx == 0 || fx != fy) return fx - fy;
        if (rx != ry) return rx - ry;
    }
}

namespace {

int cmp_z2a(const void* a, const void* b) {
    const auto* x = static_cast<const CMP_DATA*>(a);
    const auto* y = static_cast<const CMP_DATA*>(b);
    const int c = T_NAV_GROUP_iAlphabetCmp(x->puff.pBuff, y->puff.pBuff);
    return c != 0 ? (c < 0 ? 1 : -1) : by_id(x, y);
}

// The name orders with their prefixes first; the whole names and the ids
// only where the prefixes are equal.
int cmp_a2z_prefix(const void* a, const void* b) {
    const U64 x = static_cast<const CMP_DATA*>(a)->u64Prefix;
    const U64 y = static_cast<const CMP_DATA*>(b)->u64Prefix;
    return x != y ? (x < y ? -1 : 1) : cmp_a2z(a, b);
}

int cmp_z2a_prefix(const void* a, const void* b) {
    const U64 x = static_cast<const CMP_DATA*>(a)->u64Prefix;
    const U64 y = static_cast<const CMP_DATA*>(b)->u64Prefix;
    return x != y ? (x < y ? 1 : -1) : cmp_z2a(a, b);
}

int cmp_newest(const void* a, const void* b) {
    const auto* x = static_cast<const CMP_DATA*>(a);
    const auto* y = static_cast<const CMP_DATA*>(b);
    if (x->puff.u32Buff == y->puff.u32Buff) return by_id(x, y);
    return x->puff.u32Buff > y->puff.u32Buff ? -1 : 1;
}

int cmp_oldest(const void* a, const void* b) {
    const auto* x = static_cast<const CMP_DATA*>(a);
    const auto* y = static_cast<const CMP_DATA*>(b);
    if (x->puff.u32Buff == y->puff.u32Buff) return by_id(x, y);
    return x->puff.u32Buff < y->puff.u32Buff ? -1 : 1;
}

int cmp_distance(const void* a, const void* b) {
    const auto* x = static_cast<const CMP_DATA*>(a);
    const auto* y = static_cast<const CMP_DATA*>(b);
    if (x->puff.fBuff == y->puff.fBuff) return by_id(x, y);
    return x->puff.fBuff > y->puff.fBuff ? 1 : -1;
}

int cmp_icon(const void* a, const void* b) {
    const auto* x = static_cast<const CMP_DATA*>(a);
    const auto* y = static_cast<const CMP_DATA*>(b);
    if (x->puff.u8Buff == y->puff.u8Buff) return by_id(x, y);
    return x->puff.u8Buff < y->puff.u8Buff ? 1 : -1;
}

// Every comparison ends in the ids, which are distinct in a list (an id
// listed twice, in a route, is the same entry twice), so each order is
// total and the sort's result is that order whichever sort makes it. The
// comparison is handed to the sort as a template argument so that it is
// inlined: through a function pointer, as qsort takes it, the calls and
// the copies of the entries cost more than the comparisons themselves.
template <int (*cmp)(const void*, const void*)> void sort_by(U16 n) {
    std::sort(s_CmpDataList, s_CmpDataList + n,
              [](const CMP_DATA& a, const CMP_DATA& b) { return cmp(&a, &b) < 0; });
}

// Within each run of one icon key, names in ascending byte order. The keys
// and names are read once; each run is sorted on its own, so the pass grows
// as n log n. Equal names within a run keep the order of their ids, as
// equal keys do in every order.
void name_pass_after_icon(U16* ids, U16 count) {
    static U8 keys[WPM_LIST_MAX];
    static const char* names[WPM_LIST_MAX];
    static U16 order[WPM_LIST_MAX];
    static U16 sorted[WPM_LIST_MAX];
    for (U16 i = 0; i < count; ++i) {
        keys[i] = icon_key(ids[i]);
        wpm::name_of(ids[i], s_aNames[i], sizeof s_aNames[i]);
        names[i] = s_aNames[i];
        order[i] = i;
    }
    for (U16 start = 0; start < count;) {
        U16 end = static_cast<U16>(start + 1);
        while (end < count && keys[end] == keys[start])
            ++end;
        std::sort(order + start, order + end, [ids](U16 a, U16 b) {
            const int c = strcmp(names[a], names[b]);
            return c != 0 ? c < 0 : ids[a] < ids[b];
        });
        start = end;
    }
    for (U16 i = 0; i < count; ++i)
        sorted[i] = ids[order[i]];
    std::copy(sorted, sorted + count, ids);
}

} // namespace

namespace wpm {

void sort_list(SORTBY_ORDER order, U16* ids, U16* pCount) {
    const U16 n = std::min<U16>(*pCount, WPM_LIST_MAX);
    for (U16 i = 0; i < n; ++i) {
        CMP_DATA& e = s_CmpDataList[i];
        e.u16ListIDs = ids[i];
        switch (order) {
        case SORTBY_ATOZ:
        case SORTBY_ZTOA:
            wpm::name_of(ids[i], s_aNames[i], sizeof s_aNames[i]);
            e.puff.pBuff = s_aNames[i];
            e.u64Prefix = name_prefix(s_aNames[i], order == SORTBY_ZTOA ? &kFoldedRank : nullptr);
            break;
        case SORTBY_NEWEST:
        case SORTBY_OLDEST:
            e.puff.u32Buff = date_of(ids[i]);
            break;
        case SORTBY_DISTANCE:
            e.puff.fBuff = distance_of(ids[i]);
            break;
        case SORTBY_ICON:
            e.puff.u8Buff = icon_key(ids[i]);
            break;
        }
    }
    switch (order) {
    case SORTBY_ATOZ:
        sort_by<cmp_a2z_prefix>(n);
        break;
    case SORTBY_ZTOA:
        sort_by<cmp_z2a_prefix>(n);
        break;
    case SORTBY_NEWEST:
        sort_by<cmp_newest>(n);
        break;
    case SORTBY_OLDEST:
        sort_by<cmp_oldest>(n);
        break;
    case SORTBY_DISTANCE:
        sort_by<cmp_distance>(n);
        break;
    case SORTBY_ICON:
        sort_by<cmp_icon>(n);
        break;
    }
    const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
    U16 out = 0;
    for (U16 i = 0; i < n; ++i)
        if (s_CmpDataList[i].u16ListIDs != root) ids[out++] = s_CmpDataList[i].u16ListIDs;
    *pCount = out;
    memset(s_CmpDataList, 0, sizeof s_CmpDataList);
    if (order == SORTBY_ICON) name_pass_after_icon(ids, out);
}

} // namespace wpm

void T_NAV_GROUP_vSortByOrder(SORTBY_ORDER order) {
    wpm::sort_list(order, g_wpm.list, &g_wpm.listCount);
}

void T_NAV_GROUP_vShowItemListSortByOrder(void) {
    {
        MutexHold lock(RES_NAV_DATA);
        T_NAV_GROUP_vSortByOrder(g_wpm.sortOrder);
        g_wpm.firstShown = 0;
        wpm::fill_window();
    }
    g_wpm.highlight = NAV_NO_ID;
}

void T_NAV_GROUP_vCalDistance(POINT target, double* fdistance) {
    if (!fdistance) return;
    S32 x = 0, y = 0;
    POINT boat{0, 0};
    if (H_DATABASE_bFetchS32(FCID("ILAT"), &y, nullptr, nullptr) &&
        H_DATABASE_bFetchS32(FCID("ILON"), &x, nullptr, nullptr))
        boat = POINT{x, y};
    POSITION from{}, to{};
    nv_MeterToDegr(&boat, &from);
    nv_MeterToDegr(&target, &to);
    double course = 0, nm = 0;
    nv_RouteAngle(&boat, &target, &course);
    nv_CalcDistance(&from, &to, course, &nm);
    U32 unit = U_NAUT_MILES;
    H_DATABASE_bFetchU32(FCID("SUDS"), &unit, nullptr, nullptr);
    if (unit == U_KM)
        nm = dGenericConvert(nm, U_NAUT_MILES, U_KM);
    else if (unit == U_STAT_MILES)
        nm = dGenericConvert(nm, U_NAUT_MILES, U_STAT_MILES);
    *fdistance = nm;
}

void T_NAV_GROUP_vCalGroupDistance(U16 indexGroup, double* fdistance) {
    if (!fdistance || !wpm::group_header(indexGroup)) return;
    std::vector<bool> seenGroups(NAV_MAX_WAYPOINTS), seenBodies(NAV_MAX_WAYPOINTS);
    s_u16GroupDistance = 0;
    group_distance_walk(indexGroup, seenGroups, seenBodies);
    *fdistance = s_u16GroupDistance;
    s_u16GroupDistance = 0;
}

namespace wpm {

U8 item_icon_key(U16 id) {
    return icon_key(id);
}

U32 item_date(U16 id) {
    return date_of(id);
}

double item_distance(U16 id) {
    return distance_of(id);
}

} // namespace wpm
