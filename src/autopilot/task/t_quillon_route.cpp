// Routes travelled through the autopilot: a stored route handed to it, the
// routes it starts, edits and extends, which become the unit's current
// route, and the route commands it sends.
#include "autopilot/task/t_quillon_internal.h"
#include "autopilot/task/t_quillon_nav_internal.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "lang/autopilot.h"
#include "lang/dialogs.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_alarm.h"
#include "navstore/store/t_nav_store.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace quillon;

NavState& st() {
    return nav_state();
}

// The points a route message may be trusted with: its count when it fits a
// route and the records received; 0 with `ok` false otherwise.
U32 route_points(const GMSG_QUILN_U_ROUTE* r, bool* ok) {
    const U32 n = r->u32Count & RT_COUNT_MASK;
    const U32 got = r->daWaypts.nMembers > 0 ? static_cast<U32>(r->daWaypts.nMembers) : 0;
    *ok = r->daWaypts.pData != nullptr && n <= NAV_MAX_ROUTE_POINTS && n <= got;
    if (!*ok) log_me("T_QUILLON: route of %u points with %u records refused", n, got);
    return *ok ? n : 0;
}

const GMSG_QUILN_U_WAYPOINT* route_records(const GMSG_QUILN_U_ROUTE* r) {
    return static_cast<const GMSG_QUILN_U_WAYPOINT*>(r->daWaypts.pData);
}

void route_header(const GMSG_QUILN_U_ROUTE* r, U32 n, ROUTE* route) {
    std::memset(static_cast<void*>(route), 0, sizeof *route);
    char name[QUILLON_ROUTE_NAME_UNITS] = {};
    U_UNICODE_vToVX(name, r->uName, QUILLON_ROUTE_NAME_UNITS - 1, t_quillon_language());
    std::memcpy(route->sName, name, sizeof route->sName - 1);
    RT_SET_COUNT(route, n);
    route->u32DateTime = r->u32DateTime;
}

void answer_result(const GMSG_INFO* pMsgInfo, GMSG_ID_TYPE id, bool ok) {
    answer_u32(pMsgInfo, id, ok ? QL_STATUS_SUCCESS : QL_STATUS_FAIL);
}

// A new waypoint from a route point, named by the store when it is
// "Point"; kNone when the store is full.
U16 store_point(WAYPOINT w, U8 kind, bool clearUnnamed) {
    if (clearUnnamed && u_quillon_is_unnamed(w.sName)) std::memset(w.sName, 0, sizeof w.sName);
    WP_SET_KIND(&w, kind);
    return T_NAV_u16SaveWaypointFromQuillon(&w);
}

bool follow_route(const GMSG_QUILN_U_ROUTE* r) {
    NavState& s = st();
    bool ok = false;
    const U32 n = route_points(r, &ok);
    if (!ok) return false;
    ROUTE route{};
    route_header(r, n, &route);
    s.bRouteIsTemporary = (r->u32commFlags & kRouteTemporary) != 0;
    s.bRouteFromUnified = (r->u32commFlags & kRouteUnified) != 0;
    const GMSG_QUILN_U_WAYPOINT* recs = route_records(r);
    bool anyNew = false;
    for (U32 i = 0; i < n; ++i) {
        WAYPOINT w{};
        if (!U_QUILLON_bGmsgToWaypoint(&recs[i], &w, nullptr, t_quillon_language())) return false;
        U16 index = kNone;
        if (s.bRouteFromUnified && u_quillon_is_unnamed(w.sName)) {
            const U16 at = T_NAV_nFindWaypointAtPosition(w.pt.x, w.pt.y, FALSE);
            bool named = false;
            if (at != kNone) {
                MutexHold hold(RES_NAV_DATA);
                const WAYPOINT* p = T_NAV_pGetWaypoint(at);
                named = p != nullptr && !u_quillon_is_unnamed(p->sName);
            }
            if (named) {
                index = at;
            } else {
                index = store_point(w, s.bRouteIsTemporary ? WP_KIND_TEMPORARY : WP_KIND_WAYPOINT,
                                    true);
                anyNew = true;
                if (index == kNone) return false;
            }
        } else {
            index = T_NAV_TWR_u16FindWaypoint(&w);
            if (index == kNone) {
                const bool keep = s.bRouteFromUnified && !s.bRouteIsTemporary;
                if (!keep) s.bRouteIsTemporary = true;
                index = store_point(w, keep ? WP_KIND_WAYPOINT : WP_KIND_TEMPORARY, false);
                anyNew = true;
                if (index == kNone) return false;
            }
        }
        route.anWaypoint[i] = index;
    }
    POINT origin{};
    T_QUILLON_bConvertLL2MM(&origin, r->s32OriginPtY, r->s32OriginPtX);
    set_point(&NavState::tNavOriginPt, origin);
    s.u32TotalDist = r->u32TotalLengthFt;
    U16 found = kNone;
    if (!anyNew) {
        MutexHold hold(RES_NAV_DATA);
        found = T_NAV_u16FindRouteByPts(&route);
    }
    s.u16ActiveRouteNdx = found != kNone ? found : T_NAV_u16SaveRouteFromQuillon(&route);
    const bool reverse = (r->u32commFlags & kRouteToStart) != 0;
    T_NAV_vTravelRoute(&route, s.u16ActiveRouteNdx, static_cast<U16>(r->u32TargetPt),
                       reverse ? TRUE : FALSE, &origin);
    if (s.bNavigationActive) {
        T_NAV_vUpdateQuillonAlarms(FALSE, FALSE);
        s.bNavigationActive = false;
    }
    T_QUILLON_vStatusChange(reverse ? QUILLON_STATUS_ROUTE_TO_START : QUILLON_STATUS_ROUTE_TO_END,
                            0);
    if (s.bRouteFromUnified && s.bRouteIsTemporary) T_NAV_vSetRouteHasChanged();
    return true;
}

// One received point of an edit: its record and its index in the store
// (the identical waypoint, else the one at its place, else kNone).
struct EditPoint {
    WAYPOINT w;
    U16 index;
};

bool update_route(const GMSG_QUILN_U_ROUTE* r) {
    NavState& s = st();
    bool ok = false;
    const U32 n = route_points(r, &ok);
    if (!ok) return false;
    if (r->u32commFlags & kRouteTemporary) s.bRouteIsTemporary = true;
    const bool temporary = s.bRouteIsTemporary;
    std::vector<EditPoint> pts(n);
    const GMSG_QUILN_U_WAYPOINT* recs = route_records(r);
    for (U32 i = 0; i < n; ++i) {
        WAYPOINT& w = pts[i].w;
        if (!U_QUILLON_bGmsgToWaypoint(&recs[i], &w, nullptr, t_quillon_language())) return false;
        if (WP_KIND(&w) != WP_KIND_TEMPORARY)
            WP_SET_KIND(&w, temporary ? WP_KIND_TEMPORARY : WP_KIND_WAYPOINT);
        U16 index = T_NAV_TWR_u16FindWaypoint(&w);
        if (index == kNone) index = T_NAV_nFindWaypointAtPosition(w.pt.x, w.pt.y, FALSE);
        pts[i].index = index;
    }
    s.u32TotalDist = r->u32TotalLengthFt;

    // The active list: the stored route travelled, or the unit's current
    // route after its origin.
    const U16 stored = s.u16ActiveRouteNdx;
    ROUTE active{};
    U32 f = 0;
    U16* A = nullptr;
    U32 capacity = NAV_MAX_ROUTE_POINTS;
    {
        MutexHold hold(RES_NAV_DATA);
        const ROUTE* src = stored == kNone ? T_NAV_vGetCurrentRoute() : T_NAV_pGetRoute(stored);
        if (src == nullptr) return false;
        active = *src;
    }
    if (stored == kNone) {
        f = RT_POINTS(&active) > 0 ? RT_POINTS(&active) - 1 : 0;
        A = &active.anWaypoint[1];
        capacity = NAV_MAX_ROUTE_POINTS - 1;
    } else {
        f = RT_POINTS(&active);
        A = active.anWaypoint;
    }
    // U: the received indexes, after the origin for the current route.
    auto* list = static_cast<U16*>(H_MEMORY_pvMallocNoWait((n + 1) * sizeof(U16)));
    if (list == nullptr) return false;
    list[0] = active.anWaypoint[0];
    U16* U = stored == kNone ? list + 1 : list;
    for (U32 i = 0; i < n; ++i)
        U[i] = pts[i].index;

    QL_ROUTE_MERGE_OPS ops;
    ops.store = [&](U32 i, U16 replaced) -> U16 {
        WAYPOINT w = pts[i].w;
        if (replaced == kNone) return store_point(w, WP_KIND(&w), true);
        WAYPOINT old{};
        bool have = false;
        {
            MutexHold hold(RES_NAV_DATA);
            if (const WAYPOINT* p = T_NAV_pGetWaypoint(replaced)) {
                old = *p;
                have = true;
            }
        }
        if (have && u_quillon_is_unnamed(w.sName)) std::memcpy(w.sName, old.sName, sizeof w.sName);
        T_NAV_bDeleteTemporaryWaypoint(replaced);
        return T_NAV_u16SaveWaypointFromQuillon(&w);
    };
    // A point taken out of the route goes from the store only when it was
    // the route's own temporary point: a user's waypoint stays stored.
    ops.removed = [](U16 index) { T_NAV_bDeleteTemporaryWaypoint(index); };
    if (!U_QUILLON_bMergeRoute(A, f, U, n, capacity, ops)) {
        H_MEMORY_vFree(list);
        return false;
    }
    const U16 target = static_cast<U16>(r->u32TargetPt);
    if (stored == kNone) return T_NAV_bReLoadCurrentRoute(list, target, n) != FALSE;
    H_MEMORY_vFree(list);
    RT_SET_COUNT(&active, n);
    T_NAV_bSaveRoute(stored, &active, TRUE);
    return T_NAV_bUpdateCurrentRoute(&active, target,
                                     (r->u32commFlags & kRouteToStart) ? TRUE : FALSE) != FALSE;
}

} // namespace

BOOLEAN T_QUILLON_bRouteToGmsg(GMSG_QUILN_U_ROUTE* pRecord, const ROUTE* pRoute) {
    std::memset(static_cast<void*>(pRecord), 0, sizeof *pRecord);
    const U32 n = RT_POINTS(pRoute);
    if (n == 0) return FALSE;
    auto* list = static_cast<GMSG_QUILN_U_WAYPOINT*>(
        H_MEMORY_pvMallocNoWait(n * static_cast<U32>(sizeof(GMSG_QUILN_U_WAYPOINT))));
    if (list == nullptr) return FALSE;
    char name[sizeof pRoute->sName + 1] = {};
    std::memcpy(name, pRoute->sName, sizeof pRoute->sName);
    U_UNICODE_vFromVX(pRecord->uName, name, QUILLON_ROUTE_NAME_UNITS, t_quillon_language());
    pRecord->u32DateTime = pRoute->u32DateTime;
    pRecord->u32LastUsed = pRoute->u32DateTime;
    pRecord->u32Count = n;
    pRecord->daWaypts = {static_cast<int>(n), list};
    for (U32 i = 0; i < n; ++i) {
        WAYPOINT w{};
        bool have = false;
        {
            MutexHold hold(RES_NAV_DATA);
            if (const WAYPOINT* p = T_NAV_pGetWaypoint(pRoute->anWaypoint[i])) {
                w = *p;
                have = true;
            }
        }
        if (!have || !U_QUILLON_bWaypointToGmsg(&w, &list[i], t_quillon_language())) {
            H_MEMORY_vFree(list);
            pRecord->daWaypts = {0, nullptr};
            return FALSE;
        }
    }
    return TRUE;
}

void T_QUILLON_vGotoRouteIndex(U32 u32Route, U32 u32Flags, U32 u32SubIndex) {
    ROUTE route{};
    {
        MutexHold hold(RES_NAV_DATA);
        const ROUTE* p = u32Route < static_cast<U32>(NAV_MAX_ROUTES)
                             ? T_NAV_pGetRoute(static_cast<U16>(u32Route))
                             : nullptr;
        if (p == nullptr) return;
        route = *p;
    }
    GMSG_QUILN_U_ROUTE rec{};
    if (!T_QUILLON_bRouteToGmsg(&rec, &route)) return;
    if (u32Flags != 0) rec.u32commFlags = kRouteToStart;
    if (u32SubIndex != 0) rec.u32TargetPt = u32SubIndex + 1;
    send_to_autopilot(GMSG_ID_QUILN_U_FOLLOW_ROUTE, &DT_QUILN_U_ROUTE, &rec);
    H_MEMORY_vFree(rec.daWaypts.pData);
}

BOOLEAN T_QUILLON_bGmsgFollowRoute(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* r = static_cast<const GMSG_QUILN_U_ROUTE*>(pMsgInfo->pStructMsg);
    bool ok = r != nullptr;
    if (ok && !((r->u32commFlags & kFlagRepeat) && st().bRouteActive)) ok = follow_route(r);
    answer_result(pMsgInfo, GMSG_ID_QUILLON_FOLLOW_ROUTE_ACK, ok);
    return TRUE;
}

BOOLEAN T_QUILLON_bGmsgUpdateRoute(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* a, void* b) {
    if (!st().bRouteActive) return T_QUILLON_bGmsgFollowRoute(Mailbox, pMsgInfo, a, b);
    const auto* r = static_cast<const GMSG_QUILN_U_ROUTE*>(pMsgInfo->pStructMsg);
    answer_result(pMsgInfo, GMSG_ID_QUILLON_UPDATE_ROUTE_ACK, r != nullptr && update_route(r));
    return TRUE;
}

BOOLEAN T_QUILLON_bGmsgRouteAdd(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* rec = static_cast<const GMSG_QUILN_U_WAYPOINT*>(pMsgInfo->pStructMsg);
    NavState& s = st();
    WAYPOINT w{};
    if (rec == nullptr || !U_QUILLON_bGmsgToWaypoint(rec, &w, nullptr, t_quillon_language())) {
        answer_result(pMsgInfo, GMSG_ID_QUILLON_ROUTE_ADD_ACK, false);
        return TRUE;
    }
    U16 index = T_NAV_TWR_u16FindWaypoint(&w);
    if (index == kNone) index = store_point(w, WP_KIND_TEMPORARY, false);
    if (index == kNone) {
        answer_result(pMsgInfo, GMSG_ID_QUILLON_ROUTE_ADD_ACK, false);
        return TRUE;
    }
    if (!s.bRouteActive && s.bStayvorActive) {
        T_QUILLON_vStatusChange(QUILLON_STATUS_STAYVOR_RESUME, s.u16LastSavedWaypt);
        T_NAV_bWaypointToCurrentRoute(s.u16LastSavedWaypt);
    }
    T_NAV_bWaypointToCurrentRoute(index);
    s.u16TempWaypt = kNone;
    if (!s.bRouteActive) T_QUILLON_vStatusChange(QUILLON_STATUS_ROUTE_TO_END, index);
    answer_result(pMsgInfo, GMSG_ID_QUILLON_ROUTE_ADD_ACK, true);
    return TRUE;
}

BOOLEAN T_QUILLON_bGmsgCommand(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* c = static_cast<const MSG_QUILLON_CMD*>(pMsgInfo->pStructMsg);
    NavState& s = st();
    const U32 p = c != nullptr ? c->u32CmdParam1 : 0;
    switch (c != nullptr ? c->u32Command : QL_CMD_NO_CMD_ID) {
    case QL_CMD_SKIP_NEXT_ROUTEPT:
        T_NAV_vSkipCurrentRouteWaypoint();
        break;
    case QL_CMD_CLR_ROUTE_CONFIRM:
        if (s.bRouteIsTemporary && s.bRouteFromUnified) {
            if ((p & 0x20000) && !(p & 0x80000)) T_NAV_bDeleteRoute(s.u16ActiveRouteNdx, TRUE);
        } else if (p == 0xA0000) {
            T_NAV_vSaveCurrentRoute();
        }
        T_NAV_vEndNavigationNow();
        break;
    case QL_CMD_UNIFIED_NEXT_ROUTEPT:
        T_NAV_vUnifiedNextRouteWaypoint(s.u16ActiveRouteNdx);
        break;
    case QL_CMD_STOP_AUTOUPLOAD:
        T_QUILLON_vEndAutoUpload();
        break;
    case QL_CMD_RECORD_CONFIRM:
        if (p != 0)
            T_QUILLON_vRecordConfirmation(POSTREC_JUST_CONFIRM, FALSE);
        else
            T_NAV_CONF_vRemoveAllMatching(&lang::Save_Current_Lorpath);
        break;
    default:
        break;
    }
    answer_u32(pMsgInfo, GMSG_ID_QUILLON_ACK, QL_STATUS_SUCCESS);
    return TRUE;
}
