// Inside the lake chart library: the heap, the file layer, the card state,
// tiles, bitmaps, palettes, fixed point, UTM and the render's assembly.
// Module state is global (one card at a time); the exported calls of
// ChartLib.h take the library lock, these do not.
#pragma once

#include "lakechart/ChartLib.h"
#include "lakechart/FollowTheContour.h"

#include <cstdint>
#include <cstdio>
#include <mutex>

// ---- Library lock ----------------------------------------------------------
std::recursive_mutex& cl_library_lock();
using ClLock = std::lock_guard<std::recursive_mutex>;

// ---- Heap (ClMalloc) --------------------------------------------------------
void* cl_malloc(int nBytes);
void* lm_malloc(int nBytes);
void cl_free(void* p);
int cl_chkmalloc(unsigned nBytes);
void ClDumpFreeList(void);
// Bytes of the largest single block cl_malloc could hand out now without a
// fatal error: callers sizing a block from card data check it first.
unsigned cl_largest_free(void);
// A block of `nBytes` when the heap has one that large free, else null: the
// allocation for sizes that come from card data or callers.
void* cl_malloc_checked(long long nBytes);
// Tests: called in place of the error log and the unit reset on a fatal heap
// error; it must not return (a test's hook throws). Null restores the reset.
using ClFatalHook = void (*)(int iLocation, const char* pszMessage);
void cl_set_fatal_hook(ClFatalHook hook);

// ---- Fixed point -----------------------------------------------------------
int FxSin(int a);
int FxCos(int a);
int FxSqrt(unsigned x);
// Degrees to the fixed-point angle (1/256 radian, pi = 804).
int cl_degrees_to_fx(int degrees);

// ---- Palettes and bitmaps ----------------------------------------------------
struct Bitmap {
    ClPalette palette;
    int iWidth;
    int iHeight;
    unsigned char* pData; // bottom-up rows, from the library heap
};

struct RGBQUAD4 {
    unsigned char b, g, r, x;
};

struct PaletteMap {
    unsigned char index[256];
    unsigned char mapped[32];
};

void PaletteClear(ClPalette* p);
void PaletteCopy(ClPalette* dst, const ClPalette* src);
int PaletteColorAdd(ClPalette* p, unsigned colour, int* pIndex);
void PaletteCopyFromRgbQuad(ClPalette* p, const RGBQUAD4* quads, int n);
void PaletteCopyToRgbQuad(RGBQUAD4* quads, int n, const ClPalette* p);
void PaletteMapInit(PaletteMap* map);
int PaletteColorIndexGet(ClPalette* p, PaletteMap* map, unsigned colour, int source, int* pIndex);
inline unsigned cl_colour(unsigned r, unsigned g, unsigned b) {
    return r + g * 256 + b * 65536;
}

void BmInit(Bitmap* bm);
int BmCreate(Bitmap* bm, int width, int height, const Bitmap* paletteFrom);
void BmDestroy(Bitmap* bm);
int BmIsValid(const Bitmap* bm);
void BmClear(Bitmap* bm, int index);
ClError BmLoad(Bitmap* bm, const char* path);
void BmRotateCopy(const Bitmap* src, int cx, int cy, int rotation, unsigned char* dst, int dw,
                  int dh);

// Rectangles in image points (rows downward).
int TransparentStretchVXBits(Bitmap* dst, int dx, int dy, int dw, int dh, int sx, int sy, int sw,
                             int sh, const unsigned char* src, int srcHeight, int srcWidth,
                             int colourCount, const RGBQUAD4* quads, int transparent,
                             RGBQUAD4 transparentColour);
// A tile into the instance's working image, every pixel drawn (no
// transparent colour).
int StretchVXBits(ClInstance* inst, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh,
                  const unsigned char* src, int srcWidth, int srcHeight, int colourCount,
                  const RGBQUAD4* quads);

// ---- File layer and read cache -------------------------------------------------
FILE* db_fopen(const char* path, const char* mode);
FILE* db_fopen2(const char* path, const char* mode);
int db_fclose(FILE* f);
int db_fread(void* buffer, int tag, int count, FILE* f);
int db_fseek(FILE* f, long offset, int whence);
long db_ftell(FILE* f);
void InitReadBuffer(int flag);
int ClearReadBuffer(int release, int slot);
// Reads through the file layer that reached the file system, since start.
unsigned long db_card_reads(void);
extern int READ_BUFFER_SIZE;

// ---- Card state --------------------------------------------------------------
constexpr int kMaxGrids = 18;
constexpr int kMaxSubFiles = 32;

struct GridDef {
    int32_t id;
    int32_t minX, minY, maxX, maxY;
    int32_t cellWidth, cellHeight;
    int32_t cols, rows;
    double metersPerPixel;
};

struct CardState {
    char path[128];
    char prefix[4];
    int utmZone;
    int maxDepthLayer;
    int maxSubFileID;
    int hemisphere;
    int numGrids;
    GridDef grids[kMaxGrids];
    int gridValid[kMaxGrids];
    int isFTCChip;
    int isMetricEncoded;
    int16_t minsym, maxsym;
    int16_t symDepth[4096][2];
};
extern CardState g_card;

struct VXParms {
    int AllowDbug, READBUF, IMAGEBUF, SDF, DDF, CHARTTS, CITYTS, LAKETS;
    unsigned ChartTextColor, CityTextColor, LakeTextColor;
    RGBQUAD4 HazardDepthColor, DepthOffsetColor, StandardResColor, SondrelColor;
    int MAX_CHARTOBJECT_SCALE, MAX_CHARTTEXT_SCALE, MIN_LAKENAME_TEXT_SCALE, MIN_CITY_TEXT_SCALE,
        MAX_CONTOURLINE_SCALE, MAX_CONTOURTEXT_SCALE;
};
extern VXParms g_parms;

int TNWToVXInit(ClInstance* inst);
void TNWToVXClose(void);
int TNWGetCardName(const char* folder, char* out, int capacity);
int LoadVXParms(const char* folder);
int LoadVXSymList(const char* folder);
int TnwVx_lGetUtmZoneHemisphere(void);
// Test seam: the parameters as they stand before any card is read.
void cl_reset_parms(void);

// ---- Tiles --------------------------------------------------------------------
struct TileImage {
    int width, height;
    int srcX, srcY, srcW, srcH;
    int dstX, dstY, dstW, dstH;
    int cellId, level, subFile, lastUse;
    int boundsMinX, boundsMinY, boundsMaxX, boundsMaxY;
    int colourCount, spare1, spare2;
    RGBQUAD4 palette[256];
    unsigned char* pixels; // bottom-up rows, inside this block
};

struct ImageBounds {
    int minX, minY, maxX, maxY;
};

struct ImageGeometry {
    int width, height;
    double metersPerPixel;
    int centreX, centreY;
    ImageBounds bounds;
};
extern ImageGeometry g_image;

int GetTNWImageInit(int width, int height, int centreX, int centreY, double mpp, int level,
                    int subFile, int* pDataError);
TileImage* GetTNWImageTile(int* pDataError);
void GetTNWImageTerminate(void);
int ImageBoundsInFileBounds(int level, int* pSubFile);
// With `used` (256 flags), also marks the values of the pixels (the bytes
// after the image's headers and palette).
int DecompressTile(unsigned char* dst, int capacity, const unsigned char* payload, int length,
                   unsigned char* used = nullptr);
int DeCompressByteArray(const unsigned char* stream, int length, unsigned char* dst, int capacity);
// The LZO step alone: the decompressed length, 0 on failure.
int DecompressBinaryRecord(unsigned char* dst, int capacity, const unsigned char* payload,
                           int length);
// Sets the tile's spare palette entries; `used` (256 flags of the values
// the tile's pixels use), when the caller has them, spares a pass over the
// pixels in all but tiles with at most one value unused.
int GetLeastUsedPaletteEntry(TileImage* tile, const unsigned char* used = nullptr);
// Reads the tile of cell `id` of a grid level directly (error 2: the grid
// has no columns; 1: not found or not decodable). With useCache the tile
// goes into the five-tile cache, which owns it (the least recently used
// one is freed when a sixth comes); otherwise the caller frees it.
TileImage* GetTNWImageTileFromScaleAndID(int level, int id, int* pError, int useCache);
TileImage* GetTileFromBuffer(int level, int id);
void AddTileToBuffer(TileImage* tile);
// Frees every tile of the five-tile cache.
void ClearQuillonTileBuffer(void);
double AdjustToClosestScale(double s);
int GetClosestScaleIndex(double s);
int BoundsInBound(const ImageBounds& a, const ImageBounds& b, int mode);
// Forces the next sub-file bounds lookup to read its table again.
void cl_forget_subfile_bounds(void);
// Tiles decoded since start.
unsigned long cl_tiles_decoded(void);

// ---- Assembly and depth colours ----------------------------------------------------
extern int g_eLayerType;
// The lake-level offset in feet added to every depth shown; each render
// sets it.
extern int DepthOffset;
extern void* g_bRenderingOverlay;

// ---- Diagnostics --------------------------------------------------------------
// Statistics of one render, reset by each assembly. Times are in
// milliseconds and count only while Dbug is on (a render with lake level
// offset -1 on a card whose set-up allows it turns it on for good); the
// counts always run. The post-rotation pass draws them while Dbug is on.
constexpr int kReadTags = 36;  // call sites of db_fread
constexpr int kFileSlots = 33; // the name table's slots
struct ClStatistics {
    unsigned long NumImageCalls, nImageAborts, NumStretchCalls;
    unsigned long TotStretchTime, TotImageTime, TotTextTime;
    unsigned long numreads, totread, totreadtime, numseek, maxseektime;
    unsigned long readloc[kReadTags], readtim[kReadTags], filetim[kFileSlots];
};
extern ClStatistics g_stats;
extern int Dbug;
// The free-running millisecond clock while Dbug is on, else 0: timing
// costs nothing unless asked for.
uint32_t GetClockTicks(void);

struct AssemblyParams {
    int width, height, centreX, centreY;
    double* pMetersPerPixel;
    int lakeLevelOffset, depthColours, contourLines, highlightDepth, highlightRange;
    int safety, safetyDepth, snap;
    ClAbortCallback callback;
    void* callbackArg;
};
int TarnwellToVexmarImage(ClInstance* inst, const AssemblyParams& p, int* pDataError);
int ConvertVexmarColors(int count, RGBQUAD4* palette);
RGBQUAD4 DepthColor(int a, int b, int h, int r, int depthColours);
RGBQUAD4 ColorOfDepth(int depth);
// The depth settings of ConvertVexmarColors, as an assembly sets them.
void cl_set_depth_rules(int offset, int depthFactor, int contours, int highlight, int range,
                        int safety, int safetyDepth);

// ---- UTM --------------------------------------------------------------------
void LLtoUTM(int ellipsoid, double lat, double lon, double* northing, double* easting, int zone,
             char* zoneText, int hemisphere);
void UTMtoLL(int ellipsoid, double northing, double easting, int zone, int hemisphere, double* lat,
             double* lon);
char UTMLetterDesignator(double lat);
int Convert_Geodetic_To_UTM(double lat, double lon, int zone, int* zoneNumber, double* easting,
                            double* northing, int hemisphere);
// Whole UTM metres of a position in the card's zone: false (nothing
// written) for a position the zone cannot take: not finite, beyond a pole,
// more than 60 degrees from the zone's meridian, or off the int range.
bool cl_geo_to_grid(double lat, double lon, int zone, int hemisphere, double* easting,
                    double* northing);
// A point (longitude, latitude) becomes (easting, northing) in the zone, and
// back; WGS-84.
void ConvertLatLontoUTM(DPOINT* point, int zone, char* zoneText, int hemisphere);
void ConvertUTMtoLatLon(DPOINT* point, int zone, int hemisphere);
// Whole metres (truncated toward zero) in the zone and the card's
// hemisphere; always 0.
int GeoToBitmapCoord(double lat, double lon, int zone, int* easting, int* northing);
// The local grid correction of the card folder's "LLTRAN.txt": the point
// moves by the affine transform of the cell that holds it. One cell is kept;
// reload != 0 reads the file again. A missing file, a point outside the
// grid or outside its cell leaves the point as it is.
void ConvertUTMtoLatLon_grid(DPOINT* point, int reload);

// ---- Instance ----------------------------------------------------------------
struct LakeRecord {
    char* name;
    char* county;
    double latitude, longitude;
    int width, height, acres, hiDef;
};

struct ClInstance {
    char szCardPath[128];
    unsigned quillonGeneration; // of the highlight the working image shows
    Bitmap chartImage;
    int iImageOriginEasting, iImageOriginNorthing;
    int iUtmZone;
    int bImageValid;
    double dblImageScale;
    ClRenderChartParams lastParams;
    int lakeListLoaded;
    int lakeCount;
    char* lakeText;
    LakeRecord* lakes;
};

// Frees the lake list of an instance.
void cl_lake_list_free(ClInstance* inst);

// ---- Objects, names and texts (TNWObjects) --------------------------------------
// An object or name as the enumerations hand it out: one block from the
// heap, freed by the caller with cl_free.
struct ClObject {
    int kind; // 3 symbol, 4 object with a text or name flag, 13 shield, 11 city, 12 lake
    int type;
    int population; // names; 16 for objects
    int code;       // a lake name's code number, else 1
    int easting, northing;
    int textLength;
    char text[1]; // textLength characters and a terminator
};
struct ObjEnum;
extern int WantExtendedText;
extern int MinPopulation;
extern int MaxNamesPerTile;

int TNWBeginEnumObjects(int x, int y, double radius, double resolution, int kind, ObjEnum** out);
int TNWEnumNextObject(ObjEnum* e, ClObject** out);
int TNWEnumNextName(ObjEnum* e, ClObject** out);
void TNWEndEnumObjects(ObjEnum* e);
// The object's own text or its long text: the length and a new block in
// *text (0 and null when none). (null, null) closes the long-text file.
struct PointRec {
    int textId;
    int16_t type, nameFlag, kind, x, y;
    char text[65];
};
int GetObjectText(const PointRec* rec, char** text);
int TNWGetObjectNameFromID(int type, char* destination, int capacity);
double GetDepthAtPoint(const double point[2]);
// Tile pixel (x, y), rows upward: 0 no depth, 1 an area (or land, "-999"),
// 2 a contour line; the pixel's palette entry goes to colour.
int GetTileElevAtPoint(int x, int y, const TileImage* tile, unsigned char colour[4], char* text,
                       int capacity);
int TNWBeginEnumObjectsText(int x, int y, double radius, double resolution,
                            ClEnumTextHandle* handle);
int TNWEnumNextObjectText(ClEnumTextHandle handle, char* buffer, int maxLength);
void TNWEndEnumObjectsText(ClEnumTextHandle handle);
// What the first text of an object-text enumeration found (kind 1 a contour
// label, 2 a depth area, 0 none) with its grid level, tile, pixel and the
// first three bytes of its palette entry.
struct DepthFind {
    int kind, level, tileId, px, py;
    unsigned char colour[4];
};
DepthFind TNWEnumTextFind(ClEnumTextHandle handle);

// Indexed cell files: an index of key ranges over runs of {key, length,
// bytes} entries, with a 20-byte trailer. Used by the object, name, text
// and chart-text files.
struct CellFile {
    FILE* f = nullptr;
    long length = 0;
    int32_t grid = 0, fan = 0, levels = 0, root = 0;
};
bool cell_file_open(CellFile* cf, const char* path);
void cell_file_close(CellFile* cf);
enum class CellFind { found, absent, bad };
// Looks `key` up: found with the entry's bytes at *at (*length of them);
// absent with *next the next key the file holds (-1 unknown); bad when the
// file's index or entries run outside it.
CellFind cell_file_find(CellFile* cf, int32_t key, long* at, int32_t* length, int32_t* next);
bool cell_file_read(CellFile* cf, long at, void* buffer, long n);

// ---- Track geometry (TNWTrack) ---------------------------------------------------
// Azimuths are radians counter-clockwise from grid east in [0, 2 pi); a
// positive offset lies to the right of the direction of travel.
int ININT(double v);
int iSign(const double* v);
double DeltaAZ(const double* a, const double* b);
double BTWNTWOPI(double angle);
double LTWOPI(double angle);
// Distance and azimuth from (x1, y1) to (x2, y2); distpd and getazmd give
// the same for two points.
double LDIST(double x1, double y1, double x2, double y2);
double LGETAZ(double x1, double y1, double x2, double y2);
double distpd(const DPOINT* a, const DPOINT* b);
double getazmd(const DPOINT* from, const DPOINT* to);
int GetAZMInDegrees(const DPOINT* from, const DPOINT* to);
void dnewpt(DPOINT* out, const DPOINT* from, double azimuth, double distance);
// Appends (x, y) unless both coordinates lie within 0.2 m of the last point.
void AddNewTrackPoint(double x, double y, DPOINT* points, int* count);
bool IntersectLines(const DPOINT* p1, const DPOINT* p2, const double* azP, const DPOINT* q1,
                    const DPOINT* q2, const double* azQ, DPOINT* out);
// The traced points moved sideways by `offset` with their corners treated,
// knots removed and smoothed, as a new array in *out: its count (0 and null
// when the heap has no room).
int OffsetTrackPoints(const DPOINT* traced, int count, double offset, int knotWindow,
                      int smoothingPasses, DPOINT** out);
int RemoveKnots(int count, DPOINT** points, double offset, int window);
int SmoothTrackLine(int count, DPOINT** points, int passes);
int ReSampleToOriginalSpacing(int count, DPOINT** points, int n);

// ---- Contour following (FollowTheContour) --------------------------------------------
// The follower whose contour every chart render paints (null: none), and a
// count that changes whenever what a render would paint changes.
extern FTC_FOLLOWER* QuillonCreateSelectionImage;
extern unsigned g_quillonGeneration;
FTC_FOLLOWER* TNWQuillonInit(double easting, double northing, double radiusFactor,
                             int maxTrackPoints, int reserved, double pointSpacing, char* pickText,
                             int* pickDepth, int azimuths[2], int deeperSides[2], int pickSides[2]);
int ProcessQuillonCommand(FTC_FOLLOWER* f, double metresPerPixel);
// Paints the follower's contour into a tile just read for a render.
void ProcessQuillonCrossingPoints(FTC_FOLLOWER* f, TileImage* tile);
// Cell i of the square ring of Chebyshev radius `ring` (1-5) in search
// order: 1, or 0 past the ring.
int cl_ring_offset(int ring, int i, int* x, int* y);

// ---- Text and symbol drawing (TNWText) ------------------------------------------------
struct Glyph {
    int code; // 0: no glyph
    int offset, width, height;
};
struct FontEntry {
    int size;
    char name[128];
};
// The card's fonts: the list of fonts.txt and the glyphs of the size loaded.
struct TextImages {
    FontEntry* fonts;
    int fontCount;
    int currentSize; // 0: none loaded
    unsigned char* glyphData;
    long glyphBytes;
    Glyph slots[97]; // [0]: every code below 32 and above 127; [1]-[96]: codes 32-127
};
// The slot of a character code in TextImages::slots. Codes come from the
// card's glyph files and names, so every int lands inside the table.
constexpr int glyph_slot(int code) {
    return code >= 32 && code <= 127 ? code - 31 : 0;
}
// What one render draws texts and symbols with.
struct ClDrawContext {
    ClInstance* inst;
    Bitmap bitmap; // the caller's pixels with a copy of the chart's palette
    int iCenterEasting, iCenterNorthing;
    int iRotation;
    char szSymbolName[128];
    Bitmap symbolImage;
    ClError eTextError, eBitmapError;
    TextImages text;
};
constexpr int kNameChars = 68;
struct NameEntry {
    int minX, minY, maxX, maxY;
    int priority, size;
    unsigned colour, outline;
    int kind;
    char text[kNameChars + 1];
};
struct TextSpot {
    int x, y, key;
};
constexpr int kTextSpots = 2048;
extern int FlipText, DoFilter, SameDepthFilter, DiffDepthFilter;
extern NameEntry* NamesOnScreenBuffer;
extern int nNamesOnScreen, MaxNamesOnScreen, MinDistBetweenShields;
extern TextSpot* TextInImageBuffer;
extern int nTextInImage, TextInImageOverflow;

ClError TextImagesInit(TextImages* set, const ClInstance* inst, int size);
ClError TextChangeFontSize(TextImages* set, const char* folder, int size);
void TextImagesDestroy(TextImages* set);
int TextImagesAreValid(const TextImages* set);
// x, y: image point, rows downward; angle in degrees; colours red + green x
// 256 + blue x 65536, outline 0 for none.
void TextRender(const TextImages* set, Bitmap* bm, const char* text, int length, int centred, int x,
                int y, int angle, int reserved, unsigned colour, unsigned outline);
void DrawText(const TextImages* set, int pivotX, int pivotRow, Bitmap* bm, int startX, int startRow,
              int angle, const char* text, int length, int index);
// Texts, labels and symbols at world points (UTM metres); angles in tenths
// of a degree.
void VXDisplayTextChar(ClDrawContext* ctx, const char* text, int length, int x, int y, int angle,
                       int size, unsigned colour, unsigned outline);
void DisplayTextChar(ClDrawContext* ctx, const char* digits, int length, int x, int y, int angle,
                     int size, int skipFilter);
void VXDisplayBitmap(ClDrawContext* ctx, const char* path, int percent, int x, int y);
// The text of depth label value v (quarter units on a metric-encoded card).
int depth_label_text(int v, bool metric, char* out, int capacity);
// A depth label's angle (tenths) turned so that it never reads upside down.
int depth_label_angle(int angle);
// 1 rejects a depth label at (x, y) too near another one, 0 accepts it.
int FilterNearbyText(int key, int x, int y);
int RoomForNameOnScreen(const char* text, int length, int kind, int priority, int size,
                        unsigned colour, unsigned outline, int minX, int minY, int maxX, int maxY);
// The outline of a depth label of depth v: the hazard colour or its area's.
RGBQUAD4 DepthOutlineColour(int v);
// Whether the last assembly drew contours fine enough for depth labels.
int cl_display_contour_text(void);

// ---- Labelling after rotation (TNWLabels) -------------------------------------------
int TNWPostRotationProcessing(ClDrawContext* ctx, int width, int height, int centreX, int centreY,
                              double mpp, int contourLines, ClAbortCallback callback, void* arg);
// Raw cells of an indexed cell file meeting a rectangle, row by row.
int TNWBeginEnumCells(const char* path, const ImageBounds& rect, int recordSize, ObjEnum** out);
int TNWEnumNextCell(ObjEnum* e, const unsigned char** records, int* count, ImageBounds* cell);
// The grid level whose cells an enumeration's file numbers.
int TNWEnumLevel(const ObjEnum* e);
