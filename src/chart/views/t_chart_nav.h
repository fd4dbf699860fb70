// What other libraries call of the chart views: their panes, notices and
// previews, the information panel's keys, and the drawing
// context of a pane (NAV_VIEW_INFO) every navigation overlay receives.
#pragma once

#include "core/runtime/types.h"
#include "graphics/raster/gp_gl.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_view.h"

// Ends the full-screen snapshot preview when one is shown; nothing otherwise.
void T_NAV_vUnRegisterSnapshotPreviewLayer(void);

// TRUE when the chart-object information panel used the key.
BOOLEAN T_NAV_INFO_bHandleKeys(const MSG_KEY_CHANGE* pKey);

// The please-wait notice drawn while navigation data is processed, the
// track memory warning and the formatting notice (layer draw functions).
void T_NAV_vBusyNoticeDisplay(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
void T_NAV_vTrackMemoryWarning(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
void T_NAV_vBusyFormatNoticeDisplay(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
// The track memory warning's box width for a text of that width.
U16 T_NAV_u16TrackMemoryWarningWidth(U32 u32TextWidth, S32 s32BitmapWidth);
// Registers the nearest-vessel item of the chart information panel.
void T_CHART_INFO_vAddNearestTargetVessel(void);
// Draws the chart under the weather picture at the weather scale (zoom
// SNCW) and publishes that scale as IWPM, pixels per map metre x 2^20.
void T_CHART_vDrawWeatherView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
// Draws the 2D chart into its pane.
void T_CHART_vDrawChartView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
// The big-digit readouts over the bird's-eye view.
void T_NAV_INFOBOX_vDrawInfoLayer_Instrumentation_BigDigitsViews(
    BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);

// The waypoint manager's chart preview: on or off (off also has the chart
// task draw its main, left and weather images anew).
void T_CHART_vEnableChartInPopupWindow(BOOLEAN bEnable);
// Draws the preview into the window's clip rectangle, centred on ptCenter
// (map metres) at the scale INCN, marking the items of pItems (ended by
// 0xFFFF).
void T_CHART_vDrawChartInPopupWindow(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow,
                                     const POINT* ptCenter, const U16* pItems);

// The drawing context of a chart or radar pane that every navigation
// overlay renderer receives. Map metres are Mercator map metres; pixel
// positions are in the frame bitmap, y growing upwards from the bottom row.
// 2D chart panes set everything down to bCursorActive but the perspective
// and 3D members; radar panes use fPixelsPerMM and leave nPixelsPerMMM 0.
typedef struct tag_NAV_VIEW_INFO {
    BITMAP* pBitmap;      // the pane: clip and full-screen clip are its rectangle
    GR_CONTEXT GrContext; // raster context on the same pixels, clipped to the pane
    POINT ptBoatMM;
    F32 fBoatHeading;
    POINT ptCenterMM;       // the boat, the cursor or the boat moved by the vessel offset
    POINT CenterOffset;     // frame pixel at which ptCenterMM is drawn
    POINT ptOffsetCenterMM; // ptCenterMM moved by the user's map offset
    POINT ptCenterRel;      // ptOffsetCenterMM in the shown picture's relative pixels
    F32 fHeading;
    S32 nChartRotation; // whole degrees 0..359, 0 north up
    GP_ROTCONTEXT RotContext;
    S32 nWindowWidth;
    S32 nWindowHeight;
    S32 nChartScale;   // 8..25 in 2D chart panes
    S32 nPixelsPerMMM; // pixels per 2^20 map metres of the shown picture
    S32 nEyeOffsetMM;
    S32 nHorizonMM;
    POINT ptDataOrigin;
    S32 nNumTiles;
    S32 nClipBottom;
    S32 nClipLeftBottom;
    S32 nClipRightBottom;
    S32 nClipLeftHorizon;
    S32 nClipRightHorizon;
    U32 u32VerticalExaggeration;
    S32 nCenterTile;
    S32 nWaterHeightFixed;
    BOOLEAN bPremierRender;
    BOOLEAN bCursorActive;
    F32 fPixelsPerMM; // radar panes
} NAV_VIEW_INFO;

// The raster context of a pane record on the whole frame, clipped to the
// pane `w` (nWindowHeight rows from its bottom): the overlays draw their
// lines, patterns and bitmaps through it.
void T_NAV_vInitPaneContext(NAV_VIEW_INFO* pNVI, const BITMAP* pBitmap, const WINDOW_LOCATION& w);
