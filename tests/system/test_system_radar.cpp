// A radar master and the emulated radar sensor (radar_network.h) on one
// link: the sensor's warm-up and the set-up the unit sends,
// the radar views, transmission and the picture, the range keys, a sensor
// that falls silent, a recording, and the simulator's radar.
#include "radar_network.h"

#include <gtest/gtest.h>

#include "support/command.h"
#include "support/files.h"
#include "support/golden.h"
#include "support/paths.h"
#include "support/screen.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace {

using support::logged_at;
using support::Unit;
using unit_test::eventually;
using unit_test::sh;

using unit_test::kClient;
using unit_test::kSensor;
using unit_test::kUnit;
using unit_test::RadarNetwork;

constexpr int kRecordSize = 4324;

// The sensor's log checked by the independent frame builder: a Python
// program each time, so a wait for it asks twice a second, not every 100 ms.
constexpr int kFramesPollMs = 500;
::testing::AssertionResult frames(const RadarNetwork& n, const std::string& check) {
    const std::string cmd = KORVID_PYTHON " " + std::string(KORVID_SYSTEM_TEST_DIR) +
                            "/radar_frames.py " + n.log() + " " + check;
    if (sh(cmd) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "radar_frames.py " << check;
}

// The check holds within the usual limit.
bool frames_come(const RadarNetwork& n, const std::string& check) {
    return eventually([&] { return frames(n, check); }, support::kWaitLimitMs, kFramesPollMs);
}

bool state_is(Unit& u, const std::string& state) {
    return u.setting("CRSE") == state;
}

// Targets of the scene: range m, bearing degrees.
std::vector<std::pair<double, double>> scene_targets() {
    std::vector<std::pair<double, double>> out;
    std::ifstream in(RadarNetwork::scene());
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        double r, b, e;
        int v;
        if (f >> r >> b >> e >> v) out.emplace_back(r, b);
    }
    return out;
}

// An echo colour of the first palette (not the black background, the rings
// or the heading line).
bool echo(U16 c) {
    return c == 0xFFE2 || c == 0x4F2B;
}

// Every target of the scene shows as an echo within 2 px of where its range
// and bearing put it at `range_m` (full range 240 px, centre (480, 239)
// counted from the top row).
::testing::AssertionResult echoes_at_targets(const std::vector<U16>& px, double range_m) {
    for (auto [r, b] : scene_targets()) {
        if (r > range_m) continue;
        const double d = r * 240.0 / range_m, a = b * M_PI / 180;
        const int x = 480 + static_cast<int>(std::lround(d * std::sin(a)));
        const int y = 239 - static_cast<int>(std::lround(d * std::cos(a)));
        bool seen = false;
        for (int dy = -2; dy <= 2 && !seen; ++dy)
            for (int dx = -2; dx <= 2 && !seen; ++dx) {
                const int xx = x + dx, yy = y + dy;
                if (xx >= 0 && xx < 800 && yy >= 0 && yy < 480)
                    seen = echo(px[static_cast<size_t>(yy * 800 + xx)]);
            }
        if (!seen)
            return ::testing::AssertionFailure()
                   << "no echo near (" << x << ", " << y << ") for " << r << " m at " << b;
    }
    return ::testing::AssertionSuccess();
}

// Puts the radar view on the screen; the view task takes it only while the
// view is registered.
::testing::AssertionResult to_radar_view(Unit& u) {
    if (!u.control("setting CVEW 65")) return ::testing::AssertionFailure() << "no control";
    if (eventually([&] {
            return u.setting("CVEW") == "65" && support::key_user(u, "ZOOM_IN") == "M_RADAR";
        }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "view 65 not reached, CVEW " << u.setting("CVEW");
}

// A float item as the dump shows it: the value it holds.
double float_of(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

// Opens Accessories -> Radar in the main menu and selects `row` there.
::testing::AssertionResult radar_menu_item(Unit& u, const std::string& row) {
    ::testing::AssertionResult r = support::open_main_menu(u);
    if (!r) return r;
    std::string shown;
    r = support::press_until(
        u, "menu", "LEFT", "M_MENU",
        [](const std::string& t) { return t.find("tab Accessories") != std::string::npos; }, 12,
        shown);
    if (!r) return r;
    r = support::menu_keys(u, "DOWN");
    if (!r) return r;
    r = support::menu_step_to(u, "DOWN", "Radar");
    if (!r) return r;
    r = support::menu_keys(u, "RIGHT");
    if (!r) return r;
    return support::menu_step_to(u, "DOWN", row);
}

// Opens Accessories -> Radar -> Installation in the main menu and selects
// `row` there.
::testing::AssertionResult installation_item(Unit& u, const std::string& row) {
    ::testing::AssertionResult r = radar_menu_item(u, "Installation");
    if (!r) return r;
    r = support::menu_keys(u, "RIGHT");
    if (!r) return r;
    return support::menu_step_to(u, "DOWN", row);
}

// Presses `key` `times` times, each once the radar view task takes it.
::testing::AssertionResult radar_keys(Unit& u, const std::string& key, int times = 1) {
    for (int i = 0; i < times; ++i) {
        ::testing::AssertionResult r = support::press_when_taken(u, key, "M_RADAR");
        if (!r) return r;
    }
    return ::testing::AssertionSuccess();
}

// The hot menu MENU opens in a radar view, as the menu dump shows it; the
// menu is closed again. "" when it did not open.
std::string hot_menu(Unit& u) {
    std::string shown;
    if (!support::press_until(
            u, "menu", "MENU", "M_MENU",
            [](const std::string& t) { return t.rfind("menu hot", 0) == 0; }, 3, shown))
        return "";
    u.keys("EXIT");
    if (!eventually([&] { return u.dump("menu") == "menu none\n"; })) ADD_FAILURE() << "still open";
    return shown;
}

bool offers(const std::string& menu, const std::string& row) {
    return menu.find(row) != std::string::npos;
}

off_t file_size(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

class SystemRadar : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string why = unit_test::network_unavailable();
        if (!why.empty()) GTEST_FAIL() << why;
    }
};

// The master left in the radar view, VIEW pressed to it (POWER held through
// the count-down keeps the view), starts again on a PC without its network:
// no radar can come then, and another view comes at once instead of a grey
// screen until the wait for the radar runs out.
TEST_F(SystemRadar, AStartWithoutTheNetworkLeavesTheRadarViewAtOnce) {
    const support::TempDir keep("korvid-radar-view");
    const std::string& kept = keep.path();
    {
        RadarNetwork n;
        ASSERT_TRUE(n.ok());
        Unit& u = n.unit();
        ASSERT_TRUE(u.started()) << u.log();
        ASSERT_TRUE(eventually([&] { return u.setting("SVRD") == "1"; }, 60000)) << u.log();
        ASSERT_TRUE(support::to_view(u, "65")) << u.log();
        u.keys("POWER:hold=4000");
        ASSERT_TRUE(u.ended(60000)) << u.log();
        ASSERT_TRUE(support::stop_and_keep_store(u, kept));
    }
    Unit again(support::kept_store(kept));
    ASSERT_TRUE(again.started()) << again.log();
    EXPECT_TRUE(again.logged("no network interface, no radar this run")) << again.log();
    EXPECT_TRUE(support::start_view_given_up(again, "65"));
}

TEST_F(SystemRadar, MasterDrivesTheSensorAndShowsItsPicture) {
    // An older recording in the working directory must survive.
    RadarNetwork n({}, [](const std::string& root) {
        sh("mkdir -p " + root + "/usr/korvid && echo old > " + root +
           "/usr/korvid/RadarRecording1");
    });
    ASSERT_TRUE(n.ok());
    Unit& u = n.unit();
    ASSERT_TRUE(u.started());

    SCOPED_TRACE("warm-up and set-up");
    ASSERT_TRUE(eventually([&] { return state_is(u, "1"); }, 60000)) << "no count-down seen";
    ASSERT_TRUE(eventually([&] { return state_is(u, "3"); }, 30000));
    EXPECT_EQ(u.setting("SRMC"), "10");
    for (int i = 0; i <= 16; ++i) {
        char g[16], s[16];
        std::snprintf(g, sizeof g, "SG%02d", i);
        std::snprintf(s, sizeof s, "SS%02d", i);
        EXPECT_EQ(u.setting(g), "200") << g;
        EXPECT_EQ(u.setting(s), i == 2           ? "160"
                                : i < 5 && i > 2 ? "155"
                                : i < 8          ? "170"
                                                 : "175")
            << s;
    }
    // Two heartbeats 10 s apart need 20 s of a running master.
    ASSERT_TRUE(eventually([&] { return frames(n, "startup"); }, 40000, kFramesPollMs))
        << frames(n, "startup");

    SCOPED_TRACE("the radar view and transmission");
    ASSERT_TRUE(to_radar_view(u));
    for (int i = 0; i < 4; ++i) // 0.125 NM to 1 NM
        u.keys("ZOOM_OUT wait=300");
    ASSERT_TRUE(eventually([&] { return u.setting("SRRI") == "4"; }));
    EXPECT_TRUE(frames(n, "range 1"));
    std::string shown;
    ASSERT_TRUE(support::press_until(
        u, "menu", "MENU", "M_MENU",
        [](const std::string& t) { return t.find("> Start Transmission") != std::string::npos; }, 3,
        shown))
        << shown;
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    ASSERT_TRUE(eventually([&] { return state_is(u, "9"); }));
    EXPECT_TRUE(frames(n, "transmit 1 155"));
    u.keys("EXIT");
    EXPECT_TRUE(eventually([&] { return u.dump("menu") == "menu none\n"; }));

    SCOPED_TRACE("the picture after a turn");
    std::vector<U16> px;
    ::testing::AssertionResult golden = ::testing::AssertionFailure();
    EXPECT_TRUE(eventually(
        [&] {
            if (!u.screenshot(px) || !echoes_at_targets(px, 1852)) return false;
            // The radar pane only: the readout column beside it shows the
            // simulated sonar's depth, which moves on its own.
            golden = support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                             "radar_view_1nm", support::crop(px, 160, 0, 640, 480),
                                             640, 480);
            return static_cast<bool>(golden);
        },
        30000, 500))
        << echoes_at_targets(px, 1852) << golden;
    // Rings of 119/120 to 479/480 px at 1 NM: the ring colour on the centre
    // row, left of the centre (a target lies on the right).
    for (int d : {120, 240, 360, 480}) {
        EXPECT_EQ(px[static_cast<size_t>(239 * 800 + 480 - d / 2)], 0x8618) << d;
        EXPECT_EQ(px[static_cast<size_t>(239 * 800 + 480 - d / 2 + 1)], 0x8618) << d;
    }

    SCOPED_TRACE("the range keys walk the model's ranges");
    for (int i = 0; i < 12; ++i)
        u.keys("ZOOM_OUT wait=300");
    ASSERT_TRUE(eventually([&] { return u.setting("SRRI") == "16"; }));
    EXPECT_TRUE(frames(n, "frame 26215B400D")); // 48 NM
    u.keys("ZOOM_IN wait=300");
    ASSERT_TRUE(eventually([&] { return u.setting("SRRI") == "15"; }));
    EXPECT_TRUE(frames(n, "range 36"));
    // Gain is kept per range: a gain set at 36 NM comes back there.
    u.control("setting CRGN 77");
    EXPECT_TRUE(eventually([&] { return u.setting("SG15") == "77"; }));
    EXPECT_TRUE(frames(n, "frame 24474D0D"));

    SCOPED_TRACE("a recording");
    const std::string cwd = u.root() + "/usr/korvid/";
    u.control("setting CRRD 1");
    EXPECT_TRUE(eventually([&] { return file_size(cwd + "RadarRecording2") >= 10 * kRecordSize; }));
    u.control("setting CRRD 0");
    EXPECT_TRUE(eventually([&] { return file_size(cwd + "RadarRecording2") % kRecordSize == 0; }));
    std::ifstream old(cwd + "RadarRecording1");
    std::string oldText;
    std::getline(old, oldText);
    EXPECT_EQ(oldText, "old");
    std::ifstream rec(cwd + "RadarRecording2", std::ios::binary);
    std::vector<unsigned char> r(kRecordSize);
    ASSERT_TRUE(rec.read(reinterpret_cast<char*>(r.data()), kRecordSize));
    EXPECT_EQ(std::string(r.begin(), r.begin() + 4), "CRDR");
    EXPECT_EQ(r[20], 131);
    EXPECT_EQ(r[32] | r[33] << 8, 1068); // the data length
    EXPECT_EQ(r[52], '{');               // the packet as the sensor sent it
    EXPECT_EQ(r[52 + 37], 4);
    EXPECT_EQ(r[52 + 42] | r[52 + 43] << 8, r[28] | r[29] << 8); // its first sweep

    SCOPED_TRACE("stop");
    u.keys("MENU");
    ASSERT_TRUE(eventually(
        [&] { return u.dump("menu").find("> Stop Radar Transmission") != std::string::npos; }));
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    EXPECT_TRUE(eventually([&] { return state_is(u, "3"); }));
    EXPECT_TRUE(frames(n, "frame 2674000D"));
    u.keys("EXIT");

    SCOPED_TRACE("a silent sensor");
    sh("touch " + n.silent());
    const auto silentFrom = std::chrono::steady_clock::now();
    ASSERT_TRUE(eventually([&] { return state_is(u, "0"); }, 60000));
    const double lost =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - silentFrom).count();
    EXPECT_GE(lost, 30.0) << "lost after " << lost << " s";
    EXPECT_TRUE(eventually([&] { return u.setting("CVEW") != "65"; }));
    sh("rm -f " + n.silent());
    EXPECT_TRUE(eventually([&] { return state_is(u, "3"); }, 30000));
    EXPECT_TRUE(to_radar_view(u));
}

// The master started, its sensor ready, the radar view on its screen.
::testing::AssertionResult ready_in_radar_view(RadarNetwork& n) {
    if (!n.ok()) return ::testing::AssertionFailure() << "no network";
    if (!n.unit().started()) return ::testing::AssertionFailure() << "the unit did not start";
    if (!eventually([&] { return state_is(n.unit(), "3"); }, 60000))
        return ::testing::AssertionFailure() << "no sensor, CRSE " << n.unit().setting("CRSE");
    return to_radar_view(n.unit());
}

// How often the sensor heard the stop command.
size_t stops_heard(const RadarNetwork& n) {
    std::ifstream in(n.log());
    std::string line;
    size_t count = 0;
    while (std::getline(in, line))
        if (line.find(" rx 26 74 00 0D") != std::string::npos) ++count;
    return count;
}

// The sensor's cable is pulled while it transmits: once the unit declares it
// lost, the user is told over the view that replaces the radar's, and EXIT
// ends that there. The cable back, the sensor (which never heard the stop)
// still transmits: the unit follows it, so its menu offers the stop, and the
// stop reaches the sensor.
TEST_F(SystemRadar, SensorLostWhileTransmittingIsToldAndBackTransmittingCanBeStopped) {
    RadarNetwork n;
    ASSERT_TRUE(ready_in_radar_view(n));
    Unit& u = n.unit();
    u.control("setting CRXM 1");
    ASSERT_TRUE(eventually([&] { return state_is(u, "9"); }));

    SCOPED_TRACE("the cable pulled");
    ASSERT_TRUE(n.link(kSensor, false));
    const size_t stopsBefore = stops_heard(n);
    ASSERT_TRUE(eventually([&] { return state_is(u, "0"); }, 60000));
    EXPECT_TRUE(eventually([&] { return u.logged("T_RADAR_vShowMessage 7 Radar communication"); }));
    EXPECT_TRUE(eventually([&] { return u.setting("CVEW") != "65"; }));
    u.keys("EXIT");
    EXPECT_TRUE(eventually([&] { return u.logged("T_RADAR_vClearMessage 7"); }));
    const std::string log = u.log();
    EXPECT_LT(logged_at(log, "T_RADAR_vClearMessage 7") -
                  logged_at(log, "T_RADAR_vShowMessage 7 Radar communication"),
              9.5)
        << "EXIT did not end it";
    EXPECT_EQ(u.setting("CRXM"), "0");

    SCOPED_TRACE("the cable back, the sensor still transmitting");
    ASSERT_TRUE(n.link(kSensor, true));
    ASSERT_TRUE(eventually([&] { return state_is(u, "9") && u.setting("CRXM") == "1"; }, 60000))
        << "CRSE " << u.setting("CRSE") << " CRXM " << u.setting("CRXM");
    ASSERT_TRUE(to_radar_view(u));
    u.keys("MENU");
    ASSERT_TRUE(eventually([&] {
        return u.dump("menu").find("> Stop Radar Transmission") != std::string::npos;
    })) << u.dump("menu");
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    EXPECT_TRUE(eventually([&] { return u.setting("CRXM") == "0" && state_is(u, "3"); }));
    EXPECT_GT(stops_heard(n), stopsBefore) << "the sensor was never told to stop";
    u.keys("EXIT");
}

// The network's master and first client started, the master's sensor up.
::testing::AssertionResult master_and_client_up(RadarNetwork& n) {
    if (!n.ok()) return ::testing::AssertionFailure() << "no network";
    if (!n.unit().started() || !n.client().started())
        return ::testing::AssertionFailure() << "a unit did not start";
    if (!eventually([&] { return state_is(n.unit(), "3"); }, 60000))
        return ::testing::AssertionFailure() << "no sensor, CRSE " << n.unit().setting("CRSE");
    return ::testing::AssertionSuccess();
}

// A client unit finds the master, joins its group, registers 10 s later and
// mirrors its radar; its changes reach the master and the sensor, and while
// the master transmits the client shows the same echoes. The master's link
// lost and back: the client tells its user once, and EXIT ends that.
TEST_F(SystemRadar, ClientUnitShowsAndDrivesTheMastersRadar) {
    RadarNetwork n({}, nullptr, 1);
    ASSERT_TRUE(master_and_client_up(n));
    Unit& m = n.unit();
    Unit& c = n.client();

    SCOPED_TRACE("join, then register on the next tick");
    ASSERT_TRUE(eventually(
        [&] { return c.logged("T_RADAR_CLIENT_vSetupNetworkInterface added multicast"); }, 60000));
    EXPECT_TRUE(eventually([&] {
        return n.groups(kClient).find("239.1.0.1") != std::string::npos;
    })) << n.groups(kClient);
    ASSERT_TRUE(eventually(
        [&] { return c.logged("T_RADAR_CLIENT_bRegisterForNetworkData register with master"); },
        30000));
    // The master answers the registration when its datagram arrives, after
    // the client has logged sending it.
    EXPECT_TRUE(eventually([&] {
        return m.logged("T_RADAR_SERVER_bSynchronizeNewClientControls send current values");
    }));
    // Joined at one tick of the 10 s search, registered at the next.
    const double joined =
        logged_at(c.log(), "T_RADAR_CLIENT_vSetupNetworkInterface added multicast");
    const double registered =
        logged_at(c.log(), "T_RADAR_CLIENT_bRegisterForNetworkData register with master");
    EXPECT_GE(registered - joined, 9.5);
    EXPECT_LE(registered - joined, 15.0);
    ASSERT_TRUE(eventually([&] { return state_is(c, "3"); }));
    EXPECT_TRUE(eventually([&] {
        for (const char* k : {"SRMC", "SG00", "SG16", "SS02", "SS16", "SRRI", "SRTD", "SRMB"})
            if (c.setting(k) != m.setting(k)) return false;
        return true;
    })) << c.setting("SG00")
        << " " << m.setting("SG00");

    SCOPED_TRACE("a gain change on the client");
    c.control("setting CRGN 140");
    EXPECT_TRUE(eventually([&] { return m.setting("CRGN") == "140"; }));
    EXPECT_TRUE(eventually([&] { return m.setting("SG00") == "140"; }));
    EXPECT_TRUE(eventually([&] { return c.setting("SG00") == "140"; }));
    EXPECT_TRUE(frames_come(n, "frame 24478C0D"));
    // Sent once: the master's echo sets the mirror, so it is not sent back.
    EXPECT_EQ(c.logged_count("T_RADAR_CLIENT_vSendSettingToRadarServer CRGN"), 1u);

    SCOPED_TRACE("timed transmission is not stopped by the client's CRXT 0");
    m.control("setting CRXT 1");
    ASSERT_TRUE(eventually([&] { return c.setting("CRXT") == "1" && state_is(m, "9"); }));
    c.control("setting CRXT 0");
    EXPECT_TRUE(
        eventually([&] { return m.logged("T_RADAR_SERVER_bHandleSettingChange Fcid CRXT  0"); }));
    EXPECT_EQ(m.setting("CRXT"), "1");
    // Only transmission off ends it, and both with it.
    c.control("setting CRXM 0");
    EXPECT_TRUE(eventually([&] { return m.setting("CRXT") == "0" && state_is(m, "3"); }));
    EXPECT_TRUE(eventually([&] { return c.setting("CRXT") == "0" && state_is(c, "3"); }));

    SCOPED_TRACE("ZOOM on the client walks the master's ranges");
    ASSERT_TRUE(to_radar_view(c));
    for (int i = 0; i < 4; ++i) // 0.125 NM to 1 NM
        c.keys("ZOOM_OUT wait=300");
    EXPECT_TRUE(eventually([&] { return m.setting("SRRI") == "4"; }));
    EXPECT_TRUE(eventually([&] { return c.setting("SRRI") == "4"; }));
    EXPECT_TRUE(frames_come(n, "range 1"));

    SCOPED_TRACE("the master transmits: the client's view shows the echoes");
    m.control("setting CRXM 1");
    ASSERT_TRUE(eventually([&] { return state_is(c, "9"); }));
    std::vector<U16> px;
    EXPECT_TRUE(
        eventually([&] { return c.screenshot(px) && echoes_at_targets(px, 1852); }, 30000, 500))
        << echoes_at_targets(px, 1852);
    std::string menu = hot_menu(c);
    EXPECT_TRUE(offers(menu, "Stop Radar Transmission")) << menu;
    EXPECT_FALSE(offers(menu, "Start Transmission")) << menu;

    SCOPED_TRACE("the master's link goes: the client leaves; back: it joins again");
    ASSERT_TRUE(n.link(kUnit, false));
    EXPECT_TRUE(eventually(
        [&] { return c.logged("T_RADAR_CLIENT_vSetupNetworkInterface  unregistering multicast"); },
        120000));
    EXPECT_TRUE(eventually([&] {
        return n.groups(kClient).find("239.1.0.1") == std::string::npos;
    })) << n.groups(kClient);
    // Meanwhile the master's user ends transmission: the master's snapshot
    // then agrees with the client's reset, whenever its menu is looked at.
    m.control("setting CRXM 0");
    ASSERT_TRUE(eventually([&] { return m.setting("CRXM") == "0"; }));
    ASSERT_TRUE(n.link(kUnit, true));
    const std::string registeredLine =
        "T_RADAR_CLIENT_bRegisterForNetworkData register with master";
    ASSERT_EQ(c.logged_count(registeredLine), 1u);
    ASSERT_TRUE(eventually([&] { return c.logged("T_RADAR_vRestartTransmission"); }, 120000));
    // It was transmitting: transmission is off (and its menus reset, by the
    // same stop action) before the master's snapshot, a tick later, could
    // say so; the user is told once.
    EXPECT_TRUE(eventually([&] { return c.setting("CRXM") == "0"; }));
    ASSERT_EQ(c.logged_count(registeredLine), 1u) << "looked after the new registration (too slow)";
    EXPECT_TRUE(eventually([&] { return c.logged("T_RADAR_vShowMessage 7 Radar communication"); }));
    // EXIT ends the message before its 10 s are up.
    ASSERT_TRUE(radar_keys(c, "EXIT"));
    EXPECT_TRUE(eventually([&] { return c.logged("T_RADAR_vClearMessage 7"); }));
    const std::string log = c.log();
    EXPECT_LT(logged_at(log, "T_RADAR_vClearMessage 7") -
                  logged_at(log, "T_RADAR_vShowMessage 7 Radar communication"),
              9.5)
        << log;
    menu = hot_menu(c);
    EXPECT_TRUE(offers(menu, "Start Transmission")) << menu;
    EXPECT_TRUE(offers(menu, "Start Timed Transmission")) << menu;
    EXPECT_FALSE(offers(menu, "Stop Radar Transmission")) << menu;
    EXPECT_TRUE(eventually([&] { return n.groups(kClient).find("239.1.0.1") != std::string::npos; },
                           60000));
    EXPECT_EQ(c.logged_count("T_RADAR_vShowMessage 7"), 1u) << "told once";
}

// Any GMSG peer may register with the master: it gets the 54 radar values in
// their order, once per registration, and is listed once whatever address it
// came from; of its changes only the keys a client forwards are taken.
TEST_F(SystemRadar, MasterSendsItsRadarToAnyPeerAndTakesOnlyClientKeys) {
    RadarNetwork n({}, nullptr, 0, 1);
    ASSERT_TRUE(n.ok());
    Unit& m = n.unit();
    ASSERT_TRUE(m.started());
    ASSERT_TRUE(eventually([&] { return state_is(m, "3"); }, 60000));
    unit_test::NetProbe p(n.ns(kClient), n.dir() + "/probe", RADARSHARE_PROBE);
    ASSERT_TRUE(eventually([&] { return p.says("ready"); }));

    std::vector<std::string> keys = {"CRSE", "SRMC", "CRXM", "CRXT",
                                     "SRIR", "SRHA", "SRPP", "CRSC"};
    char k[16];
    for (int i = 0; i <= 16; ++i) {
        std::snprintf(k, sizeof k, "SS%02d", i);
        keys.push_back(k);
    }
    for (const char* key : {"SRFC", "CRRG", "SRRI", "SRCT", "SRFT", "SRSB", "SRSE", "SRTR", "SRTP",
                            "SRTD", "SRMB", "CRGN"})
        keys.push_back(key);
    for (int i = 0; i <= 16; ++i) {
        std::snprintf(k, sizeof k, "SG%02d", i);
        keys.push_back(k);
    }
    auto received = [&p] {
        std::vector<std::string> out;
        std::istringstream in(p.output());
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("change ", 0) == 0) out.push_back(line.substr(7, 4));
        return out;
    };
    p.send("register 10.77.0.1 4660");
    ASSERT_TRUE(eventually([&] { return received().size() >= 54; })) << p.output();
    EXPECT_EQ(received(), keys);
    EXPECT_TRUE(p.says("change SG00 200"));

    SCOPED_TRACE("a change of a key no client forwards");
    const std::string mac = m.setting("SMAC");
    p.send("change 10.77.0.1 SMAC 1234");
    EXPECT_TRUE(eventually([&] { return m.logged("is no radar key a client changes"); }));
    EXPECT_EQ(m.setting("SMAC"), mac);

    SCOPED_TRACE("registered twice, listed once");
    p.send("register 10.77.0.1 4660");
    ASSERT_TRUE(eventually([&] { return received().size() >= 108; })) << p.output();
    std::vector<std::string> twice = keys;
    twice.insert(twice.end(), keys.begin(), keys.end());
    EXPECT_EQ(received(), twice);
    p.send("change 10.77.0.1 CRGN 140");
    ASSERT_TRUE(eventually([&] { return p.says("change SG00 140"); }));
    EXPECT_TRUE(eventually([&] { return m.setting("CRGN") == "140"; }));
    EXPECT_EQ(p.count("change CRGN 140"), 1u) << "one entry, one echo";
}

// The registrations the master took: "ADDRESS mac MAC" for each, in order.
std::vector<std::string> registrations(Unit& m) {
    const std::string flag = "request->registerFlag = 1 u32Address = ";
    std::vector<std::string> out;
    std::istringstream in(m.log());
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(flag);
        if (at == std::string::npos) continue;
        std::string rest = line.substr(at + flag.size());
        const size_t comma = rest.find(", mac = ");
        if (comma != std::string::npos) rest.replace(comma, 8, " mac ");
        out.push_back(rest);
    }
    return out;
}

// A client that registers while the master has not yet found its sensor
// gets a model code of none and no tables; when the master learns the
// sensor's model, so does the client, and its ZOOM_OUT then reaches the
// master's farthest range. It kept code 0 and stopped at 24 NM.
TEST_F(SystemRadar, AClientRegisteredBeforeTheSensorLearnsItsModel) {
    // The sensor keeps silent from before the master starts.
    const std::string silent = "/tmp/kvr" + std::to_string(getpid()) + "-sensor/silent";
    RadarNetwork n(
        {}, [silent](const std::string&) { sh("touch " + silent); }, 1);
    ASSERT_TRUE(n.ok());
    ASSERT_EQ(n.silent(), silent);
    Unit& m = n.unit();
    Unit& c = n.client();
    ASSERT_TRUE(m.started()) << m.log();
    ASSERT_TRUE(c.started()) << c.log();
    ASSERT_TRUE(eventually(
        [&] {
            return m.logged("T_RADAR_SERVER_bSynchronizeNewClientControls send current values");
        },
        60000))
        << m.log();
    EXPECT_EQ(m.setting("SRMC"), "0");

    sh("rm -f " + silent);
    ASSERT_TRUE(eventually([&] { return m.setting("SRMC") == "10" && state_is(m, "3"); }, 60000))
        << m.log();
    EXPECT_TRUE(eventually([&] {
        // The seventeen ranges' gain and STC tables.
        for (unsigned i = 0; i < 17; ++i) {
            char g[8], s[8];
            snprintf(g, sizeof g, "SG%02u", i);
            snprintf(s, sizeof s, "SS%02u", i);
            if (c.setting(g) != m.setting(g) || c.setting(s) != m.setting(s)) return false;
        }
        return c.setting("SRMC") == "10";
    })) << c.setting("SRMC")
        << " " << c.setting("SG16") << " " << m.setting("SG16");

    // ZOOM_OUT on the client, one press at a time, to the farthest range.
    ASSERT_TRUE(to_radar_view(c));
    std::string last;
    for (int i = 0; i < 24 && (last = m.setting("SRRI")) != "16"; ++i) {
        c.keys("ZOOM_OUT");
        eventually([&] { return m.setting("SRRI") != last; }, 5000);
    }
    EXPECT_EQ(m.setting("SRRI"), "16") << "the client stopped at range " << c.setting("SRRI");
    EXPECT_TRUE(eventually([&] { return c.setting("SRRI") == "16"; }));
}

// A client unit that vanishes without unregistering and comes back at
// another address (the same unit: its serial, so its MAC) takes the place
// of its old entry: it gets the snapshot again, and each change goes out
// once, not also to the address it left.
TEST_F(SystemRadar, ClientBackAtANewAddressIsListedOnce) {
    constexpr int kNewAddress = kClient + 1;
    RadarNetwork n({}, nullptr, 1, 1);
    ASSERT_TRUE(master_and_client_up(n));
    Unit& m = n.unit();
    Unit& c = n.client();
    ASSERT_TRUE(eventually(
        [&] { return c.logged("T_RADAR_CLIENT_bRegisterForNetworkData register with master"); },
        60000));
    ASSERT_TRUE(eventually([&] { return state_is(c, "3"); }));

    SCOPED_TRACE("gone without a word, back at a new address");
    c.send_signal(SIGKILL);
    ASSERT_TRUE(c.ended());
    Unit& back = n.add_client(kNewAddress, kClient);
    ASSERT_TRUE(back.started());
    ASSERT_TRUE(eventually(
        [&] { return back.logged("T_RADAR_CLIENT_bRegisterForNetworkData register with master"); },
        60000));
    ASSERT_TRUE(eventually([&] { return registrations(m).size() == 2; })) << m.log();
    const std::vector<std::string> r = registrations(m);
    EXPECT_NE(r[0].substr(0, 8), r[1].substr(0, 8)) << "two addresses";
    EXPECT_EQ(r[0].substr(8), r[1].substr(8)) << "one MAC";
    EXPECT_TRUE(eventually([&] {
        return m.logged_count("T_RADAR_SERVER_bSynchronizeNewClientControls send current values") ==
               2;
    }));
    EXPECT_TRUE(eventually([&] { return state_is(back, "3"); }));

    SCOPED_TRACE("a change on the master goes to the one entry");
    m.control("setting CRGN 141");
    ASSERT_TRUE(eventually([&] { return back.setting("CRGN") == "141"; }));
    // An entry left for the old address would come first in the table.
    EXPECT_EQ(m.logged_count("T_RADAR_SERVER_vSendSettingsToNetworkDestinations Fcid CRGN  141"),
              1u);
}

// One record of a recording as the image task writes it: "CRDR", a mail
// header, Cmd and seven words, then an image packet of four sweeps, every
// sample byte `samples`.
std::string recording_record(unsigned rangeIdx, unsigned gain, unsigned position,
                             char samples = 0x77) {
    std::string r(kRecordSize, '\0');
    auto word = [&r](size_t at, unsigned v) {
        for (int i = 0; i < 4; ++i)
            r[at + i] = static_cast<char>(v >> (8 * i));
    };
    r.replace(0, 4, "CRDR");
    word(20, 131); // Cmd
    word(24, 4);   // step
    word(28, position);
    word(32, 1068); // data length
    word(36, 1024); // sweeps a turn
    word(40, 4);    // sweeps a packet
    word(44, rangeIdx);
    word(48, gain);
    const size_t p = 52; // the packet
    r[p] = '{';
    r[p + 37] = 4;
    r[p + 39] = 0x02; // 512 samples
    r[p + 41] = 0x04; // 1024 sweeps
    r[p + 42] = static_cast<char>(position & 0xFF);
    r[p + 43] = static_cast<char>(position >> 8);
    for (size_t i = p + 44; i < p + 1068; ++i)
        r[i] = samples;
    return r;
}

// A recording in the working directory plays in place of the sensor in the
// simulator, its range and gain with it; a wrong marker and a record with a
// range index past the tables are passed over, and the end loops.
TEST_F(SystemRadar, SimulatorPlaysTheRecordingInItsWorkingDirectory) {
    RadarNetwork n({"KORVID_SIMULATOR=1"}, [](const std::string& root) {
        sh("mkdir -p " + root + "/usr/korvid");
        std::ofstream f(root + "/usr/korvid/RadarRecording", std::ios::binary);
        f << recording_record(4, 150, 0) << "XXXX" << recording_record(40, 151, 4)
          << recording_record(4, 150, 8);
    });
    ASSERT_TRUE(n.ok());
    Unit& u = n.unit();
    ASSERT_TRUE(u.started());
    ASSERT_TRUE(eventually([&] { return u.setting("CRXM") == "1" && state_is(u, "9"); }, 30000));
    EXPECT_TRUE(eventually([&] { return u.setting("SRRI") == "4"; }));
    EXPECT_TRUE(eventually([&] { return u.setting("CRGN") == "150"; }));
    EXPECT_TRUE(eventually([&] { return u.logged("record skipped (range 40"); }));
    EXPECT_EQ(u.setting("SG04"), "150");
    EXPECT_NE(u.setting("CRGN"), "151") << "the skipped record's gain is never taken";
}

// A recording made on a master, copied as RadarRecording into a simulator
// unit's working directory, plays back there in place of the sensor: the
// simulator shows the recorded picture, at the range and gain the records
// carry.
TEST_F(SystemRadar, MastersRecordingPlaysBackInTheSimulator) {
    const std::string kept = "/tmp/kvr" + std::to_string(getpid()) + "-recording";
    {
        RadarNetwork n;
        ASSERT_TRUE(ready_in_radar_view(n));
        Unit& u = n.unit();
        for (int i = 0; i < 4; ++i) // 0.125 NM to 1 NM
            u.keys("ZOOM_OUT wait=300");
        ASSERT_TRUE(eventually([&] { return u.setting("SRRI") == "4"; }));
        // A gain no model starts with, so the simulator can only have it
        // from the records.
        u.control("setting CRGN 190");
        ASSERT_TRUE(eventually([&] { return u.setting("SG04") == "190"; }));
        u.control("setting CRXM 1");
        ASSERT_TRUE(eventually([&] { return state_is(u, "9"); }));
        const std::string file = u.root() + "/usr/korvid/RadarRecording1";
        u.control("setting CRRD 1");
        // Two turns and more of 256 packets.
        ASSERT_TRUE(eventually([&] { return file_size(file) >= 600 * kRecordSize; }, 60000, 500));
        u.control("setting CRRD 0");
        ASSERT_TRUE(eventually([&] { return file_size(file) % kRecordSize == 0; }));
        ASSERT_EQ(sh("cp " + file + " " + kept), 0);
    }
    // Behind it, three seconds of empty records of another gain: seen, and
    // then the recorded gain again, they show the recording looping.
    {
        std::ofstream f(kept, std::ios::binary | std::ios::app);
        for (unsigned i = 0; i < 150; ++i)
            f << recording_record(4, 170, i * 4 % 1024, 0);
    }
    RadarNetwork n({"KORVID_SIMULATOR=1"}, [&kept](const std::string& root) {
        sh("mkdir -p " + root + "/usr/korvid && cp " + kept + " " + root +
           "/usr/korvid/RadarRecording");
    });
    sh("rm -f " + kept);
    ASSERT_TRUE(n.ok());
    // The live scene must not reach the picture: the sensor says nothing.
    sh("touch " + n.silent());
    Unit& u = n.unit();
    ASSERT_TRUE(u.started());
    ASSERT_TRUE(eventually([&] { return u.setting("CRXM") == "1" && state_is(u, "9"); }, 30000));
    EXPECT_TRUE(eventually([&] { return u.setting("SRRI") == "4"; }));
    EXPECT_TRUE(eventually([&] { return u.setting("CRGN") == "190"; }));
    ASSERT_TRUE(to_radar_view(u));
    EXPECT_TRUE(eventually([&] { return u.setting("CRGN") == "170"; }, 60000, 100));
    EXPECT_TRUE(eventually([&] { return u.setting("CRGN") == "190"; }, 60000, 100));
    // The empty records blanked part of the picture; the recording paints it
    // again.
    std::vector<U16> px;
    EXPECT_TRUE(
        eventually([&] { return u.screenshot(px) && echoes_at_targets(px, 1852); }, 30000, 500))
        << echoes_at_targets(px, 1852);
}

TEST_F(SystemRadar, SimulatorBringsTheRadarUpAndTransmits) {
    RadarNetwork n({"KORVID_SIMULATOR=1"});
    ASSERT_TRUE(n.ok());
    Unit& u = n.unit();
    ASSERT_TRUE(u.started());
    ASSERT_TRUE(eventually([&] { return state_is(u, "3") || state_is(u, "9"); }, 30000));
    EXPECT_EQ(u.setting("SRMC"), "6");
    EXPECT_TRUE(eventually([&] { return u.setting("CRXM") == "1" && state_is(u, "9"); }, 30000));

    // The timed transmission's two times say they are seconds.
    ASSERT_TRUE(support::keys_free(u, u.setting("CVEW")));
    ASSERT_TRUE(radar_menu_item(u, "Installation")) << u.dump("menu");
    const std::string menu = u.dump("menu");
    EXPECT_NE(menu.find("\n  Transmission Time\t30sec\n"), std::string::npos) << menu;
    EXPECT_NE(menu.find("\n  Standby Time\t30sec\n"), std::string::npos) << menu;
}

// The adjustments as a person makes them on the master: a marker created
// from the hot menu and kept with INFO, another thrown away with EXIT; the
// heading line and the blanked sector through the installation menu, each
// step going to the sensor, and one ended by leaving the view; the picture
// blank in the sector; and the messages: "Radar Ready" goes by itself, a
// failed tune stays until EXIT.
TEST_F(SystemRadar, MarkersHeadingLineSectorAndMessagesOnTheMaster) {
    RadarNetwork n({}, nullptr, 0, 0, {"--tune", "never"});
    ASSERT_TRUE(n.ok());
    Unit& u = n.unit();
    ASSERT_TRUE(u.started());
    ASSERT_TRUE(eventually([&] { return state_is(u, "3"); }, 60000));

    SCOPED_TRACE("Radar Ready goes by itself");
    EXPECT_TRUE(eventually([&] { return u.logged("T_RADAR_vShowMessage 3 Radar Ready"); }));
    EXPECT_TRUE(eventually([&] { return u.logged("T_RADAR_vClearMessage 3"); }, 15000));
    const double ready = logged_at(u.log(), "T_RADAR_vClearMessage 3") -
                         logged_at(u.log(), "T_RADAR_vShowMessage 3 Radar Ready");
    EXPECT_GE(ready, 2.9);
    EXPECT_LE(ready, 4.5);

    ASSERT_TRUE(to_radar_view(u));
    for (int i = 0; i < 7; ++i) // 0.125 NM to 3 NM
        u.keys("ZOOM_OUT wait=300");
    ASSERT_TRUE(eventually([&] { return u.setting("SRRI") == "7"; }));

    SCOPED_TRACE("Create EBL/VRM1, kept with INFO");
    std::string shown;
    ASSERT_TRUE(support::press_until(
        u, "menu", "MENU", "M_MENU",
        [](const std::string& t) { return t.find("Create EBL/VRM1") != std::string::npos; }, 3,
        shown))
        << shown;
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "Create EBL/VRM1")) << u.dump("menu");
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    ASSERT_TRUE(radar_keys(u, "INFO"));
    EXPECT_TRUE(eventually([&] { return float_of(u.setting("CRE1")) == 10.0; }))
        << u.setting("CRE1");
    EXPECT_NEAR(float_of(u.setting("CRV1")), 0.99, 1e-5);

    SCOPED_TRACE("Create EBL/VRM2, thrown away with EXIT");
    ASSERT_TRUE(support::press_until(
        u, "menu", "MENU", "M_MENU",
        [](const std::string& t) { return t.find("Create EBL/VRM2") != std::string::npos; }, 3,
        shown))
        << shown;
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "Create EBL/VRM2")) << u.dump("menu");
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    ASSERT_TRUE(radar_keys(u, "RIGHT", 2));
    ASSERT_TRUE(radar_keys(u, "EXIT"));
    EXPECT_TRUE(eventually([&] { return support::key_user(u, "INFO") != "M_RADAR"; }));
    EXPECT_EQ(float_of(u.setting("CRE2")), 999.0);
    EXPECT_EQ(float_of(u.setting("CRV2")), 999.0);

    SCOPED_TRACE("a sector whose end moved counter-clockwise is stored clockwise");
    ASSERT_TRUE(installation_item(u, "Sector Blanking")) << u.dump("menu");
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    ASSERT_TRUE(radar_keys(u, "RIGHT", 2));
    ASSERT_TRUE(radar_keys(u, "INFO"));
    ASSERT_TRUE(radar_keys(u, "LEFT", 3));
    ASSERT_TRUE(radar_keys(u, "INFO"));
    EXPECT_TRUE(eventually([&] { return u.setting("SRSB") == "1023"; }));
    EXPECT_EQ(u.setting("SRSE"), "2");
    // No heading-line offset: the sensor gets the spokes as they are.
    EXPECT_TRUE(frames_come(n, "frame 269C03FF00020D"));
    ASSERT_TRUE(installation_item(u, "Clear Blank Sector")) << u.dump("menu");
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    EXPECT_TRUE(eventually([&] { return u.setting("SRSB") == "0" && u.setting("SRSE") == "0"; }));
    EXPECT_TRUE(eventually([&] {
        return u.dump("menu").find("Sector Blanking") != std::string::npos;
    })) << u.dump("menu");

    SCOPED_TRACE("the heading line turns past a whole turn, every step to the sensor");
    u.control("setting SRHA 1020");
    ASSERT_TRUE(eventually([&] { return u.setting("SRHA") == "1020"; }));
    ASSERT_TRUE(installation_item(u, "Adjust Heading Line")) << u.dump("menu");
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    ASSERT_TRUE(radar_keys(u, "RIGHT", 3));
    EXPECT_TRUE(eventually([&] { return u.setting("SRHA") == "1023"; }));
    EXPECT_TRUE(frames_come(n, "frame 263003FF0D"));
    ASSERT_TRUE(radar_keys(u, "RIGHT", 2));
    EXPECT_TRUE(frames_come(n, "frame 263000010D"));
    ASSERT_TRUE(radar_keys(u, "INFO"));
    EXPECT_EQ(u.setting("SRHA"), "1");

    SCOPED_TRACE("leaving the radar view ends a running adjustment as EXIT does");
    ASSERT_TRUE(installation_item(u, "Adjust Heading Line")) << u.dump("menu");
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    ASSERT_TRUE(radar_keys(u, "RIGHT", 2));
    EXPECT_TRUE(eventually([&] { return u.setting("SRHA") == "3"; }));
    EXPECT_NE(u.dump("menu").find(" hidden"), std::string::npos) << u.dump("menu");
    u.control("setting CVEW 49");
    EXPECT_TRUE(eventually([&] { return u.setting("SRHA") == "1"; })) << u.setting("SRHA");
    EXPECT_TRUE(eventually([&] { return u.dump("menu").find(" hidden") == std::string::npos; }))
        << u.dump("menu");
    EXPECT_NE(support::key_user(u, "INFO"), "M_RADAR");

    u.keys("EXIT EXIT EXIT EXIT");
    EXPECT_TRUE(eventually([&] { return u.dump("menu") == "menu none\n"; }));
    ASSERT_TRUE(to_radar_view(u));

    SCOPED_TRACE("spokes 50 to 98 are blank while transmitting");
    u.control("setting SRHA 0");
    u.control("setting SRSB 50");
    u.control("setting SRSE 100");
    EXPECT_TRUE(frames_come(n, "frame 269C003200640D"));
    u.control("setting CRXM 1");
    ASSERT_TRUE(eventually([&] { return state_is(u, "9"); }));
    std::vector<U16> px;
    auto blank_at = [&px](double spoke, int radius) {
        const double a = spoke * 2 * M_PI / 1024;
        const int x = 480 + static_cast<int>(std::lround(radius * std::sin(a)));
        const int y = 239 - static_cast<int>(std::lround(radius * std::cos(a)));
        return px[static_cast<size_t>(y * 800 + x)] == 0xC618;
    };
    EXPECT_TRUE(eventually(
        [&] {
            return u.screenshot(px) && blank_at(52, 180) && blank_at(74, 100) && blank_at(96, 60) &&
                   !blank_at(110, 100) && !blank_at(40, 100);
        },
        30000, 500));
    u.control("setting CRXM 0");
    ASSERT_TRUE(eventually([&] { return state_is(u, "3"); }));

    SCOPED_TRACE("a tune that never ends: the failure stays until EXIT");
    u.control("setting CRAT 1");
    EXPECT_TRUE(eventually([&] { return u.logged("T_RADAR_vShowMessage 2 Radar Tuning"); }));
    ASSERT_TRUE(
        eventually([&] { return u.logged("T_RADAR_vShowMessage 5 Radar tuning failed"); }, 60000));
    EXPECT_TRUE(eventually([&] { return support::key_user(u, "EXIT") == "M_RADAR"; }));
    EXPECT_FALSE(u.logged("T_RADAR_vClearMessage 5"));
    ASSERT_TRUE(radar_keys(u, "EXIT"));
    EXPECT_TRUE(eventually([&] { return u.logged("T_RADAR_vClearMessage 5"); }));
    EXPECT_EQ(u.setting("CRAT"), "0");
}

// Steps the views with VIEW, one press at a time, each seen to change the
// view, until `view` is on the screen and its radar keys are taken.
::testing::AssertionResult view_by_keys(Unit& u, const std::string& view) {
    const bool there = eventually(
        [&] {
            const std::string was = u.setting("CVEW");
            if (was == view) return true;
            if (!support::press_when_taken(u, "VIEW", "M_VIEWKEY")) return false;
            eventually([&] { return u.setting("CVEW") != was; }, 5000, 300);
            return u.setting("CVEW") == view;
        },
        60000, 100);
    if (!there) return ::testing::AssertionFailure() << "view " << u.setting("CVEW");
    if (eventually([&] { return support::key_user(u, "ZOOM_IN") == "M_RADAR"; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the radar keys not taken";
}

// Closes the menus and what holds EXIT over them (a note's box) with EXIT.
::testing::AssertionResult no_menu(Unit& u) {
    if (eventually([&] {
            if (u.dump("menu") == "menu none\n") return true;
            support::close_alarm_boxes(u);
            if (support::key_user(u, "EXIT") == "M_MENU") u.keys("EXIT");
            return false;
        }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << u.dump("menu");
}

bool menu_shows(Unit& u, const std::string& row) {
    return eventually([&] { return u.dump("menu").find(row) != std::string::npos; });
}

// From a first start, by keys as a new owner would: the installation
// settings are refused outside a radar view; the radar view's hot menu shows
// its controls with their icons; "Tune" opens, "Auto Tune" runs on the
// sensor and then asks whether to transmit, and "No" leaves the radar in
// standby; "Manual Tune" puts the sensor into its manual tune, which a step
// of "Fine" ends without a question.
TEST_F(SystemRadar, TuneAndManualTuneByKeysFromAFirstStart) {
    RadarNetwork n({}, nullptr, 0, 0, {}, true);
    ASSERT_TRUE(n.ok());
    Unit& u = n.unit();
    ASSERT_TRUE(u.started());
    ASSERT_TRUE(support::keys_free(u));
    ASSERT_TRUE(eventually([&] { return state_is(u, "3"); }, 60000));

    SCOPED_TRACE("installation outside a radar view: refused, with the reason");
    ASSERT_TRUE(radar_menu_item(u, "Installation")) << u.dump("menu");
    ASSERT_TRUE(support::press_when_taken(u, "RIGHT", "M_MENU"));
    EXPECT_TRUE(eventually([&] {
        return u.logged("Change to a radar view before adjusting the installation settings");
    }));
    EXPECT_NE(u.dump("menu").find("> Installation"), std::string::npos) << u.dump("menu");
    ASSERT_TRUE(no_menu(u));

    SCOPED_TRACE("the radar view's hot menu");
    ASSERT_TRUE(view_by_keys(u, "65"));
    std::string shown;
    ASSERT_TRUE(support::press_until(
        u, "menu", "MENU", "M_MENU",
        [](const std::string& t) { return t.rfind("menu hot", 0) == 0; }, 3, shown))
        << shown;
    EXPECT_TRUE(support::still_region_is(u, "menu", KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                         "radar_hot_menu", 160, 640, {{0, 480}}));
    ASSERT_TRUE(no_menu(u));

    SCOPED_TRACE("Tune, then Auto Tune: the question");
    ASSERT_TRUE(installation_item(u, "Tune")) << u.dump("menu");
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    ASSERT_TRUE(menu_shows(u, "> Auto Tune")) << u.dump("menu");
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    EXPECT_TRUE(eventually([&] { return u.logged("T_RADAR_vShowMessage 2 Radar Tuning"); }));
    ASSERT_TRUE(eventually([&] { return u.logged("T_RADAR_vConfirmStartTransmission"); }, 30000));
    EXPECT_TRUE(support::still_region_is(u, "menu", KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                         "radar_auto_tune_question", 120, 560, {{170, 140}}));
    EXPECT_EQ(u.setting("CRAT"), "0");

    SCOPED_TRACE("No: the radar stays in standby");
    ASSERT_TRUE(support::press_when_taken(u, "LEFT", "M_NAV"));
    EXPECT_TRUE(eventually([&] { return support::key_user(u, "LEFT") != "M_NAV"; }));
    EXPECT_TRUE(state_is(u, "3"));
    EXPECT_EQ(u.setting("CRXM"), "0");

    SCOPED_TRACE("Manual Tune, ended by a step of Fine");
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "Manual Tune")) << u.dump("menu");
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    EXPECT_TRUE(eventually([&] { return u.logged("radar state RADAR_STATE_MANUAL_TUNE"); }));
    EXPECT_TRUE(eventually([&] { return u.setting("CRMT") == "0"; }));
    ASSERT_TRUE(menu_shows(u, "> Fine")) << u.dump("menu");
    const std::string fine = u.setting("SRFT");
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    EXPECT_TRUE(eventually([&] { return u.setting("SRFT") != fine; })) << u.dump("menu");
    EXPECT_TRUE(
        eventually([&] { return u.logged_count("radar state RADAR_STATE_TUNING_DONE") >= 2; }));
    EXPECT_TRUE(eventually([&] { return state_is(u, "3"); }));
    EXPECT_EQ(u.logged_count("T_RADAR_vConfirmStartTransmission"), 1u) << "asked once";
}

// A host on the link that is not the sensor sends from the sensor port what
// a sensor would (its own address, a count-down, a status, transmission off,
// a model code, a turn of echoes everywhere): the master drops and counts
// it all, and neither the picture nor the radar's state changes.
TEST_F(SystemRadar, AStrangersFramesChangeNothing) {
    constexpr int kStranger = kClient;
    RadarNetwork n({}, nullptr, 0, 1);
    ASSERT_TRUE(n.ok());
    Unit& u = n.unit();
    ASSERT_TRUE(u.started());
    ASSERT_TRUE(eventually([&] { return state_is(u, "3"); }, 60000));
    ASSERT_TRUE(to_radar_view(u));
    for (int i = 0; i < 4; ++i) // 0.125 NM to 1 NM
        u.keys("ZOOM_OUT wait=300");
    ASSERT_TRUE(eventually([&] { return u.setting("SRRI") == "4"; }));
    u.control("setting CRXM 1");
    ASSERT_TRUE(eventually([&] { return state_is(u, "9"); }));
    std::vector<U16> px;
    auto picture = [&] {
        return support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                       "radar_view_1nm", support::crop(px, 160, 0, 640, 480), 640,
                                       480);
    };
    ASSERT_TRUE(eventually([&] { return u.screenshot(px) && picture(); }, 30000, 500)) << picture();
    const std::string model = u.setting("SRMC");
    const size_t states = u.logged_count("radar state");

    const std::string out = n.dir() + "/stranger";
    ASSERT_EQ(sh("ip netns exec " + n.ns(kStranger) + " " KORVID_PYTHON " " +
                 std::string(KORVID_SYSTEM_TEST_DIR) + "/radar_stranger.py 10.77.0.1 > " + out),
              0);
    std::ifstream in(out);
    int sent = 0;
    in >> sent;
    ASSERT_GT(sent, 256);
    // The last one comes 6 s after the rest, past the limited log's period,
    // so its line is written.
    const std::string last =
        "from 10.77.0.3:10001 is not the sensor's, dropped (" + std::to_string(sent) + " so far)";
    ASSERT_TRUE(eventually([&] { return u.logged(last); })) << u.log();
    EXPECT_TRUE(state_is(u, "9")) << u.setting("CRSE");
    EXPECT_EQ(u.logged_count("radar state"), states) << "the state never moved";
    EXPECT_EQ(u.setting("SRMC"), model);
    EXPECT_TRUE(u.screenshot(px) && picture()) << picture();
}

// A host that takes the sensor's own address and port floods the master for
// 20 s with what a sensor says, turning its state back and forth at every
// turn of frames: each kind of line (a change between two states, a
// count-down, a status, a command of the set-up, a message shown) is logged
// the first time and then at most once in 5 s with a count, so the flood
// adds a few hundred lines (a few dozen kinds, some lines a second), not
// some for each frame.
TEST_F(SystemRadar, FramesFromTheSensorsOwnAddressAddOnlyAFewLogLines) {
    RadarNetwork n;
    ASSERT_TRUE(n.ok());
    Unit& u = n.unit();
    ASSERT_TRUE(u.started());
    ASSERT_TRUE(eventually([&] { return state_is(u, "3"); }, 60000));
    ASSERT_TRUE(u.logged("radar state RADAR_STATE_READY")) << u.log();
    const size_t before = u.logged_count("");
    const auto start = std::chrono::steady_clock::now();
    constexpr int kSeconds = 20;
    const std::string out = n.dir() + "/forger", stop = n.dir() + "/forger.stop";
    ASSERT_EQ(sh("ip netns exec " + n.ns(kSensor) + " " KORVID_PYTHON " " +
                 std::string(KORVID_SYSTEM_TEST_DIR) + "/radar_forger.py 10.77.0.1 " +
                 std::to_string(kSeconds) + " " + stop + " > " + out + " &"),
              0);
    // The unit has read the flood once it takes the last word's model code.
    const bool read = eventually([&] { return u.setting("SRMC") == "77"; }, 150000);
    ASSERT_EQ(sh("touch " + stop), 0);
    int sent = 0;
    ASSERT_TRUE(eventually([&] {
        std::ifstream in(out);
        return static_cast<bool>(in >> sent);
    }));
    ASSERT_TRUE(read) << u.setting("SRMC");
    ASSERT_GT(sent, 10000);
    EXPECT_TRUE(u.alive());
    // The kinds the flood brings, each logged at least once.
    for (const char* line : {"Warmup Countdown 5 seconds", "radar Sensor Status: standby",
                             "saved model code", "Radar IP 10.77.0.2", "setting active"})
        EXPECT_TRUE(u.logged(line)) << line;
    const size_t added = u.logged_count("") - before;
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
            .count();
    EXPECT_LE(added, static_cast<size_t>(25 * seconds + 100))
        << sent << " datagrams in " << seconds << " s\n"
        << u.log().substr(u.log().size() > 20000 ? u.log().size() - 20000 : 0);
}

// The radar cursor in the simulator, whose boat moves: one pixel for a
// press and six for each repeat of a held key, a map position off the boat,
// kept on the screen while the boat moves on, and gone with EXIT. A client
// of the simulating master shows the blinking "Simulation" banner.
TEST_F(SystemRadar, CursorFollowsTheBoatAndAClientOfASimulatorShowsTheBanner) {
    RadarNetwork n({"KORVID_SIMULATOR=1"}, nullptr, 1);
    ASSERT_TRUE(n.ok());
    Unit& u = n.unit();
    Unit& c = n.client();
    ASSERT_TRUE(u.started());
    ASSERT_TRUE(c.started());
    ASSERT_TRUE(eventually([&] { return u.setting("CRXM") == "1" && state_is(u, "9"); }, 30000));
    ASSERT_TRUE(to_radar_view(u));

    SCOPED_TRACE("a press: one pixel up from the centre");
    ASSERT_TRUE(radar_keys(u, "UP"));
    ASSERT_TRUE(eventually([&] { return u.setting("ICAC") == "1" && u.setting("ICPY") == "241"; }))
        << u.setting("ICAC") << " " << u.setting("ICPY");
    EXPECT_EQ(u.setting("ICPX"), "480");
    EXPECT_EQ(u.setting("ICLV"), "1");

    SCOPED_TRACE("held: six pixels a repeat, and no further than the window");
    u.keys("UP:hold=2500");
    int y = 0;
    EXPECT_TRUE(eventually([&] {
        y = std::atoi(u.setting("ICPY").c_str());
        // The hold's first event is one pixel, each repeat six.
        return y > 248 && (y - 242) % 6 == 0;
    })) << y;
    u.keys("UP:hold=8000");
    EXPECT_TRUE(eventually([&] { return u.setting("ICPY") == "469"; })) << u.setting("ICPY");

    SCOPED_TRACE("the boat moves on and the cursor keeps its place on the screen");
    const std::string lat = u.setting("ICLT"), lon = u.setting("ICLN");
    EXPECT_TRUE(
        eventually([&] { return u.setting("ICLT") != lat || u.setting("ICLN") != lon; }, 30000));
    EXPECT_EQ(u.setting("ICPY"), "469");
    EXPECT_EQ(u.setting("ICPX"), "480");
    ASSERT_TRUE(radar_keys(u, "EXIT"));
    EXPECT_TRUE(eventually([&] { return u.setting("ICAC") == "0"; }));

    SCOPED_TRACE("the client's banner blinks");
    ASSERT_TRUE(eventually([&] { return state_is(c, "9"); }, 90000));
    ASSERT_TRUE(to_radar_view(c));
    // The banner: a box filled in one colour at the top edge, centred over
    // the radar part of the screen (a thousand pixels and more of it).
    std::vector<U16> px;
    auto banner = [&px] {
        std::map<U16, int> count;
        for (int row = 2; row < 18; ++row)
            for (int x = 380; x < 580; ++x)
                ++count[px[static_cast<size_t>(row * 800 + x)]];
        for (auto [colour, n] : count)
            if (colour != 0 && n > 1000) return true;
        return false;
    };
    EXPECT_TRUE(eventually([&] { return c.screenshot(px) && banner(); }, 30000, 250));
    EXPECT_TRUE(eventually([&] { return c.screenshot(px) && !banner(); }, 30000, 250));
}

} // namespace
