// The navigation code's door to the navigation link task: each change of a
// waypoint, a route or the navigation state becomes a data mail on
// M_GWNAVDATA, or only a request to report the storage counts.
#include "unitlink/client/u_peerweave.h"

#include "core/runtime/h_database.h"
#include "core/runtime/handed_calls.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_utils.h"
#include "unitlink/client/u_peerweave_shared.h"

#include <atomic>
#include <cstring>
#include <mutex>

PeerweaveFlags g_peerweave;

namespace {

constexpr FOURCHARID kSGNC = FCID("SGNC"), kSNGA = FCID("SNGA");
constexpr U32 kPriority = 2;

std::atomic<bool> s_bDisableSingleSend{false};
constexpr PeerweaveStoreAccess kNoStore = {
    [](U16) -> WAYPOINT* { return nullptr; },
    [](U16) -> ROUTE* { return nullptr; },
    [](U16) -> ROUTE* { return nullptr; },
};
constinit HandedCalls<PeerweaveStoreAccess> s_store{kNoStore};

// The acknowledgement semaphore wakes one waiter only, and a second thread
// waiting on it is refused at once (and would free its still-queued mail):
// one sender at a time waits, the others queue here.
std::mutex s_waitLock;

bool single_send() {
    return !s_bDisableSingleSend.load();
}

const WAYPOINT* stored_waypoint(U16 id) {
    return s_store.get().waypoint(id);
}

// A thread that holds the store's lock must never wait for the link task,
// whose route processors take that lock too; nor may the task wait for
// itself.
bool may_wait() {
    const TASK me = L_TASK_GetID(0);
    if (me == GATEWAYNAVTASK) return false;
    return L_MUTEX_GetOwnerTaskID(RES_NAV_DATA) != me;
}

GATEWAY_DATA_MESSAGE* new_mail(GATEWAY_DATA_IDS kind, const void* bytes, size_t size) {
    auto* m =
        static_cast<GATEWAY_DATA_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GATEWAY_DATA_MESSAGE)));
    m->msg.Cmd = CMD_ID_GATEWAY_DATA;
    m->datatype = kind;
    m->gwdata = H_MEMORY_pvMalloc(static_cast<U32>(size));
    memcpy(m->gwdata, bytes, size);
    return m;
}

// Posts a change; with bWait the caller waits until the task releases the
// mail, and gets its completion code. A mail posted without waiting is the
// task's; PEERWEAVE_DROPPED is then the answer.
U16 post(GATEWAY_DATA_MESSAGE* m, bool bWait) {
    if (!bWait || !may_wait()) {
        L_MBOX_Send(M_GWNAVDATA, &m->msg.msghdr, MSG_PRIORITY_NORMAL, 0);
        return PEERWEAVE_DROPPED;
    }
    std::lock_guard<std::mutex> one(s_waitLock);
    if (L_MBOX_SendWait(M_GWNAVDATA, &m->msg.msghdr, MSG_PRIORITY_NORMAL, SEMA_GWNAVDATA_ACK) !=
        0) {
        // Not answered: the mail may still be queued, so it stays the task's.
        log_me("PEERWEAVE: no answer to a change of kind %u", static_cast<unsigned>(m->datatype));
        return PEERWEAVE_DROPPED;
    }
    const U16 code = m->completioncode;
    H_MEMORY_vFree(m);
    return code;
}

U16 send(GATEWAY_DATA_IDS kind, const void* bytes, size_t size, bool bWait) {
    return post(new_mail(kind, bytes, size), bWait);
}

U16 send_command(U16 word) {
    if (!T_GATEWAY_NAV_bIsParticipating()) return 0;
    send(GW_ND_NavData_Command, &word, sizeof word, false);
    return 0;
}

U16 send_waypoint_of(GATEWAY_DATA_IDS kind, U16 id, bool bUnlockedOnly) {
    const WAYPOINT* w = stored_waypoint(id);
    if (!w || (bUnlockedOnly && WP_IS_LOCKED(w)) || !T_GATEWAY_NAV_bIsParticipating()) return 0;
    const WAYPOINT copy = *w;
    send(kind, &copy, sizeof copy, false);
    return 0;
}

U32 reversed_word(U32 word) {
    return ((word + 65536u) & RT_COUNT_MASK) | (word & (RT_HIDE | RT_NOT_SHARED));
}

U16 send_travel(const ROUTE* r, BOOLEAN bInReverse) {
    ROUTE copy = *r;
    if (bInReverse) copy.u32Word = reversed_word(copy.u32Word);
    send(GW_RT_Travel_Route, &copy, sizeof copy, false);
    return 0;
}

bool is_shared(const WAYPOINT* w) {
    return !WP_IS_LOCKED(w);
}

bool same_points(const ROUTE* a, const ROUTE* b) {
    const U32 n = RT_POINTS(a);
    if (RT_COUNT(a) != RT_COUNT(b)) return false;
    return memcmp(a->anWaypoint, b->anWaypoint, n * sizeof(U16)) == 0;
}

} // namespace

// --- Rules ------------------------------------------------------------------

PeerweaveChange peerweave_edit_change(const WAYPOINT* pStored, const WAYPOINT* pModified) {
    const bool storedTemp = WP_KIND(pStored) == WP_KIND_TEMPORARY;
    const bool storedShared = is_shared(pStored), newShared = is_shared(pModified);
    if (storedTemp)
        return newShared ? PeerweaveChange::AddModifiedAsWaypoint : PeerweaveChange::StorageUpdate;
    if (storedShared && newShared) return PeerweaveChange::Edit;
    if (!storedShared && !newShared) return PeerweaveChange::StorageUpdate;
    if (!storedShared) return PeerweaveChange::AddModified;
    return WP_KIND(pStored) == WP_KIND_MOB ? PeerweaveChange::DeleteModified
                                           : PeerweaveChange::DeleteStored;
}

GATEWAY_DATA_IDS peerweave_route_change(const ROUTE* pOld, const ROUTE* pNew) {
    const bool exists = RT_COUNT(pOld) != 0 && pOld->u32DateTime != 0;
    const bool newShared = !RT_IS_LOCKED(pNew);
    if (!exists || RT_IS_LOCKED(pOld)) return newShared ? GW_RT_Add_Route : GW_NO_DATA;
    if (!newShared) return GW_RT_Delete_Route;
    return same_points(pOld, pNew) ? GW_RT_Edit_Route : GW_RT_Modify_Route;
}

void U_PEERWEAVE_vAttachStore(const PeerweaveStoreAccess* pAccess) {
    s_store.hand_in(pAccess);
}

const PeerweaveStoreAccess& peerweave_store(void) {
    return s_store.get();
}

// --- Operations ----------------------------------------------------------------

BOOLEAN U_PEERWEAVE_bEnableSingleSend(BOOLEAN bEnable) {
    s_bDisableSingleSend = bEnable == FALSE;
    return TRUE;
}

U16 U_PEERWEAVE_u16SendStorageRequest(void) {
    if (T_GATEWAY_NAV_bIsSyncInProgress()) return 0;
    const U8 zero = 0;
    send(GW_ND_Storage_Request, &zero, 1, false);
    return 0;
}

U16 U_PEERWEAVE_u16SendStorageUpdate(void) {
    if (!single_send() || T_GATEWAY_NAV_bIsSyncInProgress() || !T_GATEWAY_NAV_bGatewayFound())
        return 0;
    if (T_GATEWAY_bLocalSupportGroupNavData() && !T_GATEWAY_NAV_bIsRealTimeSyncEnabled()) return 0;
    const U8 zero = 0;
    send(GW_ND_Storage_Update, &zero, 1, false);
    return 0;
}

U16 U_PEERWEAVE_u16SendRotateGrid(void) {
    F32 rotation = 0;
    db_read_valid_f32(kSNGA, &rotation);
    return send_command(peerweave_rotation_word(rotation));
}

U16 U_PEERWEAVE_u16SendRemoteMenuBlock(BOOLEAN bBlockMenus) {
    return send_command(bBlockMenus ? NDC_BLOCK_REMOTE_MENUS : NDC_UNBLOCK_REMOTE_MENUS);
}
U16 U_PEERWEAVE_u16SendSkipWaypoint(void) {
    return send_command(NDC_SKIP_WAYPOINT);
}
U16 U_PEERWEAVE_u16SendStopNavigation(void) {
    return send_command(NDC_CANCEL_NAVIGATION);
}
U16 U_PEERWEAVE_u16SendGridCancel(void) {
    return send_command(NDC_REMOVE_GRID);
}
U16 U_PEERWEAVE_u16SendTargetCancel(void) {
    return send_command(NDC_REMOVE_TARGET);
}
U16 U_PEERWEAVE_u16SendMOBCancel(void) {
    return send_command(NDC_CANCEL_MOB);
}

U16 U_PEERWEAVE_u16SendCurrentRoute(const ROUTE* pCurrRoute, BOOLEAN bInReverse) {
    if (!pCurrRoute || !T_GATEWAY_NAV_bIsParticipating()) return 0;
    return send_travel(pCurrRoute, bInReverse);
}

U16 U_PEERWEAVE_u16SendTravelRoute(U16 u16TravelIndex, BOOLEAN bInReverse) {
    if (!T_GATEWAY_NAV_bIsParticipating()) return 0;
    const ROUTE* r = s_store.get().route(u16TravelIndex);
    return r ? send_travel(r, bInReverse) : 0;
}

U16 U_PEERWEAVE_u16SendAddToTravelRoute(U16 u16AddIndex) {
    return send_waypoint_of(GW_WP_Add_Waypoint2_Current, u16AddIndex, false);
}
U16 U_PEERWEAVE_u16SendMOBStart(U16 u16WaypointIndex) {
    return send_waypoint_of(GW_WP_MOB_Waypoint, u16WaypointIndex, false);
}
U16 U_PEERWEAVE_u16SendGridWaypoint(U16 u16WaypointIndex) {
    return send_waypoint_of(GW_WP_Grid_Waypoint, u16WaypointIndex, true);
}
U16 U_PEERWEAVE_u16SendTargetWaypoint(U16 u16WaypointIndex) {
    return send_waypoint_of(GW_WP_Target_Waypoint, u16WaypointIndex, true);
}

U16 U_PEERWEAVE_u16SendDeleteSharedNavData(void) {
    if (!T_GATEWAY_NAV_bIsParticipating()) return 0;
    // Under the store's lock the answer cannot be waited for: the command
    // is not sent, and the caller treats that as a give-up.
    if (!may_wait()) return PEERWEAVE_DROPPED;
    const U32 command = NDDC_DELETE_ALL_SHARED;
    GATEWAY_DATA_MESSAGE* m = new_mail(GW_ND_NavDataDelete_Command, &command, sizeof command);
    // A mail the task drops unsent keeps this code; only a written command
    // sets 0.
    m->completioncode = PEERWEAVE_DROPPED;
    return post(m, true);
}

// Rule A for a waypoint.
static U16 send_waypoint_rule_a(GATEWAY_DATA_IDS kind, const WAYPOINT* p) {
    if (!p || !single_send() || WP_KIND(p) == WP_KIND_TEMPORARY) return 0;
    if (is_shared(p)) {
        U_PEERWEAVE_vIncOfflineOperation();
        if (T_GATEWAY_NAV_bIsParticipating()) {
            send(kind, p, sizeof *p, true);
            return 0;
        }
    }
    return U_PEERWEAVE_u16SendStorageUpdate();
}

U16 U_PEERWEAVE_u16SendWayPointAdd(const WAYPOINT* pWaypoint) {
    return send_waypoint_rule_a(GW_WP_Add_Waypoint, pWaypoint);
}

U16 U_PEERWEAVE_u16SendWayPointDel(const WAYPOINT* pWaypoint) {
    return send_waypoint_rule_a(GW_WP_Delete_Waypoint, pWaypoint);
}

U16 U_PEERWEAVE_u16SendWayPointEdit(U16 u32OriginalIndex, const WAYPOINT* pModifiedWaypoint) {
    if (!pModifiedWaypoint || !single_send()) return 0;
    const WAYPOINT* s = stored_waypoint(u32OriginalIndex);
    if (!s) return 0;
    const WAYPOINT stored = *s;
    WAYPOINT modified = *pModifiedWaypoint;
    if (!(WP_IS_LOCKED(&stored) && WP_IS_LOCKED(&modified))) U_PEERWEAVE_vIncOfflineOperation();
    if (!T_GATEWAY_NAV_bIsParticipating()) return U_PEERWEAVE_u16SendStorageUpdate();
    switch (peerweave_edit_change(&stored, &modified)) {
    case PeerweaveChange::Edit: {
        WAYPOINT both[2] = {stored, modified};
        send(GW_WP_Edit_Waypoint, both, sizeof both, true);
        break;
    }
    case PeerweaveChange::AddModifiedAsWaypoint:
        // The caller's record becomes a waypoint of its own.
        WP_SET_KIND(const_cast<WAYPOINT*>(pModifiedWaypoint), WP_KIND_WAYPOINT);
        WP_SET_KIND(&modified, WP_KIND_WAYPOINT);
        send(GW_WP_Add_Waypoint, &modified, sizeof modified, true);
        break;
    case PeerweaveChange::AddModified:
        send(GW_WP_Add_Waypoint, &modified, sizeof modified, true);
        break;
    case PeerweaveChange::DeleteStored:
        send(GW_WP_Delete_Waypoint, &stored, sizeof stored, true);
        break;
    case PeerweaveChange::DeleteModified:
        send(GW_WP_Delete_Waypoint, &modified, sizeof modified, true);
        break;
    case PeerweaveChange::StorageUpdate:
        return U_PEERWEAVE_u16SendStorageUpdate();
    }
    return 0;
}

U16 U_PEERWEAVE_u16SendRouteAdd(const ROUTE* pRoute2Add) {
    if (!pRoute2Add || !single_send()) return 0;
    if (!RT_IS_LOCKED(pRoute2Add)) {
        U_PEERWEAVE_vIncOfflineOperation();
        if (T_GATEWAY_NAV_bIsParticipating()) {
            send(GW_RT_Add_Route, pRoute2Add, sizeof *pRoute2Add, true);
            return 0;
        }
    }
    return U_PEERWEAVE_u16SendStorageUpdate();
}

U16 U_PEERWEAVE_u16SendRouteSave(U16 u16RouteIndex, const ROUTE* pRoute2Save) {
    if (!pRoute2Save || !single_send()) return 0;
    U_PEERWEAVE_vIncOfflineOperation();
    if (!T_GATEWAY_NAV_bIsParticipating()) return U_PEERWEAVE_u16SendStorageUpdate();
    ROUTE both[2]{};
    GATEWAY_DATA_IDS kind = GW_NO_DATA;
    {
        MutexHold hold(RES_NAV_DATA);
        const ROUTE* old = s_store.get().oldRoute(u16RouteIndex);
        if (old) both[0] = *old;
        both[1] = *pRoute2Save;
        kind = peerweave_route_change(&both[0], &both[1]);
    }
    switch (kind) {
    case GW_RT_Delete_Route:
        send(kind, &both[0], sizeof both[0], true);
        break;
    case GW_RT_Add_Route:
        send(kind, &both[1], sizeof both[1], true);
        break;
    case GW_RT_Modify_Route:
    case GW_RT_Edit_Route:
        send(kind, both, sizeof both, true);
        break;
    default:
        break; // nothing to send
    }
    return 0;
}

U16 U_PEERWEAVE_u16SendRouteDelete(const ROUTE* pRoute2Del) {
    if (!pRoute2Del || !single_send()) return 0;
    U_PEERWEAVE_vIncOfflineOperation();
    if (!T_GATEWAY_NAV_bIsParticipating()) return 0;
    send(GW_RT_Delete_Route, pRoute2Del, sizeof *pRoute2Del, true);
    return 0;
}

// Every task that changes a waypoint or route counts its change here, so
// the read and the write of the counter go under one lock: two tasks
// counting at once would otherwise both write n + 1 and lose a change.
static std::mutex s_counterLock;

void U_PEERWEAVE_vIncOfflineOperation(void) {
    std::lock_guard<std::mutex> counting(s_counterLock);
    U32 n = 0;
    const U32 next = db_read_valid_u32(kSGNC, &n) ? n + 1 : 1;
    H_DATABASE_bUpdateEverythingU32(kSGNC, next, kPriority, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

void U_PEERWEAVE_vDecOfflineOperation(void) {
    if (!T_GATEWAY_NAV_bIsParticipating()) return;
    peerweave_lower_sgnc();
}

void peerweave_lower_sgnc(void) {
    std::lock_guard<std::mutex> counting(s_counterLock);
    U32 n = 0;
    const U32 next = db_read_valid_u32(kSGNC, &n) && n > 0 ? n - 1 : 0;
    H_DATABASE_bUpdateEverythingU32(kSGNC, next, kPriority, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

U16 peerweave_rotation_word(F32 fRotation) {
    const U32 whole = fRotation > 0 ? static_cast<U32>(fRotation) : 0;
    return static_cast<U16>(0x8000 | (whole & 0x7F));
}

// --- The task's state as other tasks read it --------------------------------------

BOOLEAN T_GATEWAY_NAV_bGatewayFound(void) {
    return g_peerweave.gatewayFound ? TRUE : FALSE;
}
BOOLEAN T_GATEWAY_NAV_bGetRemoteOnLine(void) {
    return g_peerweave.remoteOnLine ? TRUE : FALSE;
}
BOOLEAN T_GATEWAY_NAV_bIsRealTimeSyncEnabled(void) {
    return FALSE;
}
BOOLEAN T_GATEWAY_NAV_bIsParticipating(void) {
    return g_peerweave.participating ? TRUE : FALSE;
}
BOOLEAN T_GATEWAY_NAV_bIsSyncInProgress(void) {
    return g_peerweave.localSync || g_peerweave.remoteSync ? TRUE : FALSE;
}
