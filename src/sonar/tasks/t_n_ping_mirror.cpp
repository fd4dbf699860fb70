// Sonar settings that shape the picture come in pairs: the user-interface
// key ('Y...') that menus and views show and edit, and the saved key that
// this unit's sonar uses. Where a source is pinged here the two are kept
// equal; where it is shown from another unit the user-interface keys follow
// that server's saved keys and the user's changes go to the server, which
// passes them on to its other clients. Runs in the ping task.
#include "sonar/tasks/t_n_ping_internal.h"
#include "sonar/wire/t_n_ping_share.h"

#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/model_features.h"

namespace {

typedef struct {
    FOURCHARID fcidUIControl;
    FOURCHARID fcidSavedSetting;
    U32 u32SonarSources; // bit n: NET_SOURCE_TYPE n
} FCID_TRANSLATE_TYPE;

constexpr U32 k2D = 1, kKV = 2, kFV = 4, k360 = 8;

// Lookups take the first row whose key matches, so the order matters.
constexpr FCID_TRANSLATE_TYPE s_fcidTranslateTable[] = {
    {FCID("YSSR"), FCID("SSSR"), kKV | kFV},
    {FCID("YSLD"), FCID("SSLD"), k2D | kKV},
    {FCID("YSSV"), FCID("SSSV"), k2D},
    {FCID("YSNF"), FCID("SSNF"), k2D | kKV | kFV | k360},
    {FCID("YSNU"), FCID("SSNU"), k2D | kKV | kFV | k360},
    {FCID("YSMD"), FCID("SSMD"), k2D | kKV},
    {FCID("YSWA"), FCID("SSWA"), k2D | kKV | kFV},
    {FCID("YTVG"), FCID("STVG"), k2D},
    {FCID("YSDA"), FCID("SSDA"), k2D},
    {FCID("YSFA"), FCID("SSFA"), k2D},
    {FCID("YSFI"), FCID("SSFI"), k2D},
    {FCID("YSFS"), FCID("SSFS"), k2D},
    {FCID("YUDP"), FCID("SUDP"), k2D | kKV},
    {FCID("YDPO"), FCID("SDPO"), k2D | kKV},
    {FCID("YICE"), FCID("SICE"), k2D},
    {FCID("YSSF"), FCID("SSSF"), kKV | kFV},
    {FCID("YJIG"), FCID("SJIG"), k2D},
    {FCID("YSPS"), FCID("SSPS"), k360},
    {FCID("YMDR"), FCID("MSSD"), k360},
    {FCID("YMRR"), FCID("MSSC"), k360},
    {FCID("YMSS"), FCID("MSSS"), k360},
    {FCID("YMSC"), FCID("MS01"), k360},
    {FCID("YISO"), FCID("MS03"), k360},
    {FCID("YISS"), FCID("MS04"), k360},
    {FCID("YISR"), FCID("MS05"), k360},
    {FCID("YQSO"), FCID("MS06"), k360},
    {FCID("YQSS"), FCID("MS07"), k360},
    {FCID("YQSR"), FCID("MS08"), k360},
    {FCID("YSPL"), FCID("MS09"), k360},
    {FCID("YBT1"), FCID("MS10"), k360},
    {FCID("YBT2"), FCID("MS11"), k360},
    {FCID("YASS"), FCID("MS12"), k360},
    {FCID("YHBT"), FCID("MHBT"), k360},
    {FCID("YHM1"), FCID("MHM1"), k360},
    {FCID("YMSD"), FCID("SMSD"), k360},
    {FCID("YMSM"), FCID("SMSM"), k360},
    {FCID("YMSE"), FCID("MSE1"), k360},
    {FCID("YASR"), FCID("SASR"), k360},
    {FCID("YADS"), FCID("SADS"), k360},
    {FCID("YBMT"), FCID("MBMT"), k360},
    {FCID("YMSO"), FCID("SMSO"), k360},
    {FCID("YMHL"), FCID("SMHL"), k360},
};
static_assert(std::size(s_fcidTranslateTable) == 42);

constexpr FOURCHARID kYSSR = FCID("YSSR"), kSSSR = FCID("SSSR"), kSUDP = FCID("SUDP"),
                     kYUDP = FCID("YUDP"), kYBMT = FCID("YBMT");
// A user-interface key whose saved key cannot be read takes this instead of 0.
constexpr U32 kYBMTUnknown = 255;

BOOLEAN s_bSideScanRangeFromClient = FALSE;

const FCID_TRANSLATE_TYPE* isFcidOfInterest(FOURCHARID fcid) {
    for (const FCID_TRANSLATE_TYPE& row : s_fcidTranslateTable)
        if (row.fcidUIControl == fcid || row.fcidSavedSetting == fcid) return &row;
    return nullptr;
}

// The other key of the row; a key in no row is its own partner.
FOURCHARID T_N_PING_fcidTranslateRemoteFcid(FOURCHARID fcid) {
    const FCID_TRANSLATE_TYPE* row = isFcidOfInterest(fcid);
    if (row == nullptr) return fcid;
    return row->fcidUIControl == fcid ? row->fcidSavedSetting : row->fcidUIControl;
}

bool has(U32 mask, U16 source) {
    return (mask >> source) & 1;
}

U32 server_ip(U16 source) {
    GMSG_ADDRESS a;
    U_PING_vGetServerAddress(&a, source);
    return a.uAddr.Socket.u32Address;
}

bool is_client(U32 ip) {
    for (U16 s = 0; s < SONAR_SOURCE_COUNT; ++s) {
        if (!has(g_ping.u32ClientPingMask, s)) continue;
        for (const sonarRegisteredClientNode* n = sonarSourcesArray[s]; n != nullptr; n = n->next)
            if (n->u32ClientAddress == ip) return true;
    }
    return false;
}

// The server of one of the row's sources, in the given state.
bool is_server_of_row(const FCID_TRANSLATE_TYPE* row, U32 ip, NETWORK_CLIENT_STATE state) {
    for (U16 s = 0; s < SONAR_SOURCE_COUNT; ++s)
        if (has(row->u32SonarSources, s) && ip != 0 && server_ip(s) == ip &&
            U_PING_eGetNetworkClientState(s) == state)
            return true;
    return false;
}

// Writes a key without telling the ping task (so the write does not come
// back to it as a change) and reacts to it as to a notification.
void apply(FOURCHARID key, U32 value) {
    H_DATABASE_bUpdateValueU32Except(key, value, P_NORMAL, M_PING);
    MESSAGE_NEW_DATA m = {};
    m.FourCharId = key;
    m.dbValue.u32Val = value;
    m.bValid = TRUE;
    vHandleNewData(&m);
}

void send_to_clients(U16 source, FOURCHARID key, U32 value, const GMSG_ADDRESS* pOrigin) {
    const U32 origin = pOrigin != nullptr ? pOrigin->uAddr.Socket.u32Address : 0;
    for (const sonarRegisteredClientNode* n = sonarSourcesArray[source]; n != nullptr;) {
        // The send may drop a dead client's entry, never its list node.
        const sonarRegisteredClientNode* next = n->next;
        if (pOrigin == nullptr || n->u32ClientAddress != origin) {
            controlChangeType c = {key, value, 1};
            ping_net_send_to_client(n->u32ClientAddress, GMSG_ID_SONAR_CONTROL_CHANGE, &c);
        }
        n = next;
    }
}

} // namespace

void ping_mirror_register(void) {
    for (const FCID_TRANSLATE_TYPE& row : s_fcidTranslateTable) {
        H_DATABASE_bRegisterForDataWithConditions(row.fcidUIControl, M_PING, TRUE, FALSE, FALSE);
        H_DATABASE_bRegisterForDataWithConditions(row.fcidSavedSetting, M_PING, TRUE, FALSE, FALSE);
    }
}

BOOLEAN T_N_PING_bControlChangeSend(FOURCHARID fcid, U32 value, U32 advise,
                                    const GMSG_ADDRESS* pOrigin) {
    const FCID_TRANSLATE_TYPE* row = isFcidOfInterest(fcid);
    if (row == nullptr) return TRUE;
    L_MUTEX_LockWait(RES_SONAR_SHARE);
    const bool ui = row->fcidUIControl == fcid;
    const FOURCHARID partner = ui ? row->fcidSavedSetting : row->fcidUIControl;
    bool mirrored = false;
    for (U16 s = 0; s < SONAR_SOURCE_COUNT; ++s) {
        if (!has(row->u32SonarSources, s)) continue;
        // A row of two local sources still writes its partner once.
        if (has(g_ping.u32LocalPingMask, s) && !mirrored) {
            apply(partner, value);
            mirrored = true;
        }
        if (advise != 0) break;
        if (has(g_ping.u32ClientPingMask, s))
            send_to_clients(s, ui ? partner : fcid, value, pOrigin);
        if (ui && has(g_ping.u32NetworkPingMask, s) &&
            U_PING_eGetNetworkClientState(s) == NETWORK_CLIENT_STATE_CONNECTED) {
            GMSG_ADDRESS server;
            U_PING_vGetServerAddress(&server, s);
            if (server.uAddr.Socket.u32Address != 0) {
                controlChangeType c = {fcid, value, 0};
                ping_net_send(&server, GMSG_ID_SONAR_CONTROL_CHANGE, &c);
            }
        }
    }
    L_MUTEX_Unlock(RES_SONAR_SHARE);
    return TRUE;
}

BOOLEAN T_N_PING_bHandleControlChangeRecieve(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    auto* c = static_cast<controlChangeType*>(pMsgInfo->pStructMsg);
    if (c == nullptr) return TRUE;
    const GMSG_ADDRESS from = pMsgInfo->pMsgHeader->SrcAddress;
    const U32 ip = from.uAddr.Socket.u32Address;
    const FCID_TRANSLATE_TYPE* row = isFcidOfInterest(c->fcid);
    if (row == nullptr) {
        log_me("T_N_PING_bHandleControlChangeRecieve: key %08X is not mirrored, ignored\n",
               static_cast<unsigned>(c->fcid));
        return TRUE;
    }
    // From a server this unit registered with: its first word connects.
    bool server = false;
    for (U16 s = 0; s < SONAR_SOURCE_COUNT; ++s) {
        if (!has(row->u32SonarSources, s) || ip == 0 || server_ip(s) != ip) continue;
        server = true;
        if (U_PING_eGetNetworkClientState(s) == NETWORK_CLIENT_STATE_REGISTER)
            T_N_PING_vSetConnected(s);
    }
    const bool client = !server && g_ping.u32ClientPingMask != 0 && is_client(ip);
    if (!server && !client) return TRUE;
    if (client && (c->fcid == kYSSR || c->fcid == kSSSR)) s_bSideScanRangeFromClient = TRUE;
    const bool ui = row->fcidUIControl == c->fcid;
    // Saved keys come only from a connected server, user-interface keys only
    // from this unit's clients.
    if (ui ? !client : !is_server_of_row(row, ip, NETWORK_CLIENT_STATE_CONNECTED)) return TRUE;
    const FOURCHARID local = T_N_PING_fcidTranslateRemoteFcid(c->fcid);
    if ((local == kSUDP || local == kYUDP) && MODEL_bDomesticModel() && c->value == U_METRES)
        c->value = U_FEET;
    L_MUTEX_LockWait(RES_SONAR_SHARE);
    apply(local, c->value);
    L_MUTEX_Unlock(RES_SONAR_SHARE);
    T_N_PING_bControlChangeSend(local, c->value, c->advise, &from);
    return TRUE;
}

BOOLEAN T_N_PING_bSynchronizeNewClientControls(const GMSG_ADDRESS* pClient, U32 u32Source) {
    if (pClient == nullptr || u32Source >= SONAR_SOURCE_COUNT) return TRUE;
    for (const FCID_TRANSLATE_TYPE& row : s_fcidTranslateTable) {
        if (!has(row.u32SonarSources, static_cast<U16>(u32Source))) continue;
        bool valid = false;
        const U32 value = db_stored_u32(row.fcidSavedSetting, 0, &valid);
        if (!valid) continue;
        controlChangeType c = {row.fcidSavedSetting, value, 1};
        ping_net_send_to_client(pClient->uAddr.Socket.u32Address, GMSG_ID_SONAR_CONTROL_CHANGE, &c);
    }
    return TRUE;
}

void T_N_PING_vUpdateLocalDatabaseItems(U16 u16Source) {
    if (u16Source >= SONAR_SOURCE_COUNT) return;
    for (const FCID_TRANSLATE_TYPE& row : s_fcidTranslateTable) {
        if (!has(row.u32SonarSources, u16Source)) continue;
        DB_DATA_TYPE v = {};
        BOOLEAN valid = FALSE;
        const BOOLEAN held = H_DATABASE_bFetch(row.fcidSavedSetting, &v, &valid, nullptr);
        if (held && valid) {
            H_DATABASE_bUpdateValue(row.fcidUIControl, v, P_NORMAL);
            continue;
        }
        v = DB_DATA_TYPE{};
        v.u32Val = row.fcidUIControl == kYBMT ? kYBMTUnknown : 0;
        // A saved key that holds nothing yet belongs to a task that has not
        // started (this runs at the ping task's start): that task's own
        // default for the user-interface key is to win over this stand-in.
        H_DATABASE_bUpdateValue(row.fcidUIControl, v, held ? P_NORMAL : P_DEFAULT_SETTING);
    }
}

BOOLEAN T_N_PING_bSyncLocalSideScanRange(void) {
    return s_bSideScanRangeFromClient;
}

void T_N_PING_vResetLocalSideScanRangeCondVar(void) {
    s_bSideScanRangeFromClient = FALSE;
}
