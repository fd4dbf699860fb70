// The keyboard task: the per-key user lists, registration by mail, the 40 ms
// poll of the key reader, delivery of each key change to the head user, and
// the long presses of GOTO and VIEW.
#include "ui/framework/t_keyboard.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "lang/startup.h"
#include "lang/system.h"
#include "ui/framework/system_rows.h"
#include "ui/framework/t_keyboard_internal.h"
#include "ui/framework/t_keyboard_pos_internal.h"
#include "ui/framework/menu_priority.h"
#include "ui/framework/t_menu.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_menu.h"
#include "ui/client/ui_clock.h"

#include "host/devices/host_dev.h"
#include "ui/framework/CViewSelectMenu.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr FOURCHARID kTKBD = FCID("TKBD"), kSMDL = FCID("SMDL"), kCKCK = FCID("CKCK"),
                     kCDSM = FCID("CDSM"), kCCST = FCID("CCST"), kCSD0 = FCID("CSD0"),
                     kCSD1 = FCID("CSD1"), kSDBV = FCID("SDBV");
constexpr S32 kFirstPollMs = 10, kPollMs = 40;
// Held longer than these, GOTO starts man overboard and VIEW opens the
// view-selection pop-up.
constexpr U32 kLongGotoMs = 1499, kLongViewMs = 1000;

// One registration of one mailbox for one key.
typedef struct tag_KEY_USER {
    U32 key_ID;
    KEY_USAGE usage;
    KEY_STATE state;
    CURSOR_MODE cursor_mode;
    BOOLEAN repeat;
    BOOLEAN accelerate;
    MBOX mailbox;
    U32 flag;
    struct tag_KEY_USER* next;
} KEY_USER;

KEY_USER* s_pKeyPower = nullptr;
KEY_USER* s_pKeyMenu = nullptr;
KEY_USER* s_pKeyExit = nullptr;
KEY_USER* s_pKeyView = nullptr;
KEY_USER* s_pKeyCursor = nullptr;
KEY_USER* s_pKeyZoomIn = nullptr;
KEY_USER* s_pKeyZoomOut = nullptr;
KEY_USER* s_pKeyMark = nullptr;
KEY_USER* s_pKeyGoto = nullptr;
KEY_USER* s_pKeyInfo = nullptr;
KEY_USER* s_pKeySoftKey1 = nullptr;
KEY_USER* s_pKeySoftKey2 = nullptr;
KEY_USER* s_pKeySoftKey3 = nullptr;

typedef struct {
    HKEY_ID hKey;
    U32 KeyName; // mask bit
    KEY_USER** pListHead;
} KEY_CROSS_REFERENCE;

// In HKEY_ID order.
const KEY_CROSS_REFERENCE kCrossReference[HKEY_NUM_KEYS] = {
    {HKEY_POWER, KEY_MASK_POWER, &s_pKeyPower},
    {HKEY_MENU, KEY_MASK_MENU, &s_pKeyMenu},
    {HKEY_EXIT, KEY_MASK_EXIT, &s_pKeyExit},
    {HKEY_VIEW, KEY_MASK_VIEW, &s_pKeyView},
    {HKEY_CURSOR, KEY_MASK_CURSOR, &s_pKeyCursor},
    {HKEY_ZOOM_IN, KEY_MASK_ZOOM_IN, &s_pKeyZoomIn},
    {HKEY_ZOOM_OUT, KEY_MASK_ZOOM_OUT, &s_pKeyZoomOut},
    {HKEY_MARK, KEY_MASK_MARK, &s_pKeyMark},
    {HKEY_GOTO, KEY_MASK_GOTO, &s_pKeyGoto},
    {HKEY_INFO, KEY_MASK_INFO, &s_pKeyInfo},
    {HKEY_SOFT_KEY_1, KEY_MASK_SOFT_KEY_1, &s_pKeySoftKey1},
    {HKEY_SOFT_KEY_2, KEY_MASK_SOFT_KEY_2, &s_pKeySoftKey2},
    {HKEY_SOFT_KEY_3, KEY_MASK_SOFT_KEY_3, &s_pKeySoftKey3},
};

// The twelve keys other than POWER, in the order they are registered and
// the key reader is programmed.
constexpr HKEY_ID kOrdered[12] = {HKEY_MENU,    HKEY_VIEW,       HKEY_EXIT,       HKEY_CURSOR,
                                  HKEY_ZOOM_IN, HKEY_ZOOM_OUT,   HKEY_MARK,       HKEY_GOTO,
                                  HKEY_INFO,    HKEY_SOFT_KEY_1, HKEY_SOFT_KEY_2, HKEY_SOFT_KEY_3};

// The head each key reader entry was last programmed for (POWER has none).
const KEY_USER* s_pOldHead[HKEY_NUM_KEYS];
bool s_bProgrammed[HKEY_NUM_KEYS];

U32 s_gotoPressMs = 0, s_gotoSeenMs = 0;
bool s_bGotoSeen = false, s_bGotoTriggered = false;
U32 s_powerPressMs = 0;
U32 s_viewPressMs = 0;
bool s_bViewDone = false;
KEY_STATE s_eLastViewState = KEY_UP;
std::atomic<U32> s_u32Polls{0};
bool s_bMenuRegistered = false;

void insert(KEY_USER** head, KEY_USER* node) {
    // Ahead of the first node at the same or a lower level: newest first
    // within a level.
    KEY_USER** at = head;
    while (*at && static_cast<U32>((*at)->usage) > static_cast<U32>(node->usage))
        at = &(*at)->next;
    node->next = *at;
    *at = node;
}

void add_node(HKEY_ID k, const MSG_REGISTER_FOR_KEYS* r) {
    auto* n = static_cast<KEY_USER*>(H_MEMORY_pvMalloc(sizeof(KEY_USER)));
    memset(n, 0, sizeof *n);
    n->key_ID = kCrossReference[k].KeyName;
    n->usage = r->usage;
    n->state = r->state;
    n->cursor_mode = r->cursor_mode;
    n->repeat = r->repeat;
    n->accelerate = r->accelerate;
    n->mailbox = r->mailbox;
    n->flag = r->flag;
    insert(kCrossReference[k].pListHead, n);
}

// The key names of the keypad script (the arrows are the cursor key), in
// HKEY_ID order.
constexpr const char* kKeyNames[HKEY_NUM_KEYS] = {"POWER",   "MENU",     "EXIT", "VIEW", "CURSOR",
                                                  "ZOOM_IN", "ZOOM_OUT", "MARK", "GOTO", "INFO",
                                                  "SOFT1",   "SOFT2",    "SOFT3"};

// Who takes each key, for the control FIFO's "keys" dump: written by this
// task whenever a registration changes, read by the control thread, so a
// person or a test driving the unit by keys can wait until a key goes where
// it is meant to before pressing it.
std::mutex s_usersTextLock;
std::string s_usersText;

void write_users_text() {
    std::string out;
    for (const KEY_CROSS_REFERENCE& x : kCrossReference) {
        out += kKeyNames[x.hKey];
        for (const KEY_USER* u = *x.pListHead; u; u = u->next)
            out += std::string(" ") + get_mailbox_name(u->mailbox) + ":" +
                   std::to_string(static_cast<U32>(u->usage));
        out += "\n";
    }
    const std::lock_guard<std::mutex> hold(s_usersTextLock);
    s_usersText = std::move(out);
}

std::string users_text() {
    const std::lock_guard<std::mutex> hold(s_usersTextLock);
    return s_usersText;
}

void T_KEYBOARD_vReConfigure() {
    write_users_text();
    for (HKEY_ID k : kOrdered) {
        const KEY_USER* head = *kCrossReference[k].pListHead;
        if (s_bProgrammed[k] && head == s_pOldHead[k]) continue;
        s_bProgrammed[k] = true;
        s_pOldHead[k] = head;
        if (head)
            H_KEYBOARD_vSetupKey(k, head->repeat, head->accelerate, head->cursor_mode);
        else
            H_KEYBOARD_vSetupKey(k, FALSE, FALSE, CURSOR_4);
    }
}

void T_KEYBOARD_vRegister(MSG_REGISTER_FOR_KEYS* r) {
    // POWER is taken only by a request for POWER alone.
    if (r->keys == KEY_MASK_POWER) {
        add_node(HKEY_POWER, r);
        r->pass = TRUE;
    } else {
        for (HKEY_ID k : kOrdered) {
            if (!(r->keys & kCrossReference[k].KeyName)) continue;
            add_node(k, r);
            r->pass = TRUE;
        }
    }
    T_KEYBOARD_vReConfigure();
}

void T_KEYBOARD_vUnregister(const MSG_UNREGISTER_FOR_KEYS* r) {
    for (const KEY_CROSS_REFERENCE& x : kCrossReference) {
        if (!(r->keys & x.KeyName)) continue;
        for (KEY_USER** at = x.pListHead; *at; at = &(*at)->next) {
            if ((*at)->mailbox != r->mailbox) continue;
            KEY_USER* gone = *at;
            *at = gone->next;
            H_MEMORY_vFree(gone);
            break; // one node per key
        }
    }
    T_KEYBOARD_vReConfigure();
}

void send_event(const KEY_USER* user, KEY_STATE state, U32 count, CURSOR_POSITION cursor) {
    auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvMalloc(sizeof(MSG_KEY_CHANGE)));
    memset(m, 0, sizeof *m);
    m->header.Cmd = CMD_ID_KEY_CHANGE;
    m->key = user->key_ID;
    m->state = state;
    m->count = count;
    m->cursor = cursor;
    m->flag = user->flag;
    m->u32TimeMs = std::max<U32>(ui_clock_ms(), 1);
    // Key events overtake the ordinary mails queued for the user.
    if (L_MBOX_Send(user->mailbox, &m->header.msghdr, MSG_PRIORITY_HIGHEST, 0) != 0)
        H_MEMORY_vFree(m);
}

bool wants(const KEY_USER* user, KEY_STATE state) {
    return user->state == state || user->state == KEY_CHANGE;
}

void deliver(HKEY_ID key, KEY_STATE state, U32 count, CURSOR_POSITION cursor) {
    if (key == HKEY_GOTO && state == KEY_DOWN && count <= 1) s_gotoPressMs = ui_clock_ms();
    if (key == HKEY_POWER && state == KEY_DOWN) s_powerPressMs = ui_clock_ms();
    // Letting go of POWER ends the countdown at once, also while GOTO is
    // held and the countdown stands still.
    if (key == HKEY_POWER && state == KEY_UP) T_KEYBOARD_vPowerHold(FALSE, 0);
    if (key >= HKEY_NUM_KEYS) return;
    const KEY_USER* user = *kCrossReference[key].pListHead;
    if (!user) {
        if (state == KEY_DOWN) L_SEMA_Signal(SEMA_KEYCLICK_BAD);
        return;
    }
    if (key == HKEY_VIEW) {
        // VIEW goes out at the release, so that a long press can still
        // become the view-selection pop-up.
        if (state == KEY_DOWN) {
            s_viewPressMs = ui_clock_ms();
            s_eLastViewState = KEY_DOWN;
            return;
        }
        if (s_eLastViewState == user->state || user->state == KEY_CHANGE)
            send_event(user, s_eLastViewState, count, cursor);
        if (wants(user, KEY_UP)) send_event(user, KEY_UP, count, cursor);
        s_eLastViewState = KEY_UP;
        return;
    }
    if (wants(user, state)) send_event(user, state, count, cursor);
}

void long_presses() {
    const U32 now = ui_clock_ms();
    if (H_KEYBOARD_bIsDown(HKEY_GOTO)) {
        if (!s_bGotoSeen || s_gotoPressMs != s_gotoSeenMs) {
            s_bGotoSeen = true;
            s_gotoSeenMs = s_gotoPressMs;
            s_bGotoTriggered = false;
        }
        if (now - s_gotoPressMs > kLongGotoMs && !s_bGotoTriggered) {
            L_SEMA_Signal(SEMA_KEYBOARD_LONG_GOTO);
            s_bGotoTriggered = true;
        }
    }
    // POWER held, GOTO not: the power-off countdown.
    if (!H_KEYBOARD_bIsDown(HKEY_GOTO))
        T_KEYBOARD_vPowerHold(H_KEYBOARD_bIsDown(HKEY_POWER), now - s_powerPressMs);
    if (H_KEYBOARD_bIsDown(HKEY_VIEW)) {
        if (now - s_viewPressMs <= kLongViewMs) {
            s_bViewDone = false;
        } else if (!s_bViewDone) {
            s_bViewDone = true;
            GUI_vUnRegisterSelectViewMenu();
            GUI_vRegisterSelectViewMenu();
            // The menu task outranks this one and files the new entries
            // before the pop-up opens; where both run at equal priority,
            // wait for it to have done so.
            U_MENU_bWaitMailsHandled(SEMA_SHUTDOWN_KEYB);
            T_MENU_vActivateSpecifiedHotMenu(VIRTUAL_DISPLAY_VIEW_LAYER);
        }
    }
}

void T_KEYBOARD_vPoll() {
    if (H_KEYBOARD_bProcessKeys()) {
        T_KEYBOARD_vPOSKeyActivity();
        U32 key = 0, count = 0;
        KEY_STATE state = KEY_UP;
        CURSOR_POSITION cursor = CURSOR_UP;
        while (H_KEYBOARD_bFetchKeyEvent(&key, &state, &count, &cursor))
            deliver(static_cast<HKEY_ID>(key), state, count, cursor);
    }
    long_presses();
    ++s_u32Polls;
}

// The menu's action: the result of the click's signal is of no use there.
void restore_from_menu() {
    T_KEYBOARD_vRestoreFactoryDefaults();
}

void handle_mail(GENERIC_MESSAGE* m) {
    switch (m->Cmd) {
    case CMD_ID_REGISTER_FOR_KEYS:
        T_KEYBOARD_vRegister(reinterpret_cast<MSG_REGISTER_FOR_KEYS*>(m));
        break;
    case CMD_ID_UNREGISTER_FOR_KEYS:
        T_KEYBOARD_vUnregister(reinterpret_cast<MSG_UNREGISTER_FOR_KEYS*>(m));
        break;
    case CMD_ID_SHUTDOWN:
        T_KEYBOARD_vShutdown(POWER_DOWN);
        break;
    case CMD_ID_INITIATE_SHUTDOWN:
        T_KEYBOARD_vInitiateShutdown(reinterpret_cast<MSG_INITIATE_SHUTDOWN*>(m));
        break;
    case CMD_ID_NEW_DATA: {
        const auto* n = reinterpret_cast<MESSAGE_NEW_DATA*>(m);
        // Another model has other defaults.
        if (n->FourCharId == kSMDL) T_KEYBOARD_vSendResetMessages();
        if (n->FourCharId == kCCST || n->FourCharId == kCSD0 || n->FourCharId == kCSD1 ||
            n->FourCharId == kSDBV)
            T_KEYBOARD_vPOSNewData(n->FourCharId, n->bValid ? n->dbValue.u32Val : 0);
        break;
    }
    case CMD_ID_KEY_CHANGE:
        // The keys the store demo holds while its script runs.
        T_KEYBOARD_vPOSTutorialKey(reinterpret_cast<MSG_KEY_CHANGE*>(m));
        break;
    case CMD_ID_RUN_SYSTEM:
        if (!s_bMenuRegistered) {
            s_bMenuRegistered = true;
            register_menu_action_row(system_rows::row(system_rows::ROW::RESTORE_DEFAULTS),
                                     restore_from_menu);
        }
        T_KEYBOARD_vPOSRunSystem();
        break;
    default:
        break;
    }
}

} // namespace

void T_KEYBOARD_vSendScriptKey(U32 key, CURSOR_POSITION cursor) {
    for (const KEY_CROSS_REFERENCE& x : kCrossReference) {
        if (x.KeyName != key) continue;
        // The demo's own registration is passed over.
        const KEY_USER* user = *x.pListHead;
        while (user && user->mailbox == M_KEYB)
            user = user->next;
        if (user) send_event(user, KEY_DOWN, 1, cursor);
        return;
    }
}

void keyboard_reset_for_tests(void) {
    s_bMenuRegistered = false;
}

void T_KEYBOARD_vMain(void) {
    write_users_text();
    host_control_add_dump("keys", users_text);
    db_publish_task_mailbox(kTKBD, M_KEYB, "Keyboard Task Maibox");
    H_DATABASE_bRegisterForDataWithConditions(kSMDL, M_KEYB, TRUE, FALSE, FALSE);
    H_KEYBOARD_vInit();
    H_DATABASE_bUpdateValueBoolean(kCKCK, TRUE, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(kCDSM, FALSE, P_NORMAL);
    if (!L_TIMER_Start(nullptr, kFirstPollMs, kPollMs, SEMA_TIMER_KEYB)) {
        ERROR_error(__FILE_NAME__, __LINE__, "No Timers");
        U_RESET_vReset(FALSE, FALSE);
    }
    static const SEMA list[] = {SEMA_MBOX_KEYB, SEMA_TIMER_KEYB, SEMA_TIMER_POS,
                                SEMA_SERIAL_KEYBOARD_DISABLE, 0};
    for (;;) {
        switch (L_SEMA_WaitMultiple(list)) {
        case SEMA_TIMER_KEYB:
            T_KEYBOARD_vPoll();
            break;
        case SEMA_TIMER_POS:
            T_KEYBOARD_vPOSStep();
            break;
        case SEMA_MBOX_KEYB:
            while (MSGHEADER* h = L_MBOX_Receive(M_KEYB)) {
                handle_mail(reinterpret_cast<GENERIC_MESSAGE*>(h));
                H_MEMORY_vDumpMail(h);
            }
            break;
        default:
            break;
        }
    }
}

U32 keyboard_poll_count(void) {
    return s_u32Polls.load();
}
