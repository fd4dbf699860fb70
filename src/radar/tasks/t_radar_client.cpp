// The radar client task: on a unit that is not the radar master it finds the
// master, joins its radar group and registers with it, mirrors the radar
// settings the master pushes, forwards the local user's changes, and hands
// the relayed image packets to the image task. On the master it stays idle.
#include "radar/tasks/t_radar_client.h"

#include "core/runtime/gmsg.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/log_limit.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/sudp.h"
#include "core/runtime/system_state.h"
#include "core/runtime/net_address.h"
#include "ethernet/task/t_slp_client.h"
#include "radar/tasks/t_radar.h"
#include "radar/tasks/t_radar_client_internal.h"
#include "radar/tasks/t_radar_data.h"
#include "radar/proto/radar_sensor_msg.h"
#include "radar/tasks/t_radar_server.h"
#include "radar/proto/u_radar.h"
#include "radar/share/u_radar_share.h"
#include "ui/client/u_view.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr U32 kNetworkMs = 10000;
constexpr U32 kRejoinMs = 30000;
constexpr U32 kMasterRunning = 3; // the master's announced state: normal run
constexpr U32 kAnyMac = 0xFFFFFFFFu;
constexpr F32 kSectorsPerDegree = 2.8444445f; // 1024 / 360

const GMSG_MAP_INFO s_RADAR_CLIENT_MsgMapInfo[] = {
    {GMSG_ID_RADAR_SETTING_CHANGE, T_RADAR_CLIENT_bHandleSettingChange, &DT_RADAR_SETTING_CHANGE,
     nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

RadarShareSendFn s_pfSend = nullptr;
LOG_LIMIT s_dropLog = {"radar client", 0, 0, 0};
// Settings from the master that no picture could use.
LOG_LIMIT s_settingLog = {"radar client settings", 0, 0, 0};

BOOLEAN s_bRunSystemFlag = FALSE;
U32 s_u32SystemState = 0;
BOOLEAN bTaskRunning = FALSE;
BOOLEAN bRegistered = FALSE;
BOOLEAN bMailboxRegistered = FALSE;
BOOLEAN s_bRadarSync = FALSE;
U32 s_u32RadarServerIp = 0;
GMSG_ADDRESS s_RadarServerAddress = {};
char s_sMulticastIpAddress[24] = "";
U32 s_u32RadarMasterState = 0;
BOOLEAN s_bRadarRestartTransmissionMessage = FALSE;
U32 s_u32RadarTransmissionReceived = 0;
U32 s_eCurrentView = 0;
U32 s_eRadarState = RADAR_STATE_NOT_PRESENT;
BOOLEAN s_bTransmissionOn = FALSE;
BOOLEAN s_bTimedTransmissionOn = FALSE;
TIMER_INFO* s_pTimedTransmissionTimer = nullptr;
TIMER_INFO* s_pClientNetworkTimer = nullptr;
BOOLEAN s_bSectorTransmissionStartSet = FALSE;
BOOLEAN s_bSectorTransmissionEndSet = FALSE;
S32 s_s32LastSweep = -1;

// The mirrors of the master's values.
U32 s_u32TimedTransmissionOn = 30;
U32 s_u32TimedTransmissionPause = 30;
U32 s_u32TriggerDelay = 0;
U32 s_u32MainBangSuppression = 0;
U32 s_u32HeadingLineAdjustment = 0;
U32 s_u32AutoTune = 0;
U32 s_u32ManualTune = 0;
U32 s_u32CoarseTune = 0;
U32 s_u32FineTune = 0;
U32 s_u32SectorTransmissionOffStart = 0;
U32 s_u32SectorTransmissionOffEnd = 0;
F32 s_fParkDegree = 0.0f;
U32 s_u32ParkPosition = 0;
U32 s_u32IR = 0;
U32 s_u32STC = 0;
U32 s_u32FTC = 0;
U32 s_u32Gain = 50;
F32 s_fRangeInNM = 0.125f;
U32 s_u32RangeIdx = 0;
U32 s_u32ModelCode = 0;
U32 s_u32MaxOperationRange = 0;
RADAR_DEFAULT_TABLE s_GainTable = {};
RADAR_DEFAULT_TABLE s_STCTable = {};

// The mirror of each plain U32 key, shared by the forwarding and the echo.
struct Mirror {
    FOURCHARID id;
    U32* value;
};
const Mirror kMirrors[] = {
    {FCID("SRHA"), &s_u32HeadingLineAdjustment},
    {FCID("SRTD"), &s_u32TriggerDelay},
    {FCID("SRMB"), &s_u32MainBangSuppression},
    {FCID("SRFC"), &s_u32FTC},
    {FCID("CRSC"), &s_u32STC},
    {FCID("SRRI"), &s_u32RangeIdx},
    {FCID("CRGN"), &s_u32Gain},
    {FCID("SRTP"), &s_u32TimedTransmissionPause},
    {FCID("SRTR"), &s_u32TimedTransmissionOn},
    {FCID("SRCT"), &s_u32CoarseTune},
    {FCID("SRFT"), &s_u32FineTune},
    {FCID("SRIR"), &s_u32IR},
    {FCID("CRAT"), &s_u32AutoTune},
    {FCID("CRMT"), &s_u32ManualTune},
    {FCID("SRSB"), &s_u32SectorTransmissionOffStart},
    {FCID("SRSE"), &s_u32SectorTransmissionOffEnd},
    {FCID("SRMC"), &s_u32ModelCode},
};

U32* mirror_of(FOURCHARID id) {
    for (const Mirror& m : kMirrors)
        if (m.id == id) return m.value;
    return nullptr;
}

BOOLEAN send(const GMSG_ADDRESS* to, GMSG_ID_TYPE id, const G_DATA_TYPE* type, void* data) {
    return (s_pfSend != nullptr ? s_pfSend : radar_share_send_gmsg)(M_RADAR_CLIENT, to, id, type,
                                                                    data, nullptr);
}

U32 now_ms() {
    // Never 0: 0 means "no packet yet".
    const U32 t = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    return t != 0 ? t : 1;
}

U32 own_mac() {
    return db_valid_u32(FCID("SMAC"), 0);
}

// The table and entry of SG00-SG16 or SS00-SS16, or nullptr.
U32* table_entry(FOURCHARID id) {
    const char c[4] = {static_cast<char>(id & 0xFF), static_cast<char>((id >> 8) & 0xFF),
                       static_cast<char>((id >> 16) & 0xFF), static_cast<char>(id >> 24)};
    if (c[0] != 'S' || (c[1] != 'G' && c[1] != 'S') || c[2] < '0' || c[2] > '9' || c[3] < '0' ||
        c[3] > '9')
        return nullptr;
    const U32 idx = static_cast<U32>((c[2] - '0') * 10 + (c[3] - '0'));
    if (idx >= RADAR_RANGE_COUNT) return nullptr;
    return &(c[1] == 'G' ? s_GainTable : s_STCTable).Data[idx];
}

bool radar_view_shown() {
    return s_eCurrentView == RADAR_VIEW_PRIORITY ||
           s_eCurrentView == RADAR_PLUS_CHART_VIEW_PRIORITY;
}

void fatal(const char* text) {
    ERROR_error(__FILE__, __LINE__, text);
    U_RESET_vReset(FALSE, FALSE);
}

void start_phase_timer(U32 ms, const char* outOfTimers) {
    if (s_pTimedTransmissionTimer == nullptr) s_pTimedTransmissionTimer = L_TIMER_Allocate();
    if (s_pTimedTransmissionTimer == nullptr) fatal(outOfTimers);
    L_TIMER_Start(s_pTimedTransmissionTimer, static_cast<S32>(ms), 0, SEMA_TIMER_RADAR_CLIENT_XMIT);
}

void release_timer(TIMER_INFO** t) {
    if (*t == nullptr) return;
    L_TIMER_Stop(*t);
    L_TIMER_Release(*t);
    *t = nullptr;
}

// Whether the request went out.
bool send_request(U32 flag) {
    radarRequestDataType r = {flag, own_mac()};
    GMSG_ADDRESS to;
    GMSG_vMakeSocketAddress(&to, s_u32RadarServerIp, RADAR_MASTER_PORT);
    const BOOLEAN ok = send(&to, GMSG_ID_RADAR_REQUEST_DATA, &DT_RADAR_REQUEST_DATA, &r);
    if (flag == 0)
        log_me("T_RADAR_CLIENT_vUnregisterForNetworkData: U_GMSG_bSendMsgNoReply %s",
               ok ? "OK!" : "failed!");
    else if (ok)
        GMSG_vMakeSocketAddress(&s_RadarServerAddress, s_u32RadarServerIp, RADAR_MASTER_PORT);
    if (flag != 0)
        log_me("T_RADAR_CLIENT_bRegisterForNetworkData dest address 0x%x:%d", s_u32RadarServerIp,
               RADAR_MASTER_PORT);
    if (flag != 0 && ok) log_me("T_RADAR_CLIENT_bRegisterForNetworkData register with master");
    return ok != FALSE;
}

void signal_restart_message() {
    if (!s_bRadarRestartTransmissionMessage) return;
    L_SEMA_Signal(SEMA_RADAR_RESTART_TRANSMIT);
    s_bRadarRestartTransmissionMessage = FALSE;
}

// "a.b.c.d" into a U32 with the first number in the lowest byte.
U32 parse_ip(const char* text) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (std::sscanf(text, "%u.%u.%u.%u", &a, &b, &c, &d) != 4) return 0;
    return (a & 0xFF) | (b & 0xFF) << 8 | (c & 0xFF) << 16 | (d & 0xFF) << 24;
}

void not_joined() {
    std::memset(&s_RadarServerAddress, 0, sizeof s_RadarServerAddress);
    if (!T_ETHERNET_bIsAddressReady()) {
        if (s_u32SystemState == STATE_NORMAL_RUN && s_bTransmissionOn) {
            T_RADAR_vToggleStopTransmission();
            T_RADAR_CLIENT_vSetRadarState(RADAR_STATE_NOT_PRESENT);
        }
        return;
    }
    if (T_SLP_CLIENT_bIsRadarMaster(&s_u32RadarServerIp)) {
        signal_restart_message();
        return;
    }
    char server[24] = "";
    if (!T_SLP_CLIENT_bFindRadarMasterService(server, s_sMulticastIpAddress,
                                              &s_u32RadarMasterState))
        return;
    char own[24] = "";
    T_ETHERNET_vGetIPAddress(own);
    if (std::strcmp(own, server) == 0) return; // the announcement is this unit's own
    signal_restart_message();
    if (!bMailboxRegistered) {
        if (U_GMSG_bRegisterMailboxAll(M_RADAR_CLIENT, RES_RADAR_CLIENT, SEMA_GMSG_RADAR_CLIENT,
                                       s_RADAR_CLIENT_MsgMapInfo, RADAR_CLIENT_PORT, FALSE)) {
            log_me("T_RADAR_CLIENT_vSetupNetworkInterface network interface setup");
            bMailboxRegistered = TRUE;
        } else {
            log_me("T_RADAR_CLIENT_vSetupNetworkInterface ethernet ready, network interfce not set "
                   "up");
        }
    }
    s_u32RadarServerIp = parse_ip(server);
    log_me("T_RADAR_CLIENT_vSetupNetworkInterface found radar service serverip %s", server);
    if (T_SLP_CLIENT_bRegisterForRadarMulticast(s_sMulticastIpAddress, RADAR_MULTICAST_PORT,
                                                TRUE)) {
        bRegistered = TRUE;
        log_me("T_RADAR_CLIENT_vSetupNetworkInterface added multicast from radar master");
    }
}

void master_lost() {
    log_me("T_RADAR_CLIENT_vSetupNetworkInterface  unregistering multicast from %s",
           s_sMulticastIpAddress);
    if (s_u32RadarServerIp != 0) send_request(0);
    U_GMSG_bUnregisterMailbox(M_RADAR_CLIENT);
    T_SLP_CLIENT_bRegisterForRadarMulticast(s_sMulticastIpAddress, RADAR_MULTICAST_PORT, FALSE);
    s_bRadarSync = FALSE;
    bRegistered = FALSE;
    bMailboxRegistered = FALSE;
    s_u32RadarServerIp = 0;
    std::memset(&s_RadarServerAddress, 0, sizeof s_RadarServerAddress);
    s_bRadarRestartTransmissionMessage = TRUE;
}

void registered() {
    U32 ip = 0;
    char server[24] = "", group[24] = "";
    U32 state = 0;
    const bool master = T_SLP_CLIENT_bIsRadarMaster(&ip);
    if (!master) T_SLP_CLIENT_bFindRadarMasterService(server, group, &state);
    if (master || std::strcmp(group, s_sMulticastIpAddress) != 0) {
        master_lost();
        return;
    }
    if (s_bTransmissionOn && s_u32RadarTransmissionReceived != 0 &&
        now_ms() - s_u32RadarTransmissionReceived > kRejoinMs && radar_view_shown()) {
        T_SLP_CLIENT_bRegisterForRadarMulticast(s_sMulticastIpAddress, RADAR_MULTICAST_PORT, FALSE);
        T_SLP_CLIENT_bRegisterForRadarMulticast(s_sMulticastIpAddress, RADAR_MULTICAST_PORT, TRUE);
        s_u32RadarTransmissionReceived = now_ms();
    }
}

void forward(FOURCHARID id, U32 value, BOOLEAN bValid) {
    // Before the registration there is no master to send to.
    if (s_RadarServerAddress.uAddr.Socket.u32Address == 0) return;
    RADAR_SETTING_CHANGE c = {CMD_ID_RADAR_SETTING_CHANGE, id, value, bValid};
    if (!send(&s_RadarServerAddress, GMSG_ID_RADAR_SETTING_CHANGE, &DT_RADAR_SETTING_CHANGE, &c))
        return;
    const char k[4] = {static_cast<char>(id & 0xFF), static_cast<char>((id >> 8) & 0xFF),
                       static_cast<char>((id >> 16) & 0xFF), static_cast<char>(id >> 24)};
    if (radar_share_is_float(id)) {
        DB_DATA_TYPE v;
        v.u32Val = value;
        log_me("T_RADAR_CLIENT_vSendSettingToRadarServer %c%c%c%c %f", k[0], k[1], k[2], k[3],
               static_cast<double>(v.fVal));
    } else {
        log_me("T_RADAR_CLIENT_vSendSettingToRadarServer %c%c%c%c %d", k[0], k[1], k[2], k[3],
               static_cast<int>(value));
    }
}

void write_u32(FOURCHARID id, U32 v) {
    H_DATABASE_bUpdateValueU32(id, v, P_NORMAL);
}

void sector_half(bool start, U32 v) {
    (start ? s_u32SectorTransmissionOffStart : s_u32SectorTransmissionOffEnd) = v;
    write_u32(start ? FCID("SRSB") : FCID("SRSE"), v);
    (start ? s_bSectorTransmissionStartSet : s_bSectorTransmissionEndSet) = TRUE;
    if (s_bSectorTransmissionStartSet && s_bSectorTransmissionEndSet) {
        s_bSectorTransmissionStartSet = FALSE;
        s_bSectorTransmissionEndSet = FALSE;
        T_RADAR_CLIENT_vSendSectorBlankToRadarData(s_u32SectorTransmissionOffStart,
                                                   s_u32SectorTransmissionOffEnd);
    }
}

void transmission_from_master(U32 v) {
    log_me("T_RADAR_CLIENT_bHandleSettingChange Transmisison on/off %d", static_cast<int>(v));
    if (v == 1) {
        s_bTransmissionOn = TRUE;
        log_me("T_RADAR_CLIENT_bHandleSettingChange starting transmission");
        T_RADAR_vToggleStartTransmission();
        if (s_u32RadarMasterState != kMasterRunning && s_u32SystemState == STATE_NORMAL_RUN)
            T_RADAR_vLoadSimMessageLayer(TRUE);
        s_u32RadarTransmissionReceived = now_ms();
    } else {
        log_me("T_RADAR_CLIENT_bHandleSettingChange ending transmission");
        s_u32RadarTransmissionReceived = 0;
        s_bTimedTransmissionOn = FALSE;
        s_bTransmissionOn = FALSE;
        T_RADAR_vToggleStopTransmission();
        T_RADAR_vLoadStandbyMessageLayer(FALSE);
        T_RADAR_vLoadSimMessageLayer(FALSE);
    }
    H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), s_bTransmissionOn, P_NORMAL);
}

void timed_from_master(U32 v) {
    log_me("T_RADAR_CLIENT_bHandleSettingChange CRXT %d", static_cast<int>(v));
    if (v == 1) {
        s_bTransmissionOn = TRUE;
        s_bTimedTransmissionOn = TRUE;
        log_me("T_RADAR_CLIENT_vOnStartTimedTransmission");
        if (s_u32TimedTransmissionPause != 0)
            start_phase_timer(s_u32TimedTransmissionOn * 1000,
                              s_pTimedTransmissionTimer == nullptr
                                  ? "T_RADAR_CLIENT_vStart Timed Transmission Timer- Out of timers"
                                  : "T_RADAR_CLIENT Timed Transmission - Out of timers");
        T_RADAR_vToggleStartTransmission();
    } else {
        s_bTimedTransmissionOn = FALSE;
        release_timer(&s_pTimedTransmissionTimer);
    }
    H_DATABASE_bUpdateValueBoolean(FCID("CRXT"), s_bTimedTransmissionOn, P_NORMAL);
}

void handle_new_data(const MESSAGE_NEW_DATA* m) {
    const FOURCHARID id = m->FourCharId;
    const U32 v = m->dbValue.u32Val;
    if (id == FCID("CVEW")) {
        s_eCurrentView = v;
    } else if (radar_share_is_flag(id)) {
        L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
        const BOOLEAN mirror = id == FCID("CRXM") ? s_bTransmissionOn : s_bTimedTransmissionOn;
        if ((v != 0) != (mirror != 0)) forward(id, v != 0 ? 1 : 0, m->bValid);
    } else if (radar_share_is_float(id)) {
        const F32 mirror = id == FCID("CRRG") ? s_fRangeInNM : s_fParkDegree;
        if (m->dbValue.fVal != mirror) forward(id, v, m->bValid);
    } else if (radar_share_client_key(id)) {
        const U32* mirror = mirror_of(id);
        if (mirror != nullptr && *mirror != v) forward(id, v, m->bValid);
    }
}

void handle_image(const U8* p, const RADAR_SHARE_MSG& m, U32 n) {
    s_u32RadarTransmissionReceived = now_ms();
    if (!radar_view_shown() || m.eImage == RadarShareImage::Short) return;
    const RADAR_IMAGE_HEADER& h = m.image;
    if (m.eImage == RadarShareImage::OutsideRotation ||
        static_cast<S32>(h.u16Position) == s_s32LastSweep)
        return;
    // The length comes from the packet's own header: it must fit both the
    // datagram and the mail.
    if (m.eImage == RadarShareImage::TooLong) {
        log_limited(&s_dropLog, "T_RADAR_CLIENT: an image packet of %u bytes claims %u, dropped", n,
                    h.u32Length);
        return;
    }
    s_s32LastSweep = static_cast<S32>(h.u16Position);
    radar_send_image(p, 4096 / h.u16SweepsPerRotation, h.u16Position, h.u32Length,
                     h.u16SweepsPerRotation, h.u8Sweeps, s_u32RangeIdx, s_u32Gain);
}

void handle_datagram(const U8* p, U32 n) {
    if (p == nullptr || n == 0) return;
    RADAR_SHARE_MSG m;
    radar_share_msg_parse(p, n, &m);
    switch (m.eKind) {
    case RadarShareKind::KeepAlive:
    case RadarShareKind::Ignored:
        break;
    case RadarShareKind::Image:
        handle_image(p, m, n);
        break;
    case RadarShareKind::SectorBlank: {
        const U32 start = radar_sector_spoke(m.u16SectorStart, s_u32HeadingLineAdjustment);
        const U32 end = radar_sector_spoke(m.u16SectorEnd, s_u32HeadingLineAdjustment);
        log_me("T_RADAR_CLIENT_vParseSectorBlank start %d  end %d offset %d",
               static_cast<int>(start), static_cast<int>(end),
               static_cast<int>(s_u32HeadingLineAdjustment));
        T_RADAR_CLIENT_vSendSectorBlankToRadarData(start, end);
        break;
    }
    case RadarShareKind::Unknown:
        log_limited(&s_dropLog, "T_RADAR_CLIENT_bHandleReceiveSUDP message type not handled 0x%02x",
                    m.u8Lead);
        break;
    }
}

void run_system() {
    s_bRunSystemFlag = TRUE;
    s_u32SystemState = db_valid_u32(FCID("CCST"), s_u32SystemState);
    if (s_u32SystemState != STATE_NORMAL_RUN && s_u32SystemState != STATE_SIMULATION &&
        s_u32SystemState != STATE_POINT_OF_SALE)
        return;
    T_RADAR_CLIENT_vSetupNetworkInterface();
    if (s_pClientNetworkTimer != nullptr) return;
    s_pClientNetworkTimer = L_TIMER_Allocate();
    if (s_pClientNetworkTimer == nullptr)
        fatal("T_RADAR_CLIENT_vStart Timer Client Network Timer- Out of timers");
    L_TIMER_Start(s_pClientNetworkTimer, kNetworkMs, kNetworkMs, SEMA_TIMER_RADAR_CLIENT_HEARTBEAT);
}

void shutdown() {
    if (s_u32RadarServerIp != 0) send_request(0);
    T_SLP_CLIENT_bRegisterForRadarMulticast(s_sMulticastIpAddress, RADAR_MULTICAST_PORT, FALSE);
    release_timer(&s_pTimedTransmissionTimer);
    release_timer(&s_pClientNetworkTimer);
}

void handle_mail(MSGHEADER* h) {
    auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
    switch (g->Cmd) {
    case CMD_ID_SHUTDOWN:
        shutdown();
        break;
    case CMD_ID_NEW_DATA:
        handle_new_data(reinterpret_cast<MESSAGE_NEW_DATA*>(h));
        break;
    case CMD_ID_RESET_POS:
        T_RADAR_CLIENT_vSetDefaults(TRUE);
        break;
    case CMD_ID_RUN_SYSTEM:
        run_system();
        break;
    case CMD_ID_GMSG_RECEIVE:
        if (bTaskRunning)
            U_GMSG_bHandleReceive(reinterpret_cast<MSG_GMSG_RECEIVE*>(h));
        else
            U_GMSG_bSkipReceive(reinterpret_cast<MSG_GMSG_RECEIVE*>(h));
        break;
    case CMD_ID_SUDP_IN_RECEIVE: {
        auto* r = reinterpret_cast<MSG_SUDP_IN_RECEIVE*>(h);
        U8* body = r->cpMessageBody;
        r->cpMessageBody = nullptr;
        if (bTaskRunning) handle_datagram(body, r->u32MessageLength);
        H_MEMORY_vFree(body);
        break;
    }
    default:
        break;
    }
    H_MEMORY_vDumpMail(h);
}

} // namespace

void radar_client_set_sender(RadarShareSendFn pfSend) {
    s_pfSend = pfSend;
}

void radar_client_reset(void) {
    bTaskRunning = TRUE;
    bRegistered = FALSE;
    bMailboxRegistered = FALSE;
    s_bRadarSync = FALSE;
    s_u32RadarServerIp = 0;
    std::memset(&s_RadarServerAddress, 0, sizeof s_RadarServerAddress);
    s_sMulticastIpAddress[0] = '\0';
    s_u32RadarMasterState = 0;
    s_bRadarRestartTransmissionMessage = FALSE;
    s_u32RadarTransmissionReceived = 0;
    s_eCurrentView = 0;
    s_eRadarState = RADAR_STATE_NOT_PRESENT;
    s_bTransmissionOn = FALSE;
    s_bTimedTransmissionOn = FALSE;
    s_pTimedTransmissionTimer = nullptr;
    s_pClientNetworkTimer = nullptr;
    s_bSectorTransmissionStartSet = FALSE;
    s_bSectorTransmissionEndSet = FALSE;
    s_s32LastSweep = -1;
    std::memset(&s_GainTable, 0, sizeof s_GainTable);
    std::memset(&s_STCTable, 0, sizeof s_STCTable);
    s_u32SystemState = STATE_NORMAL_RUN;
}

void radar_client_set_master(U32 u32ServerIp) {
    GMSG_vMakeSocketAddress(&s_RadarServerAddress, u32ServerIp, RADAR_MASTER_PORT);
    s_u32RadarServerIp = u32ServerIp;
}

void radar_client_set_joined(U32 u32ServerIp) {
    bRegistered = TRUE;
    s_bRadarSync = FALSE;
    s_u32RadarServerIp = u32ServerIp;
}

void radar_client_handle_mail(MSGHEADER* pMail) {
    handle_mail(pMail);
}

U32 radar_client_park_position(void) {
    return s_u32ParkPosition;
}

void T_RADAR_CLIENT_vSetRadarState(U32 u32State) {
    log_me("T_RADAR_T_RADAR_CLIENT_vSetRadarState radar state %s -> %s",
           radar_state_name(s_eRadarState), radar_state_name(u32State));
    s_eRadarState = u32State;
    write_u32(FCID("CRSE"), u32State);
    write_u32(FCID("IRDR"), u32State);
}

void T_RADAR_CLIENT_vSendSectorBlankToRadarData(U32 u32Start, U32 u32End) {
    radar_send_sector_blank(u32Start, u32End);
}

BOOLEAN T_RADAR_CLIENT_bHandleSettingChange(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    if (pMsgInfo == nullptr) return TRUE;
    const auto* c = static_cast<const RADAR_SETTING_CHANGE*>(pMsgInfo->pStructMsg);
    if (c == nullptr) return TRUE;
    const FOURCHARID id = c->FourCharId;
    U32 v = c->dbValue;
    if (U32* entry = table_entry(id)) {
        *entry = v;
        write_u32(id, v);
    } else if (id == FCID("CRSE")) {
        T_RADAR_CLIENT_vSetRadarState(v);
    } else if (id == FCID("SRSB") || id == FCID("SRSE")) {
        sector_half(id == FCID("SRSB"), v);
    } else if (id == FCID("SRPP")) {
        DB_DATA_TYPE f;
        f.u32Val = v;
        // A value that is no angle would make no park position.
        if (!(f.fVal >= 0.0f && f.fVal <= 360.0f)) {
            log_limited(&s_settingLog, "T_RADAR_CLIENT: park position %g from the master refused",
                        static_cast<double>(f.fVal));
            return TRUE;
        }
        if (f.fVal == 360.0f) f.fVal = 0.0f;
        s_u32ParkPosition = static_cast<U32>(f.fVal * kSectorsPerDegree);
        s_fParkDegree = f.fVal;
        H_DATABASE_bUpdateValueFloat(id, f.fVal, P_NORMAL);
    } else if (id == FCID("CRRG")) {
        DB_DATA_TYPE f;
        f.u32Val = v;
        if (!radar_share_range_usable(f.fVal)) {
            log_limited(&s_settingLog, "T_RADAR_CLIENT: range %g NM from the master refused",
                        static_cast<double>(f.fVal));
            return TRUE;
        }
        s_fRangeInNM = f.fVal;
        H_DATABASE_bUpdateValueFloat(id, f.fVal, P_NORMAL);
    } else if (id == FCID("CRXM")) {
        transmission_from_master(v);
    } else if (id == FCID("CRXT")) {
        timed_from_master(v);
    } else if (U32* mirror = mirror_of(id)) {
        // The range index indexes the tables of every radar task here.
        if (id == FCID("SRRI")) v = radar_range_idx_limited(v);
        *mirror = v;
        write_u32(id, v);
        if (id == FCID("SRMC")) s_u32MaxOperationRange = U_RADAR_u32MaxOperationalRange(v);
    }
    return TRUE;
}

void T_RADAR_CLIENT_vSetDefaults(BOOLEAN bSetFactoryDefaults) {
    const U32 p = bSetFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
    auto number = [p](FOURCHARID id, U32 v) {
        H_DATABASE_bUpdateEverythingU32(id, v, p, D_UNKNOWN, nullptr, 0);
    };
    auto real = [p](const char(&key)[5], F32 v) {
        H_DATABASE_bUpdateEverythingFloat(FCID(key), v, p, D_FLOAT, nullptr, 0);
    };
    H_DATABASE_bUpdateEverythingBoolean(FCID("CRXM"), FALSE, p, D_UNKNOWN, nullptr, 0);
    H_DATABASE_bUpdateEverythingBoolean(FCID("CRXT"), FALSE, p, D_UNKNOWN, nullptr, 0);
    struct Default {
        const char* key;
        U32 value;
    };
    static constexpr Default kBefore[] = {
        {"SRTR", 30}, {"SRTP", 30}, {"SRTD", 166}, {"SRMB", 221}, {"CRGN", 128}, {"SRHA", 0},
        {"CRAT", 0},  {"CRMT", 0},  {"SRCT", 0},   {"SRFT", 0},   {"SRSB", 0},   {"SRSE", 0},
    };
    for (const Default& d : kBefore)
        number(MAKE_FOURCHARID(d.key[0], d.key[1], d.key[2], d.key[3]), d.value);
    real("SRPP", 0.0f);
    static constexpr Default kAfter[] = {{"SRIR", 0}, {"CRSC", 128}, {"SRFC", 0}};
    for (const Default& d : kAfter)
        number(MAKE_FOURCHARID(d.key[0], d.key[1], d.key[2], d.key[3]), d.value);
    real("CRRG", 0.125f);
    number(FCID("SRRI"), 0);
    number(FCID("SRMC"), 0);
    for (U32 i = 0; i < RADAR_RANGE_COUNT; ++i)
        number(radar_table_key('G', i), s_GainTable.Data[i]);
    for (U32 i = 0; i < RADAR_RANGE_COUNT; ++i)
        number(radar_table_key('S', i), s_STCTable.Data[i]);
    number(FCID("IRDR"), 0);

    s_u32RangeIdx = radar_range_idx_limited(db_valid_u32(FCID("SRRI"), s_u32RangeIdx));
    s_u32ModelCode = db_valid_u32(FCID("SRMC"), s_u32ModelCode);
    for (U32 i = 0; i < RADAR_RANGE_COUNT; ++i) {
        s_GainTable.Data[i] = db_valid_u32(radar_table_key('G', i), s_GainTable.Data[i]);
        s_STCTable.Data[i] = db_valid_u32(radar_table_key('S', i), s_STCTable.Data[i]);
    }
    for (const char* k :
         {"SRTR", "SRTP", "SRTD", "SRMB", "SRHA", "SRCT", "SRFT", "SRSB", "SRSE", "SRIR", "SRFC"}) {
        const FOURCHARID id = MAKE_FOURCHARID(k[0], k[1], k[2], k[3]);
        U32* mirror = mirror_of(id);
        *mirror = db_valid_u32(id, *mirror);
    }
    F32 park = 0.0f;
    BOOLEAN valid = FALSE;
    if (H_DATABASE_bFetchFloat(FCID("SRPP"), &park, &valid, nullptr) && park >= 0.0f &&
        park <= 360.0f)
        s_fParkDegree = park;
    s_fRangeInNM = U_RADAR_fConvertIdxToRange(s_u32RangeIdx);
    H_DATABASE_bUpdateValueFloat(FCID("CRRG"), s_fRangeInNM, P_NORMAL);
    s_u32Gain = s_GainTable.Data[s_u32RangeIdx];
    write_u32(FCID("CRGN"), s_u32Gain);
    s_u32STC = s_STCTable.Data[s_u32RangeIdx];
    write_u32(FCID("CRSC"), s_u32STC);
    s_u32ParkPosition = static_cast<U32>(s_fParkDegree * kSectorsPerDegree);
    s_u32MaxOperationRange = U_RADAR_u32MaxOperationalRange(s_u32ModelCode);
}

void T_RADAR_CLIENT_vSetupNetworkInterface(void) {
    if (!bRegistered) {
        not_joined();
        return;
    }
    if (!s_bRadarSync) {
        log_me("T_RADAR_CLIENT_bRegisterForNetworkData");
        // A registration that did not go out (the master not reached yet on
        // a busy network) is sent again on the next tick: counted as made,
        // it left this unit without the master's settings and picture until
        // the master was lost and found again.
        s_bRadarSync = send_request(1) ? TRUE : FALSE;
    }
    registered();
}

void radar_client_phase_timer(void) {
    if (s_pTimedTransmissionTimer == nullptr) return;
    T_RADAR_vLoadStandbyMessageLayer(s_bTimedTransmissionOn);
    start_phase_timer(
        (s_bTimedTransmissionOn ? s_u32TimedTransmissionPause : s_u32TimedTransmissionOn) * 1000,
        "T_RADAR_CLIENT Timed Transmission - Out of timers");
    const BOOLEAN next = s_bTimedTransmissionOn ? FALSE : TRUE;
    s_bTransmissionOn = next;
    s_bTimedTransmissionOn = next;
}

void T_RADAR_CLIENT_vMain(void) {
    db_publish_task_mailbox(FCID("TRDC"), M_RADAR_CLIENT, "RadarClient Task Maibox");
    T_RADAR_CLIENT_vSetDefaults(FALSE);
    s_bRunSystemFlag = FALSE;
    radar_follow_items(M_RADAR_CLIENT);
    bTaskRunning = TRUE;
    static constexpr SEMA kWait[] = {SEMA_MBOX_RADAR_CLIENT, SEMA_TIMER_RADAR_CLIENT_XMIT,
                                     SEMA_TIMER_RADAR_CLIENT_HEARTBEAT, 0};
    for (;;) {
        switch (L_SEMA_WaitMultiple(kWait)) {
        case SEMA_TIMER_RADAR_CLIENT_XMIT:
            radar_client_phase_timer();
            break;
        case SEMA_TIMER_RADAR_CLIENT_HEARTBEAT:
            T_RADAR_CLIENT_vSetupNetworkInterface();
            break;
        case SEMA_MBOX_RADAR_CLIENT:
            while (MSGHEADER* h = L_MBOX_Receive(M_RADAR_CLIENT))
                handle_mail(h);
            break;
        default:
            break;
        }
    }
}
