// The built-in TrueType face: a copy of a free face whose character map is
// replaced by three one-byte maps (format 6), one per character set of the
// program, in set order. Only the outlines those maps reach are kept, and
// layout tables the rasteriser never reads are left out, to keep the
// program small.
#include "graphics/g_charset.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

unsigned be16(const Bytes& b, size_t o) {
    return (b.at(o) << 8) | b.at(o + 1);
}
unsigned long be32(const Bytes& b, size_t o) {
    return (static_cast<unsigned long>(be16(b, o)) << 16) | be16(b, o + 2);
}
void put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<unsigned char>(v >> 8));
    b.push_back(static_cast<unsigned char>(v));
}
void put32(Bytes& b, unsigned long v) {
    put16(b, static_cast<unsigned>(v >> 16));
    put16(b, static_cast<unsigned>(v & 0xFFFF));
}
void set32(Bytes& b, size_t o, unsigned long v) {
    b[o] = static_cast<unsigned char>(v >> 24);
    b[o + 1] = static_cast<unsigned char>(v >> 16);
    b[o + 2] = static_cast<unsigned char>(v >> 8);
    b[o + 3] = static_cast<unsigned char>(v);
}

unsigned long checksum(const Bytes& b, size_t off, size_t len) {
    unsigned long sum = 0;
    for (size_t i = 0; i < len; i += 4) {
        unsigned long w = 0;
        for (size_t k = 0; k < 4; ++k)
            w = (w << 8) | (i + k < len ? b[off + i + k] : 0);
        sum = (sum + w) & 0xFFFFFFFFul;
    }
    return sum;
}

// Keeps the outlines of the glyphs in `keep` (and of the parts of composite
// glyphs) and empties all others, so the face carries only what the three
// character maps reach. Glyph numbers stay as they are.
bool subset_glyphs(std::map<std::string, Bytes>& tables, std::set<unsigned> keep) {
    if (!tables.count("glyf") || !tables.count("loca") || !tables.count("head") ||
        !tables.count("maxp"))
        return false;
    const Bytes& head = tables["head"];
    const bool long_loca = be16(head, 50) != 0;
    const unsigned glyphs = be16(tables["maxp"], 4);
    const Bytes& loca = tables["loca"];
    const Bytes& glyf = tables["glyf"];
    auto offset = [&](unsigned g) -> size_t {
        return long_loca ? be32(loca, 4 * g) : 2 * static_cast<size_t>(be16(loca, 2 * g));
    };
    // Components of composite glyphs.
    std::vector<unsigned> todo(keep.begin(), keep.end());
    while (!todo.empty()) {
        const unsigned g = todo.back();
        todo.pop_back();
        if (g >= glyphs) continue;
        size_t at = offset(g);
        if (offset(g + 1) <= at || static_cast<short>(be16(glyf, at)) >= 0) continue;
        at += 10;
        for (;;) {
            const unsigned flags = be16(glyf, at), part = be16(glyf, at + 2);
            at += 4 + ((flags & 0x0001) ? 4 : 2);
            if (flags & 0x0008)
                at += 2;
            else if (flags & 0x0040)
                at += 4;
            else if (flags & 0x0080)
                at += 8;
            if (keep.insert(part).second) todo.push_back(part);
            if (!(flags & 0x0020)) break;
        }
    }
    Bytes new_glyf, new_loca;
    for (unsigned g = 0; g <= glyphs; ++g) {
        put32(new_loca, new_glyf.size());
        if (g == glyphs || !keep.count(g)) continue;
        new_glyf.insert(new_glyf.end(), glyf.begin() + offset(g), glyf.begin() + offset(g + 1));
        while (new_glyf.size() % 4)
            new_glyf.push_back(0);
    }
    tables["glyf"] = new_glyf;
    tables["loca"] = new_loca;
    Bytes& h = tables["head"];
    h[50] = 0, h[51] = 1; // long offsets
    return true;
}

Bytes build_cmap(FT_Face face, std::set<unsigned>& used) {
    // Platform/encoding labels only tell the sets apart; the first is the
    // Unicode one, so FreeType selects set 0 when it opens the face.
    const unsigned labels[G_CHARSET_COUNT][2] = {{0, 3}, {1, 0}, {1, 1}};
    Bytes out;
    put16(out, 0);
    put16(out, G_CHARSET_COUNT);
    const size_t sub_len = 10 + 2 * 256;
    for (int s = 0; s < G_CHARSET_COUNT; ++s) {
        put16(out, labels[s][0]);
        put16(out, labels[s][1]);
        put32(out, 4 + 8 * G_CHARSET_COUNT + s * sub_len);
    }
    for (int s = 0; s < G_CHARSET_COUNT; ++s) {
        put16(out, 6);
        put16(out, static_cast<unsigned>(sub_len));
        put16(out, 0);   // language
        put16(out, 0);   // first code
        put16(out, 256); // entry count
        for (int code = 0; code < 256; ++code) {
            const char32_t u = g_aCharset[s][code];
            const unsigned g = u == 0 ? 0 : FT_Get_Char_Index(face, u);
            used.insert(g);
            put16(out, g);
        }
    }
    return out;
}

} // namespace

int make_face(const char* src, const char* out_cpp, FT_Library lib) {
    std::ifstream in(src, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "fontgen: cannot read %s\n", src);
        return 1;
    }
    const Bytes font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FT_Face face;
    if (FT_New_Memory_Face(lib, font.data(), static_cast<FT_Long>(font.size()), 0, &face) != 0 ||
        FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        std::fprintf(stderr, "fontgen: %s is not a usable TrueType face\n", src);
        return 1;
    }
    std::map<std::string, Bytes> tables;
    const unsigned n = be16(font, 4);
    for (unsigned i = 0; i < n; ++i) {
        const size_t rec = 12 + 16 * i;
        const std::string tag(reinterpret_cast<const char*>(&font[rec]), 4);
        const unsigned long off = be32(font, rec + 8), len = be32(font, rec + 12);
        if (off + len > font.size()) {
            std::fprintf(stderr, "fontgen: table %s lies outside %s\n", tag.c_str(), src);
            return 1;
        }
        if (tag == "GSUB" || tag == "GPOS" || tag == "GDEF" || tag == "kern" || tag == "DSIG" ||
            tag == "hdmx" || tag == "LTSH" || tag == "VDMX")
            continue;
        tables[tag] = Bytes(font.begin() + off, font.begin() + off + len);
    }
    // Glyph names are not needed: a version 3 'post' table has none.
    if (tables.count("post") && tables["post"].size() >= 32) {
        tables["post"].resize(32);
        tables["post"][0] = 0, tables["post"][1] = 3, tables["post"][2] = 0, tables["post"][3] = 0;
    }
    std::set<unsigned> used = {0};
    tables["cmap"] = build_cmap(face, used);
    FT_Done_Face(face);
    if (!subset_glyphs(tables, used)) {
        std::fprintf(stderr, "fontgen: %s has no TrueType outlines\n", src);
        return 1;
    }

    Bytes out;
    const unsigned count = static_cast<unsigned>(tables.size());
    unsigned pow2 = 1, log2 = 0;
    while (pow2 * 2 <= count)
        pow2 *= 2, ++log2;
    put32(out, be32(font, 0));
    put16(out, count);
    put16(out, pow2 * 16);
    put16(out, log2);
    put16(out, count * 16 - pow2 * 16);
    size_t offset = 12 + 16 * count;
    std::vector<size_t> starts;
    for (auto& [tag, data] : tables) {
        if (tag == "head" && data.size() >= 12) set32(data, 8, 0); // checkSumAdjustment
        out.insert(out.end(), tag.begin(), tag.end());
        put32(out, checksum(data, 0, data.size()));
        put32(out, offset);
        put32(out, data.size());
        offset += (data.size() + 3) & ~size_t{3};
    }
    size_t head_at = 0;
    for (auto& [tag, data] : tables) {
        if (tag == "head") head_at = out.size();
        out.insert(out.end(), data.begin(), data.end());
        while (out.size() % 4)
            out.push_back(0);
    }
    if (head_at != 0)
        set32(out, head_at + 8, (0xB1B0AFBAul - checksum(out, 0, out.size())) & 0xFFFFFFFFul);

    std::ofstream o(out_cpp);
    o << "// Generated by tools/fontgen from " << src << "; do not edit.\n"
      << "#include \"core/runtime/types.h\"\n\n"
      << "extern const U8 g_au8TrueTypeFace[];\nextern const U32 g_u32TrueTypeFaceSize;\n\n"
      << "alignas(4) const U8 g_au8TrueTypeFace[] = {";
    for (size_t i = 0; i < out.size(); ++i)
        o << (i % 24 == 0 ? "\n" : "") << int(out[i]) << ",";
    o << "\n};\nconst U32 g_u32TrueTypeFaceSize = " << out.size() << ";\n";
    return o ? 0 : 1;
}
