// Writes a lake-chart card folder OUTROOT/Tarnwl/ from analytic bowl lakes
// of our own: depth in feet falls off as a paraboloid from each lake's
// deepest point, and an island rises out of the larger lake. Four grids
// from 16 to 2 metres per pixel, 256 x 256 tiles only where there is water
// (run-length coded, then LZO1X), a two-level index on the finest grid,
// sub-file bounds, the depth-code table (2-foot areas and one-pixel contour
// rings every 5 feet), the parameter file, the font list with its glyph
// files (rasterised from DejaVu Sans in one bit per pixel, as tools/fontgen
// does), the lake list, and the card's objects: point objects (a symbol, a
// text, a named object with a long text) with their type names and symbol
// bitmap, road shields with their plates, lake and town names with
// populations, and depth labels along the contour rings.
//
//   lakecard OUTROOT [--at LAT,LON]   write the card (default: the boat
//                                     simulator's start, so the simulated
//                                     boat is on the water)
//   lakecard --describe [--at LAT,LON] print the lakes and grids as JSON
#include "lakechart/lakechart_internal.h"

#include "core/runtime/byte_cursor.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <lzo/lzo1x.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<U8>;

constexpr int kTile = 256;
constexpr double kGridScales[] = {16, 8, 4, 2};
constexpr int kGrids = 4;
constexpr int kContourStep = 5;
constexpr int kContours = 13; // 0 to 60 feet
constexpr int kBandStep = 2;
constexpr int kBands = 30;               // 0-2 to 58-60 feet
constexpr int kExtent = 12288;           // metres on a side, three cells of the coarsest grid
constexpr U8 kLand[3] = {150, 190, 200}; // blue, green, red

struct Bowl {
    double dx, dy; // centre, metres from the card's origin point
    double ax, ay; // half-axes in metres
    double depth;  // feet at the centre
};
struct Island {
    double dx, dy, radius, height;
};

const Bowl kBowls[] = {{0, 0, 1400, 900, 60}, {2600, -1700, 500, 500, 30}};
const Island kIsland = {450, 250, 180, 90};

struct Card {
    int zone;
    double originE, originN; // UTM of the position asked for
    int minX, minY;
};

double depth_at(const Card& c, double e, double n) {
    double best = -1;
    for (const Bowl& b : kBowls) {
        const double u = (e - c.originE - b.dx) / b.ax, v = (n - c.originN - b.dy) / b.ay;
        best = std::max(best, b.depth * (1 - u * u - v * v));
    }
    const double d = std::hypot(e - c.originE - kIsland.dx, n - c.originN - kIsland.dy);
    if (d < kIsland.radius * 1.5) {
        const double t = d / (kIsland.radius * 1.5);
        best -= kIsland.height * (1 - t * t);
    }
    return best;
}

// Code of a pixel: -1 land, 0..12 a contour ring (depth 5 i), 13.. an area.
int classify(const Card& c, double e, double n, double mpp) {
    const double d = depth_at(c, e, n);
    if (d <= 0) return -1;
    const double nb[4] = {depth_at(c, e + mpp, n), depth_at(c, e - mpp, n), depth_at(c, e, n + mpp),
                          depth_at(c, e, n - mpp)};
    double lowest = nb[0];
    for (double v : nb)
        lowest = std::min(lowest, v);
    for (int i = kContours - 1; i >= 0; --i) {
        const double level = i * kContourStep;
        if (d >= level && lowest < level) return i;
    }
    const int band = std::min(static_cast<int>(d / kBandStep), kBands - 1);
    return kContours + band;
}

Bytes rle(const Bytes& in) {
    Bytes out;
    size_t i = 0;
    while (i < in.size()) {
        size_t run = 1;
        while (i + run < in.size() && run < 128 && in[i + run] == in[i])
            ++run;
        if (run >= 3) {
            out.push_back(static_cast<U8>(static_cast<signed char>(-static_cast<int>(run))));
            out.push_back(in[i]);
            i += run;
            continue;
        }
        size_t lit = 0;
        while (i + lit < in.size() && lit < 127) {
            if (i + lit + 2 < in.size() && in[i + lit] == in[i + lit + 1] &&
                in[i + lit] == in[i + lit + 2])
                break;
            ++lit;
        }
        out.push_back(static_cast<U8>(lit));
        out.insert(out.end(), in.begin() + static_cast<long>(i),
                   in.begin() + static_cast<long>(i + lit));
        i += lit;
    }
    return out;
}

Bytes lzo(const Bytes& in) {
    Bytes out(in.size() + in.size() / 16 + 64 + 3);
    std::vector<U8> work(LZO1X_1_MEM_COMPRESS);
    lzo_uint len = out.size();
    if (lzo1x_1_compress(in.data(), in.size(), out.data(), &len, work.data()) != LZO_E_OK) {
        std::fprintf(stderr, "lakecard: compression failed\n");
        std::exit(1);
    }
    out.resize(len);
    return out;
}

// The tile of a cell as an uncompressed 8-bit BMP image; empty when the
// cell holds no water.
Bytes tile_image(const Card& c, double mpp, int cellMinX, int cellMaxY) {
    Bytes pixels(kTile * kTile);
    bool water = false;
    for (int row = 0; row < kTile; ++row)
        for (int col = 0; col < kTile; ++col) {
            const double e = cellMinX + (col + 0.5) * mpp, n = cellMaxY - (row + 0.5) * mpp;
            const int code = classify(c, e, n, mpp);
            water = water || code >= 0;
            pixels[static_cast<size_t>(kTile - 1 - row) * kTile + col] = static_cast<U8>(code + 1);
        }
    if (!water) return {};
    Bytes bmp;
    ByteWriter w(bmp);
    w.write("BM", 2);
    w.u32le(54 + 1024 + kTile * kTile);
    w.u32le(0);
    w.u32le(54 + 1024);
    w.u32le(40);
    w.u32le(kTile);
    w.u32le(kTile);
    w.u16le(1);
    w.u16le(8);
    w.u32le(0);
    w.u32le(kTile * kTile);
    w.u32le(2835);
    w.u32le(2835);
    w.u32le(256);
    w.u32le(0);
    // Entry 0 land; entry 1 + k the depth code k (blue 254, code in green
    // and red above 32768).
    w.write(kLand, 3);
    w.u8(0);
    for (int k = 0; k < 255; ++k) {
        const int v = k + 32768;
        w.u8(k < kContours + kBands ? 254 : 0);
        w.u8(k < kContours + kBands ? static_cast<U8>(v >> 8) : 0);
        w.u8(k < kContours + kBands ? static_cast<U8>(v & 0xFF) : 0);
        w.u8(0);
    }
    w.write(pixels.data(), pixels.size());
    return bmp;
}

constexpr const char* kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kFontSizes[] = {14, 16, 18};

// The glyph file of one pixel size: glyphs of codes 32-126, and for every
// other code a '?' under code 128; each glyph a cell of its advance by the
// face's line height, rows bottom-up, 0 ink and 1 background.
Bytes glyph_file(FT_Face face, int size) {
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
    const int ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    const int height = ascent + static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    struct Glyph {
        int code, width;
        Bytes px;
    };
    std::vector<Glyph> glyphs;
    std::vector<int> codes;
    for (int c = 32; c < 127; ++c)
        codes.push_back(c);
    codes.push_back(128);
    for (int code : codes) {
        const FT_UInt gi = FT_Get_Char_Index(face, code == 128 ? '?' : static_cast<FT_ULong>(code));
        if (gi == 0 || FT_Load_Glyph(face, gi, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) continue;
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        const int width = std::max(1, static_cast<int>((g->advance.x + 32) >> 6));
        Bytes px(static_cast<size_t>(width) * height, 1);
        for (int i = 0; i < static_cast<int>(bm.rows); ++i) {
            const int row = ascent - g->bitmap_top + i; // downward
            if (row < 0 || row >= height) continue;
            for (int c = 0; c < static_cast<int>(bm.width); ++c) {
                const int x = std::max(0, g->bitmap_left) + c;
                if (x >= width || (bm.buffer[i * bm.pitch + c / 8] & (0x80 >> (c % 8))) == 0)
                    continue;
                px[static_cast<size_t>(height - 1 - row) * width + x] = 0;
            }
        }
        glyphs.push_back({code, width, px});
    }
    Bytes out;
    ByteWriter w(out);
    const size_t n = glyphs.size();
    size_t pixels = 0;
    for (const Glyph& g : glyphs)
        pixels += g.px.size();
    w.u32le(static_cast<U32>(4 + 16 * n + pixels));
    w.u32le(static_cast<U32>(n));
    size_t at = 8 + 16 * n;
    for (const Glyph& g : glyphs) {
        w.u32le(static_cast<U32>(g.code));
        w.u32le(static_cast<U32>(at));
        w.u32le(static_cast<U32>(g.width));
        w.u32le(static_cast<U32>(height));
        at += g.px.size();
    }
    for (const Glyph& g : glyphs)
        w.write(g.px.data(), g.px.size());
    return out;
}

void put(const std::string& path, const Bytes& b) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(b.data(), 1, b.size(), f) != b.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "lakecard: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

void put_text(const std::string& path, const std::string& s) {
    put(path, Bytes(s.begin(), s.end()));
}

struct Record {
    int id;
    Bytes payload;
};

// The tile file: records in cell order, a chain end, the index (one level,
// or two with `twoLevels`), then the 24-byte header.
Bytes tile_file(const std::vector<Record>& records, bool twoLevels) {
    Bytes f;
    ByteWriter w(f);
    std::vector<std::pair<int, int>> entries; // id, offset
    for (const Record& r : records) {
        entries.push_back({r.id, static_cast<int>(f.size())});
        w.u32le(static_cast<U32>(r.id));
        w.u32le(static_cast<U32>(r.payload.size()));
        w.write(r.payload.data(), r.payload.size());
    }
    w.u32le(0x7FFFFFFF);
    w.u32le(0xFFFFFFFF);
    const int n = static_cast<int>(entries.size());
    auto block = [&](const std::vector<std::pair<int, int>>& e, size_t from, int fan) {
        for (int i = 0; i <= fan; ++i) {
            const size_t k = from + static_cast<size_t>(i);
            // The last entry only tells the next existing cell.
            const bool real = k < e.size();
            w.u32le(static_cast<U32>(real ? e[k].first : 0x7FFFFFFF));
            w.u32le(static_cast<U32>(real && i < fan ? e[k].second : -1));
        }
    };
    int fan = n, levels = 1, root = 0;
    if (twoLevels) {
        fan = 2;
        while (fan * fan < n)
            ++fan;
        std::vector<std::pair<int, int>> leaves;
        for (int from = 0; from < n; from += fan) {
            leaves.push_back(
                {entries[static_cast<size_t>(from)].first, static_cast<int>(f.size())});
            block(entries, static_cast<size_t>(from), fan);
        }
        root = static_cast<int>(f.size());
        block(leaves, 0, fan);
        levels = 2;
    } else {
        root = static_cast<int>(f.size());
        block(entries, 0, fan);
    }
    w.u32le(kTile);
    w.u32le(kTile);
    w.u32le(static_cast<U32>(fan));
    w.u32le(static_cast<U32>(levels));
    w.u32le(static_cast<U32>(root));
    w.u32le(0);
    return f;
}

// An indexed cell file: entries {key, length, bytes} in key order, a run
// end, one index block of every key, and the 20-byte trailer naming the
// grid whose cells the keys number.
Bytes cell_file(int gridId, const std::vector<Record>& entries) {
    Bytes f;
    ByteWriter w(f);
    std::vector<std::pair<int, int>> index;
    for (const Record& r : entries) {
        index.push_back({r.id, static_cast<int>(f.size())});
        w.u32le(static_cast<U32>(r.id));
        w.u32le(static_cast<U32>(r.payload.size()));
        w.write(r.payload.data(), r.payload.size());
    }
    w.u32le(0x7FFFFFFF);
    w.u32le(0xFFFFFFFF);
    const int root = static_cast<int>(f.size());
    const int fan = static_cast<int>(index.size());
    for (const auto& [key, at] : index) {
        w.u32le(static_cast<U32>(key));
        w.u32le(static_cast<U32>(at));
    }
    w.u32le(0x7FFFFFFF); // the pair past the last key ends the block
    w.u32le(0xFFFFFFFF);
    for (int v : {gridId, fan, 1, root, 0})
        w.u32le(static_cast<U32>(v));
    return f;
}

Card card_at(double lat, double lon) {
    Card c;
    c.zone = static_cast<int>((lon + 180) / 6) + 1;
    LLtoUTM(23, lat, lon, &c.originN, &c.originE, c.zone, nullptr, 1);
    const int coarse = static_cast<int>(kGridScales[0]) * kTile;
    c.minX = static_cast<int>(std::floor(c.originE / coarse)) * coarse - coarse;
    c.minY = static_cast<int>(std::floor(c.originN / coarse)) * coarse - coarse;
    return c;
}

void describe(const Card& c) {
    std::printf("{\"zone\": %d, \"origin\": [%.6f, %.6f], \"min\": [%d, %d], \"extent\": %d,\n",
                c.zone, c.originE, c.originN, c.minX, c.minY, kExtent);
    std::printf(" \"scales\": [%g, %g, %g, %g], \"tile\": %d,\n", kGridScales[0], kGridScales[1],
                kGridScales[2], kGridScales[3], kTile);
    std::printf(" \"bowls\": [");
    for (size_t i = 0; i < std::size(kBowls); ++i)
        std::printf("%s[%g, %g, %g, %g, %g]", i ? ", " : "", kBowls[i].dx, kBowls[i].dy,
                    kBowls[i].ax, kBowls[i].ay, kBowls[i].depth);
    std::printf("],\n \"island\": [%g, %g, %g, %g],\n", kIsland.dx, kIsland.dy, kIsland.radius,
                kIsland.height);
    std::printf(" \"contours\": [%d, %d], \"bands\": [%d, %d], \"land\": [%d, %d, %d]}\n",
                kContourStep, kContours, kBandStep, kBands, kLand[2], kLand[1], kLand[0]);
}

// ---- Objects, names and chart texts -------------------------------------------

struct Placed {
    double dx, dy; // metres from the card's origin point
};

// The cell of grid `level` under a point and the point's place in it, in
// 1/10000 of the cell from its minimum easting and from its minimum (or,
// with fromTop, maximum) northing.
struct CellPlace {
    int id, x, y;
};
CellPlace place(const Card& c, int level, Placed p, bool fromTop) {
    const int cell = static_cast<int>(kGridScales[level]) * kTile, cells = kExtent / cell;
    const double e = c.originE + p.dx - c.minX, n = c.originN + p.dy - c.minY;
    const int col = static_cast<int>(e / cell), row = static_cast<int>(n / cell);
    const double fx = e - col * cell, fy = n - row * cell;
    return {col + row * cells, static_cast<int>(fx * 10000 / cell),
            static_cast<int>((fromTop ? cell - fy : fy) * 10000 / cell)};
}

// Entries of one key gathered in the order given, then sorted by key.
std::vector<Record> by_cell(std::vector<std::pair<int, Bytes>> items) {
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Record> out;
    for (auto& [id, bytes] : items) {
        if (out.empty() || out.back().id != id) out.push_back({id, {}});
        out.back().payload.insert(out.back().payload.end(), bytes.begin(), bytes.end());
    }
    return out;
}

Bytes fixed_text(const std::string& t, size_t size) {
    Bytes b(size, 0);
    std::memcpy(b.data(), t.data(), std::min(t.size(), size));
    return b;
}

struct PointObject {
    Placed at;
    int type, nameFlag, textId;
    std::string text;
};
// A symbol of its own, a text, a named object whose text is long, and two
// road shields (a two-character and a three-character number) on land.
const PointObject kObjects[] = {{{-1000, -200}, 7, 0, 0, ""},
                                {{-400, 450}, 20, 0, 0, "FISH ATTRACTOR"},
                                {{700, -550}, 21, 1, 5, ""}};
const PointObject kShields[] = {{{3000, 0}, -5001, 0, 0, "12"},
                                {{-2600, 1500}, -5001, 0, 0, "441"}};
const char kLongText[] = "Marina with fuel dock, bait shop and a launch open from dawn to dusk";

struct Name {
    Placed at;
    int population, type;
    std::string text;
};
// Lakes and towns by falling population; EASTON lies on KORVID's label.
const Name kNames[] = {{{0, -300}, 500, 2, "NORTH BOWL LAKE"},
                       {{2600, -1700}, 40, 2, "LITTLE ROUND POND"},
                       {{0, 3000}, 30, 1, "KORVID"},
                       {{500, 3100}, 25, 1, "EASTON"},
                       {{-3000, -3000}, 10, 1, "SMALLVILLE"}};

Bytes point_file(const Card& c, int level, const PointObject* objects, size_t n) {
    std::vector<std::pair<int, Bytes>> items;
    for (size_t i = 0; i < n; ++i) {
        const PointObject& o = objects[i];
        const CellPlace p = place(c, level, o.at, false);
        Bytes r;
        ByteWriter w(r);
        w.u32le(static_cast<U32>(o.textId));
        w.u16le(static_cast<U16>(o.type));
        w.u16le(static_cast<U16>(o.nameFlag));
        w.u16le(static_cast<U16>(p.x));
        w.u16le(static_cast<U16>(p.y));
        const Bytes t = fixed_text(o.text, 64);
        w.write(t.data(), t.size());
        items.push_back({p.id, r});
    }
    return cell_file(level + 1, by_cell(items));
}

Bytes name_file(const Card& c, int type) {
    std::vector<std::pair<int, Bytes>> items;
    for (const Name& nm : kNames) {
        if (nm.type != type) continue;
        const CellPlace p = place(c, 0, nm.at, false);
        Bytes r;
        ByteWriter w(r);
        w.u32le(static_cast<U32>(nm.population));
        w.u16le(static_cast<U16>(nm.type));
        w.u16le(static_cast<U16>(nm.text.size()));
        w.u16le(static_cast<U16>(p.x));
        w.u16le(static_cast<U16>(p.y));
        w.write(type == 2 ? "17" : "\0\0", 2);
        w.u16le(0);
        const Bytes t = fixed_text(nm.text, 68);
        w.write(t.data(), t.size());
        items.push_back({p.id, r});
    }
    return cell_file(1, by_cell(items));
}

// Depth labels along the big lake's contour rings every 10 feet, four to a
// ring, each turned along its ring; a label of five characters (never
// drawn) and one exempt from the spacing filter ("!" last).
Bytes chart_text_file(const Card& c) {
    const int level = kGrids - 1;
    std::vector<std::pair<int, Bytes>> items;
    auto label = [&](Placed at, const std::string& text, int angle) {
        const CellPlace p = place(c, level, at, true);
        Bytes r;
        ByteWriter w(r);
        for (size_t i = 0; i < text.size(); ++i)
            for (int v : {static_cast<int>(i), static_cast<int>(static_cast<U8>(text[i])), p.x, p.y,
                          14, angle})
                w.u16le(static_cast<U16>(v));
        items.push_back({p.id, r});
    };
    const Bowl& b = kBowls[0];
    for (int depth = 10; depth < 60; depth += 10) {
        const double s = std::sqrt(1 - depth / b.depth);
        for (int q = 0; q < 4; ++q) {
            const double t = (q * 90 + 20) * M_PI / 180;
            const double tangent = std::atan2(b.ay * std::cos(t), -b.ax * std::sin(t));
            int angle = static_cast<int>(std::lround(tangent * 1800 / M_PI));
            angle = (angle % 3600 + 3600) % 3600;
            label({b.dx + b.ax * s * std::cos(t), b.dy + b.ay * s * std::sin(t)},
                  std::to_string(depth), angle);
        }
    }
    label({-700, -150}, "12345", 0);
    label({-500, -600}, "45!", 0);
    return cell_file(level + 1, by_cell(items));
}

// An 8-bit BMP: colour table, rows padded to four bytes, bottom-up unless
// topDown; `px` is given top row first.
Bytes bmp8(int w, int h, const std::vector<std::array<U8, 3>>& rgb, const Bytes& px, bool topDown) {
    const int stride = (w + 3) / 4 * 4;
    const int palette = static_cast<int>(rgb.size()) * 4;
    Bytes b;
    ByteWriter o(b);
    o.write("BM", 2);
    o.u32le(static_cast<U32>(54 + palette + stride * h));
    o.u32le(0);
    o.u32le(static_cast<U32>(54 + palette));
    o.u32le(40);
    o.u32le(static_cast<U32>(w));
    o.u32le(static_cast<U32>(topDown ? -h : h));
    o.u16le(1);
    o.u16le(8);
    o.u32le(0);
    o.u32le(static_cast<U32>(stride * h));
    o.u32le(2835);
    o.u32le(2835);
    o.u32le(static_cast<U32>(rgb.size()));
    o.u32le(0);
    for (const auto& c : rgb) {
        o.u8(c[2]);
        o.u8(c[1]);
        o.u8(c[0]);
        o.u8(0);
    }
    for (int i = 0; i < h; ++i) {
        const int row = topDown ? i : h - 1 - i;
        o.write(px.data() + static_cast<size_t>(row) * w, static_cast<size_t>(w));
        for (int k = w; k < stride; ++k)
            o.u8(0);
    }
    return b;
}

// The boat-ramp symbol: a blue diamond with a black rim on white (white is
// see-through), written top-down as some cards do.
Bytes symbol_bmp() {
    constexpr int n = 15;
    Bytes px(n * n, 0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int d = std::abs(x - n / 2) + std::abs(y - n / 2);
            px[static_cast<size_t>(y) * n + x] = d < 6 ? 1 : d < 8 ? 2 : 0;
        }
    return bmp8(n, n, {{255, 255, 255}, {20, 60, 220}, {0, 0, 0}}, px, true);
}

// A road shield: a dark green plate with a white rim, `w` wide.
Bytes shield_bmp(int w) {
    constexpr int h = 16;
    Bytes px(static_cast<size_t>(w) * h, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                px[static_cast<size_t>(y) * w + x] = 2;
    return bmp8(w, h, {{255, 255, 255}, {0, 100, 50}, {250, 250, 250}}, px, false);
}

void write_objects(const Card& c, const std::string& dir) {
    put(dir + "mnpnts.bin", point_file(c, 0, kObjects, std::size(kObjects)));
    for (int level = 0; level < kGrids; ++level)
        put(dir + "mn" + std::to_string(level + 1) + "S.bin",
            point_file(c, level, kShields, std::size(kShields)));
    put(dir + "mntext.bin",
        cell_file(0, {{5, Bytes(kLongText, kLongText + std::strlen(kLongText))}}));
    put_text(dir + "mnobjlst.txt", "|7,Boat ramp\r\n|20,Fish attractor\r\n|21,Marina\r\n");
    put(dir + "mnlnames.bin", name_file(c, 2));
    put(dir + "mncities.bin", name_file(c, 1));
    put(dir + "mnctextA.bin", chart_text_file(c));
    put(dir + "mn7.bmp", symbol_bmp());
    put(dir + "sh5001a.bmp", shield_bmp(22));
    put(dir + "sh5001b.bmp", shield_bmp(30));
}

void write_card(const Card& c, const std::string& root) {
    const std::string dir = root + "/Tarnwl/";
    std::filesystem::create_directories(dir);
    Bytes setup;
    ByteWriter s(setup);
    s.u32le(static_cast<U32>(c.zone));
    s.u32le(1); // depths on the two finest grids, lake names alone above them
    s.write("mn", 2);
    s.u8('A');
    s.u8(0);
    s.write("KORVID LAKES", 12);
    s.u32le(1); // northern hemisphere
    put(dir + "setup.bin", setup);

    Bytes grd;
    ByteWriter g(grd);
    g.u32le(kGrids);
    for (int i = 0; i < kGrids; ++i) {
        const double mpp = kGridScales[i];
        const int cell = static_cast<int>(mpp) * kTile;
        const int cells = kExtent / cell;
        std::vector<Record> records;
        int bx0 = INT32_MAX, by0 = INT32_MAX, bx1 = INT32_MIN, by1 = INT32_MIN;
        for (int row = 0; row < cells; ++row)
            for (int col = 0; col < cells; ++col) {
                const int x0 = c.minX + col * cell, y0 = c.minY + row * cell;
                const Bytes bmp = tile_image(c, mpp, x0, y0 + cell);
                if (bmp.empty()) continue;
                records.push_back({col + row * cells, lzo(rle(bmp))});
                bx0 = std::min(bx0, x0);
                by0 = std::min(by0, y0);
                bx1 = std::max(bx1, x0 + cell);
                by1 = std::max(by1, y0 + cell);
            }
        const int id = i + 1;
        g.u32le(static_cast<U32>(id));
        g.u32le(static_cast<U32>(c.minX));
        g.u32le(static_cast<U32>(c.minY));
        g.u32le(static_cast<U32>(c.minX + kExtent));
        g.u32le(static_cast<U32>(c.minY + kExtent));
        g.u32le(static_cast<U32>(cell));
        g.u32le(static_cast<U32>(cell));
        g.u32le(static_cast<U32>(cells));
        g.u32le(static_cast<U32>(cells));
        g.u64le(std::bit_cast<U64>(mpp));
        if (records.empty()) continue;
        char name[64];
        std::snprintf(name, sizeof(name), "mn%dA.bin", id);
        put(dir + name, tile_file(records, i == kGrids - 1));
        Bytes bounds;
        ByteWriter b(bounds);
        for (int v : {bx0, by0, bx1, by1})
            b.u32le(static_cast<U32>(v));
        std::snprintf(name, sizeof(name), "mn%dX.bin", id);
        put(dir + name, bounds);
    }
    g.u32le(0x8C1B3C); // the card supports contour following
    g.u32le(0);
    put(dir + "mngrddef.bin", grd);

    Bytes sym;
    ByteWriter y(sym);
    y.u16le(0);
    y.u16le(kContours + kBands - 1);
    for (int i = 0; i < kContours; ++i) {
        y.u16le(static_cast<U16>(i * kContourStep));
        y.u16le(0);
    }
    for (int k = 0; k < kBands; ++k) {
        y.u16le(static_cast<U16>(k * kBandStep));
        y.u16le(static_cast<U16>((k + 1) * kBandStep));
    }
    put(dir + "mnsymls2.bin", sym);

    put_text(dir + "VXParm.txt", "READBUF=1048576\nIMAGEBUF=0\nCHARTTS=14\nLAKETS=14\n"
                                 "MXCTLS=10\nMXCTTS=5\n");
    FT_Library ft;
    FT_Face face;
    if (FT_Init_FreeType(&ft) != 0 || FT_New_Face(ft, kFace, 0, &face) != 0) {
        std::fprintf(stderr, "lakecard: cannot open %s\n", kFace);
        std::exit(1);
    }
    std::string fonts;
    for (int size : kFontSizes) {
        const std::string name = "font" + std::to_string(size) + ".bin";
        put(dir + name, glyph_file(face, size));
        fonts += std::to_string(size) + " ," + name + "\r\n";
    }
    put_text(dir + "fonts.txt", fonts);
    FT_Done_Face(face);
    FT_Done_FreeType(ft);

    std::string list = "Name\tCounty\tLatitude\tLongitude\tWidth\tHeight\tAcres\tType\n";
    const char* names[] = {"NORTH BOWL LAKE", "little round pond"};
    for (size_t i = 0; i < std::size(kBowls); ++i) {
        const Bowl& b = kBowls[i];
        double lat = 0, lon = 0;
        UTMtoLL(23, c.originN + b.dy, c.originE + b.dx, c.zone, 1, &lat, &lon);
        const double acres = M_PI * b.ax * b.ay / 4046.8564224;
        char line[256];
        std::snprintf(line, sizeof(line), "%s\tKorvid\t%.6f\t%.6f\t%d\t%d\t%d\t%s\n", names[i], lat,
                      lon, static_cast<int>(2 * b.ax), static_cast<int>(2 * b.ay),
                      static_cast<int>(acres), i == 0 ? "SQ2" : "ST");
        list += line;
    }
    put_text(dir + "lakelist.txt", list);
    write_objects(c, dir);
}

} // namespace

int main(int argc, char** argv) {
    double lat = 34.325, lon = -83.95833333333333;
    std::string out;
    bool describing = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--at" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%lf,%lf", &lat, &lon) != 2) out.clear();
        } else if (a == "--describe") {
            describing = true;
        } else {
            out = a;
        }
    }
    if (lzo_init() != LZO_E_OK || (!describing && out.empty()) || !std::isfinite(lat) ||
        std::fabs(lat) > 80 || !std::isfinite(lon) || std::fabs(lon) >= 180) {
        std::fprintf(
            stderr,
            "usage: lakecard OUTROOT [--at LAT,LON] | lakecard --describe [--at LAT,LON]\n");
        return 2;
    }
    const Card c = card_at(lat, lon);
    if (describing)
        describe(c);
    else
        write_card(c, out);
    return 0;
}
