// The chart view chooser.
#include "chart/views/t_chart_choose.h"

#include "chart/views/t_chart_nav.h"
#include "chart/pool/t_chart_pool.h"
#include "chart/views/t_chart_setup.h"
#include "chart/pool/u_chart_generic.h"
#include "core/runtime/h_database.h"
#include "chart/client/chart_client.h"

#include <cstring>

namespace {

constexpr S64 kHalfWorld = CHART_WORLD_WIDTH_MM / 2;

struct CANDIDATE {
    S32 chart = -1; // list position
    S32 map = -1;
    S32 best = 0;
    S32 base = 0;
    bool removable = false;
    bool exists() const { return chart >= 0; }
};

S64 wrap(S64 d) {
    if (d > kHalfWorld) d -= CHART_WORLD_WIDTH_MM;
    if (d < -kHalfWorld) d += CHART_WORLD_WIDTH_MM;
    return d;
}

// A margin of pixels at zoom shift k in map metres along an extent covered
// by resolution absolute pixels.
S64 margin(S32 pixels, S32 k, S64 extent, S64 resolution) {
    if (resolution == 0) return 0;
    S64 shifted = pixels;
    if (k >= 0)
        shifted = k < 40 ? shifted << k : shifted << 40;
    else
        shifted = k > -63 ? shifted >> -k : 0;
    return shifted * extent / resolution;
}

bool centre_inside(const MAPHEADER2& h, const POINT& c) {
    if (c.y < h.slBottomInMercatorMeters || c.y > h.slTopInMercatorMeters) return false;
    if (h.slLeftInMercatorMeters <= h.slRightInMercatorMeters)
        return c.x >= h.slLeftInMercatorMeters && c.x <= h.slRightInMercatorMeters;
    // A map across the 180th meridian.
    return c.x >= h.slLeftInMercatorMeters || c.x <= h.slRightInMercatorMeters;
}

bool covers(const MAPHEADER2& h, const POINT& c, S32 k) {
    S32 border[4];
    T_CHART_vGetBorderPixels(border);
    S64 width = static_cast<S64>(h.slRightInMercatorMeters) - h.slLeftInMercatorMeters;
    if (width < 0) width += CHART_WORLD_WIDTH_MM;
    const S64 height = static_cast<S64>(h.slTopInMercatorMeters) - h.slBottomInMercatorMeters;
    const S64 left = margin(border[0], k, width, h.slResolutionX);
    const S64 right = margin(border[1], k, width, h.slResolutionX);
    const S64 bottom = margin(border[2], k, height, h.slResolutionY);
    const S64 top = margin(border[3], k, height, h.slResolutionY);
    const S64 toRight = wrap(static_cast<S64>(h.slRightInMercatorMeters) - c.x);
    const S64 toLeft = wrap(static_cast<S64>(c.x) - h.slLeftInMercatorMeters);
    return toRight >= right && toLeft >= left &&
           static_cast<S64>(h.slTopInMercatorMeters) - c.y >= top &&
           static_cast<S64>(c.y) - h.slBottomInMercatorMeters >= bottom;
}

// Whether the chart of list position k takes part under the selection.
bool selected(S32 k, CHART_FILETYPE type, U32 scsl) {
    if (type != CHART_FILETYPE_NV2 || U_CHART_GENERIC_bIsChartCardOpen()) return true;
    const U8 select = s_Charts.list[k].ucChartSelectFileType;
    if (scsl == CHART_SELECT_AUTO)
        return select != CHART_SELECT_BOTTOMFISHNCHIP && select != CHART_SELECT_TOPFISHNCHIP;
    return select == scsl;
}

ERRORCODE set_up_context(const MAPHEADER2& h, S32 best, S32 S, const POINT& centre,
                         MAPCONTEXT2* ctx, POINT* pptCenterRel) {
    ch2_SetMapHeader(ctx, &h);
    ERRORCODE e = ch2_CalcMapZoom(ctx, S + h.sEnvLim.iMaxOvz - best, ctx->sVideoSize.iWidth,
                                  ctx->sVideoSize.iHeight);
    if (gp_is_error(e)) return e;
    POINT pixel{};
    e = ch2_MeterToPixel(ctx, centre, &pixel);
    if (gp_is_error(e)) return e;
    const SLONG sizeX = ctx->sMapZoom.slGCSizeX, sizeY = ctx->sMapZoom.slGCSizeY;
    const S32 step = h.sEnvLim.iMaxOvz >= 0 && h.sEnvLim.iMaxOvz < 31 ? 1 << h.sEnvLim.iMaxOvz : 1;
    const auto origin = [&](S64 p, S64 size, S64 resolution) {
        S64 o = p - size / 2;
        if (o > resolution - size) o = resolution - size;
        if (o < 0) o = 0;
        return static_cast<S32>(o - o % step);
    };
    MAPVIEW2& v = ctx->sMapView;
    v.sPointScreenOrg =
        POINT{origin(pixel.x, sizeX, h.slResolutionX), origin(pixel.y, sizeY, h.slResolutionY)};
    v.sPointLeftBottom = v.sPointScreenOrg;
    v.sPointRightTop = POINT{v.sPointLeftBottom.x + sizeX, v.sPointLeftBottom.y + sizeY};
    v.sPointMiddle = POINT{(v.sPointLeftBottom.x + v.sPointRightTop.x) / 2,
                           (v.sPointLeftBottom.y + v.sPointRightTop.y) / 2};
    v.fRange = static_cast<float>(static_cast<float>(h.fMinField) *
                                  static_cast<float>(ctx->sMapZoom.fEle) * 0.00026993904776301513f);
    if (!gp_is_error(ch2_PixelToMeter(ctx, v.sPointLeftBottom, &v.sLeftBottomInMM)))
        ch2_PixelToMeter(ctx, v.sPointRightTop, &v.sRightTopInMM);
    T_CHART_vConvertMMtoRelPixel(ctx, &centre, pptCenterRel);
    e = ch2_CalcChartView(ctx);
    if (gp_is_error(e)) return e;
    e = ch2_CountLayers(ctx);
    return gp_is_error(e) ? e : GP_OK;
}

} // namespace

ERRORCODE T_CHART_eChooseView(CHART_FILETYPE eChartFileType, S32 nChartScale,
                              const POINT* pptCenterMM, MAPCONTEXT2* pMapContext,
                              POINT* pptCenterRel, S32 nAllowedOverzoomLevels, S32* pnSuitability,
                              BOOLEAN* pbCovered, BOOLEAN) {
    U32 scsl = 0;
    if (!db_read_valid_u32(FCID("SCSL"), &scsl)) scsl = 0;
    if (s_Charts.nNumCharts < 1) return T_CHART_NO_CHART;
    const S32 S = nChartScale, Z = nAllowedOverzoomLevels;
    const POINT c = *pptCenterMM;
    CANDIDATE lower, higher, uncovered;
    for (S32 k = 0; k < s_Charts.nNumCharts; ++k) {
        const MAPDIRECTORY2* dir = s_Charts.pMapDirectory[k];
        const S32* best = s_Charts.pnBestChartScale[k];
        const SINT id = s_Charts.list[k].iChartId;
        if (!dir || !best || id < 0) continue;
        const CHART_FILETYPE type = U_CHART_CACHE_eGetChartFileType(static_cast<U32>(id));
        if (type != eChartFileType || !selected(k, type, scsl)) continue;
        const bool removable = s_Charts.bChartDeviceIsRemovable[id] != FALSE;
        for (S32 j = 0; j < dir->iNumOfMaps; ++j) {
            const S32 N = best[j];
            const MAPHEADER2& h = dir->sMapHeader[j];
            if (N - Z > S) continue;
            // A map drawn no smaller than its whole extent would show a
            // scale other than the one asked for: past it the pane is
            // chartless at the scale asked.
            if (S + h.sEnvLim.iMaxOvz - N > h.iMaxScale) continue;
            if (lower.exists() && N <= lower.best) continue;
            if (higher.exists() && N >= higher.best) continue;
            if (!centre_inside(h, c)) continue;
            if (!covers(h, c, S - N + h.sEnvLim.iMaxOvz)) {
                if (!uncovered.exists() || uncovered.best < N)
                    uncovered = CANDIDATE{k, j, N, N - 25, removable};
                continue;
            }
            CANDIDATE& slot = N > S ? higher : lower;
            if (slot.exists() && slot.removable && !removable) continue;
            slot = CANDIDATE{k, j, N, N > S ? S - N : N - S, removable};
        }
    }
    const CANDIDATE* chosen = nullptr;
    S32 suitability = 0;
    BOOLEAN covered = TRUE;
    if (lower.exists()) {
        chosen = &lower;
        suitability = lower.removable ? lower.base : lower.base - 25;
    } else if (higher.exists()) {
        chosen = &higher;
        suitability = higher.removable ? higher.base - 50 : higher.base - 75;
    } else if (uncovered.exists()) {
        chosen = &uncovered;
        suitability = uncovered.base - 100;
        covered = FALSE;
    } else {
        return T_CHART_NO_CHART;
    }
    if (pnSuitability) *pnSuitability = suitability;
    if (pbCovered) *pbCovered = covered;
    const MAPHEADER2& h = s_Charts.pMapDirectory[chosen->chart]->sMapHeader[chosen->map];
    POINT rel{};
    const ERRORCODE e = set_up_context(h, chosen->best, S, c, pMapContext, &rel);
    if (pptCenterRel) *pptCenterRel = rel;
    return e;
}

void T_CHART_vInitializeMapContext(MAPCONTEXT2* pMapContext, S32 nSizeX, S32 nSizeY) {
    ch2_ClearMapHeader(pMapContext);
    ch2_ClearMapZoom(pMapContext);
    ch2_ClearMapView(pMapContext);
    ch2_ClearChartView(pMapContext);
    ch2_SetAllLayersOff(pMapContext);
    pMapContext->sVideoSize = VIDEOMEMORYSIZE2{nSizeX, nSizeY};
}

BOOLEAN T_CHART_bGetCurrentMapContext(CHART_FILETYPE eChartFileType, const POINT* pptCenterMM,
                                      MAPCONTEXT2* pMapContext,
                                      RESOURCECONTEXT2** ppResourceContext) {
    T_CHART_vInitializeMapContext(pMapContext, 1024, 768);
    const FOURCHARID key = T_NAV_bIsMyChartPlusChartLeftView(UNKNOWN_VIEW, UNKNOWN_SPLIT)
                               ? FCID("SNCL")
                               : FCID("SNCS");
    S32 scale = 0;
    if (!db_read_valid_s32(key, &scale) || scale <= 7) return FALSE;
    const S32 overzoom = U_CHART_GENERIC_bIsChartCardOpen() ? 24 : 6;
    POINT rel{};
    if (T_CHART_eChooseView(eChartFileType, scale, pptCenterMM, pMapContext, &rel, overzoom,
                            nullptr, nullptr, TRUE) != GP_OK)
        return FALSE;
    if (ppResourceContext) {
        *ppResourceContext = nullptr;
        for (U32 k = 0; k < CHART_MAX_CHARTS; ++k) {
            RESOURCECONTEXT2* r = s_Charts.pResourceContext[k];
            if (r && r->iChartDeviceId == pMapContext->sMapHeader.iChartDeviceId) {
                *ppResourceContext = r;
                break;
            }
        }
    }
    return TRUE;
}

BOOLEAN T_CHART_bGetResourceContext(RESOURCECONTEXT2** pResourceContext, SINT nChartId) {
    if (!pResourceContext) return FALSE;
    *pResourceContext = nullptr;
    if (nChartId == -1) return FALSE;
    for (S32 k = 0; k < s_Charts.nNumCharts; ++k) {
        RESOURCECONTEXT2* r = s_Charts.pResourceContext[k];
        if (r && r->iChartDeviceId == nChartId) {
            *pResourceContext = r;
            return TRUE;
        }
    }
    return FALSE;
}

BOOLEAN T_CHART_bGetMapDirectory(MAPDIRECTORY2** pMapDirectory, int nChartId) {
    if (!pMapDirectory) return FALSE;
    if (nChartId < 0 || nChartId >= static_cast<int>(CHART_MAX_CHARTS)) {
        *pMapDirectory = nullptr;
        return FALSE;
    }
    *pMapDirectory = s_Charts.pMapDirectory[nChartId];
    return *pMapDirectory ? TRUE : FALSE;
}
