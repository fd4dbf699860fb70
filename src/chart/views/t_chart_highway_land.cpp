// Land, coast lines and navigation aids of the vector chart drawn in
// perspective, straight from the chart library: every point is taken
// relative to the view centre, tested against the visible region and
// projected. The library is not re-entrant and a pulled card leaves it by
// an exception: each call holds the chart-library lock under the view
// task's recovery point, and whatever it took is held by objects that the
// exception releases.
#include "chart/views/t_chart_highway.h"

#include "chart/views/t_chart_3d.h"
#include "chart/views/t_chart_view.h"
#include "core/runtime/h_database.h"
#include "graphics/color.h"
#include "chart/access/u_chart_cache.h"
#include "chart/access/u_poly.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "nav/maths/u_nav_geometry.h"
#include "ui/framework/t_view.h"
#include "vchart/Pl_defs.h"
#include "chart/3d_view/t_chart_3d_view.h"

#include <memory>

namespace {

constexpr S32 kWorldWidth = 40076600;
constexpr S32 kWorldHalf = 20038300;
constexpr SINT kFillWidth = 800;
constexpr SINT kFillHeight = 480;
// Above this many pixels per 2^20 map metres the products of the
// projection leave 32 bits: land is then worked in sixteenths of a metre.
constexpr S32 kFineScale = 262144;
constexpr UCHAR kLandAreaLayers[] = {62, 60, 58};
constexpr UCHAR kCoastLayers[] = {61, 60, 58};
constexpr UCHAR kNavaidLayer = 88;
constexpr UCHAR kLandAreaCode = 58;
constexpr SLONG kLandColour = 26;
constexpr SLONG kLand58Colour = 25;
constexpr SLONG kLineColour = 27;
// The tile outlines' colour: raster colour 31 is colour-table entry 179.
constexpr SLONG kOutlineColour = 31;
constexpr U32 kCustomColour = 179;

// The filler and its mask: one 800 x 480 bit per pixel.
GL_POLYFILL s_PolyFill_BirdsEye;
U32 s_VSMem_BirdsEye[(kFillWidth + 31) / 32 * kFillHeight];

// The group tables of the symbol library, taken for one call and given back
// on every way out, a pulled card included.
struct NavaidGroups {
    NAVAID_GROUPDATA navaids;
    LIGHT_GROUPDATA lights;
};
struct FreeBlock {
    void operator()(void* p) const { H_MEMORY_vFree(p); }
};
using GroupBlock = std::unique_ptr<NavaidGroups, FreeBlock>;

S32 wrap(S64 x) {
    if (x > kWorldHalf) x -= kWorldWidth;
    if (x < -kWorldHalf) x += kWorldWidth;
    return static_cast<S32>(x);
}

// A point of the map's view pixels as map metres relative to the centre.
POINT relative(const MAPCONTEXT2* map, const NAV_VIEW_INFO* nvi, S32 x, S32 y) {
    POINT p{x, y};
    T_CHART_vConvertRelPixelToMM(map, &p);
    return POINT{wrap(S64{p.x} - nvi->ptOffsetCenterMM.x), p.y - nvi->ptOffsetCenterMM.y};
}

// The view's own perspective: the 2D projection or the 3D frame's camera.
HIGHWAY_TESTS tests(const NAV_VIEW_INFO* nvi, const POINT& p) {
    return T_CHART_sPerspectiveTests(nvi, &p, nvi->nEyeOffsetMM);
}

POINT project(NAV_VIEW_INFO* nvi, POINT p) {
    return T_CHART_ptPerspectiveProject(nvi, p, 0, nvi->nEyeOffsetMM, nvi->nPixelsPerMMM);
}

SINT cancelled() {
    return T_VIEW_bViewUpdateCancelled() ? 1 : 0;
}

SINT feature_filter(const MAPCONTEXT2* map) {
    return map->sMapZoom.iScaling < map->sMapHeader.sEnvLim.iMaxOvz
               ? CH2_FILTER_VIEW
               : CH2_FILTER_VIEW | CH2_FILTER_ZOOM;
}

// Calls each(feature) for every feature of every layer switched on; the
// first failure ends the walk.
template <typename Each>
ERRORCODE for_each_feature(MAPCONTEXT2* map, LAYERCONTEXT2* layer, Each&& each) {
    const SINT flags = feature_filter(map);
    ERRORCODE r = ch2_GetLayer(map, layer, 1);
    while (r == GP_OK) {
        const UCHAR code = layer->sLayerInformation.ucLayerCode;
        if (ch2_IsLayerOn(map, code)) {
            for (;;) {
                if (layer->usCurrentState == LAYERSTATE_ENDOF_LAYER2) break;
                FEATURECONTEXT2 feature{};
                const ERRORCODE f = ch2_GetFeature(map, layer, &feature, flags);
                if (gp_is_error(f)) return f;
                if (f != GP_OK) break;
                const ERRORCODE e = each(code, feature);
                if (gp_is_error(e)) return e;
            }
        }
        r = ch2_GetLayer(map, layer, 0);
    }
    return gp_is_error(r) ? r : GP_OK;
}

// Calls run(data, hidden) for every vector of the feature.
template <typename Run>
ERRORCODE for_each_vector(MAPCONTEXT2* map, LAYERCONTEXT2* layer, FEATURECONTEXT2* feature,
                          Run&& run) {
    VECTORCONTEXT2 vector{};
    for (;;) {
        MAPDATA2 d{};
        const ERRORCODE r = ch2_GetVector(map, layer, feature, &vector, &d);
        if (gp_is_error(r)) return r;
        const ERRORCODE e = run(d, vector.bIsHiddenLine != FALSE);
        if (gp_is_error(e)) return e;
        if (r != GP_OK || layer->usCurrentState == LAYERSTATE_ENDOF_RECORD2) return GP_OK;
    }
}

// The run's vertices as the filler's outline: clipped to the square around
// the centre, turned heading up, clipped to the ground the view can show and
// projected. The array has room for both clips' longer outlines.
ERRORCODE fill_run(NAV_VIEW_INFO* nvi, const MAPCONTEXT2* map, const MAPDATA2& d) {
    const S32 n = d.iCount / 2;
    if (n < 2) return GP_OK;
    S64 E = nvi->nEyeOffsetMM, P = nvi->nPixelsPerMMM, k = 1;
    if (P > kFineScale) {
        E *= 16;
        P /= 16;
        k = 16;
    }
    SINT v[2 * (2 * (2 * (CH2_MAPDATA_VALUES / 2) + 4) + 4)];
    for (S32 i = 0; i < n; ++i) {
        const POINT p = relative(map, nvi, d.iBuf[2 * i], d.iBuf[2 * i + 1]);
        v[2 * i] = static_cast<SINT>(p.x * k);
        v[2 * i + 1] = static_cast<SINT>(p.y * k);
    }
    const SINT half = static_cast<SINT>(5 * E);
    SINT m = U_POLY_nClip(-half, half, half, -half, v, n);
    if (m < 2) return GP_OK;
    for (SINT i = 0; i < m; ++i) {
        const POINT p{v[2 * i], v[2 * i + 1]};
        POINT r{};
        U_NAV_vRotatePoint(&nvi->RotContext, &p, &r);
        v[2 * i] = r.x;
        v[2 * i + 1] = r.y;
    }
    m = U_POLY_nClip(static_cast<SINT>(-2 * E), static_cast<SINT>(2 * E), static_cast<SINT>(5 * E),
                     static_cast<SINT>(-E / 2), v, m);
    if (m < 2) return GP_OK;
    for (SINT i = 0; i < m; ++i) {
        POINT p{v[2 * i], v[2 * i + 1]};
        U_NAV_vConvertMMToHighwayViewPixel(&p, 0, nullptr, &nvi->CenterOffset, static_cast<S32>(P),
                                           static_cast<S32>(E));
        v[2 * i] = p.x;
        v[2 * i + 1] = p.y;
    }
    return U_POLY_eClipSegment(&s_PolyFill_BirdsEye, v, m);
}

ERRORCODE land(MAPCONTEXT2* map, NAV_VIEW_INFO* nvi) {
    ERRORCODE r = gr_PolyFillInit(&s_PolyFill_BirdsEye, kFillWidth, kFillHeight,
                                  reinterpret_cast<VSCREENPTR>(s_VSMem_BirdsEye));
    if (gp_is_error(r)) return r;
    s_PolyFill_BirdsEye.inversefillmask = nullptr;
    for (UCHAR code : kLandAreaLayers)
        ch2_SetLayerOn(map, code);
    gr_SetColor(&nvi->GrContext, kLandColour);
    LAYERCONTEXT2 layer{};
    return for_each_feature(map, &layer, [&](UCHAR code, FEATURECONTEXT2& f) -> ERRORCODE {
        const UCHAR type = code & 3;
        if (type == 0) {
            const POINT p = relative(map, nvi, f.sFeatureRecordInfo.lxViewCoordinates,
                                     f.sFeatureRecordInfo.lyViewCoordinates);
            if (tests(nvi, p).visible()) {
                const POINT s = project(nvi, p);
                gr_SetPixel(&nvi->GrContext, s.x, s.y);
            }
            return GP_OK;
        }
        if (type != 2) return GP_OK;
        ERRORCODE e = gr_PolyFillStart(&s_PolyFill_BirdsEye, nullptr, 1);
        if (gr_Failed(e)) return e;
        e = for_each_vector(map, &layer, &f, [&](const MAPDATA2& d, bool) {
            const ERRORCODE c = fill_run(nvi, map, d);
            return gr_Failed(c) ? c : GP_OK;
        });
        if (e != GP_OK) return e;
        e = gr_PolyFillProcess(&s_PolyFill_BirdsEye, cancelled);
        if (gr_Failed(e)) return e;
        e = gr_PolyFillDraw(&s_PolyFill_BirdsEye, &nvi->GrContext,
                            code == kLandAreaCode ? kLand58Colour : kLandColour, cancelled);
        return gr_Failed(e) ? e : GP_OK;
    });
}

// The segment rule of perspective lines: a line where both ends show, the
// visible part where one does, and a try at the clipper where neither does
// but the segment may still cross the view.
struct LineWalk {
    NAV_VIEW_INFO* nvi;
    POINT prev{};
    HIGHWAY_TESTS prevTests{};

    void first(const POINT& p) {
        prev = p;
        prevTests = tests(nvi, p);
        if (prevTests.visible()) {
            const POINT s = project(nvi, p);
            gr_SetAbsPenPos(&nvi->GrContext, s.x, s.y);
        }
    }
    void next(const POINT& p) {
        const HIGHWAY_TESTS t = tests(nvi, p);
        const bool a = prevTests.visible(), b = t.visible();
        if (a && b) {
            const POINT s = project(nvi, p);
            gr_DrawAbsLine(&nvi->GrContext, s.x, s.y);
        } else if (a || b || T_CHART_bHighwaySegmentMayCross(prevTests, t)) {
            POINT q0 = prev, q1 = p;
            if (T_CHART_bPerspectiveClip(nvi, &q0, &q1, nvi->nEyeOffsetMM)) {
                const POINT s0 = project(nvi, q0), s1 = project(nvi, q1);
                gr_SetAbsPenPos(&nvi->GrContext, s0.x, s0.y);
                gr_DrawAbsLine(&nvi->GrContext, s1.x, s1.y);
            }
        }
        prev = p;
        prevTests = t;
    }
};

// The symbol the library chose for a buoy, beacon or light, drawn with its
// pivot on the projected point.
ERRORCODE draw_symbol(NAV_VIEW_INFO* nvi, const PL_POINT_SYMBOL& s, const POINT& at) {
    if (s.ucSlot == PL_NO_SYMBOL || s.ucIndex == PL_NO_SYMBOL) return GP_OK;
    GR_CONTEXT* gc = &nvi->GrContext;
    gr_SetPatternStatus(gc, FALSE);
    gr_SetBitmapZoom(gc, s.ucZoomX, s.ucZoomY);
    gr_SetBitmapDirection(gc, 0);
    gr_SetTranspAttr(gc, 1, 7);
    gr_SetAbsPenPos(gc, at.x - s.sPivot.x, at.y - s.sPivot.y);
    const ERRORCODE r = gr_PrintBitmapWithType(gc, s.ucSlot, s.ucIndex);
    return gr_Failed(r) ? r : GP_OK;
}

ERRORCODE lines_and_navaids(MAPCONTEXT2* map, NAV_VIEW_INFO* nvi, bool bLandLine, bool bNavaids) {
    for (UCHAR code : kCoastLayers)
        bLandLine ? ch2_SetLayerOn(map, code) : ch2_SetLayerOff(map, code);
    bNavaids ? ch2_SetLayerOn(map, kNavaidLayer) : ch2_SetLayerOff(map, kNavaidLayer);
    GroupBlock groups;
    if (bNavaids) {
        groups.reset(static_cast<NavaidGroups*>(H_MEMORY_pvCalloc(1, sizeof(NavaidGroups))));
        if (!groups) return GP_OK;
        pl_ClearNavaidGroupData(&groups->navaids);
        pl_ClearLightGroupData(&groups->lights);
    }
    LAYERCONTEXT2 layer{};
    return for_each_feature(map, &layer, [&](UCHAR code, FEATURECONTEXT2& f) -> ERRORCODE {
        gr_SetColor(&nvi->GrContext, kLineColour);
        const UCHAR type = ch2_GetLayerTypeFromLayerCode(code);
        if (type == 0) {
            const POINT p = relative(map, nvi, f.sFeatureRecordInfo.lxViewCoordinates,
                                     f.sFeatureRecordInfo.lyViewCoordinates);
            if (!tests(nvi, p).visible()) return GP_OK;
            const POINT s = project(nvi, p);
            if (code != kNavaidLayer || !groups) {
                gr_SetPixel(&nvi->GrContext, s.x, s.y);
                return GP_OK;
            }
            PL_POINT_SYMBOL symbol{};
            symbol.ucSlot = symbol.ucIndex = PL_NO_SYMBOL;
            const ERRORCODE r = pl_DrawNavaids(
                map, &f, &nvi->GrContext, &symbol, &symbol.sPivot, s.x, s.y, 0.0, symbol.cText,
                PL_TOGGLE_OFF, PL_TOGGLE_US, &groups->navaids, &groups->lights, FALSE);
            if (r != GP_OK) return gp_is_error(r) ? r : GP_OK;
            return draw_symbol(nvi, symbol, s);
        }
        LineWalk walk{nvi};
        return for_each_vector(map, &layer, &f, [&](const MAPDATA2& d, bool hidden) {
            if (hidden) return GP_OK;
            for (SINT i = 0; i + 1 < d.iCount; i += 2) {
                const POINT p = relative(map, nvi, d.iBuf[i], d.iBuf[i + 1]);
                i == 0 ? walk.first(p) : walk.next(p);
            }
            return GP_OK;
        });
    });
}

} // namespace

ERRORCODE T_CHART_eRenderPerspectiveLand(MAPCONTEXT2* pMapContext, NAV_VIEW_INFO* pNVI) {
    if (!pMapContext || !pNVI) return GP_OK;
    // A pulled card ends the drawing quietly: the pane keeps what it has.
    return chart_recover(GP_OK, [&]() -> ERRORCODE {
        MutexHold library(RES_CHART_MMC);
        return land(pMapContext, pNVI);
    });
}

ERRORCODE T_CHART_eRenderPerspectiveLandLineAndNavaids(MAPCONTEXT2* pMapContext,
                                                       NAV_VIEW_INFO* pNVI, BOOLEAN bLandLine,
                                                       BOOLEAN bNavaids) {
    if (!pMapContext || !pNVI) return GP_OK;
    return chart_recover(GP_OK, [&]() -> ERRORCODE {
        MutexHold library(RES_CHART_MMC);
        return lines_and_navaids(pMapContext, pNVI, bLandLine != FALSE, bNavaids != FALSE);
    });
}

void T_CHART_vDrawHighwayTileOutlines(NAV_VIEW_INFO* pNVI) {
    if (!pNVI || !gCOLOR_pcolColorTable) return;
    BOX_BOUNDS* bounds = nullptr;
    int count = 0;
    T_CHART_3D_vGetTilesInCurrentDataset(&bounds, &count);
    if (count <= 0 || !bounds) return;
    U32 palette = 1;
    db_read_valid_u32(FCID("SPAL"), &palette);
    // Nothing restores the entry: the 3D frame sets its own before it draws.
    gCOLOR_pcolColorTable[kCustomColour] = palette == 2 || palette == 3 ? 0xFFF5 : 0xC5F7;
    gr_SetColor(&pNVI->GrContext, kOutlineColour);
    const POINT& c = pNVI->ptOffsetCenterMM;
    const auto corner = [&c](S32 x, S32 y) { return POINT{wrap(S64{x} - c.x), y - c.y}; };
    // The 3D chart task may list another dataset's tiles while the pane is
    // drawn: the walk stays within the count read under the lock and the
    // static list, and a torn tile is an odd outline for one drawing.
    for (int i = 0; i < count; ++i) {
        const BOX_BOUNDS b = bounds[i];
        LineWalk walk{pNVI};
        walk.first(corner(b.s32West, b.s32South));
        walk.next(corner(b.s32East, b.s32South));
        walk.next(corner(b.s32East, b.s32North));
        walk.next(corner(b.s32West, b.s32North));
        walk.next(corner(b.s32West, b.s32South));
    }
}
