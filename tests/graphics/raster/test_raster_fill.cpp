// Filled rectangles, arcs and polygon fill, with polygon fills checked pixel
// for pixel against an independent even-odd reference.
#include "raster_canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace {

using Ring = std::vector<SINT>; // x, y pairs in logical coordinates, closed
using Points = std::set<std::pair<int, int>>;

// A fill context with its mask, sized for a canvas.
struct Fill {
    std::unique_ptr<GL_POLYFILL> pf = std::make_unique<GL_POLYFILL>();
    std::vector<U32> mask;
    std::vector<U32> inverse;
    int w, h;
    Fill(int width, int height)
        : mask(((width + 31) / 32) * height), inverse(mask.size()), w(width), h(height) {
        pf->inversefillmask = nullptr;
        gr_PolyFillInit(pf.get(), width, height, mask.data());
    }
    bool bit(int x, int row) const {
        return (mask[row * ((w + 31) / 32) + x / 32] >> (x % 32)) & 1;
    }
    bool inv(int x, int row) const {
        return (inverse[row * ((w + 31) / 32) + x / 32] >> (x % 32)) & 1;
    }
    ERRORCODE fill(const std::vector<Ring>& rings, const GL_BOUNDINGBOX* box = nullptr) {
        gr_PolyFillStart(pf.get(), box, 1);
        for (const Ring& r : rings)
            gr_PolyFillAddVertices(pf.get(), r.data(), static_cast<SINT>(r.size() / 2));
        return gr_PolyFillProcess(pf.get(), nullptr);
    }
};

// Independent reference: pixel (x, row) is inside when an odd number of
// edges cross row `row` at or left of x. An edge from its upper end (xa, a)
// to its lower end (xb, b) crosses rows a to b - 1, at the x of its 10-bit
// fixed-point slope rounded to the nearest column.
std::vector<std::vector<bool>> reference(const std::vector<Ring>& rings, int w, int h) {
    std::vector<std::vector<bool>> in(h, std::vector<bool>(w, false));
    for (int row = 0; row < h; ++row) {
        std::vector<S64> crossings;
        for (const Ring& ring : rings)
            for (size_t i = 0; i + 3 < ring.size(); i += 2) {
                S64 x0 = ring[i], r0 = h - 1 - ring[i + 1], x1 = ring[i + 2],
                    r1 = h - 1 - ring[i + 3];
                if (r0 == r1) continue;
                if (r0 > r1) std::swap(x0, x1), std::swap(r0, r1);
                if (row < r0 || row >= r1) continue;
                const S64 slope = ((x1 - x0) * 1024) / (r1 - r0);
                crossings.push_back((x0 * 1024 + (row - r0) * slope + 512) / 1024);
            }
        for (int x = 0; x < w; ++x) {
            int n = 0;
            for (S64 c : crossings)
                n += c <= x;
            in[row][x] = n % 2 == 1;
        }
    }
    return in;
}

Ring random_ring(std::mt19937& rng, int w, int h, int cx, int cy, int radius) {
    std::uniform_int_distribution<int> n(3, 12);
    std::uniform_int_distribution<int> off(-radius, radius);
    Ring r;
    const int k = n(rng);
    for (int i = 0; i < k; ++i) {
        r.push_back(std::clamp(cx + off(rng), -40, w + 40));
        r.push_back(std::clamp(cy + off(rng), -40, h + 40));
    }
    r.push_back(r[0]);
    r.push_back(r[1]);
    return r;
}

SINT stop_now() {
    return 1;
}

int s_checks = 0;
SINT count_check() {
    ++s_checks;
    return 0;
}

// A ring of teeth hanging from one row: every edge but two starts there.
Ring comb(int teeth, int x0, int top, int bottom) {
    Ring r;
    for (int i = 0; i < teeth; ++i) {
        r.insert(r.end(), {x0 + 2 * i, top, x0 + 2 * i + 1, bottom});
    }
    r.insert(r.end(), {x0 + 2 * teeth, top, x0 + 2 * teeth, bottom - 5, x0, bottom - 5, x0, top});
    return r;
}

// A ring of n edges zigzagging down and up between two columns.
Ring zigzag(int n, int w, int h) {
    Ring r;
    for (int i = 0; i < n; ++i) {
        r.push_back(i % 2 ? w - 3 : 2);
        r.push_back(2 + (h - 4) * i / n);
    }
    r.push_back(r[0]);
    r.push_back(r[1]);
    return r;
}

} // namespace

TEST(RasterFill, RectangleFillsAndClips) {
    RasterCanvas c(100, 100);
    EXPECT_EQ(gr_DrawRectangle(&c.gc, 10, 10, 5, 3), GR_OK);
    Points expect;
    for (int r = 87; r <= 89; ++r)
        for (int x = 10; x <= 14; ++x)
            expect.insert({x, r});
    EXPECT_EQ(c.set_points(), expect);
    c.clear();
    EXPECT_EQ(gr_DrawRectangle(&c.gc, 95, -3, 20, 5), GR_OK); // cut to the buffer
    EXPECT_EQ(c.set_points().size(), 5u * 2u);
    EXPECT_EQ(gr_DrawRectangle(&c.gc, 200, 10, 5, 5), GR_WARN_CLIPPED);
}

TEST(RasterFill, QuarterArcDrawsFiftyStepsAndItsLastPoint) {
    RasterCanvas c(60, 60);
    gr_SetAbsPenPos(&c.gc, 30, 30);
    EXPECT_EQ(gr_DrawArc(&c.gc, 0, 0, 0.0, M_PI / 2, 10), GR_OK);
    EXPECT_TRUE(c.logical(40, 30));
    EXPECT_TRUE(c.logical(30, 40));
    EXPECT_EQ(c.gc.cp.px, 30);
    EXPECT_EQ(c.gc.cp.py, 59 - 40);
    for (auto [x, r] : c.set_points()) {
        const double d = std::hypot(x - 30, (59 - r) - 30);
        EXPECT_NEAR(d, 10, 1.0);
        EXPECT_GE(x, 30);
        EXPECT_GE(59 - r, 30);
    }
    // Start 0 and end 2 pi: only the first point.
    c.clear();
    gr_SetAbsPenPos(&c.gc, 30, 30);
    gr_DrawArc(&c.gc, 0, 0, 0.0, 2 * M_PI, 10);
    EXPECT_EQ(c.set_points(), (Points{{40, 29}}));
    EXPECT_EQ(gr_DrawArc(&c.gc, 0, 0, 0.0, 1.0, 0), GR_OK);
}

TEST(RasterFill, TwoHalvesCloseAFullCircle) {
    RasterCanvas c(60, 60);
    gr_SetAbsPenPos(&c.gc, 30, 30);
    gr_DrawArc(&c.gc, 0, 0, 0.0, M_PI, 20); // pen ends on (10, 30)
    gr_DrawArc(&c.gc, 20, 0, M_PI, 2 * M_PI, 20);
    for (int k = 0; k < 200; ++k) {
        const int x = 30 + static_cast<int>(std::lround(gl_cos[k] * 20));
        const int y = 30 + static_cast<int>(std::lround(gl_sin[k] * 20));
        EXPECT_TRUE(c.logical(x, y)) << k;
    }
    EXPECT_NEAR(gl_cos[1], 0.999507, 1e-9);
    EXPECT_EQ(gl_cos[50], 0.0);
    EXPECT_EQ(gl_sin[100], 0.0);
}

TEST(RasterFill, SquareRingLeavesItsLowerEdgeRow) {
    Fill f(100, 100);
    EXPECT_EQ(f.fill({{10, 10, 20, 10, 20, 20, 10, 20, 10, 10}}), GR_OK);
    for (int r = 0; r < 100; ++r)
        for (int x = 0; x < 100; ++x)
            EXPECT_EQ(f.bit(x, r), r >= 79 && r <= 88 && x >= 10 && x <= 19) << x << "," << r;
}

TEST(RasterFill, NestedRingsLeaveAHoleAndStackedRingsAreAllFilled) {
    Fill f(64, 64);
    f.fill({{5, 5, 50, 5, 50, 50, 5, 50, 5, 5}, {20, 20, 30, 20, 30, 30, 20, 30, 20, 20}});
    EXPECT_TRUE(f.bit(10, 63 - 10));
    EXPECT_FALSE(f.bit(25, 63 - 25));
    // Two rings of one area with a vertical gap between them: both filled.
    f.fill({{5, 40, 20, 40, 20, 50, 5, 50, 5, 40}, {5, 5, 20, 5, 20, 15, 5, 15, 5, 5}});
    EXPECT_TRUE(f.bit(10, 63 - 45));
    EXPECT_TRUE(f.bit(10, 63 - 10));
}

TEST(RasterFill, EdgeLimitsAndEmptyInput) {
    Fill f(32, 32);
    gr_PolyFillStart(f.pf.get(), nullptr, 1);
    const SINT one[] = {3, 3};
    EXPECT_EQ(gr_PolyFillAddVertices(f.pf.get(), one, 1), GR_OK);
    EXPECT_EQ(gr_PolyFillProcess(f.pf.get(), nullptr), GR_WARN_NOTHING_FILL);
    std::vector<SINT> zig;
    for (int i = 0; i < 40000; ++i) {
        zig.push_back(i % 30);
        zig.push_back(i % 2 ? 2 : 28);
    }
    EXPECT_EQ(gr_PolyFillAddVertices(f.pf.get(), zig.data(), 40000), GR_OK);
    EXPECT_EQ(f.pf->gtblnoedges, 39999);
    EXPECT_EQ(gr_PolyFillAddVertices(f.pf.get(), zig.data(), 40000), GR_ERR_TOO_MANY_EDGES);
    EXPECT_EQ(f.pf->gtblnoedges, 39999);
    EXPECT_EQ(gr_PolyFillProcess(f.pf.get(), stop_now), GR_ERR_ABANDONED);
    GL_POLYFILL small;
    EXPECT_EQ(gr_PolyFillInit(&small, 0, 10, nullptr), GR_WARN_NOTHING_FILL);
}

TEST(RasterFill, RandomPolygonsMatchTheEvenOddReference) {
    std::mt19937 rng(20240611);
    constexpr int W = 150, H = 110;
    for (int iter = 0; iter < 150; ++iter) {
        std::vector<Ring> rings;
        std::uniform_int_distribution<int> nr(1, 4), cx(-20, W + 20), cy(-20, H + 20), rad(5, 90);
        const int n = nr(rng);
        for (int i = 0; i < n; ++i)
            rings.push_back(random_ring(rng, W, H, cx(rng), cy(rng), rad(rng)));
        Fill f(W, H);
        const bool boxed = iter % 3 == 0;
        GL_BOUNDINGBOX box{-60, -60, W + 60, H + 60};
        const ERRORCODE res = f.fill(rings, boxed ? &box : nullptr);
        ASSERT_TRUE(res == GR_OK || res == GR_WARN_NOTHING_FILL);
        const auto ref = reference(rings, W, H);
        int diffs = 0;
        for (int r = 0; r < H; ++r)
            for (int x = 0; x < W; ++x)
                if (f.bit(x, r) != ref[r][x] && ++diffs < 5)
                    ADD_FAILURE() << "polygon " << iter << " differs at (" << x << ", " << r << ")";
        ASSERT_EQ(diffs, 0);

        // Painting the mask sets exactly the mask's pixels inside the clip area.
        RasterCanvas c(W, H);
        gr_SetClipArea(&c.gc, 7, 9, 120, 90);
        if (res == GR_OK)
            gr_PolyFillDraw(f.pf.get(), &c.gc, static_cast<SLONG>(0x80001234u), nullptr);
        for (int r = 0; r < H; ++r)
            for (int x = 0; x < W; ++x) {
                const bool inClip = x >= 7 && x <= 126 && r >= H - 99 && r <= H - 10;
                ASSERT_EQ(c.at(x, r) == 0x1234, ref[r][x] && inClip)
                    << iter << " " << x << "," << r;
            }
        EXPECT_EQ(c.gc.colour, 0xFFFFu); // restored
    }
}

TEST(RasterFill, PatternedFillAnchorsToColumnZero) {
    RasterCanvas c(64, 16);
    static const UCHAR pattern[8] = {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55};
    gr_InitPattern(pattern, 12, 8, 8, 8);
    gr_SetPatternType(&c.gc, 12);
    gr_SetPatternStatus(&c.gc, 1);
    gf_HorLineWithPattern(&c.gc, 5, 3, 16);
    for (int x = 0; x < 64; ++x)
        EXPECT_EQ(c.at(x, 3) != 0, x >= 5 && x < 21 && x % 2 == 0) << x;

    // Pattern rows anchored to logical y = 0, first stored row at the top.
    static const UCHAR stripes[4] = {0x01, 0x02, 0x04, 0x08};
    gr_InitPattern(stripes, 13, 4, 4, 4);
    gr_SetPatternType(&c.gc, 13);
    c.clear();
    for (int r = 0; r < 16; ++r)
        gf_HorLineWithPattern(&c.gc, 0, r, 4);
    for (int y = 0; y < 16; ++y) {
        const int prow = 3 - (y % 4);
        EXPECT_TRUE(c.logical(prow, y)) << y;
    }
}

TEST(RasterFill, InverseMaskPaintsWhatNoPolygonCovered) {
    constexpr int W = 70, H = 40;
    Fill f(W, H);
    f.pf->inversefillmask = f.inverse.data();
    gr_PolyFillClearInverseMask(f.pf.get());
    const std::vector<Ring> poly = {{10, 5, 40, 8, 25, 30, 10, 5}};
    ASSERT_EQ(f.fill(poly), GR_OK);
    gr_PolyFillAddToInverseMask(f.pf.get());
    RasterCanvas c(W, H);
    gr_PolyFillDrawInverseMask(f.pf.get(), &c.gc, static_cast<SLONG>(0x80000777u), nullptr);
    const auto ref = reference(poly, W, H);
    for (int r = 0; r < H; ++r)
        for (int x = 0; x < W; ++x)
            EXPECT_EQ(c.at(x, r) == 0x777, !ref[r][x]) << x << "," << r;
}

TEST(RasterFill, StartOutsideTheMaskSkipsThePolygon) {
    Fill f(64, 64);
    GL_BOUNDINGBOX inside{0, 0, 63, 63};
    f.fill({{5, 5, 20, 5, 20, 20, 5, 5}}, &inside);
    EXPECT_EQ(f.pf->status, GL_POLYFILL_NOCLIP);
    GL_BOUNDINGBOX outside{100, 100, 120, 120};
    gr_PolyFillStart(f.pf.get(), &outside, 1);
    EXPECT_EQ(f.pf->status, GL_POLYFILL_SKIP);
    const SINT ring[] = {5, 5, 60, 5, 60, 60, 5, 5};
    gr_PolyFillAddVertices(f.pf.get(), ring, 4);
    EXPECT_EQ(gr_PolyFillProcess(f.pf.get(), nullptr), GR_WARN_NOTHING_FILL);
    for (U32 w : f.mask)
        EXPECT_EQ(w, 0u);
}

// The key sort and the heap sort of the filler's edges give the same rows in
// the same order, move whole edges, ask the check-point as often (and stop
// when it says so), and the scans of their orders fill the same mask, the
// even-odd reference's: edges that mostly start on one row, an order sorted
// already and one reversed, a lone triangle, rings beyond the mask, random
// rings, and rings of as many edges as the key sort takes and one more.
TEST(RasterFill, KeyAndHeapSortsOfTheEdgesFillAlike) {
    constexpr int W = 96, H = 80;
    std::mt19937 rng(7177);
    std::vector<Ring> stacked, reversed, random;
    for (int k = 0; k < 12; ++k)
        stacked.push_back(Ring{10, 75 - 6 * k, 50, 75 - 6 * k, 30, 71 - 6 * k, 10, 75 - 6 * k});
    reversed.assign(stacked.rbegin(), stacked.rend());
    for (int k = 0; k < 5; ++k)
        random.push_back(random_ring(rng, W, H, 48, 40, 45));
    const struct {
        const char* name;
        std::vector<Ring> rings;
    } cases[] = {
        {"comb", {comb(30, 10, 70, 20)}},
        {"sorted", stacked},
        {"reversed", reversed},
        {"triangle", {Ring{10, 10, 50, 10, 30, 60, 10, 10}}},
        {"beyond",
         {Ring{-20, -30, 60, 120, 90, -10, -20, -30}, Ring{5, 200, 40, -90, 70, 200, 5, 200}}},
        {"random", random},
        {"key room", {zigzag(GL_KEY_SORT_EDGES, W, H)}},
        {"past it", {zigzag(GL_KEY_SORT_EDGES + 1, W, H)}},
    };
    for (const auto& c : cases) {
        Fill keyed(W, H), heaped(W, H);
        for (Fill* f : {&keyed, &heaped}) {
            gr_PolyFillStart(f->pf.get(), nullptr, 1);
            for (const Ring& r : c.rings)
                gr_PolyFillAddVertices(f->pf.get(), r.data(), static_cast<SINT>(r.size() / 2));
        }
        const SINT n = keyed.pf->gtblnoedges;
        ASSERT_GT(n, 1) << c.name;
        std::vector<std::array<S64, 4>> before;
        const GL_EDGESTABLE& k = keyed.pf->edgestable;
        const GL_EDGESTABLE& h = heaped.pf->edgestable;
        for (SINT e = 0; e < n; ++e)
            before.push_back({k.ymin[e], k.ymax[e], k.xval[e], k.invslope[e]});
        s_checks = 0;
        ASSERT_TRUE(gf_KeySortEdges(&keyed.pf->edgestable, n, count_check)) << c.name;
        const int keyChecks = s_checks;
        s_checks = 0;
        ASSERT_TRUE(gf_HeapSortEdges(&heaped.pf->edgestable, n, count_check)) << c.name;
        EXPECT_EQ(keyChecks, s_checks) << c.name;
        EXPECT_EQ(keyChecks, (n - 1) / 64) << c.name;
        std::vector<std::array<S64, 4>> after;
        for (SINT e = 0; e < n; ++e) {
            ASSERT_EQ(k.ymin[e], h.ymin[e]) << c.name << " edge " << e;
            after.push_back({k.ymin[e], k.ymax[e], k.xval[e], k.invslope[e]});
        }
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(before, after) << c.name;
        // Stopped: both sorts give up when there was a check-point to ask.
        Fill stopped(W, H);
        gr_PolyFillStart(stopped.pf.get(), nullptr, 1);
        for (const Ring& r : c.rings)
            gr_PolyFillAddVertices(stopped.pf.get(), r.data(), static_cast<SINT>(r.size() / 2));
        EXPECT_EQ(gf_KeySortEdges(&stopped.pf->edgestable, n, stop_now), n <= 64) << c.name;
        EXPECT_EQ(gf_HeapSortEdges(&stopped.pf->edgestable, n, stop_now), n <= 64) << c.name;

        ASSERT_EQ(gr_PolyFillProcess(keyed.pf.get(), nullptr), GR_OK) << c.name;
        ASSERT_EQ(gr_PolyFillProcess(heaped.pf.get(), nullptr), GR_OK) << c.name;
        EXPECT_EQ(keyed.mask, heaped.mask) << c.name;
        const GL_BOUNDINGBOX& a = keyed.pf->polyctx.scrbox;
        const GL_BOUNDINGBOX& b = heaped.pf->polyctx.scrbox;
        EXPECT_EQ((std::array<SINT, 4>{a.xmin, a.ymin, a.xmax, a.ymax}),
                  (std::array<SINT, 4>{b.xmin, b.ymin, b.xmax, b.ymax}))
            << c.name;
        const auto ref = reference(c.rings, W, H);
        for (int r = 0; r < H; ++r)
            for (int x = 0; x < W; ++x)
                ASSERT_EQ(keyed.bit(x, r), ref[r][x]) << c.name << " at " << x << ", " << r;
    }
}

// An area-pattern span writes a pattern byte's set bits at a time: it must
// write what testing every column writes (column c takes bit c mod width of
// the pattern row, bit (j & 7) of byte j / 8), for patterns narrower than a
// byte, of a byte, of a byte and a part and of three, spans starting and
// ending inside a byte and on either half of a word, given backwards too,
// in every write mode.
TEST(RasterFill, PatternSpansWriteWhatEachColumnsBitSays) {
    static const UCHAR narrow[3] = {0x15, 0x0A, 0x1F};
    static const UCHAR one[2] = {0xA5, 0x3C};
    static const UCHAR twelve[4] = {0x81, 0x0F, 0x7E, 0x0A};
    static const UCHAR wide[6] = {0x01, 0x80, 0xFF, 0x00, 0x10, 0x42};
    const struct {
        const UCHAR* data;
        SINT width, height;
    } patterns[] = {{narrow, 5, 3}, {one, 8, 2}, {twelve, 12, 2}, {wide, 24, 2}};
    constexpr PTTRNTYPE kSlot = 14;
    for (const auto& p : patterns) {
        const SINT rowBytes = (p.width + 7) / 8;
        gr_InitPattern(p.data, kSlot, p.width, p.height, rowBytes * p.height);
        for (UCHAR mode : {GR_MODE_REPLACE, GR_MODE_AND, GR_MODE_OR, GR_MODE_XOR})
            for (SINT x : {0, 1, 3, 7, 8, 13})
                for (SINT len : {1, 2, 5, 9, 17, 40, -1, -6, -13})
                    for (SINT row : {0, 2, 5}) {
                        if (len < 0 && x + len + 1 < 0) continue;
                        RasterCanvas span(64, 6), pixels(64, 6);
                        for (RasterCanvas* c : {&span, &pixels}) {
                            for (size_t i = 0; i < c->buf.size(); ++i)
                                c->buf[i] = 0x5A5A3C3Cu * static_cast<U32>(i + 1);
                            gr_SetPatternType(&c->gc, kSlot);
                            gr_SetPatternStatus(&c->gc, 1);
                            c->gc.mode = mode;
                            c->gc.colour = 0x9C31;
                        }
                        gf_HorLineWithPattern(&span.gc, x, row, len);
                        const SINT a = len > 0 ? x : x + len + 1, b = len > 0 ? x + len - 1 : x;
                        const SINT logical = (6 - 1 - row) % p.height;
                        const UCHAR* prow = p.data + (p.height - 1 - logical) * rowBytes;
                        for (SINT c = a; c <= b; ++c) {
                            const SINT j = c % p.width;
                            if ((prow[j / 8] >> (j % 8)) & 1) gf_PutPixel(&pixels.gc, c, row);
                        }
                        ASSERT_EQ(span.buf, pixels.buf)
                            << "width " << p.width << " mode " << int(mode) << " x " << x << " len "
                            << len << " row " << row;
                    }
    }
}

// An arc is the polyline through its steps' points rounded halves away
// from zero, as the library's rounding gives them: brush arcs of every
// radius up to 80 (the table's values times a radius land on halves and
// next to them), in a replacing and an exclusive-or mode, match the
// polyline drawn a plain line at a time.
TEST(RasterFill, BrushArcsAreThePolylinesThroughTheirRoundedSteps) {
    for (UCHAR mode : {GR_MODE_REPLACE, GR_MODE_XOR})
        for (int radius = 1; radius <= 80; ++radius) {
            RasterCanvas arc(200, 200), line(200, 200);
            for (RasterCanvas* c : {&arc, &line}) {
                c->gc.mode = mode;
                gr_SetDrawingTool(&c->gc, BRUSH);
                gr_SetPixelSize(&c->gc, 2);
                gr_SetAbsPenPos(&c->gc, 100, 100);
            }
            gr_DrawArc(&arc.gc, 0, 0, 0.3, 5.9, radius);
            // From step 10 to step 188, whose point is set last (0.3 and
            // 5.9 radians at 1.8 degrees a step).
            const auto at = [&](int k) {
                return std::pair{100 + static_cast<int>(std::round(gl_cos[k] * radius)),
                                 100 + static_cast<int>(std::round(gl_sin[k] * radius))};
            };
            gr_SetAbsPenPos(&line.gc, at(10).first, at(10).second);
            for (int k = 11; k <= 188; ++k)
                gr_DrawAbsLine(&line.gc, at(k).first, at(k).second);
            if (line.gc.cp.px >= 0) gf_PutPixel(&line.gc, line.gc.cp.px, line.gc.cp.py);
            ASSERT_EQ(arc.buf, line.buf) << "radius " << radius << " mode " << int(mode);
        }
}
