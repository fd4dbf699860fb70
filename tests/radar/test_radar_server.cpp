// The radar server's state machine and settings, fed sensor datagrams as its
// GMSG row hands them over, without a network: what CRSE, SRMC and the gain
// and STC tables become. (The frames it sends are checked against the
// emulated sensor in tests/system.)
#include "core/gmsg_info.h"
#include "core/h_database.h"
#include "radar/t_radar_internal.h"
#include "radar/t_radar_server.h"
#include "radar/t_radar_server_internal.h"
#include "support/boot.h"
#include "support/kernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<U8>;

U32 db(const char (&key)[5]) {
    U32 v = 0xDEAD;
    H_DATABASE_bFetchU32(FCID(key), &v, nullptr, nullptr);
    return v;
}

void feed(const Bytes& datagram) {
    std::vector<U8> block(sizeof(GMSG_HEADER) + datagram.size());
    auto* h = reinterpret_cast<GMSG_HEADER*>(block.data());
    std::memset(h, 0, sizeof *h);
    h->u32MsgSize = static_cast<U32>(datagram.size());
    h->u32MsgId = GMSG_ID_RADAR_RECEIVE_DATA;
    std::memcpy(block.data() + sizeof(GMSG_HEADER), datagram.data(), datagram.size());
    GMSG_INFO info = {};
    info.pMsgHeader = h;
    info.pRawMsg = block.data() + sizeof(GMSG_HEADER);
    EXPECT_TRUE(T_RADAR_SERVER_bHandleDataRecieve(M_RADAR_SERVER, &info, nullptr, nullptr));
}

Bytes image_packet() {
    Bytes p(1068, 0);
    p[0] = '{';
    p[37] = 4;
    p[39] = 0x02; // 512 samples
    p[41] = 0x04; // 1024 sweeps
    return p;
}

class RadarServer : public ::testing::Test {
  protected:
    void SetUp() override {
        radar_srv::s_eRadarState = RADAR_STATE_NOT_PRESENT;
        radar_srv::s_u32ModelCode = 0;
        radar_srv::s_u32RadarLastResponse = 0;
        std::memset(&radar_srv::s_GainTable, 0, sizeof radar_srv::s_GainTable);
        std::memset(&radar_srv::s_STCTable, 0, sizeof radar_srv::s_STCTable);
        T_RADAR_SERVER_vSetDefaults(FALSE);
    }
};

TEST_F(RadarServer, WarmUpSetUpTransmitAndStop) {
    struct Step {
        const char* what;
        Bytes datagram;
        U32 state;
    };
    Bytes standby(67, 0);
    standby[0] = '#';
    standby[1] = 0x9A;
    standby[2] = 0x01;
    const Step steps[] = {
        {"count-down", {'$', 'a', 30, 0x0D}, RADAR_STATE_WARMING_UP},
        {"ignored warm-up value", {'$', 'a', 0xA5, 0x0D}, RADAR_STATE_WARMING_UP},
        {"a short status reply is dropped", {'#', 0x9A, 0x01, 0x0D}, RADAR_STATE_WARMING_UP},
        {"warm-up done: set up, ready", {'&', 'a', 0x11, 0x0D}, RADAR_STATE_READY},
        {"image data", image_packet(), RADAR_STATE_ACTIVE},
        {"transmit off", {'#', 't', 0x00, 0x0D}, RADAR_STATE_READY},
        {"transmit on", {'#', 't', 0x11, 0x0D}, RADAR_STATE_ACTIVE},
        {"heartbeat while active, not timed: stop", {'#', 0xAB, 0x11, 0x0D}, RADAR_STATE_READY},
    };
    for (const Step& s : steps) {
        feed(s.datagram);
        EXPECT_EQ(db("CRSE"), s.state) << s.what;
        EXPECT_EQ(db("IRDR"), s.state) << s.what;
    }
    BOOLEAN on = TRUE;
    H_DATABASE_bFetchBoolean(FCID("CRXM"), &on, nullptr, nullptr);
    EXPECT_FALSE(on) << "the stop action switched transmission off";
    EXPECT_NE(radar_srv::s_u32RadarLastResponse, 0u);
}

TEST_F(RadarServer, StandbyStatusOrHeartbeatBringsALostSensorUp) {
    Bytes standby(67, 0);
    standby[0] = '#';
    standby[1] = 0x9A;
    standby[2] = 0x01;
    feed(standby);
    EXPECT_EQ(db("CRSE"), static_cast<U32>(RADAR_STATE_READY));
    T_RADAR_SERVER_vSetRadarState(RADAR_STATE_NOT_PRESENT);
    feed({'#', 0xAB, 0x11, 0x0D});
    EXPECT_EQ(db("CRSE"), static_cast<U32>(RADAR_STATE_READY));
}

TEST_F(RadarServer, ModelCodeLoadsItsDefaultTablesOnce) {
    feed({'#', 'r', 10, 0x0D});
    EXPECT_EQ(db("SRMC"), 10u);
    EXPECT_EQ(db("SG00"), 200u);
    EXPECT_EQ(db("SS02"), 160u);
    EXPECT_EQ(db("SS16"), 175u);
    EXPECT_EQ(db("CRGN"), 200u);
    EXPECT_EQ(radar_srv::s_u32MaxOperationRange, 16u);
    // The user's gain at this range is kept when the same code comes again.
    H_DATABASE_bUpdateValueU32(FCID("SG00"), 77, P_NORMAL);
    radar_srv::s_GainTable.Data[0] = 77;
    feed({'#', 'r', 10, 0x0D});
    EXPECT_EQ(db("SG00"), 77u);
    // Another code replaces both tables.
    feed({'#', 'r', 9, 0x0D});
    EXPECT_EQ(db("SG00"), 128u);
    EXPECT_EQ(radar_srv::s_u32MaxOperationRange, 13u);
}

TEST_F(RadarServer, StoredRangeIndexOutsideTheTablesIsLimited) {
    H_DATABASE_bUpdateValueU32(FCID("SRRI"), 4000, P_NORMAL);
    T_RADAR_SERVER_vResetLocalItems();
    EXPECT_EQ(radar_srv::s_u32RangeIdx, 16u);
    F32 nm = 0;
    H_DATABASE_bFetchFloat(FCID("CRRG"), &nm, nullptr, nullptr);
    EXPECT_EQ(nm, 48.0f);
}

TEST_F(RadarServer, AutoTuneDoneEndsReady) {
    T_RADAR_SERVER_vSetRadarState(RADAR_STATE_AUTO_TUNE);
    radar_srv::s_u32AutoTuneStartTime = 5;
    feed({'$', 'A', '3', 0x0D});
    EXPECT_EQ(db("CRSE"), static_cast<U32>(RADAR_STATE_READY));
    EXPECT_EQ(radar_srv::s_u32AutoTuneStartTime, 0u);
}

// Where the picture's centre falls, and the colours of its values.
TEST(RadarPicture, CentreAndEchoColours) {
    struct Case {
        WINDOW_LOCATION w;
        S32 x, y;
    };
    const Case cases[] = {
        {{0, 479, 799, 0}, 480, 240},   // full screen
        {{400, 479, 799, 0}, 600, 240}, // the right pane of a split at 400
        {{160, 479, 799, 0}, 480, 240}, // a window from x 160 keeps no strip
    };
    for (const Case& c : cases) {
        const POINT p = radar_view_centre(c.w);
        EXPECT_EQ(p.x, c.x) << c.w.s32ClipLeft;
        EXPECT_EQ(p.y, c.y) << c.w.s32ClipLeft;
    }
    EXPECT_EQ(radar_echo_colour(1, 1), 0xFFE2);
    EXPECT_EQ(radar_echo_colour(1, 7), 0x4F2B);
    EXPECT_EQ(radar_echo_colour(3, 8), 0xC618); // the blanked sector
    for (U8 v = 9; v <= 15; ++v)
        EXPECT_EQ(radar_echo_colour(2, v), 0xFFE5) << int(v); // drawn as 7
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    support::reset_kernel_before_each_test(support::boot_kernel);
    return RUN_ALL_TESTS();
}
