// SLP: the wire form (checked against Wireshark's dissector when tshark is
// installed), hostile datagrams, filters, URLs, the service layer and its
// directory, and a search answered by the service agent over loopback.
#include "core/runtime/gmsg.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/service_internal.h"
#include "core/runtime/slp.h"
#include "core/runtime/slp_wire.h"

#include "support/command.h"
#include "support/need.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

slp::Message request(U8 function) {
    slp::Message m;
    m.function = function;
    m.flags = slp::FLAG_MCAST;
    m.xid = 0x1234;
    m.scopes = "DEFAULT";
    m.srvtype = "service:ethhost.veldrane";
    m.predicate = "(&(instance=NULL)(port=50944))";
    m.url = "service:ethhost.veldrane://10.0.0.7:50688/NULL";
    m.naming_authority = "veldrane";
    return m;
}

std::vector<slp::Message> samples() {
    std::vector<slp::Message> v = {request(slp::SRVRQST), request(slp::ATTRRQST),
                                   request(slp::SRVTYPERQST)};
    slp::Message rply;
    rply.function = slp::SRVRPLY;
    rply.xid = 0x1234;
    rply.urls = {{65535, "service:ethhost.veldrane://10.0.0.7:50688/NULL"},
                 {300, "service:sonar.veldrane://10.0.0.7:50689/x"}};
    v.push_back(rply);
    slp::Message arply;
    arply.function = slp::ATTRRPLY;
    arply.attrs = "(service=ethhost),(instance=NULL),(address=10.0.0.7),(port=50688),";
    v.push_back(arply);
    slp::Message trply;
    trply.function = slp::SRVTYPERPLY;
    trply.types = "service:ethhost.veldrane,service:sonar.veldrane";
    v.push_back(trply);
    return v;
}

TEST(NetSlp, WireRoundTripAndHeader) {
    for (const slp::Message& m : samples()) {
        std::vector<U8> w = slp::encode(m);
        ASSERT_GE(w.size(), 16u);
        EXPECT_EQ(w[0], 2); // version
        EXPECT_EQ(w[1], m.function);
        EXPECT_EQ((w[2] << 16) | (w[3] << 8) | w[4], static_cast<int>(w.size()));
        EXPECT_EQ(w[12], 0); // language tag length "en"
        EXPECT_EQ(w[13], 2);
        slp::Message back;
        ASSERT_TRUE(slp::decode(w.data(), w.size(), &back)) << int(m.function);
        EXPECT_EQ(back.xid, m.xid);
        EXPECT_EQ(back.srvtype, m.function == slp::SRVRQST ? m.srvtype : "");
        EXPECT_EQ(back.attrs, m.attrs);
        EXPECT_EQ(back.types, m.types);
        ASSERT_EQ(back.urls.size(), m.urls.size());
        for (size_t i = 0; i < m.urls.size(); ++i)
            EXPECT_EQ(back.urls[i].url, m.urls[i].url);
    }
    slp::Message all = request(slp::SRVTYPERQST);
    all.all_authorities = true;
    slp::Message back;
    std::vector<U8> w = slp::encode(all);
    ASSERT_TRUE(slp::decode(w.data(), w.size(), &back));
    EXPECT_TRUE(back.all_authorities);
}

TEST(NetSlp, HostileDatagramsAreRefused) {
    std::vector<U8> good = slp::encode(samples()[3]); // SrvRply with two URLs
    struct Case {
        const char* what;
        std::vector<U8> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"too short", {2, 1, 0, 0, 5}});
    auto v1 = good;
    v1[0] = 1;
    cases.push_back({"version 1", v1});
    std::vector<U8> cut(good.begin(), good.end() - 3);
    cases.push_back({"cut short", cut});
    auto longer = good;
    longer[4] += 1;
    cases.push_back({"length beyond the datagram", longer});
    auto count = good;
    count[18] = 0xFF; // URL count (after error code)
    count[4] = static_cast<U8>(count.size());
    cases.push_back({"URL count beyond the data", count});
    auto lang = good;
    lang[12] = 0xFF;
    cases.push_back({"language tag beyond the data", lang});
    auto fn = good;
    fn[1] = 99;
    cases.push_back({"unknown function", fn});
    for (const auto& c : cases) {
        auto* exact = new std::vector<U8>(c.bytes);
        slp::Message m;
        EXPECT_FALSE(slp::decode(exact->data(), exact->size(), &m)) << c.what;
        delete exact;
    }
}

TEST(NetSlp, FiltersAndAttributes) {
    const std::string attrs = "(service=ethhost),(instance=NULL),(address=10.0.0.7),(port=50944),("
                              "macaddress=00:11),busy,";
    struct Case {
        const char* filter;
        bool match;
    };
    const Case cases[] = {
        {"", true},
        {"(service=ethhost)", true},
        {"(SERVICE=EthHost)", true},
        {"(service=eth*)", true},
        {"(service=*host)", true},
        {"(service=sonar)", false},
        {"(&(instance=NULL)(address=10.0.0.7)(macaddress=00:11))", true},
        {"(&(instance=NULL)(address=10.0.0.8))", false},
        {"(|(service=sonar)(port=50944))", true},
        {"(!(service=sonar))", true},
        {"(port>=50000)", true},
        {"(port<=50000)", false},
        {"(macaddress=*)", true},
        {"(nothere=*)", false},
        {"(service=ethhost", false},
        {"service=ethhost", false},
        {"(&)", false},
        {"((((((((((((((((((((((((((((((((((((((a=b))))))))))))))))))))))))))))))))))))", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(slp::filter_match(c.filter, attrs), c.match) << c.filter;
    std::string v;
    ASSERT_TRUE(slp::attr_value(attrs, "port", &v));
    EXPECT_EQ(v, "50944");
    EXPECT_FALSE(slp::attr_value(attrs, "queue", &v));
    EXPECT_EQ(slp::attr_select(attrs, "port,service"), "(service=ethhost),(port=50944)");
    EXPECT_TRUE(slp::type_match("service:ethhost.veldrane", "SERVICE:ETHHOST.VELDRANE"));
    EXPECT_FALSE(slp::type_match("service:eth", "service:ethhost.veldrane"));
    EXPECT_EQ(slp::naming_authority("service:ethhost.veldrane"), "veldrane");
    EXPECT_EQ(slp::naming_authority("service:printer:lpr"), "");
}

TEST(NetSlp, ParseUrlAndAttrs) {
    SLPSrvURL* u = nullptr;
    ASSERT_EQ(SLPParseSrvURL("service:ethhost.veldrane://10.0.0.7:50688/NULL", &u), SLP_OK);
    EXPECT_STREQ(u->s_pcSrvType, "service:ethhost.veldrane");
    EXPECT_STREQ(u->s_pcHost, "10.0.0.7");
    EXPECT_EQ(u->s_iPort, 50688);
    EXPECT_STREQ(u->s_pcSrvPart, "/NULL");
    SLPFree(u);
    EXPECT_EQ(SLPParseSrvURL("no-separator", &u), SLP_PARSE_ERROR);
    EXPECT_EQ(SLPParseSrvURL("service:x://host:99999/", &u), SLP_PARSE_ERROR);
    char* value = nullptr;
    ASSERT_EQ(SLPParseAttrs("(a=1),(queue=radar)", "queue", &value), SLP_OK);
    EXPECT_STREQ(value, "radar");
    SLPFree(value);
}

TEST(NetSlp, RegistrationTextsAndSearchFilter) {
    GMSG_ADDRESS a;
    struct in_addr ip;
    inet_pton(AF_INET, "192.168.1.20", &ip);
    GMSG_vMakeSocketAddress(&a, ip.s_addr, 50944);
    std::string url, attrs;
    ASSERT_TRUE(service_format_registration("ethhost", nullptr, &a, nullptr, &url, &attrs));
    EXPECT_EQ(url, "service:ethhost.veldrane://192.168.1.20:50944/NULL");
    EXPECT_EQ(attrs, "(service=ethhost),(instance=NULL),(address=192.168.1.20),(port=50944),");
    a.MsgAddressType = 7;
    EXPECT_FALSE(service_format_registration("ethhost", nullptr, &a, nullptr, &url, &attrs));
    EXPECT_EQ(service_search_filter(nullptr, nullptr, nullptr), "");
    EXPECT_EQ(service_search_filter("", "", ""), "");
    EXPECT_EQ(service_search_filter("left", "10.0.0.7", "(macaddress=00:11)"),
              "(&(instance=left)(address=10.0.0.7)(macaddress=00:11))");
}

TEST(NetSlp, ServiceDirectory) {
    EXPECT_EQ(U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory(), nullptr);
    EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_GLOBAL_SERVICE_DIRECTORY), 0); // lock left free

    ServiceDirectoryType d = U_SERVICE_DIRECTORY_pNew();
    U_SERVICE_DIRECTORY_vPrint(d);
    for (int i = 0; i < 33; ++i) {
        char text[96];
        std::snprintf(text, sizeof text, "(service=%s),(macaddress=%02d),", i % 2 ? "sonar" : "gps",
                      i % 3);
        U_SERVICE_DIRECTORY_bAddElement(d, U_UTILS_strdup(text));
    }
    EXPECT_EQ(service_directory_allocated(d), 64u);
    EXPECT_EQ(U_SERVICE_DIRECTORY_u32GetNumberOfItems(d), 33u);
    EXPECT_EQ(U_SERVICE_DIRECTORY_u32GetItem(d, 33), nullptr);
    ServiceDirectoryType both = U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes(
        d, "(macaddress=01)", "sonar", static_cast<char*>(nullptr));
    ASSERT_NE(both, nullptr);
    for (U32 i = 0; i < U_SERVICE_DIRECTORY_u32GetNumberOfItems(both); ++i) {
        EXPECT_NE(std::strstr(U_SERVICE_DIRECTORY_u32GetItem(both, i), "sonar"), nullptr);
        EXPECT_NE(std::strstr(U_SERVICE_DIRECTORY_u32GetItem(both, i), "(macaddress=01)"), nullptr);
    }
    EXPECT_EQ(U_SERVICE_DIRECTORY_pcFindElementsMatchingAttributes(d, "radar",
                                                                   static_cast<char*>(nullptr)),
              nullptr);
    ServiceDirectoryType rest = U_SERVICE_DIRECTORY_pcSetDifference(d, both);
    EXPECT_EQ(U_SERVICE_DIRECTORY_u32GetNumberOfItems(rest) +
                  U_SERVICE_DIRECTORY_u32GetNumberOfItems(both),
              33u);
    U_SERVICE_DIRECTORY_vFree(both);
    U_SERVICE_DIRECTORY_vFree(rest);

    U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(d);
    ServiceDirectoryType g = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory();
    EXPECT_EQ(g, d);
    U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(g);
    U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr); // frees d
}

// The service agent answers a unicast search of this unit over loopback.
TEST(NetSlp, LocalSearchIsAnsweredByTheServiceAgent) {
    setenv("KORVID_IFACE", "lo", 1);
    const std::string port = std::to_string(30000 + getpid() % 20000);
    setenv("KORVID_SLP_PORT", port.c_str(), 1);
    SERVICE_HANDLE reg = SERVICE_hOpenServiceHandle();
    ASSERT_NE(reg, nullptr);
    GMSG_ADDRESS a;
    GMSG_vMakeSocketAddress(&a, htonl(INADDR_LOOPBACK), 50944);
    ASSERT_TRUE(SERVICE_bRegister(reg, "ethhost", "left", &a, "(macaddress=00:11),"));
    GMSG_vMakeSocketAddress(&a, htonl(INADDR_LOOPBACK), 50688);
    ASSERT_TRUE(SERVICE_bRegister(reg, "sonar", nullptr, &a, nullptr));

    SERVICE_HANDLE h = SERVICE_hOpenServiceHandle();
    SERVICE_SEARCH_INFO info;
    bool found = false;
    // The agent starts listening once it has seen the interface.
    for (int attempt = 0; attempt < 10 && !found; ++attempt) {
        ASSERT_TRUE(SERVICE_bSearch(h, &info, "ethhost", nullptr, 0, "(macaddress=00:11)",
                                    SERVICE_SEARCH_LOCAL));
        found = info.nCount == 1;
        if (!found) SERVICE_bFreeSearchInfo(&info);
    }
    ASSERT_TRUE(found);
    SERVICE_ENTRY* e = &info.ServiceInfoArray[0];
    EXPECT_STREQ(e->pcService, "ethhost");
    EXPECT_STREQ(e->pcInstance, "left");
    EXPECT_EQ(e->MsgAddress.uAddr.Socket.u32Port, 50944u);
    EXPECT_EQ(e->MsgAddress.uAddr.Socket.u32Address, htonl(INADDR_LOOPBACK));
    char* attrs = nullptr;
    ASSERT_TRUE(SERVICE_bGetAttributes(h, e, nullptr, &attrs));
    char* mac = nullptr;
    ASSERT_TRUE(SERVICE_bParseAttribute(attrs, "macaddress", &mac));
    EXPECT_STREQ(mac, "00:11");
    SERVICE_bFreeAttribute(mac);
    SERVICE_bFreeAttribute(attrs);
    SERVICE_bFreeSearchInfo(&info);

    SERVICE_TYPE_INFO types;
    ASSERT_TRUE(SERVICE_bGetServiceTypeInfo(h, &types));
    ASSERT_EQ(types.nCount, 2);
    EXPECT_STREQ(types.pcServiceTypes[0], "service:ethhost");
    SERVICE_bFreeServiceTypeInfo(&types);

    ASSERT_TRUE(SERVICE_bUnregister(reg, "sonar", nullptr, &a));
    EXPECT_FALSE(SERVICE_bUnregister(reg, "sonar", nullptr, &a));
    SERVICE_vCloseServiceHandle(h);
    SERVICE_vCloseServiceHandle(reg);
}

// Writes the datagrams as UDP packets to port 427 in a pcap file.
void write_pcap(const std::string& path, const std::vector<std::vector<U8>>& datagrams) {
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](U32 v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](U16 v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    u32(0xA1B2C3D4);
    u16(2);
    u16(4);
    u32(0);
    u32(0);
    u32(65535);
    u32(101); // raw IPv4
    for (const auto& d : datagrams) {
        std::vector<U8> p = {0x45, 0, 0,  0, 0, 0, 0x40, 0,   1,   17,
                             0,    0, 10, 0, 0, 1, 239,  255, 255, 253};
        const U16 total = static_cast<U16>(20 + 8 + d.size());
        p[2] = total >> 8, p[3] = total & 0xFF;
        U32 sum = 0;
        for (size_t i = 0; i < 20; i += 2)
            sum += (p[i] << 8) | p[i + 1];
        while (sum >> 16)
            sum = (sum & 0xFFFF) + (sum >> 16);
        p[10] = static_cast<U8>(~sum >> 8), p[11] = static_cast<U8>(~sum);
        const U16 ulen = static_cast<U16>(8 + d.size());
        std::vector<U8> udp = {
            0x01, 0xAB, 0x01, 0xAB, static_cast<U8>(ulen >> 8), static_cast<U8>(ulen), 0, 0};
        p.insert(p.end(), udp.begin(), udp.end());
        p.insert(p.end(), d.begin(), d.end());
        u32(0);
        u32(0);
        u32(static_cast<U32>(p.size()));
        u32(static_cast<U32>(p.size()));
        f.write(reinterpret_cast<const char*>(p.data()), static_cast<std::streamsize>(p.size()));
    }
}

TEST(NetSlp, WiresharkDecodesOurMessages) {
    KORVID_NEED(support::have_program("tshark"), "tshark is not installed");
    std::vector<std::vector<U8>> datagrams;
    for (const auto& m : samples())
        datagrams.push_back(slp::encode(m));
    const std::string dir = testing::TempDir();
    const std::string pcap = dir + "slp_" + std::to_string(getpid()) + ".pcap";
    const std::string out = pcap + ".txt";
    write_pcap(pcap, datagrams);
    const std::string cmd = "tshark -r '" + pcap + "' -V -Y srvloc > '" + out + "' 2>&1";
    ASSERT_EQ(system(cmd.c_str()), 0);
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("Malformed"), std::string::npos) << text;
    EXPECT_NE(text.find("Service Request"), std::string::npos) << text;
    EXPECT_NE(text.find("Attribute Reply"), std::string::npos) << text;
    EXPECT_NE(text.find("service:ethhost.veldrane://10.0.0.7:50688/NULL"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Service Type Reply"), std::string::npos) << text;
    std::remove(pcap.c_str());
    std::remove(out.c_str());
}

} // namespace
