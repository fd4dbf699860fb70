// The shared-ping image: byte offsets as receivers read them, a round trip,
// and the datagrams a receiver must refuse.
#include "sonar/wire/u_ping_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace test_ping_image {

U32 le32(const std::vector<U8>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<U32>(b[at + 3]) << 24;
}

struct Ping {
    std::vector<U8> samples = std::vector<U8>(PING_MAX_SAMPLES);
    PING_DESCRIPTOR d{};
    Ping() {
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<U8>(i * 7);
        d.pu8RawSonarData = samples.data();
        d.Beam = 1;
        d.u8AdcChannel = 2;
        d.u8TransmitCycles = 3;
        d.u8TransmitPower = 4;
        d.u32NumberOfSamples = 1000;
        d.bSimulated = TRUE;
        d.u32SamplePeriodMicroSeconds = 26;
        d.u16MilliSecondsBetweenPings = 0x1234;
        d.u16MilliSecondsBeforeNextPing = 0x5678;
        d.SimulatedFishList.u8NumberOfTargets = 2;
        d.SimulatedFishList.bSimulatedFishList = TRUE;
        d.SimulatedFishList.target[1] = {0xA1B2C3D4,
                                         2,
                                         200,
                                         1,
                                         FALSE,
                                         TRUE,
                                         {10, 20, TRUE, 7, 8, 9},
                                         reinterpret_cast<FISH_TARGET*>(&d)};
        d.Location = {TRUE, -1234567, 7654321};
        d.fDepthMetres = 12.5f;
        d.fDepthOffsetFeet = -1.0f;
        d.u8NoiseLevel = 5;
        d.u8PeakNoiseLevel = 6;
        d.u8Transducer = 7;
        d.u32TransmitFrequencyHertz = 200000;
        d.u32TimeStampMilliSeconds = 0xCAFEBABE;
        d.u8BandwidthControl = 8;
        d.u32PingIndex = 0x01020304;
        d.bReversePing = TRUE;
        d.u32PPIPositionInfo = 0x0A0B0C0D;
        d.bIsLocal = TRUE;
    }
    std::vector<U8> image(U32 n) const {
        std::vector<U8> out(PING_IMAGE_BYTES + n, 0xEE);
        U_PING_vEncodeImage(&d, n, out.data());
        return out;
    }
};

TEST(PingImage, FieldsLieWhereReceiversReadThem) {
    Ping p;
    const std::vector<U8> b = p.image(1000);
    ASSERT_EQ(b.size(), 1276u);
    struct {
        size_t at;
        U32 value;
        const char* field;
    } const words[] = {
        {4, 1000, "sample count"},
        {8, 0, "sample buffer"},
        {12, 0, "gain buffer"},
        {20, 26, "sample period"},
        {24, 0x56781234, "ping times"},
        {32 + 32, 0xA1B2C3D4, "second fish depth"},
        {32 + 32 + 28, 0, "fish link"},
        {228, static_cast<U32>(-1234567), "longitude"},
        {232, 7654321, "latitude"},
        {236, 0x41480000, "depth 12.5"},
        {240, 0xBF800000, "offset -1.0"},
        {248, 200000, "frequency"},
        {252, 0xCAFEBABE, "time stamp"},
        {260, 0x01020304, "ping index"},
        {268, 0x0A0B0C0D, "position info"},
    };
    for (const auto& w : words)
        EXPECT_EQ(le32(b, w.at), w.value) << w.field << " at " << w.at;
    struct {
        size_t at;
        U8 value;
    } const bytes[] = {{0, 1},   {1, 2},   {2, 3},   {3, 4},    {16, 1},  {17, 0},
                       {28, 2},  {29, 1},  {68, 2},  {69, 200}, {70, 1},  {72, 1},
                       {76, 10}, {77, 20}, {78, 1},  {224, 1},  {244, 5}, {245, 6},
                       {246, 7}, {256, 8}, {264, 1}, {272, 0},  {273, 0}};
    for (const auto& c : bytes)
        EXPECT_EQ(b[c.at], c.value) << "byte " << c.at;
    EXPECT_EQ(std::memcmp(b.data() + 276, p.samples.data(), 1000), 0) << "the samples follow";
}

TEST(PingImage, ADecodedImageGivesBackTheDescriptorButNotItsBuffersOrLocalFlag) {
    Ping p;
    const std::vector<U8> b = p.image(1000);
    std::vector<U8> mine(PING_MAX_SAMPLES);
    PING_DESCRIPTOR d{};
    d.pu8RawSonarData = mine.data();
    const U8* samples = nullptr;
    ASSERT_TRUE(U_PING_bDecodeImage(b.data(), b.size(), &d, &samples));
    EXPECT_EQ(d.pu8RawSonarData, mine.data());
    EXPECT_EQ(samples, b.data() + 276);
    EXPECT_FALSE(d.bIsLocal);
    EXPECT_EQ(d.SimulatedFishList.target[1].pPreviousInstance, nullptr);
    // Every other field survives the trip: encoded again (from the sender's
    // samples), the image is the same to the byte.
    std::vector<U8> again(b.size());
    d.pu8RawSonarData = p.samples.data();
    U_PING_vEncodeImage(&d, 1000, again.data());
    EXPECT_EQ(again, b);
    EXPECT_EQ(d.u32NumberOfSamples, 1000u);
    EXPECT_EQ(d.fDepthMetres, 12.5f);
    EXPECT_EQ(d.Location.s32LongitudeMM, -1234567);
}

TEST(PingImage, ImagesThatDoNotHoldWhatTheyClaimAreRefused) {
    Ping p;
    std::vector<U8> b = p.image(1000);
    PING_DESCRIPTOR d{};
    d.Beam = 9;
    const U8* samples = nullptr;
    struct {
        size_t length;
        U32 count;
        bool ok;
        const char* what;
    } const cases[] = {
        {0, 1000, false, "empty"},
        {275, 0, false, "one byte short of the image"},
        {276, 0, true, "an image without samples"},
        {1276, 1000, true, "exactly its samples"},
        {1275, 1000, false, "one sample short"},
        {1276, 999, true, "more bytes than samples"},
        {1276, 55001, false, "more samples than any ping has"},
        {1276, 0xFFFFFFFF, false, "a count that wraps"},
    };
    for (const auto& c : cases) {
        b[4] = static_cast<U8>(c.count);
        b[5] = static_cast<U8>(c.count >> 8);
        b[6] = static_cast<U8>(c.count >> 16);
        b[7] = static_cast<U8>(c.count >> 24);
        d.Beam = 9;
        EXPECT_EQ(U_PING_bDecodeImage(b.data(), c.length, &d, &samples) == TRUE, c.ok) << c.what;
        if (!c.ok) {
            EXPECT_EQ(d.Beam, 9) << c.what << ": the descriptor is left alone";
        }
    }
    // Fish counts beyond the six records are cut.
    b = p.image(0);
    b[28] = 200;
    ASSERT_TRUE(U_PING_bDecodeImage(b.data(), b.size(), &d, &samples));
    EXPECT_EQ(d.SimulatedFishList.u8NumberOfTargets, FISH_TARGETS_PER_LIST);
}

} // namespace test_ping_image
