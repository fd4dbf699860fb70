// Labelling after rotation: what must stay upright on the turned chart is
// drawn into the caller's bitmap once the working image is copied: depth
// labels along the contours from the chart-text files, symbols of point
// objects, object texts, lake and town names and road shields, each only at
// the scales that allow it, names placed through the collision table so
// that a more important one wins.
#include "lakechart/lakechart_internal.h"

#include "core/runtime/byte_cursor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kChartTextRecord = 12;
constexpr int kMaxLabel = 4;
constexpr int kMaxOffered = 1023;

struct Pass {
    ClDrawContext* ctx;
    double mpp;
    ClAbortCallback callback;
    void* arg;
};

bool aborted(const Pass& p) {
    return p.callback != nullptr && p.callback(p.ctx->inst, p.arg) != 0;
}

// One depth label gathered from its character records.
struct Label {
    char chars[kMaxLabel + 1];
    int count;
    long sumX, sumY, sumAngle;
    int size;
    bool exempt, tooLong;
};

void draw_label(ClDrawContext* ctx, const Label& l, const ImageBounds& cell) {
    if (l.count == 0 || l.tooLong) return;
    const long mx = l.sumX / l.count, my = l.sumY / l.count;
    const int x = static_cast<int>(cell.minX + (mx / 10) * (cell.maxX - cell.minX) / 1000);
    const int y =
        static_cast<int>(cell.minY + ((10000 - my) / 10) * (cell.maxY - cell.minY) / 1000);
    DisplayTextChar(ctx, l.chars, l.count, x, y, static_cast<int>(l.sumAngle / l.count), l.size,
                    l.exempt ? 1 : 0);
}

// The records of one chart-text cell into labels: a record with character
// index 0 starts a label, "!" exempts it from the spacing filter, and a
// label of more than four characters is dropped whole.
void draw_cell(ClDrawContext* ctx, const unsigned char* records, int count,
               const ImageBounds& cell) {
    Label l{};
    for (int i = 0; i < count; ++i) {
        ByteReader r(records + static_cast<size_t>(i) * kChartTextRecord, kChartTextRecord);
        const int index = static_cast<S16>(r.u16le());
        const int character = r.u16le() & 0xFF;
        const int x = static_cast<S16>(r.u16le());
        const int y = static_cast<S16>(r.u16le());
        const int size = static_cast<S16>(r.u16le());
        const int angle = static_cast<S16>(r.u16le());
        if (index == 0) {
            draw_label(ctx, l, cell);
            l = Label{};
        }
        l.size = size;
        if (character == '!') {
            l.exempt = true;
            continue;
        }
        if (l.count >= kMaxLabel) {
            l.tooLong = true;
            continue;
        }
        l.chars[l.count++] = static_cast<char>(character);
        l.chars[l.count] = 0;
        l.sumX += x;
        l.sumY += y;
        l.sumAngle += angle;
        l.exempt = false;
    }
    draw_label(ctx, l, cell);
}

bool depth_labels(const Pass& p) {
    TextInImageBuffer = static_cast<TextSpot*>(
        cl_malloc_checked(static_cast<long long>(kTextSpots) * sizeof(TextSpot)));
    nTextInImage = 0;
    TextInImageOverflow = 0;
    SameDepthFilter = static_cast<int>(g_parms.SDF * p.mpp);
    DiffDepthFilter = static_cast<int>(g_parms.DDF * p.mpp);
    bool ok = true;
    for (int letter = 'A'; letter <= g_card.maxSubFileID && ok; ++letter) {
        char path[192];
        std::snprintf(path, sizeof(path), "%s%sctext%c.bin", g_card.path, g_card.prefix, letter);
        ObjEnum* e = nullptr;
        if (!TNWBeginEnumCells(path, g_image.bounds, kChartTextRecord, &e)) continue;
        const unsigned char* records = nullptr;
        int count = 0;
        ImageBounds cell{};
        while (ok && TNWEnumNextCell(e, &records, &count, &cell)) {
            draw_cell(p.ctx, records, count, cell);
            ok = !aborted(p);
        }
        TNWEndEnumObjects(e);
    }
    if (TextInImageBuffer != nullptr) cl_free(TextInImageBuffer);
    TextInImageBuffer = nullptr;
    return ok;
}

bool symbols(const Pass& p, int cx, int cy, double radius) {
    ObjEnum* e = nullptr;
    if (!TNWBeginEnumObjects(cx, cy, radius, p.mpp, -3, &e)) return true;
    ClObject* o = nullptr;
    bool ok = true;
    while (ok && TNWEnumNextObject(e, &o)) {
        char path[192];
        std::snprintf(path, sizeof(path), "%s%s%i.bmp", g_card.path, g_card.prefix, o->type);
        VXDisplayBitmap(p.ctx, path, 100, o->easting, o->northing);
        cl_free(o);
        ok = !aborted(p);
    }
    TNWEndEnumObjects(e);
    return ok;
}

void offer(const Pass& p, const ClObject* o, int kind, int priority, int size, unsigned colour,
           unsigned outline) {
    const int n = std::min(o->textLength, kMaxOffered);
    const int j = n > 0 ? n / 2 + 1 : 1;
    const double m = p.mpp;
    RoomForNameOnScreen(o->text, n, kind, priority, size, colour, outline,
                        static_cast<int>(o->easting - 0.5 * m * size * j),
                        static_cast<int>(o->northing - m * (size + 1)),
                        static_cast<int>(o->easting + 0.5 * m * size * j),
                        static_cast<int>(o->northing + m * (size + 1)));
}

bool object_texts(const Pass& p, int cx, int cy, double radius) {
    ObjEnum* e = nullptr;
    if (!TNWBeginEnumObjects(cx, cy, radius, p.mpp, 4, &e)) return true;
    ClObject* o = nullptr;
    bool ok = true;
    while (ok && TNWEnumNextObject(e, &o)) {
        offer(p, o, 0, 0, g_parms.CHARTTS, g_parms.ChartTextColor, 0xffffff);
        cl_free(o);
        ok = !aborted(p);
    }
    TNWEndEnumObjects(e);
    return ok;
}

bool names(const Pass& p, int cx, int cy, double radius, int kind, int divisor, int size,
           unsigned colour, int width, int height) {
    ObjEnum* e = nullptr;
    if (!TNWBeginEnumObjects(cx, cy, radius, p.mpp, kind, &e)) return true;
    // The names a cell may give grow with the cell's share of the image.
    const GridDef& cellGrid = g_card.grids[TNWEnumLevel(e)];
    MaxNamesPerTile =
        static_cast<int>(static_cast<double>(cellGrid.cellWidth) * cellGrid.cellHeight /
                         (static_cast<double>(width) * height * p.mpp * p.mpp) * 2048) +
        1;
    const int m = static_cast<int>(p.mpp - 50);
    MinPopulation = m < 0 ? 0 : m * m / divisor;
    ClObject* o = nullptr;
    bool ok = true;
    while (ok && TNWEnumNextName(e, &o)) {
        offer(p, o, 0, o->population, size, colour, 0);
        cl_free(o);
        ok = !aborted(p);
    }
    TNWEndEnumObjects(e);
    return ok;
}

bool shields(const Pass& p, int cx, int cy, double radius) {
    ObjEnum* e = nullptr;
    if (!TNWBeginEnumObjects(cx, cy, radius, p.mpp, 13, &e)) return true;
    ClObject* o = nullptr;
    bool ok = true;
    while (ok && TNWEnumNextObject(e, &o)) {
        if (o->textLength > 0) offer(p, o, o->type, 0, g_parms.CHARTTS, g_parms.ChartTextColor, 0);
        cl_free(o);
        ok = !aborted(p);
    }
    TNWEndEnumObjects(e);
    return ok;
}

bool draw_names(const Pass& p) {
    for (int i = 0; i < nNamesOnScreen; ++i) {
        const NameEntry& e = NamesOnScreenBuffer[i];
        const int x = e.minX + (e.maxX - e.minX) / 2, y = e.minY + (e.maxY - e.minY) / 2;
        unsigned colour = e.colour, outline = e.outline;
        if (e.kind != 0) {
            char path[192];
            const int n = static_cast<int>(strnlen(e.text, kNameChars));
            std::snprintf(path, sizeof(path), "%ssh%i%c.bmp", g_card.path, e.kind,
                          n <= 2 ? 'a' : 'b');
            VXDisplayBitmap(p.ctx, path, 100, x, y);
            if (e.kind == 5002 || e.kind == 5100 || e.kind == 5200) outline = 0;
            if (e.kind == 5001) {
                colour = 0xffffff;
                outline = 0;
            }
        }
        VXDisplayTextChar(p.ctx, e.text, static_cast<int>(strnlen(e.text, kNameChars)), x, y, 0,
                          e.size, colour, outline);
        if (aborted(p)) return false;
    }
    return true;
}

// The statistics of the render, a few lines about the image centre (world
// metres, north up), drawn while timing is on.
void draw_statistics(ClDrawContext* ctx, int centreX, int centreY, double mpp, int width,
                     int height) {
    constexpr int kSize = 16;
    constexpr unsigned kColour = 164, kOutline = 0xffffff;
    const ClStatistics& s = g_stats;
    char lines[4][128];
    std::snprintf(lines[0], sizeof(lines[0]), "%dx%d at %d %d, %.2f m/px, offset %d", width, height,
                  centreX, centreY, mpp, DepthOffset);
    std::snprintf(lines[1], sizeof(lines[1]), "image %lu ms, %lu stretches %lu ms, text %lu ms",
                  s.TotImageTime, s.NumStretchCalls, s.TotStretchTime, s.TotTextTime);
    std::snprintf(lines[2], sizeof(lines[2]), "%lu reads, %lu bytes, %lu ms", s.numreads, s.totread,
                  s.totreadtime);
    std::snprintf(lines[3], sizeof(lines[3]), "%lu seeks, longest %lu ms, %lu card reads",
                  s.numseek, s.maxseektime, db_card_reads());
    const double step = (kSize + 4) * mpp;
    for (int i = 0; i < 4; ++i)
        VXDisplayTextChar(ctx, lines[i], static_cast<int>(strnlen(lines[i], sizeof(lines[i]))),
                          centreX, static_cast<int>(centreY + (1.5 - i) * step), 0, kSize, kColour,
                          kOutline);
}

} // namespace

int TNWPostRotationProcessing(ClDrawContext* ctx, int width, int height, int centreX, int centreY,
                              double mpp, int contourLines, ClAbortCallback callback, void* arg) {
    const uint32_t start = GetClockTicks();
    g_image.width = width;
    g_image.height = height;
    g_image.metersPerPixel = mpp;
    g_image.centreX = centreX;
    g_image.centreY = centreY;
    const int hw = static_cast<int>(mpp * width / 2) + 1,
              hh = static_cast<int>(mpp * height / 2) + 1;
    g_image.bounds = ImageBounds{centreX - hw, centreY - hh, centreX + hw, centreY + hh};
    MinDistBetweenShields = static_cast<int>(mpp * 100);
    WantExtendedText = 0;
    const Pass p{ctx, mpp, callback, arg};
    bool ok = true;
    if (contourLines && cl_display_contour_text() && mpp < g_parms.MAX_CONTOURTEXT_SCALE)
        ok = depth_labels(p);
    const double radius = std::max(width, height) * 0.5 * mpp;
    if (ok && mpp < g_parms.MAX_CHARTOBJECT_SCALE) ok = symbols(p, centreX, centreY, radius);
    if (!ok) return 0;
    MaxNamesOnScreen = static_cast<int>(width * 0.0004 * height);
    NamesOnScreenBuffer = static_cast<NameEntry*>(cl_malloc_checked(
        static_cast<long long>(std::max(MaxNamesOnScreen, 1)) * sizeof(NameEntry)));
    nNamesOnScreen = 0;
    if (ok && mpp < g_parms.MAX_CHARTTEXT_SCALE) ok = object_texts(p, centreX, centreY, radius);
    if (ok && mpp > g_parms.MIN_LAKENAME_TEXT_SCALE)
        ok = names(p, centreX, centreY, radius, 12, 7, g_parms.LAKETS, g_parms.LakeTextColor, width,
                   height);
    if (ok && mpp > g_parms.MIN_CITY_TEXT_SCALE)
        ok = names(p, centreX, centreY, radius, 11, 50, g_parms.CITYTS, g_parms.CityTextColor,
                   width, height);
    if (ok) ok = shields(p, centreX, centreY, radius);
    if (ok) ok = draw_names(p);
    if (NamesOnScreenBuffer != nullptr) cl_free(NamesOnScreenBuffer);
    NamesOnScreenBuffer = nullptr;
    nNamesOnScreen = 0;
    if (!ok) {
        ClearReadBuffer(0, -1);
        ClearQuillonTileBuffer();
    }
    if (ok && Dbug) {
        g_stats.TotTextTime = GetClockTicks() - start;
        draw_statistics(ctx, centreX, centreY, mpp, width, height);
    }
    return ok ? 1 : 0;
}
