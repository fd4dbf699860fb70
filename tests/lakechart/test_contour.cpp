// Contour following on lakecard's pond: a pick beside its 20-foot ring
// and what it reports, the two halves of the selection image, a closed
// track on the ring with its depths, a new offset, a reversal, picks that
// find nothing, requests that cannot be met, and the ring tables the pixel
// search walks.
#include "lake_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using laketest::Heap;

constexpr int kW = 800, kH = 480;

class LakeContour : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        card_ = new support::TempDir("korvid-lake-contour");
        ASSERT_TRUE(laketest::write_lakecard(card_->path()));
    }
    static void TearDownTestSuite() {
        delete card_;
        card_ = nullptr;
    }
    void SetUp() override {
        inst_ = ClCreateInstance((card_->path() + "/").c_str());
        ASSERT_NE(inst_, nullptr);
        LLtoUTM(23, 34.325, -83.95833333333333, &n0_, &e0_, 17, nullptr, 1);
    }
    void TearDown() override {
        TNWQuillonClear(pick_);
        ClDestroyInstance(inst_);
    }
    void at(double dx, double dy, double* lat, double* lon) const {
        UTMtoLL(23, n0_ + dy, e0_ + dx, 17, 1, lat, lon);
    }
    FTC_FOLLOWER* pick_at(double dx, double dy) {
        double lat = 0, lon = 0;
        at(dx, dy, &lat, &lon);
        return ClTNWPilotInit(inst_, 0, lat, lon, 20, 500, 0, 10, text_, &depth_, az_, deeper_,
                              side_);
    }
    // Track points as metres from the origin point, with their depths.
    struct Pt {
        double x, y;
        int depth;
    };
    std::vector<Pt> points(FTC_FOLLOWER* f) const {
        int n = 0, nd = 0;
        const FTC_POINT* p = GetFTCTrack(f, &n);
        const int* d = GetFTCTrackDepths(f, &nd);
        std::vector<Pt> out;
        for (int i = 0; i < n; ++i) {
            double north = 0, east = 0;
            LLtoUTM(23, p[i].y / 1e6, p[i].x / 1e6, &north, &east, 17, nullptr, 1);
            out.push_back({east - e0_, north - n0_, i < nd ? d[i] : -1});
        }
        return out;
    }
    // Metres from a point outside the pond's 20-foot ring (negative
    // inside): the pond is a bowl of 30 feet and radius 500 m at (2600,
    // -1700), so the ring's radius is 500 / sqrt(3).
    static double off_ring(const Pt& p) {
        return std::hypot(p.x - 2600, p.y + 1700) - 500 / std::sqrt(3.0);
    }
    // Inside the ring at its eastern end, where it runs north and south.
    FTC_FOLLOWER* pick_beside_ring() { return pick_at(2877, -1690); }

    Heap heap_{7 * kW * kH};
    ClInstanceHandle inst_ = nullptr;
    FTC_FOLLOWER* pick_ = nullptr;
    double e0_ = 0, n0_ = 0;
    char text_[32] = "";
    int depth_ = 0, az_[2] = {}, deeper_[2] = {}, side_[2] = {};
    static support::TempDir* card_;
};
support::TempDir* LakeContour::card_ = nullptr;

TEST_F(LakeContour, APickBesideTheRingReportsItsDepthDirectionsAndSides) {
    pick_ = pick_beside_ring();
    ASSERT_NE(pick_, nullptr);
    EXPECT_STREQ(text_, "20 feet");
    EXPECT_EQ(depth_, 20);
    EXPECT_NEAR(az_[0], 90, 20);
    EXPECT_NEAR(az_[1], 270, 20);
    // Heading north the deeper water (the ring's inside) and the pick are
    // on the left; heading south both are on the right.
    EXPECT_EQ(deeper_[0], -1);
    EXPECT_EQ(deeper_[1], 1);
    EXPECT_EQ(side_[0], -1);
    EXPECT_EQ(side_[1], 1);
    EXPECT_EQ(IsFTCTrackContinuous(pick_), 0);
    int n = -1;
    EXPECT_EQ(GetFTCTrack(pick_, &n), nullptr);
    EXPECT_EQ(n, 0);
}

TEST_F(LakeContour, APickInAWideAreaFindsNothingAndKeepsNothing) {
    // The first pick takes the file layer's read cache from the heap.
    EXPECT_EQ(pick_at(-200, -100), nullptr);
    const int free = ClFreeMemorySize();
    EXPECT_EQ(pick_at(-200, -100), nullptr);
    EXPECT_EQ(ClFreeMemorySize(), free);
    // Land alone, and a position the card's zone cannot take.
    EXPECT_EQ(pick_at(3000, 3000), nullptr);
    EXPECT_EQ(ClTNWPilotInit(inst_, 0, 91, 0, 20, 500, 0, 10, text_, &depth_, az_, deeper_, side_),
              nullptr);
    EXPECT_EQ(ClFreeMemorySize(), free);
}

TEST_F(LakeContour, TheSelectionImagePaintsEachHalfOfTheRingInItsColour) {
    pick_ = pick_beside_ring();
    ASSERT_NE(pick_, nullptr);
    const FTC_RGBQUAD colours[2] = {{0, 0, 255, 0}, {255, 0, 0, 0}};
    ASSERT_EQ(TNWQuillonEnableSelectionImage(pick_, colours, 1, 0), 1);
    std::vector<unsigned char> px(kW * kH);
    ClBitmap bm{kW, kH, px.data()};
    ClRenderChartParams p = laketest::base_params();
    at(2600, -1700, &p.dblLatitude, &p.dblLongitude);
    p.dblScale = 4;
    ASSERT_EQ(ClRenderChart(inst_, &p, &bm, nullptr, nullptr), clError_Success);
    ClPalette* pal = nullptr;
    ClGetChartPalette(inst_, &pal);
    long red = 0, blue = 0;
    for (unsigned char i : px) {
        const ClColor c = pal->colors[i];
        red += c.ucRed == 255 && c.ucGreen == 0 && c.ucBlue == 0;
        blue += c.ucRed == 0 && c.ucGreen == 0 && c.ucBlue == 255;
    }
    EXPECT_GT(red, 300);
    EXPECT_GT(blue, 300);
    EXPECT_NEAR(static_cast<double>(red) / (red + blue), 0.5, 0.2) << red << " red " << blue;
    // Without the selection the render has neither colour.
    TNWQuillonClear(pick_);
    pick_ = nullptr;
    ASSERT_EQ(ClRenderChart(inst_, &p, &bm, nullptr, nullptr), clError_Success);
    red = blue = 0;
    for (unsigned char i : px) {
        const ClColor c = pal->colors[i];
        red += c.ucRed == 255 && c.ucGreen == 0 && c.ucBlue == 0;
        blue += c.ucRed == 0 && c.ucGreen == 0 && c.ucBlue == 255;
    }
    EXPECT_EQ(red + blue, 0);
}

TEST_F(LakeContour, ATrackClosesOnTheRingAndFollowsNewOffsetsAndReversals) {
    pick_ = pick_beside_ring();
    ASSERT_NE(pick_, nullptr);
    FTC_FOLLOWER* one = TNWQuillonRequestTrack(pick_, 1, 0, 0, DPOINT{0, 0}, 0, 15, 0, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(IsFTCTrackContinuous(one), 1);
    const std::vector<Pt> ring = points(one);
    ASSERT_EQ(ring.size(), 500u);
    for (const Pt& q : ring) {
        EXPECT_LT(std::fabs(off_ring(q)), 4) << q.x << "," << q.y;
        EXPECT_NEAR(q.depth, 200, 10) << q.x << "," << q.y;
    }
    // Direction 1 runs north from the pick.
    EXPECT_GT(ring[5].y, ring[0].y);

    // A new offset of 20 m: to the right of a northward run at the east
    // end, so outside the ring, in the 18-20 foot area.
    FTC_FOLLOWER* five = TNWQuillonRequestTrack(one, 5, 0, 0, DPOINT{0, 0}, 20, 35, 0, 1);
    ASSERT_NE(five, nullptr);
    const std::vector<Pt> wide = points(five);
    ASSERT_EQ(wide.size(), 500u);
    int outside = 0;
    for (const Pt& q : wide) {
        outside += off_ring(q) > 16 && off_ring(q) < 24;
        EXPECT_EQ(q.depth, 190) << q.x << "," << q.y;
    }
    EXPECT_EQ(outside, 500);

    // Reversed: the offset changes sign, so the track stays outside, and
    // runs south.
    FTC_FOLLOWER* four = TNWQuillonRequestTrack(five, 4, 0, 0, DPOINT{0, 0}, 20, 35, 0, 1);
    ASSERT_NE(four, nullptr);
    const std::vector<Pt> back = points(four);
    ASSERT_FALSE(back.empty());
    EXPECT_LT(back[5].y, back[0].y);
    for (const Pt& q : back) {
        EXPECT_NEAR(off_ring(q), 20, 4) << q.x << "," << q.y;
        EXPECT_EQ(q.depth, 190) << q.x << "," << q.y;
    }

    // Depths read with the lake level's offset, never below 0.
    DepthOffset = -2;
    int n = 0;
    EXPECT_EQ(GetFTCTrackDepths(five, &n)[0], 170);
    DepthOffset = -30;
    EXPECT_EQ(GetFTCTrackDepths(five, &n)[0], 0);
    DepthOffset = 0;
    for (FTC_FOLLOWER* f : {one, five, four})
        TNWQuillonClear(f);
}

TEST_F(LakeContour, RequestsThatCannotBeMetGiveNoFollower) {
    int n = -1;
    EXPECT_EQ(GetFTCTrack(nullptr, &n), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(GetFTCTrackDepths(nullptr, &n), nullptr);
    EXPECT_EQ(IsFTCTrackContinuous(nullptr), 0);
    EXPECT_EQ(TNWQuillonRequestTrack(nullptr, 1, 0, 0, DPOINT{0, 0}, 0, 15, 0, 1), nullptr);
    pick_ = pick_beside_ring();
    ASSERT_NE(pick_, nullptr);
    const int free = ClFreeMemorySize();
    for (int option : {0, 8, 5, 6, 7}) // 5-7 need a traced track
        EXPECT_EQ(TNWQuillonRequestTrack(pick_, option, 0, 0, DPOINT{0, 0}, 0, 15, 0, 1), nullptr)
            << option;
    EXPECT_EQ(ClFreeMemorySize(), free);
}

TEST_F(LakeContour, APointCountTheHeapCannotHoldGivesNoTrackAndNoReset) {
    double lat = 0, lon = 0;
    at(2877, -1690, &lat, &lon);
    // 90,000 points of traced, work and track arrays are megabytes more
    // than the chart's heap has left.
    pick_ =
        ClTNWPilotInit(inst_, 0, lat, lon, 20, 90000, 0, 10, text_, &depth_, az_, deeper_, side_);
    ASSERT_NE(pick_, nullptr);
    const int free = ClFreeMemorySize();
    EXPECT_EQ(TNWQuillonRequestTrack(pick_, 1, 0, 0, DPOINT{0, 0}, 0, 15, 0, 1), nullptr);
    EXPECT_EQ(ClFreeMemorySize(), free);
}

TEST(LakeRings, TheSearchRingsRunInTheirOrder) {
    const int ring1[8][2] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}, {-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    const int ring2[16][2] = {{-2, 0}, {-2, 1},  {-2, 2},  {-1, 2}, {0, 2},  {1, 2},
                              {2, 2},  {2, 1},   {2, 0},   {2, -1}, {2, -2}, {1, -2},
                              {0, -2}, {-1, -2}, {-2, -2}, {-2, -1}};
    int x = 0, y = 0;
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(cl_ring_offset(1, i, &x, &y), 1);
        EXPECT_EQ(x, ring1[i][0]) << i;
        EXPECT_EQ(y, ring1[i][1]) << i;
    }
    for (int i = 0; i < 16; ++i) {
        ASSERT_EQ(cl_ring_offset(2, i, &x, &y), 1);
        EXPECT_EQ(x, ring2[i][0]) << i;
        EXPECT_EQ(y, ring2[i][1]) << i;
    }
    // Rings 3-5: 8r cells, each once, all at Chebyshev distance r, from
    // (-r, 0) to (-r, -1).
    for (int r = 3; r <= 5; ++r) {
        std::vector<std::pair<int, int>> seen;
        for (int i = 0; cl_ring_offset(r, i, &x, &y); ++i) {
            EXPECT_EQ(std::max(std::abs(x), std::abs(y)), r);
            seen.push_back({x, y});
        }
        ASSERT_EQ(seen.size(), static_cast<size_t>(8 * r));
        EXPECT_EQ(seen.front(), std::make_pair(-r, 0));
        EXPECT_EQ(seen.back(), std::make_pair(-r, -1));
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
    }
    EXPECT_EQ(cl_ring_offset(6, 0, &x, &y), 0);
}

} // namespace
