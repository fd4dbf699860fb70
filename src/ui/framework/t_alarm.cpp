// The alarm task ALARMTASK: one slot per alarm kind, the most serious one
// shown as a pop-up over every view with its initial tone once and its
// reminder tone until answered, the owner's call-backs when the user
// answers, and the end of an alarm shared with the other units of the
// network (GMSG 0x190001 on TCP 50752), so that one answer silences the boat.
//
// The list, the count and the shown slot are guarded by RES_ALARMLIST,
// which the view task also takes while it draws the pop-up.
#include "ui/framework/t_alarm.h"

#include "core/runtime/datatype.h"
#include "core/runtime/gmsg.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "core/runtime/u_networkdest.h"
#include "core/runtime/net_address.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "lang/readouts.h"
#include "ui/framework/t_alarm_internal.h"
#include "ui/alarm_wire/t_alarm_wire.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_view.h"

#include <cstring>

namespace {

constexpr FOURCHARID kTALR = FCID("TALR"), kTTON = FCID("TTON"), kCCST = FCID("CCST"),
                     kSNID = FCID("SNID");
constexpr U32 kAlarmKeys = 0x3FE; // every key but POWER and the soft keys
constexpr GMSG_ID_TYPE GMSG_ID_ALARM_RECEIVE_DATA = 0x190001;
constexpr U32 kNoPriority = 0xFFFFFFFFu;

constexpr U32 kFirstLostSource = DATASOURCE_ALARM_ENGINE, kLastLostSource = DATASOURCE_ALARM_TANK2;

// Guards RES_ALARMLIST for a scope.
struct AlarmListLock {
    AlarmListLock() { L_MUTEX_LockWait(RES_ALARMLIST); }
    ~AlarmListLock() { L_MUTEX_Unlock(RES_ALARMLIST); }
    AlarmListLock(const AlarmListLock&) = delete;
    AlarmListLock& operator=(const AlarmListLock&) = delete;
};

ALARM_SET_MESSAGE* s_list[NUMBER_OF_SUPPORTED_ALARMS];
S32 s_count = 0;
S32 s_shown = -1;
bool s_running = true;
bool s_shownOnScreen = false; // layer and keys registered
MBOX s_toneMbox = 0;
TIMER_INFO* s_reminder = nullptr;
TIMER_INFO* s_spareTimer = nullptr;
bool s_joined = false;
bool s_invalidEventLogged = false;
void* s_peers = nullptr;

LANG_TEXT& txtLostSource = lang::Lost_Source;

bool valid_priority(U32 p) {
    return p < NUMBER_OF_SUPPORTED_ALARMS;
}

bool has_initial(const ALARM_SET_MESSAGE* a) {
    return a->InitialToneID != TONE_USE_CUSTOM || a->pInitialCustomTone != nullptr;
}

bool has_reminder(const ALARM_SET_MESSAGE* a) {
    return a->ReminderToneID != TONE_USE_CUSTOM || a->pReminderCustomTone != nullptr;
}

void play(TONE_SEQUENCE id, const TONE_BURST* custom) {
    if (s_toneMbox == 0) return;
    auto* m = static_cast<MSG_PLAY_TONE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_PLAY_TONE)));
    m->header.Cmd = CMD_ID_PLAY_TONE;
    m->u32Priority = 0;
    m->StandardToneID = id;
    m->pCustomTone = custom;
    m->bAlarmTone = TRUE;
    L_MBOX_Send(s_toneMbox, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

void start_reminder(U32 ms) {
    L_TIMER_Stop(s_reminder);
    // A tone of no length would make the reminder spin.
    L_TIMER_Start(s_reminder, static_cast<S32>(ms > 0 ? ms : 1), 0, SEMA_TIMER_ALARM);
}

void redraw() {
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void show_on_screen(bool on) {
    if (on == s_shownOnScreen) return;
    s_shownOnScreen = on;
    if (on) {
        U_VIEW_bRegisterLayer(vDrawCurrentAlarm, ALARM_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                              nullptr, nullptr);
        U_KEYBOARD_bRegisterKeys(M_ALARM, kAlarmKeys, KEY_DOWN, FALSE, FALSE, CURSOR_8,
                                 REGISTER_ALARM);
    } else {
        U_VIEW_bUnRegisterLayer(ALARM_LAYER);
        U_KEYBOARD_bUnregisterKeys(M_ALARM, kAlarmKeys);
    }
}

// Makes the most serious listed alarm the shown one; under RES_ALARMLIST.
void select_shown() {
    S32 best = -1;
    for (S32 i = 0; i < static_cast<S32>(NUMBER_OF_SUPPORTED_ALARMS) && best < 0; ++i)
        if (s_list[i]) best = i;
    if (best < 0) {
        s_count = 0;
        s_shown = -1;
        show_on_screen(false);
        redraw();
        L_TIMER_Stop(s_reminder);
        return;
    }
    if (best == s_shown) return;
    s_shown = best;
    L_TIMER_Stop(s_reminder);
    ALARM_SET_MESSAGE* a = s_list[best];
    if (has_initial(a)) {
        play(a->InitialToneID, a->pInitialCustomTone);
        if (has_reminder(a)) {
            const U32 reminder =
                T_TONE_u32CalculateToneLength(a->ReminderToneID, a->pReminderCustomTone);
            start_reminder(
                best == static_cast<S32>(TIMER_ALARM)
                    ? reminder
                    : T_TONE_u32CalculateToneLength(a->InitialToneID, a->pInitialCustomTone) +
                          1000);
        }
        // Heard only the first time the alarm comes up.
        a->InitialToneID = TONE_USE_CUSTOM;
        a->pInitialCustomTone = nullptr;
    } else if (has_reminder(a)) {
        start_reminder(1000);
    }
    redraw();
}

// Removes a filled slot; under RES_ALARMLIST.
void remove_slot(U32 p) {
    H_MEMORY_vDumpMail(s_list[p]);
    s_list[p] = nullptr;
    if (static_cast<S32>(p) == s_shown) L_TIMER_Stop(s_reminder);
    if (--s_count <= 0) {
        s_count = 0;
        s_shown = -1;
        show_on_screen(false);
        redraw();
    } else {
        select_shown();
    }
}

void tell_peers(U32 priority) {
    if (!s_peers) return;
    NETWORK_ALARM_MESSAGE msg = {0, priority};
    U32 index = 0;
    while (GMSG_ADDRESS* a = U_NETWORKDEST_gapNext(s_peers, &index, nullptr))
        U_GMSG_bSendMsgNoReply(M_ALARM, a, GMSG_ID_ALARM_RECEIVE_DATA, &DT_NETWORK_ALARM_MESSAGE,
                               &msg, 0);
}

// Returns TRUE when the mail was kept as the alarm's record.
bool handle_set(ALARM_SET_MESSAGE* m, bool extended) {
    if (!s_running) return false;
    U32 state = 0;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchU32(kCCST, &state, &valid, nullptr) || !valid) return false;
    if (!valid_priority(m->Priority)) {
        log_me("alarm: set of alarm %u refused, there are %d kinds", static_cast<U32>(m->Priority),
               NUMBER_OF_SUPPORTED_ALARMS);
        return false;
    }
    if (state == STATE_INLINE_TEST) {
        if (m->pFunctionAlarmCancel) m->pFunctionAlarmCancel();
        return false;
    }
    AlarmListLock lock;
    if (ALARM_SET_MESSAGE* old = s_list[m->Priority]) {
        if (old->pFunctionAlarmCancel) old->pFunctionAlarmCancel();
        remove_slot(m->Priority);
    }
    m->bExtended = extended ? TRUE : FALSE;
    if (!extended) {
        m->pLeftChoice = m->pRightChoice = nullptr;
        m->pFunctionCbLeftKeyAction = m->pFunctionCbRightKeyAction = nullptr;
    }
    s_list[m->Priority] = m;
    if (s_count == 0) show_on_screen(true);
    ++s_count;
    select_shown();
    return true;
}

void handle_clear(const ALARM_CLEAR_MESSAGE* m) {
    if (!s_running) return;
    const U32 p = m->Priority;
    if (valid_priority(p)) {
        AlarmListLock lock;
        if (s_list[p]) remove_slot(p);
    } else if (p != kNoPriority) {
        log_me("alarm: clear of alarm %u ignored, there are %d kinds", p,
               NUMBER_OF_SUPPORTED_ALARMS);
        return;
    }
    tell_peers(p);
}

void handle_key(const MSG_KEY_CHANGE* k) {
    S32 shown;
    {
        AlarmListLock lock;
        shown = s_shown;
    }
    if (shown < 0 || shown == static_cast<S32>(TIMER_ALARM)) {
        alarm_timer_key(k);
        return;
    }
    AlarmListLock lock;
    ALARM_SET_MESSAGE* a = s_list[s_shown];
    if (!a) return;
    const bool west = k->key == KEY_MASK_CURSOR && k->cursor == CURSOR_WEST;
    const bool east = k->key == KEY_MASK_CURSOR && k->cursor == CURSOR_EAST;
    if (a->bExtended && !west && !east) {
        L_SEMA_Signal(SEMA_KEYCLICK_BAD);
        return;
    }
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    ALARM_CALLBACK_FP cb = !a->bExtended ? a->pFunctionAlarmCancel
                           : west        ? a->pFunctionCbLeftKeyAction
                                         : a->pFunctionCbRightKeyAction;
    if (cb) cb();
    const U32 p = static_cast<U32>(s_shown);
    remove_slot(p);
    tell_peers(p);
}

void handle_reminder() {
    if (!s_running) return;
    AlarmListLock lock;
    if (s_shown < 0) return;
    const ALARM_SET_MESSAGE* a = s_list[s_shown];
    if (!a || !has_reminder(a)) return;
    play(a->ReminderToneID, a->pReminderCustomTone);
    start_reminder(T_TONE_u32CalculateToneLength(a->ReminderToneID, a->pReminderCustomTone));
}

void clear_all() {
    AlarmListLock lock;
    for (U32 p = 0; p < NUMBER_OF_SUPPORTED_ALARMS; ++p)
        if (s_list[p]) remove_slot(p);
    redraw();
}

void shutdown() {
    AlarmListLock lock;
    for (ALARM_SET_MESSAGE*& a : s_list) {
        if (a) H_MEMORY_vDumpMail(a);
        a = nullptr;
    }
    s_count = 0;
    s_shown = -1;
    L_TIMER_Stop(s_reminder);
    show_on_screen(false);
    s_running = false;
}

void handle_peer(const ALARM_NETWORK_PEER_ADD_MSG* m) {
    if (!s_peers) return;
    GMSG_ADDRESS a = m->gmsgAddress;
    a.uAddr.Socket.u32Port = SERVICE_PORT_VX_ALARM_BASE;
    U_NETWORKDEST_bRegisterNetworkDestination(s_peers, &a, m->bAdd, 0);
}

void handle_disconnect(const MSG_GMSG_DISCONNECT* m) {
    if (!s_peers) return;
    U_NETWORKDEST_bRegisterNetworkDestination(s_peers, &m->Address, FALSE, 0xFFFFFFFFu);
}

const GMSG_MAP_INFO kNetworkMap[] = {
    {GMSG_ID_ALARM_RECEIVE_DATA, T_ALARM_bHandleDataRecieve, &DT_NETWORK_ALARM_MESSAGE, nullptr,
     nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

void join_network() {
    if (s_joined || !T_ETHERNET_bIsAddressReady()) return;
    s_joined = true;
    U_GMSG_bRegisterMailbox(M_ALARM, RES_ALARM, SEMA_GMSG_ALARM, kNetworkMap,
                            SERVICE_PORT_VX_ALARM_BASE);
    s_peers = U_NETWORKDEST_pvNew();
}

// Returns TRUE when the mail is kept (a listed alarm).
bool handle_mail(GENERIC_MESSAGE* m) {
    switch (m->Cmd) {
    case CMD_ID_SET_ALARM:
    case CMD_ID_SET_EXT_ALARM:
        return handle_set(reinterpret_cast<ALARM_SET_MESSAGE*>(m), m->Cmd == CMD_ID_SET_EXT_ALARM);
    case CMD_ID_CLEAR_ALARM:
        handle_clear(reinterpret_cast<ALARM_CLEAR_MESSAGE*>(m));
        break;
    case CMD_ID_KEY_CHANGE:
        if (s_running) handle_key(reinterpret_cast<MSG_KEY_CHANGE*>(m));
        break;
    case CMD_ID_GMSG_RECEIVE:
        if (s_running)
            U_GMSG_bHandleReceive(reinterpret_cast<MSG_GMSG_RECEIVE*>(m));
        else
            U_GMSG_bSkipReceive(reinterpret_cast<MSG_GMSG_RECEIVE*>(m));
        break;
    case CMD_ID_GMSG_DISCONNECT:
        if (s_running) handle_disconnect(reinterpret_cast<MSG_GMSG_DISCONNECT*>(m));
        break;
    case CMD_ID_ALARM_ADD_PEER:
        if (s_running) handle_peer(reinterpret_cast<ALARM_NETWORK_PEER_ADD_MSG*>(m));
        break;
    case CMD_ID_RESET_POS:
        alarm_restore_defaults();
        T_ALARM_vRegisterMenu();
        break;
    case CMD_ID_RUN_SYSTEM:
        T_ALARM_vRegisterMenu();
        break;
    case CMD_ID_NEW_DATA: {
        const FOURCHARID key = reinterpret_cast<MESSAGE_NEW_DATA*>(m)->FourCharId;
        if (key == kSNID || key == kCCST) T_ALARM_vRegisterMenu();
        break;
    }
    case CMD_ID_SHUTDOWN:
        shutdown();
        break;
    default:
        break;
    }
    return false;
}

} // namespace

BOOLEAN T_ALARM_bHandleDataRecieve(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const U32 priority =
        network_alarm_ended(static_cast<const NETWORK_ALARM_MESSAGE*>(pMsgInfo->pStructMsg));
    if (priority == kNoPriority) return TRUE;
    AlarmListLock lock;
    if (s_list[priority]) remove_slot(priority);
    return TRUE;
}

void vDrawCurrentAlarm(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    AlarmListLock lock;
    if (s_shown < 0 || !s_list[s_shown] || !s_list[s_shown]->pMessageString) return;
    const ALARM_SET_MESSAGE* a = s_list[s_shown];
    const COLOR* col = gCOLOR_pcolColorTable;
    const U32 p = static_cast<U32>(s_shown);
    if (p >= kFirstLostSource && p <= kLastLostSource) {
        const char* title = txtLostSource[nCurrentLanguage];
        const FONT_DEF* big = std_16x17_font_def_ptr;
        const S32 w =
            2 * static_cast<S32>(G_STRING_u32GetWidth(big, reinterpret_cast<const BYTE*>(title)));
        const S32 h = 5 * static_cast<S32>(G_FONTS_u32GetHeight(big)) / 2;
        const POINT corner{(800 - w) / 2, (480 - h) / 2};
        G_BOX_vDrawRoundedFilled(pBitmap, col[67], &corner, static_cast<U32>(w),
                                 static_cast<U32>(h), 5);
        const POINT inner{corner.x + 2, corner.y + 2};
        G_BOX_vDrawRoundedFilled(pBitmap, col[35], &inner, static_cast<U32>(w - 4),
                                 static_cast<U32>(h - 4), 5);
        for (S32 y : {239, 240}) {
            const POINT a0{corner.x + 11, y}, a1{corner.x + w - 11, y};
            G_LINE_vDraw(pBitmap, col[32], &a0, &a1);
        }
        POINT t{(800 - static_cast<S32>(
                           G_STRING_u32GetWidth(big, reinterpret_cast<const BYTE*>(title)))) /
                    2,
                245};
        G_STRING_vPut(pBitmap, col[32], &t, big, reinterpret_cast<const BYTE*>(title));
        const FONT_DEF* small = std_11x14_font_def_ptr;
        POINT s{(800 - static_cast<S32>(G_STRING_u32GetWidth(
                           small, reinterpret_cast<const BYTE*>(a->pMessageString)))) /
                    2,
                corner.y + 11};
        G_STRING_vPut(pBitmap, col[32], &s, small,
                      reinterpret_cast<const BYTE*>(a->pMessageString));
    } else if (a->bExtended) {
        U_DIALOG_vDrawDialogWithConfirm(pBitmap, a->pMessageString, std_11x14_font_def_ptr, 2, 533,
                                        a->pLeftChoice, a->pRightChoice, JUSTIFICATION_CENTER,
                                        JUSTIFICATION_CENTER,
                                        a->pFunctionCbLeftKeyAction ? TRUE : FALSE,
                                        a->pFunctionCbRightKeyAction ? TRUE : FALSE);
    } else {
        U_DIALOG_vDrawDialog(pBitmap, a->pMessageString, std_11x14_font_def_ptr, 2, 533,
                             a->pLeftIcon, a->pRightIcon, JUSTIFICATION_CENTER,
                             JUSTIFICATION_CENTER);
    }
}

std::string alarm_shown_text(ALARM_PRIORITY priority) {
    AlarmListLock lock;
    if (s_shown != static_cast<S32>(priority) || !s_list[s_shown] ||
        !s_list[s_shown]->pMessageString)
        return {};
    return s_list[s_shown]->pMessageString;
}

S32 alarm_shown(void) {
    AlarmListLock lock;
    return s_shown;
}

S32 alarm_count(void) {
    AlarmListLock lock;
    return s_count;
}

void T_ALARM_vMain(void) {
    db_publish_task_mailbox(kTALR, M_ALARM, "Alarm Task Maibox");
    while ((s_toneMbox = db_task_mailbox(kTTON)) == 0)
        L_CLOCK_Sleep(1);
    alarm_register_menus();
    s_reminder = L_TIMER_Allocate();
    s_spareTimer = L_TIMER_Allocate();
    if (!s_reminder || !s_spareTimer) {
        // Without its reminder timer the task could list alarms but never
        // repeat their tones: start again rather than run half deaf.
        ERROR_error(__FILE_NAME__, __LINE__, "Unable to allocate an Alarm Timer");
        U_RESET_vReset(FALSE, FALSE);
    }
    H_DATABASE_bRegisterForDataWithConditions(kSNID, M_ALARM, TRUE, FALSE, FALSE);
    H_DATABASE_bRegisterForDataWithConditions(kCCST, M_ALARM, TRUE, FALSE, FALSE);
    L_SEMA_SetPending(SEMA_CLEAR_ALARMS);
    alarm_timer_load();
    static const SEMA list[] = {SEMA_MBOX_ALARM, SEMA_TIMER_ALARM, SEMA_CLEAR_ALARMS, 0};
    for (;;) {
        join_network();
        const ERC s = L_SEMA_WaitMultiple(list);
        if (s == SEMA_TIMER_ALARM) {
            handle_reminder();
        } else if (s == SEMA_CLEAR_ALARMS) {
            if (s_running) clear_all();
        } else if (s == SEMA_MBOX_ALARM) {
            while (MSGHEADER* h = L_MBOX_Receive(M_ALARM))
                if (!handle_mail(reinterpret_cast<GENERIC_MESSAGE*>(h))) H_MEMORY_vDumpMail(h);
        } else {
            // Only a wait that could not be set up (another task waiting on
            // one of these semaphores) returns anything else. Nothing is
            // lost by waiting again, so the unit is not reset for it; the
            // pause keeps a lasting conflict from filling the log.
            if (!s_invalidEventLogged) log_me("alarm: Invalid event %d", static_cast<int>(s));
            s_invalidEventLogged = true;
            L_CLOCK_Sleep(100);
        }
    }
}
