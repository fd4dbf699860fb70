// Browsing the group tree: entering groups and routes, the page that holds
// a highlighted id, the path bar, refreshes after changes made elsewhere,
// and the chart preview's item list and scale.
//
// Every walk of a body chain stops at a body it has met before and every
// parent walk after WPM_MAX_PARENT_STEPS steps, so a damaged or imported
// tree with a loop cannot hold the navigation or view task. The list
// rebuilds hold RES_NAV_DATA, which the render holds too, so no frame shows
// a half-built list.
#include "wpmanager/window/t_nav_group.h"
#include "wpmanager/window/t_nav_group_priv.h"

#include "autopilot/client/u_quillon.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "lang/nav.h"
#include "lang/wpmanager.h"
#include "navstore/store/t_nav_data.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_store.h"

#include <algorithm>
#include <bitset>
#include <cstring>

namespace {

// Body slots met in one walk: a body met twice ends it.
class BodyWalk {
  public:
    bool first_visit(U16 bodyId) {
        const S32 slot = NAV_GROUP_SLOT(bodyId);
        if (slot < 0) return false;
        if (seen_.test(static_cast<size_t>(slot))) return false;
        seen_.set(static_cast<size_t>(slot));
        return true;
    }

  private:
    std::bitset<NAV_MAX_WAYPOINTS> seen_;
};

const GROUP_BODY_V1* body_of(U16 id) {
    GROUP_SLOT* s = T_NAV_pGetGroupSlot(id);
    if (!s || (s->body.u8Status & WP_KIND_MASK) != WP_KIND_GROUP_BODY) return nullptr;
    return &s->body;
}

void set_path_entry(U16 depth, const char* name) {
    if (depth < 1 || depth > WPM_PATH_DEPTH) return;
    snprintf(g_wpm.path[depth - 1], sizeof g_wpm.path[0], "%s", name);
}

void no_rows(void) {
    g_wpm.show[0] = NAV_NO_ID;
    g_wpm.showCount = 0;
    if (g_wpm.input != STATE_SLEEP) g_wpm.input = STATE_OPTIONS_MENU;
    g_wpm.highlight = NAV_NO_ID;
}

// Appends the waypoints of the preview list's group content: the group's
// first body only, recursing into subgroups.
void show_group_list(U16 g, int depth) {
    const GROUP_HEADER_V1* h = wpm::group_header(g);
    if (!h || depth > WPM_MAX_PARENT_STEPS) return;
    U16 ring[20];
    int ringCount = 0;
    auto in_ring = [&](U16 id) {
        for (int i = 0; i < ringCount; ++i)
            if (ring[i] == id) return true;
        return false;
    };
    auto enter = [&](U16 id) {
        if (ringCount < 20) ring[ringCount++] = id;
    };
    enter(g);
    const U16 first = h->u16FirstBodyIndex;
    // A group whose first body is one we are already inside loops.
    if (in_ring(first)) return;
    enter(first);
    if (first == NAV_NO_ID) return;
    GROUP_SLOT* slot = T_NAV_pGetGroupSlot(first);
    if (!slot || (slot->body.u8Status & WP_KIND_MASK) != WP_KIND_GROUP_BODY) return;
    GROUP_BODY_V1 body = slot->body;
    if (in_ring(body.u16NextIndex)) {
        body.u16NextIndex = NAV_NO_ID;
        GROUP_SLOT repaired{};
        repaired.body = body;
        T_NAV_bSetGroupSlot(first, &repaired);
        return;
    }
    enter(body.u16NextIndex);
    for (U16 id : body.u16Item) {
        if (g_wpm.previewCount >= WPM_LIST_MAX) return;
        switch (wpm::kind_of(id)) {
        case WpmKind::group:
            // A group that is its own ancestor would recurse for ever.
            if (id != g) show_group_list(id, depth + 1);
            break;
        case WpmKind::waypoint:
        case WpmKind::peer:
        case WpmKind::route:
        case WpmKind::track:
        case WpmKind::lorpath:
            g_wpm.preview[g_wpm.previewCount++] = id;
            break;
        case WpmKind::none:
            break;
        }
    }
}

} // namespace

namespace wpm {

static int significant_bits(U32 v) {
    int n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

S32 scale_for(POINT lo, POINT hi) {
    const U32 h = wpm::font_height();
    const S64 spanX = static_cast<S64>(hi.x) - lo.x;
    U32 v = spanX == 0 ? 0x13700000u / 2 : static_cast<U32>((0x13700000u / spanX) / 2);
    const int cx = v == 0 ? 32 : 32 - significant_bits(v);
    S64 spanY = static_cast<S64>(hi.y) - lo.y;
    if (spanY == 0) spanY = 1;
    v = static_cast<U32>(((static_cast<S64>(222 - h) << 20) / spanY) / 2);
    const int cy = v == 0 ? 32 : 32 - significant_bits(v);
    return std::clamp(std::max(cx, cy), 8, 25);
}

U16 highlighted_id(void) {
    if (g_wpm.highlight == NAV_NO_ID || g_wpm.highlight >= g_wpm.showCount) return NAV_NO_ID;
    return g_wpm.show[g_wpm.highlight];
}

U16 parent_of(U16 groupId) {
    const GROUP_HEADER_V1* h = group_header(groupId);
    return h ? h->u16ParentIndex : NAV_NO_ID;
}

void fill_window(void) {
    if (g_wpm.firstShown > g_wpm.listCount) g_wpm.firstShown = 0;
    const U16 rows = std::min<U16>(g_wpm.maxShow, g_wpm.listCount - g_wpm.firstShown);
    g_wpm.showCount = std::min<U16>(rows, WPM_SHOW_MAX);
    for (U16 i = 0; i < g_wpm.showCount; ++i)
        g_wpm.show[i] = g_wpm.list[g_wpm.firstShown + i];
    if (g_wpm.showCount == 0) g_wpm.show[0] = NAV_NO_ID;
}

// The page that holds the id, with the id highlighted. A font taller than
// the frame gives no rows at all: the page is then the id itself.
void page_of(U16 highlightId) {
    g_wpm.highlight = 0;
    g_wpm.firstShown = 0;
    if (highlightId == NAV_NO_ID) return;
    for (U16 k = 0; k < g_wpm.listCount; ++k) {
        if (g_wpm.list[k] != highlightId) continue;
        const U16 rows = g_wpm.maxShow ? g_wpm.maxShow : 1;
        g_wpm.firstShown = static_cast<U16>(k - k % rows);
        g_wpm.highlight = static_cast<U16>(k % rows);
        return;
    }
}

void T_NAV_GROUP_vComputeCenterPosition(const U16* ids, U16 count, POINT* pCentre, POINT* pMin,
                                        POINT* pMax) {
    bool any = false;
    POINT lo{0, 0}, hi{0, 0};
    for (U16 i = 0; i < count; ++i) {
        const WpmKind k = kind_of(ids[i]);
        if (k != WpmKind::waypoint && k != WpmKind::peer) continue;
        POINT p{};
        T_NAV_vCopyWaypointPoint(ids[i], &p);
        if (!any) {
            lo = hi = p;
            any = true;
            continue;
        }
        lo.x = std::min(lo.x, p.x);
        lo.y = std::min(lo.y, p.y);
        hi.x = std::max(hi.x, p.x);
        hi.y = std::max(hi.y, p.y);
    }
    if (!any) return;
    if (pMin) *pMin = lo;
    if (pMax) *pMax = hi;
    if (pCentre)
        *pCentre = POINT{static_cast<S32>((static_cast<S64>(lo.x) + hi.x) / 2),
                         static_cast<S32>((static_cast<S64>(lo.y) + hi.y) / 2)};
}

void T_NAV_GROUP_vShowGroupList(U16 groupId) {
    ::show_group_list(groupId, 0);
}

void go_up(void) {
    if (g_wpm.pathDepth > 0) --g_wpm.pathDepth;
    T_NAV_GROUP_bEnterDirectory(g_wpm.parentGroup, g_wpm.currentGroup);
}

} // namespace wpm

void T_NAV_GROUP_vComputeChartScale(void) {
    std::fill(std::begin(g_wpm.preview), std::end(g_wpm.preview), NAV_NO_ID);
    g_wpm.previewCount = 0;
    const U16 id = wpm::highlighted_id();
    POINT lo{}, hi{};
    switch (wpm::kind_of(id)) {
    case WpmKind::route:
        if (const ROUTE* r = wpm::route_of(id))
            for (U32 i = 0; i < RT_POINTS(r); ++i) {
                const WpmKind k = wpm::kind_of(r->anWaypoint[i]);
                if (k == WpmKind::waypoint || k == WpmKind::peer)
                    g_wpm.preview[g_wpm.previewCount++] = r->anWaypoint[i];
            }
        break;
    case WpmKind::group:
        wpm::T_NAV_GROUP_vShowGroupList(id);
        break;
    case WpmKind::waypoint:
    case WpmKind::peer:
        H_DATABASE_bUpdateValueS32(FCID("INCN"), 16, P_NORMAL);
        return;
    case WpmKind::track:
        H_DATABASE_bUpdateValueS32(FCID("INCN"), 15, P_NORMAL);
        return;
    case WpmKind::lorpath: {
        const LORPATH_HEADER* p = T_NAV_pGetLorpathHeader(NAV_LORPATH_INDEX(id));
        if (!p || p->nCount == 0) return;
        lo = POINT{p->ptLowerLeft.x - 9, p->ptLowerLeft.y - 9};
        hi = POINT{p->ptUpperRight.x + 9, p->ptUpperRight.y + 9};
        H_DATABASE_bUpdateValueS32(FCID("INCN"), wpm::scale_for(lo, hi), P_NORMAL);
        return;
    }
    case WpmKind::none:
        break;
    }
    if (g_wpm.previewCount == 0) return;
    wpm::T_NAV_GROUP_vComputeCenterPosition(g_wpm.preview, g_wpm.previewCount, nullptr, &lo, &hi);
    H_DATABASE_bUpdateValueS32(FCID("INCN"), wpm::scale_for(lo, hi), P_NORMAL);
}

BOOLEAN T_NAV_GROUP_bEnterGroup(U16 g, U16 h) {
    MutexHold lock(RES_NAV_DATA);
    const BOOLEAN bQuillon = U_NAV_QUILLON_bIsQuillonConnectedBefore();
    const GROUP_HEADER_V1* header = wpm::group_header(g);
    if (!header) {
        if (g_wpm.showCount > 0)
            T_NAV_GROUP_vComputeChartScale();
        else
            no_rows();
    } else {
        g_wpm.currentGroup = g;
        g_wpm.parentGroup = header->u16ParentIndex;
        char name[13];
        wpm::name_of(g, name, sizeof name);
        set_path_entry(g_wpm.pathDepth, name);
        std::fill(std::begin(g_wpm.list), std::end(g_wpm.list), NAV_NO_ID);
        g_wpm.listCount = 0;
        BodyWalk walk;
        // The ids listed so far, looked up at once rather than by a walk of
        // the list for every item.
        static std::bitset<0x10000> listed;
        listed.reset();
        U16 b = header->u16FirstBodyIndex;
        while (b != NAV_NO_ID && g_wpm.listCount < WPM_LIST_MAX && walk.first_visit(b)) {
            const GROUP_BODY_V1* body = body_of(b);
            if (!body) break;
            for (U16 id : body->u16Item) {
                if (id == NAV_NO_ID || g_wpm.listCount >= WPM_LIST_MAX) continue;
                if (listed.test(id)) {
                    T_NAV_GROUP_DATA_vDisplayGroupNavDataError(__FILE__, __LINE__);
                    continue;
                }
                if (!T_NAV_GROUP_DATA_bIsValidGroupNavData(id)) continue;
                const WpmKind k = wpm::kind_of(id);
                if (k == WpmKind::none || (k == WpmKind::lorpath && !bQuillon)) continue;
                g_wpm.list[g_wpm.listCount++] = id;
                listed.set(id);
            }
            if (body->u16NextIndex == b) break;
            b = body->u16NextIndex;
        }
        if (g == T_NAV_GROUP_DATA_nGetRootGroup()) {
            U16 state = NAV_NO_ID;
            WAYPOINT* wp = nullptr;
            while (g_wpm.listCount < WPM_LIST_MAX && T_NAV_bScanWaypoints(&state, &wp, TRUE)) {
                if (!wp || NAV_ID_TABLE(state) == 0) continue;
                const U8 kind = WP_KIND(wp);
                if (kind == WP_KIND_FREE || kind == WP_KIND_TEMPORARY || !WP_IS_WAYPOINT_KIND(kind))
                    continue;
                g_wpm.list[g_wpm.listCount++] = state;
            }
        }
        T_NAV_GROUP_vSortByOrder(g_wpm.sortOrder);
        wpm::page_of(h);
        wpm::fill_window();
        if (g_wpm.showCount > 0)
            T_NAV_GROUP_vComputeChartScale();
        else
            no_rows();
    }
    snprintf(g_wpm.high, sizeof g_wpm.high, "%s", wpm::text(&lang::Sort_By));
    if (wpm::kind_of(g_wpm.currentGroup) != WpmKind::route)
        T_NAV_GROUP_vGenerateGroupPath(g_wpm.currentGroup);
    return TRUE;
}

BOOLEAN T_NAV_GROUP_bEnterRoute(U16 r, U16 h) {
    MutexHold lock(RES_NAV_DATA);
    const ROUTE* route = wpm::route_of(r);
    if (route) {
        if (wpm::kind_of(g_wpm.currentGroup) != WpmKind::route)
            g_wpm.parentGroup = g_wpm.currentGroup;
        g_wpm.currentGroup = r;
        char name[21];
        wpm::name_of(r, name, sizeof name);
        set_path_entry(g_wpm.pathDepth, name);
        std::fill(std::begin(g_wpm.list), std::end(g_wpm.list), NAV_NO_ID);
        // Never more ids than the route's array holds, whatever its count says.
        g_wpm.listCount = static_cast<U16>(RT_POINTS(route));
        std::copy_n(route->anWaypoint, g_wpm.listCount, g_wpm.list);
        wpm::page_of(h);
        wpm::fill_window();
    }
    if (g_wpm.showCount == 0) no_rows();
    snprintf(g_wpm.high, sizeof g_wpm.high, "%s", wpm::text(&lang::Reverse));
    if (wpm::kind_of(g_wpm.currentGroup) != WpmKind::route)
        T_NAV_GROUP_vGenerateGroupPath(g_wpm.currentGroup);
    return TRUE;
}

BOOLEAN T_NAV_GROUP_bEnterDirectory(U16 d, U16 h) {
    switch (wpm::kind_of(d)) {
    case WpmKind::group:
        return T_NAV_GROUP_bEnterGroup(d, h);
    case WpmKind::route:
        return T_NAV_GROUP_bEnterRoute(d, h);
    default:
        return FALSE;
    }
}

void T_NAV_GROUP_vOpenDirectory(S32) {
    const U16 id = wpm::highlighted_id();
    ++g_wpm.pathDepth;
    if (g_wpm.pathDepth > WPM_PATH_DEPTH) g_wpm.pathDepth = WPM_PATH_DEPTH;
    if (wpm::kind_of(id) == WpmKind::group)
        T_NAV_GROUP_bEnterGroup(id, NAV_NO_ID);
    else if (wpm::kind_of(id) == WpmKind::route)
        T_NAV_GROUP_bEnterRoute(id, NAV_NO_ID);
    g_wpm.highlight = 0;
}

void T_NAV_GROUP_vGenerateGroupPath(U16 g) {
    if (wpm::kind_of(g) == WpmKind::route) return;
    if (g == NAV_NO_ID) {
        g_wpm.pathDepth = 0;
        return;
    }
    char names[WPM_PATH_DEPTH][WPM_PATH_NAME + 1];
    int at = WPM_PATH_DEPTH;
    for (int steps = 0; at > 0 && steps < WPM_MAX_PARENT_STEPS; ++steps) {
        const GROUP_HEADER_V1* h = wpm::group_header(g);
        if (!h) break;
        wpm::name_of(g, names[--at], sizeof names[0]);
        if (h->u16ParentIndex == NAV_NO_ID) break;
        g = h->u16ParentIndex;
    }
    g_wpm.pathDepth = static_cast<U16>(WPM_PATH_DEPTH - at);
    for (U16 i = 0; i < g_wpm.pathDepth; ++i)
        memcpy(g_wpm.path[i], names[at + i], sizeof g_wpm.path[0]);
}

BOOLEAN T_NAV_GROUP_bIsValidAllParentGroup(U16 g) {
    U16 last = g;
    for (int steps = 0; steps < WPM_MAX_PARENT_STEPS; ++steps) {
        const GROUP_HEADER_V1* h = wpm::group_header(g);
        if (!h) break;
        last = g;
        if (h->u16ParentIndex == NAV_NO_ID) break;
        g = h->u16ParentIndex;
        if (steps + 1 == WPM_MAX_PARENT_STEPS) return FALSE;
    }
    return last == T_NAV_GROUP_DATA_nGetRootGroup();
}

void T_NAV_GROUP_vReturnToBrowseState(void) {
    T_NAV_GROUP_vSwitchToBrowseMode();
    g_wpm.selectedCount = 0;
    g_wpm.highlight = 0;
    g_wpm.input = STATE_ITEM_LIST;
    T_NAV_GROUP_bEnterDirectory(g_wpm.currentGroup, NAV_NO_ID);
}

void T_NAV_GROUP_vRefreshDirectory(void) {
    MutexHold lock(RES_NAV_DATA);
    if (g_wpm.mode == MODE_SEARCH) {
        T_NAV_GROUP_vSwitchToBrowseMode();
        for (U16 i = 1; i < WPM_PATH_DEPTH; ++i)
            g_wpm.path[i][0] = '\0';
        g_wpm.input = STATE_ITEM_LIST;
        g_wpm.pathDepth = 1;
        T_NAV_GROUP_bEnterGroup(T_NAV_GROUP_DATA_nGetRootGroup(), NAV_NO_ID);
    }
    if (g_wpm.input != STATE_SLEEP) g_wpm.input = STATE_ITEM_LIST;
    const U16 d = g_wpm.currentGroup;
    const bool gone = (wpm::kind_of(d) == WpmKind::group && !wpm::group_header(d)) ||
                      (wpm::kind_of(d) == WpmKind::route && !wpm::route_of(d));
    if (gone) {
        const U16 def = T_NAV_GROUP_DATA_nGetDefaultGroup();
        T_NAV_GROUP_bEnterDirectory(def, NAV_NO_ID);
        T_NAV_GROUP_vGenerateGroupPath(def);
        if (g_wpm.input != STATE_ITEM_LIST) g_wpm.highlight = NAV_NO_ID;
    } else {
        T_NAV_GROUP_bEnterDirectory(d, wpm::highlighted_id());
        if (T_NAV_DATA_vGetMMCLoading() &&
            (g_wpm.input == STATE_OPTIONS_MENU || g_wpm.input == STATE_SORTBY_MENU))
            g_wpm.highlight = NAV_NO_ID;
    }
    wpm::redraw();
}

void T_NAV_GROUP_vRefreshData(void) {
    MutexHold lock(RES_NAV_DATA);
    const U16 def = T_NAV_GROUP_DATA_nGetDefaultGroup();
    T_NAV_GROUP_bEnterDirectory(def, NAV_NO_ID);
    if (wpm::kind_of(def) != WpmKind::route) T_NAV_GROUP_vGenerateGroupPath(def);
    char name[13] = "";
    wpm::name_of(def, name, sizeof name);
    snprintf(g_wpm.instruction, sizeof g_wpm.instruction, "%s: %s", wpm::text(&lang::Default_Group),
             name);
    g_wpm.highlight = NAV_NO_ID;
}

void T_NAV_GROUP_vHandleNewData(FOURCHARID fcid) {
    const bool noteClosed = g_wpm.note && g_wpm.note->parent.bActive;
    T_NAV_GROUP_vExitAlarmMessage();
    if (g_wpm.input == STATE_SLEEP) return;
    if (g_wpm.popup && g_wpm.popup->bActive && g_wpm.popup->pKeyHandleFunc) return;
    if (fcid == FCID("CLWC")) {
        U32 id = NAV_NO_ID;
        H_DATABASE_bFetchU32(fcid, &id, nullptr, nullptr);
        g_wpm.input = STATE_ITEM_LIST;
        T_NAV_GROUP_bEnterDirectory(g_wpm.currentGroup, static_cast<U16>(id));
        wpm::redraw();
        return;
    }
    if (fcid == FCID("CLRT")) {
        U32 v = 0;
        H_DATABASE_bFetchU32(fcid, &v, nullptr, nullptr);
        log_me("[%d]%s: last saved route index = %d\n", __LINE__, __func__, static_cast<int>(v));
    }
    if (noteClosed) wpm::redraw();
}
