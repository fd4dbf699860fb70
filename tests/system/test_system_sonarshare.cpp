// Two units share a sonar: unit 1 has unit 2's 2D sonar stored as its
// choice, so it shows unit 2's pings (its published depth follows unit 2's
// emulated bottom, not its own), mirrors a sonar setting with unit 2 both
// ways, and when unit 2 dies it notices, says so and, answered "Yes", goes
// back to its own sonar. The ping multicast on the wire, captured by
// tshark, carries the descriptor image the units agree on.
#include "net_units.h"

#include <gtest/gtest.h>

#include "support/command.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using unit_test::eventually;
using unit_test::kDiscoveryLimitMs;
using unit_test::UnitNetwork;

// A lost server is noticed at the latest when its silence passes the
// server monitor's 60 s.
constexpr int kLossLimitMs = 90000;

double depth_of(unit_test::Unit& u) {
    const std::string v = u.setting("IDEP");
    if (v.empty() || v == "invalid") return NAN;
    return std::strtod(v.c_str(), nullptr);
}

bool depth_near(unit_test::Unit& u, double metres) {
    const double d = depth_of(u);
    return !std::isnan(d) && std::fabs(d - metres) < 0.5;
}

U32 mask(unit_test::Unit& u, const char* key) {
    return static_cast<U32>(std::strtoul(u.setting(key).c_str(), nullptr, 0));
}

std::vector<U8> from_hex(const std::string& line) {
    std::vector<U8> out;
    for (size_t i = 0; i + 1 < line.size(); i += 2) {
        if (line[i] == ':') ++i;
        out.push_back(static_cast<U8>(std::strtoul(line.substr(i, 2).c_str(), nullptr, 16)));
    }
    return out;
}

U32 le32(const std::vector<U8>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<U32>(b[at + 3]) << 24;
}

// Checks the first part of one ping multicast (a 16-byte segment header:
// message number, part number, part count, message length; then the start
// of the message) against the image's table; "" when it holds, else what
// does not.
std::string check_first_part(const std::vector<U8>& d) {
    constexpr size_t H = 16;
    if (d.size() < H + 276) return "a first part shorter than the image";
    const U32 total = le32(d, 12);
    const U8* p = d.data() + H;
    const auto u32 = [&](size_t at) { return le32(d, H + at); };
    const auto zero = [&](size_t at, size_t n) {
        for (size_t i = 0; i < n; ++i)
            if (p[at + i] != 0) return false;
        return true;
    };
    if (p[0] != 0 && p[0] != 1) return "beam " + std::to_string(p[0]);
    if (u32(4) + 276 != total)
        return "count " + std::to_string(u32(4)) + " in a message of " + std::to_string(total);
    if (!zero(8, 8)) return "buffer addresses sent";
    if (!zero(17, 3) || !zero(225, 3) || !zero(247, 1) || !zero(257, 3) || !zero(265, 3) ||
        !zero(273, 3))
        return "padding not zero";
    if (u32(20) != 26) return "sample period " + std::to_string(u32(20));
    if (p[246] != 1) return "transducer " + std::to_string(p[246]);
    const U32 hz = u32(248);
    if (hz != (p[0] == 1 ? 200000u : 83000u))
        return "beam " + std::to_string(p[0]) + " at " + std::to_string(hz) + " Hz";
    if (p[272] != 0) return "sent as local";
    return "";
}

} // namespace

TEST(SystemSonarShare, AClientShowsTheServersSonarMirrorsASettingAndFallsBackWhenItDies) {
    NEED_NETWORK();
    KORVID_NEED(support::have_program("tshark"), "tshark is needed");
    char pick[48];
    std::snprintf(pick, sizeof pick, "SQCD=1 SN2D=0x%x", UnitNetwork::id(2));
    UnitNetwork net(2, [&](int i) { return i == 1 ? std::string(pick) : std::string("SQCD=1"); });
    ASSERT_TRUE(net.ok()) << "the namespaces could not be made";
    unit_test::Unit& client = net.unit(1);
    unit_test::Unit& server = net.unit(2);
    ASSERT_TRUE(client.started()) << client.log();
    ASSERT_TRUE(server.started()) << server.log();
    NEED_TASK(client, "NETPINGRECEIVETASK");
    // Different bottoms tell the two sonars apart.
    ASSERT_TRUE(client.control("sonar-depth 40"));
    ASSERT_TRUE(server.control("sonar-depth 12"));
    const std::string pcap = server.path("/ping.pcap");
    // The capture runs inside the server's namespace, on its link only.
    ASSERT_EQ(net.in(2, "sh -c 'tshark -q -i eth0 -f \"udp port 50880\" -w " + pcap +
                            " >/dev/null 2>&1 & echo $! > " + pcap + ".pid'"),
              0);

    // The client takes the server's 2D sonar: received, not pinged here.
    EXPECT_TRUE(eventually([&] { return (mask(client, "ENPM") & 1) != 0; }, kDiscoveryLimitMs))
        << client.log() << "\n---- server\n"
        << server.log();
    EXPECT_EQ(mask(client, "ELPM") & 1, 0u);
    EXPECT_TRUE(eventually([&] { return depth_near(client, 12.0); }, 60000))
        << client.setting("IDEP") << "\n"
        << client.log();
    ASSERT_TRUE(server.control("sonar-depth 25"));
    EXPECT_TRUE(eventually([&] { return depth_near(client, 25.0); }, 60000))
        << client.setting("IDEP");

    // The multicast on the wire: each message's first part starts with the
    // image of the ping.
    unit_test::sh("kill $(cat " + pcap + ".pid); sleep 1");
    const std::string payloads = server.path("/ping.txt");
    unit_test::sh("tshark -r " + pcap + " -T fields -e udp.payload > " + payloads + " 2>/dev/null");
    const std::string wire = support::read_file(payloads);
    int firsts = 0;
    for (size_t at = 0, end; at < wire.size(); at = end + 1) {
        end = wire.find('\n', at);
        if (end == std::string::npos) end = wire.size();
        const std::vector<U8> d = from_hex(wire.substr(at, end - at));
        if (d.size() < 16 || le32(d, 4) != 0) continue; // not a first part
        ++firsts;
        const std::string wrong = check_first_part(d);
        EXPECT_EQ(wrong, "") << "message " << firsts;
        if (!wrong.empty()) break;
    }
    EXPECT_GT(firsts, 5) << wire.substr(0, 2000);

    // A setting changed on the client goes to the server, which applies it
    // to its own sonar; one changed on the server comes to the client.
    const std::string water = server.setting("SSWA") == "1" ? "0" : "1";
    ASSERT_TRUE(client.control("setting YSWA " + water));
    EXPECT_TRUE(eventually(
        [&] { return server.setting("SSWA") == water && server.setting("YSWA") == water; }, 60000))
        << "SSWA " << server.setting("SSWA") << " YSWA " << server.setting("YSWA");
    const std::string back = water == "1" ? "0" : "1";
    ASSERT_TRUE(server.control("setting YSWA " + back));
    EXPECT_TRUE(eventually([&] { return client.setting("YSWA") == back; }, 60000))
        << "YSWA " << client.setting("YSWA") << "\n"
        << client.log();

    // The server dies: the client notices, asks whether to switch to its
    // own sonar and, answered "Yes", shows its own bottom again.
    server.send_signal(SIGKILL);
    EXPECT_TRUE(eventually(
        [&] {
            return client.logged("T_N_PING_bHandlePeerDisconnect: the server of sonar source 0 "
                                 "is lost");
        },
        kLossLimitMs))
        << client.log();
    EXPECT_TRUE(eventually([&] { return (mask(client, "ENPM") & 1) == 0; }, 30000));
    EXPECT_TRUE(
        eventually([&] { return client.logged("T_ETHERNET_vShowDialog - message 10,"); }, 30000))
        << client.log();
    // "Yes" is the cursor to the right; a press that came before the
    // dialog took the keys is pressed again.
    bool local = false;
    for (int press = 0; press < 3 && !local; ++press) {
        client.keys("RIGHT");
        local = eventually([&] { return (mask(client, "ELPM") & 1) != 0; }, 20000);
    }
    EXPECT_TRUE(local) << client.log();
    EXPECT_TRUE(eventually([&] { return depth_near(client, 40.0); }, 60000))
        << client.setting("IDEP") << "\n"
        << client.log();
}
