// The bird's-eye pane drawn with 2D graphics when the 3D renderer has no
// terrain to show: water, land, coast lines, navigation aids and grid in
// perspective, a sky band whose lower edge follows the horizon circle, the
// heading posts and the navigation overlay. The picture up to the sky is
// kept, so an unchanged view costs one copy. Also the projection's
// parameters and the visible region that the overlays share.
#include "chart/views/t_chart_highway.h"

#include "chart/views/t_chart_3d.h"
#include "chart/views/t_chart_choose.h"
#include "chart/pool/t_chart_pool.h"
#include "chart/views/t_chart_view.h"
#include "chart/access/u_chart_cache.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "nav/maths/datum.h"
#include "nav/maths/u_nav_geometry.h"
#include "chart/client/chart_client.h"
#include "chart/3d_view/t_chart_3d_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr S32 kWorldWidth = 40076600;
constexpr S32 kWorldHalf = 20038300;
// The row of the infinitely distant horizon; the horizon circle of four eye
// offsets lies at row 385, where the sky band starts.
constexpr S32 kHorizonRow = 455;
constexpr S32 kSkyRow = 385;
constexpr S32 kScreenHigh = 480;
constexpr S32 kReadoutColumn = 160;
constexpr S32 kCentreFull = 513;
constexpr S32 kCentreNavigating = 626;
constexpr S32 kMapWidth = 2048;
constexpr S32 kMapHeight = 1536;
constexpr S32 kOverzoomLevels = 8;
constexpr U32 kCustomColour = 179;

// Half-widths of the gap the sky leaves above the horizon's rounded top,
// row by row up to the band: over the 2D picture (rows 375..384) and over
// the 3D frame (rows 360..384).
constexpr U32 au32SkyStepX_BirdsEye[] = {328, 308, 288, 269, 245, 218, 188, 154, 117, 36};
constexpr U32 au32SkyStepX_Premier[] = {315, 312, 307, 298, 290, 281, 278, 273, 265,
                                        256, 248, 240, 232, 215, 207, 199, 191, 176,
                                        168, 152, 137, 121, 106, 83,  45};

// The 3D frame's custom colours (RGB565) per palette.
constexpr COLOR acPremierCustomPaletteBlackBackground[] = {0xDEBA, 0xDEBA, 0xDEBA, 0xFFFF,
                                                           0xFFF5, 0xFFAB, 0x0000, 0xFFFF};
constexpr COLOR acPremierCustomPaletteBlueBackground[] = {0xDEBA, 0xDEBA, 0xDEBA, 0xFFFF,
                                                          0xFFF5, 0xFFAB, 0x0000, 0xFFFF};
constexpr COLOR acPremierCustomPaletteWhiteBackground[] = {0x0000, 0x0000, 0x0000, 0xE000,
                                                           0xC5F7, 0xFFAB, 0xFFFF, 0x0000};

// The record of the last full drawing and the centre column of the last call.
NAV_VIEW_INFO s_HighwayNVI;
S32 s_nCenterOffsetX = -1;
// An expedited redraw leaves the chart out to answer a key at once; the
// frame it saves must not stand in for the whole picture afterwards, or a
// view just entered would show no land until the boat moved.
bool s_bHighwaySavedWhole = false;
MAPCONTEXT2 s_HighwayMapContext;

COLOR table(U32 entry) {
    return gCOLOR_pcolColorTable ? gCOLOR_pcolColorTable[entry] : 0;
}

S32 wrap(S64 x) {
    if (x > kWorldHalf) x -= kWorldWidth;
    if (x < -kWorldHalf) x += kWorldWidth;
    return static_cast<S32>(x);
}

void publish(FOURCHARID key, S32 value) {
    H_DATABASE_bUpdateEverythingS32(key, value, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

// One edge's bound on the free coordinate: num / div truncated toward zero,
// from below for a positive divisor when bLowerForPositive, else from above.
void bound(S64 num, S64 div, bool bLowerForPositive, S64* lo, S64* hi) {
    if (div == 0) return;
    const S64 q = num / div;
    if ((div > 0) == bLowerForPositive)
        *lo = std::max(*lo, q);
    else
        *hi = std::min(*hi, q);
}

// The circle's half chord on a line |d| from the centre, -1 when it misses.
S64 half_chord(S64 d, S64 E) {
    const double R = 4.0 * static_cast<double>(E);
    if (std::llabs(d) > 4 * E) return -1;
    return static_cast<S64>(std::sqrt(R * R - static_cast<double>(d) * static_cast<double>(d)));
}

BOOLEAN limits(S64 lo, S64 hi, S32* pMin, S32* pMax) {
    *pMin = static_cast<S32>(lo);
    *pMax = static_cast<S32>(hi);
    return lo < hi ? TRUE : FALSE;
}

void fill_pane(BITMAP* pBitmap, const WINDOW_LOCATION& w, COLOR colour) {
    if (w.s32ClipRight < w.s32ClipLeft || w.s32ClipTop < w.s32ClipBottom) return;
    const POINT at{w.s32ClipLeft, w.s32ClipBottom};
    G_BOX_vDrawFilled(pBitmap, colour, &at, static_cast<U32>(w.s32ClipRight - w.s32ClipLeft + 1),
                      static_cast<U32>(w.s32ClipTop - w.s32ClipBottom + 1));
}

// Land, grid and coast lines from the map of the centre, or the grid
// alone when no chart serves the view. False when the chart was left out
// only because the redraw was an expedited one.
bool draw_ground(NAV_VIEW_INFO* nvi, S32 scale, bool expedited) {
    if (!s_bChartsAvailable || scale < 8) {
        T_CHART_vRenderPerspectiveLatLonLines(nvi);
        return true;
    }
    MAPCONTEXT2* map = &s_HighwayMapContext;
    T_CHART_vInitializeMapContext(map, kMapWidth, kMapHeight);
    const ERRORCODE chosen =
        expedited ? T_CHART_NO_CHART : chart_recover(T_CHART_NO_CHART, [&]() -> ERRORCODE {
            MutexHold library(RES_CHART_MMC);
            return T_CHART_eChooseView(CHART_FILETYPE_NV2, scale - 2, &nvi->ptOffsetCenterMM, map,
                                       &nvi->ptCenterRel, kOverzoomLevels, nullptr, nullptr, TRUE);
        });
    const MAPHEADER2& h = map->sMapHeader;
    if (chosen != GP_OK || h.slResolutionX == 0 || h.slResolutionY == 0) {
        T_CHART_vRenderPerspectiveLatLonLines(nvi);
        return !expedited;
    }
    T_CHART_eRenderPerspectiveLand(map, nvi);
    T_CHART_vRenderPerspectiveLatLonLines(nvi);
    U32 navaids = 0;
    BOOLEAN valid = FALSE;
    if (H_DATABASE_bFetchU32(FCID("SCSN"), &navaids, &valid, nullptr) && navaids != 0)
        T_CHART_eRenderPerspectiveLandLineAndNavaids(map, nvi, TRUE, TRUE);
    return true;
}

} // namespace

S32 T_CHART_nCalculateHighwayEyeOffsetMM(S32 nChartScale) {
    return static_cast<S32>(1u << std::clamp(nChartScale - 6, 0, 30));
}

S32 T_CHART_nCalculateHighwayPixelsPerMMM(S32 nChartScale) {
    // 11 x 2^24 at scale 8 still fits; the clamp keeps a stray scale from
    // shifting out of range.
    return static_cast<S32>(11u << std::clamp(32 - nChartScale, 0, 27));
}

void T_CHART_vCalculateHighwayParameters(NAV_VIEW_INFO* pNVI, S32 s32ClipLeft, S32 s32ClipRight,
                                         LAYER_ID eView) {
    if (!pNVI) return;
    pNVI->nEyeOffsetMM = T_CHART_nCalculateHighwayEyeOffsetMM(pNVI->nChartScale);
    pNVI->nPixelsPerMMM = T_CHART_nCalculateHighwayPixelsPerMMM(pNVI->nChartScale);
    pNVI->CenterOffset.y = kHorizonRow;
    if (eView == BIRDS_EYE_VIEW_PRIORITY) {
        // Navigating, the readouts on the left take room: the centre moves right.
        U32 target = 0;
        pNVI->CenterOffset.x = db_read_valid_u32(FCID("INIP"), &target) && target != 0
                                   ? kCentreNavigating
                                   : kCentreFull;
    } else {
        const S32 L = std::max(s32ClipLeft, kReadoutColumn);
        pNVI->CenterOffset.x = L + (s32ClipRight - L) / 2;
    }
    publish(FCID("IBCX"), pNVI->CenterOffset.x);
    publish(FCID("IBCY"), pNVI->CenterOffset.y);
    publish(FCID("IBEO"), pNVI->nEyeOffsetMM);
    publish(FCID("IBPM"), pNVI->nPixelsPerMMM);
    publish(FCID("IBCR"), s32ClipRight);
}

HIGHWAY_TESTS T_CHART_sHighwayTests(const POINT* pRel, const GP_ROTCONTEXT* pRotContext,
                                    S32 nEyeOffsetMM) {
    POINT r{};
    U_NAV_vRotatePoint(pRotContext, pRel, &r);
    const S64 E = nEyeOffsetMM, u = r.x, v = r.y;
    return HIGHWAY_TESTS{2 * u - v <= E, 2 * u + v >= -E, 2 * v >= -E,
                         U_NAV_bDistanceLessThanOrEqual(pRel->x, pRel->y, 4 * nEyeOffsetMM) !=
                             FALSE};
}

bool T_CHART_bHighwaySegmentMayCross(const HIGHWAY_TESTS& a, const HIGHWAY_TESTS& b) {
    if (!(a.bRight || b.bRight) || !(a.bLeft || b.bLeft) || !(a.bBack || b.bBack)) return false;
    const bool between = a.bRight && a.bLeft && a.bBack && b.bRight && b.bLeft && b.bBack;
    return !(between && !a.bHorizon && !b.bHorizon);
}

HIGHWAY_TESTS T_CHART_sPerspectiveTests(const NAV_VIEW_INFO* pNVI, const POINT* pRel,
                                        S32 nEyeOffsetMM) {
    if (!pNVI->bPremierRender) return T_CHART_sHighwayTests(pRel, &pNVI->RotContext, nEyeOffsetMM);
    // The renderer's clip flags of the right and left planes, the back (and
    // near) plane, and the horizon's distance.
    return HIGHWAY_TESTS{T_CHART_3D_bIn3DView(pRel, 8, pNVI) != FALSE,
                         T_CHART_3D_bIn3DView(pRel, 4, pNVI) != FALSE,
                         T_CHART_3D_bIn3DView(pRel, 18, pNVI) != FALSE,
                         T_CHART_3D_bIn3DView(pRel, 0, pNVI) != FALSE};
}

POINT T_CHART_ptPerspectiveProject(const NAV_VIEW_INFO* pNVI, POINT p, S32 nAltitude,
                                   S32 nEyeOffsetMM, S32 nPixelsPerMMM) {
    if (pNVI->bPremierRender)
        T_CHART_3D_vProjectPoint(&p, nAltitude, &pNVI->ptOffsetCenterMM, &pNVI->ptDataOrigin,
                                 nullptr);
    else
        U_NAV_vConvertMMToHighwayViewPixel(&p, nAltitude, &pNVI->RotContext, &pNVI->CenterOffset,
                                           nPixelsPerMMM, nEyeOffsetMM);
    return p;
}

BOOLEAN T_CHART_bPerspectiveClip(const NAV_VIEW_INFO* pNVI, POINT* pA, POINT* pB,
                                 S32 nEyeOffsetMM) {
    if (pNVI->bPremierRender) return T_CHART_3D_bClipLineTo3DView(pA, pB, &pNVI->RotContext, pNVI);
    return U_NAV_bClipLineToHighwayView(pA, pB, &pNVI->RotContext, nEyeOffsetMM);
}

BOOLEAN T_CHART_bPerspectiveLimitsY(S32 nX, S32* nMinY, S32* nMaxY, GP_ROTCONTEXT* pRotContext,
                                    S32 nEyeOffsetMM) {
    const S64 E = nEyeOffsetMM, x = nX;
    const S64 r = half_chord(x, E);
    if (r < 0) return FALSE;
    const S64 s = pRotContext->IntSinAngle, c = pRotContext->IntCosAngle;
    S64 lo = -r, hi = r;
    bound((2 * c - s) * x - 1024 * E, c + 2 * s, true, &lo, &hi);  // right edge
    bound((s + 2 * c) * x + 1024 * E, 2 * s - c, false, &lo, &hi); // left edge
    bound(-(s * x + 512 * E), c, true, &lo, &hi);                  // back edge
    return limits(lo, hi, nMinY, nMaxY);
}

BOOLEAN T_CHART_bPerspectiveLimitsX(S32 nY, S32* nMinX, S32* nMaxX, GP_ROTCONTEXT* pRotContext,
                                    S32 nEyeOffsetMM) {
    const S64 E = nEyeOffsetMM, y = nY;
    const S64 r = half_chord(y, E);
    if (r < 0) return FALSE;
    const S64 s = pRotContext->IntSinAngle, c = pRotContext->IntCosAngle;
    S64 lo = -r, hi = r;
    bound((2 * s + c) * y + 1024 * E, 2 * c - s, false, &lo, &hi); // right edge
    bound((2 * s - c) * y - 1024 * E, 2 * c + s, true, &lo, &hi);  // left edge
    bound(-(c * y + 512 * E), s, true, &lo, &hi);                  // back edge
    return limits(lo, hi, nMinX, nMaxX);
}

void T_CHART_vRenderPerspectiveLatLonLines(NAV_VIEW_INFO* pNVI) {
    if (!pNVI || pNVI->nEyeOffsetMM <= 0) return;
    double s = T_CHART_dGridSpacing(pNVI->nChartScale, FALSE);
    if (pNVI->bPremierRender) s /= 2;
    POSITION centre{};
    if (gp_is_error(nv_MeterToDegr(&pNVI->ptCenterMM, &centre))) return;
    U32 datum = 0;
    if (db_read_valid_u32(FCID("SDTM"), &datum)) {
        double lat = 0, lon = 0;
        WGS84_2_Datum(centre.lat, centre.lon, &lat, &lon, static_cast<DATUM_PLANE>(datum));
        centre = {lat, lon};
    } else {
        datum = 0;
    }
    const auto draw = [pNVI](POINT a, POINT b) {
        for (POINT* p : {&a, &b})
            U_NAV_vConvertMMToHighwayViewPixel(p, 0, &pNVI->RotContext, &pNVI->CenterOffset,
                                               pNVI->nPixelsPerMMM, pNVI->nEyeOffsetMM);
        gr_SetAbsPenPos(&pNVI->GrContext, a.x, a.y);
        gr_DrawAbsLine(&pNVI->GrContext, b.x, b.y);
    };
    double lat = centre.lat - std::fmod(centre.lat, s) - 8 * s;
    double lon = centre.lon - std::fmod(centre.lon, s) - 8 * s;
    for (int n = 0; n < 17; ++n, lat += s, lon += s) {
        POSITION wgs{};
        Datum_2_WGS84(static_cast<DATUM_PLANE>(datum), lat, lon, &wgs.lat, &wgs.lon);
        POINT mm{};
        if (gp_is_error(nv_DegrToMeter(&wgs, &mm))) continue;
        // The 3D frame has no grid.
        if (pNVI->bPremierRender) continue;
        S32 lo = 0, hi = 0;
        const S32 y = mm.y - pNVI->ptCenterMM.y;
        if (T_CHART_bPerspectiveLimitsX(y, &lo, &hi, &pNVI->RotContext, pNVI->nEyeOffsetMM)) {
            gr_SetColor(&pNVI->GrContext, T_CHART_nGridLineColour(lat));
            draw({lo, y}, {hi, y});
        }
        const S32 x = wrap(S64{mm.x} - pNVI->ptCenterMM.x);
        if (T_CHART_bPerspectiveLimitsY(x, &lo, &hi, &pNVI->RotContext, pNVI->nEyeOffsetMM)) {
            gr_SetColor(&pNVI->GrContext, T_CHART_nGridLineColour(lon));
            draw({x, lo}, {x, hi});
        }
    }
}

void T_CHART_vDrawHighwaySky(NAV_VIEW_INFO* pNVI, S32 s32ClipLeft, S32 s32ClipRight) {
    const U32* steps = au32SkyStepX_BirdsEye;
    S32 rows = static_cast<S32>(std::size(au32SkyStepX_BirdsEye));
    if (pNVI->bPremierRender) {
        steps = au32SkyStepX_Premier;
        rows = static_cast<S32>(std::size(au32SkyStepX_Premier));
    }
    const COLOR sky = table(97);
    const S32 c = pNVI->CenterOffset.x;
    for (S32 i = 0; i < rows; ++i) {
        const S32 y = kSkyRow - rows + i;
        const S32 w = static_cast<S32>(steps[i]);
        if (c - w > kReadoutColumn - 1) {
            const POINT a{s32ClipLeft, y}, b{c - w, y};
            G_LINE_vDraw(pNVI->pBitmap, sky, &a, &b);
        }
        if (static_cast<U32>(c + w - 1) <= static_cast<U32>(s32ClipRight)) {
            const POINT a{c + w - 1, y}, b{s32ClipRight, y};
            G_LINE_vDraw(pNVI->pBitmap, sky, &a, &b);
        }
    }
    if (s32ClipRight < s32ClipLeft) return;
    const POINT at{s32ClipLeft, kSkyRow};
    G_BOX_vDrawFilled(pNVI->pBitmap, sky, &at, static_cast<U32>(s32ClipRight + 1 - s32ClipLeft),
                      kScreenHigh - kSkyRow);
}

S32 T_CHART_s32HighwaySkyRows(COLOR key) {
    return table(97) == key ? 0 : kScreenHigh - kSkyRow;
}

void T_CHART_vSetPremierHighwayViewCustomColor(U32 u32ColorIndex) {
    if (!gCOLOR_pcolColorTable || u32ColorIndex >= std::size(acPremierCustomPaletteWhiteBackground))
        return;
    U32 palette = 1;
    db_read_valid_u32(FCID("SPAL"), &palette);
    const COLOR* custom = palette == 2   ? acPremierCustomPaletteBlackBackground
                          : palette == 3 ? acPremierCustomPaletteBlueBackground
                                         : acPremierCustomPaletteWhiteBackground;
    // Nothing restores the entry: whoever draws with it sets it first.
    gCOLOR_pcolColorTable[kCustomColour] = custom[u32ColorIndex];
}

void T_CHART_vDrawHighwayView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
    if (!pBitmap || !psWindowSpec) return;
    const WINDOW_LOCATION& w = psWindowSpec->drawWindow;
    const LAYER_ID view = psWindowSpec->currentLayer;
    // 1: nothing to draw from.
    NAV_VIEW_INFO nvi{};
    BOOLEAN valid = FALSE;
    if (T_CHART_bChartInPopupWindow() ||
        !H_DATABASE_bFetchS32(FCID("SNBS"), &nvi.nChartScale, &valid, nullptr) ||
        !T_CHART_bCheckErrorConditions(&nvi.ptBoatMM.y, &nvi.ptBoatMM.x, &nvi.fBoatHeading)) {
        fill_pane(pBitmap, w, table(100));
        return;
    }
    // 2: a heading compass's heading over the course.
    F32 compass = 0;
    if (H_DATABASE_bFetchFloat(FCID("IHDC"), &compass, &valid, nullptr)) nvi.fBoatHeading = compass;
    // 3: the pane bitmap and the cursor.
    BITMAP pane = *pBitmap;
    pane.s32ClipLeft = pane.s32ClipLeft_full_screen = w.s32ClipLeft;
    pane.s32ClipRight = pane.s32ClipRight_full_screen = w.s32ClipRight;
    pane.s32ClipTop = pane.s32ClipTop_full_screen = w.s32ClipTop;
    pane.s32ClipBottom = pane.s32ClipBottom_full_screen = w.s32ClipBottom;
    nvi.pBitmap = &pane;
    U32 cursorOn = 0;
    S32 cursorLat = 0, cursorLon = 0;
    F32 cursorHeading = 0;
    nvi.bCursorActive =
        T_NAV_bIsMyBirdsEyeCursorView(view, psWindowSpec->activeWindow) &&
                H_DATABASE_bFetchU32(FCID("ICAC"), &cursorOn, &valid, nullptr) && cursorOn &&
                H_DATABASE_bFetchS32(FCID("ICLT"), &cursorLat, &valid, nullptr) &&
                H_DATABASE_bFetchS32(FCID("ICLN"), &cursorLon, &valid, nullptr) &&
                H_DATABASE_bFetchFloat(FCID("ICHD"), &cursorHeading, &valid, nullptr)
            ? TRUE
            : FALSE;
    if (nvi.bCursorActive) {
        nvi.ptCenterMM = POINT{cursorLon, cursorLat};
        nvi.fHeading = cursorHeading;
    } else {
        nvi.ptCenterMM = nvi.ptBoatMM;
        nvi.fHeading = nvi.fBoatHeading;
    }
    nvi.bPremierRender = FALSE;
    // 4, 5: map offset, heading up, raster context, projection.
    T_CHART_bApplyMapOffset(&nvi.ptCenterMM, &nvi.ptOffsetCenterMM);
    gr_ResetRotationContext(&nvi.RotContext);
    gr_SetRotationAngle(&nvi.RotContext, nvi.fHeading);
    gr_InitGC(&nvi.GrContext, pBitmap->pixels_wide_full_screen, pBitmap->pixels_high_full_screen,
              pBitmap->pBuffer);
    gr_SetPatternStatus(&nvi.GrContext, FALSE);
    gr_SetBitmapZoom(&nvi.GrContext, 1, 1);
    gr_SetBitmapDirection(&nvi.GrContext, 0);
    gr_SetTranspAttr(&nvi.GrContext, 0, 15);
    nvi.nWindowWidth = w.s32ClipRight + 1 - w.s32ClipLeft;
    nvi.nWindowHeight = pBitmap->pixels_high_full_screen;
    gr_SetClipArea(&nvi.GrContext, w.s32ClipLeft, w.s32ClipBottom, nvi.nWindowWidth,
                   w.s32ClipTop + 1 - w.s32ClipBottom);
    T_CHART_vCalculateHighwayParameters(&nvi, w.s32ClipLeft, w.s32ClipRight, view);
    // 6: the saved frame, while nothing it shows has changed.
    const S32 oldCentre = s_nCenterOffsetX;
    s_nCenterOffsetX = nvi.CenterOffset.x;
    T_CHART_vNoteView(view);
    BITMAP savedHeader;
    BITMAP* saved = T_CHART_pSavedFrame(&savedHeader);
    if (s_bHighwaySavedWhole && oldCentre == nvi.CenterOffset.x &&
        !s_stateMain.bInvalidateSavedBitmap && s_HighwayNVI.nChartScale == nvi.nChartScale &&
        s_HighwayNVI.ptCenterMM.x == nvi.ptCenterMM.x &&
        s_HighwayNVI.ptCenterMM.y == nvi.ptCenterMM.y && s_HighwayNVI.fHeading == nvi.fHeading) {
        T_CHART_vCopyBitmap(pBitmap, saved, psWindowSpec);
        nvi.ptCenterRel = s_HighwayNVI.ptCenterRel;
    } else {
        if (s_stateMain.bInvalidateSavedBitmap.exchange(false))
            s_stateMain.eSavedBitmapState = SBS_NONE;
        // 7, 8: water, ground, sky.
        fill_pane(pBitmap, w, table(96));
        s_bHighwaySavedWhole =
            draw_ground(&nvi, nvi.nChartScale, psWindowSpec->bExpedited != FALSE);
        T_CHART_vDrawHighwaySky(&nvi, w.s32ClipLeft, w.s32ClipRight);
        // 9: keep everything but the posts and the overlay.
        T_CHART_vCopyBitmap(saved, pBitmap, psWindowSpec);
        s_HighwayNVI = nvi;
        s_HighwayNVI.pBitmap = nullptr;
    }
    // 10: heading posts and the navigation overlay.
    chart_overlay_calls().pfHighwayCompass(&nvi);
    chart_overlay_calls().pfHighwayOverlay(&nvi);
    // 11: where the 3D dataset's tiles lie.
    U32 borders = 0;
    if (H_DATABASE_bFetchU32(FCID("SCMB"), &borders, &valid, nullptr) && borders != 0)
        T_CHART_vDrawHighwayTileOutlines(&nvi);
}

void T_CHART_vDrawPremierHighwayViewOverlay(NAV_VIEW_INFO* pNVI, LAYER_ID) {
    if (!pNVI || !pNVI->pBitmap) return;
    BITMAP* b = pNVI->pBitmap;
    gr_InitGC(&pNVI->GrContext, b->pixels_wide, b->pixels_high, b->pBuffer);
    gr_SetPatternStatus(&pNVI->GrContext, FALSE);
    gr_SetBitmapZoom(&pNVI->GrContext, 1, 1);
    gr_SetBitmapDirection(&pNVI->GrContext, 0);
    gr_SetTranspAttr(&pNVI->GrContext, 0, 15);
    T_CHART_vRenderPerspectiveLatLonLines(pNVI);
    T_CHART_vDrawHighwaySky(pNVI, b->s32ClipLeft, b->s32ClipRight);
    chart_overlay_calls().pfHighwayCompass(pNVI);
    chart_overlay_calls().pfHighwayOverlay(pNVI);
    U32 navaids = 0;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchU32(FCID("SCSN"), &navaids, &valid, nullptr) || navaids == 0) return;
    // The 3D chart task's own map context: the view task keeps the other.
    static MAPCONTEXT2 s_PremierMapContext;
    MAPCONTEXT2* map = &s_PremierMapContext;
    T_CHART_vInitializeMapContext(map, kMapWidth, kMapHeight);
    const ERRORCODE chosen = chart_recover(T_CHART_NO_CHART, [&]() -> ERRORCODE {
        MutexHold library(RES_CHART_MMC);
        return T_CHART_eChooseView(CHART_FILETYPE_NV2, pNVI->nChartScale - 2,
                                   &pNVI->ptOffsetCenterMM, map, &pNVI->ptCenterRel,
                                   kOverzoomLevels, nullptr, nullptr, TRUE);
    });
    if (chosen != GP_OK || map->sMapHeader.slResolutionX == 0 || map->sMapHeader.slResolutionY == 0)
        return;
    T_CHART_eRenderPerspectiveLandLineAndNavaids(map, pNVI, FALSE, TRUE);
}
