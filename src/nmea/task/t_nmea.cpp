// The NMEA task: start-up, the wait list, mail and notification dispatch,
// the source slots and their 500 ms state machine, defaults, the source
// override and the NMEA 2000 sentence synthesis.
#include "nmea/task/t_nmea.h"

#include "nmea/ais/t_nmea_ais.h"
#include "nmea/task/nmea_rows.h"
#include "nmea/task/t_nmea_internal.h"

#include "core/runtime/gmsg.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"
#include "host/devices/host_dev.h"
#include "n2k/u_nmea_adaptor.h"
#include "platform/services/t_uart.h"
#include "ui/client/u_view.h"
#include "lang/gps.h"
#include "lang/system.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

using nmea_rows::ROW;

typedef struct {
    GPS_SOURCE_ID eSourceID;
    NMEA_PORT_TYPE ePortType;
    U8 u8PortNumber;
    int nBaudRate;
    QUEUE RxDataQueue;
    QUEUE TxDataQueue;
    ITEM_PRIORITY GPSWritePriority;
    FOURCHARID fcidGPSStatus;
} NMEA_PORT_INITIALIZATION_DATA;

// ID_INTERNAL_GPS has no row: its slot is never created.
constexpr NMEA_PORT_INITIALIZATION_DATA s_aInitializationData[] = {
    {ID_NMEA2K_GPS, NMEA_PORT_TYPE_NMEA2K, 0, 0, 0, 0, P_NMEA2K_GPS, 0},
    {ID_EXTERNAL_GPS, NMEA_PORT_TYPE_SERIAL, 0, 38400, Q_RECEIVE_UART0, Q_TRANSMIT_UART0,
     P_EXTERNAL_GPS, FCID("GPSE")},
    {ID_NETWORK_GPS, NMEA_PORT_TYPE_NETWORK, 0, 0, 0, 0, P_NETWORK_GPS, 0},
    {ID_GATEWAY_ATTACHED_GPS, NMEA_PORT_TYPE_GATEWAY, 0, 0, 0, 0, P_GATEWAY_ATTACHED_GPS,
     FCID("GPSG")},
    {ID_REMOTE_EXTERNAL_GPS, NMEA_PORT_TYPE_GATEWAY, 0, 0, 0, 0, P_REMOTE_EXTERNAL_GPS,
     FCID("GPSX")},
    {ID_REMOTE_INTERNAL_GPS, NMEA_PORT_TYPE_GATEWAY, 0, 0, 0, 0, P_REMOTE_INTERNAL_GPS,
     FCID("GPSR")},
    {ID_EXTERNAL_AIS, NMEA_PORT_TYPE_SERIAL, 2, 4800, Q_RECEIVE_UART2, 0, P_HIGHEST, 0},
    {ID_EXTERNAL_AIS2, NMEA_PORT_TYPE_SERIAL, 3, 4800, Q_RECEIVE_UART3, 0, P_HIGHEST, 0},
};

// Slot of each source id 4..12.
constexpr PORT_INDEX kSlotOfSource[] = {
    PORT_INDEX_NETWORK_GPS,  PORT_INDEX_GATEWAY_GPS,         PORT_INDEX_EXTERNAL_GPS,
    PORT_INDEX_INTERNAL_GPS, PORT_INDEX_REMOTE_EXTERNAL_GPS, PORT_INDEX_REMOTE_INTERNAL_GPS,
    PORT_INDEX_NMEA2K_GPS,   PORT_INDEX_EXTERNAL_AIS,        PORT_INDEX_EXTERNAL_AIS2,
};

constexpr int kWaitListSize = 7;

// What the task waits on; the receive semaphores join it once a port has
// captured its first line.
SEMA s_waitList[kWaitListSize] = {SEMA_MBOX_NMEA, SEMA_NMEA_DETECTED, SEMA_TIMER_NMEA, 0, 0, 0, 0};

// The receive semaphores and the sources they serve.
constexpr struct {
    SEMA sema;
    PORT_INDEX slot;
} kReceivers[] = {{SEMA_QUEUE_RX0, PORT_INDEX_EXTERNAL_GPS},
                  {SEMA_QUEUE_RX2, PORT_INDEX_EXTERNAL_AIS},
                  {SEMA_QUEUE_RX3, PORT_INDEX_EXTERNAL_AIS2}};

// Slices of a pause between two looks at the ports: the smallest receive
// queue (128 bytes) holds 33 ms of a port at 38400 baud.
constexpr U32 kPauseSliceMs = 10;

S8 timerCtr = 1;
int s_nTimeDivider = 2;
BOOLEAN s_bPortScanTimeOut = FALSE;
BOOLEAN bDiagnosticMode = FALSE;
BOOLEAN bInitialState = FALSE;
TIMER_INFO* s_pTimer = nullptr;

// NMEA 2000 values gathered until time, position, heading and speed have
// each arrived once.
struct {
    char sTime[32];
    char sDate[32];
    char sPosition[40];
    F32 fHeading;
    F32 fSpeed;
    int nFixIndicator;
    U32 u32Ready;
    F32 fAlt;
    F32 fHDOP;
} NMEA2kData;

// The gathered bits, for the network source panel's status (any task).
std::atomic<U32> s_u32NMEA2kReady{0};

const NMEA_PORT_INITIALIZATION_DATA* init_row(U32 eSourceID) {
    for (const auto& row : s_aInitializationData)
        if (row.eSourceID == eSourceID) return &row;
    return nullptr;
}

void put_default(FOURCHARID key, U32 value, U32 priority, DATA_TYPE type,
                 const char* const* label = nullptr) {
    DB_DATA_TYPE v;
    v.u32Val = value;
    H_DATABASE_bUpdateEverything(key, v, priority, type, label, DB_NO_TIMEOUT);
}

// A menu row's item given the default of its row.
void put_row_default(ROW name, U32 priority, DATA_TYPE type) {
    put_default(nmea_rows::row(name).key, nmea_rows::starts(name), priority, type);
}

void handle_source_override() {
    U32 selected = ID_AUTO_SELECT;
    H_DATABASE_bFetchU32(FCID("SGPP"), &selected, nullptr, nullptr);
    static constexpr struct {
        PORT_INDEX slot;
        ITEM_PRIORITY priority;
    } kTable[] = {{PORT_INDEX_NMEA2K_GPS, P_NMEA2K_GPS},
                  {PORT_INDEX_NETWORK_GPS, P_NETWORK_GPS},
                  {PORT_INDEX_EXTERNAL_GPS, P_EXTERNAL_GPS},
                  {PORT_INDEX_GATEWAY_GPS, P_GATEWAY_ATTACHED_GPS},
                  {PORT_INDEX_REMOTE_EXTERNAL_GPS, P_REMOTE_EXTERNAL_GPS},
                  {PORT_INDEX_REMOTE_INTERNAL_GPS, P_REMOTE_INTERNAL_GPS}};
    for (const auto& row : kTable)
        if (s_NMEAPortInfo[row.slot]) s_NMEAPortInfo[row.slot]->GPSWritePriority = row.priority;
    if (NMEA_PORT_INFO* p = nmea_port(selected)) {
        p->GPSWritePriority = P_SELECTED_GPS_OVERRIDE;
        H_DATABASE_bUpdateEverythingU32(FCID("CGPS"), p->eSourceID, P_SELECTED_GPS_OVERRIDE,
                                        D_UNKNOWN, nullptr, kSourceTimeout);
    }
}

void handle_nmea_output_switch(BOOLEAN bOn) {
    s_sbNmeaOutOn = bOn;
    if (s_u32SystemState == STATE_INLINE_TEST) return;
    NMEA_PORT_INFO* p = s_NMEAPortInfo[PORT_INDEX_EXTERNAL_GPS];
    if (!p || !p->pSerialInfo || p->pSerialInfo->u8Port != 0 || p->eGPSType == GPS_TYPE_COMPASS)
        return;
    if (bOn) {
        T_NMEA_vConfigureGPS(UNKNOWN_VIEW);
        T_NMEA_vChangeBaudRate(p, 4800);
    } else {
        T_NMEA_vChangeBaudRate(p, 38400);
        p->eSentenceRate = NMEA_SENTENCE_RATE_CHART;
        T_NMEA_vConfigureGPS(UNKNOWN_VIEW);
    }
}

void adapt_to_nmea2k(U32 item, FOURCHARID target, DB_DATA_TYPE value, DATA_TYPE type) {
    U_NMEA_Adaptor_vDataAdapt(TRUE, item, target, &value, type, nullptr);
}

void handle_new_data(const MESSAGE_NEW_DATA* m) {
    const FOURCHARID k = m->FourCharId;
    if (k == FCID("IERD")) {
        T_NMEA_SetupNetworkInterface();
    } else if (k == FCID("CCST")) {
        s_u32SystemState = m->dbValue.u32Val;
    } else if (k == FCID("SNOE")) {
        handle_nmea_output_switch(static_cast<BOOLEAN>(m->dbValue.u32Val & 0xFF));
    } else if (k == FCID("SCCG")) {
        T_NMEA_vConfigureGPS(UNKNOWN_VIEW);
    } else if (k == FCID("GPSE")) {
        U32 v;
        H_DATABASE_bFetchU32(FCID("GPSE"), &v, nullptr, nullptr);
        T_NMEA_vRegenerateGPSSourcePriorityMenu();
    } else if (k == FCID("SFEF") || k == FCID("GPSG") || k == FCID("GPSX") || k == FCID("GPSR")) {
        T_NMEA_vRegenerateGPSSourcePriorityMenu();
    } else if (k == FCID("SGPP")) {
        handle_source_override();
    } else if (k == FCID("CVEW")) {
        log_me("T_NMEA_vHandleNewData: T_NMEA_vHandleNewData CVEW...\n");
        const S32 view = m->dbValue.s32Val;
        T_NMEA_vRequestGPSMessageDetail(view == 331 || view == 153 ? TRUE : FALSE);
        T_NMEA_vConfigureGPS(view);
    } else if (k == FCID("CHDR")) {
        nmea_handle_compass_mail(CMD_ID_COMPASS_HDG_RATE, m->dbValue.s32Val);
    } else if (k == FCID("ITME")) {
        adapt_to_nmea2k(146, FCID("NM03"), m->dbValue, D_UNSIGNED32);
    } else if (k == FCID("IDTM")) {
        adapt_to_nmea2k(147, FCID("NM04"), m->dbValue, D_UNSIGNED32);
    } else if (k == FCID("IHDG")) {
        adapt_to_nmea2k(123, FCID("NM01"), m->dbValue, D_FLOAT);
    } else if (k == FCID("ISOG")) {
        DB_DATA_TYPE v;
        v.fVal = m->dbValue.fVal * 3.6f;
        adapt_to_nmea2k(2, FCID("NM02"), v, D_FLOAT);
    } else if (k == FCID("IPOS")) {
        adapt_to_nmea2k(129, FCID("IPOS"), m->dbValue, D_POINTER);
    } else if (k == FCID("IALT")) {
        adapt_to_nmea2k(134, FCID("NM05"), m->dbValue, D_FLOAT);
    }
}

void handle_run_system() {
    const U32 st = s_u32SystemState;
    if (st != STATE_POINT_OF_SALE && st != STATE_PC_CONNECT && st != STATE_INLINE_TEST) {
        U_UART_bRegisterForChannel(0, 0, -1);
        L_SEMA_Signal(SEMA_NMEA_DETECTED);
        if (st != STATE_BURN_IN && st != STATE_POINT_OF_SALE) {
            // A SiRF receiver left in binary talks NMEA at 38400 again.
            U_UART_bChangeBaudRate(0, 38400);
            nmea_switch_to_nmea(0);
        }
        if (NMEA_PORT_INFO* p = s_NMEAPortInfo[PORT_INDEX_EXTERNAL_GPS]; p && p->pSerialInfo)
            T_NMEA_vChangeBaudRate(p, p->pSerialInfo->nBaudRate);
    }
    L_TIMER_Start(s_pTimer, 500, 500, SEMA_TIMER_NMEA);
    s_s8AcquisitionPeriod = 40;
    if (st == STATE_POINT_OF_SALE || st == STATE_BURN_IN) {
        for (U8 port = 0; port < 4; ++port) {
            log_me("NMEA: port %u locked to 4800 baud", port);
            U_UART_bChangeBaudRate(port, 4800);
            s_aPortStatusArray[port].bLocked = TRUE;
        }
    }
    register_menu_row(nmea_rows::row(ROW::NMEA_OUTPUT));
    U32 state = 0;
    if (H_DATABASE_bFetchU32(FCID("CCST"), &state, nullptr, nullptr) &&
        (state == STATE_POINT_OF_SALE || state == STATE_SIMULATION)) {
        // Simulated positions come from the simulator; serial input stays
        // ignored.
        nmea_register_diag_view(&lang::Playback, &lang::Simulation, &lang::Simulation);
        L_SEMA_Signal(SEMA_GPS_DETECTED);
    } else {
        s_bIgnoreInput = FALSE;
    }
    if (st == STATE_DIAGNOSTIC) {
        bDiagnosticMode = TRUE;
        bInitialState = FALSE;
        H_DATABASE_bFetchBoolean(FCID("SVGD"), &bInitialState, nullptr, nullptr);
        H_DATABASE_bUpdateValueBoolean(FCID("SVGD"), TRUE, P_NORMAL);
    }
}

void handle_mail(GENERIC_MESSAGE* m) {
    switch (m->Cmd) {
    case CMD_ID_SHUTDOWN:
        nmea_network_shutdown();
        if (bDiagnosticMode) H_DATABASE_bUpdateValueBoolean(FCID("SVGD"), bInitialState, P_NORMAL);
        break;
    case CMD_ID_NEW_DATA:
        handle_new_data(reinterpret_cast<MESSAGE_NEW_DATA*>(m));
        break;
    case CMD_ID_RESET_POS:
        T_NMEA_vSetDefaultSettings(TRUE);
        break;
    case CMD_ID_RUN_SYSTEM:
        handle_run_system();
        break;
    case CMD_ID_NETWORK_NMEA_MESSAGE: {
        auto* n = reinterpret_cast<NMEA_NETWORK_MESSAGE*>(m);
        if (n->cpMessage) {
            if (NMEA_PORT_INFO* p = s_NMEAPortInfo[PORT_INDEX_NETWORK_GPS])
                T_NMEA_vParseSentence(n->cpMessage, p);
            H_MEMORY_vFree(n->cpMessage);
            n->cpMessage = nullptr;
        }
        break;
    }
    case CMD_ID_NMEA2K_MESSAGE:
        nmea_handle_nmea2k(reinterpret_cast<NMEA2K_MESSAGE*>(m));
        break;
    case CMD_ID_NMEA_GPS_DETECT:
        if (NMEA_PORT_INFO* p = nmea_port(reinterpret_cast<GPS_DETECT_MSG*>(m)->eSourceID)) {
            p->bSentenceReceived = TRUE;
            T_NMEA_vGPSDetected(p);
        }
        break;
    case CMD_ID_NMEA_GPS_RATE: {
        const S32 view = reinterpret_cast<GPS_RATE_MSG*>(m)->eView;
        for (NMEA_PORT_INFO* p : s_NMEAPortInfo)
            if (p && p->ePortType == NMEA_PORT_TYPE_SERIAL && p->eGPSType != GPS_TYPE_DISCONNECTED)
                T_NMEA_vSetupSentences(p, view);
        break;
    }
    case CMD_ID_NMEA_GPS_RESET: {
        auto* r = reinterpret_cast<GPS_RESET_MSG*>(m);
        NMEA_PORT_INFO* p = nmea_port(r->eSourceID);
        if (!p || p->ePortType != NMEA_PORT_TYPE_SERIAL) break;
        if (p->eGPSType == GPS_TYPE_UBLOX) {
            T_NMEA_vTransmitUBloxInitialization(r->eNMEAReset, p);
        } else if (p->eGPSType == GPS_TYPE_COMPASS) {
            nmea_compass_disconnected();
        } else {
            T_NMEA_vTransmitNavmanInitialization(r->eNMEAReset, p);
        }
        break;
    }
    case CMD_ID_COMPASS_HDG_RATE:
    case CMD_ID_COMPASS_BAUD_RATE:
    case CMD_ID_COMPASS_PNR_RATE:
    case CMD_ID_COMPASS_TEST_CMD:
    case CMD_ID_COMPASS_MODE_CMD:
        nmea_handle_compass_mail(m->Cmd, reinterpret_cast<COMPASS_MSG*>(m)->s32CompassCmd);
        break;
    case CMD_ID_GMSG_RECEIVE:
        U_GMSG_bHandleReceive(reinterpret_cast<MSG_GMSG_RECEIVE*>(m));
        break;
    case CMD_ID_GMSG_DISCONNECT:
    case CMD_ID_CLIENT_MONITOR_TIMEOUT:
        T_NMEA_bHandlePeerDisconnect(m, FALSE);
        break;
    case CMD_ID_NETWORK_REGISTER_4DATA:
        T_NMEA_bHandleServerConnection(m);
        break;
    case CMD_ID_SERVER_MONITOR_TIMEOUT:
        T_NMEA_bHandlePeerDisconnect(m, TRUE);
        break;
    case CMD_ID_BLUETOOTH_REMOTE_TX:
        T_NMEA_vSendDongleSentence(m);
        break;
    default:
        break;
    }
}

// Set when the GPS port's receiver was given up after the acquisition
// period: the next tick hands UART 0 back to the serial task.
bool s_bReleaseGpsPort = false;

// Starts a serial source's detection afresh. Once the acquisition period is
// over the GPS port is not scanned again, and nothing is left to listen for
// on it but a receiver that comes back, whose first line takes the port
// again: until then PC Connect and the factory test may have it.
void restart_detection(NMEA_PORT_INFO* p) {
    T_NMEA_pInitPortInfo(p->eSourceID);
    if (s_bPortScanTimeOut && p->eSourceID == ID_EXTERNAL_GPS && p->pSerialInfo &&
        p->pSerialInfo->u8Port == 0)
        s_bReleaseGpsPort = true;
}

// A receiver silent for more than 5 s: set up again hot, and after the
// third time start its detection afresh (a source without a serial port
// is only set up again).
void silent(NMEA_PORT_INFO* p) {
    if (p->ePortType == NMEA_PORT_TYPE_SERIAL && ++p->nWarmStarts > 2)
        restart_detection(p);
    else
        T_NMEA_vInitializeGPS(NMEA_RESET_HOT, p);
}

// One step of a source's state machine.
void step_source(NMEA_PORT_INFO* p) {
    const bool serial = p->ePortType == NMEA_PORT_TYPE_SERIAL;
    const bool ext_gps = p->eSourceID == ID_EXTERNAL_GPS;
    const bool ais = p->eSourceID == ID_EXTERNAL_AIS || p->eSourceID == ID_EXTERNAL_AIS2;
    auto lock_uart = [&] {
        if (p->pSerialInfo) s_aPortStatusArray[p->pSerialInfo->u8Port & 3].bLocked = TRUE;
    };
    switch (p->eState) {
    case NMEA_STATE_OFFLINE:
        if (!serial) {
            if (p->bSentenceReceived) p->eState = NMEA_STATE_ONLINE;
        } else if (p->bSentenceReceived) {
            p->nWarmStarts = 0;
            if (ais || p->eGPSType == GPS_TYPE_COMPASS) {
                p->eState = NMEA_STATE_ONLINE;
            } else {
                T_NMEA_vIdentifyGPS(p);
                p->eState = NMEA_STATE_IDENT;
            }
        } else if (ext_gps && p->bBinaryMsgReceived) {
            p->nWarmStarts = 0;
            p->eGPSType = GPS_TYPE_NAVMAN;
            p->eState = NMEA_STATE_NAVMAN_SBAS_1;
            lock_uart();
        } else if (ext_gps || ais) {
            p->nWarmStarts = 0;
            T_NMEA_vHandleScanBaudRate(p->pSerialInfo, 3, 13);
            p->eState = NMEA_STATE_SCAN;
        }
        break;
    case NMEA_STATE_SCAN:
        if (!serial) break;
        if (p->bSentenceReceived) {
            p->nWarmStarts = 0;
            if (ais) {
                p->eState = NMEA_STATE_ONLINE;
            } else if (p->eGPSType == GPS_TYPE_COMPASS) {
                L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
                p->eState = NMEA_STATE_ONLINE;
            } else {
                T_NMEA_vIdentifyGPS(p);
                p->eState = NMEA_STATE_IDENT;
            }
            lock_uart();
        } else if ((ext_gps || ais) && s_s8AcquisitionPeriod <= 0 && s_sbNmeaOutOn &&
                   p->pSerialInfo->u8Port != 1) {
            NMEA_SERIAL_INFO* s = p->pSerialInfo;
            if (s->nBaudRate != 4800) {
                s->nBaudRate = 4800;
                U_UART_bChangeBaudRate(s->u8Port, 4800);
                p->nWarmStarts = 0;
                L_QUEUE_Purge(s->RxDataQueue);
                if (s->TxDataQueue) L_QUEUE_Purge(s->TxDataQueue);
            }
            p->eState = NMEA_STATE_OFFLINE;
            lock_uart();
        } else if (ext_gps || ais) {
            p->nWarmStarts = 0;
            T_NMEA_vHandleScanBaudRate(p->pSerialInfo, 3, 13);
        } else if (p->nStateTimeout > 6) {
            T_NMEA_pInitPortInfo(p->eSourceID);
        } else {
            T_NMEA_vHandleScanBaudRate(p->pSerialInfo, 1, 1);
        }
        break;
    case NMEA_STATE_IDENT:
        if (p->eGPSType > GPS_TYPE_LEGACY) {
            p->nWarmStarts = 0;
            T_NMEA_vInitializeGPS(NMEA_RESET_HOT, p);
            p->eState = NMEA_STATE_ONLINE;
        } else if (p->nStateTimeout > 10) {
            // A receiver that has fallen silent is not asked for ever: after
            // the third unanswered round its detection starts afresh, as for
            // a silent receiver online. One that talks but never answers is
            // asked again and again.
            if (serial && p->nDataTimeout > 10 && ++p->nWarmStarts > 2) {
                restart_detection(p);
            } else {
                T_NMEA_vIdentifyGPS(p);
                p->nStateTimeout = 0;
            }
        }
        break;
    case NMEA_STATE_BAUDRATE:
        if (p->bSentenceReceived) {
            BOOLEAN sitp = FALSE;
            H_DATABASE_bFetchBoolean(FCID("SITP"), &sitp, nullptr, nullptr);
            if (!sitp) s_bIgnoreInput = FALSE;
            if (p->pSerialInfo) p->pSerialInfo->nBaudRate = p->pSerialInfo->nNewBaudRate;
            p->eState = NMEA_STATE_ONLINE;
        } else if (p->nStateTimeout > 10) {
            if (p->pSerialInfo) T_NMEA_vChangeBaudRate(p, p->pSerialInfo->nNewBaudRate);
            p->nStateTimeout = 0;
            p->bSentenceReceived = FALSE;
        }
        break;
    case NMEA_STATE_NAVMAN_SBAS_1:
        if (p->bBinaryMsgReceived) {
            p->nWarmStarts = 0;
            nmea_send_sbas_source(p->pSerialInfo);
            p->eState = NMEA_STATE_NAVMAN_SBAS_2;
        } else if (p->nStateTimeout > 10) {
            T_NMEA_vNavmanSwitchToBinary(p->pSerialInfo);
            p->bBinaryMsgReceived = FALSE;
            p->nStateTimeout = 0;
        } else if (p->eGPSType == GPS_TYPE_COMPASS && p->nDataTimeout > 10) {
            silent(p);
        }
        break;
    case NMEA_STATE_NAVMAN_SBAS_2:
        T_NMEA_vNavmanSwitchToNMEA(p->pSerialInfo);
        p->bSentenceReceived = FALSE;
        p->eState = NMEA_STATE_NAVMAN_SBAS_3;
        break;
    case NMEA_STATE_NAVMAN_SBAS_3:
        if (p->bSentenceReceived) {
            p->nWarmStarts = 0;
            T_NMEA_vSetupNavmanSentences(p);
            p->bConfiguredNavmanSBAS = TRUE;
            // Written again so that the output switching runs once more.
            if (s_sbNmeaOutOn)
                H_DATABASE_bUpdateEverythingBoolean(FCID("SNOE"), TRUE, P_NORMAL, D_UNKNOWN,
                                                    nullptr, DB_NO_TIMEOUT);
            p->eState = NMEA_STATE_ONLINE;
        } else if (p->nStateTimeout > 10) {
            if (serial && ++p->nWarmStarts > 2) {
                restart_detection(p);
            } else {
                T_NMEA_vNavmanSwitchToNMEA(p->pSerialInfo);
                p->bSentenceReceived = FALSE;
                p->nStateTimeout = 0;
            }
        }
        break;
    case NMEA_STATE_ONLINE:
        if (serial && p->pSerialInfo->nBaudRate != p->pSerialInfo->nNewBaudRate) {
            T_NMEA_vChangeBaudRate(p, p->pSerialInfo->nNewBaudRate);
            p->bSentenceReceived = FALSE;
            p->eState = NMEA_STATE_BAUDRATE;
        } else if (serial && p->eGPSType == GPS_TYPE_NAVMAN && !p->bConfiguredNavmanSBAS) {
            T_NMEA_vNavmanSwitchToBinary(p->pSerialInfo);
            p->bBinaryMsgReceived = FALSE;
            p->eState = NMEA_STATE_NAVMAN_SBAS_1;
        } else if (serial && p->nDataTimeout > 10) {
            silent(p);
        }
        break;
    default:
        break;
    }
}

void remove_from_wait_list(SEMA* wait_list, SEMA sema) {
    // Close the gap, so the entries after it are still waited on.
    int out = 0;
    for (int i = 0; i < kWaitListSize && wait_list[i] != 0; ++i)
        if (wait_list[i] != sema) wait_list[out++] = wait_list[i];
    for (int i = out; i < kWaitListSize; ++i)
        wait_list[i] = 0;
}

void register_for(FOURCHARID key, BOOLEAN bChanged, BOOLEAN bInvalid, BOOLEAN bUpdated) {
    H_DATABASE_bRegisterForDataWithConditions(key, M_NMEA, bChanged, bInvalid, bUpdated);
}

} // namespace

NMEA_PORT_INFO* s_NMEAPortInfo[PORT_INDEX_MAX];
BOOLEAN s_bIgnoreInput = TRUE;
BOOLEAN s_sbNmeaOutOn = FALSE;
S8 s_s8AcquisitionPeriod = 0;
BOOLEAN s_balready_disconnected = TRUE;

PORT_INDEX nmea_port_index(U32 eSourceID) {
    if (eSourceID < ID_NETWORK_GPS || eSourceID > ID_EXTERNAL_AIS2) return PORT_INDEX_INVALID;
    return kSlotOfSource[eSourceID - ID_NETWORK_GPS];
}

NMEA_PORT_INFO* nmea_port(U32 eSourceID) {
    PORT_INDEX i = nmea_port_index(eSourceID);
    return i == PORT_INDEX_INVALID ? nullptr : s_NMEAPortInfo[i];
}

NMEA_PORT_INFO* T_NMEA_pInitPortInfo(GPS_SOURCE_ID eSourceID) {
    const NMEA_PORT_INITIALIZATION_DATA* row = init_row(eSourceID);
    PORT_INDEX slot = nmea_port_index(eSourceID);
    if (!row || slot == PORT_INDEX_INVALID) return nullptr;
    BOOLEAN sccg = FALSE;
    H_DATABASE_bFetchBoolean(FCID("SCCG"), &sccg, nullptr, nullptr);
    NMEA_PORT_INFO*& p = s_NMEAPortInfo[slot];
    if (!p) p = static_cast<NMEA_PORT_INFO*>(H_MEMORY_pvCalloc(1, sizeof(NMEA_PORT_INFO)));
    const bool serial = row->ePortType == NMEA_PORT_TYPE_SERIAL;
    if (serial && !p->pSerialInfo)
        p->pSerialInfo =
            static_cast<NMEA_SERIAL_INFO*>(H_MEMORY_pvCalloc(1, sizeof(NMEA_SERIAL_INFO)));
    if (serial && !p->pRxParseInfo)
        p->pRxParseInfo = static_cast<RX_PARSE_INFO*>(H_MEMORY_pvCalloc(1, sizeof(RX_PARSE_INFO)));
    if (!p->pGatewayGPSData)
        p->pGatewayGPSData =
            static_cast<GATEWAY_GPS_DATA*>(H_MEMORY_pvCalloc(1, sizeof(GATEWAY_GPS_DATA)));
    p->eSourceID = row->eSourceID;
    p->ePortType = row->ePortType;
    p->GPSWritePriority = row->GPSWritePriority;
    p->fcidGPSStatus = row->fcidGPSStatus;
    p->eState = NMEA_STATE_OFFLINE;
    p->eGPSType = GPS_TYPE_DISCONNECTED;
    p->eSentenceRate = NMEA_SENTENCE_RATE_UNKNOWN;
    p->bDataReceived = p->bSentenceReceived = p->bBinaryMsgReceived = FALSE;
    p->bConfiguredNavmanSBAS = p->bChannelIsAIS = p->bReceivedVELNED = FALSE;
    p->bCalculateCOG = sccg;
    p->fLastCOG = 0;
    p->nDataTimeout = p->nStateTimeout = p->nWarmStarts = 0;
    p->u32PFI = 0;
    p->fPositionError = 0;
    if (p->pnSatsInUse) memset(p->pnSatsInUse, 0, 12 * sizeof(int));
    if (serial) {
        NMEA_SERIAL_INFO* s = p->pSerialInfo;
        s->u8Port = row->u8PortNumber;
        s->nBaudRate = s->nNewBaudRate = row->nBaudRate;
        s->RxDataQueue = row->RxDataQueue;
        s->TxDataQueue = row->TxDataQueue;
        s->u8BaudRateIndex = s->u8BaudShiftCounter = 0;
        p->pRxParseInfo->eReceiveState = WAITING_DOLLAR;
        // Once the acquisition period is over a port stays locked: the scan
        // does not start again for a receiver detected afresh.
        if (!s_bPortScanTimeOut) s_aPortStatusArray[s->u8Port & 3] = PORT_SCAN_STATUS{FALSE, FALSE};
    }
    p->RMC_Lat = p->RMC_Lon = p->RMC_pre_Lat = p->RMC_pre_Lon = 0;
    return p;
}

void T_NMEA_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults) {
    const U32 prio = bForceFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
    put_row_default(ROW::NMEA_OUTPUT, prio, D_UNKNOWN);
    BOOLEAN out = FALSE;
    H_DATABASE_bFetchBoolean(FCID("SNOE"), &out, nullptr, nullptr);
    s_sbNmeaOutOn = out;
    put_default(FCID("SNGE"), TRUE, prio, D_UNKNOWN);
    put_default(FCID("SNNE"), TRUE, prio, D_UNKNOWN);
    put_default(FCID("SVGD"), FALSE, prio, D_UNKNOWN, lang::GPS_Diagnostic_View);
    // A factory reset of the position source is the Ethernet task's: it
    // chooses a network GPS right after it.
    if (!bForceFactoryDefaults) put_row_default(ROW::GPS_RECEIVER_OVERRIDE, prio, D_UNKNOWN);
    put_default(FCID("SLBL"), TRUE, prio, D_UNKNOWN);
    put_default(FCID("SAIS"), FALSE, prio, D_UNKNOWN);
    put_default(FCID("STCL"), 300, prio, D_TIME);
    put_row_default(ROW::HEADING_OFFSET, prio, D_SIGNED32);
    put_row_default(ROW::HEADING_LINE, prio, D_UNKNOWN);
    put_default(FCID("GPSC"), 6, prio, D_UNKNOWN);
    s_balready_disconnected = TRUE;
    s_bcompassIdentified = FALSE;
}

void T_NMEA_vHandleTimer(SEMA* wait_list) {
    if (timerCtr <= 39) ++timerCtr;
    if (timerCtr == 40) {
        timerCtr = 41;
        NMEA_PORT_INFO* p = s_NMEAPortInfo[PORT_INDEX_EXTERNAL_GPS];
        if (!p || (!p->bSentenceReceived && !p->bBinaryMsgReceived)) {
            // The search gives up here by design: the port stays at 4800,
            // where a receiver's first sentence takes it again, and a
            // receiver at another rate is found only after a restart.
            log_me("NMEA: no GPS found on UART 0 in 20 s, the port stays at 4800 baud; a "
                   "receiver at another rate is found after a restart");
            U_UART_bReleaseChannel(0, TRUE);
            remove_from_wait_list(wait_list, SEMA_QUEUE_RX0);
        }
    }
    for (NMEA_PORT_INFO* p : s_NMEAPortInfo) {
        if (!p) continue;
        ++p->nDataTimeout;
        ++p->nStateTimeout;
        const NMEA_STATE before = p->eState;
        step_source(p);
        if (p->eState != before) p->nStateTimeout = 0;
    }
    if (s_bReleaseGpsPort) {
        s_bReleaseGpsPort = false;
        // As at the end of the first 20 s when no receiver was there.
        if (std::find(wait_list, wait_list + kWaitListSize, SEMA_QUEUE_RX0) !=
            wait_list + kWaitListSize) {
            log_me("NMEA: GPS silent, UART 0 released");
            U_UART_bReleaseChannel(0, TRUE);
            remove_from_wait_list(wait_list, SEMA_QUEUE_RX0);
        }
    }
    const U32 st = s_u32SystemState;
    if (st == STATE_POINT_OF_SALE || st == STATE_PC_CONNECT || st == STATE_INLINE_TEST) return;
    if (s_s8AcquisitionPeriod >= 0) {
        --s_s8AcquisitionPeriod;
        if (s_s8AcquisitionPeriod == 0) {
            // Writing it again makes its notification re-run the output set-up.
            if (s_sbNmeaOutOn)
                H_DATABASE_bUpdateEverythingBoolean(FCID("SNOE"), TRUE, P_NORMAL, D_UNKNOWN,
                                                    nullptr, DB_NO_TIMEOUT);
            for (auto& port : s_aPortStatusArray)
                port.bLocked = TRUE;
            s_bPortScanTimeOut = TRUE;
            log_me("NMEA: baud search over, every port keeps its rate");
        }
    } else if (--s_nTimeDivider <= 0) {
        T_NMEA_vHandleTransmit();
        s_nTimeDivider = 2;
    }
}

U32 T_NMEA_u32GetInternalIPFI(void) {
    const NMEA_PORT_INFO* p = s_NMEAPortInfo[PORT_INDEX_INTERNAL_GPS];
    return p ? p->u32PFI : 0;
}

U32 T_NMEA_u32GetExternalIPFI(void) {
    const NMEA_PORT_INFO* p = s_NMEAPortInfo[PORT_INDEX_EXTERNAL_GPS];
    return p ? p->u32PFI : 0;
}

U32 T_NMEA_u32GetGPSType(BOOLEAN ext_flag) {
    const NMEA_PORT_INFO* p =
        s_NMEAPortInfo[ext_flag ? PORT_INDEX_EXTERNAL_GPS : PORT_INDEX_INTERNAL_GPS];
    return p ? p->eGPSType : GPS_TYPE_DISCONNECTED;
}

U32 T_NMEA_u32GetExternalDataTimeout(void) {
    const NMEA_PORT_INFO* p = s_NMEAPortInfo[PORT_INDEX_EXTERNAL_GPS];
    return p ? static_cast<U32>(p->nDataTimeout) : 0;
}

void nmea_pause(U32 u32Ms) {
    const U32 start = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    for (;;) {
        // While input is ignored (before the system runs) what arrives is
        // left queued, as it was before pauses read the ports.
        for (const auto& r : kReceivers)
            if (!s_bIgnoreInput && std::find(s_waitList, s_waitList + kWaitListSize, r.sema) !=
                                       s_waitList + kWaitListSize)
                T_NMEA_vHandleReceive(FALSE, s_NMEAPortInfo[r.slot]);
        const U32 gone =
            H_TICK_u32ElapsedTime(start, H_TICK_u32ReadFreeRunningTimerInMilliSeconds());
        if (gone >= u32Ms) return;
        L_CLOCK_Sleep(static_cast<S32>(std::min(u32Ms - gone, kPauseSliceMs)));
    }
}

void nmea_handle_nmea2k(const NMEA2K_MESSAGE* pMsg) {
    const FOURCHARID k = pMsg->fcid;
    if (k == FCID("ILTD")) {
        F32 lat = 0, lon = 0;
        if (nmea_fetch_network_position(&lat, &lon)) {
            T_NMEA_vPrintPosition(POSITION{lat, lon}, NMEA2kData.sPosition);
            NMEA2kData.u32Ready |= 0x10;
        }
    } else if (k == FCID("IHDG")) {
        NMEA2kData.fHeading = pMsg->dbdata.fVal;
        NMEA2kData.u32Ready |= 0x100;
    } else if (k == FCID("ISOG")) {
        NMEA2kData.fSpeed = pMsg->dbdata.fVal;
        NMEA2kData.u32Ready |= 0x1000;
    } else if (k == FCID("IDTM")) {
        // Sentence times are UTC, whatever zone the host is set to.
        const time_t t = static_cast<time_t>(pMsg->dbdata.u32Val);
        tm utc;
        gmtime_r(&t, &utc);
        snprintf(NMEA2kData.sTime, sizeof NMEA2kData.sTime, "%02d%02d%02d,", utc.tm_hour,
                 utc.tm_min, utc.tm_sec);
        snprintf(NMEA2kData.sDate, sizeof NMEA2kData.sDate, "%02d%02d%02d,", utc.tm_mday,
                 utc.tm_mon + 1, utc.tm_year % 100);
        NMEA2kData.u32Ready |= 0x1;
    } else if (k == FCID("IHDP")) {
        NMEA2kData.fHDOP = pMsg->dbdata.fVal;
        NMEA2kData.nFixIndicator = 2;
    } else if (k == FCID("IALT")) {
        NMEA2kData.fAlt = pMsg->dbdata.fVal;
    }
    s_u32NMEA2kReady.store(NMEA2kData.u32Ready);
    NMEA_PORT_INFO* p = s_NMEAPortInfo[PORT_INDEX_NMEA2K_GPS];
    if (NMEA2kData.u32Ready != 0x1111 || !p) return;
    // The "*55" is no checksum: synthesised sentences are not checked.
    char text[200];
    snprintf(text, sizeof text, "NMGGA,%s%s%d,%02d,%3.1f,%3.1f,M,,,0,%04d*55", NMEA2kData.sTime,
             NMEA2kData.sPosition, NMEA2kData.nFixIndicator, 0,
             static_cast<double>(NMEA2kData.fHDOP), static_cast<double>(NMEA2kData.fAlt), 0);
    T_NMEA_vParseSentence(text, p);
    snprintf(text, sizeof text, "NMRMC,%sA,%s%3.1f,%3.1f,%s,*55", NMEA2kData.sTime,
             NMEA2kData.sPosition, dConvertFromInternal(NMEA2kData.fSpeed, D_SPEED, U_KNOTS),
             static_cast<double>(NMEA2kData.fHeading), NMEA2kData.sDate);
    T_NMEA_vParseSentence(text, p);
    char sats[6][100] = {};
    if (U_NMEA_Adaptor_bFetchSatellites(sats[0], sats[1], sats[2], sats[3], sats[4], sats[5])) {
        for (auto& s : sats) {
            s[sizeof s - 1] = 0;
            if (s[0] == 'N') T_NMEA_vParseSentence(s, p);
        }
    }
}

void T_NMEA_vMain(void) {
    db_publish_task_mailbox(FCID("TNME"), M_NMEA, "NMEA Task Mailbox");
    T_NMEA_vSetDefaultSettings(FALSE);
    register_for(FCID("SGPP"), 1, 0, 1);
    register_for(FCID("SNOE"), 1, 0, 1);
    register_for(FCID("CCST"), 1, 0, 0);
    register_for(FCID("SFEF"), 1, 0, 0);
    register_for(FCID("IERD"), 1, 0, 0);
    T_NMEA_SetupNetworkInterface();
    register_for(FCID("CVEW"), 1, 0, 0);
    H_DATABASE_bUpdateEverythingBoolean(FCID("SCCG"), TRUE, P_DEFAULT_SETTING, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
    register_for(FCID("SCCG"), 1, 0, 0);
    T_NMEA_pInitPortInfo(ID_NMEA2K_GPS);
    T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
    H_DATABASE_bUpdateEverythingU32(FCID("GPSE"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    U_UART_bRegisterForChannel(0, '$', SEMA_NMEA_DETECTED);
    register_for(FCID("GPSE"), 1, 1, 0);
    T_NMEA_pInitPortInfo(ID_NETWORK_GPS);
    T_NMEA_pInitPortInfo(ID_GATEWAY_ATTACHED_GPS);
    register_for(FCID("GPSG"), 1, 1, 0);
    T_NMEA_pInitPortInfo(ID_REMOTE_EXTERNAL_GPS);
    register_for(FCID("GPSX"), 1, 1, 0);
    T_NMEA_pInitPortInfo(ID_REMOTE_INTERNAL_GPS);
    register_for(FCID("GPSR"), 1, 1, 0);
    T_NMEA_pInitPortInfo(ID_EXTERNAL_AIS);
    T_NMEA_pInitPortInfo(ID_EXTERNAL_AIS2);
    H_DATABASE_bUpdateEverythingBoolean(FCID("SITP"), FALSE, P_DEFAULT_SETTING, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
    U_UART_bRegisterForChannel(0, '!', SEMA_NMEA_DETECTED);
    U_UART_bRegisterForChannel(2, '!', SEMA_NMEA_DETECTED);
    U_UART_bRegisterForChannel(3, '!', SEMA_NMEA_DETECTED);
    T_NMEA_vAisInit();
    host_control_add_dump("ais", ais_pool_text);
    host_control_add_command("ais-age", ais_age_command);
    host_control_add_dump("nmea-rx", nmea_rx_text);
    s_bPortScanTimeOut = FALSE;
    for (auto& port : s_aPortStatusArray)
        port = PORT_SCAN_STATUS{FALSE, FALSE};
    register_for(FCID("GPSC"), 1, 1, 0);
    s_pTimer = L_TIMER_Allocate();
    if (!s_pTimer) {
        ERROR_error("Working/SOURCE/t_nmea", __LINE__, "NO TIMER");
        U_RESET_vReset(FALSE, FALSE);
    }

    SEMA* wait_list = s_waitList;
    std::fill(wait_list + 3, wait_list + kWaitListSize, 0);
    for (;;) {
        switch (L_SEMA_WaitMultiple(wait_list)) {
        case SEMA_QUEUE_RX0:
            T_NMEA_vHandleReceive(s_bIgnoreInput, s_NMEAPortInfo[PORT_INDEX_EXTERNAL_GPS]);
            break;
        case SEMA_QUEUE_RX2:
            T_NMEA_vHandleReceive(s_bIgnoreInput, s_NMEAPortInfo[PORT_INDEX_EXTERNAL_AIS]);
            break;
        case SEMA_QUEUE_RX3:
            T_NMEA_vHandleReceive(s_bIgnoreInput, s_NMEAPortInfo[PORT_INDEX_EXTERNAL_AIS2]);
            break;
        case SEMA_NMEA_DETECTED:
            wait_list[3] = SEMA_QUEUE_RX0;
            wait_list[4] = SEMA_QUEUE_RX2;
            wait_list[5] = SEMA_QUEUE_RX3;
            break;
        case SEMA_TIMER_NMEA:
            T_NMEA_vHandleTimer(wait_list);
            break;
        case SEMA_MBOX_NMEA:
            while (MSGHEADER* h = L_MBOX_Receive(M_NMEA)) {
                handle_mail(reinterpret_cast<GENERIC_MESSAGE*>(h));
                H_MEMORY_vDumpMail(h);
            }
            break;
        default:
            break;
        }
    }
}

U32 nmea2k_gps_lacks(void) {
    const U32 ready = s_u32NMEA2kReady.load();
    return ready & 0x10 ? ~ready & 0x1101 : 0;
}
