// The library's flat interface over the module globals.
#include "terrain/damlib/DamLib.h"

#include "terrain/damlib/dam_internal.h"

#include "core/runtime/h_memory.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
int gDamLibInitialized = 0;
unsigned char gHeightColorMap[768];

bool bad(int index) {
    return index < 0 || index >= gDatasetMgr.tileCount;
}

DamTile* loaded(int index) {
    return bad(index) ? nullptr : gDatasetMgr.tileObjects[index];
}

int round_half_away(double v) {
    return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5);
}

// Whether a dataset was opened since the manager was last zeroed: the
// manager is a large static, and zeroing one that is still untouched would
// only make its pages resident in a unit that never shows a 3D chart.
bool s_managerUsed = false;

void init_manager() {
    if (s_managerUsed) std::memset(&gDatasetMgr, 0, sizeof gDatasetMgr);
    s_managerUsed = false;
    gDatasetFileName[0] = 0;
}
} // namespace

int InitDamLib(int loadBufferSize, void* loadBuffer, int blockCount, int blockSize,
               void* blockMemory) {
    if (blockCount > 32766 || gDamLibInitialized) return 0;
    InitCosSinTables();
    init_manager();
    DamCamera_DamCamera(&gDamCamera);
    gDamLibInitialized = 1;
    const int bytes = InitBlockCache(blockCount, blockSize, blockMemory);
    if (bytes != 0 && static_cast<int64_t>(bytes) == static_cast<int64_t>(blockCount) * blockSize &&
        loadBufferSize != 0)
        return InitLoadBuffer(loadBufferSize, loadBuffer);
    ReleaseLoadBuffer();
    init_manager();
    gDamLibInitialized = 0;
    ReleaseBlockCache();
    CloseTextureLinkFile();
    return 0;
}

void ShutDownDamLib() {
    ReleaseLoadBuffer();
    if (gDamLibInitialized) {
        DatasetMgr_CloseDataset();
        gDamLibInitialized = 0;
        ReleaseBlockCache();
    }
    CloseTextureLinkFile();
    if (DamTile_sNormIdxBuffer != nullptr) H_MEMORY_vFree(DamTile_sNormIdxBuffer);
    DamTile_sNormIdxBuffer = nullptr;
    DamTile_sNormIdxBufferSize = 0;
}

int OpenDataset(const char* path) {
    if (!gDamLibInitialized) return 0;
    s_managerUsed = true;
    return DatasetMgr_Open(path);
}

void CloseDataset() {
    DatasetMgr_CloseDataset();
}

int DatasetIsOpen() {
    return gDatasetFileName[0] != 0 ? 1 : 0;
}

int ReadDatasetExtents(const char* path, DamRect* out) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return 0;
    DamHeader h{};
    const bool ok = DamReadHeader(f, &h) && DamVersionAccepted(h.version);
    std::fclose(f);
    if (!ok) return 0;
    *out = h.bounds.rect;
    return 1;
}

void GetDataPath(char* out) {
    std::memcpy(out, gDatasetMgr.dataPath, kDamPathMax);
}

void SetDataPath(const char* path) {
    s_managerUsed = true;
    std::snprintf(gDatasetMgr.dataPath, kDamPathMax, "%s", path);
}

void GetDatasetExtents(DamRect* out) {
    *out = gDatasetMgr.header.bounds.rect;
}

void GetDatasetOrigin(double* x, double* y) {
    *x = gDatasetMgr.header.originX;
    *y = gDatasetMgr.header.originY;
}

void GetDatasetMinMaxZ(double* minZ, double* maxZ) {
    *minZ = gDatasetMgr.header.minZ;
    *maxZ = gDatasetMgr.header.maxZ;
}

double GetDatasetResolution() {
    return gDatasetMgr.header.resolution;
}

int GetDatasetTileNum() {
    return gDatasetMgr.tileCount;
}

int GetTileNum() {
    return gDatasetMgr.tileCount;
}

int GetDatasetFormatInfo(int type) {
    const DamHeader& h = gDatasetMgr.header;
    switch (type) {
    case 1:
        return (h.formatFlags >> 8) & 1;
    case 2:
        return (h.formatFlags >> 1) & 1;
    case 4:
    case 8:
    case 16:
        return (h.contentFlags & type) != 0 ? 1 : 0;
    default:
        return 0;
    }
}

int GetTileStatus(int index) {
    if (bad(index)) return eTileUnknown;
    return gDatasetMgr.tileObjects[index] != nullptr ? eTileLoaded : eTileUnloaded;
}

int GetTileExtents(int index, DamRect* out) {
    if (bad(index)) return 0;
    *out = gDatasetMgr.tiles[index].bounds.rect;
    return 1;
}

int GetTileExtents_Fix(int index, damFixed* west, damFixed* south, damFixed* east,
                       damFixed* north) {
    if (bad(index)) return 0;
    if (const DamTile* t = loaded(index)) {
        *west = t->minX, *south = t->minY, *east = t->maxX, *north = t->maxY;
        return 1;
    }
    const DamRect& r = gDatasetMgr.tiles[index].bounds.rect;
    *west = static_cast<int>(r.west) * 8;
    *south = static_cast<int>(r.south) * 8;
    *east = static_cast<int>(r.east) * 8;
    *north = static_cast<int>(r.north) * 8;
    return 1;
}

int GetTileMinMaxZ(int index, double* minZ, double* maxZ) {
    if (bad(index)) return 0;
    *minZ = gDatasetMgr.tiles[index].minZ;
    *maxZ = gDatasetMgr.tiles[index].maxZ;
    return 1;
}

int GetTileMinMaxZ_Fix(int index, damFixed* minZ, damFixed* maxZ) {
    const DamTile* t = loaded(index);
    if (t == nullptr) return 0;
    *minZ = t->minZ;
    *maxZ = t->maxZ;
    return 1;
}

int GetTileGridSize(int index) {
    return bad(index) ? 0 : gDatasetMgr.tiles[index].gridSize;
}

double GetTileGridStep(int index) {
    return bad(index) ? 0.0 : gDatasetMgr.tiles[index].gridStep;
}

int GetTileDataSize(int index) {
    return bad(index) ? 0 : static_cast<int>(gDatasetMgr.tiles[index].dataSize);
}

int GetTileName(int index, char* out) {
    if (bad(index)) return 0;
    std::memcpy(out, gDatasetMgr.tiles[index].name, 16);
    out[16] = 0;
    return 1;
}

int GetTileFileName(int index, char* out) {
    if (bad(index)) return 0;
    uint32_t offset = 0;
    DatasetMgr_GetTileFileInfo(index, out, &offset);
    return 1;
}

int GetTileByPos(double x, double y, int coordType) {
    if (coordType == 0) {
        x -= gDatasetMgr.header.originX;
        y -= gDatasetMgr.header.originY;
    } else if (coordType != 1) {
        return -1;
    }
    return DatasetMgr_FindTileByPos(x, y);
}

int GetTilesInRect(const DamRect* rect, int coordType, int* out, int maximum) {
    DamBounds q{};
    q.rect = *rect;
    return DatasetMgr_GetTilesInRect(&q, coordType, out, maximum);
}

int LoadTile(int index) {
    return bad(index) ? 0 : DatasetMgr_LoadTile(index);
}

int ReleaseTile(int index) {
    return bad(index) ? 1 : DatasetMgr_ReleaseTile(index);
}

int LoadTileStage(int index, int stage) {
    return bad(index) ? 0 : DatasetMgr_LoadTileStage(index, stage);
}

int ReleaseTileStage(int index, int stage) {
    return bad(index) ? 0 : DatasetMgr_ReleaseTileStage(index, stage);
}

int GetTileLoadedStages(int index) {
    return bad(index) ? -1 : DatasetMgr_GetTileLoadedStages(index);
}

int GetLoadedTiles(int* out, int maximum) {
    int n = 0;
    for (int i = 0; i < gDatasetMgr.tileCount && n < maximum; ++i)
        if (gDatasetMgr.tileObjects[i] != nullptr) out[n++] = i;
    return gDatasetMgr.loadedTileCount;
}

int DiscardAllTileBlocks(int index) {
    if (bad(index)) return -1;
    DatasetMgr_DiscardAllTileBlocks(index);
    return 0;
}

int GetTileBlocks(int index) {
    return bad(index) ? -1 : DatasetMgr_GetTileBlocks(index);
}

int GetTileLoadedBlocks(int index) {
    return bad(index) ? -1 : DatasetMgr_GetTileLoadedBlocks(index);
}

int GetTileStageNum(int index) {
    const DamTile* t = loaded(index);
    return t != nullptr ? t->stageCount : -1;
}

int GetLoadedBlocks() {
    return gBlockCache.loadedCount;
}

void BeginNewRefinement() {
    DamBlock_BeginNewRefinement();
}

int DiscardUnusedBlocks(int count) {
    return DamTile_ReleaseUnusedBlocks(count);
}

DamLoadBlockCallback SetLoadBlockCallback(DamLoadBlockCallback callback) {
    const DamLoadBlockCallback previous = DamTile_sLoadBlockCallback;
    DamTile_sLoadBlockCallback = callback;
    return previous;
}

int GetTileTexture(int index) {
    const DamTile* t = loaded(index);
    return t != nullptr ? t->textureHandle : 0;
}

int SetTileTexture(int index, int handle) {
    DamTile* t = loaded(index);
    if (t == nullptr) return 0;
    t->textureHandle = handle;
    return 1;
}

int TileHasInvalidPoints(int index) {
    const DamTile* t = loaded(index);
    return t != nullptr && t->validityOffset != 0 ? 1 : 0;
}

int GetValidityMap(int index, DamTexture* image) {
    DamTile* t = loaded(index);
    return t != nullptr && image != nullptr ? DamTile_GetValidityMap(t, image) : 0;
}

int ReadTexture(int index, int kind, DamTexture* texture) {
    DamTile* t = loaded(index);
    return t != nullptr && texture != nullptr ? DamTile_ReadTexture(t, kind, texture) : 0;
}

int GetTextureInfo(int index, int kind, DamTextureInfo* info) {
    const DamTile* t = loaded(index);
    return t != nullptr && info != nullptr ? DamTile_GetTextureInfo(t, kind, info) : 0;
}

int GetHMapMinMax(int index, float* low, float* high) {
    return !bad(index) && low != nullptr && high != nullptr
               ? DatasetMgr_GetHMapMinMax(index, low, high)
               : 0;
}

int RefineTileMesh_Fix(int index, int* vertices, int* water, int* texCoords, int capacity) {
    DamTile* t = loaded(index);
    return t != nullptr ? DamTile_RefineTileMesh_Fix(t, vertices, water, texCoords, capacity) : 0;
}

int RefineTileMesh(int index, float* vertices, float* normals, float* water, float* texCoords,
                   int capacity) {
    DamTile* t = loaded(index);
    return t != nullptr ? DamTile_RefineTileMesh(t, vertices, normals, water, texCoords, capacity)
                        : 0;
}

int RefineTileStrip_Fix(int index, int* vertices, int* water, int* texCoords, int capacity,
                        const DamIndexDesc* indices) {
    DamTile* t = loaded(index);
    return t != nullptr
               ? DamTile_RefineTileStrip_Fix(t, vertices, water, texCoords, capacity, indices)
               : 0;
}

int RefineTileStrip(int index, float* vertices, float* normals, float* water, float* texCoords,
                    int capacity, const DamIndexDesc* indices) {
    DamTile* t = loaded(index);
    return t != nullptr
               ? DamTile_RefineTileStrip(t, vertices, normals, water, texCoords, capacity, indices)
               : 0;
}

void SetCameraPos(float x, float y, float z) {
    SetCameraPos_Fix(DamFixed_FromFloat(x), DamFixed_FromFloat(y), DamFixed_FromFloat(z));
}

void SetCameraPos_Fix(damFixed x, damFixed y, damFixed z) {
    gDamCamera.posX = x;
    gDamCamera.posY = y;
    gDamCamera.posZ = z;
}

void GetCameraPos(float* x, float* y, float* z) {
    *x = DamFixed_ToFloat(gDamCamera.posX);
    *y = DamFixed_ToFloat(gDamCamera.posY);
    *z = DamFixed_ToFloat(gDamCamera.posZ);
}

void GetCameraPos_Fix(damFixed* x, damFixed* y, damFixed* z) {
    *x = gDamCamera.posX;
    *y = gDamCamera.posY;
    *z = gDamCamera.posZ;
}

void SetCameraViewDirection(float x, float y, float z) {
    DamCamera_SetViewDirection(&gDamCamera, x, y, z);
}

void GetCameraViewDirection(float* x, float* y, float* z) {
    *x = gDamCamera.dirX / 64.0f;
    *y = gDamCamera.dirY / 64.0f;
    *z = gDamCamera.dirZ / 64.0f;
}

void SetLightDir(float x, float y, float z) {
    DamCamera_SetLightDir(&gDamCamera, x, y, z);
}

void SetFieldOfViewParams(float horizontalDegrees, float verticalDegrees, int screenWidth) {
    if (!(horizontalDegrees > 0 && horizontalDegrees < 170 && verticalDegrees > 0 &&
          verticalDegrees < 170))
        return;
    gDamCamera.vHalfAngle = round_half_away(verticalDegrees * 0.7111111) % 512;
    gDamCamera.hHalfAngle = round_half_away(horizontalDegrees * 0.7111111) % 512;
    gDamCamera.focalLength = DamFixed_FromFloat(
        static_cast<float>(screenWidth / std::tan(horizontalDegrees * 0.008726646)));
}

void SetScreenError(float error) {
    gDamCamera.screenError = DamFixed_FromFloat(error);
}

float GetScreenError() {
    return DamFixed_ToFloat(gDamCamera.screenError);
}

void SetVerticalExageration(float e) {
    gDamCamera.exaggeration = DamFixed_FromFloat(e > 0.1f ? e : 1.0f);
}

float GetVerticalExageration() {
    return DamFixed_ToFloat(gDamCamera.exaggeration);
}

int TileIsInViewFrustum(int index, float margin) {
    if (bad(index)) return 0;
    return DamCamera_TileIsInViewFrustum(&gDamCamera, index,
                                         margin > 0 ? DamFixed_FromFloat(margin) : 0);
}

int GetTilesInViewFrustum(float margin, int* out, int maximum) {
    return DamCamera_GetTilesInViewFrustum(&gDamCamera, margin > 0 ? DamFixed_FromFloat(margin) : 0,
                                           out, maximum);
}

int GetZValue(double x, double y, int coordType, int* z, int* water, int* tileIndex) {
    if (coordType == 0) {
        x -= gDatasetMgr.header.originX;
        y -= gDatasetMgr.header.originY;
    } else if (coordType == 3) {
        x = x * 256.0 / gDamCamera.worldScale;
        y = y * 256.0 / gDamCamera.worldScale;
    } else if (coordType != 1) {
        return -1;
    }
    const int index = DatasetMgr_FindTileByPos(x, y);
    if (index < 0) return -1;
    if (tileIndex != nullptr) *tileIndex = index;
    DamTile* t = gDatasetMgr.tileObjects[index];
    if (t == nullptr) return 0;
    int h = 0;
    int w = 0;
    if (!DamTile_GetMeshValue(t, DamFixed_FromFloat(static_cast<float>(x)),
                              DamFixed_FromFloat(static_cast<float>(y)), 1, &h, &w, nullptr))
        return 0;
    if (h == 2147483647) {
        *z = h;
        if (water != nullptr) *water = 0;
        return 1;
    }
    *z = static_cast<int>((static_cast<int64_t>(h) * gDamCamera.exaggeration) >> 3);
    if (water != nullptr)
        *water = static_cast<int>((static_cast<int64_t>(w) * gDamCamera.exaggeration) >> 3);
    return 1;
}

int SetHeightMap(int count, const float* heights, const unsigned char* colours) {
    if (count > 256 || count < 1 || !(heights[0] < 0) || !(heights[count] > 0)) return 0;
    int cls[257];
    for (int i = 0; i <= count; ++i) {
        double v;
        const double h = heights[i];
        if (i == 0)
            v = 0;
        else if (h < 0)
            v = (h - heights[0]) * 127.0 / std::fabs(heights[0]);
        else
            v = 128.0 + h * 127.0 / std::fabs(heights[count]);
        cls[i] = round_half_away(v) & 0xFF;
    }
    int j = 0;
    for (int i = 0; i < 256; ++i) {
        while (i < 255 && i >= cls[j + 1] && j < count)
            ++j;
        const int jj = j < count ? j : count - 1;
        std::memcpy(&gHeightColorMap[3 * (255 - i)], &colours[3 * jj], 3);
    }
    return 1;
}

int SetHeightMapBits(const unsigned char* bits) {
    if (bits == nullptr) return 0;
    std::memcpy(gHeightColorMap, bits, sizeof gHeightColorMap);
    return 1;
}

int LoadHeightMap(const char* path) {
    std::memset(gHeightColorMap, 255, sizeof gHeightColorMap);
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return 0;
    // A short file leaves the rest of the map white.
    (void)std::fread(gHeightColorMap, 1, sizeof gHeightColorMap, f);
    std::fclose(f);
    return 1;
}

const unsigned char* DamLib_HeightColorMap() {
    return gHeightColorMap;
}
