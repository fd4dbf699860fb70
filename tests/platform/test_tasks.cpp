// The platform tasks, started through the kernel against the emulated
// devices. The tasks a test starts are fresh: CTest runs each test in a
// process of its own, and run as one program, the kernel reset before each
// test ends the tasks of the one before, which start afresh when started
// again.
#include "platform_test.h"
#include "support/mail.h"
#include "support/pty.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/system_state.h"
#include "host/base/host_board.h"
#include "host/devices/host_dev.h"
#include "host/devices/host_emul.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "platform/services/dd_uart.h"
#include "platform/services/h_display.h"
#include "platform/services/t_display.h"
#include "platform/services/t_tone.h"
#include "platform/services/t_uart.h"
#include "platform/services/t_uart_internal.h"
#include "ui/framework/t_alarm.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_keyboard.h"

#include <atomic>
#include <cmath>
#include <pthread.h>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <termios.h>
#include <unistd.h>

namespace {

using ptest::eventually;

int open_far_end(const char* name) {
    return support::open_far_end(host_map_path(std::string("/host/") + name));
}

void write_all(int fd, const std::string& s) {
    ASSERT_TRUE(support::write_all(fd, s));
}

std::string drain_queue(QUEUE q) {
    std::string out;
    U16 e;
    while (L_QUEUE_Get(q, &e) == 0)
        out.push_back(static_cast<char>(e & 0xFF));
    return out;
}

speed_t tty_speed(const char* dev) {
    int fd = open(host_map_path(dev).c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    termios t{};
    tcgetattr(fd, &t);
    close(fd);
    return cfgetospeed(&t);
}

void send_bare(MBOX box, CMD_ID cmd) {
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
    m->Cmd = cmd;
    L_MBOX_Send(box, &m->msghdr, MSG_PRIORITY_NORMAL, 0);
}

TEST(SerialTask, TriggerCapturesAChannelAfterTheStartDrop) {
    ptest::start_task_once(UARTTASK, T_UART_vMain);
    ASSERT_TRUE(eventually([] { return db_task_mailbox(FCID("TURT")) == M_COM1A; }));
    // The ports are set up once the task key is out.
    ASSERT_TRUE(eventually([] {
        return tty_speed("/dev/ttyS0") == B38400 && tty_speed("/dev/ttyS1") == B115200 &&
               tty_speed("/dev/ttySC0") == B4800 && tty_speed("/dev/ttySC1") == B4800;
    }));
    int far = open_far_end("ttySC0");
    ASSERT_GE(far, 0);
    write_all(far, "early bytes are dropped\r\n!EARLY\r\n");

    std::atomic<bool> registered{false};
    ptest::run_as_task(NMEATASK, [&] {
        U_UART_bRegisterForChannel(2, '!', SEMA_NMEA_DETECTED);
        registered = true;
        for (;;)
            L_CLOCK_Sleep(1000);
    });
    ASSERT_TRUE(eventually([&] { return registered.load(); }));
    // Past the start-up drop: the task's start-up timer has fired.
    ASSERT_TRUE(eventually([] { return !T_UART_bInInitPeriod(); }));
    // Garbage with no line end, then lines: the first line is dropped up to
    // its end, a line with another start character passes nobody.
    std::string garbage;
    for (int i = 0; i < 300; ++i)
        garbage.push_back(static_cast<char>((i * 37 + 11) & 0xFF) | 0x80);
    write_all(far, garbage);
    write_all(
        far,
        "\r\n$GPGGA,not for us\r\n!AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0*24\r\nnext\r\n");
    const std::string want = "!AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0*24\r\nnext\r\n";
    std::string got;
    ASSERT_TRUE(eventually([&] {
        got += drain_queue(Q_RECEIVE_UART2);
        return got.size() >= want.size();
    })) << got;
    EXPECT_EQ(got, want);
    EXPECT_EQ(T_UART_GetOwner(2), NMEATASK);
    EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_NMEA_DETECTED), -lsSEMA_DONE);

    // The owner sends and changes the speed; another task may not.
    std::atomic<int> step{0};
    ptest::run_as_task(PCCTASK, [&] {
        U_UART_bChangeBaudRate(2, 19200); // refused: not the owner
        step = 1;
        for (;;)
            L_CLOCK_Sleep(1000);
    });
    ASSERT_TRUE(eventually([&] { return step.load() == 1; }));
    usleep(200000);
    EXPECT_EQ(tty_speed("/dev/ttySC0"), static_cast<speed_t>(B4800));
    ptest::run_as_task(NMEATASK, [&] {
        U_UART_bTransmitData(2, reinterpret_cast<const U8*>("HELLO\r\n"), 7);
        U_UART_bChangeBaudRate(2, 9600);
        step = 2;
        for (;;)
            L_CLOCK_Sleep(1000);
    });
    std::string back;
    ASSERT_TRUE(eventually([&] {
        char buf[64];
        ssize_t n = read(far, buf, sizeof buf);
        if (n > 0) back.append(buf, static_cast<size_t>(n));
        return back == "HELLO\r\n";
    })) << back;
    ASSERT_TRUE(eventually([] { return tty_speed("/dev/ttySC0") == B9600; }));
    EXPECT_FALSE(U_UART_bTransmitData(4, reinterpret_cast<const U8*>("x"), 1));
    EXPECT_TRUE(U_UART_bTransmitData(2, reinterpret_cast<const U8*>("x"), 0));
    EXPECT_FALSE(U_UART_bChangeBaudRate(4, 4800));
    close(far);
}

// Bytes arrive in blocks; what a full receive queue cannot take is dropped
// and counted, and the queue keeps the oldest bytes in their order.
TEST(SerialTask, AFullReceiveQueueDropsTheRestAndCountsIt) {
    ptest::start_task_once(UARTTASK, T_UART_vMain);
    ASSERT_TRUE(eventually([] { return db_task_mailbox(FCID("TURT")) == M_COM1A; }));
    ASSERT_TRUE(eventually([] { return !T_UART_bInInitPeriod(); }));
    int far = open_far_end("ttySC1");
    ASSERT_GE(far, 0);
    std::atomic<bool> registered{false};
    ptest::run_as_task(NMEATASK, [&] {
        U_UART_bRegisterForChannel(3, '!', SEMA_NMEA_DETECTED);
        registered = true;
        for (;;)
            L_CLOCK_Sleep(1000);
    });
    ASSERT_TRUE(eventually([&] { return registered.load(); }));
    const U32 before = uart_receive_drops(3);
    std::string line = "!";
    for (int i = 0; i < 399; ++i)
        line.push_back(static_cast<char>('A' + i % 26));
    write_all(far, "\r\n" + line);
    // Nobody reads the queue (128 elements): 400 bytes captured, 272 dropped.
    ASSERT_TRUE(eventually([&] { return uart_receive_drops(3) - before == 272; }))
        << uart_receive_drops(3) - before;
    EXPECT_EQ(L_QUEUE_Inquire(Q_RECEIVE_UART3), 128);
    EXPECT_EQ(drain_queue(Q_RECEIVE_UART3), line.substr(0, 128));
    EXPECT_EQ(uart_receive_drops(4), 0u);
    close(far);
}

TEST(SerialClient, AThreadOutsideTheTaskTableSendsWithoutTouchingOtherThreads) {
    // The main thread runs under a policy of its own; a thread that is no
    // task queues bytes. Only the caller's own priority may ever change.
    sched_param sp{};
    ASSERT_EQ(pthread_setschedparam(pthread_self(), SCHED_BATCH, &sp), 0);
    std::thread sender(
        [] { EXPECT_TRUE(U_UART_bTransmitData(1, reinterpret_cast<const U8*>("AB"), 2)); });
    sender.join();
    int policy = -1;
    ASSERT_EQ(pthread_getschedparam(pthread_self(), &policy, &sp), 0);
    EXPECT_EQ(policy, SCHED_BATCH);
    EXPECT_EQ(drain_queue(T_UART_nGetQueue(1, TRUE)), "AB");
    sp.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &sp);
}

// A killed port is closed with its reader gone: what comes down the line
// afterwards reaches whoever opens the port next, and a set-up after the
// kill reads afresh, from an empty ring.
TEST(SerialDriver, AKilledPortLeavesItsLineToTheNextOpener) {
    constexpr U8 kPort = 3; // "/dev/ttySC1"
    const auto read_ring = [](std::string& got) {
        U8 b[64];
        got.append(reinterpret_cast<const char*>(b), dd_uart_read(kPort, b, sizeof b));
    };
    DD_UART_vInit(kPort);
    int far = open_far_end("ttySC1");
    ASSERT_GE(far, 0);
    write_all(far, "ring\r\n");
    std::string got;
    ASSERT_TRUE(eventually([&] {
        read_ring(got);
        return got == "ring\r\n";
    })) << got;
    write_all(far, "L"); // left in the ring
    ASSERT_TRUE(eventually([] { return DD_UART_bRxCharAvail(kPort); }));
    DD_UART_vKill(kPort);

    const int next = host_open("/dev/ttySC1", O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(next, 0);
    write_all(far, "next\r\n");
    std::string taken;
    EXPECT_TRUE(eventually([&] {
        char b[64];
        const ssize_t n = read(next, b, sizeof b);
        if (n > 0) taken.append(b, static_cast<size_t>(n));
        return taken == "next\r\n";
    })) << taken;
    host_close(next);

    DD_UART_vInit(kPort);
    write_all(far, "again\r\n");
    got.clear();
    EXPECT_TRUE(eventually([&] {
        read_ring(got);
        return got.size() >= 7;
    })) << got;
    EXPECT_EQ(got, "again\r\n");
    DD_UART_vKill(kPort);
    close(far);
}

struct Tone {
    int hz;
    double length;
};

std::vector<Tone> tones() {
    std::vector<Tone> out;
    std::istringstream in(ptest::read_file(host_tones_log_path()));
    std::string word, unit;
    Tone t;
    double start, stop;
    while (in >> word >> t.hz >> unit >> start >> stop >> t.length)
        out.push_back(t);
    return out;
}

// A click is dropped while a burst still plays (the start beep's last step
// may not have ended yet on a busy machine): signal until it sounds.
bool click_until(SEMA click, size_t count) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        L_SEMA_Signal(click);
        if (eventually([&] { return tones().size() >= count; }, 1000)) return true;
    }
    return false;
}

TEST(ToneTask, StartBeepAndKeyClicksReachTheBuzzer) {
    unlink(host_tones_log_path().c_str());
    ptest::start_task_once(TONETASK, T_TONE_vMain);
    ASSERT_TRUE(eventually([] { return tones().size() >= 1; }));
    EXPECT_EQ(tones()[0].hz, 1000);
    EXPECT_GE(tones()[0].length, 45.0);
    ASSERT_TRUE(click_until(SEMA_KEYCLICK_GOOD, 2));
    EXPECT_EQ(tones()[1].hz, 1010);
    EXPECT_GE(tones()[1].length, 65.0);
    ASSERT_TRUE(click_until(SEMA_KEYCLICK_BAD, 4));
    EXPECT_EQ(tones()[2].hz, 1010);
    EXPECT_EQ(tones()[3].hz, 990);
    EXPECT_GE(tones()[3].length, 105.0);

    // A custom burst at high pitch; key clicks off leave clicks silent.
    H_DATABASE_bUpdateValueU32(FCID("STON"), 1, P_NORMAL); // plays the test tone
    ASSERT_TRUE(eventually([] { return tones().size() >= 4 + 6; }, 20000));
    EXPECT_EQ(tones()[4].hz, 2575);
    H_DATABASE_bUpdateValueBoolean(FCID("CKCK"), FALSE, P_NORMAL);
    // Let the test burst finish: its last tones are logged when they stop.
    size_t before = tones().size();
    for (int quiet = 0; quiet < 5;) {
        usleep(100000);
        const size_t now = tones().size();
        quiet = now == before ? quiet + 1 : 0;
        before = now;
    }
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    static const TONE_BURST custom = {1, 1, {{{777, 666, 555}, 30, 0}}, 0};
    auto* m = static_cast<MSG_PLAY_TONE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_PLAY_TONE)));
    m->header.Cmd = CMD_ID_PLAY_TONE;
    m->StandardToneID = TONE_USE_CUSTOM;
    m->pCustomTone = &custom;
    L_MBOX_Send(M_TONE, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
    ASSERT_TRUE(eventually([&] { return tones().size() >= before + 1; }));
    usleep(200000);
    ASSERT_EQ(tones().size(), before + 1); // the click stayed silent
    EXPECT_EQ(tones().back().hz, 777);
}

TEST(BatteryTask, VoltsAlarmsAndThePowerOffRequest) {
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr,
                                    DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr,
                                    DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingU32(FCID("AD05"), 300u << 6, P_NORMAL, D_UNKNOWN, nullptr, 2);
    ptest::start_task_once(BATTTASK, T_BATTERY_vMain);
    ASSERT_TRUE(eventually([] { return db_task_mailbox(FCID("TBAT")) == M_BATTERY; }));
    auto reading = [](U32 raw) { H_DATABASE_bUpdateValueU32(FCID("AD05"), raw << 6, P_NORMAL); };
    auto volts = [] {
        F32 v = 0;
        H_DATABASE_bFetchFloat(FCID("IVLT"), &v, nullptr, nullptr);
        return v;
    };
    // The task key is out before the task registers for the readings: read
    // until the task has seen one.
    ASSERT_TRUE(eventually([&] {
        reading(275);
        return std::fabs(volts() - 11.98f) < 0.001f;
    }));
    // High voltage: one warning, then its clear.
    reading(419);
    reading(419);
    reading(418);
    ASSERT_TRUE(eventually([&] { return std::fabs(volts() - 17.99f) < 0.001f; }));
    std::vector<std::pair<CMD_ID, U32>> alarms;
    while (MSGHEADER* h = L_MBOX_Receive(M_ALARM)) {
        auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
        alarms.emplace_back(g->Cmd, reinterpret_cast<ALARM_CLEAR_MESSAGE*>(g)->Priority);
        H_MEMORY_vDumpMail(h);
    }
    ASSERT_EQ(alarms.size(), 2u);
    EXPECT_EQ(alarms[0], std::make_pair(CMD_ID_SET_ALARM, static_cast<U32>(VOLTAGE_HIGH_WARNING)));
    EXPECT_EQ(alarms[1],
              std::make_pair(CMD_ID_CLEAR_ALARM, static_cast<U32>(VOLTAGE_HIGH_WARNING)));
    // One reading below 8 V is tolerated; two in a row ask for power-off.
    reading(180);
    reading(181);
    reading(180);
    ASSERT_TRUE(eventually([&] { return std::fabs(volts() - 7.99f) < 0.001f; }));
    usleep(100000);
    EXPECT_EQ(L_MBOX_Receive(M_KEYB), nullptr);
    reading(180);
    MSGHEADER* off = nullptr;
    ASSERT_TRUE(eventually([&] { return (off = L_MBOX_Receive(M_KEYB)) != nullptr; }));
    EXPECT_EQ(reinterpret_cast<GENERIC_MESSAGE*>(off)->Cmd, CMD_ID_SHUTDOWN);
    H_MEMORY_vDumpMail(off);
}

TEST(SpeedTask, PaddleWheelSpeedReachesTheSpeedItems) {
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 1, P_NORMAL);
    host_pwheel_set_knots(10.0);
    ptest::start_task_once(SPEEDTASK, T_SPEED_vMain);
    ASSERT_TRUE(eventually([] { return db_task_mailbox(FCID("TSPD")) == M_SPEED; }));
    send_bare(M_SPEED, CMD_ID_RUN_SYSTEM);
    auto item = [](const char(&key)[5]) {
        F32 v = -1;
        BOOLEAN valid = FALSE;
        if (!H_DATABASE_bFetchFloat(FCID(key), &v, &valid, nullptr) || !valid) return -1.0f;
        return v;
    };
    const F32 mps = 10.0f * 1852.0f / 3600.0f;
    ASSERT_TRUE(eventually([&] { return item("ISTW") > 0; }, 20000));
    EXPECT_NEAR(item("ISTW"), mps, mps * 0.05f);
    ASSERT_TRUE(eventually([&] { return item("STLD") > 0; }, 20000));
    EXPECT_NEAR(item("ISPD"), mps, mps * 0.05f);
    U32 t = 0;
    ASSERT_TRUE(eventually(
        [&] { return H_DATABASE_bFetchU32(FCID("STLT"), &t, nullptr, nullptr) && t >= 1; }, 20000));
    // GPS speed over ground wins over the wheel.
    H_DATABASE_bUpdateEverythingFloat(FCID("ISOG"), 3.0f, P_NORMAL, D_SPEED, nullptr,
                                      DB_NO_TIMEOUT);
    ASSERT_TRUE(eventually([&] { return std::fabs(item("ISPD") - 3.0f) < 1e-4f; }, 20000));
    host_pwheel_set_knots(0.0);
}

} // namespace

namespace {

void key(U32 mask, CURSOR_POSITION cursor = CURSOR_UP, PRIORITY priority = MSG_PRIORITY_HIGHEST) {
    MSG_KEY_CHANGE* m = support::key_mail(support::key_change(mask, KEY_DOWN, cursor));
    L_MBOX_Send(M_DISPLAY, &m->header.msghdr, priority, 0);
}

// A key mail behind the database notifications already queued.
void key_in_order(U32 mask) {
    key(mask, CURSOR_UP, MSG_PRIORITY_NORMAL);
}

TEST(DisplayTask, PowerKeyMenuOpensMovesAndIsDrawn) {
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FCID("SQCD"), TRUE, P_NORMAL);
    ptest::start_task_once(DISPTASK, T_DISPLAY_vMain);
    ASSERT_TRUE(eventually([] { return db_task_mailbox(FCID("TDSP")) == M_DISPLAY; }));
    send_bare(M_DISPLAY, CMD_ID_RUN_SYSTEM);
    key(KEY_MASK_POWER);
    ASSERT_TRUE(eventually([] { return T_DISPLAY_bMenuOpen() == TRUE; }));
    // No autopilot: three rows, Sonar first; north from Sonar wraps to
    // Background.
    EXPECT_EQ(T_DISPLAY_eActiveItem(), PwrMnu_Sonar_Control);
    key(KEY_MASK_CURSOR, CURSOR_NORTH);
    ASSERT_TRUE(eventually([] { return T_DISPLAY_eActiveItem() == PwrMnu_Contrast_Adj; }));
    H_DATABASE_bUpdateValueU32(FCID("SPAL"), 3, P_NORMAL);
    key(KEY_MASK_CURSOR, CURSOR_EAST); // Black is the last palette: refused
    key(KEY_MASK_CURSOR, CURSOR_WEST);
    ASSERT_TRUE(eventually([] {
        U32 v = 0;
        H_DATABASE_bFetchU32(FCID("SPAL"), &v, nullptr, nullptr);
        return v == 2;
    }));

    // Drawn into a screen buffer and shown, the menu is in the screenshot.
    U32* buf = H_DISPLAY_pu32GetDisplayBuffer();
    ASSERT_NE(buf, nullptr);
    BITMAP bmp;
    G_BUFFERS_pCreateBitmap(800, 480, &bmp, buf);
    G_BMP_vSet(&bmp, 0x0000);
    T_DISPLAY_vDrawLayer(&bmp, nullptr);
    H_DISPLAY_vDisplayBitmap(&bmp);
    S32 left, top, w, h;
    T_DISPLAY_vMenuFrame(&left, &top, &w, &h);
    EXPECT_EQ(h, 3 * 62 + 10);
    EXPECT_EQ(top, 6);
    EXPECT_EQ(left, 80 + (800 - 16 - (w - 10)) / 2);
    std::string png = ptest::root() + "/menu.png";
    ASSERT_TRUE(host_control_command("screenshot " + png));
    std::vector<U16> px;
    int pw, ph;
    ASSERT_TRUE(host_png_read(png, px, pw, ph));
    const COLOR* col = gCOLOR_pcolColorTable;
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * 800 + x]; };
    EXPECT_EQ(at(left + w / 2, top), col[64]);                    // the outer frame's top edge
    EXPECT_EQ(at(left + 2, top + h / 2), col[67]);                // inner box, left of the rows
    EXPECT_EQ(at(left + 5 + 10, top + 5 + 62 * 2 + 30), col[64]); // Background row, selected
    EXPECT_EQ(at(left + 5 + 10, top + 5 + 62 + 30), col[65]);     // Light row, not selected
    EXPECT_EQ(at(5, 479), col[64]);                               // the text block at the bottom
    EXPECT_EQ(at(5, 300), 0x0000);                                // the view underneath

    // Over a panel the readouts keep along the bottom (man overboard, its
    // 55 rows), the block stands on top of it and leaves the panel whole.
    G_BMP_vSet(&bmp, 0x0000);
    U_DIALOG_vSetBottomBarHeight(55);
    T_DISPLAY_vDrawLayer(&bmp, nullptr);
    U_DIALOG_vSetBottomBarHeight(0);
    const U16* raw = reinterpret_cast<const U16*>(bmp.pBuffer);
    for (int row = 425; row < 480; ++row)
        for (int x = 0; x < 800; x += 7)
            ASSERT_EQ(raw[row * 800 + x], 0x0000) << x << "," << row;
    EXPECT_EQ(raw[424 * 800 + 5], col[64]);

    key(KEY_MASK_VIEW);
    ASSERT_TRUE(eventually([] { return T_DISPLAY_bMenuOpen() == FALSE; }));
    H_DISPLAY_vFreeDisplayBuffer(buf);
}

U32 item_u32(FOURCHARID key) {
    U32 v = 0;
    H_DATABASE_bFetchU32(key, &v, nullptr, nullptr);
    return v;
}

// Burn-in, the store demonstration and the factory test force full backlight
// and the first palette; every other state, pre-point-of-sale among them,
// leaves both as the user set them.
TEST(DisplayTask, OperatingStateRuleFiresOnlyInItsStates) {
    struct Case {
        SYSTEM_STATE state;
        bool forced;
    };
    const Case cases[] = {
        {STATE_BURN_IN, true},     {STATE_PRE_POINT_OF_SALE, false}, {STATE_POINT_OF_SALE, true},
        {STATE_INLINE_TEST, true}, {STATE_SIMULATION, false},        {STATE_NORMAL_RUN, false},
    };
    H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FCID("SQCD"), TRUE, P_NORMAL);
    ptest::start_task_once(DISPTASK, T_DISPLAY_vMain);
    ASSERT_TRUE(eventually([] { return db_task_mailbox(FCID("TDSP")) == M_DISPLAY; }));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state);
        H_DATABASE_bUpdateValueU32(FCID("CBAK"), 3, P_NORMAL);
        H_DATABASE_bUpdateValueU32(FCID("SPAL"), 2, P_NORMAL);
        H_DATABASE_bUpdateValueU32(FCID("CCST"), c.state, P_NORMAL);
        // A power key queued behind the notification at the same priority:
        // once the menu is open, the state has been handled.
        key_in_order(KEY_MASK_POWER);
        ASSERT_TRUE(eventually([] { return T_DISPLAY_bMenuOpen() == TRUE; }));
        EXPECT_EQ(item_u32(FCID("CBAK")), c.forced ? 10u : 3u);
        EXPECT_EQ(item_u32(FCID("SPAL")), c.forced ? 1u : 2u);
        key_in_order(KEY_MASK_VIEW);
        ASSERT_TRUE(eventually([] { return T_DISPLAY_bMenuOpen() == FALSE; }));
    }
}

} // namespace

namespace {

std::string last_command() {
    std::string all = ptest::read_file(host_map_path("/host") + "/commands.log");
    size_t at = all.rfind("omap_dss2_venc.sh");
    return at == std::string::npos ? "" : all.substr(at);
}

TEST(DisplayTask, VideoOutWaitsForATelevisionThenSwitchesTheEncoder) {
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FCID("SQCD"), TRUE, P_NORMAL);
    ptest::start_task_once(DISPTASK, T_DISPLAY_vMain);
    ASSERT_TRUE(eventually([] { return db_task_mailbox(FCID("TDSP")) == M_DISPLAY; }));
    send_bare(M_DISPLAY, CMD_ID_RUN_SYSTEM);
    // The task writes the setting's default before it asks to hear of its
    // changes: a power key queued behind the start tells when it has done
    // both (its menu opens).
    key_in_order(KEY_MASK_POWER);
    ASSERT_TRUE(eventually([] { return T_DISPLAY_bMenuOpen() == TRUE; }));
    key_in_order(KEY_MASK_VIEW);
    ASSERT_TRUE(eventually([] { return T_DISPLAY_bMenuOpen() == FALSE; }));
    ASSERT_TRUE(eventually([] {
        U32 v = 9;
        return H_DATABASE_bFetchU32(FCID("SVOM"), &v, nullptr, nullptr) && v == 0;
    }));
    std::string detect = host_map_path("/sys/devices/platform/omapdss/display2/venc_tv_detect");
    host_make_dirs(detect.substr(0, detect.rfind('/')));
    std::ofstream(detect) << "0";
    H_DATABASE_bUpdateValueU32(FCID("SVOM"), M_VIDEO_MODE_PAL, P_NORMAL);
    // Detection runs the encoder in NTSC until a television answers.
    ASSERT_TRUE(eventually([] { return last_command() == "omap_dss2_venc.sh on ntsc\n"; }));
    std::ofstream(detect) << "1";
    ASSERT_TRUE(eventually([] { return last_command() == "omap_dss2_venc.sh on pal\n"; }));
    H_DATABASE_bUpdateValueU32(FCID("SVOM"), M_VIDEO_MODE_LCD, P_NORMAL);
    ASSERT_TRUE(eventually([] { return last_command() == "omap_dss2_venc.sh off\n"; }));
}

} // namespace
