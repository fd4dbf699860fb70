// Records and module state shared by the terrain library's modules; not part
// of its interface. Tests include it to reach the engine's internals.
#pragma once

#include "terrain/damlib/DamLib.h"
#include "terrain/iit/lw_interface.h"

#include <cstdint>
#include <cstdio>

// ---- fixed point and angles ----
damFixed DamFixed_FromFloat(float v);
float DamFixed_ToFloat(damFixed v);
extern int cosTable[512];
extern int sinTable[512];
void InitCosSinTables();
int Zipper_DecodeData(const void* src, unsigned long srcLen, void* dst, unsigned long* dstLen);
int Zipper_EncodeData(const void* src, unsigned long srcLen, void* dst, unsigned long* dstLen,
                      short level);

// ---- image codecs (memory to memory) ----
struct JpegParams {
    int width, height, components, quality;
    unsigned char* srcData;
    int srcSize;
    unsigned char* dstData;
    int dstSize;
    int outSize;
};
int JpegGetInfo(JpegParams* p);
// Decodes at width / image width into dstData; 0 when the components differ
// from the stream's or the picture would not fit dstSize.
int JpegDecompress(JpegParams* p);
// 0, with outSize 0, when the stream does not fit dstSize.
int JpegCompress(JpegParams* p);
// One JPEG 2000 decode at a time: DecodeImage reads the size, GetImage (or
// EndImage) ends it. GetImage writes the picture reduced by `reduction` (a
// power of two), interleaved, as many bytes per pixel as it has components.
int Jp2_DecodeImage(const unsigned char* data, int size, int* width, int* height);
int Jp2_GetImage(unsigned char* buffer, int reduction);
void Jp2_EndImage();
int Jp2_ImageComponents();
// The decoder's call-backs: input from memory (LwMemInput), samples into an
// interleaved picture (LwOutput), memory from the application allocator.
U32 Lura_Decomp_Read(U8* dest, U32 offset, U32 length, JP2_Property_Value input);
S32 Lura_Decomp_Write(const U8* samples, S16 component, U32 row, U32 column, U32 count,
                      JP2_Property_Value output);
void* Lura_Malloc(S32 size, JP2_Property_Value param);
S32 Lura_Free(void* ptr, JP2_Property_Value param);

// ---- path strings ----
// One allocated NUL-terminated copy, or null; positions count from 1.
struct LString {
    char* str;
};
void LString_LString(LString* s);
void LString_LString2(LString* s, const char* text);
void LString_Destructor(LString* s);
void LString_Set(LString* s, const char* text);
void LString_SetNullStr(LString* s);
const char* LString_StrPtr(const LString* s);
int LString_Length(const LString* s);
// 1 when both exist and are equal ignoring case.
int LString_IsEqualString(const LString* s, const char* text);
// Position of the last c, 0 when absent.
int LString_OffsetCharEnd(const LString* s, char c);
// Characters from..to (inclusive, clamped) into out.
void LString_CopyChars(const LString* s, int from, int to, LString* out);
// What follows the last "." (empty when none, or when it ends the string).
void LString_GetExtension(const LString* s, LString* out);
// Folder up to and including the last "/", and the rest; either may be null.
void LString_SplitFilePath(const LString* s, LString* folder, LString* name);

// ---- dataset files ----
constexpr int kDamMaxTiles = 16384;
constexpr int kDamMaxSupertiles = 4096;
constexpr int kDamPathMax = 260;

struct DamBounds {
    int32_t info0, info1;
    DamRect rect;
};

struct DamHeader {
    DamBounds bounds;
    char version[8];
    double originX, originY;
    float minZ, maxZ;
    int32_t info2, info3;
    double resolution;
    int32_t tileCount;
    uint16_t formatFlags, contentFlags, supertileCols, supertileRows;
    uint32_t tileDirOffset, tileFileInfoOffset, supertileOffset;
};

struct DamTileEntry {
    char name[16];
    DamBounds bounds;
    float minZ, maxZ;
    double gridStep;
    uint16_t gridSize, stageCount;
    uint32_t dataSize;
};

struct DamTileFileInfo {
    uint16_t carried, supertileId;
    uint32_t offset;
};

struct DamSupertile {
    DamBounds bounds;
    char name[8];
    float minZ, maxZ;
    uint16_t firstTileOffset, tileCount;
    int32_t firstTileBase;
};

struct DamFixInfo {
    damFixed west, south, east, north, minZ, maxZ;
    uint8_t valid;
};

struct DamTile;

struct DatasetMgr {
    int isOpen;
    char dataPath[kDamPathMax];
    int tileCount;
    DamTileEntry tiles[kDamMaxTiles];
    DamFixInfo tileFix[kDamMaxTiles];
    DamTile* tileObjects[kDamMaxTiles];
    int loadedTileCount;
    DamHeader header;
    damFixed originXFix, originYFix;
    DamTileFileInfo tileFiles[kDamMaxTiles];
    DamSupertile supertiles[kDamMaxSupertiles];
    DamFixInfo supertileFix[kDamMaxSupertiles];
    int supertileCount;
};

extern DatasetMgr gDatasetMgr;
extern char gDatasetFileName[kDamPathMax];

bool DamVersionAccepted(const char version[8]);
bool DamReadHeader(FILE* f, DamHeader* h);
int DatasetMgr_Open(const char* path);
void DatasetMgr_CloseDataset();
int DatasetMgr_FindTileByPos(double x, double y);
int DatasetMgr_GetTilesInRect(const DamBounds* query, int coordType, int* out, int maximum);
int DatasetMgr_LoadTile(int index);
int DatasetMgr_ReleaseTile(int index);
int DatasetMgr_LoadTileStage(int index, int stage);
int DatasetMgr_GetTileLoadedStages(int index);
// Of a tile index in range: 0 when the tile is not loaded.
int DatasetMgr_ReleaseTileStage(int index, int stage);
void DatasetMgr_DiscardAllTileBlocks(int index);
int DatasetMgr_GetTileLoadedBlocks(int index);
int DatasetMgr_GetTileBlocks(int index);
int DatasetMgr_GetHMapMinMax(int index, float* low, float* high);
// Of a loaded tile: the data size of its stages in state 3 in both trees.
int DatasetMgr_GetTileLoadedSize(int index);
// The tile's last used stage, -1 when it is not loaded.
int DatasetMgr_GetTileLastUsedStage(int index);
// The supertile the tile belongs to, -1 for a dataset without supertiles.
int DatasetMgr_GetTileSuperTileId(int index);
// Releases every loaded tile that has no stage in state 2.
void DatasetMgr_ReleaseAllTileInfo();
void DatasetMgr_GetTileFileInfo(int index, char* path, uint32_t* offset);
void DatasetMgr_InitTileInfoFix(int index);
void DatasetMgr_InitSupertileInfoFix(int index);
int DatasetMgr_ScaleFactor(double gridStep, double resolution);

// ---- block cache ----
struct DamBlockRec {
    int32_t id;
    DamBlockRec* prev;
    DamBlockRec* next;
    uint8_t* data;
    DamTile* owner;
    int16_t slot;
    int32_t state; // 0 no block, 1 empty, 2 loading, 3 loaded
};

struct DamBlockCache {
    uint8_t* memory;
    int ownsMemory;
    DamBlockRec* blocks;
    int32_t* freeStack;
    int blockCount;
    int usedCount;
    int blockSize;
    int loadedCount;
    DamBlockRec head, tail, marker;
};

extern DamBlockCache gBlockCache;
extern DamBlockRec gNullBlock;
extern uint8_t* gLoadBuffer;
extern int gLoadBufferSize;
extern DamLoadBlockCallback DamTile_sLoadBlockCallback;

int InitBlockCache(int count, int size, void* memory);
void ReleaseBlockCache();
int InitLoadBuffer(int size, void* buffer);
void ReleaseLoadBuffer();
DamBlockRec* DamBlock_Acquire(DamTile* tile, int slot);
void DamBlock_Touch(DamBlockRec* r);
void DamTile_DiscardBlock(DamBlockRec* r);
void DamTile_DiscardAllBlocks(DamTile* tile);
void DamTile_ReleaseStageInfo(DamTile* t);
// Of a stage in state 3: gives back the stage data of it and the loaded
// stages above it (down from the last, stopping at a stage in state 2);
// 1 when any was given back.
int DamTile_ReleaseStage(DamTile* t, int stage);
int DamTile_ReleaseUnusedBlocks(int count);
void DamBlock_BeginNewRefinement();

// ---- camera ----
struct DamCamera {
    damFixed posX, posY, posZ;
    damFixed relX, relY, relZ;
    int dirX, dirY, dirZ;
    int hHalfAngle, vHalfAngle;
    int planes[12];
    damFixed exaggeration;
    damFixed screenError;
    damFixed focalLength;
    float light[3];
    float lightExtra;
    int worldScale;
};

extern DamCamera gDamCamera;
void DamCamera_DamCamera(DamCamera* c);
void DamCamera_SetViewDirection(DamCamera* c, float x, float y, float z);
void DamCamera_SetLightDir(DamCamera* c, float x, float y, float z);
int DamCamera_BoxVisible(const DamCamera* c, const DamFixInfo* box, damFixed margin);
// The visibility test on a box given by its centre (damFixed, heights
// already exaggerated), its half width and its height term; 0 when
// `enabled` is not 0 or the half width is 0.
int DamCamera_BoxIsInViewFrustum(const DamCamera* c, const IPoint3d* centre, int halfWidth,
                                 int enabled, int heightTerm, damFixed margin);
int DamCamera_TileIsInViewFrustum(DamCamera* c, int tile, damFixed margin);
int DamCamera_SuperTileIsInViewFrustum(DamCamera* c, int supertile, damFixed margin);
int DamCamera_GetTilesInViewFrustum(DamCamera* c, damFixed margin, int* out, int maximum);

// ---- tiles, trees and nodes ----
constexpr int kDamMaxLevels = 23;
constexpr int kDamMaxBlocks = 1023;
constexpr int kDamMaxCompressedBlock = 16384;
constexpr int kDamMaxValidityCoded = 32768;
constexpr int kDamRecordHeaderSize = 192;

struct DamTree;

struct DamNode {
    int32_t id;
    DamNode* parent;
    DamTree* tree;
    damFixed cellSize;
    damFixed splitZ, error;
    int32_t apexX, apexY, leftX, leftY, rightX, rightY;
    damFixed apexZ, leftZ, rightZ;
    damFixed splitWater, apexWater, leftWater, rightWater;
    uint16_t apexNormal, leftNormal, rightNormal, splitNormal;
    int32_t splitX, splitY;
    damFixed radius;
    uint8_t flags;
    const uint8_t* child0Data;
    const uint8_t* child1Data;
    uint16_t level;
    int32_t child0Offset, child1Offset;
    int16_t child0Block, child1Block;
    // End of the block the record lies in: a record or a child record that
    // would run past it counts as absent.
    const uint8_t* blockEnd;
};

// A tile has at most this many stages.
constexpr int kDamTreeStages = 16;

struct DamTree {
    DamTile* tile;
    uint16_t levelCount;
    uint16_t apexNormal, leftNormal, rightNormal;
    // The data size of each stage (nothing in the unit fills the stage
    // buffers, so these stay 0 unless a caller supplies stage data).
    uint32_t stageSize[kDamTreeStages];
    int blockCount, firstBlock;
    DamNode nodes[25];
    int depth;
    uint8_t number;
};

struct DamImageDesc {
    uint32_t offset, length;
    uint16_t size, codec;
};

struct DamTile {
    int32_t tileIndex;
    uint16_t gridSize, levelCount;
    int32_t hasNormals;
    damFixed minX, minY, maxX, maxY;
    damFixed cellSize;
    damFixed minZ, maxZ;
    damFixed centerX, centerY, centerZ;
    DamTree* trees[2];
    uint8_t* stageInfo;
    int32_t* stageState;
    uint16_t stageCount;
    int32_t lastUsedStage;
    int32_t loadedBlockCount;
    int32_t blockDataStart;
    uint32_t* blockOffsets;
    uint8_t blockFlags;
    uint16_t blockSize;
    uint16_t blockCount;
    int16_t blockSlots[1024];
    uint8_t* validityMap;
    uint32_t validityBytes;
    damFixed radii[24];
    int32_t textureHandle;
    DamImageDesc colour, height, shading;
    uint32_t validityOffset, validityLength;
    float hmapLow, hmapHigh;
};

void DamTile_DamTile(DamTile* t, int tileIndex);
void DamTile_Destructor(DamTile* t);
int DamTile_LoadDamData(DamTile* t, const char* path, uint32_t recordOffset, int scaleFactor,
                        const DamFixInfo* fix);
int DamTile_LoadBlock(DamTile* t, int block);
// The record's kDamRecordHeaderSize header bytes as stored into `out`: 0;
// -2 when the file cannot be opened, -22 when it ends inside the header
// (out then holds zeros where nothing was read).
int DamTile_ReadTileHeader(const char* path, uint32_t recordOffset,
                           uint8_t (&out)[kDamRecordHeaderSize]);
// The four corner water levels (int32, 1/16 unit) at `position` of the
// open file into the root vertices of both trees; nothing when they cannot
// be read.
void DamTile_LoadCornerWaterLevel(DamTile* t, FILE* f, long position);
int DoLoadBlock(int tileIndex, int block);
int DoLoadStage(int tileIndex, int stage);
int DamTile_IsValidPoint(DamTile* t, int column, int row);
void DamTile_SetRadii(DamTile* t, int scaleFactor);
int DamTile_RefineTileMesh_Fix(DamTile* t, int* vertices, int* water, int* texCoords, int capacity);
int DamTile_RefineTileMesh(DamTile* t, float* vertices, float* normals, float* water,
                           float* texCoords, int capacity);
int DamTile_RefineTileStrip_Fix(DamTile* t, int* vertices, int* water, int* texCoords, int capacity,
                                const DamIndexDesc* indices);
int DamTile_RefineTileStrip(DamTile* t, float* vertices, float* normals, float* water,
                            float* texCoords, int capacity, const DamIndexDesc* indices);
int DamTile_GetMeshValue(DamTile* t, int x, int y, int kind, int* z, int* water, float* normal);
int DamTile_GetValidityMap(DamTile* t, DamTexture* image);
int DamTile_ReadTexture(DamTile* t, int kind, DamTexture* texture);
int DamTile_GetTextureInfo(const DamTile* t, int kind, DamTextureInfo* info);
int DamTile_GetHMapMinMax(const DamTile* t, float* low, float* high);
// Heights of points xs/ys (dataset coordinates) from *next on, as long as
// they lie in this tile; *next is the first point not served.
void DamTile_GetZProfile(DamTile* t, const float* xs, const float* ys, int count, int* zs,
                         int* next);
int DatasetMgr_GetZProfile(const float* xs, const float* ys, int n, int* out);
int DatasetMgr_GetContourLines(const DamBounds* rect);

// Acquires block `block` of the tile, loading it through `load` when empty;
// the block's data when loaded afterwards (touched), else nullptr.
const uint8_t* DamTile_BlockData(DamTile* t, int block, bool viaCallback);

void DamTree_DamTree(DamTree* tree, DamTile* tile, int number);
int DamTree_RefineTreeScreen(DamTree* tree, const int eye[3], damFixed screenError, int errorFactor,
                             int* vertices, uint16_t* normals, int* water, int capacity);
int DamTree_RefineTreeScreenIdx(DamTree* tree, const int eye[3], damFixed s, int k, int* vertices,
                                uint16_t* normals, int* water, int capacity, int* indices,
                                int indexCapacity);
int DamTree_GetMeshValue(DamTree* tree, int px, int py, int* z, int* water, float* normal,
                         int* face);

// The indexed passes: vertices and indices written so far, and the positions
// of the vertices named by the last up to three indices.
extern int DamNode_sVertexCount;
extern int DamNode_sIdxCount;
extern int DamNode_sVertexCache[3][2];
extern int DamNode_sVertexCacheDim;
extern int DamNode_sIdxCacheEnd;

void DamNode_InitBlockNode(DamNode* node, DamNode* parent, int child, const uint8_t* record,
                           const uint8_t* blockEnd);
int DamNode_Contains(const DamNode* node, int px, int py);
int DamNode_GetFaceValue(const int face[9], const int water[3], int px, int py, int* waterOut);
void DamNode_GetFaceNormal(const int face[9], const uint16_t codes[3], int px, int py, int pz,
                           float normal[3]);

extern float (*DamTile_sNormTable)[3];
// Normal codes collected by a float refinement; freed at shut-down.
extern uint16_t* DamTile_sNormIdxBuffer;
extern int DamTile_sNormIdxBufferSize;
extern int DamTile_sNormalTableInited;
void DamTile_InitNormalsTable();

const unsigned char* DamLib_HeightColorMap();

// ---- texture link index file ----
struct DamTxlMgr {
    int32_t resolutionCount;
    int32_t tileCount;
    int32_t offsets[5];
    FILE* file;
};

struct DamTxlEntry {
    char name[16];
    int32_t left, top, width, height;
};

extern DamTxlMgr gTxtLinkMgr;
int DamTxl_OpenTxlMgr(DamTxlMgr* m, const char* path, int mode);
void DamTxl_CloseTxlMgr(DamTxlMgr* m);
int DamTxl_GetEntry(DamTxlMgr* m, int resolution, int tile, DamTxlEntry* out);
int DamTxl_UpdateEntry(DamTxlMgr* m, int resolution, int tile, const DamTxlEntry* e);
int DamTxl_CreateIndexFile(const char* path, int resolutions, int tiles);
int DamTxl_ResizeResolutionCount(const char* path, int resolutions);
