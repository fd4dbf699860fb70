// Rendering a 128 x 128 screen tile from the block cache: per grid cell of
// 1/16 degree, its pixel corners once, a vote for its weather value on every
// pixel it covers and its icon flags at its centre pixel; then the icon
// flags thinned so that icons do not crowd. No task and no lock: the caller
// holds what guards the cache and the tile.
#include "nav/maths/u_nav_geometry.h"
#include "weather/tasks/t_xmweather_data_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The map metres of one pixel at a scale of 1 pixel a map metre, in the
// 2^-20 units of the scale.
constexpr S64 kScaleOne = 1 << 20;

bool on_tile(S32 x, S32 y) {
    return x >= 0 && x < XMW_TILE_PIXELS && y >= 0 && y < XMW_TILE_PIXELS;
}

S32 clamp_edge(S32 v) {
    return v < 0 ? 0 : v > XMW_TILE_PIXELS ? XMW_TILE_PIXELS : v;
}

// The block of the range that holds the position, or null.
const DATA_TILE* block_at(const DATA_TILE* set, U32 first, U32 last, double lat, double lon) {
    for (U32 i = first; i <= last; ++i) {
        const DATA_TILE& t = set[i];
        if (!t.flags.bValid || t.u8Resolution == 0) continue;
        const int extent = XMW_BLOCK_CELLS / t.u8Resolution;
        if (t.posStart.lon <= lon && lon < t.posStart.lon + extent &&
            t.posStart.lat - extent < lat && lat <= t.posStart.lat)
            return &t;
    }
    return nullptr;
}

// Pixel of a map point relative to the tile's upper-left corner, whose
// pixel is (0, 127).
POINT to_pixel(S32 dx, S32 dy, S32 scale) {
    POINT p{dx, dy};
    const POINT origin{0, XMW_TILE_PIXELS - 1};
    U_NAV_vConvertMMToPixel(&p, nullptr, &origin, scale);
    return p;
}

void vote(DATA_DETAIL& d, U8 value) {
    // Saturated: a pixel under more than 255 cells (a tile far zoomed out)
    // keeps its count rather than wrapping to a small one.
    if (d.au8Weather[value] < 255) ++d.au8Weather[value];
}

template <typename Flag>
void thin(SCREEN_TILE* tile, int x, int y, Flag DATA_DETAIL::*flag, XmwIconSize size) {
    for (int i = 0; i <= size.width; ++i) {
        if (x + i >= XMW_TILE_PIXELS) break;
        for (int j = 0; j <= size.height; ++j) {
            if (i == 0 && j == 0) continue;
            if (y + j < XMW_TILE_PIXELS) tile->aDetail[x + i][y + j].*flag = 0;
            if (y - j >= 0) tile->aDetail[x + i][y - j].*flag = 0;
        }
    }
}

} // namespace

void T_XMWEATHER_DATA_vPostProcessIcons(SCREEN_TILE* tile, const XmwIconSizes& icons) {
    for (int x = 0; x < XMW_TILE_PIXELS; ++x) {
        for (int y = 0; y < XMW_TILE_PIXELS; ++y) {
            const DATA_DETAIL& d = tile->aDetail[x][y];
            if (d.bLightning) thin(tile, x, y, &DATA_DETAIL::bLightning, icons.lightning);
            if (d.bHail) thin(tile, x, y, &DATA_DETAIL::bHail, icons.hail);
            if (d.bHailNow) thin(tile, x, y, &DATA_DETAIL::bHailNow, icons.hailNow);
            if (d.bShear) thin(tile, x, y, &DATA_DETAIL::bShear, icons.hail);
            if (d.bShearNow) thin(tile, x, y, &DATA_DETAIL::bShearNow, icons.hailNow);
            if (d.u8Wind) thin(tile, x, y, &DATA_DETAIL::u8Wind, icons.wind);
            if (d.bStorm) thin(tile, x, y, &DATA_DETAIL::bStorm, icons.storm);
        }
    }
}

XmwRenderResult xmw_render_tile(SCREEN_TILE* tile, const DATA_TILE* set, const XmwRenderRequest& r,
                                U8 u8Resolution, const XmwIconSizes& icons) {
    XmwRenderResult out{};
    if (r.s32Scale <= 0 || u8Resolution == 0) return out;
    const double step = 1.0 / u8Resolution;
    // The map distance of a tile and a margin: no cell's far corner is
    // taken farther than this.
    const S64 clamp = XMW_TILE_PIXELS * (kScaleOne / r.s32Scale + 1);
    POSITION ul, lr;
    if (nv_Failed(nv_MeterToDegr(&r.ptUL, &ul)) || nv_Failed(nv_MeterToDegr(&r.ptLR, &lr)))
        return out;
    if (ul.lat == lr.lat) lr.lat = ul.lat - step;
    if (ul.lon == lr.lon) lr.lon = ul.lon + step;

    memset(tile, 0, sizeof *tile);
    for (auto& column : tile->aDetail)
        for (DATA_DETAIL& d : column)
            d.au8Weather[XMW_CODE_NO_DATA] = 1;
    tile->Header = {r.ptUL, r.ptLR, r.s32Scale, FALSE};

    const U32 first = r.u32Slot >= XMW_ALL_SLOTS ? 0 : r.u32Slot;
    const U32 last = r.u32Slot >= XMW_ALL_SLOTS ? XMW_SLOTS - 1 : r.u32Slot;
    const bool current = r.eSelection == XMWEATHER_CURRENT_DATA;
    S32 minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 0;; ++i) {
        const double lon = ul.lon + i * step;
        if (!(lon < lr.lon)) break;
        for (int j = 0;; ++j) {
            const double lat = ul.lat - j * step;
            if (!(lat > lr.lat)) break;
            const DATA_TILE* t = block_at(set, first, last, lat, lon);
            if (!t) continue;
            const double res = t->u8Resolution;
            const int cx =
                std::min(XMW_BLOCK_CELLS - 1, static_cast<int>((lon - t->posStart.lon) * res));
            const int cy =
                std::min(XMW_BLOCK_CELLS - 1, static_cast<int>((t->posStart.lat - lat) * res));
            const WEATHER_DATA cell = t->aData[cx][cy];

            const POSITION nw{lat, lon}, se{lat - step, lon + step};
            POINT a, b;
            if (nv_Failed(nv_DegrToMeter(&nw, &a)) || nv_Failed(nv_DegrToMeter(&se, &b))) continue;
            S64 dx = static_cast<S64>(a.x) - r.ptUL.x;
            if (dx >= NV_MAX_X + 1) dx -= NV_WORLD_WIDTH;
            if (dx <= -(NV_MAX_X + 1)) dx += NV_WORLD_WIDTH;
            const POINT p1 = to_pixel(static_cast<S32>(dx), a.y - r.ptUL.y, r.s32Scale);
            // The far corner: east no farther than the clamp (a difference
            // that wrapped negative is taken as the clamp), south likewise.
            S64 dx2 = static_cast<U32>(b.x - r.ptUL.x);
            if (dx2 > clamp) dx2 = clamp;
            const S64 dy2 = -std::min<S64>(std::llabs(static_cast<S64>(b.y) - r.ptUL.y), clamp);
            const POINT p2 = to_pixel(static_cast<S32>(dx2), static_cast<S32>(dy2), r.s32Scale);

            const U8 value = current ? xmw_weather_code(cell.u16CurrentData)
                                     : xmw_forecast_level(cell.u16AdvisoryData);
            for (S32 px = std::max(p1.x, 0); px < p2.x && px < XMW_TILE_PIXELS; ++px)
                for (S32 py = std::min(p1.y, XMW_TILE_PIXELS - 1); py > p2.y && py >= 0; --py)
                    vote(tile->aDetail[px][py], value);

            const S32 mx = p1.x + (p2.x - p1.x) / 2, my = p1.y - (p1.y - p2.y) / 2;
            if (on_tile(mx, my)) {
                DATA_DETAIL& d = tile->aDetail[mx][my];
                if (current) {
                    const U16 w = cell.u16CurrentData;
                    if (w & XMW_CUR_LIGHTNING) d.bLightning = TRUE;
                    if (w & XMW_CUR_HAIL_NOW) d.bHailNow = TRUE;
                    if (w & XMW_CUR_HAIL) d.bHail = TRUE;
                    if (w & XMW_CUR_SHEAR_NOW) d.bShearNow = TRUE;
                    if (w & XMW_CUR_SHEAR) d.bShear = TRUE;
                    d.u8Wind = std::max(d.u8Wind, xmw_wind_level(cell.u16AdvisoryData));
                } else if (cell.u16AdvisoryData & XMW_ADV_STORM) {
                    d.bStorm = TRUE;
                }
            }
            if (!out.rendered) {
                minX = p1.x;
                maxX = p2.x;
                minY = p2.y + 1;
                maxY = p1.y + 1;
            } else {
                minX = std::min(minX, p1.x);
                maxX = std::max(maxX, p2.x);
                minY = std::min(minY, p2.y + 1);
                maxY = std::max(maxY, p1.y + 1);
            }
            out.rendered = true;
            out.u8Resolution = t->u8Resolution;
        }
    }
    if (!out.rendered) return out;
    T_XMWEATHER_DATA_vPostProcessIcons(tile, icons);
    tile->Header.bValid = TRUE;
    out.ptStart = {clamp_edge(minX), clamp_edge(minY)};
    out.ptEnd = {clamp_edge(maxX), clamp_edge(maxY)};
    return out;
}
