// The lake chart library as the chart view calls it: a heap handed over by
// the caller, one instance per open card folder ("Tarnwl/" below a card
// root), renders into the caller's 8-bit palette bitmap, scale snapping, the
// card name and the card's lake list.
//
// The library keeps module state: one card folder is open at a time. Every
// call below takes one library-wide recursive lock, innermost, so callers
// holding different locks of their own (the chart task's, the navigation
// task's) never meet inside the reader's state. No call blocks otherwise.
// All memory comes from the heap given with ClSetHeap; running out of it is
// fatal for the unit, so the calls that size blocks from card data check the
// free space first and refuse.
#pragma once

#include <cstdint>

typedef int CL_BOOL;

typedef struct {
    unsigned char ucRed;
    unsigned char ucGreen;
    unsigned char ucBlue;
} ClColor;
static_assert(sizeof(ClColor) == 3);

typedef struct {
    int nColorCount; // entries in use, 0-256
    ClColor colors[256];
} ClPalette;

// An 8-bit indexed image owned by the caller; rows of iWidth bytes, the
// lowest (southern) row first.
typedef struct {
    int iWidth;
    int iHeight;
    unsigned char* pData;
} ClBitmap;

typedef struct {
    double dblLatitude;  // degrees, north positive
    double dblLongitude; // degrees, east positive
    double dblScale;     // metres per pixel asked; a render writes the grid scale it used
    CL_BOOL bIsNorthUp;  // 1: only the grid convergence turns the chart
    int iHeadingRotation;
    int iLakeLevelOffset; // added to every charted depth (card depth units)
    int iHighLightTNLakes;
    int iSeamless;
    int iWantDepthColors;  // 0 none; n >= 1 shade, n the depth factor
    int iWantContourLines; // 0 none; 1 all; n > 1 depths that are multiples of n - 1
    int iHighlightDepth;
    int iHighlightDepthRange;
    CL_BOOL bShowSafetyDepths;
    int iSafetyDepth;
} ClRenderChartParams;

typedef int ClError;
enum {
    clError_Success = 0,
    clError_InvalidLatLon = 1,
    clError_ChartMemAlloc = 2,
    clError_ChartDbAccess = 3,
    clError_ChartFileIo = 4,
    clError_IconMemAlloc = 5,
    clError_TextMemAlloc = 6,
    clError_FontFileIo = 7,
    clError_FontFileMissing = 8,
    clError_FontFileEmpty = 9,
    clError_FontFileInvalid = 10,
    clError_FileIo = 11,
    clError_MemAlloc = 12,
    clError_ChartRenderAbort = 13,
};

struct ClInstance;
typedef ClInstance* ClInstanceHandle;

// Returns non-zero to abort a render; called after each tile.
typedef int (*ClAbortCallback)(ClInstanceHandle hInstance, void* pArg);

// The heap: attaches `pBlock` of `uSize` bytes (1) or refuses (0: null
// block, 15 bytes or less, or a heap already attached).
int ClSetHeap(void* pBlock, unsigned uSize);
// Detaches the heap; the block's address goes to *ppBlock (null if none).
// Blocks still handed out are forgotten. Always 1.
int ClReleaseHeap(void** ppBlock);
// Free bytes of the heap less one block header (a total, not the largest
// free block).
int ClFreeMemorySize(void);

// An instance on the card folder `pszRoot` + "Tarnwl/" (null root: the
// current directory), or null when the folder has no readable set-up file
// or grid table, or its tables are malformed.
ClInstanceHandle ClCreateInstance(const char* pszRoot);
// Points an instance at another card folder. On failure the instance stays
// allocated but unusable (renders fail) and the caller still destroys it.
ClError ClCreatePath(ClInstanceHandle hInstance, const char* pszRoot);
void ClDestroyInstance(ClInstanceHandle hInstance);
// The instance's palette; its contents change with every render. 0.
int ClGetChartPalette(ClInstanceHandle hInstance, ClPalette** ppPalette);

// Renders the chart around the params' position into pBitmap; see the
// ClError codes. dblScale comes back as the grid metres per pixel used.
ClError ClRenderChart(ClInstanceHandle hInstance, ClRenderChartParams* pParams, ClBitmap* pBitmap,
                      ClAbortCallback pfnCallback, void* pCallbackArg);
// The pixel (rows counted upward) of a position in the last rendered bitmap:
// 1, or 0 (both 0) without a valid image or for a position the card's zone
// cannot take.
int ClCalcPixelCoord(ClInstanceHandle hInstance, const ClRenderChartParams* pParams,
                     const ClBitmap* pBitmap, double dblLatitude, double dblLongitude, int* piX,
                     int* piY);
// The card grid's metres per pixel nearest to dblScale.
double ClAdjustToClosestScale(double dblScale);
// The card name of the folder pszRoot + "Tarnwl/": 1, or 0 with the text
// empty when the set-up file cannot be read.
int ClChartCardName(const char* pszRoot, char* pszName, int nCapacity);
// The palette conversion of later renders: the live-chart layer option 0,
// 1 or 2; 3 turns the conversion off.
void ClSetLayerType(int eLayerType);
// Non-null while an overlay render is in progress.
void SetOverlayInProgressTN(void* pInProgress);
// 1 when the card's live-made depths are metric-encoded.
int IsGridwiseMetric(void);

// The cursor texts around a position (degrees): first the depth there (a
// contour's "12 feet ", an area's "10 to 15 feet ", "-999" on land), then
// the names of nearby objects, or at coarse scales the most important lake
// name. Radius in metres, resolution in metres per pixel. Begin gives 1 and
// a handle, or 0 (no heap, or a position the card's zone cannot take);
// Next writes at most bufferSize - 1 characters and a terminator and gives
// 1 while texts come; End frees the handle (null is ignored).
struct ClEnumText;
typedef ClEnumText* ClEnumTextHandle;
int ClBeginEnumObjectsText(ClInstanceHandle hInstance, double dblLatitude, double dblLongitude,
                           double dblRadius, double dblResolution, ClEnumTextHandle* pHandle);
int ClEnumNextObjectText(ClEnumTextHandle hHandle, char* pszBuffer, int nBufferSize);
void ClEndEnumObjectsText(ClEnumTextHandle hHandle);

// Contour following from a pick at a position (degrees): the follower of
// the contour whose label lies nearest within radiusFactor x 2 pixels of the
// render scale, or null. pickText (32 bytes) gets "N feet", pickDepth the
// contour's depth without the lake-level offset, the pairs the azimuths (in
// degrees), the deeper side and the pick's side (+1 right, -1 left) of the
// two directions. The follower belongs to the caller (TNWQuillonClear).
struct FTC_FOLLOWER;
FTC_FOLLOWER* ClTNWPilotInit(ClInstanceHandle hInstance, int reserved, double dblLatitude,
                             double dblLongitude, double radiusFactor, int maxTrackPoints,
                             int reserved2, double pointSpacing, char* pszPickText,
                             int* piPickDepth, int aiAzimuths[2], int aiDeeperSides[2],
                             int aiPickSides[2]);
// 1 when the follower's track closes on itself (0 for null).
int IsFTCTrackContinuous(FTC_FOLLOWER* pFollower);

// The card's lake list; an index is valid when 0 <= index < the count.
int ClLakeListGetNumberOfRecords(ClInstanceHandle hInstance);
int ClLakeListIsRecordValid(ClInstanceHandle hInstance, int iIndex);
const char* ClLakeListGetLakeName(ClInstanceHandle hInstance, int iIndex);
const char* ClLakeListGetCountyName(ClInstanceHandle hInstance, int iIndex);
double ClLakeListGetLatitude(ClInstanceHandle hInstance, int iIndex);
double ClLakeListGetLongitude(ClInstanceHandle hInstance, int iIndex);
double ClLakeListGetWidthInMeters(ClInstanceHandle hInstance, int iIndex);
double ClLakeListGetHeightInMeters(ClInstanceHandle hInstance, int iIndex);
double ClLakeListGetAcres(ClInstanceHandle hInstance, int iIndex);
int ClLakeListIsHiDef(ClInstanceHandle hInstance, int iIndex);
// "Hi-Def Sondrel" once a high-definition record was asked for; the same
// buffer unchanged for other valid records; null for an invalid index.
const char* ClLakeListGetType(ClInstanceHandle hInstance, int iIndex);
const char* ClLakeListGetHiDefCode(void);
// Reloads the list from the instance's card folder: 1 read, 0 no file.
int ClLakeListLoad(ClInstanceHandle hInstance);
