// The radar views' readout boxes (gain and marker 1 on the left, range with
// its ring interval and marker 2 on the right, along the bottom edge), the
// message dialog of tuning, readiness and errors, and the two blinking
// banners "Simulation" and "Radar Standby".
#include "core/runtime/h_database.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/log_limit.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "lang/radar.h"
#include "radar/client/radar_client.h"
#include "radar/tasks/t_radar_internal.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_fonts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

BOOLEAN s_bAutoTuneFailMsg = FALSE;
BOOLEAN s_bRadarTriggerDelayMsg = FALSE;
BOOLEAN s_bRadarRestartTransmissionMsg = FALSE;
BOOLEAN s_bDisplaySimMessage = FALSE;
BOOLEAN s_bDisplayStandbyMessage = FALSE;

namespace {

enum READOUT_BOX_POSITION : U32 { LEFT_READOUTBOX = 0, RIGHT_READOUTBOX = 1 };

constexpr U32 kMinWidth = 133;
constexpr S32 kLowerHeight = 49, kUpperHeight = 45;
constexpr COLOR kBoxColour[2] = {0x6E7E, 0x6418}; // left, right
constexpr U32 kOuter = 35, kFrame = 32, kGreyLine = 33, kText = 32;
constexpr char kDegree = static_cast<char>(0xBA);
constexpr U32 kEntries = 8;

BOOLEAN s_bShowTopGrayBorder = FALSE;
const char* volatile s_psRadarMsgShowing = nullptr;

LANG_TEXT* const kMessages[kEntries] = {&lang::Radar_will_Trune,
                                        &lang::Transmission_Stopped,
                                        &lang::Radar_Tuning,
                                        &lang::Radar_Ready,
                                        &lang::Radar_Not_Allowed,
                                        &lang::Radar_Tune_Failed,
                                        &lang::Radar_Trigger_Delay_Msg,
                                        &lang::Radar_Restart_Transmission};
// The time a message stays up, 0 until cleared (or its key).
constexpr U32 kMessageMs[kEntries] = {0, 0, 0, 3000, 3000, 0, 5000, 10000};
// The messages follow the radar state, which frames from the sensor's
// address can move at their own rate: each message is logged when first
// shown or cleared, then at most once a period.
LOG_LIMIT s_shownLogs[kEntries] = {
    {"radar message shown", 0, 0, 0}, {"radar message shown", 0, 0, 0},
    {"radar message shown", 0, 0, 0}, {"radar message shown", 0, 0, 0},
    {"radar message shown", 0, 0, 0}, {"radar message shown", 0, 0, 0},
    {"radar message shown", 0, 0, 0}, {"radar message shown", 0, 0, 0}};
LOG_LIMIT s_clearedLogs[kEntries] = {
    {"radar message cleared", 0, 0, 0}, {"radar message cleared", 0, 0, 0},
    {"radar message cleared", 0, 0, 0}, {"radar message cleared", 0, 0, 0},
    {"radar message cleared", 0, 0, 0}, {"radar message cleared", 0, 0, 0},
    {"radar message cleared", 0, 0, 0}, {"radar message cleared", 0, 0, 0}};
LOG_LIMIT s_clearedOtherLog = {"radar message cleared", 0, 0, 0};

const FONT_DEF* font() {
    return std_11x14_font_def_ptr;
}

COLOR col(U32 entry) {
    return gCOLOR_pcolColorTable[entry];
}

const char* text_of(LANG_TEXT& t) {
    return t[nCurrentLanguage];
}

U32 width_of(const char* s) {
    return G_STRING_u32GetWidth(font(), reinterpret_cast<const BYTE*>(s));
}

const char* nm_label() {
    return H_DATABASE_pcUnitsString(U_NAUT_MILES_M, static_cast<U32>(nCurrentLanguage));
}

void fill(const BITMAP* b, COLOR c, S32 x, S32 y, S32 w, S32 h) {
    if (w <= 0 || h <= 0) return;
    const POINT at = {x, y};
    G_BOX_vDrawFilled(b, c, &at, static_cast<U32>(w), static_cast<U32>(h));
}

void put(BITMAP* b, S32 x, S32 y, const char* s) {
    POINT p = {x, y};
    G_STRING_vPut(b, col(kText), &p, font(), reinterpret_cast<const BYTE*>(s));
}

void put_right(BITMAP* b, S32 right, S32 y, const char* s) {
    put(b, right - static_cast<S32>(width_of(s)), y, s);
}

// "Gain", "VRM" "1" ...: a label with its colon, from x.
void put_label(BITMAP* b, S32 x, S32 y, const char* label, const char* suffix = "") {
    char text[64];
    std::snprintf(text, sizeof text, "%s%s:", label, suffix);
    put(b, x, y, text);
}

// A value with the nautical-mile label after it.
void format_nm(char* out, size_t size, const char* value) {
    std::snprintf(out, size, "%s%s", value, nm_label());
}

bool vrm_active(U32 i) {
    return s_fVrm[i] != 999.0f;
}

bool gain_active(U32* gain) {
    BOOLEAN valid = FALSE;
    return H_DATABASE_bFetchU32(FCID("CRGN"), gain, &valid, nullptr) && valid;
}

// The frame and fill of a box of width w at (x, y): lower boxes are 49
// pixels high, upper ones 45. A box with the grey top border has no top
// bar: the fill reaches up to a grey line that joins it to the box above.
void draw_box(BITMAP* b, S32 x, S32 y, S32 w, S32 h, bool grey, READOUT_BOX_POSITION side,
              bool lower) {
    fill(b, col(kOuter), x, y, 1, h);
    fill(b, col(kOuter), x + w - 1, y, 1, h);
    if (lower && !grey) fill(b, col(kOuter), x, y + h - 1, w, 1);
    const S32 top = y + h - 1; // the first row above the frame
    fill(b, col(kFrame), x + 1, y, w - 2, 3);
    fill(b, col(kFrame), x + 1, y, 3, h - 1);
    fill(b, col(kFrame), x + w - 4, y, 3, h - 1);
    if (grey) {
        fill(b, kBoxColour[side], x + 4, y + 3, w - 8, h - 5);
        fill(b, col(kGreyLine), x + 6, top - 1, w - 12, 2);
    } else {
        fill(b, col(kFrame), x + 1, top - 3, w - 2, 3);
        fill(b, kBoxColour[side], x + 4, y + 3, w - 8, h - 7);
    }
}

// The gain and the orientation letter.
void gain_rows(BITMAP* b, S32 x, S32 w, S32 row1, S32 row2) {
    U32 gain = 0;
    gain_active(&gain);
    put_label(b, x + 7, row1, text_of(lang::Radar_Gain));
    char value[16];
    std::snprintf(value, sizeof value, " %u", gain);
    put_right(b, x + w - 7, row1, value);
    LANG_TEXT* const letters[] = {&lang::Direction_C, &lang::Direction_H, &lang::Direction_N};
    const char* letter = text_of(*letters[s_eRadarOrientation <= 2 ? s_eRadarOrientation : 1]);
    put(b, x + 7, row2, letter);
    put(b, x + 7 + static_cast<S32>(width_of(letter)) + 5, row2, text_of(lang::Radar_Up));
}

void marker_rows(BITMAP* b, U32 i, S32 x, S32 w, S32 row1, S32 row2) {
    const char* n = i == 0 ? "1" : "2";
    char value[32], text[48];
    put_label(b, x + 7, row1, text_of(lang::Radar_VRM), n);
    radar_format_vrm(s_fVrm[i], value, sizeof value);
    format_nm(text, sizeof text, value);
    put_right(b, x + w - 7, row1, text);
    put_label(b, x + 7, row2, text_of(lang::Radar_EBL), n);
    const ICON& icon = i == 0 ? EBL1_Icon : EBL2_Icon;
    const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(&icon));
    const S32 ih = static_cast<S32>(G_ICON_u32GetHeight(&icon));
    const S32 core = static_cast<S32>(G_FONTS_u32GetCoreHeight(font()));
    const POINT at = {x + w - 7 - iw, row2 + core / 2 - ih / 2};
    G_ICON_vPut(b, &icon, &at);
    radar_format_ebl(s_fEbl[i], value, sizeof value);
    put_right(b, at.x - 2, row2, value);
}

void range_rows(BITMAP* b, S32 x, S32 w, S32 row1, S32 row2) {
    char value[32], text[48];
    put_label(b, x + 7, row1, text_of(lang::Radar_Ring));
    T_RADAR_vFormatRingInterval(s_fRadarRangeInterval, value, sizeof value);
    format_nm(text, sizeof text, value);
    put_right(b, x + w - 7, row1, text);
    put_label(b, x + 7, row2, text_of(lang::Radar_Radar));
    T_RADAR_vFormatRangeValue(s_fRadarRangeInNM, value, sizeof value);
    format_nm(text, sizeof text, value);
    put_right(b, x + w - 7, row2, text);
}

void draw_readout_box(BITMAP* b, POINT pt, bool grey, FOURCHARID fcid, U32 w,
                      READOUT_BOX_POSITION side, bool lower) {
    const S32 h = lower ? kLowerHeight : kUpperHeight;
    const S32 W = static_cast<S32>(w);
    draw_box(b, pt.x, pt.y, W, h, grey, side, lower);
    const S32 core = static_cast<S32>(G_FONTS_u32GetCoreHeight(font()));
    const S32 row1 = pt.y + (lower ? 7 : 3);
    const S32 row2 = pt.y + (lower ? 42 : 38) - core;
    if (fcid == FCID("CRGN"))
        gain_rows(b, pt.x, W, row1, row2);
    else if (fcid == FCID("CRV1"))
        marker_rows(b, 0, pt.x, W, row1, row2);
    else if (fcid == FCID("CRV2"))
        marker_rows(b, 1, pt.x, W, row1, row2);
    else if (fcid == FCID("CRRG"))
        range_rows(b, pt.x, W, row1, row2);
}

U32 at_least(U32 w) {
    return std::max(w, kMinWidth);
}

bool is(F32 f, F32 v) {
    return f == v;
}

} // namespace

void T_RADAR_vDrawUnderReadoutBox(BITMAP* pBitmap, POINT pt, BOOLEAN bTopLineGrayBorder,
                                  FOURCHARID fcid, U32 u32ReadOutBoxWidth, U32 eBoxPosition) {
    draw_readout_box(pBitmap, pt, bTopLineGrayBorder != FALSE, fcid, u32ReadOutBoxWidth,
                     static_cast<READOUT_BOX_POSITION>(eBoxPosition & 1), true);
}

void T_RADAR_vDrawUpperReadoutBox(BITMAP* pBitmap, POINT pt, BOOLEAN bTopLineGrayBorder,
                                  FOURCHARID fcid, U32 u32ReadOutBoxWidth, U32 eBoxPosition) {
    draw_readout_box(pBitmap, pt, bTopLineGrayBorder != FALSE, fcid, u32ReadOutBoxWidth,
                     static_cast<READOUT_BOX_POSITION>(eBoxPosition & 1), false);
}

void T_RADAR_vSetShowTopGrayBorder(void) {
    s_bShowTopGrayBorder = TRUE;
}

void T_RADAR_vClearShowTopGrayBorder(void) {
    s_bShowTopGrayBorder = FALSE;
}

void radar_format_vrm(F32 f, char* out, size_t size) {
    std::snprintf(out, size, f <= 10.0f ? "%.3f" : "%.0f", static_cast<double>(f));
}

void radar_format_ebl(F32 f, char* out, size_t size) {
    double e = std::fmod(static_cast<double>(f) + 360.0, 360.0);
    if (e > 359.5) e = 0;
    std::snprintf(out, size, "%.0f%c", e, kDegree);
}

void T_RADAR_vFormatRingInterval(F32 f, char* out, size_t size) {
    const char* format = "%.3f";
    if (f <= 0.125f)
        format = "%.3f";
    else if (is(f, 0.25f) || is(f, 0.75f))
        format = "%.2f";
    else if (is(f, 0.5f) || is(f, 1.5f))
        format = "%.1f";
    else if (std::floor(f) == f)
        format = "%.0f";
    std::snprintf(out, size, format, static_cast<double>(f));
}

void T_RADAR_vFormatRangeValue(F32 f, char* out, size_t size) {
    const char* format = "%.0f";
    if (is(f, 0.125f))
        format = "%.3f";
    else if (is(f, 0.25f) || is(f, 0.75f))
        format = "%.2f";
    else if (is(f, 0.5f) || is(f, 1.5f))
        format = "%.1f";
    std::snprintf(out, size, format, static_cast<double>(f));
}

U32 T_RADAR_vComputeVRMWidth(U32 u32Index) {
    char value[32];
    radar_format_vrm(s_fVrm[u32Index & 1], value, sizeof value);
    return at_least(width_of(text_of(lang::Radar_VRM)) + 18 + width_of(u32Index == 0 ? "1" : "2") +
                    width_of(":") + width_of(value) + width_of(nm_label()));
}

U32 T_RADAR_vComputeRadarRangeWidth(void) {
    char value[32];
    T_RADAR_vFormatRangeValue(s_fRadarRangeInNM, value, sizeof value);
    return at_least(width_of(text_of(lang::Radar_Radar)) + width_of(":") + width_of(value) +
                    width_of(nm_label()) + 18);
}

U32 T_RADAR_vComputeRingIntervalWidth(void) {
    char value[32];
    T_RADAR_vFormatRingInterval(s_fRadarRangeInterval, value, sizeof value);
    return at_least(width_of(text_of(lang::Radar_Ring)) + width_of(":") + width_of(value) +
                    width_of(nm_label()) + 18);
}

S32 radar_draw_readout_boxes(BITMAP* pBitmap, S32, S32 s32YPos) {
    U32 gain = 0;
    const bool gainOn = gain_active(&gain);
    const bool rangeOn = s_fRadarRangeInterval != 0.0f;
    const bool one = vrm_active(0), two = vrm_active(1);
    if (!gainOn && !rangeOn && !one && !two) return 0;

    const U32 leftW = one ? T_RADAR_vComputeVRMWidth(0) : kMinWidth;
    U32 rightW = 0;
    if (rangeOn)
        rightW = std::max(T_RADAR_vComputeRadarRangeWidth(), T_RADAR_vComputeRingIntervalWidth());
    if (two) rightW = std::max(rightW, T_RADAR_vComputeVRMWidth(1));

    S32 leftX = 159;
    if (T_RADAR_bIsMyRadarSplitView(static_cast<U32>(UNKNOWN_VIEW),
                                    static_cast<U32>(UNKNOWN_VIEW))) {
        S32 percent = 0;
        H_DATABASE_bFetchS32(FCID("SZRC"), &percent, nullptr, nullptr);
        leftX = percent * 640 / 100 + 162;
    }
    const S32 rightX = 800 - static_cast<S32>(rightW);
    const S32 y0 = s32YPos == -1 ? 0 : s32YPos;
    S32 height = 0;

    if (gainOn && one) {
        T_RADAR_vDrawUnderReadoutBox(pBitmap, {leftX, y0}, TRUE, FCID("CRGN"), leftW,
                                     LEFT_READOUTBOX);
        T_RADAR_vDrawUpperReadoutBox(pBitmap, {leftX, y0 + kLowerHeight}, s_bShowTopGrayBorder,
                                     FCID("CRV1"), leftW, LEFT_READOUTBOX);
        height = kLowerHeight + kUpperHeight;
    } else if (gainOn || one) {
        T_RADAR_vDrawUnderReadoutBox(pBitmap, {leftX, y0}, s_bShowTopGrayBorder,
                                     gainOn ? FCID("CRGN") : FCID("CRV1"), leftW, LEFT_READOUTBOX);
        height = kLowerHeight;
    }
    if (rangeOn && two) {
        T_RADAR_vDrawUnderReadoutBox(pBitmap, {rightX, y0}, TRUE, FCID("CRRG"), rightW,
                                     RIGHT_READOUTBOX);
        T_RADAR_vDrawUpperReadoutBox(pBitmap, {rightX, y0 + kLowerHeight}, FALSE, FCID("CRV2"),
                                     rightW, RIGHT_READOUTBOX);
        height = kLowerHeight + kUpperHeight;
    } else if (rangeOn || two) {
        T_RADAR_vDrawUnderReadoutBox(pBitmap, {rightX, y0}, FALSE,
                                     rangeOn ? FCID("CRRG") : FCID("CRV2"), rightW,
                                     RIGHT_READOUTBOX);
        height = std::max(height, kLowerHeight);
    }
    return height;
}

// ---------------------------------------------------------------------------
// The message dialog
// ---------------------------------------------------------------------------

const char* radar_message_showing(void) {
    return s_psRadarMsgShowing;
}

const char* radar_message_text(RADAR_DISPLAY_MSG e) {
    return e < kEntries ? text_of(*kMessages[e]) : nullptr;
}

void T_RADAR_vShowMessage(RADAR_DISPLAY_MSG ePriority) {
    U_VIEW_bRegisterLayer(T_RADAR_vDrawMessage, RADAR_LOAD_MESSAGE_LAYER, static_cast<LAYER_ID>(-1),
                          0, 0, TRUE, nullptr, nullptr, nullptr);
    if (ePriority >= kEntries) return;
    s_psRadarMsgShowing = radar_message_text(ePriority);
    log_limited(&s_shownLogs[ePriority], "T_RADAR_vShowMessage %u %s", ePriority,
                s_psRadarMsgShowing);
    if (ePriority >= RADAR_TUNE_FAIL)
        U_KEYBOARD_bRegisterKeys(M_RADAR, KEY_MASK_EXIT, KEY_DOWN, TRUE, TRUE, NOT_CURSOR_KEY,
                                 REGISTER_DIALOG_BOX);
    if (ePriority == RADAR_TRIGGER_DELAY) s_bRadarTriggerDelayMsg = TRUE;
    if (ePriority == RADAR_RESTART_TRANSMISSION) s_bRadarRestartTransmissionMsg = TRUE;
    if (kMessageMs[ePriority] != 0)
        T_RADAR_vStartTimer(kMessageMs[ePriority], 0, SEMA_TIMER_RADAR_UPDATE);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_RADAR_vClearMessage(RADAR_DISPLAY_MSG ePriority) {
    if (s_psRadarMsgShowing)
        log_limited(ePriority < kEntries ? &s_clearedLogs[ePriority] : &s_clearedOtherLog,
                    "T_RADAR_vClearMessage %u", ePriority);
    s_psRadarMsgShowing = nullptr;
    if (ePriority >= RADAR_TUNE_FAIL && ePriority < kEntries)
        U_KEYBOARD_bUnregisterKeys(M_RADAR, KEY_MASK_EXIT);
    if (ePriority == RADAR_READY_MSG || ePriority == RADAR_NOT_ALLOWED_MSG ||
        ePriority == RADAR_TRIGGER_DELAY || ePriority == RADAR_RESTART_TRANSMISSION)
        radar_stop_timer(SEMA_TIMER_RADAR_UPDATE);
    U_VIEW_bUnRegisterLayer(RADAR_LOAD_MESSAGE_LAYER);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_RADAR_vDrawMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    const char* text = s_psRadarMsgShowing;
    if (text)
        U_DIALOG_vDrawDialog(pBitmap, text, font(), 2, 533, nullptr, nullptr, JUSTIFICATION_CENTER,
                             JUSTIFICATION_CENTER);
}

// ---------------------------------------------------------------------------
// The banners
// ---------------------------------------------------------------------------

namespace {

void load_banner(BOOLEAN bShow, SEMA sema, LAYER_ID layer, LAYER_ID splitLayer, DRAW_FUNCTION* draw,
                 BOOLEAN& flag) {
    if (bShow) {
        T_RADAR_vStartTimer(1000, 1000, sema);
        U_VIEW_bRegisterLayer(draw, layer, RADAR_VIEW_PRIORITY, 0, 0, TRUE, nullptr, nullptr,
                              nullptr);
        U_VIEW_bRegisterLayerSplit(draw, splitLayer, RADAR_PLUS_CHART_VIEW_PRIORITY, 0, 0, TRUE,
                                   nullptr, nullptr, nullptr, SPLIT_RIGHT_WINDOW, FCID("SZRC"));
        flag = TRUE;
    } else if (radar_timer_exists(sema)) {
        radar_stop_timer(sema);
        U_VIEW_bUnRegisterLayer(layer);
        U_VIEW_bUnRegisterLayerSplit(splitLayer, SPLIT_RIGHT_WINDOW);
        flag = FALSE;
    }
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// A rounded box at the top of the frame with the text in its right part.
void draw_banner(BITMAP* b, LANG_TEXT& t, bool centred, const WINDOW_LOCATION& w) {
    const FONT_DEF* f = std_16x17_font_def_ptr;
    const char* text = text_of(t);
    const S32 tw = static_cast<S32>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(text)));
    const S32 bw = static_cast<U16>(tw + 10);
    const S32 bh = static_cast<U16>(G_FONTS_u32GetHeight(f) + 4);
    const S32 by = b->pixels_high - bh;
    S32 bx = b->pixels_wide - bw;
    if (centred) {
        const S32 left = std::max(w.s32ClipLeft, 160);
        bx = left + (w.s32ClipRight - left - bw + 1) / 2;
    }
    const POINT outer = {bx, by}, inner = {bx + 1, by + 1}, fillAt = {bx + 2, by + 2};
    G_BOX_vDrawRounded(b, col(130), &outer, static_cast<U32>(bw), static_cast<U32>(bh), 5);
    G_BOX_vDrawRounded(b, col(130), &inner, static_cast<U32>(bw - 2), static_cast<U32>(bh - 2), 3);
    G_BOX_vDrawRoundedFilled(b, col(128), &fillAt, static_cast<U32>(bw - 4),
                             static_cast<U32>(bh - 4), 3);
    POINT p = {std::max(bx + bw - 2 - tw, 0), by + 5};
    G_STRING_vPut(b, col(131), &p, f, reinterpret_cast<const BYTE*>(text));
}

} // namespace

void T_RADAR_vLoadSimMessageLayer(BOOLEAN bShow) {
    load_banner(bShow, SEMA_TIMER_RADAR_SIM_MSG, RADAR_SIM_MESSAGE_LAYER,
                RADAR_SIM_SPLIT_MESSAGE_LAYER, T_RADAR_vDrawSimMessage, s_bDisplaySimMessage);
}

void T_RADAR_vLoadStandbyMessageLayer(BOOLEAN bShow) {
    load_banner(bShow, SEMA_TIMER_RADAR_STANDBY_MSG, RADAR_STANDBY_MESSAGE_LAYER,
                RADAR_STANDBY_SPLIT_MESSAGE_LAYER, T_RADAR_vDrawStandbyMessage,
                s_bDisplayStandbyMessage);
}

void T_RADAR_vDrawSimMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow) {
    if (s_bDisplaySimMessage)
        draw_banner(pBitmap, lang::Radar_Simulation, true, pWindow->drawWindow);
}

void T_RADAR_vDrawStandbyMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow) {
    if (s_bDisplayStandbyMessage)
        draw_banner(pBitmap, lang::Radar_Standby, false, pWindow->drawWindow);
}
