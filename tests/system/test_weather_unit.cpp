// A whole unit with the weather receiver as bus unit 5 on the far end of its
// accessory port (tools/accsim serving tools/wxgen's field) and a fix near
// 28.0 N, 81.75 W from tools/gpssim: the status poll every second, the 35
// blocks in the pattern's order from the base corner with an unanswered,
// a refused and a busy one, the boat-area summary against wxgen's own, an
// attention word, the connection alert, a receiver alarm and the data-age
// message; and a receiver whose software needs the download.
#include "support/accsim.h"
#include "support/child.h"
#include "support/command.h"
#include "support/files.h"
#include "support/need.h"
#include "support/paths.h"
#include "support/unit.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using support::eventually;
using support::Peer;
using support::Unit;

constexpr const char* kPython = "/usr/bin/python3";

// The receiver as bus unit 5 with the software version given.
class Receiver : public support::BusUnits {
  public:
    Receiver(Unit& u, const std::string& version)
        : BusUnits(u, "--unit 5,WEATHER,5,1," + version +
                          " --weather 5 --weather-around 27.99999,-81.75") {}
};

// One line of the emulation's log: its time and the rest.
struct Line {
    double at;
    std::string text;
};

std::vector<Line> lines(const std::string& log) {
    std::vector<Line> out;
    std::istringstream in(log);
    for (std::string l; std::getline(in, l);) {
        const size_t sp = l.find(' ');
        if (sp == std::string::npos) continue;
        std::string text = l.substr(sp + 1);
        const size_t frame = text.find(" frame");
        if (frame != std::string::npos) text.resize(frame);
        out.push_back({atof(l.c_str()), text});
    }
    return out;
}

size_t count(const std::vector<Line>& ls, const std::string& text) {
    size_t n = 0;
    for (const Line& l : ls)
        n += l.text == text;
    return n;
}

bool starts(const std::string& s, const std::string& p) {
    return s.compare(0, p.size(), p) == 0;
}

// The requests to unit 5 that are not the routine traffic: the poll, the
// place reads, the blocks and the bus manager's own polls.
bool routine(const std::string& t) {
    if (!starts(t, "request unit 5 ")) return true;
    for (const char* r :
         {"fc 3 reg 32 count 6", "fc 16 reg 160 ", "fc 3 reg 0 count 14", "fc 3 reg 4 count 1"})
        if (t.find(r) != std::string::npos) return true;
    const size_t at = t.find("reg ");
    const int reg = atoi(t.c_str() + at + 4);
    return reg >= 256;
}

// Pattern offsets of the 35 blocks from the base corner, in slot order.
constexpr int kPattern[35][2] = {
    {0, 0},  {2, -2},  {0, -2},  {-2, -2}, {2, 0},   {-2, 0}, {2, 2},   {0, 2},  {-2, 2},
    {4, -4}, {2, -4},  {0, -4},  {-2, -4}, {-4, -4}, {4, -2}, {-4, -2}, {4, 0},  {-4, 0},
    {4, 2},  {-4, 2},  {4, 4},   {2, 4},   {0, 4},   {-2, 4}, {-4, 4},  {4, -6}, {2, -6},
    {0, -6}, {-2, -6}, {-4, -6}, {4, 6},   {2, 6},   {0, 6},  {-2, 6},  {-4, 6},
};

std::string corner(int i, int baseLat, int baseLon) {
    return std::to_string(baseLat + kPattern[i][0]) + " " +
           std::to_string(baseLon + kPattern[i][1]);
}

TEST(WeatherUnit, PollBlocksSummaryAttentionAndAlerts) {
    KORVID_NEED(access(kPython, X_OK) == 0, "python3");
    KORVID_NEED(system("/usr/bin/python3 -c 'import pymodbus' 2>/dev/null") == 0,
                "python3-pymodbus");
    Unit u;
    ASSERT_TRUE(u.booted()) << u.log();
    NEED_TASK(u, "XMWEATHERDATATASK");
    Receiver rx(u, "1020");
    ASSERT_TRUE(rx.ready()) << rx.log();
    // The boat's base corner is (28, -82): a fix at 28.0 N reads back a
    // hair south of it. Slots 10, 12 and 14 fail as the receiver pleases.
    const int baseLat = 28, baseLon = -82;
    rx.command("block-fault " + corner(10, baseLat, baseLon) + " silent 3");
    rx.command("block-fault " + corner(12, baseLat, baseLon) + " exception2 1");
    rx.command("block-fault " + corner(14, baseLat, baseLon) + " busy 4");
    Peer gps(std::string(kPython) + " " + KORVID_GPSSIM + " plain 38400 " + u.path("/host/ttyS0") +
             " " + u.path("/host/ttyS0.baud") + " " + u.path("/gpssim.log") +
             " --seconds 900 --position 28.0,-81.75");
    ASSERT_TRUE(u.started());

    // The status registers every second.
    ASSERT_TRUE(eventually(
        [&] { return count(lines(rx.log()), "request unit 5 fc 3 reg 32 count 6") >= 5; }, 60000))
        << rx.log() << u.log();
    {
        std::vector<double> polls;
        for (const Line& l : lines(rx.log()))
            if (l.text == "request unit 5 fc 3 reg 32 count 6") polls.push_back(l.at);
        // Once a second: never more polls than seconds (a late tick may
        // bring two close together, so only the count is held).
        EXPECT_LE(polls.size(), polls.back() - polls.front() + 2.0);
    }

    // Every block of the pattern asked for, in order from the base corner.
    // The corners asked for, each at its first request.
    auto corners = [&](const std::vector<Line>& ls) {
        std::vector<std::string> order;
        for (const Line& l : ls) {
            if (!starts(l.text, "block ")) continue;
            std::istringstream f(l.text.substr(6));
            int lat, lon;
            f >> lat >> lon;
            const std::string c = std::to_string(lat) + " " + std::to_string(lon);
            if (std::find(order.begin(), order.end(), c) == order.end()) order.push_back(c);
        }
        return order;
    };
    // The last block of the pattern read whole.
    const std::string last = "block " + corner(34, baseLat, baseLon) + " extent 2 loaded";
    ASSERT_TRUE(eventually([&] { return rx.log().find(last) != std::string::npos; }, 300000))
        << rx.log();
    std::vector<Line> ls = lines(rx.log());
    const std::vector<std::string> order = corners(ls);
    ASSERT_GE(order.size(), 35u);
    for (int i = 0; i < 35; ++i)
        EXPECT_EQ(order[i], corner(i, baseLat, baseLon)) << i;
    // The unanswered block thrice, the refused one once, the busy one until
    // served, then read whole.
    EXPECT_EQ(count(ls, "block " + corner(10, baseLat, baseLon) + " fault silent"), 3u);
    EXPECT_EQ(count(ls, "block " + corner(12, baseLat, baseLon) + " fault exception2"), 1u);
    EXPECT_EQ(count(ls, "block " + corner(12, baseLat, baseLon) + " extent 2 loaded"), 0u);
    EXPECT_EQ(count(ls, "block " + corner(14, baseLat, baseLon) + " fault busy"), 4u);
    // Each of the 64 segments (one read again after a late reply counts once).
    std::set<int> segments;
    bool reading = false;
    for (const Line& l : ls) {
        if (l.text == "block " + corner(14, baseLat, baseLon) + " extent 2 loaded") {
            reading = true;
            continue;
        }
        if (reading && starts(l.text, "block ") &&
            l.text.find(corner(14, baseLat, baseLon)) == std::string::npos)
            break;
        if (reading && starts(l.text, "request unit 5 fc 3 reg ") &&
            atoi(l.text.c_str() + 24) >= 8192)
            segments.insert(atoi(l.text.c_str() + 24));
    }
    EXPECT_EQ(segments.size(), 64u);

    // The summary of the area within 60 statute miles, as wxgen has it.
    std::map<std::string, std::string> s;
    ASSERT_TRUE(eventually([&] {
        s = u.settings();
        return s.count("IXCC") && s["IXCC"] != "invalid";
    })) << u.log();
    const auto want = support::command_output(std::string(KORVID_WXGEN) + " summary-mm " +
                                              s["ILON"] + " " + s["ILAT"]);
    ASSERT_TRUE(want);
    std::istringstream w(*want);
    std::string key, value;
    int items = 0;
    while (w >> key >> value) {
        EXPECT_EQ(s[key], value) << key;
        ++items;
    }
    EXPECT_EQ(items, 6);

    // Attention 0x0045: the power-up confirmation, the software module
    // version, the acknowledgement, and nothing else.
    const size_t before = lines(rx.log()).size();
    rx.command("register 5 32 0x45");
    ASSERT_TRUE(eventually([&] {
        return rx.log().find("request unit 5 fc 16 reg 4 count 1 frame :0510000400010200459F") !=
               std::string::npos;
    })) << rx.log();
    std::vector<std::string> asked;
    ls = lines(rx.log());
    for (size_t i = before; i < ls.size(); ++i)
        if (!routine(ls[i].text)) asked.push_back(ls[i].text.substr(15));
    const std::vector<std::string> expect = {"fc 3 reg 48 count 13", "fc 3 reg 144 count 4",
                                             "fc 16 reg 4 count 1"};
    EXPECT_EQ(asked, expect);

    // Connection 3 to 4: the signal alert.
    EXPECT_TRUE(eventually([&] { return u.setting("SXMA") == "0"; })) << u.setting("SXMA");
    rx.command("register 5 33 4");
    EXPECT_TRUE(eventually([&] { return u.setting("SXMA") == "2"; })) << u.setting("SXMA");

    // Alert 2, then 3: the hardware-failure alarm sounds.
    auto alert_tones = [&] {
        size_t n = 0;
        std::istringstream t(support::read_file(u.path("/host/tones.log")));
        for (std::string l; std::getline(t, l);)
            n += l.find("tone 2070 Hz") != std::string::npos;
        return n;
    };
    rx.command("register 5 36 2");
    ASSERT_TRUE(eventually([&] { return u.logged("XMWEATHER_DATA: receiver alert 2"); }));
    ASSERT_TRUE(eventually([&] { return alert_tones() >= 3; }))
        << support::read_file(u.path("/host/tones.log"));
    const size_t tones = alert_tones();
    rx.command("register 5 36 3");
    ASSERT_TRUE(eventually([&] { return u.logged("XMWEATHER_DATA: receiver alert 3"); }));
    EXPECT_TRUE(eventually([&] { return alert_tones() > tones; }))
        << support::read_file(u.path("/host/tones.log"));

    // Data 30 minutes old: the message for five ticks.
    rx.command("register 5 37 30");
    ASSERT_TRUE(eventually([&] { return u.logged("XMWEATHER_DATA: data age message off"); }, 30000))
        << u.log();
    const std::string log = u.log();
    const size_t on = log.find("XMWEATHER_DATA: data age message on");
    ASSERT_NE(on, std::string::npos);
    EXPECT_LT(on, log.find("XMWEATHER_DATA: data age message off"));
}

TEST(WeatherUnit, NewFirmwareIsDownloadedAndTheReceiverRestarted) {
    KORVID_NEED(access(kPython, X_OK) == 0, "python3");
    KORVID_NEED(system("/usr/bin/python3 -c 'import pymodbus' 2>/dev/null") == 0,
                "python3-pymodbus");
    Unit u;
    ASSERT_TRUE(u.booted()) << u.log();
    NEED_TASK(u, "XMWEATHERDATATASK");
    Receiver rx(u, "4");
    ASSERT_TRUE(rx.ready()) << rx.log();
    ASSERT_TRUE(u.started());
    // Checked byte for byte against the unit's image: 88,460 bytes from its
    // fifth, the check word first, little-endian words.
    ASSERT_TRUE(
        eventually([&] { return rx.log().find("download unit 5 ") != std::string::npos; }, 600000))
        << rx.log();
    EXPECT_NE(rx.log().find("download unit 5 ok 88460 image"), std::string::npos) << rx.log();
    EXPECT_EQ(count(lines(rx.log()), "request unit 5 fc 3 reg 32 count 6"), 0u);
    // The restart, then the receiver is announced afresh: now at 1020, it
    // is polled.
    rx.command("version 5 1020");
    ASSERT_TRUE(eventually([&] {
        return rx.log().find("request unit 5 fc 16 reg 7 count 1") != std::string::npos;
    })) << rx.log();
    EXPECT_TRUE(eventually(
        [&] { return count(lines(rx.log()), "request unit 5 fc 3 reg 32 count 6") >= 2; }, 90000))
        << rx.log() << u.log();
}

} // namespace
