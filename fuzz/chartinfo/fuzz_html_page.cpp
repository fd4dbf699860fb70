// Pilot-book pages come from chart cards: the fuzzer's bytes are a page,
// parsed through the libxml2 adaptor into the page model, laid out in a
// window and drawn, with the link, comment and title searches run on it.
//
// Input: byte 0 picks the window width (100 + 4 * byte) and whether the
// page is parsed as HTML or taken as plain text (bit 0 of byte 1); the rest
// is the page.
#include "chartinfo/html/gp3_html.h"
#include "graphics/raster/gp_gl.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

HTML_PAGE_INFO s_page;
FONT s_font;
U16 s_palette[256];
std::vector<U32> s_pixels;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fnt_INIT_Zidideziv09x15(&s_font);
    gr_AddFont(&s_font, 2);
    for (int i = 0; i < 256; ++i)
        s_palette[i] = static_cast<U16>(i * 257);
    gr_SetColorPalette(s_palette);
    htk_initToolKit(STANDARD_WRAP);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int width = 100 + 4 * data[0];
    const HT_MEDIA media = (data[1] & 1) ? HT_MEDIA_TEXT : HT_MEDIA_HTML;
    htk_initHtml_Page_Info(&s_page);
    ht_parseBytes(reinterpret_cast<const char*>(data + 2), static_cast<int>(size - 2), media,
                  &s_page.htcontext);
    const PIXELDIM win{width, 369};
    if (htk_layoutPage(&win, &s_page) != HTK_OK && s_page.displayinfo.num_display_elements == 0)
        return 0;
    s_pixels.assign(static_cast<size_t>(width) * 369 / 2 + 1, 0);
    GR_CONTEXT gc{};
    gr_InitGC(&gc, width, 369, s_pixels.data());
    htk_setBgColor(&s_page, 15);
    HYPER_LINK_INFO link;
    htk_activateHyperLink(&s_page, 3, &link);
    const int tall = s_page.displayinfo.page_details.max_height;
    for (int y : {0, tall / 2, tall > 369 ? tall - 369 : 0}) {
        const PIXELPOS at{0, y};
        htk_drawPage(&s_page, &gc, &at, nullptr, TRUE);
    }
    PIXELPOS pos;
    htk_getCommentPos(&s_page, 0, "port", &pos);
    htk_getCommentPos(&s_page, 2, "port", &pos);
    htk_searchString(&s_page, 0, "the", &pos);
    htk_searchString(&s_page, 1, "a", &pos);
    char text[HTK_HYPERLINK_SIZE];
    htk_getHyperLinkAtPos(&s_page, {30, 300}, text);
    std::free(htk_getTitle(&s_page.htcontext));
    return 0;
}
