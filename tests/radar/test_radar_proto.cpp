// The sensor's command frames byte for byte, the datagrams the unit reads
// (and those it refuses), and the range tables.
#include "radar/proto/radar_sensor_msg.h"
#include "radar/proto/u_radar.h"
#include "radar/proto/u_radar_server_cmd.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Bytes = std::vector<U8>;

Bytes frame(int length) {
    const U8* p = U_RADAR_SERVER_pu8OutMsg();
    return length > 0 ? Bytes(p, p + length) : Bytes{};
}

struct FrameCase {
    const char* name;
    std::function<int()> compose;
    Bytes expected; // empty: the value is refused
};

TEST(RadarCommand, FramesAreByteExact) {
    const FrameCase cases[] = {
        {"gain 200", [] { return U_RADAR_SERVER_nGainAdjustment(200); }, {'$', 'G', 200, 0x0D}},
        {"gain 256", [] { return U_RADAR_SERVER_nGainAdjustment(256); }, {}},
        {"stc 255", [] { return U_RADAR_SERVER_nSTCAdjustment(255); }, {'$', 'S', 255, 0x0D}},
        {"stc 300", [] { return U_RADAR_SERVER_nSTCAdjustment(300); }, {}},
        {"coarse 256", [] { return U_RADAR_SERVER_nCoarseTuning(256); }, {}},
        {"fine 7", [] { return U_RADAR_SERVER_nFineTuning(7); }, {'$', 'T', 7, 0x0D}},
        {"ftc byte 136", [] { return U_RADAR_SERVER_nFTCAdjustment(136); }, {'&', 'F', 0x88, 0x0D}},
        {"ftc byte 137", [] { return U_RADAR_SERVER_nFTCAdjustment(137); }, {}},
        {"48 NM",
         [] { return U_RADAR_SERVER_nOperationRange(0, 88896); },
         {0x26, 0x21, 0x5B, 0x40, 0x0D}},
        {"0.125 NM",
         [] { return U_RADAR_SERVER_nOperationRange(0, 231); },
         {'&', 0x20, 0x00, 0xE7, 0x0D}},
        {"slot 2",
         [] { return U_RADAR_SERVER_nOperationRange(2, 1852); },
         {'&', 0x28, 0x07, 0x3C, 0x0D}},
        {"slot 3", [] { return U_RADAR_SERVER_nOperationRange(3, 1852); }, {}},
        {"resolution 512",
         [] { return U_RADAR_SERVER_nSweepResolution(512); },
         {'&', 0xA0, 0x02, 0x00, 0x0D}},
        {"resolution 500", [] { return U_RADAR_SERVER_nSweepResolution(500); }, {}},
        {"sweeps 1024",
         [] { return U_RADAR_SERVER_nSweepsPerRotation(1024); },
         {'&', 0xA1, 0x04, 0x00, 0x0D}},
        {"video 4", [] { return U_RADAR_SERVER_nVideoLevel(4); }, {'&', 0xA2, 4, 0x0D}},
        {"video 3", [] { return U_RADAR_SERVER_nVideoLevel(3); }, {}},
        {"per packet 4", [] { return U_RADAR_SERVER_nSweepsPerPacket(4); }, {'&', 0xA3, 4, 0x0D}},
        {"transfer 34", [] { return U_RADAR_SERVER_nTransferMode(34); }, {'&', 'i', 34, 0x0D}},
        {"image x 480",
         [] { return U_RADAR_SERVER_nRadarImageSizeX(480); },
         {'&', 'x', 0x01, 0xE0, 0x0D}},
        {"image y 240",
         [] { return U_RADAR_SERVER_nRadarImageSizeY(240); },
         {'&', 'y', 0x00, 0xF0, 0x0D}},
        {"image y 300", [] { return U_RADAR_SERVER_nRadarImageSizeY(300); }, {}},
        {"pulse 2", [] { return U_RADAR_SERVER_nPulseWidth(2); }, {}},
        {"heading line",
         [] { return U_RADAR_SERVER_nHeadingLineAdjustment(0x3FF); },
         {'&', '0', 0x03, 0xFF, 0x0D}},
        {"sector",
         [] { return U_RADAR_SERVER_nSectorTransmissionOff(1020, 4); },
         {'&', 0x9C, 0x03, 0xFC, 0x00, 0x04, 0x0D}},
        {"park", [] { return U_RADAR_SERVER_nParkPosition(512); }, {'&', 0xAA, 0x02, 0x00, 0x0D}},
        {"subnet",
         [] { return U_RADAR_SERVER_nSubnetMaskSetting(255, 255, 0, 0); },
         {'&', 0xFE, 255, 255, 0, 0, 0x0D}},
        {"serial", [] { return U_RADAR_SERVER_nSerialNumber(); }, {'$', 'N', 0x11, 0x0D}},
        {"auto tune", [] { return U_RADAR_SERVER_nAutoTuning(); }, {'&', 'M', 0x00, 0x0D}},
        {"tune done", [] { return U_RADAR_SERVER_nAutoTuneDoneResp('3'); }, {'#', 'A', '3', 0x0D}},
        {"auto gain on", [] { return U_RADAR_SERVER_nAutoGain(TRUE); }, {'$', 'g', 0x11, 0x0D}},
        {"auto stc off",
         [] { return U_RADAR_SERVER_nAutoSTC_FTC(FALSE); },
         {'$', 0x80, 0x00, 0x0D}},
        {"gain preset 51", [] { return U_RADAR_SERVER_nAutoGainPreset(51); }, {}},
        {"curve 9", [] { return U_RADAR_SERVER_nSTCCurvePreset(9); }, {}},
        {"default 9b", [] { return U_RADAR_SERVER_nDefaultUnknown_9b(); }, {'&', 0x9B, 0, 0, 0x0D}},
        {"bearing", [] { return U_RADAR_SERVER_nBearing(0x0102); }, {'&', 0x10, 0x01, 0x02, 0x0D}},
    };
    for (const FrameCase& c : cases) {
        U_RADAR_SERVER_vClearOutMsg();
        const int n = c.compose();
        EXPECT_EQ(static_cast<size_t>(n), c.expected.size()) << c.name;
        if (!c.expected.empty()) {
            EXPECT_EQ(frame(n), c.expected) << c.name;
            EXPECT_EQ(U_RADAR_SERVER_u32OutMsgLength(), c.expected.size()) << c.name;
            EXPECT_EQ(U_RADAR_SERVER_pu8OutMsg()[n], 0) << c.name << ": the NUL after the frame";
        }
    }
}

TEST(RadarCommand, FtcLevelsAndSectorOffsets) {
    const std::pair<U32, U8> levels[] = {{0, 0x00}, {1, 0x11}, {4, 0x44}, {8, 0x88}, {9, 0x00}};
    for (auto [level, byte] : levels)
        EXPECT_EQ(radar_ftc_byte(level), byte) << level;
    // Offset 1024 (no heading-line adjustment) keeps the sectors; an
    // adjustment of 1 (offset 1023) moves them by 2046, that is -2.
    EXPECT_EQ(radar_sector_sent(100, 1024), 100u);
    EXPECT_EQ(radar_sector_sent(100, 1023), 98u);
    EXPECT_EQ(radar_sector_sent(1, 1023), 1023u);
    EXPECT_EQ(radar_sector_sent(1023, 1), 1u);
}

TEST(RadarRanges, TablesAndConversions) {
    EXPECT_EQ(U_RADAR_u32MaxOperationalRange(10), 16u);
    EXPECT_EQ(U_RADAR_u32MaxOperationalRange(14), 15u);
    EXPECT_EQ(U_RADAR_u32MaxOperationalRange(9), 13u);
    for (U32 i = 0; i < RADAR_RANGE_COUNT; ++i) {
        EXPECT_EQ(s_aOpRangeValues[i], static_cast<U32>(s_RadarRangeInNMTable[i] * 1852)) << i;
        EXPECT_EQ(U_RADAR_SERVER_u32ConvertRangeToIdx(s_RadarRangeInNMTable[i]), i);
    }
    EXPECT_EQ(U_RADAR_SERVER_u32ConvertRangeToIdx(0.3f), 17u);
    // A stored index outside the tables is limited before it indexes them.
    EXPECT_EQ(U_RADAR_fConvertIdxToRange(400), 48.0f);
    EXPECT_EQ(radar_range_idx_limited(17), 16u);

    RADAR_DEFAULT_TABLE gain, stc;
    radar_default_tables(10, &gain, &stc);
    EXPECT_EQ(gain.Data[0], 200u);
    EXPECT_EQ(stc.Data[2], 160u);
    EXPECT_EQ(stc.Data[16], 175u);
    radar_default_tables(14, &gain, &stc);
    EXPECT_EQ(gain.Data[16], 128u);
    EXPECT_EQ(stc.Data[3], 155u);
}

Bytes image_packet(U8 sweeps, U16 samples, U16 perRotation, U16 position) {
    Bytes p(44 + sweeps * (samples / 2), 0);
    p[0] = '{';
    p[15] = 0x05;
    p[37] = sweeps;
    p[38] = samples & 0xFF;
    p[39] = samples >> 8;
    p[40] = perRotation & 0xFF;
    p[41] = perRotation >> 8;
    p[42] = position & 0xFF;
    p[43] = position >> 8;
    return p;
}

TEST(RadarSensorMsg, RepliesAndMessages) {
    RADAR_SENSOR_MSG m;
    const Bytes heartbeat = {'#', 0xAB, 0x11};
    ASSERT_TRUE(radar_sensor_msg_parse(heartbeat.data(), heartbeat.size(), &m));
    EXPECT_EQ(m.eKind, RadarSensorMsgKind::Reply);
    EXPECT_EQ(m.u8Code, 0xAB);

    const Bytes model = {'#', 'r', 10, 0x0D};
    ASSERT_TRUE(radar_sensor_msg_parse(model.data(), model.size(), &m));
    EXPECT_EQ(m.u8Value, 10);

    const Bytes ip = {'#', 0xA9, 10, 77, 0, 9, 0x0D};
    ASSERT_TRUE(radar_sensor_msg_parse(ip.data(), ip.size(), &m));
    EXPECT_EQ(m.au8Address[1], 77);
    EXPECT_EQ(m.au8Address[3], 9);

    const Bytes sector = {'#', 0x9C, 0x03, 0xFC, 0x00, 0x04, 0x0D};
    ASSERT_TRUE(radar_sensor_msg_parse(sector.data(), sector.size(), &m));
    EXPECT_EQ(m.u16SectorStart, 1020);
    EXPECT_EQ(m.u16SectorEnd, 4);

    Bytes status(RADAR_STATUS_REPLY_SIZE, 0);
    status[0] = '#';
    status[1] = 0x9A;
    status[2] = 0x01;
    status[3] = 0x12;
    status[4] = 0x08;
    status[7] = 0x01;
    status[8] = 0x23;
    status[65] = 0x02;
    status[66] = 0x00;
    ASSERT_TRUE(radar_sensor_msg_parse(status.data(), status.size(), &m));
    EXPECT_EQ(m.status.u8Flags, 0x01);
    EXPECT_EQ(m.status.u8SystemErrors, 0x12);
    EXPECT_EQ(m.status.u8ImageErrors, 0x08);
    EXPECT_EQ(m.status.u16HeadingLine, 0x123);
    EXPECT_EQ(m.status.u16ParkPosition, 0x200);

    const std::pair<Bytes, RadarSensorMsgKind> started[] = {
        {{'$', 'a', 0x11}, RadarSensorMsgKind::Warmup},
        {{'&', 'a', 30}, RadarSensorMsgKind::Warmup},
        {{'$', 'e', 'R'}, RadarSensorMsgKind::Error},
        {{'&', 'A', '3'}, RadarSensorMsgKind::AutoTuneDone},
        {{'&', 'A', '4'}, RadarSensorMsgKind::Other},
    };
    for (const auto& [bytes, kind] : started) {
        ASSERT_TRUE(radar_sensor_msg_parse(bytes.data(), bytes.size(), &m));
        EXPECT_EQ(m.eKind, kind);
        EXPECT_EQ(m.u8Value, bytes[2]);
    }
}

TEST(RadarSensorMsg, ImagePacketHeader) {
    const Bytes p = image_packet(4, 512, 1024, 1020);
    ASSERT_EQ(p.size(), 1068u);
    RADAR_SENSOR_MSG m;
    ASSERT_TRUE(radar_sensor_msg_parse(p.data(), p.size(), &m));
    EXPECT_EQ(m.eKind, RadarSensorMsgKind::Image);
    EXPECT_EQ(m.image.u8ImageErrors, 0x05);
    EXPECT_EQ(m.image.u8Sweeps, 4);
    EXPECT_EQ(m.image.u16Samples, 512);
    EXPECT_EQ(m.image.u16SweepsPerRotation, 1024);
    EXPECT_EQ(m.image.u16Position, 1020);
    EXPECT_EQ(m.image.u32Length, 1068u);
}

// Each message needs the bytes its fields lie in; an image packet whose
// sweeps would run past the datagram or past 4272 bytes is refused.
TEST(RadarSensorMsg, ShortAndOversizedDatagramsAreRefused) {
    Bytes status(RADAR_STATUS_REPLY_SIZE - 1, 0);
    status[0] = '#';
    status[1] = 0x9A;
    Bytes truncated = image_packet(4, 512, 1024, 0);
    truncated.pop_back();
    Bytes header_only = image_packet(4, 512, 1024, 0);
    header_only.resize(43);
    Bytes oversized = image_packet(9, 1024, 1024, 0); // 44 + 9 x 512 > 4272
    const std::pair<const char*, Bytes> refused[] = {
        {"empty", {}},
        {"lead only", {'#'}},
        {"status to byte 65", status},
        {"ip", {'#', 0xA9, 10, 77, 0}},
        {"mask", {'#', 0xFD, 255}},
        {"sector", {'#', 0x9C, 0, 1, 0}},
        {"model", {'#', 'r'}},
        {"transmit", {'#', 't'}},
        {"warm-up", {'$', 'a'}},
        {"image past the datagram", truncated},
        {"image header to byte 42", header_only},
        {"image past 4272 bytes", oversized},
        {"unknown lead", {'x', 'y', 'z'}},
    };
    for (const auto& [name, bytes] : refused) {
        RADAR_SENSOR_MSG m;
        m.u8Code = 0x55;
        EXPECT_FALSE(radar_sensor_msg_parse(bytes.data(), bytes.size(), &m)) << name;
        EXPECT_EQ(m.u8Code, 0) << name << ": the record is cleared";
    }
}

// Who the master takes the sensor's datagrams from: the sender of an
// answer to the IP-address request that names its own address, found while
// no sensor is present; after that only that address and port.
TEST(RadarSensorSource, FoundByItsAddressAnswerAndOnlyItAfterwards) {
    const U32 sensor = 0x0A00A8C0u, other = 0x0B00A8C0u; // 192.168.0.10 and .11
    auto parsed = [](std::vector<U8> bytes) {
        RADAR_SENSOR_MSG m;
        EXPECT_TRUE(radar_sensor_msg_parse(bytes.data(), bytes.size(), &m));
        return m;
    };
    const RADAR_SENSOR_MSG ipOfSensor = parsed({'#', 0xA9, 192, 168, 0, 10, 0x0D});
    const RADAR_SENSOR_MSG ipOfOther = parsed({'#', 0xA9, 192, 168, 0, 11, 0x0D});
    const RADAR_SENSOR_MSG countdown = parsed({'$', 'a', 5, 0x0D});
    struct Step {
        const char* what;
        U32 address, port;
        const RADAR_SENSOR_MSG* msg;
        bool searching, taken;
    };
    const Step steps[] = {
        {"nothing before the sensor has said where it is", sensor, 10001, &countdown, true, false},
        {"an answer naming another address", sensor, 10001, &ipOfOther, true, false},
        {"the sensor's answer finds it", sensor, 10001, &ipOfSensor, true, true},
        {"then the sensor", sensor, 10001, &countdown, false, true},
        {"not its address", other, 10001, &countdown, false, false},
        {"not its port", sensor, 10002, &countdown, false, false},
        {"another's own answer while the sensor is present", other, 10001, &ipOfOther, false,
         false},
        {"the sensor lost: another's own answer finds it anew", other, 10001, &ipOfOther, true,
         true},
        {"and the first one is a stranger now", sensor, 10001, &countdown, false, false},
    };
    RADAR_SENSOR_SOURCE source = {FALSE, 0, 0};
    for (const Step& s : steps)
        EXPECT_EQ(radar_sensor_source_take(&source, s.address, s.port, s.msg,
                                           s.searching ? TRUE : FALSE) != FALSE,
                  s.taken)
            << s.what;
}

} // namespace
