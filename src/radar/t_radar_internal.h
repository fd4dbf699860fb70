// What the radar view task's modules share: the view's state (written by the
// task's thread and by the menu actions, read by the drawing in the view
// task's thread; single words, as the views' state is everywhere), the menu
// set-up and the drawing entry points.
#pragma once

#include "radar/t_radar_data.h"
#include "ui/u_view.h"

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
extern RADAR_IMAGE_DATA_STRUCT s_RadarImageData;

constexpr U32 SECTOR_BLANKING_STATE_NONE = 0;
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

// The stand-ins of what is not built yet (the cursor, the info and overlay
// layers, the marker, heading-line and sector adjustments).
void T_RADAR_vMakeCursorInactive(void);
void T_RADAR_vHandleCursor(U32 u32Direction, U32 u32Count, BOOLEAN bMove);
void T_RADAR_vDrawRadarInfoLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
void T_RADAR_vHandleEblVrm1(void);
void T_RADAR_vHandleSectorBlanking(void);
void T_RADAR_vHandleClearSectorBlanking(void);
void T_RADAR_vHandleAdjustHeadingLine(void);
void T_RADAR_vShowMessage(RADAR_DISPLAY_MSG ePriority);
void T_RADAR_vClearMessage(RADAR_DISPLAY_MSG ePriority);
