// The barometer view (the last 24 hours as 13 bars about the midpoint, the
// pressure readout, the trend arrow and the weather symbol) and the
// barometer info box. Both run in the view task.
#include "accessory/bus/t_barometer_internal.h"

#include "core/runtime/h_database.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "lang/accessory.h"
#include "lang/dialogs.h"
#include "radar/client/radar_client.h"
#include "ui/framework/t_info.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_menu.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr FOURCHARID kIBAR = FCID("IBAR");
constexpr int kCells = 19, kCellWidth = 32, kCellHeight = 11, kCellPitch = 12;
constexpr int kColumnX = 228, kColumnPitch = 44;
constexpr int kBoxWidth = 156, kBoxHeight = 94;

COLOR col(int i) {
    return gCOLOR_pcolColorTable ? gCOLOR_pcolColorTable[i] : 0;
}

S32 string_width(const FONT_DEF* f, const char* s) {
    return static_cast<S32>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(s)));
}

void put_string(BITMAP* b, int colour, S32 x, S32 y, const FONT_DEF* f, const char* s) {
    POINT p{x, y};
    G_STRING_vPut(b, col(colour), &p, f, reinterpret_cast<const BYTE*>(s));
}

void box(BITMAP* b, int colour, S32 x, S32 y, S32 w, S32 h) {
    POINT p{x, y};
    G_BOX_vDrawFilled(b, col(colour), &p, static_cast<U32>(w), static_cast<U32>(h));
}

void rounded(BITMAP* b, int colour, S32 x, S32 y, S32 w, S32 h) {
    POINT p{x, y};
    G_BOX_vDrawRoundedFilled(b, col(colour), &p, static_cast<U32>(w), static_cast<U32>(h), 6);
}

void put_icon(BITMAP* b, const ICON* i, S32 x, S32 y) {
    if (!i) return;
    POINT p{x, y};
    G_ICON_vPut(b, i, &p);
}

void draw_panel(BITMAP* b, S32 s16, S32 f11, const std::string& label) {
    const S32 labelWidth = string_width(std_11x14_font_def_ptr, label.c_str());
    rounded(b, 137, 160, s16 + 1, 640, f11 + 270);
    rounded(b, 137, 160, s16 + 1, labelWidth + 12, 270 + 2 * f11);
    rounded(b, 136, 166, s16 + 7, 628, f11 + 258);
    // The label sits in the strip by which the tab stands above the panel.
    put_string(b, 141, 166, s16 + 1 + f11 + 270, std_11x14_font_def_ptr, label.c_str());
}

void draw_axes(BITMAP* b, S32 f16) {
    box(b, 143, 214, f16 + 30, 790 - 214 + 1, 2);
    box(b, 143, 214, f16 + 30, 2, 264 - 30 + 1);
    box(b, 143, 183, f16 + 43, 206 - 183 + 1, 2);
    box(b, 143, 183, f16 + 239, 206 - 183 + 1, 2);
    box(b, 143, 194, f16 + 228, 2, 251 - 228 + 1);
    // The midpoint's level.
    POINT outer{205, f16 + 140};
    U_MENU_vDrawArrowRight(b, &outer, 27, col(136));
    POINT inner{205, f16 + 141};
    U_MENU_vDrawArrowRight(b, &inner, 25, col(142));
}

void draw_hours(BITMAP* b, S32 s16, S32 f11) {
    const S32 y = s16 + 7 + (30 - f11) / 2;
    for (int i = 0; i < 7; ++i) {
        char text[8];
        snprintf(text, sizeof text, "%d", -12 + 2 * i);
        put_string(b, 142, 260 + 88 * i - string_width(std_11x14_font_def_ptr, text), y,
                   std_11x14_font_def_ptr, text);
    }
}

void draw_columns(BITMAP* b, S32 f16, const S32 bars[BAROMETER_GRAPH_BARS]) {
    for (int k = 0; k < BAROMETER_GRAPH_BARS; ++k) {
        const S32 x = kColumnX + kColumnPitch * k;
        // One cell is half a hectopascal; the midpoint sits at the tenth.
        const S32 v = bars[k] / 5;
        for (int c = 0; c < kCells; ++c) {
            const S32 y = f16 + 34 + kCellPitch * c;
            if (bars[k] > 0 && c < v)
                box(b, 139, x, y, kCellWidth, kCellHeight);
            else if (bars[k] > 0 && c == v)
                box(b, 140, x, y, kCellWidth, kCellHeight);
            else if (k != 0)
                box(b, 139, x - 2, y + kCellHeight / 2, 1, 1);
        }
    }
}

} // namespace

void T_BAROMETER_vDrawBarometerView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
    if (!pBitmap) return;
    const U32 lang = static_cast<U32>(nCurrentLanguage);
    G_BMP_vSet(pBitmap, col(128));
    const S32 s16 = static_cast<S32>(G_STRING_u32GetHeight(std_16x17_font_def_ptr));
    const S32 f16 = static_cast<S32>(G_FONTS_u32GetHeight(std_16x17_font_def_ptr));
    const S32 f11 = static_cast<S32>(G_FONTS_u32GetHeight(std_11x14_font_def_ptr));

    S32 bars[BAROMETER_GRAPH_BARS];
    S32 midpoint = 0;
    const BaroSnapshot snap = baro_snapshot();
    baro_graph_bars(snap.slots, snap.offset, bars, &midpoint);

    const char* title = lang::Barovane[lang];
    put_string(pBitmap, 131, 160 + (640 - string_width(std_16x17_font_def_ptr, title)) / 2,
               s16 / 2 - 8, std_16x17_font_def_ptr, title);
    draw_panel(pBitmap, s16, f11, std::string(lang::History[lang]) + " (" + lang::hrs[lang] + ")");
    draw_axes(pBitmap, f16);
    draw_hours(pBitmap, s16, f11);
    draw_columns(pBitmap, f16, bars);

    T_INFO_vDrawInfoLayer_Instrumentation_SonarView(pBitmap, psWindowSpec);

    const BaroIcons icons = baro_icons();
    const S32 weatherWidth = icons.weather ? icons.weather->nWidth : 0;
    const S32 weatherHeight = icons.weather ? icons.weather->nHeight : 0;
    const S32 w = T_INFO_nMeasureInfoBox(0, kIBAR, f34x62_font_def_ptr, std_16x17_font_def_ptr,
                                         IBS_WHITE_BAR, lang);
    T_INFO_nDrawInfoBox(pBitmap, 0, 96, 840 - weatherWidth - w, 384, kIBAR, f34x62_font_def_ptr,
                        std_16x17_font_def_ptr, IBS_WHITE_BAR, INSTRUMENTATION_JUSTIFY_RIGHT, lang);
    if (icons.trend) {
        const S32 aw = icons.trend->nWidth, ah = icons.trend->nHeight;
        const S32 x = std::min(800 - aw / 2 - weatherWidth / 2, 800 - aw);
        put_icon(pBitmap, icons.trend, x, 474 - weatherHeight - ah);
    }
    put_icon(pBitmap, icons.weather, 800 - weatherWidth - 1, 480 - weatherHeight - 1);
}

void IBRF_vRenderBarometerInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION, U32 nLang) {
    if (!pBitmap || !ppt) return;
    F32 value = 0;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchFloat(kIBAR, &value, &valid, nullptr)) return;
    // A pressure no longer read blinks.
    if (!valid && !T_INFO_bBlinkState()) return;
    const S32 x = ppt->x, y = ppt->y;
    const bool radar = T_RADAR_bIsMyRadarInfoView(static_cast<U32>(U_VIEW_eCurrentView()));
    T_INFO_vDrawInfoBar(pBitmap, kBoxWidth, kBoxHeight, x, y,
                        radar ? IBS_ALWAYS_BLACK_BAR : IBS_SEMITRANSPARENT_WHITE_BAR);
    const BaroIcons icons = baro_icons();
    const S32 sw = icons.weatherSmall ? icons.weatherSmall->nWidth : 0;
    const S32 sh = icons.weatherSmall ? icons.weatherSmall->nHeight : 0;
    put_icon(pBitmap, icons.weatherSmall, x + 4, y + 90 - sh);
    if (icons.trendSmall)
        put_icon(pBitmap, icons.trendSmall,
                 std::max(x + 4, x + 4 + sw / 2 - icons.trendSmall->nWidth / 2), y + 4);
    T_INFO_nDrawDigitsInfoBox(pBitmap, kBoxWidth, kBoxHeight, x, y, kIBAR, f18x32_font_def_ptr,
                              std_16x17_font_def_ptr, f15x21_font_def_ptr, DONT_FORCE, IBS_NONE,
                              INSTRUMENTATION_JUSTIFY_RIGHT, nLang);
}
