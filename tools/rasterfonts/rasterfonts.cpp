// rasterfonts: makes the raster library's three built-in glyph-table fonts
// from the X11 misc-fixed faces (Debian package xfonts-base).
//
//   rasterfonts FONT_DIR OUT_CPP
//
// reads 6x9.pcf.gz, 6x10.pcf.gz and 9x15.pcf.gz (ISO 10646 encoded) from
// FONT_DIR and writes the glyph tables gl_font06x09, gl_font06x11 and
// gl_font09x15. The 6 x 11 cell takes the 6 x 10 face with an empty top row.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "rasterfonts: %s\n", why.c_str());
    std::exit(1);
}

std::vector<unsigned char> read_gz(const std::string& path) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) fail("cannot open " + path);
    std::vector<unsigned char> out;
    unsigned char buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0)
        out.insert(out.end(), buf, buf + n);
    gzclose(f);
    if (n < 0) fail("cannot read " + path);
    return out;
}

struct Reader {
    const std::vector<unsigned char>& d;
    size_t pos;
    bool msb;
    void need(size_t n) const {
        if (pos + n > d.size()) fail("truncated font file");
    }
    uint32_t u32() {
        need(4);
        const unsigned char* p = &d[pos];
        pos += 4;
        return msb ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                   : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
    }
    int16_t s16() {
        need(2);
        const unsigned char* p = &d[pos];
        pos += 2;
        return static_cast<int16_t>(msb ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]));
    }
    unsigned char u8() {
        need(1);
        return d[pos++];
    }
};

struct Metric {
    int lsb, rsb, width, ascent, descent;
};

// A PCF face: glyph bitmaps and an encoding from code point to glyph.
struct Face {
    std::vector<Metric> metrics;
    std::vector<std::vector<unsigned char>> rows; // per glyph, one byte per pixel
    std::map<uint32_t, int> encoding;
};

Face read_pcf(const std::string& path) {
    const std::vector<unsigned char> d = read_gz(path);
    if (d.size() < 8 || d[0] != 1 || d[1] != 'f' || d[2] != 'c' || d[3] != 'p')
        fail(path + " is not a PCF file");
    Reader h{d, 4, false};
    const uint32_t tables = h.u32();
    struct Toc {
        uint32_t type, format, size, offset;
    };
    std::vector<Toc> toc;
    for (uint32_t i = 0; i < tables && i < 64; ++i) {
        Toc t{h.u32(), h.u32(), h.u32(), h.u32()};
        toc.push_back(t);
    }
    auto table = [&](uint32_t type) -> Reader {
        for (const Toc& t : toc)
            if (t.type == type) {
                Reader lsb{d, t.offset, false};
                const uint32_t format = lsb.u32();
                return Reader{d, t.offset + 4, (format & 4) != 0};
            }
        fail(path + " lacks a table");
    };
    auto format_of = [&](uint32_t type) {
        for (const Toc& t : toc)
            if (t.type == type) return Reader{d, t.offset, false}.u32();
        fail(path + " lacks a table");
    };

    Face face;
    constexpr uint32_t kMetrics = 4, kBitmaps = 8, kEncodings = 32;
    {
        const uint32_t format = format_of(kMetrics);
        Reader r = table(kMetrics);
        if (format & 0x100) {
            const int n = r.s16();
            for (int i = 0; i < n; ++i) {
                Metric m;
                m.lsb = r.u8() - 0x80;
                m.rsb = r.u8() - 0x80;
                m.width = r.u8() - 0x80;
                m.ascent = r.u8() - 0x80;
                m.descent = r.u8() - 0x80;
                face.metrics.push_back(m);
            }
        } else {
            const uint32_t n = r.u32();
            for (uint32_t i = 0; i < n; ++i) {
                Metric m;
                m.lsb = r.s16();
                m.rsb = r.s16();
                m.width = r.s16();
                m.ascent = r.s16();
                m.descent = r.s16();
                r.s16();
                face.metrics.push_back(m);
            }
        }
    }
    {
        const uint32_t format = format_of(kBitmaps);
        Reader r = table(kBitmaps);
        const uint32_t n = r.u32();
        if (n != face.metrics.size()) fail(path + ": glyph counts differ");
        std::vector<uint32_t> offs(n);
        for (auto& o : offs)
            o = r.u32();
        uint32_t sizes[4];
        for (auto& s : sizes)
            s = r.u32();
        const size_t base = r.pos;
        const int pad = 1 << (format & 3);
        const int unit = 1 << ((format >> 4) & 3);
        const bool msbBit = (format & 8) != 0;
        const bool msbByte = (format & 4) != 0;
        if (base + sizes[format & 3] > d.size()) fail(path + ": truncated bitmaps");
        for (uint32_t g = 0; g < n; ++g) {
            const Metric& m = face.metrics[g];
            const int w = m.rsb - m.lsb, hgt = m.ascent + m.descent;
            const int stride = ((w + 7) / 8 + pad - 1) / pad * pad;
            std::vector<unsigned char> px(static_cast<size_t>(std::max(0, w * hgt)));
            for (int y = 0; y < hgt; ++y)
                for (int x = 0; x < w; ++x) {
                    size_t byte = base + offs[g] + static_cast<size_t>(y) * stride + x / 8;
                    if (msbBit != msbByte && unit > 1) {
                        // Bytes of a scan unit are stored in the other order.
                        const size_t inUnit = (x / 8) % unit;
                        byte = byte - inUnit + (unit - 1 - inUnit);
                    }
                    if (byte >= d.size()) fail(path + ": bitmap out of range");
                    const int bit = msbBit ? 7 - (x & 7) : (x & 7);
                    px[static_cast<size_t>(y) * w + x] = (d[byte] >> bit) & 1;
                }
            face.rows.push_back(std::move(px));
        }
    }
    {
        Reader r = table(kEncodings);
        const int minB2 = r.s16(), maxB2 = r.s16(), minB1 = r.s16(), maxB1 = r.s16();
        r.s16(); // default char
        for (int b1 = minB1; b1 <= maxB1; ++b1)
            for (int b2 = minB2; b2 <= maxB2; ++b2) {
                const uint16_t idx = static_cast<uint16_t>(r.s16());
                if (idx != 0xFFFF && idx < face.metrics.size())
                    face.encoding[static_cast<uint32_t>(b1 << 8 | b2)] = idx;
            }
    }
    return face;
}

// The fonts' character set: code -> Unicode code point.
std::vector<std::pair<int, uint32_t>> text_codes() {
    std::vector<std::pair<int, uint32_t>> c = {{24, 0x2191}, {25, 0x2193}};
    for (int i = 33; i <= 126; ++i)
        c.push_back({i, static_cast<uint32_t>(i)});
    c.push_back({127, 0xB0});
    for (auto p : std::vector<std::pair<int, uint32_t>>{
             {130, 0x201A}, {138, 0x160}, {140, 0x152}, {154, 0x161}, {156, 0x153}})
        c.push_back(p);
    for (int i : {161, 162, 163, 164, 165, 167, 169, 176, 177, 181, 182})
        c.push_back({i, static_cast<uint32_t>(i)});
    for (int i = 191; i <= 255; ++i)
        c.push_back({i, static_cast<uint32_t>(i)});
    return c;
}

std::vector<std::pair<int, uint32_t>> number_codes() {
    std::vector<std::pair<int, uint32_t>> c;
    for (char ch : std::string("+-.0123456789:"))
        c.push_back({ch, static_cast<uint32_t>(ch)});
    c.push_back({127, 0xB0});
    return c;
}

struct Cell {
    int width, height, rowSize, descender;
};

std::vector<unsigned char> build_table(const Face& face, const Cell& cell,
                                       const std::vector<std::pair<int, uint32_t>>& codes,
                                       size_t expectGlyphs, const std::string& name) {
    const int block = 1 + cell.height * cell.rowSize;
    std::vector<std::vector<unsigned char>> glyphs;
    auto blank = std::vector<unsigned char>(block, 0);
    blank[0] = static_cast<unsigned char>(cell.width);
    glyphs.push_back(blank);
    int glyphOf[256] = {};
    for (auto [code, cp] : codes) {
        std::vector<unsigned char> g = blank;
        auto it = face.encoding.find(cp);
        if (it == face.encoding.end()) {
            std::fprintf(stderr, "rasterfonts: %s has no glyph for U+%04X\n", name.c_str(), cp);
        } else {
            const Metric& m = face.metrics[it->second];
            const std::vector<unsigned char>& px = face.rows[it->second];
            const int w = m.rsb - m.lsb;
            for (int y = 0; y < m.ascent + m.descent; ++y)
                for (int x = 0; x < w; ++x) {
                    if (!px[static_cast<size_t>(y) * w + x]) continue;
                    const int cx = m.lsb + x;
                    const int row = cell.descender + (m.ascent - 1 - y); // from the bottom
                    if (cx < 0 || cx >= cell.width || row < 0 || row >= cell.height) continue;
                    g[1 + row * cell.rowSize + cx / 8] |= static_cast<unsigned char>(1 << (cx & 7));
                }
        }
        glyphOf[code] = static_cast<int>(glyphs.size());
        glyphs.push_back(std::move(g));
    }
    if (glyphs.size() != expectGlyphs)
        fail(name + ": " + std::to_string(glyphs.size()) + " glyphs, expected " +
             std::to_string(expectGlyphs));
    std::vector<unsigned char> t(1028, 0);
    for (int c = 0; c < 256; ++c) {
        const uint32_t off = 1028u + static_cast<uint32_t>(glyphOf[c] * block);
        for (int k = 0; k < 4; ++k)
            t[4 * c + k] = static_cast<unsigned char>(off >> (8 * k));
    }
    for (int k = 0; k < 4; ++k)
        t[1024 + k] = 0xFF;
    for (auto& g : glyphs)
        t.insert(t.end(), g.begin(), g.end());
    return t;
}

void emit(FILE* out, const char* name, const std::vector<unsigned char>& t) {
    std::fprintf(out, "const UCHAR %s[] = {", name);
    for (size_t i = 0; i < t.size(); ++i)
        std::fprintf(out, "%s%u,", i % 20 ? "" : "\n    ", t[i]);
    std::fprintf(out, "\n};\nconst U32 %s_size = sizeof %s;\n\n", name, name);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) fail("usage: rasterfonts FONT_DIR OUT_CPP");
    const std::string dir = argv[1];
    const Face f9 = read_pcf(dir + "/6x9.pcf.gz");
    const Face f10 = read_pcf(dir + "/6x10.pcf.gz");
    const Face f15 = read_pcf(dir + "/9x15.pcf.gz");
    const auto t9 = build_table(f9, {6, 9, 1, 2}, number_codes(), 16, "6x9");
    const auto t11 = build_table(f10, {6, 11, 1, 2}, text_codes(), 179, "6x11");
    const auto t15 = build_table(f15, {9, 15, 2, 3}, text_codes(), 179, "9x15");
    if (t9.size() != 1188 || t11.size() != 3176 || t15.size() != 6577) fail("table sizes");
    FILE* out = std::fopen(argv[2], "w");
    if (!out) fail(std::string("cannot write ") + argv[2]);
    std::fprintf(out,
                 "// Generated by tools/rasterfonts from the X11 misc-fixed faces. Do not edit.\n"
                 "#include \"graphics/raster/gl_internal.h\"\n\n");
    emit(out, "gl_font06x09", t9);
    emit(out, "gl_font06x11", t11);
    emit(out, "gl_font09x15", t15);
    if (std::fclose(out) != 0) fail("write failed");
    return 0;
}
