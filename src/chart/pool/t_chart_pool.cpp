// The chart image pool and the memory borrowed from its pixel store.
#include "chart/pool/t_chart_pool.h"

#include "chart/pool/u_chart_generic.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "graphics/graphics.h"
#include "nav/maths/u_nav_geometry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// A lookup's partial candidate must miss its margins by less than this.
constexpr S32 kPartialLimit = 3584;
// A covering image of another rotation is taken only this close.
constexpr S32 kRotationTolerance = 20;

// The pixel store: buffer i belongs to image i for ever. 16-byte aligned,
// as the libraries' records borrowed from its top expect.
alignas(16) U8 s_aChartBitmapBuffer[CHART_PIXEL_STORE_BYTES];
CHART_IMAGE s_aChartImage[CHART_IMAGE_COUNT];
BITMAP s_aChartBitmap[CHART_IMAGE_COUNT];
U32 s_nChartImageCount = CHART_IMAGE_COUNT;
CHART_IMAGE* s_pUnused;
CHART_IMAGE* s_pNewest;
CHART_IMAGE* s_pOldest;
U8* s_pbMallocPosition = s_aChartBitmapBuffer + CHART_PIXEL_STORE_BYTES;
std::atomic<bool> s_bPixelStoreLent;

// The margins of the last chart pane drawn. Until one is drawn they are
// the full-screen pane's (centre 480, 240 of 800 x 480, the 160 readout
// columns not counted): with no margins at all, the map chooser would take
// any map holding the centre as covering the view, and a bird's-eye view
// entered first would draw a small detail map that shows none of the land
// around it.
S32 s_nBorderPixelsLeft = 320;
S32 s_nBorderPixelsRight = 320;
S32 s_nBorderPixelsBottom = 240;
S32 s_nBorderPixelsTop = 240;

// Every usable image unused, the LRU list empty. Under RES_CHART_IMAGES.
void link_all_unused() {
    for (U32 i = 0; i < s_nChartImageCount; ++i) {
        s_aChartImage[i].pOlder = i + 1 < s_nChartImageCount ? &s_aChartImage[i + 1] : nullptr;
        s_aChartImage[i].pNewer = nullptr;
    }
    s_pUnused = s_nChartImageCount > 0 ? &s_aChartImage[0] : nullptr;
    s_pNewest = s_pOldest = nullptr;
}

void unlink(CHART_IMAGE* p) {
    if (p->pNewer)
        p->pNewer->pOlder = p->pOlder;
    else
        s_pNewest = p->pOlder;
    if (p->pOlder)
        p->pOlder->pNewer = p->pNewer;
    else
        s_pOldest = p->pNewer;
    p->pOlder = p->pNewer = nullptr;
}

void make_newest(CHART_IMAGE* p) {
    p->pNewer = nullptr;
    p->pOlder = s_pNewest;
    if (s_pNewest)
        s_pNewest->pNewer = p;
    else
        s_pOldest = p;
    s_pNewest = p;
}

S32 round_shift(S64 v, SINT scaling) {
    if (scaling > 0) v = (v + (S64{1} << (scaling - 1))) >> scaling;
    return static_cast<S32>(v);
}

} // namespace

CHART_BITMAP_STATE s_stateMain;
CHART_BITMAP_STATE s_stateLeft;
CHART_BITMAP_STATE s_stateXMWeather;
std::atomic<bool> s_bInvalidateChartImages;
std::atomic<bool> s_bAbortDetailedRender;
std::atomic<bool> s_bDetailedRenderingInProgress;
std::atomic<bool> s_bChartsAvailable;
std::atomic<bool> s_bUpdateAutoZoomScale;
std::atomic<bool> s_bChartDeclutterEnable;
std::atomic<bool> s_bHasChartInPopupWindow;
std::atomic<S32> s_nChartInPopupWindowCenterX;
std::atomic<S32> s_nChartInPopupWindowCenterY;

void T_CHART_vInit(void) {
    MutexHold hold(RES_CHART_IMAGES);
    link_all_unused();
    for (U32 i = 0; i < CHART_IMAGE_COUNT; ++i) {
        s_aChartImage[i].pBitmap = G_BUFFERS_pCreateBitmap(
            CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT, &s_aChartBitmap[i],
            reinterpret_cast<const U32*>(s_aChartBitmapBuffer + i * CHART_IMAGE_BYTES));
        s_aChartImage[i].nChartScale = CHART_IMAGE_RENDERING_SCALE;
        s_aChartImage[i].nChartRotation = CHART_IMAGE_RENDERING_ROTATION;
    }
}

void T_CHART_vInvalidateChartImages(void) {
    MutexHold hold(RES_CHART_IMAGES);
    link_all_unused();
}

void T_CHART_vReturnUnusedChartImage(CHART_IMAGE* p) {
    MutexHold hold(RES_CHART_IMAGES);
    if (!p || !s_pNewest) return;
    unlink(p);
    p->pOlder = s_pUnused;
    s_pUnused = p;
}

CHART_IMAGE* T_CHART_pGetUnusedChartImage(void) {
    MutexHold hold(RES_CHART_IMAGES);
    CHART_IMAGE* p = s_pUnused;
    if (p) {
        s_pUnused = p->pOlder;
        make_newest(p);
    } else {
        p = s_pOldest;
        if (!p) return nullptr;
        if (p != s_pNewest) {
            unlink(p);
            make_newest(p);
        }
    }
    p->nChartScale = CHART_IMAGE_RENDERING_SCALE;
    p->nChartRotation = CHART_IMAGE_RENDERING_ROTATION;
    return p;
}

void T_CHART_vSetBorderPixels(S32 nLeft, S32 nRight, S32 nBottom, S32 nTop) {
    MutexHold hold(RES_CHART_IMAGES);
    s_nBorderPixelsLeft = nLeft;
    s_nBorderPixelsRight = nRight;
    s_nBorderPixelsBottom = nBottom;
    s_nBorderPixelsTop = nTop;
}

void T_CHART_vGetBorderPixels(S32 out[4]) {
    MutexHold hold(RES_CHART_IMAGES);
    out[0] = s_nBorderPixelsLeft;
    out[1] = s_nBorderPixelsRight;
    out[2] = s_nBorderPixelsBottom;
    out[3] = s_nBorderPixelsTop;
}

S32 T_CHART_nAbsRotationDiff(S32 a, S32 b) {
    S32 d = (a - b) % 360;
    if (d < 0) d += 360;
    return d > 180 ? 360 - d : d;
}

void T_CHART_vConvertMMtoRelPixel(const MAPCONTEXT2* pMapContext, const POINT* pptMM,
                                  POINT* pptRel) {
    const MAPHEADER2& h = pMapContext->sMapHeader;
    const SINT scaling = pMapContext->sMapZoom.iScaling;
    S64 dx = static_cast<S64>(pptMM->x) - pMapContext->sMapView.sLeftBottomInMM.x;
    if (dx < 0) dx += CHART_WORLD_WIDTH_MM;
    S64 width = static_cast<S64>(h.slRightInMercatorMeters) - h.slLeftInMercatorMeters;
    if (width < 0) width += CHART_WORLD_WIDTH_MM;
    const S64 height = static_cast<S64>(h.slTopInMercatorMeters) - h.slBottomInMercatorMeters;
    const S64 x = width != 0 ? dx * h.slResolutionX / width : 0;
    const S64 dy = static_cast<S64>(pptMM->y) - pMapContext->sMapView.sLeftBottomInMM.y;
    const S64 y = height != 0 ? dy * h.slResolutionY / height : 0;
    pptRel->x = round_shift(x, scaling);
    pptRel->y = round_shift(y, scaling);
}

CHART_IMAGE* T_CHART_pGetChartImage(const POINT* pptCenterMM, S32 nChartRotation, S32 nChartScale,
                                    POINT* pptCenterRel, BOOLEAN* pbCovered, BOOLEAN bChartView,
                                    BOOLEAN bHasOffset, const char* ChartPathString,
                                    U8 ChartTransparency, U8 Chart_Type) {
    MutexHold hold(RES_CHART_IMAGES);
    const bool lake = U_CHART_GENERIC_bIsChartCardOpen() != FALSE;
    const double adjust = lake ? U_CHART_GENERIC_fScaleAdjustment(nullptr) : 1.0;
    CHART_IMAGE* covering = nullptr;
    POINT coveringAt{};
    S32 coveringDiff = 0;
    CHART_IMAGE* partial = nullptr;
    POINT partialAt{};
    S32 partialMeasure = kPartialLimit;
    for (CHART_IMAGE* p = s_pNewest; p; p = p->pOlder) {
        const S32 diff = T_CHART_nAbsRotationDiff(p->nChartRotation, nChartRotation);
        if (bHasOffset && diff > kRotationTolerance) continue;
        if (p->nChartScale != nChartScale || strncmp(p->PathID, ChartPathString, 8) != 0 ||
            p->bChartView != bChartView || p->GridwiseTransparency != ChartTransparency ||
            p->Chart_Type != Chart_Type)
            continue;
        if (covering && !(p->bRenderComplete &&
                          (p->nSuitability > covering->nSuitability || diff < coveringDiff)))
            continue;
        POINT rel;
        T_CHART_vConvertMMtoRelPixel(&p->MapContext, pptCenterMM, &rel);
        POINT d{rel.x - p->ptCenterRel.x, rel.y - p->ptCenterRel.y};
        if (lake) {
            d.x = static_cast<S32>(d.x * adjust);
            d.y = static_cast<S32>(d.y * adjust);
        }
        POINT at;
        U_NAV_vRotatePoint(&p->RotContext, &d, &at);
        const S32 w = p->pBitmap->pixels_wide_full_screen;
        const S32 h = p->pBitmap->pixels_high_full_screen;
        at.x += w / 2;
        at.y += h / 2;
        if (at.x <= 0 || at.x >= w || at.y <= 0 || at.y >= h) continue;
        if (s_nBorderPixelsLeft < at.x && at.x < w - s_nBorderPixelsRight &&
            s_nBorderPixelsBottom < at.y && at.y < h - s_nBorderPixelsTop) {
            covering = p;
            coveringAt = at;
            coveringDiff = diff;
            continue;
        }
        const S32 measure =
            std::max(0, s_nBorderPixelsLeft - at.x) + std::max(0, s_nBorderPixelsRight + at.x - w) +
            std::max(0, s_nBorderPixelsBottom - at.y) + std::max(0, s_nBorderPixelsTop + at.y - h);
        if (measure < partialMeasure) {
            partial = p;
            partialAt = at;
            partialMeasure = measure;
        }
    }
    CHART_IMAGE* found = covering ? covering : partial;
    if (pbCovered) *pbCovered = covering || !partial ? TRUE : FALSE;
    if (!found) return nullptr;
    unlink(found);
    make_newest(found);
    if (pptCenterRel) *pptCenterRel = covering ? coveringAt : partialAt;
    return found;
}

void* T_CHART_pvMalloc(U32 nBytes) {
    MutexHold hold(RES_CHART_IMAGES);
    const size_t room = static_cast<size_t>(s_pbMallocPosition - s_aChartBitmapBuffer);
    // The libraries' records hold pointers and doubles: every block starts
    // on a 16-byte boundary.
    const size_t size = (static_cast<size_t>(nBytes) + 15u) & ~size_t{15};
    if (size >= room) {
        ERROR_error(__FILE_NAME__, __LINE__, "T_CHART_pvMalloc failed.");
        U_RESET_vReset(FALSE, FALSE);
    }
    s_pbMallocPosition -= size;
    const U32 whole =
        static_cast<U32>((s_pbMallocPosition - s_aChartBitmapBuffer) / CHART_IMAGE_BYTES);
    if (whole < s_nChartImageCount) {
        s_nChartImageCount = whole;
        link_all_unused();
    }
    return s_pbMallocPosition;
}

void T_CHART_vResetMalloc(void) {
    MutexHold hold(RES_CHART_IMAGES);
    s_pbMallocPosition = s_aChartBitmapBuffer + CHART_PIXEL_STORE_BYTES;
    s_nChartImageCount = CHART_IMAGE_COUNT;
    link_all_unused();
}

U32 T_CHART_u32ImageCount(void) {
    MutexHold hold(RES_CHART_IMAGES);
    return s_nChartImageCount;
}

void* T_CHART_vpAlloc(void) {
    s_bPixelStoreLent = true;
    // Wait for a render in progress to reach its next step: it writes into
    // an image buffer the store's borrower is about to use.
    if (s_bDetailedRenderingInProgress) s_bAbortDetailedRender = true;
    for (int i = 0; i < 500 && s_bDetailedRenderingInProgress; ++i)
        L_CLOCK_Sleep(10);
    T_CHART_vReRenderAll();
    return s_aChartBitmapBuffer;
}

void T_CHART_vReturnPixelStore(void) {
    s_bPixelStoreLent = false;
    T_CHART_vReRenderAll();
}

BOOLEAN T_CHART_bPixelStoreLent(void) {
    return s_bPixelStoreLent ? TRUE : FALSE;
}

BOOLEAN T_CHART_bRendering(void) {
    return s_bDetailedRenderingInProgress ? TRUE : FALSE;
}

BOOL T_CHART_bAbortDetailedRender(void) {
    return s_bAbortDetailedRender ? 1 : 0;
}
