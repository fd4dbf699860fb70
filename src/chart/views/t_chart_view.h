// The chart panes: what the chart task's background render draws with, the
// fast outline render and cached-image placement (view task), the view
// layer itself, orientation and vessel offset, scale bar, corner notices,
// map borders and the latitude/longitude grid.
#pragma once

#include "chart/views/t_chart_nav.h"
#include "chart/pool/t_chart_pool.h"
#include "core/runtime/types.h"
#include "graphics/g_types.h"
#include "core/runtime/datatypes.h"
#include "nav/maths/nv_navig.h"
#include "vchart/Gp2Chart.h"
#include "vchart/Pl_defs.h"

// A render that stopped at a checkpoint or on a failed card read.
constexpr ERRORCODE T_CHART_RENDER_ABANDONED = 0x8100u;

// ------------------------------------------------ what the render draws with

// The plotter's layer-code call-back that publishes the picture at its
// first layer that is not an area layer.
void T_CHART_vLayerCodeCallbackHidden(PLTK_WINDOWINFO* pChartWinInfo, UCHAR ucLayerCode);
// Marks that a cached picture changed: of the chart panes, or of the
// weather pane.
void T_CHART_vSetUpdateFlags(BOOLEAN bChartView);
// Pixels per 2^20 map metres of a chosen map context. While a lake or
// live-chart instance is open the lake library's grid scale counts: with the
// view's centre (map metres) the snapping factor is worked out for it, else
// the last one is used.
S32 T_CHART_nPixelsPerMMM(const MAPCONTEXT2* pMapContext, const POINT* pptCenterMM = nullptr);
// The user's map offset (SCON, SCOT) applied to a point: x wrapped round
// the world, y clamped. TRUE when an offset is active.
BOOLEAN T_CHART_bApplyMapOffset(const POINT* pptIn, POINT* pptOut);
// The same with the offset given.
POINT T_CHART_ptOffsetPoint(POINT p, S32 nEast, S32 nNorth);
// The path and transparency of a pane's pictures: the lake card's folder,
// or with live-chart folders the pane's base path, or in overlay mode the
// base and overlay paths with the user's transparency. bRightPane: the right
// pane of chart-plus-chart.
void T_CHART_vPicturePath(bool bRightPane, char path[9], U8* pTransparency);
// Either card slot holds live-chart folders.
bool T_CHART_bLiveChartFolders(void);
// The object-text language code of a user-interface language index.
S32 T_CHART_nObjectTextLanguage(U32 nLanguage);

// --------------------------------------------------- fast render, placement

BOOLEAN T_CHART_bCheckErrorConditions(S32* pnBoatLat, S32* pnBoatLon, float* pfBoatHeading);
BOOLEAN T_CHART_bRenderingAvailable(NAV_VIEW_INFO* pNVI, S32 nClipLeft, S32 nClipBottom,
                                    BOOLEAN* pbOverzoom, BOOLEAN* pbCovered, BOOLEAN* pbComplete,
                                    BOOLEAN bChartView, BOOLEAN bHasOffset, U32 nLeftPane);
ERRORCODE T_CHART_eRenderFastMap(MAPCONTEXT2* pMapContext, RESOURCECONTEXT2* pResourceContext,
                                 NAV_VIEW_INFO* pNVI, BOOLEAN bContinue);
// The fast render's time budget in milliseconds (tests shorten it; below 0
// every check finds it spent).
void T_CHART_vSetFastRenderBudget(S32 nMs);

// ------------------------------------------------------------- view layer

// Copies the window's columns (all rows) from one bitmap to another.
void T_CHART_vCopyBitmap(BITMAP* pBitmapDestination, BITMAP* pBitmapSource,
                         WINDOW_SPECIFICATION_POINTER psWindowSpec);
// The chart view drawn into a narrower window, with a divider at its left.
void T_CHART_vDrawChartOverlay(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec,
                               U32 u32Width, U32 u32Height);
// The state of the pane's saved frame (main or left) after the last draw.
RENDERING_STATE T_CHART_eSavedState(BOOLEAN bLeftPane);
// The pane record of the last frame saved.
const NAV_VIEW_INFO* T_CHART_pSavedNVI(void);
// Auto zoom: the speed range of a speed in mph (0 below 6 mph, 1 to 20, 2
// to 49, 3 above) and its scale index (0, 13, 14, 15).
S32 T_CHART_s32GetSpeedRange(double dMph);
S32 T_CHART_s32GetAutoZoomScale(double dMph);
// Auto range to the destination: the scale that shows both points on a
// pane of the given size (map metres apart), before it is compared.
S32 T_CHART_nAutoRangeScale(S32 nDx, S32 nDy, S32 nWindowWidth, S32 nWindowHeight);
// The pane's centre pixel and its four borders (left, right, bottom, top).
void T_CHART_vPaneCentre(S32 nClipLeft, S32 nClipRight, S32 nClipBottom, S32 nWindowHeight,
                         POINT* pCentre, S32 borders[4]);

// ----------------------------------------------- orientation, vessel offset

S32 T_CHART_s32GetChartOrientationAngle(BOOLEAN bCursorActive);
BOOLEAN T_CHART_bGetVesselOffsetAngle(BOOLEAN bCourseUp, float fBoatHeading, BOOLEAN bLeftPane,
                                      float* fVesselOffsetAngle);
BOOLEAN T_CHART_bGetVesselOffsetMMDistance(NAV_VIEW_INFO* pNVI, S32 nPixelsPerMMM,
                                           float* fOffsetMMX, float* fOffsetMMY, BOOLEAN bLeftPane);
void T_CHART_vUpdateVesselOffset(float fXOffset, float fYOffset, BOOLEAN bLeftPane);
void T_CHART_vConvertRelPixelToMM(const MAPCONTEXT2* pMapContext, POINT* pPoint);

// ----------------------------------------- scale bar, notices, map borders

typedef struct tag_SCALE_BAR_LENGTHS {
    const char* sNumber;
    const char* sNumber2;
    const char* sNumber3;
    const LANG_TEXT* sUnits;
    U32 nMeters;
} SCALE_BAR_LENGTHS;

// The row of the current distance unit for a chart scale (clamped into
// 8..25).
const SCALE_BAR_LENGTHS* T_NAV_pGetScaleBarLengths(S32 nChartScale);
// The bar's length in pixels.
U32 T_CHART_u32ScaleBarPixels(S32 nPixelsPerMMM, U32 nMeters, S32 nCenterYMM);
// How far right T_CHART_vRenderChartScale moves a bar it is given at
// (nXPosition, nYPosition), to clear the readouts beside it (0 or 160).
S32 T_CHART_nScaleBarShift(const NAV_VIEW_INFO* pNVI, S32 nXPosition, S32 nYPosition);
// The scale bar; *pnShift (when given) gets the move it was drawn with, so a
// pane can tell later whether the readouts beside it have changed.
void T_CHART_vRenderChartScale(NAV_VIEW_INFO* pNVI, S32 nXPosition, S32 nYPosition,
                               const FONT_DEF* pFont, S32* pnShift = nullptr);
void T_CHART_vDrawUpperRightStrings(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec,
                                    S32 nWindowWidth, const LANG_TEXT* pString1,
                                    const LANG_TEXT* pString2, const LANG_TEXT* pString3);
void T_CHART_vRenderMapBorders(MAPDIRECTORY2** pMapDirectory, NAV_VIEW_INFO* pNVI);

// ------------------------------------------------------------------- grid

// Grid spacing in degrees at a chart scale (clamped into 8..25), over a
// chart picture or without one.
double T_CHART_dGridSpacing(S32 nChartScale, BOOLEAN bHasCartography);
// Palette colour of a grid line at |value| degrees: whole degrees, whole
// minutes, the rest.
SLONG T_CHART_nGridLineColour(double value);
void T_CHART_vRenderLatLonLines(NAV_VIEW_INFO* pNVI, BOOLEAN bHasCartography);
BOOLEAN T_CHART_bRenderLatLonPair(NAV_VIEW_INFO* pNVI, POSITION posStep, S32 nLimitsMM, S32 Datum);
void T_CHART_vLayerCodeCallbackLatLonLines(PLTK_WINDOWINFO* pChartWinInfo, UCHAR ucLayerCode);
// The image and view a background render draws into (the call-backs').
extern CHART_IMAGE* s_pChartImage;
extern NAV_VIEW_INFO* s_pNVI;

// -------------------------------------------------------- drawn elsewhere

// The overlay library sits above the chart view: it hands the chart view
// its draw calls at start-up. Until it does, a pane gets no overlay and no
// saved tracks, the waypoint manager's chart window none of its items and a
// bird's-eye pane neither heading posts nor the navigation overlay of
// perspective pictures.
struct CHART_OVERLAY_CALLS {
    void (*pfOverlay)(NAV_VIEW_INFO* pNVI, BOOLEAN bRenderCursorWaypoint, BOOLEAN bLeftPane);
    void (*pfSavedTracks)(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
    // The items the manager's chart window shows (list ended by 0xFFFF).
    void (*pfTwrSelected)(NAV_VIEW_INFO* pNVI, U16* pTwrItemsSelected);
    void (*pfHighwayCompass)(NAV_VIEW_INFO* pNVI);
    void (*pfHighwayOverlay)(NAV_VIEW_INFO* pNVI);
};
// The same for the weather pane's navigation overlay, from the weather
// panes' library.
struct CHART_WEATHER_CALLS {
    void (*pfOverlay)(NAV_VIEW_INFO* pNVI);
};
// Held, not copied: *pCalls lives as long as the program.
void T_CHART_vSetOverlayCalls(const CHART_OVERLAY_CALLS* pCalls);
void T_CHART_vSetWeatherCalls(const CHART_WEATHER_CALLS* pCalls);
// The calls handed in, or the answers without those libraries.
const CHART_OVERLAY_CALLS& chart_overlay_calls(void);
const CHART_WEATHER_CALLS& chart_weather_calls(void);

// ---------------------------------------------- orientation and saved frame

// TRUE while heading-up orientation holds a frozen heading (in *pfHeading).
BOOLEAN T_CHART_bHeadingFrozen(F32* pfHeading);
// Freezes the heading course up starts from (or lets it go).
void T_CHART_vFreezeHeading(BOOLEAN bFrozen, F32 fHeading);
// What the bird's-eye pane shares with the chart view's main pane: the
// saved frame (an 800 x 480 bitmap on its buffer), whether the waypoint
// manager's chart window holds the chart, and the view drawn last (a
// different one invalidates the saved frames).
BITMAP* T_CHART_pSavedFrame(BITMAP* pHeader);
BOOLEAN T_CHART_bChartInPopupWindow(void);
void T_CHART_vNoteView(S32 eView);
