// The chart image pool: 24 cached chart pictures of 1024 x 768 pixels that
// the chart task renders in the background and the chart view places, kept
// in least-recently-used order, and the memory the chart libraries borrow
// from the top of the pool's pixel store. Every list operation takes
// RES_CHART_IMAGES; the pixels of an image are written without it (a reader
// only takes images whose scale and path match, which an image being
// rendered never has).
#pragma once

#include "core/runtime/types.h"
#include "graphics/g_types.h"
#include "graphics/raster/gp_gl.h"
#include "vchart/Gp2Chart.h"

#include <atomic>

constexpr U32 CHART_IMAGE_COUNT = 24;
constexpr S32 CHART_IMAGE_WIDTH = 1024;
constexpr S32 CHART_IMAGE_HEIGHT = 768;
constexpr U32 CHART_IMAGE_BYTES = CHART_IMAGE_WIDTH * CHART_IMAGE_HEIGHT * 2;
constexpr U32 CHART_PIXEL_STORE_BYTES = CHART_IMAGE_COUNT * CHART_IMAGE_BYTES;
// An image being rendered: no request asks for this scale or rotation.
constexpr S32 CHART_IMAGE_RENDERING_SCALE = 7;
constexpr S32 CHART_IMAGE_RENDERING_ROTATION = -5;
// The world's width in map metres.
constexpr S32 CHART_WORLD_WIDTH_MM = 40076600;

typedef enum : U8 {
    CHART_TYPE_MAIN = 0,
    CHART_TYPE_LEFT = 1,
    CHART_TYPE_WEATHER = 2,
    CHART_TYPE_POPUP = 3,
} CHART_TYPE;

typedef enum {
    SBS_NONE = 0,
    SBS_FAST_IN_PROGRESS = 1,
    SBS_FAST_COMPLETE = 2,
    SBS_PARTIAL_PLUS_FAST_IN_PROGRESS = 3,
    SBS_PARTIAL_PLUS_FAST_COMPLETE = 4,
    SBS_COMPLETE = 5,
} RENDERING_STATE;

// What the chart task tells the view task about one pane kind's saved
// screen bitmap.
typedef struct {
    std::atomic<bool> bInvalidateSavedBitmap;
    std::atomic<RENDERING_STATE> eSavedBitmapState;
    std::atomic<bool> bBitmapUpdateAvailable;
} CHART_BITMAP_STATE;

typedef struct chart_image_tag {
    chart_image_tag* pOlder;
    chart_image_tag* pNewer;
    S32 nChartRotation;
    S32 nChartScale;
    BITMAP* pBitmap;
    S32 nPixelsPerMMM;
    POINT ptCenterRel;
    GP_ROTCONTEXT RotContext;
    MAPCONTEXT2 MapContext;
    S32 nSuitability;
    BOOLEAN bRenderComplete;
    BOOLEAN bChartView;
    char PathID[8];
    U8 GridwiseTransparency;
    U8 Chart_Type;
} CHART_IMAGE;

extern CHART_BITMAP_STATE s_stateMain;
extern CHART_BITMAP_STATE s_stateLeft;
extern CHART_BITMAP_STATE s_stateXMWeather;

// The chart task's flags that other tasks read or set.
extern std::atomic<bool> s_bInvalidateChartImages;
extern std::atomic<bool> s_bAbortDetailedRender;
extern std::atomic<bool> s_bDetailedRenderingInProgress;
extern std::atomic<bool> s_bChartsAvailable;
extern std::atomic<bool> s_bUpdateAutoZoomScale;
extern std::atomic<bool> s_bChartDeclutterEnable;
// The waypoint manager's chart window is shown, and the map point (map
// metres) it is centred on: while it is, the chart task renders only its
// picture. A render that reads the centre while it changes takes one half
// of the old one; the next render corrects it.
extern std::atomic<bool> s_bHasChartInPopupWindow;
extern std::atomic<S32> s_nChartInPopupWindowCenterX;
extern std::atomic<S32> s_nChartInPopupWindowCenterY;

// Builds the pool at task start: every image unused, each with its bitmap
// on its own buffer of the pixel store.
void T_CHART_vInit(void);
// Every usable image to the unused list (bitmaps kept).
void T_CHART_vInvalidateChartImages(void);
void T_CHART_vReturnUnusedChartImage(CHART_IMAGE* p);
// An image for a render: the head of the unused list, or the oldest one in
// use; it becomes the newest, marked as being rendered.
CHART_IMAGE* T_CHART_pGetUnusedChartImage(void);
// The best cached image for a view centre (map metres), rotation and scale;
// see t_chart_pool.cpp. NULL when none matches (*pbCovered TRUE then).
CHART_IMAGE* T_CHART_pGetChartImage(const POINT* pptCenterMM, S32 nChartRotation, S32 nChartScale,
                                    POINT* pptCenterRel, BOOLEAN* pbCovered, BOOLEAN bChartView,
                                    BOOLEAN bHasOffset, const char* ChartPathString,
                                    U8 ChartTransparency, U8 Chart_Type);
// The margins (pixels from the view centre) a covering image must hold; set
// by the chart view.
void T_CHART_vSetBorderPixels(S32 nLeft, S32 nRight, S32 nBottom, S32 nTop);
// Left, right, bottom and top margins.
void T_CHART_vGetBorderPixels(S32 out[4]);
// Rotation difference folded into 0..180 degrees.
S32 T_CHART_nAbsRotationDiff(S32 a, S32 b);
// Map metres to the map context's relative pixels.
void T_CHART_vConvertMMtoRelPixel(const MAPCONTEXT2* pMapContext, const POINT* pptMM,
                                  POINT* pptRel);
// The borrowed memory back to nothing and the pool to its 24 images (at
// every chart set-up).
void T_CHART_vResetMalloc(void);
// Usable images now (24 until the libraries borrow into them).
U32 T_CHART_u32ImageCount(void);
// TRUE while the pixel store is lent to the flash store.
BOOLEAN T_CHART_bPixelStoreLent(void);
BOOLEAN T_CHART_bRendering(void);
BOOL T_CHART_bAbortDetailedRender(void);
// The declutter's timer has been allocated (a first declutter ran).
BOOLEAN T_CHART_bDeclutterTimerExists(void);

// Every saved chart bitmap and cached chart image is drawn again.
void T_CHART_vReRenderAll(void);
// Ends a temporary declutter (stops its timer) when one is running.
void T_CHART_vChartDeclutterHandleZoom(void);
// The temporary declutter of the chart view: the hot-menu action (menu task)
// and the remote's. Starts a ten-second declutter unless one runs; clicks
// either way.
void T_CHART_vChartDeclutter(void);
// Fills up to two chart folder names usable for contour following (8
// characters each, not terminated), best first; how many (0, 1 or 2).
int T_CHART_nGetFTCPaths(char paths[2][8]);
// Opens that lake or live-chart folder (8 characters, not terminated) for
// the contour-library calls that follow.
void T_CHART_vSetQuillonPath(const char* pachFolder);

// The chart task's pixel store (24 images of 1024 x 768 RGB565) lent as
// scratch memory to the flash-store compare: the chart task renders nothing
// and drops its cached images until T_CHART_vReturnPixelStore. The store
// holds T_CHART_PIXEL_STORE_LENDABLE bytes from its start that may be
// written (the chart metadata borrowed from the top stays untouched).
void* T_CHART_vpAlloc(void);
void T_CHART_vReturnPixelStore(void);
constexpr U32 T_CHART_PIXEL_STORE_LENDABLE = 2u << 20;

// Memory for the chart libraries and the chart set-up, taken from the top of
// the pixel store, never freed one by one (a chart set-up resets it). An
// exhausted store is a fatal error and a unit reset.
void* T_CHART_pvMalloc(U32 nBytes);

// Sets up the photo image toolkit with its load buffer and tile caches (under
// RES_IIT). Called once by the platform set-up.
void T_CHART_3D_vInitImageToolkit(void);
// Stops the toolkit (under RES_IIT): no photo is read after it.
void T_CHART_3D_vShutdownImageToolkit(void);
