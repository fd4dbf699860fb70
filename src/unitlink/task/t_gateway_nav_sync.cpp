// Whole-set synchronisation of the shared waypoints and routes with the
// link's shared storage: keep this unit's data, keep the link's, merge,
// send or receive once, the tracked synchronisation the linked unit asks
// for, the bulk runs of the store and the manager, and the participation
// check by hashes. Each step is one register transfer; its reply, or the
// task's tick, starts the next.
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
#include "unitlink/task/t_gateway_nav_sync_private.h"
#include "unitlink/client/u_peerweave_shared.h"
#include "wpmanager/window/t_nav_group.h"
#include "unitlink/client/t_gateway_nav_msg.h"

#include <algorithm>
#include <cstring>

namespace gwnsync {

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
// A synchronisation that follows the one whose results are still shown (the
// linked unit's held request, the second reading of the link) adds to those
// results: the box says what all of them did to this unit's data.
bool s_bFollowOn = false;
bool s_bResultsCarried = false;
bool s_bResultsInitiatedLocal = false;
// The linked unit's single changes were left unread while this unit's user
// chose how the two sets meet; the synchronisation chosen supersedes them.
bool s_bAttentionDeferred = false;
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
    s_bResultsCarried = s_bFollowOn && s_ptSyncResults;
    s_bFollowOn = false;
    if (s_bResultsCarried) {
        s_ptPeerweaveSync =
            static_cast<PEERWEAVE_SYNC_DATA*>(H_MEMORY_pvCalloc(1, sizeof(PEERWEAVE_SYNC_DATA)));
        return;
    }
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
        // A follow-on's tracking registers tell of the cycle before it.
        if (s_bSyncInitiatedLocal && !s_bResultsCarried) {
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
    // What the linked unit changed meanwhile is still announced by the link.
    s_bAttentionDeferred = false;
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
            s_bFollowOn = true;
            T_GATEWAY_NAV_vStartSyncView(TRUE, GWNAVDATA_SYNC_VIEW);
            T_GATEWAY_NAV_vSendStartSync(FALSE, TRUE, GATEWAY_TRACKED_SYNC);
            s_bFollowOn = false;
        }
    }
    gwn_sync_settle();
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
void process_presync_storage(const U16* r, int n) {
    GwPresyncStorage s;
    if (!gw_parse_presync_storage(r, n, &s)) return T_GATEWAY_NAV_vSyncFailed();
    PEERWEAVE_SYNC_DATA& d = rec();
    gwn_record_link_counts(s.u16LinkWaypoints, s.u16LinkRoutes);
    d.u16WaypointCount = std::min(s.u16LinkWaypoints, kMaxLinkWaypoints);
    d.u16RouteCount = std::min(s.u16LinkRoutes, kMaxLinkRoutes);
    d.u16MaxWayptHash = std::min(s.u16WaypointSlots, kMaxLinkWaypointSlots);
    d.u16MaxRouteHash = std::min(s.u16RouteSlots, kMaxLinkRouteSlots);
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

} // namespace gwnsync

namespace {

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

using namespace gwnsync;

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
    if (choice && bFullParticipation) {
        // The whole link is taken, merged or replaced: what the linked unit
        // asked for and the single changes left unread meanwhile are in it.
        if (s_bTrackedSyncHeld) log_me("PEERWEAVE: the linked unit's request is met by this one");
        s_bTrackedSyncHeld = false;
        if (s_bAttentionDeferred) gwn_clear_attention(kSingleChangeAttention);
        s_bAttentionDeferred = false;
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
    if (!s_bResultsCarried) s_bResultsInitiatedLocal = bLocallyInitiated != FALSE;
    rec().eSyncMode = eParticipationMode;
    rec().bFullDataSync = bFullParticipation;
    s_bSyncInitiatedLocal = bLocallyInitiated != FALSE;
    save_screenshot();
    log_me("PEERWEAVE: synchronisation %u started", static_cast<unsigned>(eParticipationMode));
    if (bulkRecords) return start_qw_tracking();
    gwn_read(REQUEST_PRESYNC_STORAGE, 0, GWN_REG_LINK_COUNTS, GW_PRESYNC_STORAGE_REGISTERS);
}

void gwn_cancel_sync(void) {
    s_bAbortLocalSync = true;
    // A choice still waiting for the linked unit's synchronisation is
    // cancelled before it starts.
    if (s_tHeldStart.held) {
        log_me("PEERWEAVE: the waiting synchronisation is cancelled");
        s_tHeldStart = {};
    }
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
        process_presync_storage(r, n);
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
    s_bFollowOn = true;
    T_GATEWAY_NAV_vStartSyncView(TRUE, GWNAVDATA_SYNC_VIEW);
    T_GATEWAY_NAV_vSendStartSync(TRUE, FALSE, GATEWAY_RECEIVE);
    s_bFollowOn = false;
}

void gwn_sync_reset(void) {
    free_sync_record();
    free_results();
    s_tSyncMode = SYNC_NOT_RUNNING;
    s_u16SyncCount = 0;
    s_bNextSyncReady = s_bLocalSyncInProgress = s_bAbortLocalSync = false;
    s_tHeldStart = {};
    s_bOverlapped = s_bCatchUp = false;
    s_bFollowOn = s_bResultsCarried = s_bResultsInitiatedLocal = s_bAttentionDeferred = false;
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

bool gwn_results_initiated_local(void) {
    return s_bResultsInitiatedLocal;
}

void gwn_defer_attention(void) {
    s_bAttentionDeferred = true;
}

bool gwn_choice_pending(void) {
    if (gwn_sync_choice_open() || (s_tHeldStart.held && s_tHeldStart.full)) return true;
    // The chosen synchronisation reads the whole link itself.
    if (!s_bLocalSyncInProgress || !s_ptPeerweaveSync || !s_bSyncInitiatedLocal) return false;
    const PEERWEAVE_SYNC_DATA& d = rec();
    return d.bFullDataSync && (d.eSyncMode == GATEWAY_RECEIVE || d.eSyncMode == GATEWAY_BOTH);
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
    } else if (value == NDC_START_REMOTE_TRACKED_SYNC && g_gwn.participating &&
               gwn_sync_choice_open()) {
        // The user is choosing which data to keep: the question stays, and
        // the choice decides.
        log_me("PEERWEAVE: the linked unit's synchronisation waits for this unit's choice");
        s_bTrackedSyncHeld = true;
    } else if (value == NDC_START_REMOTE_TRACKED_SYNC && g_gwn.participating) {
        T_GATEWAY_NAV_vStartSyncView(TRUE, GWNAVDATA_SYNC_VIEW);
        T_GATEWAY_NAV_vSendStartSync(FALSE, TRUE, GATEWAY_TRACKED_SYNC);
    } else if (value == NDC_CANCEL_SYNC_VIEW && (gwn_view_state() == GWNAVDATA_SYNC_VIEW ||
                                                 gwn_view_state() == GWNAVDATA_SYNC_COMPLETE)) {
        free_results();
        T_GATEWAY_NAV_vRemoveNavDataView();
    }
    gwn_clear_attention(GW_ATTN_SYNC_COMMAND);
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
