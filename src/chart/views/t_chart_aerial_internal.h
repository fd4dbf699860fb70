// The steps of the aerial-photo call-back and the port-site icons, apart
// from the render's state so that tests can run them one by one.
#pragma once

#include "core/runtime/types.h"
#include "graphics/g_types.h"
#include "terrain/iit/itl.h"
#include "vchart/gp_apchart.h"

#include <functional>

namespace aerial {

// The photo buffers: one the size of a chart image, and a square whose side
// is the image's diagonal, which a rotated image's view fits in.
constexpr S32 kFinalWidth = 1024;
constexpr S32 kFinalHeight = 768;
constexpr S32 kRotateSide = 1280;
// The colour-table entry a rotated view's photo buffers start from.
constexpr U32 kPhotoBackgroundColour = 151;

// The factors of the view's range tried in turn while no photo is found.
constexpr double kRangeFactors[] = {1.0, 0.5, 2.0, 0.25, 4.0, 0.125, 8.0};

// A map-metre rectangle.
struct BOX {
    S32 left, bottom, right, top;
};

// The chart's weight a: the photo transparency in percent (0 to 100, larger
// values count as 100) as a byte, 255 for 100.
U8 chart_weight(U32 u32Transparency);
// One RGB565 pixel: each channel (photo x (256 - a) + chart x a) >> 8; the
// photo itself when a is 0.
COLOR blend_pixel(COLOR photo, COLOR chart, U8 a);
// Blends the photo buffer (rows from the top, width x height) into the
// chart's pixels (the same layout, row stride in pixels) over the columns
// clipLeft to width - clipLeft and the rows clipBottom to height -
// clipBottom. Photo pixels of the colour *pBackground (when given) are where
// no photo lies: the chart stays there.
void blend(const COLOR* photo, COLOR* chart, S32 stride, S32 width, S32 height, S32 clipLeft,
           S32 clipBottom, U8 a, const COLOR* pBackground = nullptr);

// The part of the photo (whose ground box is photo, width x height pixels)
// that covers part, in the photo's pixels (rows from the north edge). The
// products are 64-bit: a large photo's pixels times map metres overflow 32
// bits. FALSE when nothing of it is left.
BOOLEAN source_rect(const BOX& photo, U32 u32Width, U32 u32Height, const BOX& part, ItlRect* pSrc);
// The destination of part in a buffer height rows high, its corners
// relative to the view centre drawn around centre at nPixelsPerMMM.
ItlRect dest_rect(const BOX& part, const POINT& ptViewCentreMM, const POINT& centre,
                  S32 nPixelsPerMMM, S32 bufferHeight);
// Cuts the destination to the buffer and the source in step with it.
// FALSE when nothing is left of either.
BOOLEAN clip_to_buffer(ItlRect* pSrc, ItlRect* pDst, S32 bufferWidth, S32 bufferHeight);

// One photo lookup: the vector chart library's best-photo search, or a
// test's stand-in.
using PHOTO_LOOKUP = ERRORCODE (*)(SINT iChartId, BOOL bRestart, AP_SECTIONCONTEXT* pSection,
                                   AP_TOPDOWN_INFO_PHOTOS* pPhotos, const SLONG* pArea,
                                   DOUBLE dRange);
// Searches the area (west, south, east, north) at the range and, while
// nothing is found, at the other factors of it in turn; calls each for every
// photo found, listing on while a lookup says there are more. The number of
// photos found.
S32 find_photos(SINT iApChartId, const SLONG* pArea, DOUBLE dRange, PHOTO_LOOKUP lookup,
                const std::function<void(const AP_TOPDOWN_INFO&)>& each);

// The port-site icon of a site qualifier at a scale: its entry in bitmap
// table 0 and its pivot; FALSE for a site not drawn there.
BOOLEAN site_icon(U32 u32Qualifier, S32 nChartScale, S32* pEntry, S32* pPivot);

} // namespace aerial
