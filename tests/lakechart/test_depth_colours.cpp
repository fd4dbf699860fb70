// Depth colours: the rules that turn a tile's coded palette entries into
// display colours (offset, contour spacing, highlight band, safety depth,
// shades, markers, layer types).
#include "lake_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Rgb& c) {
    return o << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

constexpr Rgb kBlack{0, 0, 0}, kHighlight{8, 243, 0}, kHazard{236, 0, 5}, kLifted{178, 165, 99},
    kWater{180, 180, 255}, kKey{255, 0, 255};

Rgb shade(int v) {
    return Rgb{v, v, 255};
}

// Depth codes of the tests: {depth, second depth}.
constexpr int16_t kCodes[][2] = {
    {-2, 0}, {-3, 0}, {4, 0}, {5, 0}, {8, 11}, {12, 15}, {2, 4}, {0, 0}, {10, 10},
};

RGBQUAD4 coded(int k) {
    const int v = k + 32768;
    return RGBQUAD4{254, static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v & 0xFF),
                    0};
}

class LakeDepthColours : public testing::Test {
  protected:
    void SetUp() override {
        std::memset(&g_card, 0, sizeof(g_card));
        g_card.minsym = 0;
        g_card.maxsym = static_cast<int16_t>(std::size(kCodes) - 1);
        for (size_t i = 0; i < std::size(kCodes); ++i) {
            g_card.symDepth[i][0] = kCodes[i][0];
            g_card.symDepth[i][1] = kCodes[i][1];
        }
        cl_reset_parms();
    }
    void TearDown() override {
        ClSetLayerType(0);
        SetOverlayInProgressTN(nullptr);
        std::memset(&g_card, 0, sizeof(g_card));
    }
    static Rgb convert(RGBQUAD4 q) {
        ConvertVexmarColors(1, &q);
        return Rgb{q.r, q.g, q.b};
    }
};

TEST_F(LakeDepthColours, RulesForLinesAndAreas) {
    struct Case {
        const char* what;
        int offset, colours, contours, highlight, range, safety, safetyDepth;
        int code;
        Rgb want;
    };
    const Case cases[] = {
        {"offset +2 lifts a contour at -2 to 0: drawn", 2, 4, 1, 50, 0, 0, 0, 0, kBlack},
        {"offset +2 leaves a contour at -3 above the surface", 2, 4, 1, 50, 0, 0, 0, 1, kLifted},
        {"contours 3: an even depth is drawn", 0, 4, 3, 50, 0, 0, 0, 2, kBlack},
        {"contours 3: an odd depth vanishes into its area", 0, 4, 3, 50, 0, 0, 0, 3, shade(247)},
        {"highlight 10 +-2: area 8-11 reaches the band", 0, 4, 1, 10, 2, 0, 0, 4, kHighlight},
        {"highlight 10 +-2: area 12-15 does not", 0, 4, 1, 10, 2, 0, 0, 5, shade(231)},
        {"highlight 0 range 0: the 0 contour is highlighted", 0, 4, 1, 0, 0, 0, 0, 7, kHighlight},
        {"highlight 0 range 0: areas shaded as without", 0, 4, 1, 0, 0, 0, 0, 4, shade(239)},
        {"highlight 10 range 0: only the exact area", 0, 4, 1, 10, 0, 0, 0, 8, kHighlight},
        {"safety 5: a 2-4 area is a hazard", 0, 4, 1, 50, 0, 1, 5, 6, kHazard},
        {"safety 5: an 8-11 area is not", 0, 4, 1, 50, 0, 1, 5, 4, shade(239)},
        {"no contour lines: a line takes its depth's shade", 0, 4, 0, 50, 0, 0, 0, 2, shade(247)},
        {"no depth colours: water", 0, 0, 0, 50, 0, 0, 0, 4, kWater},
        {"depth colours 2 scale depth 10 to 30", 0, 2, 0, 0, 0, 0, 0, 8, shade(195)},
    };
    for (const Case& c : cases) {
        cl_set_depth_rules(c.offset, c.colours, c.contours, c.highlight, c.range, c.safety,
                           c.safetyDepth);
        EXPECT_EQ(convert(coded(c.code)), c.want) << c.what;
    }
}

TEST_F(LakeDepthColours, ShadesDarkenByFourEveryTwoUnits) {
    const std::pair<int, int> factors[][2] = {{{4, 10}, {235, 0}}, {{2, 10}, {195, 0}},
                                              {{4, 127}, {3, 0}},  {{4, 500}, {1, 0}},
                                              {{7, 10}, {251, 0}}, {{1, 0}, {255, 0}}};
    for (const auto& f : factors) {
        cl_set_depth_rules(0, f[0].first, 0, 0, 0, 0, 0);
        EXPECT_EQ(ColorOfDepth(f[0].second).g, f[1].first)
            << "factor " << f[0].first << " depth " << f[0].second;
    }
}

TEST_F(LakeDepthColours, MarkersOutOfRangeCodesAndLayerTypes) {
    cl_set_depth_rules(0, 4, 1, 0, 0, 0, 0);
    EXPECT_EQ(convert(RGBQUAD4{240, 240, 0, 0}), (Rgb{106, 196, 229})) << "standard resolution";
    EXPECT_EQ(convert(RGBQUAD4{251, 128, 0, 0}), (Rgb{0, 128, 255})) << "high definition";
    EXPECT_EQ(convert(coded(300)), (Rgb{44, 129, 254})) << "a code beyond the table stays";
    EXPECT_EQ(convert(RGBQUAD4{9, 8, 7, 0}), (Rgb{7, 8, 9})) << "other colours stay";
    ClSetLayerType(3);
    EXPECT_EQ(convert(coded(4)), (Rgb{4, 128, 254})) << "layer type 3 draws as stored";
    ClSetLayerType(1);
    int overlay = 1;
    SetOverlayInProgressTN(&overlay);
    EXPECT_EQ(convert(RGBQUAD4{9, 8, 7, 0}), kKey) << "type 1 overlay: other colours vanish";
    EXPECT_EQ(convert(RGBQUAD4{82, 124, 255, 0}), (Rgb{255, 124, 82})) << "except this one";
    EXPECT_EQ(convert(RGBQUAD4{9, 8, 7, 1}), kKey) << "reserved byte 1 on an overlay";
    ClSetLayerType(2);
    EXPECT_EQ(convert(coded(4)), kKey) << "type 2 overlay: shades vanish";
    EXPECT_EQ(convert(coded(2)), kBlack) << "type 2 overlay: contour lines stay";
    EXPECT_EQ(convert(RGBQUAD4{240, 240, 0, 0}), kKey) << "type 2 overlay: markers vanish";
}

} // namespace
