// The photo toolkit's front end: set-up, type by extension, the reduction
// and cache choice, and the tiled read walk the TPG and JPEG 2000 readers
// share.
#include "terrain/iit/iit.h"

#include "core/runtime/h_memory.h"
#include "terrain/iit/iit_internal.h"
#include "terrain/iit/iitcache.h"
#include "terrain/iit/jpeg_interface.h"
#include "terrain/iit/lw_interface.h"
#include "terrain/iit/tpglib.h"

#include <strings.h>

#include <cstring>

unsigned char* gIITLoadBuffer = nullptr;
int gIITLoadBufferSize = 0;
int gIITInterpMethod = ITL_METHOD_NEAREST;
float gIITResamplingThresh = 0.65f;

namespace {

enum PhotoType { kNone = 0, kJpeg = 1, kJp2 = 2, kTpg = 3 };

struct Extension {
    const char* text;
    PhotoType type;
};

constexpr Extension kExtensions[] = {
    {"g1", kJpeg}, {"jpeg", kJpeg}, {"jpg", kJpeg}, {"g2", kJp2}, {"jp2", kJp2}, {"tpg", kTpg},
};

int s_lastFactor = 1;
int s_lastCacheTileSize = 0;

} // namespace

int TypeFromExtension(const char* path) {
    if (path == nullptr || path[0] == '\0') return kNone;
    const char* dot = std::strrchr(path, '.');
    if (dot == nullptr || dot[1] == '\0') return kNone;
    for (const Extension& e : kExtensions)
        if (strcasecmp(dot + 1, e.text) == 0) return e.type;
    return kNone;
}

void iit_note_choice(int factor, int cacheTileSize) {
    s_lastFactor = factor;
    s_lastCacheTileSize = cacheTileSize;
}

void iitLastReadChoice(int* factor, int* cacheTileSize) {
    *factor = s_lastFactor;
    *cacheTileSize = s_lastCacheTileSize;
}

ItlImage load_buffer_image(int width, int height, int depth) {
    return ItlImage{gIITLoadBuffer, width, height, depth,
                    static_cast<unsigned int>(width) * height * depth};
}

iitError iitInitToolkit(void* loadBuffer, int bufferSize, int cacheCount, const int* tileSizes,
                        const int* tilesPerCache, void* const* cacheBlocks) {
    itlInit();
    gIITLoadBuffer = static_cast<unsigned char*>(loadBuffer);
    if (gIITLoadBuffer == nullptr || bufferSize <= 0) {
        iitShutdown();
        return IIT_ERR_NO_BUFFER;
    }
    gIITLoadBufferSize = bufferSize;
    return InitTileCaches(tileSizes, tilesPerCache, cacheBlocks, cacheCount);
}

void iitShutdown(void) {
    gIITLoadBuffer = nullptr;
    gIITLoadBufferSize = 0;
    ReleaseAllTileCaches();
}

float iitSetResamplingThreshold(float threshold) {
    if (!(threshold >= 1.0f && threshold <= 2.0f)) return -1.0f;
    const float previous = gIITResamplingThresh * 2;
    gIITResamplingThresh = threshold / 2;
    return previous;
}

int iitSetInterpolationMethod(int method) {
    const int previous = gIITInterpMethod;
    gIITInterpMethod = method;
    return previous;
}

TileCache* GetCacheAndBounds(const ItlRect& src, const ItlRect& dst, int tileSize, ScaleInfo* scale,
                             ItlRect* aligned) {
    *scale = {1, 0, 1.0f, 1.0f};
    float c = 1.0f;
    if (dst.width < src.width && dst.height < src.height) {
        scale->ratioX = static_cast<float>(dst.width) / src.width;
        scale->ratioY = static_cast<float>(dst.height) / src.height;
        c = scale->ratioX > scale->ratioY ? scale->ratioX : scale->ratioY;
    }
    // c > 0 always: both rectangles are clipped to at least one pixel.
    while (c < gIITResamplingThresh) {
        scale->factor *= 2;
        scale->shift += 1;
        c *= 2;
    }
    TileCache* cache = tileSize > 0 ? FindTileCache(tileSize >> scale->shift) : nullptr;
    if (cache != nullptr) {
        const int T = tileSize;
        const int left = T * (src.left / T), top = T * (src.top / T);
        *aligned = {left, top, T + T * ((src.left + src.width - 1) / T) - left,
                    T + T * ((src.top + src.height - 1) / T) - top};
    }
    iit_note_choice(scale->factor, cache ? cache->tileSize : 0);
    return cache;
}

namespace {

// One axis of the destination placement of a tile's part.
struct Axis {
    bool unit;
    float s, o;
    int srcStart, dstStart, imageEnd;

    void place(int partStart, int partLen, int* start, int* len) const {
        if (unit) {
            *start = dstStart + partStart - srcStart;
            *len = partLen;
            return;
        }
        *start = static_cast<int>(o + 0.5f + partStart * s);
        const int end = static_cast<int>(o + 0.5f + (partStart + partLen) * s);
        *len = end - *start;
        if (imageEnd < end) *len = imageEnd - *start;
    }
};

Axis make_axis(int srcStart, int srcLen, int dstStart, int dstLen, int imageEnd) {
    Axis a{srcLen == dstLen, 1.0f, 0.0f, srcStart, dstStart, imageEnd};
    if (!a.unit) {
        a.s = static_cast<float>(dstLen) / srcLen;
        a.o = dstStart - a.s * srcStart;
    }
    return a;
}

int min_of(int a, int b) {
    return a < b ? a : b;
}
int max_of(int a, int b) {
    return a > b ? a : b;
}

} // namespace

iitError iit_tiled_read(const char* path, ItlImage* dest, const ItlRect& src, const ItlRect& dst,
                        int photoW, int photoH, int T, TileCache* cache, const ScaleInfo& scale,
                        const ItlRect& aligned, TileFetch fetch, const void* info,
                        TiledFailure kind) {
    const Axis ax = make_axis(src.left, src.width, dst.left, dst.width, dest->width);
    const Axis ay = make_axis(src.top, src.height, dst.top, dst.height, dest->height);
    const int sh = scale.shift;
    const int srcRight = src.left + src.width, srcBottom = src.top + src.height;
    bool drew = false;
    iitError last = IIT_OK;
    for (int ty = aligned.top; ty < aligned.top + aligned.height; ty += T) {
        for (int tx = aligned.left; tx < aligned.left + aligned.width; tx += T) {
            const int tw = min_of(photoW, tx + T) - tx, th = min_of(photoH, ty + T) - ty;
            ItlImage* tile = nullptr;
            last = fetch(cache, path, info, scale.factor, tx >> sh, ty >> sh, tw >> sh, th >> sh,
                         &tile);
            if (last != IIT_OK) {
                if (kind == TiledFailure::jp2) break; // the rest of this row
                return drew ? last : IIT_ERR_NOTHING;
            }
            if (tile == nullptr) continue; // a TPG tile without data
            const int pl = max_of(tx, src.left), pt = max_of(ty, src.top);
            const int pw = min_of(tx + T, srcRight) - pl, ph = min_of(ty + T, srcBottom) - pt;
            ItlRect to;
            ax.place(pl, pw, &to.left, &to.width);
            ay.place(pt, ph, &to.top, &to.height);
            const ItlRect from = {(pl - tx) >> sh, (pt - ty) >> sh, pw >> sh, ph >> sh};
            itlCopyImage(tile, dest, &from, &to, gIITInterpMethod);
            drew = true;
        }
    }
    if (kind == TiledFailure::jp2) return last;
    return drew ? IIT_OK : IIT_ERR_NOTHING;
}

iitError iitGetImageInfo(const char* path, ImageInfo* info) {
    switch (TypeFromExtension(path)) {
    case kJpeg:
        return ReadJPGInfo(path, info);
    case kJp2: {
        if (!LwMemOpen(path)) return IIT_ERR_OPEN;
        LwImageInfo li = {};
        const bool ok = LwGetInfo(&li) && LwCompatible(&li);
        LwMemClose();
        if (!ok) return IIT_ERR_DECODE;
        *info = {li.width, li.height, li.components};
        return IIT_OK;
    }
    case kTpg:
        return ReadTpgInfo(path, info);
    default:
        return IIT_ERR_TYPE;
    }
}

iitError iitReadImage(const char* path, ItlImage* dest, const ItlRect* srcRect,
                      const ItlRect* dstRect) {
    iit_note_choice(1, 0);
    const int type = TypeFromExtension(path);
    if (type == kNone) return IIT_ERR_TYPE;
    if (std::strlen(path) >= IIT_PATH_MAX) return IIT_ERR_OPEN;
    if (dest == nullptr || srcRect == nullptr || dstRect == nullptr) return IIT_ERR_TYPE;
    switch (type) {
    case kJpeg:
        return ReadJPGImage(path, dest, srcRect, dstRect);
    case kJp2:
        return ReadJP2Image(path, dest, srcRect, dstRect);
    default:
        return ReadTpgImage(path, dest, srcRect, dstRect);
    }
}

ItlImage* iitGetImage(const char* path, const ItlRect* srcRect, int width, int height, int depth) {
    ItlImage* image = static_cast<ItlImage*>(H_MEMORY_pvMalloc(sizeof(ItlImage)));
    if (image == nullptr) return nullptr;
    if (!itlAllocateImage(image, width, height, depth, 1)) {
        H_MEMORY_vFree(image);
        return nullptr;
    }
    const ItlRect dst = {0, 0, width, height};
    if (iitReadImage(path, image, srcRect, &dst) != IIT_OK) {
        itlDeallocateImage(image);
        H_MEMORY_vFree(image);
        return nullptr;
    }
    return image;
}

void iitForceFileClose(void) {
    TpgClose();
    LwFileClose();
    CloseJPGFile();
}
