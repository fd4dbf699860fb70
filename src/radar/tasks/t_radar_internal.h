// What the radar view task's modules share: the view's state (written by the
// task's thread and by the menu actions, read by the drawing in the view
// task's thread; single words, as the views' state is everywhere), the menu
// set-up and the drawing entry points.
#pragma once

#include "radar/tasks/t_radar_data.h"
#include "core/runtime/l_sema.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_view.h"

#include <cstddef>

namespace radar_view {

extern U32 s_eRadarState;
extern U32 s_u32SystemState;
extern U32 s_u32ModelCode;
extern U32 s_u32RangeIdx; // 17 until the first range index is read
extern F32 s_fRadarRangeInNM;
extern U8 s_u8NumberOfRangeRings;
extern F32 s_fRadarRangeInterval;
extern F32 s_fPixelsPerMM;
extern U32 s_eRadarColorPalette;
extern U32 s_eRadarOrientation;
// The orientation in which north is up and the picture does not turn.
constexpr U32 RADAR_NORTHUP = 2;
extern BOOLEAN s_bRangeRingOverlayOn;
extern BOOLEAN s_bBearingScaleOn;
extern BOOLEAN s_bAisOverlayOn;
extern BOOLEAN s_bNavigationOverlayOn;
extern BOOLEAN s_bIsAisMenuSetup;
extern BOOLEAN s_bInstallationMenuSetup;
extern U32 s_u32SectorBlankingStart;
extern U32 s_u32SectorBlankingEnd;
extern U32 s_eSectorBlankingState;
extern U32 s_u32HeadingLineAdjustment;
extern U32 s_u32AutoTune;
extern U32 s_u32ManualTune;
extern F32 s_fEbl[2];
extern F32 s_fVrm[2];
// The picture the drawing shows; a new one is copied in whole.
extern RADAR_IMAGE_DATA_STRUCT& s_RadarImageData;

// The adjustments (t_radar_adjust.cpp), read by the overlay drawing.
extern U8 s_u8EblVrm; // the marker being edited, 1 or 2; 0 none
extern BOOLEAN s_bEblVrmInProgress;
extern BOOLEAN s_bHeadingLineAdjustmentInProgress;
extern U32 s_u32SavedHeadingLineAdjustment;
extern BOOLEAN s_bSectorBlankingInProgress;
extern S8 s_s8SectorFillDirection; // 1 clockwise, -1 counter-clockwise, 0 not yet

// The radar window of the last drawing, where the cursor moves.
extern WINDOW_LOCATION CursorWindow;

constexpr U32 SECTOR_BLANKING_STATE_NONE = 0;
constexpr U32 SECTOR_BLANKING_STATE_BEGIN = 1; // moving the start
constexpr U32 SECTOR_BLANKING_STATE_END = 2;   // moving the end
constexpr U32 SECTOR_BLANKING_STATE_EXIST = 3;

} // namespace radar_view

using namespace radar_view;

// The view settings (t_radar.cpp).
void T_RADAR_vSetDefaults(BOOLEAN bFactory);

// The menus (t_radar_menu.cpp).
void T_RADAR_vSetupHotMenus(void);
void T_RADAR_vSetupAccessoryMenu(BOOLEAN bEnable);
void T_RADAR_vSetupEblVrmMenus(void);
void T_RADAR_vToggleSectorBlankingMenu(void);
void T_RADAR_vAddTuneMenu(void);
void T_RADAR_vAddMainBangSuppressionMenu(void);
void T_RADAR_vAddParkAntennaMenu(void);
BOOLEAN T_RADAR_bHandleTune(void);
void T_RADAR_vHandleAutoTune(void);
void T_RADAR_vHandleManualTune(void);
// The question after an auto tune this unit started, and its answers.
void T_RADAR_vConfirmStartTransmission(void);
void T_RADAR_vConfirmSelect(void);
void T_RADAR_vConfirmCancel(void);
// Asked by the menu task as the user opens a sub-menu: the installation
// sub-menu only in a radar view, the trigger-delay one prepares the range,
// the tuning ones start or guard a tune. FALSE keeps the sub-menu closed.
BOOLEAN radar_sub_menu_opening(LANG_TEXT* pSubMenuName);

// The picture (t_radar_draw.cpp).
void T_RADAR_vDrawView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
void T_RADAR_vPreDrawView(void);
F32 T_RADAR_fCalcPixelsPerMM(void);
// The radar centre in a window: its middle, 80 px further right in a window
// that starts left of x = 160 (the first 160 columns are kept free).
POINT radar_view_centre(const WINDOW_LOCATION& w);
// The echo colour of a picture value (values above 8 are drawn as 7).
COLOR radar_echo_colour(U32 u32Palette, U8 u8Value);

// The messages of the radar views, one shown at a time.
typedef enum : U32 {
    RADAR_MANUAL_TUNE_MSG = 0,
    RADAR_AUTO_TUNE_MSG = 1,
    RADAR_IS_TUNING_MSG = 2,
    RADAR_READY_MSG = 3,
    RADAR_NOT_ALLOWED_MSG = 4,
    RADAR_TUNE_FAIL = 5,
    RADAR_TRIGGER_DELAY = 6,
    RADAR_RESTART_TRANSMISSION = 7,
} RADAR_DISPLAY_MSG;

// The restart after a link to the master was lost and found again: the user
// is told when the radar was transmitting, and transmission is off.
void T_RADAR_vRestartTransmission(void);

// The adjustments (t_radar_adjust.cpp). The start actions run in the menu
// task; the keys come through T_RADAR_bHandleAdjustmentKeys, which is FALSE
// when no adjustment runs.
void T_RADAR_vHandleEblVrm1(void);
void T_RADAR_vHandleEblVrm2(void);
void T_RADAR_vHandleEditEblVrm(void);
void T_RADAR_vHandleEditEblVrm1(void);
void T_RADAR_vHandleEditEblVrm2(void);
void T_RADAR_vEditEblVrm(void);
void T_RADAR_vHandleDeleteEblVrm(void);
void T_RADAR_vHandleDeleteEblVrm1(void);
void T_RADAR_vHandleDeleteEblVrm2(void);
void T_RADAR_vHandleAdjustHeadingLine(void);
void T_RADAR_vHandleSectorBlanking(void);
void T_RADAR_vHandleClearSectorBlanking(void);
BOOLEAN T_RADAR_bHandleAdjustmentKeys(const MSG_KEY_CHANGE* pKey);
bool radar_adjustment_in_progress(void);
// Ends a running adjustment as EXIT does (the user left the radar view).
void radar_end_adjustment(void);

// The cursor (t_radar_cursor.cpp). T_RADAR_vHandleCursor runs in the radar
// view task (keys) and the navigation task (re-placement), one at a time.
void T_RADAR_vMakeCursorInactive(void);
void T_RADAR_vHandleCursor(U32 u32Direction, U32 u32Count, BOOLEAN bMove);
void T_RADAR_vReplaceCursor(void);

// The overlay and info layers (t_radar_overlay.cpp).
void T_RADAR_vDrawRadarOverlayLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
void T_RADAR_vDrawRadarInfoLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
// Blends white into every pixel within radius 240 of the centre whose spoke
// lies from lo clockwise to hi.
void T_RADAR_vFillArc(BITMAP* pBitmap, POINT centre, U32 lo, U32 hi);

// The readout boxes and messages (t_radar_readout.cpp).
S32 radar_draw_readout_boxes(BITMAP* pBitmap, S32 s32XPos, S32 s32YPos);
U32 T_RADAR_vComputeVRMWidth(U32 u32Index);
U32 T_RADAR_vComputeRadarRangeWidth(void);
U32 T_RADAR_vComputeRingIntervalWidth(void);
void T_RADAR_vFormatRingInterval(F32 f, char* out, size_t size);
void T_RADAR_vFormatRangeValue(F32 f, char* out, size_t size);
void radar_format_vrm(F32 f, char* out, size_t size);
void radar_format_ebl(F32 f, char* out, size_t size);
void T_RADAR_vShowMessage(RADAR_DISPLAY_MSG ePriority);
void T_RADAR_vClearMessage(RADAR_DISPLAY_MSG ePriority);
void T_RADAR_vDrawMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
// The text shown in the message dialog, nullptr when none.
const char* radar_message_showing(void);
extern BOOLEAN s_bAutoTuneFailMsg;
extern BOOLEAN s_bRadarTriggerDelayMsg;
extern BOOLEAN s_bRadarRestartTransmissionMsg;
extern BOOLEAN s_bDisplaySimMessage;
extern BOOLEAN s_bDisplayStandbyMessage;
void T_RADAR_vDrawSimMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
void T_RADAR_vDrawStandbyMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);

const char* radar_message_text(RADAR_DISPLAY_MSG e);
void T_RADAR_vDrawUnderReadoutBox(BITMAP* pBitmap, POINT pt, BOOLEAN bTopLineGrayBorder,
                                  FOURCHARID fcid, U32 u32ReadOutBoxWidth, U32 eBoxPosition);
void T_RADAR_vDrawUpperReadoutBox(BITMAP* pBitmap, POINT pt, BOOLEAN bTopLineGrayBorder,
                                  FOURCHARID fcid, U32 u32ReadOutBoxWidth, U32 eBoxPosition);
void T_RADAR_vSetShowTopGrayBorder(void);
void T_RADAR_vClearShowTopGrayBorder(void);
void T_RADAR_vDrawOverlayCursorActionBox(BITMAP* pBitmap, const WINDOW_LOCATION& w);

// The picture's shared strokes (t_radar_draw.cpp): a marker's colour, and a
// line drawn twice, one row up when it is horizontal, else one column right.
COLOR radar_marker_colour(U32 u32Index);
void radar_wide_line(const BITMAP* pBitmap, COLOR colour, POINT from, POINT to);

// The task's timers (t_radar.cpp): one per semaphore (update, standby and
// simulation banners), allocated on first use and kept until stopped.
void T_RADAR_vStartTimer(U32 u32FirstMs, U32 u32RepeatMs, SEMA sema);
// Stops, releases and forgets the semaphore's timer.
void radar_stop_timer(SEMA sema);
bool radar_timer_exists(SEMA sema);
void T_RADAR_vHandleTimer(void);
