// A whole unit with the downrigger link unit as bus unit 4 on the far end
// of its accessory port (tools/accsim): our firmware sent to a unit of
// another version with its messages, the reset and the polls after it,
// the defaults written and read back, the probe and its info box; the Zipmenu's Activate All, the
// cursor key moving a weight and picking the next; the sonar depth fed to it, and the zone alarm;
// a weight found cycling against its settings held where it is; the edit dialog's links and a
// linked tab saved for both its downriggers.
#include "support/accsim.h"
#include "support/files.h"
#include "support/golden.h"
#include "support/need.h"
#include "support/paths.h"
#include "support/unit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using support::BusUnits;
using support::eventually;
using support::Unit;

bool need_peer() {
    return access("/usr/bin/python3", X_OK) == 0 &&
           system("/usr/bin/python3 -c 'import pymodbus' 2>/dev/null") == 0;
}

struct Request {
    double at;
    std::string what; // "fc 16 reg 32 count 1"
    std::string data; // the registers written, "0083"
};

// Unit 4's requests, without the bus manager's polls.
std::vector<Request> requests(const std::string& log) {
    std::vector<Request> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        double at = 0;
        int u = 0;
        char rest[1024] = "";
        if (sscanf(line.c_str(), "%lf request unit %d %1023[^\n]", &at, &u, rest) != 3 || u != 4)
            continue;
        const std::string r = rest;
        const size_t f = r.find(" frame :");
        const std::string what = r.substr(0, f);
        if (what == "fc 3 reg 0 count 14" || what == "fc 3 reg 4 count 1") continue;
        std::string data;
        if (f != std::string::npos && what.rfind("fc 16", 0) == 0) {
            const std::string frame = r.substr(f + 8);
            // unit, function, start, count, byte count: 14 characters; the
            // check byte last.
            if (frame.size() > 16) data = frame.substr(14, frame.size() - 16);
        }
        out.push_back({at, what, data});
    }
    return out;
}

int count(const std::vector<Request>& rs, const std::string& what, const std::string& data = "") {
    int n = 0;
    for (const Request& r : rs)
        n += r.what == what && (data.empty() || r.data == data);
    return n;
}

const Request* first(const std::vector<Request>& rs, const std::string& what, double after = 0) {
    for (const Request& r : rs)
        if (r.what == what && r.at >= after) return &r;
    return nullptr;
}

std::vector<U16> crop(const std::vector<U16>& px, int x, int y, int w, int h) {
    std::vector<U16> out;
    for (int r = y; r < y + h; ++r)
        out.insert(out.end(), px.begin() + r * 800 + x, px.begin() + r * 800 + x + w);
    return out;
}

// The middle band of the screen, where the bus messages stand.
constexpr int kBandY = 190, kBandH = 100;

// The line of the "downrigger" dump that starts with `key` ("message ").
std::string dump_line(Unit& u, const std::string& key) {
    std::istringstream in(u.dump("downrigger"));
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return line.substr(key.size());
    return "";
}

// The middle band while one of the bus messages `messages` is up: two
// screenshots alike in a row, each taken between two dumps that say the
// message layer had drawn that same message, so the picture is the
// message's and no frame of the one before it or after it. `shown` gets
// the message.
::testing::AssertionResult message_band(Unit& u, const std::vector<std::string>& messages,
                                        std::vector<U16>& band, std::string& shown) {
    std::vector<U16> px, before;
    std::string seen;
    if (eventually(
            [&] {
                const std::string drawn = dump_line(u, "message ");
                if (!u.screenshot(px)) return false;
                seen = dump_line(u, "message ");
                if (drawn != seen ||
                    std::find(messages.begin(), messages.end(), seen) == messages.end() ||
                    seen != shown) {
                    shown = seen;
                    before.clear();
                    return false;
                }
                band = crop(px, 0, kBandY, 800, kBandH);
                if (band == before) return true;
                before = band;
                return false;
            },
            60000, 100))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "no message held of those looked for (last " << seen << ")\n"
           << u.log();
}

TEST(DownriggerUnit, ReprogrammedConfiguredFedAndProbed) {
    KORVID_NEED(need_peer(), "python3-pymodbus");
    Unit u([](const std::string& root) { ASSERT_TRUE(support::seed_settings(root, "SQCD=1")); },
           {"KORVID_SONAR_PINGS=0"});
    ASSERT_TRUE(u.booted()) << u.log();
    NEED_TASK(u, "DOWNRIGGERTASK");
    BusUnits bus(u, "--unit 4,DurmelLink,4,1,2999 --downrigger 4 --dl-count 2 --dl-probes 1 "
                    "--dl-probe 123,1850,25,40,37");
    ASSERT_TRUE(bus.ready()) << bus.log();
    ASSERT_TRUE(u.started());
    // The held pings leave the unit without a transducer: its message is up
    // for the first seconds, over whatever the view shows.
    ASSERT_TRUE(eventually([&] { return u.logged("the transducer message is taken away"); }))
        << u.log();
    // The downrigger view, whose sonar picture holds still (the pings
    // held), behind the messages.
    ASSERT_TRUE(eventually([&] { return u.setting("SVDR") == "1"; }, 60000)) << u.log();
    ASSERT_TRUE(u.control("setting CVEW 103"));
    ASSERT_TRUE(eventually([&] { return u.setting("CVEW") == "103"; })) << u.log();

    // Another version: our image goes, with its message over the view. The
    // message is up only while the image goes (a few seconds from the
    // start): on a loaded machine the first look may find the success
    // message already in its place. Both are the unit's; each picture is
    // compared when the dumps say it is the one up.
    ASSERT_TRUE(eventually([&] { return u.logged("DOWNRIGGER: link unit version 2999"); }, 60000))
        << u.log() << bus.log();
    std::vector<U16> band;
    std::string shown;
    ASSERT_TRUE(message_band(u, {"reprogramming", "reprogramming-success"}, band, shown));
    if (shown == "reprogramming") {
        EXPECT_TRUE(support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                            "downrigger_reprogramming", band, 800, kBandH));
    } else {
        std::printf("the download was over at the first look: its message not compared\n");
    }
    ASSERT_TRUE(eventually(
        [&] { return bus.log().find("download unit 4 ok") != std::string::npos; }, 240000))
        << bus.log();
    EXPECT_NE(bus.log().find("download unit 4 ok 19708 image last 0x8133"), std::string::npos)
        << bus.log();
    ASSERT_TRUE(eventually([&] { return u.logged("DOWNRIGGER: firmware download ended well"); }))
        << u.log();
    // The success message replaces it, and stays 3 s.
    if (shown != "reprogramming-success") {
        ASSERT_TRUE(message_band(u, {"reprogramming-success"}, band, shown));
    }
    EXPECT_TRUE(support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                        "downrigger_reprogrammed", band, 800, kBandH));
    std::vector<U16> px;

    // The reset, and the first poll of the counts 3 s later.
    std::vector<Request> rs;
    ASSERT_TRUE(eventually([&] {
        rs = requests(bus.log());
        const Request* reset = first(rs, "fc 16 reg 7 count 1");
        return reset && first(rs, "fc 3 reg 35 count 3", reset->at);
    })) << bus.log();
    const Request* reset = first(rs, "fc 16 reg 7 count 1");
    EXPECT_EQ(reset->data, "00A5");
    const double poll = first(rs, "fc 3 reg 35 count 3", reset->at)->at - reset->at;
    EXPECT_GE(poll, 2.9) << bus.log();
    EXPECT_LT(poll, 8.0) << bus.log();

    // After the recovery status both blocks hold the normal defaults,
    // written as 12 registers from +1 and read back as 14.
    const std::string defaults = "0003000300140014000706400000000A05F000050006012C";
    ASSERT_TRUE(eventually([&] {
        rs = requests(bus.log());
        return count(rs, "fc 3 reg 82 count 14") >= 1 && count(rs, "fc 3 reg 114 count 14") >= 1;
    })) << bus.log();
    EXPECT_EQ(count(rs, "fc 16 reg 83 count 12", defaults), 1) << bus.log();
    EXPECT_EQ(count(rs, "fc 16 reg 115 count 12", defaults), 1) << bus.log();
    EXPECT_EQ(count(rs, "fc 16 reg 82 count 1") + count(rs, "fc 16 reg 114 count 1"), 0)
        << "the modes are not touched";
    EXPECT_TRUE(eventually([&] { return u.setting("AC04") == "1"; })) << u.log();
    EXPECT_EQ(u.setting("SD1R"), "1600");
    EXPECT_EQ(u.setting("SD2R"), "1600");

    // The probe: a Velotherm (battery above 0.1 V), its box in readout slot 1.
    ASSERT_TRUE(eventually([&] { return u.setting("IST1") == "1"; })) << u.log();
    // Its depth in this international model's unit, metres (10): the user's
    // depth unit and the sonar's saved one agree whatever order the tasks
    // started in.
    EXPECT_EQ(u.setting("YUDP"), "10");
    EXPECT_EQ(u.setting("SUDP"), "10");
    ASSERT_TRUE(u.screenshot(px));
    const std::vector<U16> empty = crop(px, 0, 0, 160, 96);
    ASSERT_TRUE(u.control("setting SIS1 " + std::to_string(FCID("BST1"))));
    std::vector<U16> box, last;
    ASSERT_TRUE(eventually(
        [&] {
            if (!u.screenshot(px)) return false;
            box = crop(px, 0, 0, 160, 96);
            if (box == last && box != empty) return true;
            last = box;
            return false;
        },
        20000, 300));
    EXPECT_TRUE(support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                        "downrigger_probe_box", box, 160, 96));
}

// A unit of our version with two downriggers whose manual depths are set:
// waits until both blocks are written and read back.
::testing::AssertionResult started_with_two(Unit& u, BusUnits& bus) {
    if (!eventually([&] { return u.setting("AC04") == "1"; }, 60000))
        return ::testing::AssertionFailure() << u.log() << bus.log();
    if (!eventually([&] {
            const std::vector<Request> rs = requests(bus.log());
            return count(rs, "fc 3 reg 82 count 14") >= 1 &&
                   count(rs, "fc 3 reg 114 count 14") >= 1;
        }))
        return ::testing::AssertionFailure() << bus.log();
    return ::testing::AssertionSuccess();
}

// The pulses of the downrigger alarm's tones in lines of host/tones.log
// ("tone FREQ Hz START STOP LENGTH"): 400 ms at 1500, 2500 or 3500 Hz.
int alarm_pulses(const std::string& tones) {
    int n = 0;
    std::istringstream in(tones);
    for (std::string line; std::getline(in, line);) {
        int hz = 0;
        double start = 0, stop = 0, length = 0;
        if (sscanf(line.c_str(), "tone %d Hz %lf %lf %lf", &hz, &start, &stop, &length) != 4)
            continue;
        n += (hz == 1500 || hz == 2500 || hz == 3500) && length > 380 && length < 800;
    }
    return n;
}

// Leaves the menus without leaving the view: EXIT only while a menu shows.
bool close_menus(Unit& u) {
    return eventually(
        [&] {
            if (u.dump("menu").rfind("menu none", 0) == 0) return true;
            u.keys("EXIT");
            return false;
        },
        10000, 500);
}

// Runs the Zipmenu's "Activate All"; `zipmenu` gets the menu as it opened.
::testing::AssertionResult activate_all(Unit& u, std::string* zipmenu = nullptr) {
    // MENU opens the view's own menu first.
    ::testing::AssertionResult pressed = support::press_when_taken(u, "MENU", "M_MENU");
    if (!pressed) return pressed;
    if (!eventually([&] { return u.dump("menu").rfind("menu none", 0) != 0; }))
        return ::testing::AssertionFailure() << "no Zipmenu";
    if (zipmenu) *zipmenu = u.dump("menu");
    ::testing::AssertionResult at = support::menu_step_to(u, "DOWN", "Activate All");
    if (!at) return at;
    return support::menu_keys(u, "RIGHT");
}

// Presses `key` once the downrigger task takes it and waits until its dump
// shows `shows`: each key of a script lands where the last one left.
::testing::AssertionResult dl_press(Unit& u, const std::string& key, const std::string& shows) {
    ::testing::AssertionResult pressed = support::press_when_taken(u, key, "M_DOWNRIGGER");
    if (!pressed) return pressed;
    if (eventually([&] { return u.dump("downrigger").find(shows) != std::string::npos; }, 10000))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << key << " does not show \"" << shows << "\":\n"
                                         << u.dump("downrigger");
}

// The index of the first request like `what` with `data`, -1 for none.
int index_of(const std::vector<Request>& rs, const std::string& what, const std::string& data) {
    for (size_t i = 0; i < rs.size(); ++i)
        if (rs[i].what == what && rs[i].data == data) return static_cast<int>(i);
    return -1;
}

TEST(DownriggerUnit, ActivateAllAndTheCursorKey) {
    KORVID_NEED(need_peer(), "python3-pymodbus");
    Unit u(
        [](const std::string& root) {
            // Feet (11) for the depths, as the columns' goldens are drawn.
            ASSERT_TRUE(support::seed_settings(root, "SQCD=1 SD1D=16 SD2D=24 YUDP=11 SUDP=11"));
        },
        {"KORVID_SONAR_PINGS=0"});
    ASSERT_TRUE(u.booted()) << u.log();
    NEED_TASK(u, "DOWNRIGGERTASK");
    BusUnits bus(u, "--unit 4,DurmelLink,4,1,3000 --downrigger 4 --dl-count 2");
    ASSERT_TRUE(bus.ready()) << bus.log();
    ASSERT_TRUE(u.started());
    ASSERT_TRUE(started_with_two(u, bus));
    ASSERT_TRUE(u.control("sonar-pings 1000000"));
    ASSERT_TRUE(u.control("sonar-depth 30"));
    ASSERT_TRUE(u.control("setting CVEW 103"));
    ASSERT_TRUE(eventually([&] { return u.setting("CVEW") == "103"; })) << u.log();

    // Activate All: each manual downrigger gets its depth (+13), then its
    // mode (+0 = 1), and the link unit moves the weights. Two downriggers
    // are offered one by one as well.
    std::string zipmenu;
    ASSERT_TRUE(activate_all(u, &zipmenu)) << u.dump("menu");
    for (const char* item : {"Stop All", "Park All", "Park Single", "Activate Single"})
        EXPECT_NE(zipmenu.find(item), std::string::npos) << item << "\n" << zipmenu;
    std::vector<Request> rs;
    ASSERT_TRUE(eventually([&] {
        rs = requests(bus.log());
        return index_of(rs, "fc 16 reg 114 count 1", "0001") >= 0;
    })) << bus.log();
    const int depth1 = index_of(rs, "fc 16 reg 95 count 1", "0010");
    const int mode1 = index_of(rs, "fc 16 reg 82 count 1", "0001");
    const int depth2 = index_of(rs, "fc 16 reg 127 count 1", "0018");
    const int mode2 = index_of(rs, "fc 16 reg 114 count 1", "0001");
    EXPECT_TRUE(depth1 >= 0 && depth1 < mode1 && mode1 < depth2 && depth2 < mode2)
        << depth1 << " " << mode1 << " " << depth2 << " " << mode2 << bus.log();

    // The columns (right of the sonar picture) follow the weights to 4 and
    // 6 ft.
    ASSERT_TRUE(close_menus(u)) << u.dump("menu");
    ASSERT_EQ(u.setting("CVEW"), "103");
    std::vector<U16> px, columns, last;
    // The columns once two screenshots in a row agree, each taken while the
    // downrigger dump and the sonar's displayed range (CSLD, which scales
    // the columns) stayed the same, the range the 10 ft of the goldens: the
    // sonar settles on it from a wider one, later on a loaded machine.
    auto still_columns = [&] {
        last.clear();
        return eventually(
            [&] {
                if (std::fabs(atof(u.setting("CSLD").c_str()) - 3.048) > 0.001) return false;
                const std::string was = u.dump("downrigger") + u.setting("CSLD");
                if (!u.screenshot(px)) return false;
                columns = crop(px, 729, 0, 71, 480);
                if (u.dump("downrigger") + u.setting("CSLD") != was) {
                    last.clear();
                    return false;
                }
                if (columns == last) return true;
                last = columns;
                return false;
            },
            30000, 500);
    };
    // The weights reported where they were sent (quarter-feet): the link
    // unit moves them a step every 250 ms, and the columns follow the
    // depths it reports.
    ASSERT_TRUE(eventually(
        [&] {
            const std::string d = u.dump("downrigger");
            return d.find("downrigger 1 mode 1 reported 1 depth 16 active 1\n") !=
                       std::string::npos &&
                   d.find("downrigger 2 mode 1 reported 1 depth 24 active 1\n") !=
                       std::string::npos;
        },
        30000))
        << u.dump("downrigger") << bus.log();
    ASSERT_TRUE(still_columns());
    EXPECT_TRUE(support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                        "downrigger_columns_active", columns, 71, 480));

    // Cursor south on the first, active and manual, deepens it a foot;
    // a second after the press the depth is kept and the block written.
    const size_t before = requests(bus.log()).size();
    ASSERT_TRUE(support::press_when_taken(u, "DOWN", "M_DOWNRIGGER"));
    ASSERT_TRUE(eventually([&] { return u.setting("SD1D") == "20"; }, 10000)) << u.log();
    ASSERT_TRUE(eventually([&] {
        rs = requests(bus.log());
        for (size_t i = before; i < rs.size(); ++i)
            if (rs[i].what == "fc 16 reg 82 count 14" && rs[i].data.size() == 56 &&
                rs[i].data.substr(52) == "0014")
                return true;
        return false;
    })) << bus.log();

    // Cursor east picks the next downrigger, and from the last the first.
    ASSERT_TRUE(dl_press(u, "RIGHT", "selected 2\n"));
    ASSERT_TRUE(dl_press(u, "RIGHT", "selected 1\n"));

    // The link unit falls silent (the bus pulled): once its status polls go
    // unanswered the weights show as unknown, while the bus manager still
    // counts the unit online (it gives it up only a minute later).
    ASSERT_NE(u.dump("downrigger").find("active 1"), std::string::npos) << u.dump("downrigger");
    bus.command("mode 4 silent");
    ASSERT_TRUE(eventually(
        [&] { return u.dump("downrigger").find("active 1") == std::string::npos; }, 30000))
        << u.dump("downrigger");
    EXPECT_NE(u.dump("accessories").find("unit 4 online"), std::string::npos)
        << u.dump("accessories");
    ASSERT_TRUE(still_columns());
    EXPECT_TRUE(support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                        "downrigger_columns_unknown", columns, 71, 480));
}

// The bus message at the head of the queue ("" for none), from the
// "accessories" dump's `message` lines.
std::string head_message(Unit& u) {
    const std::string d = u.dump("accessories");
    const size_t at = d.find("message ");
    return at == std::string::npos ? "" : d.substr(at + 8, d.find('\n', at) - at - 8);
}

// The middle band once two pictures in a row agree while `head` stands at
// the head of the bus messages before and after each.
::testing::AssertionResult settled_band(Unit& u, const std::string& head, std::vector<U16>& band) {
    std::vector<U16> px, last;
    const bool settled = eventually(
        [&] {
            if (head_message(u) != head || !u.screenshot(px) || head_message(u) != head)
                return false;
            band = crop(px, 0, kBandY, 800, kBandH);
            if (band == last) return true;
            last = band;
            return false;
        },
        20000, 200);
    if (settled) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no still band under \"" << head << "\"";
}

// The bus pulled under the downrigger view: the link unit and the
// barometer fall silent together. Their two bus messages stand one at a
// time, each alone in the middle of the screen, and "No Downrigger Found"
// comes after them.
TEST(DownriggerUnit, BusMessagesStandAloneBeforeNoDownriggerFound) {
    KORVID_NEED(need_peer(), "python3-pymodbus");
    Unit u([](const std::string& root) { ASSERT_TRUE(support::seed_settings(root, "SQCD=1")); },
           {"KORVID_SONAR_PINGS=0"});
    ASSERT_TRUE(u.booted()) << u.log();
    NEED_TASK(u, "DOWNRIGGERTASK");
    NEED_TASK(u, "BARTASK");
    BusUnits bus(u, "--unit 1,BAROVANE --barometer 1 --baro-history 1013.0 "
                    "--unit 4,DurmelLink,4,1,3000 --downrigger 4 --dl-count 2");
    ASSERT_TRUE(bus.ready()) << bus.log();
    ASSERT_TRUE(u.started());
    ASSERT_TRUE(started_with_two(u, bus));
    ASSERT_TRUE(eventually([&] { return u.setting("AC01") == "1"; }, 60000)) << u.log();
    ASSERT_TRUE(u.control("setting CVEW 103"));
    ASSERT_TRUE(support::view_settled(u, "103"));
    ASSERT_TRUE(eventually([&] { return head_message(u).empty(); }, 30000))
        << u.dump("accessories");

    bus.command("mode 1 silent");
    bus.command("mode 4 silent");
    const std::string gone[] = {"Accessory DurmelLink Disconnected",
                                "Accessory BAROVANE Disconnected"};
    ASSERT_TRUE(eventually(
        [&] {
            const std::string d = u.dump("accessories");
            return d.find("unit 1 offline") != std::string::npos &&
                   d.find("unit 4 offline") != std::string::npos;
        },
        120000))
        << u.dump("accessories");
    // The link unit lost, its downriggers go with it while the bus
    // messages still stand.
    ASSERT_TRUE(eventually(
        [&] { return u.dump("downrigger").find("status no-downriggers") != std::string::npos; },
        20000))
        << u.dump("downrigger");
    ASSERT_FALSE(head_message(u).empty()) << "the bus messages ran out first";

    // Each message alone, oldest first, for its own 7 s.
    std::vector<std::string> shown;
    std::vector<U16> band;
    for (std::string head = head_message(u); !head.empty(); head = head_message(u)) {
        ASSERT_TRUE(head == gone[0] || head == gone[1]) << head;
        shown.push_back(head);
        ASSERT_TRUE(settled_band(u, head, band));
        EXPECT_TRUE(support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                            head == gone[0] ? "downrigger_bus_pulled_link"
                                                            : "downrigger_bus_pulled_barometer",
                                            band, 800, kBandH));
        ASSERT_TRUE(eventually([&] { return head_message(u) != head; }, 20000));
    }
    EXPECT_EQ(shown.size(), 2u);

    // Then the downrigger's own message.
    ASSERT_NE(u.dump("downrigger").find("status no-downriggers"), std::string::npos)
        << u.dump("downrigger");
    ASSERT_TRUE(settled_band(u, "", band));
    EXPECT_TRUE(support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                        "downrigger_bus_pulled_none_found", band, 800, kBandH));
}

TEST(DownriggerUnit, ZoneAlarmRaisedOnceAndCleared) {
    KORVID_NEED(need_peer(), "python3-pymodbus");
    // A weight to go 31 ft down over a bottom at 40 ft, the alarm 10 ft
    // above the bottom.
    Unit u([](const std::string& root) {
        ASSERT_TRUE(support::seed_settings(root, "SQCD=1 SD1D=124"));
    });
    ASSERT_TRUE(u.booted()) << u.log();
    NEED_TASK(u, "DOWNRIGGERTASK");
    BusUnits bus(u, "--unit 4,DurmelLink,4,1,3000 --downrigger 4 --dl-count 1");
    ASSERT_TRUE(bus.ready()) << bus.log();
    ASSERT_TRUE(u.started());
    ASSERT_TRUE(eventually([&] { return u.setting("AC04") == "1"; }, 60000)) << u.log();
    ASSERT_TRUE(eventually([&] { return count(requests(bus.log()), "fc 3 reg 82 count 14") >= 1; }))
        << bus.log();
    // About 10 m of water, as the sonar measures it (IDEP, metres), goes
    // to register 32 in quarter-feet (10 m would be 131), every tick.
    ASSERT_TRUE(u.control("sonar-depth 10"));
    std::vector<Request> rs;
    std::string want;
    ASSERT_TRUE(eventually([&] {
        const double metres = atof(u.setting("IDEP").c_str());
        char hex[8];
        snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(metres / 0.3048 * 4));
        want = hex;
        rs = requests(bus.log());
        return metres > 9 && metres < 11 && count(rs, "fc 16 reg 32 count 1", want) >= 6;
    })) << u.setting("IDEP")
        << " " << want << bus.log();
    // The pace of those writes (one a tick) is the driver's unit tests' to
    // check: the times the emulated units read them at say how busy the
    // machine is, not how the unit paces them.

    ASSERT_TRUE(u.control("sonar-depth 12.192"));
    ASSERT_TRUE(u.control("setting CVEW 103"));
    ASSERT_TRUE(eventually([&] { return u.setting("CVEW") == "103"; })) << u.log();
    const size_t tones = support::read_file(u.path("/host/tones.log")).size();
    // One downrigger: only the commands to all are offered.
    std::string zipmenu;
    ASSERT_TRUE(activate_all(u, &zipmenu)) << u.dump("menu");
    EXPECT_NE(zipmenu.find("Park All"), std::string::npos) << zipmenu;
    EXPECT_EQ(zipmenu.find("Single"), std::string::npos) << zipmenu;
    ASSERT_TRUE(eventually([&] { return u.logged("DOWNRIGGER: zone alarm raised"); }, 30000))
        << u.log() << bus.log();
    // Its tone: two 400 ms pulses at one of its pitches (the key clicks
    // sound lower and shorter).
    std::string played;
    EXPECT_TRUE(eventually([&] {
        played = support::read_file(u.path("/host/tones.log")).substr(tones);
        return alarm_pulses(played) >= 2;
    })) << played;
    // The alarm stays up (EXIT would cancel it, and a cancelled alarm
    // clears without a message).

    // The weight rises to 20 ft (the link unit told so from elsewhere):
    // 80 quarter-feet above the bottom, the alarm clears.
    bus.command("register 4 95 80");
    EXPECT_TRUE(eventually([&] { return u.logged("DOWNRIGGER: zone alarm cleared"); }, 30000))
        << u.log() << bus.log();
    const std::string log = u.log();
    size_t raised = 0;
    for (size_t at = log.find("zone alarm raised"); at != std::string::npos;
         at = log.find("zone alarm raised", at + 1))
        ++raised;
    EXPECT_EQ(raised, 1u) << log;
}

// True when one of a tab's rows (as main_tab_rows gives them) starts with
// `title`.
bool has_row(const std::vector<std::string>& rows, const std::string& title) {
    for (const std::string& r : rows)
        if (r.rfind(title, 0) == 0) return true;
    return false;
}

// At power-on the bus often finds the link unit before the sonar has its
// first bottom: the zone alarm's row then comes with the first valid depth,
// not only at the next start. Here the bottom is out of the sonar's reach
// (lost) when the link unit is found, and comes back after.
TEST(DownriggerUnit, ZoneAlarmRowComesWithTheFirstDepthAfterTheUnit) {
    KORVID_NEED(need_peer(), "python3-pymodbus");
    Unit u([](const std::string& root) { ASSERT_TRUE(support::seed_settings(root, "SQCD=1")); });
    ASSERT_TRUE(u.booted()) << u.log();
    NEED_TASK(u, "DOWNRIGGERTASK");
    BusUnits bus(u, "--unit 4,DurmelLink,4,1,3000 --mode 4=silent --downrigger 4 --dl-count 1");
    ASSERT_TRUE(bus.ready()) << bus.log();
    ASSERT_TRUE(u.started());
    ASSERT_TRUE(u.control("sonar-depth 10000"));
    // No depth: none found yet, or lost.
    auto no_depth = [&] {
        const std::string d = u.setting("IDEP");
        return d.empty() || d == "invalid";
    };
    ASSERT_TRUE(eventually(no_depth, 60000)) << u.setting("IDEP");
    bus.command("mode 4 normal");
    ASSERT_TRUE(eventually([&] { return u.setting("AC04") == "1"; }, 60000)) << u.log();
    ASSERT_TRUE(eventually([&] { return count(requests(bus.log()), "fc 3 reg 82 count 14") >= 1; }))
        << bus.log();
    // The unit is there, the sonar has no bottom: no row.
    ASSERT_TRUE(no_depth()) << u.setting("IDEP");
    EXPECT_NE(u.dump("downrigger").find("zone-alarm-row 0\n"), std::string::npos)
        << u.dump("downrigger");
    std::vector<std::string> rows;
    ASSERT_TRUE(support::main_tab_rows(u, "Alarms", rows));
    EXPECT_FALSE(has_row(rows, "Downrigger Zone Alarm")) << ::testing::PrintToString(rows);

    // The bottom found: the row is offered, and the tab shows it.
    ASSERT_TRUE(u.control("sonar-depth 12"));
    ASSERT_TRUE(eventually(
        [&] { return u.dump("downrigger").find("zone-alarm-row 1\n") != std::string::npos; },
        60000))
        << u.dump("downrigger") << u.setting("IDEP");
    ASSERT_TRUE(support::main_tab_rows(u, "Alarms", rows));
    EXPECT_TRUE(has_row(rows, "Downrigger Zone Alarm")) << ::testing::PrintToString(rows);
}

// The first request like `what` from index `from` on, -1 for none.
int index_from(const std::vector<Request>& rs, const std::string& what, size_t from) {
    for (size_t i = from; i < rs.size(); ++i)
        if (rs[i].what == what) return static_cast<int>(i);
    return -1;
}

// The screen's edit dialog: its box from (183, 1) upwards, 434 x 391.
constexpr int kDialogX = 183, kDialogY = 480 - 392, kDialogW = 434, kDialogH = 391;

// The dialog once it holds still on the screen.
bool settled_dialog(Unit& u, std::vector<U16>& dialog) {
    std::vector<U16> px, last;
    return eventually(
        [&] {
            if (!u.screenshot(px)) return false;
            dialog = crop(px, kDialogX, kDialogY, kDialogW, kDialogH);
            if (dialog == last) return true;
            last = dialog;
            return false;
        },
        20000, 300);
}

TEST(DownriggerUnit, ARunawayWeightHeldThenTheEditDialogLinksAndSaves) {
    KORVID_NEED(need_peer(), "python3-pymodbus");
    // Downrigger 1 cycles between 10 and 12 ft once it is told to.
    Unit u(
        [](const std::string& root) {
            // The depths in feet (11), as the dialog's rows read.
            ASSERT_TRUE(support::seed_settings(root, "SQCD=1 SD1L=40 SD1H=48 YUDP=11 SUDP=11"));
        },
        {"KORVID_SONAR_PINGS=0"});
    ASSERT_TRUE(u.booted()) << u.log();
    NEED_TASK(u, "DOWNRIGGERTASK");
    // Four downriggers; the first, manual by its settings, reported
    // cycling 300 ft down, as after a restart of the unit alone.
    BusUnits bus(u, "--unit 4,DurmelLink,4,1,3000 --downrigger 4 --dl-count 4 --dl-modes 2 "
                    "--dl-depths 1200");
    ASSERT_TRUE(bus.ready()) << bus.log();
    ASSERT_TRUE(u.started());
    ASSERT_TRUE(eventually([&] { return u.setting("AC04") == "1"; }, 60000)) << u.log();

    // It is held where it is: its depth to +13 (register 95), then manual
    // (+0 = 1, register 82), and the weight stays at that depth.
    std::vector<Request> rs;
    int hold = -1, manual = -1;
    ASSERT_TRUE(eventually([&] {
        rs = requests(bus.log());
        hold = index_from(rs, "fc 16 reg 95 count 1", 0);
        manual = hold < 0 ? -1 : index_from(rs, "fc 16 reg 82 count 1", hold);
        return manual >= 0;
    })) << bus.log();
    const int held = static_cast<int>(strtol(rs[hold].data.c_str(), nullptr, 16));
    EXPECT_GT(held, 0) << rs[hold].data;
    EXPECT_LE(held, 1200) << rs[hold].data;
    EXPECT_EQ(rs[manual].data, "0001");
    const std::string stays =
        "downrigger 1 mode 1 reported 1 depth " + std::to_string(held) + " active 0\n";
    EXPECT_TRUE(eventually([&] { return u.dump("downrigger").find(stays) != std::string::npos; }))
        << stays << u.dump("downrigger");

    // The dialog: Accessories, "DurmelLink", "Downrigger Setup".
    ASSERT_TRUE(support::show_view(u, "103"));
    ASSERT_TRUE(support::open_main_menu(u));
    const bool there = u.dump("menu").find("tab Accessories") != std::string::npos;
    ASSERT_TRUE(support::menu_keys(u, there ? "DOWN" : "LEFT DOWN")) << u.dump("menu");
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "DurmelLink")) << u.dump("menu");
    ASSERT_TRUE(support::menu_keys(u, "RIGHT")) << u.dump("menu");
    ASSERT_TRUE(support::menu_step_to(u, "DOWN", "Downrigger Setup")) << u.dump("menu");
    ASSERT_TRUE(support::press_when_taken(u, "RIGHT", "M_MENU"));
    ASSERT_TRUE(eventually([&] {
        return u.dump("downrigger").find("tabs Links 1 2 3 4 All\ntab 1 ") != std::string::npos;
    })) << u.dump("downrigger");
    // The menu it was chosen from has gone from behind it.
    EXPECT_TRUE(eventually([&] { return u.dump("menu").rfind("menu none", 0) == 0; }))
        << u.dump("menu");

    // Links A = downriggers 1 and 3, by keys, and saved.
    struct Step {
        const char* key;
        const char* shows;
    };
    const Step links[] = {
        {"LEFT", "tab 0 row 0 column 0"},
        {"DOWN", "state link-select\n"},
        {"RIGHT", "tab 0 row 1 column 1"},
        {"DOWN", "link A x...--\nlink B -...--\n"},
        {"RIGHT", "tab 0 row 1 column 2"},
        {"RIGHT", "tab 0 row 1 column 3"},
        {"DOWN", "link A x.x.--\nlink B -.-.--\n"},
        {"EXIT", "tab 0 row 1 column 0"},
        {"DOWN", "tab 0 row 2 column 0"},
        {"DOWN", "tab 0 row 3 column 0"},
        {"DOWN", "state link-save\n"},
        {"RIGHT", "tabs Links 13 2 4 All\ntab 0 row 0 column 0 "},
    };
    for (const Step& s : links)
        ASSERT_TRUE(dl_press(u, s.key, s.shows));
    EXPECT_NE(u.dump("downrigger").find("state tab\n"), std::string::npos);
    std::vector<U16> dialog;
    ASSERT_TRUE(settled_dialog(u, dialog));
    EXPECT_TRUE(support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                        "downrigger_dialog_links", dialog, kDialogW, kDialogH));

    // Tab "13" to cycling, its upper limit raised past the lower one,
    // which goes deeper with it.
    const Step edit[] = {
        {"RIGHT", "tab 1 row 0"},
        {"DOWN", "row > Mode Manual\n"},
        {"RIGHT", "row > Mode Cycle\nrow Upper Limit 10ft\nrow Lower Limit 12ft\n"},
        {"DOWN", "row > Upper Limit 10ft\n"},
        {"RIGHT", "row > Upper Limit 11ft\nrow Lower Limit 12ft\n"},
        {"RIGHT", "row > Upper Limit 12ft\nrow Lower Limit 13ft\n"},
        {"RIGHT", "row > Upper Limit 13ft\nrow Lower Limit 14ft\n"},
        {"EXIT", "confirm 1 changes 1\n"},
    };
    for (const Step& s : edit)
        ASSERT_TRUE(dl_press(u, s.key, s.shows));
    ASSERT_TRUE(settled_dialog(u, dialog));
    EXPECT_TRUE(support::matches_golden(KORVID_SYSTEM_GOLDENS, KORVID_SYSTEM_ACTUAL,
                                        "downrigger_dialog_save_changes", dialog, kDialogW,
                                        kDialogH));

    // Yes: both members of the link keep the same thirteen settings.
    const size_t before = requests(bus.log()).size();
    ASSERT_TRUE(dl_press(u, "RIGHT", "confirm 0 changes 0\n"));
    ASSERT_TRUE(eventually([&] { return u.setting("SD3L") == "52"; })) << u.setting("SD3L");
    for (const char* s : {"M", "F", "U", "C", "W", "I", "R", "P", "O", "L", "H", "D", "B"})
        EXPECT_EQ(u.setting(std::string("SD1") + s), u.setting(std::string("SD3") + s)) << s;
    EXPECT_EQ(u.setting("SD1M"), "2");
    EXPECT_EQ(u.setting("SD1L"), "52");
    EXPECT_EQ(u.setting("SD1H"), "56");
    // Both blocks go to the link unit, idle ones from +1: limits 52 and 56.
    ASSERT_TRUE(eventually([&] {
        rs = requests(bus.log());
        int written = 0;
        for (size_t i = before; i < rs.size(); ++i)
            written +=
                (rs[i].what == "fc 16 reg 83 count 12" || rs[i].what == "fc 16 reg 147 count 12") &&
                rs[i].data.substr(36, 8) == "00340038";
        return written == 2;
    })) << bus.log();

    // Exit closes the dialog.
    ASSERT_TRUE(dl_press(u, "EXIT", "dialog none\n"));
}

} // namespace
