// GPS receivers on the serial ports: which family answers (u-blox or SiRF
// text commands and binary frames), their set-up (update rate, SBAS, the
// sentence set a view needs), the baud scan of an unknown device and the
// move of a receiver to another rate.
#include "nmea/task/t_nmea.h"

#include "nmea/task/t_nmea_internal.h"
#include "nmea/framing/nmea_framing.h"

#include "core/runtime/byte_cursor.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "platform/services/t_uart.h"
#include "ui/client/u_view.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// UBX frames: sync B5 62, class, id, little-endian length, payload, then the
// two Fletcher bytes over class .. payload (zeros here, filled when sent).
constexpr U8 UBX_ColdStart_Initialization[] = {0xB5, 0x62, 0x06, 0x04, 0x04, 0x00,
                                               0xFF, 0xFF, 0x02, 0x00, 0x0E, 0x61};
constexpr U8 UBX_MeasurementRate[] = {0xB5, 0x62, 0x06, 0x08, 0x06, 0x00, 0xFA,
                                      0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr U8 UBX_SBAS_Initialization[] = {0xB5, 0x62, 0x06, 0x16, 0x08, 0x00, 0x03, 0x03,
                                          0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2B, 0xBD};
constexpr U8 UBX_DisableWarnings[] = {0xB5, 0x62, 0x06, 0x02, 0x08, 0x00, 0x01, 0x00,
                                      0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00};
constexpr U8 UBX_POSLLH_Initialization[] = {0xB5, 0x62, 0x06, 0x01, 0x06, 0x00, 0x01,
                                            0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr U8 UBX_VELNET_Initialization[] = {0xB5, 0x62, 0x06, 0x01, 0x06, 0x00, 0x01,
                                            0x12, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// Payload byte of the VELNED rate on the receiver's first serial port.
constexpr int kVelnedRateByte = 9;

// SiRF message 133, DGPS source 1 (SBAS); checksum filled when sent.
constexpr U8 kSbasSourceFrame[] = {0xA0, 0xA2, 0x00, 0x07, 0x85, 0x01, 0x00, 0x00,
                                   0x00, 0x00, 0x00, 0x00, 0x00, 0xB0, 0xB3};

} // namespace

// SiRF message 129: back to NMEA at 38400 baud (GGA, GLL, GSA, GSV, RMC once
// a navigation cycle, checksums on); its checksum is filled when sent.
const U8 u8SwitchToNMEAMsg[32] = {0xA0, 0xA2, 0x00, 0x18, 0x81, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01,
                                  0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01,
                                  0x00, 0x01, 0x00, 0x00, 0x96, 0x00, 0x00, 0x00, 0xB0, 0xB3};

namespace {

constexpr const char* kIdentifyUBlox = "$PUBX,04*XX\r\n";
constexpr const char* kIdentifySirf = "$PSRF101,0,0,0,0,0,0,12,1*XX\r\n";
constexpr const char* cNavmanColdStart = "$PSRF101,0,0,0,0,0,0,12,4*XX\r\n";
constexpr const char* cNavmanFactoryStart = "$PSRF101,0,0,0,0,0,0,12,8*XX\r\n";
constexpr const char* cNavmanFiveHertz = "$PSRF103,00,6,00,0*XX\r\n";
constexpr const char* cSwitchToBinaryMsg = "$PSRF100,0,38400,8,1,0*XX\r\n";

// u-blox sentence rates in navigation solutions (0 = off), in the order of
// cRateInitNames.
constexpr const char* cRateInitNames[] = {"RMC", "GGA", "GSV", "GSA", "VTG", "GLL"};
constexpr int kUbloxRatesDiag[] = {4, 4, 8, 8, 0, 0};
constexpr int kUbloxRatesTest[] = {4, 4, 4, 8, 0, 0};
constexpr int kUbloxRatesChart[] = {1, 4, 0, 0, 0, 0};

// SiRF message numbers (RMC, GGA, GSV, GSA, VTG, GLL, 7) and their rates in
// navigation cycles.
constexpr int cRateInitMsgNumber[] = {4, 0, 3, 2, 5, 1, 7};
constexpr int kSirfRatesDiag[] = {5, 5, 10, 10, 0, 0, 5};
constexpr int kSirfRatesDiagNoFix[] = {1, 1, 2, 2, 0, 0, 1};
constexpr int kSirfRatesTest[] = {5, 5, 5, 10, 0, 0, 5};
constexpr int kSirfRatesChart[] = {1, 5, 0, 0, 0, 0, 0};

constexpr int s_BaudRates[] = {38400, 9600, 4800};

constexpr U32 kCompassNormalMode = 2;
constexpr U32 kCompassDiagMode = 3;

BOOLEAN s_bExtGPSConnected = FALSE;

bool serial(const NMEA_PORT_INFO* p) {
    return p && p->ePortType == NMEA_PORT_TYPE_SERIAL && p->pSerialInfo;
}

void send_bytes(U8 port, const U8* data, size_t size) {
    U_UART_bTransmitData(port, data, static_cast<int>(size));
}

// A text command with its checksum, sent without the terminating NUL.
void send_text(U8 port, const char* command) {
    // Every command ends in "*XX\r\n": the completion stays inside it.
    char text[64];
    const size_t n = strnlen(command, sizeof text - 1);
    memcpy(text, command, n);
    text[n] = 0;
    T_NMEA_vAppendChecksum(text);
    send_bytes(port, reinterpret_cast<const U8*>(text), strlen(text));
}

// A fixed frame with its checksum filled in by `fill` (UBX or SiRF).
void send_frame(U8 port, const U8* frame, size_t size, void (*fill)(U8*, size_t)) {
    U8 copy[40];
    if (size > sizeof copy) return;
    memcpy(copy, frame, size);
    fill(copy, size);
    send_bytes(port, copy, size);
}

void send_ubx(U8 port, const U8* frame, size_t size) {
    send_frame(port, frame, size, nmea_ubx_checksum);
}

void send_sirf(U8 port, const U8* frame, size_t size) {
    send_frame(port, frame, size, nmea_sirf_checksum);
}

// The rate set of a sentence-rate choice.
const int* ublox_rates(NMEA_SENTENCE_RATE r) {
    switch (r) {
    case NMEA_SENTENCE_RATE_DIAG:
        return kUbloxRatesDiag;
    case NMEA_SENTENCE_RATE_TEST:
        return kUbloxRatesTest;
    default:
        return kUbloxRatesChart;
    }
}

bool nmea_output_on() {
    BOOLEAN on = FALSE;
    return H_DATABASE_bFetchBoolean(FCID("SNOE"), &on, nullptr, nullptr) && on;
}

const int* sirf_rates(const NMEA_PORT_INFO* p) {
    const int* rates = kSirfRatesChart;
    if (p->eSentenceRate == NMEA_SENTENCE_RATE_TEST) {
        rates = kSirfRatesTest;
    } else if (p->eSentenceRate == NMEA_SENTENCE_RATE_DIAG) {
        U32 mode = 0, fix = 0;
        rates = db_read_valid_u32(FCID("IGSM"), &mode) && mode > 1 &&
                        db_read_valid_u32(FCID("IPFI"), &fix) && fix
                    ? kSirfRatesDiag
                    : kSirfRatesDiagNoFix;
    }
    if (p->pSerialInfo->u8Port == 0 && nmea_output_on()) rates = kSirfRatesDiag;
    if (s_u32SystemState == STATE_INLINE_TEST) rates = kSirfRatesTest;
    return rates;
}

template <typename T> T* new_mail(CMD_ID cmd) {
    T* m = static_cast<T*>(H_MEMORY_pvCalloc(1, sizeof(T)));
    m->Header.Cmd = cmd;
    return m;
}

void mail_self(GENERIC_MESSAGE* m) {
    L_MBOX_Send(M_NMEA, &m->msghdr, MSG_PRIORITY_NORMAL, 0);
}

// Sets a port's rate and waits until the serial task has done it. Without a
// serial task (nobody publishes its mailbox) nothing is sent.
void set_port_rate(U8 port, int baud) {
    uart_change_baud_rate_and_wait(port, static_cast<U32>(baud), SEMA_BAUDRATE_CHANGED);
}

void purge(const NMEA_SERIAL_INFO* s) {
    if (s->TxDataQueue) L_QUEUE_Purge(s->TxDataQueue);
    if (s->RxDataQueue) L_QUEUE_Purge(s->RxDataQueue);
}

} // namespace

void nmea_ubx_checksum(U8* pFrame, size_t size) {
    if (size < 8) return;
    // Six bytes before the payload, two after it.
    ByteWriter(pFrame + size - 2, 2).u16be(ubx_checksum(pFrame, size - 8)); // checksum A, B
}

void nmea_sirf_checksum(U8* pFrame, size_t size) {
    if (size < 8) return;
    const size_t length = ByteReader(pFrame + 2, 2).u16be(); // payload length
    if (length + 8 != size) return;
    ByteWriter(pFrame + 4 + length, 2).u16be(sirf_checksum(pFrame, length)); // checksum
}

void nmea_wait_sent(U8 u8Port) {
    const QUEUE q = T_UART_nGetQueue(u8Port, TRUE);
    // A serial task that has stopped never empties the queue: give up after
    // 5 s rather than hang the task.
    for (int i = 0; i < 50 && q >= 0 && L_QUEUE_Inquire(q) > 0; ++i)
        nmea_pause(100);
    nmea_pause(100);
}

void T_NMEA_vSetupUBloxSentences(NMEA_PORT_INFO* pPort) {
    if (!serial(pPort)) return;
    const U8 port = pPort->pSerialInfo->u8Port;
    const int* rates = ublox_rates(pPort->eSentenceRate);
    for (size_t i = 0; i < std::size(cRateInitNames); ++i) {
        char text[64];
        snprintf(text, sizeof text, "$PUBX,40,%s,0,%d,0,0*XX\r\n", cRateInitNames[i], rates[i]);
        send_text(port, text);
        nmea_pause(10);
    }
    send_ubx(port, UBX_POSLLH_Initialization, sizeof UBX_POSLLH_Initialization);
    nmea_pause(10);
    U8 velned[sizeof UBX_VELNET_Initialization];
    memcpy(velned, UBX_VELNET_Initialization, sizeof velned);
    if (pPort->eSourceID == ID_INTERNAL_GPS && pPort->bCalculateCOG)
        velned[kVelnedRateByte] = pPort->eSentenceRate == NMEA_SENTENCE_RATE_CHART ? 1 : 4;
    send_ubx(port, velned, sizeof velned);
    nmea_pause(10);
}

void T_NMEA_vSetupNavmanSentences(NMEA_PORT_INFO* pPort) {
    if (!serial(pPort)) return;
    const U8 port = pPort->pSerialInfo->u8Port;
    const int* rates = sirf_rates(pPort);
    for (size_t i = 0; i < std::size(cRateInitMsgNumber); ++i) {
        char text[64];
        snprintf(text, sizeof text, "$PSRF103,%02d,00,%02d,01*XX\r\n", cRateInitMsgNumber[i],
                 rates[i]);
        send_text(port, text);
        nmea_pause(10);
    }
}

void T_NMEA_vIdentifyGPS(NMEA_PORT_INFO* pPort) {
    if (!serial(pPort)) return;
    const U8 port = pPort->pSerialInfo->u8Port;
    T_NMEA_vSetupUBloxSentences(pPort);
    send_text(port, kIdentifyUBlox);
    nmea_pause(100);
    send_text(port, kIdentifySirf);
    nmea_pause(100);
}

void T_NMEA_vTransmitUBloxInitialization(NMEA_RESET eNMEAReset, NMEA_PORT_INFO* pPort) {
    if (!serial(pPort)) return;
    const U8 port = pPort->pSerialInfo->u8Port;
    if (eNMEAReset == NMEA_RESET_COLD) {
        send_ubx(port, UBX_ColdStart_Initialization, sizeof UBX_ColdStart_Initialization);
        nmea_pause(100);
    }
    T_NMEA_vSetupSentences(pPort, UNKNOWN_VIEW);
    send_ubx(port, UBX_MeasurementRate, sizeof UBX_MeasurementRate);
    nmea_pause(100);
    send_ubx(port, UBX_SBAS_Initialization, sizeof UBX_SBAS_Initialization);
    nmea_pause(100);
    send_ubx(port, UBX_DisableWarnings, sizeof UBX_DisableWarnings);
    nmea_pause(10);
}

void T_NMEA_vTransmitNavmanInitialization(NMEA_RESET eNMEAReset, NMEA_PORT_INFO* pPort) {
    if (!serial(pPort)) return;
    const U8 port = pPort->pSerialInfo->u8Port;
    if (eNMEAReset == NMEA_RESET_COLD || eNMEAReset == NMEA_RESET_FACTORY) {
        send_text(port, eNMEAReset == NMEA_RESET_COLD ? cNavmanColdStart : cNavmanFactoryStart);
        nmea_pause(100);
    }
    T_NMEA_vSetupSentences(pPort, UNKNOWN_VIEW);
    send_text(port, cNavmanFiveHertz);
    nmea_pause(100);
}

void T_NMEA_vInitializeGPS(NMEA_RESET eNMEAReset, NMEA_PORT_INFO* pPort) {
    if (!serial(pPort)) return;
    switch (pPort->eGPSType) {
    case GPS_TYPE_UBLOX:
        T_NMEA_vTransmitUBloxInitialization(eNMEAReset, pPort);
        break;
    case GPS_TYPE_COMPASS:
        nmea_compass_disconnected();
        break;
    default:
        T_NMEA_vTransmitNavmanInitialization(eNMEAReset, pPort);
        break;
    }
}

void nmea_compass_disconnected(void) {
    if (s_balready_disconnected) return;
    H_DATABASE_bUpdateEverythingU32(FCID("GPSC"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    s_balready_disconnected = TRUE;
    s_bcompassIdentified = FALSE;
}

void T_NMEA_vNavmanSwitchToBinary(NMEA_SERIAL_INFO* pSerial) {
    if (!pSerial) return;
    send_text(pSerial->u8Port, cSwitchToBinaryMsg);
    nmea_wait_sent(pSerial->u8Port);
}

void T_NMEA_vNavmanSwitchToNMEA(NMEA_SERIAL_INFO* pSerial) {
    if (pSerial) nmea_switch_to_nmea(pSerial->u8Port);
}

void nmea_switch_to_nmea(U8 u8Port) {
    send_sirf(u8Port, u8SwitchToNMEAMsg, sizeof u8SwitchToNMEAMsg);
    nmea_wait_sent(u8Port);
}

void nmea_send_sbas_source(NMEA_SERIAL_INFO* pSerial) {
    if (!pSerial) return;
    send_sirf(pSerial->u8Port, kSbasSourceFrame, sizeof kSbasSourceFrame);
    nmea_wait_sent(pSerial->u8Port);
}

void T_NMEA_vSetupSentences(NMEA_PORT_INFO* pPort, S32 eView) {
    if (!serial(pPort)) return;
    if (pPort->eGPSType == GPS_TYPE_DISCONNECTED || pPort->eGPSType == GPS_TYPE_LEGACY) return;
    if (eView == UNKNOWN_VIEW) eView = U_VIEW_eCurrentView();
    NMEA_SENTENCE_RATE rate;
    U32 compass;
    if (eView == DIAGNOSTIC_GPS_CARTOGRAPHY) {
        rate = NMEA_SENTENCE_RATE_DIAG;
        compass = kCompassDiagMode;
    } else if (eView == IN_LINE_TEST_LAYER) {
        rate = NMEA_SENTENCE_RATE_TEST;
        compass = kCompassNormalMode;
    } else if (nmea_has_diag_client(pPort->eSourceID)) {
        rate = NMEA_SENTENCE_RATE_DIAG;
        compass = kCompassDiagMode;
    } else {
        rate = NMEA_SENTENCE_RATE_CHART;
        compass = kCompassNormalMode;
    }
    if (pPort->pSerialInfo->u8Port == 0 && nmea_output_on()) rate = NMEA_SENTENCE_RATE_DIAG;
    const bool velned_missing =
        pPort->eSourceID == ID_INTERNAL_GPS && pPort->bCalculateCOG && !pPort->bReceivedVELNED;
    if (rate == pPort->eSentenceRate && !velned_missing) return;
    pPort->eSentenceRate = rate;
    switch (pPort->eGPSType) {
    case GPS_TYPE_NAVMAN:
        T_NMEA_vSetupNavmanSentences(pPort);
        break;
    case GPS_TYPE_UBLOX:
        T_NMEA_vSetupUBloxSentences(pPort);
        break;
    case GPS_TYPE_COMPASS: {
        auto* m = new_mail<COMPASS_MSG>(CMD_ID_COMPASS_MODE_CMD);
        m->s32CompassCmd = static_cast<S32>(compass);
        mail_self(&m->Header);
        break;
    }
    default:
        break;
    }
}

void T_NMEA_vGPSDetectedByID(GPS_SOURCE_ID eSourceID) {
    auto* m = new_mail<GPS_DETECT_MSG>(CMD_ID_NMEA_GPS_DETECT);
    m->eSourceID = eSourceID;
    mail_self(&m->Header);
}

void T_NMEA_vConfigureGPS(S32 eView) {
    auto* m = new_mail<GPS_RATE_MSG>(CMD_ID_NMEA_GPS_RATE);
    m->eView = eView;
    mail_self(&m->Header);
}

void T_NMEA_vResetGPS(NMEA_RESET eNMEAReset, GPS_SOURCE_ID eSourceID) {
    auto* m = new_mail<GPS_RESET_MSG>(CMD_ID_NMEA_GPS_RESET);
    m->eSourceID = eSourceID;
    m->eNMEAReset = eNMEAReset;
    mail_self(&m->Header);
}

void nmea_set_ext_gps_connected(void) {
    s_bExtGPSConnected = TRUE;
}

// ---- baud rates

void T_NMEA_vHandleScanBaudRate(NMEA_SERIAL_INFO* pSerialInfo, int nMinShift, int nMaxShift) {
    NMEA_SERIAL_INFO* s = pSerialInfo;
    if (!s) return;
    const U32 st = s_u32SystemState;
    if (st == STATE_POINT_OF_SALE || st == STATE_PC_CONNECT || st == STATE_INLINE_TEST) return;
    if (s_aPortStatusArray[s->u8Port & 3].bLocked) return;
    if (s->u8BaudShiftCounter != 0) {
        --s->u8BaudShiftCounter;
        return;
    }
    s->nNewBaudRate = s_BaudRates[s->u8BaudRateIndex % std::size(s_BaudRates)];
    s->u8BaudRateIndex = static_cast<U8>((s->u8BaudRateIndex + 1) % std::size(s_BaudRates));
    s->u8BaudShiftCounter = static_cast<U8>(
        nMaxShift > nMinShift ? nMinShift + rand() % (nMaxShift - nMinShift) : nMinShift);
    if (s->nNewBaudRate != s->nBaudRate) {
        s->nBaudRate = s->nNewBaudRate;
        // The purge follows the change itself: a purge before the serial
        // task has made it lets a sentence that comes in between at the old
        // rate pass for one at the new, and the scan then locks the port at
        // a rate its receiver does not talk.
        set_port_rate(s->u8Port, s->nBaudRate);
        purge(s);
    }
    if (s->u8BaudShiftCounter > 0) --s->u8BaudShiftCounter;
}

void T_NMEA_vSendBaudRateCommand(int nTargetRate, NMEA_SERIAL_INFO* pSerial, const char* pCommand) {
    if (!pSerial) return;
    const U8 port = pSerial->u8Port;
    set_port_rate(port, 4800);
    if (pCommand) {
        for (int rate : {9600, 38400, 0}) {
            send_text(port, pCommand);
            nmea_wait_sent(port);
            if (rate) set_port_rate(port, rate);
        }
    } else {
        nmea_pause(100);
        set_port_rate(port, 9600);
        nmea_pause(100);
        set_port_rate(port, 38400);
        nmea_pause(100);
    }
    set_port_rate(port, nTargetRate);
    nmea_pause(100);
    purge(pSerial);
}

void T_NMEA_vChangeBaudRate(NMEA_PORT_INFO* pPort, int nBaudRate) {
    if (!serial(pPort) || nBaudRate <= 0) return;
    const U32 st = s_u32SystemState;
    if (st == STATE_POINT_OF_SALE || st == STATE_BURN_IN) nBaudRate = 4800;
    log_me("NMEA: baud rate %d requested on UART %u", nBaudRate,
           static_cast<unsigned>(pPort->pSerialInfo->u8Port));
    char ublox[64], sirf[64];
    snprintf(ublox, sizeof ublox, "$PUBX,41,1,0007,0003,%d,0*XX\r\n", nBaudRate);
    snprintf(sirf, sizeof sirf, "$PSRF100,1,%d,8,1,0*XX\r\n", nBaudRate);
    if (pPort->eGPSType != GPS_TYPE_NAVMAN)
        T_NMEA_vSendBaudRateCommand(nBaudRate, pPort->pSerialInfo, ublox);
    if (pPort->eGPSType != GPS_TYPE_UBLOX)
        T_NMEA_vSendBaudRateCommand(nBaudRate, pPort->pSerialInfo, sirf);
    // The request walks the port through every rate; only from here on does
    // the port stay at the one asked for.
    log_me("NMEA: baud rate %d set on UART %u", nBaudRate,
           static_cast<unsigned>(pPort->pSerialInfo->u8Port));
}
