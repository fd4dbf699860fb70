// Network source lists: merging announcements, order, temperature slots,
// tab visibility, and the directory items the discovery client enters.
#include "core/runtime/h_database.h"
#include "core/runtime/service.h"
#include "core/runtime/h_memory.h"
#include "ethernet/task/t_ethbcast.h"
#include "ethernet/task/t_ethernet.h"
#include "ethernet/task/t_ethernet_internal.h"
#include "ethernet/task/t_ethernet_sources.h"
#include "ethernet/task/t_slp_client_internal.h"
#include "nmea/task/t_nmea.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class Sources : public ::testing::Test {
  protected:
    void SetUp() override {
        H_DATABASE_vInit();
        eth_sources_defaults(TRUE);
    }
    void TearDown() override { T_ETHERNET_vRemoveAllNetSources(); }
    static std::vector<NETSOURCE_ITEM> list(U8 tab) {
        std::vector<NETSOURCE_ITEM> v(32);
        v.resize(eth_sources_snapshot(tab, v.data(), 32));
        return v;
    }
};

TEST_F(Sources, RepeatedAnnouncementMergesAndUngreysOnly) {
    T_ETHERNET_vAddNetSource("Bow", 5, 7, 3, 0x000101, SONAR_SOURCE_2D, TRUE); // placeholder
    ASSERT_EQ(list(0).size(), 1u);
    EXPECT_TRUE(list(0)[0].bGrayed);
    T_ETHERNET_vAddNetSource("Bow", 5, 7, 3, 0x000101, SONAR_SOURCE_2D, FALSE);
    T_ETHERNET_vAddNetSource("Bow", 5, 7, 3, 0x000101, SONAR_SOURCE_2D, FALSE);
    ASSERT_EQ(list(0).size(), 1u);
    EXPECT_FALSE(list(0)[0].bGrayed);

    // Another transducer on the same unit replaces the entry in place.
    T_ETHERNET_vAddNetSource("Bow", 5, 9, 3, 0x000101, SONAR_SOURCE_2D, FALSE);
    ASSERT_EQ(list(0).size(), 1u);
    EXPECT_EQ(list(0)[0].eCol3Val, 9u);

    // Lost: greyed, never removed; the stream running again un-greys it.
    T_ETHERNET_vDeleteNetSource(0x000101, 9, SONAR_SOURCE_2D);
    ASSERT_EQ(list(0).size(), 1u);
    EXPECT_TRUE(list(0)[0].bGrayed);
    T_ETHERNET_vNetsourceConnected(FCID("SN2D"), 0x000101);
    EXPECT_FALSE(list(0)[0].bGrayed);
}

TEST_F(Sources, NameOrderWithTheLargerTransducerFirstOnEqualNames) {
    T_ETHERNET_vAddNetSource("Mid", 1, 4, 1, 0x000003, SONAR_SOURCE_2D, FALSE);
    T_ETHERNET_vAddNetSource("Alpha", 1, 4, 1, 0x000001, SONAR_SOURCE_2D, FALSE);
    T_ETHERNET_vAddNetSource("Twin", 1, 3, 1, 0x000004, SONAR_SOURCE_2D, FALSE);
    T_ETHERNET_vAddNetSource("Twin", 1, 8, 1, 0x000005, SONAR_SOURCE_2D, FALSE);
    T_ETHERNET_vAddNetSource("Zulu", 1, 4, 1, 0x000006, SONAR_SOURCE_2D, FALSE);
    std::vector<std::pair<std::string, U32>> got;
    for (const NETSOURCE_ITEM& e : list(0))
        got.emplace_back(e.sourceName, e.eCol3Val);
    const std::vector<std::pair<std::string, U32>> want = {
        {"Alpha", 4}, {"Mid", 4}, {"Twin", 8}, {"Twin", 3}, {"Zulu", 4}};
    EXPECT_EQ(got, want);
}

TEST_F(Sources, TemperatureSourceEntersEveryTemperatureListWithItsSlot) {
    EXPECT_FALSE(eth_sources_tab_active(4));
    T_ETHERNET_vAddNetSource("Stern", 1, 1, 0, 0x01000020, TEMP_SOURCE, FALSE);
    for (U8 tab = 4; tab < 8; ++tab) {
        SCOPED_TRACE(tab);
        ASSERT_EQ(list(tab).size(), 1u);
        EXPECT_EQ(list(tab)[0].id, 0x01000020u | (static_cast<U32>(tab - 4) << 30));
    }
    EXPECT_NE(T_ETHERNET_psFindItem(6, 0x000020, 1), nullptr);
    EXPECT_EQ(T_ETHERNET_psFindItem(6, 0x000020, 0), nullptr); // other sensor
    EXPECT_TRUE(eth_sources_tab_active(4));
    EXPECT_FALSE(eth_sources_tab_active(5));
    T_ETHERNET_vAddNetSource("Bow", 1, 0, 0, 0x000030, TEMP_SOURCE, FALSE);
    T_ETHERNET_vAddNetSource("Mast", 1, 0, 0, 0x000040, TEMP_SOURCE, FALSE);
    EXPECT_TRUE(eth_sources_tab_active(6));
    U32 tabs = 0;
    H_DATABASE_bFetchU32(FCID("ITMC"), &tabs, nullptr, nullptr);
    EXPECT_EQ(tabs, 3u);
    EXPECT_FALSE(eth_sources_tab_active(0)); // no 2D source: tab hidden
}

// A gateway's GPS is listed from its source text: the unit name as the
// model, the instance text (serial number) as the name, its own id. A text
// without both line feeds, or not ended within 64 bytes, is not listed.
TEST_F(Sources, GatewayGpsIsListedFromItsSourceText) {
    const std::string full(64, 'x');
    const struct {
        std::string text;
        U32 item;
        bool listed;
        const char* model;
        const char* name;
    } cases[] = {
        {"GW\nKVG,GPS Receiver,Instance 0\n5100000010", 129, true, "KVG,GPS Rece", "5100000010"},
        {"GW\nUnit\n", 129, true, "Unit", ""},
        {"GW\nNo second line feed", 129, false, "", ""},
        {"No line feed at all", 129, false, "", ""},
        {"GW\nUnit\n" + full.substr(8), 129, false, "", ""}, // 64 bytes, no end
        {"GW\nUnit\n42", 0, false, "", ""},                  // no data item: a placeholder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        T_ETHERNET_vRemoveAllNetSources();
        char text[80] = {};
        std::memcpy(text, c.text.data(), c.text.size());
        T_ETHERNET_vAddNetSource(text, ETH_MODEL_NMEA2K, c.item, 0, 0, GPS_SOURCE, TRUE);
        const auto l = list(ETH_GPS_TAB);
        ASSERT_EQ(l.size(), c.listed ? 1u : 0u);
        if (!c.listed) continue;
        EXPECT_STREQ(l[0].modelStr, c.model);
        EXPECT_STREQ(l[0].sourceName, c.name);
        EXPECT_EQ(std::memcmp(l[0].nmea2kSourceInfo, text, 64), 0);
        EXPECT_EQ(l[0].eModel, ETH_MODEL_NMEA2K);
        EXPECT_EQ(l[0].id & 0xFFFFFF00u, 0xFF00u);
        EXPECT_FALSE(l[0].bGrayed);
        EXPECT_FALSE(l[0].bSelected);
    }
    T_ETHBCAST_vRestoreDefault();
}

// The GPS stored as chosen is chosen again as soon as the gateway reports
// it; another one is only listed.
TEST_F(Sources, GatewayGpsStoredAsChosenIsChosenAgain) {
    char chosen[64] = "GW\nA\n77", other[64] = "GW\nB\n88";
    T_ETHERNET_vAddNetSource(chosen, ETH_MODEL_NMEA2K, 129, 0, 0, GPS_SOURCE, TRUE);
    ASSERT_EQ(list(ETH_GPS_TAB).size(), 1u);
    ASSERT_TRUE(T_ETHERNET_bSelectNetSource(ETH_GPS_TAB, eth_list_head(ETH_GPS_TAB), TRUE));
    U32 priority = 0;
    H_DATABASE_bFetchU32(FCID("SGPP"), &priority, nullptr, nullptr);
    EXPECT_EQ(priority, 10u);

    // After a restart the lists start empty; the stored choice remains.
    T_ETHERNET_vRemoveAllNetSources();
    T_ETHBCAST_vRestoreDefault();
    H_DATABASE_bUpdateValueU32(FCID("SGPP"), 13, P_NORMAL);
    T_ETHERNET_vAddNetSource(other, ETH_MODEL_NMEA2K, 129, 0, 0, GPS_SOURCE, TRUE);
    T_ETHERNET_vAddNetSource(chosen, ETH_MODEL_NMEA2K, 129, 1, 1, GPS_SOURCE, TRUE);
    const auto l = list(ETH_GPS_TAB);
    ASSERT_EQ(l.size(), 2u);
    for (const NETSOURCE_ITEM& e : l)
        EXPECT_EQ(e.bSelected != FALSE, std::strcmp(e.sourceName, "77") == 0) << e.sourceName;
    H_DATABASE_bFetchU32(FCID("SGPP"), &priority, nullptr, nullptr);
    EXPECT_EQ(priority, 10u);
    EXPECT_EQ(T_ETHBCAST_u8GPSCount(), 2);
    T_ETHBCAST_vRestoreDefault();
}

// A factory reset reaches every task at once. This task puts the position
// source back to automatic and chooses the gateway's GPS; the NMEA task,
// taking the same reset seconds later, leaves that choice alone.
TEST_F(Sources, AFactoryResetTakenLateByTheNmeaTaskKeepsTheGatewayGpsChosen) {
    auto sgpp = [] {
        U32 v = 0;
        H_DATABASE_bFetchU32(FCID("SGPP"), &v, nullptr, nullptr);
        return v;
    };
    H_DATABASE_bUpdateValueU32(FCID("SGPP"), 6, P_NORMAL);
    eth_sources_defaults(TRUE);
    EXPECT_EQ(sgpp(), 13u);
    char gps[64] = "GW\nA\n77";
    T_ETHERNET_vAddNetSource(gps, ETH_MODEL_NMEA2K, 129, 0, 0, GPS_SOURCE, TRUE);
    ASSERT_TRUE(T_ETHERNET_bSelectNetSource(ETH_GPS_TAB, eth_list_head(ETH_GPS_TAB), FALSE));
    EXPECT_EQ(sgpp(), 10u);
    T_NMEA_vSetDefaultSettings(TRUE);
    EXPECT_EQ(sgpp(), 10u);
    T_ETHBCAST_vRestoreDefault();
}

TEST_F(Sources, InstanceIsMatchedAsAnAttributeNotAnywhereInTheItem) {
    ServiceDirectoryType dir = U_SERVICE_DIRECTORY_pNew();
    // A unit whose name holds the aux filter text announces its base GPS.
    U_SERVICE_DIRECTORY_bAddElement(
        dir, U_UTILS_strdup("(service=gpsStream),(instance=base),(address=10.0.0.2),(port=50560),"
                            "(unitname=x(instance=aux)),(unitmodel=3),"
                            "(macaddress=02:4b:56:00:00:42),(type=0),(fix=2)"));
    U_SERVICE_DIRECTORY_bAddElement(
        dir, U_UTILS_strdup("(service=gpsStream),(instance=aux),(address=10.0.0.3),(port=50560),"
                            "(unitname=Aft),(unitmodel=3),"
                            "(macaddress=02:4b:56:00:00:43),(type=1),(fix=2)"));
    T_SLP_CLIENT_vUpdateMenus(dir, TRUE);
    U_SERVICE_DIRECTORY_vFree(dir);
    std::vector<U32> ids;
    for (const NETSOURCE_ITEM& e : list(ETH_GPS_TAB))
        ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<U32>{0x01000043, 0x00000042}));
}

} // namespace
