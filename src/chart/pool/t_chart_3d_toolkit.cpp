// The photo image toolkit's memory and its start and stop (a load buffer for
// whole decoded photos and three tile caches, 256, 128 and 64 pixels a side,
// for the tiled photo formats, shared by the aerial photos of the chart
// images and the 3D chart's textures), which the chart views hand the
// platform's set-up.
#include "chart/pool/t_chart_pool.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "terrain/iit/iit.h"
#include "terrain/iit/iitcache.h"

#include <cstddef>

namespace {

constexpr int kLoadBufferBytes = 3145728;
constexpr int tileSizes[] = {256, 128, 64};
constexpr int tileNum[] = {64, 128, 256};

// A cache area holds its tile records, then the tiles' 16-bit pixels.
constexpr size_t cache_bytes(int size, int count) {
    return (sizeof(Tile) + static_cast<size_t>(size) * size * 2) * count;
}

unsigned char iitLoadBuffer[kLoadBufferBytes];
alignas(std::max_align_t) unsigned char s_u8TileCache_0[cache_bytes(tileSizes[0], tileNum[0])];
alignas(std::max_align_t) unsigned char s_u8TileCache_1[cache_bytes(tileSizes[1], tileNum[1])];
alignas(std::max_align_t) unsigned char s_u8TileCache_2[cache_bytes(tileSizes[2], tileNum[2])];
void* const tileCachePtr[] = {s_u8TileCache_0, s_u8TileCache_1, s_u8TileCache_2};

} // namespace

void T_CHART_3D_vInitImageToolkit(void) {
    MutexHold toolkit(RES_IIT);
    iitInitToolkit(iitLoadBuffer, kLoadBufferBytes, 3, tileSizes, tileNum, tileCachePtr);
}

void T_CHART_3D_vShutdownImageToolkit(void) {
    MutexHold toolkit(RES_IIT);
    iitShutdown();
}
