// The accessories on the GPS port that speak proprietary "ZRW" sentences:
// the wireless remote's dongle (keys, status, hello, heartbeat and
// acknowledgements to and from the remote task) and the heading compass
// (its menus, commands and calibration); and the GPS source override menu.
#include "nmea/task/t_nmea.h"

#include "nmea/task/nmea_rows.h"
#include "nmea/task/t_nmea_internal.h"

#include "nmea/framing/nmea_dongle.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/net_address.h"
#include "platform/services/t_uart.h"
#include "lang/gps.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

using nmea_rows::ROW;

// The override menu's lists live as long as the menu task may show them.
LANG_TEXT* aGPSReceiverOverrideChoices[7];
U32 aGPSReceiverOverrideValues[7];
U32 s_nOverrideChoices = 0;

// The transmit port of the external GPS source, or -1 without one.
int gps_port() {
    const NMEA_PORT_INFO* p = s_NMEAPortInfo[PORT_INDEX_EXTERNAL_GPS];
    return p && p->pSerialInfo ? p->pSerialInfo->u8Port : -1;
}

// Completes and sends a sentence written without its checksum ("...*");
// returns the checksum byte.
U8 send_sentence(int port, char* text) {
    T_NMEA_vAppendChecksum(text);
    const char* star = strchr(text, '*');
    if (port >= 0)
        U_UART_bTransmitData(static_cast<U8>(port), reinterpret_cast<const U8*>(text),
                             static_cast<int>(strlen(text)));
    return star ? dongle_hex_byte(star + 1) : 0;
}

void send_compass(const char* format, int value) {
    char text[48];
    snprintf(text, sizeof text - 5, format, value);
    send_sentence(gps_port(), text);
}

template <typename T> T* remote_mail(REMOTE_MSG_TYPE type) {
    T* m = static_cast<T*>(H_MEMORY_pvMallocNoWait(sizeof(T)));
    if (!m) return nullptr;
    memset(m, 0, sizeof *m);
    m->Header.Cmd = CMD_ID_BLUETOOTH_REMOTE_RX;
    m->eMsgtype = type;
    return m;
}

void to_remote(GENERIC_MESSAGE* m) {
    if (m) L_MBOX_Send(M_BT_REMOTE, &m->msghdr, MSG_PRIORITY_NORMAL, 0);
}

void generic_to_remote(REMOTE_MSG_TYPE type, U8 value) {
    auto* m = remote_mail<MSG_BLUETOOTH_REMOTE_GENERIC>(type);
    if (m) m->u8Value = value;
    to_remote(m ? &m->Header : nullptr);
}

// "$PZRW125,hh*" with the two checksum characters of the sentence heard.
void acknowledge(const char (&ack)[2]) {
    char text[32];
    snprintf(text, sizeof text - 5, "$PZRW125,%c%c*", ack[0], ack[1]);
    send_sentence(gps_port(), text);
}

void register_calibration(BOOLEAN bRunning) {
    if (bRunning)
        register_menu_action_row(nmea_rows::row(ROW::COMPASS_CALIBRATION_STOP),
                                 T_NMEA_vCompassCalibrationStop);
    else
        register_menu_action_row(nmea_rows::row(ROW::COMPASS_CALIBRATION_START),
                                 T_NMEA_vCompassCalibrationStart);
}

void readout(const char* key, const char* item, const char* const* label) {
    DB_DATA_TYPE v;
    v.u32Val = MAKE_FOURCHARID(item[0], item[1], item[2], item[3]);
    H_DATABASE_bUpdateEverything(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), v, P_NORMAL,
                                 D_FCID, label, DB_NO_TIMEOUT);
}

// The compass answers a mode change with one element: taken and dropped.
void drop_mode_answer() {
    const NMEA_PORT_INFO* p = s_NMEAPortInfo[PORT_INDEX_EXTERNAL_GPS];
    if (!p || !p->pSerialInfo) return;
    U16 element;
    L_QUEUE_GetWaitTicks(p->pSerialInfo->RxDataQueue, &element, 10);
}

} // namespace

// ---- the wireless remote's dongle

void T_NMEA_vHandleDongleSentence(char* pSentence, NMEA_PORT_INFO* pPort) {
    (void)pPort;
    DongleSentence d;
    if (!nmea_dongle_parse(pSentence, &d)) return;
    if (d.bAcknowledge) acknowledge(d.acAck);
    switch (d.kind) {
    case DongleKind::Button: {
        auto* m = remote_mail<MSG_BLUETOOTH_REMOTE_BUTTON>(BLUETOOTH_TYPE_BUTTON);
        if (!m) return;
        m->eRemoteKey = static_cast<REMOTE_KEY>(d.u8Key);
        m->eRemoteKeyState = static_cast<REMOTE_KEY_STATE>(d.u8State);
        m->u32Timestamp = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
        to_remote(&m->Header);
        break;
    }
    case DongleKind::Status: {
        auto* m = remote_mail<MSG_BLUETOOTH_REMOTE_STATUS>(BLUETOOTH_TYPE_STATUS);
        if (!m) return;
        m->eStatusType = static_cast<REMOTE_STATUS_TYPE>(d.u8Value);
        static_assert(sizeof m->au8Status == sizeof d.au8Status);
        memcpy(m->au8Status, d.au8Status, sizeof m->au8Status);
        to_remote(&m->Header);
        break;
    }
    case DongleKind::Hello:
        generic_to_remote(BLUETOOTH_TYPE_HELLO, 0);
        break;
    case DongleKind::Heartbeat:
        generic_to_remote(BLUETOOTH_TYPE_HEARTBEAT, d.u8Value);
        break;
    case DongleKind::Ack:
        generic_to_remote(BLUETOOTH_TYPE_ACK, d.u8Value);
        break;
    case DongleKind::None:
        break;
    }
}

void T_NMEA_vSendDongleSentence(const GENERIC_MESSAGE* pMsg) {
    const auto* m = reinterpret_cast<const MSG_BLUETOOTH_REMOTE_GENERIC*>(pMsg);
    const int port = gps_port();
    if (!m || port < 0) return;
    static constexpr struct {
        REMOTE_MSG_TYPE type;
        int number;
    } kOut[] = {{BLUETOOTH_TYPE_STATUS, 127},
                {BLUETOOTH_TYPE_SET_MODE, 126},
                {BLUETOOTH_TYPE_BAUDRATE, 128},
                {BLUETOOTH_TYPE_POLLINGRATE, 129}};
    for (const auto& row : kOut) {
        if (row.type != m->eMsgtype) continue;
        char text[32];
        snprintf(text, sizeof text - 5, "$PZRW%d,%02x*", row.number, m->u8Value);
        // The remote task matches the dongle's acknowledgement by this byte.
        generic_to_remote(BLUETOOTH_TYPE_CHECKSUM, send_sentence(port, text));
        return;
    }
}

// ---- the heading compass

void T_NMEA_vSetupCompassMenus(void) {
    register_menu_row(nmea_rows::row(ROW::HEADING_OFFSET));
    register_menu_row(nmea_rows::row(ROW::HEADING_LINE));
    // The compass starts at the heading rate the row starts with.
    const MENU_ROW& rate = nmea_rows::row(ROW::HDG_FREQUENCY);
    send_compass("$PZRW153,%d*", static_cast<int>(nmea_rows::starts(ROW::HDG_FREQUENCY)));
    BOOLEAN super = FALSE;
    if (H_DATABASE_bFetchBoolean(FCID("SMSU"), &super, nullptr, nullptr) && super) {
        write_menu_row_default(rate, P_NORMAL);
        H_DATABASE_bRegisterForDataWithConditions(rate.key, M_NMEA, TRUE, FALSE, TRUE);
        register_menu_row(rate);
        register_calibration(FALSE);
    }
    readout("BPTH", "IPTH", lang::Pitch);
    readout("BROL", "IROL", lang::Roll);
    readout("BHDI", "IHDC", lang::Heading);
    L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
}

void T_NMEA_vCompassCalibrationStart(void) {
    send_compass("$PZRW150,%1d*", COMPASS_TEST_MODE);
    L_CLOCK_Sleep(10);
    send_compass("$PZRW151,%d*", TEST_RUN_HARD_IRON_CAL);
    unregister_menu_row(nmea_rows::row(ROW::COMPASS_CALIBRATION_START));
    register_calibration(TRUE);
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NMEA_vCompassCalibrationStop(void) {
    send_compass("$PZRW151,%d*", TEST_STOP_HARD_IRON_CAL);
    L_CLOCK_Sleep(500);
    send_compass("$PZRW150,%1d*", COMPASS_NORMAL_MODE);
    drop_mode_answer();
    unregister_menu_row(nmea_rows::row(ROW::COMPASS_CALIBRATION_STOP));
    register_calibration(FALSE);
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void nmea_handle_compass_mail(CMD_ID cmd, S32 s32Value) {
    const S8 small = static_cast<S8>(s32Value);
    switch (cmd) {
    case CMD_ID_COMPASS_HDG_RATE:
        if (small >= 1 && small <= 10) send_compass("$PZRW153,%d*", small);
        break;
    case CMD_ID_COMPASS_PNR_RATE:
        if (small >= 1 && small <= 10) send_compass("$PZRW154,%d*", small);
        break;
    case CMD_ID_COMPASS_TEST_CMD:
        if (small >= TEST_SEND_VERSION && small <= TEST_SEND_CAL_DATA)
            send_compass("$PZRW151,%d*", small);
        break;
    case CMD_ID_COMPASS_BAUD_RATE:
        if (s32Value == COMPASS_BAUD_4800 || s32Value == COMPASS_BAUD_9600 ||
            s32Value == COMPASS_BAUD_38400) {
            send_compass("$PZRW152,%d*", s32Value);
            if (NMEA_PORT_INFO* p = s_NMEAPortInfo[PORT_INDEX_EXTERNAL_GPS]; p && p->pSerialInfo) {
                p->pSerialInfo->nBaudRate = p->pSerialInfo->nNewBaudRate = s32Value;
                U_UART_bChangeBaudRate(p->pSerialInfo->u8Port, static_cast<U32>(s32Value));
            }
        }
        break;
    case CMD_ID_COMPASS_MODE_CMD:
        if (small >= COMPASS_TEST_MODE && small <= COMPASS_ALL_MSG_MODE) {
            send_compass("$PZRW150,%1d*", small);
            if (small != COMPASS_TEST_MODE) drop_mode_answer();
        }
        break;
    default:
        break;
    }
}

namespace {
void compass_mail(CMD_ID cmd, S32 value) {
    auto* m = static_cast<COMPASS_MSG*>(H_MEMORY_pvCalloc(1, sizeof(COMPASS_MSG)));
    m->Header.Cmd = cmd;
    m->s32CompassCmd = value;
    L_MBOX_Send(M_NMEA, &m->Header.msghdr, MSG_PRIORITY_NORMAL, 0);
}
} // namespace

void T_NMEA_vRunCompassTest(COMPASS_TEST eTest) {
    compass_mail(CMD_ID_COMPASS_TEST_CMD, eTest);
}

void T_NMEA_vSetCompassMsgRate(COMPASS_MSG_TYPE eMsg, S32 rateInHz) {
    if (eMsg == HDG_MSG) compass_mail(CMD_ID_COMPASS_HDG_RATE, rateInHz);
    if (eMsg == PNR_MSG) compass_mail(CMD_ID_COMPASS_PNR_RATE, rateInHz);
}

void T_NMEA_vSetCompassBaudRate(COMPASS_BAUD baud) {
    compass_mail(CMD_ID_COMPASS_BAUD_RATE, baud);
}

void T_NMEA_vSetCompassMode(COMPASS_MODE eMode) {
    compass_mail(CMD_ID_COMPASS_MODE_CMD, eMode);
}

// ---- the GPS source override menu

void T_NMEA_vRegenerateGPSSourcePriorityMenu(void) {
    const MENU_ROW& row = nmea_rows::row(ROW::GPS_RECEIVER_OVERRIDE);
    const MENU_CHOICE_LIST& all = row.choices;
    // The key saying each receiver is there, in the order of the row's
    // choices after automatic, which is always offered.
    static constexpr FOURCHARID kPresent[] = {FCID("GPSG"), FCID("GPSE"), FCID("GPSX"),
                                              FCID("GPSR")};
    static_assert(std::size(kPresent) + 1 == std::size(nmea_rows::kGpsReceivers.values));
    static_assert(std::size(nmea_rows::kGpsReceivers.values) <=
                  std::size(aGPSReceiverOverrideChoices));
    U32 count = 0;
    for (U32 i = 0; i < all.count; ++i) {
        U32 v = 0;
        BOOLEAN valid = FALSE;
        if (i > 0 &&
            !(H_DATABASE_bFetchU32(kPresent[i - 1], &v, &valid, nullptr) && valid && v != 0))
            continue;
        aGPSReceiverOverrideChoices[count] = all.texts[i];
        aGPSReceiverOverrideValues[count++] = all.values[i];
    }
    s_nOverrideChoices = count;
    unregister_menu_row(row);
    BOOLEAN found = FALSE, valid = FALSE;
    const bool networked =
        H_DATABASE_bFetchBoolean(FCID("SFEF"), &found, &valid, nullptr) && valid && found;
    // A networked unit chooses its source through the network menus.
    if (!networked && !T_ETHERNET_bIsAddressReady())
        register_menu_row_choices(row,
                                  {aGPSReceiverOverrideChoices, aGPSReceiverOverrideValues, count});
}

U32 nmea_override_choices(const U32** ppValues) {
    if (ppValues) *ppValues = aGPSReceiverOverrideValues;
    return s_nOverrideChoices;
}
