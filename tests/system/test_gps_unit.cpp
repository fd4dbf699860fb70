// A running unit finds and sets up the GPS receiver on its GPS port: three
// simulated receivers of our own (tools/gpssim: plain NMEA, u-blox, SiRF),
// each talking and listening only at its own rate, on the far end of the
// port. The unit has to find the rate by its scan, tell the family apart by
// the replies and send each its set-up, which the receiver checks (frame
// checksums) and logs.
#include "support/command.h"
#include "support/child.h"
#include "support/files.h"
#include "support/need.h"
#include "support/paths.h"
#include "support/pty.h"
#include "support/unit.h"
#include "support/wait.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using support::eventually;
using support::Unit;

std::map<std::string, std::string> settings(Unit& u) {
    return u.settings();
}

// True when `want` occurs in `lines` in this order (others may lie between).
bool in_order(const std::vector<std::string>& lines, const std::vector<std::string>& want) {
    size_t at = 0;
    for (const std::string& l : lines)
        if (at < want.size() && l == want[at]) ++at;
    return at == want.size();
}

std::vector<std::string> lines_of(const std::string& path) {
    std::vector<std::string> out;
    std::istringstream in(support::read_file(path));
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

struct Receiver {
    const char* kind;
    int baud;                       // the rate it talks at first
    int final_baud;                 // the port's rate once it is set up
    const char* type;               // GPSE: the family the unit found
    std::vector<std::string> heard; // what it must have heard, in this order
};

// Starts the simulated receiver `kind` at `baud` on the unit's GPS port.
// What the unit sent before the receiver was plugged in would have been
// lost on a real line; the board's far end keeps it, so it is read away
// first. A loaded machine may otherwise hand the receiver, once the unit's
// scan is at the receiver's rate, a rate request meant for no one.
pid_t start_receiver(Unit& u, const char* kind, int baud, const std::string& log,
                     const std::string& more = "") {
    if (const int fd = support::open_far_end(u.path("/host/ttyS0")); fd >= 0) {
        char junk[512];
        while (read(fd, junk, sizeof junk) > 0) {
        }
        close(fd);
    }
    const std::string cmd = std::string("exec " KORVID_PYTHON " ") + GPS_SIM_TOOL + " " +
                            std::string(kind) + " " + std::to_string(baud) + " " +
                            u.path("/host/ttyS0") + " " + u.path("/host/ttyS0.baud") + " " + log +
                            " --seconds 300" + more;
    const pid_t sim = support::fork_tied();
    if (sim == 0) {
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return sim;
}

// As it starts the unit asks a receiver already there to move to 38400 (at
// each rate in turn, 38400 last); a receiver connected once that request is
// over meets only the search and the set-up. The port is at 38400 already
// before the request begins, so only the request's own end says it is over.
::testing::AssertionResult start_request_over(Unit& u) {
    if (!eventually([&] {
            return u.logged("NMEA: baud rate 38400 set on UART 0") &&
                   support::read_file(u.path("/host/ttyS0.baud")) == "38400\n";
        }))
        return ::testing::AssertionFailure() << u.log();
    return ::testing::AssertionSuccess();
}

// A unit past its first start, whose factory reset would start the
// receiver search again.
void past_first_start(const std::string& root) {
    ASSERT_TRUE(support::seed_settings(root, "SQCD=1"));
}

class GpsUnit : public ::testing::TestWithParam<Receiver> {};

TEST_P(GpsUnit, ReceiverIsFoundSetUpAndDeliversFixes) {
    KORVID_NEED(support::have_program(KORVID_PYTHON), "python3 is needed");
    const Receiver& r = GetParam();
    Unit u(past_first_start);
    ASSERT_TRUE(u.started());
    NEED_TASK(u, "NMEATASK");
    ASSERT_TRUE(start_request_over(u));
    const std::string log = u.path("/gpssim.log");
    const pid_t sim = start_receiver(u, r.kind, r.baud, log);
    std::map<std::string, std::string> got;
    const bool done = eventually(
        [&] {
            got = settings(u);
            return got["GPSE"] == r.type && got["IPFI"] == "1" && in_order(lines_of(log), r.heard);
        },
        150000);
    kill(sim, SIGTERM);
    waitpid(sim, nullptr, 0);
    ASSERT_TRUE(done) << "GPSE " << got["GPSE"] << " IPFI " << got["IPFI"] << "\nheard:\n"
                      << support::read_file(log);
    // The serial task sets the rate the NMEA task asked for in its own turn.
    std::string rate;
    EXPECT_TRUE(eventually([&] {
        rate = support::read_file(u.path("/host/ttyS0.baud"));
        return rate == std::to_string(r.final_baud) + "\n";
    })) << rate;
    const auto heard = lines_of(log);
    for (const std::string& l : heard)
        EXPECT_EQ(l.find(" bad"), std::string::npos) << l;
}

const Receiver kReceivers[] = {
    // Ignores every command: found at 9600 by the scan, identified again
    // and again, used as it is.
    {"plain",
     9600,
     9600,
     "1",
     {"text $PUBX,04*37", "text $PSRF101,0,0,0,0,0,0,12,1*15", "text $PUBX,04*37",
      "text $PSRF101,0,0,0,0,0,0,12,1*15"}},
    // Answers the time poll: 4 Hz, SBAS and no warnings, at its 9600.
    {"ublox",
     9600,
     9600,
     "2",
     {"text $PUBX,40,RMC,0,1,0,0*46", "text $PUBX,04*37", "ubx 06 08 ok", "ubx 06 16 ok",
      "ubx 06 02 ok"}},
    // Answers the initialisation: moved to 38400, switched to binary for
    // the SBAS source, back to NMEA and given its sentence rates. Its own
    // $PSRF sentences can name it before the unit's identification request
    // reaches it (on a loaded machine they often do), so whether it hears the
    // request at 4800 or only later at 38400 is timing: not checked.
    {"sirf",
     4800,
     38400,
     "3",
     {"text $PSRF100,1,38400,8,1,0*3D", "baud 38400", "text $PSRF100,0,38400,8,1,0*3C",
      "mode binary", "sirf 133 ok", "sirf 129 ok", "mode nmea", "text $PSRF103,04,00,01,01*21",
      "text $PSRF103,00,00,05,01*21"}},
};

INSTANTIATE_TEST_SUITE_P(Receivers, GpsUnit, ::testing::ValuesIn(kReceivers),
                         [](const ::testing::TestParamInfo<Receiver>& i) {
                             return std::string(i.param.kind);
                         });

// A plain receiver is asked to identify itself every 11 ticks (5.5 s) and
// no more often while it talks. Once it falls silent the unit gives it up
// after three unanswered rounds: it probes the port no more (no requests,
// no rate changes) and lets PC Connect have it, as a unit that never had
// a receiver does.
TEST(GpsUnitSilence, AReceiverThatFellSilentIsNotProbedForEverAndPcConnectAnswers) {
    KORVID_NEED(support::have_program(KORVID_PYTHON), "python3 is needed");
    Unit u(past_first_start);
    ASSERT_TRUE(u.started());
    NEED_TASK(u, "NMEATASK");
    ASSERT_TRUE(start_request_over(u));
    const std::string log = u.path("/gpssim.log");
    const pid_t sim = start_receiver(u, "plain", 38400, log);
    // Five identification rounds: the last comes after the unit's first
    // 20 s, so the port is the NMEA task's for good.
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> asked;
    eventually(
        [&] {
            size_t n = 0;
            for (const std::string& l : lines_of(log))
                n += l == "text $PUBX,04*37";
            while (asked.size() < n)
                asked.push_back(Clock::now());
            return asked.size() >= 5;
        },
        120000, 50);
    kill(sim, SIGTERM);
    waitpid(sim, nullptr, 0);
    ASSERT_GE(asked.size(), 5u) << support::read_file(log) << u.log();
    EXPECT_EQ(u.setting("GPSE"), "1") << "a receiver that never answers";
    for (size_t i = 1; i < asked.size(); ++i)
        EXPECT_GT(
            std::chrono::duration_cast<std::chrono::milliseconds>(asked[i] - asked[i - 1]).count(),
            5000)
            << "identification " << i;

    // Silent now: PC Connect answers once the unit has given the receiver up.
    const int fd = u.far_end("ttyS0");
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(eventually(
        [&] {
            return support::ask(fd, "\r\n#T\r", {"\r\n"}, 1000).find("#1234567890\r\n") !=
                   std::string::npos;
        },
        90000))
        << u.log();
    EXPECT_EQ(support::ask(fd, "#Q\r", {"\n\r"}, 5000), "#ACK\n\r");
    // Leaving PC Connect gives the port back at its first rate. Then, for
    // two identification periods and more, nothing is sent to the port and
    // its rate stays.
    const std::string rate = "38400\n";
    EXPECT_TRUE(eventually([&] { return support::read_file(u.path("/host/ttyS0.baud")) == rate; }));
    std::string heard;
    for (const auto end = Clock::now() + std::chrono::seconds(13); Clock::now() < end;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buf[256];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0) heard.append(buf, static_cast<size_t>(n));
        }
    }
    EXPECT_EQ(heard.find("$P"), std::string::npos) << heard;
    EXPECT_EQ(support::read_file(u.path("/host/ttyS0.baud")), rate);
    close(fd);

    // A receiver that comes back takes the port again with its first line
    // and is asked who it is.
    const std::string again = u.path("/gpssim-again.log");
    const pid_t back = start_receiver(u, "plain", 38400, again);
    EXPECT_TRUE(eventually(
        [&] {
            const std::vector<std::string> l = lines_of(again);
            return std::find(l.begin(), l.end(), "text $PUBX,04*37") != l.end();
        },
        60000))
        << u.log();
    kill(back, SIGTERM);
    waitpid(back, nullptr, 0);
}

// The GPS port of the nmea-rx dump: its line, "" before the source is set up.
std::string gps_port_line(Unit& u) {
    std::istringstream in(u.dump("nmea-rx"));
    std::string line;
    while (std::getline(in, line))
        if (line.find(" uart 0 ") != std::string::npos) return line;
    return "";
}

// The baud search runs in the first 20 s after the start only: a unit that
// found no receiver by then leaves its GPS port at 4800 for good and says
// so in its log and its nmea-rx dump. A receiver at 38400 connected later
// meets a port at 4800 (it is found only after a restart); one at 4800 is
// still found.
TEST(GpsUnitSearch, AfterTheFirst20sThePortStaysAt4800AndSaysSo) {
    KORVID_NEED(support::have_program(KORVID_PYTHON), "python3 is needed");
    Unit u(past_first_start);
    ASSERT_TRUE(u.started());
    NEED_TASK(u, "NMEATASK");
    EXPECT_TRUE(eventually([&] {
        return gps_port_line(u).find(" search on") != std::string::npos;
    })) << u.dump("nmea-rx");
    ASSERT_TRUE(eventually([&] {
        return u.logged("NMEA: no GPS found on UART 0 in 20 s, the port stays at 4800 baud") &&
               u.logged("NMEA: baud search over, every port keeps its rate");
    })) << u.log();
    EXPECT_NE(gps_port_line(u).find(" frames 0 "), std::string::npos) << u.dump("nmea-rx");
    EXPECT_NE(gps_port_line(u).find(" search over"), std::string::npos) << u.dump("nmea-rx");
    EXPECT_TRUE(eventually([&] {
        return support::read_file(u.path("/host/ttyS0.baud")) == "4800\n";
    })) << support::read_file(u.path("/host/ttyS0.baud"));

    // A receiver at 38400 now, offering five fixes (it logs each one,
    // whether the port's rate lets it through or not): none arrives.
    const std::string track = u.path("/track.txt"), fast_log = u.path("/gpssim-38400.log");
    std::ofstream(track) << "43.5,10.33\n43.5,10.331\n43.5,10.332\n43.5,10.333\n43.5,10.334\n";
    const pid_t fast = start_receiver(u, "plain", 38400, fast_log, " --track " + track);
    const bool offered = eventually([&] {
        const auto l = lines_of(fast_log);
        return std::find(l.begin(), l.end(), "fix 4") != l.end();
    });
    kill(fast, SIGTERM);
    waitpid(fast, nullptr, 0);
    ASSERT_TRUE(offered) << support::read_file(fast_log);
    EXPECT_EQ(support::read_file(u.path("/host/ttyS0.baud")), "4800\n");
    EXPECT_NE(gps_port_line(u).find(" frames 0 "), std::string::npos) << u.dump("nmea-rx");
    EXPECT_NE(gps_port_line(u).find(" search over"), std::string::npos) << u.dump("nmea-rx");
    EXPECT_NE(u.setting("IPFI"), "1");

    // One at 4800 takes the port with its first sentence and gives a fix.
    const pid_t slow = start_receiver(u, "plain", 4800, u.path("/gpssim-4800.log"));
    EXPECT_TRUE(eventually([&] { return u.setting("IPFI") == "1"; }, 90000)) << u.log();
    kill(slow, SIGTERM);
    waitpid(slow, nullptr, 0);
}

} // namespace
