// Writes a lake-chart card folder OUTROOT/Tarnwl/ from analytic bowl lakes
// of our own: depth in feet falls off as a paraboloid from each lake's
// deepest point, and an island rises out of the larger lake. Four grids
// from 16 to 2 metres per pixel, 256 x 256 tiles only where there is water
// (run-length coded, then LZO1X), a two-level index on the finest grid,
// sub-file bounds, the depth-code table (2-foot areas and one-pixel contour
// rings every 5 feet), the parameter file, the font list with its glyph
// files (rasterised from DejaVu Sans in one bit per pixel, as tools/fontgen
// does) and the lake list.
//
//   lakecard OUTROOT [--at LAT,LON]   write the card (default: the boat
//                                     simulator's start, so the simulated
//                                     boat is on the water)
//   lakecard --describe [--at LAT,LON] print the lakes and grids as JSON
#include "lakechart/lakechart_internal.h"

#include "core/byte_cursor.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <lzo/lzo1x.h>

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

void write_card(const Card& c, const std::string& root) {
    const std::string dir = root + "/Tarnwl/";
    std::filesystem::create_directories(dir);
    Bytes setup;
    ByteWriter s(setup);
    s.u32le(static_cast<U32>(c.zone));
    s.u32le(kGrids - 1); // the deepest depth layer lies below the depth grids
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
