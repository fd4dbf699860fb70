// The autopilot link against the emulated autopilot (qlsim_link.h): qlsim
// finds the unit by SLP, registers, authenticates and reports its status;
// it logs every message, decoded and checked, which the test reads.
#include "qlsim_link.h"
#include "support/command.h"
#include "support/golden.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

namespace {

using unit_test::eventually;
using unit_test::has_line;
using unit_test::sh;

// The unit and qlsim on their link (qlsim_link.h).
class Autopilot : public ::testing::Test {
  protected:
    // What a test puts in the unit's root before it starts.
    virtual void prepare(const std::string&) {}
    // The unit's environment.
    virtual std::vector<std::string> environment() const {
        return {"KORVID_IFACE=eth0", "KORVID_SERIAL=240115010011"};
    }
    void SetUp() override {
        NEED_NETWORK();
        link_ = std::make_unique<unit_test::QlSimLink>(
            [this](const std::string& root) { prepare(root); }, environment());
        ASSERT_TRUE(link_->ok());
    }
    void TearDown() override { link_.reset(); }

    void ql(const std::string& line) { link_->ql(line); }
    std::string ql_log() const { return link_->ql_log(); }
    std::vector<std::string> ql_lines(const std::vector<std::string>& parts,
                                      size_t from = 0) const {
        return link_->ql_lines(parts, from);
    }
    std::string ql_line(const std::vector<std::string>& parts, size_t from = 0) const {
        return link_->ql_line(parts, from);
    }
    bool ql_waits(const std::vector<std::string>& parts, size_t from = 0) {
        return link_->ql_waits(parts, from);
    }
    size_t ql_size() const { return ql_log().size(); }
    unit_test::Unit& unit() { return link_->unit(); }
    void connect() { link_->connect(); }
    void start_gps(const std::string& lat_lon, const std::string& more = "") {
        ASSERT_TRUE(link_->start_gps(lat_lon, more));
    }
    // The boat's position from it.
    void wait_for_fix() {
        ASSERT_TRUE(eventually([&] {
            const std::string v = unit().setting("ILAT");
            return !v.empty() && v != "invalid";
        })) << unit().log();
    }
    // A track north from 45.5, 8.25 in steps of 25 m (RhumbSolve on the
    // international ellipsoid), for start_gps's --track.
    void write_track_north(int metres) {
        std::ofstream track(dir() + "/track");
        track << "45.5,8.25\n";
        const auto out = support::command_output("for s in $(seq 25 25 " + std::to_string(metres) +
                                                 "); do echo 45.5 8.25 0 $s; done | "
                                                 "RhumbSolve -e 6378388 0 -p 9");
        track << out.value_or("");
    }
    // The chart cursor made active by the cursor keys, pressed again when a
    // press went to a box that came up at that moment.
    bool cursor_active() {
        return eventually([&] {
            if (unit().setting("ICAC") == "1") return true;
            support::press_when_taken(unit(), "RIGHT", "M_NAV");
            return eventually([&] { return unit().setting("ICAC") == "1"; }, 3000);
        });
    }
    ::testing::AssertionResult keys_free() { return support::keys_free(unit()); }
    // The screen once two pictures in a row agree, cut to `area`, against
    // the golden `name`.
    ::testing::AssertionResult steady_golden(const std::string& name, int x, int y, int w, int h) {
        std::vector<U16> px, before;
        ::testing::AssertionResult last = ::testing::AssertionFailure() << "no screenshot";
        eventually(
            [&] {
                if (!unit().screenshot(px)) return false;
                std::vector<U16> now;
                for (int r = 0; r < h; ++r)
                    now.insert(now.end(), px.begin() + (y + r) * 800 + x,
                               px.begin() + (y + r) * 800 + x + w);
                if (now != before) {
                    before = now;
                    return false;
                }
                last = support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, name,
                                               now, w, h);
                return static_cast<bool>(last) || support::regenerating_goldens();
            },
            60000, 300);
        if (before.empty() || last || support::regenerating_goldens()) return last;
        // A picture that never settled: its last frame beside the golden.
        support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, name + "_unsettled",
                                before, w, h);
        return last;
    }

    const std::string& dir() const { return link_->dir(); }
    size_t ql_count(const std::vector<std::string>& parts, size_t from = 0) const {
        return ql_lines(parts, from).size();
    }
    // True while a box of the navigation task holds the keys (its
    // confirmations take them as a dialog box, usage 6).
    bool navigation_box_up() {
        std::istringstream in(unit().dump("keys"));
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("EXIT ", 0) == 0) return line.rfind("EXIT M_NAV:6", 0) == 0;
        return false;
    }
    // A row of the main menu's Accessories tab chosen by keys.
    void accessories_action(const std::string& row) {
        ASSERT_TRUE(support::open_main_menu(unit()));
        std::string shown;
        ASSERT_TRUE(support::press_until(
            unit(), "menu", "LEFT", "M_MENU",
            [](const std::string& t) { return has_line(t, "tab Accessories"); }, 12, shown))
            << shown;
        ASSERT_TRUE(support::menu_keys(unit(), "DOWN"));
        ASSERT_TRUE(support::menu_step_to(unit(), "DOWN", row));
        ASSERT_TRUE(support::menu_keys(unit(), "RIGHT"));
    }
    // The GPS's fix taken, the autopilot's navigation switched off and the
    // chart view shown: the unit records by itself.
    void fix_without_autopilot_navigation() {
        ASSERT_NO_FATAL_FAILURE(wait_for_fix());
        // The navigation task has taken the GPS (its first fix names the
        // heading box's item).
        ASSERT_TRUE(eventually([&] {
            return unit().setting("BHDG") == std::to_string(FCID("IHDG"));
        })) << unit().setting("BHDG");
        ASSERT_TRUE(unit().control("setting SINE 0"));
        ASSERT_TRUE(eventually([&] { return unit().setting("IPNE") == "0"; }));
        ASSERT_TRUE(keys_free());
        ASSERT_TRUE(unit().control("setting CVEW 28"));
        ASSERT_TRUE(support::view_settled(unit(), "28"));
    }
    void record_lorpath_by_keys() {
        ASSERT_NO_FATAL_FAILURE(accessories_action("Record Lorpath"));
        ASSERT_TRUE(eventually([&] { return unit().setting("IPRA") == "1"; })) << unit().log();
        unit().keys("EXIT EXIT EXIT");
    }
    // Presses MENU on the chart view until the quick menu shows; its rows.
    std::string quick_menu() {
        std::string shown;
        support::press_until(
            unit(), "menu", "MENU", "M_MENU",
            [](const std::string& t) { return t.rfind("menu hot", 0) == 0; }, 3, shown);
        return shown;
    }

    // Every row of the chart view's quick menu, walked down by keys from
    // its top until a row comes again or DOWN moves no more; the menu is
    // closed again.
    std::vector<std::string> quick_menu_rows() {
        std::vector<std::string> rows;
        if (quick_menu().rfind("menu hot", 0) != 0) return rows;
        for (int n = 0; n < 40; ++n) {
            std::istringstream in(unit().dump("menu"));
            std::string row;
            for (std::string line; std::getline(in, line);)
                if (line.rfind("> ", 0) == 0) row = line.substr(2, line.find('\t') - 2);
            if (row.empty() || std::find(rows.begin(), rows.end(), row) != rows.end()) break;
            rows.push_back(row);
            if (!support::menu_keys(unit(), "DOWN")) break;
        }
        unit().keys("EXIT");
        eventually([&] { return unit().dump("menu").rfind("menu none", 0) == 0; });
        return rows;
    }
    static bool offers(const std::vector<std::string>& rows, const std::string& row) {
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    }

  private:
    std::unique_ptr<unit_test::QlSimLink> link_;
};

std::string token_of(const std::string& line) {
    const size_t at = line.find("token=");
    return at == std::string::npos ? "" : line.substr(at + 6, 18);
}

U32 float_bits(float f) {
    U32 u;
    std::memcpy(&u, &f, 4);
    return u;
}

float setting_float(unit_test::Unit& u, const std::string& key) {
    const std::string v = u.setting(key);
    if (v.empty() || v == "invalid") return NAN;
    // Items of no unit type are dumped as their 32-bit pattern.
    const U32 bits = static_cast<U32>(std::stoul(v));
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// A float item: a number for an item of a unit type, the 32-bit pattern for
// one without (the dump's type D_UNKNOWN).
double setting_number(unit_test::Unit& u, const std::string& key) {
    std::istringstream in(u.dump("settings"));
    std::string k, type, v;
    while (in >> k >> type >> v) {
        if (k != key) continue;
        if (v == "invalid") return NAN;
        return type == "D_UNKNOWN" ? setting_float(u, key) : std::stod(v);
    }
    return NAN;
}

// The depth (feet, bits 0-11) and water temperature (degrees F, bits 16-22)
// the unit answers a status report with.
U32 expected_word(double depth_m, double temp_c) {
    const U32 ft = static_cast<U32>(depth_m / 0.3048 + 0.5);
    const U32 f = static_cast<U32>(temp_c * 9.0 / 5.0 + 32.0 + 0.5);
    return 0x80000000u | (ft > 0xFFE ? 0xFFE : ft) | ((f > 126 ? 126 : f) << 16);
}

// A map-metre position (README: Mercator of the reduced latitude on a
// sphere of 6378388 m) in the link's units, 1/6,000,000 degree truncated.
std::pair<long, long> link_units(long x, long y) {
    constexpr double R = 6378388.0, k = 0.9932811555305968;
    const double lon = x / R * 180.0 / M_PI;
    const double reduced = 2.0 * std::atan(std::exp(y / R)) - M_PI / 2.0;
    const double lat = std::atan(std::tan(reduced) / k) * 180.0 / M_PI;
    return {static_cast<long>(lon * 6000000.0), static_cast<long>(lat * 6000000.0)};
}

// A field "name=value" of a qlsim log line as a number.
long field(const std::string& line, const std::string& name) {
    const size_t at = line.find(" " + name + "=");
    return at == std::string::npos ? LONG_MIN
                                   : std::stol(line.substr(at + name.size() + 2), nullptr, 0);
}

// The chart view right of its data boxes (whose depth the sonar moves on),
// where the menus open, and its third data box (the bearing).
constexpr int kChartX = 160, kChartW = 640;
// The main menu, over the data boxes.
constexpr int kMainMenuW = 450, kMainMenuH = 440;
constexpr int kBearingBoxY = 192, kBearingBoxW = 158, kBearingBoxH = 98;
// The floating menu of contour following, at the top left.
constexpr int kContourMenuW = 290, kContourMenuH = 214;
// Inside the navigation task's question box, which stands over whatever
// the screen shows (here a boat under way).
constexpr int kQuestionX = 130, kQuestionY = 200, kQuestionW = 540, kQuestionH = 80;

// Puts the chart cursor `map_metres` from the boat at a rhumb bearing of
// `degrees`: map metres are conformal, so the rhumb line is straight on
// them.
void cursor_at_bearing(unit_test::Unit& u, double degrees, double map_metres) {
    const double b = degrees * M_PI / 180.0;
    const long x = std::stol(u.setting("ILON")) + std::lround(map_metres * std::sin(b));
    const long y = std::stol(u.setting("ILAT")) + std::lround(map_metres * std::cos(b));
    u.control("setting ICLN " + std::to_string(static_cast<U32>(x)));
    u.control("setting ICLT " + std::to_string(static_cast<U32>(y)));
}

TEST_F(Autopilot, TheLinkConnectsConfiguresMirrorsAndNoticesSilence) {
    // Advertisement: the URL and its attribute.
    ASSERT_TRUE(ql_waits(
        {"found service:Quillon.veldrane://10.77.0.1:50944", "attrs (SupportsBrevan=true)"}))
        << ql_log();

    // Registration of an autopilot at version 0x0201FFFF: acknowledged with
    // its token, the remote's then the controller's version asked, no
    // motor initialisation, and the 17-key first-time configuration.
    ql("register 0x0201FFFF");
    ASSERT_TRUE(ql_waits({"recv REGISTER_ACK", "value=0x00000202"})) << ql_log();
    EXPECT_EQ(token_of(ql_line({"recv REGISTER_ACK"})), token_of(ql_line({"sent REGISTER"})));
    ASSERT_TRUE(ql_waits({"recv STARTUP_CONFIG", "count=17"})) << ql_log();
    const std::string log = ql_log();
    EXPECT_LT(log.find("file=R version=0xFFFF"), log.find("file=C version=0xFFFF"));
    EXPECT_EQ(log.find("MOTOR_INIT"), std::string::npos);
    const std::string config = ql_line({"recv STARTUP_CONFIG"});
    EXPECT_NE(config.find(" SIBT=160934"), std::string::npos) << config;
    const std::string fifty_ft = std::to_string(float_bits(15.24f));
    EXPECT_NE(config.find(" SIAA=" + fifty_ft), std::string::npos) << config;
    EXPECT_NE(config.find(" SIOC=" + fifty_ft), std::string::npos) << config;

    // The handshake: the reply deciphers to the random value + 1, the key
    // and the challenge under the key. Nothing enciphered came before it.
    ql("auth");
    ASSERT_TRUE(ql_waits({"recv AUTH", "check AUTH ok"})) << ql_log();
    EXPECT_EQ(ql_line({"before authentication"}), "") << ql_log();

    // Status: prop 1, thrust 75 (half steps); the answer word carries the
    // unit's depth and water temperature.
    unit().control("sonar-depth 12");
    unit().control("water-temp 21");
    auto near = [&](const char* key, double want, double within) {
        const std::string v = unit().setting(key);
        return !v.empty() && v != "invalid" && std::fabs(std::stod(v) - want) < within;
    };
    ASSERT_TRUE(eventually([&] { return near("IDEP", 12.0, 0.5) && near("ITMP", 21.0, 0.6); }))
        << unit().setting("IDEP") << " " << unit().setting("ITMP");
    ql("period 3 1 75");
    ASSERT_TRUE(ql_waits({"recv STATUS_ACK"})) << ql_log();
    const double depth = std::stod(unit().setting("IDEP"));
    const double temp = std::stod(unit().setting("ITMP"));
    const std::string ack = ql_line({"recv STATUS_ACK"});
    const U32 word = static_cast<U32>(std::stoul(ack.substr(ack.find("value=") + 6), nullptr, 16));
    const U32 want = expected_word(depth, temp);
    EXPECT_EQ(word & 0xFFFF0000u, want & 0xFFFF0000u) << ack;
    // The sonar's depth wanders around the one asked for, and can move
    // between the answer and the dump (by 0.6 m under load): the answer's
    // feet are those of a depth within the half metre waited for above.
    EXPECT_GE(word & 0xFFF, expected_word(11.45, temp) & 0xFFF) << ack << " depth " << depth;
    EXPECT_LE(word & 0xFFF, expected_word(12.55, temp) & 0xFFF) << ack << " depth " << depth;
    EXPECT_TRUE(eventually([&] { return unit().setting("IPRP") == "1"; }));
    EXPECT_FLOAT_EQ(setting_float(unit(), "IPPT"), 37.5f);
    for (const char* key : {"IPUF", "SIUF", "IPNE"})
        EXPECT_EQ(unit().setting(key), "1") << key;
    EXPECT_TRUE(unit().logged("Quillon Connected"));
    // "Quillon" is a row of the main menu's Accessories tab.
    ASSERT_TRUE(support::view_settled(unit(), "49"));
    std::string shown;
    // What holds the keys meanwhile (the quick set-up of a first start, the
    // box of the connection note) is closed with EXIT, as a person would.
    ASSERT_TRUE(eventually(
        [&] {
            const std::string user = support::key_user(unit(), "MENU");
            if (user == "M_MENU" && unit().dump("menu").rfind("menu none", 0) == 0) return true;
            if (!user.empty() && support::key_user(unit(), "EXIT") == user) unit().keys("EXIT");
            return false;
        },
        60000, 500));
    ASSERT_TRUE(support::press_until(
        unit(), "menu", "MENU", "M_MENU",
        [](const std::string& t) { return t.rfind("menu main\n", 0) == 0; }, 4, shown))
        << shown;
    EXPECT_TRUE(support::press_until(
        unit(), "menu", "RIGHT", "M_MENU",
        [](const std::string& t) { return has_line(t, "tab Accessories"); }, 12, shown))
        << shown;
    EXPECT_TRUE(eventually([&] {
        const std::string m = unit().dump("menu");
        return m.find("\n  Quillon\n") != std::string::npos ||
               m.find("\n> Quillon\n") != std::string::npos;
    })) << unit().dump("menu");
    unit().keys("EXIT EXIT EXIT");

    // The extended status is answered with token 0.
    ql("ext-status 0x40000001=1 0x40000002=75");
    ASSERT_TRUE(ql_waits({"recv EXT_STATUS_ACK", "token=0x0000000000000000", "0x20000001=1"}))
        << ql_log();

    // Configuration from the autopilot: SIBT in thousandths of a metre, its
    // time stamp kept; a key that is not the autopilot's is refused.
    ql("config-item SIBT 321869");
    ASSERT_TRUE(ql_waits({"sent CONFIG_ITEM", "SIBT=321869"}));
    const std::string sent = ql_line({"sent CONFIG_ITEM", "SIBT=321869"});
    const std::string stamp = sent.substr(sent.find("stamp=") + 6, 10);
    ASSERT_TRUE(eventually([&] { return unit().setting("SICT") == stamp; }))
        << unit().setting("SICT") << " " << stamp;
    EXPECT_NEAR(std::stod(unit().setting("SIBT")), 321.869, 1e-4);
    const std::string state = unit().setting("CCST");
    ql("config-item CCST 5");
    EXPECT_TRUE(eventually([&] { return unit().logged("configuration key 0x54534343 refused"); }));
    EXPECT_EQ(unit().setting("CCST"), state);

    // Changes on the unit: the propeller as an enciphered command of 48
    // bytes, a configuration key as its item.
    size_t from = ql_size();
    unit().control("setting IPRP 0");
    ASSERT_TRUE(ql_waits({"recv COMMAND", "cmd=24 p1=0"}, from)) << ql_log();
    EXPECT_NE(ql_line({"check ENVELOPE ok size=48"}, from), "") << ql_log();
    unit().control("setting SIAP 1");
    ASSERT_TRUE(ql_waits({"recv CONFIG_ITEM", "SIAP=1"}, from)) << ql_log();

    // A screenshot length near 2^32 is refused and the unit answers on;
    // 300 bytes with one piece out of order land once on the card.
    ql("screenshot-start 0xFFFFF900");
    ASSERT_TRUE(
        eventually([&] { return unit().logged("screenshot of 4294965504 bytes refused"); }));
    from = ql_size();
    ASSERT_TRUE(ql_waits({"recv STATUS_ACK"}, from));
    std::string image(300, '\0');
    std::mt19937 rng(71);
    for (char& c : image)
        c = static_cast<char>(rng());
    const std::string picture = unit().root() + "/qlsim/picture.bin";
    std::ofstream(picture, std::ios::binary) << image;
    ql("screenshot-send " + picture + " 100 early");
    std::vector<std::string> stored;
    ASSERT_TRUE(eventually([&] {
        stored.clear();
        const std::string folder = unit().root() + "/cards/0/QUILLON";
        if (!std::filesystem::exists(folder)) return false;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
            if (e.is_regular_file()) stored.push_back(e.path());
        return !stored.empty();
    }));
    ASSERT_EQ(stored.size(), 1u);
    std::ifstream in(stored[0], std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), image);

    // Silence: the unit gives the autopilot up on the 20th tick and closes
    // its socket; a new registration gets the regular 8 keys.
    ql("period 0 0 0");
    ASSERT_TRUE(eventually([&] { return unit().logged("Quillon Disconnected"); }, 60000));
    // The note comes first, the flag just after it.
    EXPECT_TRUE(eventually([&] { return unit().setting("IPUF") == "0"; }))
        << unit().setting("IPUF");
    EXPECT_TRUE(ql_waits({"closed by the unit"})) << ql_log();
    from = ql_size();
    ql("register 0x0201FFFF");
    ASSERT_TRUE(ql_waits({"recv STARTUP_CONFIG", "count=8"}, from)) << ql_log();
}

// Navigation through the autopilot: permission, the autopilot's go-to and
// progress, its heading mode, its routes (malformed ones refused while the
// unit runs on) and a command lockout.
TEST_F(Autopilot, NavigationFollowsTheAutopilotsReports) {
    // After the start-up acknowledgement: navigation allowed and synchronised.
    ASSERT_NO_FATAL_FAILURE(connect());
    EXPECT_TRUE(eventually([&] { return unit().setting("IPNE") == "1"; }));
    EXPECT_EQ(unit().setting("SNNE"), "0");

    // The menus: the unit's own arrival and off-course alarms are gone from
    // "Alarms", and "Quillon" holds the autopilot's settings.
    ASSERT_TRUE(keys_free());
    ASSERT_TRUE(support::open_main_menu(unit()));
    std::string shown = unit().dump("menu");
    EXPECT_TRUE(has_line(shown, "tab Alarms")) << shown;
    EXPECT_EQ(shown.find("Arrival Alarm"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Off Course Alarm"), std::string::npos) << shown;
    ASSERT_TRUE(support::press_until(
        unit(), "menu", "LEFT", "M_MENU",
        [](const std::string& t) { return has_line(t, "tab Accessories"); }, 12, shown))
        << shown;
    ASSERT_TRUE(support::menu_keys(unit(), "DOWN"));
    ASSERT_TRUE(support::menu_step_to(unit(), "DOWN", "Quillon"));
    ASSERT_TRUE(support::menu_keys(unit(), "RIGHT"));
    // Seven rows show at a time; the alarms follow below.
    EXPECT_TRUE(eventually([&] {
        shown = unit().dump("menu");
        for (const char* item :
             {"Quillon Navigation", "Auto upload Data", "Prop Auto On", "Arrival Mode",
              "AutoPilot Mode", "AutoPilot Heading Line", "BackTrack Distance"})
            if (shown.find(item) == std::string::npos) return false;
        return true;
    })) << shown;
    EXPECT_TRUE(support::menu_step_to(unit(), "DOWN", "Quillon Pre-Arrival Alarm"));
    EXPECT_TRUE(support::menu_step_to(unit(), "DOWN", "Quillon Off Course Alarm"));
    unit().keys("EXIT EXIT EXIT EXIT");

    // The autopilot's own go-to: a navigation of mode 5.
    size_t from = ql_size();
    ql("goto 45.0 -93.0 TARGET");
    EXPECT_TRUE(eventually([&] { return unit().setting("IPMD") == "5"; }))
        << unit().setting("IPMD");
    EXPECT_EQ(unit().setting("IPNO"), "1");
    // Progress: 1234 tenths of a foot travelled, bearing 359.9 degrees.
    ql("opstatus 46 45.0 -93.0 0 1234 0 3599");
    ASSERT_TRUE(ql_waits({"recv ACK", "value=0x00000001"}, from)) << ql_log();
    EXPECT_TRUE(eventually([&] {
        return std::fabs(setting_number(unit(), "IBRG") - 359.0) < 1e-3;
    })) << unit().setting("IBRG");
    EXPECT_NEAR(setting_number(unit(), "IDST"), 123 * 0.3048, 1e-3) << unit().setting("IDST");

    // The heading mode at 91 - 1 degrees ends the navigation on the unit.
    ql("status-change 23 91");
    EXPECT_TRUE(eventually([&] { return unit().setting("IPAH") == "91"; }));
    EXPECT_EQ(unit().setting("IPAO"), "90");
    EXPECT_TRUE(eventually([&] { return unit().setting("IPNO") == "0"; }));
    EXPECT_EQ(unit().setting("IPMD"), "0");

    // A route of three points is taken and travelled; routes whose count
    // exceeds a route's room or the records sent are refused, and the unit
    // answers on.
    from = ql_size();
    ql("route AP_ROUTE 0 3 45.0,-93.0 45.01,-93.01 45.02,-93.02");
    ASSERT_TRUE(ql_waits({"recv FOLLOW_ROUTE_ACK", "value=1"}, from)) << ql_log();
    EXPECT_TRUE(eventually([&] { return unit().setting("IPMD") == "7"; }))
        << unit().setting("IPMD");
    std::string points(" ");
    for (int i = 0; i < 60; ++i)
        points += "45." + std::to_string(10 + i) + ",-93.0 ";
    from = ql_size();
    ql("route LONG 0 60" + points);
    ASSERT_TRUE(ql_waits({"recv FOLLOW_ROUTE_ACK", "value=2"}, from)) << ql_log();
    from = ql_size();
    ql("route SHORT 0 5 45.1,-93.1 45.2,-93.2");
    ASSERT_TRUE(ql_waits({"recv FOLLOW_ROUTE_ACK", "value=2"}, from)) << ql_log();
    EXPECT_TRUE(unit().logged("route of 5 points with 2 records refused"));
    from = ql_size();
    ASSERT_TRUE(ql_waits({"recv STATUS_ACK"}, from)) << ql_log();

    // A command lockout withdraws the permission, its end gives it back.
    from = ql_size();
    ql("status-change 34 1");
    ASSERT_TRUE(ql_waits({"recv CONFIG_ITEM", "IPNE=0"}, from)) << ql_log();
    EXPECT_TRUE(eventually([&] { return unit().setting("IPNE") == "0"; }));
    EXPECT_EQ(unit().setting("SNNE"), "1");
    from = ql_size();
    ql("status-change 34 0");
    ASSERT_TRUE(ql_waits({"recv CONFIG_ITEM", "IPNE=1"}, from)) << ql_log();
    EXPECT_TRUE(eventually([&] { return unit().setting("IPNE") == "1"; }));

    // Every envelope the unit sent deciphered, its IV 11 on from the last.
    EXPECT_NE(ql_line({"check ENVELOPE ok"}), "") << ql_log();
    EXPECT_EQ(ql_line({"FAIL"}), "") << ql_log();
}

// The autopilot leaves while it travels a route: its close is seen at once,
// and the route ends on the unit with the quick menu's route items, which
// would otherwise stay and do nothing.
TEST_F(Autopilot, ARouteEndsWithItsItemsWhenTheAutopilotLeaves) {
    ASSERT_NO_FATAL_FAILURE(start_gps("45.5,8.25"));
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(wait_for_fix());
    ASSERT_TRUE(keys_free());
    ASSERT_TRUE(unit().control("setting CVEW 28"));
    ASSERT_TRUE(support::view_settled(unit(), "28"));
    const size_t from = ql_size();
    ql("route AP_ROUTE 0 3 45.5,8.25 45.51,8.26 45.52,8.27");
    ASSERT_TRUE(ql_waits({"recv FOLLOW_ROUTE_ACK", "value=1"}, from)) << ql_log();
    ASSERT_TRUE(eventually([&] { return unit().setting("IPMD") == "7"; }))
        << unit().setting("IPMD");
    std::string shown = quick_menu();
    EXPECT_NE(shown.find("Skip Next Waypoint"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Save Current Route"), std::string::npos) << shown;
    unit().keys("EXIT");
    ASSERT_TRUE(eventually([&] { return unit().dump("menu").rfind("menu none", 0) == 0; }));

    ql("quit");
    ASSERT_TRUE(eventually([&] { return unit().logged("the autopilot closed its connection"); }))
        << unit().log();
    EXPECT_TRUE(eventually([&] { return unit().logged("Quillon Disconnected"); }));
    EXPECT_TRUE(eventually([&] { return unit().setting("INIP") == "0"; }));
    ASSERT_TRUE(support::keys_free(unit(), "28"));
    shown = quick_menu();
    EXPECT_EQ(shown.find("Skip Next Waypoint"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Save Current Route"), std::string::npos) << shown;
}

// "Continuous Navigation Mode" switched on by keys (it is offered while
// no autopilot navigates), then the autopilot connects and follows a
// recorded path of its own: nearing the path's end it reports a remaining
// distance inside its arrival radius, and the unit reports the arrival
// (continuous navigation holds back arrivals only at the last point of a
// route the unit itself travels; a path has no such point).
TEST_F(Autopilot, APathFollowedWithContinuousNavigationOnArrives) {
    ASSERT_NO_FATAL_FAILURE(start_gps("45.5,8.25"));
    ASSERT_NO_FATAL_FAILURE(wait_for_fix());
    // The first fix brings the "Nav" tab.
    ASSERT_TRUE(eventually([&] { return unit().setting("BHDG") == std::to_string(FCID("IHDG")); }))
        << unit().setting("BHDG");
    ASSERT_TRUE(keys_free());
    ASSERT_EQ(unit().setting("SNCM"), "0");
    ASSERT_TRUE(support::open_main_menu(unit()));
    std::string shown;
    ASSERT_TRUE(support::press_until(
        unit(), "menu", "RIGHT", "M_MENU",
        [](const std::string& d) { return d.find("tab Nav\n") != std::string::npos; }, 12, shown))
        << shown;
    ASSERT_TRUE(support::menu_keys(unit(), "DOWN"));
    ASSERT_TRUE(support::menu_step_to(unit(), "DOWN", "Continuous Navigation Mode"))
        << unit().dump("menu");
    ASSERT_TRUE(support::menu_keys(unit(), "RIGHT"));
    ASSERT_TRUE(eventually([&] { return unit().setting("SNCM") == "1"; })) << unit().dump("menu");
    unit().keys("EXIT EXIT EXIT");
    ASSERT_TRUE(eventually([&] { return unit().dump("menu").rfind("menu none", 0) == 0; }));

    ASSERT_NO_FATAL_FAILURE(connect());
    size_t from = ql_size();
    ql("follow-lorpath NORTH 1 0 4661 45.5,8.25 45.5005,8.25 45.501,8.25");
    ASSERT_TRUE(ql_waits({"recv FOLLOW_LORPATH_ACK"}, from)) << ql_log();
    ASSERT_TRUE(eventually([&] { return unit().setting("IPMD") == "2"; }))
        << unit().setting("IPMD");
    ASSERT_EQ(unit().setting("IPNO"), "1");
    // Under way: 500 ft to go, well outside the arrival radius.
    ql("opstatus 3 45.5004 8.25 0 1000 5000 0");
    ASSERT_TRUE(eventually([&] {
        return std::fabs(setting_number(unit(), "IDTG") - 500 * 0.3048) < 1e-3;
    })) << unit().setting("IDTG");
    EXPECT_TRUE(eventually([&] { return unit().setting("IACE") == "0"; }))
        << unit().setting("IACE");
    // 10 ft to go: arrived, and the autopilot's arrival alarm comes up.
    ql("opstatus 3 45.50097 8.25 0 1600 100 0");
    EXPECT_TRUE(eventually([&] { return unit().setting("IACE") == "1"; }))
        << unit().setting("IACE") << " CCNC " << unit().setting("CCNC") << "\n"
        << unit().log();
    EXPECT_NE(unit().setting("CCNC"), "1");
    EXPECT_TRUE(eventually([&] { return support::key_user(unit(), "EXIT") == "M_ALARM"; }))
        << unit().dump("keys");
    EXPECT_EQ(ql_line({"FAIL"}), "") << ql_log();
}

// A person with a GPS fix on the chart view: the "Quillon" sub-menu; the
// cursor moved off the boat by keys and GOTO hand the cursor's point to the
// autopilot, whose own go-to and progress the unit then shows; the
// autopilot's heading mode changes the quick menu, and "AutoPilot" steers
// the cursor's bearing.
TEST_F(Autopilot, GotoAtTheCursorAndTheHeadingOfTheCursor) {
    ASSERT_NO_FATAL_FAILURE(start_gps("45.5,8.25"));
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(wait_for_fix());
    ql("answer-goto on");
    ASSERT_TRUE(keys_free());
    ASSERT_TRUE(unit().control("setting CVEW 28"));
    ASSERT_TRUE(support::view_settled(unit(), "28"));

    // The "Quillon" sub-menu of the Accessories tab.
    std::string shown;
    ASSERT_TRUE(support::open_main_menu(unit()));
    ASSERT_TRUE(support::press_until(
        unit(), "menu", "LEFT", "M_MENU",
        [](const std::string& t) { return has_line(t, "tab Accessories"); }, 12, shown))
        << shown;
    ASSERT_TRUE(support::menu_keys(unit(), "DOWN"));
    ASSERT_TRUE(support::menu_step_to(unit(), "DOWN", "Quillon"));
    ASSERT_TRUE(support::menu_keys(unit(), "RIGHT"));
    ASSERT_TRUE(eventually([&] {
        return unit().dump("menu").find("AutoPilot Heading Line") != std::string::npos;
    })) << unit().dump("menu");
    EXPECT_TRUE(steady_golden("autopilot_quillon_menu", 0, 0, kMainMenuW, kMainMenuH));
    unit().keys("EXIT EXIT EXIT EXIT");
    ASSERT_TRUE(eventually([&] { return unit().dump("menu").rfind("menu none", 0) == 0; }));

    // The cursor leaves the boat by keys; it is then put a little west of
    // north, within the autopilot's reach.
    ASSERT_TRUE(cursor_active()) << unit().log();
    cursor_at_bearing(unit(), 359.4, 300);
    ASSERT_TRUE(eventually([&] {
        return std::fabs(setting_number(unit(), "ICBH") - 359.43) < 0.02;
    })) << unit().setting("ICBH");
    const auto want =
        link_units(std::stol(unit().setting("ICLN")), std::stol(unit().setting("ICLT")));

    // GOTO: a go-to with flags 0x8000 at the cursor, to the link's units.
    size_t from = ql_size();
    ASSERT_TRUE(support::press_when_taken(unit(), "GOTO", "M_NAV"));
    ASSERT_TRUE(ql_waits({"recv GOTO_WAYPOINT", "flags=0x8000"}, from)) << ql_log() << unit().log();
    const std::string go = ql_line({"recv GOTO_WAYPOINT", "flags=0x8000"}, from);
    EXPECT_NEAR(field(go, "x"), want.first, 1) << go;
    EXPECT_NEAR(field(go, "y"), want.second, 1) << go;
    // The autopilot's own go-to of the point: navigation of mode 5.
    EXPECT_TRUE(eventually([&] { return unit().setting("IPMD") == "5"; })) << ql_log();
    EXPECT_EQ(unit().setting("IPNO"), "1");
    // Its progress: 123 ft travelled, bearing 359 (the unit's own bearing
    // to the point, written each second, agrees to the degree).
    ql("opstatus 46 45.5 8.25 0 1234 0 3599");
    EXPECT_TRUE(eventually([&] {
        return std::fabs(setting_number(unit(), "IDST") - 123 * 0.3048) < 1e-3;
    })) << unit().setting("IDST");
    const double ibrg = setting_number(unit(), "IBRG");
    EXPECT_TRUE(ibrg >= 359.0 && ibrg < 360.0) << ibrg;
    EXPECT_TRUE(
        steady_golden("autopilot_goto_bearing_box", 0, kBearingBoxY, kBearingBoxW, kBearingBoxH));
    // The quick menu offers to end it.
    ASSERT_TRUE(support::press_until(
        unit(), "menu", "MENU", "M_MENU",
        [](const std::string& t) { return t.rfind("menu hot", 0) == 0; }, 3, shown))
        << shown;
    EXPECT_NE(shown.find("Cancel Quillon Navigation"), std::string::npos) << shown;
    // The menu box alone: the course line below it moves by a pixel with
    // the boat's last position.
    EXPECT_TRUE(steady_golden("autopilot_goto_quick_menu", kChartX + 126, 0, 386, 418));
    unit().keys("EXIT");
    ASSERT_TRUE(eventually([&] { return unit().dump("menu").rfind("menu none", 0) == 0; }));

    // The heading mode at 91 ends the navigation: its items go, the quick
    // menu offers to end and adjust the heading.
    ql("status-change 23 91");
    EXPECT_TRUE(eventually([&] { return unit().setting("IPAH") == "91"; }));
    EXPECT_EQ(unit().setting("IPAO"), "90");
    EXPECT_TRUE(eventually([&] { return unit().setting("IPNO") == "0"; }));
    EXPECT_EQ(unit().setting("IPMD"), "0");
    ASSERT_TRUE(support::press_until(
        unit(), "menu", "MENU", "M_MENU",
        [](const std::string& t) { return t.rfind("menu hot", 0) == 0; }, 3, shown))
        << shown;
    EXPECT_EQ(shown.find("Cancel Quillon Navigation"), std::string::npos) << shown;
    // The rows past the seventh show as the selection moves down.
    EXPECT_TRUE(support::menu_step_to(unit(), "DOWN", "Cancel AutoPilot")) << shown;
    EXPECT_TRUE(support::menu_step_to(unit(), "DOWN", "AutoPilot Adjust"));
    unit().keys("EXIT");
    ASSERT_TRUE(eventually([&] { return unit().dump("menu").rfind("menu none", 0) == 0; }));
    ql("status-change 23 0");
    EXPECT_TRUE(eventually([&] { return unit().setting("IPAH") == "0"; }));

    // The cursor at a bearing of 123.9 degrees: "AutoPilot" steers 123,
    // whole degrees truncated.
    ASSERT_TRUE(cursor_active()) << unit().log();
    cursor_at_bearing(unit(), 123.9, 8300);
    ASSERT_TRUE(eventually([&] {
        return std::fabs(setting_number(unit(), "ICBH") - 123.9) < 0.02;
    })) << unit().setting("ICBH");
    ASSERT_TRUE(support::press_until(
        unit(), "menu", "MENU", "M_MENU",
        [](const std::string& t) { return t.rfind("menu hot", 0) == 0; }, 3, shown))
        << shown;
    from = ql_size();
    ASSERT_TRUE(support::menu_step_to(unit(), "DOWN", "AutoPilot"));
    ASSERT_TRUE(support::menu_keys(unit(), "RIGHT"));
    EXPECT_TRUE(ql_waits({"recv COMMAND", "cmd=21 p1=123 "}, from)) << ql_log();
    EXPECT_EQ(ql_line({"FAIL"}), "") << ql_log();
}

// The chart view's lowest box: the time to go over the speed, whose value
// starts at the box's left under the title on the right.
constexpr int kSpeedBoxY = 432, kSpeedBoxW = 156, kSpeedBoxH = 48;

// A person on the chart view moves the cursor off the boat and presses
// GOTO with the autopilot connected: while the autopilot navigates there,
// its propeller stands under the speed's title, beside the value, not on
// its digits.
TEST_F(Autopilot, ThePropellerStandsBesideTheSpeedWhileTheAutopilotNavigates) {
    ASSERT_NO_FATAL_FAILURE(start_gps("45.5,8.25"));
    ASSERT_NO_FATAL_FAILURE(connect());
    // The propeller runs without thrust: its still frame, every picture.
    ql("period 3 1 0");
    ASSERT_NO_FATAL_FAILURE(wait_for_fix());
    ASSERT_TRUE(eventually([&] { return unit().setting("IPRP") == "1"; })) << ql_log();
    ASSERT_TRUE(eventually([&] { return unit().setting("IPPT") == "0"; })) << ql_log();
    ql("answer-goto on");
    ASSERT_TRUE(keys_free());
    ASSERT_TRUE(support::to_chart_view(unit()));
    ASSERT_TRUE(cursor_active()) << unit().log();
    const size_t from = ql_size();
    ASSERT_TRUE(support::press_when_taken(unit(), "GOTO", "M_NAV"));
    ASSERT_TRUE(ql_waits({"recv GOTO_WAYPOINT", "flags=0x8000"}, from)) << ql_log() << unit().log();
    ASSERT_TRUE(eventually([&] { return unit().setting("IPMD") == "5"; })) << ql_log();
    ql("opstatus 46 45.5 8.25 0 1234 0 3599");
    ASSERT_TRUE(eventually([&] {
        return std::fabs(setting_number(unit(), "IDST") - 123 * 0.3048) < 1e-3;
    })) << unit().setting("IDST");
    // The speed over ground has come up to the fixes' 5 knots (m/s).
    ASSERT_TRUE(eventually([&] {
        return std::fabs(setting_number(unit(), "ISPD") - 5 * 1852.0 / 3600) < 0.01;
    })) << setting_number(unit(), "ISPD");
    EXPECT_TRUE(
        steady_golden("autopilot_goto_speed_propeller", 0, kSpeedBoxY, kSpeedBoxW, kSpeedBoxH));
    EXPECT_EQ(ql_line({"FAIL"}), "") << ql_log();
}

// The autopilot's waypoints on the unit: twelve stored by it, searched
// around a point and read page by page (the distances and bearings against
// GeographicLib's RhumbSolve on the unit's sphere), sorted by name, asked
// for one by one and deleted again.
TEST_F(Autopilot, TheAutopilotStoresSearchesReadsAndDeletesWaypoints) {
    KORVID_NEED(support::have_program("RhumbSolve"), "RhumbSolve (geographiclib-tools)");
    ASSERT_NO_FATAL_FAILURE(connect());
    // Farther north the later ones, within 600 m (the navigation maths take
    // a nautical mile as a minute of arc, 0.18 % short of RhumbSolve's
    // sphere: 4 ft at 2,200 ft); their names run the other way.
    struct Place {
        std::string name;
        double lat, lon;
    };
    std::vector<Place> places;
    for (int k = 1; k <= 12; ++k) {
        char name[8];
        std::snprintf(name, sizeof name, "N%02d", 13 - k);
        places.push_back({name, 45.5 + 0.0004 * k, 8.25 + 0.002 * (k % 3 - 1)});
    }
    size_t from = ql_size();
    for (const Place& p : places) {
        char line[96];
        std::snprintf(line, sizeof line, "store-waypoint %s %.6f %.6f", p.name.c_str(), p.lat,
                      p.lon);
        ql(line);
    }
    ASSERT_TRUE(eventually([&] {
        size_t n = 0;
        for (size_t at = ql_log().find("recv STORE_WP_ACK", from); at != std::string::npos;
             at = ql_log().find("recv STORE_WP_ACK", at + 1))
            ++n;
        return n == 12;
    })) << ql_log();
    EXPECT_EQ(ql_line({"recv STORE_WP_ACK", "flags=0x2"}, from), "") << ql_log();
    // Each is a record of the flash store, read back in the store's format.
    std::string filed;
    EXPECT_TRUE(eventually(
        [&] {
            filed = support::command_output(std::string(KORVID_NAVSEED) + " " + unit().root() +
                                            " --list")
                        .value_or("");
            for (const Place& p : places)
                if (filed.find("wp " + p.name + " ") == std::string::npos) return false;
            return true;
        },
        support::kWaitLimitMs, 500))
        << filed; // a Python program each time

    // A search of 2,000 m around the boat's point finds all twelve.
    from = ql_size();
    ql("query-waypoints 2000 1 3 45.5 8.25");
    ASSERT_TRUE(ql_waits({"recv WAYPOINT_INFO", "value=12"}, from)) << ql_log();
    from = ql_size();
    ql("get-waypoints 5 10");
    ASSERT_TRUE(ql_waits({"recv WAYPOINT_LIST", "count=7"}, from)) << ql_log();
    const std::string page = ql_line({"recv WAYPOINT_LIST"}, from);
    std::istringstream entries(page.substr(page.find("entries=") + 8));
    std::string entry;
    long last = -1;
    int seen = 0;
    while (entries >> entry) {
        // index:name:feet:degrees
        const size_t a = entry.find(':'), b = entry.find(':', a + 1), c = entry.find(':', b + 1);
        const std::string name = entry.substr(a + 1, b - a - 1);
        const long feet = std::stol(entry.substr(b + 1, c - b - 1));
        const long degrees = std::stol(entry.substr(c + 1));
        EXPECT_GE(feet, last) << page;
        last = feet;
        const auto p = std::find_if(places.begin(), places.end(),
                                    [&](const Place& q) { return q.name == name; });
        ASSERT_NE(p, places.end()) << entry;
        char cmd[160];
        std::snprintf(cmd, sizeof cmd, "echo 45.5 8.25 %.6f %.6f | RhumbSolve -e 6378388 0 -i -p 6",
                      p->lat, p->lon);
        const auto out = support::command_output(cmd);
        ASSERT_TRUE(out.has_value());
        double azimuth = 0, metres = 0;
        std::istringstream(*out) >> azimuth >> metres;
        EXPECT_NEAR(feet, metres / 0.3048, 4.0) << entry;
        EXPECT_NEAR(degrees, azimuth < 0 ? azimuth + 360 : azimuth, 1.0) << entry;
        ++seen;
    }
    EXPECT_EQ(seen, 7);

    // By name: N01 first; only hold waypoints: none.
    from = ql_size();
    ql("query-waypoints 2000 2 3 45.5 8.25");
    ASSERT_TRUE(ql_waits({"recv WAYPOINT_INFO", "value=12"}, from)) << ql_log();
    ql("get-waypoints 0 2");
    ASSERT_TRUE(ql_waits({"recv WAYPOINT_LIST", "count=2"}, from)) << ql_log();
    const std::string named = ql_line({"recv WAYPOINT_LIST"}, from);
    EXPECT_LT(named.find(":N01:"), named.find(":N02:")) << named;
    EXPECT_NE(named.find(":N01:"), std::string::npos) << named;
    from = ql_size();
    ql("query-waypoints 2000 1 1 45.5 8.25");
    ASSERT_TRUE(ql_waits({"recv WAYPOINT_INFO", "value=0"}, from)) << ql_log();

    // One by one: indexes that name no waypoint answer icon 255; a real one
    // its name with the request's flags.
    const size_t first = named.find("entries=") + 8;
    const std::string index = named.substr(first, named.find(':', first) - first);
    for (const char* none : {"2999", "65535"}) {
        from = ql_size();
        ql(std::string("get-waypoint ") + none + " 7");
        ASSERT_TRUE(ql_waits({"recv GOTO_WAYPOINT", "icon=255"}, from)) << none << ql_log();
    }
    from = ql_size();
    ql("get-waypoint " + index + " 0x55");
    ASSERT_TRUE(ql_waits({"recv GOTO_WAYPOINT", "flags=0x55", "name='N01'"}, from)) << ql_log();

    // Deleted with the record the unit gave: gone from the store.
    from = ql_size();
    ql("delete-waypoint");
    ASSERT_TRUE(ql_waits({"recv DELETE_WAYPT_ACK", "flags=0x1"}, from)) << ql_log();
    ql("query-waypoints 2000 1 3 45.5 8.25");
    EXPECT_TRUE(ql_waits({"recv WAYPOINT_INFO", "value=11"}, from)) << ql_log();
    EXPECT_EQ(ql_line({"FAIL"}), "") << ql_log();
}

// "x,y x,y ..." after "points=" of a qlsim line.
std::vector<std::pair<long, long>> points_of(const std::string& line) {
    std::vector<std::pair<long, long>> out;
    const size_t at = line.find("points=");
    if (at == std::string::npos) return out;
    std::istringstream in(line.substr(at + 7));
    std::string pair;
    while (in >> pair) {
        const size_t comma = pair.find(',');
        if (comma == std::string::npos) break;
        out.emplace_back(std::stol(pair.substr(0, comma)), std::stol(pair.substr(comma + 1)));
    }
    return out;
}

// The first entry's index of a query list line ("entries=INDEX:NAME:...").
std::string first_index(const std::string& line) {
    const size_t at = line.find("entries=");
    if (at == std::string::npos) return "";
    return line.substr(at + 8, line.find(':', at) - at - 8);
}

// The rhumb distance in metres between two link positions (1/6,000,000
// degree), by GeographicLib on the unit's sphere.
double rhumb_metres(std::pair<long, long> a, std::pair<long, long> b) {
    char cmd[200];
    std::snprintf(cmd, sizeof cmd, "echo %.7f %.7f %.7f %.7f | RhumbSolve -e 6378388 0 -i -p 3",
                  a.second / 6e6, a.first / 6e6, b.second / 6e6, b.first / 6e6);
    double azimuth = 0, metres = -1;
    std::istringstream(support::command_output(cmd).value_or("")) >> azimuth >> metres;
    return metres;
}

// Recorded paths over the link, enciphered both ways: one of twenty points
// stored, found by a search of 500 m and read back to the map metre the
// store keeps; a free slot's none answer; a path longer than a path holds
// refused with the unit answering on. Then a contour the autopilot follows:
// the unit shows its mode and offers to reverse and cancel, not the offset,
// which is only for lines this unit computed.
TEST_F(Autopilot, PathsCrossTheLinkAndTheAutopilotsContourShows) {
    ASSERT_NO_FATAL_FAILURE(start_gps("45.5,8.25"));
    ASSERT_NO_FATAL_FAILURE(connect());
    size_t from = ql_size();
    ql("store-lorpath TWENTY 20 45.5 8.25 40 4660");
    ASSERT_TRUE(ql_waits({"recv STORE_LORPATH_ACK", "flags=0x1"}, from)) << ql_log();
    const auto sent = points_of(ql_line({"sent STORE_LORPATH"}, from));
    ASSERT_EQ(sent.size(), 20u);
    EXPECT_TRUE(eventually([&] {
        const std::string dir = unit().root() + "/usr/korvid/lorpaths";
        return std::filesystem::exists(dir) && !std::filesystem::is_empty(dir);
    }));

    // Found within 500 m of a point 300 m north of its start, not within 200.
    from = ql_size();
    ql("query-lorpaths 500 45.5027 8.25");
    ASSERT_TRUE(ql_waits({"recv LORPATH_LIST", "count=1"}, from)) << ql_log();
    const std::string listed = ql_line({"recv LORPATH_LIST"}, from);
    EXPECT_NE(listed.find(":TWENTY:"), std::string::npos) << listed;
    from = ql_size();
    ql("query-lorpaths 200 45.5027 8.25");
    ASSERT_TRUE(ql_waits({"recv LORPATH_LIST", "count=0"}, from)) << ql_log();

    // Read back: forty members, the request's flags, the identity sent, each
    // point within the map metre the store keeps (under 100 link units).
    const std::string index = first_index(listed);
    from = ql_size();
    ql("get-lorpath " + index + " 0x77");
    ASSERT_TRUE(ql_waits({"recv LORPATH_DATA", "flags=0x77", "members=40"}, from)) << ql_log();
    const std::string data = ql_line({"recv LORPATH_DATA"}, from);
    EXPECT_NE(data.find("name='TWENTY'"), std::string::npos) << data;
    EXPECT_NE(data.find("uid=0x0000000000001234"), std::string::npos) << data;
    const auto back = points_of(data);
    ASSERT_EQ(back.size(), sent.size()) << data;
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_NEAR(back[i].first, sent[i].first, 100) << i;
        EXPECT_NEAR(back[i].second, sent[i].second, 100) << i;
    }
    // A free slot: type 255, no points.
    from = ql_size();
    ql("get-lorpath 49 1");
    ASSERT_TRUE(ql_waits({"recv LORPATH_DATA", "type=255", "members=0"}, from)) << ql_log();

    // 705 members: refused; the unit answers on.
    from = ql_size();
    ql("store-lorpath LONG 353 45.6 8.25 705");
    ASSERT_TRUE(ql_waits({"recv STORE_LORPATH_ACK", "flags=0x2"}, from)) << ql_log();
    ql("status 1 75");
    ASSERT_TRUE(ql_waits({"recv STATUS_ACK"}, from)) << ql_log();
    EXPECT_TRUE(unit().alive());

    // The autopilot follows a contour of its own.
    ASSERT_NO_FATAL_FAILURE(wait_for_fix());
    ASSERT_TRUE(keys_free());
    ASSERT_TRUE(unit().control("setting CVEW 28"));
    ASSERT_TRUE(support::view_settled(unit(), "28"));
    from = ql_size();
    ql("follow-contour 12_ft 1 0 45.5,8.25 45.5005,8.2505 45.501,8.251 45.5015,8.2515");
    ASSERT_TRUE(ql_waits({"recv FOLLOW_CONTOUR_ACK", "flags=0x1"}, from)) << ql_log();
    EXPECT_TRUE(eventually([&] { return unit().setting("IPMD") == "9"; }))
        << unit().setting("IPMD");
    EXPECT_EQ(unit().setting("IPNO"), "1");
    // The autopilot named its contour itself: no name change goes back.
    EXPECT_EQ(ql_line({"recv NAME_CHANGE"}, from), "") << ql_log();
    const std::string shown = quick_menu();
    EXPECT_NE(shown.find("Reverse Navigation"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Cancel Quillon Navigation"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Contour Offset"), std::string::npos) << shown;
    unit().keys("EXIT");
    EXPECT_EQ(ql_line({"FAIL"}), "") << ql_log();
}

// "Auto upload Data" switched on starts an upload; twenty waypoints and a
// path loaded in it are all kept when the autopilot ends it.
TEST_F(Autopilot, AnAutomaticUploadKeepsWhatItLoaded) {
    ASSERT_NO_FATAL_FAILURE(connect());
    size_t from = ql_size();
    ASSERT_TRUE(unit().control("setting SIAU 1"));
    ASSERT_TRUE(ql_waits({"recv COMMAND", "cmd=39"}, from)) << ql_log();
    EXPECT_TRUE(ql_waits({"recv CONFIG_ITEM", "SIAU=1"}, from)) << ql_log();
    from = ql_size();
    for (int i = 0; i < 20; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "upload-waypoint UP%02d %.4f 8.25", i, 45.5 + 0.0005 * i);
        ql(line);
    }
    ql("upload-lorpath UPPATH 5 45.52 8.25");
    ASSERT_TRUE(eventually([&] { return ql_count({"recv UPLOAD_WP_ACK"}, from) == 20; }))
        << ql_log();
    EXPECT_EQ(ql_count({"recv UPLOAD_WP_ACK", "flags=0x1"}, from), 20u) << ql_log();
    ASSERT_TRUE(ql_waits({"recv UPLOAD_LP_ACK", "flags=0x1"}, from)) << ql_log();
    // Counted from before the command: its answer may come before the
    // next look at the log.
    from = ql_size();
    ql("command 40 0");
    ASSERT_TRUE(ql_waits({"recv ACK"}, from)) << ql_log();
    // None rolled back.
    from = ql_size();
    ql("query-waypoints 5000 1 3 45.5 8.25");
    ASSERT_TRUE(ql_waits({"recv WAYPOINT_INFO", "value=20"}, from)) << ql_log();
    ql("query-lorpaths 5000 45.52 8.25");
    EXPECT_TRUE(ql_waits({"recv LORPATH_LIST", "count=1"}, from)) << ql_log();
    EXPECT_EQ(ql_line({"FAIL"}), "") << ql_log();
}

// A store nearly full (its group records take slots too): an upload of 80
// waypoints stores the first ones and not the rest, so its end removes
// what it stored and tells the user to make room.
class AutopilotFullStore : public Autopilot {
  protected:
    void prepare(const std::string& root) override {
        std::string args;
        for (int i = 0; i < 2700; ++i)
            args += " --waypoint F" + std::to_string(i) + "," + std::to_string(1000 + i) + ",5000";
        ASSERT_EQ(sh(std::string(KORVID_NAVSEED) + " " + root + args), 0);
    }
};

TEST_F(AutopilotFullStore, AnUploadThatDidNotFitIsRolledBackWithANote) {
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_TRUE(keys_free());
    size_t from = ql_size();
    ASSERT_TRUE(unit().control("setting SIAU 1"));
    ASSERT_TRUE(ql_waits({"recv COMMAND", "cmd=39"}, from)) << ql_log();
    from = ql_size();
    for (int i = 0; i < 80; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "upload-waypoint ROOM%03d %.4f 8.25", i,
                      45.5 + 0.0001 * i);
        ql(line);
    }
    ASSERT_TRUE(eventually([&] { return ql_count({"recv UPLOAD_WP_ACK"}, from) == 80; }))
        << ql_log();
    const size_t stored = ql_count({"recv UPLOAD_WP_ACK", "flags=0x1"}, from);
    ASSERT_GE(stored, 1u) << ql_log();
    ASSERT_LT(stored, 80u) << ql_log();
    from = ql_size();
    ql("query-waypoints 2000 1 3 45.5 8.25");
    ASSERT_TRUE(ql_waits({"recv WAYPOINT_INFO", "value=" + std::to_string(stored)}, from))
        << ql_log();
    ql("command 40 0");
    from = ql_size();
    ql("query-waypoints 2000 1 3 45.5 8.25");
    ASSERT_TRUE(ql_waits({"recv WAYPOINT_INFO", "value=0"}, from)) << ql_log();
    // Removing them from a full store takes the unit a while.
    ASSERT_TRUE(eventually(
        [&] {
            std::vector<U16> px;
            return unit().screenshot(px);
        },
        300000, 1000));
    // Inside the note, which stands over the moving sonar picture.
    EXPECT_TRUE(steady_golden("autopilot_upload_rolled_back", 218, 214, 524, 52));
}

// Recording by keys as a new user would, with the autopilot there but its
// navigation switched off: "Record Lorpath" under Accessories while the
// boat moves north in steps of 25 m, "Stop Recording Lorpath" and Yes. The
// path is stored as LP0002 (SIID was 1) with points 10 m or more apart
// and its length in feet, and SIID is 2. With the navigation on again,
// "BackTrack" sends a path of the boat's track to the autopilot to follow.
TEST_F(Autopilot, ALocalRecordingByKeysAndABackTrack) {
    KORVID_NEED(support::have_program("RhumbSolve"), "RhumbSolve (geographiclib-tools)");
    // Standing still until the unit is set up, then north at 25 m a fix.
    write_track_north(25 * 300);
    ASSERT_NO_FATAL_FAILURE(
        start_gps("45.5,8.25", "--track " + dir() + "/track --hold " + dir() + "/go"));
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(fix_without_autopilot_navigation());
    EXPECT_EQ(unit().setting("SIID"), "1");
    // "Record Lorpath" once the boat moves.
    std::ofstream(dir() + "/go").close();
    ASSERT_TRUE(eventually(
        [&] {
            std::ifstream log(dir() + "/gps.log");
            for (std::string l; std::getline(log, l);)
                if (l == "fix 1") return true;
            return false;
        },
        120000, 200));
    ASSERT_NO_FATAL_FAILURE(record_lorpath_by_keys());

    // Some twenty fixes on, stopped from the main menu, and kept.
    const long start = std::stol(unit().setting("ILAT"));
    ASSERT_TRUE(
        eventually([&] { return std::stol(unit().setting("ILAT")) > start + 700; }, 120000));
    ASSERT_NO_FATAL_FAILURE(accessories_action("Stop Recording Lorpath"));
    ASSERT_TRUE(eventually([&] { return navigation_box_up(); })) << unit().dump("keys");
    EXPECT_TRUE(steady_golden("autopilot_save_lorpath_question", kQuestionX, kQuestionY, kQuestionW,
                              kQuestionH));
    ASSERT_TRUE(support::press_when_taken(unit(), "RIGHT", "M_NAV"));
    ASSERT_TRUE(eventually([&] { return unit().setting("SIID") == "2"; })) << unit().log();
    EXPECT_TRUE(eventually([&] { return unit().setting("IPRA") == "0"; }));

    // Read back over the link: LP0002, its points 10 m or more apart, its
    // length the sum of its steps in whole feet.
    size_t from = ql_size();
    ql("query-lorpaths 5000 45.5 8.25");
    ASSERT_TRUE(ql_waits({"recv LORPATH_LIST", "count=1"}, from)) << ql_log();
    const std::string listed = ql_line({"recv LORPATH_LIST"}, from);
    ASSERT_NE(listed.find(":LP0002:"), std::string::npos) << listed;
    from = ql_size();
    ql("get-lorpath " + first_index(listed) + " 1");
    ASSERT_TRUE(ql_waits({"recv LORPATH_DATA", "name='LP0002'"}, from)) << ql_log();
    const std::string data = ql_line({"recv LORPATH_DATA"}, from);
    const auto pts = points_of(data);
    ASSERT_GE(pts.size(), 10u) << data;
    double feet = 0;
    for (size_t i = 1; i < pts.size(); ++i) {
        const double m = rhumb_metres(pts[i - 1], pts[i]);
        EXPECT_GE(m, 10.0 * 0.998) << i;
        feet += std::floor(m / 0.3048 * 0.9982);
    }
    EXPECT_NEAR(static_cast<double>(field(data, "length")), feet, 1.0 + 0.002 * feet) << data;

    // Navigation through the autopilot on again: "BackTrack".
    ASSERT_TRUE(unit().control("setting SINE 1"));
    ASSERT_TRUE(eventually([&] { return unit().setting("IPNE") == "1"; }));
    from = ql_size();
    const std::string shown = quick_menu();
    ASSERT_TRUE(support::menu_step_to(unit(), "DOWN", "BackTrack")) << shown;
    ASSERT_TRUE(support::menu_keys(unit(), "RIGHT"));
    ASSERT_TRUE(ql_waits({"recv FOLLOW_LORPATH", "flags=0x8"}, from)) << ql_log() << unit().log();
    const auto track = points_of(ql_line({"recv FOLLOW_LORPATH", "flags=0x8"}, from));
    ASSERT_GE(track.size(), 2u);
    // Newest first, back toward the start: southward, 10 m or more apart.
    for (size_t i = 1; i < track.size(); ++i) {
        EXPECT_LT(track[i].second, track[i - 1].second) << i;
        EXPECT_GE(rhumb_metres(track[i - 1], track[i]), 10.0 * 0.998) << i;
    }
    EXPECT_EQ(ql_line({"FAIL"}), "") << ql_log();
}

// A recording that steps every 100 ms rather than every second, so that it
// reaches its last point in about a minute, not six.
class AutopilotQuickSteps : public Autopilot {
  protected:
    std::vector<std::string> environment() const override {
        std::vector<std::string> env = Autopilot::environment();
        env.push_back("KORVID_RECORD_STEP_MS=100");
        return env;
    }
};

// A local recording under way long enough: at 352 points it stops by
// itself and asks "Save Current Lorpath?"; No keeps nothing and SIID as it
// was.
TEST_F(AutopilotQuickSteps, ALocalRecordingStopsByItselfAtItsLastPoint) {
    KORVID_NEED(support::have_program("RhumbSolve"), "RhumbSolve (geographiclib-tools)");
    // Standing still until the recording runs, then north at 25 m a fix,
    // two fixes a step, far enough for a recording slowed by a busy machine.
    write_track_north(200000);
    ASSERT_NO_FATAL_FAILURE(start_gps(
        "45.5,8.25", "--track " + dir() + "/track --interval 0.05 --hold " + dir() + "/go"));
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(fix_without_autopilot_navigation());
    ASSERT_NO_FATAL_FAILURE(record_lorpath_by_keys());
    std::ofstream(dir() + "/go").close();
    // 351 steps, some more where a step saw no new fix.
    ASSERT_TRUE(eventually([&] { return navigation_box_up(); }, 520000, 500)) << unit().log();
    EXPECT_EQ(unit().setting("IPRA"), "1") << "the recording ends with the answer";
    // The same box as a recording stopped by keys.
    EXPECT_TRUE(steady_golden("autopilot_save_lorpath_question", kQuestionX, kQuestionY, kQuestionW,
                              kQuestionH));
    ASSERT_TRUE(support::press_when_taken(unit(), "EXIT", "M_NAV"));
    EXPECT_TRUE(eventually([&] { return unit().setting("IPRA") == "0"; }));
    EXPECT_EQ(unit().setting("SIID"), "1");
    size_t from = ql_size();
    ql("query-lorpaths 60000 45.5 8.25");
    EXPECT_TRUE(ql_waits({"recv LORPATH_LIST", "count=0"}, from)) << ql_log();
}

} // namespace

// The autopilot's heading mode, by keys from a first start: "AutoPilot
// Adjust" in the chart view's quick menu opens "Adjust Direction" at the
// bearing in whole degrees; three steps right and INFO set the new heading,
// which goes to the autopilot.
TEST_F(Autopilot, TheHeadingAdjustmentReachesTheAutopilot) {
    ASSERT_NO_FATAL_FAILURE(start_gps("45.5,8.25"));
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(wait_for_fix());
    ASSERT_TRUE(keys_free());
    ASSERT_TRUE(support::to_chart_view(unit()));
    ql("status-change 23 91");
    ASSERT_TRUE(eventually([&] { return unit().setting("IPAH") == "91"; }));
    ASSERT_TRUE(quick_menu().rfind("menu hot", 0) == 0) << unit().dump("menu");
    ASSERT_TRUE(support::menu_step_to(unit(), "DOWN", "AutoPilot Adjust"));
    ASSERT_TRUE(support::menu_keys(unit(), "RIGHT"));
    ASSERT_TRUE(eventually([&] {
        const std::string m = unit().dump("menu");
        return m.rfind("menu floating", 0) == 0 && m.find("Adjust Direction") != std::string::npos;
    })) << unit().dump("menu");
    const double bearing = setting_number(unit(), "IBRG");
    const long start = std::stol(unit().setting("IPAO"));
    EXPECT_EQ(start, static_cast<long>(bearing)) << bearing;
    for (long want = start + 1; want <= start + 3; ++want) {
        // The menu lets a side key go by for half a second after it opened.
        std::this_thread::sleep_for(std::chrono::milliseconds(650));
        ASSERT_TRUE(support::press_when_taken(unit(), "RIGHT", "M_MENU"));
        ASSERT_TRUE(eventually([&] {
            return unit().setting("IPAO") == std::to_string(want % 360);
        })) << unit().setting("IPAO");
    }
    const size_t from = ql_size();
    ASSERT_TRUE(support::press_when_taken(unit(), "INFO", "M_MENU"));
    EXPECT_TRUE(
        ql_waits({"recv COMMAND", "cmd=25 p1=" + std::to_string((start + 3) % 360) + " "}, from))
        << ql_log();
    EXPECT_TRUE(eventually([&] { return unit().dump("menu").rfind("menu none", 0) == 0; }));
}

// A lake card of lakecard around 43.5 N, 10.33 E (beside the vector base
// map of the unit's store that the lake chart is drawn over), its pond
// 2600 m east and 1700 m south of there (UTM metres), and the boat on the
// pond: a 30-foot bowl of 500 m whose 20-foot ring has a radius of
// 500 / sqrt(3) m.
class AutopilotOnALake : public Autopilot {
  protected:
    void prepare(const std::string& root) override {
        ASSERT_EQ(sh(std::string(CHARTFIXTURE) + " " + LAKE_BASE_CARD + " '" + root +
                     "/usr/korvid' >/dev/null"),
                  0);
        ASSERT_EQ(
            sh(std::string(LAKECARD) + " '" + root + "/cards/0/' --at " + kLake + " >/dev/null"),
            0);
    }
    static constexpr const char* kLake = "43.5,10.33";
    static constexpr double kLakeLat = 43.5, kLakeLon = 10.33;
    static constexpr double kPondE = 2600, kPondN = -1700;
    // Degrees of the point east and north of the card's origin by UTM
    // metres (GeoConvert, WGS 84, as the card).
    static std::pair<double, double> at(double east, double north) {
        const auto origin = utm(kLakeLat, kLakeLon);
        const auto out =
            support::command_output("echo '32n " + std::to_string(origin.first + east) + " " +
                                    std::to_string(origin.second + north) + "' | GeoConvert -p 6");
        std::istringstream in(out.value_or(""));
        double lat = NAN, lon = NAN;
        in >> lat >> lon;
        return {lat, lon};
    }
    // UTM metres (zone 32) of a position.
    static std::pair<double, double> utm(double lat, double lon) {
        const auto out =
            support::command_output("echo '" + std::to_string(lat) + " " + std::to_string(lon) +
                                    "' | GeoConvert -u -z 32 -p 3");
        std::istringstream in(out.value_or(""));
        std::string zone;
        double e = NAN, n = NAN;
        in >> zone >> e >> n;
        return {e, n};
    }
    static std::string degrees(std::pair<double, double> p) {
        char s[64];
        std::snprintf(s, sizeof s, "%.6f,%.6f", p.first, p.second);
        return s;
    }
};

// Map metres (README: Mercator of the reduced latitude on a sphere of
// 6378388 m) of a position, as the settings hold them.
std::pair<long, long> map_metres(double lat, double lon) {
    constexpr double R = 6378388.0, k = 0.9932811555305968;
    const double reduced = std::atan(k * std::tan(lat * M_PI / 180.0));
    return {std::lround(lon * M_PI / 180.0 * R),
            std::lround(R * std::log(std::tan(M_PI / 4 + reduced / 2)))};
}

// By keys from a first start, on the chart view with the lake card and the
// autopilot's navigation: GOTO with the cursor on the pond's 20-foot ring
// offers "Follow the Contour"; it shows the ring's two ways and the menu
// to follow one; "Navigate to Start" sends the contour line to the
// autopilot (flags 0x10, named by its depth) along the ring, without a name
// change of its own, and takes "BackTrack" out of the quick menu. The
// quick menu then offers the contour's entries while the autopilot follows
// it, and none of them once a lockout takes the navigation away, nor after
// the autopilot has gone.
TEST_F(AutopilotOnALake, FollowTheContourSendsTheRingToTheAutopilot) {
    KORVID_NEED(support::have_program("GeoConvert"), "GeoConvert (geographiclib-tools)");
    const auto boat = at(kPondE, kPondN);
    // Inside the ring at its eastern end, where it runs north and south.
    const auto pick = at(kPondE + 277, kPondN + 10);
    ASSERT_NO_FATAL_FAILURE(start_gps(degrees(boat)));
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(wait_for_fix());
    ASSERT_TRUE(keys_free());
    ASSERT_TRUE(support::to_chart_view(unit()));
    ASSERT_TRUE(eventually([&] {
        return unit().setting("IPCS") == "1" && unit().setting("IPNE") == "1" &&
               unit().dump("charts").find("available 1") != std::string::npos;
    })) << unit().log();
    // Closer, by keys, until the pond's ring fills a good part of the pane.
    ASSERT_TRUE(eventually([&] {
        const std::string scale = unit().setting("SNCS");
        if (scale == "13") return true;
        support::press_when_taken(unit(), "ZOOM_IN", "M_NAV");
        eventually([&] { return unit().setting("SNCS") != scale; }, 5000);
        return false;
    })) << unit().setting("SNCS");
    // Before: the quick menu offers to back-track.
    std::string shown = quick_menu();
    ASSERT_TRUE(shown.rfind("menu hot", 0) == 0) << shown;
    EXPECT_TRUE(support::menu_step_to(unit(), "DOWN", "BackTrack")) << unit().dump("menu");
    unit().keys("EXIT");
    ASSERT_TRUE(eventually([&] { return unit().dump("menu").rfind("menu none", 0) == 0; }));

    // The cursor comes up by keys and is put on the pick (precise places are
    // beyond the cursor keys' steps).
    ASSERT_TRUE(cursor_active()) << unit().log();
    const auto c = map_metres(pick.first, pick.second);
    unit().control("setting ICLN " + std::to_string(static_cast<U32>(c.first)));
    unit().control("setting ICLT " + std::to_string(static_cast<U32>(c.second)));
    // Within the autopilot's reach: some 277 m from the boat.
    ASSERT_TRUE(eventually([&] { return std::fabs(setting_number(unit(), "ICBD") - 277) < 5; }))
        << unit().setting("ICBD");

    ASSERT_TRUE(support::press_when_taken(unit(), "GOTO", "M_NAV"));
    ASSERT_TRUE(eventually([&] {
        shown = unit().dump("menu");
        return shown.rfind("menu floating", 0) == 0;
    })) << unit().log();
    EXPECT_EQ(shown, "menu floating\n> Follow the Contour\n  GoTo Position\n");
    ASSERT_TRUE(support::menu_keys(unit(), "RIGHT"));
    ASSERT_TRUE(eventually([&] {
        shown = unit().dump("menu");
        return shown.find("Navigate to Start") != std::string::npos;
    })) << shown;
    EXPECT_NE(shown.find("Navigate to End"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Contour Offset"), std::string::npos) << shown;
    EXPECT_EQ(unit().setting("IPFO"), "0") << "the offset starts from the contour";
    // The menu over the data boxes, and the chart pane: the pond's 20-foot
    // ring in its two ways' colours (RGB565) from the pick east of the boat,
    // once the chart has been drawn again with them.
    ASSERT_TRUE(eventually(
        [&] {
            std::vector<U16> px;
            if (!unit().screenshot(px)) return false;
            return std::count(px.begin(), px.end(), 0xFBEA) > 100 &&
                   std::count(px.begin(), px.end(), 0x07FF) > 100;
        },
        120000, 500));
    EXPECT_TRUE(
        steady_golden("autopilot_follow_the_contour_menu", 0, 0, kContourMenuW, kContourMenuH));
    EXPECT_TRUE(steady_golden("autopilot_follow_the_contour", kChartX, 0, kChartW, 480));

    const size_t from = ql_size();
    ASSERT_TRUE(support::menu_keys(unit(), "RIGHT"));
    ASSERT_TRUE(ql_waits({"recv FOLLOW_LORPATH", "flags=0x10"}, from)) << ql_log() << unit().log();
    const std::string line = ql_line({"recv FOLLOW_LORPATH", "flags=0x10"}, from);
    EXPECT_NE(line.find("name='20 feet'"), std::string::npos) << line;
    // Every point on the ring, within a few metres.
    std::istringstream points(line.substr(line.find("points=") + 7));
    std::string input;
    int n = 0;
    for (std::string xy; points >> xy; ++n) {
        const long x = std::stol(xy.substr(0, xy.find(','))),
                   y = std::stol(xy.substr(xy.find(',') + 1));
        input += std::to_string(y / 6e6) + " " + std::to_string(x / 6e6) + "\n";
    }
    EXPECT_GE(n, 30) << line;
    const auto origin = utm(kLakeLat, kLakeLon);
    std::ofstream(dir() + "/points") << input;
    std::istringstream utm_points(
        support::command_output("GeoConvert -u -z 32 -p 2 < " + dir() + "/points").value_or(""));
    const double ring = 500 / std::sqrt(3.0);
    int checked = 0;
    for (std::string zone; utm_points >> zone; ++checked) {
        double e = 0, nn = 0;
        utm_points >> e >> nn;
        EXPECT_NEAR(std::hypot(e - origin.first - kPondE, nn - origin.second - kPondN), ring, 5)
            << e << " " << nn;
    }
    EXPECT_EQ(checked, n);
    // The line carried its name; the unit sends no name change of its own.
    EXPECT_EQ(ql_line({"recv NAME_CHANGE"}, from), "") << ql_log();
    // A new lake level renames the contour followed: its depth moved by the
    // level, to the autopilot as a name change.
    ASSERT_TRUE(unit().control("settingf SCLO 0.6096"));
    EXPECT_TRUE(ql_waits({"recv NAME_CHANGE", "name='22 feet'"}, from)) << ql_log();
    // And back-tracking is no more on offer.
    EXPECT_TRUE(eventually([&] { return unit().dump("menu").rfind("menu none", 0) == 0; }));
    shown = quick_menu();
    ASSERT_TRUE(shown.rfind("menu hot", 0) == 0) << shown;
    EXPECT_FALSE(support::menu_step_to(unit(), "DOWN", "BackTrack")) << unit().dump("menu");
    unit().keys("EXIT");
    ASSERT_TRUE(eventually([&] { return unit().dump("menu").rfind("menu none", 0) == 0; }));

    // The autopilot follows the line: the quick menu offers its offset (the
    // unit computed it), reversing and cancelling.
    ql("status-change 17 0");
    ASSERT_TRUE(eventually([&] { return unit().setting("IPMD") == "9"; }))
        << unit().setting("IPMD");
    std::vector<std::string> rows;
    EXPECT_TRUE(eventually([&] {
        rows = quick_menu_rows();
        return offers(rows, "Contour Offset");
    })) << ::testing::PrintToString(rows);
    EXPECT_TRUE(offers(rows, "Reverse Navigation")) << ::testing::PrintToString(rows);
    EXPECT_TRUE(offers(rows, "Cancel Quillon Navigation")) << ::testing::PrintToString(rows);
    // A command lockout takes the permission away: every entry of a running
    // navigation goes, the offset too; "Mark Stayvor" stays, as an autopilot
    // has been connected.
    const size_t lockout = ql_size();
    ql("status-change 34 1");
    ASSERT_TRUE(ql_waits({"recv CONFIG_ITEM", "IPNE=0"}, lockout)) << ql_log();
    ASSERT_TRUE(eventually([&] { return unit().setting("IPNE") == "0"; }));
    EXPECT_TRUE(eventually([&] {
        rows = quick_menu_rows();
        return !offers(rows, "Reverse Navigation") && !offers(rows, "Contour Offset");
    })) << ::testing::PrintToString(rows);
    for (const char* gone : {"Contour Offset", "Reverse Navigation", "Cancel Quillon Navigation",
                             "Stayvor At Cursor", "Stayvor At Vessel", "BackTrack"})
        EXPECT_FALSE(offers(rows, gone)) << gone << ": " << ::testing::PrintToString(rows);
    EXPECT_TRUE(offers(rows, "Mark Stayvor")) << ::testing::PrintToString(rows);
    // The autopilot gone: the same.
    ql("quit");
    ASSERT_TRUE(eventually([&] { return unit().logged("Quillon Disconnected"); })) << unit().log();
    ASSERT_TRUE(support::keys_free(unit(), "28"));
    rows = quick_menu_rows();
    EXPECT_FALSE(offers(rows, "Stayvor At Cursor")) << ::testing::PrintToString(rows);
    EXPECT_FALSE(offers(rows, "Contour Offset")) << ::testing::PrintToString(rows);
    EXPECT_TRUE(offers(rows, "Mark Stayvor")) << ::testing::PrintToString(rows);
}

// A stored path followed from the unit as a person starts it: the cursor
// moved by keys onto the path's start, GOTO and "Navigate to End". The
// autopilot takes the path and reports its progress; it gave no origin,
// which is none, as for a go-to: the leg starts at the boat. Steered from
// 0 N 0 E, the first report gave a cross-track error of thousands of
// kilometres with an off-course alarm, and the first target's course ran
// from there.
TEST_F(Autopilot, AStoredPathFollowedFromTheUnitStartsAtTheBoat) {
    ASSERT_NO_FATAL_FAILURE(start_gps("45.5,8.25"));
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(wait_for_fix());
    // A path of ten points east from 45.5 N 8.253 E, some 230 m east of
    // the boat, within the autopilot's reach, stored by the autopilot
    // without an origin.
    size_t from = ql_size();
    ql("store-lorpath EASTWARD 10 45.5 8.253");
    ASSERT_TRUE(ql_waits({"recv STORE_LORPATH_ACK", "flags=0x1"}, from)) << ql_log();
    ASSERT_TRUE(keys_free());
    ASSERT_TRUE(unit().control("setting CVEW 28"));
    ASSERT_TRUE(support::view_settled(unit(), "28"));

    // The cursor a little west of the path's start (RIGHT takes it there),
    // GOTO, "Navigate to End": the autopilot is asked to follow the path.
    auto follow_to_end = [&] {
        ASSERT_TRUE(cursor_active()) << unit().log();
        const double start_east = 0.003 * M_PI / 180.0 * 6378388.0;
        cursor_at_bearing(unit(), 90.0, start_east - 30);
        ASSERT_TRUE(eventually([&] {
            const std::string id = unit().setting("ICIT");
            if (!id.empty() && id != "invalid" && id != "65535") return true;
            support::press_when_taken(unit(), "RIGHT", "M_NAV");
            return false;
        })) << unit().setting("ICIT");
        const size_t asked = ql_size();
        ASSERT_TRUE(support::press_when_taken(unit(), "GOTO", "M_NAV"));
        std::string shown;
        ASSERT_TRUE(eventually([&] {
            shown = unit().dump("menu");
            return shown.find("Navigate to End") != std::string::npos;
        })) << shown;
        ASSERT_TRUE(support::menu_step_to(unit(), "DOWN", "Navigate to End"))
            << unit().dump("menu");
        ASSERT_TRUE(support::menu_keys(unit(), "RIGHT"));
        ASSERT_TRUE(ql_waits({"recv FOLLOW_LORPATH", "name='EASTWARD'"}, asked))
            << ql_log() << unit().log();
    };
    ASSERT_NO_FATAL_FAILURE(follow_to_end());

    // The autopilot follows it to its end and reports where it is: at the
    // boat, 300 ft to go, bearing east.
    ql("status-change 8 0");
    ASSERT_TRUE(eventually([&] { return unit().setting("IPMD") == "2"; })) << unit().log();
    ql("opstatus 3 45.5 8.25 0 0 3000 900");
    ASSERT_TRUE(eventually([&] { return unit().setting("IDTG") != "invalid"; }));
    // Some ticks of the navigation: no leg from 0 N 0 E, no alarm.
    for (int i = 0; i < 3; ++i) {
        const std::string t = unit().setting("IETM");
        eventually([&] { return unit().setting("IETM") != t; }, 3000);
        const double xte = setting_number(unit(), "IXTE");
        EXPECT_TRUE(std::isnan(xte) || std::fabs(xte) < 100) << xte;
    }
    // Its first target, the path's start: the leg runs east from the boat.
    ql("opstatus 3 45.5 8.253 1 0 3000 900");
    EXPECT_TRUE(eventually([&] {
        const double trk = setting_number(unit(), "ITRK");
        return std::fabs(trk - 90.0) < 1.0;
    })) << setting_number(unit(), "ITRK");
    ql("opstatus 3 45.5 8.251 0 0 2700 900");
    EXPECT_TRUE(eventually([&] {
        const double xte = setting_number(unit(), "IXTE");
        return !std::isnan(xte) && std::fabs(xte) < 100;
    })) << setting_number(unit(), "IXTE");
    EXPECT_FALSE(unit().logged("Quillon Off Course Alarm")) << unit().log();

    // The navigation cancelled, the path followed again: the autopilot,
    // east of the path's start, reports it as its first target, and the
    // leg runs west from where it is, not from the last run's target.
    ql("status-change 9 0");
    ASSERT_TRUE(eventually([&] { return unit().setting("IPNO") == "0"; })) << unit().log();
    ASSERT_NO_FATAL_FAILURE(follow_to_end());
    ql("status-change 8 0");
    ASSERT_TRUE(eventually([&] { return unit().setting("IPNO") == "1"; })) << unit().log();
    ql("opstatus 3 45.5 8.256 0 0 3000 2700");
    ql("opstatus 3 45.5 8.253 1 0 3000 2700");
    EXPECT_TRUE(eventually([&] {
        const double trk = setting_number(unit(), "ITRK");
        return std::fabs(trk - 270.0) < 1.0;
    })) << setting_number(unit(), "ITRK");
    EXPECT_FALSE(unit().logged("Quillon Off Course Alarm")) << unit().log();
    EXPECT_EQ(ql_line({"FAIL"}), "") << ql_log();
}
