// Zoom, view and chart view of a map, and the conversions between Mercator
// metres, absolute map pixels and view pixels.
#include "vchart/Gp2Chart.h"
#include "vchart/ch2_internal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr S64 kMaxNorthing = 15433198;
constexpr S64 kMaxEasting = 20038300;
constexpr S64 kWorldWidth = 40076600;
// Degrees of longitude per Mercator metre on the chart sphere.
constexpr double kDegreesPerMetre = 8.982799339438e-6;
// fMinField x this is the range of a view at level 0.
constexpr double kRangePerField = 0.00026993904776301513;
constexpr double kEpsilon = 2.220446049250313e-16;
constexpr SLONG kDefaultSurface = 512;

// Grid steps in minutes of arc, by trunc(log2 range) + 3.
constexpr std::array<double, 20> kGridStepTable = {
    0.1, 0.1, 0.2, 0.5, 1, 2, 2, 5, 10, 20, 60, 60, 120, 300, 600, 1200, 1200, 2400, 2400, 2400};

double single(double v) {
    return ch2_single(v);
}

// Narrows a 64-bit result to 32 bits as a 32-bit register would hold it.
SLONG wrap32(S64 v) {
    return static_cast<SLONG>(static_cast<U32>(static_cast<U64>(v)));
}

// a / b rounded half away from zero on the sign of the numerator's base,
// as the conversions round: (a + b/2) / b when base >= 0, else (a - b/2) / b;
// divisions truncate. b is not 0.
S64 round_div(S64 a, S64 b, bool up) {
    return (up ? a + b / 2 : a - b / 2) / b;
}

S64 width_of(S64 west, S64 east) {
    const S64 g = east - west;
    return g < 0 ? static_cast<S64>(nv_AllAround(static_cast<S32>(east))) -
                       nv_AllAround(static_cast<S32>(west))
                 : g;
}

ERRORCODE scale_result(const MAPHEADER2& h, SINT level) {
    const S64 limit =
        std::min<S64>(static_cast<S64>(h.sEnvLim.iMaxOvz) + h.sEnvLim.iMaxScale, h.iMaxScale);
    if (level > limit) return CH2_WARN_SCALE_TOO_LARGE;
    if (level < 0) return CH2_WARN_SCALE_NEGATIVE;
    return GP_OK;
}

// A shift count the hardware would take: 0 to 31.
SINT shift_of(SINT k) {
    return std::clamp(k, 0, 31);
}

SLONG surface(SLONG pixels, double ele) {
    return ch2_saturate(std::trunc(pixels * ele));
}

} // namespace

// ------------------------------------------------------------------ zoom

ERRORCODE ch2_CalcMapZoom(MAPCONTEXT2* pMap, SINT iScaling, SINT iWidth, SINT iHeight) {
    const MAPHEADER2& h = pMap->sMapHeader;
    if (h.slResolutionX <= 0 || h.slResolutionY <= 0) return CH2_ERR_ZERO_DIVISOR;
    MAPZOOM2& z = pMap->sMapZoom;
    if (iScaling < h.iMaxScale) {
        z.iScaling = iScaling;
        z.fEle = single(std::exp2(iScaling));
        z.slGCSizeX = surface(iWidth ? iWidth : kDefaultSurface, z.fEle);
        z.slGCSizeY = surface(iHeight ? iHeight : kDefaultSurface, z.fEle);
    } else {
        z.iScaling = h.iMaxScale;
        z.fEle = single(std::exp2(h.iMaxScale));
        z.slGCSizeX = z.slGCSizeY = surface(kDefaultSurface, z.fEle);
    }
    z.slMsize = ch2_saturate(256.0 * std::exp2(shift_of(h.sEnvLim.iMaxOvz)));
    const S64 west = h.slLeftInMercatorMeters, east = h.slRightInMercatorMeters;
    const double width = static_cast<double>(width_of(west, east));
    z.fMmPixX = single(width / h.slResolutionX);
    z.fMmPixY = single(static_cast<double>(static_cast<S64>(h.slTopInMercatorMeters) -
                                           h.slBottomInMercatorMeters) /
                       h.slResolutionY);
    z.fCve = single(west * kDegreesPerMetre);
    z.fCvf = single(z.fMmPixX * kDegreesPerMetre);
    z.fCvd = single(east * kDegreesPerMetre);
    return scale_result(h, iScaling);
}

ERRORCODE ch2_ClearMapZoom(MAPCONTEXT2* pMap) {
    std::memset(&pMap->sMapZoom, 0, sizeof pMap->sMapZoom);
    pMap->sMapZoom.fEle = 1.0;
    return GP_OK;
}

ERRORCODE ch2_GetMapZoom(const MAPCONTEXT2* pMap, MAPZOOM2* pZoom) {
    *pZoom = pMap->sMapZoom;
    return GP_OK;
}

ERRORCODE ch2_SetMapZoom(MAPCONTEXT2* pMap, const MAPZOOM2* pZoom) {
    pMap->sMapZoom = *pZoom;
    return GP_OK;
}

ERRORCODE ch2_SetScreenSize(MAPCONTEXT2* pMap, SINT iWidth, SINT iHeight) {
    MAPZOOM2& z = pMap->sMapZoom;
    z.slGCSizeX = surface(std::max(iWidth, kDefaultSurface), z.fEle);
    z.slGCSizeY = surface(std::max(iHeight, kDefaultSurface), z.fEle);
    return GP_OK;
}

ERRORCODE ch2_CalcScale(MAPCONTEXT2* pMap, DOUBLE dRange, SINT* piLevel) {
    const MAPHEADER2& h = pMap->sMapHeader;
    *piLevel = ch2_saturate(std::floor(0.5 + std::log2(dRange / (kRangePerField * h.fMinField))));
    return scale_result(h, *piLevel);
}

ERRORCODE ch2_CalcRatio(DOUBLE dValue, SINT iDivisor, FLOAT* pfRatio) {
    if (iDivisor == 0) {
        *pfRatio = 0.0;
        return CH2_ERR_ZERO_DIVISOR;
    }
    *pfRatio = single(dValue / std::fabs(static_cast<double>(iDivisor)));
    return GP_OK;
}

// ------------------------------------------------------------------ view

ERRORCODE ch2_CalcMapView(MAPCONTEXT2* pMap, POINT sCentre, SINT iMargin, BOOL* pbCentred) {
    const MAPHEADER2& h = pMap->sMapHeader;
    const MAPZOOM2& z = pMap->sMapZoom;
    MAPVIEW2& v = pMap->sMapView;
    if (z.iScaling == h.iMaxScale) {
        v.sPointScreenOrg = {0, 0};
        *pbCentred = FALSE;
    } else {
        const S64 x = static_cast<S64>(sCentre.x) - z.slGCSizeX / 2;
        const S64 y = static_cast<S64>(sCentre.y) - z.slGCSizeY / 2;
        const S64 maxX = std::max<S64>(static_cast<S64>(h.slResolutionX) - z.slGCSizeX, 0);
        const S64 maxY = std::max<S64>(static_cast<S64>(h.slResolutionY) - z.slGCSizeY, 0);
        const S64 cx = std::clamp<S64>(x, 0, maxX), cy = std::clamp<S64>(y, 0, maxY);
        v.sPointScreenOrg = {static_cast<SLONG>(cx), static_cast<SLONG>(cy)};
        *pbCentred = cx == x && cy == y ? TRUE : FALSE;
    }
    const S64 ox = v.sPointScreenOrg.x, oy = v.sPointScreenOrg.y;
    const S64 m = ch2_saturate(std::trunc(iMargin * z.fEle));
    v.sPointMiddle = {wrap32(ox + z.slGCSizeX / 2), wrap32(oy + z.slGCSizeY / 2)};
    v.sPointLeftBottom = {wrap32(ox + m), wrap32(oy + m)};
    v.sPointRightTop = {wrap32(ox + z.slGCSizeX - m), wrap32(oy + z.slGCSizeY - m)};
    v.fRange = single(h.fMinField * z.fEle * kRangePerField);
    ERRORCODE e = ch2_PixelToMeter(pMap, v.sPointLeftBottom, &v.sLeftBottomInMM);
    if (gp_is_error(e)) return e;
    e = ch2_PixelToMeter(pMap, v.sPointRightTop, &v.sRightTopInMM);
    if (gp_is_error(e)) return e;
    v.fGridStep = ch2_RoundGridStep(std::fabs(v.fRange) <= kEpsilon ? 0.0 : v.fRange);

    const S64 left = v.sLeftBottomInMM.x, right = v.sRightTopInMM.x;
    const S64 bottom = v.sLeftBottomInMM.y, top = v.sRightTopInMM.y;
    POINT g{0, 0};
    if ((bottom >= 0) == (top >= 0)) g.y = static_cast<SLONG>((bottom + top) / 2);
    if ((left >= 0) == (right >= 0))
        g.x = static_cast<SLONG>((left + right) / 2);
    else if (left >= 0 && right < 0)
        g.x = 20038299; // the view crosses the 180th meridian
    POSITION deg;
    e = nv_MeterToDegr(&g, &deg);
    if (nv_Failed(e)) return e;
    nv_DistCorrection(deg.lat, &v.fGridKlat);
    v.sGridMiddle.lat = std::floor(60.0 * deg.lat / v.fGridStep) * v.fGridStep;
    v.sGridMiddle.lon = std::floor(60.0 * deg.lon / v.fGridStep) * v.fGridStep;
    return sCentre.x > h.slResolutionX || sCentre.y > h.slResolutionY ? CH2_WARN_OUTSIDE_MAP
                                                                      : GP_OK;
}

ERRORCODE ch2_ClearMapView(MAPCONTEXT2* pMap) {
    std::memset(&pMap->sMapView, 0, sizeof pMap->sMapView);
    return GP_OK;
}

ERRORCODE ch2_GetMapView(const MAPCONTEXT2* pMap, MAPVIEW2* pView) {
    *pView = pMap->sMapView;
    return GP_OK;
}

ERRORCODE ch2_SetMapView(MAPCONTEXT2* pMap, const MAPVIEW2* pView) {
    pMap->sMapView = *pView;
    return GP_OK;
}

ERRORCODE ch2_IsPointInsideView(const MAPCONTEXT2* pMap, POINT sPoint, SINT iMargin,
                                BOOL* pbInside) {
    const MAPVIEW2& v = pMap->sMapView;
    const S64 x = sPoint.x, y = sPoint.y, m = iMargin;
    *pbInside = v.sPointLeftBottom.x + m <= x && x <= v.sPointRightTop.x - m &&
                        v.sPointLeftBottom.y + m <= y && y <= v.sPointRightTop.y - m
                    ? TRUE
                    : FALSE;
    return GP_OK;
}

ERRORCODE ch2_IsSegmentOutsideView(const MAPCONTEXT2* pMap, POINT sA, POINT sB, SINT iMargin,
                                   BOOL* pbOutside) {
    const MAPVIEW2& v = pMap->sMapView;
    const S64 m = iMargin;
    auto axis = [&](S64 a, S64 b, S64 low, S64 high) {
        return (a >= low + m || b >= low + m) && (a <= high - m || b <= high - m);
    };
    const bool touches = axis(sA.x, sB.x, v.sPointLeftBottom.x, v.sPointRightTop.x) &&
                         axis(sA.y, sB.y, v.sPointLeftBottom.y, v.sPointRightTop.y);
    *pbOutside = touches ? FALSE : TRUE;
    return GP_OK;
}

ERRORCODE ch2_ViewIntersection(const MAPCONTEXT2* pMap, DOUBLE dSlope, DOUBLE dIntercept,
                               POINT* pFirst, POINT* pSecond) {
    const MAPVIEW2& v = pMap->sMapView;
    const SLONG left = v.sPointLeftBottom.x, bottom = v.sPointLeftBottom.y;
    const SLONG right = v.sPointRightTop.x, top = v.sPointRightTop.y;
    POINT* out[2] = {pFirst, pSecond};
    int found = 0;
    if (std::fabs(dSlope) < 5729.577893) {
        for (SLONG x : {left, right}) {
            const SLONG y = ch2_saturate(std::trunc(dIntercept + dSlope * x));
            if (found < 2 && bottom <= y && y <= top) *out[found++] = {x, y};
        }
    }
    if (std::fabs(dSlope) > 0 && found < 2) {
        const SLONG x = ch2_saturate(std::trunc((bottom - dIntercept) / dSlope));
        if (left <= x && x <= right) *out[found++] = {x, bottom};
        if (found < 2) *pSecond = {ch2_saturate(std::trunc((top - dIntercept) / dSlope)), top};
    }
    return GP_OK;
}

FLOAT ch2_RoundGridStep(DOUBLE dRange) {
    if (!(dRange > 0)) return single(kGridStepTable[0]);
    const double index = std::trunc(std::log2(dRange)) + 3;
    return single(kGridStepTable[static_cast<size_t>(std::clamp(index, 0.0, 19.0))]);
}

ERRORCODE ch2_CalcChartView(MAPCONTEXT2* pMap) {
    const SINT k = shift_of(pMap->sMapHeader.sEnvLim.iMaxOvz);
    const MAPZOOM2& z = pMap->sMapZoom;
    CHARTVIEW2& c = pMap->sChartView;
    c.iZoomLevel = ch2_saturate(std::floor(0.5 + std::log2(pMap->sMapView.fRange))) + 3;
    c.iScaling = z.iScaling - k;
    c.ulViewOrigX = static_cast<UINT32>(pMap->sMapView.sPointScreenOrg.x >> k);
    c.ulViewOrigY = static_cast<UINT32>(pMap->sMapView.sPointScreenOrg.y >> k);
    c.ulViewSizeX = static_cast<UINT32>(z.slGCSizeX >> k);
    c.ulViewSizeY = static_cast<UINT32>(z.slGCSizeY >> k);
    return GP_OK;
}

ERRORCODE ch2_ClearChartView(MAPCONTEXT2* pMap) {
    std::memset(&pMap->sChartView, 0, sizeof pMap->sChartView);
    return GP_OK;
}

// ----------------------------------------------------------- conversions

ERRORCODE ch2_MeterToPixel(const MAPCONTEXT2* pMap, POINT sMeters, POINT* pPixel) {
    const MAPHEADER2& h = pMap->sMapHeader;
    *pPixel = {0, 0};
    if (std::llabs(static_cast<S64>(sMeters.y)) > kMaxNorthing) return CH2_ERR_LATITUDE_RANGE;
    if (std::llabs(static_cast<S64>(sMeters.x)) > kMaxEasting) return CH2_ERR_LONGITUDE_RANGE;
    const S64 south = h.slBottomInMercatorMeters, west = h.slLeftInMercatorMeters;
    const S64 d = static_cast<S64>(h.slTopInMercatorMeters) - south;
    S64 g = static_cast<S64>(h.slRightInMercatorMeters) - west;
    S64 b = sMeters.x - west;
    if (g < 0) {
        g = width_of(west, h.slRightInMercatorMeters);
        b = static_cast<S64>(nv_AllAround(sMeters.x)) - nv_AllAround(static_cast<S32>(west));
    }
    // A map with no extent has no pixels to convert to.
    if (d == 0 || g == 0) return CH2_ERR_ZERO_DIVISOR;
    const S64 ry = h.slResolutionY, rx = h.slResolutionX;
    const S64 py = round_div(ry * (sMeters.y - south), d, sMeters.y >= south);
    const S64 px = round_div(rx * b, g, b >= 0);
    *pPixel = {wrap32(px), wrap32(py)};
    return 0 <= px && px <= rx && 0 <= py && py <= ry ? GP_OK : CH2_WARN_OUTSIDE_MAP;
}

ERRORCODE ch2_PixelToMeter(const MAPCONTEXT2* pMap, POINT sPixel, POINT* pMeters) {
    const MAPHEADER2& h = pMap->sMapHeader;
    const S64 rx = h.slResolutionX, ry = h.slResolutionY;
    if (rx == 0 || ry == 0) {
        *pMeters = {0, 0};
        return CH2_ERR_ZERO_DIVISOR;
    }
    const S64 south = h.slBottomInMercatorMeters, west = h.slLeftInMercatorMeters;
    const S64 my = south + round_div(sPixel.y * (static_cast<S64>(h.slTopInMercatorMeters) - south),
                                     ry, sPixel.y >= 0);
    const S64 e = width_of(west, h.slRightInMercatorMeters);
    S64 mx = west + round_div(sPixel.x * e, rx, sPixel.x >= 0);
    if (mx > kMaxEasting) mx -= kWorldWidth;
    if (mx < -kMaxEasting) mx += kWorldWidth;
    *pMeters = {wrap32(mx), wrap32(my)};
    return 0 <= sPixel.y && sPixel.y <= ry && 0 <= sPixel.x && sPixel.x <= rx
               ? GP_OK
               : CH2_WARN_OUTSIDE_MAP;
}

ERRORCODE ch2_AbsolutePixels(const MAPCONTEXT2* pMap, POINT sView, POINT* pAbsolute) {
    const SINT s = pMap->sMapZoom.iScaling;
    const POINT& o = pMap->sMapView.sPointScreenOrg;
    auto scale = [s](S64 p) -> S64 {
        if (s >= 32) return 0;
        if (s < 0) return p >> std::min(-s, 31);
        return p << s;
    };
    *pAbsolute = {wrap32(scale(sView.x) + o.x), wrap32(scale(sView.y) + o.y)};
    return GP_OK;
}

ERRORCODE ch2_RelativePixels(const MAPCONTEXT2* pMap, POINT sAbsolute, POINT* pView) {
    const SINT s = pMap->sMapZoom.iScaling;
    const POINT& o = pMap->sMapView.sPointScreenOrg;
    auto scale = [s](S64 p) -> S64 { return s < 0 ? p << std::min(-s, 31) : p >> std::min(s, 31); };
    *pView = {wrap32(scale(static_cast<S64>(sAbsolute.x) - o.x)),
              wrap32(scale(static_cast<S64>(sAbsolute.y) - o.y))};
    return GP_OK;
}

ERRORCODE ch2_GeographicToPixel(const MAPCONTEXT2* pMap, const DMS_POSITION* pDms, POINT* pPixel) {
    POINT m;
    const ERRORCODE e = nv_GeographicToMeters(&m, pDms);
    if (nv_Failed(e)) return e;
    return ch2_MeterToPixel(pMap, m, pPixel);
}

ERRORCODE ch2_DegrToPixel(const MAPCONTEXT2* pMap, const POSITION* pPos, POINT* pPixel) {
    POINT m;
    const ERRORCODE e = nv_DegrToMeter(pPos, &m);
    if (nv_Failed(e)) return e;
    return ch2_MeterToPixel(pMap, m, pPixel);
}

void ch2_PixelToGeographic(const MAPCONTEXT2* pMap, POINT sPixel, DMS_POSITION* pDms) {
    POINT m;
    if (!gp_is_error(ch2_PixelToMeter(pMap, sPixel, &m))) nv_MetersToGeographic(&m, pDms);
}

void ch2_PixelToDegr(const MAPCONTEXT2* pMap, POINT sPixel, POSITION* pPos) {
    POINT m;
    if (!gp_is_error(ch2_PixelToMeter(pMap, sPixel, &m))) nv_MeterToDegr(&m, pPos);
}

// ----------------------------------------------------------------- range

ERRORCODE ch2_LinearDistance(const MAPCONTEXT2* pMap, POINT sA, POINT sB, BOOL bInMeters,
                             DOUBLE* pdDistance) {
    *pdDistance = 0.0;
    if (!bInMeters) {
        ch2_PixelToMeter(pMap, sA, &sA);
        ch2_PixelToMeter(pMap, sB, &sB);
    }
    double course = 0.0;
    nv_RouteAngle(&sA, &sB, &course);
    POSITION a, b;
    ERRORCODE e = nv_MeterToDegr(&sA, &a);
    if (nv_Failed(e)) return e;
    e = nv_MeterToDegr(&sB, &b);
    if (nv_Failed(e)) return e;
    return nv_CalcDistance(&a, &b, course, pdDistance);
}

ERRORCODE ch2_AutoRange(POINT sA, POINT sB, DOUBLE dMinRange, SINT iSurface, DOUBLE* pdRange) {
    *pdRange = 0.0;
    const POINT corner1{sA.x, sB.y}, corner2{sB.x, sA.y};
    double d[3];
    const POINT pairs[3][2] = {{sA, corner1}, {corner1, sB}, {sA, corner2}};
    for (int i = 0; i < 3; ++i) {
        const ERRORCODE e = ch2_LinearDistance(nullptr, pairs[i][0], pairs[i][1], TRUE, &d[i]);
        if (gp_is_error(e)) return e;
    }
    double l = std::max({d[0], d[1], d[2]});
    if (l <= kEpsilon) {
        *pdRange = dMinRange;
        return CH2_WARN_ZERO_EXTENT;
    }
    l = single(l / 2);
    double r;
    ch2_RoundRange(l, &r);
    r = std::max(r, dMinRange);
    const double t = single(iSurface / 512.0);
    // Bounded: r doubles each round, and a range of 0 is refused above.
    for (int i = 0; i < 2048 && t < l / r; ++i)
        r *= 2;
    *pdRange = r;
    return GP_OK;
}

ERRORCODE ch2_RoundRange(DOUBLE dX, DOUBLE* pdRange) {
    *pdRange = single(std::exp(std::ceil(std::log2(dX)) * 0.69314718));
    return GP_OK;
}

ERRORCODE ch2_RoundToMileFrac(DOUBLE dValue, DOUBLE dStep, DOUBLE* pdResult) {
    if (!(dStep > 0)) {
        *pdResult = 0.0;
        return CH2_ERR_ROUNDING_STEP;
    }
    *pdResult = single(dStep * std::floor((dValue + dStep / 2) / dStep));
    return GP_OK;
}

ERRORCODE ctk2r_GetViewRange(const MAPCONTEXT2* pMap, DOUBLE* pdRange) {
    if (pMap->sMapHeader.iMapId == -1) return CH2_ERR_NO_MAP;
    const double a = pMap->sMapView.fRange;
    struct RUNG {
        double value, tolerance;
    };
    static constexpr RUNG kLadder[] = {{1.0 / 32, 1.0 / 64}, {1.0 / 16, 1.0 / 32},
                                       {1.0 / 8, 1.0 / 16},  {1.0 / 4, 1.0 / 16},
                                       {1.0 / 2, 1.0 / 16},  {1.0, 1.0 / 16}};
    for (const RUNG& r : kLadder)
        if (std::fabs(a - r.value) <= r.tolerance) {
            *pdRange = r.value;
            return GP_OK;
        }
    *pdRange = std::floor(a + 0.5);
    return GP_OK;
}
