// The program shell: switches, log line format, exit statuses, FATAL.LOG,
// and the small conversions. Whole-process cases run the real korvid.
#include "core/runtime/h_database.h"
#include "support/child.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/l_utils_internal.h"
#include "core/runtime/log_limit.h"
#include "core/runtime/lsvc.h"

#include "support/files.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ProcessRun {
    int status = -1;
    std::string out;
    std::string err;
};

long monotonic_seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec;
}

// Runs korvid with the arguments; `signal_after_ms` > 0 sends `sig` then.
ProcessRun run_korvid(std::vector<std::string> args, int sig = 0, int signal_after_ms = 0) {
    const char* bin = KORVID_BIN_PATH;
    ProcessRun r;
    if (!bin) return r;
    char dir[] = "/tmp/korvid-test-XXXXXX";
    if (!mkdtemp(dir)) return r;
    const std::string out = std::string(dir) + "/out", err = std::string(dir) + "/err";
    pid_t pid = support::fork_tied();
    if (pid == 0) {
        freopen(out.c_str(), "w", stdout);
        freopen(err.c_str(), "w", stderr);
        setenv("KORVID_ROOT", dir, 1);
        setenv("KORVID_SCHED", "normal", 1);
        std::vector<char*> argv{const_cast<char*>(bin)};
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(bin, argv.data());
        _exit(127);
    }
    if (sig != 0) {
        // Wait for the start line, so the handlers are installed.
        for (int i = 0; i < 2000 && support::read_file(out).find("start") == std::string::npos; ++i)
            usleep(5000);
        usleep(signal_after_ms * 1000);
        kill(pid, sig);
    }
    int st;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    r.out = support::read_file(out);
    r.err = support::read_file(err);
    std::string cmd = std::string("rm -rf ") + dir;
    if (system(cmd.c_str()) != 0) {
    }
    return r;
}

#define NEED_KORVID()                                                                              \
    ASSERT_EQ(access(KORVID_BIN_PATH, X_OK), 0) << "no korvid program at " << KORVID_BIN_PATH

// "%5d.%03d %5d.%03d %2d %s %s\r": two times, a task number, a name, a text.
bool is_log_line(const std::string& l) {
    int d1, m1, d2, m2, task, n = 0;
    char name[64];
    if (sscanf(l.c_str(), "%d.%3d %d.%3d %d %63s %n", &d1, &m1, &d2, &m2, &task, name, &n) != 6 ||
        n == 0)
        return false;
    // Right-aligned fields: the first time is at least 9 characters wide.
    return l.size() >= 20 && l[5] == '.' && l[9] == ' ' && l[15] == '.' && l.back() == '\r';
}

bool starts_with_ctime_line(const std::string& s) {
    // "Www Mmm dd hh:mm:ss yyyy\n"
    return s.size() >= 25 && s[3] == ' ' && s[7] == ' ' && s[13] == ':' && s[16] == ':' &&
           s[24] == '\n';
}

TEST(Program, QuitSecEndsWithStatus4AndLogsInTheLineFormat) {
    NEED_KORVID();
    ProcessRun r = run_korvid({"quit_sec", std::to_string(monotonic_seconds() + 1)});
    EXPECT_EQ(r.status, 4);
    // The start on standard output; the dump, the quit line and the exit
    // line on standard error, where the dump switched the log.
    int count = 0;
    for (const std::string* text : {&r.out, &r.err}) {
        std::istringstream lines(*text);
        std::string l;
        while (std::getline(lines, l)) {
            EXPECT_TRUE(is_log_line(l)) << l;
            ++count;
        }
    }
    EXPECT_GE(count, 10);
    EXPECT_NE(r.out.find("70 MAINTHREAD K414r start\r\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("task information (70 total)"), std::string::npos);
    EXPECT_NE(r.err.find("quit seconds expired"), std::string::npos);
    EXPECT_NE(r.err.find("status 4\r\n"), std::string::npos);
}

TEST(Program, NoLogStillQuits) {
    NEED_KORVID();
    ProcessRun r = run_korvid({"no_log", "quit_sec", std::to_string(monotonic_seconds() + 1)});
    EXPECT_EQ(r.status, 4);
    // The start line comes before the switches are read; after it nothing,
    // on either stream, though the quit runs the dump and leaves as always.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_NE(r.out.find("K414r start\r\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
}

TEST(Program, LogClockAndQuitTimeHoldPastTheThirtyTwoBitWrap) {
    // A host up for 24.8 days has a millisecond count beyond 2^31.
    struct Case {
        time_t sec;
        long nsec;
        const char* clock; // the clock field of the line
    } cases[] = {
        {2147483, 647000000, "2147483.647"}, // the last millisecond that fits
        {2147483, 648000000, "2147483.648"},
        {30 * 86400 + 1, 5000000, "2592001.005"},
        {400 * 86400, 0, "34560000.000"},
    };
    const U64 quit_before = quit_seconds;
    for (const Case& c : cases) {
        const S64 now = log_clock_ms({c.sec, c.nsec});
        EXPECT_EQ(now, static_cast<S64>(c.sec) * 1000 + c.nsec / 1000000) << c.clock;
        char line[256];
        // A message's own line ends give no blank line after it.
        for (const char* text : {"hello", "hello\n", "hello\r\n\n"}) {
            log_format_line(line, sizeof line, 1500, now, MAINTHREAD, text);
            EXPECT_EQ(std::string(line),
                      std::string("    1.500 ") + c.clock + " 70 MAINTHREAD hello\r\n");
        }
        // quit_sec one second ahead: not yet; at the time: now.
        quit_seconds = static_cast<U64>(now) + 1000;
        EXPECT_FALSE(log_quit_due(now)) << c.clock;
        EXPECT_TRUE(log_quit_due(now + 1000)) << c.clock;
    }
    quit_seconds = 0;
    EXPECT_FALSE(log_quit_due(log_clock_ms({400 * 86400, 0})));
    quit_seconds = quit_before;
}

TEST(Program, RepeatedLinesOfASourceAreCountedNotWritten) {
    // Sources live as long as the process: the flushing thread keeps them.
    static LOG_LIMIT hostile = {"hostile", 0, 0, 0}, other = {"other", 0, 0, 0};
    testing::internal::CaptureStdout();
    for (int i = 0; i < 1000; ++i)
        log_limited(&hostile, "bad frame %d", i);
    log_limited(&other, "a line of another source");
    // The source's period is over: the count, then its next line.
    hostile.s64PeriodStartMs -= LOG_LIMIT_PERIOD_MS;
    log_limited(&hostile, "bad frame again");
    log_limited(&hostile, "bad frame %d", 1001);
    const std::string out = testing::internal::GetCapturedStdout();
    size_t lines = 0;
    for (size_t at = out.find("bad frame"); at != std::string::npos;
         at = out.find("bad frame", at + 1))
        ++lines;
    // The first line of each period; the rest only as a count.
    EXPECT_EQ(lines, 2 * LOG_LIMIT_LINES) << out;
    for (const char* said : {"bad frame 0\r\n", "a line of another source\r\n",
                             "hostile: 999 similar lines not logged\r\n", "bad frame again\r\n"})
        EXPECT_NE(out.find(said), std::string::npos) << said << "\n" << out;
    for (const char* held : {"bad frame 1\r\n", "bad frame 1001\r\n"})
        EXPECT_EQ(out.find(held), std::string::npos) << held << "\n" << out;
}

// A flood that stops still gets its count said, once its period is over,
// though no later line of the source comes to say it.
TEST(Program, TheCountOfAFloodThatStopsIsSaid) {
    static LOG_LIMIT flood = {"flood", 0, 0, 0};
    testing::internal::CaptureStdout();
    for (int i = 0; i < 10; ++i)
        log_limited(&flood, "bad datagram %d", i);
    // Within the period nothing is said yet; once it is over, the count is.
    log_limited_flush();
    const std::string early = testing::internal::GetCapturedStdout();
    EXPECT_EQ(early.find("similar lines"), std::string::npos) << early;
    testing::internal::CaptureStdout();
    flood.s64PeriodStartMs -= LOG_LIMIT_PERIOD_MS;
    log_limited_flush();
    log_limited_flush();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("flood: 9 similar lines not logged\r\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("similar lines"), out.rfind("similar lines")) << "said once\n" << out;
    // The source starts a fresh period: its next line is written.
    testing::internal::CaptureStdout();
    log_limited(&flood, "bad datagram again");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("bad datagram again"), std::string::npos);
}

// A flood that goes on for hours: each period it fills doubles the next, so
// the source adds two lines each time the flood has lasted twice as long,
// not two every period; once it has been quiet for a first period, the
// count is said and the next line is written at once.
TEST(Program, AFloodThatLastsHoursAddsAFewLines) {
    static LOG_LIMIT endless = {"endless", 0, 0, 0};
    // The clock moved by hand: every time the source keeps goes back.
    const auto pass = [](S64 ms) {
        endless.s64PeriodStartMs -= ms;
        endless.s64LastHeldMs -= ms;
    };
    testing::internal::CaptureStdout();
    // Three hours in steps of one second, ten lines a step, the flushing
    // thread's call made as it makes it.
    for (int second = 0; second < 3 * 3600; ++second) {
        for (int i = 0; i < 10; ++i)
            log_limited(&endless, "endless frame %d", second);
        pass(1000);
        log_limited_flush();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    size_t lines = 0;
    for (size_t at = out.find("endless"); at != std::string::npos; at = out.find("endless", at + 1))
        ++lines;
    // Periods of 5, 10, 20 ... s: eleven in three hours, a line and a count
    // each. Without the doubling it was 4,320.
    EXPECT_GE(lines, 10u) << out;
    EXPECT_LE(lines, 30u) << out;
    // Quiet for a first period: the count is said though the long period
    // runs on, and the next line is written at once; the one after it waits
    // for a first period only.
    testing::internal::CaptureStdout();
    pass(LOG_LIMIT_PERIOD_MS);
    log_limited_flush();
    log_limited(&endless, "endless again");
    log_limited(&endless, "endless held");
    pass(LOG_LIMIT_PERIOD_MS);
    log_limited(&endless, "endless once more");
    const std::string later = testing::internal::GetCapturedStdout();
    EXPECT_NE(later.find("endless: "), std::string::npos) << later;
    EXPECT_NE(later.find("endless again"), std::string::npos) << later;
    EXPECT_EQ(later.find("endless held"), std::string::npos) << later;
    EXPECT_NE(later.find("endless once more"), std::string::npos) << later;
}

TEST(Program, BadCommandLines) {
    NEED_KORVID();
    struct Case {
        std::vector<std::string> args;
        std::string text;
    } cases[] = {
        {{"quit_sec"}, "specifier required for argument quit_sec"},
        {{"no_log", "task_add"}, "specifier required for argument task_add"},
        {{"bogus"}, "invalid argument bogus"},
        {{"notone", "fake_key", "3", "-x"}, "invalid argument -x"},
    };
    for (const Case& c : cases) {
        ProcessRun r = run_korvid(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(c.text), std::string::npos) << r.out;
    }
}

TEST(Program, SignalsEndWithStatus2SigintDumpsFirst) {
    NEED_KORVID();
    ProcessRun term = run_korvid({}, SIGTERM, 50);
    EXPECT_EQ(term.status, 2);
    EXPECT_EQ(term.err.find("task information"), std::string::npos);
    ProcessRun intr = run_korvid({}, SIGINT, 50);
    EXPECT_EQ(intr.status, 2);
    EXPECT_NE(intr.err.find("task information (70 total)"), std::string::npos);
    EXPECT_NE(intr.err.find("mbox information (71 total)"), std::string::npos);
}

TEST(Program, SilentUnitTripsTheDebugWatchdog) {
    NEED_KORVID();
    // The emulated sonar answers every 5 s, so the ping task's periodic
    // state line does not keep the log alive.
    ProcessRun r = run_korvid({"debug_sec", "1", "sleeper", "5000"});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("after sleep"), std::string::npos);
}

TEST(ProgramDeath, ErrorErrorWritesFatalLogAndResetEndsWith10) {
    // Forked without re-running the test, so the child uses this folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    char dir[] = "/tmp/korvid-fatal-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    setenv("KORVID_CWD", dir, 1);
    EXPECT_EXIT(
        {
            ERROR_error("t_test.cpp", 42, "something broke");
            ERROR_error("/home/builder/korvid/src/ui/t_test.cpp", 43, "again");
            U_RESET_vReset(TRUE, TRUE);
        },
        ::testing::ExitedWithCode(10), "");
    const std::string log = support::read_file(std::string(dir) + "/FATAL.LOG");
    EXPECT_NE(log.find("error: something broke in t_test.cpp at 42\n"), std::string::npos) << log;
    EXPECT_NE(log.find("error: again in t_test.cpp at 43\n"), std::string::npos);
    // Each record starts with a ctime line.
    EXPECT_TRUE(starts_with_ctime_line(log)) << log;
    std::string cmd = std::string("rm -rf ") + dir;
    EXPECT_EQ(system(cmd.c_str()), 0);
}

TEST(ProgramDeath, FatalRecordsNameTheSourceFileNotItsBuildPath) {
    GTEST_FLAG_SET(death_test_style, "fast");
    support::TempDir dir("korvid-fatal");
    setenv("KORVID_CWD", dir.path().c_str(), 1);
    // Three of the library's own fatal errors, from two files.
    EXPECT_EXIT(H_DATABASE_DataType(D_WAYPOINT), ::testing::ExitedWithCode(10), "");
    EXPECT_EXIT(H_DATABASE_vRelinquishOwnership(FCID("QQQQ")), ::testing::ExitedWithCode(10), "");
    EXPECT_EXIT(H_MEMORY_pvMalloc(H_MEMORY_MAX_REQUEST + 1), ::testing::ExitedWithCode(10), "");
    const std::string log = support::read_file(dir / "FATAL.LOG");
    for (const char* record :
         {"error: Invalid data type in h_database.cpp at ",
          "error: Requested ID not found in h_database.cpp at ",
          "error: Requesting a partition that is too large in h_memory.cpp at "})
        EXPECT_NE(log.find(record), std::string::npos) << record << "\n" << log;
    EXPECT_EQ(log.find('/'), std::string::npos) << log;
}

TEST(Program, ItoaAndAtoh) {
    char buf[40];
    struct Case {
        int v, radix;
        const char* text;
    } cases[] = {{0, 10, "0"},
                 {-45, 10, "-45"},
                 {255, 16, "FF"},
                 {35, 36, "Z"},
                 {-2147483647 - 1, 10, "-2147483648"},
                 {5, 2, "101"}};
    for (const Case& c : cases)
        EXPECT_STREQ(itoa(c.v, buf, c.radix), c.text);
    EXPECT_EQ(atoh("1aF"), 0x1AFu);
    EXPECT_EQ(atoh("12g4"), 0x12u);
    EXPECT_EQ(atoh(""), 0u);
}

TEST(Program, ObjectNames) {
    EXPECT_STREQ(get_task_name(70), "MAINTHREAD");
    EXPECT_STREQ(get_task_name(2), "UARTTASK");
    EXPECT_STREQ(get_task_name(71), "INVALID");
    EXPECT_STREQ(get_task_name(0), "");
    EXPECT_STREQ(get_semaphore_name(-1), "RC_TIMEOUT");
    EXPECT_STREQ(get_semaphore_name(280), "SEMA_TIMER_BT_BUTTON");
    EXPECT_STREQ(get_mailbox_name(71), "M_BT_REMOTE");
    EXPECT_STREQ(get_mutex_name(104), "RES_TNW_VXIMAGE");
    EXPECT_STREQ(get_queue_name(2), "Q_RECEIVE_UART0");
    EXPECT_STREQ(get_memory_name(0), "");
    EXPECT_STREQ(get_memory_name(3), "INVALID");
}

} // namespace
