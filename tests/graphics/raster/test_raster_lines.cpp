// Lines: which ends are drawn, clipping, brush joints, patterns and the two
// decorative styles.
#include "raster_canvas.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using Points = std::set<std::pair<int, int>>;

Points row_span(int row, int x0, int x1) {
    Points p;
    for (int x = x0; x <= x1; ++x)
        p.insert({x, row});
    return p;
}

} // namespace

TEST(RasterLines, PolylineSetsEveryVertexOnceAndLeavesItsEnd) {
    RasterCanvas c(100, 100);
    gr_SetAbsPenPos(&c.gc, 10, 10);
    EXPECT_EQ(gr_DrawAbsLine(&c.gc, 20, 10), GR_OK);
    EXPECT_EQ(c.set_points(), row_span(89, 10, 19));
    EXPECT_EQ(c.gc.cp.px, 20);
    EXPECT_EQ(c.gc.cp.py, 89);
    gr_DrawAbsLine(&c.gc, 20, 20);
    for (int y = 10; y < 20; ++y)
        EXPECT_TRUE(c.logical(20, y)) << y;
    EXPECT_FALSE(c.logical(20, 20));

    // XOR mode shows a double-drawn vertex: a closed polyline keeps all four.
    RasterCanvas x(40, 40);
    gr_SetGMode(&x.gc, GR_MODE_XOR);
    gr_SetAbsPenPos(&x.gc, 5, 5);
    for (auto [px, py] : {std::pair{30, 5}, {30, 30}, {5, 30}, {5, 5}})
        gr_DrawAbsLine(&x.gc, px, py);
    for (auto [px, py] : {std::pair{5, 5}, {30, 5}, {30, 30}, {5, 30}})
        EXPECT_TRUE(x.logical(px, py));
}

TEST(RasterLines, ShortLinesDrawTheirStartOnly) {
    RasterCanvas c(20, 20);
    gr_SetAbsPenPos(&c.gc, 5, 5);
    gr_DrawAbsLine(&c.gc, 6, 6);
    EXPECT_EQ(c.set_points(), (Points{{5, 14}}));
    c.clear();
    gr_SetAbsPenPos(&c.gc, 7, 7);
    gr_DrawRelLine(&c.gc, 0, 0);
    EXPECT_EQ(c.set_points(), (Points{{7, 12}}));
}

TEST(RasterLines, ClippedHorizontalLineDrawsTheBorder) {
    RasterCanvas c(50, 20);
    EXPECT_EQ(gf_DrawSolidLine(&c.gc, -10, 5, 10, 5, 1), GR_WARN_CLIPPED);
    EXPECT_EQ(c.set_points(), row_span(5, 0, 9));
    c.clear();
    gf_DrawSolidLine(&c.gc, -10, 5, 100, 5, 1); // both ends outside
    EXPECT_EQ(c.set_points(), row_span(5, 0, 49));
}

TEST(RasterLines, LineFromOutsideIsDrawnFromItsEndToTheBorder) {
    RasterCanvas c(50, 50);
    gr_SetClipArea(&c.gc, 10, 10, 30, 30); // columns 10..39, rows 10..39
    gf_DrawSolidLine(&c.gc, 0, 5, 30, 20, 1);
    EXPECT_FALSE(c.at(30, 20)); // the given end stays unset
    EXPECT_TRUE(c.at(10, 10));  // the border crossing is set
    for (auto [x, r] : c.set_points()) {
        EXPECT_GE(x, 10);
        EXPECT_GE(r, 10);
    }
    EXPECT_EQ(c.set_points().size(), 20u);
    // Wholly outside: nothing, and the pen still moves to the end.
    c.clear();
    EXPECT_EQ(gf_DrawSolidLine(&c.gc, 0, 0, 5, 45, 1), GR_WARN_CLIPPED);
    EXPECT_TRUE(c.set_points().empty());
    EXPECT_EQ(c.gc.cp.px, 5);
}

TEST(RasterLines, BrushSquaresAndLeadingEdges) {
    RasterCanvas c(100, 100);
    gr_SetDrawingTool(&c.gc, BRUSH);
    gr_SetPixelSize(&c.gc, 3);
    gr_SetPixel(&c.gc, 50, 50);
    Points square;
    for (int y = 48; y <= 52; ++y)
        for (int x = 48; x <= 52; ++x)
            square.insert({x, 99 - y});
    EXPECT_EQ(c.set_points(), square);
    gr_DrawAbsLine(&c.gc, 52, 50);
    Points more = square;
    for (int y = 48; y <= 52; ++y)
        more.insert({53, 99 - y});
    EXPECT_EQ(c.set_points(), more);
    EXPECT_EQ(c.gc.cp.px, 52);
}

TEST(RasterLines, CrossLineTicksAndGaps) {
    RasterCanvas c(40, 20);
    static const UCHAR dummy[] = {0xFF};
    gr_InitPattern(dummy, 0, 8, 1, 1);
    gr_SetPatternType(&c.gc, 0);
    gr_SetPatternIndex(&c.gc, 254);
    gr_SetPatternStatus(&c.gc, 1);
    gf_DrawAbsLine(&c.gc, 0, 10); // pen (0, 10) -> (0, 10) is a short line; start elsewhere
    c.clear();
    c.gc.cp = {0, 10};
    gf_DrawAbsLine(&c.gc, 14, 10);
    EXPECT_EQ(c.gc.cp.px, 0); // the pen stays
    Points expect;
    for (int x = 0; x <= 14; ++x) {
        const int k = x % 7;
        if (k == 3 || k == 4) continue;
        expect.insert({x, 10});
        if (k == 0)
            for (int d : {-2, -1, 1, 2})
                expect.insert({x, 10 + d});
    }
    EXPECT_EQ(c.set_points(), expect);
    EXPECT_EQ(c.gc.ptrnattrib.status, 1);
}

TEST(RasterLines, UndulatedLineWavesAlongTheLine) {
    for (auto [x1, r1] : {std::pair{80, 20}, {10, 80}, {70, 70}, {75, 40}}) {
        RasterCanvas c(100, 100);
        static const UCHAR dummy[] = {0xFF};
        gr_InitPattern(dummy, 0, 8, 1, 1);
        gr_SetPatternType(&c.gc, 0);
        gr_SetPatternIndex(&c.gc, 255);
        gr_SetPatternStatus(&c.gc, 1);
        c.gc.cp = {10, 20};
        gf_DrawAbsLine(&c.gc, x1, r1);
        EXPECT_EQ(c.gc.cp.px, 10);
        const Points p = c.set_points();
        ASSERT_GT(p.size(), 20u);
        // Every pixel within the wave's band, with pixels on both sides.
        const double dx = x1 - 10, dr = r1 - 20, len = std::hypot(dx, dr);
        int left = 0, right = 0;
        for (auto [x, r] : p) {
            const double side = ((x - 10) * dr - (r - 20) * dx) / len;
            EXPECT_LE(std::fabs(side), 4.5) << x << "," << r;
            left += side < -1;
            right += side > 1;
        }
        EXPECT_GT(left, 3);
        EXPECT_GT(right, 3);
    }
}

TEST(RasterLines, PatternedLinesFollowTheCursor) {
    RasterCanvas c(64, 4);
    static const UCHAR pattern[] = {0x0F};
    gr_InitPattern(pattern, 3, 8, 1, 1);
    gr_SetPatternType(&c.gc, 3);
    gr_SetPatternStatus(&c.gc, 1);
    c.gc.cp = {0, 1};
    gf_DrawAbsLine(&c.gc, 16, 1);
    // Decisions 1,1,1,0,0,0,0,1 repeating; the end pixel is not drawn.
    for (int x = 0; x < 16; ++x) {
        const int k = x % 8;
        EXPECT_EQ(c.at(x, 1) != 0, k < 3 || k == 7) << x;
    }
    EXPECT_FALSE(c.at(16, 1));

    // A short line whose pattern bit is 0 sets nothing.
    c.clear();
    gr_ResetPattern(&c.gc);
    for (int i = 0; i < 3; ++i)
        gf_CheckPattern(&c.gc);
    c.gc.cp = {5, 2};
    EXPECT_EQ(gf_DrawAbsLine(&c.gc, 6, 2), GR_WARN_CLIPPED);
    EXPECT_TRUE(c.set_points().empty());
}

TEST(RasterLines, SmartLineClipsItselfAndIgnoresThePen) {
    RasterCanvas c(200, 50);
    c.gc.cp = {3, 3};
    EXPECT_EQ(gr_SmartDrawLine(&c.gc, 1, 100, 10, 90, 10), GR_OK);
    EXPECT_EQ(c.set_points(), row_span(39, 91, 100));
    EXPECT_EQ(c.gc.cp.px, 3);
    c.clear();
    EXPECT_EQ(gr_SmartDrawLine(&c.gc, 1, -50, 60, -10, 100), GR_WARN_CLIPPED);
    EXPECT_TRUE(c.set_points().empty());
    // A diagonal through the whole context stays inside it.
    gr_SmartDrawLine(&c.gc, 1, -100, -100, 300, 300);
    for (auto [x, r] : c.set_points()) {
        EXPECT_EQ(49 - r, x);
    }
    EXPECT_GE(c.set_points().size(), 49u);
}

TEST(RasterLines, SpansMatchPerPixelWrites) {
    for (UCHAR mode : {GR_MODE_REPLACE, GR_MODE_AND, GR_MODE_OR, GR_MODE_XOR}) {
        for (int x = 0; x < 6; ++x)
            for (int len : {-5, -2, -1, 1, 2, 3, 9}) {
                RasterCanvas a(24, 2), b(24, 2);
                for (size_t i = 0; i < a.buf.size(); ++i)
                    a.buf[i] = b.buf[i] = 0x5A5A3C3Cu * (i + 1);
                a.gc.colour = b.gc.colour = 0x9C31;
                a.gc.mode = b.gc.mode = mode;
                const int sx = x + 8;
                gf_HorLine(&a.gc, sx, 1, len);
                const int lo = len > 0 ? sx : sx + len + 1, hi = len > 0 ? sx + len - 1 : sx;
                for (int px = lo; px <= hi; ++px)
                    gf_PutPixel(&b.gc, px, 1);
                EXPECT_EQ(a.buf, b.buf) << int(mode) << " " << sx << " " << len;
            }
    }
}

// A wide brush segment writes each pixel it covers once, in every write
// mode: the mode applied to what was there, over exactly the pixels the
// replacing brush sets (segments along both axes and diagonals, one running
// off the picture's edge; apart, as a polyline writes its joints' squares
// again).
TEST(RasterLines, BrushSegmentsWriteEachCoveredPixelOnceInEveryMode) {
    const auto fill = [](RasterCanvas& c) {
        for (size_t i = 0; i < c.buf.size(); ++i)
            c.buf[i] = 0x5A5A3C3Cu * static_cast<U32>(i + 1);
    };
    struct SEGMENT {
        int x0, y0, x1, y1;
    };
    const SEGMENT segments[] = {
        {5, 5, 30, 5}, {40, 8, 40, 30}, {8, 12, 30, 34}, {10, 40, 45, 46}, {46, 40, 60, 36}};
    const auto draw = [&](RasterCanvas& c, UCHAR mode, U32 colour) {
        c.gc.mode = mode;
        c.gc.colour = colour;
        gr_SetDrawingTool(&c.gc, BRUSH);
        gr_SetPixelSize(&c.gc, 3);
        for (const SEGMENT& g : segments) {
            gr_SetAbsPenPos(&c.gc, g.x0, g.y0);
            gr_DrawAbsLine(&c.gc, g.x1, g.y1);
        }
    };
    RasterCanvas covered(50, 50);
    draw(covered, GR_MODE_REPLACE, 0xFFFF);
    ASSERT_GT(covered.set_points().size(), 400u);
    const U16 ink = 0x9C31;
    for (UCHAR mode : {GR_MODE_REPLACE, GR_MODE_AND, GR_MODE_OR, GR_MODE_XOR}) {
        RasterCanvas before(50, 50), after(50, 50);
        fill(before);
        fill(after);
        draw(after, mode, ink);
        for (int r = 0; r < 50; ++r)
            for (int x = 0; x < 50; ++x) {
                const U16 was = before.at(x, r);
                U16 want = was;
                if (covered.at(x, r))
                    want = mode == GR_MODE_REPLACE ? ink
                           : mode == GR_MODE_AND   ? was & ink
                           : mode == GR_MODE_OR    ? was | ink
                                                   : was ^ ink;
                ASSERT_EQ(after.at(x, r), want) << int(mode) << " at " << x << ", " << r;
            }
    }
}

// A polyline drawn with its joints written once leaves the picture the
// plain polyline leaves, in every write mode and brush size: steps of a
// pixel or two in every direction (a light's arc, a track), lines that
// end on a point already visited, repeated points and a stretch outside
// a clip area that cuts through it.
TEST(RasterLines, JoinedPolylinesMatchThePlainOnes) {
    const auto fill = [](RasterCanvas& c) {
        for (size_t i = 0; i < c.buf.size(); ++i)
            c.buf[i] = 0x5A5A3C3Cu * static_cast<U32>(i + 1);
    };
    struct PATH {
        const char* name;
        std::vector<std::pair<int, int>> points;
    };
    std::vector<PATH> paths;
    PATH arc{"arc", {}};
    for (int k = 0; k <= 200; ++k)
        arc.points.push_back({static_cast<int>(std::lround(30 + 17 * std::cos(k * 0.0314159))),
                              static_cast<int>(std::lround(30 + 17 * std::sin(k * 0.0314159)))});
    paths.push_back(arc);
    paths.push_back({"zigzag",
                     {{5, 5},
                      {6, 7},
                      {8, 7},
                      {8, 7},
                      {9, 6},
                      {12, 2},
                      {20, 3},
                      {19, 3},
                      {19, 10},
                      {25, 25},
                      {24, 27},
                      {5, 5},
                      {3, 40}}});
    PATH walk{"walk", {{30, 30}}};
    unsigned seed = 7;
    for (int k = 0; k < 300; ++k) {
        seed = seed * 1103515245u + 12345u;
        const auto [x, y] = walk.points.back();
        walk.points.push_back({std::clamp(x + static_cast<int>((seed >> 16) % 5) - 2, -4, 64),
                               std::clamp(y + static_cast<int>((seed >> 20) % 5) - 2, -4, 64)});
    }
    paths.push_back(walk);
    for (const PATH& path : paths)
        for (int size : {2, 3, 4})
            for (bool clipped : {false, true})
                for (UCHAR mode : {GR_MODE_REPLACE, GR_MODE_AND, GR_MODE_OR, GR_MODE_XOR}) {
                    RasterCanvas plain(60, 60), joined(60, 60);
                    for (RasterCanvas* c : {&plain, &joined}) {
                        fill(*c);
                        c->gc.mode = mode;
                        c->gc.colour = 0x9C31;
                        gr_SetDrawingTool(&c->gc, BRUSH);
                        gr_SetPixelSize(&c->gc, size);
                        if (clipped) gr_SetClipArea(&c->gc, 12, 9, 30, 33);
                        gr_SetAbsPenPos(&c->gc, path.points[0].first, path.points[0].second);
                    }
                    std::pair<int, int> from = path.points[0];
                    for (size_t i = 1; i < path.points.size(); ++i) {
                        const auto [x, y] = path.points[i];
                        gr_DrawAbsLine(&plain.gc, x, y);
                        const std::pair<int, int> pen = path.points[i - 1];
                        gr_DrawJoinedAbsLine(&joined.gc, from.first, from.second, x, y);
                        if (path.points[i] != pen) from = pen;
                    }
                    ASSERT_EQ(joined.buf, plain.buf)
                        << path.name << " size " << size << (clipped ? " clipped" : "") << " mode "
                        << int(mode);
                    EXPECT_EQ(joined.gc.cp.px, plain.gc.cp.px);
                    EXPECT_EQ(joined.gc.cp.py, plain.gc.cp.py);
                    // What both replace is the whole brush at every point a
                    // thin line of the path walks (its end left out), cut to
                    // the clip area. The thin line cannot show a point off the
                    // picture: only paths inside it are held to that.
                    const bool inside = std::all_of(
                        path.points.begin(), path.points.end(), [](const std::pair<int, int>& q) {
                            return q.first >= 0 && q.first < 60 && q.second >= 0 && q.second < 60;
                        });
                    if (mode != GR_MODE_REPLACE || !inside) continue;
                    RasterCanvas thin(60, 60), squares(60, 60);
                    gr_SetAbsPenPos(&thin.gc, path.points[0].first, path.points[0].second);
                    for (size_t i = 1; i < path.points.size(); ++i)
                        gr_DrawAbsLine(&thin.gc, path.points[i].first, path.points[i].second);
                    fill(squares);
                    squares.gc.colour = 0x9C31;
                    const int h = size - 1;
                    const int l = clipped ? 12 : 0, r = clipped ? 41 : 59;
                    const int t = clipped ? 18 : 0, b = clipped ? 50 : 59;
                    for (auto [px, pr] : thin.set_points())
                        for (int row = std::max(pr - h, t); row <= std::min(pr + h, b); ++row)
                            for (int col = std::max(px - h, l); col <= std::min(px + h, r); ++col)
                                gf_PutPixel(&squares.gc, col, row);
                    ASSERT_EQ(plain.buf, squares.buf) << path.name << " size " << size
                                                      << (clipped ? " clipped" : "") << " squares";
                }
}

// A solid line whose ends lie in the clip area (or, unclipped, in the
// buffer) is walked without a test per pixel. It writes what the tested
// walk of the patterned line writes with a pattern of all ones: ends on the
// clip area's corners and borders and inside it, lines cut to it from
// outside, in every write mode, clipped and unclipped, in a clip area
// smaller than the buffer and in the whole buffer; with the same result and
// pen.
TEST(RasterLines, SolidLinesWriteWhatTheTestedWalkWrites) {
    static const UCHAR ones[] = {0xFF};
    constexpr PTTRNTYPE kOnes = 7;
    gr_InitPattern(ones, kOnes, 8, 1, 1);
    constexpr int W = 40, H = 30;
    struct AREA {
        SINT x, y, w, h; // gr_SetClipArea's arguments
    };
    for (const AREA& area : {AREA{6, 5, 25, 18}, AREA{0, H - 1, W, H}}) {
        RasterCanvas probe(W, H);
        gr_SetClipArea(&probe.gc, area.x, area.y, area.w, area.h);
        const SINT L = probe.gc.cliporig.px, T = probe.gc.cliporig.py;
        const SINT R = probe.gc.cliplim.px, B = probe.gc.cliplim.py;
        const SINT mx = (L + R) / 2, mr = (T + B) / 2;
        const std::vector<std::pair<SINT, SINT>> ends = {
            {L, T},         {R, T},         {L, B},         {R, B},
            {mx, T},        {mx, B},        {L, mr},        {R, mr},
            {mx, mr},       {L + 1, T + 2}, {L + 2, T + 1}, {mx + 3, mr},
            {L - 7, T + 3}, {R + 5, B - 2}, {L + 4, B + 9}, {R + 30, T - 20}};
        for (UCHAR mode : {GR_MODE_REPLACE, GR_MODE_AND, GR_MODE_OR, GR_MODE_XOR})
            for (SINT clip : {0, 1})
                for (const auto& [x0, r0] : ends)
                    for (const auto& [x1, r1] : ends) {
                        RasterCanvas solid(W, H), tested(W, H);
                        for (RasterCanvas* c : {&solid, &tested}) {
                            for (size_t i = 0; i < c->buf.size(); ++i)
                                c->buf[i] = 0x5A5A3C3Cu * static_cast<U32>(i + 1);
                            gr_SetClipArea(&c->gc, area.x, area.y, area.w, area.h);
                            c->gc.mode = mode;
                            c->gc.colour = 0x9C31;
                        }
                        gr_SetPatternType(&tested.gc, kOnes);
                        gr_SetPatternStatus(&tested.gc, 1);
                        const ERRORCODE a = gf_DrawSolidLine(&solid.gc, x0, r0, x1, r1, clip);
                        const ERRORCODE b = gf_DrawPttrnLine(&tested.gc, x0, r0, x1, r1, clip);
                        const auto at = [&, x0 = x0, r0 = r0, x1 = x1, r1 = r1] {
                            return testing::Message()
                                   << int(mode) << " clip " << clip << " (" << x0 << ", " << r0
                                   << ") to (" << x1 << ", " << r1 << ")";
                        };
                        ASSERT_EQ(solid.buf, tested.buf) << at();
                        EXPECT_EQ(a, b) << at();
                        EXPECT_EQ(solid.gc.cp.px, tested.gc.cp.px) << at();
                        EXPECT_EQ(solid.gc.cp.py, tested.gc.cp.py) << at();
                    }
    }
}

// A polyline draws what its segments drawn one by one from a pen set at each
// start draw: solid, patterned and brush lines, in every write mode, with
// points off the picture and far away, runs of none, one and two points;
// with the same result and pen.
TEST(RasterLines, APolylineDrawsWhatItsSegmentsDraw) {
    static const UCHAR dashes[] = {0x3C};
    constexpr PTTRNTYPE kDashes = 8;
    gr_InitPattern(dashes, kDashes, 8, 1, 1);
    const std::vector<SINT> zigzag = {2,  3,  30, 3,  31, 4, 31, 25, 5, 40, -9,         12,
                                      18, 18, 18, 18, 60, 7, 44, -6, 3, 3,  2147483647, 9};
    const std::vector<std::vector<SINT>> runs = {
        {}, {7, 7}, {4, 5, 20, 17}, zigzag, {-20, 5, 50, 5, 50, -8, -20, 40}};
    enum class TOOL { Solid, Pattern, Brush };
    for (TOOL tool : {TOOL::Solid, TOOL::Pattern, TOOL::Brush})
        for (UCHAR mode : {GR_MODE_REPLACE, GR_MODE_AND, GR_MODE_OR, GR_MODE_XOR})
            for (const auto& run : runs) {
                RasterCanvas whole(48, 32), parts(48, 32);
                for (RasterCanvas* c : {&whole, &parts}) {
                    for (size_t i = 0; i < c->buf.size(); ++i)
                        c->buf[i] = 0x5A5A3C3Cu * static_cast<U32>(i + 1);
                    gr_SetClipArea(&c->gc, 1, 30, 44, 27);
                    c->gc.mode = mode;
                    c->gc.colour = 0x9C31;
                    if (tool == TOOL::Pattern) {
                        gr_SetPatternType(&c->gc, kDashes);
                        gr_SetPatternStatus(&c->gc, 1);
                    }
                    if (tool == TOOL::Brush) {
                        gr_SetDrawingTool(&c->gc, BRUSH);
                        gr_SetPixelSize(&c->gc, 3);
                    }
                }
                const SINT points = static_cast<SINT>(run.size() / 2);
                const ERRORCODE got = gr_DrawPolyline(&whole.gc, run.data(), points);
                ERRORCODE want = GR_OK;
                for (SINT i = 0; i + 1 < points && !gr_Failed(want); ++i) {
                    gr_SetAbsPenPos(&parts.gc, run[2 * i], run[2 * i + 1]);
                    const ERRORCODE r = gr_DrawAbsLine(&parts.gc, run[2 * i + 2], run[2 * i + 3]);
                    if (gr_Failed(r)) want = r;
                }
                const auto at = [&] {
                    return testing::Message()
                           << "tool " << int(tool) << " mode " << int(mode) << " points " << points;
                };
                ASSERT_EQ(whole.buf, parts.buf) << at();
                EXPECT_EQ(got, want) << at();
                EXPECT_EQ(whole.gc.cp.px, parts.gc.cp.px) << at();
                EXPECT_EQ(whole.gc.cp.py, parts.gc.cp.py) << at();
                EXPECT_EQ(whole.gc.ptrnattrib.curbyte, parts.gc.ptrnattrib.curbyte) << at();
                EXPECT_EQ(whole.gc.ptrnattrib.curbit, parts.gc.ptrnattrib.curbit) << at();
            }
}
