// The source manager and the data store: which device feeds which
// instance, what is stored under which key, freshness, loss, and what a
// hostile peer cannot do.
#include "n2k_fixture.h"

#include "n2k/CDataSource.h"
#include "n2k/dataMgr.h"
#include "n2k/n2k_internal.h"
#include "n2k/nmea2ksource.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

const std::string kEngineA = device("Engine Monitor", 0, "4100000003");
const std::string kEngineB = device("Engine Monitor", 1, "4100000004");
const std::string kEngineC = device("Engine Monitor", 0, "4100000099");
const std::string kSounderA = device("Depth Sounder", 0, "4100000002");
const std::string kSounderB = device("Depth Sounder", 0, "4100000012");

struct Listed {
    std::string text;
    U8 selected;
};
std::vector<Listed> listed(U32 kind) {
    std::vector<Listed> out;
    n2k_source_rows(kind, [&](const N2kSourceRow& r) {
        out.push_back({std::string(r.text, strnlen(r.text, 64)), r.selected});
    });
    return out;
}

} // namespace

class SourceTest : public N2kTest {};

TEST_F(SourceTest, EnginesFillTheTwoInstancesInTheOrderHeard) {
    EXPECT_EQ(1, receive(DI_ENGINE0_RPM, kEngineA, 2500));
    EXPECT_EQ(2, receive(DI_ENGINE0_RPM, kEngineB, 3100));
    EXPECT_EQ(0, receive(DI_ENGINE0_RPM, kEngineC, 4000));
    // Its first value is already the device's own, not another's.
    EXPECT_FLOAT_EQ(2500, stored_f(DI_ENGINE0_RPM));
    EXPECT_FLOAT_EQ(3100, stored_f(DI_ENGINE1_RPM));
    EXPECT_EQ(3u, NMEA2kSource_u32GetEngineCount());
    const auto l = listed(e_NMEA2kSourceEngine);
    ASSERT_EQ(4u, l.size());
    EXPECT_EQ(kEngineC, l[0].text);
    EXPECT_EQ("KWQ\nNone", l[3].text);
    EXPECT_EQ(0, l[0].selected);
    EXPECT_EQ(2, l[1].selected);
    EXPECT_EQ(1, l[2].selected);
}

TEST_F(SourceTest, ANewcomerDoesNotMoveTheChosenDevicesValues) {
    receive(DI_ENGINE0_RPM, kEngineA, 2500);
    receive(DI_ENGINE0_RPM, kEngineB, 3100);
    // A third engine heard between two values of the chosen ones.
    receive(DI_ENGINE0_RPM, kEngineC, 6000);
    EXPECT_FLOAT_EQ(2500, stored_f(DI_ENGINE0_RPM));
    EXPECT_FLOAT_EQ(3100, stored_f(DI_ENGINE1_RPM));
    receive(DI_ENGINE0_RPM, kEngineA, 2600);
    EXPECT_FLOAT_EQ(2600, stored_f(DI_ENGINE0_RPM));
}

TEST_F(SourceTest, TheSecondDepthDeviceIsListedButNotShown) {
    receive(DI_DEPTH, kSounderA, 12);
    EXPECT_EQ(0, receive(DI_DEPTH, kSounderB, 40));
    EXPECT_FLOAT_EQ(12, stored_f(DI_DEPTH));
    // The user picks it (position 0: newest first).
    ASSERT_TRUE(NMEA2kSource_bSetSelectedSource(e_NMEA2kSourceDepth, 1, 0));
    receive(DI_DEPTH, kSounderB, 41);
    EXPECT_FLOAT_EQ(41, stored_f(DI_DEPTH));
    EXPECT_EQ(0u, NMEA2kSource_u32GetSourceIndex(e_NMEA2kSourceDepth, 1));
}

TEST_F(SourceTest, NoneForTheSecondEngineEmptiesItsItems) {
    receive(DI_ENGINE0_RPM, kEngineA, 2500);
    receive(DI_ENGINE0_RPM, kEngineB, 3100);
    const U32 none = NMEA2kSource_u32GetSourceCount(e_NMEA2kSourceEngine) - 1;
    ASSERT_TRUE(NMEA2kSource_bSetSelectedSource(e_NMEA2kSourceEngine, 2, none));
    EXPECT_EQ(N2K_NO_VALUE, stored(DI_ENGINE1_RPM));
    EXPECT_FLOAT_EQ(2500, stored_f(DI_ENGINE0_RPM));
    EXPECT_FALSE(NMEA2kSource_bSetSelectedSource(e_NMEA2kSourceEngine, 2, none + 2));
    EXPECT_FALSE(NMEA2kSource_bSetSelectedSource(13, 1, 0));
}

TEST_F(SourceTest, DevicesDifferingOnlyInTheInstanceFieldAreOneDepthSource) {
    receive(DI_DEPTH, device("Depth Sounder", 0, "77"), 5);
    receive(DI_DEPTH, device("Depth Sounder", 1, "77"), 6);
    EXPECT_EQ(2u, NMEA2kSource_u32GetSourceCount(e_NMEA2kSourceDepth));
    EXPECT_EQ("SIMUDATA\nKVD,Depth Sounder\n77", listed(e_NMEA2kSourceDepth)[0].text);
}

TEST_F(SourceTest, AFullSixtyFourByteTextIsOneSource) {
    const std::string full(64, 'E');
    receive(DI_ENGINE0_RPM, full, 1);
    receive(DI_ENGINE0_RPM, full, 2);
    EXPECT_EQ(2u, NMEA2kSource_u32GetSourceCount(e_NMEA2kSourceEngine));
    EXPECT_EQ(full, listed(e_NMEA2kSourceEngine)[0].text);
    EXPECT_FLOAT_EQ(2, stored_f(DI_ENGINE0_RPM));
}

TEST_F(SourceTest, InventedSourcesStopAtThirtyTwoPerKind) {
    for (int i = 0; i < 300; ++i)
        receive(DI_SEA_TEMPERATURE, "probe," + std::to_string(i) + ",x", 1);
    EXPECT_EQ(N2K_MAX_SOURCES_PER_KIND, NMEA2kSource_u32GetSourceCount(e_NMEA2kSourceTempWater));
    // Two values per selected source at most: the store does not grow with
    // the invented devices.
    EXPECT_LE(DataMgr_u32RecordCount(), 2u);
    // The chosen source still reads.
    EXPECT_FLOAT_EQ(1, stored_f(DI_SEA_TEMPERATURE));
}

TEST_F(SourceTest, OffsetsApplyToTheirItemsForBothInstances) {
    CDataSource::s_Offset[DI_DEPTH] = 0.5f;
    receive(DI_DEPTH, kSounderA, 2);
    ASSERT_TRUE(NMEA2kSource_bSetSelectedSource(e_NMEA2kSourceDepth, 2, 0));
    receive(DI_DEPTH, kSounderA, 2);
    EXPECT_FLOAT_EQ(2.5f, stored_f(DI_DEPTH));
    // One record per instance.
    EXPECT_EQ(2u, DataMgr_u32RecordCount());
    // An item outside the offset lists keeps its value.
    receive(DI_ENGINE0_RPM, kEngineA, 2);
    EXPECT_FLOAT_EQ(2, stored_f(DI_ENGINE0_RPM));
    CDataSource::s_Offset[DI_DEPTH] = 0;
}

TEST_F(SourceTest, HeadingsWrapIntoOneTurn) {
    struct Case {
        F32 in;
        F32 offset;
        F32 stored;
    };
    const Case cases[] = {
        {725, -5, 0},  {-0.05f, 0, 0}, {10, 0, 10},     {359.95f, 0, 0},     {-90, 0, 270},
        {720, 10, 10}, {1e30f, 0, -1}, {-1e30f, 0, -1}, {359.5f, 0, 359.5f},
    };
    const std::string compass = device("Compass", 0, "1");
    for (const Case& c : cases) {
        CDataSource::s_Offset[DI_HEADING_TRUE] = c.offset;
        receive(DI_HEADING_TRUE, compass, c.in);
        const F32 h = stored_f(DI_HEADING_TRUE);
        if (c.stored >= 0) {
            EXPECT_NEAR(c.stored, h, 1e-3) << c.in;
        } else {
            // A huge value ends in range rather than spinning for ever.
            EXPECT_TRUE(h >= 0 && h < 360) << c.in << " gave " << h;
        }
    }
    CDataSource::s_Offset[DI_HEADING_TRUE] = 0;
}

TEST_F(SourceTest, NonFiniteFloatsAreNotStored) {
    const std::string compass = device("Compass", 0, "1");
    receive(DI_HEADING_TRUE, compass, 100);
    for (F32 bad : {std::numeric_limits<F32>::infinity(), -std::numeric_limits<F32>::infinity(),
                    std::numeric_limits<F32>::quiet_NaN()})
        receive(DI_HEADING_TRUE, compass, bad);
    EXPECT_FLOAT_EQ(100, stored_f(DI_HEADING_TRUE));
    // A count is not a float: its bits pass as they are.
    receive_raw(DI_CHECK_ENGINE, kEngineA, 0xFFFFFFF0u, D_UNSIGNED32);
    EXPECT_EQ(0xFFFFFFF0u, stored(DI_CHECK_ENGINE));
}

// An item the views read as a float, sent as a whole number, is kept as the
// float it stands for (both instances); times, dates and alarm states stay
// whole numbers.
TEST_F(SourceTest, WholeNumbersAreKeptAsTheViewsReadThem) {
    receive(DI_ENGINE0_RPM, kEngineA, 1);
    receive(DI_ENGINE0_RPM, kEngineB, 1);
    const struct {
        U32 item;
        const std::string& source;
        U32 sent;
        DATA_TYPE type;
        U32 read; // as stored: the item read, and its bits
        F32 asFloat;
        U32 whole;
    } cases[] = {
        {DI_ENGINE0_OIL_PRESSURE, kEngineA, 300, D_UNSIGNED32, DI_ENGINE0_OIL_PRESSURE, 300, 0},
        {DI_ENGINE0_OIL_PRESSURE, kEngineB, 310, D_UNSIGNED32, DI_ENGINE1_OIL_PRESSURE, 310, 0},
        {DI_BOOST_PRESSURE, kEngineA, 12, D_UNSIGNED32, DI_BOOST_PRESSURE, 12, 0},
        {DI_ENGINE_TRIM_ANGLE, kEngineA, 0xFFFFFFFBu, D_SIGNED32, DI_ENGINE_TRIM_ANGLE, -5, 0},
        {DI_ENGINE_HOURS, kEngineA, 45296, D_UNSIGNED32, DI_ENGINE_HOURS, 0, 45296},
        {DI_CHECK_ENGINE, kEngineA, 1, D_UNSIGNED32, DI_CHECK_ENGINE, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        receive_raw(c.item, c.source, c.sent, c.type);
        if (c.whole != 0)
            EXPECT_EQ(c.whole, stored(c.read));
        else
            EXPECT_FLOAT_EQ(c.asFloat, stored_f(c.read));
    }
}

TEST_F(SourceTest, ValuesTurnStaleAfterTenSeconds) {
    receive(DI_DEPTH, kSounderA, 3);
    advance(10000);
    EXPECT_FLOAT_EQ(3, stored_f(DI_DEPTH));
    advance(1);
    DB_DATA_TYPE v{};
    U32 stamp = 0;
    EXPECT_TRUE(DataMgr_bGetData(DI_DEPTH, &v, &stamp));
    EXPECT_EQ(N2K_NO_VALUE, v.u32Val);
    // Only the placeholder: no value, FALSE.
    EXPECT_FALSE(DataMgr_bGetData(DI_SEA_TEMPERATURE, &v, &stamp));
    EXPECT_EQ(N2K_NO_VALUE, v.u32Val);
    v.u32Val = 7;
    EXPECT_FALSE(DataMgr_bGetData(DI_NULL, &v, &stamp));
    EXPECT_EQ(7u, v.u32Val);
}

TEST_F(SourceTest, AHeartbeatIsNoSource) {
    Text t = text("gateway");
    EXPECT_TRUE(NMEA2kSource_bCheckNMEA2KGateway(DI_MAX, N2K_GATEWAY_HEARTBEAT, t.bytes));
    EXPECT_TRUE(NMEA2kSource_bIsNMEA2kGatewayConnected());
    EXPECT_FALSE(NMEA2kSource_bCheckNMEA2KGateway(DI_MAX, 1, t.bytes));
    U32 index = 99;
    U8 inst = 9;
    EXPECT_FALSE(NMEA2kSource_bSaveSource(DI_MAX, t.bytes, &index, &inst));
    EXPECT_EQ(99u, index);
    EXPECT_EQ(9, inst);
    advance(5001);
    NMEA2kSource_bDataRefresh(0);
    EXPECT_FALSE(NMEA2kSource_bIsNMEA2kGatewayConnected());
}

TEST_F(SourceTest, SecondInstanceItems) {
    const U32 pairs[][2] = {{DI_ENGINE0_RPM, DI_ENGINE1_RPM},
                            {DI_ENGINE0_OIL_PRESSURE, DI_ENGINE1_OIL_PRESSURE},
                            {DI_ENGINE0_OIL_TEMPERATURE, DI_ENGINE1_OIL_TEMPERATURE},
                            {DI_COOLANT_PRESSURE, DI_COOLANT_PRESSURE1},
                            {DI_BOOST_PRESSURE, DI_BOOST_PRESSURE1},
                            {DI_ENGINE0_TEMPERATURE, DI_ENGINE1_TEMPERATURE},
                            {DI_ENGINE_TRIM_ANGLE, DI_ENGINE_TRIM_ANGLE1},
                            {DI_FUEL_RATE_GAL_PER_HR, DI_FUEL_RATE_GAL_PER_HR1},
                            {DI_CHECK_ENGINE, DI_ENGINE_OVER_TEMPERATORE}};
    receive(DI_ENGINE0_RPM, kEngineA, 1);
    receive(DI_ENGINE0_RPM, kEngineB, 1);
    F32 v = 10;
    for (const auto& p : pairs) {
        EXPECT_TRUE(bIsForInstance2(p[1])) << p[1];
        EXPECT_FALSE(bIsForInstance2(p[0])) << p[0];
        EXPECT_EQ(p[0] + 1, p[1]);
        receive(p[0], kEngineB, v);
        EXPECT_FLOAT_EQ(v, stored_f(p[1])) << p[1];
        v += 1;
    }
}

TEST_F(SourceTest, ASilentEngineRaisesItsLossOnceAndClearsWhenBack) {
    receive(DI_ENGINE0_RPM, kEngineA, 2500);
    const U32 heard = now();
    struct Step {
        U32 at;
        bool lost;
    };
    const Step steps[] = {{heard + 30000, false},
                          {heard + 61000, true},
                          {heard + 62000, false},
                          {heard + 90000, false}};
    for (const Step& s : steps) {
        set_now(s.at);
        EXPECT_EQ(s.lost, NMEA2kSource_bIsSourceLost(e_NMEA2kSourceEngine, 1, s.at) == TRUE)
            << s.at - heard;
    }
    EXPECT_TRUE(alarm_mails().empty());
    receive(DI_ENGINE0_RPM, kEngineA, 2500);
    advance(1000);
    EXPECT_FALSE(NMEA2kSource_bIsSourceLost(e_NMEA2kSourceEngine, 1, now()));
    const auto mails = alarm_mails();
    ASSERT_EQ(1u, mails.size());
    EXPECT_FALSE(mails[0].set);
    EXPECT_EQ(27u, mails[0].priority);
    // Re-armed: a second silence is reported again.
    advance(61000);
    EXPECT_TRUE(NMEA2kSource_bIsSourceLost(e_NMEA2kSourceEngine, 1, now()));
    // The placeholder never ages.
    EXPECT_FALSE(NMEA2kSource_bIsSourceLost(e_NMEA2kSourceSpeed, 1, now()));
}

TEST_F(SourceTest, SelectingTheGpsComparesSixtyFourBytes) {
    const std::string gps(64, 'G');
    receive(DI_POSITION_1, gps, 26.5f);
    EXPECT_TRUE(NMEA2kSource_bGPSAvailable());
    Text t = text(gps);
    EXPECT_TRUE(NMEA2kSource_bIsSelectedNMEA2kGPS(DI_POSITION_1, t.bytes));
    EXPECT_FALSE(NMEA2kSource_bIsSelectedNMEA2kGPS(DI_DEPTH, t.bytes));
    // Not read until chosen.
    EXPECT_EQ(N2K_NO_VALUE, stored(DI_POSITION_1));
    NMEA2kSource_vSelectNMEA2kGPS(t.bytes, TRUE);
    receive(DI_POSITION_1, gps, 26.5f);
    EXPECT_FLOAT_EQ(26.5f, stored_f(DI_POSITION_1));
}

TEST_F(SourceTest, SourcesFromTheFloodStillKeepEngineOrder) {
    // Positions past 255 would have run into the item bits of the key.
    for (int i = 0; i < 40; ++i)
        receive(DI_DEPTH, "s," + std::to_string(i) + ",x", 1);
    receive(DI_ENGINE0_RPM, kEngineA, 1111);
    receive(DI_ENGINE0_RPM, kEngineB, 2222);
    EXPECT_FLOAT_EQ(1111, stored_f(DI_ENGINE0_RPM));
    EXPECT_FLOAT_EQ(2222, stored_f(DI_ENGINE1_RPM));
}
