// Tile caches: a fixed set of RGB565 tiles per tile size in a block of the
// caller's, kept most recently used first; a miss reuses the tile used
// longest ago, and a miss that cannot be decoded keeps every tile.
#include "terrain/iit/iitcache.h"

#include "core/runtime/h_memory.h"
#include "terrain/iit/iit_internal.h"
#include "terrain/iit/lw_interface.h"
#include "terrain/iit/tpglib.h"

#include <cstring>
#include <utility>

TileCache* gTileCacheArr = nullptr;
unsigned int gTileCacheArrCount = 0;

namespace {

int s_hits = 0;
int s_misses = 0;

void unlink(Tile* t) {
    t->prev->next = t->next;
    t->next->prev = t->prev;
}

void insert_front(TileCache* c, Tile* t) {
    t->prev = &c->firstTile;
    t->next = c->firstTile.next;
    c->firstTile.next->prev = t;
    c->firstTile.next = t;
}

void insert_back(TileCache* c, Tile* t) {
    t->next = &c->lastTile;
    t->prev = c->lastTile.prev;
    c->lastTile.prev->next = t;
    c->lastTile.prev = t;
}

Tile* lookup(TileCache* c, const char* path, int x, int y) {
    for (Tile* t = c->firstTile.next; t != &c->lastTile && t->filename[0] != '\0'; t = t->next) {
        if (t->tilePosX == x && t->tilePosY == y && std::strcmp(t->filename, path) == 0) return t;
    }
    return nullptr;
}

// What decodes a missed tile into the load-buffer image: 1 decoded, 0 a
// tile without data, or an error.
template <class Decode>
iitError fetch(TileCache* c, const char* path, int x, int y, int w, int h, int depth, int room,
               bool clearFirst, Decode decode, ItlImage** out) {
    *out = nullptr;
    if (c == nullptr || c->tiles == nullptr || path == nullptr) return IIT_ERR_CACHE;
    // A cache key is the whole path: a longer one is refused, not cut short.
    if (std::strlen(path) >= IIT_PATH_MAX) return IIT_ERR_OPEN;
    if (Tile* t = lookup(c, path, x, y)) {
        ++s_hits;
        unlink(t);
        insert_front(c, t);
        *out = &t->image;
        return IIT_OK;
    }
    ++s_misses;
    Tile* t = c->lastTile.prev;
    unlink(t);
    iitError result = IIT_ERR_TOO_LARGE;
    bool cleared = false;
    if (w >= 1 && h >= 1 && w <= c->tileSize && h <= c->tileSize &&
        static_cast<U64>(w) * h * depth <= static_cast<U64>(room < 0 ? 0 : room)) {
        if (clearFirst) {
            std::memset(t->image.data, 0, t->image.imageSize);
            cleared = true;
        }
        ItlImage decoded = load_buffer_image(w, h, depth);
        const int d = decode(decoded);
        if (d == 1) {
            if (!cleared) std::memset(t->image.data, 0, t->image.imageSize);
            std::strcpy(t->filename, path);
            t->tilePosX = x;
            t->tilePosY = y;
            const ItlRect corner = {0, 0, w, h};
            itlCopyImage(&decoded, &t->image, nullptr, &corner, ITL_METHOD_PLAIN);
            insert_front(c, t);
            *out = &t->image;
            return IIT_OK;
        }
        result = d;
    }
    if (cleared) t->filename[0] = '\0';
    insert_back(c, t);
    return result;
}

} // namespace

iitError InitTileCache(TileCache* c, int tileSize, int tileCount, void* block) {
    if (tileCount < 1 || tileCount > IIT_CACHE_MAX_TILES) return IIT_ERR_CACHE;
    if (c == nullptr) return IIT_OK;
    std::memset(c, 0, sizeof *c);
    c->firstTile.next = &c->lastTile;
    c->lastTile.prev = &c->firstTile;
    if (block == nullptr || tileSize < 1) return IIT_OK;
    c->tileSize = tileSize;
    c->tileCount = tileCount;
    c->tiles = static_cast<Tile*>(block);
    std::memset(c->tiles, 0, sizeof(Tile) * tileCount);
    unsigned char* pixels = static_cast<unsigned char*>(block) + sizeof(Tile) * tileCount;
    const size_t tileBytes = static_cast<size_t>(tileSize) * tileSize * 2;
    for (int i = 0; i < tileCount; ++i) {
        Tile* t = &c->tiles[i];
        t->image = {pixels + i * tileBytes, tileSize, tileSize, 2,
                    static_cast<unsigned int>(tileBytes)};
        insert_front(c, t);
    }
    return IIT_OK;
}

iitError InitTileCaches(const int* tileSizes, const int* tileCounts, void* const* blocks, int n) {
    gTileCacheArrCount = 0;
    if (n <= 0) return IIT_OK;
    const U64 bytes = static_cast<U64>(n) * sizeof(TileCache);
    if (bytes > H_MEMORY_MAX_REQUEST) return IIT_ERR_NO_BUFFER;
    gTileCacheArr = static_cast<TileCache*>(H_MEMORY_pvMalloc(static_cast<U32>(bytes)));
    if (gTileCacheArr == nullptr) return IIT_ERR_NO_BUFFER;
    std::memset(static_cast<void*>(gTileCacheArr), 0, bytes);
    for (int i = 0; i < n; ++i) {
        const iitError e = InitTileCache(&gTileCacheArr[i], tileSizes[i], tileCounts[i], blocks[i]);
        if (e != IIT_OK) {
            ReleaseAllTileCaches();
            return e;
        }
        ++gTileCacheArrCount;
    }
    return IIT_OK;
}

void ReleaseTileCache(TileCache* c) {
    for (int i = 0; c->tiles != nullptr && i < c->tileCount; ++i)
        c->tiles[i].image.data = nullptr;
    c->tileSize = 0;
    c->tiles = nullptr;
    c->tileCount = 0;
    c->firstTile.next = &c->lastTile;
    c->lastTile.prev = &c->firstTile;
}

void ReleaseAllTileCaches(void) {
    if (gTileCacheArr == nullptr) return;
    for (unsigned int i = 0; i < gTileCacheArrCount; ++i)
        ReleaseTileCache(&gTileCacheArr[i]);
    H_MEMORY_vFree(gTileCacheArr);
    gTileCacheArr = nullptr;
    gTileCacheArrCount = 0;
}

void EmptyCache(TileCache* c) {
    for (Tile* t = c->firstTile.next; t != &c->lastTile && t->filename[0] != '\0'; t = t->next)
        t->filename[0] = '\0';
}

iitError ResizeCache(TileCache* c, int tileCount, void* block) {
    if (tileCount == c->tileCount) return IIT_OK;
    if (tileCount < 1 || tileCount > IIT_CACHE_MAX_TILES) return IIT_ERR_CACHE;
    const int tileSize = c->tileSize;
    ReleaseTileCache(c);
    return InitTileCache(c, tileSize, tileCount, block);
}

TileCache* FindTileCache(int tileSize) {
    for (unsigned int i = 0; gTileCacheArr != nullptr && i < gTileCacheArrCount; ++i)
        if (gTileCacheArr[i].tileSize == tileSize && tileSize > 0) return &gTileCacheArr[i];
    return nullptr;
}

iitError iitEmptyCache(int tileSize) {
    TileCache* c = FindTileCache(tileSize);
    if (c == nullptr) return IIT_ERR_CACHE;
    EmptyCache(c);
    return IIT_OK;
}

iitError iitResizeCache(int tileSize, int tileCount, void* block) {
    TileCache* c = FindTileCache(tileSize);
    return c == nullptr ? IIT_ERR_CACHE : ResizeCache(c, tileCount, block);
}

iitError LoadTpgTile(TileCache* c, const char* path, const TpgInfo*, int factor, int x, int y,
                     int w, int h, ItlImage** out) {
    const int f = factor > 1 ? factor : 1;
    return fetch(
        c, path, x, y, w, h, 3, gIITLoadBufferSize, false,
        [&](ItlImage& img) -> int {
            const ItlRect region = {x * f, y * f, w * f, h * f};
            int hasData = 0;
            if (!TpgDecompress(&img, &region, factor, &hasData)) return IIT_ERR_DECODE;
            return hasData ? 1 : 0;
        },
        out);
}

iitError LoadJP2Tile(TileCache* c, const char* path, const LwImageInfo* info, int factor, int x,
                     int y, int w, int h, ItlImage** out) {
    return fetch(
        c, path, x, y, w, h, info->components, LwMemPixelRoom(), true,
        [&](ItlImage& img) -> int {
            const ItlRect region = {x, y, w, h};
            return LwDecompress(&img, &region, factor) ? 1 : IIT_ERR_DECODE;
        },
        out);
}

void BubbleSort(int* a, int* b, int n) {
    for (int i = 0; i < n - 1; ++i) {
        int best = i;
        for (int j = i + 1; j < n; ++j)
            if (a[j] > a[best]) best = j;
        if (best != i) {
            std::swap(a[i], a[best]);
            std::swap(b[i], b[best]);
        }
    }
}

void iitCacheCounters(int* hits, int* misses) {
    *hits = s_hits;
    *misses = s_misses;
}

void iitResetCacheCounters(void) {
    s_hits = 0;
    s_misses = 0;
}
