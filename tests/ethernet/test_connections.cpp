// Remote source connections: the per-source state machine, the register
// mails to the consumers, multicast joins, lost reports and the start-up
// check, against a directory of announced services.
#include "core/runtime/gmsg.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/service.h"
#include "core/runtime/sudp.h"
#include "ethernet/task/t_ethernet_internal.h"
#include "ethernet/task/t_ethernet_sources.h"
#include "ethernet/task/t_slp_client.h"
#include "ethernet/task/t_slp_client_internal.h"
#include "support/log_flood.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

U32 g_now = 100000;
U32 fake_clock() {
    return g_now;
}

struct Reg {
    bool reg;
    U32 ip, port, userData, userDataLocal;
    bool operator==(const Reg&) const = default;
};
struct Join {
    bool join;
    U32 port;
    MBOX box;
    std::string group;
    bool operator==(const Join&) const = default;
};

constexpr int k2D = 0, k360 = 3, kGps = 4;

class Connections : public ::testing::Test {
  protected:
    void SetUp() override {
        H_DATABASE_vInit();
        eth_sources_defaults(TRUE);
        H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x000001, P_NORMAL);
        for (const FOURCHARID key : kSelectionKeys)
            H_DATABASE_bUpdateValueU32(key, 0xFFFFFFFF, P_NORMAL);
        slp_clock = fake_clock;
        slp_set_network_up(true);
        T_SLP_CLIENT_vReinitializeSelectorServiceMap();
        directory_.clear();
        publish();
        drain_all();
    }
    void TearDown() override {
        U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
        T_ETHERNET_vRemoveAllNetSources();
        slp_set_network_up(false);
        drain_all();
    }
    // Announces a unit's stream; the directory is rebuilt from all of them.
    void announce(const char* service, const char* instance, U32 unit, const char* address,
                  U32 port, const char* extra = "") {
        char text[400];
        std::snprintf(text, sizeof text,
                      "(service=%s),(instance=%s),(address=%s),(port=%u),(unitname=U%u),"
                      "(unitmodel=3),(macaddress=02:4b:56:00:00:%02x),"
                      "(multicastaddress=239.0.0.%u)%s",
                      service, instance, address, port, unit, unit, unit, extra);
        directory_.push_back(text);
        publish();
    }
    void publish() {
        ServiceDirectoryType dir = U_SERVICE_DIRECTORY_pNew();
        for (const std::string& s : directory_)
            U_SERVICE_DIRECTORY_bAddElement(dir, U_UTILS_strdup(s.c_str()));
        U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(dir);
    }
    static void pick(FOURCHARID key, U32 value) {
        H_DATABASE_bUpdateValueU32(key, value, P_NORMAL);
    }
    static std::vector<Reg> regs(MBOX box) {
        std::vector<Reg> v;
        while (MSGHEADER* h = L_MBOX_Receive(box)) {
            auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
            if (g->Cmd == CMD_ID_NETWORK_REGISTER_4DATA) {
                auto* m = reinterpret_cast<NETWORK_REGISTER_4DATA_MESSAGE*>(g);
                v.push_back({m->bRegister != FALSE, m->ip, m->port, m->userData, m->userDataLocal});
            }
            H_MEMORY_vDumpMail(g);
        }
        return v;
    }
    static std::vector<Join> joins() {
        std::vector<Join> v;
        while (MSGHEADER* h = L_MBOX_Receive(M_SUDPIN)) {
            auto* m = reinterpret_cast<MSG_SUDP_IN_REGISTER*>(h);
            v.push_back({m->doRegister != 0, m->port, m->mailBox, m->mcastAddress});
            H_MEMORY_vDumpMail(reinterpret_cast<GENERIC_MESSAGE*>(h));
        }
        return v;
    }
    static void drain_all() {
        for (MBOX b : {M_PING, M_NMEA, M_WTEMP, M_SUDPIN, M_NAV, M_ALARM})
            regs(b);
    }
    static void mail(GENERIC_MESSAGE* g) { slp_connections_mail(g); }
    static void connect(SERVICE_SEL row) {
        NETWORK_SERVER_CONNECT_MESSAGE m = {};
        m.header.Cmd = CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE;
        m.eService = row;
        mail(&m.header);
    }
    static void lost(U32 dialog, const char* address, CONNECTION_LOST_REASON reason) {
        NETWORK_SERVER_CONNECTION_LOST_MESSAGE m = {};
        m.header.Cmd = CMD_ID_NETWORK_SERVER_CONNECTION_LOST_MESSAGE;
        m.u32SourceEnum = dialog;
        GMSG_vMakeSocketAddress(&m.sServerAddress, makeIPAddress(address), 50688);
        m.eConnectionLostReason = reason;
        mail(&m.header);
    }
    static bool dialog_shown(U8 tab, std::string* text1 = nullptr) {
        std::string t1, t2;
        bool shown = false;
        eth_dialog_texts(tab, &t1, &t2, &shown);
        if (text1 != nullptr) *text1 = t1;
        return shown;
    }
    std::vector<std::string> directory_;
};

TEST_F(Connections, StartStateFollowsTheStoredPicks) {
    pick(FCID("SN2D"), 0x000001);   // this unit
    pick(FCID("SNGP"), 0x01000042); // another unit's internal GPS
    T_SLP_CLIENT_vReinitializeSelectorServiceMap();
    EXPECT_EQ(slp_connection_state(k2D), CLIENT_STATE_LOCAL);
    EXPECT_EQ(slp_connection_state(kGps), CLIENT_STATE_REMOTE_DISCONNECTED);
    EXPECT_EQ(slp_connection_state(5), CLIENT_STATE_UNSELECTED);
    EXPECT_TRUE(T_SLP_CLIENT_bIsConnected(FCID("SN2D")));
    EXPECT_FALSE(T_SLP_CLIENT_bIsConnected(FCID("SNGP")));
    EXPECT_FALSE(T_SLP_CLIENT_bIsConnected(FCID("XXXX")));
}

TEST_F(Connections, AuxGpsPickRegistersWithTheNmeaTaskAndConnects) {
    announce("gpsStream", "base", 0x42, "10.0.0.2", 50560);
    pick(FCID("SNGP"), 0x01000042);
    EXPECT_FALSE(T_SLP_CLIENT_bManageNetworkConnection(kGps)); // only the base instance is there
    EXPECT_EQ(regs(M_NMEA), std::vector<Reg>{});
    EXPECT_EQ(slp_connection_state(kGps), CLIENT_STATE_REMOTE_DISCONNECTED);

    announce("gpsStream", "aux", 0x42, "10.0.0.2", 50560);
    EXPECT_TRUE(T_SLP_CLIENT_bManageNetworkConnection(kGps));
    const U32 ip = makeIPAddress("10.0.0.2");
    EXPECT_EQ(regs(M_NMEA), (std::vector<Reg>{{true, ip, 50560, 1, 0}}));
    EXPECT_EQ(joins(), std::vector<Join>{}); // GPS has no stream group
    EXPECT_EQ(slp_connection_state(kGps), CLIENT_STATE_REMOTE_REGISTER);

    connect(SERVICE_SEL_GPS);
    EXPECT_EQ(slp_connection_state(kGps), CLIENT_STATE_REMOTE_CONNECTED);
    EXPECT_TRUE(T_SLP_CLIENT_bIsConnected(FCID("SNGP")));
    EXPECT_TRUE(T_SLP_CLIENT_bManageNetworkConnection(kGps)); // steady
    EXPECT_EQ(regs(M_NMEA), std::vector<Reg>{});

    // Dropping the pick unregisters with the instance byte as user data.
    pick(FCID("SNGP"), 0xFFFFFFFF);
    T_SLP_CLIENT_bManageNetworkConnection(kGps);
    EXPECT_EQ(regs(M_NMEA), (std::vector<Reg>{{false, ip, 50560, 1, 0xFF}}));
    EXPECT_EQ(slp_connection_state(kGps), CLIENT_STATE_UNSELECTED);
}

TEST_F(Connections, SwitchingA2DPickLeavesTheOldUnitAndRegistersAtTheNewInOneStep) {
    announce("sonar2DStream", "base", 0x0A, "10.0.0.10", 50688);
    announce("sonar2DStream", "base", 0x0B, "10.0.0.11", 50688);
    pick(FCID("SN2D"), 0x00000A);
    T_SLP_CLIENT_bManageNetworkConnection(k2D);
    connect(SERVICE_SEL_SONAR_2D);
    drain_all();
    ASSERT_EQ(slp_connection_state(k2D), CLIENT_STATE_REMOTE_CONNECTED);

    pick(FCID("SN2D"), 0x00000B);
    T_SLP_CLIENT_bManageNetworkConnection(k2D);
    const U32 sn2d = FCID("SN2D");
    EXPECT_EQ(regs(M_PING), (std::vector<Reg>{{false, makeIPAddress("10.0.0.10"), 50688, sn2d, 0},
                                              {true, makeIPAddress("10.0.0.11"), 50688, sn2d, 0}}));
    EXPECT_EQ(joins(), (std::vector<Join>{{false, 50880, M_NETPING, "239.0.0.10"},
                                          {false, 50880, M_NETPING, "239.0.0.11"},
                                          {true, 50880, M_NETPING, "239.0.0.11"}}));
    EXPECT_EQ(slp_connection_state(k2D), CLIENT_STATE_REMOTE_REGISTER);
}

TEST_F(Connections, UnansweredAndRefusedRegistrationsAreRepeatedByTheTimeRules) {
    announce("sonar2DStream", "base", 0x0A, "10.0.0.10", 50688);
    pick(FCID("SN2D"), 0x00000A);
    T_SLP_CLIENT_bManageNetworkConnection(k2D);
    EXPECT_EQ(regs(M_PING).size(), 1u);

    // No answer: waits up to 5 s, then registers again in the same step.
    g_now += 5000;
    T_SLP_CLIENT_bManageNetworkConnection(k2D);
    EXPECT_EQ(regs(M_PING).size(), 0u);
    g_now += 1;
    T_SLP_CLIENT_bManageNetworkConnection(k2D);
    EXPECT_EQ(regs(M_PING).size(), 1u);
    EXPECT_EQ(slp_connection_state(k2D), CLIENT_STATE_REMOTE_REGISTER);

    // Refused: retried on every poll, no dialog.
    const U32 lostAt = g_now;
    lost(DIA_SONAR_2D_SOURCE_LOST, "10.0.0.10", CONNECTION_LOST_REG_FAILED);
    EXPECT_EQ(slp_connection_state(k2D), CLIENT_STATE_REMOTE_TIMEOUT);
    EXPECT_FALSE(dialog_shown(0));
    T_SLP_CLIENT_bManageNetworkConnection(k2D);
    EXPECT_EQ(regs(M_PING).size(), 1u);
    EXPECT_EQ(slp_connection_state(k2D), CLIENT_STATE_REMOTE_TIMEOUT_REGISTER);

    // The service goes: the row waits in its state, searching every poll.
    directory_.clear();
    publish();
    g_now = lostAt + 5001;
    EXPECT_FALSE(T_SLP_CLIENT_bManageNetworkConnection(k2D));
    EXPECT_EQ(slp_connection_state(k2D), CLIENT_STATE_REMOTE_TIMEOUT);
    g_now = lostAt + 60001;
    T_SLP_CLIENT_bManageNetworkConnection(k2D);
    EXPECT_EQ(slp_connection_state(k2D), CLIENT_STATE_REMOTE_DISCONNECTED);
    EXPECT_EQ(regs(M_PING).size(), 0u);
}

TEST_F(Connections, The360PickNeverRegistersNorJoins) {
    announce("sonar360Stream", "base", 0x0C, "10.0.0.12", 50688);
    pick(FCID("S360"), 0x00000C);
    for (int poll = 0; poll < 3; ++poll) {
        T_SLP_CLIENT_bManageNetworkConnection(k360);
        g_now += 6000;
    }
    EXPECT_EQ(regs(M_PING).size(), 0u);
    EXPECT_EQ(joins().size(), 0u);
    EXPECT_EQ(slp_connection_state(k360), CLIENT_STATE_REMOTE_REGISTER);
}

// A row whose pick cannot be read is polled every second while the unit
// runs: its line is said once, and once more only after the pick was
// readable in between; another row's line is its own.
TEST_F(Connections, AnUnreadablePickIsLoggedOnceUntilItCanBeReadAgain) {
    const FOURCHARID key = kSelectionKeys[5];
    const auto polls = [](int n) {
        for (int i = 0; i < n; ++i)
            for (int row = 0; row < 9; ++row)
                T_SLP_CLIENT_bManageNetworkConnection(row);
    };
    const std::string line = "H_DATABASE_bFetchU32 failed. mapIndex = ";
    std::string out;
    H_DATABASE_vDeleteEntry(key);
    EXPECT_EQ(support::lines_logged([&] { polls(900); }, line + "5", &out), 1u) << out;
    EXPECT_EQ(support::lines_logged([&] { polls(900); }, line, &out), 0u) << out;
    pick(key, 0xFFFFFFFF);
    polls(1);
    H_DATABASE_vDeleteEntry(key);
    H_DATABASE_vDeleteEntry(kSelectionKeys[6]);
    EXPECT_EQ(support::lines_logged([&] { polls(900); }, line, &out), 2u) << out;
    EXPECT_NE(out.find(line + "6"), std::string::npos) << out;
}

TEST_F(Connections, LostReportsByReasonAndState) {
    announce("sonar2DStream", "base", 0x0A, "10.0.0.10", 50688);
    announce("gpsStream", "base", 0x0A, "10.0.0.10", 50560);
    T_ETHERNET_vAddNetSource("U10", 3, 7, 1, 0x00000A, SONAR_SOURCE_2D, FALSE);
    pick(FCID("SN2D"), 0x00000A);
    pick(FCID("SNGP"), 0x00000A);
    T_SLP_CLIENT_bManageNetworkConnection(k2D);
    T_SLP_CLIENT_bManageNetworkConnection(kGps);
    connect(SERVICE_SEL_SONAR_2D);
    connect(SERVICE_SEL_GPS);

    // Reasons that do not fit the state change nothing.
    lost(DIA_SONAR_2D_SOURCE_LOST, "10.0.0.10", CONNECTION_LOST_REG_FAILED);
    lost(19, "10.0.0.10", CONNECTION_LOST_DISCONNECT);
    EXPECT_EQ(slp_connection_state(k2D), CLIENT_STATE_REMOTE_CONNECTED);

    // A disconnect of the GPS while this unit has a usable GPS: no dialog.
    slp_set_local_source_available(kGps, true);
    lost(DIA_GPS_SOURCE_LOST, "10.0.0.10", CONNECTION_LOST_DISCONNECT);
    EXPECT_EQ(slp_connection_state(kGps), CLIENT_STATE_REMOTE_CONNECTED);
    EXPECT_FALSE(dialog_shown(ETH_GPS_TAB));

    // The 2D stream times out: the lost dialog, the unit's entry greyed.
    std::string text;
    lost(DIA_SONAR_2D_SOURCE_LOST, "10.0.0.10", CONNECTION_LOST_TIMEOUT);
    EXPECT_EQ(slp_connection_state(k2D), CLIENT_STATE_REMOTE_DISCONNECTED);
    EXPECT_TRUE(dialog_shown(0, &text));
    EXPECT_EQ(text, "2D Sonar Source lost.");
    NETSOURCE_ITEM e[2];
    ASSERT_EQ(eth_sources_snapshot(0, e, 2), 1u);
    EXPECT_TRUE(e[0].bGrayed);

    // The consumer connects again: the lost dialog goes.
    T_SLP_CLIENT_bManageNetworkConnection(k2D);
    connect(SERVICE_SEL_SONAR_2D);
    EXPECT_FALSE(dialog_shown(0));
    ASSERT_EQ(eth_sources_snapshot(0, e, 2), 1u);
    EXPECT_FALSE(e[0].bGrayed);
}

TEST_F(Connections, StartUpCheckWarnsOnceOfAnAbsentPickedUnit) {
    pick(FCID("SNT2"), 0x00000D);
    T_SLP_CLIENT_vReinitializeSelectorServiceMap();
    slp_connections_restart_check();
    g_now = 74999;
    T_SLP_CLIENT_vCheckForPeersAndWarn();
    EXPECT_FALSE(dialog_shown(5));
    g_now = 75000;
    T_SLP_CLIENT_vCheckForPeersAndWarn();
    std::string text;
    EXPECT_TRUE(dialog_shown(5, &text));
    EXPECT_EQ(text, "TEMP2 Source not found.");
    EXPECT_EQ(slp_connection_state(6), CLIENT_STATE_REMOTE_DISCONNECTED);
    T_ETHERNET_vHandleNetworkDialog(FALSE);
    T_SLP_CLIENT_vCheckForPeersAndWarn(); // once only
    EXPECT_FALSE(dialog_shown(5));
}

TEST_F(Connections, NavigationSharingRegistersWithEveryOtherSharingUnit) {
    announce("navigation", "base", 0x0E, "10.0.0.14", 50816);
    announce("navigation", "base", 0x01, "10.0.0.1", 50816); // this unit
    announce("navigation", "aux", 0x0F, "10.0.0.15", 50816);
    MESSAGE_NEW_DATA m = {};
    m.Header.Cmd = CMD_ID_NEW_DATA;
    m.FourCharId = FCID("SEND");
    m.bValid = TRUE;
    slp_set_navigation_sharing(false);
    H_DATABASE_bUpdateValueBoolean(FCID("SEND"), TRUE, P_NORMAL);
    slp_connections_new_data(&m);
    EXPECT_EQ(regs(M_NAV), (std::vector<Reg>{{true, makeIPAddress("10.0.0.14"), 50816, 0, 0}}));
    H_DATABASE_bUpdateValueBoolean(FCID("SEND"), FALSE, P_NORMAL);
    slp_connections_new_data(&m);
    EXPECT_EQ(regs(M_NAV), (std::vector<Reg>{{false, 0, 0, 0, 0}}));
    EXPECT_FALSE(slp_navigation_sharing());
}

} // namespace
