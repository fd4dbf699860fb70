// The latitude/longitude grid of the 2D chart panes: parallels and meridians
// at round values in the user's map datum, drawn directly onto a pane or,
// inside a background render, above the chart's areas and below its lines.
#include "chart/views/t_chart_view.h"
#include "chart/pool/u_chart_generic.h"
#include "core/runtime/h_database.h"
#include "nav/maths/datum.h"
#include "nav/maths/u_nav_geometry.h"
#include "chart/client/chart_client.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr S32 kFirstScale = 8;
constexpr S32 kLastScale = 25;
constexpr S32 kWorldHalf = 20038300;
// Half a second of arc: a line this close to a whole minute or degree is one.
constexpr double kHalfSecond = 1.0 / 7200.0;

// Spacing in degrees without a chart under the grid, scales 8 to 25.
constexpr double dLatLonLineSpacing[] = {1.0 / 7200, 1.0 / 3600, 1.0 / 3600, 1.0 / 1800, 1.0 / 720,
                                         1.0 / 360,  1.0 / 240,  1.0 / 120,  1.0 / 60,   1.0 / 30,
                                         1.0 / 12,   1.0 / 6,    0.25,       0.5,        1,
                                         2,          5,          10};
// Over a chart picture.
constexpr double dLatLonLineSpacingCartography[] = {
    1.0 / 3600, 1.0 / 1800, 1.0 / 1200, 1.0 / 600, 1.0 / 240, 1.0 / 120,
    1.0 / 60,   1.0 / 30,   1.0 / 20,   1.0 / 10,  0.25,      0.5,
    1,          2,          3,          6,         15,        30};
static_assert(std::size(dLatLonLineSpacing) == kLastScale - kFirstScale + 1);
static_assert(std::size(dLatLonLineSpacingCartography) == kLastScale - kFirstScale + 1);

} // namespace

SLONG T_CHART_nGridLineColour(double value) {
    const double degrees = std::fmod(std::fabs(value), 1.0);
    if (degrees < kHalfSecond || degrees > 1.0 - kHalfSecond) return 16;
    const double minutes = std::fmod(std::fabs(value), 1.0 / 60);
    if (minutes < kHalfSecond || minutes > 1.0 / 60 - kHalfSecond) return 17;
    return 18;
}

namespace {

void draw(NAV_VIEW_INFO* pNVI, POINT a, POINT b) {
    U_NAV_vConvertMMToPixel(&a, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
    U_NAV_vConvertMMToPixel(&b, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
    gr_SetAbsPenPos(&pNVI->GrContext, a.x, a.y);
    gr_DrawAbsLine(&pNVI->GrContext, b.x, b.y);
}

} // namespace

double T_CHART_dGridSpacing(S32 nChartScale, BOOLEAN bHasCartography) {
    // The no-chart pane also draws below scale 8: the tables end there.
    const S32 row = std::clamp(nChartScale, kFirstScale, kLastScale) - kFirstScale;
    return bHasCartography ? dLatLonLineSpacingCartography[row] : dLatLonLineSpacing[row];
}

BOOLEAN T_CHART_bRenderLatLonPair(NAV_VIEW_INFO* pNVI, POSITION posStep, S32 nLimitsMM, S32 Datum) {
    POSITION wgs{};
    Datum_2_WGS84(static_cast<DATUM_PLANE>(Datum), posStep.lat, posStep.lon, &wgs.lat, &wgs.lon);
    POINT mm{};
    if (gp_is_error(nv_DegrToMeter(&wgs, &mm))) return FALSE;
    BOOLEAN drawn = FALSE;
    gr_SetColor(&pNVI->GrContext, T_CHART_nGridLineColour(posStep.lat));
    const S32 y = mm.y - pNVI->ptCenterMM.y;
    if (-nLimitsMM <= y && y <= nLimitsMM) {
        draw(pNVI, {nLimitsMM, y}, {-nLimitsMM, y});
        drawn = TRUE;
    }
    gr_SetColor(&pNVI->GrContext, T_CHART_nGridLineColour(posStep.lon));
    S64 x = S64{mm.x} - pNVI->ptCenterMM.x;
    if (x > kWorldHalf) x -= CHART_WORLD_WIDTH_MM;
    if (x < -kWorldHalf) x += CHART_WORLD_WIDTH_MM;
    if (-nLimitsMM <= x && x <= nLimitsMM) {
        draw(pNVI, {static_cast<S32>(x), nLimitsMM}, {static_cast<S32>(x), -nLimitsMM});
        drawn = TRUE;
    }
    return drawn;
}

void T_CHART_vRenderLatLonLines(NAV_VIEW_INFO* pNVI, BOOLEAN bHasCartography) {
    if (!pNVI || !pNVI->pBitmap || pNVI->nPixelsPerMMM <= 0) return;
    const S64 side =
        std::max(pNVI->pBitmap->pixels_wide_full_screen, pNVI->pBitmap->pixels_high_full_screen);
    const S32 lim = static_cast<S32>((side << 20) / pNVI->nPixelsPerMMM);
    POSITION centre{};
    if (gp_is_error(nv_MeterToDegr(&pNVI->ptCenterMM, &centre))) return;
    if (U_CHART_GENERIC_bIsPOSMode()) return;
    const double s = T_CHART_dGridSpacing(pNVI->nChartScale, bHasCartography);
    U32 datum = 0;
    if (db_read_valid_u32(FCID("SDTM"), &datum)) {
        double lat = 0, lon = 0;
        WGS84_2_Datum(centre.lat, centre.lon, &lat, &lon, static_cast<DATUM_PLANE>(datum));
        centre = {lat, lon};
    } else {
        datum = 0;
    }
    const S32 dp = static_cast<S32>(datum);
    // Parallels and meridians advance together; each pass ends at the
    // first pair that falls wholly outside the square.
    double lon = centre.lon - std::fmod(centre.lon, s);
    if (lon < -180) lon += 360;
    double lat = centre.lat - std::fmod(centre.lat, s);
    for (int n = 0; n < 100000; ++n, lat += s, lon += s) {
        if (lon > 180) lon -= 360;
        if (!T_CHART_bRenderLatLonPair(pNVI, {lat, lon}, lim, dp)) break;
    }
    lat = centre.lat - std::fmod(centre.lat, s) - s;
    lon = centre.lon - std::fmod(centre.lon, s) - s;
    for (int n = 0; n < 100000; ++n, lat -= s, lon -= s) {
        if (lon < -180) lon += 360;
        if (!T_CHART_bRenderLatLonPair(pNVI, {lat, lon}, lim, dp)) break;
    }
}

void T_CHART_vLayerCodeCallbackLatLonLines(PLTK_WINDOWINFO* pChartWinInfo, UCHAR ucLayerCode) {
    if (ch2_GetLayerTypeFromLayerCode(ucLayerCode) == 2) return;
    BOOLEAN grid = FALSE;
    if (db_read_valid_bool(FCID("SCLG"), &grid) && grid && s_pNVI)
        T_CHART_vRenderLatLonLines(s_pNVI, TRUE);
    pChartWinInfo->LayerCodeCallback = T_CHART_vLayerCodeCallbackHidden;
    T_CHART_vLayerCodeCallbackHidden(pChartWinInfo, ucLayerCode);
}
