// The fixed-point 3D renderer of the 3D chart view: model-view and projection
// matrix stacks, the vertex transform with clip codes, point projection and
// its inverse for screen rows and columns, the OpenGL ES tile path with its
// 64-tile cache, and a software rasteriser for lines and textured quads.
//
// Every coordinate, matrix cell and screen coordinate is 16.16 unless said
// otherwise. All calls come from the one thread that owns the GL context.
#pragma once

#include "core/runtime/types.h"
#include "graphics/qv3d/qvMatrix.h"

// Clip-space vertex.
typedef struct {
    S32 x, y, z, w;
    S32 u, v;
    S32 color;
    S32 clip;
} qvTVertex;

// Screen vertex.
typedef struct {
    S32 x, y;
    S32 w;
    S32 iw;
    S32 u, v;
    S32 color;
} qvVertex;

// One screen row of the software quad rasteriser.
typedef struct {
    S32 points;
    S32 x1;
    S64 z1;
    S32 u1, v1;
    S32 x2, u2, v2;
} qvScanInfo;

// Clip-code bits.
constexpr S32 QV_CLIP_BOTTOM = 0x01; // y < -w
constexpr S32 QV_CLIP_TOP = 0x02;    // y > w
constexpr S32 QV_CLIP_LEFT = 0x04;   // x < -w
constexpr S32 QV_CLIP_RIGHT = 0x08;  // x > w
constexpr S32 QV_CLIP_NEAR = 0x10;   // z < 0
constexpr S32 QV_CLIP_FAR = 0x20;    // z > w
constexpr S32 QV_CLIP_W0 = 0x40;     // w = 0 (then the only bit)

constexpr S32 QV_OK = 0;
constexpr S32 QV_ERR = static_cast<S32>(0x80000000u);
constexpr S32 QV_ERR_MVStackOverflow = static_cast<S32>(0x80000001u);
constexpr S32 QV_ERR_ProjStackOverflow = static_cast<S32>(0x80000002u);
constexpr S32 QV_ERR_MVStackUnderflow = static_cast<S32>(0x80000003u);
constexpr S32 QV_ERR_ProjStackUnderflow = static_cast<S32>(0x80000004u);
constexpr S32 QV_ERR_NoAvailableTextures = static_cast<S32>(0x80000005u);

constexpr S32 QV_MODELVIEW = 0;
constexpr S32 QV_PROJECTION = 1;
constexpr S32 QV_TEXTURE = 2;

constexpr S32 qvRM_FULL = 0;
constexpr S32 qvRM_FLAT = 1;

constexpr int QV_CLIP_VERTS = 72;
constexpr int QV_SCANS = 480;
constexpr int QV_STACK_DEPTH = 16;

typedef struct {
    S32 Width, Height;
    S32 DispSize;
    S32 RenderPitch;
    U32 ClientState;
    U32 GeneralState;
    S32 Error;
    S32 RenderMode;
    U32 CurColor;
    U32 ClearColor;
    const S32* VertexArray;
    S32 VertexSize, VertexStride, VertexType;
    const S32* ColorArray;
    S32 ColorSize, ColorStride, ColorType;
    const S32* TexCoordArray;
    S32 TexCoordSize, TexCoordStride, TexCoordType;
    qvTVertex* TVerts;
    S32 TVertCount;
    qvVertex* SVerts;
    S32 SVertCount;
    qvTVertex ClipTVerts[QV_CLIP_VERTS];
    qvVertex ClipVerts[QV_CLIP_VERTS];
    S32 ClipIndices[QV_CLIP_VERTS];
    S32 MatrixMode;
    S32 MVStackPtr, ProjStackPtr;
    BOOLEAN UpdateOpenGlMatrix;
    qvMatrix OpenGlMatrix;
    S32 vertOffsetX, vertOffsetY;
    qvMatrix Combine;
    qvMatrix ModelView[QV_STACK_DEPTH];
    qvMatrix Projection[QV_STACK_DEPTH];
    S32 CameraX, CameraY, CameraZ;
    U32* BackBuffer;
    U32* FrontBuffer;
    U32* RenderSurface;
    S32 ViewScaleX, ViewScaleY;
    S32 ViewTransX, ViewTransY;
    U16* Texture[128];
    const U16* CurTexturePtr;
    S32 WireFrame, NoClipping;
    qvScanInfo Scans[QV_SCANS];
    S32 MinScan, MaxScan;
    // Set when the renderer allocated TVerts/SVerts itself (and so frees them).
    BOOLEAN OwnsVertexBuffers;
} qvDisplay;

// The renderer state of the chart 3D task.
extern qvDisplay* g_CurDisplay;

// ---- state ----------------------------------------------------------------

void qvDisplay_Init(qvDisplay* d, S32 width, S32 height, U32* front, U32* back, void* spare);
// qvDisplay_Init without the graphics library: matrices, projection and the
// software rasteriser work, tiles wait for qvDisplay_StartGraphics. The
// library and its driver are large, so the 3D chart starts them only when a
// view first needs its picture.
void qvDisplay_InitState(qvDisplay* d, S32 width, S32 height, U32* front, U32* back);
// Starts the graphics library (when not yet started) and sets the viewport;
// TRUE when it is ready.
BOOLEAN qvDisplay_StartGraphics(qvDisplay* d);
void qvDisplay_Resize(qvDisplay* d, S32 width, S32 height);
void qvDisplay_SwapBuffers(qvDisplay* d);
void qvDisplay_SetVertexBuffers(qvDisplay* d, qvTVertex* tv, qvVertex* sv, S32 count);
void qvDisplay_VertexPointer(qvDisplay* d, S32 size, S32 type, S32 stride, const S32* p);
void qvDisplay_ColorPointer(qvDisplay* d, S32 size, S32 type, S32 stride, const S32* p);
void qvDisplay_TexCoordPointer(qvDisplay* d, S32 size, S32 type, S32 stride, const S32* p);
void qvDisplay_Enable(qvDisplay* d, U32 bits);
void qvDisplay_Disable(qvDisplay* d, U32 bits);
void qvDisplay_ClearColorx(qvDisplay* d, S32 colour, S32 alpha);
void qvDisplay_Rotatex(qvDisplay* d, S32 amount, S32 x, S32 y, S32 z);
// Frees vertex buffers that the renderer allocated. The unit never calls it
// (its display state lives as long as the process); tests do, so each test
// ends without leaks.
void qvDisplay_Release(qvDisplay* d);

// ---- matrices (act on the top of the current stack) ------------------------

void qvDisplay_MatrixMode(qvDisplay* d, S32 mode);
void qvDisplay_LoadMatrixx(qvDisplay* d, const qvMatrix* m);
void qvDisplay_LoadIdentity(qvDisplay* d);
void qvDisplay_PushMatrix(qvDisplay* d);
void qvDisplay_PopMatrix(qvDisplay* d);
void qvDisplay_Translatex(qvDisplay* d, S32 x, S32 y, S32 z);
void qvDisplay_Perspective(qvDisplay* d, float fov, float aspect, float znear, float zfar);
void qvDisplay_CombineMatrices(qvDisplay* d);

// ---- transform and projection ---------------------------------------------

BOOLEAN qvDisplay_ProcessVertices(qvDisplay* d, S32 first, S32 end);
BOOLEAN qvDisplay_ProjectPoint(qvDisplay* d, S32 x, S32 y, S32 z, S32* sx, S32* sy);
BOOLEAN qvDisplay_ClipCheck(qvDisplay* d, S32 x, S32 y, S32 z, U32 mask);
void qvDisplay_CalcZ(qvDisplay* d, S32 row, S32 x, S32 y, S32* z);
void qvDisplay_CalcX(qvDisplay* d, S32 column, S32* x, S32 y, S32 z);

// ---- OpenGL ES tile path ---------------------------------------------------

// One tile-cache entry; GL names stay with the entry once created. The mesh
// is kept on the renderer as its distinct vertices (position and texture
// coordinates, interleaved, in vbos[0]) and the triangles' indices into
// them (vbos[1]), so each vertex is transformed once a frame, not once for
// every triangle it is a corner of.
typedef struct tile_cache {
    S32 tile;
    S32 active;
    TICKS tix;
    S32 vcount; // vertices handed in: the indices drawn
    S32 vertOffsetX, vertOffsetY;
    unsigned int vbos[2];
    unsigned int TexBuffTag;
    // The mesh's box in the shader's input coordinates (x, y, z least, then
    // greatest): a tile wholly outside the view is not drawn.
    float bounds[6];
} qvTileCache;

constexpr int QV_TILE_CACHE_SIZE = 64;
constexpr int QV_TILE_TEXTURE_SIZE = 512;
constexpr U16 QV_COLOUR_KEY = 0x8401;

BOOLEAN qvDisplay_BeginScene(qvDisplay* d);
// Clears the whole picture, whatever rows the tiles are kept to.
void qvDisplay_ClearScene(qvDisplay* d);
// Keeps the tiles' pixels to the bottom `rows` rows of the picture (all of
// them when rows is the height or more), for a picture whose rows above are
// covered by something opaque: the renderer spends no time on them. Holds
// until it is called again.
void qvDisplay_SetDrawnRows(qvDisplay* d, S32 rows);
void qvDisplay_SetClearColor(qvDisplay* d, U32 rgb565);
void qvDisplay_SetColor(qvDisplay* d, U32 rgb565);
qvTileCache* qvDisplay_CheckCache(S32 tile);
void qvDisplay_DrawTile(qvDisplay* d, S32 tile, S32* vertices, S32 count, const U16* texture,
                        const S32* texCoords, S32 reload);
void qvDisplay_KickTiles(qvDisplay* d, const S32* tiles, S32 count);
// Empties the tile cache (its tiles handed back to the terrain library, their
// textures and buffers deleted) and releases the graphics library.
void qvDisplay_StopGraphics(qvDisplay* d);
void qvDisplay_DrawColorKey(qvDisplay* d);
void qvDisplay_EndScene(qvDisplay* d);
void qvDisplay_FuseShadeHeight(U16* dst, const U8* shadeMap, const U8* heightMap,
                               const U16* colorMap);
void qvDisplay_FusePhotoShadeHeight(U16* dst, const U16* photoMap, const U8* shadeMap,
                                    const U8* heightMap, const U16* colorMap, BOOLEAN enlarge);
void qvDisplay_DownScale24(U16* dst, S32 width, S32 height, const U8* pixels);
void qvDisplay_FlipDownScale24(U16* dst, S32 width, S32 height, const U8* pixels);
void qvDisplay_UpScale24(U8* dst, S32 width, S32 height, const U16* pixels);
void qvDisplay_DownScale(U16* dst, S32 width, S32 height, const U16* pixels);
void qvDisplay_CreateMipMap(U16* dst, S32 width, S32 height, const U16* pixels, S32 levels);
void qvDisplay_Shade(U16* land, const U8* shade);

// ---- software rasteriser ---------------------------------------------------

void qvDisplay_DrawLineStrip(qvDisplay* d, S32 segments, const S32* indices);
void qvDisplay_DrawTextureQuad(qvDisplay* d, S32 count, const S32* indices);
BOOLEAN qvDisplay_CalcScans(qvDisplay* d, const qvVertex* a, const qvVertex* b);
void qvDisplay_DrawScans(qvDisplay* d);
