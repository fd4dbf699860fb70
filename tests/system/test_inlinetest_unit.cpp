// A scripted factory test station drives a running unit over the far end of
// serial port 0: '?' enters the test state, then settings items, checks of
// the paddle-wheel speed, the Ethernet (a ping to loopback),
// the chart checksums (md5sum), a shell command the host refuses, and the
// end of the run.
#include "support/files.h"
#include "support/unit.h"
#include "support/wait.h"

#include <cstdio>
#include <filesystem>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

using support::eventually;
using support::Unit;

// Sends a line and collects the answer until it ends in "\n\r" (or the
// wait ends).
std::string ask(int fd, const std::string& s, int wait_ms = 10000) {
    if (write(fd, s.data(), s.size()) != static_cast<ssize_t>(s.size())) return "";
    std::string out;
    for (int waited = 0; waited < wait_ms; waited += 20) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            char buf[512];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0) out.append(buf, static_cast<size_t>(n));
        }
        if (out.size() >= 2 && out.compare(out.size() - 2, 2, "\n\r") == 0) break;
    }
    return out;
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

TEST(InlineTestUnit, AScriptedStationRunsTheFactoryTest) {
    std::string md5;
    Unit u([&](const std::string& root) {
        // A unit past its first start, whose factory reset would set the
        // GPS port up again under the station.
        ASSERT_TRUE(support::seed_settings(root, "SQCD=1"));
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

    ASSERT_TRUE(u.control("speed 10"));
    // Within the limits once the speed task has counted the new pulses.
    EXPECT_EQ(ask(fd, "#t8,100,1,20000\r", 30000).rfind("Paddle Wheel Test Pass , ", 0), 0u);
    EXPECT_EQ(ask(fd, "#t20,127.0.0.1\r").rfind("Ethernet Test Pass ping address 127.0.0.1\n\r", 0),
              0u);
    EXPECT_EQ(ask(fd, "#m\r"), "\n\r");
    EXPECT_EQ(ask(fd, "#rSNMV\r"), "1\n\r") << "md5sum ran and the checksums matched";
    EXPECT_EQ(ask(fd, "#ltouch /tmp/korvid-station-was-here\r"), "Error in system command!\n\r");
    EXPECT_FALSE(std::filesystem::exists("/tmp/korvid-station-was-here"));
    EXPECT_NE(support::read_file(u.path("/host/commands.log")).find("touch"), std::string::npos);

    EXPECT_EQ(ask(fd, "#t31\r"), "#ACK\n\r");
    const std::string mask = ask(fd, "#rSTTP\r");
    const long v = strtol(mask.c_str(), nullptr, 10);
    // Tests 8 and 20 passed, and the run.
    EXPECT_EQ(v, 0x40000000L | (1L << 7) | (1L << 19)) << mask;
    close(fd);
}

} // namespace
