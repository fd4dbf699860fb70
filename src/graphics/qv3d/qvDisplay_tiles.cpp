// The OpenGL ES tile path: up to 64 terrain tiles kept on the graphics side
// (a texture and two vertex buffers each), uploaded when first drawn or when
// their mesh is refreshed, the least recently used one evicted when the cache
// is full; frame set-up and presentation; and the tile-texture builders.
#include "graphics/qv3d/qvDisplay.h"

#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "graphics/qv3d/ogles_shaders.h"
#include "graphics/qv3d/qvDisplay_internal.h"
#include "terrain/damlib/DamLib.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <malloc.h>
#include <unordered_map>
#include <vector>

namespace {

qvTileCache g_TileCache[QV_TILE_CACHE_SIZE];
float s_prevMatrix[16];
// The program whose uniform locations are held, and whether the two vertex
// attribute arrays are on: the tile path is the context's only user, so
// both hold from one draw to the next.
GLuint s_locProgram = 0;
GLint s_mvpLocation = -1, s_samplerLocation = -1;
bool s_attribsOn = false;

// The software renderer sets up and sorts every triangle on this thread and
// starts its rasteriser threads only when the picture is flushed, so a frame
// runs in two halves one after the other. Once this many triangles are
// drawn, the frame's first part is flushed: the rasteriser threads fill it in
// while this thread sets up the rest. Once only: each further part costs the
// renderer a scene of its own and overlaps no more of the frame.
constexpr S64 kFirstPartTriangles = 16384;
S64 s_frameTriangles = 0;
bool s_firstPartSent = false;

// glibc's default trim threshold for a heap's free top.
constexpr int kDefaultTrimThreshold = 128 * 1024;
// The renderer allocates the sorted triangles of a frame (some 15 MiB for a
// full view) and frees them when the frame is done. Handed back to the
// system each time, as the heap of a task thread does once its free top
// passes the trim threshold, the next frame takes that memory again page by
// page, which costs several times the drawing itself. While the renderer
// draws, the free top is kept up to this size.
constexpr int kFrameTrimThreshold = 64 * 1024 * 1024;
bool s_frameMemoryKept = false;

// One vertex as the renderer keeps it: position, then texture coordinates
// in 16.16 as they come (the renderer's own conversion of them is kept:
// floats made here sample the texture a little differently).
struct TileVertex {
    float x, y, z;
    S32 u, v;
};
constexpr GLsizei kVertexStride = sizeof(TileVertex);
// Indices are 16 bits (OpenGL ES 2 has no wider ones without an extension).
constexpr size_t kMaxDistinct = 65536;

TICKS now_ms() {
    TICKS t = 0;
    return L_TIMER_GetElapsed(&t);
}

void use_program() {
    const GLuint p = g_texturedShader.program;
    glUseProgram(p);
    if (s_locProgram == p) return;
    s_locProgram = p;
    // Tiles come nearest first and a frame may resume part-way through
    // them: the depth test, not the order, lets near ground hide far ground.
    // Of two draws at one depth the later still wins, as without the test.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    s_mvpLocation = glGetUniformLocation(p, "MVPMatrix");
    s_samplerLocation = glGetUniformLocation(p, "sTexture");
    glUniform1i(s_samplerLocation, 0);
    glActiveTexture(GL_TEXTURE0);
}

void linear_filters() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// Whether the box lies wholly beyond one side of the view volume in the
// frame's clip space (-w <= x, y, z <= w), so that none of its triangles
// can reach a pixel. The clip coordinates are worked out here in double
// while the renderer uses float: a box counts as beyond a side only by a
// margin larger than that difference.
bool outside_view(const float* m, const float* b) {
    int beyond[6] = {0, 0, 0, 0, 0, 0};
    for (int corner = 0; corner < 8; ++corner) {
        const double in[3] = {b[(corner & 1) ? 3 : 0], b[(corner & 2) ? 4 : 1],
                              b[(corner & 4) ? 5 : 2]};
        double c[4];
        for (int r = 0; r < 4; ++r)
            c[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r];
        for (int k = 0; k < 3; ++k) {
            const double margin = 1e-4 * (std::fabs(c[k]) + std::fabs(c[3])) + 1e-6;
            beyond[2 * k] += c[k] + c[3] < -margin;
            beyond[2 * k + 1] += c[k] - c[3] > margin;
        }
    }
    return std::any_of(beyond, beyond + 6, [](int n) { return n == 8; });
}

void draw_from_cache(const qvTileCache* e) {
    if (!qvDisplay_TileInView(e)) return;
    if (s_locProgram != g_texturedShader.program) use_program();
    if (!s_attribsOn) {
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        s_attribsOn = true;
    }
    glBindTexture(GL_TEXTURE_2D, e->TexBuffTag);
    glBindBuffer(GL_ARRAY_BUFFER, e->vbos[0]);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kVertexStride, nullptr);
    glVertexAttribPointer(1, 2, GL_FIXED, GL_FALSE, kVertexStride,
                          reinterpret_cast<const void*>(offsetof(TileVertex, u)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e->vbos[1]);
    glDrawElements(GL_TRIANGLES, e->vcount, GL_UNSIGNED_SHORT, nullptr);
    s_frameTriangles += e->vcount / 3;
    if (!s_firstPartSent && s_frameTriangles >= kFirstPartTriangles) {
        glFlush();
        s_firstPartSent = true;
    }
}

void keep_frame_memory() {
    if (s_frameMemoryKept) return;
    mallopt(M_TRIM_THRESHOLD, kFrameTrimThreshold);
    s_frameMemoryKept = true;
}

// What the frames kept goes back to the system with the renderer.
void give_back_frame_memory() {
    if (!s_frameMemoryKept) return;
    mallopt(M_TRIM_THRESHOLD, kDefaultTrimThreshold);
    malloc_trim(0);
    s_frameMemoryKept = false;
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

struct VertexKey {
    U32 bits[5];
    bool operator==(const VertexKey& o) const { return std::equal(bits, bits + 5, o.bits); }
};
struct VertexKeyHash {
    size_t operator()(const VertexKey& k) const {
        U64 h = 1469598103934665603ull;
        for (U32 b : k.bits)
            h = (h ^ b) * 1099511628211ull;
        return static_cast<size_t>(h);
    }
};

// The triangles' vertices as distinct vertices and indices, and their box.
void index_mesh(const float* xyz, const S32* texCoords, S32 count, std::vector<TileVertex>& verts,
                std::vector<U16>& indices, float* bounds) {
    static std::unordered_map<VertexKey, U16, VertexKeyHash> seen;
    seen.clear();
    seen.reserve(static_cast<size_t>(count));
    verts.clear();
    indices.clear();
    for (int k = 0; k < 3; ++k) {
        bounds[k] = count > 0 ? xyz[k] : 0.0f;
        bounds[3 + k] = bounds[k];
    }
    for (S32 i = 0; i < count; ++i) {
        const float* p = xyz + 3 * static_cast<ptrdiff_t>(i);
        const S32 u = texCoords ? texCoords[2 * static_cast<ptrdiff_t>(i)] : 0;
        const S32 v = texCoords ? texCoords[2 * static_cast<ptrdiff_t>(i) + 1] : 0;
        VertexKey key{};
        std::memcpy(key.bits, p, 12);
        key.bits[3] = static_cast<U32>(u);
        key.bits[4] = static_cast<U32>(v);
        auto [it, fresh] = seen.try_emplace(key, static_cast<U16>(verts.size()));
        if (fresh) {
            if (verts.size() == kMaxDistinct) {
                log_me("qvDisplay: a tile mesh of more than %zu vertices is cut short",
                       kMaxDistinct);
                break;
            }
            verts.push_back(TileVertex{p[0], p[1], p[2], u, v});
            for (int k = 0; k < 3; ++k) {
                bounds[k] = std::min(bounds[k], p[k]);
                bounds[3 + k] = std::max(bounds[3 + k], p[k]);
            }
        }
        indices.push_back(it->second);
    }
}

void upload_vertices(qvDisplay* d, qvTileCache* e, S32* v, S32 count, const S32* texCoords) {
    if (e->vbos[0] == 0) glGenBuffers(2, e->vbos);
    if (count < 0) count = 0;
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
    static std::vector<TileVertex> verts;
    static std::vector<U16> indices;
    if (v) {
        static_assert(sizeof(float) == sizeof(S32));
        index_mesh(reinterpret_cast<const float*>(v), texCoords, count, verts, indices, e->bounds);
    } else {
        // No mesh handed in: as many vertices at the origin.
        verts.assign(count > 0 ? 1 : 0, TileVertex{});
        indices.assign(static_cast<size_t>(count), 0);
        std::fill_n(e->bounds, 6, 0.0f);
    }
    e->vcount = static_cast<S32>(indices.size());
    glBindBuffer(GL_ARRAY_BUFFER, e->vbos[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(TileVertex)),
                 verts.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e->vbos[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(U16)),
                 indices.data(), GL_STATIC_DRAW);
}

// RGB565 spread so that one multiply scales all three channels.
constexpr U32 kSpread = 0x07E0F81Fu;

inline U16 darken(U16 p, U32 factor) {
    const U32 spread = (p | (static_cast<U32>(p) << 16)) & kSpread;
    const U32 r = ((spread * factor) >> 5) & kSpread;
    return static_cast<U16>(r | (r >> 16));
}

} // namespace

BOOLEAN qvDisplay_TileInView(const qvTileCache* e) {
    return e->vcount > 0 && !outside_view(s_prevMatrix, e->bounds) ? TRUE : FALSE;
}

qvTileCache* qvDisplay_TileCacheEntry(int i) {
    return (i >= 0 && i < QV_TILE_CACHE_SIZE) ? &g_TileCache[i] : nullptr;
}

void qvDisplay_ResetTileCache(void) {
    std::memset(g_TileCache, 0, sizeof g_TileCache);
    std::memset(s_prevMatrix, 0, sizeof s_prevMatrix);
    s_locProgram = 0;
    s_attribsOn = false;
}

BOOLEAN qvDisplay_BeginScene(qvDisplay* d) {
    float f[16];
    qvMatrix_ToFloat(f, &d->OpenGlMatrix);
    // The tile vertices' axes: flip the second output of every row. The
    // third, the depth, is left as the projection gives it, growing with
    // the distance from the eye: flipped too, the depth test would keep the
    // farther ground.
    for (int r = 0; r < 4; ++r)
        f[4 * r + 1] = -f[4 * r + 1];
    use_program();
    keep_frame_memory();
    s_frameTriangles = 0;
    s_firstPartSent = false;
    glUniformMatrix4fv(s_mvpLocation, 1, GL_FALSE, f);
    bool same = true;
    for (int i = 0; i < 16; ++i)
        if (f[i] != s_prevMatrix[i]) same = false;
    if (same) return TRUE;
    std::memcpy(s_prevMatrix, f, sizeof f);
    return FALSE;
}

void qvDisplay_ClearScene(qvDisplay*) {
    // The renderer clears a whole picture block by block; a clear kept to
    // some rows it draws over pixel by pixel instead, which costs more.
    const bool scissored = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    if (scissored) glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (scissored) glEnable(GL_SCISSOR_TEST);
}

void qvDisplay_SetDrawnRows(qvDisplay* d, S32 rows) {
    if (rows >= d->Height) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    // GL rows count from the bottom.
    glScissor(0, 0, d->Width, std::max<S32>(rows, 0));
    glEnable(GL_SCISSOR_TEST);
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

void qvDisplay_StopGraphics(qvDisplay*) {
    for (qvTileCache& e : g_TileCache) {
        if (e.active) ReleaseTile(e.tile);
        if (DD_LCD_bGraphicsLibReady()) {
            if (e.TexBuffTag != 0) glDeleteTextures(1, &e.TexBuffTag);
            if (e.vbos[0] != 0) glDeleteBuffers(2, e.vbos);
        }
    }
    qvDisplay_ResetTileCache();
    DD_LCD_vReleaseGraphicsLib();
    give_back_frame_memory();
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
