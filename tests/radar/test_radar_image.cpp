// The image task's picture steps: queueing (and what it refuses), unpacking,
// sector blanking, the polar to cartesian conversion against an atan2/sqrt
// reference, and a recording's records.
#include "radar/image/radar_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

struct Buffers {
    std::unique_ptr<RADAR_RAW_DATA_STRUCT> raw = std::make_unique<RADAR_RAW_DATA_STRUCT>();
    std::unique_ptr<RADAR_IMAGE_DATA_STRUCT> image = std::make_unique<RADAR_IMAGE_DATA_STRUCT>();
    Buffers() {
        std::memset(raw.get(), 0, sizeof *raw);
        std::memset(image.get(), 0, sizeof *image);
    }
};

// A packet of `sweeps` sweeps of 256 bytes, every byte of sweep i = fill + i.
std::unique_ptr<MSG_RADAR_DATA> packet(U32 position, U32 sweeps, U8 fill, U32 bytes = 256) {
    auto m = std::make_unique<MSG_RADAR_DATA>();
    std::memset(m.get(), 0, sizeof *m);
    m->u32Step = 4;
    m->u32SweepPosition = position;
    m->u32SweepsPerRevolution = 1024;
    m->u32SweepsPerPacket = sweeps;
    m->u32DataLen = 44 + sweeps * bytes;
    auto* d = reinterpret_cast<U8*>(m->u32Data);
    d[0] = '{';
    for (U32 i = 0; i < sweeps && 44 + (i + 1) * bytes <= sizeof m->u32Data; ++i)
        std::memset(d + 44 + i * bytes, fill + i, bytes);
    return m;
}

TEST(RadarImage, QueueFillsSpokesAndDropsWhatHasNoRow) {
    Buffers b;
    EXPECT_EQ(radar_queue_packet(b.raw.get(), packet(1020, 4, 0x10).get()),
              RadarQueueResult::Queued);
    ASSERT_EQ(b.raw->s32Line, 4);
    for (U32 i = 0; i < 4; ++i) {
        EXPECT_EQ(b.raw->BufLine[i].u32SweepPosition, 1020 + i);
        EXPECT_EQ(b.raw->BufLine[i].s32BytesInLine, 256);
        EXPECT_EQ(b.raw->BufLine[i].u8Data[0], 0x10 + i);
    }
    // Position 1022 with 4 sweeps: spokes 1024 and 1025 do not exist.
    EXPECT_EQ(radar_queue_packet(b.raw.get(), packet(1022, 4, 0x20).get()),
              RadarQueueResult::Partly);
    EXPECT_EQ(b.raw->s32Line, 6);

    struct Refusal {
        const char* name;
        U32 dataLen;
        RadarQueueResult result;
    };
    const Refusal refusals[] = {{"below 44", 43, RadarQueueResult::Refused},
                                {"above 4272", 4273, RadarQueueResult::Refused},
                                {"huge", 0xFFFFFFFF, RadarQueueResult::Refused}};
    for (const Refusal& r : refusals) {
        auto m = packet(0, 4, 1);
        m->u32DataLen = r.dataLen;
        EXPECT_EQ(radar_queue_packet(b.raw.get(), m.get()), r.result) << r.name;
        EXPECT_EQ(b.raw->s32Line, 6) << r.name;
    }
    auto none = packet(0, 4, 1);
    none->u32SweepsPerPacket = 0;
    EXPECT_EQ(radar_queue_packet(b.raw.get(), none.get()), RadarQueueResult::NoSweeps);
    // A packet that claims more sweeps than exist stops at the last spoke.
    auto many = packet(0, 1, 1);
    many->u32SweepsPerPacket = 0xFFFFFFFF;
    many->u32DataLen = 4272;
    EXPECT_EQ(radar_queue_packet(b.raw.get(), many.get()), RadarQueueResult::Partly);
    EXPECT_TRUE(radar_queue_full(b.raw.get()));
    EXPECT_EQ(radar_queue_packet(b.raw.get(), packet(5, 1, 1).get()), RadarQueueResult::Partly);
}

TEST(RadarImage, UnpackWritesHighNibbleFirstAndKeepsTheRest) {
    Buffers b;
    std::memset(b.raw->u8Data[7], 0x0E, RADAR_CELLS);
    ASSERT_EQ(radar_queue_packet(b.raw.get(), packet(7, 1, 0x3A, 100).get()),
              RadarQueueResult::Queued);
    radar_unpack(b.raw.get());
    EXPECT_EQ(b.raw->s32Line, 0);
    EXPECT_EQ(b.raw->u8Data[7][0], 0x3);
    EXPECT_EQ(b.raw->u8Data[7][1], 0xA);
    EXPECT_EQ(b.raw->u8Data[7][199], 0xA);
    EXPECT_EQ(b.raw->u8Data[7][200], 0x0E);
    EXPECT_EQ(b.raw->u8Data[7][511], 0x0E);
}

TEST(RadarImage, SectorBlanking) {
    struct Case {
        U32 start, end;
        std::vector<U32> blanked;
    };
    const Case cases[] = {
        {1020, 4, {1020, 1021, 1022, 1023, 0, 1, 2}},
        {10, 11, {}},
        {10, 10, {}},
        {1024, 3, {0, 1}},
        {100, 104, {100, 101, 102}},
    };
    for (const Case& c : cases) {
        Buffers b;
        radar_blank_sector(b.raw.get(), c.start, c.end);
        size_t count = 0;
        for (U32 s = 0; s < RADAR_SPOKES; ++s) {
            const bool blank = b.raw->u8Data[s][0] == RADAR_BLANK_VALUE;
            EXPECT_EQ(blank, b.raw->u8Data[s][511] == RADAR_BLANK_VALUE);
            count += blank;
        }
        EXPECT_EQ(count, c.blanked.size()) << c.start << "-" << c.end;
        for (U32 s : c.blanked)
            EXPECT_EQ(b.raw->u8Data[s][300], RADAR_BLANK_VALUE)
                << c.start << "-" << c.end << " spoke " << s;
    }
}

// Every written pixel comes from the spoke of its bearing (within one) and
// the cell of its distance; pixels outside the disc and next to the centre
// keep what they held.
TEST(RadarImage, ConversionMatchesAtan2Reference) {
    Buffers b;
    const U8 untouched = 0xEE;
    // Pass 1: a spoke's cells hold its number's low byte.
    for (U32 s = 0; s < RADAR_SPOKES; ++s)
        std::memset(b.raw->u8Data[s], static_cast<int>(s & 0xFF), RADAR_CELLS);
    std::memset(b.image.get(), untouched, sizeof *b.image);
    radar_prepare_image(b.raw.get(), b.image.get());
    auto spoke_of = [](int dx, int dy) {
        double a = std::atan2(dx, dy) * 1024.0 / (2 * M_PI);
        if (a < 0) a += 1024;
        return a;
    };
    int written = 0;
    for (int R = 0; R < 1024; ++R) {
        for (int C = 0; C < 1024; ++C) {
            const int dx = R - 511, dy = C - 511;
            const int r2 = dx * dx + dy * dy;
            const U8 v = b.image->u8ImageLayout[R][C];
            if (r2 > 262144 || r2 < 4 || R == 1023 || C == 1023) {
                ASSERT_EQ(v, untouched) << R << "," << C;
                continue;
            }
            ++written;
            const double want = spoke_of(dx, dy);
            bool near = false;
            for (int d = -1; d <= 1; ++d)
                near |= v == (static_cast<int>(std::floor(want)) + d + 1024) % 1024 % 256;
            ASSERT_TRUE(near) << R << "," << C << " bearing " << want << " got " << int(v);
        }
    }
    EXPECT_GT(written, 800000);
    // Pass 2: a cell holds its distance's low byte.
    for (U32 s = 0; s < RADAR_SPOKES; ++s)
        for (U32 r = 0; r < RADAR_CELLS; ++r)
            b.raw->u8Data[s][r] = static_cast<U8>(r & 0xFF);
    radar_prepare_image(b.raw.get(), b.image.get());
    for (int R = 0; R < 1023; ++R) {
        for (int C = 0; C < 1023; ++C) {
            const int dx = R - 511, dy = C - 511;
            const int r2 = dx * dx + dy * dy;
            if (r2 > 262144 || r2 < 4) continue;
            const int want = std::min(511, static_cast<int>(std::sqrt(static_cast<double>(r2))));
            ASSERT_EQ(b.image->u8ImageLayout[R][C], want & 0xFF) << R << "," << C;
        }
    }
    EXPECT_EQ(b.image->u8ImageLayout[511][1022], 511 & 0xFF);
    EXPECT_EQ(b.image->u8ImageLayout[511][513], 2);
}

TEST(RadarImage, TangentTableRows) {
    const std::pair<int, double> rows[] = {{2, 21366028}, {10, 4272133}, {100, 423873},
                                           {256, 158218}, {508, 66345},  {511, 65737}};
    for (auto [k, v] : rows)
        EXPECT_NEAR(fpTangentTable4096[k], v, v * 0.0005) << k;
}

TEST(RadarImage, RecordRoundTripIsFieldByField) {
    auto m = packet(1020, 4, 0x42);
    m->u32RangeIdx = 16;
    m->u32Gain = 200;
    U8 record[RADAR_RECORD_SIZE];
    radar_record_encode(m.get(), record);
    EXPECT_EQ(std::memcmp(record, "CRDR", 4), 0);
    for (int i = 4; i < 20; ++i)
        EXPECT_EQ(record[i], 0) << i;
    EXPECT_EQ(record[20], 131);
    EXPECT_EQ(record[28], 1020 & 0xFF);
    EXPECT_EQ(record[29], 1020 >> 8);
    EXPECT_EQ(record[32], 1068 & 0xFF);
    EXPECT_EQ(record[44], 16);
    EXPECT_EQ(record[48], 200);
    EXPECT_EQ(record[52], '{');
    EXPECT_EQ(record[52 + 44], 0x42);

    auto back = std::make_unique<MSG_RADAR_DATA>();
    ASSERT_TRUE(radar_record_decode(record, sizeof record, back.get()));
    EXPECT_EQ(back->header.Cmd, CMD_ID_RADAR_DATA);
    EXPECT_EQ(back->u32SweepPosition, 1020u);
    EXPECT_EQ(back->u32DataLen, 1068u);
    EXPECT_EQ(back->u32RangeIdx, 16u);
    EXPECT_EQ(std::memcmp(back->u32Data, m->u32Data, sizeof m->u32Data), 0);

    EXPECT_FALSE(radar_record_decode(record, sizeof record - 1, back.get()));
    record[0] = 'X';
    EXPECT_FALSE(radar_record_decode(record, sizeof record, back.get()));
}

} // namespace
