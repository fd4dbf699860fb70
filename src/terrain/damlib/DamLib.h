// The terrain dataset library's interface: one open dataset per process,
// module globals, no handle. Results are 1 or 0 (-1 where no tile is found or
// a coordinate type is unknown). Runs entirely in the calling task; callers
// serialise their calls.
#pragma once

typedef int damFixed;

typedef struct DamRect {
    double west, south, east, north;
} DamRect;

typedef struct IPoint3d {
    int x, y, z;
} IPoint3d;

enum ETileStatus { eTileUnknown = -1, eTileUnloaded = 0, eTileLoaded = 1 };

// A decoded tile image in memory the caller provides (width x height pixels of
// bytesPerPixel bytes, top row first).
typedef struct DamTexture {
    unsigned long id;
    unsigned long width;
    unsigned long height;
    unsigned char* image;
    unsigned char bytesPerPixel;
} DamTexture;

// What a tile offers for one image kind.
typedef struct DamTextureInfo {
    int width, height, bytesPerPixel, present;
} DamTextureInfo;

// Image kinds of ReadTexture and GetTextureInfo.
enum { kDamColourTexture = 0, kDamHeightMap = 1, kDamShading = 2, kDamCompositeTexture = 3 };

// Loader of one data block of one tile: 0 or a negative error.
typedef int (*DamLoadBlockCallback)(int tileIndex, int block);

// Life cycle. loadBuffer / blockMemory NULL: the library allocates them.
int InitDamLib(int loadBufferSize, void* loadBuffer, int blockCount, int blockSize,
               void* blockMemory);
void ShutDownDamLib(void);
int OpenDataset(const char* path);
void CloseDataset(void);
int DatasetIsOpen(void);
int ReadDatasetExtents(const char* path, DamRect* out);
void GetDataPath(char* out);
void SetDataPath(const char* path);

// Dataset queries.
void GetDatasetExtents(DamRect* out);
void GetDatasetOrigin(double* x, double* y);
void GetDatasetMinMaxZ(double* minZ, double* maxZ);
double GetDatasetResolution(void);
int GetDatasetTileNum(void);
int GetTileNum(void);
int GetDatasetFormatInfo(int type);

// Tile directory (coordinate type 0 world, 1 dataset).
int GetTileStatus(int index);
int GetTileExtents(int index, DamRect* out);
int GetTileExtents_Fix(int index, damFixed* west, damFixed* south, damFixed* east, damFixed* north);
int GetTileMinMaxZ(int index, double* minZ, double* maxZ);
int GetTileMinMaxZ_Fix(int index, damFixed* minZ, damFixed* maxZ);
int GetTileGridSize(int index);
double GetTileGridStep(int index);
int GetTileDataSize(int index);
int GetTileName(int index, char* out);
int GetTileFileName(int index, char* out);
int GetTileByPos(double x, double y, int coordType);
int GetTilesInRect(const DamRect* rect, int coordType, int* out, int maximum);

// Tile life cycle.
int LoadTile(int index);
// Hands a loaded tile back: its mesh and memory are freed. Returns 1 when
// released or not loaded (or the index is bad), 0 when the tile is kept
// because one of its stages is busy. The 3D renderer calls it when a tile
// leaves its cache and ignores the result.
int ReleaseTile(int index);
int LoadTileStage(int index, int stage);
int ReleaseTileStage(int index, int stage);
int GetTileLoadedStages(int index);
int GetLoadedTiles(int* out, int maximum);
int DiscardAllTileBlocks(int index);
int GetTileBlocks(int index);
int GetTileLoadedBlocks(int index);
int GetTileStageNum(int index);

// Block cache.
int GetLoadedBlocks(void);
void BeginNewRefinement(void);
int DiscardUnusedBlocks(int count);
DamLoadBlockCallback SetLoadBlockCallback(DamLoadBlockCallback callback);

// Loaded-tile services.
int GetTileTexture(int index);
int SetTileTexture(int index, int handle);
int TileHasInvalidPoints(int index);
// The validity bitmap as an image of (n - 1) x (n - 1) pixels (valid cells
// 0xFF); 0 when the tile has none or the image is of another size.
int GetValidityMap(int index, DamTexture* image);
// Decodes the tile's image of that kind into texture->image (texture->width
// pixels square); 1 when decoded.
int ReadTexture(int index, int kind, DamTexture* texture);
int GetTextureInfo(int index, int kind, DamTextureInfo* info);
int GetHMapMinMax(int index, float* low, float* high);
// Triangle list of the tile for the current camera: damFixed vertices (x, y,
// z per vertex), water depths (or NULL), 16.16 texture coordinates (u, v).
// Returns the number of vertices written.
int RefineTileMesh_Fix(int index, int* vertices, int* water, int* texCoords, int capacity);
// The same in floats (world units, 0 to 1 texture coordinates), with unit
// normals when a normal buffer (3 floats per vertex) is given.
int RefineTileMesh(int index, float* vertices, float* normals, float* water, float* texCoords,
                   int capacity);
// Indexed triangles: vertices shared with the previous triangle are named
// again, not written again. The number of indices written goes to *count.
typedef struct DamIndexDesc {
    int* indices;
    int capacity;
    int* count;
} DamIndexDesc;
int RefineTileStrip_Fix(int index, int* vertices, int* water, int* texCoords, int capacity,
                        const DamIndexDesc* indices);
int RefineTileStrip(int index, float* vertices, float* normals, float* water, float* texCoords,
                    int capacity, const DamIndexDesc* indices);

// Camera.
void SetCameraPos(float x, float y, float z);
void SetCameraPos_Fix(damFixed x, damFixed y, damFixed z);
void GetCameraPos(float* x, float* y, float* z);
void GetCameraPos_Fix(damFixed* x, damFixed* y, damFixed* z);
void SetCameraViewDirection(float x, float y, float z);
void GetCameraViewDirection(float* x, float* y, float* z);
void SetLightDir(float x, float y, float z);
void SetFieldOfViewParams(float horizontalDegrees, float verticalDegrees, int screenWidth);
void SetScreenError(float error);
float GetScreenError(void);
void SetVerticalExageration(float e);
float GetVerticalExageration(void);
int TileIsInViewFrustum(int index, float margin);
int GetTilesInViewFrustum(float margin, int* out, int maximum);

// Depth sampling: 1 with the height and water depth (damFixed, exaggerated)
// of a loaded tile, 0 when the tile holding the point is not loaded or has no
// value there, -1 when no tile holds it or the type is not 0, 1 or 3.
int GetZValue(double x, double y, int coordType, int* z, int* water, int* tileIndex);

// Heights along a polyline of pointCount world vertices at n evenly spaced
// samples: mode 0 floats (-99999.0 where no data), 2 16.16 fixed point, else
// damFixed. 1 on success, 0 when a work buffer cannot be had.
int GetZProfile(const double* xs, const double* ys, int pointCount, int n, int mode, int* out,
                double* sampleXs, double* sampleYs);
// A height map of the contour query: type 4 is width x height 32-bit values.
typedef struct DamHeightMap {
    unsigned int word;
    int width, height;
    void* data;
    unsigned char type;
} DamHeightMap;
// Loads and releases the tiles under the rectangle (grid[1] x grid[2] is the
// grid's size); delivers no lines.
int GetContourLines(const DamRect* rect, const int* grid, int p1, int p2, int p3, int* buffer,
                    int capacity, DamHeightMap* heightMap);
// Resamples count vertices to n evenly spaced points: 0, or -1 without memory.
int InterpPolyLine(const float* xs, const float* ys, int count, float* outXs, float* outYs, int n);
int InterpPolyLine_Fix(const int* xs, const int* ys, int count, int* outXs, int* outYs, int n);

// Texture links: the photo image and rectangle of a tile at a resolution
// (1-based). GetTextureLink: name of at least 17 bytes; 0 when no file is
// open or the entry cannot be read.
int OpenTextureLinkFile(const char* path);
void CloseTextureLinkFile(void);
int GetTextureLink(int tile, int resolution, char* name, int* left, int* top, int* width,
                   int* height);

// Height colour map.
int SetHeightMap(int count, const float* heights, const unsigned char* colours);
int SetHeightMapBits(const unsigned char* bits);
// Fills the map with 255, then reads up to its 768 bytes (256 RGB triples,
// entry k the colour of height class 255 - k) from the file; 0 when the
// file cannot be opened.
int LoadHeightMap(const char* path);
