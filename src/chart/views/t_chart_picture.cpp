// What the chart pictures share between the chart task's render and the
// chart view: the map offset, the scale of a chosen map, the path and
// transparency a pane's pictures are kept under, and the layer-code
// call-back that publishes a picture being rendered.
#include "chart/views/t_chart_aerial.h"
#include "chart/pool/t_chart_gridwise.h"
#include "chart/views/t_chart_view.h"
#include "chart/pool/u_chart_generic.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/lsvc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr S32 kWorldHalf = 20038300;
constexpr S32 kNorthLimit = 15433198;

} // namespace

void T_CHART_vSetUpdateFlags(BOOLEAN bChartView) {
    if (bChartView) {
        s_stateMain.bBitmapUpdateAvailable = true;
        s_stateLeft.bBitmapUpdateAvailable = true;
    } else {
        s_stateXMWeather.bBitmapUpdateAvailable = true;
    }
}

CHART_IMAGE* s_pChartImage;
NAV_VIEW_INFO* s_pNVI;
// The background render's polygon filler, one render at a time; the
// unfilled-area call-back reads its inverse mask.
GL_POLYFILL s_PolyFill_Chart;

POINT T_CHART_ptOffsetPoint(POINT p, S32 nEast, S32 nNorth) {
    S64 x = S64{p.x} + nEast;
    if (x > kWorldHalf) x -= CHART_WORLD_WIDTH_MM;
    if (x < -kWorldHalf) x += CHART_WORLD_WIDTH_MM;
    const S64 y = std::clamp<S64>(S64{p.y} + nNorth, -kNorthLimit, kNorthLimit);
    return POINT{static_cast<S32>(x), static_cast<S32>(y)};
}

BOOLEAN T_CHART_bApplyMapOffset(const POINT* pptIn, POINT* pptOut) {
    S32 north = 0, east = 0;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchS32(FCID("SCOT"), &north, &valid, nullptr) ||
        !H_DATABASE_bFetchS32(FCID("SCON"), &east, &valid, nullptr) || (north == 0 && east == 0)) {
        *pptOut = *pptIn;
        return FALSE;
    }
    *pptOut = T_CHART_ptOffsetPoint(*pptIn, east, north);
    return TRUE;
}

S32 T_CHART_nPixelsPerMMM(const MAPCONTEXT2* pMapContext, const POINT* pptCenterMM) {
    const MAPHEADER2& h = pMapContext->sMapHeader;
    const S64 height = S64{h.slTopInMercatorMeters} - h.slBottomInMercatorMeters;
    if (height == 0) return 0;
    const S64 v = ((S64{h.slResolutionY} << 20) + height / 2) / height;
    const SINT s = pMapContext->sMapZoom.iScaling;
    S64 r = s >= 0 ? v >> s : v << -s;
    if (U_CHART_GENERIC_bIsChartCardOpen()) {
        const S32 raw = static_cast<S32>(r);
        r = static_cast<S64>(
            r * U_CHART_GENERIC_fScaleAdjustment(pptCenterMM ? &raw : nullptr, pptCenterMM));
    }
    return static_cast<S32>(r);
}

S32 T_CHART_nObjectTextLanguage(U32 nLanguage) {
    constexpr struct {
        U32 ui;
        S32 code;
    } kMap[] = {{1, 5}, {2, 6}, {3, 8}, {4, 1}, {5, 3}, {6, 10}, {8, 4}, {9, 7}, {12, 2}, {13, 9}};
    for (const auto& m : kMap)
        if (m.ui == nLanguage) return m.code;
    return 0;
}

bool T_CHART_bLiveChartFolders(void) {
    return s_Gridwise.u32GridwiseDevice0TotalFolders != 0 ||
           s_Gridwise.u32GridwiseDevice1TotalFolders != 0;
}

void T_CHART_vPicturePath(bool bRightPane, char path[9], U8* pTransparency) {
    memset(path, 0, 9);
    *pTransparency = 0;
    if (!T_CHART_bLiveChartFolders()) {
        char current[9] = {};
        U_CHART_GENERIC_vGetCurrentPathName(current);
        memcpy(path, current, 8);
        return;
    }
    const CHART_GRIDWISE_PANE& pane = bRightPane ? s_Gridwise.right : s_Gridwise.main;
    if (pane.u32OverlayLayeridx != 0 && pane.u8GridwiseUserDataAlpha != 0) {
        char combined[24];
        snprintf(combined, sizeof combined, "%.8s%.8sO", pane.sBase_GridwisePath,
                 pane.sOverlay_GridwisePath);
        memcpy(path, combined, 8);
        *pTransparency = pane.u8GridwiseUserDataAlpha;
        return;
    }
    memcpy(path, pane.sBase_GridwisePath, 8);
}

void T_CHART_vLayerCodeCallbackHidden(PLTK_WINDOWINFO* pChartWinInfo, UCHAR ucLayerCode) {
    if (ch2_GetLayerTypeFromLayerCode(ucLayerCode) == 2 || ucLayerCode == 61) return;
    if (s_pChartImage && s_pNVI) {
        MutexHold hold(RES_CHART_IMAGES);
        s_pChartImage->nChartScale = s_pNVI->nChartScale;
    }
    T_CHART_vSetUpdateFlags(s_pChartImage && s_pChartImage->bChartView ? TRUE : FALSE);
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    pChartWinInfo->LayerCodeCallback = nullptr;
}
