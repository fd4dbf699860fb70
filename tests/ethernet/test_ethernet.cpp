// The Ethernet identity: names in settings keys, the default name, the
// interface file, address and MAC texts, multicast groups.
#include "core/runtime/h_database.h"
#include "core/runtime/net_address.h"
#include "ethernet/task/t_ethernet_internal.h"
#include "ethernet/task/t_slp_client.h"
#include "host/base/host_board.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class Ethernet : public ::testing::Test {
  protected:
    // The host maps paths under the root it saw first: one root for the
    // whole program.
    static void SetUpTestSuite() {
        char dir[] = "/tmp/korvid-eth-XXXXXX";
        root_ = mkdtemp(dir);
        setenv("KORVID_ROOT", root_.c_str(), 1);
    }
    static void TearDownTestSuite() { (void)!system(("rm -rf '" + root_ + "'").c_str()); }
    void SetUp() override {
        unsetenv("KORVID_IFACE");
        H_DATABASE_vInit();
    }
    static U32 get(const char* key) {
        U32 v = 0;
        H_DATABASE_bFetchU32(FCID(reinterpret_cast<const char(&)[5]>(*key)), &v, nullptr, nullptr);
        return v;
    }
    static inline std::string root_;
};

TEST_F(Ethernet, NamesArePackedFourCharactersAKeyFirstInTheTopByte) {
    struct Case {
        const char* name;
        U32 k0, k1, k2;
        const char* back;
    };
    const Case cases[] = {
        {"ABCDEFGHIJKL", 0x41424344, 0x45464748, 0x494A4B4C, "ABCDEFGHIJKL"},
        {"ABCDE", 0x41424344, 0x45000000, 0, "ABCDE"},
        {"", 0, 0, 0, ""},
        {"ABCDEFGHIJKLMNOP", 0x41424344, 0x45464748, 0x494A4B4C, "ABCDEFGHIJKL"}, // kept to 12
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        T_ETHERNET_vSaveUnitName(c.name, P_NORMAL, THIS_UNIT_NAME);
        EXPECT_EQ(get("SUN0"), c.k0);
        EXPECT_EQ(get("SUN1"), c.k1);
        EXPECT_EQ(get("SUN2"), c.k2);
        char back[13];
        T_ETHERNET_vGetUnitName(back, THIS_UNIT_NAME);
        EXPECT_STREQ(back, c.back);
    }
    // Another prefix, other keys.
    T_ETHERNET_vSaveUnitName("GPS", P_NORMAL, GPS_SOURCE_NAME);
    EXPECT_EQ(get("SGN0"), 0x47505300u);
}

TEST_F(Ethernet, DefaultNameFromTheSerialNumberStaysWithinTwelveCharacters) {
    struct Case {
        U32 date, line, unit;
        const char* name;
    };
    const Case cases[] = {
        {240115, 1, 23, "240115010023"},
        {5, 2, 7, "000005020007"},
        // Parts beyond their digit counts: the text is cut, nothing overruns.
        {4000000000u, 99999, 123456, "-29496729699"},
        // No serial number, or a part of it missing: named as the status
        // page shows it, not "-00001-1-001".
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, "-----"},
        {240115, 0xFFFFFFFFu, 23, "-----"},
    };
    for (const Case& c : cases) {
        H_DATABASE_bUpdateValueU32(FCID("SEDU"), c.date, P_NORMAL);
        H_DATABASE_bUpdateValueU32(FCID("SEIU"), c.line, P_NORMAL);
        H_DATABASE_bUpdateValueU32(FCID("SENU"), c.unit, P_NORMAL);
        char name[13];
        eth_default_unit_name(name);
        EXPECT_STREQ(name, c.name);
    }
}

std::string slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST_F(Ethernet, InterfaceFileStaticAndDynamicAndTheRecordedRestart) {
    const std::string head =
        "# /etc/network/interfaces -- configuration file ofr ifup/ifdown -- written by Korvid "
        "application.\nauto lo\niface lo inet loopback\n\nauto eth0\n";
    const std::string tail = "\thwaddress ether 02:4b:56:12:34:56\nauto eth0:radar\niface "
                             "eth0:radar inet static\n\taddress 192.168.0.2\n\tnetmask "
                             "255.255.0.0\n\tnetwork 192.168.0.0\n\tbroadcast 192.168.255.255\n";
    const std::string file = host_map_path("/etc/network/interfaces");
    T_ETHERNET_vHandleSaveNetworkInterfaceConfig(FALSE, "10.0.0.5", "255.255.255.0", "10.0.0.1",
                                                 "02:4b:56:12:34:56");
    EXPECT_EQ(slurp(file), head +
                               "iface eth0 inet static\n\taddress 10.0.0.5\n\tnetmask "
                               "255.255.255.0\n\tgateway 10.0.0.1\n" +
                               tail);
    EXPECT_EQ(slurp(file).find("# /etc"), 0u);
    EXPECT_EQ(slurp(file).substr(0, slurp(file).find('\n') + 1).size(), 98u);
    T_ETHERNET_vHandleSaveNetworkInterfaceConfig(TRUE, "x", "y", "z", "02:4b:56:12:34:56");
    EXPECT_EQ(slurp(file), head + "iface eth0 inet dhcp\n" + tail);
    // The interface restarts are recorded, never run on the host.
    const std::string commands = slurp(host_map_path("/host/commands.log"));
    EXPECT_NE(commands.find("/sbin/ifdown eth0"), std::string::npos);
    EXPECT_NE(commands.find("/sbin/ifup eth0"), std::string::npos);
}

TEST_F(Ethernet, AddressAndMacTexts) {
    EXPECT_EQ(makeIPAddress("10.0.12.34"), 0x220C000Au); // first octet lowest
    EXPECT_EQ(makeIPAddress("bad"), 0u);
    EXPECT_EQ(string2mac("02:4b:56:f3:00:0b"), 0xF3000Bu);
    EXPECT_EQ(string2mac("nonsense"), 0u);
    char text[18];
    mac2string(0xF3000B, text);
    EXPECT_STREQ(text, "02:4b:56:f3:00:0b");
    mac2string(0xFFF3000B, text); // only the unit's 24 bits
    EXPECT_STREQ(text, "02:4b:56:f3:00:0b");
}

// Without an interface (no KORVID_IFACE) the unit is standalone: no address,
// no group, IERD written FALSE.
TEST_F(Ethernet, StandaloneWithoutAnInterface) {
    char text[16] = "junk";
    EXPECT_FALSE(T_ETHERNET_vGetIPAddress(text));
    EXPECT_STREQ(text, "");
    EXPECT_FALSE(T_ETHERNET_bIsAddressReady());
    BOOLEAN ready = TRUE, valid = FALSE;
    EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID("IERD"), &ready, &valid, nullptr));
    EXPECT_TRUE(valid);
    EXPECT_FALSE(ready);
    U32 group = 123;
    T_ETHERNET_vGetMulticastIpAddress(SONAR_SOURCE_2D, &group);
    EXPECT_EQ(group, 0u);
}

// The first address ready is remembered in SFEF, so that the tasks sharing
// over the network (temperatures, sonar) take part at once and from the
// next start on; in the in-line test a bench's network is not remembered.
TEST_F(Ethernet, AFirstAddressIsRememberedOutsideTheInlineTest) {
    const struct {
        U32 state;
        U32 remembered;
    } cases[] = {{3, 1}, {4, 1}, {9, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        H_DATABASE_vInit();
        H_DATABASE_bUpdateEverythingU32(FCID("CCST"), c.state, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
        H_DATABASE_bUpdateEverythingU32(FCID("SFEF"), 0, P_NORMAL, D_UNSIGNED32, nullptr,
                                        DB_NO_TIMEOUT);
        T_ETHERNET_vAddressReady(FALSE);
        eth_set_link_found_from_setting(false);
        T_ETHERNET_vAddressReady(TRUE);
        EXPECT_EQ(get("SFEF"), c.remembered);
        T_ETHERNET_vAddressReady(FALSE);
    }
}

// On loopback (127.0.0.1): each kind's group 239.X.0.1 in network order.
TEST_F(Ethernet, MulticastGroupPerKind) {
    setenv("KORVID_IFACE", "lo", 1);
    struct Case {
        NET_SOURCE_TYPE kind;
        U8 x;
    };
    const Case cases[] = {{SONAR_SOURCE_2D, 0}, {RADAR_SOURCE, 1},     {SONAR_SOURCE_KV, 2},
                          {SONAR_SOURCE_FV, 2}, {SONAR_SOURCE_360, 4}, {GPS_SOURCE, 9},
                          {TEMP_SOURCE, 9},     {INVALID_SOURCE, 9}};
    for (const Case& c : cases) {
        U32 group = 0;
        T_ETHERNET_vGetMulticastIpAddress(c.kind, &group);
        const U8* b = reinterpret_cast<const U8*>(&group);
        EXPECT_EQ(b[0], 239);
        EXPECT_EQ(b[1], c.x) << c.kind;
        EXPECT_EQ(b[2], 0);
        EXPECT_EQ(b[3], 1);
    }
    unsetenv("KORVID_IFACE");
}

} // namespace
