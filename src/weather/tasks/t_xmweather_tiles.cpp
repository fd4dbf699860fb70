// The screen picture of the weather: the map window of 8 x 4 tiles around
// the weather chart's centre, moved in whole tiles; the tile requests to the
// data task and its responses (a response for a tile that has moved since is
// dropped); the pixel weather as the most votes with severity breaking
// ties; the loop-playback captures.
#include "chart/views/t_chart_nav.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_utils.h"
#include "weather/tasks/t_xmweather_internal.h"
#include "chart/client/chart_client.h"

#include <cstring>

namespace {

constexpr FOURCHARID kSNCW = FCID("SNCW"), kILAT = FCID("ILAT"), kILON = FCID("ILON"),
                     kIWPM = FCID("IWPM"), kICAC = FCID("ICAC"), kICLT = FCID("ICLT"),
                     kICLN = FCID("ICLN"), kSCOT = FCID("SCOT"), kSCON = FCID("SCON"),
                     kIDTM = FCID("IDTM");
constexpr S64 kScaleOne = S64{1} << 20;

XMWEATHER_OVERLAY_TILE* set_of(U32 u32Source) {
    return u32Source < 3 ? s_aLoopPlaybackImage[u32Source] : s_aXMWeatherOverlayTiles;
}

// Every pixel whose x and y agree modulo 8 shows "No Data".
void paint_hatch(XMWEATHER_OVERLAY_TILE& t) {
    memset(t.aWeather, 0, sizeof t.aWeather);
    memset(t.aIcons, 0, sizeof t.aIcons);
    for (int x = 0; x < XMW_TILE_PIXELS; ++x)
        for (int y = 0; y < XMW_TILE_PIXELS; ++y)
            if (((x ^ y) & 7) == 0) t.aWeather[x][y] = XMW_HATCH;
}

MSG_XMWEATHER_OVERLAY_DATA_REQUEST* new_request() {
    auto* m = static_cast<MSG_XMWEATHER_OVERLAY_DATA_REQUEST*>(
        H_MEMORY_pvCalloc(1, sizeof(MSG_XMWEATHER_OVERLAY_DATA_REQUEST)));
    m->header.Cmd = CMD_ID_XMWEATHER_OVERLAY_DATA_REQUEST;
    return m;
}

void append(MSG_XMWEATHER_OVERLAY_DATA_REQUEST* m, const XMWEATHER_OVERLAY_TILE& t, U8 idx) {
    const U8 n = m->u8NumberOfTiles;
    if (n >= XMW_MAX_REQUEST_TILES) return;
    m->ptULMM[n] = t.Header.ptULMM;
    m->ptLRMM[n] = t.Header.ptLRMM;
    m->aTileIdx[n] = idx;
    m->u8NumberOfTiles = static_cast<U8>(n + 1);
}

void send_request(MSG_XMWEATHER_OVERLAY_DATA_REQUEST* m, U32 source, S32 scale) {
    m->u32DataSource = source;
    m->eSelection = xmw_selection();
    m->s32PixelsPerMM = scale;
    L_MBOX_Send(M_XMWEATHER_DATA, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

// Non-negative x divided by a positive step, rounded up to whole steps.
S64 whole_steps(S64 x, S64 step) {
    return x <= 0 ? 0 : (x + step - 1) / step * step;
}

} // namespace

bool xmw_fetch_point(FOURCHARID kx, FOURCHARID ky, POINT* p) {
    S32 x = 0, y = 0;
    if (!H_DATABASE_bFetchS32(kx, &x, nullptr, nullptr) ||
        !H_DATABASE_bFetchS32(ky, &y, nullptr, nullptr))
        return false;
    *p = {x, y};
    return true;
}

S32 xmw_wrap(S64 e) {
    if (e > XMW_WRAP_EAST) e -= XMW_WORLD;
    if (e < -XMW_WRAP_EAST) e += XMW_WORLD;
    return static_cast<S32>(e);
}

S32 xmw_clamp(S64 n) {
    return static_cast<S32>(n < -XMW_MAX_NORTH  ? -XMW_MAX_NORTH
                            : n > XMW_MAX_NORTH ? XMW_MAX_NORTH
                                                : n);
}

XMWEATHER_DATA_SELECTION xmw_selection() {
    return s_bDisplayCurrentData ? XMWEATHER_CURRENT_DATA : XMWEATHER_FORECAST_DATA;
}

BOOLEAN T_XMWEATHER_bInitWeatherData(void) {
    S32 zoom = 0;
    const BOOLEAN got = H_DATABASE_bFetchS32(kSNCW, &zoom, nullptr, nullptr);
    POINT centre{};
    const bool boat = xmw_fetch_point(kILON, kILAT, &centre);
    if (!got || zoom < 8 || zoom > 31) return FALSE;
    if (!boat) return FALSE;
    S32 scale = 0;
    BOOLEAN valid = FALSE;
    s_bScaleFromZoom = FALSE;
    if (!H_DATABASE_bFetchS32(kIWPM, &scale, &valid, nullptr) || !valid || scale <= 0) {
        scale = static_cast<S32>(U32{1} << (32 - zoom));
        s_s32WeatherChartPixelsPerMM = scale;
        s_bScaleFromZoom = TRUE;
    }
    BOOLEAN cursor = FALSE, cursorValid = FALSE;
    POINT c;
    if (T_NAV_WEATHER_bIsMyWeatherCursorView(UNKNOWN_VIEW, UNKNOWN_SPLIT) &&
        H_DATABASE_bFetchBoolean(kICAC, &cursor, &cursorValid, nullptr) && cursorValid && cursor &&
        xmw_fetch_point(kICLN, kICLT, &c))
        centre = c;
    POINT offset;
    if (xmw_fetch_point(kSCON, kSCOT, &offset) && (offset.x != 0 || offset.y != 0)) {
        centre.x = xmw_wrap(static_cast<S64>(centre.x) + offset.x);
        centre.y = xmw_clamp(static_cast<S64>(centre.y) + offset.y);
    }
    T_XMWEATHER_bSetMapBorders(centre, 800, static_cast<S32>(kScaleOne / scale), TRUE);
    T_XMWEATHER_vUpdateAllPixelTiles(XMW_LIVE_FRAME, scale);
    return TRUE;
}

BOOLEAN T_XMWEATHER_bSetMapBorders(POINT c, S32 s32Width, S32 m, BOOLEAN bInitBorders) {
    if (m <= 0) m = 1;
    const S64 T = S64{XMW_TILE_PIXELS} * m;
    if (bInitBorders || !s_bWeatherMapBordersInited) {
        s_s32WeatherMapLeftBorder = static_cast<S32>(c.x - S64{512} * m);
        s_s32WeatherMapRightBorder = static_cast<S32>(c.x + S64{512} * m);
        s_s32WeatherMapLowerBorder = static_cast<S32>(c.y - S64{256} * m);
        s_s32WeatherMapUpperBorder = static_cast<S32>(c.y + S64{256} * m);
        s_bWeatherMapBordersInited = TRUE;
        return TRUE;
    }
    bool moved = false;
    const S64 W = S64{s32Width} * m;
    const S64 L = c.x - W / 2;
    S64 left = s_s32WeatherMapLeftBorder, right = s_s32WeatherMapRightBorder;
    if (L < left) {
        const S64 s = whole_steps(left - L, T);
        left -= s;
        right -= s;
        moved = true;
    } else if (right < L + W) {
        const S64 s = whole_steps(L + W - right, T);
        left += s;
        right += s;
        moved = true;
    }
    s_s32WeatherMapLeftBorder = static_cast<S32>(left);
    s_s32WeatherMapRightBorder = static_cast<S32>(right);
    S64 upper = s_s32WeatherMapUpperBorder, lower = s_s32WeatherMapLowerBorder;
    const S64 U = c.y + S64{240} * m;
    if (upper < U) {
        const S64 s = whole_steps(U - upper, T);
        upper += s;
        lower += s;
        moved = true;
    } else if (U - S64{480} * m < lower) {
        // The window's bottom must lie at or below the visible bottom.
        const S64 s = whole_steps(lower - (U - S64{480} * m), T);
        upper -= s;
        lower -= s;
        moved = true;
    }
    s_s32WeatherMapUpperBorder = static_cast<S32>(upper);
    s_s32WeatherMapLowerBorder = static_cast<S32>(lower);
    return moved ? TRUE : FALSE;
}

void T_XMWEATHER_vUpdateAllPixelTiles(U32 u32DataSourceIdx, S32 s32PixelsPerMM) {
    if (s32PixelsPerMM <= 0) return;
    const S64 m = kScaleOne / s32PixelsPerMM;
    const S64 T = XMW_TILE_PIXELS * m;
    XMWEATHER_OVERLAY_TILE* set = set_of(u32DataSourceIdx);
    s_bSavedBitmapValid = FALSE;
    POINT ul{xmw_wrap(s_s32WeatherMapLeftBorder), xmw_clamp(s_s32WeatherMapUpperBorder)};
    POINT lr{xmw_wrap(s_s32WeatherMapRightBorder), xmw_clamp(s_s32WeatherMapLowerBorder)};
    T_XMWEATHER_DATA_u8CheckResolution(&ul, &lr);
    MSG_XMWEATHER_OVERLAY_DATA_REQUEST* m2 = new_request();
    for (int col = 0; col < XMW_TILE_COLUMNS; ++col) {
        for (int row = 0; row < XMW_TILE_ROWS; ++row) {
            const U8 idx = static_cast<U8>(XMW_TILE_ROWS * col + row);
            XMWEATHER_OVERLAY_TILE& t = set[idx];
            const S64 west = S64{s_s32WeatherMapLeftBorder} + col * T;
            t.Header.ptULMM = {xmw_wrap(west), xmw_clamp(s_s32WeatherMapUpperBorder - row * T)};
            t.Header.ptLRMM = {xmw_wrap(west + T), xmw_clamp(t.Header.ptULMM.y - T)};
            t.Header.s32PixelsPerMM = s32PixelsPerMM;
            paint_hatch(t);
            t.Header.bValid = TRUE;
            append(m2, t, idx);
        }
    }
    send_request(m2, u32DataSourceIdx, s32PixelsPerMM);
}

void T_XMWEATHER_vUpdateTileData(U8 u8TileIdx, S32 s32MMPerPixel, S32 s32PixelsPerMM) {
    if (u8TileIdx >= XMW_SCREEN_TILES) return;
    XMWEATHER_OVERLAY_TILE& t = s_aXMWeatherOverlayTiles[u8TileIdx];
    const S64 T = S64{XMW_TILE_PIXELS} * s32MMPerPixel;
    const S64 width = S64{s_s32WeatherMapRightBorder} - s_s32WeatherMapLeftBorder;
    const S64 height = S64{s_s32WeatherMapUpperBorder} - s_s32WeatherMapLowerBorder;
    S64 west = t.Header.ptULMM.x, north = t.Header.ptULMM.y;
    bool moved = false;
    if (west < s_s32WeatherMapLeftBorder) {
        west += width;
        moved = true;
    } else if (west > s_s32WeatherMapRightBorder) {
        west -= width;
        moved = true;
    }
    if (north > s_s32WeatherMapUpperBorder) {
        north -= height;
        moved = true;
    } else if (north < s_s32WeatherMapLowerBorder) {
        north += height;
        moved = true;
    }
    if (!moved) return;
    t.Header.ptULMM = {xmw_wrap(west), xmw_clamp(north)};
    t.Header.ptLRMM = {xmw_wrap(west + T), xmw_clamp(north - T)};
    paint_hatch(t);
    t.Header.s32PixelsPerMM = s32PixelsPerMM;
    t.Header.bValid = TRUE;
    MSG_XMWEATHER_OVERLAY_DATA_REQUEST* m = new_request();
    append(m, t, u8TileIdx);
    send_request(m, XMW_LIVE_FRAME, s32PixelsPerMM);
}

void T_XMWEATHER_vHandleOverlayNewData(const MSG_XMWEATHER_OVERLAY_NEW_DATA* n) {
    auto* m = static_cast<MSG_XMWEATHER_OVERLAY_NEW_DATA_REQUEST*>(
        H_MEMORY_pvCalloc(1, sizeof(MSG_XMWEATHER_OVERLAY_NEW_DATA_REQUEST)));
    m->header.Cmd = CMD_ID_XMWEATHER_OVERLAY_NEW_DATA_REQUEST;
    m->u8Resolution = n->u8Resolution;
    m->u32DataIdx = n->u32DataIdx;
    m->s32PixelsPerMM = s_s32WeatherChartPixelsPerMM;
    m->eSelection = xmw_selection();
    for (U8 i = 0; i < XMW_SCREEN_TILES; ++i) {
        const XMWEATHER_DATA_HEADER& h = s_aXMWeatherOverlayTiles[i].Header;
        if (n->ptULMM.x <= h.ptLRMM.x && h.ptLRMM.y <= n->ptULMM.y && h.ptULMM.x <= n->ptLRMM.x &&
            n->ptLRMM.y <= h.ptULMM.y) {
            const U8 k = m->u8NumberOfTiles++;
            m->ptULMM[k] = h.ptULMM;
            m->ptLRMM[k] = h.ptLRMM;
            m->au8TileIdx[k] = i;
        }
    }
    if (m->u8NumberOfTiles == 0) {
        H_MEMORY_vFree(m);
        return;
    }
    L_MBOX_Send(M_XMWEATHER_DATA, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

void T_XMWEATHER_vHandleOverlayResponse(const MSG_XMWEATHER_OVERLAY_TILE_RESPONSE* m) {
    if (m->u8TileIdx >= XMW_SCREEN_TILES) return;
    XMWEATHER_OVERLAY_TILE& t = set_of(m->u32DataSource)[m->u8TileIdx];
    XMWEATHER_DATA_HEADER h{};
    T_XMWEATHER_DATA_vReadOverlayTileHeader(&h);
    if (h.ptULMM.x != t.Header.ptULMM.x || h.ptULMM.y != t.Header.ptULMM.y ||
        h.ptLRMM.x != t.Header.ptLRMM.x || h.ptLRMM.y != t.Header.ptLRMM.y)
        return;
    if (!t.Header.bValid) paint_hatch(t);
    auto edge = [](S32 v) { return v < 0 ? 0 : v > XMW_TILE_PIXELS ? XMW_TILE_PIXELS : v; };
    const S32 x0 = edge(m->ptNewDataStart.x), x1 = edge(m->ptNewDataEnd.x);
    const S32 y0 = edge(m->ptNewDataStart.y), y1 = edge(m->ptNewDataEnd.y);
    for (S32 x = x0; x < x1; ++x) {
        for (S32 y = y0; y < y1; ++y) {
            if (m->eSelection == XMWEATHER_CURRENT_DATA) {
                const U8 w = T_XMWEATHER_u8GetPixelWeather(x, y, XMWEATHER_CURRENT_DATA);
                if (w != XMW_HATCH) t.aWeather[x][y] = w;
                U8 f = 0;
                if (T_XMWEATHER_DATA_bGetPixelLightning(x, y)) f |= XMW_ICON_LIGHTNING;
                if (T_XMWEATHER_DATA_bGetPixelHailNow(x, y)) f |= XMW_ICON_HAIL_NOW;
                if (T_XMWEATHER_DATA_bGetPixelHail(x, y)) f |= XMW_ICON_HAIL;
                if (T_XMWEATHER_DATA_bGetPixelShearNow(x, y)) f |= XMW_ICON_SHEAR_NOW;
                if (T_XMWEATHER_DATA_bGetPixelShear(x, y)) f |= XMW_ICON_SHEAR;
                f |= static_cast<U8>((T_XMWEATHER_DATA_u8GetPixelWind(x, y) & 3)
                                     << XMW_ICON_WIND_SHIFT);
                t.aIcons[x][y] = f;
            } else if (m->eSelection == XMWEATHER_FORECAST_DATA) {
                t.aWeather[x][y] = T_XMWEATHER_u8GetPixelWeather(x, y, XMWEATHER_FORECAST_DATA);
                t.aIcons[x][y] = T_XMWEATHER_DATA_bGetPixelStorm(x, y) ? XMW_ICON_STORM : 0;
            }
        }
    }
    t.Header.bValid = TRUE;
    if (s_bDisplayRetrieveDataMsg && h.s32PixelsPerMM == s_s32ZoomPixelsPerMM) {
        T_XMWEATHER_vDisplayRetrievingDataMsg(FALSE);
        s_s32ZoomPixelsPerMM = 0;
    }
    s_bSavedBitmapValid = FALSE;
}

U8 xmw_pick_weather(const U8* counts, int n, XMWEATHER_DATA_SELECTION sel) {
    int best = -1;
    for (int i = 0; i < n; ++i) {
        if (counts[i] == 0) continue;
        if (best < 0 || counts[i] > counts[best] ||
            (counts[i] == counts[best] &&
             U_XMWEATHER_u8GetWeatherSeverity(static_cast<U8>(i), sel) >
                 U_XMWEATHER_u8GetWeatherSeverity(static_cast<U8>(best), sel)))
            best = i;
    }
    return best < 0 ? 0 : static_cast<U8>(best);
}

U8 T_XMWEATHER_u8GetPixelWeather(S32 x, S32 y, XMWEATHER_DATA_SELECTION sel) {
    U8 counts[XMW_WEATHER_CODES] = {};
    T_XMWEATHER_DATA_vGetPixelWeatherArray(x, y, counts, sel);
    return xmw_pick_weather(counts, sel == XMWEATHER_CURRENT_DATA ? XMW_WEATHER_CODES : 4, sel);
}

void T_XMWEATHER_vCaptureLoopPlayback(void) {
    const U8 i = s_nNextLoopPlaybackImageCaptureIdx % 3;
    U32 now = 0;
    H_DATABASE_bFetchU32(kIDTM, &now, nullptr, nullptr);
    s_au32LoopPlaybackImageTimestamp[i] = now;
    memcpy(s_aLoopPlaybackImage[i], s_aXMWeatherOverlayTiles, sizeof s_aXMWeatherOverlayTiles);
    T_XMWEATHER_DATA_vCaptureLoopPlaybackData(i);
    s_nNextLoopPlaybackImageCaptureIdx = static_cast<U8>((i + 1) % 3);
}

void T_XMWEATHER_vReDrawLoopPlaybackTiles(void) {
    // Each captured set is built anew over the current window, from the
    // weather the data task captured with it.
    for (U32 i = 0; i < 3; ++i)
        if (s_au32LoopPlaybackImageTimestamp[i] != 0)
            T_XMWEATHER_vUpdateAllPixelTiles(i, s_s32WeatherChartPixelsPerMM);
}
