// pbrender PAGE OUT.png [--width W] [--scroll PY]: draws a pilot-book page
// as the unit's pane shows it in the right-hand window of view 29 (W pixels
// wide, 477 by default: a split at 40 per cent; PY the scroll position), with
// the link colours of palette 1, and writes the pane as a PNG. The
// navigation buttons show which numbered pages lie beside the page.
#include "chartinfo/pilotbook/t_html_internal.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "host/devices/host_emul.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr, "usage: pbrender PAGE OUT.png [--width W] [--scroll PY]\n"
                         "  W: the pane's width, 2 to 800 (477); PY: scroll position (0)\n");
    return 2;
}

bool number(const char* s, long lo, long hi, long* out) {
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (!*s || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

FONT s_font;
HTML_PAGE_INFO s_page;

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    long width = 477, scroll = 0;
    for (int i = 3; i < argc; i += 2) {
        if (i + 1 >= argc) return usage();
        if (std::strcmp(argv[i], "--width") == 0 && number(argv[i + 1], 2, 800, &width)) continue;
        if (std::strcmp(argv[i], "--scroll") == 0 && number(argv[i + 1], 0, 1000000, &scroll))
            continue;
        return usage();
    }
    std::error_code ec;
    const std::string page = std::filesystem::absolute(argv[1], ec).lexically_normal().string();
    if (ec || !std::filesystem::is_regular_file(page)) {
        std::fprintf(stderr, "pbrender: no page file %s\n", argv[1]);
        return 1;
    }
    G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
    gr_SetColorPalette(&gCOLOR_pcolColorTable[148]);
    fnt_INIT_Zidideziv09x15(&s_font);
    gr_AddFont(&s_font, 2);
    html_set_palette_colours(1);
    html_set_kernel(false);
    htk_initToolKit(STANDARD_WRAP);

    HTML_BROWSER_INFO& b = html_browser();
    html_setup_browser(b);
    b.bInit = TRUE;
    b.s32LeftBitmapMargin = static_cast<S32>(width & 1);
    b.s32RightBitmapMargin = 0;
    html_size_pane_to(b, static_cast<S32>(width));
    const ERRORCODE r = html_lay_out(b, &s_page, page.c_str());
    if (r != HTK_OK) std::fprintf(stderr, "pbrender: the layout ended with 0x%08X\n", r);
    b.pPageInfo = &s_page;
    html_navigation_flags(b, page.c_str(), ("file://" + page).c_str());
    b.StartPos = {0, static_cast<S32>(scroll)};
    html_draw_pane(b);

    // The pane as the layer copies it: the screen's width from column 1 when
    // the first column is the odd width's spare one.
    const BITMAP& bmp = b.HtmlInactiveBitmap;
    const auto* px = reinterpret_cast<const U16*>(bmp.pBuffer);
    const int from = b.s32LeftBitmapMargin == 1 ? 1 : 0;
    const int w = b.s32ScreenBitmapWidth;
    std::vector<U16> out(static_cast<size_t>(w) * HTML_PANE_HEIGHT);
    for (int y = 0; y < HTML_PANE_HEIGHT; ++y)
        std::memcpy(&out[static_cast<size_t>(y * w)],
                    px + static_cast<size_t>(y) * bmp.__u32PixelWidthOfBuffer + from,
                    static_cast<size_t>(w) * sizeof(U16));
    if (!host_png_write(argv[2], out.data(), w, HTML_PANE_HEIGHT)) {
        std::fprintf(stderr, "pbrender: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("page %d x %d, %d elements, %d links, %d comments\n",
                s_page.displayinfo.page_details.max_width,
                s_page.displayinfo.page_details.max_height, s_page.displayinfo.num_display_elements,
                s_page.displayinfo.num_hyper_links, s_page.displayinfo.num_comments);
    return r == HTK_OK ? 0 : 3;
}
