// A whole unit with the barometer as bus unit 1 on the far end of its
// accessory port (tools/accsim): the status read, the full read and the
// trending write when it is found, IBAR from the newest sample, the first
// poll 20 s after the status reply, the altitude stepped in the menu, the
// history cleared from the menu; the pressure alarm of a rising trend, the
// battery alarm, the sensor silenced going offline with IBAR lapsing and
// the info box blinking; the view in its three palettes and the info box.
#include "support/accsim.h"
#include "support/files.h"
#include "support/golden.h"
#include "support/need.h"
#include "support/paths.h"
#include "support/screen.h"
#include "support/unit.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using support::BusUnits;
using support::crop;
using support::eventually;
using support::Unit;

constexpr const char* kPython = "/usr/bin/python3";

struct Request {
    double at;
    std::string what;  // "fc 3 reg 14 count 2"
    std::string frame; // ":0103000E0002EC"
};

std::vector<Request> requests(const std::string& log, int unit = 1) {
    std::vector<Request> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        double at = 0;
        int u = 0;
        char rest[256] = "";
        if (sscanf(line.c_str(), "%lf request unit %d %255[^\n]", &at, &u, rest) != 3 || u != unit)
            continue;
        const std::string r = rest;
        const size_t f = r.find(" frame ");
        out.push_back({at, r.substr(0, f), f == std::string::npos ? "" : r.substr(f + 7)});
    }
    return out;
}

// The requests that are the driver's, not the bus manager's polls.
std::vector<Request> driver_requests(const std::string& log) {
    std::vector<Request> out;
    for (const Request& r : requests(log))
        if (r.what != "fc 3 reg 0 count 14" && r.what != "fc 3 reg 4 count 1") out.push_back(r);
    return out;
}

// The driver's requests of the first burst after the sensor was found, each
// once in the order first sent: on a loaded machine the simulator may answer
// after the link's silence, and the driver then repeats a request, which is
// its retry rule and no new step.
std::vector<Request> first_of_each(const std::vector<Request>& rs, double within) {
    std::vector<Request> out;
    for (const Request& r : rs) {
        if (!rs.empty() && r.at - rs[0].at > within) break;
        bool seen = false;
        for (const Request& o : out)
            seen = seen || o.frame == r.frame;
        if (!seen) out.push_back(r);
    }
    return out;
}

// The first full read at least `after` seconds past the first request.
const Request* first_poll(const std::vector<Request>& rs, double after) {
    for (const Request& r : rs)
        if (r.what == "fc 3 reg 16 count 24" && r.at - rs[0].at >= after) return &r;
    return nullptr;
}

double number(const std::string& s) {
    return s.empty() || s == "invalid" ? NAN : atof(s.c_str());
}

bool near(const std::string& s, double want) {
    return std::fabs(number(s) - want) < 0.005;
}

// How often the driver raised the alarm.
int count_raised(const std::string& log, int alarm) {
    const std::string text = "BAROMETER: alarm " + std::to_string(alarm) + " raised";
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++n;
    return n;
}

bool need_peer() {
    return access(kPython, X_OK) == 0 &&
           system("/usr/bin/python3 -c 'import pymodbus' 2>/dev/null") == 0;
}

// The bytes of a request frame (without the colon, the check and the line
// end) as "01 03 00 0E 00 02".
std::string bytes_of(const std::string& frame) {
    std::string out;
    for (size_t i = 1; i + 2 < frame.size() - 1; i += 2) {
        if (!out.empty()) out += ' ';
        out += frame.substr(i, 2);
    }
    return out;
}

TEST(BarometerUnit, FoundReadPolledAndSetFromTheMenu) {
    KORVID_NEED(need_peer(), "python3-pymodbus");
    // The quick configuration of the first start is done: the menus are free.
    Unit u([](const std::string& root) { ASSERT_TRUE(support::seed_settings(root, "SQCD=1")); });
    ASSERT_TRUE(u.booted()) << u.log();
    NEED_TASK(u, "BARTASK");
    // A new sample every 10 s: 1016.0 hPa, then the same again.
    BusUnits bus(u, "--unit 1,BAROVANE --barometer 1 --baro-history 1015.0,1014.5 "
                    "--baro-period 10 --baro-next 1016.0");
    ASSERT_TRUE(bus.ready()) << bus.log();
    ASSERT_TRUE(u.started());

    ASSERT_TRUE(eventually([&] { return u.setting("AC01") == "1"; }, 60000))
        << u.log() << bus.log();
    ASSERT_TRUE(eventually([&] { return driver_requests(bus.log()).size() >= 3; })) << bus.log();
    ASSERT_TRUE(eventually([&] { return near(u.setting("IBAR"), 1015.0); })) << u.log();
    std::vector<Request> rs = first_of_each(driver_requests(bus.log()), 10.0);
    ASSERT_GE(rs.size(), 3u) << bus.log();
    EXPECT_EQ(bytes_of(rs[0].frame), "01 03 00 0E 00 02") << bus.log();
    EXPECT_EQ(bytes_of(rs[1].frame), "01 03 00 10 00 18") << bus.log();
    EXPECT_EQ(bytes_of(rs[2].frame), "01 10 00 0F 00 01 02 00 82") << bus.log();
    EXPECT_EQ(rs.size(), 3u) << bus.log();

    // The first poll 20 s after the status reply, and IBAR then follows the
    // sample shifted in meanwhile.
    ASSERT_TRUE(eventually([&] { return first_poll(driver_requests(bus.log()), 10.0); }, 60000))
        << bus.log();
    rs = driver_requests(bus.log());
    const Request* poll = first_poll(rs, 10.0);
    EXPECT_GE(poll->at - rs[0].at, 19.9) << bus.log();
    EXPECT_LT(poll->at - rs[0].at, 26.0) << bus.log();
    ASSERT_TRUE(eventually([&] { return near(u.setting("IBAR"), 1016.0); })) << u.log();

    // "Altitude" one step up republishes IBAR at once.
    // The sonar view: the unit opens on whichever view registers first, and
    // the barometer's may beat the sonar's.
    ASSERT_TRUE(support::show_view(u, "49"));
    ASSERT_TRUE(support::open_main_menu(u));
    ASSERT_TRUE(support::menu_keys(u, "LEFT DOWN"));
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "Barovane"));
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "Altitude"));
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    double metres = 0;
    ASSERT_TRUE(eventually([&] {
        metres = number(u.setting("SBAO"));
        return metres > 0;
    })) << u.dump("menu");
    EXPECT_TRUE(eventually([&] { return near(u.setting("IBAR"), 1016.0 * exp(metres / 8500)); }))
        << metres << " " << u.setting("IBAR");

    // "Clear History": 23 single-register writes of 0 to registers 17 to
    // 39 in order, then the full read.
    const size_t before = driver_requests(bus.log()).size();
    ASSERT_TRUE(support::menu_step_to(u, "UP", "Clear History"));
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    ASSERT_TRUE(eventually([&] { return driver_requests(bus.log()).size() >= before + 24; }))
        << bus.log();
    rs = driver_requests(bus.log());
    for (int i = 0; i < 23; ++i)
        EXPECT_EQ(rs[before + i].what, "fc 16 reg " + std::to_string(17 + i) + " count 1") << i;
    EXPECT_EQ(rs[before + 23].what, "fc 3 reg 16 count 24");
}

// Readout slot 1, at the top of the left column. The unit asks for a free
// slot for the box, and a first start has none free: the test puts it
// there as a person would choose it.
constexpr int kBoxW = 160, kBoxH = 96;

// Waits until the part of the screen matches the golden: a setting's change
// is drawn at the view's next drawing, which a loaded machine can hold back
// longer than a screen takes to look steady. The last comparison otherwise.
::testing::AssertionResult screen_part_is(Unit& u, const std::string& golden, int x, int y, int w,
                                          int h) {
    ::testing::AssertionResult last = ::testing::AssertionFailure() << "no screenshot";
    eventually(
        [&] {
            std::vector<U16> px;
            return u.screenshot(px) &&
                   (last = support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                                   golden, crop(px, x, y, w, h), w, h));
        },
        20000, 300);
    return last;
}

// The tones of host/tones.log ("tone FREQ Hz START STOP LENGTH", times in
// milliseconds) that start at `from_ms` or later.
int tones_from(const std::string& tones, double from_ms) {
    int n = 0;
    std::istringstream in(tones);
    for (std::string line; std::getline(in, line);) {
        int hz = 0;
        double start = 0;
        n += sscanf(line.c_str(), "tone %d Hz %lf", &hz, &start) == 2 && start >= from_ms;
    }
    return n;
}

TEST(BarometerUnit, PressureAndBatteryAlarmsThenOffline) {
    KORVID_NEED(need_peer(), "python3-pymodbus");
    // "Pressure Alarm" at 2 mbar (the float's bits) before the sensor comes.
    Unit u([](const std::string& root) {
        ASSERT_TRUE(support::seed_settings(root, "SQCD=1 SBPA=0x40000000"));
    });
    ASSERT_TRUE(u.booted()) << u.log();
    NEED_TASK(u, "BARTASK");
    BusUnits bus(u, "--unit 1,BAROVANE --barometer 1 --baro-history 1015.0,1013.0,1012.0,1012.0 "
                    "--baro-battery low");
    ASSERT_TRUE(bus.ready()) << bus.log();
    ASSERT_TRUE(u.started());

    // The trend 1015.0, 1014.0, 1013.0, 1012.5, 1012.0 rises by 0.75 hPa a
    // step, two steps beyond a quarter of the threshold: the rising alarm,
    // once, with its tone; the battery bit raises its own alarm.
    ASSERT_TRUE(eventually([&] { return u.logged("BAROMETER: alarm 46 raised"); }, 60000))
        << u.log() << bus.log();
    EXPECT_TRUE(eventually([&] { return u.logged("BAROMETER: alarm 62 raised"); })) << u.log();
    // A tone that starts once the alarm is raised (the unit logs the raise
    // before it sends the alarm on; its log and the tone log keep the same
    // clock, the log cut to its millisecond).
    const double raised = support::logged_at(u.log(), "BAROMETER: alarm 46 raised");
    std::string played;
    EXPECT_TRUE(eventually([&] {
        played = support::read_file(u.path("/host/tones.log"));
        return tones_from(played, raised * 1000 - 1) > 0;
    })) << raised
        << "\n"
        << played;
    EXPECT_TRUE(near(u.setting("IBAR"), 1015.0)) << u.setting("IBAR");

    // The info box with the up arrow, in the readout column of the
    // barometer view (whose plain background holds still behind it).
    ASSERT_TRUE(eventually([&] { return u.setting("SVWS") == "1"; })) << u.log();
    ASSERT_TRUE(u.control("setting CVEW 100"));
    ASSERT_TRUE(eventually([&] { return u.setting("CVEW") == "100"; })) << u.log();
    const int row = 0;
    ASSERT_TRUE(u.control("setting SIS1 " + std::to_string(FCID("BBAR"))));
    ASSERT_TRUE(eventually([&] { return u.setting("SIS1") == std::to_string(FCID("BBAR")); }))
        << u.setting("SIS1");
    EXPECT_TRUE(screen_part_is(u, "barometer_info_box_rising", 0, row, kBoxW, kBoxH));

    // Silenced, the sensor goes offline after four missed polls and IBAR
    // lapses a second later; the box then blinks.
    bus.command("mode 1 silent");
    ASSERT_TRUE(eventually([&] { return u.setting("AC01") == "0"; }, 60000)) << u.log();
    EXPECT_TRUE(eventually([&] { return u.setting("IBAR") == "invalid"; }, 10000))
        << u.setting("IBAR");
    std::vector<std::vector<U16>> seen;
    EXPECT_TRUE(eventually(
        [&] {
            std::vector<U16> px;
            if (!u.screenshot(px)) return false;
            const std::vector<U16> box = crop(px, 0, row, kBoxW, kBoxH);
            for (const auto& b : seen)
                if (b != box) return true;
            seen.push_back(box);
            return false;
        },
        10000, 200));
    EXPECT_EQ(count_raised(u.log(), 46), 1) << u.log();
}

TEST(BarometerUnit, ViewInItsThreePalettes) {
    KORVID_NEED(need_peer(), "python3-pymodbus");
    Unit u([](const std::string& root) { ASSERT_TRUE(support::seed_settings(root, "SQCD=1")); });
    ASSERT_TRUE(u.booted()) << u.log();
    NEED_TASK(u, "BARTASK");
    BusUnits bus(u, "--unit 1,BAROVANE --barometer 1 --baro-history "
                    "1015.0,1014.0,1013.0,1011.0,1012.0,1013.0,1016.0,1018.0,1019.0,1019.5,1020.0,"
                    "1017.0,1016.0,1016.0,1015.0,1014.0,1013.0,1012.0,1011.0,1010.0,1010.0,1011.0,"
                    "1012.0,1013.0");
    ASSERT_TRUE(bus.ready()) << bus.log();
    ASSERT_TRUE(u.started());
    ASSERT_TRUE(eventually([&] { return near(u.setting("IBAR"), 1015.0); }, 60000)) << u.log();
    ASSERT_TRUE(eventually([&] { return u.setting("SVWS") == "1"; })) << u.log();
    ASSERT_TRUE(u.control("setting CVEW 100"));
    ASSERT_TRUE(eventually([&] { return u.setting("CVEW") == "100"; })) << u.log();
    // The readout column at the left follows the clock: only the view's own
    // part is compared.
    for (const char* palette : {"1", "2", "3"}) {
        ASSERT_TRUE(u.control(std::string("setting SPAL ") + palette));
        ASSERT_TRUE(eventually([&] { return u.setting("SPAL") == palette; }));
        EXPECT_TRUE(
            screen_part_is(u, std::string("barometer_view_palette_") + palette, 160, 0, 640, 480));
    }
}

// A unit on a shop shelf (no transducer, a serial number) runs the store
// demonstration: with no sensor on its bus the barometer shows its own
// simulated weather, the newest sample 1025.1 hPa.
TEST(BarometerUnit, StoreDemonstrationWithoutASensor) {
    Unit u(
        [](const std::string& root) {
            ASSERT_TRUE(support::seed_settings(root, "SQCD=1 SENU=12345"));
        },
        {"KORVID_TRANSDUCER=off"});
    ASSERT_TRUE(u.booted()) << u.log();
    NEED_TASK(u, "BARTASK");
    ASSERT_TRUE(eventually([&] { return u.setting("CCST") == "6"; }, 30000)) << u.log();
    EXPECT_TRUE(eventually([&] { return near(u.setting("IBAR"), 1025.1); })) << u.setting("IBAR");
    EXPECT_NE(u.setting("AC01"), "1");
}

// The unit left in the barometer's view, VIEW pressed to it from a first
// start (POWER held through the countdown keeps the view), starts again
// with the bus silent: once the bus has been searched, another view comes
// at once instead of a grey screen until the wait for a view whose owner is
// still starting runs out.
TEST(BarometerUnit, AStartWithTheSensorGoneLeavesItsViewOnceTheBusIsSearched) {
    KORVID_NEED(need_peer(), "python3-pymodbus");
    const support::TempDir keep("korvid-baro-view");
    const std::string& kept = keep.path();
    {
        Unit u;
        ASSERT_TRUE(u.booted()) << u.log();
        NEED_TASK(u, "BARTASK");
        BusUnits bus(u, "--unit 1,BAROVANE --barometer 1 --baro-history 1015.0,1014.5");
        ASSERT_TRUE(bus.ready()) << bus.log();
        ASSERT_TRUE(u.started());
        ASSERT_TRUE(eventually([&] { return u.setting("AC01") == "1"; }, 60000))
            << u.log() << bus.log();
        ASSERT_TRUE(support::to_view(u, "100")) << u.log();
        u.keys("POWER:hold=4000");
        ASSERT_TRUE(u.ended(60000)) << u.log();
        ASSERT_TRUE(support::stop_and_keep_store(u, kept));
    }
    Unit again(support::kept_store(kept));
    ASSERT_TRUE(again.started()) << again.log();
    EXPECT_TRUE(support::start_view_given_up(again, "100"));
}

} // namespace
