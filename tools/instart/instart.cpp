// instart: draws the instrument pictures described in assets/instruments
// and writes them as IMAGE and IMAGE32 records.
//
//   instart OUT_CPP OUT_H FILE.art...
//
// A source file holds pictures made of shapes, painted in order, each
// blended over what is already there (4 x 4 samples a pixel for smooth
// edges). Positions count from the picture's top-left corner; colours are
// R G B A, 0 to 255.
//
//   picture NAME KIND WIDTH HEIGHT   KIND: image16 (opaque, run-coded),
//                                    image32 (run-coded) or image32raw (for
//                                    the turning pictures, which the drawing
//                                    code samples directly)
//   fill R G B A
//   rect X Y W H R G B A
//   vgrad X Y W H R G B A R G B A    colour from the top row to the bottom row
//   ring CX CY R0 R1 A0 A1 R G B A   the band between two radii, from dial
//                                    angle A0 to A1 (dial angles: 90 is up,
//                                    counted clockwise)
//   spokes CX CY R0 R1 A0 A1 N WIDTH R G B A   N + 1 radial strokes from A0 to A1
//   line X0 Y0 X1 Y1 WIDTH R G B A
//   poly R G B A X Y X Y ...         a filled polygon (even-odd rule)
//   digits X Y H TEXT R G B A        segment digits (0-9, '-', '/', 'E',
//                                    'F'), lower-left at X Y, H high
//   origin X Y                       later shapes of the picture are moved
//                                    so that their 0 0 lies at X Y
//   end
//
//   define NAME SHAPE...             a named shape line, used in pictures
//   use NAME [R G B A]               by "use NAME"; the colour given there
//                                    stands for the word COLOUR of the shape
//
// '#' starts a comment line.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Px {
    float r = 0, g = 0, b = 0, a = 0; // premultiplied
};

struct Picture {
    std::string name, kind;
    int w = 0, h = 0;
    std::vector<Px> px;
    double ox = 0, oy = 0; // where the shapes' origin lies in the picture
};

struct Colour {
    float r, g, b, a;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) {
    std::fprintf(stderr, "instart: %s: %s\n", where.c_str(), what.c_str());
    std::exit(1);
}

constexpr double kPi = 3.14159265358979323846;

// Blends a colour over pixel (x, y) with the covered fraction of its samples.
void paint(Picture& p, int x, int y, const Colour& c, float cover) {
    if (x < 0 || y < 0 || x >= p.w || y >= p.h || cover <= 0) return;
    Px& d = p.px[static_cast<size_t>(y) * p.w + x];
    const float a = c.a / 255.0f * cover;
    d.r = c.r / 255.0f * a + d.r * (1 - a);
    d.g = c.g / 255.0f * a + d.g * (1 - a);
    d.b = c.b / 255.0f * a + d.b * (1 - a);
    d.a = a + d.a * (1 - a);
}

// Paints every pixel of the box whose samples pass the test.
template <typename Inside>
void shape(Picture& p, double x0, double y0, double x1, double y1, const Colour& c, Inside in) {
    const int ax = std::max(0, static_cast<int>(std::floor(x0 + p.ox))),
              ay = std::max(0, static_cast<int>(std::floor(y0 + p.oy)));
    const int bx = std::min(p.w - 1, static_cast<int>(std::ceil(x1 + p.ox))),
              by = std::min(p.h - 1, static_cast<int>(std::ceil(y1 + p.oy)));
    for (int y = ay; y <= by; ++y)
        for (int x = ax; x <= bx; ++x) {
            int n = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    n += in(x - p.ox + (sx + 0.5) / 4, y - p.oy + (sy + 0.5) / 4) ? 1 : 0;
            paint(p, x, y, c, n / 16.0f);
        }
}

// The dial angle of a point about a centre: 90 straight up, growing clockwise.
double dial_angle(double dx, double dy) {
    // Screen y grows downwards; the dial's direction for angle a is 180 - a.
    double a = 180.0 - std::atan2(-dy, dx) * 180.0 / kPi;
    a = std::fmod(a, 360.0);
    return a < 0 ? a + 360.0 : a;
}

bool in_sweep(double a, double a0, double a1) {
    const double span = a1 - a0;
    if (span >= 360) return true;
    double d = std::fmod(a - a0, 360.0);
    if (d < 0) d += 360;
    return d <= span;
}

double seg_distance(double px, double py, double x0, double y0, double x1, double y1) {
    const double vx = x1 - x0, vy = y1 - y0;
    const double len2 = vx * vx + vy * vy;
    double t = len2 > 0 ? ((px - x0) * vx + (py - y0) * vy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double dx = px - (x0 + t * vx), dy = py - (y0 + t * vy);
    return std::sqrt(dx * dx + dy * dy);
}

void line(Picture& p, double x0, double y0, double x1, double y1, double w, const Colour& c) {
    const double m = w / 2 + 1;
    shape(p, std::min(x0, x1) - m, std::min(y0, y1) - m, std::max(x0, x1) + m, std::max(y0, y1) + m,
          c, [&](double x, double y) { return seg_distance(x, y, x0, y0, x1, y1) <= w / 2; });
}

// Segments of the digits: a 0..1 by 0..2 box, y downwards from the top.
struct Seg {
    double x0, y0, x1, y1;
};
std::vector<Seg> glyph(char ch) {
    const Seg a{0, 0, 1, 0}, b{1, 0, 1, 1}, c{1, 1, 1, 2}, d{0, 2, 1, 2}, e{0, 1, 0, 2},
        f{0, 0, 0, 1}, g{0, 1, 1, 1};
    switch (ch) {
    case '0':
        return {a, b, c, d, e, f};
    case '1':
        return {b, c};
    case '2':
        return {a, b, g, e, d};
    case '3':
        return {a, b, g, c, d};
    case '4':
        return {f, g, b, c};
    case '5':
        return {a, f, g, c, d};
    case '6':
        return {a, f, g, e, c, d};
    case '7':
        return {a, b, c};
    case '8':
        return {a, b, c, d, e, f, g};
    case '9':
        return {a, b, c, d, f, g};
    case '-':
        return {g};
    case '/':
        return {{0, 2, 1, 0}};
    case 'E':
        return {a, f, g, e, d};
    case 'F':
        return {a, f, g, e};
    default:
        return {};
    }
}

void digits(Picture& p, double x, double y, double h, const std::string& text, const Colour& c) {
    const double unit = h / 2, stroke = std::max(1.5, h / 8), advance = unit + stroke * 2.5;
    for (char ch : text) {
        for (const Seg& s : glyph(ch))
            line(p, x + s.x0 * unit, y - h + s.y0 * unit, x + s.x1 * unit, y - h + s.y1 * unit,
                 stroke, c);
        x += advance;
    }
}

Colour colour(std::istringstream& in, const std::string& where) {
    Colour c{};
    if (!(in >> c.r >> c.g >> c.b >> c.a)) fail(where, "a colour needs R G B A");
    return c;
}

void run(Picture& p, const std::string& op, std::istringstream& in, const std::string& where) {
    if (op == "fill") {
        const Colour c = colour(in, where);
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x)
                paint(p, x, y, c, 1);
    } else if (op == "rect") {
        double x, y, w, h;
        if (!(in >> x >> y >> w >> h)) fail(where, "rect X Y W H");
        const Colour c = colour(in, where);
        shape(p, x, y, x + w, y + h, c,
              [&](double u, double v) { return u >= x && u < x + w && v >= y && v < y + h; });
    } else if (op == "vgrad") {
        double x, y, w, h;
        if (!(in >> x >> y >> w >> h)) fail(where, "vgrad X Y W H");
        const Colour c0 = colour(in, where), c1 = colour(in, where);
        for (int row = 0; row < h; ++row) {
            const float t = h > 1 ? row / static_cast<float>(h - 1) : 0;
            const Colour c{c0.r + (c1.r - c0.r) * t, c0.g + (c1.g - c0.g) * t,
                           c0.b + (c1.b - c0.b) * t, c0.a + (c1.a - c0.a) * t};
            for (int col = 0; col < w; ++col)
                paint(p, static_cast<int>(x + p.ox) + col, static_cast<int>(y + p.oy) + row, c, 1);
        }
    } else if (op == "ring") {
        double cx, cy, r0, r1, a0, a1;
        if (!(in >> cx >> cy >> r0 >> r1 >> a0 >> a1)) fail(where, "ring CX CY R0 R1 A0 A1");
        const Colour c = colour(in, where);
        shape(p, cx - r1, cy - r1, cx + r1, cy + r1, c, [&](double x, double y) {
            const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
            return d >= r0 && d <= r1 && in_sweep(dial_angle(dx, dy), a0, a1);
        });
    } else if (op == "spokes") {
        double cx, cy, r0, r1, a0, a1, w;
        int n;
        if (!(in >> cx >> cy >> r0 >> r1 >> a0 >> a1 >> n >> w) || n < 1)
            fail(where, "spokes CX CY R0 R1 A0 A1 N WIDTH");
        const Colour c = colour(in, where);
        for (int i = 0; i <= n; ++i) {
            const double a = (a0 + (a1 - a0) * i / n) * kPi / 180.0;
            // Direction of dial angle a on the screen (y down): (-cos a, -sin a).
            const double ux = -std::cos(a), uy = -std::sin(a);
            line(p, cx + ux * r0, cy + uy * r0, cx + ux * r1, cy + uy * r1, w, c);
        }
    } else if (op == "line") {
        double x0, y0, x1, y1, w;
        if (!(in >> x0 >> y0 >> x1 >> y1 >> w)) fail(where, "line X0 Y0 X1 Y1 WIDTH");
        line(p, x0, y0, x1, y1, w, colour(in, where));
    } else if (op == "poly") {
        const Colour c = colour(in, where);
        std::vector<double> xs, ys;
        double x, y;
        while (in >> x >> y) {
            xs.push_back(x);
            ys.push_back(y);
        }
        if (xs.size() < 3) fail(where, "poly needs three points");
        const auto [minx, maxx] = std::minmax_element(xs.begin(), xs.end());
        const auto [miny, maxy] = std::minmax_element(ys.begin(), ys.end());
        shape(p, *minx, *miny, *maxx, *maxy, c, [&](double u, double v) {
            bool inside = false;
            for (size_t i = 0, j = xs.size() - 1; i < xs.size(); j = i++)
                if ((ys[i] > v) != (ys[j] > v) &&
                    u < (xs[j] - xs[i]) * (v - ys[i]) / (ys[j] - ys[i]) + xs[i])
                    inside = !inside;
            return inside;
        });
    } else if (op == "origin") {
        if (!(in >> p.ox >> p.oy)) fail(where, "origin X Y");
    } else if (op == "digits") {
        double x, y, h;
        std::string text;
        if (!(in >> x >> y >> h >> text)) fail(where, "digits X Y H TEXT");
        digits(p, x, y, h, text, colour(in, where));
    } else {
        fail(where, "unknown shape \"" + op + "\"");
    }
}

uint8_t byte_of(float v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v * 255.0f), 0L, 255L));
}

// Un-premultiplied 8-bit RGBA of a pixel.
void rgba(const Px& p, uint8_t out[4]) {
    if (p.a <= 0) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    out[0] = byte_of(p.r / p.a);
    out[1] = byte_of(p.g / p.a);
    out[2] = byte_of(p.b / p.a);
    out[3] = byte_of(p.a);
}

// 16-bit pictures: rows bottom first; a repeated pixel is 0xFFFF and a
// count, so white itself is kept one step below it.
std::vector<uint16_t> encode16(const Picture& p) {
    std::vector<uint16_t> out;
    for (int row = p.h - 1; row >= 0; --row) {
        int x = 0;
        while (x < p.w) {
            uint8_t c[4];
            rgba(p.px[static_cast<size_t>(row) * p.w + x], c);
            uint16_t v =
                static_cast<uint16_t>(((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3));
            if (v == 0xFFFF) v = 0xFFDF;
            out.push_back(v);
            int n = 1;
            while (x + n < p.w && n < 0xFFFF) {
                uint8_t d[4];
                rgba(p.px[static_cast<size_t>(row) * p.w + x + n], d);
                uint16_t u =
                    static_cast<uint16_t>(((d[0] >> 3) << 11) | ((d[1] >> 2) << 5) | (d[2] >> 3));
                if (u == 0xFFFF) u = 0xFFDF;
                if (u != v) break;
                ++n;
            }
            if (n > 2) {
                out.push_back(0xFFFF);
                out.push_back(static_cast<uint16_t>(n - 1));
                x += n;
            } else {
                ++x;
            }
        }
    }
    return out;
}

// 32-bit pictures: RGBA records, rows bottom first; a run repeats the last
// record: 0x5A, count low, count high, alpha 0. A transparent pixel is all
// zero, so no literal record looks like a run.
std::vector<uint8_t> encode32(const Picture& p, bool runs) {
    std::vector<uint8_t> out;
    for (int row = p.h - 1; row >= 0; --row) {
        int x = 0;
        while (x < p.w) {
            uint8_t c[4];
            rgba(p.px[static_cast<size_t>(row) * p.w + x], c);
            out.insert(out.end(), c, c + 4);
            int n = 1;
            while (runs && x + n < p.w && n < 0xFFFF) {
                uint8_t d[4];
                rgba(p.px[static_cast<size_t>(row) * p.w + x + n], d);
                if (!std::equal(c, c + 4, d)) break;
                ++n;
            }
            if (n > 2) {
                const int k = n - 1;
                out.insert(out.end(),
                           {0x5A, static_cast<uint8_t>(k & 0xFF), static_cast<uint8_t>(k >> 8), 0});
                x += n;
            } else {
                ++x;
            }
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: instart OUT_CPP OUT_H FILE.art...\n");
        return 2;
    }
    std::vector<Picture> pictures;
    std::map<std::string, std::string> defines;
    for (int i = 3; i < argc; ++i) {
        std::ifstream f(argv[i]);
        if (!f) fail(argv[i], "cannot read");
        std::string text;
        int n = 0;
        Picture* cur = nullptr;
        while (std::getline(f, text)) {
            ++n;
            const std::string where = std::string(argv[i]) + ":" + std::to_string(n);
            std::istringstream first(text);
            std::string op, name;
            if (!(first >> op) || op[0] == '#') continue;
            if (op == "define") {
                std::string rest;
                if (!(first >> name) || !std::getline(first, rest))
                    fail(where, "define NAME SHAPE");
                defines[name] = rest;
                continue;
            }
            if (op == "use") {
                if (!(first >> name) || !defines.count(name)) fail(where, "use of an unknown name");
                std::string colour;
                std::getline(first, colour);
                text = defines[name];
                const size_t at = text.find("COLOUR");
                if (at != std::string::npos) text.replace(at, 6, colour);
            }
            std::istringstream in(text);
            in >> op;
            if (op == "picture") {
                if (cur) fail(where, "picture inside a picture");
                Picture p;
                if (!(in >> p.name >> p.kind >> p.w >> p.h) || p.w <= 0 || p.h <= 0)
                    fail(where, "picture NAME KIND WIDTH HEIGHT");
                if (p.kind != "image16" && p.kind != "image32" && p.kind != "image32raw")
                    fail(where, "unknown kind " + p.kind);
                p.px.resize(static_cast<size_t>(p.w) * p.h);
                pictures.push_back(std::move(p));
                cur = &pictures.back();
            } else if (op == "end") {
                if (!cur) fail(where, "end without a picture");
                cur = nullptr;
            } else {
                if (!cur) fail(where, "a shape outside a picture");
                run(*cur, op, in, where);
            }
        }
        if (cur) fail(argv[i], "the last picture has no end");
    }
    FILE* cpp = std::fopen(argv[1], "w");
    FILE* h = std::fopen(argv[2], "w");
    if (!cpp || !h) fail(argv[1], "cannot write");
    std::fprintf(h,
                 "// Generated by instart from assets/instruments; do not edit.\n#pragma once\n\n"
                 "#include \"graphics/g_types.h\"\n\n");
    std::fprintf(cpp, "// Generated by instart from assets/instruments; do not edit.\n"
                      "#include \"n2k/n2k_art.h\"\n\n#include <cstdint>\n\n");
    for (const Picture& p : pictures) {
        const bool wide = p.kind != "image16";
        std::fprintf(h, "extern const %s %s;\n", wide ? "IMAGE32" : "IMAGE", p.name.c_str());
        size_t count = 0;
        if (wide) {
            const std::vector<uint8_t> d = encode32(p, p.kind == "image32");
            std::fprintf(cpp, "static const uint8_t %s_data[] = {", p.name.c_str());
            for (uint8_t v : d)
                std::fprintf(cpp, "%s%u,", count++ % 32 == 0 ? "\n" : "", v);
            std::fprintf(cpp, "};\nconst IMAGE32 %s = {%s_data, nullptr, %d, %d, 0};\n\n",
                         p.name.c_str(), p.name.c_str(), p.w, p.h);
        } else {
            const std::vector<uint16_t> d = encode16(p);
            std::fprintf(cpp, "static const uint16_t %s_data[] = {", p.name.c_str());
            for (uint16_t v : d)
                std::fprintf(cpp, "%s%u,", count++ % 24 == 0 ? "\n" : "", v);
            std::fprintf(cpp, "};\nconst IMAGE %s = {%s_data, nullptr, %d, %d, 0};\n\n",
                         p.name.c_str(), p.name.c_str(), p.w, p.h);
        }
    }
    std::fclose(cpp);
    std::fclose(h);
    return 0;
}
