// The test program's set-up (a fresh root, the settings database, the
// mailbox semaphores), the shared helpers, and the view-selection pop-up's
// calls, counted.
#include "support/child.h"
#include "ui_test.h"

#include "support/mail.h"
#include "support/golden.h"
#include "support/boot.h"
#include "support/kernel.h"
#include "support/paths.h"
#include "support/unit.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_errors.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "host/devices/host_emul.h"
#include "lang/system.h"
#include "lang/views.h"
#include "n2k/gui.h"
#include "platform/services/dd_keyboard.h"
#include "platform/services/h_display.h"
#include "ui/framework/CViewSelectMenu.h"
#include "ui/framework/t_button.h"
#include "ui/framework/t_info.h"
#include "ui/framework/t_keyboard.h"
#include "ui/framework/t_keyboard_internal.h"
#include "ui/framework/t_menu.h"
#include "ui/framework/t_menu_internal.h"
#include "ui/framework/t_view.h"
#include "ui/framework/u_info.h"
#include "ui/client/u_menu.h"
#include "ui/client/ui_clock.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <unistd.h>

namespace uitest {

Recorded g_recorded;

namespace {

std::string make_root() {
    char tmpl[] = "/tmp/korvid-ui-XXXXXX";
    const char* d = mkdtemp(tmpl);
    return d ? d : "/tmp";
}

std::atomic<U32> s_clock{0};
U32 fake_now() {
    return s_clock.load();
}

struct Registration {
    LAYER_ID layer;
    SPLIT_WINDOW_TYPE window;
};
std::vector<Registration> s_registered;

// Mailboxes of tasks this program does not run, for the key sinks.
bool s_sinkInUse[NUM_MAILBOXES + 1];

const std::map<std::string, U16> kCodes = {
    {"POWER", 46}, {"MENU", 50},  {"EXIT", 30},  {"VIEW", 28}, {"ZOOM_IN", 106}, {"ZOOM_OUT", 103},
    {"MARK", 36},  {"GOTO", 18},  {"INFO", 24},  {"UP", 105},  {"DOWN", 108},    {"LEFT", 23},
    {"RIGHT", 49}, {"SOFT1", 48}, {"SOFT2", 33}, {"SOFT3", 37}};

// The keys a test gives back at its end go back by mail to the keyboard
// task; the kernel reset before the next test ends the task and throws its
// unhandled mails away, while the keyboard's registrations stay: a test
// ends once the keyboard task has handled what was sent to it.
class KeysGivenBack : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (db_task_mailbox(FCID("TKBD")) == 0) return;
        const U32 polls = keyboard_poll_count();
        eventually([&] { return keyboard_poll_count() >= polls + 2; });
    }
};

} // namespace

const std::string& root() {
    static const std::string r = make_root();
    return r;
}

void start_ui() {
    static std::once_flag once;
    std::call_once(once, [] {
        H_DISPLAY_vInitScreen();
        host_keypad_writer();
    });
    // The kernel reset before each test ended them, and emptied the
    // settings database they register in.
    if (db_task_mailbox(FCID("TBUT")) != 0) return;
    s_registered.clear();
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
    L_TASK_vSetStartFunction(VIEWTASK, T_VIEW_vMain);
    L_TASK_vSetStartFunction(KBDTASK, T_KEYBOARD_vMain);
    L_TASK_vSetStartFunction(VIEWKEYTASK, T_VIEWKEY_vMain);
    L_TASK_vSetStartFunction(BUTTONTASK, T_BUTTON_vMain);
    L_TASK_vSetStartFunction(MENUTASK, T_MENU_vMain);
    L_TASK_Start(VIEWTASK);
    L_TASK_Start(KBDTASK);
    L_TASK_Start(VIEWKEYTASK);
    L_TASK_Start(MENUTASK);
    ASSERT_TRUE(eventually([] {
        return db_task_mailbox(FCID("TVUE")) && db_task_mailbox(FCID("TKBD")) &&
               db_task_mailbox(FCID("TVKY")) && db_task_mailbox(FCID("TMNU"));
    }));
    // The tabs the start-up task gives every unit.
    U_MENU_bRegisterTab(&lang::Views_tab, SELECT_VIEWS_TAB_PRIORITY, &ViewsTab_icon, M_BASIC);
    U_MENU_bRegisterTab(&lang::Alarms, ALARM_TAB_PRIORITY, &AlarmTab_icon, M_BASIC);
    U_MENU_bRegisterTab(&lang::Setup, SETUP_TAB_PRIORITY, &SetupTab_icon, M_BASIC);
    L_TASK_Start(BUTTONTASK);
    ASSERT_TRUE(eventually([] { return db_task_mailbox(FCID("TBUT")) != 0; }));
    // Handled (and the view-key task's keys asked for) once acknowledged.
    for (MBOX m : {M_VIEW, M_VIEWKEY, M_MENU}) {
        auto* g = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
        g->Cmd = CMD_ID_RUN_SYSTEM;
        L_MBOX_SendWait(m, &g->msghdr, MSG_PRIORITY_NORMAL, SEMA_A2D_TEST);
        H_MEMORY_vFree(g);
    }
    settle(); // the view-key task's keys are in place
    // The review view the view task registers at the start is taken
    // away: the tests count the views they register themselves.
    unregister_layer(CAPTURE_REVIEW_VIEW_PRIORITY);
}

void set_clock(U32 ms) {
    s_clock = ms;
    ui_clock_set(fake_now);
}

void real_clock() {
    ui_clock_set(nullptr);
}

void key(const char* name, int value) {
    const U16 code = kCodes.at(name);
    host_keypad_send(code, value);
    const int line = DD_KEYBOARD_nLineOfCode(code);
    ASSERT_TRUE(eventually([&] {
        U8 lines[DD_KEYBOARD_NUM_LINES];
        DD_KEYBOARD_vGetState(lines);
        return lines[line] == value;
    }));
    const U32 polls = keyboard_poll_count();
    ASSERT_TRUE(eventually([&] { return keyboard_poll_count() >= polls + 2; }));
}

void settle() {
    const U32 polls = keyboard_poll_count();
    ASSERT_TRUE(eventually([&] { return keyboard_poll_count() >= polls + 2; }));
}

void tap(const char* name) {
    key(name, 1);
    key(name, 0);
}

KeySink::KeySink(MBOX mbox) : mbox_(mbox) {
    EXPECT_FALSE(s_sinkInUse[mbox]);
    s_sinkInUse[mbox] = true;
    clear();
}

KeySink::~KeySink() {
    U_KEYBOARD_bUnregisterKeys(mbox_, 0xFFFF);
    // Several nodes per key are possible: take every one away.
    for (int i = 0; i < 4; ++i)
        U_KEYBOARD_bUnregisterKeys(mbox_, 0xFFFF);
    const U32 polls = keyboard_poll_count();
    eventually([&] { return keyboard_poll_count() >= polls + 2; });
    clear();
    s_sinkInUse[mbox_] = false;
}

std::vector<KeyEvent> KeySink::events() {
    std::vector<KeyEvent> out;
    while (MSGHEADER* h = L_MBOX_Receive(mbox_)) {
        auto* m = reinterpret_cast<MSG_KEY_CHANGE*>(h);
        if (m->header.Cmd == CMD_ID_KEY_CHANGE)
            out.push_back({m->key, m->state, m->count, m->cursor, m->flag});
        H_MEMORY_vDumpMail(h);
    }
    return out;
}

void KeySink::clear() {
    events();
}

BOOLEAN register_layer(DRAW_FUNCTION* fn, LAYER_ID layer, LAYER_ID where, U32 user, FOURCHARID key,
                       BOOLEAN show, SPLIT_WINDOW_TYPE window, FOURCHARID split) {
    auto* m = static_cast<MSG_REGISTER_LAYER*>(H_MEMORY_pvCalloc(1, sizeof(MSG_REGISTER_LAYER)));
    m->header.Cmd = CMD_ID_REGISTER_LAYER;
    m->layer = layer;
    m->where_used = where;
    m->pDrawFunction = fn;
    m->fcidDisplayFlag = key;
    m->bDisplay = show;
    m->user = user;
    m->eLocation = window;
    m->fcidSplitControl = split;
    L_MBOX_SendWait(M_VIEW, &m->header.msghdr, MSG_PRIORITY_NORMAL, SEMA_A2D_TEST);
    const BOOLEAN ok = m->flag;
    H_MEMORY_vFree(m);
    if (ok) s_registered.push_back({layer, window});
    return ok;
}

BOOLEAN unregister_layer(LAYER_ID layer, SPLIT_WINDOW_TYPE window) {
    auto* m =
        static_cast<MSG_UNREGISTER_LAYER*>(H_MEMORY_pvCalloc(1, sizeof(MSG_UNREGISTER_LAYER)));
    m->header.Cmd = CMD_ID_UNREGISTER_LAYER;
    m->layer = layer;
    m->eLocation = window;
    L_MBOX_SendWait(M_VIEW, &m->header.msghdr, MSG_PRIORITY_NORMAL, SEMA_A2D_TEST);
    const BOOLEAN ok = m->flag;
    H_MEMORY_vFree(m);
    return ok;
}

void clear_layers() {
    // Windows before their views' main items, newest first.
    for (auto it = s_registered.rbegin(); it != s_registered.rend(); ++it)
        unregister_layer(it->layer, it->window);
    s_registered.clear();
}

S32 current_view() {
    S32 v = NO_VIEW_PRIORITY;
    H_DATABASE_bFetchS32(FCID("CVEW"), &v, nullptr, nullptr);
    return v;
}

void set_view(LAYER_ID v) {
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), v, P_NORMAL);
}

S32 frames() {
    return T_VIEW_s32RefreshesSinceLastRequest();
}

std::vector<U16> screen() {
    std::vector<U16> px(800 * 480);
    H_DISPLAY_vScreenDump(px.data());
    return px;
}

::testing::AssertionResult matches_golden(const std::string& name, const std::vector<U16>& px,
                                          int width, int height) {
    return support::matches_golden(KORVID_UI_GOLDENS, KORVID_UI_ACTUAL, name, px, width, height);
}

void menu_settle() {
    // Any command the menu task disposes of unread; acknowledged once handled.
    auto* g = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
    g->Cmd = CMD_ID_START_VIDEO_OUT_CHECK;
    L_MBOX_SendWait(M_MENU, &g->msghdr, MSG_PRIORITY_NORMAL, SEMA_A2D_TEST);
    H_MEMORY_vFree(g);
}

MSG_KEY_CHANGE key_down_mail(U32 key, CURSOR_POSITION cursor, U32 count) {
    return support::key_change(key, KEY_DOWN, cursor, count);
}

void key_script(const std::string& keys, const std::function<void(MSG_KEY_CHANGE*)>& handle) {
    int repeat = 0;
    for (char k : keys) {
        if (k >= '0' && k <= '9') {
            repeat = repeat * 10 + (k - '0');
            continue;
        }
        MSG_KEY_CHANGE m;
        switch (k) {
        case 'U':
            m = key_down_mail(KEY_MASK_CURSOR, CURSOR_NORTH);
            break;
        case 'R':
            m = key_down_mail(KEY_MASK_CURSOR, CURSOR_EAST);
            break;
        case 'D':
            m = key_down_mail(KEY_MASK_CURSOR, CURSOR_SOUTH);
            break;
        case 'L':
            m = key_down_mail(KEY_MASK_CURSOR, CURSOR_WEST);
            break;
        case 'X':
            m = key_down_mail(KEY_MASK_EXIT);
            break;
        case 'M':
            m = key_down_mail(KEY_MASK_MENU);
            break;
        default:
            ADD_FAILURE() << "no key " << k;
            return;
        }
        for (int i = 0; i < (repeat ? repeat : 1); ++i) {
            MSG_KEY_CHANGE copy = m;
            handle(&copy);
        }
        repeat = 0;
    }
}

void clear_clicks() {
    L_SEMA_SetPending(SEMA_KEYCLICK_GOOD);
    L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
}

bool click_given(SEMA click) {
    return L_SEMA_GetWaitingTaskID(click) == -lsSEMA_DONE;
}

std::vector<U16> screen_after_menu(U32& now_ms) {
    menu_settle();
    frames();
    int total = 0;
    EXPECT_TRUE(eventually([&] {
        now_ms += 200;
        set_clock(now_ms);
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
        total += frames();
        return total >= 2;
    }));
    return screen();
}

namespace {

std::vector<LANG_TEXT*> titles(const tmenu::MENU_LIST& list) {
    std::vector<LANG_TEXT*> out;
    for (const tmenu::MENU_ITEM* it = list.pFirstItem; it; it = it->pNextMenu)
        out.push_back(it->pMenuTitle);
    return out;
}

} // namespace

std::vector<LANG_TEXT*> tab_items(LANG_TEXT* tab) {
    menu_settle();
    tmenu::MenuLock lock;
    for (const tmenu::MENU_TAB& t : tmenu::s.mainMenuTabs)
        if (t.pTabTitle == tab) return titles(t.list);
    return {};
}

std::vector<LANG_TEXT*> hot_items(LAYER_ID view, SPLIT_WINDOW_TYPE split) {
    menu_settle();
    tmenu::MenuLock lock;
    for (const tmenu::HOT_MENU& h : tmenu::s.hotMenus)
        if (h.view == view && h.type == split) return titles(h.list);
    return {};
}

bool has_hot_menu(LAYER_ID view, SPLIT_WINDOW_TYPE split) {
    menu_settle();
    tmenu::MenuLock lock;
    for (const tmenu::HOT_MENU& h : tmenu::s.hotMenus)
        if (h.view == view && h.type == split) return true;
    return false;
}

} // namespace uitest

using uitest::g_recorded;

// ---- the view-selection pop-up's own calls (ui/framework/CViewSelectMenu_gui.cpp in the
// unit), counted on their way to it. The calls into owners that are not built
// come from their stand-ins, the chart view's from fakes/chart_view.h.

void GUI_vSetViewRegisteration(LAYER_ID eLayer, BOOLEAN bRegistered) {
    if (bRegistered)
        ++g_recorded.popup_told_on;
    else
        ++g_recorded.popup_told_off;
    CViewSelectMenu::pGetInstance()->vSetViewRegisteration(eLayer, bRegistered);
}
void GUI_vUnRegisterSelectViewMenu(void) {
    CViewSelectMenu::pGetInstance()->vUnRegisterMenuItem();
}
// Called just before the view-selection pop-up opens.
void GUI_vRegisterSelectViewMenu(void) {
    ++g_recorded.select_view_popup;
    CViewSelectMenu::pGetInstance()->vRegisterMenuItem();
}

int main(int argc, char** argv) {
    support::tie_to_test_run();
    setenv("KORVID_ROOT", uitest::root().c_str(), 1);
    setenv("KORVID_SCHED", "normal", 1);
    setenv("KORVID_NO_WINDOW", "1", 1);
    // Icons take their colours from the table, as the board set-up arranges.
    G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
    ::testing::InitGoogleTest(&argc, argv);
    support::reset_kernel_before_each_test(support::boot_kernel_with_timers);
    ::testing::UnitTest::GetInstance()->listeners().Append(new uitest::KeysGivenBack());
    int rc = RUN_ALL_TESTS();
    std::string cmd = "rm -rf '" + uitest::root() + "'";
    if (uitest::root().rfind("/tmp/korvid-ui-", 0) == 0) (void)!system(cmd.c_str());
    // The tasks run on; leave without running destructors under them.
    _exit(rc);
}
