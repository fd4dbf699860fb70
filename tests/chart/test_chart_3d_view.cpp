// The 3D view stack, the camera's visible ground and the clipping of
// segments to it (against python3-shapely), and projection across the
// date line.
#include "chart/3d_view/t_chart_3d_view.h"
#include "chart/views/t_chart_3d_internal.h"
#include "nav/maths/u_nav_geometry.h"

#include "support/command.h"
#include "support/files.h"
#include "support/need.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr S32 kWidth = 800;
constexpr S32 kHeight = 480;
constexpr S32 kEyeOffset = 1024; // scale 16

class View3D : public ::testing::Test {
  protected:
    void SetUp() override {
        qvDisplay_Init(&s_Display, kWidth, kHeight, nullptr, nullptr, nullptr);
        g_CurDisplay = &s_Display;
        s_NVI = NAV_VIEW_INFO{};
        s_NVI.nWindowWidth = kWidth;
        s_NVI.nWindowHeight = kHeight;
        s_NVI.CenterOffset = POINT{kWidth / 2, 100};
        s_NVI.ptOffsetCenterMM = POINT{1500000, 6000000};
        s_NVI.ptDataOrigin = POINT{1490000, 5990000};
        s_NVI.nEyeOffsetMM = kEyeOffset;
        t_chart_3d_forget_clip_cache();
        T_CHART_3D_vUpdate3DView(&s_NVI);
    }
    void TearDown() override {
        qvDisplay_Release(&s_Display);
        g_CurDisplay = nullptr;
    }

    // Screen position of a point relative to the view centre.
    POINT project(POINT p, S32 altitude = 0) {
        T_CHART_3D_vProjectPoint(&p, altitude, &s_NVI.ptOffsetCenterMM, &s_NVI.ptDataOrigin,
                                 nullptr);
        return p;
    }
};

TEST_F(View3D, ThreePushesAboveTheTasksViewWorkAndAFourthIsFatal) {
    // The fatal report goes to the working directory's log.
    support::TempDir cwd("korvid-3dview");
    setenv("KORVID_CWD", cwd.path().c_str(), 1);
    s_NVI.fHeading = 42.0f;
    NAV_VIEW_INFO* a = T_CHART_3D_pPush3DView();
    EXPECT_NE(a, &s_NVI);
    EXPECT_EQ(a->fHeading, 42.0f);
    a->fHeading = 7.0f;
    NAV_VIEW_INFO* b = T_CHART_3D_pPush3DView();
    EXPECT_EQ(b->fHeading, 7.0f) << "a push copies the top, not the task's view";
    NAV_VIEW_INFO* c = T_CHART_3D_pPush3DView();
    EXPECT_EQ(t_chart_3d_stack_depth(), 3);
    EXPECT_EQ(s_Display.MVStackPtr, 3);
    EXPECT_EQ(s_Display.ProjStackPtr, 3);
    EXPECT_EXIT(T_CHART_3D_pPush3DView(), ::testing::ExitedWithCode(10), "");
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(T_CHART_3D_pPop3DView(), b);
    EXPECT_EQ(T_CHART_3D_pPop3DView(), a);
    EXPECT_EQ(T_CHART_3D_pPop3DView(), &s_NVI);
    EXPECT_EQ(s_NVI.fHeading, 42.0f);
    EXPECT_EQ(s_Display.MVStackPtr, 0);
    EXPECT_EQ(s_Display.ProjStackPtr, 0);
    EXPECT_EXIT(T_CHART_3D_pPop3DView(), ::testing::ExitedWithCode(10), "");
}

TEST_F(View3D, PoppingRestoresTheCameraOfTheViewBelow) {
    s_NVI.fHeading = 30.0f;
    T_CHART_3D_vUpdate3DView(&s_NVI);
    const POINT before = project(POINT{200, 900});
    NAV_VIEW_INFO* turned = T_CHART_3D_pPush3DView();
    turned->fHeading = 200.0f;
    T_CHART_3D_vUpdate3DView(turned);
    EXPECT_NE(project(POINT{200, 900}).x, before.x);
    T_CHART_3D_pPop3DView();
    const POINT after = project(POINT{200, 900});
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
}

// The clip values describe what the heading-0 camera sees between screen
// rows 94 and 479: their corners project back onto those rows and the
// window's edge columns.
TEST_F(View3D, TheClipValuesOutlineWhatTheCameraSees) {
    const NAV_VIEW_INFO& v = s_NVI;
    EXPECT_LT(v.nClipBottom, 0) << "the bottom row shows ground behind the centre";
    EXPECT_GT(v.nHorizonMM, kEyeOffset);
    EXPECT_LT(v.nClipRightBottom - v.nClipLeftBottom, v.nClipRightHorizon - v.nClipLeftHorizon);
    EXPECT_NEAR(v.nClipLeftBottom, -v.nClipRightBottom, 2) << "centred column, symmetric wedge";
    struct ROW {
        S32 y, left, right, bitmapRow;
    };
    for (const ROW& r : {ROW{v.nClipBottom, v.nClipLeftBottom, v.nClipRightBottom, 0},
                         ROW{v.nHorizonMM, v.nClipLeftHorizon, v.nClipRightHorizon, 479 - 94}}) {
        // Along one screen row the ground maps linearly to columns.
        for (int tenth : {1, 5, 9}) {
            const S32 x = r.left + (r.right - r.left) * tenth / 10;
            const POINT p = project(POINT{x, r.y});
            EXPECT_NEAR(p.x, (kWidth - 1) * tenth / 10, 2) << "y " << r.y << " tenth " << tenth;
            EXPECT_NEAR(p.y, r.bitmapRow, 1) << "y " << r.y << " tenth " << tenth;
        }
    }
}

TEST_F(View3D, TheClipComputationIsCachedOnWidthAndEyeOffset) {
    const NAV_VIEW_INFO first = s_NVI;
    // Another view record with the same width and eye offset: nothing changes.
    NAV_VIEW_INFO other = s_NVI;
    other.nWindowHeight = 200;
    other.nHorizonMM = 5;
    other.nClipBottom = 6;
    T_CHART_3D_vCalculateClipFactors(&other);
    EXPECT_EQ(other.nHorizonMM, 5);
    EXPECT_EQ(other.nClipBottom, 6);
    EXPECT_EQ(s_NVI.nHorizonMM, first.nHorizonMM);

    struct CASE {
        const char* what;
        S32 width, eye;
    };
    for (const CASE& c :
         {CASE{"eye offset", kWidth, 2 * kEyeOffset}, CASE{"width", 626, 2 * kEyeOffset}}) {
        const S32 horizon = s_NVI.nHorizonMM;
        const S32 right = s_NVI.nClipRightBottom;
        s_NVI.nWindowWidth = c.width;
        s_NVI.CenterOffset.x = c.width / 2;
        s_NVI.nEyeOffsetMM = c.eye;
        T_CHART_3D_vUpdate3DView(&s_NVI);
        EXPECT_TRUE(s_NVI.nHorizonMM != horizon || s_NVI.nClipRightBottom != right) << c.what;
    }
}

TEST_F(View3D, AClipComputationDuringTheTasksCameraUpdateLeavesTheTilePathAlone) {
    s_NVI.fHeading = 90.0f;
    s_Display.UpdateOpenGlMatrix = TRUE;
    T_CHART_3D_vUpdate3DView(&s_NVI);
    const qvMatrix kept = s_Display.OpenGlMatrix;
    const S32 offsetX = s_Display.vertOffsetX, offsetY = s_Display.vertOffsetY;
    t_chart_3d_forget_clip_cache(); // the clip values are computed anew

    T_CHART_3D_vUpdate3DView(&s_NVI);
    EXPECT_EQ(s_Display.vertOffsetX, offsetX);
    EXPECT_EQ(s_Display.vertOffsetY, offsetY);
    EXPECT_EQ(0, std::memcmp(&kept, &s_Display.OpenGlMatrix, sizeof kept))
        << "the heading-0 camera of the clip computation became the tile path's matrix";
    s_Display.UpdateOpenGlMatrix = FALSE;
}

TEST_F(View3D, TheTilePathsVertexOffsetsFollowTheCameraIn1024MetreSteps) {
    s_Display.UpdateOpenGlMatrix = TRUE;
    s_bReloadTiles = false;
    T_CHART_3D_vUpdate3DView(&s_NVI);
    EXPECT_TRUE(s_bReloadTiles) << "the first camera moves the offsets from zero";
    struct CASE {
        S32 dx;
        bool reload;
    };
    for (const CASE& c : {CASE{500, false}, CASE{400, false}, CASE{200, true}}) {
        s_bReloadTiles = false;
        s_NVI.ptOffsetCenterMM.x += c.dx;
        T_CHART_3D_vUpdate3DView(&s_NVI);
        EXPECT_EQ(s_bReloadTiles.load(), c.reload) << "moved by " << c.dx;
    }
    s_Display.UpdateOpenGlMatrix = FALSE;
}

TEST_F(View3D, APointAtTheHorizonDistanceIsVisible) {
    const S32 h = s_NVI.nHorizonMM;
    struct CASE {
        POINT p;
        BOOLEAN seen;
    };
    for (const CASE& c : {CASE{{0, h}, TRUE}, CASE{{h, 0}, TRUE}, CASE{{0, -h}, TRUE},
                          CASE{{0, h + 1}, FALSE}, CASE{{h, h}, FALSE}})
        EXPECT_EQ(T_CHART_3D_bIn3DView(&c.p, 0, &s_NVI), c.seen) << c.p.x << "," << c.p.y;
    // The renderer's clip flags: ahead is seen, behind the eye is not.
    const POINT ahead{0, h / 2}, behind{0, -2 * kEyeOffset}, far{0, 3 * h};
    EXPECT_TRUE(T_CHART_3D_bIn3DView(&ahead, 127, &s_NVI));
    EXPECT_FALSE(T_CHART_3D_bIn3DView(&behind, QV_CLIP_NEAR, &s_NVI));
    EXPECT_TRUE(T_CHART_3D_bIn3DView(&far, QV_CLIP_LEFT | QV_CLIP_RIGHT, &s_NVI));
    EXPECT_FALSE(T_CHART_3D_bIn3DView(&far, 127, &s_NVI)) << "beyond the horizon distance";
}

TEST_F(View3D, PointsEitherSideOfTheDateLineProjectNextToEachOther) {
    // The same centre and dataset origin 10 km apart as elsewhere: the
    // picture is the same.
    const POINT west = project(POINT{-250, 800});
    const POINT east = project(POINT{550, 800});
    s_NVI.ptOffsetCenterMM = POINT{20038000, 100000};
    s_NVI.ptDataOrigin = POINT{20028000, 90000};
    T_CHART_3D_vUpdate3DView(&s_NVI);
    // The east point lies beyond the date line.
    for (const auto& [p, expected] : {std::pair{POINT{-250, 800}, west}, {POINT{550, 800}, east}}) {
        const POINT got = project(p);
        EXPECT_EQ(got.x, expected.x) << p.x;
        EXPECT_EQ(got.y, expected.y) << p.x;
    }
}

// Clipped ends against the exact visible part: one parameter step inwards,
// the crossing's own rounding, and the rounding of the rotated points.
struct SEGMENT {
    POINT p0, p1;
};

TEST_F(View3D, SegmentEdgeCasesClipAsTheGroundInSightSays) {
    const NAV_VIEW_INFO& v = s_NVI;
    const S32 h = v.nHorizonMM, b = v.nClipBottom;
    GP_ROTCONTEXT north;
    gr_ResetRotationContext(&north);
    struct CASE {
        const char* what;
        SEGMENT s;
        bool seen;
    };
    const CASE cases[] = {
        {"beyond the horizon chords", {{-h, h + 10}, {h, h + 20}}, false},
        {"beyond the left chord", {{-h / 2 - 50, h}, {-h / 4, h}}, false},
        {"behind the bottom edge, parallel to it", {{-10, b - 5}, {10, b - 5}}, false},
        {"behind the bottom edge, slanting", {{-10, b - 5}, {10, b - 50}}, false},
        {"outside the right edge", {{v.nClipRightHorizon + 10, h / 2}, {3 * h, 0}}, false},
        {"wholly inside", {{-5, 0}, {5, h / 3}}, true},
        {"on the bottom edge's line, within it", {{-5, b}, {5, b}}, true},
    };
    for (const CASE& c : cases) {
        POINT p0 = c.s.p0, p1 = c.s.p1;
        EXPECT_EQ(T_CHART_3D_bClipLineTo3DView(&p0, &p1, &north, &v) != FALSE, c.seen) << c.what;
        if (c.seen) {
            EXPECT_EQ(p0.x, c.s.p0.x) << c.what;
            EXPECT_EQ(p1.y, c.s.p1.y) << c.what;
        }
    }
    // Crossing the wedge from behind to beyond: both ends move in by one
    // parameter step past the crossing.
    POINT p0{0, b - 65536}, p1{0, h + 65536};
    ASSERT_TRUE(T_CHART_3D_bClipLineTo3DView(&p0, &p1, &north, &v));
    const S64 len = S64{h} - b + 2 * 65536;
    // The crossing of the bottom line at parameter t, then one step more.
    const S64 tIn = (S64{65536} * 65536) / len;
    EXPECT_NEAR(p0.y, b - 65536 + ((tIn + 1) * len >> 16), 1);
    EXPECT_GT(p0.y, b);
    EXPECT_LT(p1.y, h);
    EXPECT_EQ(p0.x, 0);
}

TEST_F(View3D, RandomSegmentsClipAsShapelyCutsThem) {
    KORVID_NEED(support::command_output("/usr/bin/python3 -c 'import shapely'").has_value(),
                "python3-shapely");
    std::mt19937 rng(129);
    struct RUN {
        float heading;
        std::vector<SEGMENT> segments;
        std::vector<SEGMENT> rotated;
    };
    std::vector<RUN> runs{{0.0f, {}, {}}, {33.0f, {}, {}}, {251.5f, {}, {}}};
    const S32 h = s_NVI.nHorizonMM, b = s_NVI.nClipBottom;
    std::uniform_int_distribution<S32> xs(-3 * h / 2, 3 * h / 2), ys(b - h, 3 * h / 2);
    support::TempDir dir("korvid-clip3d");
    const std::string input = dir / "segments.txt";
    std::ofstream f(input);
    for (RUN& run : runs) {
        GP_ROTCONTEXT rot;
        gr_ResetRotationContext(&rot);
        gr_SetRotationAngle(&rot, run.heading);
        for (int i = 0; i < 400; ++i) {
            SEGMENT s{{xs(rng), ys(rng)}, {xs(rng), ys(rng)}};
            if (i % 10 == 0) s.p1.y = s.p0.y; // along the bottom edge's direction
            if (s.p0.x == s.p1.x && s.p0.y == s.p1.y) continue;
            SEGMENT r;
            U_NAV_vRotatePoint(&rot, &s.p0, &r.p0);
            U_NAV_vRotatePoint(&rot, &s.p1, &r.p1);
            run.segments.push_back(s);
            run.rotated.push_back(r);
            f << s_NVI.nClipLeftBottom << ' ' << s_NVI.nClipRightBottom << ' ' << b << ' '
              << s_NVI.nClipLeftHorizon << ' ' << s_NVI.nClipRightHorizon << ' ' << h << ' '
              << r.p0.x << ' ' << r.p0.y << ' ' << r.p1.x << ' ' << r.p1.y << '\n';
        }
    }
    f.close();
    const auto out = support::command_output(std::string("/usr/bin/python3 ") + CHART_TEST_DIR +
                                             "/clip3d_oracle.py " + support::shell_quote(input));
    ASSERT_TRUE(out.has_value());
    std::istringstream answers(*out);
    int seen = 0, unseen = 0;
    for (const RUN& run : runs) {
        GP_ROTCONTEXT rot;
        gr_ResetRotationContext(&rot);
        gr_SetRotationAngle(&rot, run.heading);
        for (size_t i = 0; i < run.segments.size(); ++i) {
            std::string line;
            std::getline(answers, line);
            const SEGMENT& s = run.segments[i];
            const double dx = static_cast<double>(s.p1.x) - s.p0.x;
            const double dy = static_cast<double>(s.p1.y) - s.p0.y;
            const double length = std::hypot(dx, dy);
            const double tolerance = 3.0 + 3.0 * length / 65536.0;
            POINT p0 = s.p0, p1 = s.p1;
            const bool clipped = T_CHART_3D_bClipLineTo3DView(&p0, &p1, &rot, &s_NVI) != FALSE;
            std::ostringstream what;
            what << "heading " << run.heading << " segment " << s.p0.x << "," << s.p0.y << " "
                 << s.p1.x << "," << s.p1.y << " oracle " << line;
            if (line == "none") {
                EXPECT_FALSE(clipped) << what.str();
                ++unseen;
                continue;
            }
            double t0 = 0, t1 = 0;
            std::istringstream(line) >> t0 >> t1;
            if (!clipped) {
                // Only a sliver within the rounding may be missed.
                EXPECT_LT((t1 - t0) * length, 2 * tolerance) << what.str();
                continue;
            }
            ++seen;
            EXPECT_NEAR(p0.x, s.p0.x + t0 * dx, tolerance) << what.str();
            EXPECT_NEAR(p0.y, s.p0.y + t0 * dy, tolerance) << what.str();
            EXPECT_NEAR(p1.x, s.p0.x + t1 * dx, tolerance) << what.str();
            EXPECT_NEAR(p1.y, s.p0.y + t1 * dy, tolerance) << what.str();
        }
    }
    // Both outcomes are well represented.
    EXPECT_GT(seen, 150);
    EXPECT_GT(unseen, 150);
}

} // namespace
