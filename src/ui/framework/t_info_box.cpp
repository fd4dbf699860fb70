// One readout box: the background in one of twenty styles, the value with
// optional small tenths, the unit with its tick, the title, dashes where the
// value means nothing now, and blinking while the value is invalid.
#include "ui/framework/t_info.h"

#include "autopilot/client/u_quillon.h"
#include "core/runtime/h_database.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "lang/gps.h"
#include "lang/readouts.h"
#include "lang/sonar.h"
#include "lang/system.h"
#include "radar/client/radar_client.h"
#include "ui/framework/t_info_internal.h"
#include "ui/client/u_fonts.h"
#include "ui/client/t_info_text.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kDashes = "---";

enum class Shape { None, Rect, Rounded, Border };
struct StyleRow {
    Shape shape;
    U32 entry;   // colour-table entry of the fill (the outlines for Border)
    bool alpha;  // blended with the readout alpha
    U32 outline; // Border: colour-table entry of the three outlines
};
// By INFO_BOX_STYLE - 1.
constexpr StyleRow kStyles[20] = {
    {Shape::None, 0, false, 0},       // IBS_NONE
    {Shape::Border, 128, false, 130}, // IBS_GRAY_ROUNDED_BORDER
    {Shape::None, 0, false, 0},       // IBS_GRAY_ROUNDED_BORDER_SANS_BACKGROUND
    {Shape::Border, 128, false, 36},  // IBS_RED_ROUNDED_BORDER
    {Shape::Rounded, 131, false, 0},  // IBS_BLACK_ROUNDED_BAR
    {Shape::Rounded, 32, false, 0},   // IBS_ALWAYS_BLACK_ROUNDED_BAR
    {Shape::Rounded, 130, false, 0},  // IBS_DK_GRAY_ROUNDED_BAR
    {Shape::Rounded, 129, false, 0},  // IBS_LT_GRAY_ROUNDED_BAR
    {Shape::Rounded, 128, false, 0},  // IBS_WHITE_ROUNDED_BAR
    {Shape::Rounded, 35, false, 0},   // IBS_ALWAYS_WHITE_ROUNDED_BAR
    {Shape::Rect, 131, false, 0},     // IBS_BLACK_BAR
    {Shape::Rect, 32, false, 0},      // IBS_ALWAYS_BLACK_BAR
    {Shape::None, 0, false, 0},       // IBS_RED_BAR
    {Shape::Rect, 130, false, 0},     // IBS_DK_GRAY_BAR
    {Shape::Rect, 129, false, 0},     // IBS_LT_GRAY_BAR
    {Shape::Rect, 128, false, 0},     // IBS_WHITE_BAR
    {Shape::Rect, 35, false, 0},      // IBS_ALWAYS_WHITE_BAR
    {Shape::Rect, 128, true, 0},      // IBS_SEMITRANSPARENT_WHITE_BAR
    {Shape::Rounded, 128, true, 0},   // IBS_SEMITRANSPARENT_WHITE_ROUNDED_BAR
    {Shape::Border, 128, true, 130},  // IBS_SEMITRANSPARENT_GRAY_ROUNDED_BORDER
};

struct TitleRow {
    FOURCHARID item;
    const char* const* title;
    const char* const* numbered; // with SFEF = 1, or NULL
};
const TitleRow kTitles[] = {
    {FCID("IHDC"), lang::Heading, nullptr},     {FCID("ISPD"), lang::Speed, nullptr},
    {FCID("IXTE"), lang::XTE, nullptr},         {FCID("IHDG"), lang::COG, nullptr},
    {FCID("IVMG"), lang::VMG, nullptr},         {FCID("ISOG"), lang::SOG, nullptr},
    {FCID("IBRG"), lang::Bearing, nullptr},     {FCID("IDTG"), lang::DTG, nullptr},
    {FCID("ITTG"), lang::TTG, nullptr},         {FCID("IPTH"), lang::Pitch, nullptr},
    {FCID("IROL"), lang::Roll, nullptr},        {FCID("IDEP"), lang::Depth, nullptr},
    {FCID("IDER"), lang::R_Depth, nullptr},     {FCID("ITMP"), lang::Temp, lang::Temp_1},
    {FCID("ITMT"), lang::Temp, lang::Temp_1},   {FCID("ITMS"), lang::Aux_Temp, lang::Temp_2},
    {FCID("IRTP"), lang::R_Temp, lang::Temp_3}, {FCID("IRTS"), lang::R_A_Temp, lang::Temp_4},
    {FCID("IVLT"), lang::VLT, nullptr},         {FCID("IDST"), lang::DIST, nullptr},
    {FCID("ITAW"), lang::Timer, nullptr},       {FCID("ISTW"), lang::STW, nullptr},
    {FCID("ITMO"), lang::Time, nullptr},
};

bool radar_info_view() {
    return T_RADAR_bIsMyRadarInfoView(static_cast<U32>(U_VIEW_eCurrentView())) != FALSE;
}

// Whether the value of `fcid` means nothing at the moment.
bool dashed(FOURCHARID fcid) {
    const bool xte = fcid == FCID("IXTE");
    if ((xte || fcid == FCID("IVMG")) && db_flag(FCID("SNCM")) && db_flag(FCID("CCNC")))
        return true;
    if (!db_flag(FCID("IPUF"))) return false;
    const bool paused = T_QUILLON_bIsNavigationPaused() != FALSE;
    if (xte && paused) return true;
    const U32 mode = db_stored_u32(FCID("IPMD"), 0);
    if ((mode == 3 || paused) && (xte || fcid == FCID("IDTG") || fcid == FCID("IDST") ||
                                  fcid == FCID("ITTG") || fcid == FCID("IVMG")))
        return true;
    return mode == 9 && fcid == FCID("ITTG");
}

S32 width_of(const FONT_DEF* f, const char* s) {
    return f && s ? static_cast<S32>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(s))) : 0;
}

void put(BITMAP* b, COLOR c, POINT* at, const FONT_DEF* f, const char* s) {
    if (f && s && *s) G_STRING_vPut(b, c, at, f, reinterpret_cast<const BYTE*>(s));
}

// The autopilot's propeller beside a speed readout whose title is at
// `titleY`, with the cruise gauge after it while cruise control runs. Under
// a title on the left (the value right-aligned below it) the marks start at
// the box's left; a box whose value starts at its left has its title on the
// right, and the marks end under that title at the box's right, so that
// they stand beside the value and not on its digits.
void draw_propeller(BITMAP* b, S32 x, S32 width, bool valueLeft, S32 titleY) {
    if (!db_flag(FCID("IPUF")) || !U_NAV_QUILLON_bIsQuillonNavigationEnabled()) return;
    static const ICON* const kFrames[] = {&Propeller0_icon, &Propeller1_icon, &Propeller2_icon};
    const U32 mode = db_stored_u32(FCID("IPMD"), 0);
    const bool cruise = db_flag(FCID("IPCA"));
    U32 frame = 0;
    if (db_flag(FCID("IPRP"))) {
        F32 thrust = 0.0f;
        if (!H_DATABASE_bFetchFloat(FCID("IPPT"), &thrust, nullptr, nullptr)) thrust = 0.0f;
        if (thrust == 0.0f)
            info_reset_propeller();
        else
            frame = info_propeller_index() % 3;
    } else if (mode != 0 || db_stored_u32(FCID("IPAH"), 0) > 0 || cruise || db_flag(FCID("IPRA"))) {
        // Ready but still: the still propeller blinks.
        info_reset_propeller();
        if (!T_INFO_bBlinkState()) return;
    } else {
        return;
    }
    const ICON* icon = kFrames[frame];
    const S32 h = static_cast<S32>(G_ICON_u32GetHeight(icon));
    const S32 w = static_cast<S32>(G_ICON_u32GetWidth(icon));
    const S32 marks = w + (cruise ? 5 + static_cast<S32>(G_ICON_u32GetWidth(&Cruise_icon)) : 0);
    const POINT at{valueLeft ? x + width - 4 - marks : x + 4, titleY - h - 4 - (mode == 0 ? 4 : 0)};
    G_ICON_vPut(b, icon, &at);
    if (cruise) {
        const POINT c{at.x + w + 5, at.y};
        G_ICON_vPut(b, &Cruise_icon, &c);
    }
}

// The title of an item in the language, or none.
const char* title_text(FOURCHARID fcid, U32 nLang) {
    const char* text = nullptr;
    const bool numbered = db_stored_u32(FCID("SFEF"), 0) == 1;
    for (const TitleRow& r : kTitles)
        if (r.item == fcid)
            text = (numbered && r.numbered ? r.numbered
                                           : r.title)[nLang < NUMBER_OF_LANGUAGES ? nLang : 0];
    return text;
}

} // namespace

void T_INFO_vDrawInfoBar(BITMAP* pBitmap, S32 nBoxWidth, S32 nHeight, S32 nXPosition,
                         S32 nYPosition, INFO_BOX_STYLE eBoxStyle) {
    if (eBoxStyle < IBS_NONE || eBoxStyle > IBS_SEMITRANSPARENT_GRAY_ROUNDED_BORDER) return;
    if (nBoxWidth <= 0 || nHeight <= 0) return;
    info_edge_correct(pBitmap, &nXPosition, &nYPosition);
    const StyleRow& s = kStyles[eBoxStyle - 1];
    const COLOR* col = gCOLOR_pcolColorTable;
    const U8 alpha = info_readout_alpha();
    const U32 w = static_cast<U32>(nBoxWidth), h = static_cast<U32>(nHeight);
    const POINT at{nXPosition, nYPosition};
    switch (s.shape) {
    case Shape::None:
        break;
    case Shape::Rect:
        if (s.alpha)
            G_BOX_vDrawFilledAlpha(pBitmap, col[s.entry], &at, w, h, alpha);
        else
            G_BOX_vDrawFilled(pBitmap, col[s.entry], &at, w, h);
        break;
    case Shape::Rounded:
        if (s.alpha)
            G_BOX_vDrawRoundedFilledAlpha(pBitmap, col[s.entry], &at, w, h, 10, alpha);
        else
            G_BOX_vDrawRoundedFilled(pBitmap, col[s.entry], &at, w, h, 10);
        break;
    case Shape::Border: {
        if (w < 7 || h < 7) break;
        G_BOX_vDrawRounded(pBitmap, col[s.outline], &at, w, h, 5);
        const POINT a1{at.x + 1, at.y + 1}, a2{at.x + 2, at.y + 2}, a3{at.x + 3, at.y + 3};
        G_BOX_vDrawRounded(pBitmap, col[s.outline], &a1, w - 2, h - 2, 3);
        G_BOX_vDrawRounded(pBitmap, col[s.outline], &a2, w - 4, h - 4, 3);
        if (s.alpha)
            G_BOX_vDrawRoundedFilledAlpha(pBitmap, col[s.entry], &a3, w - 6, h - 6, 3, alpha);
        else
            G_BOX_vDrawRoundedFilled(pBitmap, col[s.entry], &a3, w - 6, h - 6, 3);
        break;
    }
    }
}

void T_INFO_vDrawInfoBoxTitle(BITMAP* pBitmap, POINT* ppt, FOURCHARID fcid,
                              const FONT_DEF* pUnitsFont, U32 nLang) {
    const char* text = title_text(fcid, nLang);
    if (!text) return;
    if (pUnitsFont == std_11x14_font_def_ptr) ppt->x += 2, ppt->y += 1;
    POINT at = *ppt;
    const COLOR c = gCOLOR_pcolColorTable[radar_info_view() ? 35 : 131];
    put(pBitmap, c, &at, pUnitsFont, text);
}

S32 T_INFO_nDrawDigitsInfoBox(BITMAP* pBitmap, S32 nMinWidth, S32 nHeight, S32 nXPosition,
                              S32 nYPosition, FOURCHARID fcid, const FONT_DEF* pValueFont,
                              const FONT_DEF* pUnitsFont, const FONT_DEF* pTenthsFont,
                              DIGITS_FORMAT eForceFormat, INFO_BOX_STYLE eBoxStyle,
                              INFO_JUSTIFICATION eJustification, U32 nLang) {
    const COLOR* col = gCOLOR_pcolColorTable;
    const bool dark =
        radar_info_view() && fcid != FCID("MOBT") && fcid != FCID("MOBX") && fcid != FCID("MOBY");
    const COLOR text = col[dark ? 35 : 131], tick = col[dark ? 34 : 129];
    const DIGITS_FORMAT format = info_digits_format(eForceFormat);
    if (format == LARGE_TENTHS) pTenthsFont = pValueFont;

    char value[T_INFO_VALUE_TEXT_SIZE] = "";
    const char* units = "";
    BOOLEAN valid = TRUE;
    S32 valueWidth = 0, unitsWidth = 0;
    bool dashes = fcid == FCID("INVL");
    if (!dashes) {
        if (!H_DATABASE_bFetch(fcid, nullptr, nullptr, nullptr)) return 0;
        T_INFO_nInfoStrings(value, &units, &valid, nMinWidth, fcid, pValueFont, pUnitsFont,
                            pTenthsFont, format, nLang, T_INFO_VALUE_TEXT_SIZE, &valueWidth,
                            &unitsWidth);
        dashes = dashed(fcid);
    }
    if (dashes) {
        strcpy(value, kDashes);
        units = "";
        unitsWidth = 0;
        valueWidth = width_of(pValueFont, kDashes);
    }
    const S32 width = dashes ? std::max({valueWidth, 4, nMinWidth})
                             : std::max({unitsWidth + 4, valueWidth, nMinWidth});

    S32 x = nXPosition, y = nYPosition;
    info_edge_correct(pBitmap, &x, &y);
    T_INFO_vDrawInfoBar(pBitmap, width, nHeight, x, y, eBoxStyle);
    if (!valid && !T_INFO_bBlinkState()) return width;

    const S32 c = pUnitsFont ? static_cast<S32>(G_FONTS_u32GetCoreHeight(pUnitsFont)) : 0;
    bool raised = true, withTick = true;
    POINT at{x + width - valueWidth, y + 4};
    switch (eJustification) {
    case INSTRUMENTATION_JUSTIFY_RIGHT_NO_TICK:
        withTick = false;
        break;
    case JUSTIFY_LEFT:
        at.x = x + 4;
        raised = false;
        withTick = false;
        break;
    case INSTRUMENTATION_JUSTIFY_LEFT:
        at.x = *units ? x + width - unitsWidth - valueWidth - 4 : x + width - valueWidth;
        withTick = false;
        break;
    default:
        break;
    }

    // The value, its tenths in the tenths font when they differ.
    const char* point = strchr(value, '.');
    if (pTenthsFont != pValueFont && point) {
        char head[T_INFO_VALUE_TEXT_SIZE];
        const size_t n = static_cast<size_t>(point - value) + 1;
        memcpy(head, value, n);
        head[n] = '\0';
        put(pBitmap, text, &at, pValueFont, head);
        put(pBitmap, text, &at, pTenthsFont, point + 1);
    } else {
        put(pBitmap, text, &at, pValueFont, value);
    }

    POINT titleAt{x + 106, y + nHeight - c - 2};
    if (raised) {
        POINT u{x + width - unitsWidth - 2, y + nHeight - c - 2};
        if (withTick && width > 155) {
            const POINT t{u.x - 6, u.y - 1};
            G_BOX_vDrawFilled(pBitmap, tick, &t, 2, static_cast<U32>(c + 2));
        }
        put(pBitmap, text, &u, pUnitsFont, units);
        titleAt.x = x + 4;
    } else {
        POINT u{at.x + 2, at.y + 2};
        put(pBitmap, text, &u, pUnitsFont, units);
        // A title longer than the room right of x + 106 ends 2 pixels inside
        // the box instead of running over its edge into the next pane.
        if (const char* title = title_text(fcid, nLang); title && pUnitsFont) {
            const S32 shift = pUnitsFont == std_11x14_font_def_ptr ? 2 : 0;
            titleAt.x = std::min(titleAt.x, x + width - 2 - shift - width_of(pUnitsFont, title));
        }
    }
    T_INFO_vDrawInfoBoxTitle(pBitmap, &titleAt, fcid, pUnitsFont, nLang);
    if (fcid == FCID("ISOG") || fcid == FCID("ISPD"))
        draw_propeller(pBitmap, x, width, !raised, titleAt.y);
    return width;
}

S32 T_INFO_nDrawInfoBox(BITMAP* pBitmap, S32 nMinWidth, S32 nHeight, S32 nXPosition, S32 nYPosition,
                        FOURCHARID fcid, const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont,
                        INFO_BOX_STYLE eBoxStyle, INFO_JUSTIFICATION eJustification, U32 nLang) {
    return T_INFO_nDrawDigitsInfoBox(pBitmap, nMinWidth, nHeight, nXPosition, nYPosition, fcid,
                                     pValueFont, pUnitsFont, pValueFont, DONT_FORCE, eBoxStyle,
                                     eJustification, nLang);
}

void T_INFO_vDrawInfoLayer_Debug(BITMAP* pBitmap, INFO_JUSTIFICATION eJustify, U32 nLang) {
    static const FOURCHARID kItems[] = {FCID("DDB1"), FCID("DDB2"), FCID("DDB3"),
                                        FCID("DDB4"), FCID("DDB5"), FCID("DDB6")};
    const FONT_DEF* f = std_11x14_font_def_ptr;
    S32 y = 0;
    for (FOURCHARID item : kItems) {
        y -= 24;
        T_INFO_nDrawDigitsInfoBox(pBitmap, 20, 24, 0, y, item, f, f, f, DONT_FORCE, IBS_WHITE_BAR,
                                  eJustify, nLang);
    }
}
