// The display task.
#include "platform/services/t_display.h"

#include "autopilot/client/u_quillon.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/model_features.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/g_charset.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "lang/system.h"
#include "platform/services/h_backlight.h"
#include "platform/services/h_display.h"
#include "platform/services/service_rows.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_fonts.h"
#include "ui/client/menu_rows.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_menu.h"
#include "ui/client/u_palette.h"
#include "ui/client/u_view.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

constexpr FOURCHARID kTDSP = FCID("TDSP"), kDSFB = FCID("DSFB"), kSPAL = FCID("SPAL"),
                     kCBAK = FCID("CBAK"), kCREV = FCID("CREV"), kCCST = FCID("CCST"),
                     kSVOM = FCID("SVOM"), kSQCD = FCID("SQCD"), kSSEN = FCID("SSEN"),
                     kIPNE = FCID("IPNE"), kIPPL = FCID("IPPL"), kIPMS = FCID("IPMS"),
                     kIPCA = FCID("IPCA"), kIPPT = FCID("IPPT"), kIPRP = FCID("IPRP");

// Texts of this task, from the unit's text table.
LANG_TEXT& txtColorPalette = lang::Color_Palette;
LANG_TEXT &txtOff = lang::Off, &txtOn = lang::On;
LANG_TEXT &txtWhite = lang::White, &txtBlue = lang::Blue, &txtBlack = lang::Black;
LANG_TEXT &txtProp = lang::Prop, &txtPropSpeed = lang::Prop_Speed, &txtStow = lang::Stow_Brevan,
          &txtDeploy = lang::Deploy_Brevan, &txtPause = lang::Pause_Brevan, &txtSonar = lang::Sonar,
          &txtLight = lang::Light, &txtBackground = lang::Background, &txtDim = lang::Dim;
LANG_TEXT& txtPressHold = lang::Press_and_hold_POWER;

// Task state: written by the display task, read by the drawing.
std::atomic<BOOLEAN> s_bContrastMenuDisplayed{FALSE};
std::atomic<POWER_KEY_MENU_ITEMS> s_bActiveMenuItem{PwrMnu_Sonar_Control};
BOOLEAN s_bBacklightChanged = FALSE;
std::atomic<BOOLEAN> s_bPropMenuEnabled{FALSE};
std::atomic<BOOLEAN> s_bPropLockedOut{FALSE};
std::atomic<BOOLEAN> s_bPropMenuActive{FALSE};
std::atomic<U32> s_eMotorState{NG_UNKNOWN};
BOOLEAN s_bVideoOutConnected = FALSE;
TIMER_INFO* s_pCheckVideoOutPortTimer = nullptr;
TIMER_INFO* s_pA2DTimer = nullptr;
BOOLEAN s_bKeysRegistered = FALSE;
BOOLEAN s_bStateRegistered = FALSE;
std::atomic<S32> s_frame[4] = {{0}, {0}, {0}, {0}};

// Video-out choices the model offers, built at CMD_ID_RUN_SYSTEM; the menu
// task keeps the lists while the row is declared.
LANG_TEXT* s_videoTexts[std::size(service_rows::kVideoModes.texts)];
U32 s_videoValues[std::size(service_rows::kVideoModes.values)];
U32 s_videoCount = 0;

void good_click() {
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}
void bad_click() {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
}
void redraw() {
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void handle_operating_mode(U32 state) {
    switch (state) {
    case STATE_BURN_IN:
        H_DATABASE_bUpdateValueU32(kCBAK, 10, P_NORMAL);
        COLOR_vSetStandardPalette();
        H_DATABASE_bUpdateValueU32(kSPAL, 1, P_NORMAL);
        break;
    case STATE_POINT_OF_SALE:
        H_DATABASE_bUpdateValueU32(kCBAK, 10, P_NORMAL);
        H_DATABASE_bUpdateValueU32(kSPAL, 1, P_NORMAL);
        COLOR_vSetPOSPalette();
        break;
    case STATE_INLINE_TEST:
        H_DATABASE_bUpdateValueU32(kCBAK, 10, P_NORMAL);
        H_DATABASE_bUpdateValueU32(kSPAL, 1, P_NORMAL);
        COLOR_vSetStandardPalette();
        break;
    default:
        COLOR_vSetStandardPalette();
        break;
    }
}

bool try_register_keys() {
    return U_KEYBOARD_bRegisterKeys(M_DISPLAY, KEY_MASK_POWER, KEY_DOWN, FALSE, FALSE, CURSOR_4,
                                    REGISTER_CONTRAST);
}

bool try_register_state() {
    if (!H_DATABASE_bRegisterForDataWithConditions(kCCST, M_DISPLAY, TRUE, FALSE, FALSE))
        return false;
    bool ok;
    U32 state = db_valid_u32(kCCST, 0, &ok);
    if (ok) handle_operating_mode(state);
    return true;
}

// The motor row that fits a motor state.
POWER_KEY_MENU_ITEMS motor_row(U32 state, POWER_KEY_MENU_ITEMS other) {
    switch (state) {
    case NG_DEPLOYING:
    case NG_STOWING:
    case NG_ERROR:
        return PwrMnu_Motor_Pause;
    case NG_DEPLOYED:
    case NG_PAUSED:
        return PwrMnu_Motor_Stow;
    case NG_STOWED:
        return PwrMnu_Motor_Deploy;
    default:
        return other;
    }
}

bool offered(POWER_KEY_MENU_ITEMS row) {
    const U32 m = s_eMotorState;
    switch (row) {
    case PwrMnu_Prop_Control:
        return s_bPropMenuActive;
    case PwrMnu_Prop_Thrust:
        return s_bPropMenuActive && !db_valid_u32(kIPCA, 0);
    case PwrMnu_Motor_Stow:
        return m == NG_DEPLOYED || m == NG_PAUSED;
    case PwrMnu_Motor_Deploy:
        return m == NG_STOWED || m == NG_PAUSED;
    case PwrMnu_Motor_Pause:
        return m == NG_DEPLOYING || m == NG_STOWING || m == NG_ERROR;
    case PwrMnu_Sonar_Control:
    case PwrMnu_Backlight_Adj:
    case PwrMnu_Contrast_Adj:
        return true;
    default:
        return false;
    }
}

void close_menu(bool restore) {
    U_KEYBOARD_bUnregisterKeys(M_DISPLAY, 0xFFFEu);
    U_VIEW_bUnRegisterLayer(CONTRAST_LAYER);
    s_bContrastMenuDisplayed = FALSE;
    redraw();
    if (restore && !s_bBacklightChanged) H_BACKLIGHT_vRestore();
}

void open_menu() {
    good_click();
    H_BACKLIGHT_vSave();
    s_bActiveMenuItem =
        s_bPropMenuActive ? PwrMnu_Prop_Control : motor_row(s_eMotorState, PwrMnu_Sonar_Control);
    BOOLEAN qcd = FALSE, valid = FALSE;
    if (H_DATABASE_bFetchBoolean(kSQCD, &qcd, &valid, nullptr) && valid && qcd) {
        U_KEYBOARD_bRegisterKeys(M_DISPLAY, 0xFFEEu, KEY_DOWN, FALSE, FALSE, CURSOR_4,
                                 REGISTER_CONTRAST);
        U_KEYBOARD_bRegisterKeys(M_DISPLAY, KEY_MASK_CURSOR, KEY_DOWN, TRUE, FALSE, CURSOR_4,
                                 REGISTER_CONTRAST);
        U_VIEW_bRegisterLayer(T_DISPLAY_vDrawLayer, CONTRAST_LAYER, USED_BY_ALL, 0, 0, TRUE,
                              nullptr, nullptr, nullptr);
        s_bContrastMenuDisplayed = TRUE;
        redraw();
    }
    s_bBacklightChanged = FALSE;
}

// South: the next row offered, north the previous one, wrapping. Prop
// speed is not offered while cruise control runs, so south from Prop then
// goes straight on to the motor rows and north from below lands on Prop.
void move(bool south) {
    int i = s_bActiveMenuItem;
    constexpr int kRows = PwrMnu_Last_Item;
    for (int n = 0; n < kRows; ++n) {
        i = (i + (south ? 1 : kRows - 1)) % kRows;
        if (offered(static_cast<POWER_KEY_MENU_ITEMS>(i))) {
            s_bActiveMenuItem = static_cast<POWER_KEY_MENU_ITEMS>(i);
            return;
        }
    }
}

// Next (+1) or previous (-1) of a selection setting; false at the ends.
bool step_choice(FOURCHARID key, const U32* values, U32 count, int dir) {
    U32 v = db_valid_u32(key, values[0]);
    U32 idx = 0;
    for (U32 i = 0; i < count; ++i)
        if (values[i] == v) idx = i;
    if ((dir > 0 && idx + 1 >= count) || (dir < 0 && idx == 0)) return false;
    H_DATABASE_bUpdateValueU32(key, values[idx + dir], P_NORMAL);
    return true;
}

bool change(int dir) {
    static const U32 onOff[] = {0, 1};
    static const U32 palettes[] = {1, 2, 3};
    switch (s_bActiveMenuItem.load()) {
    case PwrMnu_Prop_Control:
        return step_choice(kIPRP, onOff, 2, dir);
    case PwrMnu_Prop_Thrust: {
        F32 v = 0;
        H_DATABASE_bFetchFloat(kIPPT, &v, nullptr, nullptr);
        const F32 inc = 0.5f, lo = 0.0f, hi = 10.0f;
        long n = std::lround(v / inc);
        if (dir > 0)
            v = v < hi ? std::min(hi, (n + 1) * inc) : hi;
        else
            v = v > lo ? std::max(lo, (n - 1) * inc) : lo;
        H_DATABASE_bUpdateValueFloat(kIPPT, v, P_NORMAL);
        return true;
    }
    case PwrMnu_Motor_Stow:
        if (dir < 0) return false;
        U_QUILLON_vStowMotor();
        return true;
    case PwrMnu_Motor_Deploy:
        if (dir < 0) return false;
        U_QUILLON_vDeployMotor();
        return true;
    case PwrMnu_Motor_Pause:
        if (dir < 0) return false;
        U_QUILLON_vPauseMotor();
        return true;
    case PwrMnu_Sonar_Control:
        return step_choice(kSSEN, onOff, 2, dir);
    case PwrMnu_Backlight_Adj:
        if (!H_BACKLIGHT_bChange(dir)) return false;
        s_bBacklightChanged = TRUE;
        return true;
    case PwrMnu_Contrast_Adj:
        return step_choice(kSPAL, palettes, 3, dir);
    default:
        return false;
    }
}

void on_key(const MSG_KEY_CHANGE* k) {
    if (!s_bContrastMenuDisplayed) {
        open_menu();
        return;
    }
    if (k->key == KEY_MASK_POWER || k->key == KEY_MASK_VIEW) {
        good_click();
        close_menu(true);
        return;
    }
    if (k->key != KEY_MASK_CURSOR) {
        bad_click();
        return;
    }
    bool ok;
    switch (k->cursor) {
    case CURSOR_NORTH:
        move(false);
        ok = true;
        break;
    case CURSOR_SOUTH:
        move(true);
        ok = true;
        break;
    case CURSOR_EAST:
        ok = change(+1);
        break;
    case CURSOR_WEST:
        ok = change(-1);
        break;
    default:
        ok = false;
        break;
    }
    if (ok) {
        good_click();
        redraw();
    } else {
        bad_click();
    }
}

void stop_video_timer() {
    if (!s_pCheckVideoOutPortTimer) return;
    L_TIMER_Stop(s_pCheckVideoOutPortTimer);
    L_TIMER_Release(s_pCheckVideoOutPortTimer);
    s_pCheckVideoOutPortTimer = nullptr;
}

void start_tv_detection() {
    if (s_pCheckVideoOutPortTimer) return;
    // The detector works only while the encoder runs.
    H_DISPLAY_vChangeVideoOutMode(M_VIDEO_MODE_NTSC);
    s_pCheckVideoOutPortTimer = L_TIMER_Start(nullptr, 1000, 1000, SEMA_TIMER_CHECK_VIDEO_OUT);
}

void tv_tick() {
    bool ok;
    U32 mode = db_valid_u32(kSVOM, 0, &ok);
    if (!ok || mode == 0) {
        H_DISPLAY_vChangeVideoOutMode(M_VIDEO_MODE_LCD);
        s_bVideoOutConnected = FALSE;
        stop_video_timer();
    } else if (s_bVideoOutConnected) {
        stop_video_timer();
    } else if (H_DISPLAY_bCheckVideoOutPort()) {
        H_DISPLAY_vChangeVideoOutMode(static_cast<VIDEO_MODE>(mode));
        stop_video_timer();
        s_bVideoOutConnected = TRUE;
    }
}

void recompute_prop() {
    s_bPropMenuActive = s_bPropMenuEnabled && !s_bPropLockedOut;
}

// Whether the model offers the video standard `mode`: "Off" and those of its
// market.
bool video_mode_offered(U32 mode) {
    const bool dom = MODEL_bDomesticModel(), i1 = MODEL_bInternationalModel1(),
               i2 = MODEL_bInternationalModel2(), i3 = MODEL_bInternationalModel3(),
               i4 = MODEL_bInternationalModel4();
    switch (mode) {
    case M_VIDEO_MODE_LCD:
        return true;
    case M_VIDEO_MODE_NTSC:
        return dom || i1 || i2 || i4;
    case M_VIDEO_MODE_NTSC_J:
        return i3;
    case M_VIDEO_MODE_PAL:
        return i1 || i2 || i4;
    case M_VIDEO_MODE_PAL_M:
        return i1 || i2;
    default:
        return false;
    }
}

void run_system() {
    const MENU_ROW& videoOut = service_rows::row(service_rows::ROW::VIDEO_OUT);
    s_videoCount = 0;
    for (U32 i = 0; i < videoOut.choices.count; ++i) {
        if (!video_mode_offered(videoOut.choices.values[i])) continue;
        s_videoTexts[s_videoCount] = videoOut.choices.texts[i];
        s_videoValues[s_videoCount++] = videoOut.choices.values[i];
    }
    write_menu_row_default(videoOut, P_DEFAULT_SETTING);
    register_menu_row_choices(videoOut, {s_videoTexts, s_videoValues, s_videoCount});
    H_DATABASE_bRegisterForDataWithConditions(kSVOM, M_DISPLAY, TRUE, FALSE, FALSE);
    for (FOURCHARID key : {kIPPT, kIPNE, kIPPL, kIPMS}) {
        DB_DATA_TYPE d;
        BOOLEAN valid = FALSE;
        if (!H_DATABASE_bFetch(key, &d, &valid, nullptr) || !valid) {
            d.u32Val = 0;
            DB_ATTRIBUTES a{D_UNKNOWN, nullptr, DB_NO_TIMEOUT};
            H_DATABASE_bUpdateEverythingU32(key, 0, P_NORMAL, a.DataType, nullptr, DB_NO_TIMEOUT);
        }
    }
    s_bPropMenuEnabled = db_valid_u32(kIPNE, 0) != 0;
    s_bPropLockedOut = db_valid_u32(kIPPL, 0) != 0;
    s_eMotorState = db_valid_u32(kIPMS, 0);
    for (FOURCHARID key : {kIPNE, kIPPL, kIPMS})
        H_DATABASE_bRegisterForDataWithConditions(key, M_DISPLAY, TRUE, FALSE, FALSE);
    recompute_prop();
}

void on_new_data(const MESSAGE_NEW_DATA* n) {
    const FOURCHARID k = n->FourCharId;
    const U32 v = n->dbValue.u32Val;
    if (k == kSVOM) {
        if (s_bVideoOutConnected) {
            H_DISPLAY_vChangeVideoOutMode(static_cast<VIDEO_MODE>(v));
            if (v == 0) s_bVideoOutConnected = FALSE;
        } else {
            start_tv_detection();
        }
    } else if (k == kCBAK) {
        H_BACKLIGHT_vChangeIntensity(v);
    } else if (k == kCREV) {
        H_BACKLIGHT_vProcessRevisionBits(v);
        H_BACKLIGHT_vChangeIntensity(10);
    } else if (k == kCCST) {
        handle_operating_mode(v);
    } else if (k == kIPNE) {
        s_bPropMenuEnabled = v != 0;
        recompute_prop();
        if (s_bActiveMenuItem == PwrMnu_Prop_Control || s_bActiveMenuItem == PwrMnu_Prop_Thrust)
            s_bActiveMenuItem = PwrMnu_Motor_Stow;
    } else if (k == kIPPL) {
        s_bPropLockedOut = v != 0;
        recompute_prop();
        if (v &&
            (s_bActiveMenuItem == PwrMnu_Prop_Control || s_bActiveMenuItem == PwrMnu_Prop_Thrust))
            s_bActiveMenuItem = motor_row(s_eMotorState, PwrMnu_Motor_Stow);
    } else if (k == kIPMS) {
        s_eMotorState = v;
        POWER_KEY_MENU_ITEMS a = s_bActiveMenuItem;
        if ((a == PwrMnu_Motor_Stow || a == PwrMnu_Motor_Deploy || a == PwrMnu_Motor_Pause) &&
            v <= 7)
            s_bActiveMenuItem = motor_row(v, a);
    }
}

void handle_mail(GENERIC_MESSAGE* m) {
    switch (m->Cmd) {
    case CMD_ID_SHUTDOWN:
        H_DISPLAY_vPowerDown();
        break;
    case CMD_ID_NEW_DATA:
        on_new_data(reinterpret_cast<MESSAGE_NEW_DATA*>(m));
        break;
    case CMD_ID_RESET_POS:
        if (db_valid_u32(kCCST, 0) == STATE_POINT_OF_SALE)
            H_DATABASE_bUpdateValueU32(kCBAK, 10, P_NORMAL);
        if (s_bContrastMenuDisplayed) close_menu(false);
        H_DATABASE_bUpdateValueU32(kSPAL, 1, P_NORMAL);
        H_DATABASE_bUpdateValueU32(kSVOM, 0, P_NORMAL);
        break;
    case CMD_ID_DISPLAY_SCREEN: {
        auto* d = reinterpret_cast<MSG_DISPLAY_SCREEN*>(m);
        H_DISPLAY_vDisplayBitmap(d->pBitmap);
        if (d->pBitmap) G_BUFFERS_vFreeFullScreenBitmapHeader(d->pBitmap);
        break;
    }
    case CMD_ID_START_VIDEO_OUT_CHECK:
        start_tv_detection();
        break;
    case CMD_ID_KEY_CHANGE:
        on_key(reinterpret_cast<MSG_KEY_CHANGE*>(m));
        break;
    case CMD_ID_RUN_SYSTEM:
        run_system();
        break;
    default:
        break;
    }
}

// ---- drawing

const FONT_DEF* title_font() {
    return std_16x17_font_def_ptr;
}

U32 text_width(const char* s) {
    const FONT_DEF* f = title_font();
    if (!s) return 0;
    return f ? G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(s))
             : static_cast<U32>(strlen(s)) * 9;
}

void put_text(BITMAP* b, COLOR c, S32 x, S32 y, const char* s) {
    const FONT_DEF* f = title_font();
    if (!f || !s) return;
    POINT p{x, y};
    G_STRING_vPut(b, c, &p, f, reinterpret_cast<const BYTE*>(s));
}

const ICON* icon_of(POWER_KEY_MENU_ITEMS row) {
    const ICON* const icons[] = {&prop_menu,          &PropSpeed_icon,      &Brevan_Stow_menu,
                                 &Brevan_Deploy_menu, &Brevan_Pause_menu,   &SonarTab_icon,
                                 &Light_icon,         &BackgroundColor_icon};
    return row < PwrMnu_Last_Item ? icons[row] : nullptr;
}

const char* title_of(POWER_KEY_MENU_ITEMS row, int lang) {
    LANG_TEXT* titles[] = {&txtProp,  &txtPropSpeed, &txtStow,  &txtDeploy,
                           &txtPause, &txtSonar,     &txtLight, &txtBackground};
    if (row == PwrMnu_Backlight_Adj) {
        DB_ATTRIBUTES a{};
        if (H_DATABASE_bFetch(kCBAK, nullptr, nullptr, &a) && a.ppcText) return a.ppcText[lang];
    }
    return row < PwrMnu_Last_Item ? (*titles[row])[lang] : "";
}

// The value text of a row; empty when its item is missing.
void value_of(POWER_KEY_MENU_ITEMS row, int lang, char* out, size_t size) {
    out[0] = 0;
    U32 v;
    bool ok;
    switch (row) {
    case PwrMnu_Prop_Control:
    case PwrMnu_Sonar_Control:
        v = db_valid_u32(row == PwrMnu_Prop_Control ? kIPRP : kSSEN, 0, &ok);
        if (ok) snprintf(out, size, "%s", (v ? txtOn : txtOff)[lang]);
        break;
    case PwrMnu_Prop_Thrust: {
        F32 f;
        if (!H_DATABASE_bFetchFloat(kIPPT, &f, nullptr, nullptr)) break;
        if (f <= 0.0f)
            snprintf(out, size, "0");
        else if (f >= 10.0f)
            snprintf(out, size, "10");
        else
            snprintf(out, size, "%.1f", static_cast<double>(f));
        break;
    }
    case PwrMnu_Backlight_Adj:
        v = db_valid_u32(kCBAK, 0, &ok);
        if (ok && v == 0) snprintf(out, size, "%s", txtDim[lang]);
        if (ok && v != 0) snprintf(out, size, "%2d", static_cast<int>(v));
        break;
    case PwrMnu_Contrast_Adj: {
        v = db_valid_u32(kSPAL, 0, &ok);
        LANG_TEXT* names[] = {&txtWhite, &txtBlue, &txtBlack};
        if (ok && v >= 1 && v <= 3) snprintf(out, size, "%s", (*names[v - 1])[lang]);
        break;
    }
    default:
        break;
    }
}

} // namespace

BOOLEAN T_DISPLAY_bMenuOpen(void) {
    return s_bContrastMenuDisplayed;
}
POWER_KEY_MENU_ITEMS T_DISPLAY_eActiveItem(void) {
    return s_bActiveMenuItem;
}
std::string display_power_menu_text(void) {
    std::string out;
    if (!s_bContrastMenuDisplayed) return out;
    const int lang = nCurrentLanguage;
    const POWER_KEY_MENU_ITEMS active = s_bActiveMenuItem;
    char value[64];
    for (int r = 0; r < static_cast<int>(PwrMnu_Last_Item); ++r) {
        const auto row = static_cast<POWER_KEY_MENU_ITEMS>(r);
        if (!offered(row)) continue;
        out += row == active ? "> " : "  ";
        out += g_language_utf8(lang, title_of(row, lang));
        value_of(row, lang, value, sizeof value);
        if (value[0]) out += "\t" + g_language_utf8(lang, value);
        out += "\n";
    }
    return out;
}

void T_DISPLAY_vMenuFrame(S32* pLeft, S32* pTop, S32* pWidth, S32* pHeight) {
    if (pLeft) *pLeft = s_frame[0];
    if (pTop) *pTop = s_frame[1];
    if (pWidth) *pWidth = s_frame[2];
    if (pHeight) *pHeight = s_frame[3];
}

void T_DISPLAY_vDrawLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    if (!pBitmap || !gCOLOR_pcolColorTable) return;
    if (db_valid_u32(kIPRP, 0) > 1) H_DATABASE_bUpdateValueU32(kIPRP, 0, P_NORMAL);
    if (db_valid_u32(kSSEN, 0) > 1) H_DATABASE_bUpdateValueU32(kSSEN, 1, P_NORMAL);
    const COLOR* col = gCOLOR_pcolColorTable;
    const int lang = nCurrentLanguage;
    POWER_KEY_MENU_ITEMS rows[PwrMnu_Last_Item];
    int count = 0;
    for (int r = 0; r < static_cast<int>(PwrMnu_Last_Item); ++r)
        if (offered(static_cast<POWER_KEY_MENU_ITEMS>(r)))
            rows[count++] = static_cast<POWER_KEY_MENU_ITEMS>(r);

    // Width: at least 224, room for the widest icon and title, and for the
    // widest control with its value text.
    S32 width = 224;
    char value[64];
    for (int i = 0; i < count; ++i) {
        const ICON* ic = icon_of(rows[i]);
        S32 iw = ic ? ic->nWidth : 0;
        width = std::max<S32>(
            width, 4 + iw + 6 + static_cast<S32>(text_width(title_of(rows[i], lang))) + 14);
        value_of(rows[i], lang, value, sizeof value);
        width = std::max<S32>(width, 152 + 2 * (static_cast<S32>(text_width(value)) + 8));
    }
    const S32 screenW = pBitmap->pixels_wide, screenH = pBitmap->pixels_high;
    S32 left;
    if (width > screenW - 16) {
        width = screenW - 16;
        left = 80;
    } else {
        left = 80 + (screenW - 16 - width) / 2;
    }
    const S32 rowH = 62;
    const S32 frameH = count * rowH + 10;
    const S32 frameW = width + 10;
    const S32 top = screenH - 1 - 6; // logical y of the frame's top row
    s_frame[0] = left;
    s_frame[1] = 6;
    s_frame[2] = frameW;
    s_frame[3] = frameH;
    POINT a{left, top - frameH + 1};
    G_BOX_vDrawRoundedFilled(pBitmap, col[64], &a, static_cast<U32>(frameW),
                             static_cast<U32>(frameH), 6);
    POINT in{left + 1, top - frameH + 2};
    G_BOX_vDrawRoundedFilled(pBitmap, col[67], &in, static_cast<U32>(frameW - 2),
                             static_cast<U32>(frameH - 2), 6);
    const POWER_KEY_MENU_ITEMS active = s_bActiveMenuItem;
    for (int i = 0; i < count; ++i) {
        const bool sel = rows[i] == active;
        const S32 rx = left + 5;
        const S32 ry = top - 5 - (i + 1) * rowH + 1; // lower edge of the row
        POINT ra{rx, ry};
        G_BOX_vDrawRoundedFilled(pBitmap, sel ? col[64] : col[65], &ra, static_cast<U32>(width),
                                 rowH, 4);
        POINT l0{rx, ry}, l1{rx + width - 1, ry};
        G_LINE_vDraw(pBitmap, sel ? col[65] : col[66], &l0, &l1);
        if (!sel) {
            POINT u0{rx, ry + rowH - 1}, u1{rx + width - 1, ry + rowH - 1};
            G_LINE_vDraw(pBitmap, col[64], &u0, &u1);
        }
        const ICON* ic = icon_of(rows[i]);
        S32 tx = rx + 4;
        if (ic) {
            POINT ip{rx + 4, ry + 36};
            G_ICON_vPut(pBitmap, ic, &ip);
            tx += ic->nWidth;
        }
        put_text(pBitmap, sel ? col[68] : col[69], tx + 6, ry + 36, title_of(rows[i], lang));
        value_of(rows[i], lang, value, sizeof value);
        if (sel) {
            // The control, centred, 24 pixels high.
            const S32 cx = rx + (width - 148) / 2;
            POINT cp{cx, ry + 6};
            const bool motor = rows[i] >= PwrMnu_Motor_Stow && rows[i] <= PwrMnu_Motor_Pause;
            if (!motor) {
                const U32 cw = rows[i] == PwrMnu_Backlight_Adj ? 148 : 152;
                G_BOX_vDrawRounded(pBitmap, col[65], &cp, cw, 24, 4);
                if (rows[i] == PwrMnu_Backlight_Adj) {
                    U32 level = std::min<U32>(db_valid_u32(kCBAK, 0), 10);
                    POINT fill{cx + 1, ry + 7};
                    if (level) G_BOX_vDrawFilled(pBitmap, col[65], &fill, (146 * level) / 10, 22);
                    put_text(pBitmap, col[68], cx + 148 - static_cast<S32>(text_width(value)) - 4,
                             ry + 12, value);
                } else {
                    put_text(pBitmap, col[68], cx + (152 - static_cast<S32>(text_width(value))) / 2,
                             ry + 12, value);
                }
            } else {
                // Right arrow, 24 high, right of the control area.
                for (S32 k = 0; k < 12; ++k) {
                    POINT p0{cx + 152 + k, ry + 6 + k}, p1{cx + 152 + k, ry + 6 + 23 - k};
                    G_LINE_vDraw(pBitmap, col[67], &p0, &p1);
                }
            }
        } else if (value[0]) {
            put_text(pBitmap, col[69], rx + width - 4 - static_cast<S32>(text_width(value)), ry + 6,
                     value);
        }
    }
    const FONT_DEF* small = std_11x14_font_def_ptr;
    // At the bottom of the screen, or above a panel the readouts keep there
    // (man overboard), which the hint would otherwise cut in half.
    POINT bottom{0, U_DIALOG_s32BottomBarHeight()};
    U_DIALOG_u32DrawMessageBlock(pBitmap, txtPressHold[lang], small, 2, JUSTIFICATION_CENTER,
                                 JUSTIFICATION_BOTTOM, &bottom, static_cast<U32>(screenW), col[64],
                                 col[68]);
}

void T_DISPLAY_vMain(void) {
    H_DISPLAY_vInitScreen();
    H_BACKLIGHT_vSetup(M_DISPLAY);
    db_publish_task_mailbox(kTDSP, M_DISPLAY, "Display Task Maibox");
    s_bKeysRegistered = try_register_keys();
    s_bStateRegistered = try_register_state();
    if (!s_bKeysRegistered || !s_bStateRegistered)
        s_pA2DTimer = L_TIMER_Start(nullptr, 100, 100, SEMA_TIMER_DISPLAY1);
    if (H_DATABASE_bUpdateEverythingVoidPointer(kDSFB, H_DISPLAY_psbGetFrameBufferPointer(),
                                                P_NORMAL, D_POINTER, nullptr, DB_NO_TIMEOUT)) {
        ERROR_error("./Working/SOURCE/t_display", 429,
                    "Somebody else registered the Screen Frame Buffer Pointer");
        U_RESET_vReset(FALSE, FALSE);
    }
    H_DATABASE_bUpdateEverythingU32(kSPAL, 1, P_DEFAULT_SETTING, D_UNKNOWN, txtColorPalette,
                                    DB_NO_TIMEOUT);
    U_PALETTE_vRegisterMenuItem();
    L_SEMA_Signal(SEMA_DISPINIT_COMPLETE);
    static const SEMA list[] = {SEMA_MBOX_DISPLAY, SEMA_TIMER_DISPLAY1, SEMA_TIMER_DISPLAY2,
                                SEMA_TIMER_CHECK_VIDEO_OUT, 0};
    for (;;) {
        switch (L_SEMA_WaitMultiple(list)) {
        case SEMA_MBOX_DISPLAY:
            while (MSGHEADER* h = L_MBOX_Receive(M_DISPLAY)) {
                handle_mail(reinterpret_cast<GENERIC_MESSAGE*>(h));
                H_MEMORY_vDumpMail(h);
            }
            break;
        case SEMA_TIMER_DISPLAY1:
            if (!s_bKeysRegistered) s_bKeysRegistered = try_register_keys();
            if (!s_bStateRegistered) s_bStateRegistered = try_register_state();
            if (s_bKeysRegistered && s_bStateRegistered) {
                U_VIEW_bUnRegisterLayer(PRESS_POWER_LAYER);
                if (s_pA2DTimer) {
                    L_TIMER_Stop(s_pA2DTimer);
                    L_TIMER_Release(s_pA2DTimer);
                    s_pA2DTimer = nullptr;
                }
            }
            break;
        case SEMA_TIMER_CHECK_VIDEO_OUT:
            tv_tick();
            break;
        default:
            break;
        }
    }
}
