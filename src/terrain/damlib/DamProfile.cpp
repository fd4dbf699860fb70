// Queries over more than one tile: the depth profile under a polyline and the
// contour query over a rectangle. Both load the tiles they need themselves
// and release them again afterwards.
#include "terrain/damlib/dam_internal.h"

#include "core/runtime/h_memory.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int kNoData = 16777216;
constexpr int kProfileTiles = 64;
constexpr int kContourTiles = 16;

template <class T> T* alloc(int n) {
    if (n <= 0 || static_cast<uint64_t>(n) * sizeof(T) > H_MEMORY_MAX_REQUEST) return nullptr;
    return static_cast<T*>(H_MEMORY_pvMallocNoWait(static_cast<U32>(n * sizeof(T))));
}

void release_unless_busy(int index) {
    // A tile one of whose stages is loading stays; the manager refuses it.
    DatasetMgr_ReleaseTile(index);
}

uint32_t isqrt(uint32_t v) {
    uint32_t r = static_cast<uint32_t>(std::sqrt(static_cast<double>(v)));
    while (static_cast<uint64_t>(r) * r > v)
        --r;
    while (static_cast<uint64_t>(r + 1) * (r + 1) <= v)
        ++r;
    return r;
}

} // namespace

namespace {

// What the float and fixed-point resamplers share: the end points, the
// cumulative lengths and the walk along the segments. Ops gives the
// arithmetic: a segment's length, the target distance of sample i and the
// point `part` of `span` along from a to b.
template <class T, class Ops>
int resample(const T* xs, const T* ys, int count, T* outXs, T* outYs, int n, Ops ops) {
    if (count < 1 || n < 1) return -1;
    T* len = alloc<T>(count);
    if (len == nullptr) return -1;
    outXs[0] = xs[0];
    outYs[0] = ys[0];
    outXs[n - 1] = xs[count - 1];
    outYs[n - 1] = ys[count - 1];
    if (n >= 3 && count >= 2) {
        len[0] = 0;
        for (int k = 1; k < count; ++k)
            len[k] = len[k - 1] + ops.length(xs[k] - xs[k - 1], ys[k] - ys[k - 1]);
        int j = 0;
        for (int i = 1; i <= n - 2; ++i) {
            const T d = ops.target(i, len[count - 1], n);
            while (j < count - 2 && d > len[j + 1])
                ++j;
            const T part = d - len[j], span = len[j + 1] - len[j];
            outXs[i] = ops.along(xs[j], xs[j + 1], part, span);
            outYs[i] = ops.along(ys[j], ys[j + 1], part, span);
        }
    }
    H_MEMORY_vFree(len);
    return 0;
}

struct FloatOps {
    float length(float dx, float dy) const { return std::sqrt(dx * dx + dy * dy); }
    float target(int i, float total, int n) const {
        return static_cast<float>(i) * (total / static_cast<float>(n - 1));
    }
    float along(float a, float b, float part, float span) const {
        return span != 0.0f ? a + (b - a) * (part / span) : a;
    }
};

// Integer square root (rounded down) of the squared length in 32 bits;
// divisions truncate toward zero.
struct FixedOps {
    int length(int dx, int dy) const {
        const uint32_t ux = static_cast<uint32_t>(dx), uy = static_cast<uint32_t>(dy);
        return static_cast<int>(isqrt(ux * ux + uy * uy));
    }
    int target(int i, int total, int n) const {
        return static_cast<int>(static_cast<int64_t>(i) * total / (n - 1));
    }
    int along(int a, int b, int part, int span) const {
        return span != 0 ? a + static_cast<int>(int64_t{b - a} * part / span) : a;
    }
};

} // namespace

int InterpPolyLine(const float* xs, const float* ys, int count, float* outXs, float* outYs, int n) {
    return resample(xs, ys, count, outXs, outYs, n, FloatOps{});
}

int InterpPolyLine_Fix(const int* xs, const int* ys, int count, int* outXs, int* outYs, int n) {
    return resample(xs, ys, count, outXs, outYs, n, FixedOps{});
}

void DamTile_GetZProfile(DamTile* t, const float* xs, const float* ys, int count, int* zs,
                         int* next) {
    int tree = 0;
    int i = *next;
    for (; i < count; ++i) {
        int x = DamFixed_FromFloat(xs[i]) - t->minX;
        int y = DamFixed_FromFloat(ys[i]) - t->minY;
        if (t->cellSize > 0) {
            x = static_cast<int>(static_cast<int64_t>(x) * 8 / t->cellSize);
            y = static_cast<int>(static_cast<int64_t>(y) * 8 / t->cellSize);
        }
        int z = 0, water = 0;
        if (DamTree_GetMeshValue(t->trees[tree], x, y, &z, &water, nullptr, nullptr)) {
            zs[i] = z;
            continue;
        }
        if (DamTree_GetMeshValue(t->trees[1 - tree], x, y, &z, &water, nullptr, nullptr)) {
            tree = 1 - tree;
            zs[i] = z;
            continue;
        }
        break;
    }
    *next = i;
}

int DatasetMgr_GetZProfile(const float* xs, const float* ys, int n, int* out) {
    int mine[kProfileTiles];
    int held = 0;
    for (int i = 0; i < n;) {
        const int index = DatasetMgr_FindTileByPos(xs[i], ys[i]);
        if (index < 0) {
            out[i++] = 0;
            continue;
        }
        if (gDatasetMgr.tileObjects[index] == nullptr) {
            if (!DatasetMgr_LoadTile(index)) break;
            if (held == kProfileTiles) {
                release_unless_busy(mine[0]);
                std::memmove(mine, mine + 1, sizeof(int) * (kProfileTiles - 1));
                --held;
            }
            mine[held++] = index;
        }
        int next = i;
        DamTile_GetZProfile(gDatasetMgr.tileObjects[index], xs, ys, n, out, &next);
        if (next == i) out[next++] = 0;
        i = next;
    }
    for (int k = 0; k < held; ++k)
        release_unless_busy(mine[k]);
    return 0;
}

int GetZProfile(const double* xs, const double* ys, int pointCount, int n, int mode, int* out,
                double* sampleXs, double* sampleYs) {
    if (xs == nullptr || ys == nullptr || out == nullptr || pointCount < 1 || n < 1) return 0;
    float* px = alloc<float>(pointCount);
    float* py = alloc<float>(pointCount);
    float* sx = alloc<float>(n);
    float* sy = alloc<float>(n);
    auto done = [&](int result) {
        for (float* p : {px, py, sx, sy})
            if (p != nullptr) H_MEMORY_vFree(p);
        return result;
    };
    if (px == nullptr || py == nullptr || sx == nullptr || sy == nullptr) return done(0);
    const double ox = gDatasetMgr.header.originX, oy = gDatasetMgr.header.originY;
    for (int k = 0; k < pointCount; ++k) {
        px[k] = static_cast<float>(xs[k] - ox);
        py[k] = static_cast<float>(ys[k] - oy);
    }
    if (pointCount == n) {
        std::memcpy(sx, px, sizeof(float) * n);
        std::memcpy(sy, py, sizeof(float) * n);
    } else if (pointCount < 2 || InterpPolyLine(px, py, pointCount, sx, sy, n) != 0) {
        // A single vertex has no line to resample along.
        return done(0);
    }
    if (sampleXs != nullptr && sampleYs != nullptr) {
        for (int k = 0; k < n; ++k) {
            sampleXs[k] = static_cast<double>(sx[k]) + ox;
            sampleYs[k] = static_cast<double>(sy[k]) + oy;
        }
    }
    DatasetMgr_GetZProfile(sx, sy, n, out);
    if (mode == 0) {
        for (int k = 0; k < n; ++k) {
            const int v = out[k];
            const float f = v == kNoData ? -99999.0f : v == 0 ? 0.0f : static_cast<float>(v) / 8.0f;
            std::memcpy(&out[k], &f, sizeof f);
        }
    } else if (mode == 2) {
        for (int k = 0; k < n; ++k)
            if (out[k] != kNoData) out[k] = static_cast<int>(static_cast<uint32_t>(out[k]) << 13);
    }
    return done(1);
}

int DatasetMgr_GetContourLines(const DamBounds* rect) {
    int tiles[kContourTiles];
    const int count = DatasetMgr_GetTilesInRect(rect, 1, tiles, kContourTiles);
    int reached = count > 0 ? count : 0;
    int rc = 0;
    for (int k = 0; k < reached; ++k) {
        if (gDatasetMgr.tileObjects[tiles[k]] == nullptr && !DatasetMgr_LoadTile(tiles[k])) {
            rc = -11;
            reached = k;
            break;
        }
    }
    for (int k = 0; k < reached; ++k)
        release_unless_busy(tiles[k]);
    return rc;
}

int GetContourLines(const DamRect* rect, const int* grid, int, int, int, int* buffer, int capacity,
                    DamHeightMap* heightMap) {
    if (rect == nullptr || grid == nullptr) return 0;
    const int width = grid[1], height = grid[2];
    void* ownMap = nullptr;
    void* ownBuffer = nullptr;
    if (heightMap != nullptr) {
        if (heightMap->width != width || heightMap->height != height || heightMap->type != 4)
            return 0;
    } else {
        const uint64_t bytes =
            static_cast<uint64_t>(width > 0 ? width : 0) * (height > 0 ? height : 0) * 4;
        if (bytes == 0 || bytes > H_MEMORY_MAX_REQUEST) return 0;
        ownMap = H_MEMORY_pvMallocNoWait(static_cast<U32>(bytes));
        if (ownMap == nullptr) return 0;
    }
    if (buffer == nullptr) {
        ownBuffer = H_MEMORY_pvMallocNoWait(393216);
        if (ownBuffer == nullptr) {
            if (ownMap != nullptr) H_MEMORY_vFree(ownMap);
            return 0;
        }
        capacity = 98304;
    }
    (void)capacity;
    DamBounds q{};
    q.rect = *rect;
    q.rect.west -= gDatasetMgr.header.originX;
    q.rect.east -= gDatasetMgr.header.originX;
    q.rect.south -= gDatasetMgr.header.originY;
    q.rect.north -= gDatasetMgr.header.originY;
    const int rc = DatasetMgr_GetContourLines(&q);
    if (ownMap != nullptr) H_MEMORY_vFree(ownMap);
    if (ownBuffer != nullptr) H_MEMORY_vFree(ownBuffer);
    return rc == 0 ? 1 : 0;
}
