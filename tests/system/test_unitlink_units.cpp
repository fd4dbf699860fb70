// Two whole units joined by an emulated unit-link gateway (tools/gwsim,
// written apart from the unit's code, on Debian's pymodbus): a head on each
// unit's accessory port. Only A has a GPS (tools/gpssim); B takes A's
// position, clock and depth, and an alarm setting on a shared depth is the
// same on both; a barometer on A's bus shows alike on both. The gateway's
// firmware gate and download, a linked unit of incompatible software, and
// the removal of the link on an Ethernet network.
// The shared navigation data: marks, man overboard, synchronisations and
// their screens, the set-up menu by the room on both sides, sending once,
// the status screen, erasing the link, a gateway pulled out during a
// synchronisation, and a unit pulled out of its head during its own; a
// gateway restarted empty under two units that share a set; a menu open on
// one unit keeps the other's closed.
#include "gateway_peer.h"
#include "support/child.h"
#include "support/accsim.h"
#include "support/files.h"
#include "support/golden.h"
#include "support/need.h"
#include "support/paths.h"
#include "support/screen.h"
#include "support/unit.h"
#include "nav/note/t_nav_note.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <algorithm>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using support::eventually;
using support::Peer;
using support::Unit;

constexpr int kLinkMs = 60000;

using unit_test::Gateway;
using unit_test::have_pymodbus;

double number(const std::string& s) {
    if (s.empty() || s == "invalid") return NAN;
    return std::strtod(s.c_str(), nullptr);
}

bool near(Unit& u, const char* key, double want, double within) {
    return std::fabs(number(u.setting(key)) - want) <= within;
}

bool linked(Unit& u) {
    return u.setting("NLUF") == "1" && u.setting("SNLF") == "1" && u.setting("RONL") == "1";
}

// Map metres of a position as navcalc gives them.
std::pair<long, long> map_metres(double lat, double lon) {
    char cmd[256];
    std::snprintf(cmd, sizeof cmd, "%s deg2mm %.6f %.6f", KORVID_NAVCALC, lat, lon);
    long x = 0, y = 0;
    if (FILE* p = popen(cmd, "r")) {
        if (fscanf(p, "%ld %ld", &x, &y) != 2) x = y = 0;
        pclose(p);
    }
    return {x, y};
}

// The two registers of a float, as gwsim's control takes them.
std::pair<unsigned, unsigned> halves(float f) {
    const unsigned u = std::bit_cast<unsigned>(f);
    return {u >> 16, u & 0xFFFF};
}

TEST(UnitLinkUnits, TwoUnitsSharePositionClockDepthAndAlarmSettings) {
    KORVID_NEED(have_pymodbus(), "python3-pymodbus");
    Unit a, b;
    ASSERT_TRUE(a.started()) << a.log();
    ASSERT_TRUE(b.started()) << b.log();
    constexpr double kLat = 45.5, kLon = -8.25;
    char where[64];
    std::snprintf(where, sizeof where, "%.6f,%.6f", kLat, kLon);
    Peer gps(std::string("/usr/bin/python3 ") + KORVID_GPSSIM + " plain 4800 " +
             a.path("/host/ttyS0") + " " + a.path("/host/ttyS0.baud") + " " +
             a.path("/gpssim.log") + " --seconds 600 --position " + where);
    ASSERT_TRUE(a.control("sonar-depth 12"));
    ASSERT_TRUE(b.control("sonar-depth 30"));
    Gateway gw(a, b.path("/host/ttyS1"), "");
    ASSERT_TRUE(gw.ready()) << gw.log();

    ASSERT_TRUE(eventually([&] { return linked(a) && linked(b); }, kLinkMs))
        << a.log() << b.log() << gw.log();
    // Our identification: 38, 39 = 3, 40 = 2950, 41 = 50, 43 = 3 (compatible).
    EXPECT_EQ(gw.count("head A request unit 3 fc 16 reg 32 count 13 values"), 1u);
    EXPECT_NE(gw.log().find(" 3 3 2950 50 0 3 0\n"), std::string::npos) << gw.log();
    // The gateway's start (0x8001) is acknowledged once and ignored. Its
    // attention can be polled after the link is up, on a loaded machine
    // well after: waited for, not looked at once.
    EXPECT_TRUE(
        eventually([&] { return a.logged("GATEWAY: the gateway's start acknowledged"); }, kLinkMs))
        << a.log() << gw.log();
    EXPECT_TRUE(eventually(
        [&] { return gw.count("head A request unit 3 fc 16 reg 4 count 1 values 32768") > 0; },
        kLinkMs));
    EXPECT_EQ(gw.count("head A request unit 3 fc 16 reg 4 count 1 values 32768"), 1u);
    EXPECT_FALSE(a.logged("GATEWAY: the gateway restarted"));

    // B takes A's fix from the link (source 8, the linked unit's external
    // GPS), and A's GPS date sets B's clock.
    const auto [x, y] = map_metres(kLat, kLon);
    ASSERT_TRUE(eventually([&] { return b.setting("CGPS") == "8"; }, kLinkMs)) << b.log();
    EXPECT_TRUE(eventually([&, x = x, y = y] {
        return near(b, "ILAT", y, 6) && near(b, "ILON", x, 6);
    })) << b.setting("ILAT")
        << " " << b.setting("ILON") << " want " << y << " " << x;
    EXPECT_TRUE(eventually([&] {
        return support::read_file(b.path("/host/commands.log")).find("date -u -s 2012.03.23") !=
               std::string::npos;
    })) << support::read_file(b.path("/host/commands.log"));

    // B uses A's depth once switched on.
    ASSERT_TRUE(b.control("setting SRDE 1"));
    EXPECT_TRUE(eventually([&] { return near(b, "IDER", 12.0, 0.6); }, kLinkMs))
        << b.setting("IDER");

    // The depth alarm on A's depth is one setting on both units.
    ASSERT_TRUE(a.control("settingf YSDA 3.5"));
    EXPECT_TRUE(eventually([&] { return near(b, "CRDA", 3.5, 1e-6); }, kLinkMs))
        << b.setting("CRDA");
    ASSERT_TRUE(b.control("settingf CRDA 4.25"));
    EXPECT_TRUE(eventually([&] { return near(a, "YSDA", 4.25, 1e-6); }, kLinkMs))
        << a.setting("YSDA") << gw.log();
    // The gateway hands A its own setting back: nothing changes, and the
    // next setting made on A still reaches B.
    const auto [hi, lo] = halves(4.25f);
    gw.command("register B 805 " + std::to_string(hi));
    gw.command("register B 806 " + std::to_string(lo));
    gw.command("register A 72 1");
    gw.command("attention A 0x21");
    EXPECT_TRUE(eventually([&] { return gw.count("head A request unit 3 fc 16 reg 72") > 0; }))
        << gw.log();
    ASSERT_TRUE(a.control("settingf YSDA 5"));
    EXPECT_TRUE(eventually([&] { return near(b, "CRDA", 5.0, 1e-6); }, kLinkMs))
        << b.setting("CRDA");
}

// One unit and one head: the firmware gate by the gateway's version.
class OneHead : public ::testing::Test {
  protected:
    void SetUp() override { KORVID_NEED(have_pymodbus(), "python3-pymodbus"); }
    Unit a;
};

// The System Status screen with its live values: a steady background for
// the messages.
void steady_screen(Unit& u) {
    ASSERT_TRUE(u.booted()) << u.log();
    ASSERT_TRUE(u.control("setting CCST 7"));
    ASSERT_TRUE(eventually([&] { return u.setting("CVEW") == "151"; })) << u.log();
    ASSERT_TRUE(eventually([&] {
        const std::string v = u.setting("IVLT"), t = u.setting("ITMP");
        return !v.empty() && v != "invalid" && !t.empty() && t != "invalid";
    })) << u.log();
}

// The accessory task's notes stand over every view one after another,
// each until the first frame drawn 7 s after its first: "Accessory
// PEERWEAVE Connected" comes when the gateway first answered after the
// unit's start-up search had given up on it, as it can on a loaded
// machine. Waits until the task holds none (the frame that drops the last
// draws it no more).
void accessory_notes_over(Unit& u) {
    ASSERT_TRUE(eventually(
        [&] { return ("\n" + u.dump("accessories")).find("\nmessage ") == std::string::npos; },
        kLinkMs, 500))
        << u.dump("accessories");
}

void expect_screen(Unit& u, const char* golden) {
    ASSERT_NO_FATAL_FAILURE(accessory_notes_over(u));
    std::vector<U16> px, before;
    ASSERT_TRUE(eventually(
        [&] { return u.screenshot(px) && px == before ? true : (before = px, false); }, 6000, 100));
    EXPECT_TRUE(
        support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, golden, px, 800, 480));
}

// A part of the screen, once it stands still, against a golden; with
// `keys`, the part they change, once it has changed and stands still.
void expect_area(Unit& u, const char* golden, int x, int y, int w, int h,
                 const std::string& keys = "") {
    std::vector<U16> px, area, start, before;
    auto steady = [&](bool changed) {
        return eventually(
            [&] {
                if (!u.screenshot(px)) return false;
                area.clear();
                for (int r = y; r < y + h; ++r)
                    area.insert(area.end(), px.begin() + r * 800 + x, px.begin() + r * 800 + x + w);
                if (changed && area == start) return false;
                return area == before ? true : (before = area, false);
            },
            kLinkMs, 100);
    };
    if (!keys.empty()) {
        // What is there before the keys need not stand still.
        ASSERT_TRUE(eventually([&] { return u.screenshot(px); }));
        for (int r = y; r < y + h; ++r)
            start.insert(start.end(), px.begin() + r * 800 + x, px.begin() + r * 800 + x + w);
        before.clear();
        u.keys(keys);
    }
    ASSERT_TRUE(steady(!keys.empty()));
    EXPECT_TRUE(
        support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, golden, area, w, h));
}

// Presses `keys` and compares the screen they lead to: the picture is taken
// once it has changed from the one before the keys and stays so, since the
// last key's box can open well after the earlier keys have moved the menu.
void screen_after(Unit& u, const std::string& keys, std::vector<U16>& px) {
    std::vector<U16> start, before;
    ASSERT_TRUE(eventually(
        [&] { return u.screenshot(px) && px == before ? true : (before = px, false); }, 6000, 100));
    start = px;
    before.clear();
    u.keys(keys);
    ASSERT_TRUE(eventually(
        [&] {
            return u.screenshot(px) && px != start && px == before ? true : (before = px, false);
        },
        kLinkMs, 300));
}

void expect_screen_after(Unit& u, const std::string& keys, const char* golden) {
    std::vector<U16> px;
    ASSERT_NO_FATAL_FAILURE(screen_after(u, keys, px));
    EXPECT_TRUE(
        support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, golden, px, 800, 480));
}

TEST_F(OneHead, OldFirmwareIsRefusedWithItsMessage) {
    ASSERT_NO_FATAL_FAILURE(steady_screen(a));
    Gateway gw(a, "-", "--type 7 --version 4000");
    ASSERT_TRUE(gw.ready()) << gw.log();
    ASSERT_TRUE(
        eventually([&] { return a.logged("GATEWAY: gateway software 4000 refused"); }, kLinkMs))
        << a.log();
    EXPECT_EQ(a.setting("NLUF"), "0");
    expect_screen(a, "unitlink_old_firmware");
    EXPECT_EQ(gw.count("fc 16"), 0u) << "nothing is written to a refused gateway";
}

TEST_F(OneHead, NewerFirmwareIsAccepted) {
    ASSERT_TRUE(a.started()) << a.log();
    Gateway gw(a, "-", "--type 7 --version 4001");
    ASSERT_TRUE(gw.ready()) << gw.log();
    EXPECT_TRUE(eventually([&] { return a.setting("NLUF") == "1"; }, kLinkMs)) << a.log();
    EXPECT_EQ(gw.count("head A request unit 3 fc 16 reg 5 "), 0u);
}

TEST_F(OneHead, UnknownFirmwareIsReplacedByTheUnitsImage) {
    ASSERT_TRUE(a.started()) << a.log();
    Gateway gw(a, "-", "--version 0xFFFF");
    ASSERT_TRUE(gw.ready()) << gw.log();
    ASSERT_TRUE(eventually([&] { return gw.count("download ") > 0; }, 600000)) << gw.log();
    EXPECT_EQ(gw.count("download ok 71552 image"), 1u) << gw.log();
    // Reset, found again with the version it now runs, and linked.
    EXPECT_TRUE(eventually([&] { return a.setting("NLUF") == "1"; }, kLinkMs)) << a.log();
    EXPECT_TRUE(a.logged("GATEWAY: gateway software 4900, starting the handshake"));
}

TEST_F(OneHead, EthernetTakesTheLinkDown) {
    ASSERT_TRUE(a.started()) << a.log();
    Gateway gw(a, "-", "");
    ASSERT_TRUE(gw.ready()) << gw.log();
    ASSERT_TRUE(eventually([&] { return a.setting("NLUF") == "1"; }, kLinkMs)) << a.log();
    ASSERT_TRUE(a.control("setting SFEF 1"));
    EXPECT_TRUE(eventually([&] { return a.setting("NLEF") == "1"; })) << a.log();
    EXPECT_EQ(a.setting("NLUF"), "0");
    EXPECT_TRUE(a.logged("GATEWAY: the link is removed"));
}

TEST(UnitLinkUnits, AnIncompatibleLinkedUnitRaisesTheAlarmAndGetsNoData) {
    KORVID_NEED(have_pymodbus(), "python3-pymodbus");
    Unit a, b;
    ASSERT_NO_FATAL_FAILURE(steady_screen(a));
    ASSERT_TRUE(b.started()) << b.log();
    ASSERT_TRUE(a.control("sonar-depth 12"));
    // B asks for A's depth, but its software lacks the compatibility bit.
    ASSERT_TRUE(b.control("setting SRDE 1"));
    Gateway gw(a, b.path("/host/ttyS1"), "--old-software B");
    ASSERT_TRUE(gw.ready()) << gw.log();
    ASSERT_TRUE(eventually([&] { return a.logged("locked out"); }, kLinkMs)) << a.log() << gw.log();
    EXPECT_EQ(a.setting("RONL"), "0");
    expect_screen(a, "unitlink_incompatible");
    // Some ticks later A has written B no depth.
    ASSERT_TRUE(
        eventually([&] { return gw.count("head A request unit 3 fc 3 reg 4 ") > 10; }, kLinkMs));
    EXPECT_EQ(gw.count("head A request unit 3 fc 16 reg 80"), 0u) << gw.log();
}

// Part of the screen once it is the same on both units, or the last
// comparison: each unit draws a change at its own next drawing.
::testing::AssertionResult same_part(Unit& a, Unit& b, int x, int y, int w, int h) {
    ::testing::AssertionResult last = ::testing::AssertionFailure() << "no screenshot";
    eventually(
        [&] {
            std::vector<U16> pa, pb;
            if (!a.screenshot(pa) || !b.screenshot(pb)) return false;
            const std::vector<U16> ca = support::crop(pa, x, y, w, h),
                                   cb = support::crop(pb, x, y, w, h);
            size_t differ = 0;
            for (size_t i = 0; i < ca.size(); ++i)
                differ += ca[i] != cb[i];
            last = differ == 0 ? ::testing::AssertionSuccess()
                               : ::testing::AssertionFailure()
                                     << differ << " pixels of " << w << " x " << h << " at " << x
                                     << ", " << y << " differ";
            return differ == 0;
        },
        30000, 500);
    return last;
}

// A barometer on A's bus (beside the gateway), which B shows through the
// link. Its history falls by 2 hPa, a step beyond a quarter of the 2 hPa
// "Pressure Alarm": both raise the falling alarm and show the down arrow
// and rain. A new sample of the same pressure leaves one such step in A's
// trend, so A keeps all three; B must take the sample as one step too, and
// show what A shows.
TEST(UnitLinkUnits, TheLinkedUnitsBarometerShowsWhatTheSensorsUnitShows) {
    KORVID_NEED(have_pymodbus(), "python3-pymodbus");
    Unit a, b;
    ASSERT_TRUE(a.started()) << a.log();
    ASSERT_TRUE(b.started()) << b.log();
    for (Unit* u : {&a, &b})
        ASSERT_TRUE(u->control("settingf SBPA 2"));
    // The sensor answers only once the link is up, so that B has its
    // history before the sample; it counts three 16 s steps to its next
    // sample, which A's first poll, 68 s after it found the sensor, waits
    // for.
    Gateway gw(a, b.path("/host/ttyS1"),
               "--bus-a '--unit 1,BAROVANE --barometer 1 --baro-countdown 3 --mode 1=silent "
               "--baro-history 1010.0,1010.0,1012.0,1012.0'");
    ASSERT_TRUE(gw.ready()) << gw.log();
    ASSERT_TRUE(eventually([&] { return linked(a) && linked(b); }, kLinkMs))
        << a.log() << b.log() << gw.log();
    gw.command("bus mode 1 normal");
    for (Unit* u : {&a, &b}) {
        EXPECT_TRUE(eventually([&] { return u->setting("AC01") == "1"; }, kLinkMs)) << u->log();
        EXPECT_TRUE(eventually([&] { return near(*u, "IBAR", 1010.0, 0.005); }, kLinkMs))
            << u->setting("IBAR");
        EXPECT_TRUE(eventually([&] { return u->logged("BAROMETER: alarm 47 raised"); }, kLinkMs))
            << u->log();
    }
    ASSERT_EQ(gw.count("head A request unit 3 fc 16 reg 332 count 26"), 0u)
        << "A read a sample before it was given:\n"
        << gw.log();

    gw.command("bus baro sample 1010.0");
    ASSERT_TRUE(eventually(
        [&] { return gw.count("head A request unit 3 fc 16 reg 332 count 26") > 0; }, 120000))
        << gw.log();
    ASSERT_TRUE(eventually(
        [&] { return gw.count("head B request unit 3 fc 3 reg 332 count 26") > 0; }, kLinkMs))
        << gw.log();
    // Both show the barometer view with its box in the top readout slot: the
    // box (its small arrow and symbol) and the view's pressure, large arrow
    // and symbol above the graph. The graphs themselves may differ: a unit
    // that takes its sample from the link keeps its bars on the history's
    // slots it had.
    for (Unit* u : {&a, &b}) {
        ASSERT_TRUE(eventually([&] { return u->setting("SVWS") == "1"; })) << u->log();
        support::close_alarm_boxes(*u);
        ASSERT_TRUE(support::keys_free(*u));
        ASSERT_TRUE(u->control("setting SIS1 " + std::to_string(FCID("BBAR"))));
        ASSERT_TRUE(u->control("setting CVEW 100"));
        ASSERT_TRUE(eventually([&] { return u->setting("CVEW") == "100"; })) << u->log();
        ASSERT_NO_FATAL_FAILURE(accessory_notes_over(*u));
    }
    EXPECT_TRUE(same_part(a, b, 0, 0, 160, 96));
    EXPECT_TRUE(same_part(a, b, 260, 0, 540, 140));
    // The falling alarm holds on both.
    for (Unit* u : {&a, &b}) {
        EXPECT_EQ(u->logged_count("BAROMETER: alarm 47 raised"), 1u) << u->log();
        EXPECT_FALSE(u->logged("BAROMETER: alarm 47 cleared")) << u->log();
    }
}

// What a shell command prints.
std::string output_of(const std::string& cmd) {
    std::string out;
    if (FILE* f = popen(cmd.c_str(), "r")) {
        char buf[256];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        pclose(f);
    }
    return out;
}

// The waypoints of a unit's flash files as tools/navseed reads them back:
// "wp NAME X Y KIND LOCKED" lines in slot order.
std::string flash_waypoints(Unit& u) {
    return output_of(std::string("/usr/bin/python3 ") + KORVID_NAVSEED + " '" + u.path("") +
                     "' --list");
}

// The waypoints of a unit's flash store: "wp NAME X Y KIND LOCKED" lines.
std::string store_waypoints(Unit& u) {
    return output_of("KORVID_ROOT='" + u.path("") + "' KORVID_SCHED=normal " + NAVSTORE_PROBE +
                     " waypoints");
}

// Presses MARK once the navigation task takes it (a menu or alarm box over
// the view is closed with EXIT first), until the unit says `done`.
bool mark(Unit& u, const std::string& done) {
    return eventually(
        [&] {
            if (u.logged(done)) return true;
            const std::string user = support::key_user(u, "MARK");
            if (user == "M_NAV")
                u.keys("MARK");
            else if ((user == "M_MENU" || user == "M_ALARM") &&
                     support::key_user(u, "EXIT") == user)
                u.keys("EXIT");
            return u.logged(done);
        },
        kLinkMs, 1000);
}

// A GPS receiver at `where` ("LAT,LON") on a unit's first serial port.
std::unique_ptr<Peer> gps_at(Unit& u, const std::string& where) {
    return std::make_unique<Peer>(std::string("/usr/bin/python3 ") + KORVID_GPSSIM +
                                  " plain 4800 " + u.path("/host/ttyS0") + " " +
                                  u.path("/host/ttyS0.baud") + " " + u.path("/gpssim.log") +
                                  " --seconds 900 --position " + where);
}

// Two fresh units linked through `gw`, both taking part.
::testing::AssertionResult fresh_link(Unit& a, Unit& b, Gateway& gw) {
    if (!gw.ready()) return ::testing::AssertionFailure() << gw.log();
    if (!eventually([&] { return linked(a) && linked(b); }, kLinkMs))
        return ::testing::AssertionFailure() << a.log() << b.log() << gw.log();
    if (!eventually([&] { return a.setting("CNLC") == "1" && b.setting("CNLC") == "1"; }, kLinkMs))
        return ::testing::AssertionFailure() << a.log() << b.log();
    return ::testing::AssertionSuccess();
}

// Both units take part at once on a fresh link; a mark on either reaches
// the other's store as a shared waypoint at the same place, a grid
// rotation goes across once, and so do a man overboard and its end.
TEST(UnitLinkUnits, TwoUnitsShareMarksTheGridRotationAndManOverboard) {
    KORVID_NEED(have_pymodbus(), "python3-pymodbus");
    Unit a, b;
    ASSERT_TRUE(a.started()) << a.log();
    ASSERT_TRUE(b.started()) << b.log();
    const auto gpsA = gps_at(a, "45.500000,-8.250000");
    const auto gpsB = gps_at(b, "45.600000,-8.100000");
    Gateway gw(a, b.path("/host/ttyS1"), "");
    // Fresh units on a fresh link join without the synchronisation menu.
    ASSERT_TRUE(fresh_link(a, b, gw));
    EXPECT_FALSE(a.logged("PEERWEAVE: synchronisation offered"));
    EXPECT_FALSE(b.logged("PEERWEAVE: synchronisation offered"));

    ASSERT_TRUE(mark(a, "Waypoint WP001 Created")) << a.log();
    ASSERT_TRUE(eventually([&] { return gw.count("head A waypoint new \"WP001\"") == 1; }, kLinkMs))
        << gw.log();
    std::string line;
    ASSERT_TRUE(eventually(
        [&] {
            std::istringstream in(store_waypoints(b));
            while (std::getline(in, line))
                if (line.rfind("wp WP001 ", 0) == 0) return true;
            return false;
        },
        kLinkMs))
        << b.log();
    std::istringstream sent(store_waypoints(a));
    std::string mine;
    while (std::getline(sent, mine) && mine.rfind("wp WP001 ", 0) != 0) {
    }
    EXPECT_EQ(line, mine) << "the same name and place, shared";
    EXPECT_NE(line.find(" 1 0"), std::string::npos) << line;

    // B's mark reaches A the same way; its default name is B's own.
    ASSERT_TRUE(mark(b, "Created")) << b.log();
    EXPECT_TRUE(eventually([&] { return gw.count("head B waypoint new ") == 1; }, kLinkMs))
        << gw.log();
    EXPECT_TRUE(eventually(
        [&] {
            const std::string w = store_waypoints(a);
            return std::count(w.begin(), w.end(), '\n') == 2;
        },
        kLinkMs))
        << store_waypoints(a);

    // A grid rotation goes across in whole degrees and does not come back.
    ASSERT_TRUE(a.control("settingf SNGA 45.7"));
    EXPECT_TRUE(eventually([&] { return near(b, "SNGA", 45.0, 1e-6); }, kLinkMs))
        << b.setting("SNGA") << gw.log();
    EXPECT_TRUE(near(a, "SNGA", 45.7, 1e-4)) << a.setting("SNGA");
    EXPECT_EQ(gw.count("head A command 0x802D"), 1u) << gw.log();
    EXPECT_EQ(gw.count("head B command"), 0u) << gw.log();

    // Man overboard by a held GOTO on A: B stores the man-overboard
    // waypoint at A's place and steers to it.
    a.keys("GOTO:hold=3000");
    ASSERT_TRUE(eventually([&] { return a.setting("INIP") == "1"; }, kLinkMs)) << a.log();
    ASSERT_TRUE(eventually([&] { return b.setting("INIP") == "1"; }, kLinkMs))
        << b.log() << gw.log();
    EXPECT_EQ(gw.count("head A waypoint man-overboard "), 1u) << gw.log();
    auto mob = [](const std::string& listing) {
        std::istringstream in(listing);
        for (std::string l; std::getline(in, l);)
            if (l.size() > 4 && l.compare(l.size() - 4, 4, " 3 0") == 0) return l;
        return std::string();
    };
    std::string mobB;
    ASSERT_TRUE(eventually([&] { return !(mobB = mob(flash_waypoints(b))).empty(); }, kLinkMs))
        << flash_waypoints(b);
    EXPECT_EQ(mobB, mob(flash_waypoints(a))) << "the same name and place";

    // "Cancel MOB Navigation" from A's hot menu ends it on B too.
    ASSERT_TRUE(support::press_when_taken(a, "MENU", "M_MENU"));
    ASSERT_TRUE(support::menu_step_to(a, "DOWN", "Cancel MOB")) << a.dump("menu");
    EXPECT_TRUE(eventually(
        [&] {
            if (support::key_user(a, "RIGHT") == "M_MENU") a.keys("RIGHT");
            return a.setting("INIP") == "0";
        },
        kLinkMs, 2000))
        << a.dump("menu");
    EXPECT_TRUE(eventually([&] { return b.setting("INIP") == "0"; }, kLinkMs))
        << b.log() << gw.log();
    EXPECT_EQ(gw.count("head A command 0x0001"), 1u) << gw.log();
}

// A menu open on one unit blocks the other's: MENU there shows the note
// that says so, with the bad click, and opens nothing; the close on the
// first unit lifts the block.
TEST(UnitLinkUnits, AMenuOpenOnOneUnitKeepsTheOthersClosedWithANote) {
    KORVID_NEED(have_pymodbus(), "python3-pymodbus");
    Unit a, b;
    ASSERT_TRUE(a.started()) << a.log();
    ASSERT_TRUE(b.started()) << b.log();
    Gateway gw(a, b.path("/host/ttyS1"), "");
    ASSERT_TRUE(fresh_link(a, b, gw));
    ASSERT_TRUE(support::keys_free(a));
    ASSERT_TRUE(support::keys_free(b));
    ASSERT_TRUE(eventually([&] { return b.setting("RMNU") != "1"; }, kLinkMs)) << b.log();
    ASSERT_TRUE(support::press_when_taken(a, "MENU", "M_MENU"));
    ASSERT_TRUE(eventually([&] { return b.setting("RMNU") == "1"; }, kLinkMs))
        << a.log() << b.log() << gw.log();
    ASSERT_TRUE(support::press_when_taken(b, "MENU", "M_MENU"));
    EXPECT_TRUE(eventually([&] {
        return b.logged("T_NAV_vSetNavUINote: Another menu is open on the network.  This menu "
                        "cannot be opened until the other one is closed.");
    })) << b.log();
    EXPECT_EQ(b.setting("CMNU"), "0");
    ASSERT_TRUE(support::press_when_taken(a, "EXIT", "M_MENU"));
    EXPECT_TRUE(eventually([&] { return b.setting("RMNU") == "0"; }, kLinkMs))
        << a.log() << b.log() << gw.log();
}

// The names of a unit's stored waypoints, sorted.
std::vector<std::string> waypoint_names(Unit& u) {
    std::vector<std::string> names;
    std::istringstream in(store_waypoints(u));
    for (std::string l; std::getline(in, l);)
        if (l.rfind("wp ", 0) == 0) names.push_back(l.substr(3, l.find(' ', 3) - 3));
    std::sort(names.begin(), names.end());
    return names;
}

// Marks made on both units at the same moment, a few times over: each unit
// ends with every mark of both, no two of them under one name, and the two
// units agree on the names.
TEST(UnitLinkUnits, MarksMadeOnBothUnitsAtOnceGetNamesOfTheirOwn) {
    KORVID_NEED(have_pymodbus(), "python3-pymodbus");
    Unit a, b;
    ASSERT_TRUE(a.started()) << a.log();
    ASSERT_TRUE(b.started()) << b.log();
    std::unique_ptr<Peer> gpsA, gpsB;
    Gateway gw(a, b.path("/host/ttyS1"), "");
    ASSERT_TRUE(fresh_link(a, b, gw));
    constexpr size_t kRounds = 3;
    for (size_t round = 1; round <= kRounds; ++round) {
        // Each round's marks at new places: a mark where one stands is
        // refused.
        gpsA.reset();
        gpsB.reset();
        const double latA = 45.5 + 0.01 * static_cast<double>(round), lonA = -8.25,
                     latB = 45.6 + 0.01 * static_cast<double>(round), lonB = -8.1;
        char at[64];
        std::snprintf(at, sizeof at, "%.6f,%.6f", latA, lonA);
        gpsA = gps_at(a, at);
        std::snprintf(at, sizeof at, "%.6f,%.6f", latB, lonB);
        gpsB = gps_at(b, at);
        // Each unit at its own new place: a unit may steer by the linked
        // unit's fix until its own comes (and both would then mark one
        // place, where the second mark is refused).
        const auto [xA, yA] = map_metres(latA, lonA);
        const auto [xB, yB] = map_metres(latB, lonB);
        ASSERT_TRUE(eventually(
            [&, xA = xA, yA = yA, xB = xB, yB = yB] {
                return near(a, "ILAT", yA, 6) && near(a, "ILON", xA, 6) && near(b, "ILAT", yB, 6) &&
                       near(b, "ILON", xB, 6);
            },
            kLinkMs))
            << a.setting("ILAT") << " " << a.setting("ILON") << " want " << yA << " " << xA << "; "
            << b.setting("ILAT") << " " << b.setting("ILON") << " want " << yB << " " << xB
            << "; CGPS " << a.setting("CGPS") << " " << b.setting("CGPS") << " round " << round
            << " roots " << a.root() << " " << b.root();
        // Both take MARK (a box over the view closed first), then both
        // presses go out together.
        for (Unit* u : {&a, &b})
            ASSERT_TRUE(eventually(
                [&] {
                    const std::string user = support::key_user(*u, "MARK");
                    if ((user == "M_MENU" || user == "M_ALARM") &&
                        support::key_user(*u, "EXIT") == user)
                        u->keys("EXIT");
                    return user == "M_NAV";
                },
                kLinkMs, 500))
                << u->dump("keys");
        a.keys("MARK");
        b.keys("MARK");
        for (Unit* u : {&a, &b})
            ASSERT_TRUE(eventually([&] { return u->logged_count("Created") >= round; }, kLinkMs))
                << u->log();
    }
    std::vector<std::string> na, nb;
    EXPECT_TRUE(eventually(
        [&] {
            na = waypoint_names(a);
            nb = waypoint_names(b);
            return na.size() == 2 * kRounds && na == nb &&
                   std::adjacent_find(na.begin(), na.end()) == na.end();
        },
        kLinkMs, 1000))
        << ::testing::PrintToString(na) << " on A, " << ::testing::PrintToString(nb) << " on B\n"
        << gw.log();
}

// The routes of a unit's flash files as tools/navseed reads them back:
// "rt NAME LOCKED P1,P2,..." lines in slot order.
std::string flash_routes(Unit& u) {
    return output_of(std::string("/usr/bin/python3 ") + KORVID_NAVSEED + " '" + u.path("") +
                     "' --list-routes");
}

// The line of a listing that starts with `start`, or "".
std::string line_of(const std::string& listing, const std::string& start) {
    std::istringstream in(listing);
    for (std::string l; std::getline(in, l);)
        if (l.rfind(start, 0) == 0) return l;
    return "";
}

// The waypoint manager worked by keys, as a person would.
class Manager {
  public:
    explicit Manager(Unit& u) : u_(u) {}

    // MENU, the Nav tab, "Waypoints, Routes, Tracks"; the manager shows
    // `opened` (an empty store's opens on its options).
    ::testing::AssertionResult open(const std::string& opened = "manager open browse list") {
        // The start view may be any the unit found first: the sonar's.
        ::testing::AssertionResult view = support::show_view(u_, "49");
        if (!view) return view;
        if (!support::keys_free(u_)) return ::testing::AssertionFailure() << "keys not free";
        if (!support::open_main_menu(u_)) return ::testing::AssertionFailure() << "no main menu";
        std::string menu;
        ::testing::AssertionResult tab = support::press_until(
            u_, "menu", "RIGHT", "M_MENU",
            [](const std::string& d) { return d.find("tab Nav\n") != std::string::npos; }, 12,
            menu);
        if (!tab) return tab;
        ::testing::AssertionResult list = support::press_until(
            u_, "menu", "DOWN", "M_MENU",
            [](const std::string& d) { return d.find("focus list\n") != std::string::npos; }, 3,
            menu);
        if (!list) return list;
        const std::string item = "Waypoints, Routes, Tracks";
        if (menu.find("> " + item + "\n") == std::string::npos &&
            !support::menu_step_to(u_, "DOWN", item))
            return ::testing::AssertionFailure() << "no item:\n" << u_.dump("menu");
        if (!support::press_when_taken(u_, "RIGHT", "M_MENU"))
            return ::testing::AssertionFailure() << "RIGHT is not the menu's";
        if (!eventually([&] { return u_.dump("wpm").rfind(opened, 0) == 0; }))
            return ::testing::AssertionFailure() << "not opened:\n" << u_.dump("wpm");
        return ::testing::AssertionSuccess();
    }

    // One key, then the dump shows `want`.
    ::testing::AssertionResult press(const std::string& key, const std::string& want) {
        return support::press_shows(u_, "wpm", key, "M_NAV", want);
    }

    // RIGHT on a form's Save until the list shows `want`: a press the
    // keypad lost is pressed again.
    ::testing::AssertionResult save(const std::string& want) {
        std::string shown;
        return support::press_until(
            u_, "wpm", "RIGHT", "M_NAV",
            [&](const std::string& d) {
                return d.find("popup") == std::string::npos && d.find(want) != std::string::npos;
            },
            3, shown);
    }

    // UP or DOWN until the dump shows `want`.
    ::testing::AssertionResult walk_to(const std::string& key, const std::string& want) {
        std::string shown;
        return support::press_until(
            u_, "wpm", key, "M_NAV",
            [&](const std::string& d) { return d.find(want) != std::string::npos; }, 20, shown);
    }

    // The row `row` ("waypoint NAME"), its menu, then `items` stepped down
    // to and opened in turn.
    ::testing::AssertionResult row_menu(const std::string& row,
                                        const std::vector<std::string>& items) {
        const std::string d = u_.dump("wpm");
        const std::string key =
            d.find("row > ") != std::string::npos && d.find("row > ") < d.find("row " + row + "\n")
                ? "DOWN"
                : "UP";
        ::testing::AssertionResult r = d.find("row > " + row + "\n") != std::string::npos
                                           ? ::testing::AssertionSuccess()
                                           : walk_to(key, "row > " + row + "\n");
        if (!r) return r << u_.dump("wpm");
        r = press("RIGHT", "item > ");
        for (size_t i = 0; r && i < items.size(); ++i) {
            r = u_.dump("wpm").find("item > " + items[i] + "\n") != std::string::npos
                    ? ::testing::AssertionSuccess()
                    : walk_to("DOWN", "item > " + items[i] + "\n");
            if (r && i + 1 < items.size()) r = press("RIGHT", "item > ");
        }
        return r ? r : r << u_.dump("wpm");
    }

    // "Delete", "Selected" on the waypoint's row, and "Yes" when asked.
    ::testing::AssertionResult delete_waypoint(const std::string& name) {
        ::testing::AssertionResult r = row_menu("waypoint " + name, {"Delete", "Selected"});
        if (!r) return r;
        if (!support::press_when_taken(u_, "RIGHT", "M_NAV"))
            return ::testing::AssertionFailure() << "RIGHT";
        if (eventually([&] { return u_.dump("wpm").find("confirm ") != std::string::npos; },
                       3000) &&
            !support::press_when_taken(u_, "RIGHT", "M_NAV"))
            return ::testing::AssertionFailure() << "RIGHT on the question";
        return ::testing::AssertionSuccess();
    }

    // In an open form: into the name, its first letter one on (UP), out.
    ::testing::AssertionResult next_first_letter(const std::string& name) {
        if (!support::press_when_taken(u_, "RIGHT", "M_NAV"))
            return ::testing::AssertionFailure() << "RIGHT";
        ::testing::AssertionResult r = press("UP", "field > Name: " + name + "\n");
        if (!r) return r << u_.dump("wpm");
        if (!support::press_when_taken(u_, "LEFT", "M_NAV"))
            return ::testing::AssertionFailure() << "LEFT";
        return walk_to("DOWN", "field > Save\n");
    }

  private:
    Unit& u_;
};

std::vector<std::string> names(const std::string& listing) {
    std::vector<std::string> out;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string wp, name;
        words >> wp >> name;
        out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// How many lines of a listing start with `start`.
size_t lines_of(const std::string& listing, const std::string& start) {
    std::istringstream in(listing);
    size_t n = 0;
    for (std::string l; std::getline(in, l);)
        n += l.rfind(start, 0) == 0;
    return n;
}

// A card put into one unit while both units take part: what the import
// added as shared (two waypoints and a route) goes to the link in one bulk
// add, each record once, and reaches the other unit once; the card's locked
// waypoint does not. The card's unit has the simulator's position, and with
// it the Nav tab. The question is asked in the open manager, or over the
// chart with the manager closed.
void card_import_reaches_the_other_once(bool intoB, bool managerOpen = true) {
    KORVID_NEED(have_pymodbus(), "python3-pymodbus");
    const std::vector<std::string> simulator = {"KORVID_SIMULATOR=1"};
    Unit a(nullptr, intoB ? std::vector<std::string>{} : simulator),
        b(nullptr, intoB ? simulator : std::vector<std::string>{});
    ASSERT_TRUE(a.started()) << a.log();
    ASSERT_TRUE(b.started()) << b.log();
    Gateway gw(a, b.path("/host/ttyS1"), "");
    ASSERT_TRUE(gw.ready()) << gw.log();
    ASSERT_TRUE(
        eventually([&] { return a.setting("CNLC") == "1" && b.setting("CNLC") == "1"; }, kLinkMs))
        << a.log() << b.log() << gw.log();
    Unit& in = intoB ? b : a;
    Unit& other = intoB ? a : b;
    const std::string head = intoB ? "head B " : "head A ";

    Manager m(in);
    if (managerOpen) {
        ASSERT_TRUE(m.open("manager open browse options")) << in.log();
    } else {
        ASSERT_TRUE(support::show_view(in, "28"));
        ASSERT_TRUE(support::keys_free(in, "28")) << in.dump("keys");
    }
    // The card (BUOY and SV001 shared, ICE locked, the route HOME RUN over
    // the first two), written apart and put in whole.
    const std::string cmd =
        std::string("/usr/bin/python3 ") + NAV_CARD_FIXTURES + " '" + in.path("/fixtures") + "'";
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
    std::filesystem::create_directories(in.path("/card-in"));
    std::filesystem::copy(in.path("/fixtures/old/KORVID"), in.path("/card-in/KORVID"),
                          std::filesystem::copy_options::recursive);
    std::filesystem::rename(in.path("/card-in"), in.path("/cards/0"));
    bool answered = false;
    ASSERT_TRUE(eventually(
        [&] {
            const bool asked =
                in.dump("wpm").find("confirm Upload Nav Data from SD card?") != std::string::npos;
            if (asked && !answered && support::key_user(in, "RIGHT") == "M_NAV") {
                in.keys("RIGHT");
                answered = true;
            }
            return answered && !asked;
        },
        kLinkMs))
        << in.dump("wpm") << in.log();
    ASSERT_TRUE(eventually([&] { return in.logged("Loaded 1 tracks, 3 waypoints"); }, kLinkMs))
        << in.log();

    EXPECT_TRUE(eventually(
        [&] {
            return gw.count(head + "waypoint new \"BUOY\"") >= 1 &&
                   gw.count(head + "waypoint new \"SV001\"") >= 1 &&
                   gw.count(head + "route new \"HOME RUN\"") >= 1;
        },
        kLinkMs))
        << gw.log() << in.log();
    EXPECT_EQ(gw.count(head + "waypoint new \"ICE\""), 0u) << gw.log();
    EXPECT_TRUE(eventually(
        [&] {
            const std::string w = flash_waypoints(other);
            return !line_of(w, "wp BUOY ").empty() && !line_of(w, "wp SV001 ").empty() &&
                   !line_of(flash_routes(other), "rt HOME RUN ").empty();
        },
        kLinkMs))
        << flash_waypoints(other) << flash_routes(other) << other.log();
    EXPECT_TRUE(line_of(flash_waypoints(other), "wp ICE ").empty()) << flash_waypoints(other);
    // A mark made afterwards goes to the link after whatever the import left
    // waiting to be sent: once it is there, nothing of the import is to come.
    ASSERT_TRUE(eventually(
        [&] {
            // The bulk add's results, then the link's status, are closed.
            if (in.dump("peerweave") == "view none\n") return true;
            if (support::key_user(in, "EXIT") == "M_GATEWAY_NAV") in.keys("EXIT");
            return false;
        },
        kLinkMs, 500))
        << in.dump("peerweave");
    if (managerOpen) {
        ASSERT_TRUE(support::press_shows(in, "wpm", "EXIT", "M_NAV", "manager closed"))
            << in.dump("keys");
    }
    ASSERT_TRUE(mark(in, "Created")) << in.log();
    ASSERT_TRUE(eventually([&] { return gw.count(head + "waypoint new \"") >= 3; }, kLinkMs))
        << gw.log();
    EXPECT_EQ(gw.count(head + "waypoint new \"BUOY\""), 1u) << gw.log();
    EXPECT_EQ(gw.count(head + "waypoint new \"SV001\""), 1u) << gw.log();
    EXPECT_EQ(gw.count(head + "route new \"HOME RUN\""), 1u) << gw.log();
    EXPECT_EQ(lines_of(flash_routes(other), "rt HOME RUN "), 1u) << flash_routes(other);
    EXPECT_EQ(lines_of(flash_routes(in), "rt HOME RUN "), 1u) << flash_routes(in);
}

TEST(UnitLinkUnits, ACardImportSendsWhatItAddedToTheLink) {
    card_import_reaches_the_other_once(false);
}

// The same with the card in the second unit.
TEST(UnitLinkUnits, ACardImportOnTheSecondUnitReachesTheFirstOnce) {
    card_import_reaches_the_other_once(true);
}

// The same with the manager closed: the question comes over the chart.
TEST(UnitLinkUnits, ACardImportOverTheChartReachesTheOtherOnce) {
    card_import_reaches_the_other_once(true, false);
}

// Names of the waypoints a head wrote as new, in order.
std::vector<std::string> sent_waypoints(const Gateway& gw, const char* head) {
    std::vector<std::string> out;
    std::istringstream in(gw.log());
    const std::string tag = std::string("head ") + head + " waypoint new \"";
    for (std::string line; std::getline(in, line);)
        if (const size_t at = line.find(tag); at != std::string::npos) {
            const size_t from = at + tag.size();
            out.push_back(line.substr(from, line.find('"', from) - from));
        }
    return out;
}

// A store seeded before the unit starts.
std::function<void(const std::string&)> seeded(const std::vector<std::string>& waypoints) {
    return [waypoints](const std::string& root) {
        std::string cmd = std::string("/usr/bin/python3 ") + KORVID_NAVSEED + " '" + root + "'";
        for (const std::string& w : waypoints)
            cmd += " --waypoint " + w;
        ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
    };
}

// A store seeded with `shared` waypoints SH0, SH1 ... and `locked` locked
// ones named `locked_name` and a number.
std::function<void(const std::string&)> shared_and_locked(int shared, int locked,
                                                          const std::string& locked_name) {
    std::vector<std::string> waypoints;
    for (int i = 0; i < shared; ++i)
        waypoints.push_back("SH" + std::to_string(i) + "," + std::to_string(1000 * i) + ",7000");
    for (int i = 0; i < locked; ++i)
        waypoints.push_back(locked_name + std::to_string(i) + "," + std::to_string(10 * i) +
                            ",9000,locked");
    return seeded(waypoints);
}

// The unit-link layer has the keys (an alarm box over the view closed).
bool layer_has_keys(Unit& u) {
    return eventually(
        [&] {
            const std::string exitUser = support::key_user(u, "EXIT");
            if (exitUser == "M_ALARM") u.keys("EXIT");
            return exitUser == "M_GATEWAY_NAV" && support::key_user(u, "CURSOR") == "M_GATEWAY_NAV";
        },
        kLinkMs, 500);
}

// The sync commands a head wrote to register 377, in order.
std::vector<int> sync_commands(const Gateway& gw, const char* head) {
    std::vector<int> out;
    std::istringstream in(gw.log());
    const std::string tag = std::string("head ") + head + " sync-command ";
    for (std::string line; std::getline(in, line);)
        if (const size_t at = line.find(tag); at != std::string::npos)
            out.push_back(std::atoi(line.c_str() + at + tag.size()));
    return out;
}

// The unit-link layer's dump once it shows the results of a
// synchronisation (or as it stands when they do not come).
std::string results_shown(Unit& u) {
    std::string shown;
    eventually([&] {
        shown = u.dump("peerweave");
        return shown.rfind("view results\n", 0) == 0;
    });
    return shown;
}

// A link at sequence 7 that holds LINK1 and LINK2: a unit that has not
// met it offers the sync menu.
constexpr const char* kLinkAtSeven =
    "--sequence 7 --waypoint LINK1,10000,20000 --waypoint LINK2,30000,40000";

// Waits until the gateway is up and the unit, which does not take part,
// shows the set-up menu with the keys.
void set_up_menu_offered(Unit& a, const Gateway& gw) {
    ASSERT_TRUE(gw.ready()) << gw.log();
    ASSERT_TRUE(eventually(
        [&] { return a.logged("PEERWEAVE: not taking part; the set-up menu decides"); }, kLinkMs))
        << a.log();
    ASSERT_TRUE(layer_has_keys(a)) << a.log();
}

// Waits until the gateway is up, both units offer the sync menu and each
// has the other on line: a unit can offer its menu before the other one
// has come, and its screens then show the other unit apart, unnamed.
void both_offered(Unit& a, Unit& b, const Gateway& gw) {
    ASSERT_TRUE(gw.ready()) << gw.log();
    for (Unit* u : {&a, &b})
        ASSERT_TRUE(
            eventually([&] { return u->logged("PEERWEAVE: synchronisation offered"); }, kLinkMs))
            << u->log() << gw.log();
    ASSERT_TRUE(eventually([&] { return linked(a) && linked(b); }, kLinkMs))
        << a.log() << b.log() << gw.log();
}

// Both units changed while apart from a link (A holds SYNA1 to SYNA5, B
// SYNB1): once offered, each shows the sync menu with the keys.
struct ChangedApart {
    Unit a{seeded({"SYNA1,1000,1000", "SYNA2,2000,1000", "SYNA3,3000,1000", "SYNA4,4000,1000",
                   "SYNA5,5000,1000"})};
    Unit b{seeded({"SYNB1,1500,1500"})};
    std::unique_ptr<Gateway> gw;

    void offer(const std::string& link) {
        ASSERT_TRUE(a.started()) << a.log();
        ASSERT_TRUE(b.started()) << b.log();
        gw = std::make_unique<Gateway>(a, b.path("/host/ttyS1"), link);
        ASSERT_NO_FATAL_FAILURE(both_offered(a, b, *gw));
        ASSERT_TRUE(layer_has_keys(a)) << a.log();
        ASSERT_TRUE(layer_has_keys(b)) << b.log();
    }
};

// Changes made in A's waypoint manager reach B through the link, as gwsim
// decodes them: a waypoint renamed, then deleted; a waypoint that B's saved
// route uses, deleted on A, stays on B locked; a route of seven points
// renamed goes as four messages (six points, then one) and B keeps it
// under its new name with its points; a point taken out of it goes as the
// old and the new list, and B's route follows; travelled in reverse on A,
// B travels it in reverse too.
TEST(UnitLinkUnits, ManagerChangesOnOneUnitReachTheOther) {
    KORVID_NEED(have_pymodbus(), "python3-pymodbus");
    // navseed writes a store in one run: each run numbers the slots anew.
    auto store = [](const std::vector<std::string>& waypoints, const std::string& route) {
        return [=](const std::string& root) {
            std::string cmd = std::string("/usr/bin/python3 ") + KORVID_NAVSEED + " '" + root + "'";
            for (const std::string& w : waypoints)
                cmd += " --waypoint " + w;
            cmd += " --route " + route;
            ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
        };
    };
    const std::vector<std::string> both = {"EDITME,2000,3000", "LOCKME,4000,3000"};
    std::vector<std::string> seedA = both;
    std::string route = "R7:";
    for (int i = 1; i <= 7; ++i) {
        seedA.push_back("P" + std::to_string(i) + "," + std::to_string(1000 * i) + ",6000");
        route += (i > 1 ? ",P" : "P") + std::to_string(i);
    }
    Unit a(store(seedA, route), {"KORVID_SIMULATOR=1"});
    // B's own route through LOCKME.
    Unit b(store(both, "RB:LOCKME"));
    ASSERT_TRUE(a.started()) << a.log();
    ASSERT_TRUE(b.started()) << b.log();
    Gateway gw(a, b.path("/host/ttyS1"), "");
    ASSERT_TRUE(gw.ready()) << gw.log();
    ASSERT_TRUE(
        eventually([&] { return a.setting("CNLC") == "1" && b.setting("CNLC") == "1"; }, kLinkMs))
        << a.log() << b.log() << gw.log();

    Manager m(a);
    ASSERT_TRUE(m.open()) << a.log();

    // EDITME renamed FDITME: B's copy is renamed in place.
    ASSERT_TRUE(m.row_menu("waypoint EDITME", {"Edit"}));
    ASSERT_TRUE(m.press("RIGHT", "popup form Edit Waypoint\n"));
    ASSERT_TRUE(m.next_first_letter("FDITME"));
    ASSERT_TRUE(m.save("waypoint FDITME\n"));
    ASSERT_TRUE(
        eventually([&] { return gw.count("head A waypoint edited-to \"FDITME\"") == 1; }, kLinkMs))
        << gw.log();
    EXPECT_EQ(gw.count("head A waypoint edited \"EDITME\" x 2000 y 3000"), 1u) << gw.log();
    EXPECT_TRUE(eventually(
        [&] {
            const std::vector<std::string> n = names(flash_waypoints(b));
            return std::find(n.begin(), n.end(), "FDITME") != n.end() &&
                   std::find(n.begin(), n.end(), "EDITME") == n.end();
        },
        kLinkMs))
        << flash_waypoints(b);

    // Deleted on A, deleted on B.
    ASSERT_TRUE(m.delete_waypoint("FDITME"));
    ASSERT_TRUE(
        eventually([&] { return gw.count("head A waypoint deleted \"FDITME\"") == 1; }, kLinkMs))
        << gw.log() << a.dump("wpm");
    EXPECT_TRUE(
        eventually([&] { return line_of(flash_waypoints(b), "wp FDITME ").empty(); }, kLinkMs))
        << flash_waypoints(b);

    // LOCKME, which B's route RB uses: deleted on A, locked on B.
    ASSERT_TRUE(m.delete_waypoint("LOCKME"));
    ASSERT_TRUE(
        eventually([&] { return gw.count("head A waypoint deleted \"LOCKME\"") == 1; }, kLinkMs))
        << gw.log();
    EXPECT_TRUE(eventually(
        [&] { return line_of(flash_waypoints(b), "wp LOCKME ") == "wp LOCKME 4000 3000 1 1"; },
        kLinkMs))
        << flash_waypoints(b);
    EXPECT_EQ(line_of(flash_routes(b), "rt RB "), "rt RB 0 LOCKME");

    // R7 renamed S7: one header of both routes, six points, one, the
    // trailer; B stores S7 with the seven points it lacked.
    ASSERT_TRUE(m.row_menu("route R7", {"Edit"}));
    ASSERT_TRUE(m.press("RIGHT", "popup form Edit Route\n"));
    ASSERT_TRUE(m.next_first_letter("S7"));
    ASSERT_TRUE(m.save("route S7\n"));
    ASSERT_TRUE(eventually([&] { return gw.count("head A route edited ") == 1; }, kLinkMs))
        << gw.log();
    EXPECT_EQ(gw.count("head A route edited \"R7\"->\"S7\" M 3 records 6,1"), 1u) << gw.log();
    EXPECT_TRUE(eventually(
        [&] { return line_of(flash_routes(b), "rt S7 ") == "rt S7 0 P1,P2,P3,P4,P5,P6,P7"; },
        kLinkMs))
        << flash_routes(b) << b.log();

    // P1 taken out of S7: the old route's seven points, then from message
    // 3 on (index offset 12) the new route's six; B's S7 follows.
    ASSERT_TRUE(m.row_menu("route S7", {"Open"}));
    ASSERT_TRUE(m.press("RIGHT", "path Home/S7\n"));
    ASSERT_TRUE(m.delete_waypoint("P1"));
    ASSERT_TRUE(eventually([&] { return gw.count("head A route modified ") == 1; }, kLinkMs))
        << gw.log() << a.dump("wpm");
    EXPECT_EQ(gw.count("head A route modified \"S7\"->\"S7\" M 4 records 6,1,6 offset 12"), 1u)
        << gw.log();
    EXPECT_TRUE(eventually(
        [&] { return line_of(flash_routes(b), "rt S7 ") == "rt S7 0 P2,P3,P4,P5,P6,P7"; }, kLinkMs))
        << flash_routes(b) << b.log();
    EXPECT_EQ(gw.count("head A waypoint deleted \"P1\""), 0u) << "P1 stays a waypoint";
    ASSERT_TRUE(m.press("LEFT", "row > route S7\n"));

    // S7 travelled in reverse on A: B travels it in reverse.
    ASSERT_TRUE(m.row_menu("route S7", {"Travel", "Reverse"}));
    ASSERT_TRUE(support::press_when_taken(a, "RIGHT", "M_NAV"));
    ASSERT_TRUE(eventually([&] { return gw.count("head A route travelled ") == 1; }, kLinkMs))
        << gw.log() << a.dump("wpm");
    EXPECT_EQ(gw.count("head A route travelled \"S7\" M 2 records 6 reverse"), 1u) << gw.log();
    EXPECT_TRUE(
        eventually([&] { return b.logged("Navigation begun along route S7 in reverse"); }, kLinkMs))
        << b.log();
}

// Both units changed while apart from a link at sequence 7: each offers the
// sync menu. B keeps the network's data, then A merges; B then applies what
// A's merge put on the link and closes the cycle.
TEST(UnitLinkUnits, KeepTheNetworksDataThenMerge) {
    KORVID_NEED(have_pymodbus(), "python3-pymodbus");
    ChangedApart t;
    ASSERT_NO_FATAL_FAILURE(t.offer(kLinkAtSeven));
    Unit &a = t.a, &b = t.b;
    Gateway& gw = *t.gw;
    expect_screen(a, "unitlink_sync_menu");

    // B: "Keep Data on the Network", then "Yes".
    expect_screen_after(b, "DOWN DOWN RIGHT", "unitlink_sync_overwrite_unit");
    b.keys("RIGHT");
    ASSERT_TRUE(
        eventually([&] { return b.logged("PEERWEAVE: synchronisation 2 finished"); }, kLinkMs))
        << b.log();
    EXPECT_EQ(names(flash_waypoints(b)), std::vector<std::string>({"LINK1", "LINK2"}));
    EXPECT_TRUE(eventually([&] { return b.setting("CNLC") == "1"; })) << b.log();
    // What it added and removed, over the link's status.
    expect_screen(b, "unitlink_sync_results");

    // A: "Merge Both Sets of Data".
    a.keys("RIGHT");
    ASSERT_TRUE(
        eventually([&] { return a.logged("PEERWEAVE: synchronisation 3 finished"); }, kLinkMs))
        << a.log();
    EXPECT_EQ(
        names(flash_waypoints(a)),
        std::vector<std::string>({"LINK1", "LINK2", "SYNA1", "SYNA2", "SYNA3", "SYNA4", "SYNA5"}));
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(gw.count("head A waypoint new \"SYNA" + std::to_string(i) + "\""), 1u);
    EXPECT_TRUE(eventually([&] { return a.setting("SGNC") == "0"; })) << a.log();
    EXPECT_EQ(a.setting("SGSQ"), "12") << "7 and the five waypoints A added";
    const std::vector<int> fromA = sync_commands(gw, "A");
    ASSERT_FALSE(fromA.empty());
    EXPECT_EQ(fromA.front(), 1);
    EXPECT_NE(std::find(fromA.begin(), fromA.end(), 2), fromA.end());
    EXPECT_EQ(fromA.back(), 4);

    // B runs the tracked synchronisation and closes the cycle with 3.
    ASSERT_TRUE(
        eventually([&] { return b.logged("PEERWEAVE: synchronisation 4 finished"); }, kLinkMs))
        << b.log() << gw.log();
    EXPECT_TRUE(eventually([&] { return sync_commands(gw, "B").back() == 3; })) << gw.log();
    EXPECT_EQ(
        names(flash_waypoints(b)),
        std::vector<std::string>({"LINK1", "LINK2", "SYNA1", "SYNA2", "SYNA3", "SYNA4", "SYNA5"}));
    // The results are closed, then the screen given back.
    for (Unit* u : {&a, &b})
        u->keys("EXIT EXIT");
}

// The same choices made at once: B keeps the network's data while A merges.
// The gateway answers B's reading of the link "busy" until A's merge has
// put a waypoint there, so that the two synchronisations overlap on any
// machine. Each unit still ends with every waypoint of the other, and
// neither synchronisation fails.
TEST(UnitLinkUnits, KeepTheNetworksDataWhileTheOtherMerges) {
    KORVID_NEED(have_pymodbus(), "python3-pymodbus");
    ChangedApart t;
    ASSERT_NO_FATAL_FAILURE(t.offer(std::string(kLinkAtSeven) + " --hold-snapshot B"));
    Unit &a = t.a, &b = t.b;
    Gateway& gw = *t.gw;
    // B up to the "Yes" of "Keep Data on the Network"; then both choose.
    std::vector<U16> px;
    ASSERT_NO_FATAL_FAILURE(screen_after(b, "DOWN DOWN RIGHT", px));
    b.keys("RIGHT");
    a.keys("RIGHT");

    const std::vector<std::string> all = {"LINK1", "LINK2", "SYNA1", "SYNA2",
                                          "SYNA3", "SYNA4", "SYNA5"};
    for (Unit* u : {&a, &b})
        EXPECT_TRUE(eventually([&] { return names(flash_waypoints(*u)) == all; }, 3 * kLinkMs))
            << flash_waypoints(*u) << u->log() << gw.log();
    EXPECT_GT(gw.count("head B held reg"), 0u) << "B's reading waited";
    EXPECT_TRUE(a.logged("PEERWEAVE: synchronisation 3 finished")) << a.log();
    EXPECT_TRUE(b.logged("PEERWEAVE: synchronisation 2 finished")) << b.log();
    for (Unit* u : {&a, &b}) {
        for (int mode = 1; mode <= 8; ++mode)
            EXPECT_FALSE(
                u->logged("PEERWEAVE: synchronisation " + std::to_string(mode) + " failed"))
                << u->log();
        EXPECT_TRUE(eventually([&] { return u->setting("CNLC") == "1"; })) << u->log();
    }
}

// B's user is at "Keep Data on the Network"'s question when A merges: the
// question stays, and A's request that B apply what the merge wrote waits,
// as do A's single changes; B's "Yes" then takes the whole link, and its
// results say what that did to B's store (A's five and the link's two
// added, B's own removed).
TEST(UnitLinkUnits, TheLinkedUnitsSynchronisationWaitsForThisUnitsChoice) {
    KORVID_NEED(have_pymodbus(), "python3-pymodbus");
    ChangedApart t;
    ASSERT_NO_FATAL_FAILURE(t.offer(kLinkAtSeven));
    Unit &a = t.a, &b = t.b;
    Gateway& gw = *t.gw;
    const std::string asked = "confirm Overwrite data on this unit and put network data on it?\n";
    b.keys("DOWN DOWN RIGHT");
    ASSERT_TRUE(eventually([&] { return b.dump("peerweave").find(asked) != std::string::npos; }))
        << b.dump("peerweave");

    a.keys("RIGHT");
    ASSERT_TRUE(
        eventually([&] { return a.logged("PEERWEAVE: synchronisation 3 finished"); }, kLinkMs))
        << a.log();
    ASSERT_TRUE(eventually(
        [&] {
            return b.logged("PEERWEAVE: the linked unit's synchronisation waits") ||
                   b.logged("PEERWEAVE: synchronisation 4 started");
        },
        kLinkMs))
        << b.log() << gw.log();
    EXPECT_EQ(b.dump("peerweave").find("view overwrite-unit\n"), 0u) << b.dump("peerweave");
    EXPECT_NE(b.dump("peerweave").find(asked), std::string::npos) << b.dump("peerweave");
    EXPECT_EQ(names(flash_waypoints(b)), std::vector<std::string>({"SYNB1"}));

    b.keys("RIGHT");
    ASSERT_TRUE(
        eventually([&] { return b.logged("PEERWEAVE: synchronisation 2 finished"); }, kLinkMs))
        << b.log() << gw.log();
    const std::vector<std::string> all = {"LINK1", "LINK2", "SYNA1", "SYNA2",
                                          "SYNA3", "SYNA4", "SYNA5"};
    EXPECT_EQ(names(flash_waypoints(b)), all);
    EXPECT_EQ(results_shown(b), "view results\n"
                                "result    7 Waypoints added to Unit\n"
                                "result    1 Waypoints removed from Unit\n"
                                "result No Change in Peerweave Data\n")
        << b.log() << gw.log();
    EXPECT_FALSE(b.logged("PEERWEAVE: synchronisation 4 started")) << b.log();
    for (Unit* u : {&a, &b})
        EXPECT_TRUE(eventually([&] { return u->setting("CNLC") == "1"; })) << u->log();
}

// A unit meets a link at sequence 7 that holds LINK1 and LINK2: "Keep Data
// on this Unit", "Yes" puts its five waypoints on the link and deletes what
// the link held before (by slot), keeps its own store as it was, and takes
// part.
TEST(UnitLinkUnits, KeepDataOnThisUnit) {
    KORVID_NEED(have_pymodbus(), "python3-pymodbus");
    Unit a(seeded({"SYNA1,1000,1000", "SYNA2,2000,1000", "SYNA3,3000,1000", "SYNA4,4000,1000",
                   "SYNA5,5000,1000"}));
    ASSERT_TRUE(a.started()) << a.log();
    const std::string before = flash_waypoints(a);
    Gateway gw(a, "-", kLinkAtSeven);
    ASSERT_TRUE(gw.ready()) << gw.log();
    ASSERT_TRUE(eventually([&] { return a.logged("PEERWEAVE: synchronisation offered"); }, kLinkMs))
        << a.log();
    ASSERT_TRUE(layer_has_keys(a)) << a.log();
    a.keys("DOWN RIGHT RIGHT");
    ASSERT_TRUE(
        eventually([&] { return a.logged("PEERWEAVE: synchronisation 1 finished"); }, kLinkMs))
        << a.log() << gw.log();
    std::vector<std::string> sent = sent_waypoints(gw, "A");
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, std::vector<std::string>({"SYNA1", "SYNA2", "SYNA3", "SYNA4", "SYNA5"}));
    // The link's slots 0 and 1 (LINK1, LINK2), each deleted by writing its
    // number to its register, after A's waypoints went.
    for (int slot : {0, 1})
        EXPECT_EQ(gw.count("head A storage-write reg " + std::to_string(0x3000 + slot) + " value " +
                           std::to_string(slot)),
                  1u)
            << gw.log();
    EXPECT_EQ(names(flash_waypoints(a)), names(before));
    EXPECT_TRUE(eventually([&] { return a.setting("CNLC") == "1"; })) << a.log();
    a.keys("EXIT EXIT");
}

// The unit-link menu: "Peerweave Status" shows the link's storage and the
// units; "Erase Peerweave" asks twice, then empties the link.
TEST(UnitLinkUnits, StatusScreenThenErasePeerweave) {
    KORVID_NEED(have_pymodbus(), "python3-pymodbus");
    Unit a;
    ASSERT_TRUE(a.started()) << a.log();
    Gateway gw(a, "-", "");
    ASSERT_TRUE(gw.ready()) << gw.log();
    ASSERT_TRUE(eventually([&] { return a.setting("CNLC") == "1"; }, kLinkMs)) << a.log();
    auto peerweave_menu = [&](const char* row) {
        ASSERT_TRUE(support::keys_free(a));
        ASSERT_TRUE(support::open_main_menu(a));
        std::string shown;
        ASSERT_TRUE(support::press_until(
            a, "menu", "LEFT", "M_MENU",
            [](const std::string& t) { return t.find("tab Accessories") != std::string::npos; }, 12,
            shown));
        ASSERT_TRUE(support::menu_keys(a, "DOWN"));
        ASSERT_TRUE(support::menu_step_to(a, "DOWN", "Peerweave")) << a.dump("menu");
        ASSERT_TRUE(support::menu_keys(a, "RIGHT"));
        ASSERT_TRUE(support::menu_step_to(a, "DOWN", row)) << a.dump("menu");
        ASSERT_TRUE(support::menu_keys(a, "RIGHT"));
        ASSERT_TRUE(layer_has_keys(a)) << a.log();
    };
    ASSERT_NO_FATAL_FAILURE(peerweave_menu("Peerweave Status"));
    // The panel, inside its rounded corners: the sonar view goes on
    // behind it.
    expect_area(a, "unitlink_status", 293, 73, 374, 334);
    ASSERT_TRUE(support::press_when_taken(a, "EXIT", "M_GATEWAY_NAV"));
    ASSERT_TRUE(eventually([&] { return support::key_user(a, "EXIT") != "M_GATEWAY_NAV"; }));

    ASSERT_NO_FATAL_FAILURE(peerweave_menu("Erase Peerweave"));
    // Both questions answered "Yes".
    a.keys("RIGHT RIGHT");
    EXPECT_TRUE(eventually(
        [&] {
            return gw.count("head A request unit 3 fc 16 reg 47 count 1 values 32768") +
                       gw.count("head A request unit 3 fc 6 reg 47 count 1 values 32768") ==
                   1;
        },
        kLinkMs))
        << gw.log();
}

// A unit that does not take part yet meets a link with room for only 10
// more waypoints: its 20 shared waypoints cannot all be sent, while the
// link's 2940 fit in its 2960 free slots, so the set-up menu offers to
// take part or to receive once, not to send once.
TEST(UnitLinkUnits, TheSetUpMenuLeavesOutWhatDoesNotFit) {
    KORVID_NEED(have_pymodbus(), "python3-pymodbus");
    std::string seed = std::string("/usr/bin/python3 ") + KORVID_NAVSEED;
    for (const char* kind : {"SH", "LK"})
        for (int i = 0; i < 20; ++i)
            seed += std::string(" --waypoint ") + kind + std::to_string(i) + "," +
                    std::to_string(1000 * i) + (kind[0] == 'L' ? ",9000,locked" : ",7000");
    for (int i = 0; i < 5; ++i)
        seed += " --route R" + std::to_string(i) + ":SH" + std::to_string(i) + ",SH" +
                std::to_string(i + 1);
    Unit a([&](const std::string& root) {
        const std::string cmd = seed + " '" + root + "'";
        ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
    });
    ASSERT_TRUE(a.started()) << a.log();
    std::string link = "--mode-a 5";
    for (int i = 0; i < 2940; ++i)
        link += " --waypoint L" + std::to_string(i) + "," + std::to_string(10 * i) + ",3000";
    Gateway gw(a, "-", link);
    ASSERT_NO_FATAL_FAILURE(set_up_menu_offered(a, gw));
    expect_screen(a, "unitlink_setup_receive_once");
    // "Ignore Peerweave Network" closes it.
    a.keys("UP RIGHT");
    EXPECT_TRUE(eventually([&] { return a.setting("CNLC") == "4"; })) << a.log();
}

// A unit whose waypoint table is full meets an empty link: it cannot
// receive, but can send its shared waypoints, so the set-up menu offers to
// take part or to send once, not to receive once. 5 shared and 2761 locked
// waypoints with the root group's header and 232 bodies that link them
// fill the table: the one slot left is the gap between the shared and the
// locked side, which takes no waypoint.
TEST(UnitLinkUnits, TheSetUpMenuOfAFullStoreOffersToSendOnce) {
    KORVID_NEED(have_pymodbus(), "python3-pymodbus");
    constexpr int kShared = 5, kLocked = 2761;
    Unit a(shared_and_locked(kShared, kLocked, "L"));
    ASSERT_TRUE(a.started()) << a.log();
    Gateway gw(a, "-", "--mode-a 5");
    ASSERT_NO_FATAL_FAILURE(set_up_menu_offered(a, gw));
    expect_screen(a, "unitlink_setup_send_once");
    EXPECT_EQ(names(flash_waypoints(a)).size(), size_t{kShared + kLocked});
    // "Ignore Peerweave Network" closes it.
    a.keys("UP RIGHT");
    EXPECT_TRUE(eventually([&] { return a.setting("CNLC") == "4"; })) << a.log();
}

// A unit with shared and locked waypoints meets an empty link and is
// asked how to take part: "Send shared data once" puts its shared
// waypoints on the link, not its locked ones, keeps its store as it was
// and leaves it apart.
TEST(UnitLinkUnits, SendSharedDataOnce) {
    KORVID_NEED(have_pymodbus(), "python3-pymodbus");
    constexpr int kShared = 5, kLocked = 20;
    Unit a(shared_and_locked(kShared, kLocked, "LK"));
    ASSERT_TRUE(a.started()) << a.log();
    const std::string before = flash_waypoints(a);
    Gateway gw(a, "-", "--mode-a 5");
    ASSERT_NO_FATAL_FAILURE(set_up_menu_offered(a, gw));
    a.keys("DOWN RIGHT");
    ASSERT_TRUE(
        eventually([&] { return a.logged("PEERWEAVE: synchronisation 1 finished"); }, kLinkMs))
        << a.log();
    std::vector<std::string> sent = sent_waypoints(gw, "A");
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, std::vector<std::string>({"SH0", "SH1", "SH2", "SH3", "SH4"}));
    EXPECT_EQ(names(flash_waypoints(a)), names(before));
    EXPECT_TRUE(eventually([&] { return a.setting("CNLC") == "4"; })) << a.log();
    a.keys("EXIT EXIT");
}

// A unit with five shared and twenty locked waypoints meets a link that
// holds LINK1 and LINK2 and is asked how to take part: "Receive shared data
// once" takes the link's waypoints into its store beside its own, writes
// nothing to the link, ends with no command to 377 and leaves the unit
// apart. The seeded store is rebuilt into groups at the first start with
// its locked waypoints just above the shared ones, which the store must
// move out of the way to take any.
TEST(UnitLinkUnits, ReceiveSharedDataOnce) {
    KORVID_NEED(have_pymodbus(), "python3-pymodbus");
    Unit a(shared_and_locked(5, 20, "LK"));
    ASSERT_TRUE(a.started()) << a.log();
    const std::string before = flash_waypoints(a);
    Gateway gw(a, "-", "--mode-a 5 --waypoint LINK1,10000,20000 --waypoint LINK2,30000,40000");
    ASSERT_NO_FATAL_FAILURE(set_up_menu_offered(a, gw));
    a.keys("DOWN DOWN RIGHT");
    ASSERT_TRUE(
        eventually([&] { return a.logged("PEERWEAVE: synchronisation 2 finished"); }, kLinkMs))
        << a.log() << gw.log();
    std::vector<std::string> want = names(before);
    want.insert(want.end(), {"LINK1", "LINK2"});
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names(flash_waypoints(a)), want) << a.log() << gw.log();
    EXPECT_EQ(sent_waypoints(gw, "A"), std::vector<std::string>());
    EXPECT_EQ(gw.count("head A waypoint deleted"), 0u) << gw.log();
    for (int command : sync_commands(gw, "A"))
        EXPECT_TRUE(command == 1 || command == 2) << "A wrote " << command << " to 377";
    EXPECT_TRUE(eventually([&] { return a.setting("CNLC") == "4"; })) << a.log();
    a.keys("EXIT EXIT");
}

// EXIT while a synchronisation runs asks first; "No" goes back to it and
// the synchronisation finishes. The counts behind the question move on
// with the synchronisation: the question's box is compared.
TEST(UnitLinkUnits, ExitDuringASynchronisationAsksFirst) {
    KORVID_NEED(have_pymodbus(), "python3-pymodbus");
    std::vector<std::string> many;
    // Enough that the synchronisation outlasts the question on a fast
    // machine.
    for (int i = 0; i < 800; ++i)
        many.push_back("MANY" + std::to_string(i) + "," + std::to_string(1000 * i) + ",5000");
    Unit a(seeded(many));
    ASSERT_TRUE(a.started()) << a.log();
    Gateway gw(a, "-", "--sequence 7");
    ASSERT_TRUE(gw.ready()) << gw.log();
    ASSERT_TRUE(eventually([&] { return a.logged("PEERWEAVE: synchronisation offered"); }, kLinkMs))
        << a.log();
    ASSERT_TRUE(layer_has_keys(a)) << a.log();
    // "Keep Data on this Unit", "Yes": the waypoints go one after another.
    a.keys("DOWN RIGHT RIGHT");
    ASSERT_TRUE(eventually([&] { return gw.count("head A waypoint new \"MANY1\"") > 0; }, kLinkMs))
        << gw.log();
    ASSERT_TRUE(layer_has_keys(a)) << a.log();
    expect_area(a, "unitlink_sync_cancel", 245, 195, 468, 90, "EXIT");
    a.keys("LEFT");
    ASSERT_TRUE(
        eventually([&] { return a.logged("PEERWEAVE: synchronisation 1 finished"); }, 4 * kLinkMs))
        << a.log() << gw.log();
    EXPECT_FALSE(a.logged("PEERWEAVE: synchronisation 1 failed"));
    EXPECT_EQ(gw.count("head A waypoint new \"MANY799\""), 1u);
    EXPECT_TRUE(eventually([&] { return a.setting("CNLC") == "1"; })) << a.log();
    a.keys("EXIT EXIT");
}

// `n` waypoints MANY0, MANY1 ... to seed, and their names sorted.
void many_waypoints(int n, std::vector<std::string>& seeds, std::vector<std::string>& sorted) {
    for (int i = 0; i < n; ++i) {
        seeds.push_back("MANY" + std::to_string(i) + "," + std::to_string(1000 * i) + ",5000");
        sorted.push_back("MANY" + std::to_string(i));
    }
    std::sort(sorted.begin(), sorted.end());
}

// The gateway pulled out while this unit sends its data: the
// synchronisation fails, the unit stops taking part and keeps every
// waypoint once; put back, the gateway offers the choice again.
TEST(UnitLinkUnits, ALinkLostDuringASynchronisationLeavesTheStoreWhole) {
    KORVID_NEED(have_pymodbus(), "python3-pymodbus");
    std::vector<std::string> many, want;
    many_waypoints(40, many, want);
    Unit a(seeded(many));
    ASSERT_TRUE(a.started()) << a.log();
    Gateway gw(a, "-", "--sequence 7");
    ASSERT_TRUE(gw.ready()) << gw.log();
    ASSERT_TRUE(eventually([&] { return a.logged("PEERWEAVE: synchronisation offered"); }, kLinkMs))
        << a.log();
    ASSERT_TRUE(layer_has_keys(a)) << a.log();
    // "Keep Data on this Unit", "Yes"; pulled out after a few waypoints.
    a.keys("DOWN RIGHT RIGHT");
    ASSERT_TRUE(eventually([&] { return gw.count("head A waypoint new \"MANY5\"") > 0; }, kLinkMs))
        << gw.log();
    gw.command("silent on");
    ASSERT_TRUE(
        eventually([&] { return a.logged("PEERWEAVE: synchronisation 1 failed"); }, 4 * kLinkMs))
        << a.log();
    ASSERT_TRUE(eventually([&] { return a.logged("GATEWAY: gateway lost"); }, kLinkMs)) << a.log();
    EXPECT_NE(a.setting("CNLC"), "1");
    EXPECT_EQ(names(flash_waypoints(a)), want);

    gw.command("silent off");
    auto offered = [&] {
        const std::string log = a.log();
        size_t n = 0;
        for (size_t at = log.find("synchronisation offered"); at != std::string::npos;
             at = log.find("synchronisation offered", at + 1))
            ++n;
        return n;
    };
    ASSERT_TRUE(eventually([&] { return offered() == 2; }, 4 * kLinkMs)) << a.log();
    EXPECT_EQ(names(flash_waypoints(a)), want);
    // The failure's note, then the menu, closed: "Ignore Peerweave Network".
    ASSERT_TRUE(layer_has_keys(a)) << a.log();
    a.keys("EXIT");
    EXPECT_TRUE(eventually([&] { return support::key_user(a, "EXIT") != "M_GATEWAY_NAV"; }));
}

// B takes part; A's "Keep Data on this Unit" runs and A is pulled out of
// its head part-way. A's synchronisation fails and A keeps its store
// whole; B, whose linked unit went while it synchronised, runs a tracked
// synchronisation of its own and ends with what the link holds: its own
// two and the waypoints A sent before it went (A's run deletes the link's
// earlier items only once all of its own are sent).
TEST(UnitLinkUnits, TheLinkedUnitLostDuringItsSynchronisationLeavesATrackedOneHere) {
    KORVID_NEED(have_pymodbus(), "python3-pymodbus");
    std::vector<std::string> many, want;
    many_waypoints(40, many, want);
    Unit a(seeded(many));
    Unit b(seeded({"SYNB1,1500,1500"}));
    ASSERT_TRUE(a.started()) << a.log();
    ASSERT_TRUE(b.started()) << b.log();
    Gateway gw(a, b.path("/host/ttyS1"), kLinkAtSeven);
    ASSERT_NO_FATAL_FAILURE(both_offered(a, b, gw));
    ASSERT_TRUE(layer_has_keys(b)) << b.log();
    // B: "Keep Data on the Network", "Yes"; its results closed.
    b.keys("DOWN DOWN RIGHT RIGHT");
    ASSERT_TRUE(
        eventually([&] { return b.logged("PEERWEAVE: synchronisation 2 finished"); }, kLinkMs))
        << b.log();
    ASSERT_TRUE(eventually([&] { return b.setting("CNLC") == "1"; })) << b.log();
    ASSERT_EQ(names(flash_waypoints(b)), std::vector<std::string>({"LINK1", "LINK2"}));
    b.keys("EXIT EXIT");

    // A: "Keep Data on this Unit", "Yes"; pulled out after a few waypoints.
    ASSERT_TRUE(layer_has_keys(a)) << a.log();
    a.keys("DOWN RIGHT RIGHT");
    ASSERT_TRUE(eventually([&] { return gw.count("head A waypoint new \"MANY5\"") > 0; }, kLinkMs))
        << gw.log();
    gw.command("unplug A");
    ASSERT_TRUE(eventually([&] { return gw.count("head A unplugged") == 1; })) << gw.log();
    ASSERT_TRUE(
        eventually([&] { return a.logged("PEERWEAVE: synchronisation 1 failed"); }, 4 * kLinkMs))
        << a.log();
    EXPECT_NE(a.setting("CNLC"), "1");
    EXPECT_EQ(names(flash_waypoints(a)), want);

    ASSERT_TRUE(eventually([&] { return b.setting("RONL") == "0"; }, kLinkMs)) << b.log();
    ASSERT_TRUE(
        eventually([&] { return b.logged("PEERWEAVE: synchronisation 4 finished"); }, 4 * kLinkMs))
        << b.log() << gw.log();
    EXPECT_FALSE(b.logged("PEERWEAVE: synchronisation 4 failed"));
    std::vector<std::string> onLink = sent_waypoints(gw, "A");
    ASSERT_FALSE(onLink.empty());
    EXPECT_LT(onLink.size(), want.size()) << "A was pulled out before it had sent them all";
    onLink.insert(onLink.end(), {"LINK1", "LINK2"});
    std::sort(onLink.begin(), onLink.end());
    EXPECT_EQ(names(flash_waypoints(b)), onLink);
    EXPECT_EQ(b.setting("CNLC"), "1") << "B still takes part";
}

// Presses `keys` on a unit's sync menu and waits until the
// synchronisation of kind `mode` they start has finished.
void choose(Unit& u, const char* keys, int mode, const Gateway& gw) {
    u.keys(keys);
    const std::string done = "PEERWEAVE: synchronisation " + std::to_string(mode) + " finished";
    ASSERT_TRUE(eventually([&] { return u.logged(done); }, kLinkMs)) << u.log() << gw.log();
}

// The gateway restarted with its storage empty at sequence 0, while both
// units share BUOY, SV001, WP002 and the route HOME RUN through it (B also
// holds ICE, locked). A's status reaches the new gateway before A has
// written its identification there: each unit still offers the sync menu,
// with the other unit on line and nothing said of its software (the two
// run one build). B keeps its data: the whole
// set goes on the link, ICE stays locked on B; A then keeps the network's:
// its store stays as it was. Both units and the link hold one set, and
// each result box says what happened to that unit's data.
TEST(UnitLinkUnits, AGatewayRestartedEmptyIsFilledAgainByOneUnitsChoice) {
    KORVID_NEED(have_pymodbus(), "python3-pymodbus");
    const std::string route = "--route 'HOME RUN:BUOY,SV001,WP002'";
    auto store = [route](const std::string& waypoints) {
        return [=](const std::string& root) {
            const std::string cmd = std::string("/usr/bin/python3 ") + KORVID_NAVSEED + " '" +
                                    root + "' " + waypoints + " " + route;
            ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
        };
    };
    const std::string set3 =
        "--waypoint BUOY,1000,2000 --waypoint SV001,3000,2000 --waypoint WP002,5000,2000";
    Unit a(store(set3));
    Unit b(store(set3 + " --waypoint ICE,7000,9000,locked"));
    ASSERT_TRUE(a.started()) << a.log();
    ASSERT_TRUE(b.started()) << b.log();
    const std::string bPort = b.path("/host/ttyS1");
    auto gw = std::make_unique<Gateway>(a, bPort, "--sequence 7");
    // The set the units share: A keeps its data on the link, B then merges
    // its own with it.
    ASSERT_NO_FATAL_FAILURE(both_offered(a, b, *gw));
    ASSERT_TRUE(layer_has_keys(a)) << a.log();
    ASSERT_NO_FATAL_FAILURE(choose(a, "DOWN RIGHT RIGHT", 1, *gw));
    ASSERT_TRUE(layer_has_keys(b)) << b.log();
    ASSERT_NO_FATAL_FAILURE(choose(b, "RIGHT", 3, *gw));
    const std::vector<std::string> set = {"BUOY", "SV001", "WP002"};
    const std::vector<std::string> setAndIce = {"BUOY", "ICE", "SV001", "WP002"};
    const std::string homeRun = "rt HOME RUN 0 BUOY,SV001,WP002";
    ASSERT_EQ(names(flash_waypoints(b)), setAndIce);
    ASSERT_EQ(line_of(flash_routes(b), "rt HOME RUN "), homeRun);
    for (Unit* u : {&a, &b}) {
        ASSERT_TRUE(eventually([&] { return u->setting("CNLC") == "1"; })) << u->log();
        u->keys("EXIT EXIT");
    }
    ASSERT_TRUE(eventually([&] { return a.setting("SGSQ") == b.setting("SGSQ"); }))
        << a.setting("SGSQ") << " " << b.setting("SGSQ");
    ASSERT_NE(a.setting("SGSQ"), "0");

    // The gateway goes and comes back empty. A's status reaches it before
    // A has introduced itself again: A is held off the line (its requests
    // unanswered) while the gateway holds a status of A that says on line,
    // until B has met the gateway again.
    gw.reset();
    gw = std::make_unique<Gateway>(a, bPort, "");
    ASSERT_TRUE(eventually([&] { return gw->count("ready") == 2; })) << gw->log();
    gw->command("unplug A");
    // On line and taking part (bits 0, 1 and 7).
    gw->command("register A 65 131");
    ASSERT_TRUE(eventually([&] { return b.logged_count("GATEWAY: handshake done") == 2; }, kLinkMs))
        << b.log() << gw->log();
    gw->command("plug A");
    auto offered = [](Unit& u) { return u.logged_count("PEERWEAVE: synchronisation offered"); };
    for (Unit* u : {&a, &b})
        ASSERT_TRUE(eventually([&] { return offered(*u) == 2; }, 2 * kLinkMs))
            << u->log() << gw->log();
    ASSERT_TRUE(eventually([&] { return linked(a) && linked(b); }, kLinkMs))
        << a.log() << b.log() << gw->log();
    for (Unit* u : {&a, &b}) {
        ASSERT_TRUE(layer_has_keys(*u)) << u->log();
        EXPECT_EQ(u->dump("peerweave").rfind("view sync-menu\n", 0), 0u) << u->dump("peerweave");
    }

    // B: "Keep Data on this Unit", "Yes".
    ASSERT_NO_FATAL_FAILURE(choose(b, "DOWN RIGHT RIGHT", 1, *gw));
    EXPECT_EQ(results_shown(b), "view results\n"
                                "result No Change in Unit Data\n"
                                "result    3 Waypoints added to Peerweave\n"
                                "result    1 Routes added to Peerweave\n")
        << b.log() << gw->log();
    // A's menu waited for A's user: "Keep Data on the Network", "Yes".
    ASSERT_EQ(offered(a), 2u) << a.log();
    ASSERT_TRUE(layer_has_keys(a)) << a.log();
    ASSERT_NO_FATAL_FAILURE(choose(a, "DOWN DOWN RIGHT RIGHT", 2, *gw));
    EXPECT_EQ(results_shown(a), "view results\n"
                                "result No Change in Unit Data\n"
                                "result No Change in Peerweave Data\n")
        << a.log() << gw->log();

    // One set on the link and on both units, ICE still B's alone.
    std::vector<std::string> sent = sent_waypoints(*gw, "B");
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, set) << gw->log();
    EXPECT_EQ(gw->count("head B route new \"HOME RUN\""), 1u) << gw->log();
    EXPECT_EQ(names(flash_waypoints(a)), set);
    EXPECT_EQ(names(flash_waypoints(b)), setAndIce);
    EXPECT_EQ(line_of(flash_waypoints(b), "wp ICE "), "wp ICE 7000 9000 1 1");
    for (Unit* u : {&a, &b}) {
        EXPECT_EQ(line_of(flash_routes(*u), "rt HOME RUN "), homeRun);
        EXPECT_TRUE(eventually([&] { return u->setting("CNLC") == "1"; })) << u->log();
        EXPECT_FALSE(u->logged("incompatible")) << u->log();
    }
    EXPECT_TRUE(eventually([&] { return a.setting("SGSQ") == b.setting("SGSQ"); }))
        << a.setting("SGSQ") << " " << b.setting("SGSQ");
    for (Unit* u : {&a, &b})
        u->keys("EXIT EXIT");
}

} // namespace
