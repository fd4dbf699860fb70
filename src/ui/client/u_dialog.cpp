// Dialog boxes and message blocks.
#include "ui/client/u_dialog.h"

#include "core/runtime/l_utils.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "ui/client/u_menu.h"

#include <algorithm>
#include <cstring>

namespace {

// Dialog colours: colour-table entries.
constexpr U32 kOutlineEntry = 130, kFillEntry = 128, kTextEntry = 131;
// A line is drawn from a copy of its characters.
constexpr size_t kLineBuffer = 120;
// Written and read by the view task only (see u_dialog.h).
S32 s_s32BottomBarHeight = 0, s_s32TopBarHeight = 0;
// The longest line a LINEOFTEXT can count.
constexpr U32 kMaxCharsInLine = 255;

COLOR entry(U32 index) {
    return gCOLOR_pcolColorTable ? gCOLOR_pcolColorTable[index] : 0;
}

U32 glyph(const FONT_DEF* pFont, char c) {
    return G_FONTS_u32GetWidth(pFont, static_cast<BYTE>(c));
}

[[noreturn]] void bad_justification(U32 line) {
    ERROR_error(__FILE_NAME__, line, "Invalid box justification");
    U_RESET_vReset(FALSE, FALSE);
}

void put_line(BITMAP* pBitmap, COLOR color, S32 x, S32 y, const FONT_DEF* pFont,
              const LINEOFTEXT& line) {
    char text[kLineBuffer];
    const size_t n = std::min<size_t>(line.u8NumberOfCharsInLine, kLineBuffer - 1);
    memcpy(text, line.pcStartOfText, n);
    text[n] = 0;
    POINT at{x, y};
    G_STRING_vPut(pBitmap, color, &at, pFont, reinterpret_cast<const BYTE*>(text));
}

// Left edge of a line of `lineWidth` (the stored width minus one) in the
// area [left, left + areaWidth].
S32 line_x(JUSTIFICATION just, S32 left, S32 areaWidth, S32 lineWidth) {
    switch (just) {
    case JUSTIFICATION_RIGHT:
        return left + areaWidth - lineWidth;
    case JUSTIFICATION_CENTER:
        return left + (areaWidth - lineWidth) / 2;
    default:
        return left;
    }
}

// Draws the wrapped lines top first from baseline row `y0` upwards.
void put_lines(BITMAP* pBitmap, COLOR color, const FONT_DEF* pFont, const LINEOFTEXT* lines,
               U16 count, S32 y0, S32 pitch, JUSTIFICATION just, S32 left, S32 areaWidth,
               bool clampLeft) {
    for (U16 i = 0; i < count; ++i) {
        S32 x = line_x(just, left, areaWidth, lines[i].u16WidthOfLine);
        if (clampLeft && x < 0) x = 0;
        put_line(pBitmap, color, x, y0 + (count - 1 - i) * pitch, pFont, lines[i]);
    }
}

// The box width of a dialog: wide enough for the widest word plus the
// margins, and never wider than the bitmap.
S32 dialog_width(const BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont, U16 requested) {
    const S32 m = static_cast<S32>(U_DIALOG_u32GetMaxWordLength(pString, pFont)) - 1;
    S32 w = requested;
    if (w <= m + 11) w = m + 12;
    if (w >= pBitmap->pixels_wide) w = pBitmap->pixels_wide;
    return w;
}

S32 dialog_y(const BITMAP* pBitmap, JUSTIFICATION box, S32 h, U32 line) {
    switch (box) {
    case JUSTIFICATION_TOP:
        return pBitmap->pixels_high - h - s_s32TopBarHeight;
    case JUSTIFICATION_BOTTOM:
        return 0;
    case JUSTIFICATION_CENTER:
    case JUSTIFICATION_SCREEN_CENTER:
        return (pBitmap->pixels_high - h) / 2;
    default:
        bad_justification(line);
    }
}

void dialog_frame(BITMAP* pBitmap, S32 x, S32 y, S32 w, S32 h) {
    POINT a{x, y}, b{x + 1, y + 1}, c{x + 2, y + 2};
    G_BOX_vDrawRounded(pBitmap, entry(kOutlineEntry), &a, static_cast<U32>(w), static_cast<U32>(h),
                       5);
    G_BOX_vDrawRounded(pBitmap, entry(kOutlineEntry), &b, static_cast<U32>(std::max(w - 2, 0)),
                       static_cast<U32>(std::max(h - 2, 0)), 3);
    G_BOX_vDrawRoundedFilled(pBitmap, entry(kFillEntry), &c, static_cast<U32>(std::max(w - 4, 0)),
                             static_cast<U32>(std::max(h - 4, 0)), 3);
}

} // namespace

U32 U_DIALOG_u32GetMaxWordLength(const char* pString, const FONT_DEF* pFont) {
    if (!pString || !pFont) return 0;
    U32 widest = 0;
    const char* p = pString;
    while (*p) {
        while (*p == ' ')
            ++p;
        U32 w = 0;
        while (*p && *p != ' ')
            w += glyph(pFont, *p++);
        widest = std::max(widest, w);
    }
    return widest;
}

U16 U_DIALOG_u16ExtractTextIntoLines(const char* pChar, LINEOFTEXT* pLinesOfTextArray,
                                     const FONT_DEF* pFont, U16 u16WidthInPixels) {
    if (!pChar || !pLinesOfTextArray || !pFont) return 0;
    U16 lines = 0;
    const char* p = pChar;
    // The lines stop at the array's end: what does not fit is not drawn.
    while (*p && lines < U_DIALOG_MAX_LINES) {
        const char* start = p;
        U32 chars = 0, width = 0;
        for (;;) {
            // The next chunk: blanks, then a word up to the next blank.
            const char* q = p;
            U32 cw = 0;
            while (*q == ' ')
                cw += glyph(pFont, *q++);
            while (*q && *q != ' ')
                cw += glyph(pFont, *q++);
            const U32 cn = static_cast<U32>(q - p);
            if (cn == 0) break; // end of the text
            const bool fits = width + cw <= u16WidthInPixels && chars + cn <= kMaxCharsInLine;
            if (chars > 0 && !fits) {
                while (*p == ' ') // a new line never starts with blanks
                    ++p;
                break;
            }
            if (chars + cn > kMaxCharsInLine) {
                // A word longer than a line can count: the line takes what it
                // can and the rest of the word goes on the next line.
                U32 take = kMaxCharsInLine - chars;
                for (U32 k = 0; k < take; ++k)
                    width += glyph(pFont, p[k]);
                chars += take;
                p += take;
                break;
            }
            width += cw;
            chars += cn;
            p = q;
        }
        LINEOFTEXT& line = pLinesOfTextArray[lines++];
        line.pcStartOfText = start;
        line.u8NumberOfCharsInLine = static_cast<U8>(chars);
        line.u16WidthOfLine = static_cast<U16>(width > 0 ? std::min<U32>(width - 1, 0xFFFF) : 0);
    }
    return lines;
}

void U_DIALOG_vDrawDialog(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont,
                          U16 u16PixelsBetweenLines, U16 u16BoxWidth, const ICON* pLeftHandIcon,
                          const ICON* pRightHandIcon, JUSTIFICATION TextJustification,
                          JUSTIFICATION BoxJustification) {
    if (!pBitmap || !pFont) return;
    const S32 w = dialog_width(pBitmap, pString, pFont, u16BoxWidth);
    S32 x = (pBitmap->pixels_wide - w) / 2;
    // Boxes are centred on the 640 pixels right of x 160 unless screen-centred.
    if (BoxJustification != JUSTIFICATION_SCREEN_CENTER) x += 80;
    const S32 left =
        x + (pLeftHandIcon ? static_cast<S32>(G_ICON_u32GetWidth(pLeftHandIcon)) + 12 : 6);
    const S32 right =
        x + w - (pRightHandIcon ? static_cast<S32>(G_ICON_u32GetWidth(pRightHandIcon)) + 12 : 6);
    LINEOFTEXT lines[U_DIALOG_MAX_LINES];
    const U16 count = U_DIALOG_u16ExtractTextIntoLines(
        pString, lines, pFont, static_cast<U16>(std::clamp<S32>(right - left, 0, 0xFFFF)));
    const S32 pitch = static_cast<S32>(G_FONTS_u32GetHeight(pFont)) + u16PixelsBetweenLines;
    const S32 h = count * pitch + 12;
    const S32 y = dialog_y(pBitmap, BoxJustification, h, __LINE__);
    dialog_frame(pBitmap, x, y, w, h);
    if (pLeftHandIcon) {
        POINT p{x + 6, y + h / 2 - static_cast<S32>(G_ICON_u32GetHeight(pLeftHandIcon)) / 2};
        G_ICON_vPut(pBitmap, pLeftHandIcon, &p);
    }
    if (pRightHandIcon) {
        POINT p{x + w - static_cast<S32>(G_ICON_u32GetWidth(pRightHandIcon)) - 6,
                y + h / 2 - static_cast<S32>(G_ICON_u32GetHeight(pRightHandIcon)) / 2};
        G_ICON_vPut(pBitmap, pRightHandIcon, &p);
    }
    put_lines(pBitmap, entry(kTextEntry), pFont, lines, count, y + 9, pitch, TextJustification,
              left, right - left, true);
}

void U_DIALOG_vDrawConfirmFrame(BITMAP* pBitmap, COLOR outline, COLOR fill, S32 left, S32 bottom,
                                S32 width, S32 height) {
    const S32 top = bottom + height - 1;
    POINT at{left, bottom};
    G_BOX_vDrawRounded(pBitmap, outline, &at, static_cast<U32>(width), static_cast<U32>(height), 5);
    POINT in{left + 1, bottom + 1};
    G_BOX_vDrawRounded(pBitmap, outline, &in, static_cast<U32>(width - 2),
                       static_cast<U32>(height - 2), 3);
    POINT body{left + 2, bottom + 2};
    G_BOX_vDrawRoundedFilled(pBitmap, fill, &body, static_cast<U32>(width - 4),
                             static_cast<U32>(height - 4), 3);
    POINT a{left + 2, top - 36}, b{left + width - 3, top - 36};
    G_LINE_vDraw(pBitmap, outline, &a, &b);
}

void U_DIALOG_vDrawNoYesRow(BITMAP* pBitmap, COLOR color, S32 left, S32 width, S32 y,
                            const FONT_DEF* pFont, const char* pNo, const char* pYes) {
    auto arrow = [&](S32 x, bool rightward) {
        for (S32 i = 0; i < 8; ++i) {
            POINT p{rightward ? x + 26 - i : x + i, y + 6 - i}, q{p.x, y + 6 + i};
            G_LINE_vDraw(pBitmap, color, &p, &q);
        }
        POINT p{x, y + 6}, q{x + 26, y + 6};
        G_LINE_vDraw(pBitmap, color, &p, &q);
    };
    arrow(left + 8, false);
    POINT no{left + 40, y};
    G_STRING_vPut(pBitmap, color, &no, pFont, reinterpret_cast<const BYTE*>(pNo));
    arrow(left + width - 34, true);
    const S32 yesWidth =
        static_cast<S32>(G_STRING_u32GetWidth(pFont, reinterpret_cast<const BYTE*>(pYes)));
    POINT yes{left + width - 40 - yesWidth, y};
    G_STRING_vPut(pBitmap, color, &yes, pFont, reinterpret_cast<const BYTE*>(pYes));
}

void U_DIALOG_vDrawDialogWithConfirm(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont,
                                     U16 u16PixelsBetweenLines, U16 u16BoxWidth,
                                     const char* pLeftString, const char* pRightString,
                                     JUSTIFICATION TextJustification,
                                     JUSTIFICATION BoxJustification, BOOLEAN NoOption,
                                     BOOLEAN YesOption) {
    if (!pBitmap || !pFont) return;
    const S32 w = dialog_width(pBitmap, pString, pFont, u16BoxWidth);
    S32 x = (pBitmap->pixels_wide - w) / 2;
    if (BoxJustification != JUSTIFICATION_SCREEN_CENTER) x += 80;
    LINEOFTEXT lines[U_DIALOG_MAX_LINES];
    const U16 count = U_DIALOG_u16ExtractTextIntoLines(pString, lines, pFont,
                                                       static_cast<U16>(std::max(w - 12, 0)));
    const S32 fh = static_cast<S32>(G_FONTS_u32GetHeight(pFont));
    const S32 pitch = fh + u16PixelsBetweenLines;
    const S32 row = (NoOption || YesOption) ? fh * 3 / 2 : 0;
    const S32 h = count * pitch + 12 + row;
    const S32 y = dialog_y(pBitmap, BoxJustification, h, __LINE__);
    dialog_frame(pBitmap, x, y, w, h);
    const COLOR text = entry(kTextEntry);
    if (NoOption) {
        POINT arrow{x + fh, y + fh / 3};
        U_MENU_vDrawArrowLeft(pBitmap, &arrow, static_cast<U32>(fh), text);
        POINT at{x + 4 * fh / 3, y + fh / 2};
        if (pLeftString)
            G_STRING_vPut(pBitmap, text, &at, pFont, reinterpret_cast<const BYTE*>(pLeftString));
    }
    if (YesOption) {
        if (pRightString) {
            const BYTE* s = reinterpret_cast<const BYTE*>(pRightString);
            POINT at{x + w - 4 * fh / 3 - static_cast<S32>(G_STRING_u32GetWidth(pFont, s)),
                     y + fh / 2};
            G_STRING_vPut(pBitmap, text, &at, pFont, s);
        }
        POINT arrow{x + w - fh, y + fh / 3};
        U_MENU_vDrawArrowRight(pBitmap, &arrow, static_cast<U32>(fh), text);
    }
    put_lines(pBitmap, text, pFont, lines, count, y + 9 + row, pitch, TextJustification, x + 6,
              w - 12, true);
}

void U_DIALOG_vSetBottomBarHeight(S32 s32Rows) {
    s_s32BottomBarHeight = s32Rows;
}

S32 U_DIALOG_s32BottomBarHeight(void) {
    return s_s32BottomBarHeight;
}

void U_DIALOG_vSetTopBarHeight(S32 s32Rows) {
    s_s32TopBarHeight = s32Rows;
}

S32 U_DIALOG_s32TopBarHeight(void) {
    return s_s32TopBarHeight;
}

U32 U_DIALOG_u32DrawMessageBlock(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont,
                                 U32 u32PixelsBetweenLines, JUSTIFICATION TextJustification,
                                 JUSTIFICATION BoxJustification, const POINT* ppointAnchor,
                                 U32 u32BoxWidth, COLOR colorBackground, COLOR colorForeground) {
    if (!pBitmap || !pFont || !ppointAnchor) return 0;
    LINEOFTEXT lines[U_DIALOG_MAX_LINES];
    const U16 count = U_DIALOG_u16ExtractTextIntoLines(
        pString, lines, pFont, static_cast<U16>(std::min<U32>(u32BoxWidth, 0xFFFF)));
    const S32 pitch = static_cast<S32>(G_FONTS_u32GetHeight(pFont) + u32PixelsBetweenLines);
    const S32 h = count * pitch + 2;
    S32 y;
    switch (BoxJustification) {
    case JUSTIFICATION_TOP:
        y = ppointAnchor->y - h + 1;
        break;
    case JUSTIFICATION_BOTTOM:
        y = ppointAnchor->y;
        break;
    case JUSTIFICATION_CENTER:
        y = ppointAnchor->y - h / 2;
        break;
    default:
        bad_justification(__LINE__);
    }
    POINT at{ppointAnchor->x, y};
    G_BOX_vDrawFilled(pBitmap, colorBackground, &at, u32BoxWidth, static_cast<U32>(h));
    put_lines(pBitmap, colorForeground, pFont, lines, count, y + 7, pitch, TextJustification,
              ppointAnchor->x, static_cast<S32>(u32BoxWidth), false);
    return static_cast<U32>(h);
}

void U_DIALOG_vDrawMessageBlockOutlined(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont,
                                        U32 u32PixelsBetweenLines, JUSTIFICATION TextJustification,
                                        JUSTIFICATION BoxJustification, const POINT* ppointAnchor,
                                        U32 u32BoxWidth, COLOR colorBackground,
                                        COLOR colorForeground, COLOR colorOutline) {
    if (!pBitmap || !pFont || !ppointAnchor) return;
    const S32 h = static_cast<S32>(U_DIALOG_u32DrawMessageBlock(
        pBitmap, pString, pFont, u32PixelsBetweenLines, TextJustification, BoxJustification,
        ppointAnchor, u32BoxWidth, colorBackground, colorForeground));
    const S32 h2 = std::min(h + 4, pBitmap->pixels_high);
    const S32 w2 = std::min(static_cast<S32>(u32BoxWidth) + 4, pBitmap->pixels_wide);
    const S32 x2 = std::max(ppointAnchor->x - 2, pBitmap->s32ClipLeft);
    S32 y2;
    if (BoxJustification == JUSTIFICATION_CENTER)
        y2 = ppointAnchor->y - h2 / 2;
    else if (BoxJustification == JUSTIFICATION_TOP)
        y2 = ppointAnchor->y - h2 + 3;
    else
        y2 = ppointAnchor->y - 2;
    y2 = std::max(y2, pBitmap->s32ClipBottom);
    POINT a{x2, y2}, b{x2 + 1, y2 + 1};
    G_BOX_vDrawRounded(pBitmap, colorOutline, &a, static_cast<U32>(w2), static_cast<U32>(h2), 5);
    G_BOX_vDrawRounded(pBitmap, colorOutline, &b, static_cast<U32>(std::max(w2 - 2, 0)),
                       static_cast<U32>(std::max(h2 - 2, 0)), 3);
}
