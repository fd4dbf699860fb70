// The alarm task with the real tone task and buzzer recorder: the most
// serious alarm is shown, its initial tone sounds once and its reminder
// repeats until the alarm is answered, cleared or displaced; keys answer
// alarms and run the owners' call-backs.
#include "ui_test.h"

#include "core/h_memory.h"
#include "core/l_mbox.h"
#include "core/l_sema.h"
#include "core/system_state.h"
#include "platform/t_tone.h"
#include "ui/t_alarm.h"
#include "ui/t_alarm_internal.h"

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
        if (s >> word >> t.hz >> unit >> t.start >> t.stop >> len && t.hz == hz && t.start >= after)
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
    static void SetUpTestSuite() {
        uitest::start_ui();
        static bool started = false;
        if (started) return;
        started = true;
        L_TASK_vSetStartFunction(TONETASK, T_TONE_vMain);
        L_TASK_vSetStartFunction(ALARMTASK, T_ALARM_vMain);
        L_TASK_Start(TONETASK);
        L_TASK_Start(ALARMTASK);
        ASSERT_TRUE(uitest::eventually([] { return db_task_mailbox(FCID("TALR")) != 0; }));
    }
    void SetUp() override {
        H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
        L_SEMA_Signal(SEMA_CLEAR_ALARMS);
        ASSERT_TRUE(uitest::eventually([] { return alarm_count() == 0; }));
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
    // next ones follow back to back (the timers never fire early).
    EXPECT_GE(rem[0].start - first[0].start, 150 + 1000 - 5);
    for (size_t i = 1; i < rem.size(); ++i)
        EXPECT_GE(rem[i].start - rem[i - 1].start, 250 - 5);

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
