// The alarm task with the real tone task and buzzer recorder: the most
// serious alarm is shown, its initial tone sounds once and its reminder
// repeats until the alarm is answered, cleared or displaced; keys answer
// alarms and run the owners' call-backs.
#include "menu_tap.h"
#include "ui_test.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/system_state.h"
#include "platform/services/t_tone.h"
#include "ui/framework/t_alarm.h"
#include "ui/framework/t_alarm_internal.h"
#include "ui/client/u_menu.h"

#include <atomic>
#include <ctime>
#include <fstream>
#include <sstream>

namespace {

// Frequencies no other tone of the unit uses, so that the log tells them apart.
const TONE_BURST kInitial = {1, 1, {{{3111, 3111, 3111}, 120, 30}}, 0};       // 150 ms
const TONE_BURST kReminder = {1, 1, {{{1777, 1777, 1777}, 100, 150}}, 0};     // 250 ms
const TONE_BURST kOtherInitial = {1, 1, {{{2333, 2333, 2333}, 80, 20}}, 0};   // 100 ms
const TONE_BURST kOtherReminder = {1, 1, {{{1444, 1444, 1444}, 90, 160}}, 0}; // 250 ms

struct Tone {
    int hz;
    double start, stop;
};

std::vector<Tone> tones(int hz, double after = 0) {
    std::vector<Tone> out;
    std::ifstream f(uitest::root() + "/host/tones.log");
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream s(line);
        std::string word, unit;
        Tone t{};
        double len = 0;
        // A tone retuned at once leaves a fragment of well under a millisecond.
        if (s >> word >> t.hz >> unit >> t.start >> t.stop >> len && t.hz == hz &&
            t.start >= after && len >= 5)
            out.push_back(t);
    }
    return out;
}

double now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + t.tv_nsec / 1e6;
}

std::atomic<int> g_cancels{0}, g_lefts{0}, g_rights{0};
void on_cancel() {
    ++g_cancels;
}
void on_right() {
    ++g_rights;
}

void send_set(ALARM_PRIORITY p, const TONE_BURST* initial, const TONE_BURST* reminder,
              bool extended = false, const char* text = "Test alarm") {
    auto* m = static_cast<ALARM_SET_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_SET_MESSAGE)));
    m->header.Cmd = extended ? CMD_ID_SET_EXT_ALARM : CMD_ID_SET_ALARM;
    m->Priority = p;
    m->pMessageString = text;
    m->pInitialCustomTone = initial;
    m->pReminderCustomTone = reminder;
    m->pFunctionAlarmCancel = on_cancel;
    m->pLeftChoice = "No";
    m->pRightChoice = "Yes";
    m->pFunctionCbRightKeyAction = on_right;
    L_MBOX_Send(M_ALARM, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

void send_clear(U32 p) {
    auto* m = static_cast<ALARM_CLEAR_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_CLEAR_MESSAGE)));
    m->header.Cmd = CMD_ID_CLEAR_ALARM;
    m->Priority = static_cast<ALARM_PRIORITY>(p);
    L_MBOX_Send(M_ALARM, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

// Returns once the alarm task has handled every mail sent before.
void drain() {
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
    m->Cmd = CMD_ID_USER_TEST;
    L_MBOX_SendWait(M_ALARM, &m->msghdr, MSG_PRIORITY_LOWEST, SEMA_A2D_TEST);
    H_MEMORY_vFree(m);
}

class Alarms : public ::testing::Test {
  protected:
    // Each test starts the tasks anew, after the kernel reset.
    static void start() {
        uitest::start_ui();
        if (db_task_mailbox(FCID("TALR")) != 0) return;
        L_TASK_vSetStartFunction(TONETASK, T_TONE_vMain);
        L_TASK_vSetStartFunction(ALARMTASK, T_ALARM_vMain);
        L_TASK_Start(TONETASK);
        L_TASK_Start(ALARMTASK);
        ASSERT_TRUE(uitest::eventually([] { return db_task_mailbox(FCID("TALR")) != 0; }));
    }
    void SetUp() override {
        start();
        H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
        // Clear-all only when something is listed, and handled before the
        // test raises its own alarms.
        drain();
        if (alarm_count() != 0) {
            L_SEMA_Signal(SEMA_CLEAR_ALARMS);
            ASSERT_TRUE(uitest::eventually([] { return alarm_count() == 0; }));
        }
        g_cancels = g_lefts = g_rights = 0;
    }
};

} // namespace

TEST_F(Alarms, InitialToneOnceThenRemindersUntilAnswered) {
    const double t0 = now_ms();
    send_set(NAV_ARRIVAL_ALARM, &kInitial, &kReminder);
    ASSERT_TRUE(uitest::eventually([] { return alarm_shown() == NAV_ARRIVAL_ALARM; }));
    ASSERT_TRUE(uitest::eventually([&] { return tones(1777, t0).size() >= 3; }));
    const auto first = tones(3111, t0);
    ASSERT_EQ(first.size(), 1u);
    auto rem = tones(1777, t0);
    // The first reminder waits for the initial tone and one second more, the
    // next ones follow back to back: timers never fire early, so each comes
    // no sooner than that after the alarm was raised.
    EXPECT_GE(first[0].start, t0);
    for (size_t i = 0; i < rem.size(); ++i)
        EXPECT_GE(rem[i].start - t0, 150 + 1000 + 250 * static_cast<double>(i) - 5) << i;

    // A more serious alarm takes over with its own initial tone.
    const double t1 = now_ms();
    send_set(DEPTH_ALARM, &kOtherInitial, &kOtherReminder);
    ASSERT_TRUE(uitest::eventually([] { return alarm_shown() == DEPTH_ALARM; }));
    ASSERT_TRUE(uitest::eventually([&] { return tones(1444, t1).size() >= 1; }));
    EXPECT_EQ(tones(2333, t1).size(), 1u);

    // Its owner clears it: the first alarm returns without its initial tone,
    // its reminder a second later; no call-back runs for a clear.
    const double t2 = now_ms();
    send_clear(DEPTH_ALARM);
    ASSERT_TRUE(uitest::eventually([] { return alarm_shown() == NAV_ARRIVAL_ALARM; }));
    ASSERT_TRUE(uitest::eventually([&] { return tones(1777, t2).size() >= 1; }));
    EXPECT_TRUE(tones(3111, t1).empty());
    EXPECT_GE(tones(1777, t2)[0].start - t2, 1000 - 5);
    EXPECT_EQ(g_cancels.load(), 0);

    // Any key answers a simple alarm and calls its cancel call-back.
    uitest::tap("MENU");
    ASSERT_TRUE(uitest::eventually([] { return alarm_count() == 0; }));
    EXPECT_EQ(alarm_shown(), -1);
    EXPECT_EQ(g_cancels.load(), 1);
    // The reminders end: none starts once the last one has had time to.
    const double t3 = now_ms() + 300;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(tones(1777, t3).empty());
}

TEST_F(Alarms, ExtendedAlarmTakesOnlyItsTwoChoices) {
    send_set(NAV_OFF_COURSE_ALARM, nullptr, nullptr, true);
    ASSERT_TRUE(uitest::eventually([] { return alarm_shown() == NAV_OFF_COURSE_ALARM; }));
    uitest::tap("MENU");
    drain();
    EXPECT_EQ(alarm_count(), 1);
    // No left call-back: WEST still answers and calls nothing.
    uitest::tap("LEFT");
    ASSERT_TRUE(uitest::eventually([] { return alarm_count() == 0; }));
    EXPECT_EQ(g_cancels.load() + g_lefts.load() + g_rights.load(), 0);

    send_set(NAV_OFF_COURSE_ALARM, nullptr, nullptr, true);
    ASSERT_TRUE(uitest::eventually([] { return alarm_count() == 1; }));
    uitest::tap("RIGHT");
    ASSERT_TRUE(uitest::eventually([] { return alarm_count() == 0; }));
    EXPECT_EQ(g_rights.load(), 1);
    EXPECT_EQ(g_cancels.load(), 0);
}

TEST_F(Alarms, ReplacementClearAllAndInlineTest) {
    send_set(LOW_BATTERY_ALARM, nullptr, nullptr);
    send_set(LOW_BATTERY_ALARM, nullptr, nullptr);
    drain();
    EXPECT_EQ(alarm_count(), 1);
    EXPECT_EQ(g_cancels.load(), 1); // the replaced one's

    send_set(DEPTH_ALARM, nullptr, nullptr);
    drain();
    EXPECT_EQ(alarm_count(), 2);
    L_SEMA_Signal(SEMA_CLEAR_ALARMS);
    ASSERT_TRUE(uitest::eventually([] { return alarm_count() == 0; }));
    EXPECT_EQ(g_cancels.load(), 1);

    H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_INLINE_TEST, P_NORMAL);
    send_set(DEPTH_ALARM, nullptr, nullptr);
    drain();
    EXPECT_EQ(alarm_count(), 0);
    EXPECT_EQ(g_cancels.load(), 2);
}

TEST_F(Alarms, KindsOutsideTheListAreRefused) {
    // A kind at or past the number of slots never indexes the list.
    for (U32 p : {74u, 200u, 0x7FFFFFFFu}) {
        send_set(static_cast<ALARM_PRIORITY>(p), nullptr, nullptr);
        send_clear(p);
    }
    send_clear(0xFFFFFFFFu);
    drain();
    EXPECT_EQ(alarm_count(), 0);
    EXPECT_EQ(alarm_shown(), -1);
    EXPECT_EQ(g_cancels.load(), 0);

    // A peer's message about such a kind changes nothing either.
    send_set(DEPTH_ALARM, nullptr, nullptr);
    drain();
    for (U32 p : {200u, 0xFFFFFFFFu}) {
        NETWORK_ALARM_MESSAGE msg = {0, p};
        GMSG_INFO info{};
        info.pStructMsg = &msg;
        EXPECT_TRUE(T_ALARM_bHandleDataRecieve(M_ALARM, &info, nullptr, nullptr));
    }
    NETWORK_ALARM_MESSAGE active = {1, DEPTH_ALARM};
    GMSG_INFO info{};
    info.pStructMsg = &active;
    T_ALARM_bHandleDataRecieve(M_ALARM, &info, nullptr, nullptr);
    EXPECT_EQ(alarm_count(), 1);
    NETWORK_ALARM_MESSAGE ended = {0, DEPTH_ALARM};
    info.pStructMsg = &ended;
    T_ALARM_bHandleDataRecieve(M_ALARM, &info, nullptr, nullptr);
    EXPECT_EQ(alarm_count(), 0);
    EXPECT_EQ(g_cancels.load(), 0);
}

namespace {

S32 remaining() {
    S32 v = -99;
    H_DATABASE_bFetchS32(FCID("ITAW"), &v, nullptr, nullptr);
    return v;
}

void load_timer(U32 seconds) {
    H_DATABASE_bUpdateEverythingU32(FCID("STAW"), seconds, P_NORMAL, D_TIME, nullptr,
                                    DB_NO_TIMEOUT);
    alarm_timer_load();
}

} // namespace

TEST_F(Alarms, CountdownAcrossTheMillisecondWrapWarnsAndDismissesItself) {
    load_timer(10);
    const U32 start = 0xFFFFFFFFu - 5000; // 5 s before the counter wraps
    uitest::set_clock(start);
    T_ALARM_vStartTimer();
    ASSERT_TRUE(alarm_timer_running());
    uitest::set_clock(start + 9000); // past the wrap
    T_ALARM_vCheckTimer();
    EXPECT_TRUE(alarm_timer_running());
    EXPECT_EQ(remaining(), 1);
    uitest::set_clock(start + 10001);
    T_ALARM_vCheckTimer();
    EXPECT_FALSE(alarm_timer_running());
    EXPECT_TRUE(alarm_timer_warning());
    ASSERT_TRUE(uitest::eventually([] { return alarm_shown() == TIMER_ALARM; }));
    // The warning goes by itself after 30 checks; ITAW shows the value again.
    for (int i = 0; i < 29; ++i)
        T_ALARM_vCheckTimer();
    EXPECT_TRUE(alarm_timer_warning());
    T_ALARM_vCheckTimer();
    EXPECT_FALSE(alarm_timer_warning());
    EXPECT_EQ(remaining(), 10);
    ASSERT_TRUE(uitest::eventually([] { return alarm_count() == 0; }));
    uitest::real_clock();
}

TEST_F(Alarms, TimerWarningKeysRepeatAndClear) {
    load_timer(5);
    uitest::set_clock(1000);
    T_ALARM_vStartTimer();
    uitest::set_clock(7000);
    T_ALARM_vCheckTimer();
    ASSERT_TRUE(uitest::eventually([] { return alarm_shown() == TIMER_ALARM; }));
    uitest::real_clock();
    uitest::tap("RIGHT"); // "Repeat": the same countdown again at once
    ASSERT_TRUE(uitest::eventually([] { return alarm_count() == 0; }));
    EXPECT_TRUE(alarm_timer_running());
    EXPECT_FALSE(alarm_timer_warning());
    T_ALARM_vClearTimer(); // "Stop Timer"
    EXPECT_FALSE(alarm_timer_running());
    EXPECT_EQ(remaining(), 5);
    // Starting with no time set only refuses.
    load_timer(0);
    T_ALARM_vStartTimer();
    EXPECT_FALSE(alarm_timer_running());
}

TEST_F(Alarms, TimerDialogEditsAndAsksBeforeLeaving) {
    load_timer(0);
    T_ALARM_vInitTimer();
    uitest::settle();
    uitest::tap("RIGHT"); // into the hours
    uitest::tap("UP");    // 1 h
    uitest::tap("RIGHT"); // minutes
    uitest::tap("DOWN");  // stays at 0 (bad click)
    uitest::tap("EXIT");  // back to the "Time" row
    uitest::tap("EXIT");  // changed: "Save Changes?"
    uitest::tap("RIGHT"); // "Yes"
    ASSERT_TRUE(uitest::eventually([] {
        U32 v = 0;
        return H_DATABASE_bFetchU32(FCID("STAW"), &v, nullptr, nullptr) && v == 3600;
    }));
    EXPECT_EQ(remaining(), 3600);
    EXPECT_FALSE(alarm_timer_running());
}

namespace {

using uitest::MenuTap;

// SNID stands for a gateway heard: the instruments' tick, on the view
// task's next frame, writes it back from what it hears (nothing here) and
// the state. The test writes it above that tick's priority, so that the
// value the alarm task reads is the step's.
void set_state(U32 snid, U32 ccst) {
    H_DATABASE_bUpdateValueU32(FCID("SNID"), snid, P_TESTMODE);
    H_DATABASE_bUpdateValueU32(FCID("CCST"), ccst, P_NORMAL);
    drain();
}

void send_command(CMD_ID cmd) {
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
    m->Cmd = cmd;
    L_MBOX_Send(M_ALARM, &m->msghdr, MSG_PRIORITY_NORMAL, 0);
    drain();
}

const std::vector<std::string> kShown = {
    "+ Alarms / NMEA2K Engine 537 opens NMEA2K Engine",
    "+ Alarms / NMEA2K Environment 519 opens NMEA2K Environment",
    "+ Alarms / NMEA2K Depth 505 opens NMEA2K Depth",
    "+ NMEA2K Depth / NMEA2K Shallow Water Alarm 509 slider SDA1 11:0..100/1 10:0..30/0.5 "
    "12:0..50/0.1 0:1..10/1 low Off high - suffix -",
    "+ NMEA2K Depth / NMEA2K Deep Water Alarm 510 slider SDA2 11:0..100/1 10:0..30/0.5 "
    "12:0..50/0.1 0:1..10/1 low Off high - suffix -",
    "+ NMEA2K Environment / NMEA2K Temperature Alarm (Air) 528 slider SATP 29:-41..140/1 "
    "28:-41..60/1 0:-1..100/1 low Off high - suffix -",
    "+ NMEA2K Environment / NMEA2K Temperature Alarm (Water) 529 slider SWTP 29:32..120/1 "
    "28:0..50/1 0:-1..100/1 low Off high - suffix -",
    "+ NMEA2K Engine / Total Fuel Alarm 538 slider SAI1 0:0..100/1 low Off high - suffix %",
    "+ NMEA2K Engine / Check Engine Alarm 539 choice SAI2 Off=0 On=1",
    "+ NMEA2K Engine / Engine Over Temperature Alarm 540 choice SAI4 Off=0 On=1",
    "+ NMEA2K Engine / Engine Low Oil Pressure Alarm 541 choice SAI5 Off=0 On=1",
    "+ NMEA2K Engine / Engine Low Oil Level Alarm 542 choice SAI6 Off=0 On=1",
    "+ NMEA2K Engine / Engine Low Fuel Pressure Alarm 543 choice SAI7 Off=0 On=1",
    "+ NMEA2K Engine / Engine Low System Voltage Alarm 544 choice SAI8 Off=0 On=1",
    "+ NMEA2K Engine / Engine Low Coolant Level Alarm 545 choice SAI9 Off=0 On=1",
    "+ NMEA2K Engine / Engine Water Flow Alarm 546 choice SAIA Off=0 On=1",
    "+ NMEA2K Engine / Engine Charge Indicator Alarm 548 choice SAIC Off=0 On=1",
};

const std::vector<std::string> kHidden = {
    "- NMEA2K Depth / NMEA2K Shallow Water Alarm",
    "- NMEA2K Depth / NMEA2K Deep Water Alarm",
    "- NMEA2K Environment / NMEA2K Temperature Alarm (Air)",
    "- NMEA2K Environment / NMEA2K Temperature Alarm (Water)",
    "- NMEA2K Engine / Total Fuel Alarm",
    "- NMEA2K Engine / Check Engine Alarm",
    "- NMEA2K Engine / Engine Over Temperature Alarm",
    "- NMEA2K Engine / Engine Low Oil Pressure Alarm",
    "- NMEA2K Engine / Engine Low Oil Level Alarm",
    "- NMEA2K Engine / Engine Low Fuel Pressure Alarm",
    "- NMEA2K Engine / Engine Low System Voltage Alarm",
    "- NMEA2K Engine / Engine Low Coolant Level Alarm",
    "- NMEA2K Engine / Engine Water Flow Alarm",
    "- NMEA2K Engine / Engine Charge Indicator Alarm",
    "- Alarms / NMEA2K Engine",
    "- Alarms / NMEA2K Environment",
    "- Alarms / NMEA2K Depth",
};

} // namespace

// The mails about the alarm menus alone: with NMEA 2000 data the data's own
// offset, unit, gateway, view and readout menus come and go too (the
// readouts with the instrument view the unit shows). A line is "+ Parent /
// Item ..." or "- Parent / Item".
std::vector<std::string> alarm_lines(const std::vector<std::string>& lines) {
    static const char* const kAlarmParents[] = {"Alarms", "NMEA2K Depth", "NMEA2K Environment",
                                                "NMEA2K Engine"};
    std::vector<std::string> out;
    for (const std::string& l : lines) {
        const size_t slash = l.find(" / ");
        if (l.size() < 2 || slash == std::string::npos) continue;
        const std::string parent = l.substr(2, slash - 2);
        for (const char* p : kAlarmParents)
            if (parent == p) {
                out.push_back(l);
                break;
            }
    }
    return out;
}

TEST_F(Alarms, Nmea2000AlarmMenusFollowTheDataAndTheSystemState) {
    set_state(0, STATE_NORMAL_RUN); // a known start: withdrawn
    H_DATABASE_vDeleteEntry(FCID("SDA1"));
    H_DATABASE_bUpdateEverythingFloat(FCID("SATP"), 10.0f, P_NORMAL, D_FLOAT, nullptr,
                                      DB_NO_TIMEOUT);
    MenuTap tap;
    send_command(CMD_ID_RUN_SYSTEM);
    EXPECT_TRUE(alarm_lines(tap.take()).empty()); // no NMEA 2000 data in normal running

    struct Step {
        U32 snid, ccst;
        const std::vector<std::string>* mails; // nothing when unchanged
    };
    const Step steps[] = {
        {1, STATE_NORMAL_RUN, &kShown},    {1, STATE_SIMULATION, nullptr},
        {0, STATE_SIMULATION, nullptr},    {0, STATE_NORMAL_RUN, &kHidden},
        {0, STATE_POINT_OF_SALE, &kShown}, {0, STATE_PLAYBACK, &kHidden},
        {0, STATE_SIMULATION, &kShown},
    };
    for (const Step& s : steps) {
        set_state(s.snid, s.ccst);
        EXPECT_EQ(alarm_lines(tap.take()), s.mails ? *s.mails : std::vector<std::string>{})
            << s.snid << " " << s.ccst;
    }
    send_command(CMD_ID_RUN_SYSTEM);
    EXPECT_TRUE(alarm_lines(tap.take()).empty()); // shown already

    // Shown, the depths and temperatures are typed for their sliders; one
    // never stored gets its default.
    DB_ATTRIBUTES a{};
    F32 v = 1;
    ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("SATP"), &v, nullptr, &a));
    EXPECT_EQ(v, 10.0f);
    EXPECT_EQ(a.DataType, D_TEMPERATURE);
    ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("SDA1"), &v, nullptr, &a));
    EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(a.DataType, D_DEPTH);

    // The factory defaults: the air alarm at -41, the slider's "Off".
    H_DATABASE_bUpdateValueU32(FCID("SAI5"), 1, P_NORMAL);
    send_command(CMD_ID_RESET_POS);
    EXPECT_TRUE(alarm_lines(tap.take()).empty()); // still shown in the simulator
    ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("SATP"), &v, nullptr, nullptr));
    EXPECT_EQ(v, -41.0f);
    U32 on = 1;
    ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SAI5"), &on, nullptr, nullptr));
    EXPECT_EQ(on, 0u);

    set_state(0, STATE_NORMAL_RUN);
    EXPECT_EQ(alarm_lines(tap.take()), kHidden);
}

namespace {

// The timer dialog with keys handed to it as the alarm task does, and its
// drawing called by the test alone (the view task no longer draws it).
struct TimerDialog {
    TimerDialog() {
        T_ALARM_vInitTimer();
        uitest::unregister_layer(ALARM_TIMER_LAYER);
    }
    ~TimerDialog() {
        // EXIT to the "Time" row, EXIT again, and "No" if a question comes.
        down(KEY_MASK_EXIT);
        down(KEY_MASK_EXIT);
        press(CURSOR_WEST);
    }
    static void down(U32 key, CURSOR_POSITION c = CURSOR_UP) {
        MSG_KEY_CHANGE k = uitest::key_down_mail(key, c);
        alarm_timer_key(&k);
    }
    static void release() {
        MSG_KEY_CHANGE k = uitest::key_down_mail(KEY_MASK_CURSOR);
        k.state = KEY_UP;
        alarm_timer_key(&k);
    }
    static void press(CURSOR_POSITION c) {
        down(KEY_MASK_CURSOR, c);
        release();
    }
    void redraw() { T_ALARM_vDrawTimer(canvas.bmp, nullptr); }
    uitest::Canvas canvas;
};

U32 stored_value() {
    U32 v = 0;
    H_DATABASE_bFetchU32(FCID("STAW"), &v, nullptr, nullptr);
    return v;
}

} // namespace

TEST_F(Alarms, TimerFieldsAccelerateWhileTheCursorIsHeld) {
    // Held on the minutes from 0: the press counts one; the first three
    // redraws wait, then each redraw counts floor(redraws / 5) + 1. The
    // view task redraws a held dialog every 100 ms.
    struct Row {
        int held_ms;
        U32 minutes;
    };
    const Row rows[] = {{0, 1},     {300, 1},   {400, 2},   {500, 4},   {900, 12},  {1000, 15},
                        {1400, 27}, {1500, 31}, {2000, 52}, {2100, 57}, {2200, 59}, {3000, 59}};
    for (const Row& r : rows) {
        load_timer(0);
        TimerDialog d;
        d.press(CURSOR_EAST); // hours
        d.press(CURSOR_EAST); // minutes
        d.down(KEY_MASK_CURSOR, CURSOR_NORTH);
        for (int t = 100; t <= r.held_ms; t += 100)
            d.redraw();
        d.release();
        d.redraw(); // released: no more counting
        d.redraw();
        d.down(KEY_MASK_EXIT);
        d.down(KEY_MASK_EXIT);
        d.press(CURSOR_EAST); // "Save Changes?": yes
        EXPECT_EQ(stored_value(), 60 * r.minutes) << r.held_ms << " ms";
    }

    // Down from 23 hours: the same steps, stopping at 0; a fresh hold
    // starts slowly again.
    load_timer(23 * 3600);
    {
        TimerDialog d;
        d.press(CURSOR_EAST);
        d.down(KEY_MASK_CURSOR, CURSOR_SOUTH);
        for (int i = 0; i < 9; ++i)
            d.redraw();
        d.release();
        d.redraw();
        d.down(KEY_MASK_CURSOR, CURSOR_SOUTH);
        for (int i = 0; i < 4; ++i)
            d.redraw();
        d.release();
        d.down(KEY_MASK_EXIT);
        d.down(KEY_MASK_EXIT);
        d.press(CURSOR_EAST);
        EXPECT_EQ(stored_value(), (23u - 12u - 2u) * 3600);
    }
    load_timer(2 * 3600);
    {
        TimerDialog d;
        d.press(CURSOR_EAST);
        d.down(KEY_MASK_CURSOR, CURSOR_SOUTH);
        for (int i = 0; i < 20; ++i)
            d.redraw();
        d.release();
        d.down(KEY_MASK_EXIT);
        d.down(KEY_MASK_EXIT);
        d.press(CURSOR_EAST);
        EXPECT_EQ(stored_value(), 0u);
    }
    // Held on the "Time" row or with the question up, nothing counts.
    load_timer(60);
    {
        TimerDialog d;
        d.down(KEY_MASK_CURSOR, CURSOR_NORTH);
        for (int i = 0; i < 10; ++i)
            d.redraw();
        d.release();
        d.press(CURSOR_EAST);
        d.press(CURSOR_NORTH); // 1 h: the value changed
        d.down(KEY_MASK_EXIT);
        d.down(KEY_MASK_EXIT); // the question
        d.down(KEY_MASK_CURSOR, CURSOR_NORTH);
        for (int i = 0; i < 10; ++i)
            d.redraw();
        d.release();
        d.press(CURSOR_EAST);
        EXPECT_EQ(stored_value(), 3600u + 60u);
    }
}

TEST_F(Alarms, TimerSaveChangesReviewedPicture) {
    load_timer(90);
    TimerDialog d;
    d.press(CURSOR_EAST); // hours
    d.press(CURSOR_NORTH);
    d.press(CURSOR_EAST); // minutes
    d.press(CURSOR_NORTH);
    d.down(KEY_MASK_EXIT);
    d.down(KEY_MASK_EXIT); // 01:02:30 differs: the question
    G_BMP_vSet(d.canvas.bmp, 0x2945);
    d.redraw();
    EXPECT_TRUE(uitest::matches_golden("timer_question", d.canvas.pixels(), 800, 480));
    d.press(CURSOR_WEST); // "No": the old value stays
    EXPECT_EQ(stored_value(), 90u);
}
