// Aerial photos, unfilled areas and port-service sites in a chart image.
// The photos of the chart card's photo index that lie in the view are read
// region by region, scaled to the image's resolution, into a buffer the
// size of the image (north up) or into a square that holds the turned view
// (any other orientation), which is then turned into the first; the buffer
// is blended into the image with the user's photo transparency.
#include "chart/views/t_chart_aerial.h"

#include "chart/views/t_chart_aerial_internal.h"
#include "chart/views/t_chart_setup.h"
#include "chart/access/u_chart_cache.h"
#include "chartinfo/ports/Gp_bluep.h"
#include "chartinfo/tides/tc_external.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "graphics/color.h"
#include "nav/maths/nv_navig.h"
#include "nav/maths/u_nav_geometry.h"
#include "terrain/iit/iit.h"
#include "vchart/Gp_error.h"
#include "chart/views/t_chart_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr S32 kHalfWorld = CHART_WORLD_WIDTH_MM / 2;
constexpr ERRORCODE kRenderAbandoned = 0x8100;
constexpr U32 kDefaultTransparency = 60;
// Layers the photos and the unfilled-area fill wait for.
constexpr UCHAR kLandLayer = 62;
constexpr UCHAR kUnfilledWaitLayer = 38;
constexpr UCHAR kAreaLayerType = 2;
constexpr SLONG kUnfilledColour = 15;
// Port-site icons are drawn only this close to the view centre: 2^30
// pixels' worth of map metres, so that the projection cannot overflow.
constexpr S64 kSiteLimitPixels = S64{1} << 30;
// A listing ends after this many calls even if the library kept saying
// there is more.
constexpr int kMaxLookups = 4096;

COLOR s_aPhotoFinalBuffer[aerial::kFinalWidth * aerial::kFinalHeight];
COLOR s_aPhotoRotateBuffer[aerial::kRotateSide * aerial::kRotateSide];
AP_TOPDOWN_INFO_PHOTOS s_ApTopDownInfo;

S32 wrap_x(S64 x) {
    while (x > kHalfWorld)
        x -= CHART_WORLD_WIDTH_MM;
    while (x < -kHalfWorld)
        x += CHART_WORLD_WIDTH_MM;
    return static_cast<S32>(x);
}

ItlImage buffer_image(COLOR* pixels, S32 width, S32 height) {
    return ItlImage{reinterpret_cast<unsigned char*>(pixels), width, height, 2,
                    static_cast<unsigned int>(width * height * 2)};
}

COLOR* image_pixels(const BITMAP* b) {
    return reinterpret_cast<COLOR*>(b->pBuffer);
}

// The photo rectangle of one photo in the photo buffer: the photo's part
// inside the view, read from its file scaled to the buffer's resolution.
struct PHOTO_TARGET {
    S32 nApChartId;
    aerial::BOX view; // left may exceed right across the date line
    POINT ptViewCentreMM;
    POINT centre;
    S32 nPixelsPerMMM;
    ItlImage buffer;
};

void draw_photo(const PHOTO_TARGET& t, const AP_TOPDOWN_INFO& p) {
    // Both boxes measured eastwards from the view's west edge, so that a view
    // or a photo across the date line intersects as any other.
    const S32 viewWidth = wrap_x(S64{t.view.right} - t.view.left);
    const S32 photoWidth =
        p.sAreaCovered.sUpperRight.ilongitude - p.sAreaCovered.sLowerLeft.ilongitude;
    if (viewWidth <= 0 || photoWidth <= 0) return;
    const S32 west = t.view.left + wrap_x(S64{p.sAreaCovered.sLowerLeft.ilongitude} - t.view.left);
    const aerial::BOX photo{west, p.sAreaCovered.sLowerLeft.ilatitude, west + photoWidth,
                            p.sAreaCovered.sUpperRight.ilatitude};
    const aerial::BOX part{std::max(t.view.left, photo.left), std::max(t.view.bottom, photo.bottom),
                           std::min(t.view.left + viewWidth, photo.right),
                           std::min(t.view.top, photo.top)};
    if (part.left >= part.right || part.bottom >= part.top) return;
    ItlRect src{};
    if (!aerial::source_rect(photo, p.usXResolution, p.usYResolution, part, &src)) return;
    ItlRect dst =
        aerial::dest_rect(part, t.ptViewCentreMM, t.centre, t.nPixelsPerMMM, t.buffer.height);
    if (!aerial::clip_to_buffer(&src, &dst, t.buffer.width, t.buffer.height)) return;
    MutexHold toolkit(RES_IIT);
    char* name = U_CHART_CACHE_pComposeAerialPhotoName(t.nApChartId,
                                                       reinterpret_cast<const char*>(p.ucFilePath));
    if (name == nullptr) return;
    ItlImage buffer = t.buffer;
    iitReadImage(name, &buffer, &src, &dst);
    H_MEMORY_vFree(name);
}

// Steps 2 to 6 of the photo call-back on the render's image and view.
void draw_photos(CHART_IMAGE* image, NAV_VIEW_INFO* nvi) {
    const SINT nv2 = image->MapContext.sMapHeader.iChartDeviceId;
    if (nv2 < 0) return;
    const S32 ap = U_CHART_CACHE_s32GetAPChartId(static_cast<U32>(nv2));
    if (ap < 0) return;
    AP_CHARTINFO info{};
    if (ap_ChartInfo(ap, &info) != GP_OK) return;

    const BITMAP* bmp = image->pBitmap;
    const S32 stride = static_cast<S32>(bmp->__u32PixelWidthOfBuffer);
    const S32 width = std::min<S32>(stride, aerial::kFinalWidth);
    const S32 height =
        std::min<S32>(static_cast<S32>(bmp->__u32PixelHeightOfBuffer), aerial::kFinalHeight);
    const MAPVIEW2& v = image->MapContext.sMapView;
    const bool northUp = db_valid_u32(FCID("SCOR"), 0) == 0;
    PHOTO_TARGET t{};
    t.nApChartId = ap;
    t.ptViewCentreMM = nvi->ptOffsetCenterMM;
    t.nPixelsPerMMM = nvi->nPixelsPerMMM;
    if (northUp) {
        t.view = {v.sLeftBottomInMM.x, v.sLeftBottomInMM.y, v.sRightTopInMM.x, v.sRightTopInMM.y};
        t.centre = nvi->CenterOffset;
        t.buffer = buffer_image(s_aPhotoFinalBuffer, aerial::kFinalWidth, aerial::kFinalHeight);
        // Where no photo lies the blend mixes the chart with itself.
        for (S32 row = 0; row < height; ++row)
            std::memcpy(&s_aPhotoFinalBuffer[row * aerial::kFinalWidth],
                        &image_pixels(bmp)[static_cast<S64>(row) * stride], width * sizeof(COLOR));
    } else {
        const double dx = wrap_x(S64{v.sRightTopInMM.x} - v.sLeftBottomInMM.x);
        const double dy = S64{v.sRightTopInMM.y} - v.sLeftBottomInMM.y;
        const S32 r = static_cast<S32>((std::sqrt(dx * dx + dy * dy) + 1) * 0.5);
        POINT mid{};
        nv_MiddleMMPosition(&v.sLeftBottomInMM, &v.sRightTopInMM, &mid);
        t.view = {wrap_x(S64{mid.x} - r), mid.y - r, wrap_x(S64{mid.x} + r), mid.y + r};
        t.centre = POINT{aerial::kRotateSide / 2, aerial::kRotateSide / 2};
        t.buffer = buffer_image(s_aPhotoRotateBuffer, aerial::kRotateSide, aerial::kRotateSide);
        const COLOR fill = gCOLOR_pcolColorTable[aerial::kPhotoBackgroundColour];
        std::fill(std::begin(s_aPhotoFinalBuffer), std::end(s_aPhotoFinalBuffer), fill);
        std::fill(std::begin(s_aPhotoRotateBuffer), std::end(s_aPhotoRotateBuffer), fill);
    }
    const SLONG area[4] = {t.view.left, t.view.bottom, t.view.right, t.view.top};
    const S32 found =
        aerial::find_photos(ap, area, v.fRange, ap_GetBestTopdownPhotosInfoInViewInDevice,
                            [&](const AP_TOPDOWN_INFO& p) { draw_photo(t, p); });
    if (found == 0) return;
    if (!northUp) {
        const ItlImage turned = t.buffer;
        ItlImage final =
            buffer_image(s_aPhotoFinalBuffer, aerial::kFinalWidth, aerial::kFinalHeight);
        itlRotateImage(&turned, &final, aerial::kRotateSide / 2, aerial::kRotateSide / 2,
                       aerial::kFinalWidth / 2, aerial::kFinalHeight / 2,
                       static_cast<float>(image->nChartRotation), ITL_METHOD_NEAREST);
    }
    const U8 a = aerial::chart_weight(db_valid_u32(FCID("SPOT"), kDefaultTransparency));
    // A turned view's buffer starts as one colour, not as the chart: blending
    // it where no photo lies would tint the chart only while it is turned.
    const COLOR background = gCOLOR_pcolColorTable[aerial::kPhotoBackgroundColour];
    aerial::blend(s_aPhotoFinalBuffer, image_pixels(bmp), stride, width, height, bmp->s32ClipLeft,
                  bmp->s32ClipBottom, a, northUp ? nullptr : &background);
}

void hand_over(PLTK_WINDOWINFO* pChartWinInfo, PL_LAYERCODE_CALLBACK next, UCHAR ucLayerCode) {
    pChartWinInfo->LayerCodeCallback = next;
    next(pChartWinInfo, ucLayerCode);
}

} // namespace

namespace aerial {

U8 chart_weight(U32 u32Transparency) {
    // Values above 100 would wrap the byte into an opaque photo.
    return static_cast<U8>(std::min<U32>(u32Transparency, 100) * 255 / 100);
}

COLOR blend_pixel(COLOR photo, COLOR chart, U8 a) {
    if (a == 0) return photo;
    const U32 p = photo, c = chart, wp = 256u - a, wc = a;
    const U32 r = (((p >> 11) & 0x1F) * wp + ((c >> 11) & 0x1F) * wc) >> 8;
    const U32 g = (((p >> 5) & 0x3F) * wp + ((c >> 5) & 0x3F) * wc) >> 8;
    const U32 b = ((p & 0x1F) * wp + (c & 0x1F) * wc) >> 8;
    return static_cast<COLOR>(r << 11 | g << 5 | b);
}

void blend(const COLOR* photo, COLOR* chart, S32 stride, S32 width, S32 height, S32 clipLeft,
           S32 clipBottom, U8 a, const COLOR* pBackground) {
    const S32 x0 = std::max<S32>(clipLeft, 0), x1 = std::min(width - clipLeft, width);
    const S32 y0 = std::max<S32>(clipBottom, 0), y1 = std::min(height - clipBottom, height);
    for (S32 y = y0; y < y1; ++y) {
        const COLOR* from = photo + static_cast<S64>(y) * width;
        COLOR* to = chart + static_cast<S64>(y) * stride;
        for (S32 x = x0; x < x1; ++x)
            if (pBackground == nullptr || from[x] != *pBackground)
                to[x] = blend_pixel(from[x], to[x], a);
    }
}

BOOLEAN source_rect(const BOX& photo, U32 u32Width, U32 u32Height, const BOX& part, ItlRect* pSrc) {
    const S64 w = S64{photo.right} - photo.left, h = S64{photo.top} - photo.bottom;
    if (w <= 0 || h <= 0 || part.left < photo.left || part.right > photo.right ||
        part.bottom < photo.bottom || part.top > photo.top)
        return FALSE;
    const U64 W = u32Width, H = u32Height;
    const auto at = [](U64 pixels, S64 metres, S64 whole) {
        return static_cast<int>(pixels * static_cast<U64>(metres) / static_cast<U64>(whole));
    };
    pSrc->left = at(W, S64{part.left} - photo.left, w);
    pSrc->top = at(H, S64{photo.top} - part.top, h);
    pSrc->width = at(W, S64{part.right} - part.left, w);
    pSrc->height = at(H, S64{part.top} - part.bottom, h);
    return pSrc->width > 0 && pSrc->height > 0 ? TRUE : FALSE;
}

ItlRect dest_rect(const BOX& part, const POINT& ptViewCentreMM, const POINT& centre,
                  S32 nPixelsPerMMM, S32 bufferHeight) {
    POINT lb{wrap_x(S64{part.left} - ptViewCentreMM.x), part.bottom - ptViewCentreMM.y};
    POINT rt{wrap_x(S64{part.right} - ptViewCentreMM.x), part.top - ptViewCentreMM.y};
    U_NAV_vConvertMMToPixelNoRotation(&lb, &centre, nPixelsPerMMM);
    U_NAV_vConvertMMToPixelNoRotation(&rt, &centre, nPixelsPerMMM);
    const auto fit = [](S64 v) {
        return static_cast<int>(std::clamp<S64>(v, INT32_MIN, INT32_MAX));
    };
    return ItlRect{lb.x, fit(S64{bufferHeight} - rt.y), fit(S64{rt.x} - lb.x),
                   fit(S64{rt.y} - lb.y)};
}

BOOLEAN clip_to_buffer(ItlRect* pSrc, ItlRect* pDst, S32 bufferWidth, S32 bufferHeight) {
    // One axis: the destination cut to 0..limit, the source by the same share.
    const auto axis = [](int& srcStart, int& srcLen, int& dstStart, int& dstLen, S32 limit) {
        if (srcLen <= 0 || dstLen <= 0) return false;
        S64 s0 = srcStart, sl = srcLen, d0 = dstStart, dl = dstLen;
        if (d0 < 0) {
            const S64 cut = std::min(-d0, dl), share = cut * sl / dl;
            s0 += share;
            sl -= share;
            dl -= cut;
            d0 = 0;
        }
        if (dl > 0 && d0 + dl > limit) {
            const S64 cut = std::min(d0 + dl - limit, dl), share = cut * sl / dl;
            sl -= share;
            dl -= cut;
        }
        if (dl <= 0 || sl <= 0) return false;
        srcStart = static_cast<int>(s0);
        srcLen = static_cast<int>(sl);
        dstStart = static_cast<int>(d0);
        dstLen = static_cast<int>(dl);
        return true;
    };
    ItlRect s = *pSrc, d = *pDst;
    if (!axis(s.left, s.width, d.left, d.width, bufferWidth) ||
        !axis(s.top, s.height, d.top, d.height, bufferHeight))
        return FALSE;
    *pSrc = s;
    *pDst = d;
    return TRUE;
}

S32 find_photos(SINT iApChartId, const SLONG* pArea, DOUBLE dRange, PHOTO_LOOKUP lookup,
                const std::function<void(const AP_TOPDOWN_INFO&)>& each) {
    S32 found = 0;
    int calls = 0;
    for (double factor : kRangeFactors) {
        AP_SECTIONCONTEXT section{};
        for (BOOL restart = TRUE;; restart = FALSE) {
            s_ApTopDownInfo.iNoOfPhotos = 0;
            const ERRORCODE r =
                lookup(iApChartId, restart, &section, &s_ApTopDownInfo, pArea, dRange * factor);
            if (r != GP_OK && r != AP_WARN_MORE_PHOTOS && r != AP_WARN_NO_PHOTOS) return found;
            const S32 n = std::min<S32>(s_ApTopDownInfo.iNoOfPhotos, AP_MAX_PHOTOS_PER_CALL);
            for (S32 i = 0; i < n; ++i)
                each(s_ApTopDownInfo.sAp_TopDown_Info[i]);
            found += n;
            if (r != AP_WARN_MORE_PHOTOS || ++calls >= kMaxLookups) break;
        }
        if (found != 0) return found;
    }
    return found;
}

BOOLEAN site_icon(U32 u32Qualifier, S32 nChartScale, S32* pEntry, S32* pPivot) {
    struct ICON {
        U32 qualifier;
        S32 below_scale, entry, pivot;
    };
    static constexpr ICON kIcons[] = {
        {PORT, 16, 10, 13},
        {SITE_QUALIFIER_TIDE_STATION, 19, 11, 10},
        {SITE_QUALIFIER_CURRENT_STATION, 19, 12, 10},
    };
    for (const ICON& i : kIcons)
        if (i.qualifier == u32Qualifier && nChartScale < i.below_scale) {
            *pEntry = i.entry;
            *pPivot = i.pivot;
            return TRUE;
        }
    return FALSE;
}

} // namespace aerial

void T_CHART_vLayerCodeCallbackDrawAerialPhotos(PLTK_WINDOWINFO* pChartWinInfo, UCHAR ucLayerCode) {
    const U32 style = db_valid_u32(FCID("SPCO"), PREMIER_OVERLAY_HIDDEN);
    if (style == PREMIER_OVERLAY_LAND && ucLayerCode == kLandLayer) return;
    if (style == PREMIER_OVERLAY_LAND_AND_WATER &&
        ch2_GetLayerTypeFromLayerCode(ucLayerCode) == kAreaLayerType)
        return;
    // A style switched off during the render draws no photos but must still
    // reach the grid, or the render would wait on this call-back for ever.
    if ((style == PREMIER_OVERLAY_LAND || style == PREMIER_OVERLAY_LAND_AND_WATER) &&
        s_pChartImage != nullptr && s_pNVI != nullptr)
        draw_photos(s_pChartImage, s_pNVI);
    hand_over(pChartWinInfo,
              style == PREMIER_OVERLAY_LAND ? T_CHART_vLayerCodeCallbackFillUnfilledAreas
                                            : T_CHART_vLayerCodeCallbackLatLonLines,
              ucLayerCode);
}

void T_CHART_vLayerCodeCallbackFillUnfilledAreas(PLTK_WINDOWINFO* pChartWinInfo,
                                                 UCHAR ucLayerCode) {
    if (ucLayerCode == kLandLayer || ucLayerCode == kUnfilledWaitLayer) return;
    if (s_pNVI != nullptr) {
        gr_PolyFillDrawInverseMask(&s_PolyFill_Chart, &s_pNVI->GrContext, kUnfilledColour, nullptr);
        gr_PolyFillClearInverseMask(&s_PolyFill_Chart);
    }
    hand_over(pChartWinInfo, T_CHART_vLayerCodeCallbackLatLonLines, ucLayerCode);
}

ERRORCODE T_CHART_eRenderBluePageInfo(NAV_VIEW_INFO* pNVI) {
    if (pNVI == nullptr || pNVI->nPixelsPerMMM <= 0) return GP_OK;
    const S64 limit = kSiteLimitPixels / pNVI->nPixelsPerMMM;
    return chart_recover<ERRORCODE>(kRenderAbandoned, [&] {
        MutexHold library(RES_CHART_MMC);
        for (S32 k = 0; k < s_Charts.nNumCharts && pNVI->nChartScale < 19; ++k) {
            BPTABLE* table = s_Charts.pBluePagesTable[k];
            if (table == nullptr ||
                bp_SetSiteFilters(table, GENERIC_SITE, ALL_SITES, nullptr) != BP_SUCCESS)
                continue;
            for (SINT port = 1; port <= table->SiteDataTab.nrecords; ++port) {
                SITE_QUALIFIER qualifier = VOID_QUALIFIER;
                S32 entry = 0, pivot = 0;
                POINT at{};
                if (bp_GetSiteQualifier(table, port, &qualifier) != BP_SUCCESS ||
                    !aerial::site_icon(qualifier, pNVI->nChartScale, &entry, &pivot) ||
                    bp_GetPortCoord(table, port, &at) != BP_SUCCESS)
                    continue;
                POINT rel{wrap_x(S64{at.x} - pNVI->ptOffsetCenterMM.x),
                          at.y - pNVI->ptOffsetCenterMM.y};
                if (std::abs(S64{rel.x}) >= limit || std::abs(S64{rel.y}) >= limit) continue;
                U_NAV_vConvertMMToPixel(&rel, &pNVI->RotContext, &pNVI->CenterOffset,
                                        pNVI->nPixelsPerMMM);
                gr_SetAbsPenPos(&pNVI->GrContext, rel.x - pivot, rel.y - pivot);
                gr_PrintBitmapWithType(&pNVI->GrContext, 0, entry);
            }
        }
        return GP_OK;
    });
}
