// fontgen: makes the unit's fonts from free faces installed from Debian.
//
//   fontgen bitmap FONTS_TXT FONT_DIR OUT_CPP OUT_H
//       renders every bitmap font listed in FONTS_TXT (see
//       assets/fonts/fonts.txt) as one-bit glyphs in the program's own
//       character sets and writes them as FONT_DEF records.
//   fontgen face SRC_TTF OUT_CPP
//       writes the built-in TrueType face: SRC_TTF with its character map
//       replaced by three one-byte maps, one per character set.
#include "graphics/g_charset.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

int make_face(const char* src, const char* out_cpp, FT_Library lib);

namespace {

struct Spec {
    std::string name, face;
    int set = 0, height = 0, asc = 0, desc = 0, core = 0, width = 0;
    std::string kind;
};

struct Glyph {
    int width = 0;
    std::vector<unsigned char> bits; // height rows of (width + 7) / 8 bytes
};

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "fontgen: %s\n", why.c_str());
    std::exit(1);
}

std::vector<Spec> read_specs(const char* path) {
    std::ifstream in(path);
    if (!in) fail(std::string("cannot read ") + path);
    std::vector<Spec> specs;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        const auto hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream ls(line);
        Spec s;
        if (!(ls >> s.name)) continue;
        if (!(ls >> s.face >> s.set >> s.height >> s.asc >> s.desc >> s.core >> s.width >> s.kind))
            fail(std::string(path) + ":" + std::to_string(n) + ": expected 9 columns");
        if (s.set < 0 || s.set >= G_CHARSET_COUNT || s.height <= 0 || s.core <= 0 ||
            s.asc + s.desc + s.core > s.height || (s.kind != "text" && s.kind != "num"))
            fail(std::string(path) + ":" + std::to_string(n) + ": bad values");
        specs.push_back(s);
    }
    return specs;
}

FT_GlyphSlot load(FT_Face face, char32_t u) {
    const FT_UInt gi = FT_Get_Char_Index(face, u);
    if (gi == 0) return nullptr;
    if (FT_Load_Glyph(face, gi, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return nullptr;
    if (face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_MONO && face->glyph->bitmap.rows != 0)
        return nullptr;
    return face->glyph;
}

int advance_of(FT_GlyphSlot g) {
    return static_cast<int>((g->advance.x + 32) >> 6);
}

// Smallest pixel size whose reference glyph is at least `core` rows high.
void choose_size(FT_Face face, const Spec& s) {
    const char32_t ref = s.kind == "num" ? U'0' : U'H';
    int hp = 4;
    for (; hp < 400; ++hp) {
        FT_Set_Pixel_Sizes(face, 0, hp);
        FT_GlyphSlot g = load(face, ref);
        if (g != nullptr && static_cast<int>(g->bitmap.rows) >= s.core) break;
    }
    if (s.width <= 0) return;
    // Numeral fonts: widen or narrow the face until a digit advances `width`.
    for (int wp = 2; wp < 400; ++wp) {
        FT_Set_Pixel_Sizes(face, wp, hp);
        FT_GlyphSlot g = load(face, ref);
        if (g != nullptr && advance_of(g) >= s.width) return;
    }
}

Glyph render(FT_GlyphSlot g, const Spec& s, bool digit) {
    Glyph out;
    const FT_Bitmap& bm = g->bitmap;
    const int x0 = std::max(0, g->bitmap_left);
    int adv = advance_of(g);
    if (digit && s.width > 0) adv = s.width;
    out.width = std::max({1, adv, x0 + static_cast<int>(bm.width)});
    const int bpr = (out.width + 7) / 8;
    out.bits.assign(static_cast<size_t>(bpr) * s.height, 0);
    for (int i = 0; i < static_cast<int>(bm.rows); ++i) {
        const int r = s.height - s.desc - g->bitmap_top + i;
        if (r < 0 || r >= s.height) continue;
        const unsigned char* src = bm.buffer + i * bm.pitch;
        for (int c = 0; c < static_cast<int>(bm.width); ++c) {
            if ((src[c / 8] & (0x80 >> (c % 8))) == 0) continue;
            const int x = x0 + c;
            if (x >= out.width) continue;
            out.bits[static_cast<size_t>(r) * bpr + x / 8] |=
                static_cast<unsigned char>(0x80 >> (x % 8));
        }
    }
    return out;
}

void write_font(std::ostream& o, FT_Library lib, const std::string& dir, const Spec& s) {
    FT_Face face;
    const std::string path = dir + "/" + s.face;
    if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) fail("cannot open face " + path);
    choose_size(face, s);
    std::vector<int> offset(256, -1);
    std::vector<int> width(256, 0);
    std::vector<unsigned char> bits;
    int maxw = 0;
    for (int code = 32; code < 256; ++code) {
        const char32_t u = g_aCharset[s.set][code];
        if (u == 0) continue;
        FT_GlyphSlot g = load(face, u);
        if (g == nullptr) continue;
        const Glyph gl = render(g, s, u >= U'0' && u <= U'9');
        offset[code] = static_cast<int>(bits.size());
        width[code] = gl.width;
        maxw = std::max(maxw, gl.width);
        bits.insert(bits.end(), gl.bits.begin(), gl.bits.end());
    }
    FT_Done_Face(face);
    const std::string id = "s_" + s.name;
    o << "\n// " << s.name << ": " << s.face << ", character set " << s.set << "\n";
    o << "static const BYTE " << id << "_bits[] = {";
    for (size_t i = 0; i < bits.size(); ++i)
        o << (i % 16 == 0 ? "\n    " : " ") << int(bits[i]) << ",";
    o << "\n};\n";
    o << "static const CHAR_DESC " << id << "_glyphs[256] = {\n";
    for (int code = 0; code < 256; ++code) {
        if (offset[code] < 0)
            o << "    {nullptr, 0},\n";
        else
            o << "    {" << id << "_bits + " << offset[code] << ", " << width[code] << "},\n";
    }
    o << "};\n";
    o << "static const CHAR_DESC* const " << id << "_table[256] = {\n";
    for (int code = 0; code < 256; ++code)
        o << (code % 4 == 0 ? "    " : " ")
          << (offset[code] < 0 ? std::string("nullptr")
                               : "&" + id + "_glyphs[" + std::to_string(code) + "]")
          << "," << (code % 4 == 3 ? "\n" : "");
    o << "};\n";
    o << "const FONT_DEF " << s.name << " = {{" << id << "_table}, " << s.height << ", " << s.asc
      << ", " << s.desc << ", " << maxw << ", 1};\n";
}

int make_bitmaps(const char* specs_path, const char* dir, const char* out_cpp, const char* out_h,
                 FT_Library lib) {
    const auto specs = read_specs(specs_path);
    std::ostringstream cpp, h;
    cpp << "// Generated by tools/fontgen from " << specs_path << "; do not edit.\n"
        << "#include \"graphics/g_fontdata.h\"\n";
    h << "// Generated by tools/fontgen; do not edit.\n"
      << "// The bitmap fonts of the user interface.\n#pragma once\n\n"
      << "#include \"graphics/g_types.h\"\n\n";
    for (const auto& s : specs) {
        write_font(cpp, lib, dir, s);
        h << "extern const FONT_DEF " << s.name << ";\n";
    }
    std::ofstream(out_cpp) << cpp.str();
    std::ofstream(out_h) << h.str();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    FT_Library lib;
    if (FT_Init_FreeType(&lib) != 0) fail("FreeType does not start");
    int rc = 2;
    if (argc == 6 && std::strcmp(argv[1], "bitmap") == 0)
        rc = make_bitmaps(argv[2], argv[3], argv[4], argv[5], lib);
    else if (argc == 4 && std::strcmp(argv[1], "face") == 0)
        rc = make_face(argv[2], argv[3], lib);
    else
        std::fprintf(stderr, "usage: fontgen bitmap FONTS_TXT FONT_DIR OUT_CPP OUT_H\n"
                             "       fontgen face SRC_TTF OUT_CPP\n");
    FT_Done_FreeType(lib);
    return rc;
}
