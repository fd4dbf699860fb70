// A scripted factory test station drives a running unit over the far end of
// serial port 0: '?' enters the test state, then settings items, the
// keypad (keys pressed through the keypad device), the display, contrast,
// backlight and buzzer tests, a sonar beam and its tuning against the
// emulated coprocessor, the NMEA loop-back through a plug on the far ends of
// ports 2 and 3, checks of the paddle-wheel speed, the Ethernet (a ping to
// loopback), the chart checksums (md5sum), a shell command the host
// refuses, and the end of the run with its stored parameters.
#include "support/files.h"
#include "support/pty.h"
#include "support/unit.h"
#include "support/wait.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using support::eventually;
using support::Unit;

// Collects what the unit sends until it ends in `end` (or the wait ends).
std::string collect(int fd, const std::string& end, int wait_ms) {
    return support::read_until(fd, {end}, wait_ms);
}

// Sends a line and collects the answer until it ends in "\n\r" (or the
// wait ends).
std::string ask(int fd, const std::string& s, int wait_ms = 10000) {
    return support::ask(fd, s, {"\n\r"}, wait_ms);
}

// An answer that comes without a line end ("Pass" of a test ended by a key).
std::string answer(int fd, const std::string& expected, int wait_ms = 20000) {
    return collect(fd, expected, wait_ms);
}

void put_file(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_TRUE(f) << path;
    fputs(text.c_str(), f);
    fclose(f);
}

std::string silence(int fd, const std::string& s) {
    return ask(fd, s, 600);
}

// A loop-back plug on the far ends of two serial ports: whatever the unit
// sends on one comes back on the same one.
class LoopBackPlug {
  public:
    explicit LoopBackPlug(std::vector<int> fds)
        : fds_(std::move(fds)), thread_([this] { run(); }) {}
    ~LoopBackPlug() {
        stop_ = true;
        thread_.join();
    }

  private:
    void run() {
        while (!stop_) {
            for (int fd : fds_) {
                pollfd p{fd, POLLIN, 0};
                if (poll(&p, 1, 10) <= 0) continue;
                char buf[256];
                const ssize_t n = read(fd, buf, sizeof buf);
                if (n > 0 && write(fd, buf, static_cast<size_t>(n)) != n) return;
            }
        }
    }
    std::vector<int> fds_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

long tones(const Unit& u) {
    const std::string log = support::read_file(u.path("/host/tones.log"));
    return static_cast<long>(std::count(log.begin(), log.end(), '\n'));
}

TEST(InlineTestUnit, AScriptedStationRunsTheFactoryTest) {
    std::string md5;
    Unit u([&](const std::string& root) {
        // A unit past its first start, whose factory reset would set the
        // GPS port up again under the station, with a waypoint name counter
        // for the station to write (it makes no new items).
        ASSERT_TRUE(support::seed_settings(root, "SQCD=1 SWID=1"));
        namespace fs = std::filesystem;
        const std::string charts = root + "/usr/korvid/DIZEVUZO/CHARTS";
        fs::create_directories(charts);
        put_file(charts + "/chart.bin", "chart data");
        // The checksum list as md5sum writes it, with the path the unit sees.
        const std::string cmd = "cd '" + charts + "' && md5sum chart.bin | sed 's|  |  " + charts +
                                "/|' > shoalmark.md5";
        ASSERT_EQ(system(cmd.c_str()), 0);
    });
    ASSERT_TRUE(u.started());
    const int fd = u.far_end("ttyS0");
    ASSERT_GE(fd, 0);
    // The GPS scan owns the port for a while after the start.
    ASSERT_TRUE(eventually([&] { return ask(fd, "\r\n?", 500) == "#ACK\n\r"; })) << u.log();
    EXPECT_EQ(silence(fd, "?"), "") << "the test state is entered once";

    EXPECT_EQ(ask(fd, "#wSWID 42\r"), "#ACK\n\r");
    EXPECT_EQ(ask(fd, "#rSWID\r"), "42\n\r");
    EXPECT_EQ(ask(fd, "#rQQQQ\r"), "#NAK\n\r");
    EXPECT_EQ(ask(fd, "#g\r"), "GPS Reset\n\r");
    EXPECT_EQ(silence(fd, "#dStation 7\r"), "Station 7");
    EXPECT_EQ(silence(fd, "#t4,abc\r"), "4,abc") << "an unknown test echoes";
    EXPECT_EQ(silence(fd, "#z\r"), "") << "letters outside the table get no answer";

    // Every key down and up in the keypad order passes; without keys the
    // time-out fails. The test gives no answer when it begins: on a loaded
    // machine the first keys may come before it, so the order is pressed
    // again until it passes (a key out of order waits for the right one).
    EXPECT_EQ(silence(fd, "#t1,60000\r"), "");
    EXPECT_TRUE(eventually(
        [&] {
            u.keys("VIEW MENU EXIT SOFT1 SOFT2 SOFT3 POWER GOTO MARK INFO ZOOM_OUT ZOOM_IN UP DOWN "
                   "RIGHT LEFT");
            return answer(fd, "Pass", 5000) == "Pass";
        },
        50000))
        << u.log();
    EXPECT_EQ(write(fd, "#t1,100\r", 8), 8);
    EXPECT_EQ(answer(fd, "Fail--Timeout occured"), "Fail--Timeout occured");

    // The display test shows its colour fields (a step every 500 ms), then
    // MENU passes it.
    EXPECT_EQ(silence(fd, "#t2,1\r"), "");
    std::vector<U16> px;
    EXPECT_TRUE(eventually([&] {
        if (!u.screenshot(px) || px.size() != 800u * 480u) return false;
        const U16 c = px[0];
        return (c == 0xF800 || c == 0x07E0 || c == 0x001F) &&
               std::all_of(px.begin(), px.end(), [&](U16 p) { return p == c; });
    })) << "a red, green or blue field over the whole screen";
    EXPECT_TRUE(eventually([&] {
        u.keys("MENU");
        return answer(fd, "Pass", 1000) == "Pass";
    }));
    // The contrast screen: black at the left, white at the right.
    EXPECT_EQ(silence(fd, "#t3\r"), "");
    EXPECT_TRUE(eventually([&] {
        return u.screenshot(px) && px.size() == 800u * 480u && px[0] == 0 && px[799] == 0xFFFF;
    }));
    // The backlight test steps through its three levels; then MENU passes.
    EXPECT_EQ(silence(fd, "#t5,1\r"), "");
    EXPECT_TRUE(eventually([&] {
        u.keys("MENU");
        return answer(fd, "Pass", 1000) == "Pass";
    }));
    EXPECT_EQ(ask(fd, "#rCBAK\r"), "10\n\r") << "the last of its levels";
    // The buzzer sounds until EXIT fails the test.
    const long before = tones(u);
    EXPECT_EQ(silence(fd, "#t6\r"), "");
    EXPECT_TRUE(eventually([&] { return tones(u) > before + 1; })) << "tones while it runs";
    u.keys("EXIT");
    EXPECT_EQ(answer(fd, "Fail"), "Fail");

    // A flat bottom at 10 m is 32 units of 416 us echo time deep.
    ASSERT_TRUE(u.control("sonar-depth 10"));
    const std::string sonar = ask(fd, "#t7,1,200,0,0,1,255,28,38,255,20000\r", 40000);
    EXPECT_EQ(sonar.rfind("Sonar Test Pass,", 0), 0u) << sonar;
    const std::string too_deep = ask(fd, "#t7,1,200,0,0,1,255,60,70,255,0\r", 20000);
    EXPECT_EQ(too_deep.rfind("Sonar Test Fail,", 0), 0u) << "one ping without a time-out";
    EXPECT_EQ(ask(fd, "#t7,9\r"), "#NAK\n\r") << "no such beam";
    const std::string strongest = ask(fd, "#t21,1,200,0,0,32,0\r", 20000);
    EXPECT_GT(strtol(strongest.c_str(), nullptr, 10), 0) << strongest;
    const std::string around = ask(fd, "#t21,1,200,0,0,32,100\r", 20000);
    EXPECT_NE(around.find(" << "), std::string::npos) << around;
    u.keys("MENU");
    EXPECT_EQ(answer(fd, "Pass\n\r"), "Pass\n\r");

    {
        LoopBackPlug plug({u.far_end("ttySC0"), u.far_end("ttySC1")});
        EXPECT_EQ(ask(fd, "#t18\r"), "External NMEA Test Pass %TEST PASSED\n\n\r");
    }
    EXPECT_EQ(ask(fd, "#t18\r"), "External NMEA Test Fail\n\r") << "no plug, no answer";

    ASSERT_TRUE(u.control("speed 10"));
    // Within the limits once the speed task has counted the new pulses.
    EXPECT_EQ(ask(fd, "#t8,100,1,20000\r", 30000).rfind("Paddle Wheel Test Pass , ", 0), 0u);
    // The unit has no interface of its own here, so no interface line.
    // Two lines: the ping's, then the interface search's, which comes later
    // (the grep runs after the ping) and on a loaded machine well after.
    const std::string ping = "#t20,127.0.0.1\r";
    ASSERT_EQ(write(fd, ping.data(), ping.size()), static_cast<ssize_t>(ping.size()));
    EXPECT_EQ(collect(fd, "grep Failed!\n\r", 20000),
              "Ethernet Test Pass ping address 127.0.0.1\n\rgrep Failed!\n\r");
    EXPECT_EQ(ask(fd, "#m\r"), "\n\r");
    EXPECT_EQ(ask(fd, "#rSNMV\r"), "1\n\r") << "md5sum ran and the checksums matched";
    EXPECT_EQ(ask(fd, "#ltouch /tmp/korvid-station-was-here\r"), "Error in system command!\n\r");
    EXPECT_FALSE(std::filesystem::exists("/tmp/korvid-station-was-here"));
    EXPECT_NE(support::read_file(u.path("/host/commands.log")).find("touch"), std::string::npos);

    EXPECT_EQ(ask(fd, "#t31\r"), "#ACK\n\r");
    const std::string mask = ask(fd, "#rSTTP\r");
    const long v = strtol(mask.c_str(), nullptr, 10);
    // The keypad, display, backlight, sonar, NMEA, speed, Ethernet and
    // tuning tests passed, and the run.
    long passed = 0x40000000L;
    for (int test : {1, 2, 5, 7, 8, 18, 20, 21})
        passed |= 1L << (test - 1);
    EXPECT_EQ(v, passed) << mask;
    // The run's parameters, little-endian at the start of the sonar block:
    // the version, then the speed limits of test 8.
    EXPECT_TRUE(eventually([&] {
        const std::string block = support::read_file(u.path("/usr/korvid/sonar.dat"));
        auto word = [&](size_t i) {
            return static_cast<unsigned>(static_cast<U8>(block[2 * i])) |
                   static_cast<unsigned>(static_cast<U8>(block[2 * i + 1])) << 8;
        };
        return block.size() == 508 && word(0) == 30 && word(1) == 0 && word(2) == 100 &&
               word(3) == 1 && word(34) == 200 && (word(13) >> 8) == 2;
    })) << "version 30, speeds 100 and 1, beam 1 at 200 kHz, two sonar beams reported";
    close(fd);
}

// The chart checksum list names a device: md5sum would read it for ever and
// hold the test task, so the check fails at once and the station's next
// commands are answered. A station writes only the unit's existing number
// items.
TEST(InlineTestUnit, AChecksumListNamingADeviceFailsAndTheStationGoesOn) {
    Unit u([&](const std::string& root) {
        ASSERT_TRUE(support::seed_settings(root, "SQCD=1"));
        const std::string charts = root + "/usr/korvid/DIZEVUZO/CHARTS";
        std::filesystem::create_directories(charts);
        put_file(charts + "/shoalmark.md5", "d41d8cd98f00b204e9800998ecf8427e  /dev/zero\n");
    });
    ASSERT_TRUE(u.started());
    const int fd = u.far_end("ttyS0");
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(eventually([&] { return ask(fd, "\r\n?", 500) == "#ACK\n\r"; })) << u.log();
    EXPECT_EQ(ask(fd, "#m\r"), "\n\r");
    EXPECT_NE(ask(fd, "#rSNMV\r"), "1\n\r") << "the checksums were not confirmed";
    EXPECT_EQ(ask(fd, "#rSQCD\r"), "1\n\r");
    EXPECT_EQ(ask(fd, "#wQQQQ 7\r"), "#NAK\n\r") << "no item is made";
    EXPECT_EQ(ask(fd, "#rQQQQ\r"), "#NAK\n\r");
    EXPECT_EQ(ask(fd, "#wTPCC 7\r"), "#NAK\n\r") << "a task's mailbox stays";
    EXPECT_TRUE(u.alive());
    close(fd);
}

} // namespace
