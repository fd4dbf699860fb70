// The library's front: instances on card folders and the render entry,
// which turns a position, a scale and a rotation into the caller's 8-bit
// bitmap through a square working image kept between renders (a render
// that only turns or moves a little reuses it).
#include "lakechart/lakechart_internal.h"

#include <cmath>
#include <cstring>

int g_bIsClChartRenderCalled = 0;
int g_bIsRenderingChart = 0;
int g_bIsRotatingAndCopyingChart = 0;
int g_bIsTextImagesInitCalled = 0;
int g_bIsChartPostProcessing = 0;

namespace {

constexpr double kDegToRad = 0.017453333333333335;
constexpr double kRadToDeg = 57.29564553093965;
constexpr double kScaleFactor = 0.00038180711727135394;
constexpr float kArcHalfMinute = 0.008333333767950535f;
constexpr int kRenderReserve = 259072;
constexpr unsigned kBackground = 0x404040; // (64, 64, 64)

void set_card_path(ClInstance* inst, const char* root) {
    std::snprintf(inst->szCardPath, sizeof(inst->szCardPath), "%sTarnwl/",
                  root != nullptr ? root : "");
}

bool card_path_fits(const char* root) {
    return root == nullptr || std::strlen(root) + std::strlen("Tarnwl/") <= 127;
}

bool grid(const ClInstance* inst, double lat, double lon, double* e, double* n) {
    return cl_geo_to_grid(lat, lon, inst->iUtmZone, TnwVx_lGetUtmZoneHemisphere(), e, n);
}

// Turns (dx, dy) about the origin by the fixed-point angle t.
void turn(int t, int dx, int dy, int* x, int* y) {
    const int cs = FxCos(t), sn = FxSin(t);
    *x = ((((dx * 256 * cs) >> 8) - ((dy * 256 * sn) >> 8) + 128) >> 8);
    *y = ((((dy * 256 * cs) >> 8) + ((dx * 256 * sn) >> 8) + 128) >> 8);
}

bool same_options(const ClRenderChartParams& a, const ClRenderChartParams& b) {
    return a.iLakeLevelOffset == b.iLakeLevelOffset && a.iHighLightTNLakes == b.iHighLightTNLakes &&
           a.iSeamless == b.iSeamless && a.iWantDepthColors == b.iWantDepthColors &&
           a.iWantContourLines == b.iWantContourLines && a.iHighlightDepth == b.iHighlightDepth &&
           a.iHighlightDepthRange == b.iHighlightDepthRange &&
           a.bShowSafetyDepths == b.bShowSafetyDepths && a.iSafetyDepth == b.iSafetyDepth;
}

bool reusable(const ClInstance* inst, const ClRenderChartParams& p, const ClBitmap& out,
              int rotation, int E, int N, int* cx, int* cy) {
    if (!inst->bImageValid) return false;
    const int U = static_cast<int>(256 * inst->dblImageScale);
    if (U <= 0) return false;
    const long long x = (static_cast<long long>(E) - inst->iImageOriginEasting) * 256 / U;
    const long long y = (static_cast<long long>(N) - inst->iImageOriginNorthing) * 256 / U;
    if (x < 0 || y < 0 || x > inst->chartImage.iWidth || y > inst->chartImage.iHeight) return false;
    *cx = static_cast<int>(x);
    *cy = static_cast<int>(y);
    const int hw = out.iWidth / 2, hh = out.iHeight / 2;
    const int corners[4][2] = {{-hw, -hh}, {-hw, hh}, {hw, hh}, {hw, -hh}};
    const int t = ((rotation * -256) / 180 * 804) >> 8;
    for (const auto& c : corners) {
        int rx = c[0], ry = c[1];
        if (rotation != 0) turn(t, c[0], c[1], &rx, &ry);
        const int px = *cx + rx, py = *cy + ry;
        if (px < 0 || px > inst->chartImage.iWidth || py < 0 || py > inst->chartImage.iHeight)
            return false;
    }
    const ClRenderChartParams& last = inst->lastParams;
    return inst->quillonGeneration == g_quillonGeneration && p.dblScale == last.dblScale &&
           std::abs(rotation - last.iHeadingRotation) <= 90 && p.bIsNorthUp == last.bIsNorthUp &&
           same_options(p, last);
}

// Names, depth labels and symbols drawn upright on the turned chart; the
// palette they extend becomes the chart's, so the caller's matches.
ClError label(ClInstance* inst, const ClRenderChartParams& params, ClBitmap* out, int rotation,
              int E, int N, ClAbortCallback callback, void* arg) {
    ClDrawContext ctx{};
    ctx.inst = inst;
    PaletteCopy(&ctx.bitmap.palette, &inst->chartImage.palette);
    ctx.bitmap.iWidth = out->iWidth;
    ctx.bitmap.iHeight = out->iHeight;
    ctx.bitmap.pData = out->pData;
    ctx.iCenterEasting = E;
    ctx.iCenterNorthing = N;
    ctx.iRotation = rotation;
    BmInit(&ctx.symbolImage);
    g_bIsTextImagesInitCalled = 1;
    const ClError fonts = TextImagesInit(&ctx.text, inst, 18);
    g_bIsTextImagesInitCalled = 0;
    g_bIsChartPostProcessing = 1;
    const int side = inst->chartImage.iWidth;
    const int done = TNWPostRotationProcessing(&ctx, side, side, E, N, inst->dblImageScale,
                                               params.iWantContourLines, callback, arg);
    g_bIsChartPostProcessing = 0;
    ClError result = clError_Success;
    if (done == 0)
        result = clError_ChartRenderAbort;
    else if (fonts != clError_Success)
        result = fonts;
    else if (ctx.eTextError != clError_Success)
        result = ctx.eTextError;
    else
        result = ctx.eBitmapError;
    BmDestroy(&ctx.symbolImage);
    TextImagesDestroy(&ctx.text);
    PaletteCopy(&inst->chartImage.palette, &ctx.bitmap.palette);
    return result;
}

ClError render(ClInstance* inst, ClRenderChartParams* params, ClBitmap* out,
               ClAbortCallback callback, void* arg) {
    if (inst->iUtmZone == 0) return clError_ChartFileIo;
    if (out == nullptr || out->pData == nullptr || out->iWidth <= 0 || out->iHeight <= 0 ||
        out->iWidth > 8192 || out->iHeight > 8192)
        return clError_MemAlloc;
    const double lat = params->dblLatitude, lon = params->dblLongitude;
    // Rotation: the grid convergence at the position.
    double w[2], s[2];
    if (!grid(inst, lat, lon - 0.17, &w[0], &w[1]) || !grid(inst, lat, lon + 0.17, &s[0], &s[1]))
        return clError_InvalidLatLon;
    const float c = static_cast<float>(std::atan((s[1] - w[1]) / (s[0] - w[0])) * kRadToDeg);
    const int convergence = c > 0 ? static_cast<int>(c + 0.5f) : static_cast<int>(c - 0.5f);
    int rotation = (params->bIsNorthUp ? 0 : params->iHeadingRotation) - convergence;
    if (rotation > 360)
        rotation -= 360;
    else if (rotation < 0)
        rotation += 360;
    // Scale: grid metres of a diagonal of one nautical mile each way.
    const double d = kArcHalfMinute;
    const double dl = d / std::cos(lat * kDegToRad);
    double a[2], b[2], centre[2];
    if (!grid(inst, lat + d, lon + dl, &a[0], &a[1]) ||
        !grid(inst, lat - d, lon - dl, &b[0], &b[1]) ||
        !grid(inst, lat, lon, &centre[0], &centre[1]))
        return clError_InvalidLatLon;
    const double L = std::hypot(a[0] - b[0], a[1] - b[1]);
    const double scale = L * params->dblScale * kScaleFactor;
    if (!std::isfinite(scale) || scale < 0.01 || scale > 100000) return clError_InvalidLatLon;
    params->dblScale = scale;

    ClPalette kept;
    if (inst->chartImage.pData != nullptr)
        PaletteCopy(&kept, &inst->chartImage.palette);
    else {
        PaletteClear(&kept);
        int k;
        PaletteColorAdd(&kept, kBackground, &k);
    }
    const unsigned diag =
        static_cast<unsigned>(out->iWidth * out->iWidth + out->iHeight * out->iHeight);
    const int side = FxSqrt(diag * 256u) / 256;
    if (inst->chartImage.pData == nullptr || inst->chartImage.iWidth < side ||
        inst->chartImage.iHeight < side) {
        inst->bImageValid = 0;
        BmDestroy(&inst->chartImage);
        const long long room = static_cast<long long>(ClFreeMemorySize()) - kRenderReserve;
        if (room <= 0 || room < static_cast<long long>(side) * side) return clError_ChartMemAlloc;
        if (!BmCreate(&inst->chartImage, side, side, nullptr)) return clError_ChartMemAlloc;
    }
    const int E = static_cast<int>(centre[0]), N = static_cast<int>(centre[1]);
    int cx = 0, cy = 0;
    if (!reusable(inst, *params, *out, rotation, E, N, &cx, &cy)) {
        g_bIsRenderingChart = 1;
        Bitmap& img = inst->chartImage;
        PaletteClear(&img.palette);
        int k = 0;
        PaletteColorAdd(&img.palette, kBackground, &k);
        BmClear(&img, k);
        double mpp = params->dblScale;
        AssemblyParams ap{img.iWidth,
                          img.iHeight,
                          E,
                          N,
                          &mpp,
                          params->iLakeLevelOffset,
                          params->iWantDepthColors,
                          params->iWantContourLines,
                          params->iHighlightDepth,
                          params->iHighlightDepthRange,
                          params->bShowSafetyDepths != 0,
                          params->iSafetyDepth,
                          0,
                          callback,
                          arg};
        int dataError = 0;
        const int done = TarnwellToVexmarImage(inst, ap, &dataError);
        g_bIsRenderingChart = 0;
        if (dataError || done == 0) {
            PaletteCopy(&img.palette, &kept);
            inst->bImageValid = 0;
            return dataError ? clError_ChartDbAccess : clError_ChartRenderAbort;
        }
        inst->bImageValid = 1;
        inst->quillonGeneration = g_quillonGeneration;
        const int S = static_cast<int>(256 * params->dblScale);
        inst->iImageOriginEasting = E - (((img.iWidth / 2) * S + 128) >> 8);
        inst->iImageOriginNorthing = N - (((img.iWidth / 2) * S + 128) >> 8);
        inst->lastParams = *params;
        inst->lastParams.iHeadingRotation = rotation;
        inst->dblImageScale = params->dblScale;
        cx = cy = img.iWidth / 2;
    }
    g_bIsRotatingAndCopyingChart = 1;
    BmRotateCopy(&inst->chartImage, cx, cy, rotation, out->pData, out->iWidth, out->iHeight);
    g_bIsRotatingAndCopyingChart = 0;
    return label(inst, *params, out, rotation, E, N, callback, arg);
}

} // namespace

std::recursive_mutex& cl_library_lock() {
    static std::recursive_mutex lock;
    return lock;
}

ClInstanceHandle ClCreateInstance(const char* pszRoot) {
    ClLock lock(cl_library_lock());
    if (!card_path_fits(pszRoot) || cl_largest_free() < sizeof(ClInstance)) return nullptr;
    auto* inst = static_cast<ClInstance*>(cl_malloc(sizeof(ClInstance)));
    if (inst == nullptr) return nullptr;
    std::memset(inst, 0, sizeof(*inst));
    BmInit(&inst->chartImage);
    set_card_path(inst, pszRoot);
    const int zone = TNWToVXInit(inst);
    if (zone == 0) {
        TNWToVXClose();
        cl_free(inst);
        return nullptr;
    }
    inst->iUtmZone = zone;
    ClLakeListLoad(inst);
    return inst;
}

ClError ClCreatePath(ClInstanceHandle inst, const char* pszRoot) {
    ClLock lock(cl_library_lock());
    if (inst == nullptr) return clError_ChartFileIo;
    inst->bImageValid = 0;
    inst->iUtmZone = 0;
    BmDestroy(&inst->chartImage);
    cl_lake_list_free(inst);
    if (!card_path_fits(pszRoot)) return clError_ChartFileIo;
    set_card_path(inst, pszRoot);
    const int zone = TNWToVXInit(inst);
    if (zone == 0) {
        TNWToVXClose();
        return clError_ChartFileIo;
    }
    inst->iUtmZone = zone;
    ClLakeListLoad(inst);
    return clError_Success;
}

void ClDestroyInstance(ClInstanceHandle inst) {
    ClLock lock(cl_library_lock());
    if (inst == nullptr) return;
    TNWToVXClose();
    BmDestroy(&inst->chartImage);
    cl_lake_list_free(inst);
    cl_free(inst);
}

int ClGetChartPalette(ClInstanceHandle inst, ClPalette** ppPalette) {
    ClLock lock(cl_library_lock());
    if (inst != nullptr && ppPalette != nullptr) *ppPalette = &inst->chartImage.palette;
    return 0;
}

ClError ClRenderChart(ClInstanceHandle inst, ClRenderChartParams* params, ClBitmap* out,
                      ClAbortCallback callback, void* arg) {
    ClLock lock(cl_library_lock());
    if (inst == nullptr || params == nullptr) return clError_ChartFileIo;
    g_bIsClChartRenderCalled = 1;
    const ClError result = render(inst, params, out, callback, arg);
    if (result != clError_Success) inst->bImageValid = 0;
    g_bIsClChartRenderCalled = 0;
    return result;
}

int ClCalcPixelCoord(ClInstanceHandle inst, const ClRenderChartParams* params, const ClBitmap* bm,
                     double lat, double lon, int* piX, int* piY) {
    ClLock lock(cl_library_lock());
    if (piX != nullptr) *piX = 0;
    if (piY != nullptr) *piY = 0;
    if (inst == nullptr || params == nullptr || bm == nullptr || piX == nullptr || piY == nullptr ||
        !inst->bImageValid)
        return 0;
    double e0, n0, e, n;
    if (!grid(inst, params->dblLatitude, params->dblLongitude, &e0, &n0) ||
        !grid(inst, lat, lon, &e, &n))
        return 0;
    const long long s = static_cast<long long>(256 * inst->dblImageScale);
    if (s <= 0) return 0;
    const long long E0 = static_cast<long long>(e0), N0 = static_cast<long long>(n0);
    const long long E = static_cast<long long>(e), N = static_cast<long long>(n);
    long long x = bm->iWidth / 2 - ((E0 - E) * 256) / s;
    long long y = bm->iHeight / 2 - ((N0 - N) * 256) / s;
    auto clamp = [](long long v) {
        return static_cast<int>(v < -65536 ? -65536 : v > 65536 ? 65536 : v);
    };
    int ix = clamp(x), iy = clamp(y);
    if (params->iHeadingRotation != 0) {
        const int t = ((params->iHeadingRotation * 256) / 180 * 804) >> 8;
        int rx, ry;
        turn(t, ix - bm->iWidth / 2, iy - bm->iHeight / 2, &rx, &ry);
        ix = clamp(rx + bm->iWidth / 2);
        iy = clamp(ry + bm->iHeight / 2);
    }
    *piX = ix;
    *piY = iy;
    return 1;
}

double ClAdjustToClosestScale(double dblScale) {
    ClLock lock(cl_library_lock());
    return AdjustToClosestScale(dblScale);
}

int ClChartCardName(const char* pszRoot, char* pszName, int nCapacity) {
    ClLock lock(cl_library_lock());
    if (!card_path_fits(pszRoot)) {
        if (pszName != nullptr && nCapacity > 0) pszName[0] = 0;
        return 0;
    }
    char folder[128];
    std::snprintf(folder, sizeof(folder), "%sTarnwl/", pszRoot != nullptr ? pszRoot : "");
    return TNWGetCardName(folder, pszName, nCapacity);
}

void ClSetLayerType(int eLayerType) {
    ClLock lock(cl_library_lock());
    g_eLayerType = eLayerType;
}

void SetOverlayInProgressTN(void* pInProgress) {
    ClLock lock(cl_library_lock());
    g_bRenderingOverlay = pInProgress;
}

int IsGridwiseMetric(void) {
    ClLock lock(cl_library_lock());
    return g_card.isMetricEncoded;
}
