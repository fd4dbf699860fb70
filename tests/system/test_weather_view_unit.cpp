// A whole unit with the weather receiver as bus unit 5 (tools/accsim
// serving one still storm west of the boat) and a fix at 28.0 N, 81.75 W
// from tools/gpssim: the weather sub-menu under "Accessories", the weather
// view with the storm blended over the chart west of the boat and nothing
// east of it, the legends, detail levels and forecast mode, and the
// receiver's screens.
#include "support/accsim.h"
#include "support/child.h"
#include "support/files.h"
#include "support/golden.h"
#include "support/need.h"
#include "support/paths.h"
#include "support/unit.h"

#include <cstdio>
#include <regex>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using support::eventually;
using support::Peer;
using support::Unit;

constexpr const char* kPython = "/usr/bin/python3";

bool need_peer() {
    return access(kPython, X_OK) == 0 &&
           system("/usr/bin/python3 -c 'import pymodbus, numpy' 2>/dev/null") == 0;
}

// The receiver serving the still storms given ("LAT,LON,RADIUS,STRENGTH").
class Receiver : public support::BusUnits {
  public:
    Receiver(Unit& u, const std::string& storms)
        : BusUnits(u, "--unit 5,WEATHER,5,1,1020 --weather 5 --weather-around 27.99999,-81.75 " +
                          storms) {}
};

std::string gps_command(Unit& u) {
    return std::string(kPython) + " " + KORVID_GPSSIM + " plain 38400 " + u.path("/host/ttyS0") +
           " " + u.path("/host/ttyS0.baud") + " " + u.path("/gpssim.log") +
           " --seconds 900 --position 28.0,-81.75";
}

std::vector<U16> crop(const std::vector<U16>& px, int x, int y, int w, int h);

// The pane right of the readout column (whose readouts follow the fix),
// once it has stayed the same for two seconds: the tiles come one by one.
bool steady_pane(Unit& u, std::vector<U16>& pane) {
    std::vector<U16> px, before;
    return eventually(
        [&] {
            if (!u.screenshot(px)) return false;
            pane = crop(px, 160, 0, 640, 480);
            return pane == before ? true : (before = pane, false);
        },
        90000, 2000);
}

std::vector<U16> crop(const std::vector<U16>& px, int x, int y, int w, int h) {
    std::vector<U16> out;
    for (int r = y; r < y + h; ++r)
        out.insert(out.end(), px.begin() + r * 800 + x, px.begin() + r * 800 + x + w);
    return out;
}

std::vector<U16> pane_as_screen(const std::vector<U16>& pane) {
    std::vector<U16> px(800 * 480, 0);
    for (int r = 0; r < 480; ++r)
        std::copy(pane.begin() + r * 640, pane.begin() + r * 640 + 640, px.begin() + r * 800 + 160);
    return px;
}

::testing::AssertionResult pane_matches(Unit& u, const std::string& name) {
    std::vector<U16> pane;
    if (!steady_pane(u, pane)) return ::testing::AssertionFailure() << "the pane never settled";
    return support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, name, pane, 640,
                                   480);
}

::testing::AssertionResult set(Unit& u, const std::string& key, const std::string& value) {
    if (!u.control("setting " + key + " " + value)) return ::testing::AssertionFailure();
    if (!eventually([&] { return u.setting(key) == value; }))
        return ::testing::AssertionFailure() << key << " stayed " << u.setting(key);
    return ::testing::AssertionSuccess();
}

// A unit at weather zoom 21 (512 map metres a pixel) with the receiver and
// the fix; the boat's position known before the weather view is shown.
struct WeatherUnit {
    explicit WeatherUnit(const std::string& storms)
        : u([](const std::string& root) {
              ASSERT_TRUE(support::seed_settings(root, "SQCD=1 SNCW=21"));
          }),
          storms_(storms) {}
    bool start() {
        if (!u.booted()) return false;
        rx = std::make_unique<Receiver>(u, storms_);
        if (!rx->ready()) return false;
        gps = std::make_unique<Peer>(gps_command(u));
        return u.started() && eventually([&] { return u.setting("SVWL") == "1"; }, 60000) &&
               eventually(
                   [&] {
                       const std::string lat = u.setting("ILAT");
                       return !lat.empty() && lat != "invalid";
                   },
                   120000);
    }
    Unit u;
    std::string storms_;
    std::unique_ptr<Receiver> rx;
    std::unique_ptr<Peer> gps;
};

// The storm's eastern half shows at the west of the view (its centre lies
// beyond the view's edge, and its alerts beyond the alert radius, so no
// warning covers the picture).
TEST(WeatherViewUnit, StormWestOfTheBoatOverTheChartWithLegendsAndDetailLevels) {
    KORVID_NEED(need_peer(), "python3-pymodbus, python3-numpy");
    WeatherUnit w("--weather-storm 28.0,-82.95,0.5,0.95");
    ASSERT_TRUE(w.start()) << w.u.log() << (w.rx ? w.rx->log() : "");
    Unit& u = w.u;

    // The weather sub-menu under "Accessories".
    ASSERT_TRUE(support::open_main_menu(u));
    ASSERT_TRUE(support::menu_keys(u, "LEFT DOWN"));
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "XM Weather")) << u.dump("menu");
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "XM Diagnostic")) << u.dump("menu");
    const std::string menu = u.dump("menu");
    for (const char* item : {"Legend", "Alert Radius", "XM Info"})
        EXPECT_NE(menu.find(item), std::string::npos) << item << "\n" << menu;
    u.keys("EXIT EXIT EXIT");
    ASSERT_TRUE(eventually([&] { return u.dump("menu").find("menu none") != std::string::npos; }))
        << u.dump("menu");

    // The colour grid alone: each pixel west of the boat white, an alert
    // outline or the blend of a weather colour over the chart; none east.
    ASSERT_TRUE(set(u, "SWLD", "1"));
    ASSERT_TRUE(support::show_view(u, "105"));
    // The boat: the pane's centre moved 80 pixels right for the readouts.
    const std::string raw = u.path("/view105.raw");
    const std::string check =
        std::string(kPython) + " " + KORVID_BLEND_CHECK + " " + raw + " 480 current";
    std::vector<U16> px;
    EXPECT_TRUE(eventually(
        [&] {
            if (!u.screenshot(px)) return false;
            FILE* f = fopen(raw.c_str(), "wb");
            if (!f) return false;
            fwrite(px.data(), sizeof(U16), px.size(), f);
            fclose(f);
            return system(check.c_str()) == 0;
        },
        90000, 2000));

    ASSERT_TRUE(set(u, "SWLD", "0"));
    EXPECT_TRUE(pane_matches(u, "weather_view_current"));
    ASSERT_TRUE(set(u, "SWLD", "2"));
    EXPECT_TRUE(pane_matches(u, "weather_view_icons_only"));
    ASSERT_TRUE(set(u, "SWLD", "0"));
    ASSERT_TRUE(set(u, "SWLC", "0"));
    EXPECT_TRUE(pane_matches(u, "weather_view_forecast"));
    ASSERT_TRUE(set(u, "SWLC", "1"));
    ASSERT_TRUE(support::show_view(u, "106"));
    EXPECT_TRUE(pane_matches(u, "weather_split_view"));
}

// A rectangle of the settled pane (pane pixels), against its golden: the
// banner and the panel without the storm's picture around them, whose
// tiles come in their own time.
::testing::AssertionResult pane_region_matches(Unit& u, const std::string& name, int x, int y,
                                               int w, int h) {
    std::vector<U16> pane;
    if (!steady_pane(u, pane)) return ::testing::AssertionFailure() << "the pane never settled";
    std::vector<U16> region;
    for (int r = y; r < y + h; ++r)
        region.insert(region.end(), pane.begin() + r * 640 + x, pane.begin() + r * 640 + x + w);
    return support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, name, region, w, h);
}

// What a command prints.
std::string output(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[256];
    while (p && fgets(buf, sizeof buf, p))
        out += buf;
    if (p) pclose(p);
    return out;
}

// The panel's lines from its dump, each in brackets as the builder prints
// them, up to the position lines. The panel wraps a line wider than itself
// onto indented lines (indent 1), which join their line again here.
std::string panel_lines(const std::string& dump) {
    std::istringstream in(dump);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        if (l.rfind("line ", 0) != 0) continue;
        const std::string text = l.substr(l.find(' ', 5) + 1);
        if (text.rfind("Latitude: ", 0) == 0) break;
        if (l.rfind("line 1 ", 0) == 0 && !lines.empty())
            lines.back() += text;
        else
            lines.push_back(text);
    }
    std::string out;
    for (const std::string& l : lines)
        out += "[" + l + "]\n";
    return out;
}

// A storm over the boat: its alerts put the warning banner up at the foot of
// the weather view. INFO with the cursor asks the receiver for the cursor's
// cell, and the information panel shows that cell's lines as the builder
// written apart from the unit makes them from the two words the receiver
// answered.
TEST(WeatherViewUnit, AStormOverTheBoatRaisesTheBannerAndInfoShowsTheCursorsCell) {
    KORVID_NEED(need_peer(), "python3-pymodbus, python3-numpy");
    WeatherUnit w("--weather-storm 28.0,-81.75,0.5,0.95");
    ASSERT_TRUE(w.start()) << w.u.log() << (w.rx ? w.rx->log() : "");
    Unit& u = w.u;
    Receiver& rx = *w.rx;
    ASSERT_TRUE(support::show_view(u, "105"));
    ASSERT_TRUE(eventually(
        [&] { return u.setting("IXCC") != "" && u.setting("IXCC") != "invalid"; }, 60000))
        << u.log();
    EXPECT_TRUE(pane_region_matches(u, "weather_alert_banner", 108, 221, 424, 40));

    // EXIT steps through the queued alerts until the banner is gone and the
    // keys are the chart's again; then the cursor two steps west of the
    // boat, and INFO.
    for (int i = 0; i < 20 && support::key_user(u, "INFO") == "M_XMWEATHER"; ++i)
        ASSERT_TRUE(support::press_when_taken(u, "EXIT", "M_XMWEATHER"));
    ASSERT_EQ(support::key_user(u, "INFO"), "M_NAV");
    ASSERT_TRUE(support::press_when_taken(u, "LEFT", "M_NAV"));
    ASSERT_TRUE(support::press_when_taken(u, "LEFT", "M_NAV"));
    ASSERT_TRUE(eventually([&] { return u.setting("ICAC") == "1"; })) << u.log();
    ASSERT_TRUE(support::press_when_taken(u, "INFO", "M_NAV"));
    std::string dump;
    ASSERT_TRUE(eventually(
        [&] {
            dump = u.dump("info-panel");
            return dump.find("open 1") != std::string::npos &&
                   dump.find("retrieving 0") != std::string::npos &&
                   dump.find("line ") != std::string::npos;
        },
        60000, 200))
        << dump << u.log();
    std::smatch m;
    const std::string log = rx.log();
    static const std::regex kPoint("point -?[0-9]+ -?[0-9]+ current ([0-9a-f]{4}) advisory "
                                   "([0-9a-f]{4})");
    ASSERT_TRUE(std::regex_search(log, m, kPoint)) << log;
    const std::string builder = output(std::string(kPython) + " " + KORVID_INFO_BUILDER +
                                       " grid 0x" + m[1].str() + " 0x" + m[2].str() + " 1");
    ASSERT_FALSE(builder.empty());
    EXPECT_EQ(panel_lines(dump), builder) << dump;
    EXPECT_TRUE(pane_region_matches(u, "weather_info_grid", 128, 20, 380, 272));
}

// The receiver falls silent under a warning: when the bus gives it up the
// banner goes with the weather views, and the keys are the chart's again.
TEST(WeatherViewUnit, ALostReceiverTakesItsWarningBannerAlong) {
    KORVID_NEED(need_peer(), "python3-pymodbus, python3-numpy");
    WeatherUnit w("--weather-storm 28.0,-81.75,0.5,0.95");
    ASSERT_TRUE(w.start()) << w.u.log() << (w.rx ? w.rx->log() : "");
    Unit& u = w.u;
    ASSERT_TRUE(support::show_view(u, "105"));
    ASSERT_TRUE(eventually([&] { return support::key_user(u, "INFO") == "M_XMWEATHER"; }, 90000))
        << u.dump("keys") << u.log();
    w.rx->command("mode 5 silent");
    ASSERT_TRUE(eventually(
        [&] { return u.dump("accessories").find("unit 5 offline") != std::string::npos; }, 180000,
        1000))
        << u.dump("accessories");
    EXPECT_TRUE(eventually([&] { return u.setting("CVEW") != "105"; })) << u.setting("CVEW");
    EXPECT_TRUE(eventually([&] { return support::key_user(u, "INFO") != "M_XMWEATHER"; }))
        << u.dump("keys");
}

// Rows 100 to 199 of the pane: the "XM Info" box.
::testing::AssertionResult info_box_matches(Unit& u, const std::string& name) {
    std::vector<U16> pane;
    if (!steady_pane(u, pane)) return ::testing::AssertionFailure() << "the pane never settled";
    return support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, name,
                                   crop(pane_as_screen(pane), 160, 100, 640, 100), 640, 100);
}

::testing::AssertionResult press(Unit& u, const std::string& keys) {
    std::istringstream in(keys);
    for (std::string k; in >> k;)
        if (auto r = support::press_when_taken(u, k, "M_XMWEATHER"); !r) return r;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult open_weather_item(Unit& u, const std::string& item) {
    if (auto r = support::open_main_menu(u); !r) return r;
    // The menu opens on the tab last used.
    for (int i = 0; i < 12 && u.dump("menu").find("tab Accessories") == std::string::npos; ++i)
        if (auto r = support::menu_keys(u, "LEFT"); !r) return r;
    if (auto r = support::menu_keys(u, "DOWN"); !r) return r;
    if (auto r = support::menu_step_to(u, "DOWN", "XM Weather"); !r) return r;
    if (auto r = support::menu_keys(u, "RIGHT"); !r) return r;
    if (auto r = support::menu_step_to(u, "DOWN", item); !r) return r;
    // Past the menu's quiet time after the move.
    return support::menu_keys(u, "RIGHT");
}

// The diagnostics screen's two pages, its clear-memory question answered
// yes, the connection alert over it closed first by EXIT, and the
// information screen for four service states.
TEST(WeatherViewUnit, DiagnosticsClearMemoryAlertAndInformationScreens) {
    KORVID_NEED(need_peer(), "python3-pymodbus, python3-numpy");
    // The one storm far from the boat: the screens stand on a plain pane.
    WeatherUnit w("--weather-storm 20.0,-70.0,0.3,0.5");
    ASSERT_TRUE(w.start()) << w.u.log() << (w.rx ? w.rx->log() : "");
    Unit& u = w.u;
    Receiver& rx = *w.rx;
    ASSERT_TRUE(support::show_view(u, "105"));

    ASSERT_TRUE(open_weather_item(u, "XM Diagnostic")) << u.dump("menu");
    ASSERT_TRUE(eventually([&] { return support::key_user(u, "DOWN") == "M_XMWEATHER"; }));
    EXPECT_TRUE(pane_matches(u, "weather_diagnostics_page1"));
    // South from "SYNC:" turns to the second page with "AUD:" highlighted.
    ASSERT_TRUE(press(u, "DOWN DOWN DOWN DOWN DOWN DOWN DOWN DOWN DOWN"));
    EXPECT_TRUE(pane_matches(u, "weather_diagnostics_page2"));
    // Seven lines on, "CLEAR NVM"; east asks, east again answers yes.
    ASSERT_TRUE(press(u, "DOWN DOWN DOWN DOWN DOWN DOWN DOWN RIGHT"));
    EXPECT_TRUE(pane_matches(u, "weather_clear_memory_question"));
    ASSERT_TRUE(press(u, "RIGHT"));
    ASSERT_TRUE(eventually([&] {
        return rx.log().find("request unit 5 fc 16 reg 40 count 1 frame :05100028000102455") !=
               std::string::npos;
    })) << rx.log();

    // No signal: the alert over the screen; EXIT closes the alert alone.
    rx.command("register 5 33 4");
    ASSERT_TRUE(eventually([&] { return u.setting("SXMA") == "2"; }, 20000)) << u.log();
    EXPECT_TRUE(pane_matches(u, "weather_alert_over_diagnostics"));
    ASSERT_TRUE(press(u, "EXIT"));
    EXPECT_TRUE(pane_matches(u, "weather_diagnostics_clear_memory"));
    ASSERT_TRUE(press(u, "EXIT"));
    ASSERT_TRUE(eventually([&] { return support::key_user(u, "EXIT") != "M_XMWEATHER"; }));

    // "XM Info": the service state's text for 3, 10, 11 and 0.
    rx.command("register 5 33 3");
    ASSERT_TRUE(eventually([&] { return u.setting("SXMA") == "0"; }, 20000)) << u.log();
    ASSERT_TRUE(open_weather_item(u, "XM Info")) << u.dump("menu");
    for (const char* state : {"3", "10", "11", "0"}) {
        rx.command(std::string("register 5 33 ") + state);
        EXPECT_TRUE(info_box_matches(u, std::string("weather_info_status_") + state)) << state;
    }
}

} // namespace
