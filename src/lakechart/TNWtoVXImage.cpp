// Chart image assembly: the grid level for the scale, every tile of that
// level over the image with its coded palette turned into display colours
// by the depth options, stretched into the working image; coarser levels
// follow where the finer one left the image uncovered.
#include "lakechart/lakechart_internal.h"

#include <algorithm>
#include <cmath>

int g_eLayerType = 0;
void* g_bRenderingOverlay = nullptr;
int DepthOffset = 0;

namespace {

constexpr RGBQUAD4 kWater = {255, 180, 180, 0};
constexpr RGBQUAD4 kContour = {0, 0, 0, 0};
constexpr RGBQUAD4 kOverlayKey = {255, 0, 255, 0};
constexpr RGBQUAD4 kHighlight = {0, 243, 8, 0};
constexpr RGBQUAD4 kStandardResIn = {240, 240, 0, 0};
constexpr RGBQUAD4 kSondrelIn = {251, 128, 0, 0};
// An entry that stays visible on the overlay layers.
constexpr RGBQUAD4 kKept = {82, 124, 255, 0};
// The pass loop stops at this level: cards of up to seven grids draw one
// pass.
constexpr int kLastPassLevel = 6;

int DepthFactor = 1;
int ShowDepthColors = 0;
int ShowContourLines = 0;
int HighlightDepth = 0;
int HighlightDepthRange = 0;
int ShowHazardAreas = 0;
int HazardDepth = 0;
int DisplayContourText = 0;

bool same(const RGBQUAD4& a, const RGBQUAD4& b) {
    return a.b == b.b && a.g == b.g && a.r == b.r;
}

bool overlay() {
    return g_bRenderingOverlay != nullptr;
}

RGBQUAD4 area_colour(int d1, int d2) {
    const int a = d1 + DepthOffset, b = d2 + DepthOffset;
    if (a < 0 || b < 0) return g_parms.DepthOffsetColor;
    if (ShowHazardAreas && (a < HazardDepth || b < HazardDepth)) return g_parms.HazardDepthColor;
    return DepthColor(a, b, HighlightDepth, HighlightDepthRange, ShowDepthColors);
}

RGBQUAD4 line_colour(int d1) {
    const int h = d1 + DepthOffset;
    const int c = ShowContourLines;
    if (c != 0) {
        if (h == HighlightDepth && HighlightDepthRange == 0) return kHighlight;
        if (h < 0) return g_parms.DepthOffsetColor;
        if (c > 1 && h % (c - 1) != 0)
            return DepthColor(h, h, HighlightDepth, HighlightDepthRange, ShowDepthColors);
        return kContour;
    }
    if (h < 0) return g_parms.DepthOffsetColor;
    if (ShowHazardAreas && h < HazardDepth) return g_parms.HazardDepthColor;
    return DepthColor(h, h, HighlightDepth, HighlightDepthRange, ShowDepthColors);
}

int TarnwellToVexmarImage2(ClInstance* inst, const AssemblyParams& p, double m, int level,
                           long long* covered, int* pDataError) {
    const int hw = static_cast<int>(p.width * 0.5 * m), hh = static_cast<int>(p.height * 0.5 * m);
    g_image.bounds =
        ImageBounds{p.centreX - 1 - hw, p.centreY - 1 - hh, p.centreX + hw + 1, p.centreY + hh + 1};
    for (int letter = 'A'; letter <= g_card.maxSubFileID; ++letter) {
        if (!ImageBoundsInFileBounds(level, &letter)) continue;
        if (!GetTNWImageInit(p.width, p.height, p.centreX, p.centreY, m, level, letter, pDataError))
            continue;
        while (TileImage* tile = GetTNWImageTile(pDataError)) {
            ProcessQuillonCrossingPoints(QuillonCreateSelectionImage, tile);
            ConvertVexmarColors(tile->colourCount, tile->palette);
            const long long x0 = std::max(tile->dstX, 0), y0 = std::max(tile->dstY, 0);
            const long long x1 =
                std::min<long long>(static_cast<long long>(tile->dstX) + tile->dstW, p.width);
            const long long y1 =
                std::min<long long>(static_cast<long long>(tile->dstY) + tile->dstH, p.height);
            if (x1 > x0 && y1 > y0) *covered += (x1 - x0) * (y1 - y0);
            if (inst != nullptr) {
                const uint32_t start = GetClockTicks();
                StretchVXBits(inst, tile->dstX, tile->dstY, tile->dstW, tile->dstH, tile->srcX,
                              tile->srcY, tile->srcW, tile->srcH, tile->pixels, tile->width,
                              tile->height, tile->colourCount, tile->palette);
                ++g_stats.NumStretchCalls;
                g_stats.TotStretchTime += GetClockTicks() - start;
            }
            cl_free(tile);
            if (p.callback != nullptr && p.callback(inst, p.callbackArg) != 0) {
                GetTNWImageTerminate();
                ClearReadBuffer(0, -1);
                return 0;
            }
        }
        GetTNWImageTerminate();
    }
    return 1;
}

} // namespace

RGBQUAD4 DepthOutlineColour(int v) {
    if (ShowHazardAreas && v <= HazardDepth) return g_parms.HazardDepthColor;
    return DepthColor(v, v, HighlightDepth, HighlightDepthRange, ShowDepthColors);
}

int cl_display_contour_text(void) {
    return DisplayContourText;
}

void cl_set_depth_rules(int offset, int depthFactor, int contours, int highlight, int range,
                        int safety, int safetyDepth) {
    DepthOffset = offset;
    DepthFactor = std::max(1, depthFactor);
    ShowDepthColors = depthFactor;
    ShowContourLines = contours;
    HighlightDepth = highlight;
    HighlightDepthRange = range;
    ShowHazardAreas = safety;
    HazardDepth = safetyDepth;
}

RGBQUAD4 ColorOfDepth(int depth) {
    const int f = DepthFactor;
    long long scaled = depth;
    if (f <= 3)
        scaled = static_cast<long long>(depth) * (5 - f);
    else if (f > 4)
        scaled = depth / (f - 3);
    const long long m = std::min<long long>(2 * (scaled / 2), 127);
    const int v = static_cast<int>(std::clamp<long long>(255 - 2 * m, 0, 255));
    return RGBQUAD4{255, static_cast<unsigned char>(v), static_cast<unsigned char>(v), 0};
}

RGBQUAD4 DepthColor(int a, int b, int h, int r, int depthColours) {
    const int e = static_cast<int>((static_cast<long long>(a) + b) / 2);
    RGBQUAD4 c;
    if (depthColours && h == 0)
        c = ColorOfDepth(e);
    else if (depthColours && r == 0 && a == h && b == h)
        c = kHighlight;
    else if (!depthColours && (r == 0 || h == 0))
        c = kWater;
    else if (static_cast<long long>(a) < static_cast<long long>(h) + r &&
             static_cast<long long>(h) - r < b)
        c = kHighlight;
    else
        c = depthColours ? ColorOfDepth(e) : kWater;
    if (overlay() && g_eLayerType == 2 && !same(c, kHighlight)) c = kOverlayKey;
    return c;
}

int ConvertVexmarColors(int count, RGBQUAD4* palette) {
    if (g_eLayerType == 3) return 1;
    const int type = g_eLayerType;
    for (int i = 0; i < std::min(count, 256); ++i) {
        RGBQUAD4& q = palette[i];
        if (overlay() && q.x == 1) {
            q = kOverlayKey;
            continue;
        }
        const bool white = q.b >= 254 && q.g == 255 && q.r == 255;
        if (same(q, kStandardResIn) && q.x == 0) {
            q = overlay() && type == 2 ? kOverlayKey : g_parms.StandardResColor;
        } else if (same(q, kSondrelIn) && q.x == 0) {
            q = overlay() && type == 2 ? kOverlayKey : g_parms.SondrelColor;
        } else if (q.b >= 254 && !white) {
            const int code = q.g * 256 + q.r - 32768;
            if (code < g_card.minsym || code > g_card.maxsym) continue;
            const int d1 = g_card.symDepth[code - g_card.minsym][0];
            const int d2 = g_card.symDepth[code - g_card.minsym][1];
            q = d2 != 0 ? area_colour(d1, d2) : line_colour(d1);
            if (overlay() && type == 2 && same(q, g_parms.DepthOffsetColor) &&
                (d2 != 0 || ShowContourLines == 0))
                q = kOverlayKey;
        } else if (overlay() && (type == 1 || type == 2) && !same(q, kKept)) {
            q = kOverlayKey;
        }
    }
    return 1;
}

int TarnwellToVexmarImage(ClInstance* inst, const AssemblyParams& p, int* pDataError) {
    g_stats = ClStatistics{};
    if (p.lakeLevelOffset == -1 && g_parms.AllowDbug) Dbug = 1;
    const uint32_t start = GetClockTicks();
    ++g_stats.NumImageCalls;
    *pDataError = 0;
    cl_set_depth_rules(p.lakeLevelOffset, p.depthColours, p.contourLines, p.highlightDepth,
                       p.highlightRange, p.safety, p.safetyDepth);
    ShowDepthColors = p.depthColours;
    double m = *p.pMetersPerPixel;
    const int maxLine = g_parms.MAX_CONTOURLINE_SCALE;
    if (ShowContourLines && m > maxLine) ShowContourLines = m > 2.0 * maxLine ? 0 : 5;
    if (p.snap) {
        m = AdjustToClosestScale(m);
        *p.pMetersPerPixel = m;
    }
    DisplayContourText = ShowContourLines && m <= g_parms.MAX_CONTOURTEXT_SCALE ? 1 : 0;
    int level = 0;
    if (g_card.numGrids >= 2) {
        level = g_card.numGrids - 1;
        for (int i = 1; i < g_card.numGrids; ++i)
            if (g_card.grids[i].metersPerPixel <= m) {
                level = i;
                break;
            }
    }
    const long long pixelsPerScreen = static_cast<long long>(p.width) * p.height;
    int result = 1;
    for (int lv = level; lv >= 0; --lv) {
        long long covered = 0;
        result = TarnwellToVexmarImage2(inst, p, m, lv, &covered, pDataError);
        if (result == 0 || lv <= kLastPassLevel || covered >= pixelsPerScreen) break;
    }
    if (result == 0) ++g_stats.nImageAborts;
    g_stats.TotImageTime = GetClockTicks() - start;
    return result;
}
