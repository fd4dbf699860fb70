// Drawing the visible part of a laid-out page into a raster graphic context.
#include "chartinfo/html/htk_internal.h"

#include <algorithm>
#include <cstring>

namespace {

// Context y of a page y (the context counts upwards from its bottom row).
int context_y(const HTML_PAGE_INFO* page, int page_y) {
    const PAGE_DETAILS& pd = page->displayinfo.page_details;
    return pd.winDim.ph - (page_y - pd.display_origin.py);
}

bool in_active_link(const HTML_PAGE_INFO* page, int index) {
    const int a = page->current_info.active_hlink_index;
    if (a < 0 || a >= page->displayinfo.num_hyper_links) return false;
    const HYPER_LINK& l = page->displayinfo.hyper_links[a];
    return index >= l.display_element_index && index < l.display_element_index + l.no_diselem;
}

GL_COLOUR palette_colour(GR_CONTEXT* gc, SLONG index) {
    const GL_COLOUR saved = gr_GetColor(gc);
    gr_SetColor(gc, index);
    const GL_COLOUR c = gr_GetColor(gc);
    gc->colour = saved;
    return c;
}

// Prints at most HTK_DRAW_PIECE characters of text at (x, y).
ERRORCODE print_piece(GR_CONTEXT* gc, int x, int y, const char* text, int len) {
    char piece[HTK_DRAW_PIECE + 1];
    const int n = text ? std::clamp(len, 0, HTK_DRAW_PIECE) : 0;
    if (n > 0) std::memcpy(piece, text, static_cast<size_t>(n));
    piece[n] = 0;
    // A NUL inside the page's text ends the piece; nothing else is lost.
    ERRORCODE r = gr_SetAbsPenPos(gc, x, y);
    if (gr_Failed(r)) return r;
    r = gr_PrintString(gc, piece);
    return gr_Failed(r) ? r : HTK_OK;
}

const HIGHLIGHT_DETAIL* search_highlight(const HTML_PAGE_INFO* page, int index) {
    const CURRENT_WORKING_INFO& w = page->current_info;
    for (int i = 0; i < w.num_fill && i < HTK_MAX_HIGHLIGHTS; ++i)
        if (w.hdetail[i].index == index) return &w.hdetail[i];
    return nullptr;
}

// The placeholder, top-left in the image box, cut to the box and to the
// placeholder's own 32 x 32.
void draw_image(HTML_PAGE_INFO* page, const DISPLAY_ELEMENT& e, GR_CONTEXT* gc) {
    const auto* img = reinterpret_cast<const IMAGE_ELEMENT*>(e.limits.text);
    const UCHAR* px = img && img->image ? img->image : htk_getNoImage();
    const PAGE_DETAILS& pd = page->displayinfo.page_details;
    const int w = std::min(e.dimension.pw, HTK_NOIMAGE_SIZE);
    const int h = std::min(e.dimension.ph, HTK_NOIMAGE_SIZE);
    const int x0 = e.origin.px - pd.display_origin.px;
    const int top = context_y(page, e.origin.py) + e.dimension.ph - 1;
    const GL_COLOUR saved = gr_GetColor(gc);
    gr_SetColor(gc, pd.fgColor);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (px[r * HTK_NOIMAGE_SIZE + c] == 0x01) gr_SetPixel(gc, x0 + c, top - r);
    gc->colour = saved;
}

} // namespace

ERRORCODE htk_drawTextOnGc(HTML_PAGE_INFO* page, int index, GR_CONTEXT* gc, BOOL highlight) {
    if (!page || !gc) return HTK_ERR_NULL;
    if (index < 0 || index >= page->displayinfo.num_display_elements) return HTK_ERR_RANGE;
    const DISPLAY_ELEMENT& e = page->displayinfo.display_elements[index];
    const PAGE_DETAILS& pd = page->displayinfo.page_details;
    const HTK_FONT_ENTRY f = htk_fontOf(e.dformat);
    const int x = e.origin.px - pd.display_origin.px;
    const int y = context_y(page, e.origin.py);
    ERRORCODE r;
    if (highlight && in_active_link(page, index)) {
        gr_SetColor(gc, pd.highlight_bgColor);
        r = gr_DrawRectangle(gc, x - 1, y - 4, e.dimension.pw + 2, e.dimension.ph + 5);
        if (gr_Failed(r)) return r;
        gr_SetColor(gc, pd.highlight_fgColor);
    } else {
        gr_SetColor(gc, ht_isHyperLink(e.dformat) ? pd.hlink_dis_Color : pd.fgColor);
    }
    const GL_COLOUR ink = gr_GetColor(gc);
    gr_SetGMode(gc, GR_MODE_REPLACE);
    gr_SetFontZoom(gc, f.zoom_x, f.zoom_y);
    r = gr_SetFontType(gc, f.font);
    if (gr_Failed(r)) return r;
    gr_SetTranspAttr(gc, 1, palette_colour(gc, pd.bgColor));
    gc->colour = ink;
    const HIGHLIGHT_DETAIL* hd = search_highlight(page, index);
    if (!hd) {
        r = print_piece(gc, x, y, e.limits.text, e.limits.len);
    } else {
        // Before the match, the match over a box, the rest.
        const int len = std::max(e.limits.len, 0);
        const int a = std::clamp(hd->start_pos, 0, len);
        const int b = std::clamp(hd->start_pos + hd->num_chars, a, len);
        const char* t = e.limits.text;
        r = print_piece(gc, x, y, t, a);
        if (!gr_Failed(r)) {
            gr_SetColor(gc, pd.highlight_bgColor);
            gr_DrawRectangle(gc, x + a * f.char_width, y, (b - a) * f.char_width, f.char_height);
            gr_SetColor(gc, pd.highlight_fgColor);
            r = print_piece(gc, x + a * f.char_width, y, t ? t + a : nullptr, b - a);
        }
        if (!gr_Failed(r)) {
            gc->colour = ink;
            r = print_piece(gc, x + b * f.char_width, y, t ? t + b : nullptr, len - b);
        }
        gc->colour = ink;
    }
    if (!gr_Failed(r) && (ht_isHyperLink(e.dformat) || ht_isUnderLine(e.dformat)))
        r = gr_SmartDrawLine(gc, 1, x, y - 2, x + e.dimension.pw, y - 2);
    if (!gr_Failed(r) && ht_isStrikeThrough(e.dformat)) {
        const int sy = y + e.dimension.ph / 2;
        r = gr_SmartDrawLine(gc, 1, x, sy, x + e.dimension.pw, sy);
    }
    gr_SetTranspAttr(gc, 0, 0);
    return gr_Failed(r) ? r : HTK_OK;
}

ERRORCODE htk_drawPage(HTML_PAGE_INFO* page, GR_CONTEXT* gc, const PIXELPOS* origin,
                       const PIXELPOS* limit, BOOL highlight) {
    if (!page || !gc || !origin) return HTK_ERR_NULL;
    if (origin->px < 0 || origin->py < 0) return HTK_ERR_RANGE;
    PAGE_DETAILS& pd = page->displayinfo.page_details;
    pd.display_origin = *origin;
    gr_SetColor(gc, pd.bgColor);
    ERRORCODE r = gr_DrawRectangle(gc, 0, 0, gc->pixdim.pw, gc->pixdim.ph);
    if (gr_Failed(r)) return r;
    const S64 x0 = origin->px, y0 = origin->py;
    const S64 x1 = limit ? limit->px : x0 + pd.winDim.pw;
    const S64 y1 = limit ? limit->py : y0 + pd.winDim.ph;
    const int n = std::min(page->displayinfo.num_display_elements, HTK_MAX_DISPLAY_ELEMENTS);
    for (int i = 0; i < n; ++i) {
        const DISPLAY_ELEMENT& e = page->displayinfo.display_elements[i];
        const S64 left = e.origin.px, right = S64{e.origin.px} + e.dimension.pw;
        const S64 bottom = e.origin.py, top = S64{e.origin.py} - e.dimension.ph;
        if (left > x1 || right < x0 || top > y1 || bottom < y0) continue;
        if (ht_isImageElement(e.dformat)) {
            draw_image(page, e, gc);
            continue;
        }
        r = htk_drawTextOnGc(page, i, gc, highlight);
        if (gr_Failed(r)) return r;
    }
    return HTK_OK;
}
