// The participation check before the set-up menu: the link's hashes
// against this unit's items tell how much of each side is unique.
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"
#include "lang/unitlink.h"
#include "nav/engine/t_nav.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_store.h"
#include "unitlink/regs/gateway_nav_records.h"
#include "unitlink/task/t_gateway_internal.h"
#include "unitlink/task/t_gateway_nav_private.h"
#include "unitlink/client/u_peerweave_shared.h"
#include "wpmanager/window/t_nav_group.h"

#include <algorithm>
#include <cstring>

#include "unitlink/task/t_gateway_nav_sync_private.h"

namespace gwnsync {

// --- Participation check ---------------------------------------------------------------

void start_route_compare();

void read_hash_block(U32 tag, U16 base, U16 bound) {
    rec().nRegs = std::min<S32>(GWN_BLOCK_REGISTERS, bound - s_u16SyncCount);
    gwn_read(tag, s_u16SyncCount, static_cast<U16>(base + s_u16SyncCount), rec().nRegs);
}

bool is_waypoint_slot(U16 slot) {
    const WAYPOINT* w = waypoint_at(slot);
    return w && WP_KIND(w) != WP_KIND_FREE && !WP_IS_GROUP_KIND(WP_KIND(w));
}

S16 count_unique(const U8* list, U16 n) {
    S16 c = 0;
    for (U16 i = 0; list && i < n; ++i)
        c = static_cast<S16>(c + (list[i] != 0));
    return c;
}

void start_waypoint_compare() {
    PEERWEAVE_SYNC_DATA& d = rec();
    s_UnitUniqueWypts = s_UnitUniqueRtes = s_qwUniqueWypts = s_qwUniqueRtes = 0;
    s_u16SyncCount = 0;
    free_lists();
    // Group records share the waypoint table but are no waypoints: they
    // neither count as unique nor bound the table (a unit with groups and
    // no waypoints has none to compare).
    while (d.u16MaxWayptUsed > 0 && !is_waypoint_slot(static_cast<U16>(d.u16MaxWayptUsed - 1)))
        --d.u16MaxWayptUsed;
    if (d.u16MaxWayptUsed && d.u16MaxWayptHash) {
        d.pWayptFlags = new_list(d.u16MaxWayptUsed, 1);
        for (U16 s = 0; s < d.u16MaxWayptUsed; ++s)
            if (const WAYPOINT* w = waypoint_at(s); w && WP_IS_GROUP_KIND(WP_KIND(w)))
                d.pWayptFlags[s] = 0;
        d.pRouteFlags = new_list(d.u16MaxWayptHash, 1);
        return read_hash_block(RESPONSE_RECV_WAYPOINT_HASH, GWN_REG_WAYPOINT_HASH,
                               d.u16MaxWayptHash);
    }
    s_UnitUniqueWypts = static_cast<S16>(d.u16MaxWayptUsed);
    s_qwUniqueWypts = static_cast<S16>(d.u16MaxWayptHash);
    start_route_compare();
}

void start_route_compare() {
    PEERWEAVE_SYNC_DATA& d = rec();
    s_u16SyncCount = 0;
    free_lists();
    if (d.u16MaxRouteUsed && d.u16MaxRouteHash) {
        d.pWayptFlags = new_list(d.u16MaxRouteUsed, 1);
        d.pRouteFlags = new_list(d.u16MaxRouteHash, 1);
        return read_hash_block(RESPONSE_RECV_ROUTE_HASH, GWN_REG_ROUTE_HASH, d.u16MaxRouteHash);
    }
    s_UnitUniqueRtes = static_cast<S16>(d.u16MaxRouteUsed);
    s_qwUniqueRtes = static_cast<S16>(d.u16MaxRouteHash);
    free_lists();
    T_GATEWAY_NAV_vStartupSetupMenu();
}

// A block of the link's hashes: every item found on the other side, and
// every empty link slot, is no longer unique.
void recv_hashes(const U16* r, bool routes) {
    PEERWEAVE_SYNC_DATA& d = rec();
    const U16 unitBound = routes ? d.u16MaxRouteUsed : d.u16MaxWayptUsed;
    const U16 linkBound = routes ? d.u16MaxRouteHash : d.u16MaxWayptHash;
    U8* unit = d.pWayptFlags;
    U8* link = d.pRouteFlags;
    for (S32 i = 0; i < d.nRegs && s_u16SyncCount + i < linkBound; ++i) {
        const U16 h = r[i];
        const U16 at = static_cast<U16>(s_u16SyncCount + i);
        if (h == 0 || h == 0xFFFF) {
            link[at] = 0;
            continue;
        }
        const U16 slot = routes ? T_NAV_TWR_u16FindRouteHash(h) : T_NAV_TWR_u16FindWaypointHash(h);
        if (slot == kNoIndex) continue;
        if (slot < unitBound) unit[slot] = 0;
        link[at] = 0;
    }
    s_u16SyncCount = static_cast<U16>(s_u16SyncCount + d.nRegs);
    if (s_u16SyncCount < linkBound) {
        if (routes) return read_hash_block(RESPONSE_RECV_ROUTE_HASH, GWN_REG_ROUTE_HASH, linkBound);
        return read_hash_block(RESPONSE_RECV_WAYPOINT_HASH, GWN_REG_WAYPOINT_HASH, linkBound);
    }
    s_u16SyncCount = 0;
    S16& unitUnique = routes ? s_UnitUniqueRtes : s_UnitUniqueWypts;
    S16& linkUnique = routes ? s_qwUniqueRtes : s_qwUniqueWypts;
    unitUnique = static_cast<S16>(unitUnique + count_unique(unit, unitBound));
    linkUnique = static_cast<S16>(linkUnique + count_unique(link, linkBound));
    free_lists();
    if (!routes) return start_route_compare();
    T_GATEWAY_NAV_vStartupSetupMenu();
}

} // namespace gwnsync

using namespace gwnsync;

void T_GATEWAY_NAV_vStartParticipating(void) {
    if (g_gwn.remoteSync || !g_gwn.found) return click(false);
    gwn_refresh_counts();
    gwn_start_setup_menu_config();
    click(true);
}

// The check that leads to the set-up menu: the records, the layer's keys,
// and the link's opening storage.
void gwn_start_setup_menu_config(void) {
    new_records();
    rec().eSyncMode = GATEWAY_HASH_COMPARE;
    T_GATEWAY_NAV_vStartSyncView(FALSE, GWNAVDATA_NO_VIEW);
    gwn_read(REQUEST_PRESYNC_STORAGE, 0, GWN_REG_LINK_COUNTS, GW_PRESYNC_STORAGE_REGISTERS);
}
