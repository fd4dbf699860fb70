// The pilot-book pane: two page bitmaps sized to the split window, the pane
// (page, title, scroll bar, navigation buttons) drawn into the back one and
// swapped to the front, and the layer draw function that copies the front
// bitmap to the screen.
#include "chartinfo/pilotbook/t_html_internal.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "lang/views.h"
#include "ui/client/u_fonts.h"
#include "ui/client/t_view_split.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Room for 800 x 480 pixels each.
U32 HtmlBitmapBuffer0[HTML_BUFFER_WORDS];
U32 HtmlBitmapBuffer1[HTML_BUFFER_WORDS];

bool s_kernel = true;

// Colour table entries of the pane.
constexpr U32 kText = 148;       // palette index 0, the page's text
constexpr U32 kBackground = 163; // palette index 15, the page's background
constexpr U32 kRule = 129;
constexpr U32 kTitle = 172;
constexpr U32 kLinkEntry = 177;      // palette index 29
constexpr U32 kHighlightEntry = 178; // palette index 30

COLOR col(U32 entry) {
    return gCOLOR_pcolColorTable[entry];
}

// The entries the pane is drawn from that other tasks load on a change of
// the palette: the rule (the readout colours), the page's text, background,
// title and links (the cartography palette). Each owner loads its section
// in its own task, which may run after this task has already drawn the
// page for that change; the pane shown is then drawn again from what they
// loaded, or it would keep the old palette's colours until the next key.
constexpr U32 kOwnedEntries[] = {kRule, kText, kBackground, kTitle, kLinkEntry, kHighlightEntry};
using PaneColours = std::array<COLOR, std::size(kOwnedEntries)>;

PaneColours colours_now() {
    PaneColours c{};
    for (size_t i = 0; i < c.size(); ++i)
        c[i] = col(kOwnedEntries[i]);
    return c;
}

// Under the pane's lock: the colours the front bitmap was drawn with, and
// whether a redraw for a change of them has been asked and not yet drawn.
// It is a redraw, not a reload: the reader keeps the place and the focus.
PaneColours s_frontColours{};
bool s_redrawAsked = false;

void box(BITMAP* b, U32 entry, S32 x, S32 y, S32 w, S32 h) {
    if (w <= 0 || h <= 0) return;
    const POINT at{x, y};
    G_BOX_vDrawFilled(b, col(entry), &at, static_cast<U32>(w), static_cast<U32>(h));
}

void icon(BITMAP* b, const ICON& i, S32 x, S32 y) {
    const POINT at{x, y};
    G_ICON_vPut(b, &i, &at);
}

void icon_centred(BITMAP* b, const ICON& i, S32 cx, S32 cy) {
    icon(b, i, cx - static_cast<S32>(G_ICON_u32GetWidth(&i)) / 2,
         cy - static_cast<S32>(G_ICON_u32GetHeight(&i)) / 2);
}

// The content area (bitmap rows 52 up to 420) of a bitmap's buffer: its top
// row comes first in memory.
U32* content_of(U32* buffer, S32 width) {
    return buffer + (HTML_PANE_HEIGHT - HTML_CONTENT_BOTTOM - HTML_CONTENT_HEIGHT) * width / 2;
}

struct FrontLock {
    explicit FrontLock(RESOURCE r) : r_(r) {
        if (s_kernel) L_MUTEX_LockWait(r_);
    }
    ~FrontLock() {
        if (s_kernel) L_MUTEX_Unlock(r_);
    }
    RESOURCE r_;
};

void draw_title(HTML_BROWSER_INFO& b, BITMAP* bmp) {
    const S32 W = b.s32DrawBitmapWidth, L = b.s32LeftBitmapMargin;
    box(bmp, kRule, L + 3, 434, W - 6 - L, 2);
    const BYTE* text = reinterpret_cast<const BYTE*>(lang::Pilot_Book[nCurrentLanguage]);
    const FONT_DEF* f = std_16x17_font_def_ptr;
    POINT at{(L + W) / 2 - static_cast<S32>(G_STRING_u32GetWidth(f, text)) / 2,
             482 - static_cast<S32>(G_STRING_u32GetHeight(f) + 44) / 2};
    G_STRING_vPut(bmp, col(kTitle), &at, f, text);
}

void draw_scroll_bar(HTML_BROWSER_INFO& b, BITMAP* bmp) {
    const S32 W = b.s32DrawBitmapWidth, R = b.s32RightBitmapMargin;
    const S32 x = W - 21 - R;
    const S32 py = b.StartPos.py;
    const S32 H = b.pPageInfo->displayinfo.page_details.winDim.ph;
    const S32 T = b.pPageInfo->displayinfo.page_details.max_height;
    box(bmp, kBackground, x, 42, 21, 389);
    if (py < 1)
        icon(bmp, scroll_up_arrow_unavailable_icon, x + 1, 414);
    else
        icon(bmp,
             b.eScrollState == SCROLL_STATE_UP ? scroll_up_arrow_sel_icon : scroll_up_arrow_icon, x,
             414);
    if (py + H < T)
        icon(bmp,
             b.eScrollState == SCROLL_STATE_DOWN ? scroll_down_arrow_sel_icon
                                                 : scroll_down_arrow_icon,
             x, 42);
    else
        icon(bmp, scroll_down_arrow_unavailable_icon, x + 1, 43);
    if (T <= H || H <= 0) return;
    box(bmp, kRule, W - 20 - R, 59, 19, 355);
    const S32 p = std::clamp(static_cast<S32>(S64{py} * 100 / (T - H)), 0, 100);
    const S32 d = static_cast<S32>(S64{H} * 100 / T);
    S32 len, bottom;
    if (d * 355 < 1100) {
        len = 10;
        bottom = (100 - p) * 345 / 100 + 59;
    } else {
        len = d * 355 / 100;
        bottom = (100 - p) * (355 - len) / 100 + 59;
    }
    const bool sel = b.eScrollState != SCROLL_STATE_NONE;
    const S32 tx = W - 20 - R;
    icon(bmp, sel ? scroll_indicator_bottom_sel_icon : scroll_indicator_bottom_icon, tx, bottom);
    // The thumb's icons are 8 rows high: the middle ones fill from just
    // above the bottom one to below the top one, so the thumb is len rows.
    const S32 top =
        bottom + len - static_cast<S32>(G_ICON_u32GetHeight(&scroll_indicator_top_icon));
    for (S32 y = bottom + 5; y <= top; ++y)
        icon(bmp, sel ? scroll_indicator_middle_sel_icon : scroll_indicator_middle_icon, tx, y);
    icon(bmp, sel ? scroll_indicator_top_sel_icon : scroll_indicator_top_icon, tx, top);
}

void draw_buttons(HTML_BROWSER_INFO& b, BITMAP* bmp) {
    const S32 W = b.s32DrawBitmapWidth, L = b.s32LeftBitmapMargin;
    box(bmp, kRule, L + 3, 37, W - 6 - L, 2);
    box(bmp, kRule, L + (W - L) / 3, 1, 2, 36);
    box(bmp, kRule, L + 2 * (W - L) / 3, 1, 2, 36);
    struct Button {
        LINK_STATE state;
        BOOLEAN enabled;
        const ICON &normal, &selected, &unavailable;
        S32 cx;
    } const buttons[] = {
        {LINK_STATE_PREVIOUS, b.bPrevEnable, previous_arrow_icon, previous_arrow_sel_icon,
         previous_arrow_unavail_icon, L + (W + 3 - L) / 6},
        {LINK_STATE_HOME, b.bHomeEnable, Home_icon, Home_sel_icon, Home_unavail_icon,
         L + (W + 1 - L) / 2},
        {LINK_STATE_NEXT, b.bNextEnable, next_arrow_icon, next_arrow_sel_icon,
         next_arrow_unavail_icon, L + (5 * (W - L) + 3) / 6},
    };
    for (const Button& k : buttons)
        icon_centred(bmp,
                     b.eLinkState == k.state ? k.selected
                     : k.enabled             ? k.normal
                                             : k.unavailable,
                     k.cx, 19);
}

} // namespace

void html_set_kernel(bool on) {
    s_kernel = on;
}

void html_size_pane(HTML_BROWSER_INFO& b, S32 percent) {
    S32 width;
    switch (b.eSplit) {
    case SPLIT_RIGHT_WINDOW:
        width = T_VIEW_s32SplitViewRightWidth(G_SCREEN_WIDTH, percent);
        b.s32LeftBitmapMargin = width & 1;
        b.s32RightBitmapMargin = 0;
        break;
    case SPLIT_LEFT_WINDOW:
        width = T_VIEW_s32SplitViewLeftWidth(G_SCREEN_WIDTH, percent);
        b.s32LeftBitmapMargin = 160;
        b.s32RightBitmapMargin = width & 1;
        break;
    default:
        width = G_SCREEN_WIDTH;
        b.s32LeftBitmapMargin = 160;
        b.s32RightBitmapMargin = 0;
        break;
    }
    html_size_pane_to(b, width);
}

void html_size_pane_to(HTML_BROWSER_INFO& b, S32 width) {
    width = std::clamp(width, 2, static_cast<S32>(G_SCREEN_WIDTH));
    b.s32ScreenBitmapWidth = width;
    b.s32DrawBitmapWidth = (width + 1) & ~1;
    const S32 W = b.s32DrawBitmapWidth;
    b.bActiveBitmapValid = FALSE;
    G_BUFFERS_pCreateBitmap(static_cast<U32>(W), HTML_PANE_HEIGHT, &b.HtmlInactiveBitmap,
                            b.HtmlInactiveBitmap.pBuffer ? b.HtmlInactiveBitmap.pBuffer
                                                         : HtmlBitmapBuffer0);
    {
        FrontLock lock(b.DrawResource);
        G_BUFFERS_pCreateBitmap(static_cast<U32>(W), HTML_PANE_HEIGHT, &b.HtmlActiveBitmap,
                                b.HtmlActiveBitmap.pBuffer ? b.HtmlActiveBitmap.pBuffer
                                                           : HtmlBitmapBuffer1);
        b.pActiveHtmlBuffer = content_of(b.HtmlActiveBitmap.pBuffer, W);
    }
    std::memset(&b.GrContext, 0, sizeof b.GrContext);
    gr_InitGC(&b.GrContext, W, HTML_CONTENT_HEIGHT, content_of(b.HtmlInactiveBitmap.pBuffer, W));
}

void T_HTML_vUpdateBrowserGraphicsContext(S32 browser) {
    if (browser != 0) return;
    HTML_BROWSER_INFO& b = html_browser();
    S32 percent = 50;
    H_DATABASE_bFetchS32(b.fcidSplitPos, &percent, nullptr, nullptr);
    html_size_pane(b, percent);
}

void html_draw_pane(HTML_BROWSER_INFO& b) {
    BITMAP* bmp = &b.HtmlInactiveBitmap;
    box(bmp, kBackground, 0, 0, b.s32DrawBitmapWidth, HTML_PANE_HEIGHT);
    htk_drawPage(b.pPageInfo, &b.GrContext, &b.StartPos, nullptr,
                 b.eLinkState == LINK_STATE_HYPERLINK ? TRUE : FALSE);
    draw_title(b, bmp);
    draw_scroll_bar(b, bmp);
    draw_buttons(b, bmp);
}

void T_HTML_vDrawPage(S32 browser) {
    if (browser != 0) return;
    HTML_BROWSER_INFO& b = html_browser();
    if (!b.bInit) return;
    // Read before the drawing: a change during it asks for another.
    const PaneColours drawn_with = colours_now();
    html_draw_pane(b);
    {
        FrontLock lock(b.DrawResource);
        s_frontColours = drawn_with;
        s_redrawAsked = false;
        std::swap(b.HtmlActiveBitmap.pBuffer, b.HtmlInactiveBitmap.pBuffer);
        const S32 W = b.s32DrawBitmapWidth;
        b.pActiveHtmlBuffer = content_of(b.HtmlActiveBitmap.pBuffer, W);
        b.GrContext.vsptr = content_of(b.HtmlInactiveBitmap.pBuffer, W);
        b.bActiveBitmapValid = TRUE;
    }
    html_note_drawn(b);
    if (s_kernel) L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

bool html_redraw_asked(void) {
    FrontLock lock(html_browser().DrawResource);
    return s_redrawAsked;
}

void T_HTML_vDrawHtmlView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow) {
    if (!pBitmap || !pWindow || !pBitmap->pBuffer) return;
    HTML_BROWSER_INFO& b = html_browser();
    const WINDOW_LOCATION& w = pWindow->drawWindow;
    BITMAP frame = *pBitmap;
    frame.s32ClipLeft = w.s32ClipLeft;
    frame.s32ClipTop = w.s32ClipTop;
    frame.s32ClipRight = w.s32ClipRight;
    frame.s32ClipBottom = w.s32ClipBottom;
    FrontLock lock(b.DrawResource);
    if (s_kernel && b.bActiveBitmapValid && !s_redrawAsked && colours_now() != s_frontColours) {
        // The task looks for the request each time it wakes
        // (html_redraw_asked); the signal neither waits nor allocates.
        s_redrawAsked = true;
        L_SEMA_Signal(SEMA_MBOX_HTML);
    }
    if (!b.bActiveBitmapValid || !b.HtmlActiveBitmap.pBuffer) {
        box(&frame, kBackground, w.s32ClipLeft, w.s32ClipBottom, w.s32ClipRight - w.s32ClipLeft + 1,
            w.s32ClipTop - w.s32ClipBottom + 1);
        return;
    }
    // As many columns and rows as both the pane and the window have: after
    // a split change the window may be narrower than the pane until the
    // task has resized it.
    const S64 first_row = S64{frame.pixels_high_full_screen} - 1 - w.s32ClipTop;
    const S64 rows = std::min<S64>({HTML_PANE_HEIGHT, S64{w.s32ClipTop} - w.s32ClipBottom + 1,
                                    S64{frame.__u32PixelHeightOfBuffer} - first_row});
    const S64 src_x = b.s32LeftBitmapMargin == 1 ? 1 : 0;
    const S64 cols = std::min<S64>({b.s32ScreenBitmapWidth, S64{w.s32ClipRight} - w.s32ClipLeft + 1,
                                    S64{frame.__u32PixelWidthOfBuffer} - w.s32ClipLeft,
                                    S64{b.HtmlActiveBitmap.__u32PixelWidthOfBuffer} - src_x});
    if (rows <= 0 || cols <= 0 || first_row < 0 || w.s32ClipLeft < 0) return;
    const auto* src = reinterpret_cast<const COLOR*>(b.HtmlActiveBitmap.pBuffer);
    auto* dst = reinterpret_cast<COLOR*>(frame.pBuffer);
    const S64 ss = b.HtmlActiveBitmap.__u32PixelWidthOfBuffer, ds = frame.__u32PixelWidthOfBuffer;
    for (S64 r = 0; r < rows; ++r)
        std::memcpy(dst + (first_row + r) * ds + w.s32ClipLeft, src + r * ss + src_x,
                    static_cast<size_t>(cols) * sizeof(COLOR));
}

void html_set_palette_colours(U32 palette) {
    COLOR link;
    switch (palette) {
    case 1:
        link = 0x001F;
        break;
    case 2:
    case 3:
        link = 0xDEC0;
        break;
    default:
        return;
    }
    gCOLOR_pcolColorTable[kLinkEntry] = link;
    gCOLOR_pcolColorTable[kHighlightEntry] = 0xFA40;
}
