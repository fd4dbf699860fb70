// The discovery client's announcements on loopback: when each service is
// announced or withdrawn and the exact lists it carries, the client monitor
// and its 40 s time-out, and the discovery test task. What this unit
// announces is read back as a peer would, by SLP searches answered by the
// process's own service agent over loopback (a private SLP port).
#include "core/runtime/gmsg.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/service.h"
#include "ethernet/task/t_ethernet.h"
#include "ethernet/task/t_ethernet_sources.h"
#include "ethernet/task/t_slp_client.h"
#include "ethernet/task/t_slp_client_internal.h"
#include "ethernet/task/t_slptest.h"
#include "sonar/client/s_transducer.h"
#include "sonar/tasks/t_temp.h"

#include "support/wait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdio>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace test_slp_client {

// The temperature sensors the registration sees (the temperature task is
// not built; this program stands in for it).
bool g_sensor[2] = {false, false};

U32 g_now = 200000;
U32 fake_clock() {
    return g_now;
}

constexpr const char* kName = "UNIT-A";
constexpr const char* kMac = "02:4b:56:12:34:56";

class SlpClient : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("KORVID_IFACE", "lo", 1);
        const std::string port = std::to_string(20000 + getpid() % 20000);
        setenv("KORVID_SLP_PORT", port.c_str(), 1);
        own_ = SERVICE_hOpenServiceHandle();
        peer_ = SERVICE_hOpenServiceHandle();
        slp_set_handle(own_);
    }
    static void TearDownTestSuite() {
        slp_set_handle(nullptr);
        SERVICE_vCloseServiceHandle(own_);
        SERVICE_vCloseServiceHandle(peer_);
        unsetenv("KORVID_IFACE");
        unsetenv("KORVID_SLP_PORT");
    }
    void SetUp() override {
        H_DATABASE_vInit();
        H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x123456, P_NORMAL);
        T_ETHERNET_vSaveUnitName(kName, P_NORMAL, THIS_UNIT_NAME);
        slp_set_network_up(true);
        slp_clock = fake_clock;
        // The service agent listens once it has seen the interface: wait
        // until it answers for a service of this process.
        GMSG_ADDRESS a;
        GMSG_vMakeSocketAddress(&a, htonl(INADDR_LOOPBACK), 40000);
        ASSERT_TRUE(SERVICE_bRegister(own_, "probe", nullptr, &a, "(x=1)"));
        ASSERT_TRUE(support::eventually([] { return announced("probe").size() == 1; }));
        SERVICE_bUnregister(own_, "probe", nullptr, &a);
    }
    void TearDown() override {
        // Every condition off: what a test left announced is withdrawn.
        H_DATABASE_bUpdateValueBoolean(FCID("SSEN"), FALSE, P_NORMAL);
        g_sensor[0] = g_sensor[1] = false;
        slp_set_navigation_sharing(false);
        T_SLP_CLIENT_registerAllServices();
        T_SLP_CLIENT_unregisterAllServices();
        slp_set_network_up(false);
        U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
    }
    // The attribute lists of this unit's instances of a service, as a peer
    // reads them (each begins with the service, instance, address and port).
    static std::set<std::string> announced(const char* service) {
        std::set<std::string> lists;
        SERVICE_SEARCH_INFO found = {};
        if (!SERVICE_bSearch(peer_, &found, service, nullptr, 0, nullptr, SERVICE_SEARCH_LOCAL))
            return lists;
        for (int i = 0; i < found.nCount; ++i) {
            char* attrs = nullptr;
            if (SERVICE_bGetAttributes(peer_, &found.ServiceInfoArray[i], nullptr, &attrs)) {
                lists.insert(attrs);
                SERVICE_bFreeAttribute(attrs);
            }
        }
        SERVICE_bFreeSearchInfo(&found);
        return lists;
    }
    static std::set<std::string> sonar_streams() {
        std::set<std::string> on;
        for (const char* s : {"sonar2DStream", "sonarKVStream", "sonarFVStream", "sonar360Stream"})
            if (!announced(s).empty()) on.insert(s);
        return on;
    }
    static void register_all() { EXPECT_TRUE(T_SLP_CLIENT_registerAllServices()); }
    static std::string head(const char* service, const char* instance, int port) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "(service=%s),(instance=%s),(address=127.0.0.1),(port=%d),", service,
                      instance, port);
        return text;
    }
    static inline SERVICE_HANDLE own_ = nullptr, peer_ = nullptr;
};

// The sonar streams follow SSEN, the detected transducer (ITXD) and what
// the selected transducer (SSTS) can stream; each step withdraws what no
// longer qualifies.
TEST_F(SlpClient, SonarStreamsFollowTheSonarAndTheTransducer) {
    struct Step {
        const char* what;
        bool on;
        U32 detected, selected;
        std::set<std::string> streams;
    };
    const Step steps[] = {
        {"2D and KV transducer", true, 15, 15, {"sonar2DStream", "sonarKVStream"}},
        {"FV and 360 transducer", true, 16, 16, {"sonarFVStream", "sonar360Stream"}},
        {"2D and FV transducer", true, 16, 3, {"sonar2DStream", "sonarFVStream"}},
        {"sonar off", false, 16, 3, {}},
        {"sonar on again", true, 3, 3, {"sonar2DStream", "sonarFVStream"}},
        {"no transducer detected", true, 0xFFFFFFFF, 3, {}},
        {"detected as 0", true, 0, 15, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        H_DATABASE_bUpdateValueBoolean(FCID("SSEN"), s.on ? TRUE : FALSE, P_NORMAL);
        H_DATABASE_bUpdateValueU32(FCID("ITXD"), s.detected, P_NORMAL);
        H_DATABASE_bUpdateValueU32(FCID("SSTS"), s.selected, P_NORMAL);
        register_all();
        EXPECT_EQ(sonar_streams(), s.streams);
    }
    // The exact list of a stream: the transducer, its beams for the 2D
    // source, the beams of the model and the 2D stream's group.
    H_DATABASE_bUpdateValueU32(FCID("ITXD"), 15, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SSTS"), 15, P_NORMAL);
    register_all();
    char list[400];
    std::snprintf(list, sizeof list,
                  "(unitname=%s),(unitmodel=8),(transducer=15),(transducer-beams=%u),"
                  "(macaddress=%s),(supported-beams=%u),(multicastaddress=239.0.0.1)",
                  kName, S_TRANSDUCER_u32GetBeamsForTransducerAndSource(15, 0), kMac,
                  S_TRANSDUCER_u32GetBeamsSupportedByModel());
    EXPECT_EQ(announced("sonar2DStream"),
              std::set<std::string>{head("sonar2DStream", "base", 50688) + list});
}

// Sensor 0 is "base" with source 0, sensor 1 "aux" with source 1, each in
// the list with blanks after its commas; a sensor that goes is withdrawn.
TEST_F(SlpClient, TemperatureInstancesFollowTheirSensors) {
    auto list = [](const char* instance, int source) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "(unitname=%s), (unitmodel=8), (macaddress=%s), (source=%d)", kName, kMac,
                      source);
        return head("temperatureStream", instance, 50624) + text;
    };
    struct Step {
        bool transducer, paddle;
        std::set<std::string> lists;
    };
    const Step steps[] = {
        {true, false, {list("base", 0)}},
        {true, true, {list("base", 0), list("aux", 1)}},
        {false, true, {list("aux", 1)}},
        {false, false, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.transducer << s.paddle);
        g_sensor[0] = s.transducer;
        g_sensor[1] = s.paddle;
        register_all();
        EXPECT_EQ(announced("temperatureStream"), s.lists);
    }
    // A peer reads the source through the blanks.
    char item[] = "(service=temperatureStream), (source=1)";
    EXPECT_EQ(T_SLP_CLIENT_vGetTemperatureSource(item), 1u);
}

// Before a re-registration round the four sonar rows always have a source
// of this unit's own, the four temperature rows while either sensor reads;
// the GPS row keeps what its own check said.
TEST_F(SlpClient, LocalServicesAreAvailableForSonarAlwaysAndForTemperatureWithASensor) {
    struct Case {
        bool transducer, paddle, temperature;
    };
    const Case cases[] = {
        {false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.transducer << c.paddle);
        for (int row = 0; row < 9; ++row)
            slp_set_local_source_available(row, row == 4);
        g_sensor[0] = c.transducer;
        g_sensor[1] = c.paddle;
        T_SLP_CLIENT_vUpdateLocalServices();
        for (int row = 0; row < 4; ++row)
            EXPECT_TRUE(slp_local_source_available(row)) << row;
        EXPECT_TRUE(slp_local_source_available(4));
        for (int row = 5; row < 9; ++row)
            EXPECT_EQ(slp_local_source_available(row), c.temperature) << row;
    }
}

// A unit whose name is not written yet announces nothing (another unit
// would list it nameless); once the name is there, everything goes out.
TEST_F(SlpClient, NothingIsAnnouncedBeforeTheUnitHasAName) {
    T_SLP_CLIENT_unregisterAllServices();
    T_ETHERNET_vSaveUnitName("", P_NORMAL, THIS_UNIT_NAME);
    EXPECT_FALSE(T_SLP_CLIENT_registerAllServices());
    EXPECT_TRUE(announced("client").empty());
    EXPECT_TRUE(announced("temperatureStream").empty());
    T_ETHERNET_vSaveUnitName(kName, P_NORMAL, THIS_UNIT_NAME);
    register_all();
    EXPECT_EQ(announced("client").size(), 1u);
}

// Navigation is announced while sharing is on; the client always, and only
// while the network is up.
TEST_F(SlpClient, NavigationFollowsSharingAndTheClientTheNetwork) {
    char text[160];
    std::snprintf(text, sizeof text, "(unitname=%s), (unitmodel=8), (macaddress=%s)", kName, kMac);
    register_all();
    EXPECT_TRUE(announced("navigation").empty());
    EXPECT_EQ(announced("client"), std::set<std::string>{head("client", "base", 49152) + text});
    slp_set_navigation_sharing(true);
    register_all();
    EXPECT_EQ(announced("navigation"),
              std::set<std::string>{head("navigation", "base", 50816) + text});
    slp_set_navigation_sharing(false);
    register_all();
    EXPECT_TRUE(announced("navigation").empty());

    // With the network down nothing is announced.
    T_SLP_CLIENT_unregisterAllServices();
    slp_set_network_up(false);
    char mac[] = "02:4b:56:12:34:56", name[] = "UNIT-A";
    T_SLP_CLIENT_registerClientService(mac, name);
    EXPECT_TRUE(announced("client").empty());
}

// This unit's network GPS choice is its own external receiver, which has
// gone (GPSE 0) while its internal one is there: the choice moves to the
// internal receiver.
TEST_F(SlpClient, OwnExternalGpsGoneSwitchesTheChoiceToTheInternalOne) {
    T_ETHERNET_vAddNetSource(kName, 8, 0, 1, 0x123456, GPS_SOURCE, FALSE);
    T_ETHERNET_vAddNetSource(kName, 8, 1, 1, 0x01123456, GPS_SOURCE, FALSE);
    H_DATABASE_bUpdateValueU32(FCID("SNGP"), 0x123456, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("GPSE"), 0, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("GPSI"), 1, P_NORMAL);
    char mac[] = "02:4b:56:12:34:56", name[] = "UNIT-A";
    EXPECT_TRUE(T_SLP_CLIENT_registerGPSService(mac, name));
    U32 sngp = 0;
    ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SNGP"), &sngp, nullptr, nullptr));
    EXPECT_EQ(sngp, 0x01123456u);
    // Another unit's receiver chosen: nothing moves.
    H_DATABASE_bUpdateValueU32(FCID("SNGP"), 0x00000B, P_NORMAL);
    EXPECT_TRUE(T_SLP_CLIENT_registerGPSService(mac, name));
    ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SNGP"), &sngp, nullptr, nullptr));
    EXPECT_EQ(sngp, 0x00000Bu);
    T_ETHERNET_vRemoveAllNetSources();
}

// A discovery cycle that finds nothing (a network that is quiet for a
// moment) keeps the directory the last cycle built.
TEST_F(SlpClient, ACycleThatFindsNothingKeepsTheDirectory) {
    ServiceDirectoryType dir = U_SERVICE_DIRECTORY_pNew();
    char item[] = "(service=client),(instance=base),(address=10.77.0.2),(port=49152),"
                  "(unitname=MATE)";
    // The directory owns its elements and frees them with itself.
    ASSERT_TRUE(U_SERVICE_DIRECTORY_bAddElement(dir, U_UTILS_strdup(item)));
    ASSERT_TRUE(U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(dir));
    T_SLP_CLIENT_updateServicesFSM(TRUE);
    // One step allocates and searches the first type, eight more search
    // the rest, the last compares.
    for (int step = 0; step < 10; ++step)
        T_SLP_CLIENT_updateServicesFSM(FALSE);
    ServiceDirectoryType now = U_SERVICE_DIRECTORY_pObtainGobalServiceDirectory();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(U_SERVICE_DIRECTORY_u32GetNumberOfItems(now), 1u);
    EXPECT_STREQ(U_SERVICE_DIRECTORY_u32GetItem(now, 0), item);
    U_SERVICE_DIRECTORY_vReleaseGobalServiceDirectory(now);
}

// The radar master's state by the system state: "Normal", "Simulation"
// (simulation and point of sale), "Unknown" without a state; in any other
// state it is not announced.
TEST_F(SlpClient, RadarMasterStateAndWhenItIsNotAnnounced) {
    struct Case {
        int state; // -1: no CCST
        bool announced;
        const char* unitState;
    };
    const Case cases[] = {{3, true, "Normal"},   {4, true, "Simulation"}, {6, true, "Simulation"},
                          {-1, true, "Unknown"}, {5, false, nullptr},     {12, false, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        H_DATABASE_vInit();
        H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x123456, P_NORMAL);
        T_ETHERNET_vSaveUnitName(kName, P_NORMAL, THIS_UNIT_NAME);
        if (c.state >= 0) H_DATABASE_bUpdateValueU32(FCID("CCST"), c.state, P_NORMAL);
        char group[] = "239.1.0.1";
        EXPECT_EQ(T_SLP_CLIENT_registerRadarService(group) != FALSE, c.announced);
        std::set<std::string> want;
        if (c.announced) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "(unitname=%s),(unitmodel=8),(macaddress=%s),(multicastaddress=239.1.0."
                          "1),(unitState=%s)",
                          kName, kMac, c.unitState);
            want.insert(head("radarMaster", "base", 50112) + text);
        }
        EXPECT_EQ(announced("radarMaster"), want);
        T_SLP_CLIENT_deregister(SERVICE_RADAR_MASTER, "base");
    }
    // A peer's announcement read back: the master's address, group and state.
    std::string item = head("radarMaster", "base", 50112) +
                       "(unitname=B),(multicastaddress=239.1.0.1),(unitState=Simulation)";
    ServiceDirectoryType dir = U_SERVICE_DIRECTORY_pNew();
    U_SERVICE_DIRECTORY_bAddElement(dir, U_UTILS_strdup(item.c_str()));
    U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(dir);
    char server[17] = "", group[17] = "";
    U32 state = 0;
    EXPECT_TRUE(T_SLP_CLIENT_bFindRadarMasterService(server, group, &state));
    EXPECT_STREQ(server, "127.0.0.1");
    EXPECT_STREQ(group, "239.1.0.1");
    EXPECT_EQ(state, 4u);
}

std::string client_item(int i) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "(service=client),(instance=base),(address=10.0.0.%d),(port=49152),"
                  "(unitname=C%d), (unitmodel=8), (macaddress=02:4b:56:00:00:%02x)",
                  i, i, i);
    return text;
}

void publish_clients(int from, int to) {
    ServiceDirectoryType dir = U_SERVICE_DIRECTORY_pNew();
    for (int i = from; i <= to; ++i)
        U_SERVICE_DIRECTORY_bAddElement(dir, U_UTILS_strdup(client_item(i).c_str()));
    U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(dir);
}

// The client-time-out mails of one mailbox: the clients' addresses.
std::vector<U32> timeouts(MBOX box) {
    std::vector<U32> v;
    while (MSGHEADER* h = L_MBOX_Receive(box)) {
        auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
        if (g->Cmd == CMD_ID_CLIENT_MONITOR_TIMEOUT)
            v.push_back(reinterpret_cast<MSG_GMSG_DISCONNECT*>(g)->Address.uAddr.Socket.u32Address);
        H_MEMORY_vDumpMail(g);
    }
    return v;
}

U32 client_ip(int i) {
    return makeIPAddress(("10.0.0." + std::to_string(i)).c_str());
}

// Nine clients are tracked and a tenth is ignored; a client unseen for
// more than 40 s is reported once to the ping, water-temperature and NMEA
// tasks; one seen again is tracked again.
TEST_F(SlpClient, ClientMonitorTracksNineAndReportsASilentOneAfterFortySeconds) {
    slp_client_monitor_clear();
    for (MBOX b : {M_PING, M_WTEMP, M_NMEA})
        timeouts(b);
    testing::internal::CaptureStdout();
    publish_clients(1, 10);
    T_SLP_CLIENT_vUpdateClientList();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("T_SLP_CLIENT_vUpdateClientTime too namy clients"), std::string::npos);

    // Clients 1 to 8 stay in the directory; 9 falls silent (10 was never
    // tracked, so it is never reported).
    const U32 lastSeen9 = g_now;
    struct Step {
        U32 at;
        std::vector<U32> reported;
    };
    const Step steps[] = {
        {lastSeen9 + 20000, {}},
        {lastSeen9 + 40000, {}}, // 40 s is not yet more than 40 s
        {lastSeen9 + 40001, {client_ip(9)}},
        {lastSeen9 + 90000, {}}, // once
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at - lastSeen9);
        g_now = s.at;
        publish_clients(1, 8);
        T_SLP_CLIENT_vUpdateClientList();
        T_SLP_CLIENT_vCheckForClientTimeouts();
        for (MBOX b : {M_PING, M_WTEMP, M_NMEA})
            EXPECT_EQ(timeouts(b), s.reported) << b;
    }
    // Client 9 comes back, then leaves again: reported again 40 s later.
    publish_clients(1, 9);
    T_SLP_CLIENT_vUpdateClientList();
    const U32 back = g_now;
    g_now = back + 40001;
    publish_clients(1, 8);
    T_SLP_CLIENT_vUpdateClientList();
    T_SLP_CLIENT_vCheckForClientTimeouts();
    EXPECT_EQ(timeouts(M_NMEA), std::vector<U32>{client_ip(9)});
    timeouts(M_PING);
    timeouts(M_WTEMP);
}

// The test task waits for ISLP; once it is set, it announces its three
// services at this unit's address and lists the network's services.
TEST_F(SlpClient, DiscoveryTestTaskAnnouncesItsServicesOnceSwitchedOn) {
    H_DATABASE_bUpdateValueBoolean(FCID("ISLP"), FALSE, P_NORMAL);
    L_TASK_vSetStartFunction(SLPTESTTASK, T_SLPTEST_vMain);
    ASSERT_EQ(L_TASK_Start(SLPTESTTASK), 0);
    ASSERT_TRUE(support::eventually([] {
        U32 box = 0;
        return H_DATABASE_bFetchU32(FCID("TSLT"), &box, nullptr, nullptr) && box == M_SLPTEST;
    }));
    // Switched off it only answers its mailbox: nothing is announced.
    EXPECT_TRUE(announced("MyServiceA").empty());

    H_DATABASE_bUpdateValueBoolean(FCID("ISLP"), TRUE, P_NORMAL);
    std::set<std::string> a;
    EXPECT_TRUE(support::eventually([&] {
        a = announced("MyServiceA");
        return !a.empty();
    }));
    EXPECT_EQ(a, std::set<std::string>{"(service=MyServiceA),(instance=NULL),(address=127.0.0.1),"
                                       "(port=50000),(Option=1)"});
    EXPECT_EQ(announced("MyServiceC").size(), 1u);
}

} // namespace test_slp_client

BOOLEAN T_TEMP_bIsSensorPresent(U32 u32Sensor) {
    return u32Sensor < 2 && test_slp_client::g_sensor[u32Sensor] ? TRUE : FALSE;
}
