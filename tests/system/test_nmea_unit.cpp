// A running unit takes its position from NMEA 0183 on its GPS port: a
// generated log (GGA, RMC, GSA, GSV, HDG, HDT, VTG at 5 Hz) written into
// the far end of the port, the same kind of log replayed by gpsd's gpsfake,
// and garbage on every port around them. What the unit shows is read back
// with the control FIFO's settings dump and compared with what PROJ and
// Python's calendar make of the same log.
#include "support/nmea_fix.h"
#include "support/child.h"
#include "support/command.h"
#include "support/files.h"
#include "support/need.h"
#include "support/paths.h"
#include "support/unit.h"
#include "support/wait.h"

#include <algorithm>
#include <chrono>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <netinet/in.h>
#include <random>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using support::eventually;
using support::have_program;
using support::Unit;

std::string slurp(const std::string& path) {
    return support::read_file(path);
}

bool write_all(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EAGAIN) {
            usleep(1000);
            continue;
        }
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The settings dump: key -> value text ("invalid" for expired items).
std::map<std::string, std::string> settings(Unit& u) {
    return u.settings();
}

double number(const std::map<std::string, std::string>& s, const std::string& key) {
    auto it = s.find(key);
    if (it == s.end() || it->second == "invalid") return NAN;
    return strtod(it->second.c_str(), nullptr);
}

std::map<std::string, std::string> oracle(const std::string& log) {
    std::map<std::string, std::string> out;
    const auto text = support::command_output(std::string(KORVID_PYTHON " ") + NMEA_ORACLE + " " +
                                              support::shell_quote(log));
    std::istringstream in(text.value_or(""));
    std::string key, value;
    while (in >> key >> value)
        out[key] = value;
    return out;
}

std::string make_log(Unit& u, const std::string& name, const std::string& args) {
    const std::string log = u.path("/" + name);
    const std::string cmd = std::string(KORVID_PYTHON " ") + NMEA_LOG_TOOL + " " +
                            support::shell_quote(log) + " " + args;
    EXPECT_EQ(support::run_command(cmd), 0) << cmd;
    return log;
}

// The unit takes serial input once it runs: until then a probe sentence
// (fix indicator 2) is repeated.
bool wait_for_gps_input(Unit& u, int fd) {
    const std::string probe =
        support::nmea_sentence("GPGGA,000000,0100.000,N,00100.000,E,2,05,1.0,1.0,M,0.0,M,,");
    return eventually(
        [&] {
            write_all(fd, probe);
            return number(settings(u), "IPFI") == 2;
        },
        90000);
}

// Every key of the oracle, with a tolerance for the real-valued ones.
void expect_matches(const std::map<std::string, std::string>& got,
                    const std::map<std::string, std::string>& want) {
    ASSERT_FALSE(want.empty()) << "the oracle gave nothing (python3 and proj-bin needed)";
    for (const auto& [key, value] : want) {
        const double w = strtod(value.c_str(), nullptr);
        const double g = number(got, key);
        const double tolerance = key == "ILAT" || key == "ILON" ? 1.0
                                 : key == "ISOG"                ? 1e-3
                                 : key == "IHDG"                ? 1e-3
                                                                : 0.0;
        EXPECT_NEAR(g, w, tolerance) << key;
    }
    // Satellite slots past the last message with satellites that the cycle
    // did not reach are left to expire; slots 11 and 12 were never written.
    EXPECT_EQ(got.count("ISAB"), 0u);
    EXPECT_EQ(got.count("ISAC"), 0u);
}

TEST(NmeaUnit, GeneratedLogMovesTheBoat) {
    KORVID_NEED(have_program(KORVID_PYTHON) && have_program("proj"),
                "python3 and proj (Debian proj-bin) are needed");
    Unit u;
    ASSERT_TRUE(u.started());
    const int fd = u.far_end("ttyS0");
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(wait_for_gps_input(u, fd)) << u.log();

    const std::string log = make_log(u, "drive.nmea", "--rate 5 --seconds 8");
    const auto want = oracle(log);
    // Epoch by epoch (each starts with its GGA) at the log's 5 Hz.
    const std::string all = slurp(log);
    size_t at = 0;
    while (at < all.size()) {
        size_t next = all.find("$GPGGA", at + 1);
        if (next == std::string::npos) next = all.size();
        ASSERT_TRUE(write_all(fd, all.substr(at, next - at)));
        at = next;
        usleep(200000);
    }
    std::map<std::string, std::string> got;
    ASSERT_TRUE(eventually(
        [&] {
            got = settings(u);
            return std::fabs(number(got, "ILAT") - strtod(want.at("ILAT").c_str(), nullptr)) <= 1.0;
        },
        20000))
        << "ILAT " << got["ILAT"] << ", want " << want.at("ILAT");
    expect_matches(got, want);
    // The clock request is recorded by the command runner, never run.
    const std::string commands = slurp(u.path("/host/commands.log"));
    EXPECT_NE(commands.find("date -u -s 2024.06.01-11:59:"), std::string::npos) << commands;
    close(fd);
}

int free_loopback_port() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

TEST(NmeaUnit, GpsfakeReplayMovesTheBoat) {
    KORVID_NEED(have_program("gpsfake") && have_program("gpspipe") && have_program("proj"),
                "gpsfake and gpspipe (Debian gpsd, gpsd-clients) and proj are needed");
    Unit u;
    ASSERT_TRUE(u.started());
    const int fd = u.far_end("ttyS0");
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(wait_for_gps_input(u, fd)) << u.log();
    close(fd);

    const std::string log =
        make_log(u, "replay.nmea", "--rate 1 --seconds 24 --lat -33.85 --lon 151.25 --knots 4");
    const auto want = oracle(log);
    // gpsfake plays the log to a gpsd of its own on a loopback port;
    // gpspipe hands gpsd's NMEA on to the unit's GPS port.
    const int port = free_loopback_port();
    ASSERT_GT(port, 0);
    const std::string far = u.path("/host/ttyS0");
    char cmd[1024];
    snprintf(cmd, sizeof cmd,
             "exec gpsfake -q -1 -c 0.05 -P %d '%s' >'%s' 2>&1 & "
             // On a busy machine gpsd may listen late: gpspipe tries again
             // until it is connected.
             "for i in $(seq 100); do gpspipe -r 127.0.0.1:%d >'%s' 2>/dev/null && break; "
             "sleep 1; done",
             port, log.c_str(), u.path("/gpsfake.out").c_str(), port, far.c_str());
    pid_t player = support::fork_tied();
    if (player == 0) {
        execl("/bin/sh", "sh", "-c", cmd, static_cast<char*>(nullptr));
        _exit(127);
    }
    std::map<std::string, std::string> got;
    const bool arrived = eventually(
        [&] {
            got = settings(u);
            return std::fabs(number(got, "ILAT") - strtod(want.at("ILAT").c_str(), nullptr)) <=
                       1.0 &&
                   std::fabs(number(got, "ILON") - strtod(want.at("ILON").c_str(), nullptr)) <= 1.0;
        },
        120000);
    // gpsfake may outlive a TERM: it, its gpsd and gpspipe all go.
    support::end_tree(player);
    ASSERT_TRUE(arrived) << "ILAT " << got["ILAT"] << " ILON " << got["ILON"] << "\n"
                         << slurp(u.path("/gpsfake.out"));
    EXPECT_NEAR(number(got, "ISOG"), strtod(want.at("ISOG").c_str(), nullptr), 1e-3);
    EXPECT_EQ(number(got, "IPFI"), 1);
}

// Bytes into a far end no faster than a cable at `baud` carries them (ten
// bits a character), so the unit is fed as a real receiver feeds it: a slice
// of `slice_ms` of line time at a time, on a steady clock.
bool write_paced(int fd, const std::string& s, int baud, int slice_ms = 100) {
    const size_t chunk = static_cast<size_t>(baud / 10 * slice_ms / 1000);
    auto due = std::chrono::steady_clock::now();
    for (size_t at = 0; at < s.size(); at += chunk) {
        if (!write_all(fd, s.substr(at, chunk))) return false;
        due += std::chrono::milliseconds(slice_ms);
        std::this_thread::sleep_until(due);
    }
    return true;
}

// The AIS pool through the control FIFO's "ais" dump: MMSI -> its line.
std::map<std::string, std::string> ais_pool(Unit& u) {
    std::map<std::string, std::string> out;
    std::istringstream in(u.dump("ais"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string word, mmsi;
        ls >> word >> mmsi;
        out[mmsi] = line;
    }
    return out;
}

// The value after `name` in a line of words ("lat 12.5 lon ..."), NAN for
// "-" or a missing name.
double word_after(const std::string& line, const std::string& name) {
    std::istringstream in(line);
    std::string w;
    while (in >> w)
        if (w == name && in >> w) return w == "-" ? NAN : strtod(w.c_str(), nullptr);
    return NAN;
}

// Everything the unit has written to the far end so far.
std::string drain(int fd) {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    return out;
}

// What the framing of the source on a UART handed on and dropped since the
// unit started, from the control FIFO's "nmea-rx" dump.
struct RxCounts {
    long frames = 0, dropped = 0, stray = 0, queue_drops = 0;
};

RxCounts rx_counts(Unit& u, int uart) {
    std::istringstream in(u.dump("nmea-rx"));
    std::string line;
    while (std::getline(in, line)) {
        RxCounts c;
        int source = 0, port = -1;
        if (sscanf(line.c_str(),
                   "source %d uart %d frames %ld dropped %ld stray %ld queue-drops %ld", &source,
                   &port, &c.frames, &c.dropped, &c.stray, &c.queue_drops) == 6 &&
            port == uart)
            return c;
    }
    return {};
}

long count_lines(const std::string& text, char start) {
    long n = 0;
    for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        if (text[at] == start) ++n;
        if (text.find('\n', at) == std::string::npos) break;
    }
    return n;
}

// A log written into the GPS port as fast as the port takes it: every
// sentence reaches the parser, or what did not is counted and logged.
TEST(NmeaUnit, LogAtTheFullRateIsParsedOrCounted) {
    Unit u;
    ASSERT_TRUE(u.started());
    const int fd = u.far_end("ttyS0");
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(wait_for_gps_input(u, fd)) << u.log();
    const std::string all = slurp(make_log(u, "fast.nmea", "--rate 5 --seconds 120"));
    const long written = count_lines(all, '$');
    ASSERT_GT(written, 3000);
    // The unit's output to this far end is read, so its sending never waits.
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop) {
            drain(fd);
            usleep(10000);
        }
    });
    // The log's fixes (indicator 1) follow the probe's (2); a marker with
    // indicator 3 after the log is parsed only once all before it was.
    const RxCounts before = rx_counts(u, 0);
    ASSERT_TRUE(write_all(fd, all));
    const std::string marker =
        support::nmea_sentence("GPGGA,000002,0300.000,N,00300.000,E,3,05,1.0,1.0,M,0.0,M,,");
    long markers = 0;
    ASSERT_TRUE(eventually(
        [&] {
            write_all(fd, marker);
            ++markers;
            return number(settings(u), "IPFI") == 3;
        },
        120000));
    // Markers written after the one that was seen may still be on their way.
    RxCounts after;
    const bool all_parsed = eventually(
        [&] {
            after = rx_counts(u, 0);
            return after.frames - before.frames >= written + markers;
        },
        10000);
    stop = true;
    reader.join();
    if (all_parsed) {
        EXPECT_EQ(after.frames - before.frames, written + markers);
        EXPECT_EQ(after.queue_drops, before.queue_drops);
    } else {
        EXPECT_GT(after.queue_drops, before.queue_drops)
            << written + markers - (after.frames - before.frames)
            << " sentences lost without a count";
        EXPECT_TRUE(u.logged("receive queue full")) << u.log();
    }
    close(fd);
}

// The far ends of a running unit's GPS and AIS ports, once it reads the
// GPS port.
void open_gps_and_ais(Unit& u, int& gps, int& ais) {
    ASSERT_TRUE(u.started());
    gps = u.far_end("ttyS0");
    ais = u.far_end("ttySC0");
    ASSERT_GE(gps, 0);
    ASSERT_GE(ais, 0);
    ASSERT_TRUE(wait_for_gps_input(u, gps)) << u.log();
}

// AIS at 38400 baud on the AIS port while the GPS port carries a receiver
// that never answers the identification the unit sends it every 5.5 s:
// none of the AIS sentences is lost while the unit asks.
TEST(NmeaUnit, AisAt38400BesideASilentReceiverLosesNone) {
    KORVID_NEED(have_program(KORVID_PYTHON), "python3 is needed for the AIS log writer");
    Unit u;
    int gps = -1, ais = -1;
    ASSERT_NO_FATAL_FAILURE(open_gps_and_ais(u, gps, ais));
    const std::string probe = "\r\n!AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0*24\r\n";
    ASSERT_TRUE(eventually(
        [&] {
            write_all(ais, probe);
            return rx_counts(u, 2).frames > 0;
        },
        90000))
        << u.log();

    // The receiver: a position five times a second, and no answer to the
    // unit's questions, which are counted as they arrive.
    std::atomic<bool> stop{false};
    std::atomic<int> questions{0};
    std::thread receiver([&] {
        const std::string fix =
            support::nmea_sentence("GPGGA,000000,0100.000,N,00100.000,E,2,05,1.0,1.0,M,0.0,M,,");
        std::string heard;
        while (!stop) {
            write_all(gps, fix);
            heard += drain(gps);
            for (size_t at; (at = heard.find("$PUBX,04*")) != std::string::npos;) {
                ++questions;
                heard.erase(0, at + 1);
            }
            if (heard.size() > 64) heard.erase(0, heard.size() - 64);
            usleep(200000);
        }
    });
    ASSERT_TRUE(eventually([&] { return questions > 0; }, 30000)) << u.log();

    std::string fleet = *support::command_output(std::string(KORVID_PYTHON " ") + AIS_GEN_TOOL +
                                                 " bench --seed 3 --count 600");
    // Twelve seconds of the line: two or more rounds of questions.
    while (fleet.size() < 3840 * 12)
        fleet += fleet;
    fleet.resize(fleet.rfind('\n', 3840 * 12) + 1);
    const long written = count_lines(fleet, '!');
    RxCounts before = rx_counts(u, 2);
    ASSERT_TRUE(eventually([&] {
        const RxCounts now = rx_counts(u, 2);
        const bool same = now.frames == before.frames;
        before = now;
        return same;
    }));
    const int asked_before = questions;
    // In 10 ms slices: a line delivers its bytes evenly, not 100 ms at once.
    ASSERT_TRUE(write_paced(ais, fleet, 38400, 10));
    RxCounts after;
    EXPECT_TRUE(eventually([&] {
        after = rx_counts(u, 2);
        return after.frames - before.frames >= written;
    })) << written - (after.frames - before.frames)
        << " of " << written << " lost";
    stop = true;
    receiver.join();
    EXPECT_GE(questions - asked_before, 2) << "the unit did not ask the receiver meanwhile";
    EXPECT_EQ(after.frames - before.frames, written);
    EXPECT_EQ(after.dropped, before.dropped);
    EXPECT_EQ(after.queue_drops, before.queue_drops);
    close(gps);
    close(ais);
}

TEST(NmeaUnit, AisLogOnTheAisPortFillsThePool) {
    KORVID_NEED(have_program(KORVID_PYTHON), "python3 is needed for the AIS log writer");
    Unit u([](const std::string& root) {
        ASSERT_TRUE(support::seed_settings(root, "SQCD=1 SAIS=1"));
    });
    ASSERT_TRUE(u.started());
    const int fd = u.far_end("ttySC0");
    ASSERT_GE(fd, 0);
    // The port is read once the unit runs: a probe report until it is pooled.
    const std::string probe = "!AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0*24\r\n";
    ASSERT_TRUE(eventually(
        [&] {
            write_all(fd, "\r\n" + probe);
            return ais_pool(u).count("265547250") == 1;
        },
        90000))
        << u.log();

    // A fleet of vessels reporting at 4800 baud, the port's first rate:
    // slow enough that a busy machine never overruns the port's queue.
    const std::string log = u.path("/fleet.ais");
    ASSERT_EQ(support::run_command(std::string(KORVID_PYTHON " ") + AIS_GEN_TOOL +
                                   " bench --seed 7 --count 150 > " + support::shell_quote(log)),
              0);
    ASSERT_TRUE(write_paced(fd, slurp(log), 4800));
    close(fd);

    // What the unit's decoder makes of the same log: every position each
    // vessel reported ("-" included: a report without one clears it).
    const auto decoded =
        support::command_output(std::string(AIS_CAT) + " " + support::shell_quote(log));
    ASSERT_TRUE(decoded.has_value());
    std::map<std::string, std::vector<std::pair<double, double>>> want;
    std::istringstream in(*decoded);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string type, t, word, mmsi;
        ls >> type >> t >> word >> mmsi;
        if (word != "mmsi") continue;
        if (type == "type" && (t == "5" || t == "24")) {
            want[mmsi]; // static data only: the target exists, its position is another's
            continue;
        }
        want[mmsi].emplace_back(word_after(line, "lat"), word_after(line, "lon"));
    }
    want["265547250"] = {{57.660353, 11.832977}};
    ASSERT_GT(want.size(), 50u);
    std::map<std::string, std::string> got;
    EXPECT_TRUE(eventually([&] {
        got = ais_pool(u);
        return got.size() >= want.size();
    })) << got.size()
        << " targets pooled of " << want.size();
    EXPECT_EQ(got.size(), want.size());
    for (const auto& [mmsi, positions] : want) {
        auto it = got.find(mmsi);
        ASSERT_NE(it, got.end()) << "MMSI " << mmsi << " not pooled";
        if (positions.empty()) continue;
        const double lat = word_after(it->second, "lat"), lon = word_after(it->second, "lon");
        auto same = [](double x, double y) {
            return std::isnan(x) ? std::isnan(y) : std::fabs(x - y) < 1e-5;
        };
        bool reported = false;
        for (const auto& [a, b] : positions)
            reported = reported || (same(a, lat) && same(b, lon));
        EXPECT_TRUE(reported) << "MMSI " << mmsi
                              << " pooled at a position it never reported: " << it->second;
    }
}

// Runs the output checker on what the far end received while `feed` ran
// every 200 ms; true once it passes (its complaints in *why otherwise).
bool output_passes(Unit& u, int fd, const std::string& args, const std::function<void()>& feed,
                   std::string* why) {
    const std::string capture = u.path("/output.nmea");
    std::string got;
    return eventually(
        [&] {
            // A few seconds of output: each rotation step at least once.
            got.clear();
            drain(fd);
            for (int i = 0; i < 30; ++i) {
                feed();
                usleep(200000);
                got += drain(fd);
            }
            std::ofstream(capture, std::ios::binary) << got;
            const auto r = support::run_killed_after(
                std::string("/usr/bin/python3 ") + NMEA_OUT_CHECK + " " + capture + " " + args,
                u.path("/check.txt"));
            *why = support::read_file(u.path("/check.txt"));
            return r.status == 0;
        },
        120000);
}

TEST(NmeaUnit, OutputParsesWithAnIndependentParser) {
    KORVID_NEED(support::run_command("/usr/bin/python3 -c 'import pynmea2'") == 0,
                "pynmea2 (Debian python3-nmea2) is needed");
    Unit u([](const std::string& root) {
        ASSERT_TRUE(support::seed_settings(root, "SQCD=1 SNOE=1 SLTZ=0 SDST=0"));
    });
    ASSERT_TRUE(u.started());
    const int fd = u.far_end("ttyS0");
    ASSERT_GE(fd, 0);
    std::string why;
    // No fix: the GPS sentences carry their invalid forms.
    EXPECT_TRUE(output_passes(
        u, fd, "nofix", [] {}, &why))
        << why;
    // A fix at 48 07.038 N 11 31.000 E, 5 knots, course 84.4.
    const std::string fix =
        support::nmea_sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") +
        support::nmea_sentence("GPRMC,123519,A,4807.038,N,01131.000,E,005.0,084.4,230312,003.1,W");
    EXPECT_TRUE(output_passes(
        u, fd, "fix 48.1173 11.516667 5.0 84.4", [&] { write_all(fd, fix); }, &why))
        << why;
    close(fd);
}

// What the far end reads within a few seconds, as sentences: the ones that
// start with `prefix`, without their checksum and CR LF.
std::vector<std::string> read_sentences(int fd, const std::string& prefix, std::string& all) {
    all += drain(fd);
    std::vector<std::string> out;
    for (size_t at = all.find(prefix); at != std::string::npos; at = all.find(prefix, at + 1)) {
        const size_t star = all.find('*', at);
        if (star == std::string::npos) break;
        out.push_back(all.substr(at, star - at));
    }
    return out;
}

bool any_starts(const std::vector<std::string>& lines, const std::string& start) {
    for (const std::string& l : lines)
        if (l.rfind(start, 0) == 0) return true;
    return false;
}

// A PC set to Tokyo time: the output's times are still UTC. A receiver
// sends true headings (HDT) and there is no compass: HDT carries them and
// HDG leaves its heading empty. An RMC of 1994 sets the clock to 1994.
TEST(NmeaUnit, OutputTimesAreUtcAndHeadingsAreTheUnits) {
    Unit u(
        [](const std::string& root) {
            ASSERT_TRUE(support::seed_settings(root, "SQCD=1 SNOE=1 SLTZ=0 SDST=0"));
        },
        {"TZ=Asia/Tokyo"});
    ASSERT_TRUE(u.started());
    const int fd = u.far_end("ttyS0");
    ASSERT_GE(fd, 0);
    const std::string fix =
        support::nmea_sentence("GPRMC,120025,A,4807.038,N,01131.000,E,005.0,084.4,150694,003.1,W") +
        support::nmea_sentence("GPGGA,120025,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") +
        support::nmea_sentence("GPHDT,123.4,T");
    std::string all;
    std::vector<std::string> got;
    EXPECT_TRUE(eventually(
        [&] {
            write_all(fd, fix);
            got = read_sentences(fd, "$IN", all);
            return any_starts(got, "$INRMC,120025,A,") && any_starts(got, "$INGGA,120025,") &&
                   any_starts(got, "$INZDA,120025,15,06,1994,") && any_starts(got, "$INGLL,") &&
                   any_starts(got, "$INHDT,123.4,T");
        },
        120000))
        << all.substr(all.size() > 3000 ? all.size() - 3000 : 0);
    for (const std::string& l : got) {
        if (l.rfind("$INGLL,", 0) == 0 && l != "$INGLL,,,,,,V") {
            EXPECT_NE(l.find(",120025,A"), std::string::npos) << l;
        }
        if (l.rfind("$INRMC,120025,", 0) == 0) {
            EXPECT_NE(l.find(",150694,"), std::string::npos) << l;
        }
        if (l.rfind("$INHDG,", 0) == 0 && l != "$INHDG,,,V,,V") {
            EXPECT_EQ(l.rfind("$INHDG,,", 0), 0u) << "a magnetic heading nobody sent: " << l;
        }
        EXPECT_NE(l, "$INHDT,0.0,T");
    }
    EXPECT_EQ(number(settings(u), "IDTM"), 771681625); // 1994-06-15 12:00:25 UTC
    close(fd);
}

// AIS sentences of our encoder: `code` is Python run with aisgen imported
// as g, printing the sentences.
std::string aisgen(const std::string& code) {
    const std::string dir =
        std::string(AIS_GEN_TOOL).substr(0, std::string(AIS_GEN_TOOL).rfind('/'));
    return support::command_output(KORVID_PYTHON " -c " +
                                   support::shell_quote("import sys; sys.path.insert(0, '" + dir +
                                                        "'); import aisgen as g\n" + code))
        .value_or("");
}

// Its line in the "ais" dump has a position.
bool has_position(Unit& u, const std::string& mmsi) {
    const auto pool = ais_pool(u);
    const auto it = pool.find(mmsi);
    return it != pool.end() && !std::isnan(word_after(it->second, "lat"));
}

// Two vessels report their positions while the GPS clock says June 2024;
// then the clock steps back a year (a log replayed, a receiver reset).
// Both stay, and so do their positions when their static reports come:
// two-part type 5 messages interleaved on channels A and B under one
// sequence identifier, both of which are read.
TEST(NmeaUnit, AisTargetsOutliveAGpsClockThatStepsBack) {
    KORVID_NEED(have_program(KORVID_PYTHON), "python3 is needed for the AIS writer");
    Unit u([](const std::string& root) {
        ASSERT_TRUE(support::seed_settings(root, "SQCD=1 SAIS=1"));
    });
    ASSERT_TRUE(u.started());
    const int gps = u.far_end("ttyS0");
    const int ais = u.far_end("ttySC0");
    ASSERT_GE(gps, 0);
    ASSERT_GE(ais, 0);
    const std::string positions =
        aisgen("for m, lat in ((211000001, 54.0), (211000002, 54.1)):\n"
               "    p, f = g.armour(g.msg123({'mmsi': m, 'lat': int(lat * 600000),\n"
               "                              'lon': 6000000, 'cog': 3600, 'heading': 511}))\n"
               "    print(''.join(g.sentences(p, f)), end='')\n");
    const std::string statics =
        aisgen("a = g.sentences(*g.armour(g.msg5({'mmsi': 211000001, 'name': 'ALPHA'})), seq='3',\n"
               "                channel='A')\n"
               "b = g.sentences(*g.armour(g.msg5({'mmsi': 211000002, 'name': 'BRAVO'})), seq='3',\n"
               "                channel='B')\n"
               "print(a[0] + b[0] + a[1] + b[1], end='')\n");
    ASSERT_EQ(std::count(positions.begin(), positions.end(), '!'), 2) << positions;
    ASSERT_EQ(std::count(statics.begin(), statics.end(), '!'), 4) << statics;

    auto clock_at = [&](const std::string& date, U32 when) {
        return eventually([&] {
            write_all(gps, support::nmea_sentence("GPRMC,120000,A,5400.000,N,01000.000,E,0.0,0.0," +
                                                  date + ",,"));
            return number(settings(u), "IDTM") == when;
        });
    };
    ASSERT_TRUE(clock_at("150624", 1718452800u)) << u.log(); // 2024-06-15 12:00:00
    ASSERT_TRUE(eventually([&] {
        write_all(ais, "\r\n" + positions);
        return has_position(u, "211000001") && has_position(u, "211000002");
    })) << u.dump("ais");

    ASSERT_TRUE(clock_at("150623", 1686830400u)); // 2023-06-15 12:00:00
    // The navigation tick walks the pool once a second: let the unit's own
    // clock run on three seconds, read from the stamps of its log.
    auto log_seconds = [&](const std::string& mark) {
        const std::string log = u.log();
        const size_t at = log.rfind("unknown control command \"" + mark + "\"");
        if (at == std::string::npos) return -1.0;
        const size_t line = log.rfind('\n', at);
        double since_last = 0, since_start = -1;
        sscanf(log.c_str() + (line == std::string::npos ? 0 : line + 1), "%lf %lf", &since_last,
               &since_start);
        return since_start;
    };
    ASSERT_TRUE(u.control("stepped-back"));
    ASSERT_TRUE(eventually([&] { return log_seconds("stepped-back") >= 0; }));
    const double stepped = log_seconds("stepped-back");
    EXPECT_TRUE(eventually([&] {
        u.control("later");
        return log_seconds("later") >= stepped + 3.0;
    }));
    EXPECT_TRUE(has_position(u, "211000001")) << u.dump("ais");
    EXPECT_TRUE(has_position(u, "211000002")) << u.dump("ais");

    std::map<std::string, std::string> pool;
    EXPECT_TRUE(eventually([&] {
        write_all(ais, "\r\n" + statics);
        pool = ais_pool(u);
        return pool["211000001"].find(" name ALPHA") != std::string::npos &&
               pool["211000002"].find(" name BRAVO") != std::string::npos;
    })) << u.dump("ais")
        << "\n"
        << u.log();
    EXPECT_TRUE(has_position(u, "211000001")) << u.dump("ais");
    EXPECT_TRUE(has_position(u, "211000002")) << u.dump("ais");
    EXPECT_FALSE(u.logged("AIS: unfinished message")) << u.log();
    close(gps);
    close(ais);
}

TEST(NmeaUnit, GarbageOnEveryPortIsDroppedAndLogged) {
    Unit u;
    int gps = -1, ais = -1;
    ASSERT_NO_FATAL_FAILURE(open_gps_and_ais(u, gps, ais));
    std::mt19937 rng(11);
    std::string noise;
    for (int i = 0; i < 20000; ++i)
        noise.push_back(static_cast<char>(rng() & 0xFF));
    const std::string garbage =
        noise + "\r\n$" + std::string(600, 'X') + "\r\n" + "$GPGGA,1,2,3" + std::string(1, '\0') +
        ",4*00\r\n" + "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*00\r\n" +
        "\xB5\x62\x01\x02\xFF\xFF" + std::string(300, '\x55') + "\xA0\xA2\x7F\xFF" +
        std::string(300, '\x11') + "\r\n";
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(write_all(ais, "\r\n!AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0*24\r\n"));
        ASSERT_TRUE(write_all(ais, garbage));
        ASSERT_TRUE(write_all(gps, garbage));
        usleep(300000);
    }
    // The task still reads both ports: a good sentence after the noise counts.
    ASSERT_TRUE(write_all(
        gps, support::nmea_sentence("GPGGA,000001,0200.000,N,00200.000,E,3,05,1.0,1.0,M,0.0,M,,")));
    EXPECT_TRUE(eventually([&] { return number(settings(u), "IPFI") == 3; }));
    EXPECT_TRUE(u.alive());
    EXPECT_TRUE(eventually([&] { return u.logged("NMEA: source 6 dropped"); }));
    EXPECT_TRUE(eventually([&] { return u.logged("NMEA: source 11 dropped"); }));
    close(gps);
    close(ais);
}

} // namespace
