// Whole-set synchronisation of the shared waypoints and routes with the
// link's shared storage: keep this unit's data, keep the link's, merge,
// send or receive once, the tracked synchronisation the linked unit asks
// for, the bulk runs of the store and the manager, and the participation
// check by hashes. Each step is one register transfer; its reply, or the
// task's tick, starts the next.
#include "core/h_memory.h"
#include "core/l_clock.h"
#include "core/l_mutex.h"
#include "core/l_sema.h"
#include "core/l_utils.h"
#include "core/u_convert.h"
#include "lang/unitlink.h"
#include "nav/t_nav.h"
#include "navstore/t_nav_group_data.h"
#include "navstore/t_nav_store.h"
#include "unitlink/gateway_nav_records.h"
#include "unitlink/t_gateway_internal.h"
#include "unitlink/t_gateway_nav_private.h"
#include "unitlink/u_peerweave_internal.h"
#include "wpmanager/t_nav_group.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr FOURCHARID kSCSC = FCID("SCSC"), kSGNC = FCID("SGNC");
constexpr U16 kNoIndex = 0xFFFF;
constexpr U16 kBeforeFirst = 0xFFFF; // the cursor before the first item
constexpr S32 kSyncTickMs = 70, kIdleTickMs = 500;
constexpr int kDeletesPerTick = 10;
constexpr int kStorageEveryTicks = 16;
constexpr int kClosingStatusRegisters = 14; // 48 to 61
constexpr int kOpeningRegisters = 8;        // 50 to 57
// The register windows bound what the link may claim: waypoint slots from
// 0x3000 and their flags from 0x5000 stop at 0x5F00, routes at 0x5F00 and
// 0x6F00 hold 256, ordinals from 0x1000 and 0x2000 stop at the next block.
constexpr U16 kMaxLinkWaypointSlots = 0x0F00, kMaxLinkRouteSlots = 0x0100;
constexpr U16 kMaxLinkWaypoints = 0x0FFF, kMaxLinkRoutes = 127;

PEERWEAVE_SYNC_DATA* s_ptPeerweaveSync = nullptr;
PEERWEAVE_SYNC_RESULTS* s_ptSyncResults = nullptr;
SYNCHRONIZATION_MODES s_tSyncMode = SYNC_NOT_RUNNING;
U16 s_u16SyncCount = 0;
bool s_bNextSyncReady = false;
bool s_bLocalSyncInProgress = false;
bool s_bAbortLocalSync = false;
bool s_bSyncInitiatedLocal = false;
bool s_bScreenShotSaved = false;
// The linked unit asked for a tracked synchronisation while this unit's own
// ran: it runs once the own one has ended.
bool s_bTrackedSyncHeld = false;
// A choice made while the linked unit synchronises waits for the end of that
// synchronisation: the link keeps one record of what changes while tracking,
// and two synchronisations writing it at once spoil each other's.
struct HeldStart {
    bool held;
    bool full;
    GATEWAY_PARTICIPATION_MODE mode;
};
HeldStart s_tHeldStart{};
// Both units started a synchronisation before either heard of the other's:
// what the linked unit put on the link after this unit had read it is taken
// once both have ended (s_bCatchUp marks that reading).
bool s_bOverlapped = false;
bool s_bCatchUp = false;
U32 s_u32ScreenShotStatus = 0;
int s_nSyncTicks = 0;
S32 s_nStartPauseMs = 500;
S16 s_UnitUniqueWypts = 0, s_UnitUniqueRtes = 0, s_qwUniqueWypts = 0, s_qwUniqueRtes = 0;
// Route pages of the synchronisation, both ways: apart from the buffers of
// single changes, which the linked unit's changes may use meanwhile.
ROUTE_MULTI_MESSAGE s_tSyncRoute{};

PEERWEAVE_SYNC_DATA& rec() {
    return *s_ptPeerweaveSync;
}

PEERWEAVE_SYNC_RESULTS& results() {
    return *s_ptSyncResults;
}

void free_lists() {
    if (!s_ptPeerweaveSync) return;
    if (rec().pWayptFlags) H_MEMORY_vFree(rec().pWayptFlags);
    if (rec().pRouteFlags) H_MEMORY_vFree(rec().pRouteFlags);
    rec().pWayptFlags = rec().pRouteFlags = nullptr;
}

void free_sync_record() {
    free_lists();
    if (s_ptPeerweaveSync) H_MEMORY_vFree(s_ptPeerweaveSync);
    s_ptPeerweaveSync = nullptr;
}

void free_results() {
    if (s_ptSyncResults) H_MEMORY_vFree(s_ptSyncResults);
    s_ptSyncResults = nullptr;
}

void new_records() {
    free_sync_record();
    free_results();
    s_ptPeerweaveSync =
        static_cast<PEERWEAVE_SYNC_DATA*>(H_MEMORY_pvCalloc(1, sizeof(PEERWEAVE_SYNC_DATA)));
    s_ptSyncResults =
        static_cast<PEERWEAVE_SYNC_RESULTS*>(H_MEMORY_pvCalloc(1, sizeof(PEERWEAVE_SYNC_RESULTS)));
}

U8* new_list(U16 n, U8 value) {
    if (n == 0) return nullptr;
    auto* p = static_cast<U8*>(H_MEMORY_pvMalloc(n));
    memset(p, value, n);
    return p;
}

void click(bool good) {
    L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
}

void post_local_sync_status(U8 on) {
    gw_send_data(M_GATEWAY, GW_ND_Local_SyncStatus, &on, 1);
}

void save_screenshot() {
    if (s_bScreenShotSaved) return;
    U32 v = 0;
    db_read_valid_u32(kSCSC, &v);
    s_u32ScreenShotStatus = v;
    s_bScreenShotSaved = true;
    gwn_put_u32(kSCSC, 0);
}

void write_command(U32 tag, U16 command) {
    gwn_write(tag, command, GWN_REG_SYNC_COMMAND, &command, 1);
}

void start_qw_tracking() {
    write_command(RESPONSE_STARTTRACKING_START_LOCALSYNC, NDC_START_SYNC_TRACKING);
    rec().bQWTracking = TRUE;
}

U16 local_root() {
    return T_NAV_GROUP_DATA_nGetRootGroup();
}

const WAYPOINT* waypoint_at(U16 slot) {
    return T_NAV_pGetWaypoint(slot);
}

bool sendable_waypoint(const WAYPOINT* w) {
    if (!w) return false;
    const U8 kind = WP_KIND(w);
    return !WP_IS_GROUP_KIND(kind) && !WP_IS_LOCKED(w) && kind != WP_KIND_FREE &&
           kind != WP_KIND_TEMPORARY;
}

// Room for one more route on the other side.
S16 route_room() {
    if (!g_gwn.remoteOnLine) return g_gwn.status.qwRteEmpty;
    const PEERWEAVE_STATUS& s = g_gwn.status;
    return g_gwn.primary ? static_cast<S16>(s.u2MaxRoutes - s.u2RteShared - s.u2RteLocked)
                         : static_cast<S16>(s.u1MaxRoutes - s.u1RteShared - s.u1RteLocked);
}

// --- The end of every synchronisation --------------------------------------------------

void T_GATEWAY_NAV_vFinishSync();
void run_held_tracked_sync();

// The end of the work, good or failed: tracking stopped, storage read.
void T_GATEWAY_NAV_vLocalSyncComplete() {
    T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
    free_lists();
    s_bAbortLocalSync = false;
    s_tSyncRoute = {};
    gwn_report_storage(GWN_RESPONSE_STORAGE_STATUS_DATA);
    if (s_ptPeerweaveSync && rec().bQWTracking) {
        rec().bQWTracking = FALSE;
        write_command(RESPONSE_STOPTRACKING_ENDSYNC, NDC_STOP_SYNC_TRACKING);
    } else {
        gwn_read(GWN_REQUEST_SYNC_STORAGE_STATUS, 0, GWN_REG_SEQUENCE, kClosingStatusRegisters);
    }
    T_NAV_vActivateUpdateHideStatus();
}

void success() {
    if (!s_ptPeerweaveSync) return;
    rec().bSyncFailed = FALSE;
    T_GATEWAY_NAV_vLocalSyncComplete();
}

// The success of a single write whose next step the tick runs.
void T_GATEWAY_NAV_vSignalNextSync() {
    s_bNextSyncReady = true;
}

void T_GATEWAY_NAV_vSyncFailed() {
    if (!s_ptPeerweaveSync) return;
    rec().bSyncFailed = TRUE;
    T_GATEWAY_NAV_vLocalSyncComplete();
}

void T_GATEWAY_NAV_vEndSyncFailed() {
    if (!s_ptPeerweaveSync) return;
    rec().bSyncFailed = TRUE;
    T_GATEWAY_NAV_vFinishSync();
}

void T_GATEWAY_NAV_vSyncComplete(const U16* r) {
    s_tSyncMode = SYNC_NOT_RUNNING;
    if (!s_ptPeerweaveSync) return;
    gwn_handle_storage_status(r, !rec().bSyncFailed);
    if (s_ptSyncResults) {
        PEERWEAVE_SYNC_RESULTS& res = results();
        if (s_bSyncInitiatedLocal) {
            res.u16QWWayptAdds = r[58 - 48];
            res.u16QWRouteAdds = r[59 - 48];
            res.u16QWWayptDels = r[60 - 48];
            res.u16QWRouteDels = r[61 - 48];
            res.bQWChanged = (res.u16QWWayptAdds | res.u16QWRouteAdds | res.u16QWWayptDels |
                              res.u16QWRouteDels) != 0;
        }
        res.bUnitChanged = (res.u16UnitWayptAdds | res.u16UnitWayptDels | res.u16UnitWayptLocks |
                            res.u16UnitWayptShares | res.u16UnitRouteAdds | res.u16UnitRouteDels |
                            res.u16UnitRouteLocks | res.u16UnitRouteShares) != 0;
    }
    T_GATEWAY_NAV_vFinishSync();
}

void T_GATEWAY_NAV_vFinishSync() {
    const bool failed = rec().bSyncFailed;
    const GATEWAY_PARTICIPATION_MODE mode = rec().eSyncMode;
    if (failed) {
        click(false);
        char* buffer = T_GATEWAY_NAV_vGetGatewayMsgBuffer();
        snprintf(buffer, GATEWAY_MSG_BUFFER_SIZE, "%s",
                 lang::Peerweave_Sync_Failed[nCurrentLanguage]);
        T_GATEWAY_NAV_vSetGatewayFeedbackMsg(buffer);
    } else if (s_bLocalSyncInProgress && g_gwn.local == NAVLINK_CONNECT_FULL) {
        gwn_put_u32(kSGNC, 0);
    }
    s_bAbortLocalSync = false;
    s_bLocalSyncInProgress = false;
    s_bCatchUp = false;
    g_peerweave.localSync = false;
    post_local_sync_status(0);
    // A linked unit that still synchronises (both started at once) stays
    // marked: its end is still to come, and with it what it wrote.
    if (!gwn_remote_sync_flag()) {
        g_gwn.remoteSync = false;
        g_peerweave.remoteSync = false;
    }
    if (g_gwn.local != NAVLINK_CONNECT_FULL || failed) {
        gwn_update_connection_mode(NAVLINK_CONNECT_NONE);
        T_GATEWAY_NAV_vSetupMenuItems(FALSE);
    } else {
        gwn_update_connection_mode(NAVLINK_CONNECT_FULL);
        T_GATEWAY_NAV_vSetupMenuItems(TRUE);
    }
    const bool endCommand = mode != GATEWAY_RECEIVE && mode != GATEWAY_HASH_COMPARE;
    if (endCommand) {
        if (s_bSyncInitiatedLocal && g_gwn.remoteOnLine && g_gwn.remoteParticipating)
            write_command(RESPONSE_START_REMOTE_SYNC, NDC_START_REMOTE_TRACKED_SYNC);
        else
            write_command(RESPONSE_BULK_TRACKED_DELETE, NDC_START_BULKDELETE_TRACKED);
    }
    free_sync_record();
    log_me("PEERWEAVE: synchronisation %u %s", static_cast<unsigned>(mode),
           failed ? "failed" : "finished");
    gwn_set_view_state(GWNAVDATA_SYNC_COMPLETE);
    gwn_start_timer(kIdleTickMs, kIdleTickMs);
    // A held request follows at once, or after the end command is taken.
    if (!endCommand) run_held_tracked_sync();
}

void run_held_tracked_sync() {
    if (s_bTrackedSyncHeld) {
        s_bTrackedSyncHeld = false;
        if (g_gwn.participating) {
            log_me("PEERWEAVE: the linked unit's held synchronisation starts");
            T_GATEWAY_NAV_vStartSyncView(TRUE, GWNAVDATA_SYNC_VIEW);
            T_GATEWAY_NAV_vSendStartSync(FALSE, TRUE, GATEWAY_TRACKED_SYNC);
        }
    }
    gwn_sync_settle();
}

// --- Sending this unit's data --------------------------------------------------------

void read_tracking();
void send_route_page();

void write_waypoint(U16 slot, U32 tag, U16 reg) {
    const WAYPOINT* w = waypoint_at(slot);
    if (!w) return T_GATEWAY_NAV_vSyncFailed();
    U16 r[GW_WAYPOINT_REGISTERS + 2];
    gw_put_waypoint(r, w);
    const GwnCounts c = gwn_refresh_counts();
    r[GW_WAYPOINT_REGISTERS] = c.wyptShared;
    r[GW_WAYPOINT_REGISTERS + 1] = c.wyptLocked;
    gwn_write(tag, slot, reg, r, GW_WAYPOINT_REGISTERS + 2);
}

// The next waypoint slot after the cursor that passes; the bound when none.
template <typename Pass> U16 next_slot(U16 bound, Pass pass) {
    for (U16 s = static_cast<U16>(s_u16SyncCount + 1); s < bound; ++s)
        if (pass(s)) return s;
    return bound;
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

// --- Bulk runs ------------------------------------------------------------------------

void next_bulk_delete_waypoint();

void next_bulk_delete_route() {
    const U16 bound = rec().u16MaxRouteUsed;
    const U8* flags = rec().pRouteFlags;
    const U16 s =
        next_slot(bound, [flags](U16 slot) { return flags && flags[slot] == SYNC_FLAG_DELETE; });
    if (s < bound) {
        ROUTE route{};
        {
            MutexHold hold(RES_NAV_DATA);
            if (const ROUTE* rt = T_NAV_pGetRoute(s)) route = *rt;
        }
        s_u16SyncCount = s;
        return start_route_write(route, true);
    }
    s_u16SyncCount = kBeforeFirst;
    if (rec().pWayptFlags) {
        s_tSyncMode = SYNC_DELETE_QW_BULK_WAYPOINT;
        return next_bulk_delete_waypoint();
    }
    start_flagged_sends();
}

void next_bulk_delete_waypoint() {
    const U16 bound = rec().u16MaxWayptUsed;
    const U8* flags = rec().pWayptFlags;
    const U16 s = next_slot(bound, [flags](U16 slot) {
        return flags && flags[slot] == SYNC_FLAG_DELETE && waypoint_at(slot);
    });
    if (s < bound) {
        s_u16SyncCount = s;
        return write_waypoint(s, RESPONSE_BULK_DELETE_WAYPOINT, GWN_REG_DELETE_WAYPOINT);
    }
    start_flagged_sends();
}

void start_bulk_delete_qw() {
    s_u16SyncCount = kBeforeFirst;
    if (rec().pRouteFlags) {
        s_tSyncMode = SYNC_DELETE_QW_BULK_ROUTE;
        return next_bulk_delete_route();
    }
    if (rec().pWayptFlags) {
        s_tSyncMode = SYNC_DELETE_QW_BULK_WAYPOINT;
        return next_bulk_delete_waypoint();
    }
    start_flagged_sends();
}

void next_remove_waypoint() {
    s_u16SyncCount = static_cast<U16>(s_u16SyncCount - 1);
    const U16 n = s_u16SyncCount;
    if (n >= 1)
        return gwn_write(RESPONSE_SYNC_REMOVE_WAYPOINT, n,
                         static_cast<U16>(GWN_REG_LINK_WAYPOINT + n), &n, 1);
    U_PEERWEAVE_vDecOfflineOperation();
    success();
}

void next_remove_route() {
    s_u16SyncCount = static_cast<U16>(s_u16SyncCount - 1);
    const U16 n = s_u16SyncCount;
    if (n >= 1) return gwn_write(RESPONSE_SYNC_REMOVE_ROUTE, n, link_route_base(n), &n, 1);
    U_PEERWEAVE_vDecOfflineOperation();
    if (rec().u16WaypointCount) {
        s_u16SyncCount = static_cast<U16>(rec().u16WaypointCount + 1);
        s_tSyncMode = SYNC_REMOVE_WAYPOINT;
        s_bNextSyncReady = true;
        return;
    }
    U_PEERWEAVE_vDecOfflineOperation();
    success();
}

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

// --- Starting ---------------------------------------------------------------------------

void start_local_sync() {
    T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
    s_bLocalSyncInProgress = true;
    g_peerweave.localSync = true;
    gwn_set_view_state(GWNAVDATA_SYNC_VIEW);
    s_tSyncMode = SYNC_UNTIMED_OPERATION;
    s_bNextSyncReady = false;
    s_nSyncTicks = 0;
    gwn_start_timer(kSyncTickMs, kSyncTickMs);
    L_CLOCK_Sleep(s_nStartPauseMs);
    switch (rec().eSyncMode) {
    case GATEWAY_SEND:
        s_u16SyncCount = kBeforeFirst;
        if (rec().u16MaxWayptUsed) {
            s_tSyncMode = SYNC_SEND_WAYPOINT;
            return next_send_waypoint();
        }
        if (rec().u16MaxRouteUsed) {
            s_tSyncMode = SYNC_SEND_ROUTE;
            return next_send_route(false);
        }
        if (rec().bFullDataSync) return read_tracking();
        return success();
    case GATEWAY_RECEIVE:
    case GATEWAY_BOTH:
        return start_sync_receive();
    case GATEWAY_TRACKED_SYNC:
        return start_tracked_receive();
    case GATEWAY_BULK_ADD:
        return start_flagged_sends();
    case GATEWAY_BULK_SHARE:
        return start_bulk_delete_qw();
    case GATEWAY_BULK_DELETE:
        s_u16SyncCount = static_cast<U16>(rec().u16RouteCount + 1);
        s_tSyncMode = SYNC_REMOVE_ROUTE;
        return next_remove_route();
    default:
        return T_GATEWAY_NAV_vSyncFailed();
    }
}

// Registers 50 to 57 of the link at the start.
void process_presync_storage(const U16* r) {
    PEERWEAVE_SYNC_DATA& d = rec();
    gwn_record_link_counts(r[0], r[1]);
    d.u16WaypointCount = std::min(r[0], kMaxLinkWaypoints);
    d.u16RouteCount = std::min<U16>(r[1], kMaxLinkRoutes);
    d.u16MaxWayptHash = std::min(r[6], kMaxLinkWaypointSlots);
    d.u16MaxRouteHash = std::min(r[7], kMaxLinkRouteSlots);
    if (d.eSyncMode != GATEWAY_BULK_ADD) {
        d.u16MaxWayptUsed = T_NAV_TWR_u16GetMaxUsedWaypoint();
        d.u16MaxRouteUsed = T_NAV_TWR_u16GetMaxUsedRoute();
    }
    if (d.eSyncMode == GATEWAY_HASH_COMPARE) return start_waypoint_compare();
    if (d.eSyncMode == GATEWAY_TRACKED_SYNC) return read_tracking();
    // Taking the link's data again writes nothing there: the link need
    // not track it.
    if (s_bCatchUp) return start_local_sync();
    if (d.bFullDataSync && (d.eSyncMode == GATEWAY_RECEIVE || d.eSyncMode == GATEWAY_BOTH))
        start_unit_sync_tracking();
    start_qw_tracking();
}

// Tags whose good reply is a step of a synchronisation (the abort rule
// applies to them).
bool is_step_tag(U32 tag) {
    return tag == REQUEST_PRESYNC_STORAGE || tag == RESPONSE_STARTTRACKING_START_LOCALSYNC ||
           (tag >= RESPONSE_RECV_WAYPOINT_TRACKING &&
            tag <= RESPONSE_DELETE_QW_TRACKED_DEL_ROUTE) ||
           tag == RESPONSE_RECV_WAYPOINT_HASH || tag == RESPONSE_RECV_ROUTE_HASH ||
           (tag >= RESPONSE_SYNC_SEND_WAYPOINT && tag <= RESPONSE_RECV_TRACKED_DEL_WAYPOINT) ||
           (tag >= RESPONSE_SYNC_SEND_ROUTE && tag <= RESPONSE_RECV_TRACKED_DEL_ROUTE);
}

} // namespace

// --- Entries ----------------------------------------------------------------------------

void T_GATEWAY_NAV_vSendStartSync(BOOLEAN bLocallyInitiated, BOOLEAN bFullParticipation,
                                  GATEWAY_PARTICIPATION_MODE eParticipationMode) {
    const bool bulkRecords =
        eParticipationMode == GATEWAY_BULK_ADD || eParticipationMode == GATEWAY_BULK_SHARE;
    // One synchronisation at a time: a second start while one works would
    // free the records under it.
    if (s_bLocalSyncInProgress && s_ptPeerweaveSync &&
        s_ptPeerweaveSync->eSyncMode != GATEWAY_HASH_COMPARE) {
        log_me("PEERWEAVE: synchronisation %u refused, one is running",
               static_cast<unsigned>(eParticipationMode));
        return;
    }
    const bool choice = bLocallyInitiated && (eParticipationMode == GATEWAY_SEND ||
                                              eParticipationMode == GATEWAY_RECEIVE ||
                                              eParticipationMode == GATEWAY_BOTH);
    if (choice && g_gwn.remoteSync && !s_bLocalSyncInProgress) {
        log_me("PEERWEAVE: synchronisation %u waits for the linked unit's",
               static_cast<unsigned>(eParticipationMode));
        s_tHeldStart = HeldStart{true, bFullParticipation != FALSE, eParticipationMode};
        gwn_set_view_state(GWNAVDATA_SYNC_VIEW);
        return;
    }
    s_bLocalSyncInProgress = true;
    g_peerweave.localSync = true;
    s_bAbortLocalSync = false;
    post_local_sync_status(1);
    if (!bulkRecords || !s_ptPeerweaveSync) {
        if (bulkRecords) {
            log_me("PEERWEAVE: a bulk synchronisation without its records");
            return;
        }
        new_records();
    }
    rec().eSyncMode = eParticipationMode;
    rec().bFullDataSync = bFullParticipation;
    s_bSyncInitiatedLocal = bLocallyInitiated != FALSE;
    save_screenshot();
    log_me("PEERWEAVE: synchronisation %u started", static_cast<unsigned>(eParticipationMode));
    if (bulkRecords) return start_qw_tracking();
    gwn_read(REQUEST_PRESYNC_STORAGE, 0, GWN_REG_LINK_COUNTS, kOpeningRegisters);
}

void T_GATEWAY_NAV_vStartParticipating(void) {
    if (g_gwn.remoteSync || !g_gwn.found) return click(false);
    gwn_refresh_counts();
    gwn_start_setup_menu_config();
    click(true);
}

// Bulk add: the lists (one byte per slot of the store's tables) pass to the
// synchronisation, which frees them.
void gwn_start_bulk_add(U16 nWaypoints, U8* pWaypoints, U16 nRoutes, U8* pRoutes) {
    if (!g_gwn.participating || s_bLocalSyncInProgress || (nWaypoints == 0 && nRoutes == 0)) {
        if (pWaypoints) H_MEMORY_vFree(pWaypoints);
        if (pRoutes) H_MEMORY_vFree(pRoutes);
        return;
    }
    new_records();
    rec().u16WaypointCount = nWaypoints;
    rec().u16RouteCount = nRoutes;
    // A list not given has nothing to send.
    rec().u16MaxWayptUsed = pWaypoints ? T_NAV_TWR_u16GetMaxUsedWaypoint() : 0;
    rec().u16MaxRouteUsed = pRoutes ? T_NAV_TWR_u16GetMaxUsedRoute() : 0;
    rec().pWayptFlags = pWaypoints;
    rec().pRouteFlags = pRoutes;
    T_GATEWAY_NAV_vStartSyncView(TRUE, GWNAVDATA_SYNC_VIEW);
    T_GATEWAY_NAV_vSendStartSync(TRUE, TRUE, GATEWAY_BULK_ADD);
}

// Bulk share: the lists (one byte per slot, of the lengths given) pass to
// the synchronisation, which frees them.
void gwn_start_bulk_share(U16 nRoutes, U8* pRoutes, U16 nWaypoints, U8* pWaypoints) {
    if (!g_gwn.participating || s_bLocalSyncInProgress) {
        if (pRoutes) H_MEMORY_vFree(pRoutes);
        if (pWaypoints) H_MEMORY_vFree(pWaypoints);
        return;
    }
    new_records();
    // The lists are read as far as the store's tables reach.
    rec().u16MaxRouteUsed = pRoutes ? std::min<U16>(nRoutes, NAV_MAX_ROUTES) : 0;
    rec().pRouteFlags = pRoutes;
    rec().u16MaxWayptUsed = pWaypoints ? std::min<U16>(nWaypoints, NAV_MAX_WAYPOINTS) : 0;
    rec().pWayptFlags = pWaypoints;
    T_GATEWAY_NAV_vStartSyncView(TRUE, GWNAVDATA_SYNC_VIEW);
    T_GATEWAY_NAV_vSendStartSync(TRUE, TRUE, GATEWAY_BULK_SHARE);
}

void gwn_start_bulk_delete_all(void) {
    if (!g_gwn.participating) return;
    T_GATEWAY_NAV_vStartSyncView(TRUE, GWNAVDATA_SYNC_VIEW);
    T_GATEWAY_NAV_vSendStartSync(TRUE, TRUE, GATEWAY_BULK_DELETE);
}

void gwn_cancel_sync(void) {
    s_bAbortLocalSync = true;
}

bool gwn_sync_running(void) {
    return s_bLocalSyncInProgress || g_gwn.remoteSync;
}

void gwn_free_sync_results(void) {
    free_results();
}

bool gwn_sync_has_tag(U32 tag) {
    return tag == GWN_REQUEST_SYNC_STORAGE_STATUS || tag == RESPONSE_STOPTRACKING_ENDSYNC ||
           tag == RESPONSE_BULK_TRACKED_DELETE || tag == RESPONSE_START_REMOTE_SYNC ||
           tag == RESPONSE_CANCEL_SYNC_VIEW || tag == REQUEST_ND_SYNC_ATTENTION || is_step_tag(tag);
}

bool gwn_sync_reply_good(U32 tag, const U16* r, int n) {
    if (!gwn_sync_has_tag(tag)) return false;
    if (tag == REQUEST_ND_SYNC_ATTENTION) {
        T_GATEWAY_NAV_vProcessNDSyncAttn(r[0]);
        return true;
    }
    if (tag == RESPONSE_BULK_TRACKED_DELETE || tag == RESPONSE_START_REMOTE_SYNC) {
        run_held_tracked_sync();
        return true;
    }
    if (tag == RESPONSE_CANCEL_SYNC_VIEW) return true;
    // Replies of a synchronisation that has gone (the gateway lost, a
    // reset) have nothing to continue.
    if (!s_ptPeerweaveSync) return true;
    if (is_step_tag(tag) && gwn_sync_running() && s_bAbortLocalSync) {
        log_me("PEERWEAVE: synchronisation cancelled");
        T_GATEWAY_NAV_vSyncFailed();
        return true;
    }
    switch (tag) {
    case GWN_REQUEST_SYNC_STORAGE_STATUS:
        T_GATEWAY_NAV_vSyncComplete(r);
        break;
    case RESPONSE_STOPTRACKING_ENDSYNC:
        gwn_read(GWN_REQUEST_SYNC_STORAGE_STATUS, 0, GWN_REG_SEQUENCE, kClosingStatusRegisters);
        break;
    case REQUEST_PRESYNC_STORAGE:
        process_presync_storage(r);
        break;
    case RESPONSE_STARTTRACKING_START_LOCALSYNC:
        start_local_sync();
        break;
    case RESPONSE_RECV_WAYPOINT_TRACKING:
    case RESPONSE_RECV_ROUTE_TRACKING:
        recv_tracking(r, tag == RESPONSE_RECV_ROUTE_TRACKING);
        break;
    case RESPONSE_RECV_WAYPOINT_HASH:
    case RESPONSE_RECV_ROUTE_HASH:
        recv_hashes(r, tag == RESPONSE_RECV_ROUTE_HASH);
        break;
    case RESPONSE_SYNC_RECV_WAYPOINT:
        recv_waypoint(r);
        break;
    case RESPONSE_SYNC_RECV_ROUTE:
        recv_route_page(r, n);
        break;
    case RESPONSE_RECV_TRACKED_ADD_WAYPOINT:
    case RESPONSE_RECV_TRACKED_DEL_WAYPOINT:
        recv_tracked_waypoint(r, tag == RESPONSE_RECV_TRACKED_ADD_WAYPOINT);
        break;
    case RESPONSE_RECV_TRACKED_ADD_ROUTE:
    case RESPONSE_RECV_TRACKED_DEL_ROUTE:
        recv_tracked_route_page(r, n, tag == RESPONSE_RECV_TRACKED_ADD_ROUTE);
        break;
    case RESPONSE_SYNC_SEND_ROUTE:
    case RESPONSE_BULK_DELETE_ROUTE:
        route_page_written();
        break;
    case RESPONSE_BULK_DELETE_WAYPOINT:
        next_bulk_delete_waypoint();
        break;
    default: // single writes whose next step the tick runs
        T_GATEWAY_NAV_vSignalNextSync();
        break;
    }
    return true;
}

void gwn_sync_failed(U32 tag) {
    if (!s_ptPeerweaveSync) return;
    if (tag == GWN_REQUEST_SYNC_STORAGE_STATUS || tag == RESPONSE_STOPTRACKING_ENDSYNC)
        return T_GATEWAY_NAV_vEndSyncFailed();
    if (is_step_tag(tag)) T_GATEWAY_NAV_vSyncFailed();
}

bool gwn_sync_tick(void) {
    if (!s_bLocalSyncInProgress || !s_ptPeerweaveSync || s_tSyncMode == SYNC_NOT_RUNNING)
        return s_bLocalSyncInProgress;
    if (++s_nSyncTicks % kStorageEveryTicks == 0)
        gwn_read_storage_status(GWN_REQUEST_STORAGE_STATUS, 0);
    if (!s_bNextSyncReady) return true;
    s_bNextSyncReady = false;
    switch (s_tSyncMode) {
    case SYNC_SEND_WAYPOINT:
        next_send_waypoint();
        break;
    case SYNC_REMOVE_WAYPOINT:
        next_remove_waypoint();
        break;
    case SYNC_SEND_ROUTE:
        next_send_route(false);
        break;
    case SYNC_REMOVE_ROUTE:
    case SYNC_TRACKPLOTTER_BRUTAL_REMOVE_ROUTE:
        next_remove_route();
        break;
    case SYNC_DELETE_QW_TRACKED_DEL_WAYPOINT:
        next_delete_qw_waypoint();
        break;
    case SYNC_DELETE_QW_TRACKED_DEL_ROUTE:
        next_delete_qw_route();
        break;
    case SYNC_DELETE_UNIT_TRACKED_DEL_WAYPOINT:
        next_delete_unit_waypoint();
        break;
    case SYNC_DELETE_UNIT_TRACKED_DEL_ROUTE:
        next_delete_unit_route();
        break;
    case SYNC_SEND_UNIT_TRACKED_ADD_WAYPOINT:
        next_send_flagged_waypoint();
        break;
    case SYNC_SEND_UNIT_TRACKED_ADD_ROUTE:
        next_send_route(true);
        break;
    case SYNC_DELETE_QW_BULK_WAYPOINT:
        next_bulk_delete_waypoint();
        break;
    case SYNC_DELETE_QW_BULK_ROUTE:
        next_bulk_delete_route();
        break;
    default:
        break;
    }
    return true;
}

bool gwn_sync_overlaps(void) {
    if (!s_bLocalSyncInProgress || !s_ptPeerweaveSync) return false;
    const GATEWAY_PARTICIPATION_MODE mode = rec().eSyncMode;
    if (mode == GATEWAY_HASH_COMPARE) return false;
    // Only a synchronisation of this unit's choosing read the link before
    // the linked unit wrote there; a tracked one or the second reading is
    // followed by none.
    if (s_bSyncInitiatedLocal && !s_bCatchUp && mode != GATEWAY_TRACKED_SYNC) {
        log_me("PEERWEAVE: the linked unit synchronises at the same time");
        s_bOverlapped = true;
    }
    return true;
}

void gwn_sync_settle(void) {
    if (!g_gwn.found || g_gwn.local == NAVLINK_CONNECT_UNKNOWN) {
        s_tHeldStart = {};
        s_bOverlapped = false;
        return;
    }
    if (s_bLocalSyncInProgress || g_gwn.remoteSync) return;
    if (s_tHeldStart.held) {
        const HeldStart h = s_tHeldStart;
        s_tHeldStart = {};
        T_GATEWAY_NAV_vStartSyncView(TRUE, GWNAVDATA_SYNC_VIEW);
        return T_GATEWAY_NAV_vSendStartSync(TRUE, h.full ? TRUE : FALSE, h.mode);
    }
    if (!s_bOverlapped) return;
    s_bOverlapped = false;
    if (!g_gwn.participating) return;
    log_me("PEERWEAVE: the link's data is taken again");
    s_bCatchUp = true;
    T_GATEWAY_NAV_vStartSyncView(TRUE, GWNAVDATA_SYNC_VIEW);
    T_GATEWAY_NAV_vSendStartSync(TRUE, FALSE, GATEWAY_RECEIVE);
}

void gwn_sync_reset(void) {
    free_sync_record();
    free_results();
    s_tSyncMode = SYNC_NOT_RUNNING;
    s_u16SyncCount = 0;
    s_bNextSyncReady = s_bLocalSyncInProgress = s_bAbortLocalSync = false;
    s_tHeldStart = {};
    s_bOverlapped = s_bCatchUp = false;
    s_bSyncInitiatedLocal = s_bScreenShotSaved = s_bTrackedSyncHeld = false;
    s_u32ScreenShotStatus = 0;
    s_nSyncTicks = 0;
    s_UnitUniqueWypts = s_UnitUniqueRtes = s_qwUniqueWypts = s_qwUniqueRtes = 0;
    s_tSyncRoute = {};
}

void gwn_restore_screenshot(void) {
    if (!s_bScreenShotSaved) return;
    gwn_put_u32(kSCSC, s_u32ScreenShotStatus);
    s_bScreenShotSaved = false;
}

void gwn_save_screenshot(void) {
    save_screenshot();
}

bool gwn_sync_initiated_local(void) {
    return s_bSyncInitiatedLocal;
}

void gwn_set_sync_initiated_local(bool local) {
    s_bSyncInitiatedLocal = local;
}

void T_GATEWAY_NAV_vSendCancelSyncView(void) {
    if (g_gwn.remoteOnLine) write_command(RESPONSE_CANCEL_SYNC_VIEW, NDC_CANCEL_SYNC_VIEW);
}

void T_GATEWAY_NAV_vProcessNavDataSyncCmd(U16 value) {
    // Both units may synchronise at once: the linked unit's request that
    // comes while this unit's own runs would be refused and its data never
    // taken here. It waits for the own one to end.
    const bool ownRunning = s_bLocalSyncInProgress && s_ptPeerweaveSync &&
                            s_ptPeerweaveSync->eSyncMode != GATEWAY_HASH_COMPARE;
    if (value == NDC_START_REMOTE_TRACKED_SYNC && g_gwn.participating && ownRunning) {
        log_me("PEERWEAVE: the linked unit's synchronisation waits for this unit's own");
        s_bTrackedSyncHeld = true;
    } else if (value == NDC_START_REMOTE_TRACKED_SYNC && g_gwn.participating) {
        T_GATEWAY_NAV_vStartSyncView(TRUE, GWNAVDATA_SYNC_VIEW);
        T_GATEWAY_NAV_vSendStartSync(FALSE, TRUE, GATEWAY_TRACKED_SYNC);
    } else if (value == NDC_CANCEL_SYNC_VIEW && (gwn_view_state() == GWNAVDATA_SYNC_VIEW ||
                                                 gwn_view_state() == GWNAVDATA_SYNC_COMPLETE)) {
        free_results();
        T_GATEWAY_NAV_vRemoveNavDataView();
    }
    gwn_clear_attention(0x4000);
}

GwnSyncState gwn_sync_state(void) {
    return GwnSyncState{s_bLocalSyncInProgress, s_bAbortLocalSync,
                        s_bSyncInitiatedLocal,  s_tSyncMode,
                        s_u16SyncCount,         s_bNextSyncReady};
}

const PEERWEAVE_SYNC_DATA* gwn_sync_data(void) {
    return s_ptPeerweaveSync;
}

const PEERWEAVE_SYNC_RESULTS* gwn_sync_results(void) {
    return s_ptSyncResults;
}

GwnUniqueCounts gwn_unique_counts(void) {
    return GwnUniqueCounts{s_UnitUniqueWypts, s_UnitUniqueRtes, s_qwUniqueWypts, s_qwUniqueRtes};
}

void gwn_set_sync_pause(S32 ms) {
    s_nStartPauseMs = ms;
}

bool gwn_sync_running_local(void) {
    return s_bLocalSyncInProgress;
}

// The check that leads to the set-up menu: the records, the layer's keys,
// and the link's opening storage.
void gwn_start_setup_menu_config(void) {
    new_records();
    rec().eSyncMode = GATEWAY_HASH_COMPARE;
    T_GATEWAY_NAV_vStartSyncView(FALSE, GWNAVDATA_NO_VIEW);
    gwn_read(REQUEST_PRESYNC_STORAGE, 0, GWN_REG_LINK_COUNTS, kOpeningRegisters);
}
