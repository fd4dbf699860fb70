// The bird's-eye views drawn with 2D graphics: the perspective (highway)
// projection's parameters for a pane, the region of the ground it shows,
// the perspective grid, land, coast lines and navigation aids in
// perspective, and the pane itself (water, sky band, heading posts and the
// navigation overlay). Everything runs in the view task.
#pragma once

#include "chart/views/t_chart_nav.h"
#include "core/runtime/types.h"
#include "graphics/raster/gp_gl.h"
#include "ui/client/u_view.h"
#include "vchart/Gp2Chart.h"

// ------------------------------------------------------------ geometry

// The eye's distance behind the view centre in map metres: 2^(scale - 6).
S32 T_CHART_nCalculateHighwayEyeOffsetMM(S32 nChartScale);
// Pixels per 2^20 map metres: 11 x 2^(32 - scale). Eye offset times this is
// the same at every scale, so the picture keeps its shape and only the
// ground it covers changes.
S32 T_CHART_nCalculateHighwayPixelsPerMMM(S32 nChartScale);
// Sets CenterOffset, nEyeOffsetMM and nPixelsPerMMM of a perspective pane
// from its nChartScale and publishes them (IBCX, IBCY, IBEO, IBPM, IBCR).
void T_CHART_vCalculateHighwayParameters(NAV_VIEW_INFO* pNVI, S32 s32ClipLeft, S32 s32ClipRight,
                                         LAYER_ID eView);
// The y range of the visible ground on the map line x = nX (map metres
// relative to the centre, north up); TRUE when it is not empty.
BOOLEAN T_CHART_bPerspectiveLimitsY(S32 nX, S32* nMinY, S32* nMaxY, GP_ROTCONTEXT* pRotContext,
                                    S32 nEyeOffsetMM);
// The x range on the map line y = nY.
BOOLEAN T_CHART_bPerspectiveLimitsX(S32 nY, S32* nMinX, S32* nMaxX, GP_ROTCONTEXT* pRotContext,
                                    S32 nEyeOffsetMM);
// The perspective latitude/longitude grid (nothing over a 3D frame).
void T_CHART_vRenderPerspectiveLatLonLines(NAV_VIEW_INFO* pNVI);

// The four tests a ground point (map metres relative to the centre, north
// up) passes or fails; it is visible when it passes all four. The side
// edges meet at the eye and open one across to two ahead; the back edge
// lies half an eye offset behind the centre; the horizon is a circle of
// four eye offsets.
typedef struct HIGHWAY_TESTS {
    bool bRight;
    bool bLeft;
    bool bBack;
    bool bHorizon;
    bool visible() const { return bRight && bLeft && bBack && bHorizon; }
} HIGHWAY_TESTS;
HIGHWAY_TESTS T_CHART_sHighwayTests(const POINT* pRel, const GP_ROTCONTEXT* pRotContext,
                                    S32 nEyeOffsetMM);
// The same four tests, the projection and the segment clip of either kind
// of perspective picture: the 3D frame's camera (bPremierRender; the view
// record's clip values and the renderer's matrices) or the 2D perspective
// with the eye offset and pixel scale given (the boat and scaled figures
// use others than the view's own).
HIGHWAY_TESTS T_CHART_sPerspectiveTests(const NAV_VIEW_INFO* pNVI, const POINT* pRel,
                                        S32 nEyeOffsetMM);
POINT T_CHART_ptPerspectiveProject(const NAV_VIEW_INFO* pNVI, POINT pRel, S32 nAltitude,
                                   S32 nEyeOffsetMM, S32 nPixelsPerMMM);
BOOLEAN T_CHART_bPerspectiveClip(const NAV_VIEW_INFO* pNVI, POINT* pA, POINT* pB, S32 nEyeOffsetMM);
// Whether a segment whose ends are both invisible can still cross the
// view: not when both fail one of the side or back tests, nor when both lie
// between the side edges in front of the back edge and beyond the horizon.
bool T_CHART_bHighwaySegmentMayCross(const HIGHWAY_TESTS& a, const HIGHWAY_TESTS& b);

// --------------------------------------------- land, coast and navaids

// Filled land areas of the chosen map in perspective. GP_OK also when the
// card goes during the drawing; a library or filler failure as it is.
ERRORCODE T_CHART_eRenderPerspectiveLand(MAPCONTEXT2* pMapContext, NAV_VIEW_INFO* pNVI);
// Coast lines (bLandLine) and buoy, beacon and light symbols (bNavaids).
ERRORCODE T_CHART_eRenderPerspectiveLandLineAndNavaids(MAPCONTEXT2* pMapContext,
                                                       NAV_VIEW_INFO* pNVI, BOOLEAN bLandLine,
                                                       BOOLEAN bNavaids);

// ----------------------------------------------------------------- pane

// Draws a bird's-eye pane in 2D.
void T_CHART_vDrawHighwayView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
// The sky band over a perspective picture: the rows above the horizon
// circle, rounded at its ends by the step table of the picture's kind.
void T_CHART_vDrawHighwaySky(NAV_VIEW_INFO* pNVI, S32 s32ClipLeft, S32 s32ClipRight);
// The rows at the top of the pane that T_CHART_vDrawHighwaySky covers from
// side to side, so that nothing drawn under them shows through; none while
// the sky's colour is `key`, the colour that lets the picture under it show.
S32 T_CHART_s32HighwaySkyRows(COLOR key);
// Writes colour-table entry 179 from the custom colours of the palette
// (SPAL 2 black background, 3 blue, else white), entry 0..7.
void T_CHART_vSetPremierHighwayViewCustomColor(U32 u32ColorIndex);
// Grid, sky, heading posts, navigation overlay and navigation aids drawn
// into a finished 3D frame (pNVI->pBitmap) whose view the 3D chart task
// filled; eView is not used.
void T_CHART_vDrawPremierHighwayViewOverlay(NAV_VIEW_INFO* pNVI, LAYER_ID eView);
// The outlines of the open 3D dataset's tiles over a 2D perspective pane.
void T_CHART_vDrawHighwayTileOutlines(NAV_VIEW_INFO* pNVI);
