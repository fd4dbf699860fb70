// Go-to and position hold carried out by the autopilot: a stored waypoint
// handed to it as a go-to target, and its own go-to, hold and target-update
// messages, which store the points they bring and start the unit's
// navigation display. A point the user has not saved stands as a temporary
// waypoint; a hold marks the waypoint it borrows, and both are put back
// when the hold ends unsaved.
#include "autopilot/task/t_quillon_internal.h"
#include "autopilot/task/t_quillon_nav_internal.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_contour.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_store.h"
#include "wpmanager/window/t_nav_group.h"

#include <cstring>

namespace {

using namespace quillon;

constexpr FOURCHARID kIPSL = FCID("IPSL");

NavState& st() {
    return nav_state();
}

// A copy of the stored waypoint, taken under the store's lock.
bool copy_waypoint(U16 index, WAYPOINT* out) {
    if (index == kNone) return false;
    MutexHold hold(RES_NAV_DATA);
    const WAYPOINT* w = T_NAV_pGetWaypoint(index);
    if (w == nullptr || WP_KIND(w) == WP_KIND_FREE) return false;
    *out = *w;
    return true;
}

// Waypoint-manager indexes stop at the own table's end.
U16 manager_index(U16 index) {
    return index < NAV_MAX_WAYPOINTS ? index : kNone;
}

// Saves the record over the slot and shows it in the waypoint manager.
void save_and_show(U16 index, const WAYPOINT* w) {
    T_NAV_vSaveWaypoint(index, w, TRUE, FALSE);
    T_NAV_GROUP_vSetWaypointVisible(manager_index(index));
    T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), index);
    T_NAV_GROUP_vSetCurrentHighlight(manager_index(index));
}

bool waypoint_from(const GMSG_QUILN_U_WAYPOINT* rec, WAYPOINT* w, POINT* origin) {
    if (rec == nullptr || !U_QUILLON_bGmsgToWaypoint(rec, w, origin, t_quillon_language()))
        return false;
    if (origin != nullptr && rec->s32OriginPtY == 0 && rec->s32OriginPtX == 0)
        *origin = origin_or_boat(POINT{0, 0});
    return true;
}

// The autopilot's go-to target as a stored waypoint: one identical to it,
// or a new temporary one. kNone when the store is full.
U16 find_or_store_temporary(WAYPOINT* w) {
    const U16 found = T_NAV_TWR_u16FindWaypoint(w);
    if (found != kNone) {
        st().u16TempWaypt = kNone;
        return found;
    }
    WP_SET_KIND(w, WP_KIND_TEMPORARY);
    const U16 stored = T_NAV_u16SaveWaypointFromQuillon(w);
    st().u16TempWaypt = stored;
    return stored;
}

} // namespace

U32 t_quillon_language(void) {
    U32 lang = 0;
    H_DATABASE_bFetchU32(FCID("SLNG"), &lang, nullptr, nullptr);
    return lang;
}

void t_quillon_end_route_display(void) {
    NavState& n = st();
    n.bRouteActive = false;
    n.bNavigationActive = false;
    H_DATABASE_bUpdateValueU32(FCID("INIP"), 0, P_NORMAL);
    if (!n.bRouteFromUnified && !n.bRouteIsTemporary) n.u16ActiveRouteNdx = kNone;
    T_NAV_vSaveChangedRouteAndEndNav(TRUE, nullptr, n.u16ActiveRouteNdx,
                                     n.bRouteIsTemporary ? TRUE : FALSE);
    n.bRouteFromUnified = false;
    n.bRouteIsTemporary = false;
    n.u16ActiveRouteNdx = kNone;
}

void T_QUILLON_vGotoWaypointIndex(U32 u32Waypoint, U32 u32Flags) {
    WAYPOINT w{};
    GMSG_QUILN_U_WAYPOINT rec{};
    if (u32Waypoint > kNone || !copy_waypoint(static_cast<U16>(u32Waypoint), &w) ||
        !U_QUILLON_bWaypointToGmsg(&w, &rec, t_quillon_language()))
        return;
    rec.u32commFlags = u32Flags | kFlagGotoFromUnit;
    send_to_autopilot(GMSG_ID_QUILN_U_GOTO_WAYPOINT, &DT_QUILN_U_WAYPOINT, &rec);
}

void T_QUILLON_vSaveTempWaypoint(void) {
    const U16 temp = st().u16TempWaypt;
    if (temp == kNone) return;
    WAYPOINT w{};
    if (copy_waypoint(temp, &w)) {
        WP_SET_KIND(&w, WP_KIND_WAYPOINT);
        save_and_show(temp, &w);
    }
    st().u16TempWaypt = kNone;
    T_QUILLON_vRegister_SaveStayvor_Zipmenu(TRUE);
}

void T_QUILLON_vCancelNavigationPause(void) {
    NavState& n = st();
    bool restoredIcon = false;
    WAYPOINT held{};
    const U16 last = n.u16LastSavedWaypt;
    if (n.bStayvorActive) {
        n.bStayvorActive = false;
        n.bNavigationPaused = false;
        set_point(&NavState::tNavOriginPt, POINT{0, 0});
        H_DATABASE_bUpdateValueU32(kIPSL, kNone, P_NORMAL);
        if (s_bNavAllowed) T_QUILLON_vRegister_StayvorNow_Zipmenu(FALSE);
        T_QUILLON_vRegister_SaveStayvor_Zipmenu(TRUE);
        T_QUILLON_vRegister_ResumeNav_Zipmenu(TRUE);
        const U8 icon = n.u8StayvorIconRestore;
        if (icon != 0 && copy_waypoint(last, &held)) {
            held.u8Icon = static_cast<U8>(icon - 1);
            restoredIcon = true;
        }
        n.u8StayvorIconRestore = 0;
    }
    const U8 kind = n.u8StayvorStatusRestore;
    if (n.u16TempWaypt != kNone && kind != 0) {
        const U16 temp = n.u16TempWaypt;
        n.u16TempWaypt = kNone;
        n.u8StayvorStatusRestore = 0;
        {
            MutexHold hold(RES_NAV_DATA);
            WAYPOINT* p = T_NAV_pGetWaypoint(temp);
            if (p != nullptr && WP_KIND(p) != WP_KIND_FREE) WP_SET_KIND(p, kind);
        }
        if (kind == WP_KIND_TEMPORARY) {
            // The hold had made a temporary point permanent; unsaved, it goes.
            T_NAV_bDeleteWaypoint(last, TRUE);
            return;
        }
    }
    if (restoredIcon) T_NAV_vSaveWaypoint(last, &held, TRUE, FALSE);
}

BOOLEAN T_QUILLON_bGmsgGoToWaypoint(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* rec = static_cast<const GMSG_QUILN_U_WAYPOINT*>(pMsgInfo->pStructMsg);
    if (!s_bNavAllowed || rec == nullptr ||
        ((rec->u32commFlags & kFlagRepeat) && st().bNavigationActive))
        return TRUE;
    WAYPOINT w{};
    POINT origin{};
    if (!waypoint_from(rec, &w, &origin)) return TRUE;
    set_point(&NavState::tNavOriginPt, origin);
    const U16 index = find_or_store_temporary(&w);
    if (index == kNone) return TRUE;
    st().u16LastSavedWaypt = index;
    T_QUILLON_vStatusChange(QUILLON_STATUS_GOWAYPT, index);
    return TRUE;
}

BOOLEAN T_QUILLON_bGmsgGoToStayvor(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* rec = static_cast<const GMSG_QUILN_U_WAYPOINT*>(pMsgInfo->pStructMsg);
    if (rec != nullptr && (rec->u32commFlags & kFlagRepeat) && st().bNavigationActive) {
        answer_record(pMsgInfo, GMSG_ID_QUILLON_GOTO_SV_ACK, rec, QL_STATUS_SUCCESS);
        return TRUE;
    }
    WAYPOINT w{};
    POINT origin{};
    if (!waypoint_from(rec, &w, &origin)) {
        answer_record(pMsgInfo, GMSG_ID_QUILLON_GOTO_SV_ACK, rec, QL_STATUS_FAIL);
        return TRUE;
    }
    set_point(&NavState::tNavOriginPt, origin);
    const U16 index = find_or_store_temporary(&w);
    if (index == kNone) {
        answer_record(pMsgInfo, GMSG_ID_QUILLON_GOTO_SV_ACK, rec, QL_STATUS_FAIL);
        return TRUE;
    }
    st().u16LastSavedWaypt = index;
    T_QUILLON_vStatusChange(QUILLON_STATUS_GOSTAYVOR, index);
    answer_record(pMsgInfo, GMSG_ID_QUILLON_GOTO_SV_ACK, rec, QL_STATUS_SUCCESS);
    return TRUE;
}

BOOLEAN T_QUILLON_bGmsgStartStayvor(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* rec = static_cast<const GMSG_QUILN_U_WAYPOINT*>(pMsgInfo->pStructMsg);
    NavState& n = st();
    if (rec != nullptr && (rec->u32commFlags & kFlagRepeat) && n.bStayvorActive) {
        answer_record(pMsgInfo, GMSG_ID_QUILLON_START_SV_ACK, rec, QL_STATUS_SUCCESS);
        return TRUE;
    }
    WAYPOINT w{};
    const bool converted = waypoint_from(rec, &w, nullptr);
    n.u8StayvorIconRestore = 0;
    n.u16LastSavedWaypt = kNone;
    n.u16TempWaypt = kNone;
    if (!converted) {
        answer_record(pMsgInfo, GMSG_ID_QUILLON_START_SV_ACK, rec, QL_STATUS_FAIL);
        return TRUE;
    }
    if (n.bRouteActive) t_quillon_end_route_display();
    U16 held = T_NAV_nFindWaypointAtPosition(w.pt.x, w.pt.y, FALSE);
    bool temporaryHold = false;
    if (held != kNone) {
        MutexHold hold(RES_NAV_DATA);
        WAYPOINT* p = T_NAV_pGetWaypoint(held);
        if (p != nullptr && WP_KIND(p) == WP_KIND_TEMPORARY) {
            n.u8StayvorStatusRestore = WP_KIND_TEMPORARY;
            T_NAV_vMakeWaypointPermanent(held);
            n.u16TempWaypt = held;
        }
        // The hold icon is shown at once and saved only if the hold is.
        if (p != nullptr && p->u8Icon != WP_ICON_POSITION_HOLD) {
            n.u8StayvorIconRestore = static_cast<U8>(p->u8Icon + 1);
            p->u8Icon = WP_ICON_POSITION_HOLD;
        }
    } else {
        held = T_NAV_u16SaveWaypointFromQuillon(&w);
        if (WP_KIND(&w) == WP_KIND_TEMPORARY && held != kNone) {
            n.u16TempWaypt = held;
            temporaryHold = true;
        }
    }
    n.u16LastSavedWaypt = held;
    if (held == kNone) {
        answer_record(pMsgInfo, GMSG_ID_QUILLON_START_SV_ACK, rec, QL_STATUS_FAIL);
        return TRUE;
    }
    H_DATABASE_bUpdateValueU32(kIPSL, held, P_NORMAL);
    if (rec->u32commFlags & kFlagHoldPausesNav) {
        T_QUILLON_vStatusChange(QUILLON_STATUS_STAYVOR_RESUME, n.u16TempWaypt);
    } else {
        T_NAV_vUpdateQuillonOWT(&w.pt, TRUE);
        T_QUILLON_vStatusChange(QUILLON_STATUS_STAYVOR, n.u16TempWaypt);
        if (temporaryHold) T_QUILLON_vRegister_SaveStayvor_Zipmenu(FALSE);
    }
    answer_record(pMsgInfo, GMSG_ID_QUILLON_START_SV_ACK, rec, QL_STATUS_SUCCESS);
    return TRUE;
}

BOOLEAN T_QUILLON_bGmsgUpdateWaypoint(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* rec = static_cast<const GMSG_QUILN_U_WAYPOINT*>(pMsgInfo->pStructMsg);
    NavState& n = st();
    WAYPOINT w{};
    WAYPOINT stored{};
    const U16 index = n.u16LastSavedWaypt;
    if (!n.bNavigationActive || !waypoint_from(rec, &w, nullptr) ||
        !copy_waypoint(index, &stored)) {
        answer_record(pMsgInfo, GMSG_ID_QUILN_UPDATE_WAYPOINT_ACK, rec, QL_STATUS_FAIL);
        return TRUE;
    }
    if (n.bRouteIsTemporary || WP_KIND(&w) == WP_KIND_TEMPORARY) {
        if (u_quillon_is_unnamed(stored.sName)) std::memcpy(w.sName, stored.sName, sizeof w.sName);
        MutexHold hold(RES_NAV_DATA);
        if (WAYPOINT* p = T_NAV_pGetWaypoint(index)) {
            WP_SET_KIND(p, WP_KIND_TEMPORARY);
            p->u8Icon = w.u8Icon;
            p->u32DateTime = w.u32DateTime;
            p->pt = w.pt;
        }
    } else {
        if (u_quillon_is_unnamed(w.sName)) std::memcpy(w.sName, stored.sName, sizeof w.sName);
        w.u8Status = stored.u8Status;
        w.u32DateTime = stored.u32DateTime;
        save_and_show(index, &w);
    }
    T_NAV_bUpdateCurrentGoToWayPt(&w, index);
    answer_record(pMsgInfo, GMSG_ID_QUILN_UPDATE_WAYPOINT_ACK, rec, QL_STATUS_SUCCESS);
    return TRUE;
}

void quillon::answer_record(const GMSG_INFO* pMsgInfo, GMSG_ID_TYPE id,
                            const GMSG_QUILN_U_WAYPOINT* rec, U32 result) {
    GMSG_QUILN_U_WAYPOINT copy{};
    if (rec != nullptr) copy = *rec;
    copy.u32commFlags = result;
    answer(pMsgInfo, id, &DT_QUILN_U_WAYPOINT, &copy);
}
