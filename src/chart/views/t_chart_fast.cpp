// What the chart view calls on every redraw: the position check with its
// GPS notice, the placement of the best cached picture, and the quick
// outline render (coastline-type lines in one colour, within a time budget,
// resumable on the next redraw).
#include "chart/pool/t_chart_gridwise.h"
#include "chart/views/t_chart_view.h"
#include "chart/access/u_chart_cache.h"
#include "chart/pool/u_chart_generic.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mutex.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "lang/chart.h"
#include "nav/maths/u_nav_geometry.h"
#include "ui/framework/t_view.h"
#include "chart/client/chart_client.h"
#include "nav/note/t_nav_note.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

typedef enum {
    GPS_STATE_NONE = 0,
    GPS_STATE_NO_RECEIVER = 1,
    GPS_STATE_NO_FIX = 2,
    GPS_STATE_FIX = 3,
} GPS_STATE;

constexpr UCHAR kOutlineLayers[] = {61, 60, 58};
constexpr U32 kVectorsPerCheck = 64;

GPS_STATE s_GPSState = GPS_STATE_NONE;
// The outline's resume state.
LAYERCONTEXT2 s_Layer;
FEATURECONTEXT2 s_Feature;
VECTORCONTEXT2 s_Vector;
bool s_bFeatureOpen;
U32 s_nVectors;
U64 s_FastRenderStartTime;
S64 s_s64BudgetMs = 100;

void report(GPS_STATE state, LANG_TEXT* text) {
    if (s_GPSState == state) return;
    s_GPSState = state;
    if (text)
        T_NAV_vSetNavUIError(text);
    else
        T_NAV_vClearNavUIError();
}

COLOR background() {
    return gCOLOR_pcolColorTable ? gCOLOR_pcolColorTable[100] : 0xFFFF;
}

// A point of the map context's view pixels placed in the pane.
POINT place(const NAV_VIEW_INFO* pNVI, S32 x, S32 y) {
    const POINT d{x - pNVI->ptCenterRel.x, y - pNVI->ptCenterRel.y};
    POINT r{};
    U_NAV_vRotatePoint(&pNVI->RotContext, &d, &r);
    return POINT{r.x + pNVI->CenterOffset.x, r.y + pNVI->CenterOffset.y};
}

void segment(NAV_VIEW_INFO* pNVI, POINT a, POINT b, S32 L) {
    const auto inside = [L](POINT p) {
        return p.x >= -15 && p.x <= L - 1 && p.y >= -15 && p.y <= L - 1;
    };
    GR_CONTEXT* gc = &pNVI->GrContext;
    if (!(inside(a) && inside(b))) {
        if ((a.x < -16 && b.x < -16) || (a.x > L && b.x > L) || (a.y < -16 && b.y < -16) ||
            (a.y > L && b.y > L))
            return;
        U_NAV_vClipLineToBox(&a, &b, -16, L);
        const auto in_box = [L](POINT p) {
            return p.x >= -16 && p.x <= L && p.y >= -16 && p.y <= L;
        };
        if (!in_box(a) || !in_box(b)) return;
    }
    gr_SetAbsPenPos(gc, a.x, a.y);
    gr_DrawAbsLine(gc, b.x, b.y);
}

bool out_of_time() {
    if (T_VIEW_bViewChangedWhileRendering() && !T_NAV_bIsMyChartView(UNKNOWN_VIEW)) return true;
    return static_cast<S64>(L_CLOCK_qwGetTimeInMillis() - s_FastRenderStartTime) > s_s64BudgetMs;
}

// Draws the open feature's vectors; FALSE when the budget ran out.
bool draw_feature(MAPCONTEXT2* map, NAV_VIEW_INFO* pNVI, ERRORCODE* result) {
    const S32 L = std::max(map->sVideoSize.iWidth, map->sVideoSize.iHeight) + 16;
    for (;;) {
        if (++s_nVectors % kVectorsPerCheck == 0 && out_of_time()) {
            *result = T_CHART_RENDER_ABANDONED;
            return false;
        }
        MAPDATA2 d{};
        const ERRORCODE r = ch2_GetVector(map, &s_Layer, &s_Feature, &s_Vector, &d);
        if (gp_is_error(r)) {
            *result = r;
            return false;
        }
        if (!s_Vector.bIsHiddenLine) {
            for (SINT i = 0; i + 3 < d.iCount; i += 2)
                segment(pNVI, place(pNVI, d.iBuf[i], d.iBuf[i + 1]),
                        place(pNVI, d.iBuf[i + 2], d.iBuf[i + 3]), L);
        }
        if (r != GP_OK || s_Layer.usCurrentState == LAYERSTATE_ENDOF_RECORD2) return true;
    }
}

ERRORCODE fast_render(MAPCONTEXT2* map, NAV_VIEW_INFO* pNVI, BOOLEAN bContinue) {
    s_FastRenderStartTime = L_CLOCK_qwGetTimeInMillis();
    ERRORCODE r = GP_OK;
    if (!bContinue) {
        for (UCHAR code : kOutlineLayers)
            ch2_SetLayerOn(map, code);
        s_bFeatureOpen = false;
        s_nVectors = 0;
        r = ch2_GetLayer(map, &s_Layer, 1);
    } else if (s_Layer.usCurrentState == LAYERSTATE_ENDOF_LAYER2 && !s_bFeatureOpen) {
        r = ch2_GetLayer(map, &s_Layer, 0);
    }
    const SINT flags = map->sMapZoom.iScaling < map->sMapHeader.sEnvLim.iMaxOvz
                           ? CH2_FILTER_VIEW
                           : CH2_FILTER_VIEW | CH2_FILTER_ZOOM;
    while (r == GP_OK) {
        const UCHAR code = s_Layer.sLayerInformation.ucLayerCode;
        if (ch2_IsLayerOn(map, code)) {
            gr_SetColor(&pNVI->GrContext, 0);
            const bool point = (code & 3) == 0;
            for (;;) {
                if (!s_bFeatureOpen) {
                    if (s_Layer.usCurrentState == LAYERSTATE_ENDOF_LAYER2) break;
                    const ERRORCODE f = ch2_GetFeature(map, &s_Layer, &s_Feature, flags);
                    if (gp_is_error(f)) return f;
                    if (f != GP_OK) break;
                    s_bFeatureOpen = true;
                    s_Vector = VECTORCONTEXT2{};
                }
                if (point) {
                    const POINT p = place(pNVI, s_Feature.sFeatureRecordInfo.lxViewCoordinates,
                                          s_Feature.sFeatureRecordInfo.lyViewCoordinates);
                    gr_SetPixel(&pNVI->GrContext, p.x, p.y);
                } else if ((code & 3) == 1 || (code & 3) == 2) {
                    ERRORCODE stop = GP_OK;
                    if (!draw_feature(map, pNVI, &stop)) return stop;
                }
                s_bFeatureOpen = false;
            }
        }
        s_bFeatureOpen = false;
        r = ch2_GetLayer(map, &s_Layer, 0);
    }
    return gp_is_error(r) ? r : GP_OK;
}

} // namespace

void T_CHART_vSetFastRenderBudget(S32 nMs) {
    s_s64BudgetMs = nMs;
}

BOOLEAN T_CHART_bCheckErrorConditions(S32* pnBoatLat, S32* pnBoatLon, float* pfBoatHeading) {
    U32 fix = 0;
    BOOLEAN fixValid = FALSE;
    if (!H_DATABASE_bFetchU32(FCID("IPFI"), &fix, &fixValid, nullptr)) {
        report(GPS_STATE_NO_RECEIVER, &lang::No_GPS_Receiver_Connected);
        return FALSE;
    }
    BOOLEAN latValid = FALSE, lonValid = FALSE, headingValid = FALSE;
    if (!H_DATABASE_bFetchS32(FCID("ILAT"), pnBoatLat, &latValid, nullptr) ||
        !H_DATABASE_bFetchS32(FCID("ILON"), pnBoatLon, &lonValid, nullptr) ||
        !H_DATABASE_bFetchFloat(FCID("IHDG"), pfBoatHeading, &headingValid, nullptr)) {
        report(GPS_STATE_NO_FIX, &lang::No_GPS_Position_Fix);
        return FALSE;
    }
    if (!fixValid)
        report(GPS_STATE_NO_RECEIVER, &lang::No_GPS_Receiver_Connected);
    else if (fix != 0 && latValid && lonValid && headingValid)
        report(GPS_STATE_FIX, nullptr);
    else
        report(GPS_STATE_NO_FIX, &lang::No_GPS_Position_Fix);
    return TRUE;
}

BOOLEAN T_CHART_bRenderingAvailable(NAV_VIEW_INFO* pNVI, S32 nClipLeft, S32 nClipBottom,
                                    BOOLEAN* pbOverzoom, BOOLEAN* pbCovered, BOOLEAN* pbComplete,
                                    BOOLEAN bChartView, BOOLEAN bHasOffset, U32 nLeftPane) {
    if (!s_bChartsAvailable) return FALSE;
    char path[9] = {};
    U8 transparency = 0;
    const bool right =
        U_VIEW_eCurrentView() == CHART_PLUS_CHART_VIEW_PRIORITY && nLeftPane == CHART_TYPE_MAIN;
    T_CHART_vPicturePath(right, path, &transparency);
    POINT at{};
    CHART_IMAGE* p = T_CHART_pGetChartImage(
        &pNVI->ptOffsetCenterMM, pNVI->nChartRotation, pNVI->nChartScale, &at, pbCovered,
        bChartView, bHasOffset, path, transparency, static_cast<U8>(nLeftPane));
    if (!p) return FALSE;
    pNVI->ptCenterRel = at;
    pNVI->nChartRotation = p->nChartRotation;
    pNVI->RotContext = p->RotContext;
    pNVI->nPixelsPerMMM = p->nPixelsPerMMM;
    S32 sx = nClipLeft + at.x - pNVI->CenterOffset.x;
    S32 sy = nClipBottom + at.y - pNVI->CenterOffset.y;
    S32 dx = nClipLeft, dy = nClipBottom;
    S32 w = pNVI->nWindowWidth, h = pNVI->nWindowHeight;
    const S32 pw = p->pBitmap->pixels_wide, ph = p->pBitmap->pixels_high;
    BITMAP* dest = pNVI->pBitmap;
    const COLOR fill = background();
    const auto strip = [&](S32 x, S32 y, S32 sw, S32 sh) {
        if (sw <= 0 || sh <= 0) return;
        const POINT a{x, y};
        G_BOX_vDrawFilled(dest, fill, &a, static_cast<U32>(sw), static_cast<U32>(sh));
    };
    if (sx < 0) {
        const S32 n = std::min(-sx, w);
        strip(dx, dy, n, h);
        dx += n, sx += n, w -= n;
    }
    if (sx + w > pw) {
        const S32 n = std::min(sx + w - pw, w);
        strip(dx + w - n, dy, n, h);
        w -= n;
    }
    if (sy < 0) {
        const S32 n = std::min(-sy, h);
        strip(dx, dy, w, n);
        dy += n, sy += n, h -= n;
    }
    if (sy + h > ph) {
        const S32 n = std::min(sy + h - ph, h);
        strip(dx, dy + h - n, w, n);
        h -= n;
    }
    if (w > 0 && h > 0) {
        const POINT d{dx, dy}, s{sx, sy};
        G_BMP_vPlaceLogicalOnLogical(dest, &d, p->pBitmap, &s, static_cast<U32>(w),
                                     static_cast<U32>(h));
    }
    if (pbOverzoom) *pbOverzoom = p->MapContext.sChartView.iScaling < 0 ? TRUE : FALSE;
    if (pbComplete) *pbComplete = p->bRenderComplete;
    return TRUE;
}

ERRORCODE T_CHART_eRenderFastMap(MAPCONTEXT2* pMapContext, RESOURCECONTEXT2* pResourceContext,
                                 NAV_VIEW_INFO* pNVI, BOOLEAN bContinue) {
    (void)pResourceContext;
    // A card pulled during the outline ends it quietly: the background
    // render will not find the chart either.
    return chart_recover(GP_OK, [&]() -> ERRORCODE {
        MutexHold library(RES_CHART_MMC);
        return fast_render(pMapContext, pNVI, bContinue);
    });
}
