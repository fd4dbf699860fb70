// Tile caches: decoded photo tiles as RGB565 in caller-provided blocks, one
// cache per tile size, in most-recently-used order.
#pragma once

#include "terrain/iit/iit.h"

enum ELoadStatus {
    eLoadStatus_unloaded = 0,
    eLoadStatus_loading = 1,
    eLoadStatus_inMem = 2,
};

struct Tile {
    Tile* prev; // towards the most recently used end
    Tile* next; // towards the least recently used end
    ItlImage image;
    char filename[IIT_PATH_MAX]; // empty: holds nothing
    int tilePosX;                // at the reduced resolution it was decoded at
    int tilePosY;
    ELoadStatus status;
};

struct TileCache {
    int tileSize;
    Tile* tiles;
    int tileCount;
    Tile firstTile; // head sentinel: its next is the most recently used tile
    Tile lastTile;  // tail sentinel: its prev is the least recently used tile
};

constexpr int IIT_CACHE_MAX_TILES = 1000;

// Bytes a cache's memory block needs: the Tile records, then the pixels.
constexpr size_t iitCacheBlockSize(int tileSize, int tileCount) {
    return static_cast<size_t>(tileCount) *
           (sizeof(Tile) + static_cast<size_t>(tileSize) * tileSize * 2);
}

extern TileCache* gTileCacheArr;
extern unsigned int gTileCacheArrCount;

struct TpgInfo;
struct LwImageInfo;

iitError InitTileCaches(const int* tileSizes, const int* tileCounts, void* const* blocks, int n);
iitError InitTileCache(TileCache* cache, int tileSize, int tileCount, void* block);
void ReleaseAllTileCaches(void);
void ReleaseTileCache(TileCache* cache);
void EmptyCache(TileCache* cache);
iitError ResizeCache(TileCache* cache, int tileCount, void* block);
// The first cache of that tile size, or null.
TileCache* FindTileCache(int tileSize);
iitError LoadTpgTile(TileCache* cache, const char* path, const TpgInfo* info, int factor, int x,
                     int y, int w, int h, ItlImage** out);
iitError LoadJP2Tile(TileCache* cache, const char* path, const LwImageInfo* info, int factor, int x,
                     int y, int w, int h, ItlImage** out);
void BubbleSort(int* a, int* b, int n);

// Lookups since the last reset that found their tile, and those that did
// not. For tools and tests.
void iitCacheCounters(int* hits, int* misses);
void iitResetCacheCounters(void);
