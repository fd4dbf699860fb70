// The OpenGL ES tile path on Mesa (llvmpipe, surfaceless EGL): the 64-tile
// LRU cache with its GL objects, frame matrices, the picture, and the tile
// texture builders.
#include "graphics/qv3d/ogles_shaders.h"
#include "graphics/qv3d/qvDisplay.h"
#include "terrain/damlib/DamLib.h"
#include "graphics/qv3d/qvDisplay_internal.h"

#include "support/need.h"

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <string>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

std::vector<S32> g_released;

// Mesa's driver keeps two small blocks past the display's end (56 bytes
// each, in Mesa 22): not ours to mend. The driver is kept loaded so that the
// leak checker can name the module the blocks come from.
void keep_driver_loaded() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const size_t at = line.find('/');
        if (at != std::string::npos && line.find("_dri.so") != std::string::npos)
            dlopen(line.substr(at).c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

} // namespace

extern "C" const char* __lsan_default_suppressions() {
    return "leak:_dri.so\n";
}

int ReleaseTile(S32 tile) {
    g_released.push_back(tile);
    return 1;
}

namespace {

class QvTiles : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("EGL_PLATFORM", "surfaceless", 0);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    }
    void SetUp() override {
        d = std::make_unique<qvDisplay>();
        qvDisplay_Init(d.get(), 800, 480, nullptr, nullptr, nullptr);
        KORVID_NEED(DD_LCD_bGraphicsLibReady(), "no EGL display with OpenGL ES 2 can be had");
        qvDisplay_ResetTileCache();
        g_released.clear();
        texture.assign(512 * 512, 0x07E0);
    }
    // One triangle per tile, in front of an identity matrix.
    void draw(S32 tile, S32 reload = 1) {
        S32 v[9] = {0, 0, 0, 2048, 0, 0, 0, 2048, 0};
        const S32 uv[6] = {0, 0, 0x10000, 0, 0, 0x10000};
        qvDisplay_DrawTile(d.get(), tile, v, 3, texture.data(), uv, reload);
    }
    static void tick() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }
    // A tile covering the view in a textured red, read back from the plane.
    // Its corners all lie outside the view, on different sides of it: a tile
    // is left out only when it lies wholly beyond one side.
    ::testing::AssertionResult red_tile_over_the_view(S32 tile) {
        qvMatrix_Identity(&d->OpenGlMatrix);
        qvDisplay_BeginScene(d.get());
        qvDisplay_SetClearColor(d.get(), 0x001F);
        qvDisplay_ClearScene(d.get());
        texture.assign(512 * 512, 0xF800);
        // Two triangles over the whole clip square, both windings, so culling
        // cannot hide the tile.
        S32 v[18] = {-4096, 0, -4096, 4096, 0, -4096, 4096, 0, 4096,
                     -4096, 0, -4096, 4096, 0, 4096,  4096, 0, -4096};
        const S32 uv[12] = {0};
        qvDisplay_DrawTile(d.get(), tile, v, 6, texture.data(), uv, 1);
        glFinish();
        unsigned char in[4] = {}, out[4] = {};
        glReadPixels(600, 300, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, in);
        // Outside the triangle: the clear colour.
        glReadPixels(100, 400, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out);
        qvDisplay_EndScene(d.get());
        if (in[0] == 255 && in[2] == 0 && out[0] == 0 && out[2] == 255)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "inside " << int(in[0]) << "," << int(in[2])
                                             << " outside " << int(out[0]) << "," << int(out[2]);
    }
    std::unique_ptr<qvDisplay> d;
    std::vector<U16> texture;
};

} // namespace

TEST_F(QvTiles, SecondInitCreatesNothingNew) {
    const EGLContext ctx = gEglContext;
    const EGLSurface surf = gEglSurface;
    const GLuint prog = g_texturedShader.program;
    DD_LCD_vInitGraphicsLib();
    EXPECT_EQ(gEglContext, ctx);
    EXPECT_EQ(gEglSurface, surf);
    EXPECT_EQ(g_texturedShader.program, prog);
    EXPECT_NE(prog, 0u);
    EXPECT_EQ(eglGetCurrentContext(), ctx);
}

TEST_F(QvTiles, SixtyFifthTileEvictsTheLeastRecentlyUsed) {
    for (S32 t = 100; t < 164; ++t) {
        draw(t);
        tick();
    }
    EXPECT_TRUE(g_released.empty());
    qvTileCache* first = qvDisplay_CheckCache(100);
    ASSERT_NE(first, nullptr);
    const GLuint tex = first->TexBuffTag, vb0 = first->vbos[0], vb1 = first->vbos[1];
    EXPECT_TRUE(glIsTexture(tex));
    EXPECT_TRUE(glIsBuffer(vb0));
    EXPECT_TRUE(glIsBuffer(vb1));

    // A cached tile drawn without reload uploads nothing and becomes recent.
    S32 untouched[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
    qvDisplay_DrawTile(d.get(), 100, untouched, 3, nullptr, nullptr, 0);
    EXPECT_EQ(untouched[0], 7);
    tick();

    draw(164);
    ASSERT_EQ(g_released, std::vector<S32>{101});
    EXPECT_EQ(qvDisplay_CheckCache(101), nullptr);
    qvTileCache* e = qvDisplay_CheckCache(164);
    ASSERT_NE(e, nullptr);
    // The new tile took the evicted entry's GL objects: no names are made or lost.
    EXPECT_EQ(e, qvDisplay_TileCacheEntry(1));
    EXPECT_TRUE(glIsTexture(e->TexBuffTag));
    EXPECT_TRUE(glIsBuffer(e->vbos[0]));
    EXPECT_TRUE(glIsBuffer(e->vbos[1]));
    std::set<GLuint> names;
    for (int i = 0; i < QV_TILE_CACHE_SIZE; ++i) {
        const qvTileCache* c = qvDisplay_TileCacheEntry(i);
        names.insert(c->TexBuffTag);
        names.insert(c->vbos[0] | 0x80000000u);
        names.insert(c->vbos[1] | 0x80000000u);
    }
    EXPECT_EQ(names.size(), 3u * QV_TILE_CACHE_SIZE);

    // Kicked tiles leave the cache; the next new tile reuses the entry.
    const S32 kick[] = {120, 999};
    qvDisplay_KickTiles(d.get(), kick, 2);
    EXPECT_EQ(g_released.back(), 120);
    EXPECT_EQ(qvDisplay_CheckCache(120), nullptr);
    const GLuint kickedTex = qvDisplay_TileCacheEntry(20)->TexBuffTag;
    draw(500);
    EXPECT_EQ(qvDisplay_CheckCache(500), qvDisplay_TileCacheEntry(20));
    EXPECT_EQ(qvDisplay_TileCacheEntry(20)->TexBuffTag, kickedTex);
    EXPECT_EQ(g_released.size(), 2u);
}

TEST_F(QvTiles, VerticesAreUploadedAsFloatsInPlace) {
    d->vertOffsetX = 64 * 32;
    S32 v[3] = {2048, 0, 4096};
    const S32 uv[2] = {0, 0};
    d->vertOffsetX = 0;
    qvDisplay_DrawTile(d.get(), 1, v, 1, texture.data(), uv, 1);
    float f[3];
    std::memcpy(f, v, sizeof f);
    EXPECT_EQ(f[0], 1.0f);
    EXPECT_EQ(f[1], -2.0f);
    EXPECT_EQ(f[2], 0.0f);
    // Offsets are added (divided by 32) before conversion and recorded.
    d->vertOffsetX = 2048 * 32;
    d->vertOffsetY = -2048 * 32;
    S32 w[3] = {0, 0, 0};
    qvDisplay_DrawTile(d.get(), 1, w, 1, nullptr, uv, 1);
    std::memcpy(f, w, sizeof f);
    EXPECT_EQ(f[0], 1.0f);
    EXPECT_EQ(f[2], -1.0f);
    EXPECT_EQ(qvDisplay_CheckCache(1)->vertOffsetX, 2048 * 32);
}

TEST_F(QvTiles, BeginSceneReportsAnUnchangedMatrix) {
    qvMatrix_Identity(&d->OpenGlMatrix);
    d->OpenGlMatrix.m[3][0] = 12345;
    EXPECT_FALSE(qvDisplay_BeginScene(d.get()));
    EXPECT_TRUE(qvDisplay_BeginScene(d.get()));
    d->OpenGlMatrix.m[3][0] = 12346;
    EXPECT_FALSE(qvDisplay_BeginScene(d.get()));
}

TEST_F(QvTiles, TileTextureReachesThePicture) {
    EXPECT_TRUE(red_tile_over_the_view(7));
}

// With no view to show, the renderer gives its tiles back and lets the
// graphics library go; started again, it draws as before.
// A tile of cells x cells squares over the ground rectangle (x, z from
// x0, z0 to x1, z1 in the terrain library's fixed point), two triangles a
// square, each both ways round so that culling keeps one of them. Under the
// identity matrix x is the picture's x and z its y, upwards.
void grid_tile(std::vector<S32>& v, std::vector<S32>& uv, S32 x0, S32 z0, S32 x1, S32 z1,
               int cells) {
    v.clear();
    uv.clear();
    auto corner = [&](int i, int j) {
        v.insert(v.end(), {x0 + (x1 - x0) * i / cells, 0, z0 + (z1 - z0) * j / cells});
        uv.insert(uv.end(), {i * 0x10000 / cells, j * 0x10000 / cells});
    };
    constexpr int kOrder[4][3][2] = {{{0, 0}, {1, 0}, {1, 1}},
                                     {{0, 0}, {1, 1}, {1, 0}},
                                     {{0, 0}, {1, 1}, {0, 1}},
                                     {{0, 0}, {0, 1}, {1, 1}}};
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i)
            for (const auto& tri : kOrder)
                for (const auto& c : tri)
                    corner(i + c[0], j + c[1]);
}

// The plane's copy of the picture, top row first, as the 3D task reads it:
// the same pixels as the picture read back in bytes and packed by hand,
// every bit of the texture's RGB565 values kept.
TEST_F(QvTiles, PlaneReadBackIsThePictureTopRowFirst) {
    qvMatrix_Identity(&d->OpenGlMatrix);
    qvDisplay_BeginScene(d.get());
    qvDisplay_SetClearColor(d.get(), 0x001F);
    qvDisplay_ClearScene(d.get());
    // Every texel a different value, so a lost or shifted bit shows.
    for (size_t i = 0; i < texture.size(); ++i)
        texture[i] = static_cast<U16>(i * 40503u);
    std::vector<S32> v, uv;
    // The upper left quarter of the picture.
    grid_tile(v, uv, -2048, 0, 0, 2048, 4);
    qvDisplay_DrawTile(d.get(), 7, v.data(), static_cast<S32>(v.size() / 3), texture.data(),
                       uv.data(), 1);
    std::vector<U16> plane(800 * 480);
    std::vector<U8> scratch, rgba(800 * 480 * 4);
    read_graphics_plane(plane.data(), 800, 480, scratch);
    glReadPixels(0, 0, 800, 480, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    qvDisplay_EndScene(d.get());
    size_t differ = 0;
    std::set<U16> colours;
    for (int row = 0; row < 480; ++row)
        for (int c = 0; c < 800; ++c) {
            const U8* p = &rgba[(static_cast<size_t>(479 - row) * 800 + c) * 4];
            const U16 want =
                static_cast<U16>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
            differ += plane[static_cast<size_t>(row) * 800 + c] != want;
            colours.insert(want);
        }
    EXPECT_EQ(differ, 0u);
    EXPECT_GT(colours.size(), 1000u) << "the picture is not the textured tile";
    EXPECT_NE(plane[10 * 800 + 10], 0x001F) << "the tile belongs in the top left corner";
    EXPECT_EQ(plane[470 * 800 + 790], 0x001F);
}

// A picture whose top rows lie under something opaque: the tiles go only to
// the rows below, a clear still clears it all, only the rows below are read
// back (the plane's rows above keep what they had), and all rows take the
// tiles again once the limit is lifted.
TEST_F(QvTiles, TilesKeptToTheBottomRowsReachOnlyThose) {
    qvMatrix_Identity(&d->OpenGlMatrix);
    qvDisplay_BeginScene(d.get());
    qvDisplay_SetClearColor(d.get(), 0x001F);
    qvDisplay_SetDrawnRows(d.get(), 300);
    qvDisplay_ClearScene(d.get());
    texture.assign(512 * 512, 0xF800);
    // The vertices anew each time: an upload overwrites them.
    const auto draw_over_the_view = [&](S32 tile) {
        std::vector<S32> v, uv;
        grid_tile(v, uv, -2048, -2048, 2048, 2048, 1);
        qvDisplay_DrawTile(d.get(), tile, v.data(), static_cast<S32>(v.size() / 3), texture.data(),
                           uv.data(), 1);
    };
    draw_over_the_view(3);
    std::vector<U16> plane(800 * 480, 0x1234);
    std::vector<U8> scratch;
    read_graphics_plane(plane.data(), 800, 480, scratch, 300);
    unsigned char top[4] = {};
    glReadPixels(400, 479, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, top);
    EXPECT_EQ(top[2], 255) << "the clear left the top rows alone";
    EXPECT_EQ(top[0], 0) << "a tile reached the top rows";
    for (int row : {0, 100, 179})
        EXPECT_EQ(plane[static_cast<size_t>(row) * 800 + 400], 0x1234) << "row " << row;
    for (int row : {180, 300, 479})
        EXPECT_EQ(plane[static_cast<size_t>(row) * 800 + 400], 0xF800) << "row " << row;
    qvDisplay_EndScene(d.get());

    qvDisplay_BeginScene(d.get());
    qvDisplay_SetDrawnRows(d.get(), 480);
    qvDisplay_ClearScene(d.get());
    draw_over_the_view(3);
    read_graphics_plane(plane.data(), 800, 480, scratch);
    qvDisplay_EndScene(d.get());
    for (int row : {0, 179, 479})
        EXPECT_EQ(plane[static_cast<size_t>(row) * 800 + 400], 0xF800) << "row " << row;
}

// A frame of more triangles than the renderer takes before it starts
// filling in the picture: the tiles drawn before and after that point are
// all in the picture, the later over the earlier.
TEST_F(QvTiles, FrameOfManyTrianglesKeepsEveryTile) {
    qvMatrix_Identity(&d->OpenGlMatrix);
    qvDisplay_BeginScene(d.get());
    qvDisplay_SetClearColor(d.get(), 0x001F);
    qvDisplay_ClearScene(d.get());
    std::vector<S32> v, uv;
    // 2 x 64 x 64 triangles each way round over the left half, in red.
    texture.assign(512 * 512, 0xF800);
    grid_tile(v, uv, -2048, -2048, 0, 2048, 64);
    qvDisplay_DrawTile(d.get(), 1, v.data(), static_cast<S32>(v.size() / 3), texture.data(),
                       uv.data(), 1);
    // Then green over the middle, across both halves.
    texture.assign(512 * 512, 0x07E0);
    grid_tile(v, uv, -1024, -1024, 1024, 1024, 2);
    qvDisplay_DrawTile(d.get(), 2, v.data(), static_cast<S32>(v.size() / 3), texture.data(),
                       uv.data(), 1);
    std::vector<U16> plane(800 * 480);
    std::vector<U8> scratch;
    read_graphics_plane(plane.data(), 800, 480, scratch);
    qvDisplay_EndScene(d.get());
    const struct {
        int x, y;
        U16 colour;
    } kSpots[] = {{50, 50, 0xF800},   {50, 430, 0xF800}, {300, 240, 0x07E0},
                  {500, 240, 0x07E0}, {750, 50, 0x001F}, {750, 430, 0x001F}};
    for (const auto& s : kSpots)
        EXPECT_EQ(plane[static_cast<size_t>(s.y) * 800 + s.x], s.colour)
            << "at " << s.x << "," << s.y;
}

TEST_F(QvTiles, StoppedGraphicsHandTheirTilesBackAndStartAgain) {
    keep_driver_loaded();
    draw(1);
    draw(2);
    qvDisplay_StopGraphics(d.get());
    EXPECT_FALSE(DD_LCD_bGraphicsLibReady());
    EXPECT_EQ(gEglDisplay, EGL_NO_DISPLAY);
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    EXPECT_EQ(g_released, (std::vector<S32>{1, 2}));
    EXPECT_EQ(qvDisplay_CheckCache(1), nullptr);
    EXPECT_EQ(qvDisplay_TileCacheEntry(0)->TexBuffTag, 0u);
    ASSERT_TRUE(qvDisplay_StartGraphics(d.get()));
    EXPECT_NE(g_texturedShader.program, 0u);
    EXPECT_TRUE(red_tile_over_the_view(1));
}

TEST(QvTextures, FusionAndColourKey) {
    std::vector<U8> shade(512 * 512, 255), height(512 * 512, 128);
    std::vector<U16> colours(65536), photo(512 * 512, 0xFFFF), out(512 * 512);
    for (int i = 0; i < 65536; ++i)
        colours[i] = static_cast<U16>(i);
    height[511 * 512 + 1] = 129; // the maps' last row is the texture's first
    shade[511 * 512 + 2] = 0;
    height[511 * 512 + 2] = 200;
    qvDisplay_FusePhotoShadeHeight(out.data(), photo.data(), shade.data(), height.data(),
                                   colours.data(), FALSE);
    EXPECT_EQ(out[0], 128 * 256 + 255);
    EXPECT_EQ(out[1], 0xF7BE);
    EXPECT_EQ(out[2], 0x0861);
    qvDisplay_FuseShadeHeight(out.data(), shade.data(), height.data(), colours.data());
    EXPECT_EQ(out[1], 129 * 256 + 255);
    // Enlarged photo: one photo pixel covers 2 x 2.
    std::vector<U16> small(256 * 256, 0);
    small[1] = 0xFFFF;
    std::fill(height.begin(), height.end(), 255);
    std::fill(shade.begin(), shade.end(), 255);
    qvDisplay_FusePhotoShadeHeight(out.data(), small.data(), shade.data(), height.data(),
                                   colours.data(), TRUE);
    EXPECT_EQ(out[2], 0xF7BE);
    EXPECT_EQ(out[3 + 512], 0xF7BE);
    EXPECT_EQ(out[4], 0);

    qvDisplay disp{};
    std::vector<U32> back(800 * 480 / 2 + 1, 0);
    disp.BackBuffer = back.data();
    disp.Height = 480;
    qvDisplay_DrawColorKey(&disp);
    EXPECT_EQ(back[0], 0x84018401u);
    EXPECT_EQ(back[800 * 480 / 2 - 1], 0x84018401u);
    EXPECT_EQ(back[800 * 480 / 2], 0u);

    std::vector<U8> rgb(3 * 4);
    const U16 src[4] = {0xFFFF, 0xF800, 0x07E0, 0x001F};
    qvDisplay_UpScale24(rgb.data(), 2, 2, src);
    EXPECT_EQ(rgb[0], 0xF8);
    EXPECT_EQ(rgb[4], 0x00);
    EXPECT_EQ(rgb[7], 0xFC);
    U16 half[1];
    qvDisplay_DownScale(half, 2, 2, src);
    EXPECT_EQ(half[0], static_cast<U16>((15 << 11) | (31 << 5) | 15));
}

TEST_F(QvTiles, UncachedTileWithoutReloadIsStillUploaded) {
    S32 v[3] = {2048, 0, 0};
    const S32 uv[2] = {0, 0};
    qvDisplay_DrawTile(d.get(), 42, v, 1, texture.data(), uv, 0);
    const qvTileCache* e = qvDisplay_CheckCache(42);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->vcount, 1);
    float f;
    std::memcpy(&f, v, sizeof f);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(qvDisplay_CheckCache(43), nullptr);
}

TEST_F(QvTiles, ShaderCompileFailureIsReported) {
    const GLuint s = glCreateShader(GL_VERTEX_SHADER);
    EXPECT_FALSE(internalCompileShader("this is not a shader", s));
    glDeleteShader(s);
    shader none{0, 0, 0};
    EXPECT_EQ(destroyShader(&none), 0);
    // The textured program stays current for the tile path.
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), g_texturedShader.program);
}
