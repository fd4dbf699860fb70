// Coordinate blocks and the vector reader: the step codes, scaled and
// over-zoomed decoding, full buffers and their resumption, lines that
// continue across blocks, and our writer's encoder against the reader.
#include "vchart/Gp2Chart.h"
#include "vchart_test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using chartcard::BYTES;
using chartcard::CARD_POINT;
using chartcard::put_u16;
using chartcard::put_u32;
using vchart_test::open_card;
using vchart_test::read_card;

class Vectors : public ::testing::Test {
  protected:
    void SetUp() override { U_CHART_CACHE_vInit(); }
    void TearDown() override { U_CHART_CACHE_vCloseAllChartFiles(); }
};

struct BLOCK {
    uint16_t x0, y0;
    BYTES steps; // without the end code
    uint32_t bits = CH2_COORDS_NEW_LINE;
};

// A pointer list (byte count) at address 0, then the blocks; a second
// list when given.
BYTES card_of(const std::vector<BLOCK>& blocks, const std::vector<BLOCK>& second = {}) {
    const size_t lists = 2 + 4 * (blocks.size() + second.size());
    BYTES card;
    std::vector<BYTES> data;
    uint32_t at = static_cast<uint32_t>(lists);
    std::vector<uint32_t> pointers;
    for (const auto* list : {&blocks, &second})
        for (const BLOCK& b : *list) {
            BYTES d;
            put_u16(&d, b.x0);
            put_u16(&d, b.y0);
            d.insert(d.end(), b.steps.begin(), b.steps.end());
            d.push_back(0);
            pointers.push_back(at | b.bits);
            at += static_cast<uint32_t>(d.size());
            data.push_back(d);
        }
    size_t k = 0;
    for (const auto* list : {&blocks, &second}) {
        card.push_back(static_cast<uint8_t>(list->size()));
        for (size_t i = 0; i < list->size(); ++i)
            put_u32(&card, pointers[k++]);
    }
    for (const BYTES& d : data)
        card.insert(card.end(), d.begin(), d.end());
    return card;
}

struct CALL {
    ERRORCODE result;
    PROCESSSTATE2 state;
    BOOL hidden;
    std::vector<std::pair<SINT, SINT>> points;
};

// Every ch2_GetVector (or the bridge's) call until the geometry ends.
std::vector<CALL> decode(const BYTES& card, SINT scaling, bool bridge = false, UINT32 ox = 0,
                         UINT32 oy = 0) {
    const SINT id = open_card(card);
    std::vector<CALL> calls;
    EXPECT_TRUE(read_card([&] {
        MAPCONTEXT2 map{};
        map.sMapHeader.iChartDeviceId = id;
        map.sRecordContext.ucNoOfBytesForLengthsWithinRecord = 1;
        map.sChartView.iScaling = scaling;
        map.sChartView.ulViewOrigX = ox;
        map.sChartView.ulViewOrigY = oy;
        LAYERCONTEXT2 layer{};
        layer.usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
        FEATURECONTEXT2 f{};
        f.ulVectorOrRelationDataAddress = 0;
        VECTORCONTEXT2 v{};
        MAPDATA2 d{};
        for (int n = 0; n < 10000 && layer.usCurrentState != LAYERSTATE_ENDOF_RECORD2; ++n) {
            CALL c;
            c.result = bridge ? ch2_GetVectorForBridge(&map, &layer, &f, &v, &d)
                              : ch2_GetVector(&map, &layer, &f, &v, &d);
            c.state = layer.usCurrentState;
            c.hidden = v.bIsHiddenLine;
            for (SINT i = 0; i + 1 < d.iCount; i += 2)
                c.points.push_back({d.iBuf[i], d.iBuf[i + 1]});
            calls.push_back(c);
        }
        // Once complete, a call gives nothing.
        EXPECT_EQ(ch2_GetVector(&map, &layer, &f, &v, &d), GP_OK);
        EXPECT_EQ(d.iCount, 0);
    }));
    U_CHART_CACHE_vCloseAllChartFiles();
    return calls;
}

using POINTS = std::vector<std::pair<SINT, SINT>>;

TEST_F(Vectors, StepCodesMoveThePoint) {
    struct CASE {
        const char* what;
        BYTES steps;
        SINT scaling;
        POINTS points;
    };
    const CASE cases[] = {
        {"short", {0x1F}, 0, {{1000, 2000}, {1001, 1999}}},
        {"short negative x", {0x90}, 0, {{1000, 2000}, {993, 2000}}},
        {"byte dx", {0x83, 0xFE}, 0, {{1000, 2000}, {998, 2003}}},
        {"byte dy", {0x38, 0x05}, 0, {{1000, 2000}, {1003, 2005}}},
        {"medium", {0x89, 0x80, 0x7F}, 0, {{1000, 2000}, {872, 2127}}},
        {"absolute", {0x88, 0x10, 0x00, 0x20, 0x00, 0x11}, 0, {{1000, 2000}, {16, 32}, {17, 33}}},
        // Four steps of one unit at scaling 2 make one pixel, after the
        // fourth.
        {"scaled", {0x10, 0x10, 0x10, 0x10}, 2, {{250, 500}, {251, 500}}},
        // 993 and 994 both lie in pixel 248.
        {"scaled back", {0x90, 0x10}, 2, {{250, 500}, {248, 500}}},
        {"scaled absolute", {0x88, 0x07, 0x00, 0x09, 0x00, 0x10}, 2, {{250, 500}, {1, 2}, {2, 2}}},
        {"over-zoom", {0x11, 0x0F}, -3, {{8000, 16000}, {8008, 16008}, {8008, 16000}}},
        {"over-zoom absolute", {0x88, 0x02, 0x00, 0x03, 0x00}, -3, {{8000, 16000}, {16, 24}}},
    };
    for (const CASE& c : cases) {
        const auto calls = decode(card_of({{1000, 2000, c.steps}}), c.scaling);
        ASSERT_EQ(calls.size(), 1u) << c.what;
        EXPECT_EQ(calls[0].result, GP_OK) << c.what;
        EXPECT_EQ(calls[0].state, LAYERSTATE_ENDOF_RECORD2) << c.what;
        EXPECT_EQ(calls[0].points, c.points) << c.what;
    }
}

TEST_F(Vectors, FullBuffersResumeWithTheirLastPoint) {
    BYTES steps(100, 0x10); // 100 steps of (1, 0)
    const auto calls = decode(card_of({{0, 0, steps}}), 0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].result, CH2_WARN_BUFFER_FULL);
    EXPECT_EQ(calls[0].state, LAYERSTATE_BUFFER_FULL2);
    ASSERT_EQ(calls[0].points.size(), 64u);
    EXPECT_EQ(calls[0].points.back(), std::make_pair(63, 0));
    EXPECT_EQ(calls[1].result, GP_OK);
    ASSERT_EQ(calls[1].points.size(), 38u);
    EXPECT_EQ(calls[1].points.front(), std::make_pair(63, 0));
    EXPECT_EQ(calls[1].points.back(), std::make_pair(100, 0));
    // Scaled, the remainders carry across the break.
    BYTES many(300, 0x10);
    const auto scaled = decode(card_of({{1, 0, many}}), 2);
    POINTS all;
    for (const CALL& c : scaled)
        all.insert(all.end(), c.points.begin() + (all.empty() ? 0 : 1), c.points.end());
    ASSERT_EQ(all.size(), 76u); // (1 + 300) / 4 steps past the start's pixel
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i], std::make_pair(static_cast<SINT>(i), 0)) << i;
}

TEST_F(Vectors, BlocksContinueOrStartLines) {
    struct CASE {
        uint32_t second_bits;
        ERRORCODE first_result;
        BOOL second_hidden;
    };
    for (const CASE& c : {CASE{0, CH2_WARN_LINE_CONTINUES, FALSE},
                          {CH2_COORDS_NEW_LINE, GP_OK, FALSE},
                          {CH2_COORDS_HIDDEN, CH2_WARN_LINE_CONTINUES, TRUE}}) {
        const auto calls = decode(card_of({{5, 5, {0x11}}, {6, 6, {0x11}, c.second_bits}}), 0);
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].result, c.first_result);
        EXPECT_EQ(calls[0].state, LAYERSTATE_BUFFER_RETURNED2);
        EXPECT_EQ(calls[0].hidden, FALSE);
        EXPECT_EQ(calls[1].result, GP_OK);
        EXPECT_EQ(calls[1].state, LAYERSTATE_ENDOF_RECORD2);
        EXPECT_EQ(calls[1].hidden, c.second_hidden);
        EXPECT_EQ(calls[1].points, (POINTS{{6, 6}, {7, 7}}));
    }
    // No blocks: no points, done at once.
    const auto none = decode(card_of({}), 0);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].result, GP_OK);
    EXPECT_TRUE(none[0].points.empty());
    // The bridge list is the second one.
    const auto bridge = decode(card_of({{1, 1, {}}}, {{9, 9, {0x1F}}}), 0, true);
    ASSERT_EQ(bridge.size(), 1u);
    EXPECT_EQ(bridge[0].points, (POINTS{{9, 9}, {10, 8}}));
}

TEST_F(Vectors, AScalingBeyondTheTablesIsRefused) {
    for (SINT scaling : {7, 12, 40}) {
        const auto calls = decode(card_of({{5, 5, {0x11, 0x11}}}), scaling);
        ASSERT_EQ(calls.size(), 1u) << scaling;
        EXPECT_EQ(calls[0].result, CH2_WARN_SCALE_TOO_LARGE) << scaling;
        EXPECT_TRUE(calls[0].points.empty());
        EXPECT_EQ(calls[0].state, LAYERSTATE_ENDOF_RECORD2);
    }
    const auto six = decode(card_of({{64, 64, {0x11}}}), 6);
    ASSERT_EQ(six.size(), 1u);
    EXPECT_EQ(six[0].points, (POINTS{{1, 1}}));
}

// What the reader gives for points at a scaling: at and above 0 the view
// pixel of each point, a point only when the pixel changes (an absolute
// step always adds one); below 0 every point enlarged.
POINTS expected(const std::vector<CARD_POINT>& pts, const std::vector<bool>& absolute, SINT s,
                SINT ox, SINT oy) {
    POINTS out;
    for (size_t i = 0; i < pts.size(); ++i) {
        std::pair<SINT, SINT> p;
        if (s >= 0)
            p = {(pts[i].x - ox) >> s, (pts[i].y - oy) >> s};
        else
            p = {(pts[i].x - ox) * (1 << -s), (pts[i].y - oy) * (1 << -s)};
        if (i == 0 || s < 0 || absolute[i] || p != out.back()) out.push_back(p);
    }
    return out;
}

// A view whose corner lies west and south of the map has a negative origin
// (kept in the unsigned field): the map's points lie east and north of it.
TEST_F(Vectors, AnOriginWestAndSouthOfTheMapPlacesThePointsInsideTheView) {
    const UINT32 west = static_cast<UINT32>(-100), south = static_cast<UINT32>(-50);
    const auto plain = decode(card_of({{1000, 2000, {0x1F}}}), 0, false, west, south);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].points, (POINTS{{1100, 2050}, {1101, 2049}}));
    const auto scaled =
        decode(card_of({{1000, 2000, {0x88, 0x07, 0x00, 0x09, 0x00}}}), 2, false, west, south);
    ASSERT_EQ(scaled.size(), 1u);
    EXPECT_EQ(scaled[0].points, (POINTS{{275, 512}, {26, 14}}));
}

TEST_F(Vectors, TheWritersEncodingDecodesToItsPoints) {
    std::mt19937 random(46);
    for (int round = 0; round < 40; ++round) {
        // Walks with steps of every size, no repeated point.
        std::vector<CARD_POINT> pts{{30000, 30000}};
        std::uniform_int_distribution<int> kind(0, 9), small(-7, 7), medium(-128, 127),
            far(-3000, 3000);
        while (pts.size() < 300) {
            const int k = kind(random);
            CARD_POINT d = k < 5   ? CARD_POINT{small(random), small(random)}
                           : k < 8 ? CARD_POINT{medium(random), small(random)}
                           : k < 9 ? CARD_POINT{medium(random), medium(random)}
                                   : CARD_POINT{far(random), far(random)};
            const CARD_POINT next{pts.back().x + d.x, pts.back().y + d.y};
            if ((d.x == 0 && d.y == 0) || next.x < 0 || next.x > 0xFFFF || next.y < 0 ||
                next.y > 0xFFFF)
                continue;
            pts.push_back({pts.back().x + d.x, pts.back().y + d.y});
        }
        const BYTES steps = chartcard::encode_steps(pts);
        // Which steps the encoder wrote as absolute positions.
        std::vector<bool> absolute(pts.size(), false);
        for (size_t i = 0, at = 0; i + 1 < pts.size(); ++i) {
            const uint8_t code = steps[at];
            absolute[i + 1] = code == 0x88;
            at += code == 0x88                                       ? 5
                  : code == 0x89                                     ? 3
                  : ((code & 0xF0) == 0x80 || (code & 0x0F) == 0x08) ? 2
                                                                     : 1;
        }
        BYTES body(steps.begin(), steps.end() - 1);
        const BYTES card =
            card_of({{static_cast<uint16_t>(pts[0].x), static_cast<uint16_t>(pts[0].y), body}});
        for (SINT s : {-2, 0, 1, 2, 3, 4, 5, 6}) {
            const SINT ox = 29000, oy = 28000;
            const auto calls = decode(card, s, false, ox, oy);
            POINTS got;
            for (const CALL& c : calls)
                got.insert(got.end(), c.points.begin() + (got.empty() ? 0 : 1), c.points.end());
            EXPECT_EQ(got, expected(pts, absolute, s, ox, oy))
                << "round " << round << " scaling " << s;
        }
    }
}

} // namespace
