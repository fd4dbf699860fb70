// Units on a network of their own: they announce their services, find each
// other's, and notice a link that goes down.
#include "net_units.h"
#include "support/child.h"

#include <gtest/gtest.h>

#include "support/command.h"
#include "support/paths.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using support::press_until;
using unit_test::eventually;
using unit_test::has_line;
using unit_test::kDiscoveryLimitMs;
using unit_test::line_starting;
using unit_test::UnitNetwork;

// The "client" service every unit announces, as the other units' directory
// (and the SLP attribute reply on the wire) carries it.
std::string client_attributes(int i) {
    return "(service=client),(instance=base),(address=" + UnitNetwork::address(i) +
           "),(port=49152),(unitname=" + UnitNetwork::name(i) +
           "), (unitmodel=8), (macaddress=" + UnitNetwork::mac(i) + ")";
}

bool found(unit_test::Unit& u, const std::string& attributes) {
    return u.logged("T_SLP_CLIENT: service found: " + attributes);
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The discovery cycles unit u has ended, as its "discovery" dump says (-1
// when the dump does not come).
long cycles(unit_test::Unit& u) {
    const std::string text = u.dump("discovery");
    if (text.rfind("cycles ", 0) != 0) return -1;
    return std::stol(text.substr(7));
}

// A temperature item of unit u in degrees Celsius (-100 when it has none).
double celsius(unit_test::Unit& u, const char* key) {
    const std::string v = u.setting(key);
    return v.empty() || v == "invalid" ? -100.0 : strtod(v.c_str(), nullptr);
}

// Opens Network Source Setup on unit u by keys: MENU (the view's own menu),
// MENU again (the main menu), the Network tab, its row, RIGHT.
::testing::AssertionResult open_source_panel(unit_test::Unit& u, std::string& shown) {
    const ::testing::AssertionResult opened =
        unit_test::open_network_item(u, "Network Source Setup");
    if (!opened) return opened;
    if (!eventually([&] {
            shown = u.dump("net-menu");
            return shown.rfind("panel tabs\n", 0) == 0;
        }))
        return ::testing::AssertionFailure() << "no source panel: " << shown;
    return ::testing::AssertionSuccess();
}

// In the open source panel: RIGHT until the tab `label` is open.
::testing::AssertionResult open_source_tab(unit_test::Unit& u, const char* label,
                                           std::string& shown) {
    return press_until(
        u, "net-menu", "RIGHT", "M_ETHERNET",
        [label](const std::string& t) {
            return line_starting(t, "tabs ", std::string("[") + label + "]");
        },
        10, shown);
}

// In the open tab: to the row of unit `name` that holds `part`, and RIGHT
// chooses it. The rows come in the order the units were found, and the
// cursor opens on the chosen row, so the row may lie above it or below.
::testing::AssertionResult choose_source_row(unit_test::Unit& u, const std::string& name,
                                             const std::string& part, std::string& shown) {
    const auto on_row = [&](const std::string& t) {
        return line_starting(t, "> [ ] " + name + " | ", part);
    };
    if (!press_until(u, "net-menu", "DOWN", "M_ETHERNET", on_row, 4, shown) &&
        !press_until(u, "net-menu", "UP", "M_ETHERNET", on_row, 8, shown))
        return ::testing::AssertionFailure() << "no row of " << name << ": " << shown;
    if (!support::press_when_taken(u, "RIGHT", "M_ETHERNET"))
        return ::testing::AssertionFailure() << "RIGHT";
    if (!eventually([&] {
            shown = u.dump("net-menu");
            return line_starting(shown, "> [x] " + name + " | ", part);
        }))
        return ::testing::AssertionFailure() << name << " not chosen: " << shown;
    return ::testing::AssertionSuccess();
}

// EXIT until the source panel is closed.
::testing::AssertionResult close_source_panel(unit_test::Unit& u, std::string& shown) {
    return press_until(
        u, "net-menu", "EXIT", "M_ETHERNET",
        [](const std::string& t) { return t.rfind("panel closed", 0) == 0; }, 2, shown);
}

// A line of the log holds both texts.
bool line_with(const std::string& log, const std::string& a, const std::string& b) {
    for (size_t at = log.find(a); at != std::string::npos; at = log.find(a, at + 1)) {
        const size_t end = log.find('\n', at);
        const std::string line = log.substr(at, end == std::string::npos ? end : end - at);
        if (line.find(b) != std::string::npos) return true;
    }
    return false;
}

// A service of unit i as the directory and the wire carry it: the service
// layer's own attributes, then the service's list.
std::string service_list(int i, const char* service, const char* instance, int port,
                         const std::string& own) {
    return std::string("(service=") + service + "),(instance=" + instance +
           "),(address=" + UnitNetwork::address(i) + "),(port=" + std::to_string(port) + ")," + own;
}

// The water temperature of the transducer of unit i, as it announces it.
std::string temperature_list(int i) {
    return service_list(i, "temperatureStream", "base", 50624,
                        "(unitname=" + UnitNetwork::name(i) + "), (unitmodel=8), (macaddress=" +
                            UnitNetwork::mac(i) + "), (source=0)");
}

// Every list unit i announces in the wire test: client, navigation and its
// transducer's water temperature (blanks after the commas), the 2D sonar
// stream of its transducer, and for unit 2 also its internal GPS without a
// fix and the radar master.
std::vector<std::string> announced_lists(int i) {
    const std::string name = UnitNetwork::name(i), mac = UnitNetwork::mac(i);
    const std::string plain = "(unitname=" + name + "), (unitmodel=8), (macaddress=" + mac + ")";
    // The emulated transducer is code 1 (200/83 kHz): beams 3 on the 2D
    // stream; 263 are the beams this model supports. Each unit's groups end
    // in its own address's last octet.
    const std::string octet = std::to_string(i);
    std::vector<std::string> lists = {
        service_list(i, "client", "base", 49152, plain),
        service_list(i, "navigation", "base", 50816, plain),
        temperature_list(i),
        service_list(i, "sonar2DStream", "base", 50688,
                     "(unitname=" + name +
                         "),(unitmodel=8),(transducer=1),(transducer-beams=3),"
                         "(macaddress=" +
                         mac + "),(supported-beams=263),(multicastaddress=239.0.0." + octet + ")"),
    };
    if (i == 2) {
        lists.push_back(service_list(i, "gpsStream", "aux", 50560,
                                     "(unitname=" + name + "),(unitmodel=8),(macaddress=" + mac +
                                         "),(type=1),(fix=1)"));
        lists.push_back(service_list(i, "radarMaster", "base", 50112,
                                     "(unitname=" + name + "),(unitmodel=8),(macaddress=" + mac +
                                         "),(multicastaddress=239.1.0." + octet +
                                         "),(unitState=Normal)"));
    }
    return lists;
}

// Unit 2 is told it has an internal GPS and is made the radar master (its
// interface gets the "eth0:serv" alias). Each unit's directory lists every
// service of the other, and the SLP attribute replies on the wire, decoded
// by tshark, carry each list exactly. When the alias goes, unit 2 withdraws
// the radar master and unit 1 loses it.
TEST(SystemNetwork, UnitsFindEachOthersServicesAndTheWireCarriesThem) {
    NEED_NETWORK();
    UnitNetwork net(2);
    ASSERT_TRUE(net.ok()) << "the namespaces could not be made";
    const std::string pcap = net.unit(1).path("/link.pcap");
    // The capture runs inside unit 1's namespace, on its link only. It can
    // take seconds to start on a loaded machine, after the units' first
    // exchanges: each discovery cycle asks for every list again, so the
    // capture is ended once both units have run two cycles after it began.
    ASSERT_EQ(net.in(1, "sh -c 'tshark -q -i eth0 -f \"udp port 427\" -w " + pcap +
                            " >/dev/null 2>" + pcap + ".err & echo $! > " + pcap + ".pid'"),
              0);
    ASSERT_TRUE(eventually(
        [&] { return support::read_file(pcap + ".err").find("Capturing on") != std::string::npos; },
        60000))
        << support::read_file(pcap + ".err");
    const long capturedFrom[2] = {cycles(net.unit(1)), cycles(net.unit(2))};
    ASSERT_TRUE(eventually([&] { return net.unit(2).control("setting GPSI 1"); }));
    ASSERT_EQ(
        unit_test::sh("ip -n " + net.ns(2) + " addr add 10.77.0.102/24 dev eth0 label eth0:serv"),
        0);
    ASSERT_TRUE(net.unit(1).started());
    EXPECT_EQ(net.unit(1).setting("SSTS"), "1"); // the transducer the sonar lists give
    for (int i : {1, 2}) {
        const int other = 3 - i;
        for (const std::string& list : announced_lists(other))
            EXPECT_TRUE(eventually([&] { return found(net.unit(i), list); }, kDiscoveryLimitMs))
                << "unit " << i << " did not find " << list << "\n"
                << net.unit(i).log();
    }
    // Both units' own lists go out in attribute replies, decoded by tshark.
    for (int i : {1, 2})
        EXPECT_TRUE(eventually([&] { return cycles(net.unit(i)) >= capturedFrom[i - 1] + 2; },
                               kDiscoveryLimitMs))
            << "unit " << i;
    unit_test::sh("kill $(cat " + pcap + ".pid); sleep 1");
    const std::string decoded = net.unit(1).path("/link.txt");
    const std::string lists = net.unit(1).path("/lists.txt");
    unit_test::sh("tshark -r " + pcap + " -Y srvloc -V > " + decoded + " 2>&1");
    unit_test::sh("tshark -r " + pcap + " -Y srvloc -T fields -e srvloc.attrrply.attrlist > " +
                  lists + " 2>&1");
    const std::string wire = support::read_file(lists);
    std::set<std::string> on_wire;
    for (size_t at = 0, end; at < wire.size(); at = end + 1) {
        end = wire.find('\n', at);
        if (end == std::string::npos) end = wire.size();
        on_wire.insert(wire.substr(at, end - at));
    }
    for (int i : {1, 2})
        for (const std::string& list : announced_lists(i))
            EXPECT_EQ(on_wire.count(list), 1u) << list << "\n" << wire.substr(0, 3000);
    EXPECT_EQ(support::read_file(decoded).find("Malformed"), std::string::npos);
    // Both units got their identity from their serial numbers.
    EXPECT_NE(client_attributes(1), client_attributes(2));

    // Unit 2 stops being the radar master: it withdraws the announcement and
    // unit 1's directory loses it.
    ASSERT_EQ(unit_test::sh("ip -n " + net.ns(2) + " addr del 10.77.0.102/24 dev eth0"), 0);
    EXPECT_TRUE(eventually(
        [&] {
            return net.unit(2).logged("T_SLP_CLIENT_vMain: RadarMaster SLP registration removed");
        },
        kDiscoveryLimitMs))
        << net.unit(2).log();
    EXPECT_TRUE(eventually(
        [&] {
            return net.unit(1).logged("T_SLP_CLIENT: service lost: " + announced_lists(2).back());
        },
        kDiscoveryLimitMs))
        << net.unit(1).log();
}

TEST(SystemNetwork, ALinkThatGoesDownIsNoticedOnceAndItsServicesLeaveTheOthers) {
    NEED_NETWORK();
    UnitNetwork net(2);
    ASSERT_TRUE(net.ok()) << "the namespaces could not be made";
    ASSERT_TRUE(
        eventually([&] { return found(net.unit(1), client_attributes(2)); }, kDiscoveryLimitMs))
        << net.unit(1).log();
    ASSERT_TRUE(net.link(2, false));
    // Unit 1 notices within two discovery cycles: the one under way when the
    // link went may have heard unit 2 before, the next one cannot. The count
    // is read after the link went, so a late read only widens the bound.
    const long down = cycles(net.unit(1));
    ASSERT_GE(down, 0);
    ASSERT_TRUE(eventually([&] { return cycles(net.unit(1)) >= down + 2; }, kDiscoveryLimitMs))
        << net.unit(1).log();
    EXPECT_TRUE(net.unit(1).logged("T_SLP_CLIENT: service lost: " + client_attributes(2)))
        << "still there after cycle " << down + 2 << "\n"
        << net.unit(1).log();
    EXPECT_FALSE(has_line(net.unit(1).dump("discovery"), "service " + client_attributes(2)));
    EXPECT_EQ(count(net.unit(2).log(), "Network went down"), 1u) << net.unit(2).log();
    // Unit 1 kept its own link all along.
    EXPECT_EQ(count(net.unit(1).log(), "Network went down"), 0u);

    // Back up: unit 2 says so once and is found again.
    ASSERT_TRUE(net.link(2, true));
    EXPECT_TRUE(eventually([&] { return count(net.unit(1).log(), client_attributes(2)) >= 3; },
                           kDiscoveryLimitMs))
        << net.unit(1).log();
    EXPECT_EQ(count(net.unit(2).log(), "Network back up"), 2u);
}

// Unit 2 is told it has an internal GPS and announces it; unit 1 has that
// receiver stored as its chosen GPS. Unit 1 lists unit 2's receiver among its GPS sources and asks
// its NMEA task to register at unit 2's GPS service.
TEST(SystemNetwork, OneUnitsSourceListHoldsTheOthersSourcesAndItsPickIsConnected) {
    NEED_NETWORK();
    char pick[32];
    std::snprintf(pick, sizeof pick, "SNGP=0x%x", 0x01000000u | UnitNetwork::id(2));
    UnitNetwork net(2, [&](int i) { return i == 1 ? std::string(pick) : std::string(); });
    ASSERT_TRUE(net.ok()) << "the namespaces could not be made";
    ASSERT_TRUE(eventually([&] { return net.unit(2).control("setting GPSI 1"); }));
    ASSERT_TRUE(net.unit(1).started());
    NEED_TASK(net.unit(1), "ETHBCASTTASK"); // the gateways' data items are taken in
    // The entry: unit 2's name, model and id, the internal receiver (1), GPS.
    char listed[96];
    std::snprintf(listed, sizeof listed, "T_ETHERNET_vAddNetSource: %s model 8 col3 1 ",
                  UnitNetwork::name(2).c_str());
    char id[64];
    std::snprintf(id, sizeof id, " id 0x%x type 5 saved 0", 0x01000000u | UnitNetwork::id(2));
    EXPECT_TRUE(
        eventually([&] { return line_with(net.unit(1).log(), listed, id); }, kDiscoveryLimitMs))
        << net.unit(1).log();
    EXPECT_TRUE(eventually(
        [&] {
            return net.unit(1).logged(
                "T_SLP_CLIENT_bManageNetworkConnection: source 4 registers at " +
                UnitNetwork::address(2) + ":50560");
        },
        kDiscoveryLimitMs))
        << net.unit(1).log();
    // Unit 2 keeps no choice of unit 1's: it registers nowhere.
    EXPECT_FALSE(net.unit(2).logged("T_SLP_CLIENT_bManageNetworkConnection: source"));
}

// Unit 2 has a receiver on its GPS port and serves it; unit 1 has unit 2's
// external receiver stored as its chosen GPS. Unit 1 registers at unit 2's
// GPS service on TCP 50560 and takes the sentences as its network GPS; when
// unit 2 falls silent (stopped, its connection left open) unit 1 gives the
// network GPS up after 10 s of silence, and not before.
TEST(SystemNetwork, AUnitUsesTheOthersGpsAndGivesItUpWhenItFallsSilent) {
    NEED_NETWORK();
    KORVID_NEED(support::have_program(KORVID_PYTHON), "python3 is needed");
    char pick[32];
    std::snprintf(pick, sizeof pick, "SNGP=0x%x", UnitNetwork::id(2));
    UnitNetwork net(2, [&](int i) { return i == 1 ? std::string(pick) : std::string(); });
    ASSERT_TRUE(net.ok()) << "the namespaces could not be made";
    ASSERT_TRUE(net.unit(2).started());
    NEED_TASK(net.unit(2), "NMEATASK");
    unit_test::Unit& server = net.unit(2);
    const std::string cmd = std::string("exec " KORVID_PYTHON " ") + GPS_SIM_TOOL +
                            " plain 38400 " + server.path("/host/ttyS0") + " " +
                            server.path("/host/ttyS0.baud") + " " + server.path("/gpssim.log") +
                            " --seconds 600";
    pid_t sim = support::fork_tied();
    if (sim == 0) {
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    struct Reap {
        pid_t pid;
        ~Reap() {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    } reap{sim};

    // Unit 2 takes the registration for its external receiver (source 6).
    EXPECT_TRUE(eventually(
        [&] {
            return server.logged("T_NMEA_bHandleNewDataRequest: nmeaRequest->registerFlag = 1 "
                                 "nmeaRequest->source = 6");
        },
        kDiscoveryLimitMs))
        << net.unit(1).log() << "\n---- unit 2\n"
        << server.log();
    // Unit 1 positions itself by unit 2's receiver, as its network source.
    std::map<std::string, std::string> got;
    EXPECT_TRUE(eventually(
        [&] {
            got = net.unit(1).settings();
            return got["CGPS"] == "4" && got["IPFI"] == "1";
        },
        kDiscoveryLimitMs))
        << "CGPS " << got["CGPS"] << " IPFI " << got["IPFI"] << "\n"
        << net.unit(1).log();
    EXPECT_TRUE(net.unit(1).logged("T_NMEA_bRegisterForNetworkData: U_GMSG_bSendMsgNoReply OK!"));

    // Unit 2 stops just after unit 1 has taken one of its sentences (a new
    // GPS time), so unit 1's silence starts no earlier than the poll before
    // the one that saw it. Its connection stays open but carries nothing.
    using Clock = std::chrono::steady_clock;
    unit_test::Unit& client = net.unit(1);
    const std::string old_time = client.setting("ITME");
    Clock::time_point previous = Clock::now(), fresh{};
    ASSERT_TRUE(eventually(
        [&] {
            const Clock::time_point start = Clock::now();
            const std::string t = client.setting("ITME");
            if (!t.empty() && t != "invalid" && t != old_time) {
                fresh = previous;
                return true;
            }
            previous = start;
            return false;
        },
        kDiscoveryLimitMs, 0))
        << "ITME " << client.setting("ITME");
    server.send_signal(SIGSTOP);
    const std::string lost_line = "network GPS from 10.77.0.2:50560 lost, reason 3";
    // Not given up before 10 s of silence. A second is left for the sentence
    // to pass from its arrival through the task to the settings, and a look
    // that ends after the limit is not counted: a slow machine can make the
    // looks fewer, never wrong.
    const Clock::time_point quiet_until = fresh + std::chrono::seconds(9);
    bool early = false;
    while (!early) {
        const bool lost_now = client.logged(lost_line);
        if (Clock::now() >= quiet_until) break;
        early = lost_now;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_FALSE(early) << "given up within 9 s of the last sentence\n" << client.log();
    const bool lost = eventually([&] { return client.logged(lost_line); }, 60000);
    server.send_signal(SIGCONT);
    EXPECT_TRUE(lost) << client.log();
    // The unit's own measure of the silence it gave up after.
    const std::string log = client.log();
    const std::string said = "Timeout! pName = T_NMEA ";
    const size_t at = log.find(said);
    ASSERT_NE(at, std::string::npos) << log;
    const size_t interval = log.find("u32TimeInterval = ", at);
    ASSERT_NE(interval, std::string::npos) << log.substr(at, 200);
    EXPECT_GT(std::stol(log.substr(interval + 18)), 10000) << log.substr(at, 200);
}

// Both units are networked (SFEF) and measure different water. A person at
// unit 2 opens the network source menu by keys (MENU, the Network tab,
// "Network Source Setup"), reads unit 1's 2D sonar and water temperature
// there beside unit 2's own, and picks unit 1's temperature for the first
// temperature tab: unit 2 then shows unit 1's water temperature as its main
// temperature and follows it.
TEST(SystemNetwork, AUnitPicksTheOthersWaterTemperatureInItsSourceMenuAndShowsIt) {
    NEED_NETWORK();
    UnitNetwork net(2, [](int) { return std::string("SQCD=1 SFEF=1"); });
    ASSERT_TRUE(net.ok()) << "the namespaces could not be made";
    unit_test::Unit &first = net.unit(1), &second = net.unit(2);
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(second.started());
    NEED_TASK(first, "WTEMPTASK");
    NEED_TASK(second, "MENUTASK");
    ASSERT_TRUE(first.control("water-temp 17"));
    ASSERT_TRUE(second.control("water-temp 24"));
    // Each unit finds its own sensor and shows it by default.
    EXPECT_TRUE(eventually([&] { return std::fabs(celsius(second, "ITMP") - 24.0) < 0.4; }, 60000))
        << celsius(second, "ITMP") << "\n"
        << second.log();
    // Unit 1 announces its temperature; unit 2's directory has it.
    ASSERT_TRUE(eventually(
        [&] { return has_line(second.dump("discovery"), "service " + temperature_list(1)); },
        kDiscoveryLimitMs))
        << second.dump("discovery") << "\n"
        << first.log();

    const std::string name1 = UnitNetwork::name(1), name2 = UnitNetwork::name(2);
    std::string shown;
    ASSERT_TRUE(open_source_panel(second, shown));

    // The 2D tab lists unit 1's sonar beside unit 2's own (neither chosen:
    // no 2D choice is stored).
    ASSERT_TRUE(open_source_tab(second, "2D", shown));
    EXPECT_TRUE(line_starting(shown, "  [ ] " + name1 + " | ", "")) << shown;
    EXPECT_TRUE(line_starting(shown, "  [ ] " + name2 + " | ", "")) << shown;
    // The first temperature tab: each unit's transducer sensor and its
    // speed sensor's ("Aux. Temperature"); unit 2's own transducer is chosen
    // by default, unit 1's is there to choose.
    ASSERT_TRUE(open_source_tab(second, "Temp.1", shown));
    const std::string transducer = " | Transducer | ";
    EXPECT_TRUE(line_starting(shown, "  [x] " + name2 + " | ", transducer)) << shown;
    ASSERT_TRUE(line_starting(shown, "  [ ] " + name1 + " | ", transducer)) << shown;
    EXPECT_EQ(shown.find("(grey)"), std::string::npos) << shown;
    ASSERT_TRUE(choose_source_row(second, name1, transducer, shown));
    EXPECT_TRUE(line_starting(shown, "  [ ] " + name2 + " | ", transducer)) << shown;
    EXPECT_TRUE(close_source_panel(second, shown));
    EXPECT_EQ(second.setting("SNT1"), std::to_string(UnitNetwork::id(1)));

    // Unit 2 shows unit 1's water, in its first network slot and as its main
    // temperature, and follows it.
    EXPECT_TRUE(eventually([&] { return std::fabs(celsius(second, "ITMP") - 17.0) < 0.4; },
                           kDiscoveryLimitMs))
        << celsius(second, "ITMP") << "\n"
        << second.log();
    EXPECT_LT(std::fabs(celsius(second, "ITMT") - 17.0), 0.4);
    ASSERT_TRUE(first.control("water-temp 12"));
    EXPECT_TRUE(eventually([&] { return std::fabs(celsius(second, "ITMP") - 12.0) < 0.4; }, 60000))
        << celsius(second, "ITMP");
}

// The depth alarm of the Alarms tab, in metres (-1 while it is off or not
// shown), from the menu dump.
double depth_alarm_row(const std::string& menu) {
    const std::string row = "> Depth Alarm\t";
    const size_t at = menu.find(row);
    if (at == std::string::npos) return -1.0;
    const std::string value = menu.substr(at + row.size());
    return value.rfind("Off", 0) == 0 ? -1.0 : strtod(value.c_str(), nullptr);
}

// Switches unit u's depth alarm on at `metres` or more by keys: the main
// menu's Alarms tab, DOWN enters its list at "Depth Alarm", RIGHT raises the
// set point; EXIT closes the menus.
::testing::AssertionResult set_depth_alarm(unit_test::Unit& u, double metres) {
    std::string shown;
    if (!press_until(
            u, "menu", "MENU", "M_MENU",
            [](const std::string& t) { return t.rfind("menu main\n", 0) == 0; }, 3, shown))
        return ::testing::AssertionFailure() << "no main menu: " << shown;
    // The main menu opens where it was left: EXIT takes the focus from the
    // list back to the tabs, RIGHT steps through them.
    if (!press_until(
            u, "menu", "EXIT", "M_MENU",
            [](const std::string& t) { return has_line(t, "focus tab"); }, 2, shown))
        return ::testing::AssertionFailure() << "the focus stays in the list: " << shown;
    if (!press_until(
            u, "menu", "RIGHT", "M_MENU",
            [](const std::string& t) { return has_line(t, "tab Alarms"); }, 12, shown))
        return ::testing::AssertionFailure() << "no Alarms tab: " << shown;
    if (!support::menu_step_to(u, "DOWN", "Depth Alarm"))
        return ::testing::AssertionFailure() << "no Depth Alarm row";
    if (!press_until(
            u, "menu", "RIGHT", "M_MENU",
            [&](const std::string& t) { return depth_alarm_row(t) >= metres; }, 40, shown))
        return ::testing::AssertionFailure()
               << "the depth alarm stays below " << metres << ": " << shown;
    if (!press_until(
            u, "menu", "EXIT", "M_MENU",
            [](const std::string& t) { return t.rfind("menu none", 0) == 0; }, 4, shown))
        return ::testing::AssertionFailure() << "the menus stay open: " << shown;
    return ::testing::AssertionSuccess();
}

// Two units as a person has them after a first start: nothing stored but
// what the quick set-up (closed with EXIT) leaves. They mirror each other's
// waypoints over TCP 50816 without being asked (a waypoint marked on unit 1
// shows in unit 2's mirror of it); unit 2 takes unit 1's water
// temperature, picked by keys in the source menu's first temperature tab,
// and shows it; unit 2 shows unit 1's sonar, both raise the depth alarm
// when its bottom rises, and the answer on unit 1 ends the alarm on unit 2.
TEST(SystemNetwork, UnitsFromAFirstStartShareTemperatureWaypointsAndAlarms) {
    NEED_NETWORK();
    UnitNetwork net(2);
    ASSERT_TRUE(net.ok()) << "the namespaces could not be made";
    unit_test::Unit &first = net.unit(1), &second = net.unit(2);
    for (unit_test::Unit* u : {&first, &second}) {
        ASSERT_TRUE(u->started()) << u->log();
        NEED_TASK(*u, "WTEMPTASK");
        NEED_TASK(*u, "MENUTASK");
        // The quick set-up of the first start, closed as it opened.
        std::string shown;
        ASSERT_TRUE(eventually([&] {
            shown = u->dump("menu");
            return shown.rfind("menu quick\n", 0) == 0;
        })) << shown;
        ASSERT_TRUE(press_until(
            *u, "menu", "EXIT", "M_MENU",
            [](const std::string& t) { return t.rfind("menu none", 0) == 0; }, 2, shown))
            << shown;
    }
    ASSERT_TRUE(first.control("water-temp 17"));
    ASSERT_TRUE(second.control("water-temp 24"));
    ASSERT_TRUE(first.control("sonar-depth 20"));
    ASSERT_TRUE(second.control("sonar-depth 40"));

    // Waypoints: each unit asks the other for its waypoints once it finds
    // it, so each mirrors the other.
    const std::string peer1 = "T_NAV sharing: peer 1 is " + UnitNetwork::address(2);
    const std::string peer2 = "T_NAV sharing: peer 1 is " + UnitNetwork::address(1);
    EXPECT_TRUE(
        eventually([&] { return first.logged(peer1) && second.logged(peer2); }, kDiscoveryLimitMs))
        << first.log() << "\n---- unit 2\n"
        << second.log();

    // Temperature, chosen by keys.
    EXPECT_TRUE(eventually([&] { return std::fabs(celsius(second, "ITMP") - 24.0) < 0.4; }, 60000))
        << celsius(second, "ITMP");
    ASSERT_TRUE(eventually(
        [&] { return has_line(second.dump("discovery"), "service " + temperature_list(1)); },
        kDiscoveryLimitMs))
        << second.dump("discovery");
    const std::string name1 = UnitNetwork::name(1);
    std::string shown;
    ASSERT_TRUE(open_source_panel(second, shown));
    ASSERT_TRUE(open_source_tab(second, "Temp.1", shown));
    ASSERT_TRUE(choose_source_row(second, name1, " | Transducer | ", shown));
    ASSERT_TRUE(close_source_panel(second, shown));
    // And unit 1's 2D sonar.
    ASSERT_TRUE(open_source_panel(second, shown));
    ASSERT_TRUE(open_source_tab(second, "2D", shown));
    ASSERT_TRUE(choose_source_row(second, name1, "", shown));
    EXPECT_TRUE(close_source_panel(second, shown));
    EXPECT_TRUE(eventually([&] { return std::fabs(celsius(second, "ITMP") - 17.0) < 0.4; },
                           kDiscoveryLimitMs))
        << celsius(second, "ITMP") << "\n"
        << second.log();
    EXPECT_FALSE(first.logged("Client connection lost!")) << first.log();

    // Alarms: unit 2 shows unit 1's bottom; the alarms are set while it is
    // deep (an alarm raised meanwhile would take the menus' keys), then it
    // rises: both sound, and one answer ends both.
    EXPECT_TRUE(eventually(
        [&] {
            const std::string v = second.setting("IDEP");
            return !v.empty() && v != "invalid" &&
                   std::fabs(strtod(v.c_str(), nullptr) - 20.0) < 0.5;
        },
        kDiscoveryLimitMs))
        << second.setting("IDEP");
    ASSERT_TRUE(set_depth_alarm(first, 5.0));
    ASSERT_TRUE(set_depth_alarm(second, 5.0));
    ASSERT_TRUE(first.control("sonar-depth 3"));
    ASSERT_TRUE(eventually([&] {
        return support::key_user(first, "EXIT") == "M_ALARM" &&
               support::key_user(second, "EXIT") == "M_ALARM";
    })) << first.dump("keys")
        << "\n---- unit 2\n"
        << second.dump("keys");
    ASSERT_TRUE(support::press_when_taken(first, "EXIT", "M_ALARM"));
    EXPECT_TRUE(eventually([&] { return support::key_user(first, "EXIT") != "M_ALARM"; }));
    EXPECT_TRUE(eventually([&] { return support::key_user(second, "EXIT") != "M_ALARM"; }))
        << second.dump("keys") << "\n"
        << second.log();

    // A waypoint marked on unit 1 at its fix shows in unit 2's mirror of it.
    const int gps = first.far_end("ttyS0");
    ASSERT_GE(gps, 0);
    const auto feed = [&] {
        for (const std::string body : {"GPGGA,120000,3000.100,N,08000.000,W,1,08,0.9,1.0,M,0.0,M,,",
                                       "GPRMC,120000,A,3000.100,N,08000.000,W,0.0,90.0,150624,,"}) {
            unsigned sum = 0;
            for (char c : body)
                sum ^= static_cast<unsigned char>(c);
            char tail[8];
            snprintf(tail, sizeof tail, "*%02X\r\n", sum);
            const std::string line = "$" + body + tail;
            if (write(gps, line.data(), line.size()) < 0) return;
        }
    };
    ASSERT_TRUE(eventually([&] {
        feed();
        return first.setting("IPFI") == "1";
    })) << first.log();
    ASSERT_TRUE(eventually([&] {
        feed();
        if (support::key_user(first, "MARK") != "M_NAV") return false;
        first.keys("MARK");
        // The receiver keeps talking while the mark is made, as a real one
        // does once a second: a loaded machine can take seconds over it.
        return eventually(
            [&] {
                feed();
                return first.logged("WP001");
            },
            5000, 100);
    })) << first.log();
    const std::string mirror = "peer " + UnitNetwork::address(1) + " WP001";
    EXPECT_TRUE(eventually([&] { return has_line(second.dump("waypoints"), mirror); }))
        << second.dump("waypoints") << "\n"
        << first.log();
    close(gps);
}

// Writes the hostile peer's script into unit u's root: "python3 SCRIPT
// ADDRESS COUNT KINDS" connects COUNT times to the unit's GPS service, up
// to a thousand a second, each time sending one message of the kinds
// listed (indexes into its table, comma-separated, taken in turn).
std::string hostile_script(unit_test::Unit& u) {
    const std::string script = u.path("/hostile.py");
    FILE* f = fopen(script.c_str(), "w");
    if (f == nullptr) return "";
    fputs(R"PY(import socket, struct, sys, time
address = (sys.argv[1], 50560)
def header(signature, msg_id, size, flags=0, port=1):
    own = struct.pack("<I", 0) + socket.inet_aton(sys.argv[1]) + struct.pack("<III", port, 0, 0)
    return struct.pack("<IIII", signature, msg_id, flags, size) + own + own + bytes(16)
NMEA_REQUEST = 22 * 65536 + 1
kinds = [lambda port: header(0x12345678, 1, 0), lambda port: header(0x47534D47, 1, 1 << 30),
         lambda port: header(0x47534D47, 0x7FFF0001, 4) + bytes(4),
         lambda port: b"GMSG" + bytes(20),
         lambda port: header(0x47534D47, 22 * 65536 + 99, 0, 1, port),
         lambda port: header(0x47534D47, NMEA_REQUEST, 8, 0, port) + struct.pack("<II", 1, 6),
         lambda port: header(0x47534D47, NMEA_REQUEST, 8, 0, port + 1) + struct.pack("<II", 0, 6)]
deadline = time.time() + 60
while time.time() < deadline:
    try:
        socket.create_connection(address, timeout=1).close()
        break
    except OSError:
        time.sleep(0.2)
start = time.time()
count, chosen = int(sys.argv[2]), [int(k) for k in sys.argv[3].split(",")]
for i in range(count):
    try:
        c = socket.create_connection(address, timeout=5)
        c.sendall(kinds[chosen[i % len(chosen)]](c.getsockname()[1]))
        c.close()
    except OSError:
        pass
    ahead = start + i / 1000.0 - time.time()
    if ahead > 0:
        time.sleep(ahead)
)PY",
          f);
    fclose(f);
    return script;
}

// Runs the hostile peer against unit 1 ("COUNT KINDS" as the script
// takes them) and waits until the unit says a count of lines left out
// after the last frame went: it has read them once its flood of lines has
// stopped. The lines the flood added, or -1 when the peer could not run or
// no count came.
long hostile_flood(UnitNetwork& net, const std::string& args) {
    unit_test::Unit& u = net.unit(1);
    const std::string script = hostile_script(u);
    if (script.empty()) return -1;
    const size_t before = count(u.log(), "\n");
    if (net.in(1, KORVID_PYTHON " " + script + " " + UnitNetwork::address(1) + " " + args) != 0)
        return -1;
    const size_t sent = u.log().size();
    if (!eventually(
            [&] { return u.log().find("similar lines not logged", sent) != std::string::npos; }))
        return -1;
    if (!u.alive()) return -1;
    return static_cast<long>(count(u.log(), "\n") - before);
}

// A peer on the network sends what no unit sends, up to a thousand messages
// a second, each on a connection of its own: a header of the wrong kind,
// one announcing more than any message holds, a message nobody handles, and
// bytes that end before their header; and requests that name the peer's
// own address at the port of the connection just closed, where no reply
// can be delivered: one nobody handles (its status reply fails to
// connect), and the GPS service's registrations and withdrawals (each a
// walk of its client table, which they fill). The unit keeps running, and
// its log grows by a few lines a second (however long the unit takes to
// read them), not by some for each message.
TEST(SystemNetwork, MalformedMessagesAtAHighRateAddOnlyAFewLogLines) {
    NEED_NETWORK();
    KORVID_NEED(support::have_program(KORVID_PYTHON), "python3 is needed");
    UnitNetwork net(1);
    ASSERT_TRUE(net.ok()) << "the namespaces could not be made";
    unit_test::Unit& u = net.unit(1);
    ASSERT_TRUE(u.started());
    NEED_TASK(u, "NMEATASK");
    const auto start = std::chrono::steady_clock::now();
    const long added = hostile_flood(net, "3000 0,1,2,3,4,5,6");
    ASSERT_GE(added, 0) << u.log();
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
            .count();
    EXPECT_LE(added, 6 * seconds + 40)
        << seconds << " s\n"
        << u.log().substr(u.log().size() > 20000 ? u.log().size() - 20000 : 0);

    // Then fifteen thousand requests of the three kinds whose replies
    // cannot be delivered: a few hundred lines at most, not four each.
    const long replies = hostile_flood(net, "15000 4,5,6");
    ASSERT_GE(replies, 0) << u.log();
    std::printf("15000 frames whose replies fail: %ld log lines added\n", replies);
    EXPECT_LE(replies, 300) << u.log().substr(u.log().size() > 20000 ? u.log().size() - 20000 : 0);
}

// A networked unit past its first start whose stored settings pick no
// source polls every source row each second; a row without a readable
// pick says so once, not at each poll: after two discovery cycles each row
// has said it once at most.
TEST(SystemNetwork, AnUnpickedSourceRowIsSaidOnceAtRest) {
    NEED_NETWORK();
    UnitNetwork net(1, [](int) { return std::string("SQCD=1 SFVR=7660 SAGS=5 SAGE=5"); });
    ASSERT_TRUE(net.ok()) << "the namespaces could not be made";
    unit_test::Unit& u = net.unit(1);
    ASSERT_TRUE(u.started());
    ASSERT_TRUE(eventually([&] { return cycles(u) >= 2; }, 300000)) << u.log();
    const std::string log = u.log();
    size_t rows = 0;
    for (int row = 0; row < 9; ++row) {
        const std::string line = "H_DATABASE_bFetchU32 failed. mapIndex = " + std::to_string(row);
        EXPECT_LE(count(log, line), 1u) << line;
        rows += count(log, line) != 0;
    }
    EXPECT_GT(rows, 0u) << "no row without a pick\n" << log;
}

} // namespace
