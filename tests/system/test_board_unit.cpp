// The whole unit on the host board. Each test starts the program under a
// temporary KORVID_ROOT and drives it as a person or another program would:
// the control FIFO, the keypad FIFO, the far ends of the serial lines. Tests
// that need a task of a subsystem not yet built skip with a message.
#include "support/files.h"
#include "support/child.h"
#include "support/need.h"
#include "support/paths.h"
#include "support/unit.h"

#include "host/devices/host_emul.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <csignal>
#include <sstream>
#include <thread>

namespace {

using namespace support;

#define NEED_PLATFORM(u)                                                                           \
    do {                                                                                           \
        ASSERT_TRUE((u).started()) << (u).log();                                                   \
        NEED_TASK(u, "UARTTASK");                                                                  \
        NEED_TASK(u, "TONETASK");                                                                  \
    } while (0)

struct Tone {
    int hz;
    double ms;
};

std::vector<Tone> tones(const Unit& u) {
    std::vector<Tone> out;
    std::istringstream in(read_file(u.path("/host/tones.log")));
    std::string word, unit;
    Tone t;
    double a, b;
    while (in >> word >> t.hz >> unit >> a >> b >> t.ms)
        out.push_back(t);
    return out;
}

TEST(BoardUnit, FreshRootGetsItsDevicesAndTheStartBeep) {
    Unit u;
    NEED_PLATFORM(u);
    struct stat sb;
    ASSERT_TRUE(eventually([&] { return lstat(u.path("/dev/ttySC1").c_str(), &sb) == 0; }));
    for (const char* p :
         {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttySC0", "/dev/ttySC1", "/host/ttyS0"}) {
        ASSERT_EQ(lstat(u.path(p).c_str(), &sb), 0) << p;
        EXPECT_TRUE(S_ISLNK(sb.st_mode)) << p;
    }
    ASSERT_TRUE(eventually([&] { return stat(u.path("/dev/input/event0").c_str(), &sb) == 0; }));
    EXPECT_TRUE(S_ISFIFO(sb.st_mode));
    // Raw 8N1 at the channel's speed, as stty -F shows it.
    int fd = open(u.path("/dev/ttyS0").c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_TRUE(eventually([&] { return tcgetattr(fd, &t) == 0 && cfgetospeed(&t) == B38400; }));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    close(fd);
    // The power-on beep: 1000 Hz for 50 ms at normal pitch.
    ASSERT_TRUE(eventually([&] { return !tones(u).empty(); })) << u.log();
    EXPECT_EQ(tones(u)[0].hz, 1000);
    EXPECT_GE(tones(u)[0].ms, 45.0);
    EXPECT_LT(tones(u)[0].ms, 1000.0);
}

// The log is one line per message, as a person or a log reader takes it:
// no blank line after a message that brought its own line end, the only
// "++++" rule lines the two that frame the recorded paths' list, and once
// the unit runs, the ping clients' states said once, not on every look.
TEST(BoardUnit, TheLogHasOneLinePerMessage) {
    Unit u([](const std::string& root) { ASSERT_TRUE(seed_settings(root, "SQCD=1")); });
    NEED_PLATFORM(u);
    ASSERT_TRUE(view_settled(u, "49"));
    const std::string log = u.log();
    std::istringstream in(log);
    std::string line;
    int n = 0, states = 0, rules = 0;
    while (std::getline(in, line)) {
        ++n;
        EXPECT_NE(line.find_first_not_of(" \r"), std::string::npos) << "blank line " << n;
        rules += line.find("++++") != std::string::npos;
        states += line.find("ping: client states") != std::string::npos;
    }
    EXPECT_GT(n, 50);
    EXPECT_EQ(rules, 2) << log;
    EXPECT_LE(states, 2) << log;
}

TEST(BoardUnit, ScreenshotThroughTheControlFifo) {
    Unit u;
    NEED_PLATFORM(u);
    std::vector<U16> px;
    ASSERT_TRUE(u.screenshot(px));
    EXPECT_EQ(px.size(), 800u * 480u);
    // Without a path the picture lands in host/screen.png.
    ASSERT_TRUE(u.control("screenshot"));
    int w = 0, h = 0;
    EXPECT_TRUE(eventually([&] { return host_png_read(u.path("/host/screen.png"), px, w, h); }));
}

TEST(BoardUnit, BadInputNeverBringsTheUnitDown) {
    Unit u;
    NEED_PLATFORM(u);
    ASSERT_TRUE(eventually([&] { return access(u.path("/host/ttySC1").c_str(), F_OK) == 0; }));
    std::string garbage;
    for (int i = 0; i < 4000; ++i)
        garbage.push_back(static_cast<char>((i * 131 + 7) & 0xFF));
    for (const char* port : {"ttyS0", "ttySC0", "ttySC1"}) {
        int fd = u.far_end(port);
        ASSERT_GE(fd, 0) << port;
        (void)!write(fd, garbage.data(), garbage.size());
        (void)!write(fd, "\r\n$GP\r\n#\r\n?\r\n!\r\n", 15);
        close(fd);
    }
    // Key codes that are no key, device repeats, and half a record.
    int kp = open(u.path("/dev/input/event0").c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(kp, 0);
    for (int i = 0; i < 50; ++i) {
        struct {
            long sec, usec;
            U16 type, code;
            S32 value;
        } ev{0, 0, 1, static_cast<U16>(500 + i), i % 3};
        (void)!write(kp, &ev, sizeof ev);
    }
    (void)!write(kp, "xyz", 3);
    close(kp);
    for (const char* line : {"", "speed", "speed -", "voltage x", "sonar-scene", "key 9999 1",
                             "screenshot /nonexistent/dir/x.png", "\x01\x02\x03", "speed 1e308",
                             "voltage -1e308", "sonar-depth 1e300", "screenshot host/control",
                             "settings host/control", "settings ../../x", "screenshot dev/ttyS0"})
        u.control(line);
    // Control lines are handled in order: once the last is refused, all were.
    ASSERT_TRUE(u.control("bad-input-done"));
    EXPECT_TRUE(eventually([&] { return u.logged("\"bad-input-done\""); }) || !u.alive());
    EXPECT_TRUE(u.alive()) << u.log();
    // The FIFO and the serial link a PATH named are what they were.
    struct stat sb;
    ASSERT_EQ(lstat(u.path("/host/control").c_str(), &sb), 0);
    EXPECT_TRUE(S_ISFIFO(sb.st_mode));
    ASSERT_EQ(lstat(u.path("/dev/ttyS0").c_str(), &sb), 0);
    EXPECT_TRUE(S_ISLNK(sb.st_mode));
    std::vector<U16> px;
    EXPECT_TRUE(u.screenshot(px));
    EXPECT_TRUE(u.alive());
}

TEST(BoardUnit, PowerKeyOpensTheMenuOnTheScreen) {
    // The quick configuration of the first start is done.
    Unit u([](const std::string& root) { ASSERT_TRUE(seed_settings(root, "SQCD=1")); });
    NEED_PLATFORM(u);
    NEED_TASK(u, "KBDTASK");
    NEED_TASK(u, "VIEWTASK");
    std::vector<U16> before, after;
    ASSERT_TRUE(eventually([&] { return u.screenshot(before); }));
    // Through scripts/keys, which the README gives people to press keys.
    u.keys_by_script("POWER");
    // The menu's frame, centred 80 pixels right of the middle, shows its
    // top edge from row 7 of the screen down.
    ASSERT_TRUE(eventually([&] {
        return u.screenshot(after) && after[8 * 800 + 480] != before[8 * 800 + 480];
    })) << u.log();
    // The good key click of the opening: 1010 Hz for 70 ms.
    EXPECT_TRUE(eventually([&] {
        for (const Tone& t : tones(u))
            if (t.hz == 1010 && t.ms >= 65.0) return true;
        return false;
    }));
}

// The supply voltage comes with every ping frame the ping task reads.
TEST(BoardUnit, SupplyVoltageIsMeasuredWhileTheUnitPings) {
    Unit u;
    NEED_PLATFORM(u);
    NEED_TASK(u, "PINGTASK");
    NEED_TASK(u, "BATTTASK");
    auto volts = [&] {
        const std::string v = u.setting("IVLT");
        return v.empty() || v == "invalid" ? -1.0 : strtod(v.c_str(), nullptr);
    };
    EXPECT_TRUE(eventually([&] { return std::fabs(volts() - 12.5) < 0.05; }, 60000)) << volts();
    ASSERT_TRUE(u.control("voltage 7.9"));
    EXPECT_TRUE(eventually([&] { return std::fabs(volts() - 7.9) < 0.05; }, 60000)) << volts();
}

// The water temperature the transducer measures comes with the same frames
// and is published as the transducer's and the main temperature.
TEST(BoardUnit, WaterTemperatureIsMeasuredWhileTheUnitPings) {
    Unit u;
    NEED_PLATFORM(u);
    NEED_TASK(u, "PINGTASK");
    NEED_TASK(u, "WTEMPTASK");
    auto celsius = [&](const char* key) {
        const std::string v = u.setting(key);
        return v.empty() || v == "invalid" ? -100.0 : strtod(v.c_str(), nullptr);
    };
    ASSERT_TRUE(u.control("water-temp 12.5"));
    // The sensor's curve and the unit's table agree within a quarter degree.
    EXPECT_TRUE(eventually([&] { return std::fabs(celsius("ITMT") - 12.5) < 0.4; }, 60000))
        << celsius("ITMT");
    EXPECT_TRUE(eventually([&] { return std::fabs(celsius("ITMP") - 12.5) < 0.4; }, 60000))
        << celsius("ITMP");
    ASSERT_TRUE(u.control("water-temp 27"));
    EXPECT_TRUE(eventually([&] { return std::fabs(celsius("ITMT") - 27.0) < 0.4; }, 60000))
        << celsius("ITMT");
}

struct RunResult {
    int status;
    std::string out;
    int starts; // starts of the program the script made
};

// scripts/run over a root, with `bin` as the program; ended after 90 s at
// the latest (inside the test's own limit).
RunResult run_script(const std::string& root, const std::string& bin, const char* start_line) {
    const std::string out = root + "/run.out";
    const std::string cmd = "env -u KORVID_IFACE KORVID_ROOT='" + root + "' KORVID_RUN_BIN='" +
                            bin + "' KORVID_NO_WINDOW=1 timeout 90 " + KORVID_RUN_SCRIPT + " > '" +
                            out + "' 2>&1";
    const int rc = system(cmd.c_str());
    RunResult r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, read_file(out), 0};
    for (size_t at = 0; (at = r.out.find(start_line, at)) != std::string::npos; ++at)
        ++r.starts;
    return r;
}

std::string temp_root() {
    char tmpl[] = "/tmp/korvid-run-XXXXXX";
    return mkdtemp(tmpl) ? tmpl : "";
}

TEST(RunScript, GivesUpWhenEveryStartFailsTheSameWay) {
    // A working folder that is a file: every start of the real program ends
    // in the same reset.
    const std::string root = temp_root();
    ASSERT_EQ(system(("mkdir -p '" + root + "/usr' && touch '" + root + "/usr/korvid'").c_str()),
              0);
    const RunResult r = run_script(root, unit_program(), " K414r start");
    EXPECT_EQ(r.status, 10) << r.out;
    EXPECT_EQ(r.starts, 3) << r.out;
    EXPECT_NE(r.out.find("run: the unit failed the same way 3 times in a row, giving up"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(system(("rm -rf '" + root + "'").c_str()), 0);
}

TEST(RunScript, FailuresThatDifferKeepRestarting) {
    // A stand-in program that fails differently at each start and comes up
    // at the fourth.
    const std::string root = temp_root();
    const std::string fake = root + "/fake";
    std::ofstream(fake) << "#!/bin/sh\n"
                           "echo x >> \"$KORVID_ROOT/starts\"\n"
                           "n=$(wc -l < \"$KORVID_ROOT/starts\")\n"
                           "echo \"    0.001     0.002 70 MAIN fake start\"\n"
                           "[ \"$n\" -ge 4 ] && exit 0\n"
                           "echo \"    0.001     0.003 70 MAIN error: failure $n\"\n"
                           "exit 10\n";
    ASSERT_EQ(chmod(fake.c_str(), 0755), 0);
    const RunResult r = run_script(root, fake, "fake start");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.starts, 4) << r.out;
    EXPECT_EQ(r.out.find("giving up"), std::string::npos) << r.out;
    EXPECT_EQ(system(("rm -rf '" + root + "'").c_str()), 0);
}

TEST(RunScript, TheLogReachesTheTerminalAsItIsWritten) {
    // A stand-in program that logs one line and then waits, as a quiet unit
    // does, until the line has been seen (at most 30 s).
    const std::string root = temp_root();
    const std::string fake = root + "/fake";
    std::ofstream(fake) << "#!/bin/sh\n"
                           "echo \"    0.001     0.002 70 MAIN fake start\"\n"
                           "i=0\n"
                           "while [ ! -e \"$KORVID_ROOT/seen\" ] && [ $i -lt 300 ]; do\n"
                           "  sleep 0.1; i=$((i + 1))\n"
                           "done\n"
                           "echo \"    0.001     0.003 70 MAIN error: stopped\"\n"
                           "exit 3\n";
    ASSERT_EQ(chmod(fake.c_str(), 0755), 0);
    RunResult r{};
    std::thread run([&] { r = run_script(root, fake, "fake start"); });
    const bool seen = eventually(
        [&] { return read_file(root + "/run.out").find("fake start") != std::string::npos; },
        20000);
    std::ofstream(root + "/seen");
    run.join();
    EXPECT_TRUE(seen) << r.out;
    EXPECT_EQ(r.status, 3) << r.out;
    // The account of the end is still taken from the log.
    EXPECT_EQ(read_file(root + "/host/run.last"), "70 MAIN fake start\n70 MAIN error: stopped\n");
    EXPECT_EQ(system(("rm -rf '" + root + "'").c_str()), 0);
}

TEST(RunScript, AUnitKilledByASignalEndsItWithOneLine) {
    // A stand-in program that kills itself as kill -9 would; the script
    // says so in one line of its own, and the shell's report of the killed
    // pipeline (with the script's text) is not printed.
    const std::string root = temp_root();
    const std::string fake = root + "/fake";
    std::ofstream(fake) << "#!/bin/sh\n"
                           "echo \"    0.001     0.002 70 MAIN fake start\"\n"
                           "kill -KILL $$\n";
    ASSERT_EQ(chmod(fake.c_str(), 0755), 0);
    const RunResult r = run_script(root, fake, "fake start");
    EXPECT_EQ(r.status, 128 + 9) << r.out;
    const size_t start = r.out.find("fake start\n");
    ASSERT_NE(start, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(start + 11),
              "run: korvid was killed by signal KILL (9); scripts/run ends\n")
        << r.out;
    EXPECT_EQ(system(("rm -rf '" + root + "'").c_str()), 0);
}

TEST(BoardUnit, PresenterShowsTheScreenInAWindow) {
    KORVID_NEED(access("/usr/bin/Xvfb", X_OK) == 0, "no Xvfb (scripts/install-deps)");
    // Xvfb takes a display no other server holds and says which: a display
    // number of our own choosing could be another test run's, whose server
    // the unit would then lose when that run ends.
    int said[2];
    ASSERT_EQ(pipe(said), 0);
    pid_t x = support::fork_tied();
    if (x == 0) {
        close(said[0]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        const std::string fd = std::to_string(said[1]);
        execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
              "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(said[1]);
    std::string number;
    const bool up = eventually(
        [&] {
            pollfd p{said[0], POLLIN, 0};
            char buf[16];
            // It closes its end once it has said: the end of the pipe
            // after the number is no failure.
            while (number.find('\n') == std::string::npos && poll(&p, 1, 0) > 0) {
                const ssize_t n = read(said[0], buf, sizeof buf);
                if (n <= 0) break;
                number.append(buf, static_cast<size_t>(n));
            }
            return number.find('\n') != std::string::npos;
        },
        15000);
    close(said[0]);
    if (up) {
        const std::string display = ":" + number.substr(0, number.find('\n'));
        Unit u(nullptr, {"DISPLAY=" + display, "KORVID_NO_WINDOW=0"});
        NEED_PLATFORM(u);
        EXPECT_TRUE(eventually([&] {
            return u.log().find("presenter: showing the screen") != std::string::npos;
        })) << u.log();
        EXPECT_TRUE(u.alive());
    }
    kill(x, SIGTERM);
    waitpid(x, nullptr, 0);
    KORVID_NEED(up, "Xvfb did not start");
}

} // namespace
