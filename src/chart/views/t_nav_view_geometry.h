// A pane's map-to-pixel arithmetic that the chart panes and the overlays
// share: offsets from the view centre across the date line, the projection
// and visibility limits, the clipping and the projection itself, and the
// colours of the raster palette.
#pragma once

#include "chart/views/t_chart_nav.h"
#include "core/runtime/types.h"
#include "graphics/color.h"
#include "graphics/g_types.h"
#include "nav/maths/u_nav_geometry.h"

#include <algorithm>

namespace navoverlay {

constexpr S32 kWorldWidth = 40076600;
constexpr S32 kWorldHalf = 20038300;
// 800 pixels in 2^20ths of a pixel: the projection square's half side.
constexpr S64 k800Pixels = 838860800;

// A map point relative to the view centre, x taken the short way round.
inline POINT rel(const POINT& p, const NAV_VIEW_INFO* pNVI) {
    POINT d{p.x - pNVI->ptCenterMM.x, p.y - pNVI->ptCenterMM.y};
    if (d.x > kWorldHalf)
        d.x -= kWorldWidth;
    else if (d.x < -kWorldHalf)
        d.x += kWorldWidth;
    return d;
}

// Map metres of 800 pixels: the square no projected point leaves.
inline S32 proj_limit(const NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
    if (bRadar) return pNVI->fPixelsPerMM > 0 ? static_cast<S32>(800.0f / pNVI->fPixelsPerMM) : 0;
    return pNVI->nPixelsPerMMM > 0 ? static_cast<S32>(k800Pixels / pNVI->nPixelsPerMMM) : 0;
}

// Map metres of the pane's larger side: whole items beyond it are skipped.
inline S32 vis_limit(const NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
    const BITMAP* b = pNVI->pBitmap;
    const S32 side = b ? std::max<S32>(b->pixels_wide, b->pixels_high) : 800;
    if (bRadar) return pNVI->fPixelsPerMM > 0 ? static_cast<S32>(side / pNVI->fPixelsPerMM) : 0;
    return pNVI->nPixelsPerMMM > 0
               ? static_cast<S32>((static_cast<S64>(side) << 20) / pNVI->nPixelsPerMMM)
               : 0;
}

inline bool inside_open(const POINT& p, S32 L) {
    return p.x > -L && p.x < L && p.y > -L && p.y < L;
}
inline bool inside_closed(const POINT& p, S32 L) {
    return p.x >= -L && p.x <= L && p.y >= -L && p.y <= L;
}

// Clips the segment to the square of +-L. FALSE when it misses the square
// (the integer clipper then pulls both ends onto the square's edge, which
// would draw a piece of edge that the segment never crossed).
inline bool clip_to_box(POINT* a, POINT* b, S32 L) {
    double t0 = 0, t1 = 1;
    const double p[2] = {double(a->x), double(a->y)};
    const double d[2] = {double(b->x) - a->x, double(b->y) - a->y};
    for (int k = 0; k < 2; ++k) {
        if (d[k] == 0) {
            if (p[k] < -L || p[k] > L) return false;
            continue;
        }
        double lo = (-L - p[k]) / d[k], hi = (L - p[k]) / d[k];
        if (lo > hi) std::swap(lo, hi);
        t0 = std::max(t0, lo);
        t1 = std::min(t1, hi);
    }
    if (t0 >= t1) return false; // missed, or touched at one point
    U_NAV_vClipLineToBox(a, b, -L, L);
    return inside_closed(*a, L) && inside_closed(*b, L);
}

// A point relative to the centre to the pane's pixel.
inline void project(POINT* p, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar) {
    if (bRadar)
        U_NAV_vConvertMMToRadarPixel(p, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->fPixelsPerMM);
    else
        U_NAV_vConvertMMToPixel(p, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
}

inline COLOR table(U32 n) {
    return gCOLOR_pcolColorTable[n];
}

} // namespace navoverlay
