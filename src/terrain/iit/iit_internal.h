// The toolkit's state shared between its front end, readers and caches.
#pragma once

#include "terrain/iit/iit.h"

extern unsigned char* gIITLoadBuffer;
extern int gIITLoadBufferSize;
extern int gIITInterpMethod;
extern float gIITResamplingThresh;

// 1 JPEG, 2 JPEG 2000, 3 TPG by the path's extension (any case); 0 none.
int TypeFromExtension(const char* path);

// A read's reduction.
struct ScaleInfo {
    int factor;
    int shift;
    float ratioX;
    float ratioY;
};

struct TileCache;

// Reduction and cache choice for clipped rectangles and the photo's tile
// size T (0: none); aligned receives the source widened to whole tiles when
// a cache is chosen.
TileCache* GetCacheAndBounds(const ItlRect& src, const ItlRect& dst, int tileSize, ScaleInfo* scale,
                             ItlRect* aligned);
// Records what a read chose, for iitLastReadChoice.
void iit_note_choice(int factor, int cacheTileSize);

// A fetch of one tile from the cache at the reduced position.
typedef iitError (*TileFetch)(TileCache* cache, const char* path, const void* info, int factor,
                              int x, int y, int w, int h, ItlImage** out);
enum class TiledFailure { tpg, jp2 };
// The tiled read walk shared by TPG and JPEG 2000.
iitError iit_tiled_read(const char* path, ItlImage* dest, const ItlRect& src, const ItlRect& dst,
                        int photoW, int photoH, int tileSize, TileCache* cache,
                        const ScaleInfo& scale, const ItlRect& aligned, TileFetch fetch,
                        const void* info, TiledFailure kind);
ItlImage load_buffer_image(int width, int height, int depth);

iitError ReadJPGImage(const char* path, ItlImage* dest, const ItlRect* src, const ItlRect* dst);
iitError ReadJP2Image(const char* path, ItlImage* dest, const ItlRect* src, const ItlRect* dst);
iitError ReadTpgImage(const char* path, ItlImage* dest, const ItlRect* src, const ItlRect* dst);
iitError ReadJPGInfo(const char* path, ImageInfo* info);
iitError ReadTpgInfo(const char* path, ImageInfo* info);
