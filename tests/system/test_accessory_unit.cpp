// A whole unit's accessory bus: emulated units 9 and 12 (ids no driver
// claims) on the far end of the accessory port answer the manager's polls;
// the polls' order and pace, the units reported not supported and, once
// silenced, offline; no polls in PC Connect; the bus message over the
// System Status screen. The unit's log and the
// emulation's log both stamp lines with the monotonic clock.
#include "support/accsim.h"
#include "support/files.h"
#include "support/golden.h"
#include "support/need.h"
#include "support/paths.h"
#include "support/unit.h"

#include <chrono>
#include <csignal>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using support::eventually;
using support::logged_at;
using support::Unit;

constexpr const char* kPython = "/usr/bin/python3";

using support::BusUnits;

struct Request {
    double at;
    int unit;
    std::string what; // "fc 3 reg 0 count 14"
};

std::vector<Request> requests(const std::string& log) {
    std::vector<Request> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        double at = 0;
        int unit = 0;
        char rest[128] = "";
        if (sscanf(line.c_str(), "%lf request unit %d %127[^\n]", &at, &unit, rest) == 3) {
            std::string what = rest;
            out.push_back({at, unit, what.substr(0, what.find(" frame"))});
        }
    }
    return out;
}

// The identity polls of one cycle: 30 down to 1, each unit once.
struct Cycle {
    double start = 0, end = 0;
};

std::vector<Cycle> cycles(const std::vector<Request>& rs, double from = 0) {
    std::vector<Cycle> out;
    int next = 30;
    for (const Request& r : rs) {
        if (r.at < from) continue;
        if (r.unit == 30) {
            out.push_back({r.at, 0});
            next = 30;
        }
        if (out.empty() || r.unit != next) continue;
        if (--next == 0) out.back().end = r.at;
    }
    return out;
}

// Requests to `unit` logged in (from, to]. Both logs give milliseconds of
// the same clock, but the unit's log cuts the time to its millisecond and
// the bus's log rounds it: a request that came just before the unit logged
// `to` can show up to 1 ms after it (a run on two cores saw the fourth poll
// 1 ms after the report it led to). The window is widened by that much on
// both sides; the polls to one unit are far more apart.
size_t count_in(const std::vector<Request>& rs, int unit, double from, double to) {
    constexpr double kRounding = 0.0015;
    size_t n = 0;
    for (const Request& r : rs)
        n += r.unit == unit && r.at > from - kRounding && r.at <= to + kRounding;
    return n;
}

TEST(AccessoryUnit, UnitsAnswerPollsAndAreReportedNotSupportedThenOffline) {
    KORVID_NEED(access(kPython, X_OK) == 0, "python3");
    KORVID_NEED(system("/usr/bin/python3 -c 'import pymodbus' 2>/dev/null") == 0,
                "python3-pymodbus");
    Unit u;
    ASSERT_TRUE(u.booted()) << u.log();
    NEED_TASK(u, "ACCTASK");
    NEED_TASK(u, "ACCCOMM");
    EXPECT_TRUE(u.logged("host: accessory port request 0x5462 accepted")) << u.log();
    // On the line before polling starts.
    BusUnits bus(u, "--unit 9,NINE --unit 12,TWELVE");
    ASSERT_TRUE(bus.ready()) << bus.log();
    ASSERT_TRUE(u.started());

    // Six cycles 200 ms apart, then the next 15 s after the sixth.
    ASSERT_TRUE(eventually([&] { return cycles(requests(bus.log())).size() >= 7; }, 90000))
        << bus.log();
    std::vector<Request> rs = requests(bus.log());
    for (const Request& r : rs) {
        if (r.at < rs[0].at + 20) {
            EXPECT_EQ(r.what, "fc 3 reg 0 count 14") << r.unit;
        }
    }
    std::vector<Cycle> cs = cycles(rs);
    for (size_t i = 0; i + 1 < cs.size(); ++i) {
        ASSERT_GT(cs[i].end, 0) << "cycle " << i << " did not poll 30 down to 1\n" << bus.log();
        if (i < 5) {
            EXPECT_LT(cs[i + 1].start - cs[i].end, 5.0) << i;
        }
    }
    // The pace, counted from the unit's own "polling on" (the pauses run
    // from there): cycle k starts no sooner than k fast pauses later, the
    // seventh only after the slow one as well. The bus sees a request only
    // after the unit sent it, so the bounds hold however late the emulated
    // units read their line; a gap between two cycles as the bus saw them
    // would not (a late read of one cycle's last poll shortens it).
    const double polling_on = logged_at(u.log(), "ACCTASK: polling on");
    ASSERT_GT(polling_on, 0) << u.log();
    constexpr double kRounding = 0.0015;
    for (size_t k = 0; k < cs.size() && k < 7; ++k) {
        const double paused = k < 6 ? 0.2 * static_cast<double>(k) : 0.2 * 5 + 15;
        EXPECT_GE(cs[k].start - polling_on, paused - kRounding) << "cycle " << k << "\n"
                                                                << bus.log();
    }

    // After four answered polls each unit is reported not supported.
    // (A cycle whose answer came too late counts no answer: wait for them.)
    std::string dump;
    EXPECT_TRUE(eventually(
        [&] {
            dump = u.dump("accessories");
            return dump.find("unit 9 no-driver NINE\n") != std::string::npos &&
                   dump.find("unit 12 no-driver TWELVE\n") != std::string::npos;
        },
        60000))
        << dump;
    const std::string log = u.log();
    const double reported = logged_at(log, "Accessory NINE not supported. Update Unit Software.");
    ASSERT_GT(reported, 0) << log;
    // Four answered polls come first. A reply later than the link's 40 ms
    // of silence counts as no answer, and the emulated units answer from a
    // Python process that a loaded machine can hold back: more polls may go
    // out before the fourth answer, never fewer.
    rs = requests(bus.log());
    EXPECT_GE(count_in(rs, 9, 0, reported), 4u) << bus.log() << log;
    EXPECT_GT(logged_at(log, "Accessory TWELVE not supported. Update Unit Software."), 0) << log;

    // In PC Connect no poll goes out; leaving it starts the six fast cycles
    // again, and the units, silenced meanwhile, are reported offline after
    // four missed polls.
    ASSERT_TRUE(u.control("setting CCST 8"));
    ASSERT_TRUE(eventually([&] { return u.logged("ACCTASK: polling off"); })) << u.log();
    bus.command("mode 9 silent");
    bus.command("mode 12 silent");
    ASSERT_TRUE(
        eventually([&] { return bus.log().find("mode unit 12 silent") != std::string::npos; }));
    // A window in which a poll would show: PC Connect waits for nothing.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_TRUE(u.control("setting CCST 3"));
    ASSERT_TRUE(eventually([&] { return logged_at(u.log(), "ACCTASK: polling on", 2) > 0; }))
        << u.log();
    const double off = logged_at(u.log(), "ACCTASK: polling off");
    const double on = logged_at(u.log(), "ACCTASK: polling on", 2);
    ASSERT_TRUE(eventually(
        [&] {
            const std::string d = u.dump("accessories");
            return d.find("unit 9 offline") != std::string::npos &&
                   d.find("unit 12 offline") != std::string::npos;
        },
        60000))
        << u.dump("accessories") << bus.log();
    rs = requests(bus.log());
    // The poll on its way as PC Connect began may still arrive (as late as
    // the emulated units read it), and no other.
    size_t during = 0;
    for (const Request& r : rs)
        during += r.at > off - kRounding && r.at < on;
    EXPECT_LE(during, 1u) << bus.log();
    const double gone = logged_at(u.log(), "Accessory NINE Disconnected");
    ASSERT_GT(gone, on) << u.log();
    EXPECT_EQ(count_in(rs, 9, on, gone), 4u);
    EXPECT_NE(u.dump("accessories").find("message Accessory NINE Disconnected"), std::string::npos);
    ASSERT_TRUE(eventually([&] { return cycles(requests(bus.log()), on).size() >= 6; }, 60000));
    cs = cycles(requests(bus.log()), on);
    for (size_t i = 0; i + 1 < cs.size() && i < 5; ++i)
        EXPECT_LT(cs[i + 1].start - cs[i].end, 5.0) << i;
}

TEST(AccessoryUnit, TheNotSupportedMessageShowsOverSystemStatus) {
    KORVID_NEED(system("/usr/bin/python3 -c 'import pymodbus' 2>/dev/null") == 0,
                "python3-pymodbus");
    Unit u;
    ASSERT_TRUE(u.booted()) << u.log();
    // System Status is chosen while the splash shows: once its time-out has
    // started the unit, the choice is not taken (and on a loaded machine
    // the bus below can take longer than the splash to come up).
    ASSERT_TRUE(u.control("setting CCST 7"));
    // Silent until the screen behind the message has settled.
    BusUnits bus(u, "--unit 9,NINE --mode 9=silent");
    ASSERT_TRUE(bus.ready()) << bus.log();
    ASSERT_TRUE(eventually([&] { return u.setting("CVEW") == "151"; })) << u.log();
    ASSERT_TRUE(eventually([&] {
        const std::string v = u.setting("IVLT"), t = u.setting("ITMP");
        return !v.empty() && v != "invalid" && !t.empty() && t != "invalid";
    })) << u.log();
    // Four missed polls make the unit offline without a message; its next
    // answer finds no driver.
    ASSERT_TRUE(eventually([&] { return count_in(requests(bus.log()), 9, 0, 1e12) >= 4; }));
    bus.command("mode 9 normal");
    ASSERT_TRUE(eventually([&] { return u.logged("Accessory NINE not supported"); })) << u.log();
    // Shown for 7 s: compared once two pictures in a row agree.
    std::vector<U16> px, before;
    ASSERT_TRUE(eventually(
        [&] { return u.screenshot(px) && px == before ? true : (before = px, false); }, 6000, 100));
    EXPECT_TRUE(support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                        "accessory_not_supported", px, 800, 480));
    EXPECT_NE(u.dump("accessories").find("unit 9 no-driver NINE"), std::string::npos);
}

} // namespace
