// testcard: draws an 800 x 480 test card with every kind of drawing the 2D
// library offers (shapes, icons in four turns, images rotated and blended,
// bitmap and TrueType text, outlined text) and writes it as a PNG file.
//
//   testcard OUT.png [ICONS.png]
//
// With a second file it also draws every icon of the unit on a sheet.
#include "graphics/color.h"
#include "graphics/g_charset.h"
#include "graphics/g_fontdata.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/devices/host_emul.h"

namespace {

bool write_png(const char* path, const BITMAP* b) {
    const int w = b->pixels_wide, h = b->pixels_high;
    std::vector<U8> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            host_rgb565_to_rgb(
                G_PIXEL_colorGetPhysicalPixel(b, x, b->pixels_high_full_screen - h + y),
                &rgb[(static_cast<size_t>(y) * w + x) * 3]);
    return host_png_write_rgb(path, rgb.data(), w, h);
}

// --- pictures made for the card ----------------------------------------------
COLOR idx(int i) {
    return gCOLOR_pcolColorTable[i];
}

// A 32-bit dial needle: a tapered bar with soft edges and a round hub.
std::vector<unsigned char> needle(int w, int h) {
    std::vector<unsigned char> d(static_cast<size_t>(w) * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double half = 1.0 + 4.0 * (1.0 - static_cast<double>(x) / w);
            const double dy = std::fabs(y - (h - 1) / 2.0);
            double a = std::clamp(half - dy + 0.5, 0.0, 1.0);
            const double hub = std::hypot(x - 8.0, y - (h - 1) / 2.0);
            a = std::max(a, std::clamp(7.5 - hub, 0.0, 1.0));
            unsigned char* p = &d[4 * (static_cast<size_t>(y) * w + x)];
            p[0] = 250, p[1] = static_cast<unsigned char>(hub < 7 ? 250 : 60), p[2] = 40;
            p[3] = static_cast<unsigned char>(a * 255);
        }
    return d;
}

// A translucent disc with a colour wheel, as raw 32-bit records. Transparent
// records are all zero: a transparent record whose red byte happened to be
// 0x5A would be read as a run record by the drawings that decode runs.
std::vector<unsigned char> disc(int n) {
    std::vector<unsigned char> d(static_cast<size_t>(n) * n * 4, 0);
    const double c = (n - 1) / 2.0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double r = std::hypot(x - c, y - c), ang = std::atan2(y - c, x - c);
            unsigned char* p = &d[4 * (static_cast<size_t>(y) * n + x)];
            p[0] = static_cast<unsigned char>(127 + 127 * std::cos(ang));
            p[1] = static_cast<unsigned char>(127 + 127 * std::cos(ang - 2.094));
            p[2] = static_cast<unsigned char>(127 + 127 * std::cos(ang + 2.094));
            p[3] =
                static_cast<unsigned char>(std::clamp(c - r, 0.0, 1.0) * (r < c * 0.5 ? 255 : 160));
            if (p[3] == 0) p[0] = p[1] = p[2] = 0;
        }
    return d;
}

// A 16-bit run-coded picture: horizontal bands of colour runs.
std::vector<U16> bands(int w, int h) {
    std::vector<U16> d;
    for (int y = 0; y < h; ++y) {
        for (int band = 0; band < 4; ++band) {
            const COLOR c =
                static_cast<COLOR>(((y * 31 / h) << 11) | ((band * 20) << 5) | (31 - y * 31 / h));
            d.push_back(c);
            d.push_back(0xFFFF);
            d.push_back(static_cast<U16>(w / 4 - 1));
        }
    }
    return d;
}

void text(BITMAP* b, const FONT_DEF* f, int x, int y, COLOR c, const char* s) {
    POINT p{x, y};
    G_STRING_vPut(b, c, &p, f, reinterpret_cast<const BYTE*>(s));
}

void label(BITMAP* b, int x, int y, const char* s) {
    text(b, &korvid_11x14_font_def, x, y, idx(128), s);
}

void draw(BITMAP* b) {
    G_BMP_vSet(b, 0x18E6);
    // Panels.
    const struct {
        int x, y, w, h;
        const char* title;
    } panels[] = {{4, 244, 260, 232, "Shapes"},
                  {268, 244, 262, 232, "Icons, 4 turns"},
                  {534, 244, 262, 232, "Images"},
                  {4, 4, 392, 236, "Bitmap fonts"},
                  {400, 4, 396, 236, "TrueType"}};
    for (const auto& p : panels) {
        const POINT a{p.x, p.y};
        G_BOX_vDrawRoundedFilled(b, 0x2124, &a, p.w, p.h, 6);
        G_BOX_vDrawRounded(b, idx(129), &a, p.w, p.h, 6);
        label(b, p.x + 8, p.y + p.h - 20, p.title);
    }

    // Shapes.
    for (int k = 0; k <= 8; ++k) {
        const POINT s{14, 262}, e{14 + 12 * k, 262 + 96 - 12 * k};
        G_LINE_vDraw(b, idx(32 + 4 + k % 6), &s, &e);
    }
    for (int k = 0; k < 6; ++k) {
        POINT s{130, 262 + 6 * k}, e{250, 262 + 6 * k};
        G_LINE_vDrawPatterned(b, idx(128), &s, &e, static_cast<PATTERN>(0xF0F0 >> k));
    }
    const POINT r0{130, 306};
    G_BOX_vDrawFilled(b, idx(36), &r0, 50, 40);
    const POINT r1{150, 316};
    G_BOX_vDrawFilledAlpha(b, idx(40), &r1, 50, 40, 100);
    const POINT r2{206, 306};
    G_BOX_vDrawRoundedFilledAlpha(b, idx(38), &r2, 48, 40, 8, 90);
    G_BOX_vDrawRounded(b, idx(128), &r2, 48, 40, 8);
    for (int d = 0; d <= 40; d += 8) {
        const POINT c{40, 390};
        G_CIRCLE_vDraw(b, idx(52 + d / 8), &c, d);
    }
    const POINT fc{110, 390};
    G_CIRCLE_vDrawFilled(b, idx(37), &fc, 36);
    G_CIRCLE_vDrawWithNoBound(b, idx(128), &fc, 44);
    const POINT ac{200, 390};
    G_ARC_vDraw(b, idx(39), &ac, 26, 30, 150);
    G_ARC_vDraw(b, idx(36), &ac, 20, 300, 60);
    G_ARC_vDraw(b, idx(38), &ac, 14, 180, 359);

    // Icons in four turns, each in its own cell of a row. A turn goes
    // clockwise about the anchor, so the anchor that keeps a w x h icon in
    // the cell whose lower-left pixel is (x, y) moves with the turn.
    const ICON* icons[] = {&Zoom_in_icon, &Zoom_out_icon, &Waypoint1_icon, &boat_icon_0,
                           &Cursor_icon,  &Save_icon,     &red_x_icon,     &Home_icon};
    int row = 0;
    for (const ICON* ic : icons) {
        const int y = 408 - 46 * (row / 2);
        const int x0 = 280 + 128 * (row % 2);
        const int w = ic->nWidth, h = ic->nHeight;
        const struct {
            G_ICON_ROTATION turn;
            int dx, dy;
        } turns[] = {{G_ICON_ROTATE_0, 0, 0},
                     {G_ICON_ROTATE_90, 0, w - 1},
                     {G_ICON_ROTATE_180, w - 1, h - 1},
                     {G_ICON_ROTATE_270, h - 1, 0}};
        int x = x0;
        for (const auto& t : turns) {
            const POINT a{x + t.dx, y + t.dy};
            G_ICON_vPutRotated(b, ic, &a, t.turn);
            x += 29;
        }
        ++row;
    }

    // Images.
    static const auto nd = needle(70, 13);
    const IMAGE32 needle_img{nd.data(), nullptr, 70, 13, 0};
    const POINT centre{8, 6};
    for (int k = 0; k < 8; ++k) {
        const POINT at{600, 330};
        G_IMAGE32_vPutRotated(b, &needle_img, &at, &centre, k * 0.785398 + 0.2);
    }
    static const auto dc = disc(60);
    const IMAGE32 disc_img{dc.data(), nullptr, 60, 60, 0};
    const POINT d0{690, 360};
    G_IMAGE32_vPutOld(b, &disc_img, &d0);
    const POINT d1{720, 330};
    const POINT dcen{30, 30};
    G_IMAGE32_vPutRotatedOld(b, &disc_img, &d1, &dcen, 0.6);
    static const auto bd = bands(64, 40);
    const IMAGE band_img{bd.data(), nullptr, 64, 40, 0};
    const POINT b0{548, 252};
    G_IMAGE_vPut(b, &band_img, &b0);
    for (int k = 0; k < 4; ++k) {
        const POINT bk{620 + 18 * k, 252};
        static const auto bar = bands(16, 40);
        const IMAGE bar_img{bar.data(), nullptr, 16, 40, 0};
        G_IMAGE_PART_vPutNew(b, &bar_img, &bk, 1.0f, 0.25f * (k + 1));
    }
    const POINT g0{700, 252}, garch{730, 282};
    G_IMAGE32_vPutCondition(b, &disc_img, &g0, 30, 0, 225, &garch, -1);

    // Bitmap fonts.
    const char deg[2] = {static_cast<char>(G_CHARSET_DEGREE), 0};
    std::string t1 = std::string("Depth 12.5 ft  Water 18.2") + deg + "C";
    text(b, &korvid_11x14_font_def, 14, 192, idx(128), t1.c_str());
    text(b, &korvid_16x17_font_def, 14, 162, idx(128), "Waypoints  Routes  Tracks");
    text(b, &korvid_16x17_Cro_Rus_font_def, 14, 134, idx(37),
         "\xC3\xEB\xF3\xE1\xE8\xED\xE0 \x8A\x9A\x8E\x9E \x8C\x9C\x8F\x9F"); // Cyrillic and Croatian
    text(b, &f15x21_font_def, 14, 100, idx(38), "0123456789");
    text(b, &f18x32_font_def, 190, 96, idx(36), "45.6");
    text(b, &f21x38_font_def, 14, 44, idx(128), "12:34");
    text(b, &f34x62_font_def, 160, 14, idx(39), "88.8");

    // TrueType.
    const POINT t0{414, 192};
    G_TRUETYPE_vPut(b, "Speed 7.2 kn  Heading 274\xBA", &t0, idx(128), 18, 0);
    const POINT t2{414, 160};
    G_TRUETYPE_vPut(b, "Engine RPM", &t2, idx(38), 28, 0);
    const POINT t3{414, 126};
    G_TRUETYPE_vPutNumWidthFixed(b, "1024.5", &t3, idx(37), 30, 0);
    const POINT sky{408, 66};
    G_BOX_vDrawRoundedFilled(b, 0x6C9F, &sky, 200, 50, 4);
    const POINT t4{416, 78};
    G_TRUETYPE_vPutOutlined(b, "Outlined 88", &t4, idx(35), 30, 0, idx(32));
    const POINT rc{0, 0};
    for (int k = 0; k < 4; ++k) {
        const POINT ra{715, 95};
        G_TRUETYPE_vPutRotated(b, "Rotated", &ra, &rc, 0.3 + k * 1.5708, idx(36 + k), 18, 0);
    }
    // Colour table swatch.
    for (int i = 0; i < 256; ++i) {
        const POINT s{410 + (i % 32) * 6, 12 + (7 - i / 32) * 6};
        G_BOX_vDrawFilled(b, idx(i), &s, 5, 5);
    }
}

// All icons in rows on a neutral background, each on a light and a dark tile.
void draw_icon_sheet(BITMAP* b) {
    G_BMP_vSet(b, 0x8C71);
    int x = 4, y = 476, row_h = 0;
    for (U32 i = 0; i < G_ICON_COUNT; ++i) {
        const ICON* ic = g_apIconList[i];
        const int w = ic->nWidth, h = ic->nHeight;
        if (x + 2 * w + 10 > 800) x = 4, y -= row_h + 6, row_h = 0;
        if (y - h < 0) break;
        const POINT t0{x - 1, y - h - 1}, t1{x + w + 3, y - h - 1};
        G_BOX_vDrawFilled(b, 0xFFFF, &t0, w + 2, h + 2);
        G_BOX_vDrawFilled(b, 0x2104, &t1, w + 2, h + 2);
        const POINT a0{x, y - h}, a1{x + w + 4, y - h};
        G_ICON_vPut(b, ic, &a0);
        G_ICON_vPut(b, ic, &a1);
        x += 2 * w + 12;
        row_h = std::max(row_h, h);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: testcard OUT.png [ICONS.png]\n");
        return 2;
    }
    G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
    if (!G_TRUETYPE_bInit()) {
        std::fprintf(stderr, "testcard: TrueType start-up failed\n");
        return 1;
    }
    BITMAP* b = G_BUFFERS_pCreateFullScreenBitmap();
    draw(b);
    bool ok = write_png(argv[1], b);
    if (argc == 3) {
        draw_icon_sheet(b);
        ok = write_png(argv[2], b) && ok;
    }
    G_BUFFERS_vFreeFullScreenBitmap(b);
    G_TRUETYPE_vRemoveList();
    if (!ok) std::fprintf(stderr, "testcard: cannot write %s\n", argv[1]);
    return ok ? 0 : 1;
}
