// The background render of the chart task: once a second per chart pane it
// decides whether the cache holds a good enough picture, and if not draws
// the chosen map into a pooled 1024 x 768 image with the vector chart
// plotter, one plotter step at a time with a checkpoint between steps. The
// picture becomes findable when its area layers are in and complete when
// the whole map, its borders and saved tracks are.
#include "chart/views/t_chart_aerial.h"
#include "chart/views/t_chart_choose.h"
#include "chart/pool/t_chart_gridwise.h"
#include "chart/task/t_chart.h"
#include "chart/views/t_chart_layer.h"
#include "chart/pool/t_chart_pool.h"
#include "chart/views/t_chart_setup.h"
#include "chart/views/t_chart_view.h"
#include "chart/access/u_chart_cache.h"
#include "chart/pool/u_chart_generic.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "lakechart/ChartLib.h"
#include "vchart/xp_defs.h"
#include "chart/client/chart_client.h"
#include "chart/overlay_render/t_nav_render.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr S32 kImageW = CHART_IMAGE_WIDTH;
constexpr S32 kImageH = CHART_IMAGE_HEIGHT;
constexpr U32 kResourceContexts = 472;
constexpr UCHAR kSoundingLayer = 140;
constexpr UCHAR kFinishLayerCode = 92;
constexpr COLOR kTransparentOverlay = 0xF81F;
constexpr U32 kPolyMaskWords = static_cast<U32>((kImageW + 31) / 32) * kImageH;

// The polygon filler's two masks.
U32 s_VSMem_Chart[kPolyMaskWords];
U32 s_VSMem_Inverse[kPolyMaskWords];
S32 s_ePrevView = -2;
NAV_VIEW_INFO s_RenderNVI;
PLTK_WINDOWINFO s_Window;
CHART_TYPE s_eRenderType;

// The pane's offsets and view tests.
struct PANE_KIND {
    FOURCHARID offsetX, offsetY;
    BOOLEAN (*view)(S32);
    BOOLEAN (*cursor)(LAYER_ID, SPLIT_WINDOW_TYPE);
};

BOOLEAN weather_cursor(LAYER_ID v, SPLIT_WINDOW_TYPE s) {
    return T_NAV_WEATHER_bIsMyWeatherCursorView(v, s);
}

RESOURCECONTEXT2* resource_of(SINT device) {
    const U32 n = std::min<U32>(kResourceContexts, CHART_MAX_CHARTS);
    for (U32 i = 0; i < n; ++i)
        if (s_Charts.pResourceContext[i] && s_Charts.pResourceContext[i]->iChartDeviceId == device)
            return s_Charts.pResourceContext[i];
    return nullptr;
}

RESOURCECONTEXT2* resource_of_chart(S32 chartId) {
    if (chartId < 0) return nullptr;
    for (S32 i = 0; i < s_Charts.nNumCharts; ++i)
        if (s_Charts.pResourceContext[i] && s_Charts.pResourceContext[i]->iChartDeviceId == chartId)
            return s_Charts.pResourceContext[i];
    return nullptr;
}

PL_DEPTHUNIT depth_unit() {
    switch (H_DATABASE_CurrentUnits(D_DEPTH)) {
    case U_FEET:
        return PL_FEET;
    case U_FATHOMS:
        return PL_FATHOMS;
    default:
        return PL_METERS;
    }
}

UCHAR safety_contour(PL_DEPTHUNIT unit) {
    F32 metres = 0;
    if (!db_read_valid_f32(FCID("SCSD"), &metres)) return 0;
    double v = metres;
    if (unit == PL_FEET) v = metres / 0.3048;
    if (unit == PL_FATHOMS) v = metres / 1.8288;
    if (v < 0) return 0;
    return static_cast<UCHAR>(std::min<double>(v, 255.0));
}

// Runs one plotter call under the chart-library lock and the task's
// recovery point: its result, or an abandoned render after a failed read.
template <typename F> ERRORCODE library_step(F&& body) {
    return chart_recover(T_CHART_RENDER_ABANDONED, [&]() -> ERRORCODE {
        MutexHold library(RES_CHART_MMC);
        return body();
    });
}

// Draws one map through the plotter, step by step.
ERRORCODE draw_map(MAPCONTEXT2* map, const RESOURCECONTEXT2* resources,
                   const PLT_CONSTDBASE* constants, bool chartView) {
    PL_DRAW_FLAGS flags{};
    ERRORCODE r = library_step(
        [&] { return pltr_DrawLayer(&s_Window, map, resources, constants, TRUE, &flags); });
    while (r == GP_OK) {
        if (!s_Window.LayerCodeCallback && flags.bRequiredRedraw)
            T_CHART_vSetUpdateFlags(chartView ? TRUE : FALSE);
        if (T_CHART_bCheckpointDetailed()) return T_CHART_RENDER_ABANDONED;
        r = library_step(
            [&] { return pltr_DrawLayer(&s_Window, map, resources, constants, FALSE, &flags); });
    }
    return gp_is_error(r) ? r : GP_OK;
}

// The lake or live-chart instance draws the whole picture in one call; the
// render it gives up for the chart task (aborted) still passes the
// checkpoint, which serves what asked for the abort.
ERRORCODE lake_render(NAV_VIEW_INFO* nvi) {
    const S32 asked = nvi->nPixelsPerMMM;
    const ERRORCODE r = chart_recover(T_CHART_RENDER_ABANDONED, [&]() -> ERRORCODE {
        MutexHold image(RES_TNW_VXIMAGE);
        return U_CHART_GENERIC_vRenderChart(nvi);
    });
    if (r != GP_OK) {
        if (T_CHART_bAbortDetailedRender()) T_CHART_bCheckpointDetailed();
        return T_CHART_RENDER_ABANDONED;
    }
    // The library draws at its grid's nearest scale: the picture records
    // the one drawn.
    if (nvi->nPixelsPerMMM != asked && s_pNVI == nvi && s_pChartImage) {
        MutexHold hold(RES_CHART_IMAGES);
        s_pChartImage->nPixelsPerMMM = nvi->nPixelsPerMMM;
    }
    return GP_OK;
}

void setup_layers(MAPCONTEXT2* map, bool chartView) {
    U32 detail = 3;
    const bool haveDetail = db_read_valid_u32(FCID("SCDL"), &detail);
    S32 token = 0;
    if (!chartView)
        token = LAYER_TOKEN_WEATHER;
    else if (s_bChartDeclutterEnable)
        token = -1;
    else if (!haveDetail || detail == 3)
        token = 0;
    else if (detail == 2)
        token = LAYER_TOKEN_UNDERWATER;
    else if (detail == 1)
        token = LAYER_TOKEN_NAVIGATION;
    else if (detail == 4)
        token = T_CHART_LAYER_bIsCustomNeeded() ? LAYER_TOKEN_CUSTOM : LAYER_TOKEN_BASIC;
    else
        token = LAYER_TOKEN_BASIC;
    if (token == 0) {
        plt_SetLayerOnOff(&s_Window, map, 2, nullptr, nullptr);
    } else {
        if (token < 0)
            T_CHART_LAYERS_vSetupChartDeclutterLayer();
        else
            T_CHART_LAYERS_vSetupLayers(static_cast<LAYER_TOKENS>(token));
        plt_SetLayerOnOff(&s_Window, map, 3, T_CHART_LAYERS_pu8GetGroupListPointer(),
                          T_CHART_LAYERS_pu8GetLayerListPointer());
    }
    BOOLEAN soundings = FALSE;
    if (db_read_valid_bool(FCID("SCSS"), &soundings) && soundings) {
        ch2_SetLayerOn(map, kSoundingLayer);
        s_Window.pltGroupOn[0] = TRUE;
    } else {
        ch2_SetLayerOff(map, kSoundingLayer);
        s_Window.pltGroupOn[0] = FALSE;
    }
}

// The chosen view's centre, relative centre and scale stored in the image
// under the pool lock; the image stays unfindable (scale 7).
void store_parameters(CHART_IMAGE* image, const NAV_VIEW_INFO& nvi, S32 suitability, bool chartView,
                      const char* path, U8 transparency, U8 pane) {
    MutexHold hold(RES_CHART_IMAGES);
    image->bRenderComplete = FALSE;
    image->nPixelsPerMMM = nvi.nPixelsPerMMM;
    image->ptCenterRel = nvi.ptCenterRel;
    image->RotContext = nvi.RotContext;
    image->nSuitability = suitability;
    image->bChartView = chartView ? TRUE : FALSE;
    image->nChartRotation = nvi.nChartRotation;
    memcpy(image->PathID, path, sizeof image->PathID);
    image->GridwiseTransparency = transparency;
    image->Chart_Type = pane;
}

// What every pass of one background render shares.
struct RENDER {
    NAV_VIEW_INFO* nvi;
    CHART_TYPE type;
    BOOLEAN chartView;
    bool hasOffset;
    U8 pane;
};

// Takes a pooled image and sets the view record up to draw into it.
CHART_IMAGE* take_image(NAV_VIEW_INFO& nvi, S32 rotation) {
    CHART_IMAGE* image = T_CHART_pGetUnusedChartImage();
    if (!image) return nullptr;
    gr_InitGC(&nvi.GrContext, kImageW, kImageH, image->pBitmap->pBuffer);
    gr_SetPatternStatus(&nvi.GrContext, FALSE);
    gr_SetBitmapZoom(&nvi.GrContext, 1, 1);
    gr_SetBitmapDirection(&nvi.GrContext, 0);
    gr_SetTranspAttr(&nvi.GrContext, 0, 15);
    nvi.pBitmap = image->pBitmap;
    nvi.CenterOffset = POINT{kImageW / 2, kImageH / 2};
    gr_ResetRotationContext(&nvi.RotContext);
    if (rotation != 0) gr_SetRotationAngle(&nvi.RotContext, rotation);
    T_CHART_vInitializeMapContext(&image->MapContext, kImageW, kImageH);
    return image;
}

// Points the lake instance at the slot and folder of a picture path.
void reopen(const char* path) {
    U32 slot = 0, row = GRIDWISE_BASE;
    U_CHART_GENERIC_vGetDeviceAndFolderPath(path, &slot, &row);
    U_CHART_GENERIC_vChartCardOpen_TarnwellDualMMCPath(slot, row, kImageW, kImageH);
}

// The view chosen for the image at the render's scale and centre.
ERRORCODE choose(const RENDER& r, CHART_IMAGE* image, S32* suitability, BOOLEAN* covered) {
    const S32 overzoom = U_CHART_GENERIC_bIsChartCardOpen() ? 24 : 6;
    return library_step([&] {
        return T_CHART_eChooseView(CHART_FILETYPE_NV2, r.nvi->nChartScale, &r.nvi->ptOffsetCenterMM,
                                   &image->MapContext, &r.nvi->ptCenterRel, overzoom, suitability,
                                   covered, r.chartView);
    });
}

// The scale, centre and relative centre of the chosen view, stored in the
// image with the picture's path and transparency.
void place(const RENDER& r, CHART_IMAGE* image, S32 suitability, const char* path,
           U8 transparency) {
    NAV_VIEW_INFO& nvi = *r.nvi;
    nvi.nPixelsPerMMM = T_CHART_nPixelsPerMMM(&image->MapContext, &nvi.ptOffsetCenterMM);
    if (!U_CHART_GENERIC_bIsChartCardOpen()) {
        const MAPVIEW2& v = image->MapContext.sMapView;
        const POINT middle{(v.sPointLeftBottom.x + v.sPointRightTop.x) / 2,
                           (v.sPointLeftBottom.y + v.sPointRightTop.y) / 2};
        POINT mm{};
        library_step([&] { return ch2_PixelToMeter(&image->MapContext, middle, &mm); });
        nvi.ptOffsetCenterMM = mm;
    }
    T_CHART_vConvertMMtoRelPixel(&image->MapContext, &nvi.ptOffsetCenterMM, &nvi.ptCenterRel);
    S32 east = 0, north = 0;
    BOOLEAN valid = FALSE;
    H_DATABASE_bFetchS32(FCID("SCON"), &east, &valid, nullptr);
    H_DATABASE_bFetchS32(FCID("SCOT"), &north, &valid, nullptr);
    nvi.ptCenterMM = T_CHART_ptOffsetPoint(nvi.ptOffsetCenterMM, -east, -north);
    store_parameters(image, nvi, suitability, r.chartView != FALSE, path, transparency, r.pane);
}

// Chooses the view and draws the detailed picture into the image, unless
// the existing picture is as good.
void render_into(const RENDER& r, CHART_IMAGE* image, CHART_IMAGE* existing,
                 BOOLEAN existingCovered, const char* path, U8 transparency) {
    NAV_VIEW_INFO& nvi = *r.nvi;
    S32 suitability = 0;
    BOOLEAN covered = FALSE;
    const ERRORCODE chosen = choose(r, image, &suitability, &covered);
    const MAPHEADER2& h = image->MapContext.sMapHeader;
    if (chosen != GP_OK || h.slTopInMercatorMeters == h.slBottomInMercatorMeters ||
        (existing && existing != image && (existingCovered || !covered) &&
         T_CHART_nAbsRotationDiff(existing->nChartRotation, nvi.nChartRotation) <= 5 &&
         existing->nSuitability >= suitability)) {
        T_CHART_vReturnUnusedChartImage(image);
        return;
    }
    s_bDetailedRenderingInProgress = true;
    place(r, image, suitability, path, transparency);
    s_pChartImage = image;
    s_pNVI = &nvi;
    s_eRenderType = r.type;
    RESOURCECONTEXT2* resources = resource_of(h.iChartDeviceId);
    if (!resources) {
        s_bDetailedRenderingInProgress = false;
        return;
    }
    const ERRORCODE drawn =
        T_CHART_eRenderDetailedMap(&image->MapContext, resources, &nvi, r.chartView);
    if (drawn == GP_OK) {
        if (r.chartView) {
            T_CHART_vRenderMapBorders(s_Charts.pMapDirectory, &nvi);
            if (r.type != CHART_TYPE_POPUP) {
                gr_SetTranspAttr(&nvi.GrContext, 0, 15);
                T_NAV_vRenderSavedTracks(&nvi, FALSE);
                gr_SetTranspAttr(&nvi.GrContext, 1, 7);
            }
        }
        {
            MutexHold hold(RES_CHART_IMAGES);
            image->bRenderComplete = TRUE;
        }
        T_CHART_vSetUpdateFlags(r.chartView);
        L_SEMA_Signal(SEMA_VIEW_UPDATE);
        if (!U_CHART_GENERIC_bIsChartCardOpen()) {
            library_step([&] { return T_CHART_eRenderBluePageInfo(&nvi); });
            T_CHART_vSetUpdateFlags(r.chartView);
            L_SEMA_Signal(SEMA_VIEW_UPDATE);
        }
    }
    s_bDetailedRenderingInProgress = false;
}

void copy_path(char out[9], const char* path) {
    memset(out, 0, 9);
    memcpy(out, path, 8);
}

// A live-chart pane's picture that its lookups will no longer find.
void make_invalid(CHART_IMAGE* image) {
    MutexHold hold(RES_CHART_IMAGES);
    memset(image->PathID, 0, sizeof image->PathID);
    memcpy(image->PathID, "INVALID", 7);
}

// The blended picture of a live-chart overlay: the overlay over the base
// with the user's weight; the overlay's transparent colour shows the base.
void blend_pictures(CHART_IMAGE* image, const CHART_IMAGE* overlay, const CHART_IMAGE* base, U8 a) {
    for (S32 x = 0; x < kImageW; ++x)
        for (S32 y = 0; y < kImageH; ++y) {
            const COLOR o = G_PIXEL_colorGetPhysicalPixel(overlay->pBitmap, x, y);
            const COLOR b = G_PIXEL_colorGetPhysicalPixel(base->pBitmap, x, y);
            G_PIXEL_vPut(image->pBitmap, x, kImageH - 1 - y, T_CHART_colorBlend(o, b, a));
        }
}

// Sets the lake instance up for the overlay picture (or the base picture)
// of a live-chart pane.
void prepare_layer(const CHART_GRIDWISE_PANE& lc, bool overlay, char path[9], U8* transparency,
                   U8 a) {
    MutexHold image(RES_TNW_VXIMAGE);
    s_bDetailedRenderingInProgress = true;
    static int s_inProgress = 1;
    SetOverlayInProgressTN(overlay ? &s_inProgress : nullptr);
    if (overlay) ClSetLayerType(static_cast<int>(lc.u32SatelliteMapOption));
    copy_path(path, overlay ? lc.sOverlay_GridwisePath : lc.sBase_GridwisePath);
    reopen(path);
    *transparency = overlay ? a : 0;
}

// Up to four passes of a live-chart overlay pane: the overlay picture and
// the base picture are drawn (one a pass) and then blended into a third,
// the one the pane shows. TRUE once the blended picture is there.
bool overlay_passes(const RENDER& r, const CHART_GRIDWISE_PANE& lc, const char* combined, U8 a) {
    NAV_VIEW_INFO& nvi = *r.nvi;
    const NAV_VIEW_INFO saved = nvi;
    char overlayPath[9], basePath[9];
    copy_path(overlayPath, lc.sOverlay_GridwisePath);
    copy_path(basePath, lc.sBase_GridwisePath);
    const auto lookup = [&](const char* path, U8 transparency, BOOLEAN* covered) {
        POINT rel{};
        BOOLEAN c = FALSE;
        CHART_IMAGE* found = T_CHART_pGetChartImage(
            &nvi.ptOffsetCenterMM, nvi.nChartRotation, nvi.nChartScale, &rel, &c, r.chartView,
            r.hasOffset ? TRUE : FALSE, path, transparency, r.pane);
        if (covered) *covered = c;
        return found;
    };
    for (int pass = 1; pass <= 4; ++pass) {
        if (pass > 1) nvi = saved;
        CHART_IMAGE* image = take_image(nvi, nvi.nChartRotation);
        if (!image) return false;
        bool renew = false;
        if (pass == 1) {
            BOOLEAN covered = FALSE;
            if (CHART_IMAGE* shown = lookup(combined, a, &covered)) {
                if (T_CHART_bIsChartImageSuitable(&nvi, image, shown, 0, 0, FALSE, r.chartView,
                                                  covered)) {
                    T_CHART_vReturnUnusedChartImage(image);
                    T_CHART_vSetUpdateFlags(r.chartView);
                    L_SEMA_Signal(SEMA_VIEW_UPDATE);
                    return true;
                }
                log_me("GW Not suitable Invalidate all images");
                renew = true;
                nvi = saved;
            }
        }
        CHART_IMAGE* overlay = lookup(overlayPath, a, nullptr);
        CHART_IMAGE* base = lookup(basePath, 0, nullptr);
        if (renew) {
            if (overlay) make_invalid(overlay);
            if (base) make_invalid(base);
            T_CHART_vReturnUnusedChartImage(image);
            continue;
        }
        char path[9];
        U8 transparency = 0;
        if (overlay && base) {
            S32 suitability = 0;
            BOOLEAN covered = FALSE;
            if (choose(r, image, &suitability, &covered) == GP_OK) {
                place(r, image, suitability, combined, a);
                blend_pictures(image, overlay, base, a);
                {
                    MutexHold hold(RES_CHART_IMAGES);
                    image->bRenderComplete = TRUE;
                    image->nChartScale = nvi.nChartScale;
                }
                if (lookup(combined, a, nullptr)) {
                    T_CHART_vSetUpdateFlags(r.chartView);
                    L_SEMA_Signal(SEMA_VIEW_UPDATE);
                    return true;
                }
            }
            copy_path(path, combined);
            transparency = a;
        } else if (pass == 1) {
            if (base) {
                log_me("Gridwise - Making Base Chart invalid in the first pass");
                make_invalid(base);
            }
            if (overlay) {
                log_me("Gridwise - Making Overlay Chart invalid in the first pass");
                make_invalid(overlay);
            }
            prepare_layer(lc, true, path, &transparency, a);
        } else {
            prepare_layer(lc, !overlay, path, &transparency, a);
        }
        render_into(r, image, nullptr, FALSE, path, transparency);
        s_bDetailedRenderingInProgress = false;
    }
    return false;
}

} // namespace

COLOR T_CHART_colorBlend(COLOR overlay, COLOR base, U32 a) {
    if (overlay == kTransparentOverlay) return base;
    const auto mix = [a](U32 o, U32 b) { return (a * o + (256 - a) * b) >> 8; };
    const U32 r = mix(overlay >> 11, base >> 11);
    const U32 g = mix((overlay >> 5) & 0x3F, (base >> 5) & 0x3F);
    const U32 b = mix(overlay & 0x1F, base & 0x1F);
    return static_cast<COLOR>((r << 11) | (g << 5) | b);
}

ERRORCODE T_CHART_eRenderDetailedMap(MAPCONTEXT2* pMapContext, RESOURCECONTEXT2* pResourceContext,
                                     NAV_VIEW_INFO* pNVI, BOOLEAN bChartView) {
    U32 transparency = 60;
    if (!db_read_valid_u32(FCID("SPOT"), &transparency)) transparency = 60;
    BOOLEAN enhanced = FALSE;
    if (!db_read_valid_bool(FCID("IPEN"), &enhanced) || !enhanced ||
        U_CHART_GENERIC_bIsChartCardOpen())
        transparency = 100;
    U32 style = 0;
    if (!db_read_valid_u32(FCID("SPCO"), &style)) style = 0;
    const bool landOverlay = style == 1 && transparency < 100;
    if (!landOverlay) G_BMP_vSet(pNVI->pBitmap, gCOLOR_pcolColorTable[100]);

    pltr_InitWL(&s_Window, &pNVI->GrContext, &pNVI->RotContext, &pNVI->ptCenterRel,
                &pNVI->CenterOffset);
    // The checkpoint runs between plotter steps, outside the chart-library
    // lock, so that the view task's outline render can take the libraries
    // while this task waits there.
    s_Window.pCheckpointFunction = nullptr;
    setup_layers(pMapContext, bChartView != FALSE);
    const PL_DEPTHUNIT unit = depth_unit();
    PLT_CONSTDBASE constants{};
    constants.DepthUnit = unit;
    constants.ucDepthContour = 255;
    constants.ucSafetyContour = safety_contour(unit);
    constants.pRotateInfo = &pNVI->RotContext;
    constants.pPolyFillDescr = &s_PolyFill_Chart;
    constants.LightSectorsOn = PL_TOGGLE_ON;
    constants.PresentationType = PL_TOGGLE_US;
    constants.PortogueseSeabedAreaOn = PL_TOGGLE_ON;
    constants.DispMode = PL_DISPMODE_DAY;
    U32 detail = 0;
    constants.ChartDetail =
        db_read_valid_u32(FCID("SCDL"), &detail) && detail == 3 ? PL_DETAILED : PL_USER;
    ERRORCODE r = gr_PolyFillInit(&s_PolyFill_Chart, kImageW, kImageH, s_VSMem_Chart);
    if (gp_is_error(r)) return r;
    s_PolyFill_Chart.inversefillmask = nullptr;
    if (landOverlay) {
        s_PolyFill_Chart.inversefillmask = s_VSMem_Inverse;
        gr_PolyFillClearInverseMask(&s_PolyFill_Chart);
    }
    U32 language = 0;
    db_read_valid_u32(FCID("SLNG"), &language);
    const SINT chart = pResourceContext ? pResourceContext->iChartDeviceId : -1;
    const RESOURCECONTEXT2* psg =
        chart >= 0 ? resource_of_chart(U_CHART_CACHE_s32GetPSGChartId(static_cast<U32>(chart)))
                   : nullptr;
    const RESOURCECONTEXT2* pp =
        chart >= 0 ? resource_of_chart(U_CHART_CACHE_s32GetPPChartId(static_cast<U32>(chart)))
                   : nullptr;
    xp_Init(T_CHART_nObjectTextLanguage(language), pResourceContext, psg, pp,
            unit == PL_FEET      ? XP_FEET
            : unit == PL_FATHOMS ? XP_FATHOMS
                                 : XP_METRES);
    s_Window.LayerCodeCallback = style != 0 && transparency < 100
                                     ? T_CHART_vLayerCodeCallbackDrawAerialPhotos
                                     : T_CHART_vLayerCodeCallbackLatLonLines;
    if (U_CHART_GENERIC_bIsChartCardOpen() || U_CHART_GENERIC_bIsPOSMode()) {
        r = lake_render(pNVI);
        if (r != GP_OK) return r;
    } else {
        r = draw_map(pMapContext, pResourceContext, &constants, bChartView != FALSE);
        if (r != GP_OK) return r;
        // The chart's panoramic photos, then (at full detail) its port guide.
        const struct {
            CHART_FILETYPE type;
            const RESOURCECONTEXT2* resources;
            bool wanted;
        } extras[] = {{CHART_FILETYPE_PP, pp, pp != nullptr},
                      {CHART_FILETYPE_PSG, psg, psg != nullptr && detail == 3}};
        for (const auto& e : extras) {
            if (!e.wanted) continue;
            auto extra = std::make_unique<MAPCONTEXT2>();
            T_CHART_vInitializeMapContext(extra.get(), kImageW, kImageH);
            POINT rel{};
            const ERRORCODE c = library_step([&] {
                return T_CHART_eChooseView(e.type, pNVI->nChartScale, &pNVI->ptOffsetCenterMM,
                                           extra.get(), &rel, 6, nullptr, nullptr, bChartView);
            });
            if (c != GP_OK) continue;
            ch2_SetAllLayersOn(extra.get());
            r = draw_map(extra.get(), e.resources, &constants, bChartView != FALSE);
            if (r != GP_OK) return r;
        }
    }
    // Publishes the picture when no layer did.
    for (int guard = 0; s_Window.LayerCodeCallback && guard < 4; ++guard)
        s_Window.LayerCodeCallback(&s_Window, kFinishLayerCode);
    return GP_OK;
}

BOOLEAN T_CHART_bIsChartImageSuitable(NAV_VIEW_INFO* pNVI, CHART_IMAGE* pChartImage,
                                      CHART_IMAGE* pExistingChartImage, S32 nOverZoom,
                                      S32 nSuitability, BOOLEAN bCoveredByView, BOOLEAN bChartView,
                                      BOOLEAN bCoveredByImage) {
    (void)nOverZoom;
    (void)nSuitability;
    (void)bCoveredByView;
    const S32 overzoom = U_CHART_GENERIC_bIsChartCardOpen() ? 24 : 6;
    S32 suitability = 0;
    BOOLEAN covered = FALSE;
    POINT rel{};
    const ERRORCODE r = library_step([&] {
        return T_CHART_eChooseView(CHART_FILETYPE_NV2, pNVI->nChartScale, &pNVI->ptOffsetCenterMM,
                                   &pChartImage->MapContext, &rel, overzoom, &suitability, &covered,
                                   bChartView);
    });
    const MAPHEADER2& h = pChartImage->MapContext.sMapHeader;
    if (r != GP_OK || h.slTopInMercatorMeters == h.slBottomInMercatorMeters) return TRUE;
    return pExistingChartImage && (bCoveredByImage || !covered) &&
                   T_CHART_nAbsRotationDiff(pExistingChartImage->nChartRotation,
                                            pNVI->nChartRotation) <= 5 &&
                   pExistingChartImage->nSuitability >= suitability
               ? TRUE
               : FALSE;
}

BOOLEAN T_CHART_bBackgroundRender(U32 nChartScale, CHART_TYPE eChartType, BOOLEAN bChartView) {
    PANE_KIND kind{};
    switch (eChartType) {
    case CHART_TYPE_MAIN:
        kind = {FCID("OSXS"), FCID("OSYS"), T_NAV_bIsMyChartView, T_NAV_bIsMyChartMainView};
        break;
    case CHART_TYPE_LEFT:
        kind = {FCID("OSXL"), FCID("OSYL"), T_NAV_bIsMyChartPlusChartView,
                T_NAV_bIsMyChartPlusChartLeftView};
        break;
    case CHART_TYPE_WEATHER:
        if (!s_bChartsAvailable || !T_NAV_WEATHER_bIsMyWeatherView(UNKNOWN_VIEW)) return FALSE;
        kind = {0, 0, nullptr, weather_cursor};
        break;
    case CHART_TYPE_POPUP:
        break;
    default:
        return FALSE;
    }
    U32 orientation = 0;
    BOOLEAN valid = FALSE;
    if (!s_bChartsAvailable || (kind.view && !kind.view(UNKNOWN_VIEW)) ||
        !H_DATABASE_bFetchU32(FCID("SCOR"), &orientation, &valid, nullptr) || nChartScale <= 7)
        return FALSE;
    if (T_CHART_bPixelStoreLent()) return FALSE;
    S32 lat = 0, lon = 0;
    F32 heading = 0, compass = 0;
    if (!H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &valid, nullptr) ||
        !H_DATABASE_bFetchS32(FCID("ILON"), &lon, &valid, nullptr) ||
        !H_DATABASE_bFetchFloat(FCID("IHDG"), &heading, &valid, nullptr))
        return FALSE;
    if (H_DATABASE_bFetchFloat(FCID("IHDC"), &compass, &valid, nullptr)) heading = compass;

    NAV_VIEW_INFO& nvi = s_RenderNVI;
    nvi = NAV_VIEW_INFO{};
    nvi.nChartScale = static_cast<S32>(nChartScale);
    nvi.ptBoatMM = POINT{lon, lat};
    nvi.fBoatHeading = heading;
    U32 cursorOn = 0;
    S32 cursorLat = 0, cursorLon = 0;
    F32 cursorHeading = 0;
    bool cursor = kind.cursor && kind.cursor(UNKNOWN_VIEW, UNKNOWN_SPLIT) &&
                  H_DATABASE_bFetchU32(FCID("ICAC"), &cursorOn, &valid, nullptr) && cursorOn &&
                  H_DATABASE_bFetchS32(FCID("ICLT"), &cursorLat, &valid, nullptr) &&
                  H_DATABASE_bFetchS32(FCID("ICLN"), &cursorLon, &valid, nullptr) &&
                  H_DATABASE_bFetchFloat(FCID("ICHH"), &cursorHeading, &valid, nullptr);
    bool hasOffset = false;
    if (eChartType == CHART_TYPE_POPUP) {
        nvi.ptCenterMM = POINT{s_nChartInPopupWindowCenterX, s_nChartInPopupWindowCenterY};
        nvi.fHeading = heading;
    } else if (cursor) {
        nvi.ptCenterMM = POINT{cursorLon, cursorLat};
        nvi.fHeading = cursorHeading;
    } else {
        F32 ox = 0, oy = 0;
        if (kind.offsetX) {
            H_DATABASE_bFetchFloat(kind.offsetX, &ox, &valid, nullptr);
            H_DATABASE_bFetchFloat(kind.offsetY, &oy, &valid, nullptr);
        }
        hasOffset = ox != 0.0f || oy != 0.0f;
        nvi.ptCenterMM = POINT{static_cast<S32>(static_cast<F32>(lon) + ox),
                               static_cast<S32>(static_cast<F32>(lat) + oy)};
        nvi.fHeading = heading;
    }
    T_CHART_bApplyMapOffset(&nvi.ptCenterMM, &nvi.ptOffsetCenterMM);
    S32 rotation = T_NAV_WEATHER_bIsMyWeatherView(UNKNOWN_VIEW)
                       ? 0
                       : T_CHART_s32GetChartOrientationAngle(cursor ? TRUE : FALSE);
    if (rotation >= 360) rotation -= 360;
    nvi.nChartRotation = rotation;

    const S32 view = U_VIEW_eCurrentView();
    if ((view == CHART_PLUS_CHART_VIEW_PRIORITY || view == CHART_VIEW_PRIORITY) &&
        view != s_ePrevView)
        T_CHART_vInvalidateChartImages();
    s_ePrevView = view;
    const bool right = view == CHART_PLUS_CHART_VIEW_PRIORITY && eChartType == CHART_TYPE_MAIN;
    const U8 pane = eChartType == CHART_TYPE_LEFT ? CHART_TYPE_LEFT : CHART_TYPE_MAIN;
    char noted[9] = {};
    U_CHART_GENERIC_vGetCurrentPathName(noted);
    SetOverlayInProgressTN(nullptr);
    ClSetLayerType(
        static_cast<int>((right ? s_Gridwise.right : s_Gridwise.main).u32SatelliteMapOption));
    char path[9] = {};
    U8 transparency = 0;
    T_CHART_vPicturePath(right, path, &transparency);

    RENDER r{&nvi, eChartType, bChartView, hasOffset, pane};
    const CHART_GRIDWISE_PANE& lc = right ? s_Gridwise.right : s_Gridwise.main;
    if (transparency == 0) {
        CHART_IMAGE* image = take_image(nvi, rotation);
        if (!image) return FALSE;
        // The instance follows the pane's live-chart folder.
        if (T_CHART_bLiveChartFolders() && strncmp(noted, path, 8) != 0) reopen(path);
        POINT rel{};
        BOOLEAN existingCovered = FALSE;
        CHART_IMAGE* existing = T_CHART_pGetChartImage(
            &nvi.ptOffsetCenterMM, rotation, nvi.nChartScale, &rel, &existingCovered, bChartView,
            hasOffset ? TRUE : FALSE, path, transparency, pane);
        render_into(r, image, existing, existingCovered, path, transparency);
        return TRUE;
    }
    return overlay_passes(r, lc, path, transparency) ? TRUE : FALSE;
}
