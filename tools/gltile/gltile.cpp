// gltile: draws one textured 512 x 512 terrain tile through the renderer's
// OpenGL ES tile path (Mesa, llvmpipe, headless) in the 3D chart view's
// perspective and writes the picture read back from the graphics plane as
// a PNG file, after checking what the picture must show (exit 1 when it
// does not). Exits with 77 when no EGL display can be had.
//
//   gltile OUT.png
#include "graphics/qv3d/ogles_shaders.h"
#include "graphics/qv3d/qvDisplay.h"
#include "terrain/damlib/DamLib.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// The terrain library is not part of this tool: the tile is ours to drop.
int ReleaseTile(S32) {
    return 1;
}

#include "host/devices/host_emul.h"

namespace {

constexpr int W = DD_LCD_GL_WIDTH, H = DD_LCD_GL_HEIGHT;
constexpr int N = 512;               // texture size
constexpr int GRID = 32;             // mesh cells per side
constexpr double kTileUnits = 400.0; // world units across the tile
// The marker's place on the tile (0..1 across, from the west and from the
// south) and its half size in texels.
constexpr double kMarkU = 0.7, kMarkV = 0.35;
constexpr int kMarkHalf = 12;

// rgba: rows bottom first, as glReadPixels returns them.
bool write_png(const char* path, const std::vector<unsigned char>& rgba) {
    std::vector<U8> rgb;
    rgb.reserve(static_cast<size_t>(W) * H * 3);
    for (int r = H - 1; r >= 0; --r)
        for (int x = 0; x < W; ++x)
            for (int k = 0; k < 3; ++k)
                rgb.push_back(rgba[(static_cast<size_t>(r) * W + x) * 4 + k]);
    return host_png_write_rgb(path, rgb.data(), W, H);
}

// Sea floor in tile units: a channel, a ridge and a few mounds.
double depth_at(double u, double v) {
    const double x = u * 2 - 1, y = v * 2 - 1;
    double h = -30 + 18 * std::exp(-8 * (x - 0.3) * (x - 0.3)) -
               14 * std::exp(-10 * (y + 0.2) * (y + 0.2));
    h += 8 * std::sin(5 * x + 2 * y) * std::cos(3 * y);
    h += 16 * std::exp(-30 * ((x + 0.5) * (x + 0.5) + (y - 0.5) * (y - 0.5)));
    return h;
}

U16 rgb565(int r, int g, int b) {
    return static_cast<U16>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// What the picture must show, whatever the rasteriser's exact pixels (they
// are Mesa's, not ours, and may change with its version): plain sky above
// the tile, a tile in perspective covering about half the picture, the
// texture's blue water and grey contour lines in the right channel order,
// and its red marker where the renderer's projection puts it (mx, my: its
// column and row from the top). Returns the first check that fails, or null.
const char* check_picture(const std::vector<unsigned char>& rgba, U16 sky565, int mx, int my) {
    U8 sky[3];
    host_rgb565_to_rgb(sky565, sky);
    auto at = [&](int x, int row) { return &rgba[(static_cast<size_t>(H - 1 - row) * W + x) * 4]; };
    auto is_sky = [&](const unsigned char* p) {
        return std::abs(p[0] - sky[0]) + std::abs(p[1] - sky[1]) + std::abs(p[2] - sky[2]) <= 24;
    };
    // Around the marker, texels blend with red.
    auto near_marker = [&](int x, int row) {
        return std::abs(x - mx) < 40 && std::abs(row - my) < 40;
    };
    int top = -1;
    size_t covered = 0, contour = 0, red = 0;
    S64 red_x = 0, red_row = 0;
    int widest = 0, near_top = 0;
    for (int row = 0; row < H; ++row) {
        int first = W, last = -1;
        for (int x = 0; x < W; ++x) {
            const unsigned char* p = at(x, row);
            if (is_sky(p)) continue;
            ++covered;
            first = std::min(first, x), last = x;
            if (p[0] >= 200 && p[1] <= 80 && p[2] <= 80) {
                ++red, red_x += x, red_row += row;
                continue;
            }
            if (near_marker(x, row)) continue;
            // Water is blue over green over red; contour lines are grey.
            if (p[0] > p[1] + 8 || p[1] > p[2] + 8) return "a tile colour is not of the texture";
            const int spread = std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
            contour += spread <= 16 && p[0] >= 120;
        }
        if (last < 0) continue;
        if (top < 0) top = row;
        widest = std::max(widest, last - first + 1);
        if (row == top + 10) near_top = last - first + 1;
    }
    if (top < 100) return "the rows above the tile's far edge are not plain sky";
    // The clear colour, up to how the plane widens 5 and 6 bits to 8.
    for (int row = 0; row < top; ++row)
        for (int x = 0; x < W; ++x)
            for (int k = 0; k < 3; ++k)
                if (std::abs(at(x, row)[k] - sky[k]) > 2) return "the sky is not the clear colour";
    const size_t total = static_cast<size_t>(W) * H;
    if (covered < total * 35 / 100 || covered > total * 65 / 100)
        return "the tile does not cover about half the picture";
    if (near_top * 3 > widest) return "the tile's far edge is not narrower than its near part";
    if (contour < covered / 20 || contour > covered / 5)
        return "the contour lines do not make a twentieth to a fifth of the tile";
    if (red < 100) return "the texture's marker is missing";
    const S64 cx = red_x / static_cast<S64>(red), crow = red_row / static_cast<S64>(red);
    if (std::abs(cx - mx) > 6 || std::abs(crow - my) > 6)
        return "the texture's marker is not where the projection puts it";
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gltile OUT.png\n");
        return 1;
    }
    setenv("EGL_PLATFORM", "surfaceless", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    auto d = std::make_unique<qvDisplay>();
    std::vector<U32> front(W * H / 2), back(W * H / 2);
    qvDisplay_Init(d.get(), W, H, front.data(), back.data(), nullptr);
    if (!DD_LCD_bGraphicsLibReady()) {
        // Skipped (77), except under CI, where the EGL packages are installed
        // and a missing display is a failure.
        const char* ci = getenv("KORVID_CI");
        const bool under_ci = ci && *ci && strcmp(ci, "0") != 0;
        std::fprintf(stderr, "gltile: no EGL display with OpenGL ES 2 can be had; %s\n",
                     under_ci ? "failed under CI" : "skipped");
        return under_ci ? 1 : 77;
    }

    // Texture: depth colours by height, shaded by slope, contour lines.
    std::vector<U8> heightMap(N * N), shadeMap(N * N);
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c) {
            const double u = c / double(N - 1), v = r / double(N - 1); // r = 0 is the bottom row
            const double h = depth_at(u, v);
            const double dx = depth_at(u + 0.002, v) - h, dy = depth_at(u, v + 0.002) - h;
            heightMap[static_cast<size_t>(r) * N + c] =
                static_cast<U8>(std::clamp(h + 60, 0.0, 127.0));
            shadeMap[static_cast<size_t>(r) * N + c] =
                static_cast<U8>(std::clamp(170 + 40 * (dx - dy), 0.0, 255.0));
        }
    std::vector<U16> colours(65536);
    for (int h = 0; h < 256; ++h)
        for (int s = 0; s < 256; ++s) {
            const double t = std::min(h, 127) / 127.0, k = s / 255.0;
            int r = static_cast<int>((20 + 60 * t) * k * 1.4),
                g = static_cast<int>((60 + 160 * t) * k * 1.2),
                b = static_cast<int>((140 + 100 * t) * k * 1.1);
            if (h % 8 == 0) r = g = b = static_cast<int>(230 * k); // contour every 8 units
            colours[h * 256 + s] = rgb565(std::min(r, 255), std::min(g, 255), std::min(b, 255));
        }
    std::vector<U16> texture(N * N);
    qvDisplay_FuseShadeHeight(texture.data(), shadeMap.data(), heightMap.data(), colours.data());
    // A red marker at one place of the tile, off its axes, so the picture
    // shows where the texture lands and which way round it is.
    const int mc = static_cast<int>(kMarkU * (N - 1)),
              mr = static_cast<int>((1 - kMarkV) * (N - 1));
    for (int r = mr - kMarkHalf; r <= mr + kMarkHalf; ++r)
        for (int c = mc - kMarkHalf; c <= mc + kMarkHalf; ++c)
            texture[static_cast<size_t>(r) * N + c] = 0xF800;

    // Mesh: GRID x GRID cells, two triangles each, in the terrain library's
    // fixed point (11 fraction bits), centred on the origin.
    std::vector<S32> verts;
    std::vector<S32> uv;
    auto vertex = [&](int i, int j) {
        const double u = i / double(GRID), v = j / double(GRID);
        verts.push_back(static_cast<S32>(std::lround((u - 0.5) * kTileUnits * 2048)));
        verts.push_back(static_cast<S32>(std::lround((v - 0.5) * kTileUnits * 2048)));
        verts.push_back(static_cast<S32>(std::lround(depth_at(u, v) * 2048)));
        uv.push_back(static_cast<S32>(std::lround(u * 65536)));
        uv.push_back(static_cast<S32>(std::lround((1 - v) * 65536))); // texture rows from the top
    };
    for (int j = 0; j < GRID; ++j)
        for (int i = 0; i < GRID; ++i) {
            vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1);
            vertex(i, j), vertex(i + 1, j + 1), vertex(i, j + 1);
        }

    // The chart view: 35 degree perspective, the camera tilted 23 degrees
    // down, looking north-east over the tile from south of it.
    qvDisplay_MatrixMode(d.get(), QV_PROJECTION);
    qvDisplay_LoadIdentity(d.get());
    qvDisplay_Perspective(d.get(), 35.0f, float(W) / float(H), 0.1f, 10000.0f);
    qvDisplay_MatrixMode(d.get(), QV_MODELVIEW);
    qvDisplay_LoadIdentity(d.get());
    const double heading = 8.0;
    // The eye in the renderer's axes (x, -height, y): 160 units above the
    // sea, 450 units south of the tile's centre.
    const S32 eye[3] = {-40 << 16, -160 << 16, -450 << 16};
    const S32 centre[3] = {-eye[0], -eye[1], -eye[2]};
    qvMatrix m;
    qvMatrix_Set(&m, static_cast<S32>(728.1778 * heading + 0.5), 245396, 0, centre);
    qvDisplay_LoadMatrixx(d.get(), &m);
    qvDisplay_CombineMatrices(d.get());
    d->OpenGlMatrix = d->Combine;

    // Where the renderer's own projection puts the marker on the screen.
    const auto world = [](double v) { return static_cast<S32>(std::lround(v * 2048 * 32)); };
    S32 mx = 0, my = 0;
    qvDisplay_ProjectPoint(d.get(), world((kMarkU - 0.5) * kTileUnits),
                           world((kMarkV - 0.5) * kTileUnits), world(depth_at(kMarkU, kMarkV)), &mx,
                           &my);
    qvDisplay_SetClearColor(d.get(), rgb565(150, 190, 230));
    qvDisplay_BeginScene(d.get());
    qvDisplay_ClearScene(d.get());
    const S32 count = static_cast<S32>(verts.size() / 3);
    qvDisplay_DrawTile(d.get(), 1, verts.data(), count, texture.data(), uv.data(), 1);
    glFinish();
    std::vector<unsigned char> rgba(static_cast<size_t>(W) * H * 4);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    qvDisplay_EndScene(d.get());
    const char* failed = check_picture(rgba, rgb565(150, 190, 230), mx, my);
    if (failed) {
        std::fprintf(stderr, "gltile: %s; the picture is %s\n", failed, argv[1]);
        write_png(argv[1], rgba);
        return 1;
    }
    if (!write_png(argv[1], rgba)) {
        std::fprintf(stderr, "gltile: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
