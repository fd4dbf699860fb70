// The Ethernet task: address queries and the data mode, multicast groups,
// interface events and their alarms, the settings the task owns and their
// defaults, and its main loop.
#include "ethernet/task/t_ethernet.h"
#include "core/runtime/net_address.h"

#include "core/runtime/gsocket.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "ethernet/task/t_ethernet_internal.h"
#include "host/devices/host_dev.h"
#include "n2k/nmea2ksource.h"
#include "platform/services/t_tone.h"
#include "lang/network.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr FOURCHARID kTETH = FCID("TETH"), kIELK = FCID("IELK"), kIEIF = FCID("IEIF"),
                     kIERD = FCID("IERD"), kSSET = FCID("SSET"), kSMAC = FCID("SMAC"),
                     kSIPD = FCID("SIPD"), kSIPA = FCID("SIPA"), kSIPM = FCID("SIPM"),
                     kSIPG = FCID("SIPG"), kSENU = FCID("SENU"), kSEDU = FCID("SEDU"),
                     kSEIU = FCID("SEIU"), kSFEF = FCID("SFEF"), kCCST = FCID("CCST"),
                     kITMC = FCID("ITMC"), kSEND = FCID("SEND"), kSGPD = FCID("SGPD"),
                     kSNID = FCID("SNID"), kSSFB = FCID("SSFB"), kGPSE = FCID("GPSE"),
                     kGPSI = FCID("GPSI"), kITXD = FCID("ITXD"), kSSEN = FCID("SSEN"),
                     kELPM = FCID("ELPM"), kENPM = FCID("ENPM"), kIFTS = FCID("IFTS"),
                     kIFTA = FCID("IFTA"), kSLNG = FCID("SLNG");

constexpr U32 kFirstBootSources = 0x13; // 2D, down-imaging and GPS
// The temperature task says when it has found its sensors; a unit whose
// temperature task never says so is not held up longer than this.
constexpr S32 kTempInitWaitSeconds = 5;

BOOLEAN s_bAddressReady = FALSE;
BOOLEAN s_bInterfaceUp = FALSE;
U32 s_u32LocalPingMask = 0;
U32 s_u32NetworkPingMask = 0;
TIMER_INFO* s_pTaskTimer = nullptr;

LANG_TEXT& txtDhcpError = lang::DHCP_Error;
LANG_TEXT& txtIpConflict = lang::IP_Address_Conflict;
LANG_TEXT& txtMacConflict = lang::MAC_Address_Conflict;
LANG_TEXT& txtIpSetupError = lang::IP_Setup_Error;
LANG_TEXT& txtConnectionFault = lang::Ethernet_Connection_Fault;
LANG_TEXT& txtFatalError = lang::Fatal_Ethernet_Error;

struct AlarmText {
    U32 ePriority;
    LANG_TEXT* pText;
};
constexpr AlarmText kAlarmTexts[] = {
    {DHCP_ERROR_ALARM, &txtDhcpError},
    {IP_ADDRESS_CONFLICT_ALARM, &txtIpConflict},
    {MAC_ADDRESS_CONFLICT_ALARM, &txtMacConflict},
    {IP_SETUP_ERROR_ALARM, &txtIpSetupError},
    {ETHERNET_CONNECTION_FAULT_ALARM, &txtConnectionFault},
};

// What an interface event does: the interface goes down first (or stays
// as it is), then the alarm, if any, is raised.
struct EventAction {
    ETHERNET_EVENT eEvent;
    bool bInterfaceDown;
    U32 eAlarm; // 0: none
};
constexpr EventAction kEventActions[] = {
    {ETHERNET_EVENT_DHCP_ERROR, true, DHCP_ERROR_ALARM},
    {ETHERNET_EVENT_IP_CONFLICT, true, IP_ADDRESS_CONFLICT_ALARM},
    {ETHERNET_EVENT_MAC_CONFLICT, true, MAC_ADDRESS_CONFLICT_ALARM},
    {ETHERNET_EVENT_SETUP_ERROR, true, IP_SETUP_ERROR_ALARM},
    {ETHERNET_EVENT_CONNECTION_FAULT, false, ETHERNET_CONNECTION_FAULT_ALARM},
    {ETHERNET_EVENT_FATAL_ERROR, true, FATAL_ETHERNET_ERROR_ALARM},
};

void set_default(FOURCHARID key, U32 value, U32 priority = P_DEFAULT_SETTING) {
    H_DATABASE_bUpdateEverythingU32(key, value, priority, D_UNSIGNED32, nullptr, DB_NO_TIMEOUT);
}

void interface_up(BOOLEAN bUp) {
    if (s_bInterfaceUp == bUp) return;
    s_bInterfaceUp = bUp;
    H_DATABASE_bUpdateValueBoolean(kIEIF, bUp, P_NORMAL);
}

// Outside the in-line test the Ethernet link found is remembered for the
// next starts, and the tasks that share over the network (temperatures,
// sonar) take it at once. A unit is meant to do so once the factory test
// has passed (SITP); no factory station ever passes a unit on this board,
// so the in-line test state alone keeps the test bench's network from being
// remembered. Without this a unit from a first start listed the other
// units' temperatures but neither served nor took any.
void remember_link_found() {
    bool stateValid = false;
    const U32 state = db_valid_u32(kCCST, 0, &stateValid);
    if (stateValid && state != STATE_INLINE_TEST)
        H_DATABASE_bUpdateValueBoolean(kSFEF, TRUE, P_NORMAL);
}

void handle_new_data(const MESSAGE_NEW_DATA* m) {
    const FOURCHARID key = m->FourCharId;
    if (key == kSMAC) {
        eth_rewrite_interfaces_from_settings();
    } else if (key == kELPM) {
        s_u32LocalPingMask = m->dbValue.u32Val;
    } else if (key == kENPM) {
        s_u32NetworkPingMask = m->dbValue.u32Val;
    } else {
        eth_sources_new_data(key);
    }
}

void handle_mail(GENERIC_MESSAGE* g) {
    switch (g->Cmd) {
    case CMD_ID_SHUTDOWN:
        if (s_pTaskTimer != nullptr) {
            L_TIMER_Stop(s_pTaskTimer);
            L_TIMER_Release(s_pTaskTimer);
            s_pTaskTimer = nullptr;
        }
        eth_sources_shutdown();
        break;
    case CMD_ID_NEW_DATA:
        handle_new_data(reinterpret_cast<MESSAGE_NEW_DATA*>(g));
        break;
    case CMD_ID_RESET_POS:
        H_DATABASE_bUpdateValueU32(kSNID, 0, P_NORMAL);
        T_ETHERNET_vFirstStart();
        T_ETHERNET_vSetDefaults(TRUE);
        break;
    case CMD_ID_KEY_CHANGE:
        eth_sources_key(reinterpret_cast<MSG_KEY_CHANGE*>(g));
        break;
    case CMD_ID_ETHERNET_EVENT:
        T_ETHERNET_vHandleEvent(reinterpret_cast<MSG_ETHERNET_EVENT*>(g)->eEvent);
        break;
    case CMD_ID_SAVE_IP_SETUP:
        eth_rewrite_interfaces_from_mail(reinterpret_cast<MSG_SAVE_IP_SETUP*>(g));
        break;
    default:
        break;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// The data mode
// ---------------------------------------------------------------------------

// The address checks and the rest of the data mode live in the core
// (core/runtime/net_address.cpp): every networked library asks them, and the core
// stands below all of those.
BOOLEAN T_ETHERNET_bIsSystemInNetworkMode(void) {
    T_ETHERNET_vAddressReady(T_ETHERNET_bIsAddressReady());
    return T_ETHERNET_bIsSystemInStandaloneMode() ? FALSE : TRUE;
}

void T_ETHERNET_vUpdateDynamicAddress(U32 u32IPAddress, U32 u32SubnetMask, U32 u32Gateway) {
    H_DATABASE_bUpdateValueU32(kSIPA, u32IPAddress, P_NORMAL);
    H_DATABASE_bUpdateValueU32(kSIPM, u32SubnetMask, P_NORMAL);
    H_DATABASE_bUpdateValueU32(kSIPG, u32Gateway, P_NORMAL);
    log_me("update SIPA to %X\n", u32IPAddress);
}

void T_ETHERNET_vFirstStart(void) {
    H_DATABASE_bUpdateValueU32(kSSFB, kFirstBootSources, P_NORMAL);
    log_me("T_ETHERNET_vFirstStart: SSFB = %u", kFirstBootSources);
}

// ---------------------------------------------------------------------------
// Events and alarms
// ---------------------------------------------------------------------------

void T_ETHERNET_vAddressReady(BOOLEAN bAddressReady) {
    if (bAddressReady == s_bAddressReady) return;
    s_bAddressReady = bAddressReady;
    H_DATABASE_bUpdateValueBoolean(kIERD, bAddressReady, P_NORMAL);
    if (bAddressReady && !eth_link_found()) {
        eth_set_link_found();
        remember_link_found();
        T_ETHERNET_vSetupNetworkMenus();
    }
}

void T_ETHERNET_vHandleEvent(ETHERNET_EVENT eEvent) {
    switch (eEvent) {
    case ETHERNET_EVENT_DHCP_UP:
        interface_up(TRUE);
        return;
    case ETHERNET_EVENT_DHCP_DOWN: {
        interface_up(FALSE);
        const bool dynamic = db_valid_u32(kSIPD, TRUE) != 0;
        // A static address stays usable without DHCP.
        if (!dynamic) interface_up(TRUE);
        return;
    }
    case ETHERNET_EVENT_ADDRESS_READY:
        T_ETHERNET_vAddressReady(TRUE);
        return;
    case ETHERNET_EVENT_ADDRESS_DOWN:
    case ETHERNET_EVENT_NETLINK_DOWN:
        T_ETHERNET_vAddressReady(FALSE);
        return;
    default:
        break;
    }
    for (const EventAction& a : kEventActions) {
        if (a.eEvent != eEvent) continue;
        if (a.bInterfaceDown) interface_up(FALSE);
        T_ETHERNET_vAlarm(a.eAlarm);
    }
}

void T_ETHERNET_vAlarm(U32 ePriority) {
    LANG_TEXT* text = &txtFatalError;
    for (const AlarmText& t : kAlarmTexts)
        if (t.ePriority == ePriority) text = t.pText;
    U32 alarmMbox = 0;
    if (!H_DATABASE_bFetchU32(FCID("TALR"), &alarmMbox, nullptr, nullptr)) alarmMbox = M_ALARM;
    auto* m = static_cast<ALARM_SET_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_SET_MESSAGE)));
    m->header.Cmd = CMD_ID_SET_ALARM;
    m->Priority = static_cast<ALARM_PRIORITY>(ePriority);
    m->bExtended = FALSE;
    m->pMessageString = (*text)[nCurrentLanguage];
    m->InitialToneID = TONE_GENERAL_ALERT;
    if (L_MBOX_Send(static_cast<MBOX>(alarmMbox), &m->header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0)
        H_MEMORY_vFree(m);
}

// ---------------------------------------------------------------------------
// Start, defaults and the main loop
// ---------------------------------------------------------------------------

void T_ETHERNET_vSetDefaults(BOOLEAN bForceFactoryDefaults) {
    const U32 priority = bForceFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
    {
        NetDialogLock lock;
        char name[13];
        eth_default_unit_name(name);
        log_me("[%d]: t_ethernet.c unitname = %s\n", __LINE__, name);
        if (db_valid_u32(kSSET, FALSE) == 0)
            T_ETHERNET_vSaveUnitName(name, P_NORMAL, THIS_UNIT_NAME);
        T_ETHERNET_vSaveUnitName(name, P_DEFAULT_SETTING, THIS_UNIT_NAME);
        set_default(kSFEF, FALSE, priority);
        eth_set_link_found_from_setting(db_valid_u32(kSFEF, FALSE) != 0);
        H_DATABASE_bUpdateValueU32(kITMC, 0, P_NORMAL);
        set_default(kSEND, TRUE, priority);
        eth_sources_defaults(bForceFactoryDefaults);
    }
    if (eth_link_found() || T_ETHERNET_bIsAddressReady()) {
        eth_set_link_found();
        remember_link_found();
    }
    T_ETHERNET_vSetupNetworkMenus();
    eth_broadcast_restore_default();
    if (bForceFactoryDefaults) H_DATABASE_bUpdateValueBoolean(kSGPD, FALSE, P_NORMAL);
    // The lists are empty now, while the gateways heard so far go on
    // sending: their GPS receivers are listed (and at a first start one is
    // chosen) again.
    NMEA2kSource_vTellGPSSourcesAgain();
}

void T_ETHERNET_vInitialize(void) {
    db_publish_task_mailbox(kTETH, M_ETHERNET, "Ethernet Task Maibox");
    s_pTaskTimer = L_TIMER_Allocate();
    for (FOURCHARID key : {kIELK, kIEIF, kIERD, kSSET})
        set_default(key, FALSE);

    H_DATABASE_bRegisterForDataWithConditions(kSMAC, M_ETHERNET, TRUE, FALSE, FALSE);
    bool valid = false;
    const U32 mac = db_valid_u32(kSMAC, 0, &valid);
    if (!valid) {
        set_default(kSMAC, 0);
    } else if (mac == 1) {
        // The factory placeholder: the id comes from the serial number.
        bool nuValid = false, duValid = false;
        const U32 senu = db_valid_u32(kSENU, 0, &nuValid);
        const U32 sedu = db_valid_u32(kSEDU, 0, &duValid);
        if (nuValid && duValid && senu != 0 && senu != 1 && senu != 0xFFFFFFFFu && sedu != 0 &&
            sedu != 0xFFFFFFFFu)
            H_DATABASE_bUpdateValueU32(kSMAC, (senu & 0xFFFF) | ((sedu & 0xFF) << 16), P_NORMAL);
        else
            set_default(kSMAC, 0);
    }
    set_default(kSIPD, TRUE);
    for (FOURCHARID key : {kSIPA, kSIPM, kSIPG})
        set_default(key, 0);

    if (L_SEMA_WaitSeconds(SEMA_TEMP_INIT, kTempInitWaitSeconds) != 0)
        log_me("T_ETHERNET_vInitialize: no word from the temperature task, going on");

    for (FOURCHARID key : {kGPSE, kGPSI, kITXD, kSSEN})
        H_DATABASE_bRegisterForDataWithConditions(key, M_ETHERNET, TRUE, FALSE, FALSE);
    H_DATABASE_bRegisterForDataWithConditions(kELPM, M_ETHERNET, TRUE, FALSE, TRUE);
    H_DATABASE_bRegisterForDataWithConditions(kENPM, M_ETHERNET, TRUE, FALSE, TRUE);
    s_u32LocalPingMask = db_valid_u32(kELPM, 0);
    s_u32NetworkPingMask = db_valid_u32(kENPM, 0);
    log_me("T_ETHERNET_vInitialize: ELPM = %x, ENPM = %x", s_u32LocalPingMask,
           s_u32NetworkPingMask);
    for (FOURCHARID key : {kIFTS, kIFTA, kSLNG})
        H_DATABASE_bRegisterForDataWithConditions(key, M_ETHERNET, TRUE, FALSE, FALSE);
    T_ETHERNET_vSetDefaults(FALSE);
}

void T_ETHERNET_vMain(void) {
    T_ETHERNET_vInitialize();
    host_control_add_dump("net-menu", eth_source_menu_text);
    const SEMA waitList[] = {SEMA_MBOX_ETHERNET, SEMA_XDUCER_DETECT_FIRSTBOOT, 0};
    for (;;) {
        const ERC fired = L_SEMA_WaitMultiple(waitList);
        if (fired < 0) return; // the task is being ended
        if (fired == SEMA_XDUCER_DETECT_FIRSTBOOT) {
            eth_sources_timer_tick();
            continue;
        }
        while (MSGHEADER* mh = L_MBOX_Receive(M_ETHERNET)) {
            auto* g = reinterpret_cast<GENERIC_MESSAGE*>(mh);
            handle_mail(g);
            H_MEMORY_vDumpMail(g);
        }
    }
}
