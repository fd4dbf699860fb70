// The steps of the synchronisations that move data: this unit's waypoints
// and routes sent to the link, the link's read in order, items deleted from
// this unit or from the link, the link's tracking read, and the tracked
// synchronisation that applies what the linked unit changed.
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

// --- Sending this unit's data --------------------------------------------------------

void read_tracking();
void send_route_page();

void write_waypoint(U16 slot, U32 tag, U16 reg) {
    const WAYPOINT* w = waypoint_at(slot);
    if (!w) return T_GATEWAY_NAV_vSyncFailed();
    U16 r[GW_WAYPOINT_CHANGE_WRITE];
    gw_put_waypoint(r, w);
    const GwnCounts c = gwn_refresh_counts();
    r[GW_WAYPOINT_REGISTERS] = c.wyptShared;
    r[GW_WAYPOINT_REGISTERS + 1] = c.wyptLocked;
    gwn_write(tag, slot, reg, r, GW_WAYPOINT_CHANGE_WRITE);
}

void start_route_write(const ROUTE& route, bool oldRoute) {
    s_tSyncRoute = {};
    s_tSyncRoute.bActive = TRUE;
    s_tSyncRoute.bOldNotNew = oldRoute ? TRUE : FALSE;
    (oldRoute ? s_tSyncRoute.tOld_Route : s_tSyncRoute.tNew_Route) = route;
    s_tSyncRoute.u16Max_Messages =
        static_cast<U16>(gw_route_series_max(std::min<U32>(RT_COUNT(&route) & 0xFFFF, 50)));
    send_route_page();
}

void send_route_page() {
    if (s_tSyncRoute.bOldNotNew)
        gwn_write_route_page(s_tSyncRoute, RESPONSE_BULK_DELETE_ROUTE, GWN_REG_DELETE_ROUTE);
    else
        gwn_write_route_page(s_tSyncRoute, RESPONSE_SYNC_SEND_ROUTE, GWN_REG_NEW_ROUTE);
}

// The acknowledgement of a route page: the next page, or the tick takes
// the next route.
void route_page_written() {
    if (!s_tSyncRoute.bActive) return;
    s_tSyncRoute.u16Message_Number = static_cast<U16>(s_tSyncRoute.u16Message_Number + 1);
    if (s_tSyncRoute.u16Message_Number > s_tSyncRoute.u16Max_Messages) {
        s_tSyncRoute = {};
        s_bNextSyncReady = true;
        return;
    }
    send_route_page();
}

// A route this unit would send: locked here first when the other side has
// no room for it. False when it is not to be sent.
bool route_to_send(U16 slot, ROUTE* out) {
    MutexHold hold(RES_NAV_DATA);
    const ROUTE* rt = T_NAV_pGetRoute(slot);
    if (!rt || RT_IS_FREE(rt)) return false;
    if (!RT_IS_LOCKED(rt) && route_room() <= 0) {
        T_NAV_vLockRoute(slot, FALSE);
        ++results().u16UnitRouteLocks;
        rt = T_NAV_pGetRoute(slot);
    }
    if (!rt || RT_IS_LOCKED(rt)) return false;
    *out = *rt;
    return true;
}

void next_send_waypoint() {
    const U16 bound = rec().u16MaxWayptUsed;
    const U16 s = next_slot(bound, [](U16 slot) { return sendable_waypoint(waypoint_at(slot)); });
    if (s < bound) {
        s_u16SyncCount = s;
        ++rec().u16WaypointsSent;
        return write_waypoint(s, RESPONSE_SYNC_SEND_WAYPOINT, GWN_REG_NEW_WAYPOINT);
    }
    if (rec().u16MaxRouteUsed) {
        s_u16SyncCount = kBeforeFirst;
        s_tSyncMode = SYNC_SEND_ROUTE;
        s_bNextSyncReady = true;
    } else if (rec().bFullDataSync) {
        read_tracking();
    } else {
        success();
    }
}

// Routes of a send (every unlocked one) or of the flagged sends.
void next_send_route(bool flaggedOnly) {
    const U16 bound = rec().u16MaxRouteUsed;
    for (U16 s = static_cast<U16>(s_u16SyncCount + 1); s < bound; ++s) {
        if (flaggedOnly && (!rec().pRouteFlags || rec().pRouteFlags[s] != SYNC_FLAG_ADD)) continue;
        ROUTE route;
        if (!route_to_send(s, &route)) continue;
        s_u16SyncCount = s;
        ++rec().u16RoutesSent;
        return start_route_write(route, false);
    }
    if (!flaggedOnly && rec().bFullDataSync) return read_tracking();
    success();
}

void next_send_flagged_waypoint() {
    const U16 bound = rec().u16MaxWayptUsed;
    const U8* flags = rec().pWayptFlags;
    const U16 s = next_slot(bound, [flags](U16 slot) {
        const WAYPOINT* w = waypoint_at(slot);
        return flags && flags[slot] == SYNC_FLAG_ADD && w && WP_KIND(w) != WP_KIND_FREE &&
               !WP_IS_GROUP_KIND(WP_KIND(w));
    });
    if (s < bound) {
        s_u16SyncCount = s;
        ++rec().u16WaypointsSent;
        return write_waypoint(s, RESPONSE_SYNC_SEND_WAYPOINT, GWN_REG_NEW_WAYPOINT);
    }
    if (rec().u16MaxRouteUsed) {
        s_u16SyncCount = kBeforeFirst;
        s_tSyncMode = SYNC_SEND_UNIT_TRACKED_ADD_ROUTE;
        return next_send_route(true);
    }
    success();
}

void start_flagged_sends() {
    s_u16SyncCount = kBeforeFirst;
    if (rec().u16MaxWayptUsed) {
        s_tSyncMode = SYNC_SEND_UNIT_TRACKED_ADD_WAYPOINT;
        return next_send_flagged_waypoint();
    }
    if (rec().u16MaxRouteUsed) {
        s_tSyncMode = SYNC_SEND_UNIT_TRACKED_ADD_ROUTE;
        return next_send_route(true);
    }
    success();
}

// --- Deleting from this unit ----------------------------------------------------------

enum class Removal { Deleted, Locked, Kept };

// A waypoint that a saved route uses stays, locked, so that the route keeps
// its point; only an unlocked plain waypoint is removed.
Removal remove_unit_waypoint(U16 slot) {
    const WAYPOINT* w = waypoint_at(slot);
    if (!w) return Removal::Kept;
    if (T_NAV_bWaypointUsedInSavedRoute(slot)) {
        if (WP_IS_LOCKED(w)) return Removal::Kept;
        T_NAV_vLockWaypoint(slot, FALSE);
        return Removal::Locked;
    }
    if (WP_KIND(w) != WP_KIND_WAYPOINT || WP_IS_LOCKED(w)) return Removal::Kept;
    T_NAV_vRemoveWaypoint(slot, FALSE);
    T_NAV_GROUP_vDeleteAllInstancesFromGroup(local_root(), slot);
    return Removal::Deleted;
}

bool remove_unit_route(U16 slot) {
    MutexHold hold(RES_NAV_DATA);
    T_NAV_GROUP_vDeleteAllInstancesFromGroup(local_root(),
                                             static_cast<U16>(NAV_ID_ROUTE_BASE | slot));
    const ROUTE* rt = T_NAV_pGetRoute(slot);
    if (!rt || RT_IS_FREE(rt) || RT_IS_LOCKED(rt)) return false;
    T_NAV_vRouteDelete(slot, FALSE);
    return true;
}

void next_delete_unit_waypoint() {
    int deleted = 0;
    const U8* flags = rec().pWayptFlags;
    for (U16 s = static_cast<U16>(s_u16SyncCount + 1); s < rec().u16MaxWayptUsed; ++s) {
        s_u16SyncCount = s;
        if (!flags || flags[s] != SYNC_FLAG_DELETE) continue;
        const Removal r = remove_unit_waypoint(s);
        if (r == Removal::Locked) ++results().u16UnitWayptLocks;
        if (r != Removal::Deleted || ++deleted < kDeletesPerTick) continue;
        results().u16UnitWayptDels = static_cast<U16>(results().u16UnitWayptDels + deleted);
        s_bNextSyncReady = true;
        return;
    }
    results().u16UnitWayptDels = static_cast<U16>(results().u16UnitWayptDels + deleted);
    success();
}

void next_delete_unit_route() {
    int deleted = 0;
    const U8* flags = rec().pRouteFlags;
    for (U16 s = static_cast<U16>(s_u16SyncCount + 1); s < rec().u16MaxRouteUsed; ++s) {
        s_u16SyncCount = s;
        if (!flags || flags[s] != SYNC_FLAG_DELETE || !remove_unit_route(s)) continue;
        if (++deleted < kDeletesPerTick) continue;
        results().u16UnitRouteDels = static_cast<U16>(results().u16UnitRouteDels + deleted);
        s_bNextSyncReady = true;
        return;
    }
    results().u16UnitRouteDels = static_cast<U16>(results().u16UnitRouteDels + deleted);
    if (rec().u16MaxWayptUsed) {
        s_u16SyncCount = kBeforeFirst;
        s_tSyncMode = SYNC_DELETE_UNIT_TRACKED_DEL_WAYPOINT;
        return next_delete_unit_waypoint();
    }
    success();
}

// --- Receiving the link's data --------------------------------------------------------

// A waypoint from the link: added when missing, replacing a locked one of
// the same identity. Its slot, or 0xFFFF.
U16 apply_waypoint(WAYPOINT* w) {
    PEERWEAVE_SYNC_RESULTS& res = results();
    U16 slot = T_NAV_TWR_u16FindWaypoint(w);
    if (slot == kNoIndex) {
        slot = T_NAV_u16WaypointAdd(w, TRUE, TRUE);
        // Only a waypoint that arrived counts as added.
        if (slot == kNoIndex) {
            log_me("PEERWEAVE: no room for a synchronised waypoint");
            return slot;
        }
        ++res.u16UnitWayptAdds;
        if (slot < NAV_MAX_WAYPOINTS) T_NAV_GROUP_DATA_bAddLink(local_root(), slot);
    } else if (const WAYPOINT* s = waypoint_at(slot); s && WP_IS_LOCKED(s)) {
        T_NAV_vSaveWaypoint(slot, w, TRUE, TRUE);
        ++res.u16UnitWayptShares;
    }
    return slot;
}

// A complete route from the link, as the waypoint above. Its slot, or
// 0xFFFF when it was dropped.
U16 apply_route(ROUTE* route) {
    MutexHold hold(RES_NAV_DATA);
    ++rec().u16RoutesRecvd;
    // A point the store had no room for would be stored as 0xFFFF.
    if (!gwn_route_complete(route)) {
        log_me("PEERWEAVE: a synchronised route lacks points the store had no room for");
        return kNoIndex;
    }
    U16 slot = T_NAV_TWR_u16FindRoute(route);
    if (slot == kNoIndex) {
        slot = T_NAV_u16FindAvailableRoute(FALSE);
        if (slot == kNoIndex) return slot;
        T_NAV_vRouteStore(slot, route, TRUE, TRUE);
        T_NAV_GROUP_DATA_bAddLink(local_root(), static_cast<U16>(NAV_ID_ROUTE_BASE | slot));
        ++results().u16UnitRouteAdds;
    } else if (const ROUTE* s = T_NAV_pGetRoute(slot); s && RT_IS_LOCKED(s)) {
        T_NAV_vRouteStore(slot, route, TRUE, TRUE);
        ++results().u16UnitRouteShares;
    }
    return slot;
}

void mark_seen(U8* flags, U16 bound, U16 slot) {
    if (rec().bUnitTracking && flags && slot < bound) flags[slot] = SYNC_FLAG_SEEN;
}

void read_link_route_page(U32 tag, U16 base) {
    gwn_read_route_page(s_tSyncRoute, tag, base);
}

void start_route_read(U32 tag, U16 base) {
    s_tSyncRoute = {};
    s_tSyncRoute.bActive = TRUE;
    read_link_route_page(tag, base);
}

U16 link_route_base(U16 n) {
    return static_cast<U16>(GWN_REG_LINK_ROUTE + GWN_ROUTE_SPAN * n);
}

U16 route_slot_base(U16 s) {
    return static_cast<U16>(GWN_REG_ROUTE_SLOT + GWN_ROUTE_SPAN * s);
}

void after_receive();

void next_recv_route() {
    s_u16SyncCount = static_cast<U16>(s_u16SyncCount + 1);
    if (s_u16SyncCount > rec().u16RouteCount) return after_receive();
    start_route_read(RESPONSE_SYNC_RECV_ROUTE, link_route_base(s_u16SyncCount));
}

void start_recv_routes() {
    s_u16SyncCount = 0;
    s_tSyncMode = SYNC_RECEIVE_ROUTE;
    next_recv_route();
}

void recv_waypoint(const U16* r) {
    WAYPOINT w;
    gw_get_waypoint(r, &w);
    ++rec().u16WaypointsRecvd;
    mark_seen(rec().pWayptFlags, rec().u16MaxWayptUsed, apply_waypoint(&w));
    s_u16SyncCount = static_cast<U16>(s_u16SyncCount + 1);
    if (s_u16SyncCount <= rec().u16WaypointCount)
        return gwn_read(RESPONSE_SYNC_RECV_WAYPOINT, s_u16SyncCount,
                        static_cast<U16>(GWN_REG_LINK_WAYPOINT + s_u16SyncCount),
                        GW_WAYPOINT_REGISTERS);
    start_recv_routes();
}

// A page of a route read at base; the complete route goes to `done`.
template <typename Done> void take_route_page(U32 tag, U16 base, const U16* r, int n, Done done) {
    if (!s_tSyncRoute.bActive) return;
    switch (gwn_take_route_page(s_tSyncRoute, tag, r, n, false)) {
    case RoutePage::Refused:
        return T_GATEWAY_NAV_vSyncFailed();
    case RoutePage::More:
        return read_link_route_page(tag, base);
    case RoutePage::Complete: {
        ROUTE route = s_tSyncRoute.tNew_Route;
        s_tSyncRoute = {};
        return done(&route);
    }
    }
}

void recv_route_page(const U16* r, int n) {
    take_route_page(RESPONSE_SYNC_RECV_ROUTE, link_route_base(s_u16SyncCount), r, n,
                    [](ROUTE* route) {
                        mark_seen(rec().pRouteFlags, rec().u16MaxRouteUsed, apply_route(route));
                        next_recv_route();
                    });
}

void recode(U8* flags, U16 n, U8 from, U8 to) {
    for (U16 i = 0; flags && i < n; ++i)
        if (flags[i] == from) flags[i] = to;
}

void after_receive() {
    s_tSyncRoute = {};
    rec().bUnitTracking = FALSE;
    PEERWEAVE_SYNC_DATA& d = rec();
    if (!d.bFullDataSync) return success();
    const U8 missing = d.eSyncMode == GATEWAY_BOTH ? SYNC_FLAG_ADD : SYNC_FLAG_DELETE;
    recode(d.pWayptFlags, d.u16MaxWayptUsed, SYNC_FLAG_CANDIDATE, missing);
    recode(d.pRouteFlags, d.u16MaxRouteUsed, SYNC_FLAG_CANDIDATE, missing);
    if (d.eSyncMode == GATEWAY_BOTH) return start_flagged_sends();
    s_u16SyncCount = kBeforeFirst;
    if (d.u16MaxRouteUsed) {
        s_tSyncMode = SYNC_DELETE_UNIT_TRACKED_DEL_ROUTE;
        return next_delete_unit_route();
    }
    if (d.u16MaxWayptUsed) {
        s_tSyncMode = SYNC_DELETE_UNIT_TRACKED_DEL_WAYPOINT;
        return next_delete_unit_waypoint();
    }
    success();
}

void start_sync_receive() {
    s_tSyncMode = SYNC_RECEIVE_WAYPOINT;
    s_u16SyncCount = 1;
    if (rec().u16WaypointCount)
        return gwn_read(RESPONSE_SYNC_RECV_WAYPOINT, 1, GWN_REG_LINK_WAYPOINT + 1,
                        GW_WAYPOINT_REGISTERS);
    start_recv_routes();
}

// The unit lists of a full receive or merge: every item that could be
// shared is a candidate until the link shows it.
void start_unit_sync_tracking() {
    PEERWEAVE_SYNC_DATA& d = rec();
    s_u16SyncCount = 0;
    free_lists();
    d.pWayptFlags = new_list(d.u16MaxWayptUsed, SYNC_FLAG_CANDIDATE);
    for (U16 s = 0; d.pWayptFlags && s < d.u16MaxWayptUsed; ++s) {
        const WAYPOINT* w = waypoint_at(s);
        const U8 kind = w ? WP_KIND(w) : WP_KIND_FREE;
        if (!w || WP_IS_LOCKED(w) || kind == WP_KIND_FREE || kind == WP_KIND_TEMPORARY)
            d.pWayptFlags[s] = SYNC_FLAG_NONE;
    }
    d.pRouteFlags = new_list(d.u16MaxRouteUsed, SYNC_FLAG_CANDIDATE);
    for (U16 s = 0; d.pRouteFlags && s < d.u16MaxRouteUsed; ++s) {
        const ROUTE* rt = T_NAV_pGetRoute(s);
        if (!rt || RT_IS_LOCKED(rt) || RT_IS_FREE(rt)) d.pRouteFlags[s] = SYNC_FLAG_NONE;
    }
    d.bUnitTracking = (d.pWayptFlags || d.pRouteFlags) ? TRUE : FALSE;
}

// --- The link's tracking ------------------------------------------------------------

void read_tracking_block(U32 tag, U16 base, U16 bound) {
    rec().nRegs = std::min<S32>(GWN_BLOCK_REGISTERS, bound - s_u16SyncCount);
    gwn_read(tag, s_u16SyncCount, static_cast<U16>(base + s_u16SyncCount), rec().nRegs);
}

void next_delete_qw_route();
void next_delete_qw_waypoint();
void start_local_sync();

void follow_up_tracking() {
    PEERWEAVE_SYNC_DATA& d = rec();
    if (d.eSyncMode == GATEWAY_TRACKED_SYNC) return start_local_sync();
    if (d.eSyncMode != GATEWAY_SEND || !d.bFullDataSync) return success();
    // Held before and untouched by this synchronisation: delete; written
    // by it: keep.
    for (auto [flags, n] : {std::pair{d.pWayptFlags, d.u16MaxWayptHash},
                            std::pair{d.pRouteFlags, d.u16MaxRouteHash}}) {
        recode(flags, n, SYNC_FLAG_ADD, SYNC_FLAG_SEEN);
        recode(flags, n, SYNC_FLAG_CANDIDATE, SYNC_FLAG_DELETE);
    }
    s_u16SyncCount = kBeforeFirst;
    if (d.u16MaxRouteHash) {
        s_tSyncMode = SYNC_DELETE_QW_TRACKED_DEL_ROUTE;
        return next_delete_qw_route();
    }
    if (d.u16MaxWayptHash) {
        s_tSyncMode = SYNC_DELETE_QW_TRACKED_DEL_WAYPOINT;
        return next_delete_qw_waypoint();
    }
    success();
}

void read_route_tracking() {
    s_u16SyncCount = 0;
    if (!rec().u16MaxRouteHash) return follow_up_tracking();
    read_tracking_block(RESPONSE_RECV_ROUTE_TRACKING, GWN_REG_ROUTE_TRACKING,
                        rec().u16MaxRouteHash);
}

void read_tracking() {
    PEERWEAVE_SYNC_DATA& d = rec();
    s_u16SyncCount = 0;
    free_lists();
    d.pWayptFlags = new_list(d.u16MaxWayptHash, SYNC_FLAG_NONE);
    d.pRouteFlags = new_list(d.u16MaxRouteHash, SYNC_FLAG_NONE);
    if (!d.u16MaxWayptHash && !d.u16MaxRouteHash) return success();
    if (!d.u16MaxWayptHash) return read_route_tracking();
    read_tracking_block(RESPONSE_RECV_WAYPOINT_TRACKING, GWN_REG_WAYPOINT_TRACKING,
                        d.u16MaxWayptHash);
}

void recv_tracking(const U16* r, bool routes) {
    PEERWEAVE_SYNC_DATA& d = rec();
    U8* flags = routes ? d.pRouteFlags : d.pWayptFlags;
    const U16 bound = routes ? d.u16MaxRouteHash : d.u16MaxWayptHash;
    for (S32 i = 0; i < d.nRegs && s_u16SyncCount + i < bound; ++i)
        flags[s_u16SyncCount + i] = static_cast<U8>(r[i]);
    s_u16SyncCount = static_cast<U16>(s_u16SyncCount + d.nRegs);
    if (s_u16SyncCount < bound) {
        if (routes)
            return read_tracking_block(RESPONSE_RECV_ROUTE_TRACKING, GWN_REG_ROUTE_TRACKING, bound);
        return read_tracking_block(RESPONSE_RECV_WAYPOINT_TRACKING, GWN_REG_WAYPOINT_TRACKING,
                                   bound);
    }
    if (!routes) return read_route_tracking();
    follow_up_tracking();
}

void next_delete_qw_route() {
    const U16 bound = rec().u16MaxRouteHash;
    const U8* flags = rec().pRouteFlags;
    const U16 s = next_slot(bound, [flags](U16 slot) { return flags[slot] == SYNC_FLAG_DELETE; });
    if (s < bound) {
        s_u16SyncCount = s;
        return gwn_write(RESPONSE_DELETE_QW_TRACKED_DEL_ROUTE, s, route_slot_base(s), &s, 1);
    }
    s_u16SyncCount = kBeforeFirst;
    if (rec().u16MaxWayptHash) {
        s_tSyncMode = SYNC_DELETE_QW_TRACKED_DEL_WAYPOINT;
        return next_delete_qw_waypoint();
    }
    success();
}

void next_delete_qw_waypoint() {
    const U16 bound = rec().u16MaxWayptHash;
    const U8* flags = rec().pWayptFlags;
    const U16 s = next_slot(bound, [flags](U16 slot) { return flags[slot] == SYNC_FLAG_DELETE; });
    if (s < bound) {
        s_u16SyncCount = s;
        return gwn_write(RESPONSE_DELETE_QW_TRACKED_DEL_WAYPOINT, s,
                         static_cast<U16>(GWN_REG_WAYPOINT_SLOT + s), &s, 1);
    }
    success();
}

// --- The tracked synchronisation -------------------------------------------------------

struct TrackedPhase {
    SYNCHRONIZATION_MODES mode;
    bool routes;
    U8 flag;
};
// In the order they are applied: additions first, routes deleted before
// the waypoints they might use.
constexpr TrackedPhase kTrackedPhases[] = {
    {RECV_TRACKED_ADD_WAYPOINT, false, SYNC_FLAG_ADD},
    {RECV_TRACKED_ADD_ROUTE, true, SYNC_FLAG_ADD},
    {RECV_TRACKED_DEL_ROUTE, true, SYNC_FLAG_DELETE},
    {RECV_TRACKED_DEL_WAYPOINT, false, SYNC_FLAG_DELETE},
};

void tracked_next() {
    size_t p = 0;
    while (p < std::size(kTrackedPhases) && kTrackedPhases[p].mode != s_tSyncMode)
        ++p;
    for (; p < std::size(kTrackedPhases); ++p) {
        const TrackedPhase& ph = kTrackedPhases[p];
        if (s_tSyncMode != ph.mode) {
            s_tSyncMode = ph.mode;
            s_u16SyncCount = kBeforeFirst;
        }
        const U8* flags = ph.routes ? rec().pRouteFlags : rec().pWayptFlags;
        const U16 bound = flags ? (ph.routes ? rec().u16MaxRouteHash : rec().u16MaxWayptHash) : 0;
        const U16 s = next_slot(bound, [&](U16 slot) { return flags[slot] == ph.flag; });
        if (s >= bound) continue;
        s_u16SyncCount = s;
        switch (ph.mode) {
        case RECV_TRACKED_ADD_WAYPOINT:
            return gwn_read(RESPONSE_RECV_TRACKED_ADD_WAYPOINT, s,
                            static_cast<U16>(GWN_REG_WAYPOINT_SLOT + s), GW_WAYPOINT_REGISTERS);
        case RECV_TRACKED_DEL_WAYPOINT:
            return gwn_read(RESPONSE_RECV_TRACKED_DEL_WAYPOINT, s,
                            static_cast<U16>(GWN_REG_WAYPOINT_SLOT + s), GW_WAYPOINT_REGISTERS);
        case RECV_TRACKED_ADD_ROUTE:
            return start_route_read(RESPONSE_RECV_TRACKED_ADD_ROUTE, route_slot_base(s));
        default:
            return start_route_read(RESPONSE_RECV_TRACKED_DEL_ROUTE, route_slot_base(s));
        }
    }
    success();
}

void start_tracked_receive() {
    s_tSyncMode = RECV_TRACKED_ADD_WAYPOINT;
    s_u16SyncCount = kBeforeFirst;
    tracked_next();
}

void recv_tracked_waypoint(const U16* r, bool added) {
    WAYPOINT w;
    gw_get_waypoint(r, &w);
    if (added) {
        ++rec().u16WaypointsRecvd;
        apply_waypoint(&w);
    } else if (const U16 slot = T_NAV_TWR_u16FindWaypoint(&w); slot != kNoIndex) {
        switch (remove_unit_waypoint(slot)) {
        case Removal::Deleted:
            ++results().u16UnitWayptDels;
            break;
        case Removal::Locked:
            ++results().u16UnitWayptLocks;
            break;
        case Removal::Kept:
            break;
        }
    }
    tracked_next();
}

void recv_tracked_route_page(const U16* r, int n, bool added) {
    const U32 tag = added ? RESPONSE_RECV_TRACKED_ADD_ROUTE : RESPONSE_RECV_TRACKED_DEL_ROUTE;
    take_route_page(tag, route_slot_base(s_u16SyncCount), r, n, [added](ROUTE* route) {
        if (added) {
            apply_route(route);
        } else {
            U16 slot;
            {
                MutexHold hold(RES_NAV_DATA);
                slot = T_NAV_TWR_u16FindRoute(route);
            }
            if (slot != kNoIndex && remove_unit_route(slot)) ++results().u16UnitRouteDels;
        }
        tracked_next();
    });
}

} // namespace gwnsync
