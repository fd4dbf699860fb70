// The networked units' waypoint tables: the bookkeeping between network
// addresses and the mirror tables 1 to 3, and the change notifications of
// the own table that the sharing code sends out.
#include "navstore/store/t_nav_network.h"

#include "core/runtime/gsocket.h"
#include "core/runtime/l_utils.h"
#include "navstore/store/t_nav_store_calls.h"
#include "navstore/store/t_nav_store_internal.h"
#include "navstore/store/t_nav_store.h"
#include "wpmanager/window/t_nav_group.h"

#include <cstring>

namespace {

constexpr U32 kLoopback = 0x7F000001;
constexpr S32 kPeers = 4; // entry 0 is this unit

U32 s_au32Address[kPeers] = {};
NAV_WAYPOINT_CALLBACK s_pCallback = nullptr;
S32 s_nHeldBack = 0;

bool is_self(U32 a) {
    return a == kLoopback || a == 0 || a == s_au32Address[0];
}

S32 table_of(U32 a) {
    if (is_self(a)) return 0;
    for (S32 i = 1; i < kPeers; ++i)
        if (s_au32Address[i] == a) return i;
    return -1;
}

bool range_fits(S32 first, S32 count) {
    return first >= 0 && count >= 0 && first <= NAV_MAX_WAYPOINTS - count;
}

// Calls the call-back unless the change is held back for a bulk change.
void notify(S32 table, S32 first, S32 count, const WAYPOINT* records, NAV_NETWORK_OP op) {
    NAV_GUARD();
    if (T_NAV_TWR_bGetMultiWaypointFlag()) {
        ++s_nHeldBack;
        return;
    }
    if (!s_pCallback || table < 0 || table >= kPeers || !range_fits(first, count)) return;
    if (op != NAV_NETWORK_OP_DELETE && !records) return;
    s_pCallback(table == 0 ? 0 : s_au32Address[table], static_cast<U16>(first),
                static_cast<U16>(count), records, op);
}

} // namespace

BOOLEAN T_NAV_NETWORK_bInit(NAV_WAYPOINT_CALLBACK pCallback) {
    U32 a = 0;
    if (!GSOCKET_bGetLocalAddress(&a, "eth0") && !GSOCKET_bGetLocalAddress(&a, "eth0:avahi"))
        return FALSE;
    nav_network_start(a, pCallback);
    return TRUE;
}

void nav_network_start(U32 u32Own, NAV_WAYPOINT_CALLBACK pCallback) {
    NAV_GUARD();
    s_au32Address[0] = u32Own;
    s_pCallback = pCallback;
}

S32 T_NAV_NETWORK_nGetPeer(U32 u32Address) {
    NAV_GUARD();
    return table_of(u32Address);
}

S32 T_NAV_NETWORK_nAddPeer(U32 u32Address) {
    NAV_GUARD();
    const S32 known = table_of(u32Address);
    if (known >= 0) return known;
    for (S32 i = 1; i < kPeers; ++i)
        if (s_au32Address[i] == 0) {
            s_au32Address[i] = u32Address;
            T_NAV_TWR_vInitWaypointTable(i);
            return i;
        }
    return -1;
}

S32 T_NAV_NETWORK_nDeletePeer(U32 u32Address) {
    NAV_GUARD();
    if (is_self(u32Address)) return -1;
    const S32 t = table_of(u32Address);
    if (t < 0) return -1;
    s_au32Address[t] = 0;
    T_NAV_TWR_vInitWaypointTable(t);
    return t;
}

BOOLEAN T_NAV_NETWORK_bSetWaypointData(U32 u32Address, S32 s32First, S32 s32Count,
                                       const WAYPOINT* pRecords, S32 s32RecordCount,
                                       NAV_NETWORK_OP eOp) {
    // A peer's range and record count are checked before anything is
    // touched: the slice comes from the network.
    const bool records =
        eOp == NAV_NETWORK_OP_DELETE || s32Count == 0 || (pRecords && s32RecordCount >= s32Count);
    if (!range_fits(s32First, s32Count) || !records) {
        log_me("nav network: slice %d+%d with %d records dropped", static_cast<int>(s32First),
               static_cast<int>(s32Count), static_cast<int>(s32RecordCount));
        return FALSE;
    }
    NAV_LOCK();
    const bool bulk = s32Count > 1;
    if (bulk) T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
    BOOLEAN result = TRUE;
    const S32 table = table_of(u32Address);
    if (table < 0) {
        result = FALSE;
    } else {
        for (S32 k = 0; k < s32Count; ++k) {
            const U16 slot = static_cast<U16>(s32First + k);
            if (eOp == NAV_NETWORK_OP_DELETE) {
                T_NAV_TWR_bDeleteNetworkWaypoint(slot, table);
                continue;
            }
            const WAYPOINT* w = &pRecords[k];
            // The kind decides; hide and lock bits ride along.
            const U8 status = WP_KIND(w);
            if (status == WP_KIND_WAYPOINT || status == WP_KIND_TEMPORARY ||
                status == WP_KIND_MOB) {
                if (eOp == NAV_NETWORK_OP_ADD || eOp == NAV_NETWORK_OP_EDIT)
                    T_NAV_TWR_nAddNetworkWaypoint(slot, w, table);
                else
                    result = FALSE;
            } else if (status == WP_KIND_FREE && eOp == NAV_NETWORK_OP_EDIT) {
                T_NAV_TWR_bDeleteNetworkWaypoint(slot, table);
            }
        }
        if (eOp != NAV_NETWORK_OP_ADD && eOp != NAV_NETWORK_OP_EDIT && eOp != NAV_NETWORK_OP_DELETE)
            result = FALSE;
    }
    if (bulk) T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
    nav_unlock();
    store_manager().pfRefreshDirectory();
    return result;
}

BOOLEAN T_NAV_NETWORK_bFetchWaypointData(U32 u32Address, S32 s32First, S32 s32Count,
                                         WAYPOINT* pBuffer) {
    if (!pBuffer || !range_fits(s32First, s32Count)) return FALSE;
    NAV_GUARD();
    const S32 table = table_of(u32Address);
    if (table < 0) return FALSE;
    for (S32 k = 0; k < s32Count; ++k)
        pBuffer[k] = g_nav.s_Waypoint[table][s32First + k].wp;
    return TRUE;
}

S32 T_NAV_NETWORK_nGetMaxWaypointIndex(U32 u32Address) {
    NAV_GUARD();
    const S32 table = table_of(u32Address);
    return table < 0 ? -1 : T_NAV_TWR_nGetMaxUsedWaypointIndex(table);
}

void T_NAV_NETWORK_vAddWaypoint(S32 nFirstSlot, S32 nCount, const WAYPOINT* pRecords) {
    notify(0, nFirstSlot, nCount, pRecords, NAV_NETWORK_OP_ADD);
}

void T_NAV_NETWORK_vEditWaypoint(S32 nFirstSlot, S32 nCount, const WAYPOINT* pRecords, S32 nTable) {
    notify(nTable, nFirstSlot, nCount, pRecords, NAV_NETWORK_OP_EDIT);
}

void T_NAV_NETWORK_vDeleteWaypoint(S32 nFirstSlot, S32 nCount, S32 nTable) {
    notify(nTable, nFirstSlot, nCount, nullptr, NAV_NETWORK_OP_DELETE);
}

void T_NAV_NETWORK_vMultiWaypointTransfer(void) {
    NAV_GUARD();
    if (s_nHeldBack == 0) return;
    s_nHeldBack = 0;
    notify(0, 0, NAV_MAX_WAYPOINTS, &g_nav.s_Waypoint[0][0].wp, NAV_NETWORK_OP_EDIT);
}

void nav_network_reset(void) {
    NAV_GUARD();
    memset(s_au32Address, 0, sizeof s_au32Address);
    s_pCallback = nullptr;
    s_nHeldBack = 0;
}
