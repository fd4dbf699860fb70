// Where each sonar source comes from (this unit's transducer or another
// unit), the hand-over of finished pings to the processing task, and the
// client lists of the sharing server (whose network side is
// t_n_ping_server.cpp).
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_utils.h"
#include "sonar/client/s_transducer.h"
#include "sonar/tasks/t_n_ping_internal.h"
#include "sonar/tasks/t_n_process.h"
#include "sonar/tasks/t_net_ping_receive.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr FOURCHARID kELPM = FCID("ELPM"), kENPM = FCID("ENPM"), kSMAC = FCID("SMAC"),
                     kSSTS = FCID("SSTS"), kSSES = FCID("SSES"), kITXD = FCID("ITXD"),
                     kSSEN = FCID("SSEN"), kSFEF = FCID("SFEF"), kISEN = FCID("ISEN");
constexpr FOURCHARID kYST[4] = {FCID("YST1"), FCID("YST2"), FCID("YST3"), FCID("YST4")};

void set_mask_bit(FOURCHARID key, U32* copy, U16 source, bool on) {
    U32 mask = db_stored_u32(key, 0);
    const U32 bit = 1u << source;
    const U32 next = on ? (mask | bit) : (mask & ~bit);
    if (next != mask) H_DATABASE_bUpdateValueU32(key, next, P_NORMAL);
    if (copy) *copy = next;
}

} // namespace

U32 ping_detected_itxd(void) {
    bool valid = false;
    const U32 v = db_stored_u32(kITXD, 0, &valid);
    return (!valid || v == 0xFFFFFFFFu) ? 0 : v;
}

sonarRegisteredClientNode* sonarSourcesArray[SONAR_SOURCE_COUNT] = {};

BOOLEAN ping_post_to_processing(PING_DESCRIPTOR* d) {
    auto* m = static_cast<PING_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(PING_MESSAGE)));
    m->Header.Cmd = CMD_ID_SONAR_PROCESS_PING;
    m->pReturnDescriptor = d;
    if (L_MBOX_Send(M_PROCESS, &m->Header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0) {
        H_MEMORY_vFree(m);
        ping_put_back(d);
        return FALSE;
    }
    return TRUE;
}

NET_SOURCE_TYPE T_N_PING_eGetNetSourceType(BEAM Beam) {
    if (Beam == 2 || Beam == 3) {
        if (Beam == 2 && db_stored_u32(kSSTS, 0) == TRANSDUCER_DOWN_IMAGING_200_455)
            return SONAR_SOURCE_2D;
        return SONAR_SOURCE_KV;
    }
    return SONAR_SOURCE_2D;
}

void X_pingDataDirector(NET_SOURCE_TYPE eNetSourceType, BOOLEAN isRecordPlayback,
                        networkSonarProcessType processType, int blankPing, PING_DESCRIPTOR* d1,
                        PING_DESCRIPTOR* d2, PING_DESCRIPTOR* d3) {
    (void)blankPing;
    if (!d1) return;
    PING_DESCRIPTOR* all[3] = {d1, d2, d3};
    const int count = processType == NETWORK_SONAR_PROCESS_3D ? 3 : 1;
    if (d1->Beam == BEAM_SHORT_TRANSMIT) d1->u32TransmitFrequencyHertz = 200000;
    if (!isRecordPlayback) {
        d1->bIsLocal = FALSE;
        if (g_ping.bZeroAllPingDataBeforeSending)
            for (int i = 0; i < count; ++i)
                if (all[i] && all[i]->pu8RawSonarData)
                    memset(all[i]->pu8RawSonarData, 0,
                           std::min(all[i]->u32NumberOfSamples, PING_MAX_SAMPLES));
        ping_net_share(eNetSourceType, processType, d1);
    }
    const SYSTEM_STATE state = U_PING_eGetSystemState();
    const bool playback = state == STATE_PLAYBACK;
    if ((playback && !isRecordPlayback) ||
        (!playback && U_PING_eGetNetworkClientState(static_cast<U16>(eNetSourceType)) ==
                          NETWORK_CLIENT_STATE_CONNECTED)) {
        for (int i = 0; i < count; ++i)
            if (all[i]) ping_put_back(all[i]);
        return;
    }
    switch (processType) {
    case NETWORK_SONAR_PROCESS: {
        const bool demo = state == STATE_SIMULATION || state == STATE_POINT_OF_SALE;
        if (!demo && !playback && (d1->Beam == 2 || d1->Beam == 3) &&
            (g_ping.u32NetworkPingMask & 4)) {
            ping_put_back(d1);
            return;
        }
        if ((d1->Beam == 0 || d1->Beam == 1) && !playback && (g_ping.u32NetworkPingMask & 1)) {
            ping_put_back(d1);
            return;
        }
        d1->bIsLocal = TRUE;
        ping_post_to_processing(d1);
        break;
    }
    case NETWORK_SONAR_PROCESS_BLANK: {
        d1->bIsLocal = TRUE;
        const BEAM beam = d1->Beam;
        ping_put_back(d1);
        auto* m =
            static_cast<MSG_BLANK_SCROLL_PING*>(H_MEMORY_pvMalloc(sizeof(MSG_BLANK_SCROLL_PING)));
        m->header.Cmd = CMD_ID_BLANK_SCROLL_PING;
        m->Beam = beam;
        m->u32TransmitFrequencyHertz = 0;
        if (L_MBOX_Send(M_PROCESS, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0)
            H_MEMORY_vFree(m);
        break;
    }
    case NETWORK_SONAR_PROCESS_3D:
        // No 3D processing task takes them in this unit.
        for (int i = 0; i < count; ++i)
            if (all[i]) ping_put_back(all[i]);
        break;
    }
}

void T_N_PING_vUpdateSonarSource(U32 u32ServerMac, U16 source) {
    if (source >= SONAR_SOURCE_COUNT) return;
    g_ping.au32SonarSourceMAC[source] = u32ServerMac & 0xFFFFFF;
    bool macValid = false;
    const U32 own = db_stored_u32(kSMAC, 0, &macValid) & 0xFFFFFF;
    if (!macValid) return;
    const bool mine = (u32ServerMac & 0xFFFFFF) == own;
    const bool detected = ping_transducer_detected() && ping_detected_itxd() != 0;
    switch (U_PING_eGetNetworkClientState(source)) {
    case NETWORK_CLIENT_STATE_INIT:
        T_N_PING_vUpdateLocalDatabaseItems(source);
        if (mine && detected) {
            const U32 t = db_stored_u32(kSSTS, 0);
            if (source < 3) H_DATABASE_bUpdateValueU32(kYST[source], t, P_NORMAL);
            U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_LOCAL, source);
        } else {
            U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_DISCONNECTED, source);
        }
        break;
    case NETWORK_CLIENT_STATE_LOCAL:
        if (u32ServerMac != 0xFFFFFFFFu && detected) {
            if (mine) {
                set_mask_bit(kELPM, &g_ping.u32LocalPingMask, source, true);
            } else {
                U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_DISCONNECTED, source);
                set_mask_bit(kELPM, &g_ping.u32LocalPingMask, source, false);
            }
        }
        set_mask_bit(kENPM, &g_ping.u32NetworkPingMask, source, false);
        break;
    case NETWORK_CLIENT_STATE_CONNECTED:
    case NETWORK_CLIENT_STATE_DISCONNECTED:
        if (mine) {
            const U32 t = detected ? db_stored_u32(kSSTS, 0) : 0;
            const U32 offered = detected ? db_stored_u32(kSSES, 0) : 0;
            H_DATABASE_bUpdateValueU32(kYST[source], source == 3 ? 16 : t, P_NORMAL);
            set_mask_bit(kELPM, &g_ping.u32LocalPingMask, source, (offered >> source) & 1);
            set_mask_bit(kENPM, &g_ping.u32NetworkPingMask, source, false);
            T_N_PING_vUpdateLocalDatabaseItems(source);
            U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_LOCAL, source);
        }
        break;
    default:
        break;
    }
}

BOOLEAN T_N_PING_vSwitchToLocalSonar(U16 source) {
    if (source >= SONAR_SOURCE_COUNT) return FALSE;
    bool macValid = false;
    const U32 mac = db_stored_u32(kSMAC, 0, &macValid);
    const U32 t = db_stored_u32(kSSTS, 0);
    if (!((S_TRANSDUCER_u32GetSonarSources(static_cast<U8>(t)) >> source) & 1)) return FALSE;
    set_mask_bit(kENPM, &g_ping.u32NetworkPingMask, source, false);
    set_mask_bit(kELPM, &g_ping.u32LocalPingMask, source, true);
    if (macValid) {
        T_N_PING_vUpdateSonarSource(mac, source);
        T_NET_PING_RECEIVE_vUpdateSonarSource(mac, source);
    }
    U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_LOCAL, source);
    H_DATABASE_bUpdateValueU32(kYST[source], source == 3 ? 16 : t, P_NORMAL);
    return TRUE;
}

void T_N_PING_vSetPingBitMask(U32 u32Ping2D, U32 u32PingKV, U32 u32PingFV, U32 u32Ping360) {
    U32 mask = g_ping.u32LocalPingMask;
    const U32 flags[4] = {u32Ping2D, u32PingKV, u32PingFV, u32Ping360};
    for (U16 s = 0; s < 4; ++s)
        mask = flags[s] ? (mask | (1u << s)) : (mask & ~(1u << s));
    H_DATABASE_bUpdateValueU32(kELPM, mask, P_NORMAL);
}

void T_N_PING_vSetSonarViewEnable(void) {
    bool foundValid = false;
    const bool found = db_stored_u32(kSFEF, 0, &foundValid) && foundValid;
    const bool detected = ping_detected_itxd() != 0;
    g_ping.bSonarEnabled = db_stored_u32(kSSEN, TRUE) ? TRUE : FALSE;
    const auto state = [](U16 s) { return U_PING_eGetNetworkClientState(s); };
    BOOLEAN on;
    if (U_PING_bGetPlayback())
        on = TRUE;
    else if (found && (state(0) == NETWORK_CLIENT_STATE_CONNECTED ||
                       state(1) == NETWORK_CLIENT_STATE_CONNECTED))
        on = TRUE;
    else if (!detected || !g_ping.bSonarEnabled)
        on = FALSE;
    else
        on = state(0) == NETWORK_CLIENT_STATE_LOCAL || state(1) == NETWORK_CLIENT_STATE_LOCAL;
    H_DATABASE_bUpdateValueBoolean(kISEN, on, P_NORMAL);
}

U32 T_N_PING_u32GetSourcesSelectedByLocal(void) {
    return g_ping.u32NetworkPingMask | g_ping.u32LocalPingMask;
}

void T_N_PING_vSetClientLost(BOOLEAN bLost) {
    g_ping.bLostClient = bLost;
}

BOOLEAN T_N_PING_bCheckActiveClientList(U16 u16Source) {
    return u16Source < SONAR_SOURCE_COUNT && sonarSourcesArray[u16Source] != nullptr;
}

BOOLEAN T_N_PING_bActiveClients(void) {
    for (U16 s = 0; s < SONAR_SOURCE_COUNT; ++s)
        if (sonarSourcesArray[s]) return TRUE;
    return FALSE;
}

void T_N_PING_vReset2DAdvClients(void) {
    sonarSourcesArray[1] = nullptr;
    sonarSourcesArray[2] = nullptr;
}
