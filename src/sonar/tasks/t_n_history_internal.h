// Inside the sonar history: state shared by its modules (store, ranges,
// column add, task) and the seams its tests use.
#pragma once

#include "sonar/tasks/t_n_history.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_timer.h"
#include "sonar/tasks/t_n_process.h"
#include "ui/client/u_keyboard.h"

#include <atomic>

// --- Shared plain state (written by the processing and history tasks) -----
extern std::atomic<BOOLEAN> bForceResample;
extern std::atomic<BOOLEAN> s_bReverseScroll;
extern std::atomic<BOOLEAN> s_bEndFill;
extern std::atomic<BOOLEAN> s_bWaitEndFillDone;
// The last coloured main and zoom column of each stored beam.
extern COLOR s_aColorColumnMain[SONAR_STORE_BEAMS][HISTORY_WIDTH];
extern COLOR s_aColorColumnZoom[SONAR_STORE_BEAMS][HISTORY_WIDTH];

// Water temperature history, newest at entry 0; -300 marks no reading.
constexpr U32 TEMPERATURE_ENTRIES = 800;
constexpr float TEMPERATURE_NONE = -300.0f;
extern float fTemperatureReading[TEMPERATURE_ENTRIES];
extern float fMinTemperatureReading;
extern float fMaxTemperatureReading;
extern BOOLEAN bInitialTemperatureCycle;
extern U32 u32TemperatureRange;

// --- Task state the other modules read ----------------------------------------
extern LAYER_ID CurrentView;
extern std::atomic<BOOLEAN> bZkvWindowUpdateable;
extern U32 s_db_TransducerSelectArray[3]; // 0: 2D transducer, 1: imaging transducer
extern FISH_SIZE_ALARM s_FishAlarmSize;
extern S32 s_s32ZoomBias;
extern U32 s_u32UnZoomedWidth;
extern std::atomic<float> s_fCurrentDepth; // metres (IDEP)
// Beam of the single-beam views: 0, 1, 2 or 4 (combined).
extern BEAM s_beamSelect;
// Set while the sonar cursor freezes the picture.
extern std::atomic<BOOLEAN> s_bSonarCursorActive;

// --- Store helpers -------------------------------------------------------------
void vResetTotalScreenUpdateStore(FULL_SCREEN_TSU* pTsu);
void vInitializeHistory(SONAR_HISTORY* pHistory, RESOURCE Resource, U32* pu32Store);
// Beams, stores, fish histories and history bitmaps at start.
void history_setup_stores(void);
// Beams 2 and 3 of a type-2 imaging transducer are lifted 2.5 times.
void vScaleQuadBeamColumnData(BEAM Beam, U8* pu8ReturnData, U32 nLength);
// The column after (bNext) or before u16NextFreeColumn in scroll direction.
U16 u16GetFreeColumn(const SONAR_HISTORY* pHistory, BOOLEAN bNext);
COLOR colorBlend200(COLOR OriginalColor, U32 u32DepthInSamples, BOOLEAN bNoiseTooHigh);
COLOR colorBlend83(COLOR OriginalColor, U32 u32DepthInSamples, BOOLEAN bNoiseTooHigh);
COLOR colorBlendKVLeft(COLOR OriginalColor, U32 u32DepthInSamples, BOOLEAN bNoiseTooHigh);
COLOR colorBlendKVRight(COLOR OriginalColor, U32 u32DepthInSamples, BOOLEAN bNoiseTooHigh);
// Colours a stored column for a window: resampled over the window's range
// (or around the bottom in bottom-lock zoom), side beams lifted, bottom
// black from bottom_row (the height for none), the beam's gain.
void history_render_stored_column(BEAM beam, const SONAR_WINDOW* w, const TSU_STORE_COLUMN& c,
                                  U32 height, BOOLEAN bBottomLockZoom, U32 smoothed_depth,
                                  U32 bottom_row, COLOR* out);
// Depth in display samples of entry j of a column of `height` rows.
U32 history_entry_sample(U32 u32UpperSample, U32 u32LowerSample, U32 height, U32 j);

// --- Ranges ------------------------------------------------------------------------
// Display samples of m metres.
U32 history_metres_to_samples(float fMetres);
U32 u32CalculateSamples(U32 u32Digits, UNIT_TYPE DisplayUnits);
// The automatic range steps after columns or keys, when window 0 is not manual.
void history_auto_range_step(void);
void vSetSplitSonarRange(void);
BOOLEAN bSideBeamViewActive(LAYER_ID CurrentLayer);

// --- Drawing ---------------------------------------------------------------------
// Colour of the beam-frequency labels, set with the palette.
extern COLOR s_colorFrequencyIndicator;
// Suppresses the depth lines and scale of the pane being drawn.
extern BOOLEAN s_bSonarDoNotDisplayScale;
// Where the sonar cursor may move: the sonar part of the pane last drawn.
extern WINDOW_LOCATION CursorWindow;
extern BOOLEAN s_bSelectTvgView;
extern BOOLEAN bTemperatureOverlay;
void vDrawSonarWindow(BITMAP* pBitmap, const SONAR_WINDOW* pWindow, U32 u32LeftPixel,
                      U32 u32RightPixel, U32 u32Height, UNIT_TYPE unitsDepth, U32 u32DepthLines,
                      BOOLEAN bFishID, BOOLEAN bDrawScale, LAYER_ID eView);
// N lines dividing [upper, lower] digits into N + 1 parts, labelled at the
// right pixel; eView chooses which readout boxes the lines stop at.
void vDrawDepthLines(BITMAP* pBitmap, U32 u32DepthLines, U32 u32LeftPixel, U32 u32RightPixel,
                     U32 u32Height, U32 u32TopOffset, U32 u32UpperDigits, U32 u32LowerDigits,
                     LAYER_ID eView);
void vDrawDepthScale(BITMAP* pBitmap, U32 u32RightPixel, U32 u32UpperDigits, U32 u32LowerDigits,
                     U32 u32Height, U32 u32TopOffset, BOOLEAN bManualFlag,
                     BOOLEAN bSuppressDivider);
void vDrawAScopeZKV(BITMAP* pBitmap, const U8* pu8DirectData, U32 u32XOffset, U32 u32Width);
void T_N_HISTORY_vDrawColorIntensityBar(BITMAP* pBitmap);
// The graph with its newest reading at x0 (drawn only at x0 = 799).
void T_N_HISTORY_vDrawTemperatureChart(BITMAP* pBitmap, PIXEL x0, UNIT_TYPE unitsDepth);

// --- Column add ----------------------------------------------------------------------
void vProcessTemperature(void);
float fLookbackForDepth(const FULL_SCREEN_TSU* pTsu, U32 u32LookbackCount);

// --- The task ----------------------------------------------------------------------
void vSelectPingMode(void);
// Registration, stores and the wait for the neighbours' keys.
void history_task_start(void);
// One CMD_ID_NEW_DATA mail, handled under RES_S_INFO.
void history_handle_new_data(const MESSAGE_NEW_DATA* pMsg);
// The transducer-selection delay has passed.
void history_transducer_delay_elapsed(void);
TIMER_INFO* history_transducer_timer(void);

// --- The sonar cursor and the zoom keys (history task) -----------------------
// The playback mode the cursor paused, given back when it goes off.
extern U32 s_u32OldPlaybackMode;
// Registers the zoom keys in the zoom view and the CURSOR key in the cursor
// views; takes away what another view does not use.
void vCheckKeyRegistration(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit);
// One key mail of the history task's registrations.
void vHandleKeys(const MSG_KEY_CHANGE* pMsg);
// Turns an active cursor off: the EXIT key goes, playback resumes.
void vMakeCursorInactive(void);
// The readouts of the stored column under the cursor; the newest column is
// at s32RightPixel.
void vUpdateSonarCursorPositionHorizScroll(const POINT* pCurrentCursorPosition, S32 s32RightPixel);
// The cursor depth again after a range change.
void vUpdateCursorDepthHorizScroll(void);

// --- Seams of the tests --------------------------------------------------------------
// What the history asks of the processing task; the unit uses the real calls.
struct HistoryProcessOps {
    ACCUMULATOR_STATUS(*get_data)
    (BEAM, TSU_STORE_COLUMN*, U8*, U32, U32, U8*, U32, U32, FISH_TARGET_LIST*, U32, U32, BOOLEAN,
     BOOLEAN*);
    void (*clear_all)(void);
    U32 (*smoothed_depth)(BEAM);
    U32 (*select_best)(U32, U32);
    void (*update_depth)(float);
};
extern HistoryProcessOps g_HistoryProcess;
// The transducer enabling; the unit uses the transducer code's calls.
struct HistoryTransducerOps {
    void (*enable)(BOOLEAN);
    void (*enable_2d)(U8);
    void (*enable_imaging)(U8);
    void (*enable_composite)(U8, U32);
};
extern HistoryTransducerOps g_HistoryTransducer;
// Milliseconds of the clock the automatic range's hold goes by; the tests
// set their own. The unit's is history_ping_time_ms.
extern U64 (*g_HistoryClockMs)(void);
// The time of the newest ping stored in a column (its stamp, the
// coprocessor's clock at the ping) while the pings are stamped, the
// monotonic clock otherwise (a replayed ping has no stamp).
U64 history_ping_time_ms(void);
// Set by each column added with new data: the stamp of its ping, 0 for none.
extern std::atomic<U32> s_u32NewestPingStampMs;
