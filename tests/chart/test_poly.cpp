// Polygon clipping: the edge cases of a run, the area of clipped polygons
// against shapely's polygon-box intersection, and the filler getting every
// edge of an outline longer than the clipper's 128-vertex list.
#include "chart/access/u_poly.h"

#include "support/command.h"
#include "support/files.h"
#include "support/need.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using VERTICES = std::vector<SINT>; // x, y pairs

// U_POLY_nClip on a copy with the room it asks for; the outline.
VERTICES clip(SINT left, SINT right, SINT top, SINT bottom, const VERTICES& run) {
    const SINT n = static_cast<SINT>(run.size() / 2);
    VERTICES room(static_cast<size_t>(2 * (2 * n + 4)), 0x7777);
    std::copy(run.begin(), run.end(), room.begin());
    const SINT count = U_POLY_nClip(left, right, top, bottom, room.data(), n);
    room.resize(static_cast<size_t>(2 * count));
    return room;
}

TEST(Poly, RunsClipAsTheirEdgeCasesSay) {
    struct CASE {
        const char* what;
        VERTICES run;
        VERTICES outline; // empty: nothing (0)
    };
    // The window 0..100 both ways.
    const CASE cases[] = {
        {"inside, duplicates merged",
         {10, 10, 10, 10, 20, 20, 30, 10, 30, 10},
         {10, 10, 20, 20, 30, 10}},
        {"all beyond the left edge", {-10, 10, -20, 50, -5, 90}, {0, 10, 0, 90}},
        {"all above, clamped to one point", {50, 150, 70, 300, 50, 120}, {}},
        {"all beyond a corner", {-10, -10, -50, -20, -5, -90}, {}},
        {"touching the right edge at a vertex",
         {50, 50, 100, 50, 50, 80},
         {50, 50, 100, 50, 50, 80}},
        {"leaving through the right edge", {50, 50, 150, 50}, {50, 50, 100, 50}},
        {"entering from the left", {-50, 40, 50, 60}, {0, 40, 0, 50, 50, 60}},
        {"a single vertex", {50, 50}, {}},
        {"the farthest vertices there are",
         {-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647},
         {0, 0, 100, 100}},
        {"around the top-right corner",
         {50, 50, 150, 50, 150, 150, 50, 150, 50, 50},
         {50, 50, 100, 50, 100, 100, 50, 100, 50, 50}},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(clip(0, 100, 100, 0, c.run), c.outline) << c.what;
        // Nothing left: the caller's run as it was.
        if (c.outline.empty()) {
            VERTICES room(c.run.size() * 2 + 8, 0);
            std::copy(c.run.begin(), c.run.end(), room.begin());
            EXPECT_EQ(
                U_POLY_nClip(0, 100, 100, 0, room.data(), static_cast<SINT>(c.run.size() / 2)), 0);
            EXPECT_TRUE(std::equal(c.run.begin(), c.run.end(), room.begin())) << c.what;
        }
    }
}

double shoelace(const VERTICES& v) {
    double twice = 0;
    const size_t n = v.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        twice += static_cast<double>(v[2 * i]) * v[2 * j + 1] -
                 static_cast<double>(v[2 * j]) * v[2 * i + 1];
    }
    return std::fabs(twice) / 2;
}

struct WINDOW {
    SINT left, right, bottom, top;
};

// A star-shaped ring (simple), closed by repeating its first vertex.
VERTICES star(std::mt19937& rng, const WINDOW& w, int n) {
    const double wx = w.right - w.left, wy = w.top - w.bottom;
    std::uniform_real_distribution<double> u(0, 1);
    const double cx = w.left + wx * (u(rng) * 2 - 0.5), cy = w.bottom + wy * (u(rng) * 2 - 0.5);
    VERTICES v;
    // Angles in their own slots: rounding to whole units cannot turn the
    // ring over itself.
    for (int i = 0; i < n; ++i) {
        const double a = (i + 0.1 + 0.8 * u(rng)) * 2 * std::numbers::pi / n;
        const double r = (0.05 + 1.5 * u(rng)) * std::max(wx, wy);
        v.push_back(static_cast<SINT>(std::lround(cx + r * std::cos(a))));
        v.push_back(static_cast<SINT>(std::lround(cy + r * std::sin(a))));
    }
    v.push_back(v[0]);
    v.push_back(v[1]);
    return v;
}

// 200 vertices: a zigzag across the window's top edge that crosses it 100
// times, back along a wavy line inside, closed.
VERTICES comb(const WINDOW& w) {
    const SINT wx = w.right - w.left, wy = w.top - w.bottom;
    VERTICES v;
    for (int i = 0; i <= 100; ++i) {
        v.push_back(w.left + wx / 20 + (wx * 9 / 10) * i / 100);
        v.push_back(i % 2 ? w.top + wy / 10 : w.top - wy / 10);
    }
    for (int i = 0; i < 99; ++i) {
        v.push_back(w.right - wx / 20 - (wx * 9 / 10) * i / 98);
        v.push_back(w.bottom + wy / 5 + (i % 2) * wy / 50);
    }
    v.push_back(v[0]);
    v.push_back(v[1]);
    return v;
}

TEST(Poly, ClippedAreasEqualShapelysIntersection) {
    KORVID_NEED(support::command_output("/usr/bin/python3 -c 'import shapely'").has_value(),
                "python3-shapely");
    const WINDOW w{-400000, 600000, -300000, 700000};
    std::mt19937 rng(44);
    std::vector<VERTICES> runs;
    for (int i = 0; i < 300; ++i)
        runs.push_back(star(rng, w, 3 + static_cast<int>(rng() % 150)));
    runs.push_back(comb(w));
    support::TempDir dir("korvid-poly");
    const std::string input = dir / "runs.txt";
    {
        std::ofstream f(input);
        for (const VERTICES& r : runs) {
            f << w.left << ' ' << w.right << ' ' << w.bottom << ' ' << w.top;
            for (SINT c : r)
                f << ' ' << c;
            f << '\n';
        }
    }
    const auto out = support::command_output(std::string("/usr/bin/python3 ") + CHART_TEST_DIR +
                                             "/poly_oracle.py " + support::shell_quote(input));
    ASSERT_TRUE(out.has_value());
    std::istringstream areas(*out);
    size_t longest = 0;
    for (const VERTICES& r : runs) {
        double expected = -1;
        areas >> expected;
        const VERTICES outline = clip(w.left, w.right, w.top, w.bottom, r);
        longest = std::max(longest, outline.size() / 2);
        // Crossing points are rounded to whole units: each moves the outline
        // by less than one unit along an edge of the window, which changes
        // the area by less than half the length of the edges beside it.
        size_t on_edge = 0;
        for (size_t i = 0; i < outline.size(); i += 2)
            on_edge += outline[i] == w.left || outline[i] == w.right ||
                       outline[i + 1] == w.bottom || outline[i + 1] == w.top;
        const double tolerance =
            1.0 + static_cast<double>(on_edge) * ((w.right - w.left) + (w.top - w.bottom)) / 2;
        EXPECT_NEAR(shoelace(outline), expected, tolerance) << r.size() / 2 << " vertices";
    }
    // The comb's outline is longer than one list.
    EXPECT_GT(longest, static_cast<size_t>(U_POLY_MAX_RESULT));
}

// The edges gr_PolyFillAddVertices makes of an open chain, as (ymin, ymax,
// xval, invslope) in its order.
std::vector<std::array<S64, 4>> edges_of(const VERTICES& v, SINT height) {
    std::vector<std::array<S64, 4>> out;
    for (size_t i = 0; i + 3 < v.size(); i += 2) {
        S64 xa = v[i], ra = height - 1 - v[i + 1], xb = v[i + 2], rb = height - 1 - v[i + 3];
        if (ra == rb) continue;
        if (ra > rb) {
            std::swap(xa, xb);
            std::swap(ra, rb);
        }
        out.push_back({ra, rb, xa * 1024, ((xb - xa) * 1024) / (rb - ra)});
    }
    return out;
}

TEST(Poly, TheFillerGetsEveryEdgeOfTheOutlineInParts) {
    constexpr SINT W = 640, H = 480;
    auto fill = std::make_unique<GL_POLYFILL>();
    std::vector<U32> mask(static_cast<size_t>((W + 31) / 32 * H));
    std::mt19937 rng(4401);
    std::vector<VERTICES> runs;
    for (int i = 0; i < 200; ++i)
        runs.push_back(star(rng, WINDOW{0, W - 1, 0, H - 1}, 3 + static_cast<int>(rng() % 300)));
    runs.push_back(comb(WINDOW{0, W - 1, 0, H - 1}));
    for (const VERTICES& r : runs) {
        ASSERT_EQ(gr_PolyFillInit(fill.get(), W, H, mask.data()), ERRORCODE_SUCCESS);
        ASSERT_EQ(gr_PolyFillStart(fill.get(), nullptr, 1), ERRORCODE_SUCCESS);
        VERTICES run = r;
        EXPECT_EQ(U_POLY_eClipSegment(fill.get(), run.data(), static_cast<SINT>(run.size() / 2)),
                  ERRORCODE_SUCCESS);
        EXPECT_EQ(run, r); // the run is the caller's
        const auto expected = edges_of(clip(0, W - 1, H - 1, 0, r), H);
        ASSERT_EQ(fill->gtblnoedges, static_cast<SINT>(expected.size())) << r.size() / 2;
        for (size_t e = 0; e < expected.size(); ++e) {
            const GL_EDGESTABLE& t = fill->edgestable;
            EXPECT_EQ((std::array<S64, 4>{t.ymin[e], t.ymax[e], t.xval[e], t.invslope[e]}),
                      expected[e])
                << "edge " << e << " of " << r.size() / 2 << " vertices";
        }
    }
    // Too little room for a whole outline: the filler's refusal comes back.
    ASSERT_EQ(gr_PolyFillInit(fill.get(), W, H, mask.data()), ERRORCODE_SUCCESS);
    ASSERT_EQ(gr_PolyFillStart(fill.get(), nullptr, 1), ERRORCODE_SUCCESS);
    fill->gtblnoedges = GL_MAX_EDGES - 10;
    VERTICES big = comb(WINDOW{0, W - 1, 0, H - 1});
    EXPECT_EQ(U_POLY_eClipSegment(fill.get(), big.data(), static_cast<SINT>(big.size() / 2)),
              GR_ERR_TOO_MANY_EDGES);
}

} // namespace

namespace {

// A run wholly inside the filler's window goes to it without the stages:
// it must get the edges of the outline the stages make, on the window's
// corners and borders, with repeated and level vertices, of one and two
// vertices, longer than the clipper's list, and with a vertex one beyond.
// Near the end of the filler's room a run with repeated vertices is
// refused or taken as the stages count it.
TEST(Poly, ARunInsideTheWindowGivesTheFillerTheStagesEdges) {
    constexpr SINT W = 640, H = 480;
    VERTICES circle;
    for (int k = 0; k <= 300; ++k) {
        const double a = 2 * std::numbers::pi * (k % 300) / 300;
        circle.push_back(static_cast<SINT>(std::lround(320 + 200 * std::cos(a))));
        circle.push_back(
            static_cast<SINT>(std::lround(240 + 200 * std::sin(a) * (k % 3 ? 1 : 0.5))));
        if (k % 7 == 0) circle.insert(circle.end(), {circle[circle.size() - 2], circle.back()});
    }
    const struct {
        const char* what;
        VERTICES run;
    } cases[] = {
        {"on the corners", {0, 0, W - 1, 0, W - 1, H - 1, 0, H - 1, 0, 0}},
        {"along a border", {0, 10, 0, 300, 50, 200, 0, 10}},
        {"repeated vertices", {10, 10, 10, 10, 200, 30, 200, 30, 200, 30, 50, 400, 10, 10}},
        {"level", {10, 50, 300, 50, 600, 50}},
        {"two vertices", {5, 5, 600, 470}},
        {"a single vertex", {320, 240}},
        {"longer than the list", circle},
        {"a vertex one beyond the right", {10, 10, W, 10, 300, 300, 10, 10}},
        {"a vertex one below", {10, 10, 300, -1, 300, 300, 10, 10}},
    };
    auto fill = std::make_unique<GL_POLYFILL>();
    std::vector<U32> mask(static_cast<size_t>((W + 31) / 32 * H));
    for (const auto& c : cases) {
        ASSERT_EQ(gr_PolyFillInit(fill.get(), W, H, mask.data()), ERRORCODE_SUCCESS);
        ASSERT_EQ(gr_PolyFillStart(fill.get(), nullptr, 1), ERRORCODE_SUCCESS);
        VERTICES run = c.run;
        EXPECT_EQ(U_POLY_eClipSegment(fill.get(), run.data(), static_cast<SINT>(run.size() / 2)),
                  ERRORCODE_SUCCESS)
            << c.what;
        EXPECT_EQ(run, c.run) << c.what;
        const auto expected = edges_of(clip(0, W - 1, H - 1, 0, c.run), H);
        ASSERT_EQ(fill->gtblnoedges, static_cast<SINT>(expected.size())) << c.what;
        const GL_EDGESTABLE& t = fill->edgestable;
        for (size_t e = 0; e < expected.size(); ++e)
            EXPECT_EQ((std::array<S64, 4>{t.ymin[e], t.ymax[e], t.xval[e], t.invslope[e]}),
                      expected[e])
                << c.what << " edge " << e;
    }
    // Six vertices, four of them distinct: the stages hand over four.
    const VERTICES repeated = {10, 10, 10, 10, 200, 30, 200, 30, 50, 400, 10, 10};
    for (const auto& [room, taken] : {std::pair{5, true}, {4, false}}) {
        ASSERT_EQ(gr_PolyFillInit(fill.get(), W, H, mask.data()), ERRORCODE_SUCCESS);
        ASSERT_EQ(gr_PolyFillStart(fill.get(), nullptr, 1), ERRORCODE_SUCCESS);
        fill->gtblnoedges = GL_MAX_EDGES - room;
        VERTICES run = repeated;
        EXPECT_EQ(U_POLY_eClipSegment(fill.get(), run.data(), 6),
                  taken ? ERRORCODE_SUCCESS : GR_ERR_TOO_MANY_EDGES)
            << room;
        EXPECT_EQ(fill->gtblnoedges, GL_MAX_EDGES - room + (taken ? 3 : 0)) << room;
    }
}

} // namespace
