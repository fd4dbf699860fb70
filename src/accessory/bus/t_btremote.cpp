// The wireless remote task BTREMOTETASK: the dongle's messages (modes,
// acknowledgements, heartbeats, hello), the remote's presence in IBTR and
// IBTD, the resend of an unacknowledged request, the 46 s loss check and
// the button machine (short press, the 1 s hold, the two VIEW buttons
// together), with the view buttons stepping the view as the unit's own
// keys do.
#include "accessory/bus/t_btremote_internal.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/mail_payload.h"
#include "nav/engine/t_nav.h"
#include "ui/client/u_keyboard.h"

#include <chrono>

namespace {

constexpr FOURCHARID kTBTR = FCID("TBTR"), kIBTR = FCID("IBTR"), kIBTD = FCID("IBTD"),
                     kTVUE = FCID("TVUE"), kCCST = FCID("CCST");
constexpr S32 kButtonMs = 1000, kAckMs = 1000, kHeartbeatMs = 15000;
// A dongle silent this long is gone.
constexpr S64 kLostSeconds = 46;
constexpr U32 kHoldMs = 1000;
// The view-key task's codes for the two view preset buttons.
constexpr U32 kViewKey1 = 8, kViewKey2 = 2;

REMOTE_DONGLE_OP_MODE s_eDongleOpMode = DONGLE_OP_MODE_NOT_PRESENT;
// Seconds of the monotonic clock at the last message from the dongle; 0
// once declared lost. Wall-clock seconds would jump when the unit takes
// its time from the GPS.
S64 s_s64LastBluetoothRemoteHB = 0;
REMOTE_KEY s_eKey = REMOTE_KEY_NONE;
REMOTE_KEY s_eLastKey = REMOTE_KEY_NONE;
U32 s_u32PressStamp = 0;
bool s_bDoublePress = false;
bool s_bLastPressHold = false;
REMOTE_MSG_TYPE s_eLastRequestType = BLUETOOTH_TYPE_NONE;
U8 s_u8LastRequestValue = 0;
U8 s_u8LastMessageChecksum = 0;
std::atomic<U8> s_u8Battery{0};
U32 s_u32SystemState = 0;

TIMER_INFO* s_pButtonTimer = nullptr;
TIMER_INFO* s_pAckTimer = nullptr;
TIMER_INFO* s_pHeartbeatTimer = nullptr;

S64 monotonic_seconds() {
    using namespace std::chrono;
    // Never 0, which stands for "lost".
    return duration_cast<seconds>(steady_clock::now().time_since_epoch()).count() + 1;
}

[[noreturn]] void out_of_timers(const char* text) {
    ERROR_error("./Working/SOURCE/t_btremote", __LINE__, text);
    U_RESET_vReset(FALSE, FALSE);
}

// Starts a one-shot or repeating timer unless it is allocated already.
void start_once(TIMER_INFO*& t, S32 ms, S32 repeat, SEMA sema, const char* fatal) {
    if (t) return;
    t = L_TIMER_Start(nullptr, ms, repeat, sema);
    if (!t) out_of_timers(fatal);
}

void T_BTREMOTE_vCancelTimer(TIMER_INFO*& t) {
    if (!t) return;
    L_TIMER_Stop(t);
    L_TIMER_Release(t);
    t = nullptr;
}

void T_BTREMOTE_vSendGenericMessage(REMOTE_MSG_TYPE eType, U8 u8Value) {
    auto* m = static_cast<MSG_BLUETOOTH_REMOTE_GENERIC*>(
        H_MEMORY_pvCalloc(1, sizeof(MSG_BLUETOOTH_REMOTE_GENERIC)));
    m->Header.Cmd = CMD_ID_BLUETOOTH_REMOTE_TX;
    m->eMsgtype = eType;
    m->u8Value = u8Value;
    L_MBOX_Send(M_NMEA, &m->Header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

void T_BTREMOTE_vStatusRequest() {
    btr_send_request(BLUETOOTH_TYPE_STATUS, REMOTE_STATUS_TYPE_OP_MODE);
}

void write_flag(FOURCHARID key, U32 value) {
    H_DATABASE_bUpdateEverythingU32(key, value, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

// The first contact: the loss check, the menus and the question for the
// dongle's mode.
void first_contact() {
    if (s_pHeartbeatTimer) return;
    start_once(s_pHeartbeatTimer, kHeartbeatMs, kHeartbeatMs, SEMA_TIMER_BT_HEARTBEAT,
               "T_BTREMOTE_vStartTimer Heartbeat Timer - Out of timers");
    T_BTREMOTE_vSetupAccessoryMenu(TRUE);
    T_BTREMOTE_vStatusRequest();
}

void T_BTREMOTE_vHandleDongleConnected(S32 mode) {
    if (mode == DONGLE_OP_MODE_NORMAL) {
        write_flag(kIBTR, 1);
        btr_remove_pairing();
    } else if (mode >= DONGLE_OP_MODE_FACTORY && mode <= DONGLE_OP_MODE_IDLE) {
        write_flag(kIBTR, 0);
    }
    write_flag(kIBTD, 1);
    first_contact();
    s_bDoublePress = false;
}

U8 T_BTREMOTE_u8StringToInt(const U8* p) {
    auto digit = [](U8 c) -> U8 {
        if (c >= '0' && c <= '9') return static_cast<U8>(c - '0');
        if (c >= 'A' && c <= 'F') return static_cast<U8>(c - 'A' + 10);
        return 0;
    };
    return static_cast<U8>(digit(p[0]) << 4 | digit(p[1]));
}

void T_BTREMOTE_vSendKeyToViewTask(REMOTE_KEY k) {
    T_BTREMOTE_vClearDataBar();
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    if (db_task_mailbox(kTVUE) == 0) return;
    auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_KEY_CHANGE)));
    m->header.Cmd = CMD_ID_KEY_CHANGE;
    m->key = k == REMOTE_KEY_VIEW1 ? kViewKey1 : kViewKey2;
    m->state = KEY_DOWN;
    m->count = 1;
    L_MBOX_Send(M_VIEWKEY, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

void T_BTREMOTE_vHandleBtKey(REMOTE_KEY k) {
    switch (k) {
    case REMOTE_KEY_MENU: {
        const REMOTE_KEY_VIEW v = T_BTREMOTE_eActiveView();
        T_BTREMOTE_vKeyMenu(v, btr_assignment(v, BTR_WORD_MENU));
        break;
    }
    case REMOTE_KEY_DATA_BOX:
        T_BTREMOTE_vDisplayDataBoxes(btr_data_bar_shown() ? FALSE : TRUE);
        break;
    case REMOTE_KEY_MARK:
        T_NAV_vHandleMark();
        break;
    default:
        break;
    }
}

void T_BTREMOTE_vHandleBtKeyPressHold(REMOTE_KEY k) {
    switch (k) {
    case REMOTE_KEY_MENU: {
        const REMOTE_KEY_VIEW v = T_BTREMOTE_eActiveView();
        T_BTREMOTE_vKeyMenu(v, btr_assignment(v, BTR_WORD_MENU_HOLD));
        break;
    }
    case REMOTE_KEY_DATA_BOX:
        if (btr_data_bar_shown()) btr_toggle_data_page();
        break;
    case REMOTE_KEY_MARK:
        T_BTREMOTE_vKeyMark(btr_assignment(REMOTE_VIEW_SONAR_2D, BTR_WORD_MARK_HOLD));
        break;
    default:
        break;
    }
}

void press(REMOTE_KEY k, U32 stamp) {
    if ((s_eKey == REMOTE_KEY_VIEW1 && k == REMOTE_KEY_VIEW2) ||
        (s_eKey == REMOTE_KEY_VIEW2 && k == REMOTE_KEY_VIEW1)) {
        // The pairing gesture, between remote and dongle.
        T_BTREMOTE_vCancelTimer(s_pButtonTimer);
        s_eKey = REMOTE_KEY_NONE;
        s_bDoublePress = true;
        return;
    }
    if (s_bDoublePress || s_eKey != REMOTE_KEY_NONE) return;
    s_eKey = k;
    if (s_eLastKey != REMOTE_KEY_NONE) {
        // A run of PLUS presses keeps the confirmation up; MINUS reopens it.
        const bool remove = k == REMOTE_KEY_MINUS ||
                            (k == REMOTE_KEY_PLUS && s_eLastKey != REMOTE_KEY_PLUS) ||
                            (k != REMOTE_KEY_PLUS && k != s_eLastKey);
        if (remove) T_BTREMOTE_vClearVisualConfirmation();
    }
    s_eLastKey = k;
    s_u32PressStamp = stamp;
    switch (k) {
    case REMOTE_KEY_MARK:
    case REMOTE_KEY_MENU:
        T_BTREMOTE_vClearDataBar();
        start_once(s_pButtonTimer, kButtonMs, 0, SEMA_TIMER_BT_BUTTON,
                   "T_BTREMOTE_vStartTimer Button Timer - Out of timers");
        break;
    case REMOTE_KEY_MINUS:
    case REMOTE_KEY_PLUS:
        T_BTREMOTE_vClearDataBar();
        T_BTREMOTE_vKeyPlusMinus(REMOTE_KEY_PRESS);
        break;
    case REMOTE_KEY_DATA_BOX:
        L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
        start_once(s_pButtonTimer, kButtonMs, 0, SEMA_TIMER_BT_BUTTON,
                   "T_BTREMOTE_vStartTimer Button Timer - Out of timers");
        break;
    default:
        T_BTREMOTE_vSendKeyToViewTask(k);
        break;
    }
}

void release(U32 stamp) {
    s_bDoublePress = false;
    switch (s_eKey) {
    case REMOTE_KEY_MARK:
    case REMOTE_KEY_MENU:
    case REMOTE_KEY_DATA_BOX: {
        T_BTREMOTE_vCancelTimer(s_pButtonTimer);
        // The dongle's clock wraps at 2^32 ms.
        const U32 duration = stamp - s_u32PressStamp;
        const bool hold = duration > kHoldMs;
        if (hold != s_bLastPressHold) T_BTREMOTE_vClearVisualConfirmation();
        s_bLastPressHold = hold;
        if (hold)
            T_BTREMOTE_vHandleBtKeyPressHold(s_eKey);
        else
            T_BTREMOTE_vHandleBtKey(s_eKey);
        break;
    }
    case REMOTE_KEY_MINUS:
    case REMOTE_KEY_PLUS:
        T_BTREMOTE_vKeyPlusMinus(REMOTE_KEY_RELEASE);
        break;
    case REMOTE_KEY_NONE:
    case REMOTE_KEY_WAITING_FOR_RELEASE:
        log_me("BTREMOTE: release with no button active");
        break;
    default:
        break;
    }
    s_eKey = REMOTE_KEY_NONE;
}

void T_BTREMOTE_vHandleButtonTimer() {
    T_BTREMOTE_vCancelTimer(s_pButtonTimer);
    if (s_eKey == REMOTE_KEY_NONE || s_eKey == REMOTE_KEY_WAITING_FOR_RELEASE) return;
    if (!s_bLastPressHold) T_BTREMOTE_vClearVisualConfirmation();
    s_bLastPressHold = true;
    T_BTREMOTE_vHandleBtKeyPressHold(s_eKey);
    s_eKey = REMOTE_KEY_WAITING_FOR_RELEASE;
}

void T_BTREMOTE_vHandleButton(const MSG_BLUETOOTH_REMOTE_BUTTON* m) {
    // The NMEA task gives the button as the 0-based key already.
    const S32 k = m->eRemoteKey;
    if (k < REMOTE_KEY_MARK || k >= REMOTE_KEY_COUNT) return;
    if (m->eRemoteKeyState == REMOTE_KEY_PRESS)
        press(static_cast<REMOTE_KEY>(k), m->u32Timestamp);
    else
        release(m->u32Timestamp);
}

void T_BTREMOTE_vHandleAck(U8 checksum) {
    if (checksum == s_u8LastMessageChecksum) {
        s_u8LastMessageChecksum = 0;
        s_eLastRequestType = BLUETOOTH_TYPE_NONE;
        s_u8LastRequestValue = 0;
    }
    T_BTREMOTE_vCancelTimer(s_pAckTimer);
}

void T_BTREMOTE_vHandleRxMessage(const GENERIC_MESSAGE* g) {
    s_s64LastBluetoothRemoteHB = monotonic_seconds();
    if (s_eDongleOpMode == DONGLE_OP_MODE_NOT_PRESENT) {
        s_eDongleOpMode = DONGLE_OP_MODE_IDLE;
        T_BTREMOTE_vHandleDongleConnected(s_eDongleOpMode);
    }
    // Every remote mail starts with the header and its type.
    const REMOTE_MSG_TYPE type = reinterpret_cast<const MSG_BLUETOOTH_REMOTE_GENERIC*>(g)->eMsgtype;
    switch (type) {
    case BLUETOOTH_TYPE_BUTTON:
        T_BTREMOTE_vHandleButton(reinterpret_cast<const MSG_BLUETOOTH_REMOTE_BUTTON*>(g));
        break;
    case BLUETOOTH_TYPE_STATUS: {
        const auto* s = reinterpret_cast<const MSG_BLUETOOTH_REMOTE_STATUS*>(g);
        if (s->eStatusType != REMOTE_STATUS_TYPE_OP_MODE) break;
        const U8 mode = T_BTREMOTE_u8StringToInt(s->au8Status);
        s_eDongleOpMode = static_cast<REMOTE_DONGLE_OP_MODE>(mode);
        T_BTREMOTE_vHandleDongleConnected(mode);
        break;
    }
    case BLUETOOTH_TYPE_ACK:
        T_BTREMOTE_vHandleAck(reinterpret_cast<const MSG_BLUETOOTH_REMOTE_GENERIC*>(g)->u8Value);
        break;
    case BLUETOOTH_TYPE_HEARTBEAT:
        s_u8Battery = reinterpret_cast<const MSG_BLUETOOTH_REMOTE_GENERIC*>(g)->u8Value;
        break;
    case BLUETOOTH_TYPE_HELLO:
        first_contact();
        break;
    case BLUETOOTH_TYPE_CHECKSUM:
        s_u8LastMessageChecksum = reinterpret_cast<const MSG_BLUETOOTH_REMOTE_GENERIC*>(g)->u8Value;
        start_once(s_pAckTimer, kAckMs, 0, SEMA_TIMER_BT_ACK,
                   "T_BTREMOTE_vStartTimer ACK Timer - Out of timers");
        break;
    default:
        break;
    }
}

void T_BTREMOTE_vHandleHbTimer() {
    if (s_s64LastBluetoothRemoteHB == 0 ||
        monotonic_seconds() - s_s64LastBluetoothRemoteHB < kLostSeconds)
        return;
    log_me("BTREMOTE: dongle lost");
    write_flag(kIBTR, 0);
    write_flag(kIBTD, 0);
    s_s64LastBluetoothRemoteHB = 0;
}

void T_BTREMOTE_vHandleAckTimer() {
    // Left allocated: a second loss is not resent until an acknowledgement.
    s_u8LastMessageChecksum = 0;
    T_BTREMOTE_vSendGenericMessage(s_eLastRequestType, s_u8LastRequestValue);
}

void handle_mail(MSGHEADER* h) {
    auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
    switch (g->Cmd) {
    case CMD_ID_SHUTDOWN:
        T_BTREMOTE_vCancelTimer(s_pButtonTimer);
        T_BTREMOTE_vCancelTimer(s_pAckTimer);
        T_BTREMOTE_vCancelTimer(s_pHeartbeatTimer);
        break;
    case CMD_ID_NEW_DATA: {
        const auto* n = reinterpret_cast<MESSAGE_NEW_DATA*>(h);
        if (n->FourCharId == FCID("CVEW")) {
            T_BTREMOTE_vClearDataBar();
            T_BTREMOTE_vClearVisualConfirmation();
        } else {
            btr_rebuild_branch(n->FourCharId);
        }
        break;
    }
    case CMD_ID_RESET_POS:
        T_BTREMOTE_vSetDefaults(TRUE);
        break;
    case CMD_ID_KEY_CHANGE: {
        // A unit key while the remote holds the keys.
        const auto* k = reinterpret_cast<MSG_KEY_CHANGE*>(h);
        T_BTREMOTE_vClearDataBar();
        // The pairing message tells the user that the unit's VIEW key ends
        // it. That key's mask is 0x0002; the 8 once written beside it is
        // EXIT's mask, and EXIT only hides the data bar here.
        if (k->key == KEY_MASK_VIEW) btr_remove_pairing();
        break;
    }
    case CMD_ID_RUN_SYSTEM:
        db_read_valid_u32(kCCST, &s_u32SystemState);
        break;
    case CMD_ID_BLUETOOTH_REMOTE_RX:
        T_BTREMOTE_vHandleRxMessage(g);
        break;
    default:
        break;
    }
    mail_dispose(h);
}

} // namespace

REMOTE_KEY btr_active_key(void) {
    return s_eKey;
}

void btr_send_request(REMOTE_MSG_TYPE eType, U8 u8Value) {
    s_eLastRequestType = eType;
    s_u8LastRequestValue = u8Value;
    T_BTREMOTE_vSendGenericMessage(eType, u8Value);
}

U8 btr_battery(void) {
    return s_u8Battery;
}

void T_BTREMOTE_vMain(void) {
    db_publish_task_mailbox(kTBTR, M_BT_REMOTE, "Bluetooth Remote Task Maibox");
    static const char* const kChanges[] = {
        "CVEW", "SCSL", "SK01", "SK12", "SK22", "SK32", "SK42", "SK52", "SK62",
        "SK72", "SK13", "SK23", "SK33", "SK43", "SK53", "SK63", "SK73", "SK14",
        "SK24", "SK34", "SK44", "SK54", "SK64", "SK74", "SK05", "SK06", "SK07",
        "SBTB", "IBTR", "IBTD", "CBTM", "CRXM", "CRXT", "IPEN", "CSD0", "CSD1"};
    for (const char* k : kChanges)
        H_DATABASE_bRegisterForDataWithConditions(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]),
                                                  M_BT_REMOTE, TRUE, FALSE, FALSE);
    for (FOURCHARID k : {FCID("YMSS"), FCID("SIUF")})
        H_DATABASE_bRegisterForDataWithConditions(k, M_BT_REMOTE, TRUE, FALSE, TRUE);
    T_BTREMOTE_vSetDefaults(FALSE);
    static const SEMA list[] = {SEMA_MBOX_BTREMOTE, SEMA_TIMER_BT_ACK,    SEMA_TIMER_BT_HEARTBEAT,
                                SEMA_TIMER_BT_CONF, SEMA_TIMER_BT_BUTTON, 0};
    for (;;) {
        switch (L_SEMA_WaitMultiple(list)) {
        case SEMA_TIMER_BT_ACK:
            T_BTREMOTE_vHandleAckTimer();
            break;
        case SEMA_TIMER_BT_HEARTBEAT:
            T_BTREMOTE_vHandleHbTimer();
            break;
        case SEMA_TIMER_BT_CONF:
            T_BTREMOTE_vClearVisualConfirmation();
            break;
        case SEMA_TIMER_BT_BUTTON:
            T_BTREMOTE_vHandleButtonTimer();
            break;
        default:
            while (MSGHEADER* h = L_MBOX_Receive(M_BT_REMOTE))
                handle_mail(h);
            break;
        }
    }
}
