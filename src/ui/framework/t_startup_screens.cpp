// The screens of the start-up: the splash with the owner's text, the
// start-up menu in which the user picks how the unit starts, the chart
// disclaimer and the transducer message; and the keys that drive them
// before the system runs.
#include "core/runtime/h_database.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/model_features.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "lang/startup.h"
#include "lang/system.h"
#include "platform/services/u_movinand.h"
#include "ui/framework/t_startup_internal.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace startup;

namespace {

// One row of the start-up menu.
struct StartupMenuRow {
    LANG_TEXT* pString;
    BOOLEAN bIsNormalDefault;
    BOOLEAN bIsSimulatedDefault;
    SYSTEM_STATE state;
};
const StartupMenuRow s_structStartupMenu[] = {
    {&lang::Startup_Normal, TRUE, FALSE, STATE_NORMAL_RUN},
    {&lang::Simulator, FALSE, TRUE, STATE_SIMULATION},
    {&lang::System_Status, FALSE, FALSE, STATE_DIAGNOSTIC},
    {&lang::PC_Connect, FALSE, FALSE, STATE_PC_CONNECT},
};

// The model badge of the splash: the first row whose model and internal
// store state match (0 matches any).
struct BadgeRow {
    const ICON* badge;
    U32 model;
    U32 movinandState;
    const ICON* further;
};
const BadgeRow kBadges[] = {
    {&Startup_badge_1_icon, 288, 1, nullptr},
    {&Startup_badge_2_icon, 289, 0, nullptr},
};

// Colour-table entries of the screens.
constexpr U32 kSplashFill = 32, kSplashText = 35;
constexpr U32 kMenuFill = 77, kMenuText = 78;
constexpr U32 kButtonOn = 64, kButtonOff = 65, kButtonLine = 67;
constexpr U32 kDisclaimerFill = 76, kDisclaimerFrame = 199, kDisclaimerExit = 196;
constexpr COLOR kOwnerTextColour = 0xFEC0;
constexpr size_t kOwnerLineMax = 120;
constexpr size_t kParagraphMax = 511;
constexpr U32 kMovinandDevice = 0;

COLOR col(U32 entry) {
    return gCOLOR_pcolColorTable ? gCOLOR_pcolColorTable[entry] : 0;
}

const char* text(LANG_TEXT* t) {
    return (*t)[nCurrentLanguage];
}

S32 str_width(const FONT_DEF* f, const char* s) {
    return static_cast<S32>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(s)));
}

void put(BITMAP* b, COLOR c, S32 x, S32 y, const FONT_DEF* f, const char* s) {
    POINT p{x, y};
    G_STRING_vPut(b, c, &p, f, reinterpret_cast<const BYTE*>(s));
}

S32 block(BITMAP* b, const char* s, const FONT_DEF* f, JUSTIFICATION text, JUSTIFICATION box, S32 x,
          S32 y, S32 width, U32 bg, U32 fg) {
    const POINT at{x, y};
    return static_cast<S32>(U_DIALOG_u32DrawMessageBlock(
        b, s, f, 0, text, box, &at, static_cast<U32>(std::max(width, 1)), col(bg), col(fg)));
}

void icon_centred(BITMAP* b, const ICON* icon, S32 lower) {
    const POINT at{(b->pixels_wide - static_cast<S32>(G_ICON_u32GetWidth(icon))) / 2, lower};
    G_ICON_vPut(b, icon, &at);
}

const BadgeRow& badge_for(U32 model) {
    const U32 state = static_cast<U32>(U_MOVINAND_eGetMovinandState(kMovinandDevice));
    for (const BadgeRow& r : kBadges) {
        if (!r.badge) continue;
        if ((r.model == 0 || r.model == model) &&
            (r.movinandState == 0 || r.movinandState == state))
            return r;
    }
    return kBadges[0];
}

void rounded(BITMAP* b, U32 entry, S32 x, S32 y, S32 w, S32 h, U32 radius, bool filled) {
    if (w <= 0 || h <= 0) return;
    const POINT at{x, y};
    if (filled)
        G_BOX_vDrawRoundedFilled(b, col(entry), &at, w, h, radius);
    else
        G_BOX_vDrawRounded(b, col(entry), &at, w, h, radius);
}

void click(bool good) {
    L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
}

void redraw() {
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void open_menu() {
    click(true);
    const S32 row = default_row(s_bTransducerConnected);
    if (row >= 0) s_s32MenuLine = row;
    U_VIEW_bUnRegisterLayer(TRANSDUCER_NOT_DETECTED_LAYER);
    stop_timer();
    U_VIEW_bRegisterLayer(T_STARTUP_vDisplayStartupMenu, STARTUP_MENU_VIEW_PRIORITY, USED_BY_NONE,
                          0, 0, TRUE, nullptr, nullptr, nullptr);
    H_DATABASE_bUpdateValueU32(FCID("CVEW"), STARTUP_MENU_VIEW_PRIORITY, P_NORMAL);
    s_bInMenu = TRUE;
    log_me("STARTUP: start-up menu");
}

void wait_for_floor() {
    constexpr U32 kFloorMs = 6000, kMaxWaitMs = 3000;
    const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    if (now < kFloorMs) L_CLOCK_Sleep(std::min(kFloorMs - now, kMaxWaitMs));
}

} // namespace

namespace startup {

S32 default_row(BOOLEAN transducer) {
    S32 row = -1;
    for (S32 i = 0; i < kMenuRows; ++i)
        if (transducer ? s_structStartupMenu[i].bIsNormalDefault
                       : s_structStartupMenu[i].bIsSimulatedDefault)
            row = i;
    return row;
}

int split_personal(const char* textIn, size_t size, char lines[4][kOwnerLineMax + 1]) {
    int n = 0;
    size_t len = 0;
    memset(lines, 0, 4 * (kOwnerLineMax + 1));
    for (size_t i = 0; i < size && textIn[i] && n < 4; ++i) {
        if (textIn[i] == 0x03) {
            ++n;
            len = 0;
        } else if (len < kOwnerLineMax) {
            lines[n][len++] = textIn[i];
        }
    }
    if (n < 4 && size > 0 && textIn[0]) ++n; // the line being filled counts
    return std::min(n, 4);
}

void handle_key(U32 key, CURSOR_POSITION cursor) {
    if (s_eDisclaimerState == DISCLAIMER_ACTIVE) {
        if (s_eState == STATE_PRE_POINT_OF_SALE)
            s_eState = STATE_NORMAL_RUN;
        else if (s_eState != STATE_NORMAL_RUN)
            wait_for_floor();
        s_eDisclaimerState = DISCLAIMER_FINISHED;
        click(true);
        redraw();
        start_system();
        return;
    }
    if (key == KEY_MASK_EXIT) {
        click(true);
        if (s_eState != STATE_NORMAL_RUN) wait_for_floor();
        start_system();
        return;
    }
    if (key == KEY_MASK_MENU) {
        if (!s_bInMenu)
            open_menu();
        else
            click(false);
        restart_timer(5000);
        return;
    }
    if (key == KEY_MASK_CURSOR) {
        if (!s_bInMenu) return;
        restart_timer(5000);
        const S32 line = s_s32MenuLine;
        switch (cursor) {
        case CURSOR_EAST:
            click(true);
            start_system();
            return;
        case CURSOR_SOUTH:
            if (line >= kMenuRows - 1) return click(false);
            s_s32MenuLine = line + 1;
            break;
        case CURSOR_NORTH:
            if (line <= 0) return click(false);
            s_s32MenuLine = line - 1;
            break;
        default:
            return click(false);
        }
        click(true);
        redraw();
        return;
    }
    click(false);
}

} // namespace startup

void T_STARTUP_vDisplaySplashScreen(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    G_BMP_vSet(pBitmap, col(kSplashFill));
    U32 lang = 0;
    if (!H_DATABASE_bFetchU32(FCID("SLNG"), &lang, nullptr, nullptr)) return;
    U32 model = 0x201;
    if (!H_DATABASE_bFetchU32(FCID("SMDL"), &model, nullptr, nullptr)) model = 0x201;
    const FONT_DEF* f11 = std_11x14_font_def_ptr;
    const FONT_DEF* f16 = std_16x17_font_def_ptr;
    const S32 w = pBitmap->pixels_wide;
    const S32 h =
        block(pBitmap, text(&lang::Press_MENU_for_Startup_Options), f11, JUSTIFICATION_CENTER,
              JUSTIFICATION_BOTTOM, 0, 0, w, kSplashFill, kSplashText);
    const ICON* logo = &Startup_logo_icon;
    icon_centred(pBitmap, logo,
                 pBitmap->pixels_high - static_cast<S32>(G_ICON_u32GetHeight(logo)) - 46);
    const BadgeRow& row = badge_for(model);
    const S32 b =
        pBitmap->pixels_high_full_screen - static_cast<S32>(G_ICON_u32GetHeight(row.badge)) - 161;
    icon_centred(pBitmap, row.badge, b);
    if (row.further) icon_centred(pBitmap, row.further, h + 34);

    char lines[4][kOwnerLineMax + 1];
    const int n = split_personal(s_personalString, sizeof s_personalString, lines);
    const S32 L = static_cast<S32>(G_STRING_u32GetHeight(f16));
    S32 y = h + (b - h) / 2 + static_cast<S32>(G_FONTS_u32GetDescenderHeight(f16)) - n * L / 2;
    for (int i = n - 1; i >= 0; --i, y += L)
        if (lines[i][0])
            put(pBitmap, kOwnerTextColour, (w - str_width(f16, lines[i])) / 2, y, f16, lines[i]);
}

void T_STARTUP_vDisplayStartupMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    const FONT_DEF* f11 = std_11x14_font_def_ptr;
    const FONT_DEF* f16 = std_16x17_font_def_ptr;
    const S32 W = pBitmap->pixels_wide;
    const S32 top = pBitmap->pixels_high; // the top clip edge
    const char* hint = text(&lang::Press_Right_Cursor_Arrow_to_Select);
    const S32 B =
        std::max(static_cast<S32>(U_DIALOG_u32GetMaxWordLength(hint, f11)) + 4, W / 2 - 4);
    // Measured by drawing; the fill below covers both.
    const S32 M = block(pBitmap, hint, f11, JUSTIFICATION_CENTER, JUSTIFICATION_BOTTOM, 0, 0, B,
                        kMenuFill, kMenuText);
    const S32 T = block(pBitmap, text(&lang::Transducer_not_connected), f11, JUSTIFICATION_CENTER,
                        JUSTIFICATION_BOTTOM, 0, 0, W, kMenuFill, kMenuText);
    G_BMP_vSet(pBitmap, col(kMenuFill));
    block(pBitmap, text(&lang::Start_Up_Options), f11, JUSTIFICATION_CENTER, JUSTIFICATION_TOP, 0,
          top, W, kMenuFill, kMenuText);

    const S32 F = static_cast<S32>(G_FONTS_u32GetHeight(f11));
    const ICON* key = &CursorKey_icon;
    const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(key));
    const S32 ih = static_cast<S32>(G_ICON_u32GetHeight(key));
    const S32 R = std::max(ih, M);
    const S32 hintY = T + F + (R - M) / 2 + M / 2;
    if (iw + 2 + B < W) {
        const S32 ix = (W - iw - B) / 2;
        const POINT at{ix, T + F + (R - ih) / 2};
        G_ICON_vPut(pBitmap, key, &at);
        block(pBitmap, hint, f11, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, ix + iw + 2, hintY,
              B - 4, kMenuFill, kMenuText);
    } else {
        block(pBitmap, hint, f11, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, 2, hintY, B - 4,
              kMenuFill, kMenuText);
    }
    if (!s_bTransducerConnected)
        block(pBitmap, text(&lang::Transducer_not_connected), f11, JUSTIFICATION_CENTER,
              JUSTIFICATION_BOTTOM, 0, 0, W, kMenuFill, kMenuText);

    const S32 fh = static_cast<S32>(G_FONTS_u32GetHeight(f16));
    const S32 S = static_cast<S32>(G_STRING_u32GetHeight(f16));
    S32 widest = 0;
    for (int i = 0; i < kMenuRows; ++i)
        widest = std::max(widest, str_width(f16, text(s_structStartupMenu[i].pString)));
    const S32 w = std::min(widest + 72, W);
    const S32 x = (W - w) / 2;
    const S32 pitch = fh + 26;
    const S32 A = T + F + R;
    const S32 y0 = A + (top - S - A - (3 * fh + 68)) / 2;
    const S32 desc = static_cast<S32>(G_FONTS_u32GetDescenderHeight(f16));
    for (int i = 0; i < kMenuRows; ++i) {
        const S32 by = y0 + (kMenuRows - 1 - i) * pitch;
        const bool on = s_s32MenuLine == i;
        rounded(pBitmap, on ? kButtonOn : kButtonOff, x, by, w, fh + 16, 6, true);
        if (on) {
            const POINT at{x, by + 1};
            U_MENU_vDrawControlAction(pBitmap, &at, 0, w, 34);
        }
        rounded(pBitmap, kButtonLine, x, by, w, fh + 16, 6, false);
        rounded(pBitmap, kButtonLine, x + 1, by + 1, w - 2, fh + 14, 5, false);
        put(pBitmap, col(kButtonLine), x + 13, by + 1 + desc + 7, f16,
            text(s_structStartupMenu[i].pString));
    }
}

void T_STARTUP_vDisplayDisclaimer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    G_BMP_vSet(pBitmap, col(kDisclaimerFill));
    if (s_eDisclaimerState == DISCLAIMER_FINISHED) return;
    const S32 W = pBitmap->pixels_wide, H = pBitmap->pixels_high;
    rounded(pBitmap, kDisclaimerFrame, 0, 0, W, H, 3, false);
    rounded(pBitmap, kDisclaimerFrame, 4, 4, W - 8, H - 8, 2, false);
    const FONT_DEF* f16 = std_16x17_font_def_ptr;
    char para[kParagraphMax + 1];
    snprintf(para, sizeof para, "%s",
             text(MODEL_bDomesticModel() ? &lang::Disclaimer_Domestic
                                         : &lang::Disclaimer_International));
    block(pBitmap, para, f16, JUSTIFICATION_LEFT, JUSTIFICATION_CENTER, 16, H * 3 / 4, W - 24,
          kDisclaimerFill, kMenuText);
    snprintf(para, sizeof para, "     %s", text(&lang::Disclaimer_Second));
    block(pBitmap, para, f16, JUSTIFICATION_LEFT, JUSTIFICATION_CENTER, 16, H / 3 - 10, W - 24,
          kDisclaimerFill, kMenuText);
    block(pBitmap, text(&lang::Press_EXIT_to_continue), std_11x14_font_def_ptr,
          JUSTIFICATION_CENTER, JUSTIFICATION_BOTTOM, 0, 0, W, kDisclaimerFrame, kDisclaimerExit);
}

void T_STARTUP_vDrawTransducerNotDetected(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    const FONT_DEF* f16 = std_16x17_font_def_ptr;
    char msg[64];
    S32 pad = 9;
    if (s_eState == STATE_BURN_IN) {
        snprintf(msg, sizeof msg, "Burn-In %.45s",
                 U_MOVINAND_pcGetMovinandStateText(U_MOVINAND_eGetMovinandState(kMovinandDevice)));
        pad = 20;
    } else {
        snprintf(msg, sizeof msg, "%s", text(&lang::Transducer_not_connected));
    }
    const S32 width = std::min(str_width(f16, msg) + pad, pBitmap->pixels_wide - 10);
    U_DIALOG_vDrawDialog(pBitmap, msg, f16, 0, static_cast<U16>(width), nullptr, nullptr,
                         JUSTIFICATION_CENTER,
                         s_bSystemStarted ? JUSTIFICATION_CENTER : JUSTIFICATION_SCREEN_CENTER);
}
