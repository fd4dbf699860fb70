// What the platform and the view task call of the 3D chart below the chart
// libraries: the photo image toolkit's memory and its start and stop (a load
// buffer for whole decoded photos and three tile caches, 256, 128 and 64
// pixels a side, for the tiled photo formats, shared by the aerial photos of
// the chart images and the 3D chart's textures), and the read of the
// graphics plane for a screen dump.
#include "chart/t_chart_3d.h"
#include "core/l_mutex.h"
#include "core/lsvc.h"
#include "terrain/iit/iit.h"
#include "terrain/iit/iitcache.h"

#include "host/host_dev.h"

#include <cstddef>
#include <fcntl.h>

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

constexpr size_t kPlaneBytes = 800 * 480 * 2;

} // namespace

void T_CHART_3D_vInitImageToolkit(void) {
    MutexHold toolkit(RES_IIT);
    iitInitToolkit(iitLoadBuffer, kLoadBufferBytes, 3, tileSizes, tileNum, tileCachePtr);
}

void T_CHART_3D_vShutdownImageToolkit(void) {
    MutexHold toolkit(RES_IIT);
    iitShutdown();
}

void T_CHART_3D_vDumpActiveDisplayBuffer(U32* pu32Buffer) {
    if (!pu32Buffer) return;
    const int fd = host_open("/dev/fb0", O_RDONLY);
    if (fd <= 0) return;
    auto* out = reinterpret_cast<unsigned char*>(pu32Buffer);
    size_t done = 0;
    while (done < kPlaneBytes) {
        const ssize_t n = host_read(fd, out + done, kPlaneBytes - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    host_close(fd);
}
