// Contour following: from a pick near a depth contour the follower finds
// the contour's label pixel, walks the contour pixel by pixel through the
// depth-coded tiles in both directions (recolouring what it has walked, so
// a walk never turns back), reports the depth, the two directions and the
// deeper side, and on request traces a track along one direction that is
// offset sideways, resampled and given depths. Chart renders paint the
// walked contour into their tiles through the tiles' two spare palette
// entries.
//
// The tracing works on the five-tile cache of the tile reader: the walk
// edits its 8-bit tiles in place, and the cache is emptied whenever the
// follower's state changes and after every pass, so no painted tile is
// ever read as chart data. Every array sized by the caller's point count
// is checked against the free heap first: a request that cannot have its
// arrays gives none instead of exhausting the heap.
#include "lakechart/lakechart_internal.h"

#include "core/runtime/l_utils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

FTC_FOLLOWER* QuillonCreateSelectionImage = nullptr;
unsigned g_quillonGeneration = 0;

namespace {

struct CL_POINT {
    int x, y;
};

constexpr int kCrossingCapacity = 1024;
constexpr int kHazardDepthFt = 5;
constexpr int kSelectionImage = 2048;
constexpr int kTrackImage = 1024;
constexpr int kRecordedSteps = 8;
// Track point counts beyond this are not a track the autopilot can take.
constexpr int kMaxTrackPoints = 100000;

} // namespace

struct FTC_FOLLOWER {
    int state;
    DPOINT pickPoint;
    int searchRadius;
    FTC_RGBQUAD highlightColour1, highlightColour2;
    int highlightWidth;
    int dashed;
    int crossingCapacity;
    CL_POINT* crossingPoints; // 1/64 m
    int direction;
    double pointSpacing;
    double offset;
    int knotWindow;
    int smoothingPasses;
    int highlightEnabled;
    int maxTrackPoints;
    int trackPointCount;
    FTC_POINT* trackPoints;
    int* trackDepths;
    int* trackDepthsOut;
    int searching;
    char depthText[32];
    int continuous;
    int azimuthDeg[2];
    int deeperSide[2];
    int pickSide[2];
    int crossingCount;
    DPOINT startPoint;
    DPOINT nextStart;
    DPOINT referencePoint;
    unsigned char contourColour[3];
    DPOINT dir1Point, dir2Point;
    DPOINT* tracedPoints;
    DPOINT* workPoints;
    int tracedCount, workCount;
    int gridIndex, tileId;
    CL_POINT labelPixel;
    CL_POINT dirSteps[2][kRecordedSteps];
    int dirStepTiles[2][kRecordedSteps];
    unsigned char dirStepColourIndex[2][kRecordedSteps];
    int dirStepCount[2];
    int dir1CrossingCount;
    CL_POINT closingPoint;
};

namespace {

// ---- Ring tables -------------------------------------------------------------------

struct Ring {
    std::array<int, 40> x{}, y{};
    int n = 0;
};

// Ring r of Chebyshev radius r: ring 1 in its own order; the others from
// (-r, 0) up the west side, along the north, down the east, back along the
// south and up to (-r, -1).
constexpr Ring make_ring(int r) {
    Ring ring;
    auto add = [&ring](int x, int y) {
        ring.x[ring.n] = x;
        ring.y[ring.n] = y;
        ++ring.n;
    };
    if (r == 1) {
        const int x1[8] = {-1, 0, 1, 0, -1, 1, 1, -1}, y1[8] = {0, 1, 0, -1, 1, 1, -1, -1};
        for (int i = 0; i < 8; ++i)
            add(x1[i], y1[i]);
        return ring;
    }
    for (int y = 0; y <= r; ++y)
        add(-r, y);
    for (int x = -r + 1; x <= r; ++x)
        add(x, r);
    for (int y = r - 1; y >= -r; --y)
        add(r, y);
    for (int x = r - 1; x >= -r; --x)
        add(x, -r);
    for (int y = -r + 1; y <= -1; ++y)
        add(-r, y);
    return ring;
}

constexpr std::array<Ring, 6> kRings = {Ring{},       make_ring(1), make_ring(2),
                                        make_ring(3), make_ring(4), make_ring(5)};
static_assert(kRings[1].n == 8 && kRings[2].n == 16 && kRings[5].n == 40);

unsigned s_lastState = 0;

// ---- Tiles and positions ---------------------------------------------------------------

const GridDef& grid(const FTC_FOLLOWER* f) {
    return g_card.grids[f->gridIndex];
}

TileImage* fetch(const FTC_FOLLOWER* f, int id) {
    const GridDef& g = grid(f);
    if (id < 0 || id >= g.cols * g.rows) return nullptr;
    int error = 0;
    return GetTNWImageTileFromScaleAndID(f->gridIndex, id, &error, 1);
}

// The centre of a tile pixel in metres.
DPOINT world(const TileImage* t, int x, int y) {
    return DPOINT{t->boundsMinX + (x + 0.5) * (t->boundsMaxX - t->boundsMinX) / t->width,
                  t->boundsMinY + (y + 0.5) * (t->boundsMaxY - t->boundsMinY) / t->height};
}

CL_POINT sixty_fourths(const TileImage* t, int x, int y) {
    const DPOINT w = world(t, x, y);
    return CL_POINT{static_cast<int>(w.x * 64), static_cast<int>(w.y * 64)};
}

// The pixel of a 1/64 m position in a tile (it may lie outside).
CL_POINT pixel_of(const TileImage* t, CL_POINT p) {
    const double x = (p.x / 64.0 - t->boundsMinX) * t->width / (t->boundsMaxX - t->boundsMinX);
    const double y = (p.y / 64.0 - t->boundsMinY) * t->height / (t->boundsMaxY - t->boundsMinY);
    return CL_POINT{static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
}

bool in_tile(const TileImage* t, int x, int y) {
    return x >= 0 && y >= 0 && x < t->width && y < t->height;
}

unsigned char& px(TileImage* t, int x, int y) {
    return t->pixels[static_cast<size_t>(y) * t->width + x];
}

// The palette index of the followed contour in a tile (255 when absent).
int contour_index(const FTC_FOLLOWER* f, const TileImage* t) {
    for (int i = 0; i < std::min(t->colourCount, 256); ++i)
        if (t->palette[i].b == f->contourColour[0] && t->palette[i].g == f->contourColour[1] &&
            t->palette[i].r == f->contourColour[2])
            return i;
    return 255;
}

void add_crossing(FTC_FOLLOWER* f, CL_POINT p) {
    if (f->crossingCount < f->crossingCapacity) f->crossingPoints[f->crossingCount++] = p;
}

// The walk's place: a tile of the cache, a pixel in it and the contour's
// palette index there.
struct Walker {
    TileImage* tile;
    int x, y;
    int index;
};

// The tile beside `t` that holds pixel (x, y) of t's frame, with the pixel
// moved into it; null when (x, y) lies in t or the neighbour has no tile.
TileImage* neighbour(const FTC_FOLLOWER* f, const TileImage* t, int* x, int* y) {
    const GridDef& g = grid(f);
    int id = t->cellId;
    const int col = id % g.cols;
    if (*x < 0) {
        if (col == 0) return nullptr;
        id -= 1;
        *x += t->width;
    } else if (*x >= t->width) {
        if (col == g.cols - 1) return nullptr;
        id += 1;
        *x -= t->width;
    }
    if (*y < 0) {
        id -= g.cols;
        *y += t->height;
    } else if (*y >= t->height) {
        id += g.cols;
        *y -= t->height;
    }
    if (id == t->cellId) return nullptr;
    TileImage* n = fetch(f, id);
    if (n == nullptr || !in_tile(n, *x, *y)) return nullptr;
    return n;
}

bool GoToNextPoint(Walker* w, int cx, int cy, FTC_FOLLOWER* f, bool allowCrossing) {
    if (in_tile(w->tile, cx, cy)) {
        if (px(w->tile, cx, cy) != w->index) return false;
        w->x = cx;
        w->y = cy;
        return true;
    }
    if (!allowCrossing || f == nullptr) return false;
    if (f->state == 1) {
        const DPOINT p = world(w->tile, cx, cy);
        const ImageBounds& b = g_image.bounds;
        if (p.x < b.minX || p.x > b.maxX || p.y < b.minY || p.y > b.maxY) return false;
    }
    if (f->crossingCount >= f->crossingCapacity - 1) return false;
    const int oldId = w->tile->cellId;
    int nx = cx, ny = cy;
    TileImage* n = neighbour(f, w->tile, &nx, &ny);
    if (n == nullptr) return false;
    const int index = contour_index(f, n);
    if (index == 255 || px(n, nx, ny) != index) return false;
    // The current tile may have left the cache while its neighbour came in.
    TileImage* old = GetTileFromBuffer(f->gridIndex, oldId);
    if (old != nullptr) add_crossing(f, sixty_fourths(old, w->x, w->y));
    add_crossing(f, sixty_fourths(n, nx, ny));
    *w = Walker{n, nx, ny, index};
    return true;
}

// The next contour pixel around the walker, nearest ring first; during a
// trace the first steps replay those the selection recorded.
bool GetNextDepthPixel(Walker* w, FTC_FOLLOWER* f, int step, bool allowCrossing) {
    if (f != nullptr && f->state == 3) {
        const int d = f->direction == 2 ? 1 : 0;
        if (step + 1 < f->dirStepCount[d]) {
            const int k = step + 1;
            TileImage* t = w->tile;
            if (t->cellId != f->dirStepTiles[d][k]) {
                if (!allowCrossing) return false;
                t = fetch(f, f->dirStepTiles[d][k]);
                if (t == nullptr) return false;
            }
            *w = Walker{t, f->dirSteps[d][k].x, f->dirSteps[d][k].y, f->dirStepColourIndex[d][k]};
            return true;
        }
    }
    for (int r = 1; r <= 5; ++r)
        for (int i = 0; i < kRings[r].n; ++i)
            if (GoToNextPoint(w, w->x + kRings[r].x[i], w->y + kRings[r].y[i], f, allowCrossing))
                return true;
    return false;
}

int spare(const TileImage* t, int which) {
    return which == 0 ? t->spare1 : t->spare2;
}

void SetSurroundingPixels(const Walker& w, FTC_FOLLOWER* f, bool widen, int which) {
    for (int r = 1; r <= (widen ? 2 : 1); ++r)
        for (int i = 0; i < kRings[r].n; ++i) {
            int x = w.x + kRings[r].x[i], y = w.y + kRings[r].y[i];
            if (in_tile(w.tile, x, y)) {
                if (px(w.tile, x, y) == w.index) px(w.tile, x, y) = spare(w.tile, which);
                continue;
            }
            TileImage* n = neighbour(f, w.tile, &x, &y);
            if (n != nullptr && px(n, x, y) == contour_index(f, n)) px(n, x, y) = spare(n, which);
        }
}

// A filled square of side 2 min(size, 5) + 1 (3 x 3 for size 0 or 1).
void SetWidePoint(unsigned char* pixels, int x, int y, int index, int size, const TileImage* t) {
    const int r = std::clamp(size, 1, 5);
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (in_tile(t, x + dx, y + dy))
                pixels[static_cast<size_t>(y + dy) * t->width + x + dx] =
                    static_cast<unsigned char>(index);
}

// ---- Passes ------------------------------------------------------------------------

// The resolution contours are traced at: the valid level nearest to 0.5 m
// per pixel.
double trace_resolution() {
    double coarser = -1;
    for (int i = 0; i < g_card.numGrids; ++i) {
        if (!g_card.gridValid[i]) continue;
        const double m = g_card.grids[i].metersPerPixel;
        if (m <= 0.5) {
            if (i == 0 || coarser < 0) return 0.5;
            return 0.5 - m > coarser - 0.5 ? coarser : m;
        }
        coarser = m;
    }
    return coarser;
}

// Where a walk ended: its step count, tile, pixel and the pixel in grid
// coordinates (tiles are gone from the cache by the time it is read).
struct WalkResult {
    int steps;
    int cellId, x, y;
    long long gx, gy;
};

enum class Pass { selection, tracing };

struct GridPixel {
    long long x, y;
};

GridPixel grid_pixel(const FTC_FOLLOWER* f, const TileImage* t, int x, int y) {
    const GridDef& g = grid(f);
    return GridPixel{static_cast<long long>(t->cellId % g.cols) * t->width + x,
                     static_cast<long long>(t->cellId / g.cols) * t->height + y};
}

bool near(GridPixel a, GridPixel b, int pixels) {
    return std::llabs(a.x - b.x) + std::llabs(a.y - b.y) <= pixels;
}

// Pixels a walk stops at: its own start once it has come round (the tiles
// it painted may have left the cache, so the paint alone cannot end a
// closed contour), and the point where another walk stopped.
struct Stops {
    GridPixel start;
    bool hasOther;
    GridPixel other;
};

constexpr int kCloseRound = 3;

// Walks from the label pixel with spare index `which`, painting as it goes.
// `stopAfter` > 0 ends the walk after that many steps; `markAt` >= 0
// records the pixel of that step in *mark.
WalkResult walk(FTC_FOLLOWER* f, Walker w, int which, Pass pass, int stopAfter, int markAt,
                CL_POINT* mark, double resolution, const Stops& stops) {
    const bool selecting = pass == Pass::selection;
    const int checkEvery = static_cast<int>(static_cast<int>(f->pointSpacing / resolution) / 3) + 1;
    const double maxLength = f->maxTrackPoints * f->pointSpacing;
    double length = 0;
    int sinceCheck = 0;
    int k = 0;
    GridPixel at = grid_pixel(f, w.tile, w.x, w.y);
    // No contour on a card is longer than the crossing list lets a walk go.
    for (; k < (1 << 22); ++k) {
        at = grid_pixel(f, w.tile, w.x, w.y);
        px(w.tile, w.x, w.y) = static_cast<unsigned char>(spare(w.tile, which));
        SetSurroundingPixels(w, f, false, which);
        if (selecting && k < kRecordedSteps) {
            f->dirSteps[which][k] = CL_POINT{w.x, w.y};
            f->dirStepTiles[which][k] = w.tile->cellId;
            f->dirStepColourIndex[which][k] = static_cast<unsigned char>(w.index);
            f->dirStepCount[which] = k + 1;
            if (k == kRecordedSteps - 1)
                (which == 0 ? f->dir1Point : f->dir2Point) = world(w.tile, w.x, w.y);
        }
        if (k == markAt && mark != nullptr) *mark = sixty_fourths(w.tile, w.x, w.y);
        const WalkResult here{k, w.tile->cellId, w.x, w.y, at.x, at.y};
        if (selecting && f->state >= 5 && k == kRecordedSteps) return here;
        if (stopAfter > 0 && k >= stopAfter) return here;
        if (k >= kRecordedSteps && near(at, stops.start, kCloseRound)) return here;
        if (stops.hasOther && k > 0 && near(at, stops.other, kCloseRound)) return here;
        if (!selecting && ++sinceCheck > checkEvery) {
            const DPOINT p = world(w.tile, w.x, w.y);
            const double d = distpd(&f->tracedPoints[f->tracedCount - 1], &p);
            if (d >= f->pointSpacing) {
                f->tracedPoints[f->tracedCount++] = p;
                length += d;
                sinceCheck = 0;
                if (f->tracedCount >= f->maxTrackPoints || (maxLength > 1 && length >= maxLength))
                    return here;
            }
        }
        // Keep the walked tile the cache's most recent.
        GetTileFromBuffer(f->gridIndex, w.tile->cellId);
        if (!GetNextDepthPixel(&w, f, k, true)) return here;
    }
    return WalkResult{k, w.tile->cellId, w.x, w.y, at.x, at.y};
}

// The label's tile and pixel, with the start point snapped to it.
bool label_walker(FTC_FOLLOWER* f, Walker* w) {
    TileImage* t = fetch(f, f->tileId);
    if (t == nullptr || !in_tile(t, f->labelPixel.x, f->labelPixel.y)) return false;
    const int index = contour_index(f, t);
    if (index == 255) return false;
    *w = Walker{t, f->labelPixel.x, f->labelPixel.y, index};
    f->startPoint = world(t, w->x, w->y);
    add_crossing(f, sixty_fourths(t, w->x, w->y));
    return true;
}

int tracing_pass(FTC_FOLLOWER* f, double r) {
    f->tracedPoints[0] = f->startPoint;
    f->tracedCount = 1;
    Walker w;
    if (label_walker(f, &w)) {
        f->tracedPoints[0] = f->startPoint;
        const Stops stops{grid_pixel(f, w.tile, w.x, w.y), false, {}};
        const WalkResult end =
            walk(f, w, f->direction == 2 ? 1 : 0, Pass::tracing, 0, -1, nullptr, r, stops);
        if (TileImage* t = GetTileFromBuffer(f->gridIndex, end.cellId))
            add_crossing(f, sixty_fourths(t, end.x, end.y));
    }
    if (f->tracedCount > 2) {
        f->nextStart = f->tracedPoints[f->tracedCount - 1];
        f->referencePoint = f->tracedPoints[f->tracedCount - 2];
        if (distpd(&f->nextStart, &f->startPoint) <= 2 * f->pointSpacing) f->continuous = 1;
    }
    f->state = 4;
    return 1;
}

// The depth of the follower's contour label near its start point.
bool find_label(FTC_FOLLOWER* f, double m, double r) {
    const double radius = 1 + m * f->searchRadius;
    const ImageBounds saved = g_image.bounds;
    ClEnumTextHandle h = nullptr;
    bool found = false;
    if (TNWBeginEnumObjectsText(static_cast<int>(std::lround(f->startPoint.x)),
                                static_cast<int>(std::lround(f->startPoint.y)), radius, r, &h)) {
        char text[sizeof(f->depthText)];
        if (TNWEnumNextObjectText(h, text, sizeof(text) - 1)) {
            const DepthFind d = TNWEnumTextFind(h);
            if (d.kind == 1) {
                std::memcpy(f->depthText, text, sizeof(f->depthText));
                f->depthText[sizeof(f->depthText) - 1] = 0;
                f->gridIndex = d.level;
                f->tileId = d.tileId;
                f->labelPixel = CL_POINT{d.px, d.py};
                std::memcpy(f->contourColour, d.colour, 3);
                found = true;
            }
        }
        TNWEndEnumObjectsText(h);
    }
    g_image.bounds = saved;
    return found;
}

void report_directions(FTC_FOLLOWER* f) {
    const DPOINT* ends[2] = {&f->dir1Point, &f->dir2Point};
    const int label = std::atoi(f->depthText);
    for (int d = 0; d < 2; ++d) {
        const DPOINT& p = *ends[d];
        f->azimuthDeg[d] = GetAZMInDegrees(&f->startPoint, &p);
        const double toP = getazmd(&f->startPoint, &p),
                     toPick = getazmd(&f->startPoint, &f->pickPoint);
        const double turn = DeltaAZ(&toP, &toPick);
        // Counter-clockwise of the direction (a half turn counts as such) is
        // its left.
        f->pickSide[d] = turn >= 0 || turn <= -M_PI ? -1 : 1;
        const double az = getazmd(&f->startPoint, &p);
        const double probe = 2.0 * g_parms.MAX_CONTOURTEXT_SCALE;
        DPOINT right, left;
        dnewpt(&right, &p, az - M_PI / 2, probe);
        dnewpt(&left, &p, az + M_PI / 2, probe);
        const double r[2] = {right.x, right.y}, l[2] = {left.x, left.y};
        f->deeperSide[d] = GetDepthAtPoint(r) < GetDepthAtPoint(l) ? -1 : 1;
        if (kHazardDepthFt >= label) f->pickSide[d] = f->deeperSide[d];
    }
}

int selection_pass(FTC_FOLLOWER* f, double m) {
    const double r = trace_resolution();
    f->searching = 1;
    f->closingPoint = CL_POINT{0, 0};
    if (!find_label(f, m, r)) return 0;
    const GridDef& g = grid(f);
    if (f->state >= 5) {
        const int hx = static_cast<int>(r * kTrackImage / 2) + 1, hy = hx;
        const int x = static_cast<int>(f->startPoint.x), y = static_cast<int>(f->startPoint.y);
        g_image.bounds = ImageBounds{x - hx, y - hy, x + hx, y + hy};
    }
    g_image.bounds.minX -= g.cellWidth;
    g_image.bounds.maxX += g.cellWidth;
    g_image.bounds.minY -= g.cellHeight;
    g_image.bounds.maxY += g.cellHeight;

    Walker w;
    if (!label_walker(f, &w)) return 0;
    const Walker label = w;
    const GridPixel labelAt = grid_pixel(f, w.tile, w.x, w.y);
    const WalkResult one =
        walk(f, w, 0, Pass::selection, 0, -1, nullptr, r, Stops{labelAt, false, {}});
    const bool loop =
        f->state == 1 && one.steps >= 2 && near(GridPixel{one.gx, one.gy}, labelAt, 9);
    GridPixel closing{};
    if (loop) {
        // A closed contour: half of it for each direction. The walk again
        // on fresh tiles, stopping half way round.
        f->crossingCount = 0;
        ClearQuillonTileBuffer();
        if (!label_walker(f, &w)) return 0;
        CL_POINT quarter{0, 0};
        const WalkResult half = walk(f, w, 0, Pass::selection, one.steps / 2, one.steps / 4,
                                     &quarter, r, Stops{labelAt, false, {}});
        add_crossing(f, quarter);
        closing = GridPixel{half.gx, half.gy};
        if (TileImage* t = GetTileFromBuffer(f->gridIndex, half.cellId))
            f->closingPoint = sixty_fourths(t, half.x, half.y);
    }
    f->dir1CrossingCount = f->crossingCount;
    // Direction 2 from the label on the paint of direction 1's first steps,
    // so it goes the other way; round a closed contour it ends where
    // direction 1 did.
    TileImage* t = fetch(f, f->tileId);
    if (t == nullptr) return 0;
    for (int k = 0; k < f->dirStepCount[0]; ++k) {
        TileImage* s1 = fetch(f, f->dirStepTiles[0][k]);
        if (s1 == nullptr) continue;
        const Walker step{s1, f->dirSteps[0][k].x, f->dirSteps[0][k].y,
                          f->dirStepColourIndex[0][k]};
        px(s1, step.x, step.y) = static_cast<unsigned char>(spare(s1, 0));
        SetSurroundingPixels(step, f, false, 0);
    }
    t = fetch(f, f->tileId);
    if (t == nullptr) return 0;
    add_crossing(f, sixty_fourths(t, label.x, label.y));
    CL_POINT quarter2{0, 0};
    walk(f, Walker{t, label.x, label.y, contour_index(f, t)}, 1, Pass::selection, 0,
         loop ? one.steps / 8 : -1, &quarter2, r, Stops{labelAt, loop, closing});
    if (loop) {
        add_crossing(f, quarter2);
        add_crossing(f, f->crossingPoints[0]);
    }
    f->searching = 0;
    if (f->state >= 5) {
        f->crossingCount = 0;
        const double d1 = distpd(&f->dir1Point, &f->referencePoint);
        const double d2 = distpd(&f->dir2Point, &f->referencePoint);
        const bool towards = f->state == 6 || f->state == 7;
        f->direction = (towards ? d1 > d2 : d1 < d2) ? 2 : 1;
        f->state = 3;
        ClearQuillonTileBuffer();
        return tracing_pass(f, r);
    }
    // The depth probes must read the card's tiles, not the painted ones.
    ClearQuillonTileBuffer();
    report_directions(f);
    f->state = 2;
    return 1;
}

// The render a pass runs in: an image of w x h pixels at `m` metres per
// pixel centred on the point; the follower's pass needs its window, not
// its pixels.
int run_pass(FTC_FOLLOWER* f, DPOINT centre, int size, double m) {
    const int saved = DepthOffset;
    DepthOffset = 0;
    g_image.width = g_image.height = size;
    g_image.metersPerPixel = m;
    g_image.centreX = static_cast<int>(std::lround(centre.x));
    g_image.centreY = static_cast<int>(std::lround(centre.y));
    const int h = static_cast<int>(size * 0.5 * m);
    g_image.bounds = ImageBounds{g_image.centreX - 1 - h, g_image.centreY - 1 - h,
                                 g_image.centreX + h + 1, g_image.centreY + h + 1};
    const int result = ProcessQuillonCommand(f, m);
    DepthOffset = saved;
    return result;
}

template <typename T> T* heap_array(long long n) {
    if (n <= 0) return nullptr;
    return static_cast<T*>(cl_malloc_checked(n * static_cast<long long>(sizeof(T))));
}

void free_arrays(FTC_FOLLOWER* f) {
    for (void* p : {static_cast<void*>(f->crossingPoints), static_cast<void*>(f->tracedPoints),
                    static_cast<void*>(f->trackPoints), static_cast<void*>(f->trackDepths),
                    static_cast<void*>(f->trackDepthsOut), static_cast<void*>(f->workPoints)})
        if (p != nullptr) cl_free(p);
}

void clear_follower(FTC_FOLLOWER* f) {
    if (f == nullptr) return;
    if (QuillonCreateSelectionImage == f) QuillonCreateSelectionImage = nullptr;
    free_arrays(f);
    cl_free(f);
    ++g_quillonGeneration;
}

// A copy with its own (uninitialised) crossing list and no track.
FTC_FOLLOWER* CloneQuillon(const FTC_FOLLOWER* s) {
    auto* n = heap_array<FTC_FOLLOWER>(1);
    if (n == nullptr) return nullptr;
    std::memcpy(static_cast<void*>(n), s, sizeof(*n));
    n->crossingPoints = heap_array<CL_POINT>(s->crossingCapacity);
    n->tracedPoints = nullptr;
    n->workPoints = nullptr;
    n->trackPoints = nullptr;
    n->trackDepths = nullptr;
    n->trackDepthsOut = nullptr;
    n->trackPointCount = n->workCount = 0;
    if (n->crossingPoints == nullptr) {
        cl_free(n);
        return nullptr;
    }
    return n;
}

// The track of a traced follower: offset, resampled to the point count,
// depths, then degrees. False when the heap cannot hold the arrays.
bool finish_track(FTC_FOLLOWER* n, bool wantDepths) {
    if (n->tracedCount < 2) return true; // nothing traced: a follower without a track
    DPOINT* work = nullptr;
    int count = OffsetTrackPoints(n->tracedPoints, n->tracedCount, n->offset, n->knotWindow,
                                  n->smoothingPasses, &work);
    if (work == nullptr) return false;
    count = ReSampleToOriginalSpacing(count, &work, n->maxTrackPoints);
    n->workPoints = work;
    n->workCount = count;
    if (count <= 0) return false;
    n->trackPoints = heap_array<FTC_POINT>(count);
    if (wantDepths) {
        n->trackDepths = heap_array<int>(count);
        n->trackDepthsOut = heap_array<int>(count);
    }
    if (n->trackPoints == nullptr ||
        (wantDepths && (n->trackDepths == nullptr || n->trackDepthsOut == nullptr)))
        return false;
    const int saved = DepthOffset;
    DepthOffset = 0;
    for (int i = 0; i < count && wantDepths; ++i) {
        const double p[2] = {work[i].x, work[i].y};
        n->trackDepths[i] = static_cast<int>(10 * GetDepthAtPoint(p));
    }
    DepthOffset = saved;
    for (int i = 0; i < count; ++i) {
        double lat = 0, lon = 0;
        UTMtoLL(23, work[i].y, work[i].x, g_card.utmZone, g_card.hemisphere, &lat, &lon);
        n->trackPoints[i] = FTC_POINT{static_cast<int>(lon * 1e6), static_cast<int>(lat * 1e6)};
    }
    n->trackPointCount = count;
    cl_free(n->workPoints);
    n->workPoints = nullptr;
    return true;
}

FTC_FOLLOWER* request(FTC_FOLLOWER* s, int option, double lon, double lat, double offset,
                      int knotWindow, int smoothingPasses, int wantDepths) {
    QuillonCreateSelectionImage = nullptr;
    ++g_quillonGeneration;
    if (s == nullptr || option < 1 || option > 7) return nullptr;
    if (s->maxTrackPoints <= 0 || s->maxTrackPoints > kMaxTrackPoints || s->gridIndex < 0 ||
        s->gridIndex >= g_card.numGrids)
        return nullptr;
    if (option >= 5 && (s->tracedPoints == nullptr || s->tracedCount <= 0)) return nullptr;
    const double r = g_card.grids[s->gridIndex].metersPerPixel;
    FTC_FOLLOWER* n = CloneQuillon(s);
    if (n == nullptr) return nullptr;
    // The traced, work and track arrays come from the caller's point count:
    // the heap must hold them all before anything is traced.
    const long long points = s->maxTrackPoints;
    const long long need =
        points * (sizeof(DPOINT) * 4 + sizeof(FTC_POINT) + 2 * sizeof(int)) + 4096;
    n->tracedPoints = heap_array<DPOINT>(points);
    if (n->tracedPoints == nullptr || static_cast<long long>(cl_largest_free()) < need) {
        clear_follower(n);
        return nullptr;
    }
    n->crossingCount = 0;
    n->tracedCount = 0;
    n->continuous = 0;
    DPOINT centre = n->startPoint;
    switch (option) {
    case 1:
    case 2:
        n->state = 3;
        n->direction = option;
        break;
    case 3:
    case 4:
        n->state = option + 2;
        centre = n->nextStart;
        break;
    case 5:
        std::memcpy(n->crossingPoints, s->crossingPoints,
                    sizeof(CL_POINT) * static_cast<size_t>(s->crossingCapacity));
        n->crossingCount = s->crossingCount;
        std::memcpy(n->tracedPoints, s->tracedPoints,
                    sizeof(DPOINT) * static_cast<size_t>(s->tracedCount));
        n->tracedCount = s->tracedCount;
        n->continuous = s->continuous;
        break;
    case 6:
    case 7: {
        double e = 0, north = 0;
        if (!cl_geo_to_grid(lat, lon, g_card.utmZone, g_card.hemisphere, &e, &north)) {
            clear_follower(n);
            return nullptr;
        }
        const DPOINT at{e, north};
        int best = 0;
        for (int i = 1; i < s->tracedCount; ++i)
            if (distpd(&s->tracedPoints[i], &at) < distpd(&s->tracedPoints[best], &at)) best = i;
        double az = 0;
        if (best + 1 < s->tracedCount)
            az = getazmd(&s->tracedPoints[best], &s->tracedPoints[best + 1]);
        else if (best > 0)
            az = getazmd(&s->tracedPoints[best - 1], &s->tracedPoints[best]);
        n->state = option + 1;
        n->startPoint = s->tracedPoints[best];
        centre = n->startPoint;
        dnewpt(&n->referencePoint, &n->startPoint, az, 4 * r);
        break;
    }
    }
    if (option != 3 && option != 4) {
        n->offset = offset;
        n->knotWindow = knotWindow;
        n->smoothingPasses = smoothingPasses;
    }
    if (option != 5) {
        if (option <= 2) n->startPoint = s->startPoint;
        if (option >= 3) n->startPoint = centre;
        run_pass(n, centre, kTrackImage, r);
    }
    ClearQuillonTileBuffer();
    if (!finish_track(n, wantDepths != 0)) {
        log_me("lake chart: no room for a track of %d points", s->maxTrackPoints);
        clear_follower(n);
        return nullptr;
    }
    return n;
}

} // namespace

int ProcessQuillonCommand(FTC_FOLLOWER* f, double m) {
    if (f == nullptr || f->state == 2 || f->state == 4) return 0;
    if (static_cast<unsigned>(f->state) != s_lastState) ClearQuillonTileBuffer();
    s_lastState = static_cast<unsigned>(f->state);
    if (f->state == 5 || f->state == 6) {
        f->startPoint = f->nextStart;
        f->crossingCount = 0;
        if (f->state == 6) f->offset = -f->offset;
    }
    f->pickPoint = f->startPoint;
    int result = 0;
    if (f->state == 3)
        result = tracing_pass(f, grid(f).metersPerPixel);
    else
        result = selection_pass(f, m);
    ClearQuillonTileBuffer();
    return result;
}

void ProcessQuillonCrossingPoints(FTC_FOLLOWER* f, TileImage* t) {
    if (f == nullptr || t == nullptr || (f->state == 4 && !f->highlightEnabled)) return;
    if (f->state != 2 && f->state != 4) return;
    const FTC_RGBQUAD* colours[2] = {&f->highlightColour1, &f->highlightColour2};
    for (int i = 0; i < 2; ++i)
        t->palette[spare(t, i)] =
            RGBQUAD4{colours[i]->rgbBlue, colours[i]->rgbGreen, colours[i]->rgbRed, 0};
    const int index = contour_index(f, t);
    if (index == 255) return;
    const size_t bytes = static_cast<size_t>(t->width) * t->height;
    unsigned char* copy = nullptr;
    if (f->highlightWidth > 0) {
        copy = static_cast<unsigned char*>(cl_malloc_checked(static_cast<long long>(bytes)));
        if (copy != nullptr) std::memcpy(copy, t->pixels, bytes);
    }
    unsigned char* wide = copy != nullptr ? copy : t->pixels;
    auto mark = [&](CL_POINT p, int size, unsigned char* where) {
        const CL_POINT q = pixel_of(t, p);
        if (in_tile(t, q.x, q.y)) SetWidePoint(where, q.x, q.y, spare(t, 0), size, t);
    };
    if (f->crossingCount > 0) {
        mark(f->crossingPoints[0], 5, wide);
        mark(f->crossingPoints[f->crossingCount - 1], 5, wide);
    }
    CL_POINT split{-1, -1};
    int runs = 1;
    if (f->state == 2) {
        // The closing point parts the two halves of a closed contour.
        if (f->closingPoint.x != 0 || f->closingPoint.y != 0) mark(f->closingPoint, 3, t->pixels);
        if (f->dir1CrossingCount > 0) split = pixel_of(t, f->crossingPoints[f->dir1CrossingCount]);
        runs = 2;
    }
    int counter = 0;
    for (int run = 0; run < runs; ++run)
        for (int i = 0; i + 1 < f->crossingCount; ++i) {
            Walker w{t, 0, 0, index};
            const CL_POINT q = pixel_of(t, f->crossingPoints[i]);
            if (!in_tile(t, q.x, q.y)) continue;
            w.x = q.x;
            w.y = q.y;
            const int which = f->state == 2 && i >= f->dir1CrossingCount ? 1 : 0;
            for (int step = 0; step < 1 << 20; ++step) {
                px(t, w.x, w.y) = static_cast<unsigned char>(spare(t, which));
                const bool dash = which == 1 && f->dashed && (++counter & 8) == 0;
                if (f->highlightWidth > 0 && copy != nullptr && !dash)
                    SetWidePoint(copy, w.x, w.y, spare(t, which), f->highlightWidth, t);
                // A contour two pixels wide may pass beside the split pixel.
                if (std::abs(w.x - split.x) <= 1 && std::abs(w.y - split.y) <= 1) break;
                if (!GetNextDepthPixel(&w, nullptr, step, false)) break;
            }
        }
    if (copy != nullptr) {
        // The walk's own pixels stand; the widening adds around them.
        for (size_t i = 0; i < bytes; ++i)
            if (copy[i] == spare(t, 0) || copy[i] == spare(t, 1)) t->pixels[i] = copy[i];
        cl_free(copy);
    }
}

FTC_FOLLOWER* TNWQuillonInit(double easting, double northing, double radiusFactor,
                             int maxTrackPoints, int, double pointSpacing, char* pickText,
                             int* pickDepth, int azimuths[2], int deeperSides[2],
                             int pickSides[2]) {
    const double r = trace_resolution();
    if (r <= 0 || !std::isfinite(radiusFactor) || !std::isfinite(pointSpacing) ||
        pointSpacing <= 0 || maxTrackPoints <= 0 || maxTrackPoints > kMaxTrackPoints ||
        radiusFactor < 0 || radiusFactor > 1e6)
        return nullptr;
    auto* f = heap_array<FTC_FOLLOWER>(1);
    if (f == nullptr) return nullptr;
    std::memset(static_cast<void*>(f), 0, sizeof(*f));
    f->crossingPoints = heap_array<CL_POINT>(kCrossingCapacity);
    if (f->crossingPoints == nullptr) {
        cl_free(f);
        return nullptr;
    }
    f->startPoint = DPOINT{easting, northing};
    f->state = 1;
    f->crossingCapacity = kCrossingCapacity;
    f->searchRadius = static_cast<int>(2 * radiusFactor);
    f->maxTrackPoints = maxTrackPoints;
    f->pointSpacing = pointSpacing;
    run_pass(f, DPOINT{std::round(easting), std::round(northing)}, kSelectionImage, r);
    f->depthText[sizeof(f->depthText) - 1] = 0;
    const int depth = std::atoi(f->depthText);
    if (f->searching != 0 || f->state != 2 || depth + DepthOffset < 0) {
        clear_follower(f);
        return nullptr;
    }
    if (pickText != nullptr) std::snprintf(pickText, 32, "%d feet", depth + DepthOffset);
    if (pickDepth != nullptr) *pickDepth = depth;
    for (int d = 0; d < 2; ++d) {
        if (azimuths != nullptr) azimuths[d] = f->azimuthDeg[d];
        if (deeperSides != nullptr) deeperSides[d] = f->deeperSide[d];
        if (pickSides != nullptr) pickSides[d] = f->pickSide[d];
    }
    return f;
}

FTC_FOLLOWER* ClTNWPilotInit(ClInstanceHandle inst, int, double lat, double lon,
                             double radiusFactor, int maxTrackPoints, int, double pointSpacing,
                             char* pickText, int* pickDepth, int azimuths[2], int deeperSides[2],
                             int pickSides[2]) {
    ClLock lock(cl_library_lock());
    if (inst == nullptr || inst->iUtmZone == 0) return nullptr;
    double e = 0, n = 0;
    if (!cl_geo_to_grid(lat, lon, inst->iUtmZone, TnwVx_lGetUtmZoneHemisphere(), &e, &n))
        return nullptr;
    return TNWQuillonInit(std::trunc(e), std::trunc(n), radiusFactor, maxTrackPoints, 0,
                          pointSpacing, pickText, pickDepth, azimuths, deeperSides, pickSides);
}

FTC_FOLLOWER* TNWQuillonRequestTrack(FTC_FOLLOWER* f, int option, double lon, double lat, DPOINT,
                                     double offset, int knotWindow, int smoothingPasses,
                                     int wantDepths) {
    ClLock lock(cl_library_lock());
    return request(f, option, lon, lat, offset, knotWindow, smoothingPasses, wantDepths);
}

FTC_POINT* GetFTCTrack(FTC_FOLLOWER* f, int* pnCount) {
    ClLock lock(cl_library_lock());
    if (pnCount != nullptr) *pnCount = f != nullptr ? f->trackPointCount : 0;
    return f != nullptr ? f->trackPoints : nullptr;
}

int* GetFTCTrackDepths(FTC_FOLLOWER* f, int* pnCount) {
    ClLock lock(cl_library_lock());
    if (pnCount != nullptr) *pnCount = 0;
    if (f == nullptr || f->trackDepths == nullptr || f->trackDepthsOut == nullptr) return nullptr;
    for (int i = 0; i < f->trackPointCount; ++i)
        f->trackDepthsOut[i] = std::max(0, f->trackDepths[i] + 10 * DepthOffset);
    if (pnCount != nullptr) *pnCount = f->trackPointCount;
    return f->trackDepthsOut;
}

int IsFTCTrackContinuous(FTC_FOLLOWER* f) {
    ClLock lock(cl_library_lock());
    return f != nullptr ? f->continuous : 0;
}

BOOLEAN IsFTCCompatible(void) {
    ClLock lock(cl_library_lock());
    return g_card.isFTCChip ? TRUE : FALSE;
}

void TNWQuillonClear(FTC_FOLLOWER* f) {
    ClLock lock(cl_library_lock());
    clear_follower(f);
}

void TNWQuillonEnableSelectedContourHighlight(FTC_FOLLOWER* f, unsigned colour, int width) {
    ClLock lock(cl_library_lock());
    QuillonCreateSelectionImage = f;
    ++g_quillonGeneration;
    if (f == nullptr) return;
    std::memcpy(&f->highlightColour1, &colour, sizeof(f->highlightColour1));
    f->highlightWidth = width;
    f->state = 4;
    f->highlightEnabled = 1;
}

int TNWQuillonEnableSelectionImage(FTC_FOLLOWER* f, const FTC_RGBQUAD colours[2], int width,
                                   int dashed) {
    ClLock lock(cl_library_lock());
    if (f == nullptr || colours == nullptr) return 0;
    f->highlightColour1 = colours[0];
    f->highlightColour2 = colours[1];
    f->highlightWidth = width;
    f->dashed = dashed;
    f->state = 2;
    QuillonCreateSelectionImage = f;
    ++g_quillonGeneration;
    return 1;
}

int cl_ring_offset(int ring, int i, int* x, int* y) {
    if (ring < 1 || ring > 5 || i < 0 || i >= kRings[ring].n) return 0;
    *x = kRings[ring].x[i];
    *y = kRings[ring].y[i];
    return 1;
}
