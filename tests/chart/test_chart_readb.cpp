// The reads of the port-services and tide code: file reads through a
// CHART_CONTEXT, and the decoders of a record in memory, the float's zero and
// no-value rules above all.
#include "chart/access/t_chart_readb.h"
#include "chart/access/u_chart_cache.h"
#include "chart_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool is_no_value(FLOAT v) {
    static const unsigned char marker[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    return std::memcmp(&v, marker, sizeof v) == 0;
}

struct FLOAT_CASE {
    unsigned char bytes[4]; // card order
    double value;           // NAN: the no-value marker
};

TEST(ChartReadb, FloatsDecodeExactlyNearTheBiasAndGiveZeroOrTheMarkerBeyond) {
    const FLOAT_CASE cases[] = {
        {{0x00, 0x00, 0x80, 0x3F}, 1.0},
        {{0x00, 0x00, 0x80, 0xBF}, -1.0},
        {{0x00, 0x00, 0x00, 0x00}, 0.0},
        {{0x00, 0x00, 0x00, 0x80}, 0.0}, // negative zero: 0.0
        {{0x01, 0x00, 0x00, 0x00}, 0.0}, // a denormal
        {{0xFF, 0xFF, 0x7F, 0x80}, 0.0}, // the largest negative denormal
        {{0x00, 0x00, 0xC0, 0x3F}, 1.5},
        {{0xDB, 0x0F, 0x49, 0x40}, 3.1415927410125732},
        {{0x00, 0x00, 0x00, 0x3F}, 0.5},                   // e = 126: d = 1
        {{0x00, 0x00, 0x00, 0x4F}, 2147483648.0},          // 2^31, e = 158
        {{0xFF, 0xFF, 0x7F, 0x4F}, 4294967040.0},          // just below 2^32
        {{0x00, 0x00, 0x80, 0x4F}, NAN},                   // 2^32: d = 32
        {{0x00, 0x00, 0x00, 0x30}, 4.656612873077393e-10}, // 2^-31, e = 96
        {{0x00, 0x00, 0x80, 0x2F}, NAN},                   // 2^-32: d = 32
        {{0x00, 0x00, 0x00, 0x2F}, NAN},                   // e = 94: d = 33
        {{0x00, 0x00, 0x80, 0x7F}, NAN},                   // infinity
        {{0x00, 0x00, 0xC0, 0x7F}, NAN},                   // a NaN
        {{0xFF, 0xFF, 0xFF, 0xFF}, NAN},                   // the card's missing value
        {{0x00, 0x00, 0x80, 0x00}, NAN},                   // the smallest normal, 2^-126
    };
    for (const FLOAT_CASE& c : cases) {
        const UCHAR* cursor = c.bytes;
        const FLOAT v = ch_ReadFloatCache(&cursor);
        EXPECT_EQ(cursor, c.bytes + 4);
        if (std::isnan(c.value)) {
            EXPECT_TRUE(is_no_value(v)) << std::hex << int(c.bytes[3]) << int(c.bytes[2]);
        } else {
            EXPECT_EQ(v, c.value) << std::hex << int(c.bytes[3]) << int(c.bytes[2]);
            EXPECT_FALSE(std::signbit(v) && c.value == 0.0);
        }
    }
}

// Every single whose exponent lies within 31 of the bias decodes to the
// single's own value.
TEST(ChartReadb, FloatsWithinRangeAgreeWithTheMachinesSingles) {
    U32 bits = 0x12345678;
    for (int i = 0; i < 100000; ++i) {
        bits = bits * 1664525u + 1013904223u;
        const S32 e = static_cast<S32>((bits >> 23) & 0xFF);
        const unsigned char b[4] = {
            static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
            static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
        const UCHAR* cursor = b;
        const FLOAT v = ch_ReadFloatCache(&cursor);
        if (e == 0) {
            EXPECT_EQ(v, 0.0);
        } else if (e - 127 > 31 || 127 - e > 31) {
            EXPECT_TRUE(is_no_value(v)) << std::hex << bits;
        } else {
            float f;
            std::memcpy(&f, &bits, 4);
            EXPECT_EQ(v, static_cast<double>(f)) << std::hex << bits;
        }
    }
}

TEST(ChartReadb, IntegersInMemoryAreLittleEndianWithTheirSigns) {
    const unsigned char bytes[] = {0x00, 0x80, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0x80};
    struct CASE {
        int at;
        const char* reader;
        long long value;
        int advance;
    };
    const CASE cases[] = {
        {0, "udword", 32768, 4},     {4, "udword", 0xFFFFFFFEll, 4},
        {4, "sdword", -2, 4},        {0, "word", -32768, 2},
        {4, "word", -2, 2},          {2, "word", 0, 2},
        {8, "byte", -128, 1},        {0, "byte", 0, 1},
        {1, "sdword", -33554304, 4},
    };
    for (const CASE& c : cases) {
        const UCHAR* cursor = bytes + c.at;
        const std::string r = c.reader;
        const long long v = r == "udword"   ? static_cast<long long>(ch_GetChUDblWordCache(&cursor))
                            : r == "sdword" ? ch_GetChSDblWordCache(&cursor)
                            : r == "word"   ? ch_ReadWordCache(&cursor)
                                            : ch_ReadByteCache(&cursor);
        EXPECT_EQ(v, c.value) << r << " at " << c.at;
        EXPECT_EQ(cursor, bytes + c.at + c.advance) << r;
    }
    // A writable record reads the same.
    unsigned char record[4] = {0x78, 0x56, 0x34, 0x12};
    UCHAR* w = record;
    EXPECT_EQ(ch_GetChUDblWordCache(&w), 0x12345678u);
    EXPECT_EQ(w, record + 4);
}

TEST(ChartReadb, FileReadsAdvanceTheContextByWhatTheyRead) {
    U_CHART_CACHE_vInit();
    const auto bytes = chart_test::pattern("/mnt/mmc0/DIZEVUZO/CHARTS/P.BP2", 2000);
    const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/DIZEVUZO/CHARTS/P.BP2",
                                                  CHART_FILETYPE_BP2);
    ASSERT_NE(id, U_CHART_CACHE_NO_CHART);
    CHART_CONTEXT ctx{static_cast<SINT>(id), 510};
    EXPECT_EQ(ch_ReadByte(&ctx), bytes[510]);
    EXPECT_EQ(ctx.Address, 511u);
    EXPECT_EQ(ch_ReadWord(&ctx), bytes[511] | (bytes[512] << 8));
    EXPECT_EQ(ctx.Address, 513u);
    const U32 u = bytes[513] | (bytes[514] << 8) | (bytes[515] << 16) | (U32(bytes[516]) << 24);
    EXPECT_EQ(ch_GetChUDblWord(&ctx), u);
    EXPECT_EQ(ctx.Address, 517u);
    ctx.Address = 513;
    EXPECT_EQ(ch_GetChSDblWord(&ctx), static_cast<SLONG>(u));
    UCHAR block[600];
    ch_ReadBlock(&ctx, sizeof block, block);
    EXPECT_EQ(ctx.Address, 517u + sizeof block);
    EXPECT_EQ(0, std::memcmp(block, bytes.data() + 517, sizeof block));
    // A failed read leaves the context where the delivered bytes end.
    ctx.Address = 1998;
    BOOLEAN ok = TRUE;
    ASSERT_TRUE(chart_test::in_task(CHARTINFOTASK,
                                    [&] { ok = chart_recover([&] { ch_GetChUDblWord(&ctx); }); }));
    EXPECT_FALSE(ok);
    EXPECT_EQ(ctx.Address, 1998u);
    U_CHART_CACHE_vCloseAllChartFiles();
}

} // namespace
