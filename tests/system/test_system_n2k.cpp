// A unit whose network carries an NMEA 2000 gateway's broadcasts (n2kgen in
// the unit's namespace, sending to the unit's own address): the devices are
// listed and chosen, their values arrive in the user's units, a silent
// device loses its values and raises its loss alarm once, and hostile
// packets leave the unit answering.
#include "net_units.h"
#include "support/child.h"
#include <gtest/gtest.h>
#include "support/command.h"
#include "support/golden.h"
#include "support/paths.h"
#include "support/screen.h"

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using unit_test::eventually;
using unit_test::has_line;
using unit_test::UnitNetwork;

// The gateway's data shows within seconds and its silence in about 6 s. A
// minute, stretched up to eight times on a loaded machine, still tells a
// stuck unit from a slow one, and a wait that fails reports (with the
// unit's log) before the test's own time limit stops the program.
constexpr int kLimitMs = 60000;

// n2kgen running in the unit's namespace until the object goes.
class Generator {
  public:
    Generator(const UnitNetwork& net, const std::string& args) {
        const std::string cmd = "exec ip netns exec " + net.ns(1) + " " KORVID_PYTHON " " +
                                N2KGEN_TOOL + " --quiet --interval 0.5 --to " +
                                UnitNetwork::address(1) + " " + args;
        pid_ = support::fork_tied();
        if (pid_ == 0) {
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Generator() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Generator(const Generator&) = delete;
    Generator& operator=(const Generator&) = delete;

  private:
    pid_t pid_ = -1;
};

// Waits until the unit's n2k dump holds the line; the last dump otherwise.
::testing::AssertionResult shows(unit_test::Unit& u, const std::string& line,
                                 int limit = kLimitMs) {
    std::string text;
    if (eventually(
            [&] {
                text = u.dump("n2k");
                return has_line(text, line);
            },
            limit))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no line \"" << line << "\" in\n" << text;
}

// The network source panel (right of the readout column, `height` rows
// from the top) against a golden, taken while the panel's dump stays the
// same; `ready` is asked first each turn (and may press a key).
::testing::AssertionResult panel_is(unit_test::Unit& u, const std::string& golden, int height,
                                    const std::function<bool(const std::string&)>& ready) {
    ::testing::AssertionResult last = ::testing::AssertionFailure() << "no screenshot";
    std::string shown;
    // Steady is the panel's part of the screen, the one compared: the view
    // beside it may move on for ever (a sonar view scrolls).
    std::vector<U16> before;
    eventually(
        [&] {
            shown = u.dump("net-menu");
            if (!ready(shown)) return false;
            std::vector<U16> px;
            if (!u.screenshot(px)) return false;
            std::vector<U16> cut = support::crop(px, 159, 0, 641, height);
            if (cut != before || u.dump("net-menu") != shown) {
                before = std::move(cut);
                return false;
            }
            last = support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, golden, cut,
                                           641, height);
            return static_cast<bool>(last) || support::regenerating_goldens();
        },
        kLimitMs, 400);
    return last << "\n" << shown;
}

const std::string kEngine1 = "N2KGEN|KVG,Engine Monitor,Instance 0|5100000001";
const std::string kEngine2 = "N2KGEN|KVG,Engine Monitor,Instance 1|5100000002";

} // namespace

// One unit alone on its network.
class SystemN2k : public ::testing::Test {
  protected:
    void SetUp() override {
        NEED_NETWORK();
        KORVID_NEED(support::have_program(KORVID_PYTHON), "python3 is needed");
        const std::string stored = settings();
        net_ = std::make_unique<UnitNetwork>(1, [stored](int) { return stored; });
        ASSERT_TRUE(net_->ok()) << "the namespaces could not be made";
        ASSERT_TRUE(net_->unit(1).started());
    }
    // The items the unit finds stored at its start.
    virtual std::string settings() const { return {}; }
    UnitNetwork& net() { return *net_; }
    unit_test::Unit& unit() { return net_->unit(1); }

  private:
    std::unique_ptr<UnitNetwork> net_;
};

TEST_F(SystemN2k, AGatewaysDevicesAreListedChosenAndShownInTheUsersUnits) {
    unit_test::Unit& u = unit();
    {
        Generator gen(net(), "");
        EXPECT_TRUE(eventually([&] { return u.setting("SNID") == "1"; }, kLimitMs)) << u.log();
        // The first engine heard feeds instance 1, the second instance 2
        // (newest first); the second depth sounder is listed, not chosen.
        EXPECT_TRUE(shows(u, "source engine 1 1 " + kEngine1));
        EXPECT_TRUE(shows(u, "source engine 0 2 " + kEngine2));
        EXPECT_TRUE(shows(u, "source engine 2 - KWQ|None"));
        EXPECT_TRUE(shows(u, "source depth 0 - N2KGEN|KVG,Depth Sounder|5100000006"));
        EXPECT_TRUE(shows(u, "item 42 2500.000 RPM"));
        EXPECT_TRUE(shows(u, "item 43 3100.000 RPM"));
        EXPECT_TRUE(shows(u, "item 8 2.000 m"));
        EXPECT_TRUE(shows(u, "gateway 1 data 1"));
        // The dump is UTF-8: the temperatures' and angles' degree sign is
        // U+00B0, never the font's own byte.
        const std::string text = u.dump("n2k");
        EXPECT_NE(text.find("\xC2\xB0"), std::string::npos) << text;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\xB0' || text[i] == '\xBA') {
                EXPECT_TRUE(i > 0 && text[i - 1] == '\xC2') << "byte " << i << " of\n" << text;
            }
        }

        // The user's units.
        ASSERT_TRUE(u.control("setting SUSP 6")); // miles per hour
        EXPECT_TRUE(shows(u, "item 1 62.150 mph"));
        ASSERT_TRUE(u.control("setting SUPN 35")); // inches of mercury, PSI
        EXPECT_TRUE(shows(u, "item 158 29.914 In.Hg"));
        EXPECT_TRUE(shows(u, "item 71 43.500 PSI"));
    }
    {
        // The first engine falls silent: its items read nothing after 10 s,
        // its loss alarm comes once after a minute.
        Generator gen(net(), "--stop engine1");
        EXPECT_TRUE(shows(u, "item 42 - RPM"));
        EXPECT_TRUE(shows(u, "item 43 3100.000 RPM"));
        EXPECT_TRUE(shows(u, "alarm 27", 180000));
        EXPECT_FALSE(has_line(u.dump("n2k"), "alarm 38"));
    }
    {
        // Back: the alarm is cleared; hostile items change nothing else.
        Generator gen(net(), "--hostile");
        EXPECT_TRUE(shows(u, "item 42 2500.000 RPM"));
        EXPECT_TRUE(eventually([&] { return !has_line(u.dump("n2k"), "alarm 27"); }, kLimitMs));
        // Headings of 3e38 and not-a-number: the first wraps into one turn,
        // the second is dropped.
        std::string text;
        double heading = -1;
        EXPECT_TRUE(eventually([&] {
            text = u.dump("n2k");
            const size_t at = text.find("\nitem 125 ");
            if (at == std::string::npos || text[at + 10] == '-') return false;
            heading = std::stod(text.substr(at + 10));
            return true;
        })) << text;
        EXPECT_TRUE(heading >= 0 && heading < 360) << heading;
        text = u.dump("n2k");
        EXPECT_TRUE(has_line(text, "item 8 2.000 m")) << text;
        EXPECT_TRUE(u.alive());
    }
}

TEST_F(SystemN2k, InstrumentAlarmsAndTheDepthOffsetFollowTheSettings) {
    unit_test::Unit& u = unit();
    Generator gen(net(), "--set engine1:178=1");
    EXPECT_TRUE(eventually([&] { return u.setting("SNID") == "1"; }, kLimitMs)) << u.log();
    // The alarm menus and the offset sliders create their items once NMEA
    // 2000 data is there; a float item takes its bits from the control.
    EXPECT_TRUE(eventually([&] { return !u.setting("SAI2").empty() && !u.setting("SDA1").empty(); },
                           kLimitMs));
    EXPECT_TRUE(shows(u, "item 8 2.000 m"));
    const size_t tones = support::read_file(u.path("/host/tones.log")).size();
    ASSERT_TRUE(u.control("setting SDA1 0x40400000")); // 3.0: shallower raises
    EXPECT_TRUE(shows(u, "alarm 8"));
    EXPECT_TRUE(eventually(
        [&] { return support::read_file(u.path("/host/tones.log")).size() > tones; }, kLimitMs));
    // Half a metre of offset: every later depth is deeper by it.
    ASSERT_TRUE(u.control("setting SOD1 0x3f000000"));
    EXPECT_TRUE(shows(u, "item 8 2.500 m"));
    // 3.5 m is past the limit: the alarm clears.
    ASSERT_TRUE(u.control("setting SOD1 0x3fc00000"));
    EXPECT_TRUE(shows(u, "item 8 3.500 m"));
    EXPECT_TRUE(eventually([&] { return !has_line(u.dump("n2k"), "alarm 8"); }, kLimitMs));
    // A check-engine flag of 1 with its switch on.
    ASSERT_TRUE(u.control("setting SAI2 1"));
    EXPECT_TRUE(shows(u, "alarm 49"));
}

// With no serial GPS, the gateway's GPS is chosen as the position source
// (the first start's automatic choice): the position and speed follow it,
// the speed in metres per second (36 km/h; it passes a sentence in tenths of
// a knot on its way), and the satellites the unit keeps carry
// the numbers the receiver sent (PRN 1, 5, 12 and 20).
//
// The gateway comes on at once, and so is often heard before the unit's
// first start has set up its source lists, which empties them: its GPS is
// listed and chosen all the same.
TEST_F(SystemN2k, TheGatewaysGpsBecomesThePositionSource) {
    unit_test::Unit& u = unit();
    Generator gen(net(), "");
    std::map<std::string, std::string> s;
    auto number = [&](const char* key) {
        const auto it = s.find(key);
        return it == s.end() || it->second.empty() ? -1e9
                                                   : std::strtod(it->second.c_str(), nullptr);
    };
    EXPECT_TRUE(eventually(
        [&] {
            s = u.settings();
            return std::abs(number("ILTD") - 26.5) < 1e-3 &&
                   std::abs(number("ILND") + 80.25) < 1e-3 &&
                   std::abs(number("ISOG") - 10.0) < 0.03;
        },
        kLimitMs))
        << u.dump("settings");
    // Chosen, and stored as chosen.
    EXPECT_TRUE(
        eventually([&] { return u.setting("SGPP") == "10" && u.setting("SGPD") == "1"; }, kLimitMs))
        << u.log();
    std::set<U32> prns;
    EXPECT_TRUE(eventually(
        [&] {
            s = u.settings();
            prns.clear();
            for (const char* key : {"ISA1", "ISA2", "ISA3", "ISA4", "ISA5"})
                if (const U32 v = static_cast<U32>(number(key)); number(key) > 0)
                    prns.insert(v & 0xFF);
            return prns == std::set<U32>{1, 5, 12, 20};
        },
        kLimitMs))
        << u.dump("settings");
}

// By keys: Accessories, "NMEA2K Gateway", "NMEA2K Sources", "Engine 2" lists
// the engines heard as maker, model, instance and serial number, the chosen
// one checked; picking "None" leaves the second engine's items empty.
// The first start's quick set-up is done, so the keys reach the main menu.
class SystemN2kKeys : public SystemN2k {
  protected:
    std::string settings() const override { return "SQCD=1"; }
};

TEST_F(SystemN2kKeys, NoneForTheSecondEngineEmptiesItsItems) {
    unit_test::Unit& u = unit();
    Generator gen(net(), "");
    EXPECT_TRUE(shows(u, "item 43 3100.000 RPM"));
    std::string shown;
    ASSERT_TRUE(support::press_until(
        u, "menu", "MENU", "M_MENU",
        [](const std::string& t) { return t.rfind("menu main\n", 0) == 0; }, 3, shown))
        << shown;
    ASSERT_TRUE(support::press_until(
        u, "menu", "LEFT", "M_MENU",
        [](const std::string& t) { return has_line(t, "tab Accessories"); }, 12, shown))
        << shown;
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "NMEA2K Gateway"));
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "Engine 2"));
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    std::string menu;
    EXPECT_TRUE(eventually([&] {
        menu = u.dump("menu");
        return menu.find("KVG,Engine Monitor,Instance 1, SN5100000002") != std::string::npos &&
               menu.find("None") != std::string::npos;
    })) << menu;
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "None"));
    ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
    EXPECT_TRUE(shows(u, "item 43 - RPM"));
    EXPECT_TRUE(shows(u, "source engine 2 2 KWQ|None"));
    EXPECT_TRUE(shows(u, "item 42 2500.000 RPM"));
}

// Network Source Setup's GPS tab lists the gateway's GPS by its source
// text: a model of twelve characters without a blank ("ACME,GPS,Ins") is
// wrapped after its last comma inside its column, not drawn over the type
// column's "NMEA2K". The panel is a reviewed golden.
TEST_F(SystemN2kKeys, AModelWithoutBlanksStaysInItsColumn) {
    unit_test::Unit& u = unit();
    Generator gen(net(), "--source 'gps=N2KGEN|ACME,GPS,Instance 0|5100000010'");
    ASSERT_TRUE(unit_test::open_network_item(u, "Network Source Setup"));
    // The tabs settle first: the unit's second temperature sensor adds a
    // tab, which would move the open one.
    std::string shown;
    ASSERT_TRUE(eventually([&] {
        shown = u.dump("net-menu");
        return unit_test::line_starting(shown, "tabs ", "T2") &&
               unit_test::line_starting(shown, "tabs ", "GPS");
    })) << shown;
    ASSERT_TRUE(support::press_until(
        u, "net-menu", "RIGHT", "M_ETHERNET",
        [](const std::string& t) { return unit_test::line_starting(t, "tabs ", "[GPS]"); }, 10,
        shown))
        << shown;
    EXPECT_TRUE(eventually([&] {
        shown = u.dump("net-menu");
        return shown.find("5100000010 | ACME,GPS,Ins | NMEA2K | Fix") != std::string::npos;
    })) << shown;
    // The GPS tab open before and after the picture (a tab that comes late
    // moves the open one: RIGHT goes back to the GPS tab).
    EXPECT_TRUE(panel_is(u, "net_sources_gps_n2k", 480, [&](const std::string& t) {
        if (unit_test::line_starting(t, "tabs ", "[GPS]")) return true;
        u.keys("RIGHT");
        return false;
    }));
}

// A gateway's GPS that sends no date gives the unit no position (the
// sentences made of its data need the date and time). Chosen by keys in
// Network Source Setup, the status tab says what it has not sent.
TEST_F(SystemN2kKeys, AGpsWithoutADateIsShownLackingIt) {
    unit_test::Unit& u = unit();
    Generator gen(net(), "--drop gps:147");
    ASSERT_TRUE(unit_test::open_network_item(u, "Network Source Setup"));
    std::string shown;
    const auto tab = [&](const char* label) {
        return support::press_until(
            u, "net-menu", "RIGHT", "M_ETHERNET",
            [label](const std::string& t) { return unit_test::line_starting(t, "tabs ", label); },
            10, shown);
    };
    ASSERT_TRUE(tab("[GPS]")) << shown;
    // DOWN onto the receiver, RIGHT chooses it, EXIT back to the tabs.
    ASSERT_TRUE(eventually([&] {
        return u.dump("net-menu").find("5100000010 | ") != std::string::npos;
    })) << u.dump("net-menu");
    ASSERT_TRUE(support::press_until(
        u, "net-menu", "DOWN", "M_ETHERNET",
        [](const std::string& t) { return t.find("> [") != std::string::npos; }, 3, shown))
        << shown;
    ASSERT_TRUE(support::press_until(
        u, "net-menu", "RIGHT", "M_ETHERNET",
        [](const std::string& t) { return t.find("[x] 5100000010") != std::string::npos; }, 3,
        shown))
        << shown;
    ASSERT_TRUE(support::press_until(
        u, "net-menu", "EXIT", "M_ETHERNET",
        [](const std::string& t) { return t.rfind("panel tabs", 0) == 0; }, 3, shown))
        << shown;
    ASSERT_TRUE(tab("[Status]")) << shown;
    // The GPS row is the seventh: DOWN scrolls it into the six shown.
    ASSERT_TRUE(support::press_until(
        u, "net-menu", "DOWN", "M_ETHERNET",
        [](const std::string& t) { return t.find("  GPS | ") != std::string::npos; }, 3, shown))
        << shown;
    EXPECT_TRUE(eventually([&] {
        shown = u.dump("net-menu");
        return has_line(shown, "  GPS | 5100000010 (not sent: Date)");
    })) << shown;
    // The panel above its bottom rows, where the view beside the status
    // tab's "more" shows through.
    EXPECT_TRUE(
        panel_is(u, "net_status_gps_lacking", 460, [](const std::string&) { return true; }));
    const std::string lat = u.setting("ILTD");
    EXPECT_TRUE(lat.empty() || lat == "invalid") << lat;
}

namespace {

// The view's line for a slot in the dump: "view V SLOT ITEM\tTITLE\tUNIT\tVALUE".
std::string slot_line(unit_test::Unit& u, int view, int slot) {
    const std::string text = u.dump("n2k");
    const std::string head = "view " + std::to_string(view) + " " + std::to_string(slot) + " ";
    const size_t at = text.find("\n" + head);
    if (at == std::string::npos) return {};
    return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

::testing::AssertionResult screen_is(unit_test::Unit& u, const std::string& golden) {
    ::testing::AssertionResult r = ::testing::AssertionFailure() << "no screenshot";
    std::vector<U16> px;
    eventually(
        [&] {
            if (!u.screenshot(px)) return false;
            r = support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL, golden, px,
                                        800, 480);
            return static_cast<bool>(r);
        },
        30000);
    return r;
}

// The row the cursor is on, without its value; empty when none is.
std::string cursor_row(const std::string& menu) {
    std::istringstream in(menu);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("> ", 0) == 0) return line.substr(2, line.find('\t') - 2);
    return {};
}

// The rows of the open list, walked with DOWN from the cursor until it
// comes round again.
::testing::AssertionResult rows_of(unit_test::Unit& u, std::vector<std::string>& rows) {
    rows.clear();
    for (int n = 0; n < 60; ++n) {
        const std::string row = cursor_row(u.dump("menu"));
        if (!rows.empty() && row == rows.front()) return ::testing::AssertionSuccess();
        rows.push_back(row);
        if (auto r = support::menu_keys(u, "DOWN"); !r) return r;
    }
    return ::testing::AssertionFailure() << "the list does not come round:\n" << u.dump("menu");
}

// MENU until the main menu shows, then LEFT to the tab. An alarm box ("No
// GPS Receiver Connected" while the gateway is not yet the position source,
// or its loss once it falls silent) takes the keys until closed, and a
// source lost a while after the others raises its box late, over the menu:
// boxes are closed with EXIT before each press, as a person would, where
// waiting for the menu to get the key back would wait for ever.
::testing::AssertionResult open_tab(unit_test::Unit& u, const std::string& tab) {
    std::string shown;
    const auto close_boxes = [&] { support::close_alarm_boxes(u); };
    auto r = support::press_until(
        u, "menu", "MENU", "M_MENU",
        [](const std::string& t) { return t.rfind("menu main\n", 0) == 0; }, 3, shown, close_boxes);
    if (r)
        r = support::press_until(
            u, "menu", "LEFT", "M_MENU",
            [&](const std::string& t) { return has_line(t, "tab " + tab); }, 14, shown,
            close_boxes);
    return r;
}

// Setup, "Select Readouts": the slot selectors of the view on screen.
::testing::AssertionResult open_readouts(unit_test::Unit& u) {
    auto r = open_tab(u, "Setup");
    if (r) r = support::menu_step_to(u, "DOWN", "Select Readouts");
    if (r) r = support::menu_keys(u, "RIGHT");
    if (r && !eventually([&] { return cursor_row(u.dump("menu")) == "Readout 1"; }))
        r = ::testing::AssertionFailure() << "no slots:\n" << u.dump("menu");
    return r;
}

// MENU closes every menu.
::testing::AssertionResult close_menus(unit_test::Unit& u) {
    ::testing::AssertionResult r = ::testing::AssertionFailure();
    for (int tries = 0; tries < 3 && !r; ++tries) {
        support::close_alarm_boxes(u);
        std::string shown;
        r = support::press_until(
            u, "menu", "MENU", "M_MENU", [](const std::string& t) { return t == "menu none\n"; }, 2,
            shown);
    }
    return r;
}

std::string numbered(const char* text, int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i)
        s += std::string(text) + " " + std::to_string(i) + ",";
    return s;
}

std::string joined(const std::vector<std::string>& rows) {
    std::string s;
    for (const std::string& r : rows)
        s += r + ",";
    return s;
}

} // namespace

// The four instrument views draw the generator's values: local time 7:30
// in the evening (23:30 UTC, zone -300, summer time), the UTC time as sent,
// dates by the date format, engine speed whole, pressure with two decimals
// in In.Hg. The views follow the data: hidden while none flows, back with
// the remembered choices when it does.
TEST_F(SystemN2k, TheFourViewsDrawTheGeneratorsValues) {
    unit_test::Unit& u = unit();
    u.keys("EXIT"); // the first start's quick set-up
    auto value = [&](int view, int slot) {
        const std::string line = slot_line(u, view, slot);
        return line.substr(line.rfind('\t') + 1);
    };
    {
        Generator gen(net(), "--set gps:146=84600 --set gps:149=84600");
        EXPECT_TRUE(eventually([&] { return u.setting("SNID") == "1"; }, kLimitMs)) << u.log();
        // Two engines heard: both engine pages offered.
        EXPECT_TRUE(eventually([&] { return u.setting("IVNE") == "1" && u.setting("IVN1") == "1"; },
                               kLimitMs))
            << u.dump("settings");
        EXPECT_EQ("1", u.setting("SVNE"));
        EXPECT_EQ("1", u.setting("SVN1"));
        for (const char* s : {"setting SITF 3", "setting SLTZ -300", "setting SDST 1",
                              "setting SIDF 0", "setting SUPN 35"})
            ASSERT_TRUE(u.control(s));
        // The AM/PM unit follows the unit's own clock; the values are the
        // generator's.
        // Each item shows once its first packet has come.
        EXPECT_TRUE(eventually([&] { return value(68, 1) == "7:30"; }, kLimitMs))
            << slot_line(u, 68, 1);
        EXPECT_TRUE(eventually([&] { return value(68, 3) == "11:30"; })) << slot_line(u, 68, 3);
        EXPECT_TRUE(eventually([&] {
            return slot_line(u, 68, 2) == "view 68 2 147\tDate\tmm/dd/yy\t12/12/25";
        })) << slot_line(u, 68, 2);
        EXPECT_TRUE(eventually([&] {
            return slot_line(u, 69, 6) == "view 69 6 42\tTach 1\tRPM\t2500";
        })) << slot_line(u, 69, 6);
        ASSERT_TRUE(u.control("setting SITF 4"));
        EXPECT_TRUE(eventually(
            [&] { return slot_line(u, 68, 1) == "view 68 1 146\tTime\t24 hr\t19:30"; }, kLimitMs))
            << slot_line(u, 68, 1);
        EXPECT_EQ("view 68 3 149\tUTC\t24 hr\t23:30", slot_line(u, 68, 3));
        ASSERT_TRUE(u.control("setting SIDF 2"));
        EXPECT_TRUE(eventually([&] { return value(68, 2) == "25/12/12"; })) << slot_line(u, 68, 2);
        ASSERT_TRUE(u.control("setting SIDF 1"));
        EXPECT_TRUE(eventually([&] { return value(68, 2) == "12/12/25"; })) << slot_line(u, 68, 2);
        ASSERT_TRUE(u.control("setting SR54 158")); // pressure
        EXPECT_TRUE(eventually([&] {
            return slot_line(u, 67, 1) == "view 67 1 158\tBaro.\tIn.Hg\t29.91";
        })) << slot_line(u, 67, 1);
        ASSERT_TRUE(u.control("setting SR54 67")); // engine hours: 12:34:56 of running
        EXPECT_TRUE(eventually([&] { return value(67, 1) == "12:34"; })) << slot_line(u, 67, 1);
        ASSERT_TRUE(u.control("setting SR54 155"));

        for (const auto& [view, golden] :
             std::vector<std::pair<int, std::string>>{{67, "n2k_data_view"},
                                                      {68, "n2k_gauge_view"},
                                                      {69, "n2k_engine_view"},
                                                      {70, "n2k_one_engine_view"}}) {
            SCOPED_TRACE(golden);
            ASSERT_TRUE(u.control("setting CVEW " + std::to_string(view)));
            EXPECT_TRUE(
                eventually([&, view = view] { return u.setting("CVEW") == std::to_string(view); }));
            EXPECT_TRUE(screen_is(u, golden));
        }
        // Miles per hour: the speed gauges run 0 to 120, the data view's
        // boxes read "mph" (the first frame after the change still shows
        // the old unit; the view's own test shows both frames).
        ASSERT_TRUE(u.control("setting SUSP 6"));
        EXPECT_TRUE(eventually([&] {
            return slot_line(u, 67, 2) == "view 67 2 2\tSOG\tmph\t22.4";
        })) << slot_line(u, 67, 2);
        for (const auto& [view, golden] : std::vector<std::pair<int, std::string>>{
                 {68, "n2k_gauge_view_mph"}, {67, "n2k_data_view_mph"}}) {
            SCOPED_TRACE(golden);
            ASSERT_TRUE(u.control("setting CVEW " + std::to_string(view)));
            EXPECT_TRUE(
                eventually([&, view = view] { return u.setting("CVEW") == std::to_string(view); }));
            EXPECT_TRUE(screen_is(u, golden));
        }
    }
    // The generator stopped: no data, the views hidden.
    EXPECT_TRUE(eventually([&] { return u.setting("SNID") == "0"; }, kLimitMs)) << u.log();
    for (const char* k : {"IVND", "IVNG", "IVNE", "IVN1"})
        EXPECT_TRUE(eventually([&] { return u.setting(k) == "0"; })) << k;
    ASSERT_TRUE(u.control("setting SVNG 0")); // chosen while hidden: remembered
    Generator again(net(), "");
    EXPECT_TRUE(eventually([&] { return u.setting("SNID") == "1"; }, kLimitMs)) << u.log();
    EXPECT_TRUE(eventually([&] { return u.setting("IVND") == "1"; }, kLimitMs));
    EXPECT_EQ("0", u.setting("IVNG"));
}

// By keys, with the data view on screen: Setup, "Select Readouts",
// "Readout 4" set to the category "Speed", INFO opens that category with
// the items that fit the slot, and "Speed Over Ground" there binds the
// slot. The selectors show the category of each slot's item whatever was
// stored for them; the gauge view has ten slots, an engine view six.
TEST_F(SystemN2kKeys, ReadoutsAreChosenByKeys) {
    unit_test::Unit& u = unit();
    Generator gen(net(), "");
    EXPECT_TRUE(eventually([&] { return u.setting("SNID") == "1"; }, kLimitMs)) << u.log();
    ASSERT_TRUE(u.control("setting CVEW 68"));
    EXPECT_TRUE(eventually([&] { return u.setting("CVEW") == "68"; }));
    ASSERT_TRUE(u.control("setting SR57 7")); // "Wind" for the course over ground
    ASSERT_TRUE(u.control("setting CVEW 67"));
    EXPECT_TRUE(eventually([&] { return u.setting("SR57") == "3"; })) << "Vessel";
    EXPECT_TRUE(eventually([&] {
        const std::string line = slot_line(u, 67, 3);
        return line.rfind("view 67 3 123\tCOG\t", 0) == 0 && line.ends_with("\t123.5");
    })) << slot_line(u, 67, 3);

    ASSERT_TRUE(open_readouts(u));
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "Readout 4\tVessel"));
    std::string shown;
    ASSERT_TRUE(support::press_until(
        u, "menu", "LEFT", "M_MENU",
        [](const std::string& t) { return has_line(t, "> Readout 4\tSpeed"); }, 3, shown))
        << shown;
    EXPECT_EQ("1", u.setting("SR57"));
    ASSERT_TRUE(support::menu_keys(u, "INFO"));
    std::vector<std::string> items;
    ASSERT_TRUE(rows_of(u, items));
    EXPECT_EQ("Speed Through Water,Speed Over Ground,", joined(items));
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "Speed Over Ground"));
    ASSERT_TRUE(support::menu_keys(u, "INFO"));
    EXPECT_TRUE(eventually([&] { return u.setting("SR58") == "2"; })) << u.dump("settings");
    EXPECT_TRUE(eventually([&] { return slot_line(u, 67, 3) == "view 67 3 2\tSOG\tkph\t36.0"; }))
        << slot_line(u, 67, 3);
    // Back in the slots: the cursor still on "Readout 4".
    ASSERT_TRUE(support::menu_keys(u, "EXIT"));
    EXPECT_TRUE(eventually([&] { return has_line(u.dump("menu"), "> Readout 4\tSpeed"); }))
        << u.dump("menu");
    ASSERT_TRUE(close_menus(u));

    struct Slots {
        int view;
        int count;
    };
    for (const Slots& s : {Slots{68, 10}, Slots{69, 6}, Slots{67, 9}}) {
        SCOPED_TRACE(s.view);
        ASSERT_TRUE(u.control("setting CVEW " + std::to_string(s.view)));
        EXPECT_TRUE(eventually([&] { return u.setting("CVEW") == std::to_string(s.view); }));
        // The menu task files the new view's selectors a little after the
        // view changed: the list is read again until it has settled.
        std::string got;
        EXPECT_TRUE(eventually([&] {
            std::vector<std::string> rows;
            if (!open_readouts(u) || !rows_of(u, rows) || !close_menus(u)) return false;
            got.clear();
            for (const std::string& r : rows)
                got += r.substr(0, r.find('\t')) + ",";
            return got == numbered("Readout", 1, s.count);
        })) << got;
    }
    // Built again for the data view: slot 3's selector shows "Speed".
    EXPECT_EQ("1", u.setting("SR57"));
    EXPECT_EQ("2", u.setting("SR58"));
}

// The instrument views follow the data and the user's choices: while data
// flows the "Views" tab offers the four, and "Hidden" on "NMEA2K Data Box"
// takes the data view out of the view pop-up; one engine heard offers the
// one-engine page alone. When the data stops everything is hidden and the
// selectors go; when it comes again the choices come back, and a second
// engine offers both engine pages.
TEST_F(SystemN2kKeys, TheViewsFollowTheDataAndTheUsersChoices) {
    unit_test::Unit& u = unit();
    {
        Generator gen(net(), "--stop engine2");
        EXPECT_TRUE(eventually([&] { return u.setting("SNID") == "1"; }, kLimitMs)) << u.log();
        EXPECT_TRUE(eventually([&] {
            return u.setting("SVNE") == "0" && u.setting("SVN1") == "1";
        })) << u.dump("settings");
        // Each row shows its choice; the engine pages' were made by the
        // engines heard. An alarm box that comes up on the way takes the
        // keys: the walk starts again once it is closed.
        ::testing::AssertionResult walked = ::testing::AssertionFailure();
        for (int tries = 0; tries < 3 && !walked; ++tries) {
            if (tries > 0) close_menus(u);
            walked = open_tab(u, "Views");
            for (const char* row :
                 {"NMEA2K Two Engine View\tHidden", "NMEA2K One Engine View\tVisible",
                  "NMEA2K Gauge View\tVisible", "NMEA2K Data Box\tVisible"})
                if (walked) walked = support::menu_step_to(u, "DOWN", row);
        }
        ASSERT_TRUE(walked);
        ASSERT_TRUE(support::menu_keys(u, "RIGHT LEFT"));
        EXPECT_TRUE(eventually([&] {
            return has_line(u.dump("menu"), "> NMEA2K Data Box\tHidden");
        })) << u.dump("menu");
        EXPECT_TRUE(eventually([&] {
            return u.setting("SVND") == "0" && u.setting("IVND") == "0";
        })) << u.dump("settings");
        ASSERT_TRUE(close_menus(u));

        // The view pop-up's "Data" group.
        u.keys("VIEW:hold=2500");
        EXPECT_TRUE(eventually([&] { return u.dump("menu").rfind("menu hot\n", 0) == 0; }))
            << u.dump("menu");
        ASSERT_TRUE(support::menu_step_to(u, "DOWN", "Data"));
        ASSERT_TRUE(support::menu_keys(u, "RIGHT"));
        std::vector<std::string> views;
        ASSERT_TRUE(rows_of(u, views));
        EXPECT_EQ("NMEA2K Gauge View,NMEA2K One Engine View,", joined(views));
        ASSERT_TRUE(support::menu_keys(u, "EXIT EXIT"));
    }
    // No data: SNID 0 once the gateway has been silent long enough.
    const auto stopped = std::chrono::steady_clock::now();
    EXPECT_TRUE(eventually([&] { return u.setting("SNID") == "0"; }, kLimitMs)) << u.log();
    std::printf("SNID 0 after %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count());
    for (const char* k : {"IVND", "IVNG", "IVNE", "IVN1"})
        EXPECT_TRUE(eventually([&] { return u.setting(k) == "0"; })) << k;
    // The gateway was also the unit's position source: its silence may raise
    // an alarm box, which holds the keys until closed, as a person would.
    if (eventually([&] { return support::key_user(u, "EXIT") == "M_ALARM"; }, 10000))
        support::close_alarm_boxes(u);
    std::vector<std::string> rows;
    ::testing::AssertionResult listed = ::testing::AssertionFailure();
    for (int tries = 0; tries < 3 && !listed; ++tries) {
        if (tries > 0) close_menus(u);
        listed = open_tab(u, "Views");
        if (listed) listed = support::menu_keys(u, "DOWN");
        if (listed) listed = rows_of(u, rows);
    }
    ASSERT_TRUE(listed);
    EXPECT_EQ(std::string::npos, joined(rows).find("NMEA2K")) << joined(rows);
    ASSERT_TRUE(close_menus(u));

    Generator again(net(), "");
    EXPECT_TRUE(eventually([&] { return u.setting("SNID") == "1"; }, kLimitMs)) << u.log();
    EXPECT_TRUE(eventually([&] { return u.setting("SVNE") == "1" && u.setting("SVN1") == "1"; }))
        << u.dump("settings");
    EXPECT_TRUE(eventually([&] { return u.setting("IVNG") == "1" && u.setting("IVNE") == "1"; }))
        << u.dump("settings");
    EXPECT_EQ("0", u.setting("IVND"));
}

// The unit's own NMEA 2000 simulation sends its pressures as unsigned whole
// numbers: each shows the value it stands for, not the float its bits
// would make (a tiny number, read 0).
TEST(SystemN2kSimulation, PressuresSentAsWholeNumbersShowTheirValues) {
    unit_test::Unit u(nullptr, {"KORVID_SIMULATOR=1"});
    ASSERT_TRUE(u.started()) << u.log();
    std::string text;
    const auto reading = [&](int item) {
        const std::string key = "\nitem " + std::to_string(item) + " ";
        const size_t at = text.find(key);
        if (at == std::string::npos || text[at + key.size()] == '-') return -1.0;
        return std::stod(text.substr(at + key.size()));
    };
    // Oil pressure of both engines, coolant and boost pressure: each
    // simulated row sweeps whole numbers from 5 upwards.
    const int items[] = {71, 72, 87, 91};
    ASSERT_TRUE(eventually(
        [&] {
            text = u.dump("n2k");
            for (int item : items)
                if (reading(item) < 0) return false;
            return true;
        },
        kLimitMs))
        << text;
    for (int item : items)
        EXPECT_GT(reading(item), 0.5) << item << "\n" << text;
}

// The "Views" tab opened while the gateway's data flows, from a unit that
// started without it: each instrument view's row shows its choice,
// highlighted or not (the choices never stored get the ones remembered).
TEST_F(SystemN2kKeys, TheViewsTabShowsEveryChoiceWithoutHighlight) {
    unit_test::Unit& u = unit();
    Generator gen(net(), "");
    ASSERT_TRUE(eventually([&] { return u.setting("SNID") == "1"; }, kLimitMs)) << u.log();
    ASSERT_TRUE(eventually([&] { return u.setting("SVND") == "1" && u.setting("SVNG") == "1"; }))
        << u.dump("settings");
    // The unit opens on the first view that registers, at times the
    // bird's-eye view, over which the main menu stands further right than
    // in the picture: the menu is opened over the sonar view.
    ASSERT_TRUE(support::show_view(u, "49")) << u.log();
    ASSERT_TRUE(open_tab(u, "Views"));
    ASSERT_TRUE(support::menu_keys(u, "DOWN"));
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "NMEA2K One Engine View"));
    const std::string menu = u.dump("menu");
    for (const char* row :
         {"  NMEA2K Data Box\tVisible", "  NMEA2K Gauge View\tVisible",
          "  NMEA2K Two Engine View\tVisible", "> NMEA2K One Engine View\tVisible"})
        EXPECT_TRUE(has_line(menu, row)) << row << " in\n" << menu;
    // The list's rows, without the tab bar and the view around it.
    EXPECT_TRUE(support::still_region_is(u, "menu", KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                         "n2k_views_tab", 164, 490, {{36, 410}}));
}
