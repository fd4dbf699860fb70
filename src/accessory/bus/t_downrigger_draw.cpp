// What the downrigger driver draws, all in the view task: the message
// layer about the link unit, the probe's info box, the two downrigger
// views with their columns and the info layer.
#include "accessory/bus/reprogram_banner.h"
#include "accessory/bus/t_downrigger_internal.h"
#include "chart/views/t_chart_nav.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "lang/accessory.h"
#include "lang/system.h"
#include "radar/client/radar_client.h"
#include "sonar/tasks/t_n_history.h"
#include "ui/framework/t_info.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_fonts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::atomic<ACCESSORY_STATUS> s_eMessageDrawn{ACCESSORY_NOT_FOUND};

namespace {

constexpr FOURCHARID kIST1 = FCID("IST1"), kBST1 = FCID("BST1"), kSFMT = FCID("SFMT"),
                     kICAC = FCID("ICAC"), kSIS1 = FCID("SIS1");
constexpr U32 kMessageHold = 15000; // 3 s of the 200 us clock
constexpr int kBoxWidth = 156, kBoxHeight = 94;

COLOR col(int i) {
    return gCOLOR_pcolColorTable ? gCOLOR_pcolColorTable[i] : 0;
}

S32 width_of(const FONT_DEF* f, const char* s) {
    return static_cast<S32>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(s)));
}

void put_string(BITMAP* b, int colour, S32 x, S32 y, const FONT_DEF* f, const char* s) {
    POINT p{x, y};
    G_STRING_vPut(b, col(colour), &p, f, reinterpret_cast<const BYTE*>(s));
}

void put_right(BITMAP* b, int colour, S32 right, S32 y, const FONT_DEF* f, const char* s) {
    put_string(b, colour, right - width_of(f, s), y, f, s);
}

void filled(BITMAP* b, int colour, S32 x, S32 y, S32 w, S32 h) {
    if (w <= 0 || h <= 0) return;
    POINT p{x, y};
    G_BOX_vDrawFilled(b, col(colour), &p, static_cast<U32>(w), static_cast<U32>(h));
}

void put_icon(BITMAP* b, const ICON* i, S32 x, S32 y) {
    if (!i) return;
    POINT p{x, y};
    G_ICON_vPut(b, i, &p);
}

const char* message_of(ACCESSORY_STATUS s) {
    switch (s) {
    case ACCESSORY_PROGRAMMING:
        return lang::Reprogramming_DurmelLink[nCurrentLanguage];
    case ACCESSORY_FATAL_ERROR_REPROGRAMMING:
        return lang::Reprogramming_DurmelLink_Failure[nCurrentLanguage];
    case ACCESSORY_PROGRAMMING_SUCCESSFUL:
        return lang::Reprogramming_DurmelLink_Success[nCurrentLanguage];
    case ACCESSORY_DEPTH_TOO_SHALLOW:
        return lang::Downrigger_Too_Deep[nCurrentLanguage];
    case ACCESSORY_NO_DOWNRIGGERS_FOUND:
        return lang::No_Downrigger_Found[nCurrentLanguage];
    default:
        return nullptr;
    }
}

void settle(ACCESSORY_STATUS s) {
    s_eAccesoryStatus = s;
    s_eOldAccessoryStatus = s;
}

bool downrigger_view(LAYER_ID v) {
    return v == DOWNRIGGER_VIEW_PRIORITY || v == CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY;
}

// ---- Columns

const ICON* column_icon(int i, bool highlighted) {
    const DOWNRIGGER_CONTROL& d = s_aDownrigger[i];
    // Icons of our own drawing exist for the first and the last number; the
    // others show the first set with their number drawn over it.
    const bool six = i == DL_MAX_DOWNRIGGERS - 1;
    if (d.bDownriggerActive)
        return highlighted ? (six ? &downrigger_6_activeHighlighted_icon
                                  : &downrigger_1_activeHighlighted_icon)
                           : (six ? &downrigger_6_activeNonHighlighted_icon
                                  : &downrigger_1_activeNonHighlighted_icon);
    if (d.bCommsPowerLoss)
        return highlighted ? (six ? &downrigger_6_errorHighlighted_icon
                                  : &downrigger_1_errorHighlighted_icon)
                           : (six ? &downrigger_6_errorNonHighlighted_icon
                                  : &downrigger_1_errorNonHighlighted_icon);
    return highlighted ? (six ? &downrigger_6_stoppedHighlighted_icon
                              : &downrigger_1_stoppedHighlighted_icon)
                       : (six ? &downrigger_6_stoppedNonHighlighted_icon
                              : &downrigger_1_stoppedNonHighlighted_icon);
}

struct Scale {
    S32 lower, upper, yOffset;
    S32 y(S32 feet) const {
        const S32 range = std::max<S32>(1, lower - upper);
        const S32 height = 480 - yOffset;
        return yOffset - 1 + (range / 2 + height * (lower - feet)) / range;
    }
};

bool linked_with(int i, int active) {
    const U8 a = s_aDownrigger[active].u8LinkNo;
    return i == active || (a != 0 && s_aDownrigger[i].u8LinkNo == a);
}

S32 tab_feet(float shownValue) {
    return static_cast<S32>(
        std::lround(dGenericConvert(shownValue, H_DATABASE_CurrentUnits(D_DEPTH), U_FEET)));
}

void draw_marker(BITMAP* b, const ICON* icon, S32 areaLeft, S32 y, S32 value) {
    put_icon(b, icon, areaLeft, y - icon->nHeight / 2);
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    put_right(b, 131, areaLeft - 2, y - 8, std_16x17_font_def_ptr, text);
}

void T_DOWNRIGGER_vDrawDownriggerColumns(BITMAP* b, const Scale& s, S32 firstX, S32 areaLeft) {
    const int n = s_u8NumDownRiggers;
    const int active = std::min<int>(s_u8ActiveDownrigger, std::max(0, n - 1));
    const S32 w = downrigger_1_activeHighlighted_icon.nWidth;
    int lastLinked = active;
    for (int i = 0; i < n; ++i) {
        const S32 x = firstX + i * (w + 3);
        const bool lit = linked_with(i, active);
        if (lit) {
            filled(b, 233, x, 0, w + 2, 480);
            if (i > active && i == lastLinked + 1) lastLinked = i;
        }
        const DOWNRIGGER_CONTROL& d = s_aDownrigger[i];
        const S32 depth = static_cast<S32>(d.u32CurrentDepthFtX4 / 4);
        const ICON* icon = column_icon(i, lit);
        S32 centre = s.y(depth);
        if (d.bDownriggerActive && d.u32Mode == DL_MODE_CYCLE && d.u8TabNo < DL_MAX_TABS) {
            const DL_MENU_TAB& t = s_aMenuTabs[d.u8TabNo];
            centre = (s.y(tab_feet(t.fUpperLimit)) + s.y(tab_feet(t.fLowerLimit))) / 2;
        } else if (lit && i != active && d.u32Mode == DL_MODE_MANUAL && d.u8TabNo < DL_MAX_TABS) {
            centre = s.y(tab_feet(s_aMenuTabs[d.u8TabNo].fManualDepth));
        }
        const S32 top = d.bDownriggerActive ? centre + icon->nHeight / 2 : s.y(depth);
        put_icon(b, icon, x + 1, top - icon->nHeight);
        if (i != 0 && i != DL_MAX_DOWNRIGGERS - 1) {
            char digit[2] = {static_cast<char>('1' + i), 0};
            put_string(b, 32, x + 1 + (icon->nWidth - width_of(std_11x14_font_def_ptr, digit)) / 2,
                       top - icon->nHeight + 4, std_11x14_font_def_ptr, digit);
        }
    }
    if (n == 0) return;
    // The arrows either side of the selected column (and its link).
    const S32 ax = firstX + active * (w + 3);
    if (active > 0) put_icon(b, &downrigger_left_column_arrow_icon, ax - 12, 240);
    if (lastLinked + 1 < n)
        put_icon(b, &downrigger_right_column_arrow_icon, firstX + (lastLinked + 1) * (w + 3) - 1,
                 240);
    // The selected downrigger's mode and its values.
    const DOWNRIGGER_CONTROL& d = s_aDownrigger[active];
    if (!d.bDownriggerActive || d.u8TabNo >= DL_MAX_TABS) return;
    const DL_MENU_TAB& t = s_aMenuTabs[d.u8TabNo];
    const S32 now = s.y(static_cast<S32>(d.u32CurrentDepthFtX4 / 4));
    const S32 markerX = areaLeft - downrigger_actual_icon.nWidth;
    switch (d.u32Mode) {
    case DL_MODE_CYCLE: {
        const S32 upper = tab_feet(t.fUpperLimit), lower = tab_feet(t.fLowerLimit);
        if (upper < s.upper || lower > s.lower) break;
        const S32 yu = s.y(upper), yl = s.y(lower);
        for (S32 y = yl + 12; y < yu - 12; y += downrigger_cycle_line_icon.nHeight)
            put_icon(b, &downrigger_cycle_line_icon, markerX, y);
        draw_marker(b, &downrigger_cycle_top_icon, markerX, yu, upper);
        draw_marker(b, &downrigger_cycle_bottom_icon, markerX, yl, lower);
        put_icon(b, &downrigger_actual_icon, markerX, now - downrigger_actual_icon.nHeight / 2);
        break;
    }
    case DL_MODE_BOTTOM_TRACK: {
        const S32 offset = tab_feet(t.fOffset);
        put_icon(b, &downrigger_actual_icon, markerX, now - downrigger_actual_icon.nHeight / 2);
        draw_marker(b, &downrigger_mode_offset_icon, markerX, s.y(s_u16DrAvgDepth / 4 - offset),
                    offset);
        break;
    }
    case DL_MODE_MANUAL: {
        const S32 manual = tab_feet(t.fManualDepth);
        put_icon(b, &downrigger_actual_icon, markerX, now - downrigger_actual_icon.nHeight / 2);
        draw_marker(b, &downrigger_mode_manual_icon, markerX, s.y(manual), manual);
        break;
    }
    default:
        break;
    }
}

// The sonar picture up to pictureRight, then the columns from firstX. The
// columns are drawn against a plain range while the sonar windows are not
// set up yet, rather than holding the view task until they are.
void draw_view(BITMAP* b, WINDOW_SPECIFICATION_POINTER w, S32 pictureRight, S32 firstX) {
    filled(b, 128, 0, 0, b->pixels_wide, b->pixels_high);
    U32 lower = 100, upper = 0;
    MutexHold hold(RES_DOWNLINK);
    if (gbSonarWindowsSetup)
        T_N_HISTORY_vDrawSonarOverlay(b, static_cast<U32>(std::max<S32>(0, pictureRight)), &lower,
                                      &upper, w ? w->bExpedited : FALSE, 0);
    const Scale s{static_cast<S32>(lower), static_cast<S32>(upper), 0};
    T_DOWNRIGGER_vDrawDownriggerColumns(b, s, firstX, pictureRight);
    if (s_u8NumDownRiggers == 0 &&
        (s_eAccesoryStatus == ACCESSORY_NOT_FOUND || s_eAccesoryStatus == ACCESSORY_READY))
        dl_show_message(ACCESSORY_NO_DOWNRIGGERS_FOUND);
}

S32 column_width() {
    return downrigger_1_activeHighlighted_icon.nWidth + 3;
}

void probe_title(VTP_TYPES kind, LANG_TEXT** title) {
    *title = kind == VTP_LURESTRIDE ? &lang::Lurestride : &lang::Velotherm;
}

} // namespace

// ---- The message layer

void T_DOWNRIGGER_vDrawMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
    if (!pBitmap) return;
    static ReprogramBanner<ACCESSORY_STATUS> s_banner{s_eAccesoryStatus, s_eOldAccessoryStatus};
    // The restart runs in the task: its tick starts again.
    const auto restart = [] { mail_unit_reset(M_DOWNRIGGER, DOWNRIGGER_ADDRESS); };
    // A bus message stands in the same place: this one follows it.
    if (acc_message_queued()) {
        s_banner.hidden();
        return;
    }
    // The reprogramming outcomes move on in the banner's frame; the text
    // drawn is that of the status the frame saw.
    const auto frame = s_banner.frame(kMessageHold, restart);
    const ACCESSORY_STATUS s = frame.status;
    const char* text = message_of(s);
    if (s == ACCESSORY_NO_DOWNRIGGERS_FOUND &&
        (!downrigger_view(U_VIEW_eCurrentView()) || s_u8NumDownRiggers != 0)) {
        U_VIEW_bUnRegisterLayer(DOWNRIGGER_MESSAGE_LAYER);
        s_eMessageDrawn = ACCESSORY_NOT_FOUND;
        settle(s_bUnitFound ? ACCESSORY_READY : ACCESSORY_NOT_FOUND);
        return;
    }
    if (!text) {
        U_VIEW_bUnRegisterLayer(DOWNRIGGER_MESSAGE_LAYER);
        s_eMessageDrawn = ACCESSORY_NOT_FOUND;
        return;
    }
    const U16 width =
        static_cast<U16>(pBitmap->pixels_wide - (s == ACCESSORY_NO_DOWNRIGGERS_FOUND ? 190 : 30));
    // Nearly the screen's width: centred on the screen, not right of the
    // readout column, where it would run off the edge.
    U_DIALOG_vDrawDialog(pBitmap, text, std_16x17_font_def_ptr, 0, width, nullptr, nullptr,
                         JUSTIFICATION_CENTER, JUSTIFICATION_SCREEN_CENTER);
    s_eMessageDrawn = s;
    if (frame.held && s == ACCESSORY_DEPTH_TOO_SHALLOW) settle(ACCESSORY_READY);
}

// ---- The probe's info box

void dl_publish_probe_box(void) {
    LANG_TEXT* title = nullptr;
    probe_title(s_tWhichVTP, &title);
    T_INFO_vAddBoxDrawFunction(&IBRF_vRenderFishInfoBox1);
    H_DATABASE_bUpdateEverythingU32(kIST1, 1, P_NORMAL, D_UNKNOWN, *title, DB_NO_TIMEOUT);
    H_DATABASE_bUpdateEverythingVoidPointer(kBST1,
                                            reinterpret_cast<void*>(&IBRF_vRenderFishInfoBox1),
                                            P_NORMAL, D_POINTER, *title, DB_NO_TIMEOUT);
    L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
}

void IBRF_vRenderFishInfoBox1(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION, U32 nLang) {
    if (!pBitmap || !ppt) return;
    const S32 x0 = ppt->x, y0 = ppt->y;
    const bool radar = T_RADAR_bIsMyRadarInfoView(static_cast<U32>(U_VIEW_eCurrentView()));
    T_INFO_vDrawInfoBar(pBitmap, kBoxWidth, kBoxHeight, x0, y0,
                        radar ? IBS_ALWAYS_BLACK_BAR : IBS_SEMITRANSPARENT_WHITE_BAR);
    const int text = radar ? 35 : 131;
    const char* f = db_stored_u32(kSFMT, 0) == 3 ? "%.0f" : "%.1f";
    const VTP_TYPES kind = s_tWhichVTP;
    const bool lure = kind == VTP_LURESTRIDE;
    const S32 divider = lure ? 77 : 53;
    filled(pBitmap, 129, x0 + divider, y0 + 3, 2, 42);
    if (kind == VTP_VELOTHERM) filled(pBitmap, 129, x0 + 105, y0 + 3, 2, 42);
    const U32 probe = db_stored_u32(kIST1, 0);
    if (probe == 0 || probe > DL_MAX_VTPS) return;
    const VTP_CONTROL v = s_aVtPModules[probe - 1];
    const FONT_DEF* big = std_16x17_font_def_ptr;
    const FONT_DEF* small = std_11x14_font_def_ptr;
    char s[32];
    // Speed, upper left.
    const UNIT_TYPE speedUnit = H_DATABASE_CurrentUnits(D_SPEED);
    const double speed = dGenericConvert(v.u16Speed / 10.0, U_KPH, speedUnit);
    std::snprintf(s, sizeof s, speed >= 9.95 ? "%.0f" : f, speed);
    put_right(pBitmap, text, x0 + divider - 3, y0 + 3, big, s);
    const char* su = H_DATABASE_pcUnitsString(speedUnit, nLang);
    put_right(pBitmap, text, x0 + divider - 3, y0 + 48 - static_cast<S32>(small->u32Height), small,
              su);
    if (lure) {
        put_icon(pBitmap, v.u16BatteryVoltage ? &GoodBattery_icon : &BadBattery_icon,
                 x0 + divider + 11, y0 + 35 - BadBattery_icon.nHeight);
    } else {
        std::snprintf(s, sizeof s, "%3d", v.u16Light);
        put_right(pBitmap, text, x0 + divider + 52, y0 + 3, big, s);
        put_right(pBitmap, text, x0 + divider + 52, y0 + 48 - static_cast<S32>(small->u32Height),
                  small, "%");
        std::snprintf(s, sizeof s, f, v.u16BatteryVoltage / 10.0);
        put_right(pBitmap, text, x0 + kBoxWidth, y0 + 3, big, s);
        put_right(pBitmap, text, x0 + kBoxWidth, y0 + 48 - static_cast<S32>(small->u32Height),
                  small, H_DATABASE_pcUnitsString(U_VOLTS, nLang));
    }
    const S32 w = lure ? 74 : 77;
    filled(pBitmap, 129, x0 + 3, y0 + 45, 150, 2);
    filled(pBitmap, 129, x0 + 3 + w, y0 + 50, 2, 18);
    const UNIT_TYPE tempUnit = H_DATABASE_CurrentUnits(D_TEMPERATURE);
    std::snprintf(s, sizeof s, f, dGenericConvert(v.u16Temp / 100.0, U_CELSIUS, tempUnit));
    put_string(pBitmap, text, x0 + 3, y0 + 50, big, s);
    put_right(pBitmap, text, x0 + w, y0 + 50, small, H_DATABASE_pcUnitsString(tempUnit, nLang));
    const UNIT_TYPE depthUnit = H_DATABASE_CurrentUnits(D_DEPTH);
    const char* du = H_DATABASE_pcUnitsString(depthUnit, nLang);
    const S32 duWidth = width_of(small, du);
    put_right(pBitmap, text, x0 + kBoxWidth, y0 + 50, small, du);
    std::snprintf(s, sizeof s, v.u16Depth >= 1000 ? "%.0f" : f,
                  dGenericConvert(v.u16Depth / 10.0, U_FEET, depthUnit));
    put_right(pBitmap, text, x0 + kBoxWidth - duWidth - width_of(small, " ") / 2, y0 + 50, big, s);
    LANG_TEXT* title = nullptr;
    probe_title(kind, &title);
    put_string(pBitmap, text, x0 + 3, y0 + 99 - static_cast<S32>(small->u32Height), small,
               (*title)[nLang]);
}

// ---- The views

void T_DOWNRIGGER_vDrawDownriggerView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
    if (!pBitmap) return;
    const S32 x0 = 800 - s_u8NumDownRiggers * column_width();
    draw_view(pBitmap, psWindowSpec, x0 - 2, x0 + 1);
}

void T_DOWNRIGGER_vDrawSplitDownriggerView(BITMAP* pBitmap,
                                           WINDOW_SPECIFICATION_POINTER psWindowSpec) {
    if (!pBitmap) return;
    const S32 right = psWindowSpec ? psWindowSpec->drawWindow.s32ClipRight : pBitmap->pixels_wide;
    const S32 x0 = right - s_u8NumDownRiggers * column_width();
    draw_view(pBitmap, psWindowSpec, x0 - 1, x0 + 2);
}

void T_DOWNRIGGER_vDrawSplitChartView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
    T_CHART_vDrawChartView(pBitmap, psWindowSpec);
}

void T_DOWNRIGGER_vDrawDownriggerInfoLayer(BITMAP* pBitmap,
                                           WINDOW_SPECIFICATION_POINTER psWindowSpec) {
    if (!pBitmap) return;
    if (U_VIEW_eCurrentView() == DOWNRIGGER_VIEW_PRIORITY)
        T_INFO_vDrawInfoLayer_Instrumentation_SonarView(pBitmap, psWindowSpec);
    else
        T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView(pBitmap, psWindowSpec);
    if (!s_bModeBoxEnable || db_stored_u32(kICAC, 0) != 0) return;
    const char* text = nullptr;
    {
        MutexHold hold(RES_DOWNLINK);
        const DOWNRIGGER_CONTROL& d = s_aDownrigger[s_u8ActiveDownrigger % DL_MAX_DOWNRIGGERS];
        if (d.bDownriggerActive)
            text = d.u32Mode == DL_MODE_CYCLE          ? lang::Dl_Cycle[nCurrentLanguage]
                   : d.u32Mode == DL_MODE_BOTTOM_TRACK ? lang::Dl_Bottom_Track[nCurrentLanguage]
                                                       : lang::Dl_Manual[nCurrentLanguage];
        else if (d.bCommsPowerLoss)
            text = lang::Unknown[nCurrentLanguage];
        else if (d.u32ReportedMode != DL_MODE_OFF)
            text = lang::Dl_Manual[nCurrentLanguage];
        else
            text = lang::Dl_Park[nCurrentLanguage];
    }
    const FONT_DEF* f = std_11x14_font_def_ptr;
    const S32 tw = width_of(f, text), th = static_cast<S32>(f->u32Height);
    const S32 x = db_stored_u32(kSIS1, 0) != 0 ? 159 : 0;
    const S32 y = 473 - th;
    filled(pBitmap, 232, x, y, tw + 7, th + 7);
    filled(pBitmap, 232, x, y, tw + 7, 1);
    filled(pBitmap, 232, x + tw + 6, y, 1, th + 7);
    filled(pBitmap, 235, x, y + 1, tw + 6, 3);
    filled(pBitmap, 235, x + tw + 3, y + 1, 3, th + 6);
    put_string(pBitmap, 235, x + 3, y + 8, f, text);
}
