// icongen: converts the icon sources of assets/icons into ICON records.
//
//   icongen OUT_CPP OUT_H FILE.icons...
//
// A source file holds a legend and any number of icons:
//
//   legend k 0          character 'k' is icon palette index 0
//   legend . none       '.' is not drawn
//   icon Zoom_in_icon 16 16
//   ....kkkk........
//   ...             (one line per row, top row first)
//   end
//
//   turn boat_icon_10 boat_icon_0 10 [5=2 ...]
//                   a copy of an icon defined before, turned clockwise
//                   about its centre by whole degrees (nearest pixel),
//                   with palette indexes optionally swapped (FROM=TO)
//
//   colour k 000000 character 'k' of a true-colour icon is RGB 000000
//   colour . none   '.' of a true-colour icon is not drawn
//   icon32 NupArrow 16 16
//                   a true-colour icon (32-bit pixels, drawn without the
//                   palette): the only kind the drawing code turns freely
//                   about a centre, rather than by quarter turns
//
// '#' starts a comment line. Each icon becomes the most compact kind the
// drawing code knows: a run-length stream with a transparent index (the
// usual case), a run-length stream with a mask, or unpacked nibbles when the
// run-length code does not pay.
#include "graphics/u_rle_nibble.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Icon {
    std::string name, where;
    int w = 0, h = 0;
    std::vector<int> px; // palette index, -1 = not drawn; top row first
    bool full = false;   // px holds RGB 0xRRGGBB rather than palette indexes
};

int errors = 0;

void error(const std::string& where, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", where.c_str(), what.c_str());
    ++errors;
}

// Angle variants of an icon: every pixel of the new icon takes the source
// pixel that the reverse turn lands on, so no hole opens in the shape.
void turn(std::istringstream& ls, const std::string& where, std::vector<Icon>& icons) {
    std::string name, source;
    int degrees = 0;
    if (!(ls >> name >> source >> degrees)) return error(where, "turn NAME SOURCE DEGREES");
    const Icon* src = nullptr;
    for (const Icon& ic : icons)
        if (ic.name == source) src = &ic;
    if (src == nullptr) return error(where, "turn: no icon '" + source + "' before this line");
    std::map<int, int> swap;
    std::string pair;
    while (ls >> pair) {
        const auto eq = pair.find('=');
        if (eq == std::string::npos) return error(where, "turn: colour swap FROM=TO");
        swap[std::atoi(pair.substr(0, eq).c_str())] = std::atoi(pair.substr(eq + 1).c_str());
    }
    Icon out;
    out.name = name;
    out.where = where;
    out.w = src->w;
    out.h = src->h;
    out.full = src->full;
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    const double cx = (src->w - 1) / 2.0, cy = (src->h - 1) / 2.0;
    for (int r = 0; r < out.h; ++r)
        for (int col = 0; col < out.w; ++col) {
            // Rows grow downwards here, so clockwise on screen is the usual
            // mathematical turn in these coordinates.
            const double dx = col - cx, dy = r - cy;
            const int sx = static_cast<int>(std::lround(cx + dx * c + dy * s));
            const int sy = static_cast<int>(std::lround(cy - dx * s + dy * c));
            int v = -1;
            if (sx >= 0 && sx < src->w && sy >= 0 && sy < src->h) v = src->px[sy * src->w + sx];
            if (v >= 0 && swap.count(v)) v = swap[v];
            out.px.push_back(v);
        }
    icons.push_back(out);
}

void read_file(const std::string& path, std::vector<Icon>& icons) {
    std::ifstream in(path);
    if (!in) return error(path, "cannot read");
    std::map<char, int> legend, colours;
    std::string line;
    int n = 0;
    Icon* cur = nullptr;
    while (std::getline(in, line)) {
        ++n;
        const std::string where = path + ":" + std::to_string(n);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (cur != nullptr) {
            if (line == "end") {
                if (static_cast<int>(cur->px.size()) != cur->w * cur->h)
                    error(cur->where, cur->name + ": " +
                                          std::to_string(cur->px.size() / std::max(cur->w, 1)) +
                                          " rows, expected " + std::to_string(cur->h));
                cur = nullptr;
                continue;
            }
            if (static_cast<int>(line.size()) != cur->w) {
                error(where, cur->name + ": row is " + std::to_string(line.size()) +
                                 " wide, expected " + std::to_string(cur->w));
                continue;
            }
            const auto& table = cur->full ? colours : legend;
            for (char c : line) {
                auto it = table.find(c);
                if (it == table.end()) {
                    error(where, std::string("character '") + c + "' is not in the " +
                                     (cur->full ? "colours" : "legend"));
                    cur->px.push_back(-1);
                } else {
                    cur->px.push_back(it->second);
                }
            }
            continue;
        }
        std::istringstream ls(line);
        std::string word;
        if (!(ls >> word) || word[0] == '#') continue;
        if (word == "legend") {
            std::string ch, value;
            ls >> ch >> value;
            if (ch.size() != 1) {
                error(where, "legend takes one character");
                continue;
            }
            if (value == "none") {
                legend[ch[0]] = -1;
            } else {
                const int v = std::atoi(value.c_str());
                if (v < 0 || v > 15 || value.empty()) error(where, "palette index 0..15 or none");
                legend[ch[0]] = v;
            }
        } else if (word == "colour") {
            std::string ch, value;
            ls >> ch >> value;
            char* rest = nullptr;
            const long v = std::strtol(value.c_str(), &rest, 16);
            if (ch.size() != 1)
                error(where, "colour takes one character");
            else if (value == "none")
                colours[ch[0]] = -1;
            else if (value.size() != 6 || *rest != '\0' || v < 0)
                error(where, "colour RRGGBB (hexadecimal) or none");
            else
                colours[ch[0]] = static_cast<int>(v);
        } else if (word == "icon" || word == "icon32") {
            icons.emplace_back();
            cur = &icons.back();
            cur->where = where;
            cur->full = word == "icon32";
            if (!(ls >> cur->name >> cur->w >> cur->h) || cur->w <= 0 || cur->h <= 0) {
                error(where, "icon NAME WIDTH HEIGHT");
                cur->w = std::max(cur->w, 1);
            }
        } else if (word == "turn") {
            turn(ls, where, icons);
        } else {
            error(where, "unknown line '" + word + "'");
        }
    }
    if (cur != nullptr) error(cur->where, cur->name + ": no 'end'");
}

std::vector<unsigned char> pack(const std::vector<int>& nibbles) {
    std::vector<unsigned char> out((nibbles.size() + 1) / 2, 0);
    for (size_t i = 0; i < nibbles.size(); ++i)
        out[i / 2] |= static_cast<unsigned char>((nibbles[i] & 0xF) << ((i & 1) ? 0 : 4));
    return out;
}

// Run-length codes the nibbles; empty when the code does not pay.
std::vector<unsigned char> rle(const std::vector<int>& nibbles) {
    auto packed = pack(nibbles);
    const int len = static_cast<int>(packed.size());
    std::vector<unsigned char> out(std::max(len, 1) + 1, 0);
    const int n = U_RLE_NIBBLE_nCompress(packed.data(), out.data(), len);
    if (n < 0) return {};
    out.resize(n);
    // An odd nibble count leaves a padding nibble in the last input byte;
    // the encoder codes it too, which is harmless.
    if (!U_RLE_NIBBLE_bVerify(packed.data(), out.data(), len)) return {};
    return out;
}

void bytes(std::ostream& o, const std::string& id, const std::vector<unsigned char>& b) {
    o << "static const U8 " << id << "[] = {";
    for (size_t i = 0; i < b.size(); ++i)
        o << (i % 20 == 0 ? "\n    " : " ") << int(b[i]) << ",";
    o << "\n};\n";
}

// A true-colour icon: red, green, blue and alpha bytes per pixel, the bottom
// row first as the bitmap's rows count upwards, never run-length coded (the
// turning code reads pixels at random).
void write_icon32(std::ostream& o, const Icon& ic) {
    const std::string id = "s_" + ic.name;
    std::vector<unsigned char> b;
    for (int r = ic.h - 1; r >= 0; --r)
        for (int c = 0; c < ic.w; ++c) {
            const int v = ic.px[static_cast<size_t>(r * ic.w + c)];
            if (v < 0) {
                b.insert(b.end(), {0, 0, 0, 0});
            } else {
                b.insert(b.end(),
                         {static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v), 255});
            }
        }
    o << "\n// " << ic.name << " (" << ic.where << ")\n";
    bytes(o, id + "_bits", b);
    o << "const ICON " << ic.name << " = {" << id << "_bits, nullptr, " << ic.w << ", " << ic.h
      << ", ICON_PNG_IMAGE32};\n";
}

void write_icon(std::ostream& o, const Icon& ic) {
    if (ic.full) return write_icon32(o, ic);
    std::set<int> used;
    bool any_clear = false;
    for (int p : ic.px) {
        if (p < 0)
            any_clear = true;
        else
            used.insert(p);
    }
    int free_index = -1;
    for (int v = 15; v >= 0 && any_clear; --v)
        if (!used.count(v)) free_index = v;
    const std::string id = "s_" + ic.name;
    std::vector<int> pic(ic.px.size()), mask(ic.px.size());
    for (size_t i = 0; i < ic.px.size(); ++i) {
        pic[i] = ic.px[i] < 0 ? (free_index >= 0 ? free_index : 0) : ic.px[i];
        mask[i] = ic.px[i] < 0 ? 0xF : 0;
    }
    o << "\n// " << ic.name << " (" << ic.where << ")\n";
    const auto coded = rle(pic);
    std::string kind, mask_ref = "nullptr";
    if (!any_clear || free_index >= 0) {
        const unsigned char t = static_cast<unsigned char>(free_index >= 0 ? free_index : 0xFF);
        if (any_clear) {
            o << "static const U8 " << id << "_clear = " << int(t) << ";\n";
            mask_ref = "&" + id + "_clear";
        }
        if (!coded.empty()) {
            bytes(o, id + "_bits", coded);
            kind = any_clear ? "ICON_RLE_TRANSPARENT_COLOR" : "ICON_RLE_BUFFERS";
        } else {
            bytes(o, id + "_bits", pack(pic));
            kind = any_clear ? "ICON_TRANSPARENT_COLOR" : "ICON_UNPADDED_BUFFERS";
        }
    } else {
        // Every index is in use: the clear pixels need a mask.
        const auto coded_mask = rle(mask);
        if (!coded.empty() && !coded_mask.empty()) {
            bytes(o, id + "_bits", coded);
            bytes(o, id + "_mask", coded_mask);
            kind = "ICON_RLE_BUFFERS";
        } else {
            bytes(o, id + "_bits", pack(pic));
            bytes(o, id + "_mask", pack(mask));
            kind = "ICON_UNPADDED_BUFFERS";
        }
        mask_ref = id + "_mask";
    }
    o << "const ICON " << ic.name << " = {" << id << "_bits, " << mask_ref << ", " << ic.w << ", "
      << ic.h << ", " << kind << "};\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: icongen OUT_CPP OUT_H FILE.icons...\n");
        return 2;
    }
    std::vector<Icon> icons;
    for (int i = 3; i < argc; ++i)
        read_file(argv[i], icons);
    std::set<std::string> names;
    for (const auto& ic : icons)
        if (!names.insert(ic.name).second) error(ic.where, ic.name + " is defined twice");
    if (errors) return 1;
    std::ofstream cpp(argv[1]), h(argv[2]);
    cpp << "// Generated by tools/icongen from assets/icons; do not edit.\n"
        << "#include \"graphics/icons.h\"\n";
    h << "// Generated by tools/icongen from assets/icons; do not edit.\n"
      << "// The icons of the unit, drawn with the icon palette.\n#pragma once\n\n"
      << "#include \"graphics/g_types.h\"\n\n";
    for (const auto& ic : icons) {
        write_icon(cpp, ic);
        h << "extern const ICON " << ic.name << ";\n";
    }
    // Every icon with its name, for tests and the icon sheet.
    h << "\nconstexpr U32 G_ICON_COUNT = " << icons.size() << ";\n"
      << "extern const ICON* const g_apIconList[G_ICON_COUNT > 0 ? G_ICON_COUNT : 1];\n"
      << "extern const char* const g_apIconNames[G_ICON_COUNT > 0 ? G_ICON_COUNT : 1];\n";
    cpp << "\nconst ICON* const g_apIconList[G_ICON_COUNT > 0 ? G_ICON_COUNT : 1] = {\n";
    for (const auto& ic : icons)
        cpp << "    &" << ic.name << ",\n";
    if (icons.empty()) cpp << "    nullptr,\n";
    cpp << "};\nconst char* const g_apIconNames[G_ICON_COUNT > 0 ? G_ICON_COUNT : 1] = {\n";
    for (const auto& ic : icons)
        cpp << "    \"" << ic.name << "\",\n";
    if (icons.empty()) cpp << "    \"\",\n";
    cpp << "};\n";
    return (cpp && h) ? 0 : 1;
}
