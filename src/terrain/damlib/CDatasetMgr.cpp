// The dataset manager: reads a dataset file's header, tile directory, tile
// file table and supertile table, finds tiles by point and rectangle, and
// owns the tile objects.
#include "terrain/damlib/dam_internal.h"

#include "core/runtime/byte_cursor.h"
#include "core/runtime/h_memory.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <string>

DatasetMgr gDatasetMgr;
char gDatasetFileName[kDamPathMax];

namespace {
constexpr size_t kHeaderSize = 112;
constexpr size_t kEntrySize = 80;
constexpr size_t kFileInfoSize = 8;
constexpr size_t kSupertileSize = 64;

void read_bounds(ByteReader& r, DamBounds* b) {
    b->info0 = static_cast<int32_t>(r.u32le());
    b->info1 = static_cast<int32_t>(r.u32le());
    b->rect.west = std::bit_cast<double>(r.u64le());
    b->rect.south = std::bit_cast<double>(r.u64le());
    b->rect.east = std::bit_cast<double>(r.u64le());
    b->rect.north = std::bit_cast<double>(r.u64le());
}

float f32(ByteReader& r) {
    return std::bit_cast<float>(r.u32le());
}

bool inside(const DamRect& r, double x, double y) {
    return r.west <= x && x <= r.east && r.south <= y && y <= r.north;
}

bool overlaps(const DamRect& a, const DamRect& q) {
    return std::fmax(a.west, q.west) < std::fmin(a.east, q.east) &&
           std::fmax(a.south, q.south) < std::fmin(a.north, q.north);
}

void fill_fix(DamFixInfo* fix, const DamRect& r, float minZ, float maxZ) {
    fix->west = DamFixed_FromFloat(static_cast<float>(r.west));
    fix->south = DamFixed_FromFloat(static_cast<float>(r.south));
    fix->east = DamFixed_FromFloat(static_cast<float>(r.east));
    fix->north = DamFixed_FromFloat(static_cast<float>(r.north));
    fix->minZ = DamFixed_FromFloat(minZ);
    fix->maxZ = DamFixed_FromFloat(maxZ);
    fix->valid = 1;
}

int first_tile(const DamSupertile& s) {
    return s.firstTileBase + s.firstTileOffset;
}

// The tables the searches trust: every supertile's tile range inside the
// directory, every tile's supertile id inside the supertile table.
bool supertiles_consistent(const DatasetMgr& m) {
    if (m.supertileCount == 0) return true;
    for (int i = 0; i < m.tileCount; ++i)
        if (m.tileFiles[i].supertileId >= m.supertileCount) return false;
    for (int s = 0; s < m.supertileCount; ++s) {
        const DamSupertile& st = m.supertiles[s];
        const int64_t first = static_cast<int64_t>(st.firstTileBase) + st.firstTileOffset;
        if (st.tileCount != 0 && (first < 0 || first + st.tileCount > m.tileCount)) return false;
    }
    return true;
}
// folder + stem (at most stemMax characters, stopping at a NUL) + extension,
// cut to the path buffer.
void join_path(char* out, const char* folder, const char* stem, size_t stemMax, const char* ext) {
    std::string p(folder);
    p.append(stem, strnlen(stem, stemMax));
    p += ext;
    const size_t n = std::min(p.size(), static_cast<size_t>(kDamPathMax - 1));
    std::memcpy(out, p.data(), n);
    out[n] = 0;
}
} // namespace

bool DamVersionAccepted(const char version[8]) {
    if (std::memcmp(version, "DNV", 3) != 0) return false;
    static const char kMin[8] = {'D', 'N', 'V', '2', '0', '0', 'a', '0'};
    for (int i = 0; i < 8; ++i) {
        const auto a = static_cast<unsigned char>(version[i]);
        const auto b = static_cast<unsigned char>(kMin[i]);
        if (a != b) return a > b;
        if (a == 0) break;
    }
    return true;
}

bool DamReadHeader(FILE* f, DamHeader* h) {
    U8 raw[kHeaderSize];
    if (std::fread(raw, 1, sizeof raw, f) != sizeof raw) return false;
    ByteReader r(raw, sizeof raw);
    read_bounds(r, &h->bounds);
    r.copy(h->version, 8);
    h->originX = std::bit_cast<double>(r.u64le());
    h->originY = std::bit_cast<double>(r.u64le());
    h->minZ = f32(r);
    h->maxZ = f32(r);
    h->info2 = static_cast<int32_t>(r.u32le());
    h->info3 = static_cast<int32_t>(r.u32le());
    h->resolution = std::bit_cast<double>(r.u64le());
    h->tileCount = static_cast<int32_t>(r.u32le());
    h->formatFlags = r.u16le();
    h->contentFlags = r.u16le();
    h->supertileCols = r.u16le();
    h->supertileRows = r.u16le();
    h->tileDirOffset = r.u32le();
    h->tileFileInfoOffset = r.u32le();
    h->supertileOffset = r.u32le();
    return r.ok();
}

int DatasetMgr_Open(const char* path) {
    DatasetMgr& m = gDatasetMgr;
    DatasetMgr_CloseDataset();
    std::memset(&m.header, 0, sizeof m.header);
    m.originXFix = m.originYFix = 0;
    std::memset(m.supertileFix, 0, sizeof m.supertileFix);
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return 0;
    const char* slash = std::strrchr(path, '/');
    const size_t dirLen = slash != nullptr ? static_cast<size_t>(slash - path + 1) : 0;
    if (dirLen < kDamPathMax) {
        std::memcpy(m.dataPath, path, dirLen);
        m.dataPath[dirLen] = 0;
    } else {
        m.dataPath[0] = 0;
    }
    bool ok = DamReadHeader(f, &m.header) && DamVersionAccepted(m.header.version);
    if (ok) {
        m.tileCount = m.header.tileCount;
        m.originXFix = DamFixed_FromFloat(static_cast<float>(m.header.originX));
        m.originYFix = DamFixed_FromFloat(static_cast<float>(m.header.originY));
        ok = m.tileCount >= 0 && m.tileCount < kDamMaxTiles;
    }
    if (ok) {
        std::memset(m.tileObjects, 0, sizeof m.tileObjects);
        m.loadedTileCount = 0;
        std::memset(m.tileFix, 0, sizeof(DamFixInfo) * m.tileCount);
        ok = std::fseek(f, m.header.tileDirOffset, SEEK_SET) == 0;
        for (int i = 0; ok && i < m.tileCount; ++i) {
            U8 raw[kEntrySize];
            ok = std::fread(raw, 1, sizeof raw, f) == sizeof raw;
            ByteReader r(raw, sizeof raw);
            DamTileEntry& e = m.tiles[i];
            r.copy(e.name, 16);
            e.name[15] = 0;
            read_bounds(r, &e.bounds);
            e.minZ = f32(r);
            e.maxZ = f32(r);
            e.gridStep = std::bit_cast<double>(r.u64le());
            e.gridSize = r.u16le();
            e.stageCount = r.u16le();
            e.dataSize = r.u32le();
        }
    }
    if (ok) {
        ok = std::fseek(f, m.header.tileFileInfoOffset, SEEK_SET) == 0;
        for (int i = 0; ok && i < m.tileCount; ++i) {
            U8 raw[kFileInfoSize];
            ok = std::fread(raw, 1, sizeof raw, f) == sizeof raw;
            ByteReader r(raw, sizeof raw);
            m.tileFiles[i].carried = r.u16le();
            m.tileFiles[i].supertileId = r.u16le();
            m.tileFiles[i].offset = r.u32le();
        }
    }
    if (ok) {
        // Both sides are 16 bits from the file: their product can pass the
        // range of an int.
        const int64_t count = int64_t{m.header.supertileCols} * m.header.supertileRows;
        ok = count <= kDamMaxSupertiles;
        if (ok) {
            m.supertileCount = static_cast<int>(count);
            ok = count == 0 || std::fseek(f, m.header.supertileOffset, SEEK_SET) == 0;
        }
        for (int s = 0; ok && s < count; ++s) {
            U8 raw[kSupertileSize];
            ok = std::fread(raw, 1, sizeof raw, f) == sizeof raw;
            ByteReader r(raw, sizeof raw);
            DamSupertile& st = m.supertiles[s];
            read_bounds(r, &st.bounds);
            r.copy(st.name, 8);
            st.minZ = f32(r);
            st.maxZ = f32(r);
            st.firstTileOffset = r.u16le();
            st.tileCount = r.u16le();
            st.firstTileBase = static_cast<int32_t>(r.u32le());
        }
        ok = ok && supertiles_consistent(m);
        if (!ok) m.supertileCount = 0;
    }
    std::fclose(f);
    if (!ok) {
        m.tileCount = 0;
        return 0;
    }
    m.isOpen = 1;
    std::snprintf(gDatasetFileName, sizeof gDatasetFileName, "%s", path);
    return 1;
}

void DatasetMgr_ReleaseAllTileInfo() {
    for (int i = 0; i < gDatasetMgr.tileCount; ++i)
        DatasetMgr_ReleaseTile(i);
}

void DatasetMgr_CloseDataset() {
    DatasetMgr& m = gDatasetMgr;
    if (!m.isOpen) return;
    DatasetMgr_ReleaseAllTileInfo();
    gDatasetFileName[0] = 0;
    m.isOpen = 0;
}

int DatasetMgr_FindTileByPos(double x, double y) {
    const DatasetMgr& m = gDatasetMgr;
    if (!inside(m.header.bounds.rect, x + m.header.originX, y + m.header.originY)) return -1;
    if (m.supertileCount == 0) {
        for (int i = 0; i < m.tileCount; ++i)
            if (inside(m.tiles[i].bounds.rect, x, y)) return i;
        return -1;
    }
    for (int s = 0; s < m.supertileCount; ++s) {
        const DamSupertile& st = m.supertiles[s];
        if (st.tileCount == 0 || !inside(st.bounds.rect, x, y)) continue;
        for (int j = 0; j < st.tileCount; ++j) {
            const int t = first_tile(st) + j;
            if (inside(m.tiles[t].bounds.rect, x, y)) return t;
        }
    }
    return -1;
}

int DatasetMgr_GetTilesInRect(const DamBounds* query, int coordType, int* out, int maximum) {
    const DatasetMgr& m = gDatasetMgr;
    DamRect q = query->rect;
    if (coordType == 0) {
        const double ox = static_cast<float>(m.header.originX);
        const double oy = static_cast<float>(m.header.originY);
        q.west -= ox;
        q.east -= ox;
        q.south -= oy;
        q.north -= oy;
    } else if (coordType != 1) {
        return -1;
    }
    int n = 0;
    if (maximum <= 0) return 0;
    if (m.supertileCount == 0) {
        for (int i = 0; i < m.tileCount && n < maximum; ++i)
            if (overlaps(m.tiles[i].bounds.rect, q)) out[n++] = i;
        return n;
    }
    for (int s = 0; s < m.supertileCount && n < maximum; ++s) {
        const DamSupertile& st = m.supertiles[s];
        if (st.tileCount == 0 || !overlaps(st.bounds.rect, q)) continue;
        for (int j = 0; j < st.tileCount && n < maximum; ++j) {
            const int t = first_tile(st) + j;
            if (overlaps(m.tiles[t].bounds.rect, q)) out[n++] = t;
        }
    }
    return n;
}

void DatasetMgr_GetTileFileInfo(int index, char* path, uint32_t* offset) {
    const DatasetMgr& m = gDatasetMgr;
    if (m.supertileCount == 0) {
        join_path(path, m.dataPath, m.tiles[index].name, 16, ".dam");
        *offset = 0;
        return;
    }
    const DamTileFileInfo& fi = m.tileFiles[index];
    join_path(path, m.dataPath, m.supertiles[fi.supertileId].name, 8, ".tdm");
    *offset = fi.offset;
}

// gridStep / resolution rounded half away from zero; -1 when it is no
// number or outside what a tile may use.
int DatasetMgr_ScaleFactor(double gridStep, double resolution) {
    const double q = gridStep / resolution;
    if (!std::isfinite(q) || q < 0 || q > kDamMaxLevels) return -1;
    return static_cast<int>(std::lround(q));
}

void DatasetMgr_InitTileInfoFix(int index) {
    const DamTileEntry& e = gDatasetMgr.tiles[index];
    fill_fix(&gDatasetMgr.tileFix[index], e.bounds.rect, e.minZ, e.maxZ);
}

void DatasetMgr_InitSupertileInfoFix(int index) {
    const DamSupertile& s = gDatasetMgr.supertiles[index];
    fill_fix(&gDatasetMgr.supertileFix[index], s.bounds.rect, s.minZ, s.maxZ);
}

int DatasetMgr_LoadTile(int index) {
    DatasetMgr& m = gDatasetMgr;
    if (m.tileObjects[index] != nullptr) return 1;
    auto* t = static_cast<DamTile*>(H_MEMORY_pvMallocNoWait(sizeof(DamTile)));
    if (t == nullptr) return 0;
    DamTile_DamTile(t, index);
    char path[kDamPathMax];
    uint32_t offset = 0;
    DatasetMgr_GetTileFileInfo(index, path, &offset);
    const int scale = DatasetMgr_ScaleFactor(m.tiles[index].gridStep, m.header.resolution);
    if (!m.tileFix[index].valid) DatasetMgr_InitTileInfoFix(index);
    const int rc = scale < 0 ? -11 : DamTile_LoadDamData(t, path, offset, scale, &m.tileFix[index]);
    if (rc != 0) {
        DamTile_Destructor(t);
        H_MEMORY_vFree(t);
        return 0;
    }
    m.tileObjects[index] = t;
    ++m.loadedTileCount;
    return 1;
}

int DatasetMgr_ReleaseTile(int index) {
    DatasetMgr& m = gDatasetMgr;
    DamTile* t = m.tileObjects[index];
    if (t == nullptr) return 1;
    for (int s = 0; s < t->stageCount; ++s)
        if (t->stageState[s] == 2) return 0;
    DamTile_Destructor(t);
    H_MEMORY_vFree(t);
    m.tileObjects[index] = nullptr;
    --m.loadedTileCount;
    return 1;
}

int DatasetMgr_LoadTileStage(int index, int stage) {
    DamTile* t = gDatasetMgr.tileObjects[index];
    if (t == nullptr) return 0;
    if (stage >= 0 && stage < t->stageCount && t->stageState[stage] == 3) return 1;
    return DoLoadStage(index, stage) == 0 ? 1 : 0;
}

int DatasetMgr_ReleaseTileStage(int index, int stage) {
    DamTile* t = gDatasetMgr.tileObjects[index];
    return t == nullptr ? 0 : DamTile_ReleaseStage(t, stage);
}

void DatasetMgr_DiscardAllTileBlocks(int index) {
    if (DamTile* t = gDatasetMgr.tileObjects[index]) DamTile_DiscardAllBlocks(t);
}

int DatasetMgr_GetTileLoadedBlocks(int index) {
    const DamTile* t = gDatasetMgr.tileObjects[index];
    return t != nullptr ? t->loadedBlockCount : 0;
}

int DatasetMgr_GetTileBlocks(int index) {
    const DamTile* t = gDatasetMgr.tileObjects[index];
    return t != nullptr ? t->blockCount : 0;
}

int DatasetMgr_GetHMapMinMax(int index, float* low, float* high) {
    const DamTile* t = gDatasetMgr.tileObjects[index];
    return t != nullptr ? DamTile_GetHMapMinMax(t, low, high) : 0;
}

int DatasetMgr_GetTileLoadedStages(int index) {
    const DamTile* t = gDatasetMgr.tileObjects[index];
    if (t == nullptr) return -1;
    const int count = gDatasetMgr.tiles[index].stageCount < t->stageCount
                          ? gDatasetMgr.tiles[index].stageCount
                          : t->stageCount;
    int k = -1;
    while (k + 1 < count && t->stageState[k + 1] == 3)
        ++k;
    return k;
}

int DatasetMgr_GetTileLoadedSize(int index) {
    const DamTile* t = gDatasetMgr.tileObjects[index];
    if (t == nullptr) return 0;
    int size = 0;
    for (int s = 0; s < t->stageCount && s < kDamTreeStages; ++s)
        if (t->stageState[s] == 3)
            for (const DamTree* tree : t->trees)
                size += static_cast<int>(tree->stageSize[s]);
    return size;
}

int DatasetMgr_GetTileLastUsedStage(int index) {
    const DamTile* t = gDatasetMgr.tileObjects[index];
    return t == nullptr ? -1 : t->lastUsedStage;
}

int DatasetMgr_GetTileSuperTileId(int index) {
    return gDatasetMgr.supertileCount == 0 ? -1 : gDatasetMgr.tileFiles[index].supertileId;
}
