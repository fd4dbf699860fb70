// What the weather views show: the weather picture over the chart (colour
// grid blended into the chart, weather icons, alert squares, the saved
// picture and the loop-playback frames), the signal and label bar, the two
// legends, the info boxes, the "Retrieving Data" message, the warning
// banner, the connection alert's title box and the store-demonstration
// view. Everything here runs in the view task's thread.
#include "chart/views/t_chart_nav.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/l_sema.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/icons.h"
#include "lang/weather.h"
#include "nav/maths/u_nav_geometry.h"
#include "platform/services/h_display.h"
#include "platform/services/h_keyboard.h"
#include "platform/services/t_mmc.h"
#include "radar/client/radar_client.h"
#include "ui/framework/t_view.h"
#include "ui/client/u_fonts.h"
#include "core/runtime/u_convert.h"
#include "weather/tasks/t_xmweather_internal.h"
#include "weather/tasks/t_xmweather_paint.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

using namespace xmw_paint;

constexpr FOURCHARID kILAT = FCID("ILAT"), kILON = FCID("ILON"), kIWPM = FCID("IWPM"),
                     kICAC = FCID("ICAC"), kICLT = FCID("ICLT"), kICLN = FCID("ICLN"),
                     kSCOT = FCID("SCOT"), kSCON = FCID("SCON"), kIXCL = FCID("IXCL"),
                     kIXCC = FCID("IXCC"), kIXCV = FCID("IXCV"), kIXCW = FCID("IXCW"),
                     kIXFS = FCID("IXFS"), kIXFW = FCID("IXFW"), kTMMC = FCID("TMMC");
constexpr U32 kAlphaVector = 0x8C8C56;
constexpr COLOR kAlertColor = 0x98C3;
constexpr S64 kScaleOne = S64{1} << 20;
constexpr S32 kLegendHeight = 26;
constexpr S32 kSwatch = 12;

void icon(BITMAP* b, const ICON& i, S32 x, S32 y) {
    const POINT p{x, y};
    G_ICON_vPut(b, &i, &p);
}

void box(BITMAP* b, COLOR c, S32 x, S32 y, S32 w, S32 h, bool filled) {
    if (w <= 0 || h <= 0) return;
    const POINT p{x, y};
    if (filled)
        G_BOX_vDrawFilled(b, c, &p, static_cast<U32>(w), static_cast<U32>(h));
    else
        G_BOX_vDraw(b, c, &p, static_cast<U32>(w), static_cast<U32>(h));
}

// The pixel (x, y) of the bitmap's buffer, or null outside it.
COLOR* pixel_at(const BITMAP* b, S32 x, S32 y) {
    const S64 row = S64{b->pixels_high_full_screen} - 1 - y;
    if (x < 0 || row < 0 || x >= static_cast<S64>(b->__u32PixelWidthOfBuffer) ||
        row >= static_cast<S64>(b->__u32PixelHeightOfBuffer))
        return nullptr;
    return reinterpret_cast<COLOR*>(b->pBuffer) + row * b->__u32PixelWidthOfBuffer + x;
}

S32 floor_div(S64 a, S64 m) {
    return static_cast<S32>(a >= 0 ? a / m : (a - (m - 1)) / m);
}

bool outside(const XMWEATHER_DATA_HEADER& h, const XmwPlacement& p) {
    return h.ptULMM.x > p.right || h.ptLRMM.x < p.left || h.ptULMM.y < p.bottom ||
           h.ptLRMM.y > p.top;
}

struct TileSpan {
    S32 px, py;
    S32 x0, x1, y0, y1; // tile columns and rows drawn, end exclusive
};

TileSpan span_of(const XMWEATHER_DATA_HEADER& h, const WINDOW_LOCATION& w, const XmwPlacement& p,
                 bool floorDivision) {
    const S64 dx = xmw_wrap(S64{h.ptULMM.x} - p.centreMM.x);
    const S64 dy = S64{h.ptLRMM.y} - p.centreMM.y;
    TileSpan s{};
    s.px = p.centrePixel.x +
           (floorDivision ? floor_div(dx, p.mmPerPixel) : static_cast<S32>(dx / p.mmPerPixel));
    s.py = p.centrePixel.y +
           (floorDivision ? floor_div(dy, p.mmPerPixel) : static_cast<S32>(dy / p.mmPerPixel));
    s.x0 = std::max(0, w.s32ClipLeft - s.px);
    s.x1 = std::min(XMW_TILE_PIXELS, w.s32ClipRight + 1 - s.px);
    s.y0 = std::max(0, 0 - s.py);
    s.y1 = std::min(XMW_TILE_PIXELS, w.s32ClipTop + 1 - s.py);
    return s;
}

bool showing_capture() {
    return s_bWeatherLoopPlayback && s_nPlaybackLoopCount <= 2;
}

void put_centred(BITMAP* b, const ICON& i, S32 x, S32 y) {
    icon(b, i, x - static_cast<S32>(G_ICON_u32GetWidth(&i) >> 1),
         y - static_cast<S32>(G_ICON_u32GetHeight(&i) >> 1));
}

void current_icons(BITMAP* b, U8 f, S32 x, S32 y) {
    struct Flag {
        U8 bit;
        const ICON* icon;
        const XmwHalf* half;
    };
    const Flag flags[] = {{XMW_ICON_LIGHTNING, &XMov_Lightning_icon, &s_sLightningHalf},
                          {XMW_ICON_HAIL_NOW, &XMov_Hail5_icon, &s_sHailNowHalf},
                          {XMW_ICON_SHEAR_NOW, &XMov_Storm5_icon, &s_sShearNowHalf},
                          {XMW_ICON_HAIL, &XMov_Hail15_icon, &s_sHailHalf},
                          {XMW_ICON_SHEAR, &XMov_Storm15_icon, &s_sStormHalf}};
    S32 ax = x;
    for (const Flag& fl : flags) {
        if (!(f & fl.bit)) continue;
        icon(b, *fl.icon, ax - fl.half->width, y - fl.half->height);
        ax += fl.half->width;
    }
    const U8 wind = (f >> XMW_ICON_WIND_SHIFT) & 3;
    if (wind == 1) put_centred(b, XMov_WindM_icon, ax, y);
    if (wind == 2) put_centred(b, XMov_WindD_icon, ax, y);
}

void T_XMWEATHER_vOverlayWeatherAlerts(BITMAP* b, const WINDOW_LOCATION& w, const XmwPlacement& p) {
    U32 idx = static_cast<U32>(-1);
    WEATHER_ALERT_DATA* a = nullptr;
    while (T_XMWEATHER_DATA_bScanAlertDisplayList(&idx, &a)) {
        const POINT P = a->ptMM;
        POSITION d{};
        if (nv_Failed(nv_MeterToDegr(&P, &d))) continue;
        const POSITION qd{d.lat - 0.125, d.lon + 0.125};
        POINT Q{};
        if (nv_Failed(nv_DegrToMeter(&qd, &Q))) continue;
        if (P.x > s_s32WeatherMapRightBorder || P.y < s_s32WeatherMapLowerBorder ||
            Q.x < s_s32WeatherMapLeftBorder || Q.y > s_s32WeatherMapUpperBorder)
            continue;
        POINT p1{xmw_wrap(S64{P.x} - p.centreMM.x), P.y - p.centreMM.y};
        POINT p2{xmw_wrap(S64{Q.x} - p.centreMM.x), Q.y - p.centreMM.y};
        U_NAV_vConvertMMToPixel(&p1, nullptr, &p.centrePixel, p.pixelsPerMM);
        U_NAV_vConvertMMToPixel(&p2, nullptr, &p.centrePixel, p.pixelsPerMM);
        const S32 x0 = std::max(p1.x, w.s32ClipLeft), x1 = std::min(p2.x, w.s32ClipRight);
        const S32 y0 = std::max(p2.y, 0), y1 = std::min(p1.y, w.s32ClipTop);
        if (x1 - x0 > 0 && y1 - y0 > 0) box(b, kAlertColor, x0, y0, x1 - x0, y1 - y0, false);
    }
}

void T_XMWEATHER_vCopyBitmap(BITMAP* dst, BITMAP* src, WINDOW_SPECIFICATION_POINTER ws) {
    const WINDOW_LOCATION& w = ws->drawWindow;
    if (w.s32ClipLeft == 0 && w.s32ClipRight == dst->pixels_wide - 1 &&
        dst->__u32PixelWidthOfBuffer == src->__u32PixelWidthOfBuffer) {
        const size_t n = std::min(dst->__u32PixelHeightOfBuffer, src->__u32PixelHeightOfBuffer) *
                         static_cast<size_t>(dst->__u32PixelWidthOfBuffer);
        memcpy(dst->pBuffer, src->pBuffer, n * sizeof(COLOR));
        return;
    }
    G_BMP_vCopyRegion(src, dst, w.s32ClipLeft, w.s32ClipLeft,
                      static_cast<U32>(w.s32ClipRight - w.s32ClipLeft + 1));
}

// The saved picture of the live weather over the chart.
COLOR s_SavedBuffer[G_SCREEN_WIDTH * G_SCREEN_HEIGHT];
BITMAP s_SavedBitmap;
POINT s_ptOldCenterMM{0, 0};

bool chart_asleep() {
    return L_SEMA_GetWaitingTaskID(SEMA_CHART_SLEEP) == -lsSEMA_DONE &&
           L_SEMA_GetWaitingTaskID(SEMA_CHART_AWAKE) != -lsSEMA_DONE;
}

// The legend frame from x0 to 799 at the bottom of the screen.
void legend_frame(BITMAP* b, S32 x0) {
    box(b, entry(131), x0, 0, 800 - x0, kLegendHeight, true);
    box(b, entry(128), x0 + 3, 3, 800 - x0 - 6, kLegendHeight - 6, true);
}

// A group of swatches in weather colours with its label; returns where the
// label ended.
S32 swatch_group(BITMAP* b, S32 x, const U8* values, int n, XMWEATHER_DATA_SELECTION sel,
                 const char* label) {
    constexpr S32 y = 6;
    box(b, entry(131), x, y, n * (kSwatch + 1) + 1, kSwatch + 2, false);
    for (int i = 0; i < n; ++i) {
        const S32 sx = x + 1 + i * (kSwatch + 1);
        box(b, static_cast<COLOR>(U_XMWEATHER_u32GetWeatherColor(values[i], sel)), sx, y + 1,
            kSwatch, kSwatch, true);
        if (i > 0) box(b, entry(131), sx - 1, y + 1, 1, kSwatch, true);
    }
    return put(b, entry(131), x + 1 + (n - 1) * (kSwatch + 1) + 17, 8, small(), label);
}

const char* tr(LANG_TEXT& t) {
    return t[nCurrentLanguage];
}

} // namespace

namespace xmw_view {
XmwHalf s_sStormHalf, s_sLightningHalf, s_sHailNowHalf, s_sShearNowHalf, s_sHailHalf;
} // namespace xmw_view

void xmw_load_icon_halves() {
    auto half = [](const ICON& i) {
        return XmwHalf{static_cast<U8>(G_ICON_u32GetHeight(&i) >> 1),
                       static_cast<U8>(G_ICON_u32GetWidth(&i) >> 1)};
    };
    s_sStormHalf = half(XMov_Storm20_icon);
    s_sLightningHalf = half(XMov_Lightning_icon);
    s_sHailNowHalf = half(XMov_Hail5_icon);
    s_sShearNowHalf = half(XMov_Storm5_icon);
    s_sHailHalf = half(XMov_Hail15_icon);
}

COLOR xmw_blend(COLOR c, COLOR old, U8 a) {
    if (a == 0) return c;
    const U32 na = 256 - a;
    const U32 r = (((c >> 11) & 0x1F) * na + ((old >> 11) & 0x1F) * a) / 256;
    const U32 g = (((c >> 5) & 0x3F) * na + ((old >> 5) & 0x3F) * a) / 256;
    const U32 bl = ((c & 0x1F) * na + (old & 0x1F) * a) / 256;
    return static_cast<COLOR>(r << 11 | g << 5 | bl);
}

void T_XMWEATHER_vOverlayWeather_ColorGrid(BITMAP* b, const WINDOW_LOCATION& w,
                                           const XmwPlacement& p) {
    const U8 a = T_INFO_u8ConvertAlphaVector(kAlphaVector);
    // Every byte a pixel can hold has a colour: the selection's table holds
    // 15 or 4 entries, and values past it (the no-data cross-hatch in
    // forecast mode) show as "No Data" rather than read beyond it.
    const XMWEATHER_DATA_SELECTION selection = xmw_selection();
    const U16* table = U_XMWEATHER_pGetWeatherPalette(selection);
    const int entries = selection == XMWEATHER_CURRENT_DATA ? XMW_WEATHER_CODES : 4;
    COLOR palette[256];
    for (int v = 0; v < 256; ++v)
        palette[v] = v < entries ? table[v] : XMW_NO_DATA_COLOR;
    const bool capture = showing_capture();
    const XMWEATHER_OVERLAY_TILE* set = capture && s_nPlaybackLoopIdx < 3
                                            ? s_aLoopPlaybackImage[s_nPlaybackLoopIdx]
                                            : s_aXMWeatherOverlayTiles;
    for (int i = 0; i < XMW_SCREEN_TILES; ++i) {
        const XMWEATHER_OVERLAY_TILE& t = set[i];
        if (t.Header.s32PixelsPerMM != p.pixelsPerMM || !t.Header.bValid) continue;
        if (outside(t.Header, p)) {
            if (!s_bWeatherLoopPlayback || s_nPlaybackLoopIdx == XMW_LIVE_FRAME)
                T_XMWEATHER_vUpdateTileData(static_cast<U8>(i), p.mmPerPixel, p.pixelsPerMM);
            continue;
        }
        const TileSpan s = span_of(t.Header, w, p, true);
        for (S32 x = s.x0; x < s.x1; ++x) {
            for (S32 y = s.y0; y < s.y1; ++y) {
                const U8 v = t.aWeather[x][y];
                if (v == 0) continue;
                if (COLOR* px = pixel_at(b, s.px + x, s.py + y))
                    *px = xmw_blend(palette[v], *px, a);
            }
        }
    }
}

void T_XMWEATHER_vOverlayWeather_AlertIcons(BITMAP* b, const WINDOW_LOCATION& w,
                                            const XmwPlacement& p) {
    const bool current = s_bDisplayCurrentData;
    for (int i = 0; i < XMW_SCREEN_TILES; ++i) {
        const XMWEATHER_OVERLAY_TILE& t = s_aXMWeatherOverlayTiles[i];
        if (t.Header.s32PixelsPerMM != p.pixelsPerMM || !t.Header.bValid) continue;
        if (outside(t.Header, p)) {
            T_XMWEATHER_vUpdateTileData(static_cast<U8>(i), p.mmPerPixel, p.pixelsPerMM);
            continue;
        }
        const TileSpan s = span_of(t.Header, w, p, false);
        for (S32 x = s.x0; x < s.x1; ++x) {
            for (S32 y = s.y0; y < s.y1; ++y) {
                const U8 f = t.aIcons[x][y];
                if (current && (f & 0x7F))
                    current_icons(b, f, s.px + x, s.py + y);
                else if (!current && (f & XMW_ICON_STORM))
                    put_centred(b, XMov_Storm20_icon, s.px + x, s.py + y);
            }
        }
    }
}

void T_XMWEATHER_vAdvanceLoopPlayback(void) {
    if (s_nLoopPlaybackRepeatCount != 0) {
        --s_nLoopPlaybackRepeatCount;
        return;
    }
    U8 count = s_nPlaybackLoopCount, idx = s_nPlaybackLoopIdx;
    if (count == XMW_LIVE_FRAME) {
        count = 0;
        idx = s_nNextLoopPlaybackImageCaptureIdx;
    } else {
        ++count;
        idx = static_cast<U8>((idx + 1) % 3);
    }
    if (count != XMW_LIVE_FRAME) {
        while (s_au32LoopPlaybackImageTimestamp[idx % 3] == 0 && count <= 2) {
            idx = static_cast<U8>((idx + 1) % 3);
            ++count;
        }
    }
    if (count == XMW_LIVE_FRAME) idx = XMW_LIVE_FRAME;
    s_nPlaybackLoopCount = count;
    s_nPlaybackLoopIdx = idx;
    s_nLoopPlaybackRepeatCount = count == XMW_LIVE_FRAME ? 2 : 1;
    s_bSavedBitmapValid = FALSE;
}

const ICON* xmw_signal_icon(U16 u16Signal) {
    static const ICON* const icons[] = {&XM_Sig0, &XM_Sig1, &XM_Sig2, &XM_Sig3, &XM_Sig4, &XM_Sig5};
    return icons[std::min<U16>(u16Signal, 5)];
}

void T_XMWEATHER_vDrawSignalStrengthandLabel(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
    U16 signal = 0;
    T_XMWEATHER_DATA_vReadXMStatus_SignalStrength(&signal);
    const ICON& ic = *xmw_signal_icon(signal);
    const char* label =
        tr(s_bDisplayCurrentData ? lang::Wx_Current_Weather : lang::Wx_Forecast_Weather);
    const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(&ic));
    const S32 ih = static_cast<S32>(G_ICON_u32GetHeight(&ic));
    const S32 width = text_width(small(), label) + iw + 4;
    const S32 x = 800 - width;
    const S32 y = s_bDisplayLegend ? kLegendHeight : 0;
    T_INFO_vSetAlpha(kAlphaVector);
    T_INFO_vDrawInfoBar(b, width, ih + 3, x, y, IBS_SEMITRANSPARENT_WHITE_BAR);
    icon(b, ic, x + 1, y + 1);
    put(b, entry(131), x + 1 + iw + 2, y + 2, small(), label);
    const U8 frame = s_nPlaybackLoopIdx;
    if (s_bWeatherLoopPlayback && frame < 3 && s_au32LoopPlaybackImageTimestamp[frame] != 0) {
        char time[32] = "";
        T_INFO_vFormatTimeAscii(static_cast<time_t>(s_au32LoopPlaybackImageTimestamp[frame]), FALSE,
                                FALSE, time, nullptr, nullptr, FALSE);
        const S32 tw = text_width(small(), time);
        const S32 tx = x - 10 - tw;
        T_INFO_vDrawInfoBar(b, tw, 14, tx, y, IBS_SEMITRANSPARENT_WHITE_BAR);
        put(b, entry(131), tx, y + 1, small(), time);
    }
}

void T_XMWEATHER_vDrawWeatherLinkView(BITMAP* b, WINDOW_SPECIFICATION_POINTER ws) {
    T_CHART_vDrawWeatherView(b, ws);
    if (chart_asleep()) return;
    POINT boat;
    if (!xmw_fetch_point(kILON, kILAT, &boat)) return;
    S32 scale = 0;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchS32(kIWPM, &scale, &valid, nullptr) || !valid || scale <= 0) return;
    POINT centre = boat, c;
    BOOLEAN cursor = FALSE;
    if (H_DATABASE_bFetchBoolean(kICAC, &cursor, nullptr, nullptr) && cursor &&
        xmw_fetch_point(kICLN, kICLT, &c))
        centre = c;
    const WINDOW_LOCATION& w = ws->drawWindow;
    const S32 width = w.s32ClipRight - w.s32ClipLeft + 1;
    const S32 height = w.s32ClipTop - w.s32ClipBottom + 1;
    XmwPlacement p{};
    p.centrePixel = {w.s32ClipLeft + width / 2, w.s32ClipBottom + height / 2};
    if (ws->currentLayer == XMWEATHER_VIEW_PRIORITY) p.centrePixel.x += 80;
    const bool moved = centre.x != s_ptOldCenterMM.x || centre.y != s_ptOldCenterMM.y;
    if (T_INFO_bFCIDNonZero(kICAC) && H_KEYBOARD_bIsDown(HKEY_CURSOR) && moved) return;
    s_ptOldCenterMM = centre;
    s_bSavedBitmapValid = s_bSavedBitmapValid && !moved;
    if (s_bSavedBitmapValid) {
        T_XMWEATHER_vCopyBitmap(b, &s_SavedBitmap, ws);
        T_XMWEATHER_vDrawSignalStrengthandLabel(b, ws);
        return;
    }
    POINT offset;
    if (xmw_fetch_point(kSCON, kSCOT, &offset) && (offset.x != 0 || offset.y != 0)) {
        centre.x = xmw_wrap(S64{centre.x} + offset.x);
        centre.y = xmw_clamp(S64{centre.y} + offset.y);
    }
    p.centreMM = centre;
    p.pixelsPerMM = scale;
    p.mmPerPixel = static_cast<S32>(std::max<S64>(1, kScaleOne / scale));
    const S64 m = p.mmPerPixel;
    p.left = xmw_wrap(centre.x - width * m / 2);
    p.right = xmw_wrap(centre.x + width * m / 2);
    p.top = xmw_clamp(centre.y + height * m / 2);
    p.bottom = xmw_clamp(centre.y - height * m / 2);
    if (moved && T_XMWEATHER_bSetMapBorders(centre, width, p.mmPerPixel, FALSE)) {
        POINT ul{xmw_wrap(s_s32WeatherMapLeftBorder), xmw_clamp(s_s32WeatherMapUpperBorder)};
        POINT lr{xmw_wrap(s_s32WeatherMapRightBorder), xmw_clamp(s_s32WeatherMapLowerBorder)};
        T_XMWEATHER_DATA_u8CheckResolution(&ul, &lr);
    }
    const U32 detail = s_nDetailLevel;
    if (detail == 0 || detail == 1) T_XMWEATHER_vOverlayWeather_ColorGrid(b, w, p);
    if (!showing_capture()) {
        if (detail == 0 || detail == 2) T_XMWEATHER_vOverlayWeather_AlertIcons(b, w, p);
        T_XMWEATHER_vOverlayWeatherAlerts(b, w, p);
        G_BUFFERS_pCreateBitmap(G_SCREEN_WIDTH, G_SCREEN_HEIGHT, &s_SavedBitmap,
                                reinterpret_cast<U32*>(s_SavedBuffer));
        T_XMWEATHER_vCopyBitmap(&s_SavedBitmap, b, ws);
        s_bSavedBitmapValid = TRUE;
    }
    T_XMWEATHER_vDrawSignalStrengthandLabel(b, ws);
    if (s_bWeatherLoopPlayback) T_XMWEATHER_vAdvanceLoopPlayback();
}

void T_XMWEATHER_vDrawCurrentLegend(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
    legend_frame(b, 160);
    struct Group {
        LANG_TEXT* label;
        U8 values[3];
        int n;
    };
    const Group groups[] = {{&lang::Wx_Rain, {10, 4, 12}, 3},
                            {&lang::Wx_Mix, {5, 13}, 2},
                            {&lang::Wx_Snow, {6, 14}, 2},
                            {&lang::Wx_Fog, {3, 11}, 2},
                            {&lang::Wx_Clouds, {1, 9, 2}, 3}};
    S32 x = 168;
    for (const Group& g : groups)
        x = swatch_group(b, x, g.values, g.n, XMWEATHER_CURRENT_DATA, tr(*g.label)) + 8;
    box(b, kAlertColor, x, 7, kSwatch, kSwatch, false);
    x = put(b, entry(131), x + 17, 8, small(), tr(lang::Wx_Alert)) + 8;
    for (S32 i = 0; i < kSwatch; ++i)
        for (S32 j = 0; j < kSwatch; ++j)
            if ((((x + i) ^ (7 + j)) & 7) == 0)
                box(b,
                    static_cast<COLOR>(
                        U_XMWEATHER_u32GetWeatherColor(XMW_HATCH, XMWEATHER_CURRENT_DATA)),
                    x + i, 7 + j, 1, 1, true);
    box(b, entry(131), x - 1, 6, kSwatch + 2, kSwatch + 2, false);
    put(b, entry(131), x + 17, 8, small(), tr(lang::Wx_No_Data));
}

void T_XMWEATHER_vDrawForecastLegend(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
    legend_frame(b, 544);
    const LANG_TEXT* labels[] = {&lang::Wx_Rain, &lang::Wx_Mix, &lang::Wx_Snow};
    S32 x = 552;
    for (U8 v = 1; v <= 3; ++v)
        x = swatch_group(b, x, &v, 1, XMWEATHER_FORECAST_DATA, (*labels[v - 1])[nCurrentLanguage]) +
            24;
}

void T_XMWEATHER_vRenderXMWeatherCurrentInfoBox(BITMAP* b, POINT* ppt, VIB_DIRECTION, U32 nLang) {
    static const ICON* const weather[XMW_WEATHER_CODES] = {
        &XMro_Clear_icon,  &XMro_CloudyP_icon,  &XMro_ClearMostly_icon, &XMro_Fog_icon,
        &XMro_RainM_icon,  &XMro_IceRain_icon,  &XMro_Snow_icon,        &XMro_NoData_icon,
        &XMro_NoData_icon, &XMro_CloudyM_icon,  &XMro_RainL_icon,       &XMro_FogH_icon,
        &XMro_RainH_icon,  &XMro_IceRainH_icon, &XMro_SnowH_icon};
    static const ICON* const visibility[] = {&XMro_VisClear_icon, &XMro_VisPatchy_icon,
                                             &XMro_VisMarginal_icon, &XMro_VisPoor_icon};
    static const ICON* const winds[] = {&XMro_WindC_icon, &XMro_WindM_icon, &XMro_WindD_icon};
    const U32 cond = db_stored_u32(kIXCC, 0), vis = db_stored_u32(kIXCV, 0),
              wind = db_stored_u32(kIXCW, 0);
    const bool lightning = db_stored_u32(kIXCL, 0) != 0;
    // Values past a table show "No Data" (weather) or nothing.
    const ICON& wi = *weather[cond < XMW_WEATHER_CODES ? cond : XMW_HATCH];
    const ICON* vi = vis < 4 ? visibility[vis] : nullptr;
    T_INFO_vDrawInfoBar(b, 156, 94, ppt->x, ppt->y, IBS_SEMITRANSPARENT_WHITE_BAR);
    put(b, entry(131), ppt->x + 5, ppt->y + 103 - static_cast<S32>(G_FONTS_u32GetHeight(large())),
        large(), lang::Wx_Current[nLang < NUMBER_OF_LANGUAGES ? nLang : 0]);
    const S32 vw = vi ? static_cast<S32>(G_ICON_u32GetWidth(vi)) : 32;
    const S32 vh = vi ? static_cast<S32>(G_ICON_u32GetHeight(vi)) : 32;
    const S32 c = ppt->x + (156 - vw) / 2;
    if (vi) icon(b, *vi, c + 5, ppt->y);
    icon(b, wi, c + 5, ppt->y + vh);
    if (wind < 3)
        icon(b, *winds[wind], c + static_cast<S32>(G_ICON_u32GetWidth(&wi)) / 2 + 5, ppt->y + vh);
    if (lightning) icon(b, XMro_Lightning_icon, c + 10, ppt->y + 6 + vh);
}

void T_XMWEATHER_vRenderXMWeatherForecastInfoBox(BITMAP* b, POINT* ppt, VIB_DIRECTION, U32 nLang) {
    static const ICON* const forecast[] = {&XMroF_Dry_icon, &XMroF_Rain_icon, &XMroF_Mix_icon,
                                           &XMroF_Snow_icon};
    const bool storm = db_stored_u32(kIXFS, 0) != 0;
    const U32 level = db_stored_u32(kIXFW, 0);
    const bool radar = T_RADAR_bIsMyRadarInfoView(static_cast<U32>(UNKNOWN_VIEW));
    T_INFO_vDrawInfoBar(b, 156, 94, ppt->x, ppt->y,
                        radar ? IBS_ALWAYS_BLACK_BAR : IBS_SEMITRANSPARENT_WHITE_BAR);
    put(b, entry(radar ? 35 : 131), ppt->x + 8,
        ppt->y + 103 - static_cast<S32>(G_FONTS_u32GetHeight(large())), large(),
        lang::Wx_Forecast[nLang < NUMBER_OF_LANGUAGES ? nLang : 0]);
    const ICON& pi = *forecast[level < 4 ? level : 0];
    const S32 mid = ppt->x + 78;
    S32 y = ppt->y;
    if (storm) {
        icon(b, XMroF_Storm15_icon,
             mid - static_cast<S32>(G_ICON_u32GetWidth(&XMroF_Storm15_icon)) / 2, y);
        y += static_cast<S32>(G_ICON_u32GetHeight(&XMroF_Storm15_icon));
    }
    icon(b, pi, mid - static_cast<S32>(G_ICON_u32GetWidth(&pi)) / 2, y);
}

void T_XMWEATHER_vDrawRetrievingData(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
    U_DIALOG_vDrawDialog(b, tr(lang::Wx_Retrieving), large(), 0, 400, nullptr, nullptr,
                         JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
}

void xmw_banner_text(char* out, size_t n, U32 code) {
    snprintf(out, n, "%s %s", tr(lang::Wx_Weather_Alert), T_XMWEATHER_pGetAdvisoryText(code));
}

void T_XMWEATHER_vDrawWarningAlert(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
    if (!s_bWarningBannerInUse) return;
    static char text[50];
    const S8 code = s_as8WarningAndAlertType[s_u32CurrentWarningAndAlertIdx % XMW_WARNING_SLOTS];
    xmw_banner_text(text, sizeof text, static_cast<U8>(code));
    U_DIALOG_vDrawDialog(b, text, large(), 2, 426, nullptr, nullptr, JUSTIFICATION_CENTER,
                         JUSTIFICATION_CENTER);
}

const char* xmw_alert_title(U32 a) {
    switch (a) {
    case XMALERT_CHECK_ANTENNA:
        return tr(lang::Wx_Check_Antenna);
    case XMALERT_SIGNAL:
        return tr(lang::Wx_No_Signal);
    case XMALERT_CH_UNAVAILABLE:
        return tr(lang::Wx_Ch_Unavailable);
    case XMALERT_CH_UNAUTHORIZED:
        return tr(lang::Wx_Ch_Unauthorized);
    default:
        return "";
    }
}

void T_XMWEATHER_vDrawXMAlert(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
    T_XMWEATHER_vDrawTitleBox(b, xmw_alert_title(s_eXMAlertMessage));
}

void T_XMWEATHER_vDrawTitleBox(BITMAP* b, const char* title) {
    const S32 W = b->pixels_wide;
    const FONT_DEF* f = large();
    S32 tw = text_width(f, title);
    S32 baseline = 386;
    if (tw >= W - 38) {
        f = small();
        tw = text_width(f, title);
        baseline = 388;
    }
    const S32 bw = std::min(std::max(tw + 38, S32{384}), W);
    const S32 x0 = 160 + (W - 160 - bw) / 2;
    rounded(b, entry(128), x0, 370, bw, 50, 6, true);
    rounded(b, entry(131), x0 + 1, 371, bw - 2, 48, 5, false);
    rounded(b, entry(131), x0 + 2, 372, bw - 4, 46, 4, false);
    put(b, entry(131), 160 + (W - 160 - tw) / 2, baseline, f, title);
}

void T_XMWEATHER_vLoadStaticImage(void) {
    const MBOX mmc = db_task_mailbox(kTMMC);
    if (mmc == 0) return;
    MutexHold hold(RES_XMWEATHER_POS_IMAGE);
    if (!s_pXMWeatherImage) {
        s_pXMWeatherImage = T_VIEW_pCreateXMWeatherImageBitmap();
        return;
    }
    auto* m = static_cast<MSG_LOAD_XMWEATHER_IMAGE*>(
        H_MEMORY_pvCalloc(1, sizeof(MSG_LOAD_XMWEATHER_IMAGE)));
    m->header.Cmd = CMD_ID_LOAD_XMWEATHER_IMAGE;
    m->ppBitmap = &s_pXMWeatherImage;
    L_MBOX_Send(mmc, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

void T_XMWEATHER_vFreeStaticImage(void) {
    MutexHold hold(RES_XMWEATHER_POS_IMAGE);
    if (!s_pXMWeatherImage) return;
    H_DISPLAY_vFreeDisplayBuffer(s_pXMWeatherImage->pBuffer);
    s_pXMWeatherImage->pBuffer = nullptr;
    G_BUFFERS_vFreeFullScreenBitmapHeader(s_pXMWeatherImage);
    s_pXMWeatherImage = nullptr;
}

void T_XMWEATHER_vDrawWeatherSimView(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
    {
        MutexHold hold(RES_XMWEATHER_POS_IMAGE);
        if (s_pXMWeatherImage) {
            G_BMP_vCopyRegion(s_pXMWeatherImage, b, 0, 0, G_SCREEN_WIDTH);
            return;
        }
    }
    T_XMWEATHER_vLoadStaticImage();
}

void T_XMWEATHER_vDrawWeatherInfoLayer(BITMAP* b, WINDOW_SPECIFICATION_POINTER ws) {
    T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView(b, ws);
}
