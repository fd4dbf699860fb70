// The photo image toolkit: reads a rectangle of a JPEG, JPEG 2000 or TPG
// photo, scaled into a rectangle of the caller's image, decoding tiled
// photos at the reduction the request needs through tile caches.
//
// Calls run in the calling task and must not overlap (the chart code holds
// its resource mutex around every call). Results: 0 success, negative codes.
#pragma once

#include "terrain/iit/itl.h"

typedef int iitError;

enum : iitError {
    IIT_OK = 0,
    IIT_ERR_NO_BUFFER = -1,  // no load buffer; no memory
    IIT_ERR_OPEN = -2,       // file cannot be opened; path too long
    IIT_ERR_TYPE = -3,       // unknown type; JPEG 2000 file unusable
    IIT_ERR_CACHE = -8,      // no cache of that tile size; bad cache size
    IIT_ERR_DECODE = -11,    // decode failed
    IIT_ERR_TOO_LARGE = -17, // decoded picture larger than the load buffer
    IIT_ERR_NOTHING = -18,   // TPG read drew nothing
    IIT_ERR_HEADER = -20,    // JPEG header unreadable
};

// The longest photo path, with its terminating zero, a tile cache can name.
constexpr int IIT_PATH_MAX = 260;

struct ImageInfo {
    int width;
    int height;
    int depth;
};

iitError iitInitToolkit(void* loadBuffer, int bufferSize, int cacheCount, const int* tileSizes,
                        const int* tilesPerCache, void* const* cacheBlocks);
void iitShutdown(void);
// 1 <= threshold <= 2; returns the previous one, or -1.0 when refused.
float iitSetResamplingThreshold(float threshold);
int iitSetInterpolationMethod(int method);
iitError iitGetImageInfo(const char* path, ImageInfo* info);
// Draws the source rectangle of the photo scaled into the destination
// rectangle of dest; what a failing read drew stays.
iitError iitReadImage(const char* path, ItlImage* dest, const ItlRect* srcRect,
                      const ItlRect* dstRect);
// A new image of width x height x depth holding the source rectangle, or
// null; free with itlDeallocateImage and H_MEMORY_vFree.
ItlImage* iitGetImage(const char* path, const ItlRect* srcRect, int width, int height, int depth);
iitError iitEmptyCache(int tileSize);
iitError iitResizeCache(int tileSize, int tileCount, void* memoryBlock);
void iitForceFileClose(void);

// What the last tiled-format read chose: its reduction factor and the tile
// size of its cache (0 for none). For tools and tests.
void iitLastReadChoice(int* factor, int* cacheTileSize);
