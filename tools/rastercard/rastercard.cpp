// rastercard: draws a test card through the raster library and writes it as
// a PNG file: nested and multi-ring areas (plain, patterned and the inverse
// mask of what no area covered), the line styles, arcs, and text in the
// three built-in fonts along turned directions and around a rotation centre.
//
//   rastercard OUT.png
#include "graphics/raster/gp_gl.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "host/devices/host_emul.h"

namespace {

constexpr int W = 800, H = 480;

bool write_png(const char* path, const std::vector<U32>& buf) {
    std::vector<U8> rgb(static_cast<size_t>(W) * H * 3);
    for (int r = 0; r < H; ++r)
        for (int x = 0; x < W; ++x) {
            const U32 w = buf[static_cast<size_t>(r) * (W / 2) + x / 2];
            host_rgb565_to_rgb(static_cast<U16>((x & 1) ? w >> 16 : w),
                               &rgb[(static_cast<size_t>(r) * W + x) * 3]);
        }
    return host_png_write_rgb(path, rgb.data(), W, H);
}

constexpr SLONG rgb(int r, int g, int b) {
    return static_cast<SLONG>(0x80000000u |
                              static_cast<U32>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)));
}

std::vector<SINT> circle_ring(int cx, int cy, int rx, int ry, int n, double wobble) {
    std::vector<SINT> v;
    for (int i = 0; i <= n; ++i) {
        const double a = 2 * M_PI * (i % n) / n;
        const double k = 1 + wobble * std::sin(5 * a) + 0.5 * wobble * std::cos(11 * a);
        v.push_back(cx + static_cast<SINT>(std::lround(rx * k * std::cos(a))));
        v.push_back(cy + static_cast<SINT>(std::lround(ry * k * std::sin(a))));
    }
    return v;
}

std::vector<SINT> box_ring(int x0, int y0, int x1, int y1) {
    return {x0, y0, x1, y0, x1, y1, x0, y1, x0, y0};
}

void fill(GL_POLYFILL* pf, GR_CONTEXT* gc, const std::vector<std::vector<SINT>>& rings,
          SLONG colour) {
    gr_PolyFillStart(pf, nullptr, 1);
    for (const auto& r : rings)
        gr_PolyFillAddVertices(pf, r.data(), static_cast<SINT>(r.size() / 2));
    if (gr_PolyFillProcess(pf, nullptr) == GR_OK) {
        gr_PolyFillAddToInverseMask(pf);
        gr_PolyFillDraw(pf, gc, colour, nullptr);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: rastercard OUT.png\n");
        return 1;
    }
    static U16 palette[16] = {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0xFFE0, 0x07FF, 0xF81F,
                              0x8410, 0xC618, 0x4208, 0xFD20, 0x2945, 0x9CD3, 0x5AEB, 0xEF7D};
    gr_SetColorPalette(palette);
    static FONT f9, f11, f15;
    fnt_INIT_Zidideziv06x09(&f9);
    fnt_INIT_Zidideziv06x11(&f11);
    fnt_INIT_Zidideziv09x15(&f15);
    gr_AddFont(&f9, 0);
    gr_AddFont(&f11, 1);
    gr_AddFont(&f15, 2);

    std::vector<U32> buf(static_cast<size_t>(W / 2) * H, 0);
    GR_CONTEXT gc{};
    gr_InitGC(&gc, W, H, buf.data());

    // Areas: a lake with two islands (nested rings), one island holding a
    // pond; a patterned restricted area; two stacked rings of one area; the
    // rest painted through the inverse mask as "no data".
    auto pf = std::make_unique<GL_POLYFILL>();
    std::vector<U32> mask(static_cast<size_t>((W + 31) / 32) * H), inverse(mask.size());
    gr_PolyFillInit(pf.get(), W, H, mask.data());
    pf->inversefillmask = inverse.data();
    gr_PolyFillClearInverseMask(pf.get());

    fill(pf.get(), &gc,
         {circle_ring(230, 250, 200, 160, 90, 0.08), circle_ring(170, 270, 60, 45, 40, 0.15),
          circle_ring(300, 200, 50, 70, 40, 0.12), circle_ring(300, 200, 20, 25, 20, 0.1)},
         rgb(90, 160, 230));
    static const UCHAR hatch[8] = {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88};
    gr_InitPattern(hatch, 1, 8, 8, 8);
    gr_SetPatternType(&gc, 1);
    gr_SetPatternStatus(&gc, 1);
    fill(pf.get(), &gc, {circle_ring(600, 330, 150, 90, 70, 0.1), box_ring(560, 300, 640, 360)},
         rgb(200, 40, 40));
    gr_SetPatternStatus(&gc, 0);
    fill(pf.get(), &gc,
         {box_ring(470, 40, 560, 110), box_ring(600, 40, 700, 100), box_ring(480, 160, 540, 220)},
         rgb(60, 170, 70));
    gr_PolyFillDrawInverseMask(pf.get(), &gc, rgb(40, 40, 48), nullptr);

    // Line styles along a route.
    gr_SetColor(&gc, rgb(250, 250, 80));
    gr_SetAbsPenPos(&gc, 40, 40);
    gr_DrawAbsLine(&gc, 420, 60);
    static const UCHAR dashes[2] = {0x0F, 0xF0};
    gr_InitPattern(dashes, 2, 16, 1, 2);
    gr_SetPatternType(&gc, 2);
    gr_SetPatternStatus(&gc, 1);
    gr_SetAbsPenPos(&gc, 40, 20);
    gr_DrawAbsLine(&gc, 420, 30);
    static const UCHAR none[1] = {0xFF};
    gr_InitPattern(none, 0, 8, 1, 1);
    gr_SetPatternType(&gc, 0);
    gr_SetPatternIndex(&gc, 254);
    gr_SetAbsPenPos(&gc, 440, 20);
    gr_DrawAbsLine(&gc, 760, 60);
    gr_SetPatternIndex(&gc, 255);
    gr_SetAbsPenPos(&gc, 440, 130);
    gr_DrawAbsLine(&gc, 760, 140);
    gr_SetPatternStatus(&gc, 0);
    gr_SetDrawingTool(&gc, BRUSH);
    gr_SetPixelSize(&gc, 2);
    gr_SetColor(&gc, rgb(255, 140, 0));
    gr_SetAbsPenPos(&gc, 700, 250);
    gr_DrawArc(&gc, 0, 0, 0.0, M_PI, 50);
    gr_DrawArc(&gc, 50, 0, M_PI, 2 * M_PI, 50);
    gr_SetDrawingTool(&gc, STD_PEN);

    // Text: plain, zoomed, turned glyphs, along 30 degrees, and labels placed
    // around a rotation centre.
    gr_SetTranspAttr(&gc, 1, 0);
    gr_SetColor(&gc, rgb(255, 255, 255));
    gr_SetFontType(&gc, 2);
    gr_SetAbsPenPos(&gc, 20, 450);
    gr_PrintString(&gc, "Raster card 9x15: depths, labels");
    gr_SetFontType(&gc, 1);
    gr_SetAbsPenPos(&gc, 20, 430);
    gr_PrintString(&gc, "6x11: \x18 \x19 \x7F \xC5\xE9\xF1\xDF");
    gr_SetFontType(&gc, 0);
    gr_SetFontZoom(&gc, 2, 2);
    gr_SetAbsPenPos(&gc, 420, 440);
    gr_PrintString(&gc, "12.5:-3+7\x7F");
    gr_SetFontZoom(&gc, 1, 1);
    gr_SetFontType(&gc, 2);
    gr_SetFontDirection(&gc, 2);
    gr_SetAbsPenPos(&gc, 790, 200);
    gr_PrintString(&gc, "NORTH");
    gr_SetFontDirection(&gc, 3);
    gr_SetAbsPenPos(&gc, 15, 380);
    gr_PrintString(&gc, "SOUTH");
    gr_SetFontDirection(&gc, 0);
    gr_SetPrintingDirection(&gc, 30);
    gr_SetAbsPenPos(&gc, 430, 170);
    gr_PrintString(&gc, "along 30 deg");
    gr_SetPrintingDirection(&gc, 0);

    GP_ROTCONTEXT rc;
    gr_ResetRotationContext(&rc);
    gr_SetFontType(&gc, 1);
    for (int k = 0; k < 12; ++k) {
        gr_SetRotationAngle(&rc, k * 30.0);
        SINT x, y;
        gr_RotatePoint(&rc, 90, 0, &x, &y);
        char label[8];
        std::snprintf(label, sizeof label, "%d", k * 30);
        gr_SetAbsPenPos(&gc, 230 + x - 6, 250 + y - 4);
        gr_PrintString(&gc, label);
    }
    if (!write_png(argv[1], buf)) {
        std::fprintf(stderr, "rastercard: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
