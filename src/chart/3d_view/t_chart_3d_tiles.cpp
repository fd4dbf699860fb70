// The 3D chart task's bookkeeping that needs neither the renderer nor the
// kernel: the height colour map, the drawing order of the tiles around the
// camera and the directory of datasets on the cards.
#include "chart/3d_view/t_chart_3d_view.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/ls_fs.h"
#include "core/runtime/u_file.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct ELEVATION_MAP {
    U8 u8tColor[3]; // red, green, blue
    U8 u8Index;
};

// Deep water dark blue-green to shallow light blue, then sand yellow above
// the waterline; the white stop only closes the last segment.
constexpr std::array<ELEVATION_MAP, 7> s_ElevationMap{{
    {{17, 82, 97}, 0},
    {{46, 115, 135}, 42},
    {{76, 169, 196}, 84},
    {{78, 203, 236}, 127},
    {{255, 244, 89}, 129},
    {{255, 244, 89}, 255},
    {{255, 255, 255}, 255},
}};

constexpr S64 kWorldWidthMM = 40076600;
constexpr S64 kHalfWorldMM = 20038300;

S64 edge_ring(S64 a, S64 b) {
    return std::min(std::llabs(a), std::llabs(b)) / CHART_3D_RING_MM;
}

} // namespace

S64 t_chart_3d_wrap(S64 x) {
    if (x > kHalfWorldMM) return x - kWorldWidthMM;
    if (x < -kHalfWorldMM) return x + kWorldWidthMM;
    return x;
}

void t_chart_3d_build_color_map(COLOR (*map)[256]) {
    for (int j = 0; j < 256; ++j) {
        // The segment starts at the last stop reached, the last one at the
        // stop before the closing one.
        size_t i = 0;
        while (i + 2 < s_ElevationMap.size() && s_ElevationMap[i + 1].u8Index <= j)
            ++i;
        const ELEVATION_MAP& a = s_ElevationMap[i];
        const ELEVATION_MAP& b = s_ElevationMap[i + 1];
        const int L = b.u8Index - a.u8Index;
        int c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = L == 0 ? a.u8tColor[k]
                          : a.u8tColor[k] +
                                ((j - a.u8Index) * (b.u8tColor[k] - a.u8tColor[k]) + L / 2) / L;
        map[j][0] = 0;
        for (U32 k = 1; k < 256; ++k)
            map[j][k] = static_cast<COLOR>(((static_cast<U32>(c[0]) * k + 255) & 0xF800) |
                                           (((static_cast<U32>(c[1]) * k + 255) >> 10) << 5) |
                                           ((static_cast<U32>(c[2]) * k + 255) >> 11));
    }
}

void t_chart_3d_order_tiles(const int* tiles, const DamRect* extents, int count, S64 x, S64 y,
                            U32* order) {
    count = std::min(count, CHART_3D_MAX_DRAW_TILES);
    std::array<S64, CHART_3D_MAX_DRAW_TILES> ring{};
    for (int i = 0; i < count; ++i) {
        const DamRect& e = extents[i];
        const S64 rx = edge_ring(t_chart_3d_wrap(static_cast<S64>(e.west) - x),
                                 t_chart_3d_wrap(static_cast<S64>(e.east) - x));
        const S64 ry = edge_ring(static_cast<S64>(e.south) - y, static_cast<S64>(e.north) - y);
        ring[static_cast<size_t>(i)] = std::max(rx, ry);
    }
    int n = 0;
    for (S64 r = 0; r < CHART_3D_RINGS; ++r)
        for (int i = 0; i < count; ++i)
            if (ring[static_cast<size_t>(i)] == r) order[n++] = static_cast<U32>(tiles[i]);
    // Far tiles still get drawn, after the near ones.
    for (int i = 0; i < count; ++i)
        if (ring[static_cast<size_t>(i)] >= CHART_3D_RINGS) order[n++] = static_cast<U32>(tiles[i]);
}

int t_chart_3d_walk_frame(const U32* order, int count, int* iter, bool loadNone,
                          const std::function<bool(int)>& cached,
                          const std::function<void(int tile, bool fresh)>& draw) {
    count = std::clamp(count, 0, CHART_3D_MAX_DRAW_TILES);
    int handled = 0;
    while (handled < count) {
        const int tile = static_cast<int>(order[*iter % count]);
        const bool fresh = !cached(tile);
        if (fresh && loadNone) break;
        draw(tile, fresh);
        ++*iter;
        ++handled;
        // At most one new tile a frame keeps the picture responsive.
        if (fresh) break;
    }
    return handled;
}

U32 t_chart_3d_scan_folder(const char* folder, int slot, CHART_3D_DIR_ENTRY* dir, U32 count) {
    KORVID_DIR* d = FS_OpenDir(folder);
    if (!d) return count;
    while (count < CHART_3D_MAX_DATASETS) {
        KORVID_DIRENT* e = FS_ReadDir(d);
        if (!e) break;
        char name[256];
        FS_DirEnt2Name(e, name);
        if (!U_FILE_bCheckExtension(name, "DDS")) continue;
        char* path = U_FILE_psComposeFileName(folder, name);
        if (!path) continue;
        DamRect r{};
        if (!ReadDatasetExtents(path, &r)) {
            log_me("3D chart: no extents in %s", path);
            H_MEMORY_vFree(path);
            continue;
        }
        CHART_3D_DIR_ENTRY& entry = dir[count++];
        entry = CHART_3D_DIR_ENTRY{};
        entry.sChartBounds = BOX_BOUNDS{static_cast<S32>(r.south), static_cast<S32>(r.west),
                                        static_cast<S32>(r.north), static_cast<S32>(r.east)};
        entry.filename = path;
        entry.nDevice = slot;
    }
    FS_CloseDir(d);
    return count;
}

void t_chart_3d_clear_directory(CHART_3D_DIR_ENTRY* dir, U32 count) {
    for (U32 i = 0; i < count; ++i) {
        H_MEMORY_vFree(dir[i].filename);
        dir[i] = CHART_3D_DIR_ENTRY{};
    }
}

bool t_chart_3d_contains(const BOX_BOUNDS& b, const POINT& p) {
    return b.s32West < p.x && p.x < b.s32East && b.s32South < p.y && p.y < b.s32North;
}

CHART_3D_DIR_ENTRY* t_chart_3d_find_dataset(CHART_3D_DIR_ENTRY* dir, U32 count, const POINT& p) {
    for (U32 i = 0; i < count; ++i)
        if (t_chart_3d_contains(dir[i].sChartBounds, p)) return &dir[i];
    return nullptr;
}
