// The navigation link task: start, mails, the bus requests and their retry
// rule, the start-up of the navigation link, the storage and status
// records, the linked unit's attention words and the 500 ms tick.
#include "unitlink/task/t_gateway_nav_internal.h"

#include "accessory/bus/u_accessory.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/mail_payload.h"
#include "core/runtime/system_state.h"
#include "lang/system.h"
#include "lang/unitlink.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_items.h"
#include "navstore/store/t_nav_store.h"
#include "ui/client/u_menu.h"
#include "unitlink/regs/gateway_nav_records.h"
#include "unitlink/task/gateway_rows.h"
#include "unitlink/task/t_gateway_nav_private.h"
#include "unitlink/client/u_peerweave_shared.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr FOURCHARID kTGWN = FCID("TGWN"), kNLUF = FCID("NLUF"), kNLEF = FCID("NLEF"),
                     kRONL = FCID("RONL"), kRNLC = FCID("RNLC"), kCNLC = FCID("CNLC"),
                     kSGSQ = FCID("SGSQ"), kSGNC = FCID("SGNC"), kSNGA = FCID("SNGA"),
                     kCCST = FCID("CCST"), kSMDL = FCID("SMDL"), kITWP = FCID("ITWP"),
                     kIGWP = FCID("IGWP");

constexpr U32 kPriority = 2;
constexpr S32 kFirstTickMs = 1000, kTickMs = 500, kSyncTickMs = 150;
constexpr S32 kRetryPauseMs = 20;
constexpr int kMaxTries = 5;
constexpr U8 kRead = 3, kWrite = 16;
constexpr U32 kDirectWrite = 1; // the parameter of the task's own rotation write
constexpr U16 HS_ONLINE = 0x0001, HS_MODE = 0x000E, HS_SYNC = 0x0100;
constexpr U16 kStorageAck = 0x0200;

TIMER_INFO* s_pTimer = nullptr;
MBOX s_mboxAcc = 0;
bool s_bRemoteSyncStatus = false, s_bSyncCompletionPending = false;
U16 s_u16SyncTimer = 0;
bool s_bStartupComplete = false, s_bSyncMenuOffered = false;
bool s_bNetworkChanged = false, s_bUnitChanged = false;
bool s_bNotifications = false;
CONTROL_HEAD_IDENTIFICATION s_tRemoteIdentification{};
// The linked unit's identification block was read before the linked unit
// had written it (a gateway that has just started): its model and capacity
// are read again once the gateway link task has the linked unit on line.
bool s_bIdentityPending = false;

[[noreturn]] void fatal(U32 line, const char* text) {
    ERROR_error("./Working/SOURCE/t_gateway_nav", line, text);
    U_RESET_vReset(FALSE, FALSE);
}

void start_timer(S32 period) {
    if (s_pTimer)
        L_TIMER_Start(s_pTimer, period == kSyncTickMs ? kSyncTickMs : kFirstTickMs, period,
                      SEMA_TIMER_GATEWAY_NAV);
}

void request(PeerweaveRequest r, void* payload);

U16 get16(const U8* p) {
    return static_cast<U16>(p[0] << 8 | p[1]);
}

void post(const U8* bytes, U32 count, U32 capacity, U32 tag, U32 param) {
    if (s_mboxAcc == 0) return; // nothing goes out before the system runs
    auto* m =
        static_cast<MSG_SEND_2_ACCESSORY*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SEND_2_ACCESSORY)));
    // The reply has a buffer of its own, so the request stays whole for a
    // retry and tells which registers it asked for.
    m->pu8Transmit = static_cast<U8*>(H_MEMORY_pvMalloc(count));
    memcpy(m->pu8Transmit, bytes, count);
    m->u32TxCount = count;
    m->pu8Receive = static_cast<U8*>(H_MEMORY_pvCalloc(1, capacity));
    m->u32RxCount = capacity;
    m->private1 = tag;
    m->private2 = param;
    U_ACCESSORY_vSend2Accessory(m, s_mboxAcc, M_GATEWAY_NAV);
}

void free_reply(MSG_SEND_2_ACCESSORY* m) {
    if (m->pu8Receive != m->pu8Transmit) H_MEMORY_vFree(m->pu8Receive);
    H_MEMORY_vFree(m->pu8Transmit);
    H_MEMORY_vFree(m);
}

void repost(const MSG_SEND_2_ACCESSORY* m) {
    post(m->pu8Transmit, m->u32TxCount, m->u32RxCount, m->private1, m->private2);
}

bool is_read(const MSG_SEND_2_ACCESSORY* m) {
    return m->pu8Transmit && m->pu8Transmit[1] == kRead;
}

int request_count(const MSG_SEND_2_ACCESSORY* m) {
    return get16(m->pu8Transmit + 4);
}

// The registers of a read reply; false when it carries fewer than asked.
bool reply_registers(const MSG_SEND_2_ACCESSORY* m, U16* out, int count) {
    const U8* rx = m->pu8Receive;
    if (!rx || m->u32RxCount < static_cast<U32>(3 + 2 * count) || rx[1] != kRead ||
        rx[2] < 2 * count)
        return false;
    for (int i = 0; i < count; ++i)
        out[i] = get16(rx + 3 + 2 * i);
    return true;
}

void put_u32(FOURCHARID key, U32 value) {
    H_DATABASE_bUpdateEverythingU32(key, value, kPriority, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

void watch(FOURCHARID key) {
    H_DATABASE_bRegisterForDataWithConditions(key, M_GATEWAY_NAV, TRUE, FALSE, FALSE);
}

} // namespace

// --- Shared with the task's other files -----------------------------------------

GwnTask g_gwn;

void gwn_read(U32 tag, U32 param, U16 reg, int count) {
    if (count < 1 || count > 125) return;
    const U8 b[] = {GATEWAY_ADDRESS,
                    kRead,
                    static_cast<U8>(reg >> 8),
                    static_cast<U8>(reg),
                    static_cast<U8>(count >> 8),
                    static_cast<U8>(count)};
    post(b, sizeof b, 2 * static_cast<U32>(count) + 7, tag, param);
}

void gwn_write(U32 tag, U32 param, U16 reg, const U16* values, int count) {
    if (count < 1 || count > 123) return;
    U8 b[7 + 2 * 123];
    b[0] = GATEWAY_ADDRESS;
    b[1] = kWrite;
    b[2] = static_cast<U8>(reg >> 8);
    b[3] = static_cast<U8>(reg);
    b[4] = 0;
    b[5] = static_cast<U8>(count);
    b[6] = static_cast<U8>(2 * count);
    for (int i = 0; i < count; ++i) {
        b[7 + 2 * i] = static_cast<U8>(values[i] >> 8);
        b[8 + 2 * i] = static_cast<U8>(values[i]);
    }
    post(b, 7 + 2 * static_cast<U32>(count), 8, tag, param);
}

void gwn_clear_attention(U16 bits) {
    gwn_write(RESPONSE_CLEAR_ND_ATTENTION, bits, GW_REG_NAV_ATTENTION, &bits, 1);
}

void gwn_record_link_sequence(U32 sequence) {
    g_gwn.sequence = sequence;
    if (g_gwn.local == NAVLINK_CONNECT_FULL) put_u32(kSGSQ, sequence);
}

void gwn_record_link_counts(int waypoints, int routes) {
    PEERWEAVE_STATUS& s = g_gwn.status;
    if (waypoints >= 0) {
        s.qwWyptFull = static_cast<S16>(waypoints);
        s.qwWyptEmpty = static_cast<S16>(std::max(0, GWN_LINK_WAYPOINTS - waypoints));
        g_peerweave.linkWaypoints = waypoints;
    }
    if (routes >= 0) {
        s.qwRteFull = static_cast<S16>(routes);
        s.qwRteEmpty = static_cast<S16>(std::max(0, GWN_LINK_ROUTES - routes));
        g_peerweave.linkRoutes = routes;
    }
}

void gwn_record_sender_counts(int wShared, int wLocked, int rShared, int rLocked) {
    PEERWEAVE_STATUS& s = g_gwn.status;
    S16* half[4] = {&s.u2WyptShared, &s.u2WyptLocked, &s.u2RteShared, &s.u2RteLocked};
    if (!g_gwn.primary) {
        half[0] = &s.u1WyptShared;
        half[1] = &s.u1WyptLocked;
        half[2] = &s.u1RteShared;
        half[3] = &s.u1RteLocked;
    }
    const int v[4] = {wShared, wLocked, rShared, rLocked};
    for (int i = 0; i < 4; ++i)
        if (v[i] >= 0) *half[i] = static_cast<S16>(v[i]);
}

GwnCounts gwn_refresh_counts(void) {
    S32 wS = 0, wL = 0, wA = 0, rS = 0, rL = 0, rA = 0;
    T_NAV_vGetWaypointStatus(&wS, &wL, &wA);
    T_NAV_vGetRouteStatus(&rS, &rL, &rA);
    PEERWEAVE_STATUS& s = g_gwn.status;
    S16* half[4] = {&s.u1WyptShared, &s.u1RteShared, &s.u1WyptLocked, &s.u1RteLocked};
    if (!g_gwn.primary) {
        half[0] = &s.u2WyptShared;
        half[1] = &s.u2RteShared;
        half[2] = &s.u2WyptLocked;
        half[3] = &s.u2RteLocked;
    }
    const GwnCounts c{static_cast<U16>(wS), static_cast<U16>(rS), static_cast<U16>(wL),
                      static_cast<U16>(rL)};
    *half[0] = static_cast<S16>(c.wyptShared);
    *half[1] = static_cast<S16>(c.rteShared);
    *half[2] = static_cast<S16>(c.wyptLocked);
    *half[3] = static_cast<S16>(c.rteLocked);
    g_peerweave.unitWaypointsUsed = c.wyptShared + c.wyptLocked;
    g_peerweave.unitRoutesUsed = c.rteShared + c.rteLocked;
    return c;
}

void gwn_report_storage(U32 tag) {
    const GwnCounts c = gwn_refresh_counts();
    const U16 v[4] = {c.wyptShared, c.rteShared, c.wyptLocked, c.rteLocked};
    gwn_write(tag, tag, GWN_REG_STORAGE, v, 4);
}

void gwn_read_storage_status(U32 tag, U32 loadFlag) {
    gwn_read(tag, loadFlag, GWN_REG_SEQUENCE, GWN_STORAGE_REGISTERS);
}

// --- Records ------------------------------------------------------------------------

void gwn_set_participating_flag(bool remote, bool on) {
    PEERWEAVE_STATUS& s = g_gwn.status;
    const bool unit1 = remote ? !g_gwn.primary : g_gwn.primary;
    (unit1 ? s.u1Participating : s.u2Participating) = on ? TRUE : FALSE;
}

void gwn_put_u32(FOURCHARID key, U32 value) {
    put_u32(key, value);
}

void gwn_start_timer(S32 firstMs, S32 periodMs) {
    if (s_pTimer) L_TIMER_Start(s_pTimer, firstMs, periodMs, SEMA_TIMER_GATEWAY_NAV);
}

namespace {

void set_participating_flag(bool remote, bool on) {
    gwn_set_participating_flag(remote, on);
}

// This unit's capacity, as its identification block announces it.
void fill_own_capacity() {
    PEERWEAVE_STATUS& s = g_gwn.status;
    (g_gwn.primary ? s.u1MaxWaypoints : s.u2MaxWaypoints) = GWN_LINK_WAYPOINTS;
    (g_gwn.primary ? s.u1MaxRoutes : s.u2MaxRoutes) = GWN_LINK_ROUTES;
}

void clear_remote_half() {
    PEERWEAVE_STATUS& s = g_gwn.status;
    if (g_gwn.primary) {
        s.u2WyptShared = s.u2RteShared = s.u2WyptLocked = s.u2RteLocked = 0;
        s.u2Participating = FALSE;
        s.u2Model = 0;
        s.u2MaxWaypoints = GWN_LINK_WAYPOINTS;
        s.u2MaxRoutes = GWN_LINK_ROUTES;
    } else {
        s.u1WyptShared = s.u1RteShared = s.u1WyptLocked = s.u1RteLocked = 0;
        s.u1Participating = FALSE;
        s.u1Model = 0;
        s.u1MaxWaypoints = GWN_LINK_WAYPOINTS;
        s.u1MaxRoutes = GWN_LINK_ROUTES;
    }
}

} // namespace

// Storage status from a read of registers 48 to 55.
void gwn_handle_storage_status(const U16* r, bool load) {
    g_gwn.sequence = static_cast<U32>(r[0]) << 16 | r[1];
    if (load && g_gwn.local == NAVLINK_CONNECT_FULL) put_u32(kSGSQ, g_gwn.sequence);
    gwn_record_link_counts(r[2], r[3]);
    if (g_gwn.remoteOnLine) gwn_record_sender_counts(r[4], r[6], r[5], r[7]);
    const U16 ack = kStorageAck;
    gwn_write(GWN_RESPONSE_ACKNOWLEDGE, ack, GW_REG_ATTENTION, &ack, 1);
}

namespace {

void handle_storage_status(const U16* r, bool load) {
    gwn_handle_storage_status(r, load);
}

// Remote status from a read of registers 48 to 65 (r[0] is register 48).
void process_remote_status(const U16* r) {
    const U16 hs = r[65 - 48];
    g_gwn.remote = static_cast<NAVLINK_CONNECTION_MODE>((hs & HS_MODE) >> 1);
    if (hs & HS_ONLINE) {
        g_gwn.remoteOnLine = true;
        g_gwn.remoteParticipating = g_gwn.remote == NAVLINK_CONNECT_FULL;
        s_bRemoteSyncStatus = (hs & HS_SYNC) != 0;
        gwn_record_sender_counts(r[4], r[6], r[5], r[7]);
        set_participating_flag(true, g_gwn.remoteParticipating);
    } else {
        s_bRemoteSyncStatus = g_gwn.remoteOnLine = g_gwn.remoteParticipating = false;
        g_gwn.remoteSync = false;
        set_participating_flag(true, false);
    }
    g_peerweave.remoteOnLine = g_gwn.remoteOnLine;
    g_peerweave.remoteSync = g_gwn.remoteSync;
}

void process_identification(const U16* r) {
    // Zeros from a block not yet written would give the linked unit room
    // for no waypoint and no route: until it is read, the linked unit has
    // the capacity of a unit not known yet.
    PEERWEAVE_STATUS& s = g_gwn.status;
    s_bIdentityPending = !gw_identity_written(r);
    if (s_bIdentityPending) {
        (g_gwn.primary ? s.u2MaxWaypoints : s.u1MaxWaypoints) = GWN_LINK_WAYPOINTS;
        (g_gwn.primary ? s.u2MaxRoutes : s.u1MaxRoutes) = GWN_LINK_ROUTES;
        return;
    }
    CONTROL_HEAD_IDENTIFICATION& id = s_tRemoteIdentification;
    id.u16UnitIdNumber = r[0];
    id.u16SerialLineNumber = r[1];
    id.u32DateCode = static_cast<U32>(r[2]) << 16 | r[3];
    id.u16WaypointVersion = r[6];
    id.u16RouteVersion = r[7];
    id.u16RevBits1 = r[11];
    id.u16RevBits2 = r[12];
    const MODEL_TYPE model = static_cast<U32>(r[4]) << 16 | r[5];
    if (g_gwn.primary) {
        s.u2Model = model;
        s.u2MaxWaypoints = static_cast<S16>(r[8]);
        s.u2MaxRoutes = static_cast<S16>(r[9]);
    } else {
        s.u1Model = model;
        s.u1MaxWaypoints = static_cast<S16>(r[8]);
        s.u1MaxRoutes = static_cast<S16>(r[9]);
    }
}

void clear_remote_sync() {
    g_gwn.remoteSync = false;
    g_peerweave.remoteSync = false;
}

// The linked unit is gone. A synchronisation of its own that it left
// unfinished is applied here from what the link tracked, unless this
// unit's synchronisation started it.
void reset_remote() {
    s_tRemoteIdentification = {};
    s_bIdentityPending = false;
    g_gwn.remote = NAVLINK_CONNECT_UNKNOWN;
    g_gwn.remoteParticipating = false;
    clear_remote_half();
    if (!g_gwn.participating) return clear_remote_sync();
    if (!g_gwn.remoteSync) return;
    if (gwn_sync_initiated_local()) return gwn_remote_sync_change(false);
    if (g_gwn.found && !gwn_sync_running_local()) {
        clear_remote_sync();
        T_GATEWAY_NAV_vStartSyncView(TRUE, GWNAVDATA_SYNC_VIEW);
        T_GATEWAY_NAV_vSendStartSync(TRUE, TRUE, GATEWAY_TRACKED_SYNC);
    }
    clear_remote_sync();
}

// The linked unit is gone: a choice that waited for its synchronisation
// need wait no longer.
void T_GATEWAY_NAV_vResetEverythingRemote() {
    reset_remote();
    gwn_sync_settle();
}

void update_connection_mode(NAVLINK_CONNECTION_MODE mode) {
    gwn_update_connection_mode(mode);
}

void T_GATEWAY_NAV_vResetEverythingGateway() {
    const bool keepPending = g_gwn.participating && g_gwn.remoteSync && gwn_sync_initiated_local();
    s_tRemoteIdentification = {};
    s_bIdentityPending = false;
    g_gwn.remote = NAVLINK_CONNECT_UNKNOWN;
    g_gwn.remoteParticipating = false;
    clear_remote_half();
    if (keepPending)
        gwn_remote_sync_change(false);
    else
        clear_remote_sync();
    g_gwn.remoteOnLine = false;
    g_peerweave.remoteOnLine = false;
    g_gwn.status.qwWyptFull = g_gwn.status.qwRteFull = 0;
    gwn_record_link_counts(0, 0);
    update_connection_mode(NAVLINK_CONNECT_UNKNOWN);
    T_GATEWAY_NAV_vSetupMenuItems(FALSE);
    s_bStartupComplete = s_bSyncMenuOffered = false;
    g_gwn.sequence = 0xFFFFFFFE;
    gwn_nav_reset();
    T_GATEWAY_NAV_vRemoveNavDataView();
    gwn_sync_settle();
}

// Shares what this unit navigates to with a linked unit that came online.
void T_GATEWAY_NAV_vSyncRuntimeSettings() {
    const U16 mob = T_NAV_u16GetMOBWaypoint();
    if (mob != NAV_NO_ID) {
        U_PEERWEAVE_u16SendMOBStart(mob);
        return;
    }
    T_NAV_vSendRemainingCurrentRoute();
    U32 id = NAV_NO_ID;
    if (db_read_valid_u32(kITWP, &id) && id != NAV_NO_ID) {
        U_PEERWEAVE_u16SendTargetWaypoint(static_cast<U16>(id));
    } else if (db_read_valid_u32(kIGWP, &id) && id != NAV_NO_ID) {
        U_PEERWEAVE_u16SendGridWaypoint(static_cast<U16>(id));
    }
}

void T_GATEWAY_NAV_vRemoteSyncChange(bool on) {
    s_bRemoteSyncStatus = on;
    if (!s_bStartupComplete && !g_gwn.remoteSync) return;
    gwn_remote_sync_change(on);
}

} // namespace

void gwn_remote_sync_change(bool on) {
    s_u16SyncTimer = 0;
    if (on) {
        s_bSyncCompletionPending = false;
        g_gwn.remoteSync = true;
        // Both units started at once: this unit's own synchronisation goes
        // on at its pace, with its screen, as its own.
        if (g_gwn.participating && !gwn_sync_overlaps()) {
            start_timer(kSyncTickMs);
            gwn_save_screenshot();
            // A choice the user has not made yet stays on the screen.
            if (gwn_view_state() != GWNAVDATA_SYNC_COMPLETE && !gwn_choice_open()) {
                T_GATEWAY_NAV_vStartSyncView(TRUE, GWNAVDATA_SYNC_VIEW);
                gwn_set_sync_initiated_local(false);
            }
        }
    } else if (g_gwn.participating) {
        s_bSyncCompletionPending = true;
    } else {
        g_gwn.remoteSync = false;
    }
    g_peerweave.remoteSync = g_gwn.remoteSync;
}

namespace {

// --- Start-up ---------------------------------------------------------------------

void startup_decision() {
    gwn_refresh_counts();
    s_bStartupComplete = true;
    if (g_gwn.participating) {
        U32 sgsq = 0, sgnc = 0;
        if (!db_read_valid_u32(kSGSQ, &sgsq)) sgsq = 0;
        if (!db_read_valid_u32(kSGNC, &sgnc)) sgnc = 0;
        s_bUnitChanged = sgnc != 0;
        s_bNetworkChanged = sgsq != g_gwn.sequence;
        if (!s_bNetworkChanged && sgnc == 0) {
            update_connection_mode(NAVLINK_CONNECT_FULL);
            log_me("PEERWEAVE: joined the link at sequence %u", g_gwn.sequence);
            return;
        }
        // The synchronisation menu decides how the two sets meet.
        s_bSyncMenuOffered = true;
        log_me("PEERWEAVE: synchronisation offered (link %s, unit %s)",
               s_bNetworkChanged ? "changed" : "same", s_bUnitChanged ? "changed" : "same");
        T_GATEWAY_NAV_vSetupSyncMenu(s_bUnitChanged, s_bNetworkChanged);
        return;
    }
    if (g_gwn.local == NAVLINK_CONNECT_UNKNOWN) {
        log_me("PEERWEAVE: not taking part; the set-up menu decides");
        gwn_start_setup_menu_config();
    }
}

void startup_connection_info(const U16* r) {
    g_gwn.sequence = static_cast<U32>(r[0]) << 16 | r[1];
    gwn_record_link_counts(r[2], r[3]);
    const auto mode = static_cast<NAVLINK_CONNECTION_MODE>(r[64 - 48]);
    if (mode != g_gwn.local) update_connection_mode(mode);
    process_remote_status(r);
    if (!(r[65 - 48] & HS_ONLINE)) {
        U32 v = 0;
        g_gwn.remoteOnLine = db_read_valid_u32(kRONL, &v) && v != 0;
        g_peerweave.remoteOnLine = g_gwn.remoteOnLine;
        v = NAVLINK_CONNECT_UNKNOWN;
        db_read_valid_u32(kRNLC, &v);
        g_gwn.remote = static_cast<NAVLINK_CONNECTION_MODE>(v);
        g_gwn.remoteParticipating = g_gwn.remote == NAVLINK_CONNECT_FULL;
        set_participating_flag(true, g_gwn.remoteParticipating);
    }
    if (!s_bNotifications) {
        watch(kRONL);
        watch(kRNLC);
        watch(kSNGA);
        s_bNotifications = true;
    }
    if (g_gwn.remoteOnLine)
        gwn_read(RESPONSE_STARTUP_SEQUENCE__IDENTIFY_REMOTE, 6, GW_REG_IDENTIFY,
                 GW_IDENTIFY_REGISTERS);
    else
        startup_decision();
}

void process_unit_type(U16 type) {
    g_gwn.primary = type == 0;
    fill_own_capacity();
    U32 smdl = 0;
    db_read_valid_u32(kSMDL, &smdl);
    (g_gwn.primary ? g_gwn.status.u1Model : g_gwn.status.u2Model) = gwn_model_of(smdl);
    gwn_report_storage(RESPONSE_STARTUP_SEQUENCE__INIT_STORAGE);
}

void gateway_found(bool found) {
    U32 state = 0;
    db_read_valid_u32(kCCST, &state);
    if (state != STATE_NORMAL_RUN && state != STATE_SIMULATION) return;
    if (found) {
        g_gwn.found = true;
        g_peerweave.gatewayFound = true;
        // The entry that leads to the unit-link items, under Accessories;
        // once only, should the gateway be found again.
        const MENU_ROW& row = gateway_rows::row(gateway_rows::ROW::NAV_LINK);
        unregister_menu_row(row);
        register_menu_sub_menu_row(row);
        T_GATEWAY_NAV_vSetupMenuItems(g_gwn.participating ? TRUE : FALSE);
        start_timer(kTickMs);
        gwn_read(RESPONSE_STARTUP_SEQUENCE__IDENTIFY_UNITTYPE, 0, GWN_REG_UNIT_TYPE, 1);
    } else if (g_gwn.found) {
        g_gwn.found = false;
        g_peerweave.gatewayFound = false;
        T_GATEWAY_NAV_vResetEverythingGateway();
    }
}

// --- Notifications ---------------------------------------------------------------------

void remove_peerweave() {
    U_MENU_vClearMenus();
    T_GATEWAY_NAV_vRemoveNavDataView();
    // The gateway goes with the link: an NLUF change already on its way
    // then finds nothing to reset, and registers no items again.
    if (g_gwn.found) {
        T_GATEWAY_NAV_vResetEverythingGateway();
        g_gwn.found = false;
        g_peerweave.gatewayFound = false;
    }
    for (FOURCHARID k : {kNLUF, kRONL, kRNLC, kSNGA})
        H_DATABASE_vUnregisterMailbox(k, M_GATEWAY_NAV);
    s_bNotifications = false;
    gwn_remove_menu_items();
}

void send_rotation(F32 rotation) {
    if (g_gwn.dbFlags & 1) {
        g_gwn.dbFlags &= static_cast<U16>(~1);
        return;
    }
    if (!g_gwn.remoteParticipating) return;
    const U16 word = peerweave_rotation_word(rotation);
    gwn_write(RESPONSE_NAVDATA_COMMAND, kDirectWrite, GWN_REG_COMMAND, &word, 1);
}

void handle_new_data(const MESSAGE_NEW_DATA* n) {
    const FOURCHARID k = n->FourCharId;
    const U32 v = n->dbValue.u32Val;
    if (k == kNLUF) {
        gateway_found(n->bValid && v != 0);
    } else if (k == kNLEF) {
        if (n->bValid && v) remove_peerweave();
    } else if (k == kRONL) {
        const bool on = n->bValid && v != 0;
        if (on && on == g_gwn.remoteOnLine && s_bIdentityPending)
            gwn_read(RESPONSE_IDENTIFY_REMOTE, 8, GW_REG_IDENTIFY, GW_IDENTIFY_REGISTERS);
        if (on == g_gwn.remoteOnLine) return;
        g_gwn.remoteOnLine = on;
        g_peerweave.remoteOnLine = on;
        if (on)
            gwn_read(RESPONSE_IDENTIFY_REMOTE, 8, GW_REG_IDENTIFY, GW_IDENTIFY_REGISTERS);
        else
            T_GATEWAY_NAV_vResetEverythingRemote();
    } else if (k == kRNLC) {
        const auto mode = static_cast<NAVLINK_CONNECTION_MODE>(v);
        if (mode == g_gwn.remote) return;
        g_gwn.remote = mode;
        g_gwn.remoteParticipating = mode == NAVLINK_CONNECT_FULL;
        set_participating_flag(true, g_gwn.remoteParticipating);
    } else if (k == kSNGA) {
        send_rotation(n->dbValue.fVal);
    }
}

// --- Replies -------------------------------------------------------------------------

enum class Judged { Good, Retried, GivenUp };

// Five tries, a busy gateway without limit, an illegal address or value
// given up at once. One counter serves every exchange.
Judged judge(MSG_SEND_2_ACCESSORY* m) {
    U16 scratch[125];
    const bool complete = !is_read(m) || reply_registers(m, scratch, request_count(m));
    if (U_ACCESSORY_bTransmitGood(m) && complete) {
        g_gwn.retries = 0;
        return Judged::Good;
    }
    const U8* rx = m->pu8Receive;
    const bool exception = m->error == ERROR_NO_ERROR && rx && (rx[1] & 0x80);
    if (exception && rx[2] == 6) return Judged::Retried;
    if (exception && (rx[2] == 2 || rx[2] == 3)) {
        g_gwn.retries = 0;
        return Judged::GivenUp;
    }
    if (++g_gwn.retries < kMaxTries) return Judged::Retried;
    g_gwn.retries = 0;
    return Judged::GivenUp;
}

// Follow-ons of this file's tags; false for the tags of the sharing.
bool follow_on(MSG_SEND_2_ACCESSORY* m, U16* r) {
    const int n = request_count(m);
    if (is_read(m) && !reply_registers(m, r, n)) return true;
    switch (m->private1) {
    case RESPONSE_STARTUP_SEQUENCE__IDENTIFY_UNITTYPE:
        process_unit_type(r[0]);
        return true;
    case RESPONSE_STARTUP_SEQUENCE__INIT_STORAGE:
        gwn_read(RESPONSE_STARTUP_SEQUENCE__FETCH_CONNECTION_STATUS, 4, GWN_REG_SEQUENCE,
                 GWN_CONNECTION_REGISTERS);
        return true;
    case RESPONSE_STARTUP_SEQUENCE__FETCH_CONNECTION_STATUS:
        startup_connection_info(r);
        return true;
    case RESPONSE_STARTUP_SEQUENCE__IDENTIFY_REMOTE:
        process_identification(r);
        T_GATEWAY_NAV_vSyncRuntimeSettings();
        // The start-up is not complete until the decision has run: a
        // synchronisation of the linked unit met here runs first, and its
        // end runs the decision (the changes made while apart, the set-up
        // menu of a unit with no connection mode).
        if (s_bRemoteSyncStatus) {
            gwn_remote_sync_change(true);
        } else {
            startup_decision();
        }
        return true;
    case RESPONSE_CLEAR_ND_ATTENTION:
        gwn_receive_ended();
        return true;
    case RESPONSE_IDENTIFY_REMOTE:
        process_identification(r);
        gwn_read(RESPONSE_REMOTE_CONNECTION_STATUS, 12, GWN_REG_SEQUENCE, GWN_CONNECTION_REGISTERS);
        return true;
    case GWN_REQUEST_STORAGE_STATUS:
        handle_storage_status(r, m->private2 != 0);
        return true;
    case REQUEST_STORAGE_DBSEQ_STATUS:
        handle_storage_status(r, g_gwn.participating);
        return true;
    case RESPONSE_REMOTE_CONNECTION_STATUS:
        process_remote_status(r);
        T_GATEWAY_NAV_vSyncRuntimeSettings();
        if (s_bRemoteSyncStatus) {
            g_gwn.remoteSync = true;
            g_peerweave.remoteSync = true;
        } else {
            gwn_refresh_counts();
        }
        return true;
    case GWN_RESPONSE_ACKNOWLEDGE:
    case GWN_RESPONSE_STORAGE_STATUS_DATA:
        return true;
    default:
        return false;
    }
}

void handle_reply(MSG_SEND_2_ACCESSORY* m) {
    const U32 tag = m->private1;
    if (tag < RESPONSE_STARTUP_SEQUENCE__IDENTIFY_UNITTYPE || tag >= GWN_LAST_RESPONSE_TYPE ||
        tag == 5 || tag == 13 || tag == 15 || tag == 48 || !m->pu8Transmit) {
        free_reply(m);
        return;
    }
    switch (judge(m)) {
    case Judged::Good: {
        U16 r[125];
        if (follow_on(m, r)) break;
        const int n = is_read(m) ? request_count(m) : 0;
        if (!gwn_sync_reply_good(tag, r, n)) gwn_nav_reply_good(m, tag);
        break;
    }
    case Judged::Retried:
        L_CLOCK_Sleep(kRetryPauseMs);
        if (!gwn_nav_retry(m, tag)) repost(m);
        break;
    case Judged::GivenUp:
        if (tag == RESPONSE_CLEAR_ND_ATTENTION) {
            // Clearing attention bits is repeated until it succeeds.
            if (g_gwn.found) {
                L_CLOCK_Sleep(kRetryPauseMs);
                repost(m);
            } else {
                gwn_receive_ended();
            }
            break;
        }
        if (gwn_sync_has_tag(tag) && tag != REQUEST_NAVDATA_SYNC_COMMAND) {
            gwn_sync_failed(tag);
            break;
        }
        if (gwn_nav_has_failure(tag)) L_CLOCK_Sleep(kRetryPauseMs);
        gwn_nav_failed(m, tag);
        break;
    }
    free_reply(m);
}

// Navigation-data attention: one record per word.
void nd_attention(U16 word) {
    // While the user chooses which data to keep, the linked unit's changes
    // are left on the link: the choice takes, merges or replaces the link's
    // data, and the results it shows say what it did to this unit's. The
    // sync commands are served still.
    if (gwn_choice_pending() && (word & kSingleChangeAttention)) {
        gwn_defer_attention();
        word &= static_cast<U16>(~kSingleChangeAttention);
    }
    if (word == 0) return;
    // A change being received keeps the exchange: the gateway announces
    // the bits it did not serve again once that one's bit is cleared.
    if (g_gwn.receiving) return;
    g_gwn.receiving = true;
    gwn_receive_attention(word);
}

void handle_gateway_data(GATEWAY_DATA_MESSAGE* d) {
    if (d->datatype == GW_NO_DATA) {
        request(static_cast<PeerweaveRequest>(d->datasrc), d->gwdata);
        if (d->gwdata) H_MEMORY_vFree(d->gwdata);
        d->gwdata = nullptr;
        return;
    }
    if (!d->gwdata) return;
    switch (d->datatype) {
    case GW_GN_StorageStatus_Attn:
        gwn_read_storage_status(REQUEST_STORAGE_DBSEQ_STATUS, 0);
        break;
    case GW_ND_Remote_SyncStatus:
        T_GATEWAY_NAV_vRemoteSyncChange(*static_cast<const U8*>(d->gwdata) != 0);
        break;
    case GW_GN_NavData_Attn: {
        U16 w = 0;
        memcpy(&w, d->gwdata, sizeof w);
        nd_attention(w);
        break;
    }
    default:
        break;
    }
    H_MEMORY_vFree(d->gwdata);
    d->gwdata = nullptr;
}

void remote_sync_tick() {
    if (g_gwn.participating) s_u16SyncTimer = static_cast<U16>((s_u16SyncTimer + 1) % 7);
    if (s_u16SyncTimer == 0) gwn_read_storage_status(GWN_REQUEST_STORAGE_STATUS, 0);
    if (g_gwn.participating && !g_gwn.sending && !g_gwn.receiving)
        gwn_read(REQUEST_ND_SYNC_ATTENTION, 16, GW_REG_NAV_ATTENTION, 1);
    if (s_bSyncCompletionPending && ++s_u16SyncTimer > 5) {
        s_bSyncCompletionPending = false;
        g_gwn.remoteSync = false;
        g_peerweave.remoteSync = false;
        if (s_bStartupComplete) {
            T_GATEWAY_NAV_vRemoteSyncComplete();
            gwn_sync_settle();
        } else {
            start_timer(kTickMs);
            startup_decision();
        }
    }
}

} // namespace

// The linked unit's synchronisation has ended: its counts are read anew and
// the tick goes back to its idle pace.
bool gwn_remote_sync_flag(void) {
    return s_bRemoteSyncStatus;
}

void T_GATEWAY_NAV_vRemoteSyncComplete(void) {
    gwn_read_storage_status(GWN_REQUEST_STORAGE_STATUS, 0);
    gwn_start_timer(kTickMs, kTickMs);
}

// --- Shared with the synchronisations ---------------------------------------------------

void gwn_update_connection_mode(NAVLINK_CONNECTION_MODE mode) {
    g_gwn.local = mode;
    put_u32(kCNLC, mode);
    const bool was = g_gwn.participating;
    g_gwn.participating = mode == NAVLINK_CONNECT_FULL;
    // The submenu offers to start or to stop taking part.
    if (g_gwn.found && was != g_gwn.participating)
        T_GATEWAY_NAV_vSetupMenuItems(g_gwn.participating ? TRUE : FALSE);
    g_peerweave.participating = g_gwn.participating;
    gwn_set_participating_flag(false, g_gwn.participating);
}

void gwn_forget_remote(void) {
    T_GATEWAY_NAV_vResetEverythingRemote();
}

// The linked unit's attention word read while it synchronises: its
// changes are applied here as they come.
void T_GATEWAY_NAV_vProcessNDSyncAttn(U16 word) {
    constexpr U16 kServed = kSingleChangeAttention | GW_ATTN_SYNC_COMMAND;
    nd_attention(word & kServed);
}

namespace {

void request(PeerweaveRequest r, void* payload) {
    switch (r) {
    case PeerweaveRequest::BulkShare:
        if (payload) {
            const auto* b = static_cast<const PeerweaveBulkShare*>(payload);
            gwn_start_bulk_share(b->nRoutes, b->pRoutes, b->nWaypoints, b->pWaypoints);
        }
        break;
    case PeerweaveRequest::BulkAdd:
        if (payload) {
            const auto* b = static_cast<const PeerweaveBulkAdd*>(payload);
            gwn_start_bulk_add(b->nWaypoints, b->pWaypoints, b->nRoutes, b->pRoutes);
        }
        break;
    case PeerweaveRequest::BulkDeleteAll:
        gwn_start_bulk_delete_all();
        break;
    default:
        gwn_view_request(r);
        break;
    }
}

} // namespace

// --- The task ------------------------------------------------------------------------

void gwn_tick(void) {
    if (!g_gwn.found) {
        // Releases one waiting sender a tick.
        if (MSGHEADER* h = L_MBOX_Receive(M_GWNAVDATA)) gwn_drop_change(h);
        return;
    }
    if (g_gwn.remoteSync) {
        remote_sync_tick();
        // This unit's own synchronisation, started before it heard of the
        // linked unit's, goes on: waiting for each other, neither would end.
        if (!gwn_sync_running_local()) return;
    }
    // While this unit synchronises, single changes wait.
    if (gwn_sync_tick()) return;
    if (g_gwn.sending) return;
    if (MSGHEADER* h = L_MBOX_Receive(M_GWNAVDATA)) gwn_send_change(h);
}

void gwn_handle_mail(MSGHEADER* h) {
    auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
    switch (g->Cmd) {
    case CMD_ID_SHUTDOWN:
        if (s_pTimer) L_TIMER_Stop(s_pTimer);
        L_SEMA_SetPending(SEMA_TIMER_GATEWAY_NAV);
        T_GATEWAY_NAV_vRemoveNavDataView();
        break;
    case CMD_ID_NEW_DATA:
        handle_new_data(reinterpret_cast<MESSAGE_NEW_DATA*>(h));
        break;
    case CMD_ID_KEY_CHANGE:
        T_GATEWAY_NAV_vHandleKeys(h);
        return;
    case CMD_ID_RUN_SYSTEM:
        s_mboxAcc = U_ACCESSORY_mboxFetchAccessoryTaskMailbox();
        break;
    case CMD_ID_SEND_2_ACCESSORY:
        handle_reply(reinterpret_cast<MSG_SEND_2_ACCESSORY*>(h));
        return;
    case CMD_ID_GATEWAY_DATA:
        handle_gateway_data(reinterpret_cast<GATEWAY_DATA_MESSAGE*>(h));
        break;
    default:
        break;
    }
    mail_dispose(h);
}

void gwn_init(void) {
    g_gwn = GwnTask{};
    g_gwn.local = g_gwn.remote = NAVLINK_CONNECT_UNKNOWN;
    g_gwn.sequence = 0xFFFFFFFE;
    g_peerweave.gatewayFound = g_peerweave.remoteOnLine = g_peerweave.participating = false;
    g_peerweave.localSync = g_peerweave.remoteSync = false;
    s_mboxAcc = 0;
    s_bRemoteSyncStatus = s_bSyncCompletionPending = false;
    s_u16SyncTimer = 0;
    s_bStartupComplete = s_bSyncMenuOffered = s_bNetworkChanged = s_bUnitChanged = false;
    s_bNotifications = false;
    s_tRemoteIdentification = {};
    s_bIdentityPending = false;
    g_peerweave.linkWaypoints = g_peerweave.linkRoutes = 0;
    g_peerweave.unitWaypointsUsed = g_peerweave.unitRoutesUsed = 0;
    gwn_nav_reset();
    gwn_sync_reset();
    gwn_view_reset();
    if (!s_pTimer) s_pTimer = L_TIMER_Allocate();
    if (!s_pTimer) fatal(__LINE__, "NO TIMER");
    start_timer(kTickMs);
    H_DATABASE_bRegisterForDataWithConditions(kNLUF, M_GATEWAY_NAV, TRUE, FALSE, FALSE);
    H_DATABASE_bRegisterForDataWithConditions(kNLEF, M_GATEWAY_NAV, TRUE, FALSE, FALSE);
}

GwnState gwn_state(void) {
    return GwnState{g_gwn.found,
                    g_gwn.primary,
                    g_gwn.remoteOnLine,
                    g_gwn.participating,
                    g_gwn.remoteParticipating,
                    s_bStartupComplete,
                    g_gwn.sending,
                    g_gwn.receiving,
                    s_bSyncMenuOffered,
                    s_bNetworkChanged,
                    s_bUnitChanged,
                    g_gwn.local,
                    g_gwn.remote,
                    g_gwn.sequence,
                    g_gwn.dbFlags,
                    g_gwn.retries};
}

const PEERWEAVE_STATUS* gwn_status(void) {
    return &g_gwn.status;
}

MODEL_TYPE gwn_model_of(U32 smdl) {
    // Codes past the table are shown as its last entry.
    return smdl > 512 ? 511 : smdl;
}

void T_GATEWAY_NAV_vMain(void) {
    if (H_DATABASE_bUpdateEverythingU32(kTGWN, M_GATEWAY_NAV, kPriority, D_MAILBOX, nullptr,
                                        DB_NO_TIMEOUT))
        fatal(__LINE__, "Somebody else registered the Gateway NavData Task Maibox");
    gwn_init();
    gwn_view_add_dump();
    static constexpr SEMA kWait[] = {SEMA_MBOX_GATEWAY_NAV, SEMA_TIMER_GATEWAY_NAV, 0};
    for (;;) {
        const ERC s = L_SEMA_WaitMultiple(kWait);
        if (s == SEMA_MBOX_GATEWAY_NAV) {
            while (MSGHEADER* h = L_MBOX_Receive(M_GATEWAY_NAV))
                gwn_handle_mail(h);
        } else if (s == SEMA_TIMER_GATEWAY_NAV) {
            gwn_tick();
        }
    }
}
