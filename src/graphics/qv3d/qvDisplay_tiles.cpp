// The OpenGL ES tile path: up to 64 terrain tiles kept on the graphics side
// (a texture and two vertex buffers each), uploaded when first drawn or when
// their mesh is refreshed, the least recently used one evicted when the cache
// is full; frame set-up and presentation; and the tile-texture builders.
#include "graphics/qv3d/qvDisplay.h"

#include "core/l_timer.h"
#include "graphics/qv3d/ogles_shaders.h"
#include "graphics/qv3d/qvDisplay_internal.h"
#include "terrain/damlib/DamLib.h"

#include <algorithm>
#include <cstring>

namespace {

qvTileCache g_TileCache[QV_TILE_CACHE_SIZE];
float s_prevMatrix[16];

TICKS now_ms() {
    TICKS t = 0;
    return L_TIMER_GetElapsed(&t);
}

GLint uniform(const char* name) {
    return glGetUniformLocation(g_texturedShader.program, name);
}

void linear_filters() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void draw_from_cache(const qvTileCache* e) {
    glUniform1i(uniform("sTexture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, e->TexBuffTag);
    linear_filters();
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glBindBuffer(GL_ARRAY_BUFFER, e->vbos[0]);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, e->vbos[1]);
    glVertexAttribPointer(1, 2, GL_FIXED, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDrawArrays(GL_TRIANGLES, 0, e->vcount);
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
}

qvTileCache* claim_entry() {
    if (!g_TileCache[0].active) return &g_TileCache[0];
    for (qvTileCache& e : g_TileCache)
        if (!e.active) return &e;
    // All in use: the one whose last use is longest ago (the first of equals).
    const TICKS now = now_ms();
    qvTileCache* victim = &g_TileCache[0];
    for (qvTileCache& e : g_TileCache)
        if (static_cast<TICKS>(now - e.tix) > static_cast<TICKS>(now - victim->tix)) victim = &e;
    ReleaseTile(victim->tile);
    victim->active = 0;
    return victim;
}

void upload_vertices(qvDisplay* d, qvTileCache* e, S32* v, S32 count, const S32* texCoords) {
    if (e->vbos[0] == 0) glGenBuffers(2, e->vbos);
    if (count < 0) count = 0;
    e->vcount = count;
    e->vertOffsetX = d->vertOffsetX;
    e->vertOffsetY = d->vertOffsetY;
    if (v) {
        for (S32 i = 0; i < count; ++i) {
            S32* p = v + 3 * static_cast<ptrdiff_t>(i);
            const S32 x = p[0] + d->vertOffsetX / 32;
            const S32 y = p[1] + d->vertOffsetY / 32;
            const S32 z = p[2];
            // 11 fraction bits, times 32 to 16.16, then to floats; the caller's
            // array is overwritten with them.
            const float f[3] = {static_cast<float>(x) * 32.0f / 65536.0f,
                                static_cast<float>(-static_cast<S64>(z)) * 32.0f / 65536.0f,
                                static_cast<float>(y) * 32.0f / 65536.0f};
            std::memcpy(p, f, sizeof f);
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, e->vbos[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * 12, v, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, e->vbos[1]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * 8, texCoords, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// RGB565 spread so that one multiply scales all three channels.
constexpr U32 kSpread = 0x07E0F81Fu;

inline U16 darken(U16 p, U32 factor) {
    const U32 spread = (p | (static_cast<U32>(p) << 16)) & kSpread;
    const U32 r = ((spread * factor) >> 5) & kSpread;
    return static_cast<U16>(r | (r >> 16));
}

} // namespace

qvTileCache* qvDisplay_TileCacheEntry(int i) {
    return (i >= 0 && i < QV_TILE_CACHE_SIZE) ? &g_TileCache[i] : nullptr;
}

void qvDisplay_ResetTileCache(void) {
    std::memset(g_TileCache, 0, sizeof g_TileCache);
    std::memset(s_prevMatrix, 0, sizeof s_prevMatrix);
}

BOOLEAN qvDisplay_BeginScene(qvDisplay* d) {
    float f[16];
    qvMatrix_ToFloat(f, &d->OpenGlMatrix);
    // The tile vertices' axes: flip the second and third output of every row.
    for (int r = 0; r < 4; ++r) {
        f[4 * r + 1] = -f[4 * r + 1];
        f[4 * r + 2] = -f[4 * r + 2];
    }
    glUseProgram(g_texturedShader.program);
    glUniformMatrix4fv(uniform("MVPMatrix"), 1, GL_FALSE, f);
    bool same = true;
    for (int i = 0; i < 16; ++i)
        if (f[i] != s_prevMatrix[i]) same = false;
    if (same) return TRUE;
    std::memcpy(s_prevMatrix, f, sizeof f);
    return FALSE;
}

void qvDisplay_ClearScene(qvDisplay*) {
    glClear(GL_COLOR_BUFFER_BIT);
}

void qvDisplay_SetClearColor(qvDisplay*, U32 c) {
    glClearColor(static_cast<float>((c >> 11) & 31) / 31.0f,
                 static_cast<float>((c >> 5) & 63) / 63.0f, static_cast<float>(c & 31) / 31.0f,
                 0.0f);
}

// OpenGL ES 2 has no current colour outside a program; the textured program
// takes none, so the colour has nothing to act on.
void qvDisplay_SetColor(qvDisplay*, U32) {}

qvTileCache* qvDisplay_CheckCache(S32 tile) {
    for (qvTileCache& e : g_TileCache)
        if (e.active && e.tile == tile) return &e;
    return nullptr;
}

void qvDisplay_DrawTile(qvDisplay* d, S32 tile, S32* vertices, S32 count, const U16* texture,
                        const S32* texCoords, S32 reload) {
    qvTileCache* e = qvDisplay_CheckCache(tile);
    if (!e) {
        e = claim_entry();
        e->tile = tile;
        e->active = 1;
        if (e->TexBuffTag == 0) glGenTextures(1, &e->TexBuffTag);
        glBindTexture(GL_TEXTURE_2D, e->TexBuffTag);
        linear_filters();
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, QV_TILE_TEXTURE_SIZE, QV_TILE_TEXTURE_SIZE, 0,
                     GL_RGB, GL_UNSIGNED_SHORT_5_6_5, texture);
        upload_vertices(d, e, vertices, count, texCoords);
    } else if (reload) {
        upload_vertices(d, e, vertices, count, texCoords);
    }
    e->tix = now_ms();
    draw_from_cache(e);
}

void qvDisplay_KickTiles(qvDisplay*, const S32* tiles, S32 count) {
    for (S32 i = 0; i < count; ++i)
        if (qvTileCache* e = qvDisplay_CheckCache(tiles[i])) {
            ReleaseTile(e->tile);
            e->active = 0;
        }
}

void qvDisplay_DrawColorKey(qvDisplay* d) {
    if (!d->BackBuffer || d->Height <= 0) return;
    const U32 pair = static_cast<U32>(QV_COLOUR_KEY) * 0x00010001u;
    const size_t words = static_cast<size_t>(d->Height) * 800 / 2;
    std::fill(d->BackBuffer, d->BackBuffer + words, pair);
}

void qvDisplay_EndScene(qvDisplay*) {
    if (gEglDisplay != EGL_NO_DISPLAY && gEglSurface != EGL_NO_SURFACE)
        eglSwapBuffers(gEglDisplay, gEglSurface);
}

// ---- tile textures --------------------------------------------------------

void qvDisplay_FuseShadeHeight(U16* dst, const U8* shade, const U8* height, const U16* colorMap) {
    constexpr int N = QV_TILE_TEXTURE_SIZE;
    for (int r = 0; r < N; ++r) {
        const size_t src = static_cast<size_t>(N - 1 - r) * N; // maps are bottom row first
        for (int c = 0; c < N; ++c)
            dst[static_cast<size_t>(r) * N + c] = colorMap[height[src + c] * 256 + shade[src + c]];
    }
}

void qvDisplay_FusePhotoShadeHeight(U16* dst, const U16* photo, const U8* shade, const U8* height,
                                    const U16* colorMap, BOOLEAN enlarge) {
    constexpr int N = QV_TILE_TEXTURE_SIZE;
    for (int r = 0; r < N; ++r) {
        const size_t src = static_cast<size_t>(N - 1 - r) * N;
        for (int c = 0; c < N; ++c) {
            const U8 h = height[src + c], s = shade[src + c];
            U16 px;
            if (h <= 128) {
                px = colorMap[h * 256 + s];
            } else {
                const U16 p = enlarge ? photo[static_cast<size_t>(r / 2) * (N / 2) + c / 2]
                                      : photo[static_cast<size_t>(r) * N + c];
                px = darken(p, static_cast<U32>(std::min(s + 16, 255) >> 3));
            }
            dst[static_cast<size_t>(r) * N + c] = px;
        }
    }
}

namespace {

inline U16 pack565(const U8* p) {
    return static_cast<U16>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
}

void down_scale24(U16* dst, S32 width, S32 height, const U8* px, bool flip) {
    constexpr int N = QV_TILE_TEXTURE_SIZE;
    if (width <= 0 || height <= 0) return;
    const S32 sx = width / N, sy = height / N;
    for (int r = 0; r < N; ++r) {
        const S32 srow = std::min(r * sy, height - 1);
        for (int c = 0; c < N; ++c) {
            const S32 scol = std::min(c * sx, width - 1);
            const U16 v = pack565(px + (static_cast<size_t>(srow) * width + scol) * 3);
            dst[static_cast<size_t>(flip ? N - 1 - r : r) * N + c] = v;
        }
    }
}

inline U16 average4(U16 a, U16 b, U16 c, U16 d) {
    auto ch = [&](int shift, U32 mask) {
        return ((((a >> shift) & mask) + ((b >> shift) & mask) + ((c >> shift) & mask) +
                 ((d >> shift) & mask)) /
                4)
               << shift;
    };
    return static_cast<U16>(ch(11, 31) | ch(5, 63) | ch(0, 31));
}

} // namespace

void qvDisplay_DownScale24(U16* dst, S32 width, S32 height, const U8* pixels) {
    down_scale24(dst, width, height, pixels, false);
}

void qvDisplay_FlipDownScale24(U16* dst, S32 width, S32 height, const U8* pixels) {
    down_scale24(dst, width, height, pixels, true);
}

void qvDisplay_UpScale24(U8* dst, S32 width, S32 height, const U16* pixels) {
    const size_t n =
        static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
    for (size_t i = 0; i < n; ++i) {
        const U16 p = pixels[i];
        dst[3 * i] = static_cast<U8>((p >> 8) & 0xF8);
        dst[3 * i + 1] = static_cast<U8>((p >> 3) & 0xFC);
        dst[3 * i + 2] = static_cast<U8>((p << 3) & 0xF8);
    }
}

// An odd last column or row is dropped.
void qvDisplay_DownScale(U16* dst, S32 width, S32 height, const U16* px) {
    const S32 w2 = width / 2, h2 = height / 2;
    for (S32 r = 0; r < h2; ++r)
        for (S32 c = 0; c < w2; ++c) {
            const size_t a = static_cast<size_t>(2 * r) * width + 2 * c;
            dst[static_cast<size_t>(r) * w2 + c] =
                average4(px[a], px[a + 1], px[a + width], px[a + width + 1]);
        }
}

void qvDisplay_CreateMipMap(U16* dst, S32 width, S32 height, const U16* pixels, S32 levels) {
    const U16* src = pixels ? pixels : dst;
    U16* out =
        dst + static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
    for (S32 l = 0; l < levels && width >= 2 && height >= 2; ++l) {
        qvDisplay_DownScale(out, width, height, src);
        src = out;
        width /= 2;
        height /= 2;
        out += static_cast<size_t>(width) * height;
    }
}

void qvDisplay_Shade(U16* land, const U8* shade) {
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c) {
            const U8 s = shade[static_cast<size_t>(2 * r) * 512 + 2 * c];
            U16& p = land[static_cast<size_t>(r) * 256 + c];
            p = darken(p, static_cast<U32>(std::min(s + 33, 256) >> 3));
        }
}
