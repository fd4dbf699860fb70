// Network ping reception (task 67): the pings of a sonar served by another
// unit arrive as raw segmented-UDP multicast, each body the 276-byte image
// of the server's descriptor followed by its samples. Every ping of a
// connected source is copied into a descriptor of the pool and posted to
// the processing task exactly as a local ping; it keeps the server's
// monitor alive and tells the 2D server how deep to ping. The registration
// with a server, and a source's switch between this unit and the network,
// run here in their callers' threads.
#include "sonar/tasks/t_net_ping_receive.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/log_limit.h"
#include "core/runtime/u_networkdest.h"
#include "core/runtime/u_server_monitor.h"
#include "sonar/client/s_transducer.h"
#include "sonar/client/t_n_network.h"
#include "sonar/tasks/t_n_ping_internal.h"
#include "sonar/wire/t_n_ping_share.h"
#include "sonar/tasks/t_n_process.h"
#include "sonar/wire/u_ping_image.h"

#include <cstdio>
#include <cstring>
#include <sched.h>

namespace {

// Pings any host can send at will, refused.
LOG_LIMIT s_refused_pings_log = {"T_NET_PING_RECEIVE: refused pings", 0, 0, 0};

constexpr FOURCHARID kSN2D = FCID("SN2D"), kSNKV = FCID("SNKV"), kSNFV = FCID("SNFV"),
                     kS360 = FCID("S360"), kSSEN = FCID("SSEN"), kSFEF = FCID("SFEF"),
                     kISEN = FCID("ISEN"), kSMAC = FCID("SMAC"), kSSTS = FCID("SSTS"),
                     kSSES = FCID("SSES"), kELPM = FCID("ELPM"), kENPM = FCID("ENPM");
constexpr FOURCHARID kYST[SONAR_SOURCE_COUNT] = {FCID("YST1"), FCID("YST2"), FCID("YST3"),
                                                 FCID("YST4")};
// The user data of a registration names its source by the selection key.
constexpr FOURCHARID kSourceKeys[SONAR_SOURCE_COUNT] = {kSN2D, kSNKV, kSNFV, kS360};
// What the SLP client filters the directory by for each source's stream.
const char* const kServiceStrings[SONAR_SOURCE_COUNT] = {
    "(service=sonar2DStream)", "(service=sonarKVStream)", "(service=sonarFVStream)",
    "(service=sonar360Stream)"};
// Second number of a stream's group by source (239.X.c.d).
constexpr U32 kGroupKind[SONAR_SOURCE_COUNT] = {0, 2, 2, 4};

constexpr U32 kSampleLimit = PING_MAX_SAMPLES;
constexpr S32 kQueueWaitTicks = 20;
// The 2D server hears the client's depth range on the first ping and then
// on every twelfth.
constexpr U32 kDepthRequestEvery = 11;
constexpr U32 kMissingMac = 0xFFFFFFFFu;
constexpr U32 kSource360Transducer = 16;
// The reason a success report gives: the registration was answered.
constexpr U32 kReasonRegistered = 2;

U32 s_u32LastUpdateTick[SONAR_SOURCE_COUNT] = {};
BOOLEAN s_bSonarEnabled = TRUE;
U32 s_db_MaximumDepthToPing = 0;
U32 s_unitsDepth = 11;
U32 u32Counter = kDepthRequestEvery;
char s_acStreamGroup[SONAR_SOURCE_COUNT][17] = {};
NetPingSendFn s_pfSend = nullptr;

const G_DATA_TYPE* type_of(GMSG_ID_TYPE id) {
    return id == GMSG_ID_SONAR_PING_DEPTH_DATA ? &DT_SONAR_PING_DEPTH : &DT_SONAR_REQUEST_DATA;
}

BOOLEAN gmsg_send(const GMSG_ADDRESS* to, GMSG_ID_TYPE id, void* payload, BOOLEAN bWait) {
    return bWait ? U_GMSG_bSendMsgNoWaitAsync(M_PING, to, id, type_of(id), payload, 0,
                                              PING_SEND_TIMEOUT_MS)
                 : U_GMSG_bSendMsgNoWait(M_PING, to, id, type_of(id), payload, 0,
                                         PING_SEND_TIMEOUT_MS);
}

int source_of_key(U32 u32UserData) {
    for (int s = 0; s < SONAR_SOURCE_COUNT; ++s)
        if (kSourceKeys[s] == u32UserData) return s;
    return -1;
}

// The source of a stream by its group: 239.0.c.d 2D, 239.2.c.d the
// down-looking imaging source, 239.4.c.d the 360-degree source.
int source_of_group(const char (&group)[16]) {
    char text[17];
    std::memcpy(text, group, sizeof group);
    text[16] = '\0';
    int a = 0, b = -1, c = 0, d = 0;
    if (std::sscanf(text, "%d.%d.%d.%d", &a, &b, &c, &d) != 4) return -1;
    switch (b) {
    case 0:
        return SONAR_SOURCE_2D;
    case 2:
        return SONAR_SOURCE_KV;
    case 4:
        return SONAR_SOURCE_360;
    default:
        return -1;
    }
}

void mail_success(U16 source, const GMSG_ADDRESS& server) {
    auto* m = static_cast<NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE*>(
        H_MEMORY_pvMallocNoWait(sizeof(NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE)));
    if (m == nullptr) return;
    std::memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_NETWORK_SERVER_CONNECTION_SUCCESS_MESSAGE;
    m->eServiceSel = static_cast<SERVICE_SEL>(source);
    m->sServerAddress = server;
    m->eConnectionReason = kReasonRegistered;
    net_ping_mail_slp(&m->header);
}

// The group the stream of the server's source was joined with: the one its
// sonar service announces (the unit chosen for the source is the key's
// value), else the group every unit builds from its own address. The
// 360-degree stream is never joined, so it has none.
void remember_stream(U16 source, U32 u32Ip) {
    U32 mac = kMissingMac;
    H_DATABASE_bFetchU32(kSourceKeys[source], &mac, nullptr, nullptr);
    char group[17] = {};
    if (!sonar_network().pfGetMulticastAddressFromMAC(kServiceStrings[source], mac, group))
        std::snprintf(group, sizeof group, "239.%u.%u.%u", kGroupKind[source], (u32Ip >> 16) & 0xFF,
                      u32Ip >> 24);
    net_ping_set_stream_group(source, group);
}

void send_request(const GMSG_ADDRESS& to, U32 u32Register, U16 source, BOOLEAN* pbSent) {
    sonarRequestDataType r = {u32Register, u32Register ? kSampleLimit : 0, source};
    GMSG_ADDRESS a = to;
    *pbSent = net_ping_send(&a, GMSG_ID_SONAR_REQUEST_DATA, &r, TRUE);
}

void write_sonar_view_enable() {
    bool foundValid = false;
    const bool found = db_stored_u32(kSFEF, 0, &foundValid) != 0 && foundValid;
    const bool off = !U_PING_bGetPlayback() && found &&
                     (ping_detected_itxd() == 0 || db_stored_u32(kSSEN, TRUE) == 0) &&
                     (U_PING_eGetNetworkClientState(0) == NETWORK_CLIENT_STATE_LOCAL ||
                      U_PING_eGetNetworkClientState(1) == NETWORK_CLIENT_STATE_LOCAL);
    H_DATABASE_bUpdateValueBoolean(kISEN, off ? FALSE : TRUE, P_NORMAL);
}

// A ping the processing chain cannot take (a beam it does not know stops
// the unit), and a 2D ping on a beam the model does not have.
bool refused(const PING_DESCRIPTOR* d, int source) {
    if (const char* why = ping_refusal(d, true)) {
        log_limited(&s_refused_pings_log, "T_NET_PING_RECEIVE: ping of beam %u refused: %s\n",
                    static_cast<unsigned>(d->Beam), why);
        return true;
    }
    if (source != SONAR_SOURCE_2D) return false;
    const U32 beams = S_TRANSDUCER_u32GetBeamsSupportedByModel();
    switch (d->u32TransmitFrequencyHertz) {
    case 83000:
        return (beams & 0x2) == 0;
    case 50000:
        return (beams & 0x4) == 0;
    case 455000:
        return (beams & 0x8) == 0;
    default:
        return false;
    }
}

void give_back(PING_DESCRIPTOR* d) {
    if (L_QUEUE_PutWaitTicks(Q_PING, &d, kQueueWaitTicks) != 0)
        log_me("T_NET_PING_RECEIVE: cannot return ping buffer to queue\n");
}

void send_depth_request() {
    GMSG_ADDRESS server = {};
    L_MUTEX_LockWait(RES_SONAR_SHARE);
    U_PING_vGetServerAddress(&server, SONAR_SOURCE_2D);
    L_MUTEX_Unlock(RES_SONAR_SHARE);
    F32 listen = 0.0f;
    const F32 depth = fLocalFindDepthToPing(&listen);
    if (server.uAddr.Socket.u32Address == 0) return;
    sonarPingDepthType p = {listen, depth};
    net_ping_send(&server, GMSG_ID_SONAR_PING_DEPTH_DATA, &p, FALSE);
}

// A ping of a connected source into a descriptor and on to processing.
BOOLEAN take_in(int source, const U8* body, U32 length) {
    if (U_PING_eGetSystemState() == STATE_PLAYBACK) return FALSE;
    PING_DESCRIPTOR* d = nullptr;
    if (L_QUEUE_GetWaitTicks(Q_PING, &d, kQueueWaitTicks) != 0 || d == nullptr) {
        log_me("T_NET_PING_RECEIVE: cannot get ping buffer\n");
        return FALSE;
    }
    const U8* samples = nullptr;
    if (!U_PING_bDecodeImage(body, length, d, &samples)) {
        // A count beyond the pool's buffers or beyond what arrived would
        // read or write past them.
        log_limited(&s_refused_pings_log,
                    "T_NET_PING_RECEIVE: ping of %u bytes refused (short, or more samples than "
                    "%u or than it carries)\n",
                    static_cast<unsigned>(length), static_cast<unsigned>(PING_MAX_SAMPLES));
        give_back(d);
        return FALSE;
    }
    if (d->u32NumberOfSamples > 0) std::memcpy(d->pu8RawSonarData, samples, d->u32NumberOfSamples);
    if (refused(d, source)) {
        give_back(d);
        return FALSE;
    }
    return ping_post_to_processing(d);
}

} // namespace

SERVER_MOINITOR_HANDLE_TYPE net_ping_monitor(U16 u16Source) {
    // Only sources 0 and 1 are watched for silence; the handles of the
    // others name no monitor of theirs.
    return u16Source < 2 ? static_cast<SERVER_MOINITOR_HANDLE_TYPE>(
                               U_PING_s32GetServerMonitorHandle(u16Source))
                         : SERVER_MONITOR_NO_HANDLE;
}

void net_ping_write_transducer(U16 u16Source, U32 u32Transducer) {
    if (u16Source < SONAR_SOURCE_COUNT)
        H_DATABASE_bUpdateEverythingU32(kYST[u16Source], u32Transducer, P_NORMAL, D_UNKNOWN,
                                        nullptr, DB_NO_TIMEOUT);
}

void net_ping_mask_bit(FOURCHARID key, U32* pu32Copy, U16 u16Source, bool bOn) {
    const U32 mask = db_stored_u32(key, 0);
    U32 next = mask;
    const auto source = static_cast<NET_SOURCE_TYPE>(u16Source);
    if (bOn)
        S_TRANSDUCER_vSetElementBit(&next, source);
    else
        S_TRANSDUCER_vUnsetElementBit(&next, source);
    if (next != mask) H_DATABASE_bUpdateValueU32(key, next, P_NORMAL);
    *pu32Copy = next;
}

void net_ping_mail_slp(GENERIC_MESSAGE* m) {
    if (L_MBOX_Send(M_SLPCLIENT, &m->msghdr, MSG_PRIORITY_NORMAL, 0) != 0) H_MEMORY_vFree(m);
}

void net_ping_mail_lost(U16 u16Source, const GMSG_ADDRESS& server, CONNECTION_LOST_REASON eReason) {
    auto* m = static_cast<NETWORK_SERVER_CONNECTION_LOST_MESSAGE*>(
        H_MEMORY_pvMallocNoWait(sizeof(NETWORK_SERVER_CONNECTION_LOST_MESSAGE)));
    if (m == nullptr) return;
    std::memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE;
    m->u32SourceEnum = DIA_SONAR_2D_SOURCE_LOST + u16Source;
    m->sServerAddress = server;
    m->eConnectionLostReason = eReason;
    net_ping_mail_slp(&m->header);
}

BOOLEAN net_ping_send(const GMSG_ADDRESS* to, GMSG_ID_TYPE id, void* payload, BOOLEAN bWait) {
    return (s_pfSend != nullptr ? s_pfSend : gmsg_send)(to, id, payload, bWait);
}

void net_ping_set_sender(NetPingSendFn pfSend) {
    s_pfSend = pfSend;
}

const char* net_ping_stream_group(U16 u16Source) {
    return u16Source < SONAR_SOURCE_COUNT ? s_acStreamGroup[u16Source] : "";
}

void net_ping_set_stream_group(U16 u16Source, const char* pcGroup) {
    if (u16Source < SONAR_SOURCE_COUNT)
        std::snprintf(s_acStreamGroup[u16Source], sizeof s_acStreamGroup[u16Source], "%.16s",
                      pcGroup != nullptr ? pcGroup : "");
}

U32 net_ping_stream_port(U16 u16Source) {
    return u16Source < SONAR_SOURCE_COUNT ? PING_MULTICAST_PORT[u16Source] : 0;
}

void net_ping_receive_reset(void) {
    std::memset(s_u32LastUpdateTick, 0, sizeof s_u32LastUpdateTick);
    s_db_MaximumDepthToPing = 0;
    s_bSonarEnabled = db_stored_u32(kSSEN, TRUE) ? TRUE : FALSE;
    s_unitsDepth = 11;
    u32Counter = kDepthRequestEvery;
}

BOOLEAN net_ping_receive_one(MSG_SUDP_IN_RECEIVE* pMessage) {
    U8* body = pMessage->cpMessageBody;
    pMessage->cpMessageBody = nullptr;
    const int source = source_of_group(pMessage->mcastAddress);
    BOOLEAN posted = FALSE;
    if (source < 0) {
        log_limited(&s_refused_pings_log,
                    "T_NET_PING_RECEIVE: a ping of group %.16s, which names no sonar source\n",
                    pMessage->mcastAddress);
    } else {
        const U16 s = static_cast<U16>(source);
        GMSG_ADDRESS server = {};
        L_MUTEX_LockWait(RES_SONAR_SHARE);
        NETWORK_CLIENT_STATE state = U_PING_eGetNetworkClientState(s);
        U_PING_vGetServerAddress(&server, s);
        L_MUTEX_Unlock(RES_SONAR_SHARE);
        if (state == NETWORK_CLIENT_STATE_REGISTER) {
            // The server sends: its transducer as the directory tells it.
            // The ping itself waits for the ping task to mark the source
            // connected.
            net_ping_write_transducer(
                s, sonar_network().pfGetTransducerFromServerIP(server.uAddr.Socket.u32Address,
                                                               server.uAddr.Socket.u32Port, s));
        }
        if (state == NETWORK_CLIENT_STATE_CONNECTED) {
            U_SERVER_MONITOR_vReceivedMessage(net_ping_monitor(s));
            s_u32LastUpdateTick[s] = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
            if (s == SONAR_SOURCE_2D) {
                if (u32Counter > kDepthRequestEvery - 1) {
                    u32Counter = 0;
                    send_depth_request();
                } else {
                    ++u32Counter;
                }
            }
            posted = take_in(source, body, pMessage->u32MessageLength);
        }
    }
    H_MEMORY_vFree(body);
    if (!posted) sched_yield();
    return posted;
}

void T_NET_PING_RECEIVE_vMain(void) {
    net_ping_receive_reset();
    L_MUTEX_LockWait(RES_SONAR_SHARE);
    U_PING_vInitServerAddress();
    L_MUTEX_Unlock(RES_SONAR_SHARE);
    const TASK self = L_TASK_GetID(0);
    L_TASK_SetPriority(self, static_cast<PRIORITY>(L_TASK_GetPriority(self) - 5));
    static const SEMA kWaitList[] = {SEMA_MBOX_NETPING_RECEIVE, 0};
    for (;;) {
        L_SEMA_WaitMultiple(kWaitList);
        while (MSGHEADER* m = L_MBOX_Receive(M_NETPING)) {
            auto* g = reinterpret_cast<GENERIC_MESSAGE*>(m);
            if (g->Cmd == CMD_ID_SUDP_IN_RECEIVE)
                net_ping_receive_one(reinterpret_cast<MSG_SUDP_IN_RECEIVE*>(m));
            H_MEMORY_vDumpMail(m);
        }
    }
}

U32 T_NET_PING_RECEIVE_u32LastUpdateTick(U8 u8Source) {
    return u8Source < SONAR_SOURCE_COUNT ? s_u32LastUpdateTick[u8Source] : 0;
}

BOOLEAN T_NET_PING_RECEIVE_vUnregisterForNetworkData(U32 u32ServerIp, U32 u32ServerPort,
                                                     U32 u32UserData) {
    const int source = source_of_key(u32UserData);
    if (u32ServerIp == 0 || source < 0) return FALSE;
    const U16 s = static_cast<U16>(source);
    GMSG_ADDRESS to;
    GMSG_vMakeSocketAddress(&to, u32ServerIp, u32ServerPort);
    BOOLEAN sent = FALSE;
    send_request(to, 0, s, &sent);
    if (!sent) {
        log_me("T_NET_PING_RECEIVE_vUnregisterForNetworkData: the request to leave source %u "
               "was not sent\n",
               static_cast<unsigned>(s));
        return FALSE;
    }
    L_MUTEX_LockWait(RES_SONAR_SHARE);
    GMSG_ADDRESS stored = {};
    U_PING_vGetServerAddress(&stored, s);
    if (stored.uAddr.Socket.u32Address == u32ServerIp) {
        U_ALARM_bRemovePeer(&stored);
        U_SERVER_MONITOR_vSetActive(net_ping_monitor(s), FALSE);
        U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_DISCONNECTED, s);
        stored.uAddr.Socket.u32Address = 0;
        stored.uAddr.Socket.u32Port = 0;
        U_PING_vSetServerAddress(stored, s);
    }
    L_MUTEX_Unlock(RES_SONAR_SHARE);
    return TRUE;
}

BOOLEAN T_NET_PING_RECEIVE_bHandleServerConnection(const NETWORK_REGISTER_4DATA_MESSAGE* msg) {
    const int source = source_of_key(msg->userData);
    if (msg->bRegister) {
        if (source < 0) {
            log_me("T_NET_PING_RECEIVE_bHandleServerConnection: registration failed (user data "
                   "%08X names no sonar source)\n",
                   static_cast<unsigned>(msg->userData));
            return FALSE;
        }
        const U16 s = static_cast<U16>(source);
        GMSG_ADDRESS old = {};
        L_MUTEX_LockWait(RES_SONAR_SHARE);
        U_PING_vGetServerAddress(&old, s);
        L_MUTEX_Unlock(RES_SONAR_SHARE);
        if (old.uAddr.Socket.u32Address != 0)
            T_NET_PING_RECEIVE_vUnregisterForNetworkData(old.uAddr.Socket.u32Address,
                                                         old.uAddr.Socket.u32Port, msg->userData);
        GMSG_ADDRESS server;
        GMSG_vMakeSocketAddress(&server, msg->ip, msg->port);
        BOOLEAN sent = FALSE;
        send_request(server, 1, s, &sent);
        if (!sent) {
            net_ping_mail_lost(s, server, CONNECTION_LOST_REG_FAILED);
            log_me("T_NET_PING_RECEIVE_bHandleServerConnection: registration with the server "
                   "of source %u failed\n",
                   static_cast<unsigned>(s));
            return FALSE;
        }
        L_MUTEX_LockWait(RES_SONAR_SHARE);
        U_PING_vSetServerAddress(server, s);
        U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_REGISTER, s);
        if (s != SONAR_SOURCE_360) remember_stream(s, msg->ip);
        L_MUTEX_Unlock(RES_SONAR_SHARE);
        mail_success(s, server);
    } else if (!T_NET_PING_RECEIVE_vUnregisterForNetworkData(msg->ip, msg->port, msg->userData)) {
        return FALSE;
    }
    L_MUTEX_LockWait(RES_SONAR_SHARE);
    write_sonar_view_enable();
    L_MUTEX_Unlock(RES_SONAR_SHARE);
    if (source >= 0 && source < static_cast<int>(SONAR_SOURCE_360)) {
        // The unit chosen for the source; the side-looking key is taken as
        // it reads.
        U32 mac = kMissingMac;
        BOOLEAN valid = FALSE;
        const BOOLEAN read = H_DATABASE_bFetchU32(kSourceKeys[source], &mac, &valid, nullptr);
        if (source != SONAR_SOURCE_FV && (!read || !valid)) mac = kMissingMac;
        T_NET_PING_RECEIVE_vUpdateSonarSource(mac, static_cast<U16>(source));
    }
    return TRUE;
}

void T_NET_PING_RECEIVE_vUpdateSonarSource(U32 u32ServerMac, U16 source) {
    if (source >= SONAR_SOURCE_COUNT) return;
    bool macValid = false;
    const U32 own = db_stored_u32(kSMAC, 0, &macValid) & 0xFFFFFF;
    if (!macValid) return;
    const bool mine = (u32ServerMac & 0xFFFFFF) == own;
    const bool detected = ping_transducer_detected() && ping_detected_itxd() != 0;
    const auto transducer = [&]() {
        return source == SONAR_SOURCE_360 ? kSource360Transducer
                                          : (detected ? db_stored_u32(kSSTS, 0) : 0);
    };
    switch (U_PING_eGetNetworkClientState(source)) {
    case NETWORK_CLIENT_STATE_INIT:
        // A source not yet set up starts local whatever the MAC: the
        // switch to another unit's sonar follows as its own step.
        T_N_PING_vUpdateLocalDatabaseItems(source);
        if (mine && detected) net_ping_write_transducer(source, transducer());
        U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_LOCAL, source);
        break;
    case NETWORK_CLIENT_STATE_LOCAL:
        if (u32ServerMac == kMissingMac || !detected) {
            U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_DISCONNECTED, source);
        } else if (mine) {
            net_ping_mask_bit(kELPM, &g_ping.u32LocalPingMask, source, true);
        } else {
            U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_DISCONNECTED, source);
            net_ping_mask_bit(kELPM, &g_ping.u32LocalPingMask, source, false);
        }
        net_ping_mask_bit(kENPM, &g_ping.u32NetworkPingMask, source, false);
        break;
    case NETWORK_CLIENT_STATE_CONNECTED:
    case NETWORK_CLIENT_STATE_DISCONNECTED:
        if (mine) {
            const U32 offered = detected ? db_stored_u32(kSSES, 0) : 0;
            net_ping_write_transducer(source, transducer());
            net_ping_mask_bit(kELPM, &g_ping.u32LocalPingMask, source, (offered >> source) & 1);
            net_ping_mask_bit(kENPM, &g_ping.u32NetworkPingMask, source, false);
            T_N_PING_vUpdateLocalDatabaseItems(source);
            U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_LOCAL, source);
        }
        break;
    default:
        break;
    }
}
