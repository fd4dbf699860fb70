// Tile objects: the tile record's header, its data blocks and stages, the
// validity bitmap, and the tile-level refinement and surface queries.
#include "terrain/damlib/dam_internal.h"

#include "core/runtime/byte_cursor.h"
#include "core/runtime/h_memory.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

DamLoadBlockCallback DamTile_sLoadBlockCallback = DoLoadBlock;
float (*DamTile_sNormTable)[3] = nullptr;
uint16_t* DamTile_sNormIdxBuffer = nullptr;
int DamTile_sNormIdxBufferSize = 0;
int DamTile_sNormalTableInited = 0;

namespace {
uint8_t sBlockTmp[kDamMaxCompressedBlock];
uint8_t sBufferValMap[kDamMaxValidityCoded];
float sNormTable[65536][3];

struct Corner {
    int32_t col, row;
    float z;
};

struct RecordHeader {
    double minZ, maxZ;
    Corner corners[4]; // A, B, C, D
    uint16_t gridSize;
    uint8_t levelCount, normalsFlag;
    uint16_t normals[4];
    uint16_t blocks0, blocks1;
    uint32_t blockTableOffset;
    uint16_t blockSize;
    uint8_t blockFlags, stageCount;
    uint32_t stageOffset, auxOffset;
    DamImageDesc colour;
    uint32_t validityOffset, validityLength;
    DamImageDesc height;
    float hmapLow, hmapHigh;
    DamImageDesc shading;
};

void read_image(ByteReader& r, DamImageDesc* d) {
    d->offset = r.u32le();
    d->length = r.u32le();
    d->size = r.u16le();
    d->codec = r.u16le();
}

bool parse_header(const uint8_t* raw, RecordHeader* h) {
    ByteReader r(raw, kDamRecordHeaderSize);
    r.skip(40);
    h->minZ = std::bit_cast<double>(r.u64le());
    h->maxZ = std::bit_cast<double>(r.u64le());
    for (Corner& c : h->corners) {
        c.col = static_cast<int32_t>(r.u32le());
        c.row = static_cast<int32_t>(r.u32le());
        c.z = std::bit_cast<float>(r.u32le());
    }
    h->gridSize = r.u16le();
    h->levelCount = r.u8();
    h->normalsFlag = r.u8();
    for (uint16_t& n : h->normals)
        n = r.u16le();
    h->blocks0 = r.u16le();
    h->blocks1 = r.u16le();
    h->blockTableOffset = r.u32le();
    h->blockSize = r.u16le();
    h->blockFlags = r.u8();
    h->stageCount = r.u8();
    h->stageOffset = r.u32le();
    h->auxOffset = r.u32le();
    read_image(r, &h->colour);
    h->validityOffset = r.u32le();
    h->validityLength = r.u32le();
    read_image(r, &h->height);
    h->hmapLow = std::bit_cast<float>(r.u32le());
    h->hmapHigh = std::bit_cast<float>(r.u32le());
    r.skip(4);
    read_image(r, &h->shading);
    return r.ok();
}

// The middle of two fixed-point values from a card: their sum can pass the
// range of an int (heights saturated from huge floats), their middle cannot.
damFixed midpoint(damFixed a, damFixed b) {
    return static_cast<damFixed>((int64_t{a} + b) >> 1);
}

bool read_at(FILE* f, long pos, void* dst, size_t n) {
    return pos >= 0 && std::fseek(f, pos, SEEK_SET) == 0 && std::fread(dst, 1, n, f) == n;
}

// Presets a tree's root node from three corners (apex, left, right).
void set_root(DamTree* tree, const RecordHeader& h, int apex, int left, int right) {
    DamNode& n = tree->nodes[1];
    n.apexX = h.corners[apex].col;
    n.apexY = h.corners[apex].row;
    n.apexZ = DamFixed_FromFloat(h.corners[apex].z);
    n.leftX = h.corners[left].col;
    n.leftY = h.corners[left].row;
    n.leftZ = DamFixed_FromFloat(h.corners[left].z);
    n.rightX = h.corners[right].col;
    n.rightY = h.corners[right].row;
    n.rightZ = DamFixed_FromFloat(h.corners[right].z);
    n.apexWater = n.leftWater = n.rightWater = n.splitWater = 0;
    tree->levelCount = h.levelCount;
    tree->apexNormal = h.normals[apex];
    tree->leftNormal = h.normals[left];
    tree->rightNormal = h.normals[right];
}

// Corner grid positions must lie on the grid: the refinement multiplies them
// by the cell size and takes midpoints.
bool corners_on_grid(const RecordHeader& h) {
    for (const Corner& c : h.corners)
        if (c.col < 0 || c.row < 0 || c.col >= h.gridSize || c.row >= h.gridSize) return false;
    return true;
}

void DamTile_LoadAuxiliaryData(DamTile* t, FILE* f, uint32_t recordOffset, uint32_t auxOffset) {
    uint8_t raw[4];
    if (!read_at(f, static_cast<long>(recordOffset) + auxOffset, raw, 4)) return;
    const uint32_t count = ByteReader(raw, 4).u32le();
    for (uint32_t i = 0; i < count && i < 4096; ++i) {
        uint8_t e[12];
        if (!read_at(f, static_cast<long>(recordOffset) + auxOffset + 4 + 12L * i, e, 12)) return;
        ByteReader r(e, 12);
        const uint32_t type = r.u32le();
        const uint32_t off = r.u32le();
        if (type == 1) DamTile_LoadCornerWaterLevel(t, f, static_cast<long>(recordOffset) + off);
    }
}
} // namespace

// The stage table and states for a new stage count (every stage in state 1);
// an unchanged count keeps both.
static void DamTile_InitStageInfo(DamTile* t, int count) {
    if (count == t->stageCount) return;
    DamTile_ReleaseStageInfo(t);
    t->stageCount = static_cast<uint16_t>(count);
    if (count > 0) {
        t->stageInfo = static_cast<uint8_t*>(H_MEMORY_pvMalloc(count * 28u));
        t->stageState = static_cast<int32_t*>(H_MEMORY_pvMalloc(count * 4u));
        std::memset(t->stageInfo, 0, count * 28u);
        for (int s = 0; s < count; ++s)
            t->stageState[s] = 1;
    }
}

static void DamTile_ReleaseValidityMap(DamTile* t) {
    if (t->validityMap != nullptr) H_MEMORY_vFree(t->validityMap);
    t->validityMap = nullptr;
}

void DamTile_ReleaseStageInfo(DamTile* t) {
    if (t->stageInfo != nullptr) H_MEMORY_vFree(t->stageInfo);
    if (t->stageState != nullptr) H_MEMORY_vFree(t->stageState);
    t->stageInfo = nullptr;
    t->stageState = nullptr;
}

int DamTile_ReleaseStage(DamTile* t, int stage) {
    if (stage < 0 || stage >= t->stageCount || t->stageState[stage] != 3) return 0;
    int released = 0;
    for (int s = t->stageCount - 1; s >= stage; --s) {
        if (t->stageState[s] == 2) break;
        if (t->stageState[s] != 3 || s >= kDamTreeStages) continue;
        // Nothing in the unit fills the stage buffers, so a stage has data to
        // give back only when a caller supplied it.
        for (DamTree* tree : t->trees)
            if (tree->stageSize[s] != 0) {
                tree->stageSize[s] = 0;
                released = 1;
            }
    }
    return released;
}

void DamTile_DamTile(DamTile* t, int tileIndex) {
    std::memset(t, 0, sizeof *t);
    t->tileIndex = tileIndex;
    for (int16_t& s : t->blockSlots)
        s = -1;
    t->cellSize = 8;
    if (!DamTile_sNormalTableInited) DamTile_InitNormalsTable();
    for (int i = 0; i < 2; ++i) {
        t->trees[i] = static_cast<DamTree*>(H_MEMORY_pvMalloc(sizeof(DamTree)));
        DamTree_DamTree(t->trees[i], t, i);
    }
}

void DamTile_Destructor(DamTile* t) {
    for (DamTree*& tree : t->trees) {
        if (tree != nullptr) H_MEMORY_vFree(tree);
        tree = nullptr;
    }
    DamTile_ReleaseStageInfo(t);
    if (t->blockOffsets != nullptr) H_MEMORY_vFree(t->blockOffsets);
    t->blockOffsets = nullptr;
    DamTile_DiscardAllBlocks(t);
    DamTile_ReleaseValidityMap(t);
}

void DamTile_SetRadii(DamTile* t, int f) {
    const int top = f + t->levelCount;
    double d = static_cast<float>(static_cast<float>(t->cellSize) / 8.0f * 0.70710677f);
    for (int i = 0; i < f; ++i)
        d *= 0.7071067932881648;
    auto fixed_up = [](double v) {
        const double x = v * 8.0;
        const auto i = static_cast<int64_t>(x);
        return static_cast<damFixed>(i + (x != static_cast<double>(i) ? 1 : 0));
    };
    t->radii[top] = fixed_up(d);
    for (int k = top - 1; k >= 0; --k) {
        d *= 1.4142135381698608;
        const double x = t->radii[k + 1] + d * 8.0;
        const auto i = static_cast<int64_t>(x);
        t->radii[k] = static_cast<damFixed>(i + (x != static_cast<double>(i) ? 1 : 0));
    }
}

// Loads the record header. Besides the file's own failures (-2, -11), a
// record the engine cannot hold is refused with -11: a grid below 2 points, a
// block larger than the cache's or more than 1023 of them, a scale factor and
// level count above 23, or sizes no allocation could serve.
int DamTile_LoadDamData(DamTile* t, const char* path, uint32_t recordOffset, int scaleFactor,
                        const DamFixInfo* fix) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return -2;
    uint8_t raw[kDamRecordHeaderSize];
    RecordHeader h{};
    if (!read_at(f, recordOffset, raw, sizeof raw) || !parse_header(raw, &h)) {
        std::fclose(f);
        return -2;
    }
    const int blockCount = h.blocks0 + h.blocks1;
    const bool fixedBlocks = (h.blockFlags & 1) != 0;
    if (h.levelCount > kDamMaxLevels || scaleFactor < 0 ||
        scaleFactor + h.levelCount > kDamMaxLevels || h.gridSize < 2 ||
        blockCount > kDamMaxBlocks || h.blockSize == 0 || h.blockSize > gBlockCache.blockSize ||
        h.blockSize > kDamMaxCompressedBlock || h.stageCount > 16 || !corners_on_grid(h)) {
        std::fclose(f);
        return -11;
    }
    t->gridSize = h.gridSize;
    t->minX = fix->west;
    t->minY = fix->south;
    t->maxX = fix->east;
    t->maxY = fix->north;
    t->minZ = DamFixed_FromFloat(static_cast<float>(h.minZ));
    t->maxZ = DamFixed_FromFloat(static_cast<float>(h.maxZ));
    t->centerX = midpoint(t->minX, t->maxX);
    t->centerY = midpoint(t->minY, t->maxY);
    t->centerZ = midpoint(t->minZ, t->maxZ);
    // The extent in 64 bits: the dataset's tile bounds are the card's.
    const int cells = static_cast<int>(((int64_t{t->maxX} - t->minX) >> 3) / (h.gridSize - 1));
    const damFixed cell = DamFixed_FromFloat(static_cast<float>(cells));
    if (h.levelCount != t->levelCount || cell != t->cellSize) {
        t->cellSize = cell;
        t->levelCount = h.levelCount;
        DamTile_SetRadii(t, scaleFactor);
    }
    set_root(t->trees[0], h, 0, 1, 3);
    set_root(t->trees[1], h, 2, 3, 1);
    t->trees[0]->blockCount = h.blocks0;
    t->trees[0]->firstBlock = 0;
    t->trees[1]->blockCount = h.blocks1;
    t->trees[1]->firstBlock = h.blocks0;
    t->hasNormals = h.normalsFlag != 0 ? 1 : 0;
    t->blockSize = h.blockSize;
    t->blockFlags = h.blockFlags;
    t->blockCount = static_cast<uint16_t>(blockCount);
    t->colour = h.colour;
    t->height = h.height;
    t->shading = h.shading;
    t->validityOffset = h.validityOffset;
    t->validityLength = h.validityLength;
    t->hmapLow = h.hmapLow;
    t->hmapHigh = h.hmapHigh;
    DamTile_InitStageInfo(t, h.stageCount);
    if (h.stageOffset != 0 && h.stageCount > 0 &&
        !read_at(f, static_cast<long>(recordOffset) + h.stageOffset, t->stageInfo,
                 h.stageCount * 28u)) {
        std::fclose(f);
        return -2;
    }
    if (fixedBlocks) {
        uint8_t b[4];
        if (!read_at(f, static_cast<long>(recordOffset) + h.blockTableOffset, b, 4)) {
            std::fclose(f);
            return -2;
        }
        t->blockDataStart = static_cast<int32_t>(ByteReader(b, 4).u32le());
    } else {
        t->blockDataStart = static_cast<int32_t>(h.blockTableOffset);
        if (t->blockOffsets == nullptr)
            t->blockOffsets = static_cast<uint32_t*>(H_MEMORY_pvMalloc(4096));
        uint8_t b[4096];
        const size_t n = (blockCount + 1) * 4u;
        if (!read_at(f, static_cast<long>(recordOffset) + h.blockTableOffset, b, n)) {
            std::fclose(f);
            return -2;
        }
        ByteReader r(b, n);
        for (int i = 0; i <= blockCount; ++i)
            t->blockOffsets[i] = r.u32le();
        // Every block must fit what it is decoded through: the cache block
        // when plain, the coded block buffer when compressed.
        const uint32_t limit =
            (h.blockFlags & 2) != 0 ? kDamMaxCompressedBlock : gBlockCache.blockSize;
        for (int i = 0; i < blockCount; ++i)
            if (t->blockOffsets[i + 1] < t->blockOffsets[i] ||
                t->blockOffsets[i + 1] - t->blockOffsets[i] > limit) {
                std::fclose(f);
                return -11;
            }
    }
    if (h.auxOffset != 0) DamTile_LoadAuxiliaryData(t, f, recordOffset, h.auxOffset);
    std::fclose(f);
    return 0;
}

int DamTile_ReadTileHeader(const char* path, uint32_t recordOffset,
                           uint8_t (&out)[kDamRecordHeaderSize]) {
    std::memset(out, 0, sizeof out);
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return -2;
    // A header cut short is no header: it is not reported as read.
    size_t got = 0;
    if (std::fseek(f, static_cast<long>(recordOffset), SEEK_SET) == 0)
        got = std::fread(out, 1, sizeof out, f);
    std::fclose(f);
    return got == sizeof out ? 0 : -22;
}

void DamTile_LoadCornerWaterLevel(DamTile* t, FILE* f, long position) {
    uint8_t w[16];
    if (!read_at(f, position, w, sizeof w)) return;
    ByteReader r(w, sizeof w);
    int32_t lv[4];
    for (int32_t& v : lv)
        v = static_cast<int32_t>(r.u32le()) >> 1; // 1/16 unit to damFixed
    // A, B, C, D: tree 0 apex A, left B, right D; tree 1 apex C, left D, right B.
    DamNode& r0 = t->trees[0]->nodes[1];
    DamNode& r1 = t->trees[1]->nodes[1];
    r0.apexWater = lv[0];
    r0.leftWater = lv[1];
    r0.rightWater = lv[3];
    r1.apexWater = lv[2];
    r1.leftWater = lv[3];
    r1.rightWater = lv[1];
}

int DamTile_LoadBlock(DamTile* t, int block) {
    DamBlockRec* r = DamBlock_Acquire(t, block);
    if (r == nullptr) return -14;
    if (r->state == 0) return -19;
    if (r->state != 1) return 0;
    r->state = 2;
    return DamTile_sLoadBlockCallback(t->tileIndex, block);
}

// Reads one block. A block whose stored length does not fit what it must
// decode into is a failed read (-22): its record stays loading, and the
// refinement draws the parent's triangle in its place.
int DoLoadBlock(int tileIndex, int block) {
    if (tileIndex < 0 || tileIndex >= gDatasetMgr.tileCount) return -6;
    DamTile* t = gDatasetMgr.tileObjects[tileIndex];
    if (t == nullptr) return -6;
    char path[kDamPathMax];
    uint32_t recordOffset = 0;
    DatasetMgr_GetTileFileInfo(tileIndex, path, &recordOffset);
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return -21;
    DamBlockRec* r = DamBlock_Acquire(t, block);
    if (r == nullptr) {
        std::fclose(f);
        return -14;
    }
    if (r->state == 0) {
        std::fclose(f);
        return -19;
    }
    r->state = 2;
    bool ok;
    if (t->blockFlags & 1) {
        const long pos = static_cast<long>(recordOffset) + t->blockDataStart +
                         static_cast<long>(block) * t->blockSize;
        ok = read_at(f, pos, r->data, t->blockSize);
        if ((t->blockFlags & 2) != 0 && ok) {
            // A fixed-size slot may also hold a zlib stream.
            std::memcpy(sBlockTmp, r->data, t->blockSize);
            unsigned long out = gBlockCache.blockSize;
            std::fclose(f);
            const int rc = Zipper_DecodeData(sBlockTmp, t->blockSize, r->data, &out);
            if (rc != 0) return rc;
            ++t->loadedBlockCount;
            r->state = 3;
            return 0;
        }
    } else {
        const uint32_t a = t->blockOffsets[block];
        const uint32_t b = t->blockOffsets[block + 1];
        const bool compressed = (t->blockFlags & 2) != 0;
        const uint32_t limit =
            compressed ? kDamMaxCompressedBlock : static_cast<uint32_t>(gBlockCache.blockSize);
        ok = b >= a && b - a <= limit;
        const uint32_t len = b - a;
        if (ok && compressed) {
            ok = read_at(f, static_cast<long>(recordOffset) + a, sBlockTmp, len);
            std::fclose(f);
            if (!ok) return -22;
            unsigned long out = gBlockCache.blockSize;
            const int rc = Zipper_DecodeData(sBlockTmp, len, r->data, &out);
            if (rc != 0) return rc;
            ++t->loadedBlockCount;
            r->state = 3;
            return 0;
        }
        if (ok) {
            ok = read_at(f, static_cast<long>(recordOffset) + a, r->data, len);
            if (ok && len < static_cast<uint32_t>(gBlockCache.blockSize))
                std::memset(r->data + len, 0, gBlockCache.blockSize - len);
        }
    }
    std::fclose(f);
    if (!ok) return -22;
    ++t->loadedBlockCount;
    r->state = 3;
    return 0;
}

int DoLoadStage(int tileIndex, int stage) {
    DamTile* t = gDatasetMgr.tileObjects[tileIndex];
    if (t == nullptr || stage < 0 || stage >= t->stageCount) return -14;
    const DamLoadBlockCallback previous = DamTile_sLoadBlockCallback;
    DamTile_sLoadBlockCallback = DoLoadBlock;
    ByteReader r(t->stageInfo + stage * 28, 28);
    const int32_t first0 = static_cast<int32_t>(r.u32le());
    r.skip(4);
    const int32_t count0 = static_cast<int32_t>(r.u32le());
    const int32_t first1 = static_cast<int32_t>(r.u32le());
    r.skip(4);
    const int32_t count1 = static_cast<int32_t>(r.u32le());
    int rc = 0;
    const int32_t ranges[2][2] = {{first0, count0}, {first1, count1}};
    for (const auto& range : ranges) {
        for (int32_t i = 0; rc == 0 && i < range[1] && i < kDamMaxBlocks; ++i) {
            const int64_t b = static_cast<int64_t>(range[0]) + i;
            if (b < 0 || b >= t->blockCount) {
                rc = -14;
                break;
            }
            if (t->blockSlots[b] == -1) rc = DamTile_LoadBlock(t, static_cast<int>(b));
        }
    }
    DamTile_sLoadBlockCallback = previous;
    return rc;
}

const uint8_t* DamTile_BlockData(DamTile* t, int block, bool viaCallback) {
    DamBlockRec* r = DamBlock_Acquire(t, block);
    if (r == nullptr || r->state == 0) return nullptr;
    if (r->state == 1) {
        r->state = 2;
        if (viaCallback)
            DamTile_sLoadBlockCallback(t->tileIndex, block);
        else
            DoLoadBlock(t->tileIndex, block);
    }
    if (r->state != 3) return nullptr;
    DamBlock_Touch(r);
    return r->data;
}

// The bitmap holds (n - 1)^2 bits rounded up to whole bytes.
static int DamTile_LoadValidityMap(DamTile* t) {
    if (t->validityOffset == 0 || t->validityMap != nullptr) return 0;
    if (t->validityLength > kDamMaxValidityCoded) return -23;
    const uint64_t cells = static_cast<uint64_t>(t->gridSize - 1) * (t->gridSize - 1);
    const uint64_t bytes = (cells + 7) / 8;
    if (bytes > H_MEMORY_MAX_REQUEST) return -23;
    char path[kDamPathMax];
    uint32_t recordOffset = 0;
    DatasetMgr_GetTileFileInfo(t->tileIndex, path, &recordOffset);
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return -2;
    const bool ok = read_at(f, static_cast<long>(recordOffset) + t->validityOffset, sBufferValMap,
                            t->validityLength);
    std::fclose(f);
    if (!ok) return -2;
    auto* map = static_cast<uint8_t*>(H_MEMORY_pvMalloc(static_cast<U32>(bytes)));
    std::memset(map, 0, bytes);
    unsigned long out = bytes;
    if (Zipper_DecodeData(sBufferValMap, t->validityLength, map, &out) != 0) {
        H_MEMORY_vFree(map);
        return -11;
    }
    t->validityMap = map;
    t->validityBytes = static_cast<uint32_t>(bytes);
    return 0;
}

int DamTile_IsValidPoint(DamTile* t, int column, int row) {
    if (t->validityOffset == 0) return 1;
    if (t->validityMap == nullptr && DamTile_LoadValidityMap(t) != 0) return 0;
    if (column < 0 || row < 0 || column >= t->gridSize - 1 || row >= t->gridSize - 1) return 0;
    const uint64_t bit = static_cast<uint64_t>(t->gridSize - 1) * row + column;
    return (t->validityMap[bit >> 3] & (0x80 >> (bit & 7))) != 0 ? 1 : 0;
}

int DamTile_GetValidityMap(DamTile* t, DamTexture* image) {
    if (t->validityOffset == 0) return 0;
    if (t->validityMap == nullptr && DamTile_LoadValidityMap(t) != 0) return 0;
    const unsigned long side = static_cast<unsigned long>(t->gridSize - 1);
    if (image->width != side || image->height != side || image->image == nullptr) return 0;
    const int bpp = image->bytesPerPixel;
    if (bpp < 1 || bpp > 3) return 1;
    uint8_t* out = image->image;
    const uint64_t cells = static_cast<uint64_t>(side) * side;
    for (uint64_t bit = 0; bit < cells; ++bit) {
        const uint8_t v = (t->validityMap[bit >> 3] & (0x80 >> (bit & 7))) != 0 ? 0xFF : 0x00;
        for (int k = 0; k < bpp; ++k)
            *out++ = v;
    }
    return 1;
}

namespace {

// One refinement of both trees into integer buffers (the float variants pass
// their own buffers, which hold as many 32-bit words): vertices (x x 8,
// y x 8, z) in grid units, water levels, normal codes; indexed when `desc`
// is given. Returns the vertices written.
int refine_tile(DamTile* t, int* vertices, uint16_t* normals, int* water, int capacity,
                const DamIndexDesc* desc, bool floatEye) {
    DamCamera& cam = gDamCamera;
    int eye[3] = {cam.posX - t->minX, cam.posY - t->minY, cam.posZ};
    if (floatEye) {
        eye[0] = static_cast<int>((static_cast<int64_t>(cam.worldScale) * eye[0]) >> 8);
        eye[1] = static_cast<int>((static_cast<int64_t>(cam.worldScale) * eye[1]) >> 8);
    }
    cam.relX = eye[0];
    cam.relY = eye[1];
    cam.relZ = eye[2];
    const damFixed s = cam.screenError;
    const int64_t prod = static_cast<int64_t>(cam.exaggeration) * cam.focalLength;
    const int k = static_cast<int>(s != 0 ? prod / s : prod);
    if (desc == nullptr) {
        int n =
            DamTree_RefineTreeScreen(t->trees[0], eye, s, k, vertices, normals, water, capacity);
        n += DamTree_RefineTreeScreen(t->trees[1], eye, s, k, vertices + 3 * n,
                                      normals != nullptr ? normals + n : nullptr,
                                      water != nullptr ? water + n : nullptr, capacity - n);
        return n;
    }
    DamNode_sVertexCount = 0;
    DamNode_sIdxCount = 0;
    int n = DamTree_RefineTreeScreenIdx(t->trees[0], eye, s, k, vertices, normals, water, capacity,
                                        desc->indices, desc->capacity);
    n += DamTree_RefineTreeScreenIdx(
        t->trees[1], eye, s, k, vertices + 3 * n, normals != nullptr ? normals + n : nullptr,
        water != nullptr ? water + n : nullptr, capacity - n, desc->indices, desc->capacity);
    if (desc->count != nullptr) *desc->count = DamNode_sIdxCount;
    return n;
}

// Each node splits on its own error, so a triangle's edge may have, at its
// midpoint, the corner of its finer neighbour's triangles (a T-junction):
// drawn as they are, the two sides do not share that edge's pixels, and
// what lies behind shows through along it. Such a triangle is split at that
// vertex, again while a half still has one, so that every edge is shared
// whole; within `capacity` vertices, the rest kept as they came. Works on
// an unindexed triangle list in grid units, before placement; the water
// level and the normal code go with their vertex. A split triangle keeps
// its place with one half, the other half goes to the end of the list.
// Returns the vertices now in the list.
int close_t_junctions(int* vertices, uint16_t* normals, int* water, int n, int capacity) {
    const auto key = [](const int* v) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(v[0])) << 32) |
               static_cast<uint32_t>(v[1]);
    };
    // Each position's vertex, in an open-addressed table with more slots
    // than vertices (a general map costs the refinement more than its own
    // work; a list names each position some six times, so the table stays
    // sparse). One task refines: the table is kept from one call to the
    // next, a slot counting as filled only when it holds this call's number.
    struct Corner {
        uint64_t key;
        int xyz[3];
        int water;
        uint32_t call;
        uint16_t normal;
    };
    static std::vector<Corner> table;
    static uint32_t call = 0;
    size_t slots = 16;
    while (slots <= static_cast<size_t>(n))
        slots *= 2;
    if (table.size() < slots || ++call == 0) {
        table.assign(std::max(slots, table.size()), Corner{});
        call = 1;
    }
    const size_t mask = table.size() - 1;
    const auto slot_of = [&](uint64_t k) -> Corner& {
        size_t i = static_cast<size_t>((k * 0x9E3779B97F4A7C15ull) >> 40) & mask;
        while (table[i].call == call && table[i].key != k)
            i = (i + 1) & mask;
        return table[i];
    };
    for (int i = 0; i < n; ++i) {
        const int* v = vertices + 3 * i;
        Corner& c = slot_of(key(v));
        if (c.call == call) continue;
        c = Corner{key(v),
                   {v[0], v[1], v[2]},
                   water != nullptr ? water[i] : 0,
                   call,
                   normals != nullptr ? normals[i] : uint16_t{0}};
    }
    // The corner at the middle of edge (a, b), or none.
    const auto middle = [&](int a, int b) -> const Corner* {
        const int64_t x = int64_t{vertices[3 * a]} + vertices[3 * b];
        const int64_t y = int64_t{vertices[3 * a + 1]} + vertices[3 * b + 1];
        // An edge of no length has no middle apart from its ends.
        if ((x & 1) != 0 || (y & 1) != 0 || key(vertices + 3 * a) == key(vertices + 3 * b))
            return nullptr;
        const int m[2] = {static_cast<int>(x / 2), static_cast<int>(y / 2)};
        const Corner& c = slot_of(key(m));
        return c.call == call ? &c : nullptr;
    };
    const auto put = [&](int to, const Corner& c) {
        std::copy_n(c.xyz, 3, vertices + 3 * to);
        if (water != nullptr) water[to] = c.water;
        if (normals != nullptr) normals[to] = c.normal;
    };
    const auto move = [&](int to, int from) {
        std::copy_n(vertices + 3 * from, 3, vertices + 3 * to);
        if (water != nullptr) water[to] = water[from];
        if (normals != nullptr) normals[to] = normals[from];
    };
    int count = n - n % 3;
    for (int t = 0; t < count; t += 3) {
        for (int e = 0; e < 3 && count + 3 <= capacity; ++e) {
            const int a = t + e, b = t + (e + 1) % 3, c = t + (e + 2) % 3;
            const Corner* m = middle(a, b);
            if (!m) continue;
            // Both halves turn as the whole did: (m, b, c) at the end,
            // (a, m, c) in its place, which is looked at again.
            put(count, *m);
            move(count + 1, b);
            move(count + 2, c);
            count += 3;
            put(b, *m);
            e = -1;
        }
    }
    return count == n - n % 3 ? n : count;
}

// Water level minus height where the vertex is under water, else 0.
void water_depths(const int* vertices, int* water, int n) {
    for (int i = 0; i < n; ++i) {
        const int z = vertices[3 * i + 2];
        water[i] = z < water[i] ? water[i] - z : 0;
    }
}

struct Placement {
    int c, mx, my;
};

// A world coordinate held to the int range: a tile's corner, its cell size
// and its grid positions all come from the dataset, so their sums and
// products are taken in 64 bits.
int to_world(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

Placement placement(const DamTile* t) {
    int c = t->cellSize, mx = t->minX, my = t->minY;
    const int w = gDamCamera.worldScale;
    if (w != 256 && c != 0) {
        const int c2 = to_world((int64_t{w} * c) >> 8);
        mx = to_world(int64_t{c2} * (mx / c));
        my = to_world(int64_t{c2} * (my / c));
        c = c2;
    }
    return {c, mx, my};
}

// Grid position (x x 8, y x 8, z) to placed damFixed world coordinates.
void place(const Placement& p, int* v) {
    v[0] = to_world(p.mx + ((int64_t{p.c} * v[0]) >> 3));
    v[1] = to_world(p.my + ((int64_t{p.c} * v[1]) >> 3));
    v[2] = to_world((int64_t{v[2]} * gDamCamera.exaggeration) >> 3);
}

// 16.16 texture coordinates of grid position (x x 8, y x 8); v from the top
// when flipped.
void fixed_tex(const DamTile* t, const int* v, int* tex, bool flip) {
    const int sh = 13 - t->levelCount / 2;
    int64_t u = sh >= 0 ? static_cast<int64_t>(v[0]) << sh : v[0] >> -sh;
    int64_t w = sh >= 0 ? static_cast<int64_t>(v[1]) << sh : v[1] >> -sh;
    if (u > 65535) --u;
    if (w > 65535) --w;
    tex[0] = static_cast<int>(u);
    tex[1] = static_cast<int>(flip ? 65536 - w : w);
}

int refine_fixed(DamTile* t, int* vertices, int* water, int* texCoords, int capacity,
                 const DamIndexDesc* desc) {
    int n = refine_tile(t, vertices, nullptr, water, capacity, desc, false);
    if (desc == nullptr) n = close_t_junctions(vertices, nullptr, water, n, capacity);
    if (water != nullptr) water_depths(vertices, water, n);
    const Placement p = placement(t);
    for (int i = 0; i < n; ++i) {
        int* v = vertices + 3 * i;
        if (texCoords != nullptr) fixed_tex(t, v, texCoords + 2 * i, desc == nullptr);
        place(p, v);
    }
    return n;
}

// Grows the shared buffer of normal codes to `capacity` codes; whether a
// buffer exists.
bool DamTile_ResizeNormIdxBuffer(int capacity) {
    if (DamTile_sNormIdxBufferSize < capacity) {
        if (DamTile_sNormIdxBuffer != nullptr) H_MEMORY_vFree(DamTile_sNormIdxBuffer);
        DamTile_sNormIdxBuffer = nullptr;
        DamTile_sNormIdxBufferSize = 0;
        if (static_cast<uint64_t>(capacity) * sizeof(uint16_t) > H_MEMORY_MAX_REQUEST) return false;
        DamTile_sNormIdxBuffer = static_cast<uint16_t*>(
            H_MEMORY_pvMallocNoWait(static_cast<U32>(capacity * sizeof(uint16_t))));
        if (DamTile_sNormIdxBuffer == nullptr) return false;
        DamTile_sNormIdxBufferSize = capacity;
    }
    return DamTile_sNormIdxBuffer != nullptr;
}

float word_as_float(const float* at, float scale) {
    int v;
    std::memcpy(&v, at, sizeof v);
    return static_cast<float>(v) / scale;
}

void store_float(float* at, float value) {
    std::memcpy(at, &value, sizeof value);
}

int refine_float(DamTile* t, float* vertices, float* normals, float* water, float* texCoords,
                 int capacity, const DamIndexDesc* desc) {
    uint16_t* codes = nullptr;
    if (normals != nullptr && capacity > 0) {
        if (!DamTile_ResizeNormIdxBuffer(capacity)) return 0;
        codes = DamTile_sNormIdxBuffer;
    }
    // The integer pass writes into the callers' float buffers word for word;
    // each word is then turned into its float in place.
    static_assert(sizeof(int) == sizeof(float));
    int* iv = reinterpret_cast<int*>(vertices);
    int* iw = reinterpret_cast<int*>(water);
    int n = refine_tile(t, iv, codes, iw, capacity, desc, true);
    if (desc == nullptr) n = close_t_junctions(iv, codes, iw, n, capacity);
    if (iw != nullptr) water_depths(iv, iw, n);
    const Placement p = placement(t);
    const float texScale = t->gridSize > 1 ? 0.125f / static_cast<float>(t->gridSize - 1) : 0.0f;
    for (int i = 0; i < n; ++i) {
        int* v = iv + 3 * i;
        if (texCoords != nullptr) {
            texCoords[2 * i] = static_cast<float>(v[0]) * texScale;
            texCoords[2 * i + 1] = static_cast<float>(v[1]) * texScale;
        }
        place(p, v);
        for (int k = 0; k < 3; ++k)
            store_float(vertices + 3 * i + k, word_as_float(vertices + 3 * i + k, 8.0f));
        if (water != nullptr) store_float(water + i, word_as_float(water + i, 8.0f));
        if (normals != nullptr)
            for (int k = 0; k < 3; ++k)
                normals[3 * i + k] = DamTile_sNormTable[codes[i]][k];
    }
    return n;
}

} // namespace

int DamTile_RefineTileMesh_Fix(DamTile* t, int* vertices, int* water, int* texCoords,
                               int capacity) {
    return refine_fixed(t, vertices, water, texCoords, capacity, nullptr);
}

int DamTile_RefineTileStrip_Fix(DamTile* t, int* vertices, int* water, int* texCoords, int capacity,
                                const DamIndexDesc* indices) {
    return indices != nullptr ? refine_fixed(t, vertices, water, texCoords, capacity, indices) : 0;
}

int DamTile_RefineTileMesh(DamTile* t, float* vertices, float* normals, float* water,
                           float* texCoords, int capacity) {
    return refine_float(t, vertices, normals, water, texCoords, capacity, nullptr);
}

int DamTile_RefineTileStrip(DamTile* t, float* vertices, float* normals, float* water,
                            float* texCoords, int capacity, const DamIndexDesc* indices) {
    return indices != nullptr
               ? refine_float(t, vertices, normals, water, texCoords, capacity, indices)
               : 0;
}

int DamTile_GetMeshValue(DamTile* t, int x, int y, int kind, int* z, int* water, float* normal) {
    if (kind == 1) {
        x -= t->minX;
        y -= t->minY;
    }
    if (kind == 1 || kind == 2) {
        if (t->cellSize > 0) {
            x = static_cast<int>(static_cast<int64_t>(x) * 8 / t->cellSize);
            y = static_cast<int>(static_cast<int64_t>(y) * 8 / t->cellSize);
        }
    } else if (kind != 3) {
        return 0;
    }
    if (DamTree_GetMeshValue(t->trees[0], x, y, z, water, normal, nullptr)) return 1;
    return DamTree_GetMeshValue(t->trees[1], x, y, z, water, normal, nullptr);
}

void DamTile_InitNormalsTable() {
    float c[512];
    float s[512];
    for (int k = 0; k < 512; ++k) {
        const float a = static_cast<float>(k) * 0.012271847f;
        c[k] = std::cos(a);
        s[k] = std::sin(a);
    }
    for (int a = 0; a < 512; ++a)
        for (int p = 0; p < 128; ++p) {
            float* e = sNormTable[(a << 7) | p];
            e[0] = c[a] * s[p];
            e[1] = s[a] * s[p];
            e[2] = c[p];
        }
    DamTile_sNormTable = sNormTable;
    DamTile_sNormalTableInited = 1;
}
