// Units on a network of their own: they announce their services, find each
// other's, and notice a link that goes down.
#include "net_units.h"

#include <gtest/gtest.h>

#include "support/command.h"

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

constexpr int kDiscoveryLimitMs = 120000;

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
    // The capture runs inside unit 1's namespace, on its link only.
    ASSERT_EQ(net.in(1, "sh -c 'tshark -q -i eth0 -f \"udp port 427\" -w " + pcap +
                            " >/dev/null 2>&1 & echo $! > " + pcap + ".pid'"),
              0);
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
    KORVID_NEED(support::have_program("python3"), "python3 is needed");
    char pick[32];
    std::snprintf(pick, sizeof pick, "SNGP=0x%x", UnitNetwork::id(2));
    UnitNetwork net(2, [&](int i) { return i == 1 ? std::string(pick) : std::string(); });
    ASSERT_TRUE(net.ok()) << "the namespaces could not be made";
    ASSERT_TRUE(net.unit(2).started());
    NEED_TASK(net.unit(2), "NMEATASK");
    unit_test::Unit& server = net.unit(2);
    const std::string cmd = "exec python3 " GPS_SIM_TOOL " plain 38400 " +
                            server.path("/host/ttyS0") + " " + server.path("/host/ttyS0.baud") +
                            " " + server.path("/gpssim.log") + " --seconds 600";
    pid_t sim = fork();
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
    ASSERT_TRUE(unit_test::open_network_item(second, "Network Source Setup"));
    ASSERT_TRUE(eventually([&] {
        shown = second.dump("net-menu");
        return shown.rfind("panel tabs\n", 0) == 0;
    })) << shown;

    // The 2D tab lists unit 1's sonar beside unit 2's own (neither chosen:
    // no 2D choice is stored).
    auto open_tab = [](const char* label) {
        return [label](const std::string& t) {
            return line_starting(t, "tabs ", std::string("[") + label + "]");
        };
    };
    ASSERT_TRUE(press_until(second, "net-menu", "RIGHT", "M_ETHERNET", open_tab("2D"), 10, shown));
    EXPECT_TRUE(line_starting(shown, "  [ ] " + name1 + " | ", "")) << shown;
    EXPECT_TRUE(line_starting(shown, "  [ ] " + name2 + " | ", "")) << shown;
    // The first temperature tab: each unit's transducer sensor and its
    // speed sensor's ("Aux. Temperature"); unit 2's own transducer is chosen
    // by default, unit 1's is there to choose.
    ASSERT_TRUE(
        press_until(second, "net-menu", "RIGHT", "M_ETHERNET", open_tab("Temp.1"), 10, shown));
    const std::string transducer = " | Transducer | ";
    EXPECT_TRUE(line_starting(shown, "  [x] " + name2 + " | ", transducer)) << shown;
    ASSERT_TRUE(line_starting(shown, "  [ ] " + name1 + " | ", transducer)) << shown;
    EXPECT_EQ(shown.find("(grey)"), std::string::npos) << shown;
    ASSERT_TRUE(press_until(
        second, "net-menu", "DOWN", "M_ETHERNET",
        [&](const std::string& t) {
            return line_starting(t, "> [ ] " + name1 + " | ", transducer);
        },
        4, shown));
    ASSERT_TRUE(support::press_when_taken(second, "RIGHT", "M_ETHERNET"));
    ASSERT_TRUE(eventually([&] {
        shown = second.dump("net-menu");
        return line_starting(shown, "> [x] " + name1 + " | ", transducer) &&
               line_starting(shown, "  [ ] " + name2 + " | ", transducer);
    })) << shown;
    EXPECT_TRUE(press_until(
        second, "net-menu", "EXIT", "M_ETHERNET",
        [](const std::string& t) { return t.rfind("panel closed", 0) == 0; }, 2, shown));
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

// A peer on the network sends what no unit sends, up to a thousand messages
// a second, each on a connection of its own: a header of the wrong kind,
// one announcing more than any message holds, a message nobody handles, and
// bytes that end before their header. The unit keeps running, and its log
// grows by a few lines a second (however long the unit takes to read
// them), not by some for each message.
TEST(SystemNetwork, MalformedMessagesAtAHighRateAddOnlyAFewLogLines) {
    NEED_NETWORK();
    KORVID_NEED(support::have_program("python3"), "python3 is needed");
    UnitNetwork net(1);
    ASSERT_TRUE(net.ok()) << "the namespaces could not be made";
    unit_test::Unit& u = net.unit(1);
    ASSERT_TRUE(u.started());
    NEED_TASK(u, "NMEATASK");
    const std::string script = u.path("/hostile.py");
    FILE* f = fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(R"PY(import socket, struct, sys, time
address = (sys.argv[1], 50560)
def header(signature, msg_id, size):
    own = struct.pack("<I", 0) + socket.inet_aton(sys.argv[1]) + struct.pack("<III", 1, 0, 0)
    return struct.pack("<IIII", signature, msg_id, 0, size) + own + own + bytes(16)
kinds = [header(0x12345678, 1, 0), header(0x47534D47, 1, 1 << 30),
         header(0x47534D47, 0x7FFF0001, 4) + bytes(4), b"GMSG" + bytes(20)]
deadline = time.time() + 60
while time.time() < deadline:
    try:
        socket.create_connection(address, timeout=1).close()
        break
    except OSError:
        time.sleep(0.2)
start = time.time()
for i in range(3000):
    try:
        c = socket.create_connection(address, timeout=5)
        c.sendall(kinds[i % len(kinds)])
        c.close()
    except OSError:
        pass
    ahead = start + i / 1000.0 - time.time()
    if ahead > 0:
        time.sleep(ahead)
)PY",
          f);
    fclose(f);
    const size_t before = count(u.log(), "\n");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(net.in(1, "python3 " + script + " " + UnitNetwork::address(1)), 0);
    // The unit has read them once it says how many lines it left out.
    EXPECT_TRUE(eventually([&] { return u.logged("similar lines not logged"); })) << u.log();
    EXPECT_TRUE(u.alive());
    const size_t added = count(u.log(), "\n") - before;
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
            .count();
    EXPECT_LE(added, static_cast<size_t>(6 * seconds + 40))
        << seconds << " s\n"
        << u.log().substr(u.log().size() > 20000 ? u.log().size() - 20000 : 0);
}

} // namespace
