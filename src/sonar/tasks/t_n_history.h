// The sonar history: per-beam column stores of the last 820 processed
// pings, the three coloured screen histories the sonar views copy from, the
// window ranges, and the calls of the processing task, the ping task and the
// card reader. Task 30 (HISTORYTASK, key TSMG) keeps the sonar display
// settings; it draws nothing itself.
//
// Locks: RES_TSU for the four column stores, RES_HISTORY for the three
// history rings, RES_S_INFO for SonarViewInfo.
#pragma once

#include "core/runtime/datatypes.h"
#include "core/runtime/types.h"
#include "graphics/g_types.h"
#include "platform/record_parse/ping_descriptor.h"
#include "sonar/signal/s_fishid.h"
#include "sonar/tasks/s_grayscale.h"
#include "sonar/tasks/s_tsu.h"
#include "ui/client/u_view.h"

#include <atomic>

// The combined display of beams 0 and 1; owns no column store.
constexpr BEAM BEAM_COMBINED = 4;
constexpr BEAM BEAM_NONE = 255;
constexpr U32 SONAR_WINDOWS = 3;
constexpr U32 SONAR_STORE_BEAMS = 4;
constexpr U32 SONAR_BEAMS = 5;
// The history bitmaps: 820 x 480 pixel buffers, logically 800 x 480 (or
// 480 x 800 for a window that scrolls vertically).
constexpr U32 HISTORY_BUFFER_WIDTH = 820;
constexpr U32 HISTORY_BUFFER_HEIGHT = 480;
constexpr U32 HISTORY_WIDTH = 800;
constexpr U32 HISTORY_HEIGHT = 480;

typedef struct {
    BITMAP* pBmp;          // coloured ring of columns
    U16 u16NextFreeColumn; // bitmap column written next
    RESOURCE Resource;     // RES_HISTORY for all three
} SONAR_HISTORY;

typedef struct {
    BEAM Beam; // BEAM_NONE: window not in use
    SONAR_HISTORY ScreenHistory;
    BOOLEAN bTriggerTotalScreenUpdate;
    BOOLEAN bManualDepthRange;
    float fUpperDisplayedMetres;
    float fLowerDisplayedMetres;
    U32 u32UpperDigits;
    U32 u32LowerDigits;
    U32 u32UpperSample;
    U32 u32LowerSample;
    U32 u32HistoryHeight;
    U32 u32DepthRangeLookback;
    BOOLEAN bVerticalScroll;
} SONAR_WINDOW;

typedef enum : U32 {
    QUAD_LAYOUT_VERTICAL = 0,
    QUAD_LAYOUT_HORIZONTAL = 1,
    QUAD_LAYOUT_3_PANE_FLAT = 2,
    QUAD_LAYOUT_3_PANE_SLANTED = 3,
} QUAD_LAYOUT;

typedef struct {
    SONAR_WINDOW Window[SONAR_WINDOWS];
    BEAM ZKVBeam;    // beam of the live strip, BEAM_NONE = none
    U32 u32ZKVWidth; // 0 off, 100 amplitude trace
    U32 u32DepthLines;
    U32 u32ZoomLevel;
    U32 u32ChartSpeed;
    POST_PROCESS_MODE BottomView;
    UNIT_TYPE unitsDepth;
    float fMinDepthRangeDifference;
    BOOLEAN bFishID;
    BOOLEAN bColorIntensityBar;
    BOOLEAN bBottomLockZoom;
    float fBottomRange;
    QUAD_LAYOUT eQuadLayout;
} SONAR_VIEW_INFO;

// A result equal to the background colour leaves the pixel alone.
typedef COLOR BLENDING_FUNCTION(COLOR OriginalColor, U32 u32DepthInSamples, BOOLEAN bNoiseTooHigh);

typedef struct {
    BOOLEAN bPinging;
    BEAM beamBlend; // combined display this beam is blended into, BEAM_NONE = none
    BOOLEAN bFishListDirty;
    BLENDING_FUNCTION* pfBlend;
    SONAR_WINDOW* pMain;
    SONAR_WINDOW* pZoom;
    FULL_SCREEN_TSU* pTSUStore; // NULL for the combined display
    FISH_TARGET_LIST FishList;
    FISH_TARGET_HISTORY FishHistory;
    S8 s8Gain;
} BEAM_INFO;

extern SONAR_VIEW_INFO SonarViewInfo;
extern BEAM_INFO s_sBeamInfo[SONAR_BEAMS];
extern FULL_SCREEN_TSU TSUStore[SONAR_STORE_BEAMS];
extern COLOR BackGroundColor;
// Set once the stores and histories exist; sonar overlays poll it.
extern std::atomic<BOOLEAN> gbSonarWindowsSetup;
// Read by the ping task: the short near-field transmission is wanted.
extern std::atomic<BOOLEAN> s_bEnableShortTxPing;

// --- Calls of the processing task, the ping task and the card reader ------
// Appends u32NumColumns columns of Beam to its store, the histories of the
// windows that show it and the combined display; runs in the caller's
// thread. The transducer is not consulted.
void T_N_HISTORY_vAddColumns(U32 u32NumColumns, U8 Beam, U8 u8Transducer = 0);
// Switches the scroll direction and the end fill of playback.
void T_N_HISTORY_vSetReverseScroll(BOOLEAN bReverseScroll, BOOLEAN bEndFill);
// The scroll direction a playback mode implies; other modes keep the given one.
BOOLEAN T_N_HISTORY_bReverseScrollForMode(U32 u32PlaybackMode, BOOLEAN bReverseScroll);
// Clears the column stores, fish histories, sonar bitmaps and accumulators
// before playback starts.
void T_N_HISTORY_vPrepareForPlayback(void);
// Writes the ping time stamps of beams 0 to 3 of the newest stored column
// (bReverseScroll FALSE) or of the oldest one (TRUE) to pu32TimeStamps[4].
void T_N_HISTORY_vLookupColumnPingTimeStamps(BOOLEAN bReverseScroll, U32* pu32TimeStamps);
// Sets s_bEnableShortTxPing to bEnable unless a down-looking imaging
// transducer is in use.
void T_N_HISTORY_vEnableShortTransmit(BOOLEAN bEnable);

// --- The history task -------------------------------------------------------
// Re-enables the transducers of the selected sources and recolours every window.
void T_N_HISTORY_vUpdateAllViews(void);
BOOLEAN T_N_HISTORY_bGetNon360FVOrQuadViewLastVisited(void);
// TRUE when an entry of the transducer selection is of that type.
BOOLEAN T_N_HISTORY_bTransducerSelected(U32 u32Transducer);

// The depth unit a unit starts with: feet on a domestic model, else metres.
UNIT_TYPE T_N_HISTORY_uModelDepthUnit(void);
// The lower range in use, metres.
float T_N_HISTORY_fGetLowerRangeForDisplay(void);
// Loads the 2D sonar palette of SSPL for a display palette into colour-table
// entries 0 to 31 (entry 0 the background). The second form knows the
// numbered palettes 1 to 3 and resets the unit on any other unknown value.
void T_N_HISTORY_vSet2DColorTable(U32 u32DisplayPalette);
void T_N_HISTORY_vSetColorTable(U32 u32DisplayPalette);

// --- The sonar views (draw functions of the view task) ----------------------
void T_N_HISTORY_vDrawFullScreenSonar(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vDrawSonarSplit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vDrawDualBeamView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vDrawZoomSonar(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vDrawDownAndSidebeamView(BITMAP* pBitmap,
                                          WINDOW_SPECIFICATION_POINTER psWindowSpec);
// Window 0 in columns 0 to u32Width - 1, 480 - u32YOffset rows from the top,
// for the downrigger views; the range shown in whole feet.
void T_N_HISTORY_vDrawSonarOverlay(BITMAP* pBitmap, U32 u32Width, U32* lowerDepth, U32* upperDepth,
                                   BOOLEAN bExpedite, U32 u32YOffset);
// The zoom window's range from window 0's, the zoom level or the bottom
// lock; called with RES_S_INFO held.
void vSetupZoomRange(BOOLEAN bForceRecalculation);

// --- Store operations the sonar views use (callers hold no lock) -----------
void vDrawColumnInHistory(const COLOR* pNewColumn, SONAR_HISTORY* pHistory, U32 u32UpperPixel,
                          U32 u32LowerPixel);
void vAdvanceHistory(SONAR_HISTORY* pHistory);
void vDuplicateColumnInHistory(SONAR_HISTORY* pHistory);
void vClearColumnInHistory(SONAR_HISTORY* pHistory, U32 u32UpperPixel, U32 u32LowerPixel);
// The newest column lands at x = u32XOffset, older ones to its left.
void vCopyHistoryToBitmap(BITMAP* pBmp, SONAR_HISTORY* pHistory, U32 u32DestinationWidthInPixels,
                          U32 u32XOffset);
void vCopyHistoryToBitmapGeneric(BITMAP* pBmp, const SONAR_WINDOW* pWindow,
                                 const POINT* pDeepOldest, const POINT* pShallowYoungest);
U32 u32DepthToPixel(const SONAR_WINDOW* pSonarWindow, float fDepth, U32 u32ScreenHeight);
// Rebuilds the last u32Width columns of a window from the column store.
void vTotalScreenUpdate(SONAR_WINDOW* pSonarWindow, U32 u32ScreenHeight, U32 u32Width,
                        POST_PROCESS_MODE BottomView, BOOLEAN bBottomLockZoom);
void vTriggerAllTotalScreenUpdate(void);

// --- Window set-up and ranges (callers hold RES_S_INFO) ---------------------
void vSetupSonarWindows(void);
void vVerifyAndUpdateWindowSettings(LAYER_ID LayerId);
void vCalculateDisplayedDepthRanges(BOOLEAN bForceRecalculation);
void vAutoSelectLowerDepthRange(void);
void vSetSideBeamRange(BOOLEAN bForceRecalculation);
BOOLEAN bVerticalScrollingWindow(LAYER_ID eLayer, SPLIT_WINDOW_TYPE eSplit);

// TRUE when the view and split show a 2D sonar history that takes the sonar
// cursor: views 48 to 51 in any split, views 35, 52 and 60 in the left one.
// UNKNOWN_VIEW and UNKNOWN_SPLIT stand for the current view and split. It
// answers from the view numbers alone, so programs that draw the readouts
// without the sonar history have it too.
inline BOOLEAN T_N_HISTORY_bIsMyCursorView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
    if (eView == UNKNOWN_VIEW) eView = U_VIEW_eCurrentView();
    if (eSplit == UNKNOWN_SPLIT) eSplit = U_VIEW_eCurrentSplit();
    switch (eView) {
    case SONAR_2D_PLUS_FV_VIEW_PRIORITY:
    case SONAR_VIEW_PRIORITY:
    case SONAR_ZOOM_VIEW_PRIORITY:
    case SONAR_DUAL_BEAM_VIEW_PRIORITY:
        return TRUE;
    case CHART_PLUS_2D_VIEW_PRIORITY:
    case SONAR_SIDESCAN_PLUS_2D_PRIORITY:
    case SONAR_3D_PLUS_2D_VIEW_PRIORITY:
        return eSplit == SPLIT_LEFT_WINDOW ? TRUE : FALSE;
    default:
        return FALSE;
    }
}
