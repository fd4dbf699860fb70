// Coordinates at the ends of the 32-bit range and lines that reach far
// beyond the picture: every operation stays defined (the test program runs
// under UndefinedBehaviorSanitizer), writes nothing outside the clip area,
// (unclipped operations: outside the buffer), finishes without walking
// billions of steps, and draws inside the picture exactly what the same line
// started just outside it draws.
#include "raster_canvas.h"

#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int kW = 64, kH = 48;
// The clip area in device coordinates: columns 8..55, rows 6..41.
constexpr int kClipX0 = 8, kClipX1 = 55, kClipR0 = 6, kClipR1 = 41;
constexpr U32 kGuard = 0xDEADBEEFu;

const UCHAR kDashes[] = {0x0F, 0xF0};

// The canvas with its clip area, a sentinel word behind the buffer, the
// built-in 6x9 font and a two-byte line pattern in slot 0.
struct ClippedCanvas : RasterCanvas {
    ClippedCanvas() : RasterCanvas(kW, kH) {
        buf.back() = kGuard;
        static U16 palette[16] = {0, 0xFFFF};
        gr_SetColorPalette(palette);
        static FONT font;
        fnt_INIT_Zidideziv06x09(&font);
        gr_AddFont(&font, 0);
        gr_SetFontType(&gc, 0);
        gr_InitPattern(kDashes, 0, 8, 1, 2);
        gr_SetClipArea(&gc, kClipX0, kH - 1 - kClipR1, kClipX1 - kClipX0 + 1,
                       kClipR1 - kClipR0 + 1);
    }
    // Number of pixels set outside the clip area (0 when all is well).
    int outside() const {
        int n = 0;
        for (int r = 0; r < kH; ++r)
            for (int x = 0; x < kW; ++x)
                if (at(x, r) && (x < kClipX0 || x > kClipX1 || r < kClipR0 || r > kClipR1)) ++n;
        return n;
    }
    void style(PTTRNTABLENDX index) {
        gr_SetPatternType(&gc, 0);
        gr_SetPatternIndex(&gc, index);
        gr_SetPatternStatus(&gc, 1);
    }
};

using Op = std::function<void(ClippedCanvas&, SINT, SINT)>;

struct NamedOp {
    const char* name;
    Op run;
    bool clipped = true; // unclipped operations need only stay inside the buffer
};

const NamedOp kOps[] = {
    {"pen",
     [](ClippedCanvas& c, SINT a, SINT b) {
         gr_SetAbsPenPos(&c.gc, a, b);
         gr_SetRelPenPos(&c.gc, a, b);
         PIXELPOS p;
         gr_GetLogicPosition(&c.gc, &p);
         gr_SetPixel(&c.gc, b, a);
     }},
    {"clip area",
     [](ClippedCanvas& c, SINT a, SINT b) {
         GR_CONTEXT gc = c.gc;
         gr_SetClipArea(&gc, a, b, a, b);
         gr_SetClipArea(&gc, b, a, a, b);
     }},
    {"line from the pen",
     [](ClippedCanvas& c, SINT a, SINT b) {
         gr_SetAbsPenPos(&c.gc, a, b);
         gr_DrawAbsLine(&c.gc, b, a);
         gr_DrawRelLine(&c.gc, a, b);
         gr_SetAbsPenPos(&c.gc, 20, 20);
         gr_DrawAbsLine(&c.gc, a, b);
     }},
    {"device lines",
     [](ClippedCanvas& c, SINT a, SINT b) {
         gf_DrawSolidLine(&c.gc, a, b, b, a, 1);
         gf_DrawSolidLine(&c.gc, a, 20, b, 20, 1);
         gf_DrawSolidLine(&c.gc, 20, a, 20, b, 1);
         gf_DrawSolidLine(&c.gc, a, b, 20, 20, 1);
     }},
    {"unclipped lines",
     [](ClippedCanvas& c, SINT a, SINT b) {
         gr_SetAbsPenPos(&c.gc, a, b);
         gr_ClipAndDrawAbsLine(&c.gc, b, a, 0);
         gf_DrawSolidLine(&c.gc, a, b, b, a, 0);
         gf_DrawSolidLine(&c.gc, a, 20, b, 20, 0);
         gf_DrawSolidLine(&c.gc, 20, a, 20, b, 0);
         gf_DrawSolidLine(&c.gc, a, b, 20, 20, 0);
     },
     false},
    {"patterned lines",
     [](ClippedCanvas& c, SINT a, SINT b) {
         c.style(0);
         gf_DrawPttrnLine(&c.gc, a, b, b, a, 1);
         gf_DrawPttrnLine(&c.gc, a, 20, b, 21, 1);
     }},
    {"unclipped patterned lines",
     [](ClippedCanvas& c, SINT a, SINT b) {
         c.style(0);
         gf_DrawPttrnLine(&c.gc, a, b, b, a, 0);
         gf_DrawPttrnLine(&c.gc, a, 20, b, 21, 0);
     },
     false},
    {"brush lines",
     [](ClippedCanvas& c, SINT a, SINT b) {
         gr_SetDrawingTool(&c.gc, BRUSH);
         gr_SetPixelSize(&c.gc, 3);
         gr_SetAbsPenPos(&c.gc, a, b);
         gr_DrawAbsLine(&c.gc, b, a);
         gr_SetPixel(&c.gc, a, b);
         c.gc.cp = {a, b};
         gf_DrawBrushLine(&c.gc, a, b, 20, 20);
         gf_DrawBrushLine(&c.gc, a, 20, b, 21);
     }},
    {"huge brush",
     [](ClippedCanvas& c, SINT a, SINT b) {
         gr_SetDrawingTool(&c.gc, BRUSH);
         gr_SetPixelSize(&c.gc, INT_MAX);
         gr_SetPixel(&c.gc, a, b);
         gr_SetPixel(&c.gc, 20, 20);
         gr_DrawAbsLine(&c.gc, 21, 22);
     }},
    {"cross lines",
     [](ClippedCanvas& c, SINT a, SINT b) {
         c.style(254);
         gr_SetAbsPenPos(&c.gc, a, b);
         gr_DrawAbsLine(&c.gc, b, a);
         gf_DrawCrossLine(&c.gc, a, 20, b, 21, 1);
         gf_DrawCrossLine(&c.gc, 20, a, 21, b, 0);
     }},
    {"wavy lines",
     [](ClippedCanvas& c, SINT a, SINT b) {
         c.style(255);
         gr_SetAbsPenPos(&c.gc, a, b);
         gr_DrawAbsLine(&c.gc, b, a);
         gf_DrawUndulatedLine(&c.gc, a, 20, b, 21);
         gf_DrawUndulatedLine(&c.gc, 20, a, 30, b);
         gf_DrawUndulatedLine(&c.gc, a, a, a, a);
     }},
    {"self-clipping line",
     [](ClippedCanvas& c, SINT a, SINT b) {
         gr_SmartDrawLine(&c.gc, 1, a, b, b, a);
         gr_SmartDrawLine(&c.gc, 1, a, 20, b, 20);
     }},
    {"self-clipping line, unclipped",
     [](ClippedCanvas& c, SINT a, SINT b) {
         gr_SmartDrawLine(&c.gc, 0, a, b, b, a);
         gr_SmartDrawLine(&c.gc, 0, 20, b, 30, a);
     },
     false},
    {"rectangle",
     [](ClippedCanvas& c, SINT a, SINT b) {
         gr_DrawRectangle(&c.gc, a, b, a, b);
         gr_DrawRectangle(&c.gc, a, b, b, a);
         gr_DrawRectangle(&c.gc, 20, 20, a, b);
     }},
    {"arc",
     [](ClippedCanvas& c, SINT a, SINT b) {
         gr_SetAbsPenPos(&c.gc, a, b);
         gr_DrawArc(&c.gc, a, b, 0.0, 6.0, 12);
         gr_SetAbsPenPos(&c.gc, 30, 20);
         gr_DrawArc(&c.gc, a, b, 0.0, 3.0, b > 0 ? b : 5);
     }},
    {"text",
     [](ClippedCanvas& c, SINT a, SINT b) {
         gr_SetAbsPenPos(&c.gc, a, b);
         gr_PrintString(&c.gc, "Ag");
         gr_SetFontZoom(&c.gc, 2, 3);
         for (PRINTDIR d = 0; d < 4; ++d) {
             gr_SetFontDirection(&c.gc, d);
             gr_SetAbsPenPos(&c.gc, b, a);
             gr_PrintString(&c.gc, "Ag");
         }
         gr_SetFontDirection(&c.gc, 0);
         gr_SetPrintingDirection(&c.gc, 30);
         gr_SetAbsPenPos(&c.gc, a, b);
         gr_PrintString(&c.gc, "Ag");
     }},
    {"polygon",
     [](ClippedCanvas& c, SINT a, SINT b) {
         auto pf = std::make_unique<GL_POLYFILL>();
         std::vector<U32> mask(2 * kH);
         gr_PolyFillInit(pf.get(), kW, kH, mask.data());
         const SINT ring[] = {a, b, b, a, 20, 20, a, b};
         gr_PolyFillStart(pf.get(), nullptr, 1);
         gr_PolyFillAddVertices(pf.get(), ring, 4);
         if (gr_PolyFillProcess(pf.get(), nullptr) == GR_OK)
             gr_PolyFillDraw(pf.get(), &c.gc, 1, nullptr);
     }},
};

const SINT kExtremes[] = {INT_MIN, INT_MIN + 1, -(1 << 30),  -100000,
                          20,      100000,      INT_MAX - 1, INT_MAX};

} // namespace

TEST(RasterExtremes, EveryOperationStaysDefinedAndInsideTheClipArea) {
    for (const NamedOp& op : kOps)
        for (SINT a : kExtremes)
            for (SINT b : kExtremes) {
                ClippedCanvas c;
                op.run(c, a, b);
                if (op.clipped) {
                    EXPECT_EQ(c.outside(), 0) << op.name << " " << a << " " << b;
                }
                EXPECT_EQ(c.buf.back(), kGuard) << op.name << " " << a << " " << b;
            }
}

namespace {

// One line kind drawn from a device start to a device end.
struct FarCase {
    const char* name;
    std::function<void(ClippedCanvas&)> setup;
    std::function<void(ClippedCanvas&, SINT, SINT, SINT, SINT)> draw;
    int x0, r0, x1, r1; // the near line, its start just outside the picture
    int px, pr;         // a step that repeats the line's pixels (and its pattern)
};

void brush(ClippedCanvas& c) {
    gr_SetDrawingTool(&c.gc, BRUSH);
    gr_SetPixelSize(&c.gc, 3);
}

void unclipped(ClippedCanvas& c, SINT x0, SINT r0, SINT x1, SINT r1) {
    if (c.gc.ptrnattrib.status)
        gf_DrawPttrnLine(&c.gc, x0, r0, x1, r1, 0);
    else
        gf_DrawSolidLine(&c.gc, x0, r0, x1, r1, 0);
}

void from_pen(ClippedCanvas& c, SINT x0, SINT r0, SINT x1, SINT r1) {
    c.gc.cp = {x0, r0};
    gf_DrawAbsLine(&c.gc, x1, r1);
}

} // namespace

// A line that starts (or ends) millions of pixels away is cut to a margin
// around the picture before it is walked; what shows must be what the
// whole walk would show. Stepping the start back by whole periods of the
// line's pixel pattern (and of its dash pattern) keeps the pixels inside
// the picture, so the line started just outside the picture is the oracle.
TEST(RasterExtremes, FarLinesDrawWhatTheLineStartedJustOutsideDraws) {
    const auto dashes = [](ClippedCanvas& c) { c.style(0); };
    const auto cross = [](ClippedCanvas& c) { c.style(254); };
    const auto wavy = [](ClippedCanvas& c) { c.style(255); };
    const FarCase cases[] = {
        {"unclipped solid", [](ClippedCanvas&) {}, unclipped, -6, -4, 69, 46, 3, 2},
        {"unclipped solid, steep", [](ClippedCanvas&) {}, unclipped, 70, -9, 10, 96, -4, 7},
        {"unclipped dashes", dashes, unclipped, -8, 40, 70, 1, 16, -8},
        {"brush", brush, from_pen, -10, -6, 70, 58, 5, 4},
        {"brush, steep", brush, from_pen, 40, 60, 20, -10, -2, -7},
        {"cross line", cross, from_pen, -8, 7, 72, 27, 28, 7},
        {"cross line, vertical", cross, from_pen, 30, -9, 30, 60, 0, 7},
        {"wavy line", wavy, from_pen, -8, 20, 70, 20, 8, 0},
        {"wavy line, reversed", wavy, from_pen, 70, 25, -9, 25, -8, 0},
    };
    enum class Far { Start, End, Both };
    for (const FarCase& k : cases)
        for (Far which : {Far::Start, Far::End, Far::Both})
            for (S64 periods : {1, 1000, 2000000, 20000000}) {
                const S64 back = which == Far::End ? 0 : periods;
                const S64 ahead = which == Far::Start ? 0 : periods;
                const S64 fx0 = k.x0 - k.px * back, fr0 = k.r0 - k.pr * back;
                const S64 fx1 = k.x1 + k.px * ahead, fr1 = k.r1 + k.pr * ahead;
                bool fits = true;
                for (S64 v : {fx0, fr0, fx1, fr1})
                    fits = fits && v >= INT_MIN && v <= INT_MAX;
                if (!fits) continue;
                ClippedCanvas nearby, far;
                k.setup(nearby);
                k.setup(far);
                k.draw(nearby, k.x0, k.r0, k.x1, k.r1);
                k.draw(far, static_cast<SINT>(fx0), static_cast<SINT>(fr0), static_cast<SINT>(fx1),
                       static_cast<SINT>(fr1));
                const auto what = ::testing::Message()
                                  << k.name << ", far " << static_cast<int>(which) << ", "
                                  << periods << " periods";
                EXPECT_GT(nearby.set_points().size(), 20u) << what;
                EXPECT_EQ(far.set_points(), nearby.set_points()) << what;
                // The dash cursor goes on from where the whole line left it
                // (whole periods added at either end leave it where it was).
                EXPECT_EQ(far.gc.ptrnattrib.curbyte, nearby.gc.ptrnattrib.curbyte) << what;
                EXPECT_EQ(far.gc.ptrnattrib.curbit, nearby.gc.ptrnattrib.curbit) << what;
            }
}
