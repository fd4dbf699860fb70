// The transducer enable tables and the functions their rows call: each
// function owns one piece of the sonar user interface (a menu item, a group
// of items, or a sonar view with its readout layer); TRUE registers it with
// the menu or view task, FALSE removes it. They run in the caller's thread
// (the history task) and keep almost no state.
#pragma once

#include "core/runtime/types.h"
#include "ui/client/u_view.h"

typedef void (*PVFUNC)(BOOLEAN bEnable);

// A row of a transducer table; transducer 255 stands for every transducer.
typedef struct tag_TRANSDUCER_EVENT {
    U8 u8TransducerId;
    PVFUNC pvfEnableDisable;
} TRANSDUCER_EVENT;

// A row that also needs sonar sources (bit n for source n; 0xFFFFFFFF any).
typedef struct tag_SONAR_SOURCE_EVENT {
    U8 u8TransducerId;
    U32 u32SonarSources;
    PVFUNC pvfEnableDisable;
} SONAR_SOURCE_EVENT;

// The views that show a 2D sonar picture, in Zipmenu registration order.
extern const VIEW_AND_SPLIT All2DViews[9];

void S_TRANSDUCER_vComposite360Enable(U8 u8RequestedTransducer, U32 u32RequestedTransducerElement);
void S_TRANSDUCER_vRoundviewEnable(U8 u8RequestedTransducer);

// Views.
void vView2D(BOOLEAN bEnable);
void vView2DZoom(BOOLEAN bEnable);
void vViewMegaDigits(BOOLEAN bEnable);
void vViewOverlayCombo(BOOLEAN bEnable);
void vViewDualBeamScreen(BOOLEAN bEnable);
void vViewQuadBeam(BOOLEAN bEnable);
// Main-menu items.
void vMenuFishAlarm(BOOLEAN bEnable);
void vMenuDepthAlarm(BOOLEAN bEnable);
void vMenuFishSensitivity(BOOLEAN bEnable);
void vMenuFishId(BOOLEAN bEnable);
void vMenuBottomView(BOOLEAN bEnable);
void vMenuSurfaceClutter(BOOLEAN bEnable);
void vMenuZKVWindow(BOOLEAN bEnable);
void vMenuDepthOffset(BOOLEAN bEnable);
void vMenu200kHzFrequency(BOOLEAN bEnable);
void vMenuLFFrequency(BOOLEAN bEnable);
void vMenuZoomWidthWindow(BOOLEAN bEnable);
void vMenu2DSonarColors(BOOLEAN bEnable);
void vMenuColorIntensityBar(BOOLEAN bEnable);
void vMenu455kHzSensitivity(BOOLEAN bEnable);
void vMenu83kHzSensitivity(BOOLEAN bEnable);
void vMenu50kHzSensitivity(BOOLEAN bEnable);
void vMenuBeam83kHzSelect(BOOLEAN bEnable);
void vMenuBeam50kHzSelect(BOOLEAN bEnable);
void vMenuBeam200kHzSelect(BOOLEAN bEnable);
void vMenuNoiseFilter(BOOLEAN bEnable);
void vMenuNoiseFilterUS2(BOOLEAN bEnable);
void vMenuWaterType(BOOLEAN bEnable);
void vMenuDepthLines(BOOLEAN bEnable);
void vMenuTemperatureOverlay(BOOLEAN bEnable);
void vMenuSuperUserExtras(BOOLEAN bEnable);
// Zipmenu items.
void vMenuBottomLockZoom(BOOLEAN bEnable);
void vMenuQuadLayout(BOOLEAN bEnable);
void vMenuChartSpeed(BOOLEAN bEnable);
void vMenuSensitivity(BOOLEAN bEnable);
// Depth classes: the deepest range with Max Depth and Lower Range, and the
// Upper Range item.
void vMenuLowerRange3280ft(BOOLEAN bEnable);
void vMenuLowerRange1500ft(BOOLEAN bEnable);
void vMenuLowerRange1000ft(BOOLEAN bEnable);
void vMenuLowerRange240ft(BOOLEAN bEnable);
void vMenuUpperRange3280ft(BOOLEAN bEnable);
void vMenuUpperRange1500ft(BOOLEAN bEnable);
void vMenuUpperRange240ft(BOOLEAN bEnable);
// Settings (enable only).
void vSetLFBeam83kHz(BOOLEAN bEnable);
void vSetLFBeam50kHz(BOOLEAN bEnable);
// "Imaging Frequency" for an imaging transducer type (removed for any type
// without a choice of frequencies, and above 18).
void vMenuSideScanFrequency(U32 u32TransducerAdv);
// "Jigging Mode" in the sonar views while a 2D transducer of type 2, 9 or 10
// has a side-looking companion (u32TransducerSI not 0).
void vMenuJigging(U32 u32Transducer2D, U32 u32TransducerSI);

// The transducer enabling: the sonar as a whole, the 2D transducer, an
// imaging transducer, and the composite of the imaging transducer and the
// sources in use.
void S_TRANSDUCER_vEnable(BOOLEAN bEnable);
void S_TRANSDUCER_v2DEnable(U8 u8Transducer);
void S_TRANSDUCER_vImagingEnable(U8 u8Transducer);
void S_TRANSDUCER_vCompositeEnable(U8 u8ImagingTransducer, U32 u32Sources);
// A remote depth sensor came on line (TRUE: its alarm slider and readout
// item appear) or went off line (FALSE: both go).
void S_TRANSDUCER_vRemoteDepthSensorFound(BOOLEAN bOnOffLine);
