// The navigation overlay renderers: each draws one kind of item over a chart
// pane or the radar picture described by a NAV_VIEW_INFO. bRadar chooses the
// radar projection (fPixelsPerMM) over the chart's (nPixelsPerMMM). They run
// in the view task; the callers hold RES_NAV_DATA where they read the
// navigation store, and RES_AIS_DATA around T_NAV_vRenderAIS.
#pragma once

#include "chart/views/t_chart_nav.h"
#include "core/runtime/types.h"
#include "navstore/store/nav_records.h"
#include "nav/maths/u_nav_track.h"
#include "nmea/ais/ais_types.h"

// The map-metre polyline (points relative to the view centre), each segment
// clipped to the projection square before it is projected; drawn with the
// graphic context's colour, tool and pixel size.
void T_NAV_vRenderPolyLineMM(POINT* pptBuffer, S32 nPointCount, NAV_VIEW_INFO* pNVI,
                             BOOLEAN bRadar);

// Boat, course projection, heading lines and the north-up box.
void T_NAV_vRenderBoat(NAV_VIEW_INFO* pNVI);
void T_NAV_vRenderHeadingLine(NAV_VIEW_INFO* pNVI, U32 nAPHeading, POINT ptBoat,
                              S32 nBowSpaceLength, U32 u32IPColorIndex);
void T_NAV_vRenderNupArrow(NAV_VIEW_INFO* pNVI);

// Routes and tracks.
void T_NAV_vRenderRoute(ROUTE* pRoute, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_vRenderSavedRoute(ROUTE* pRoute, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar,
                             BOOLEAN bHighlightedRoute);
void T_NAV_vRenderRouteForPopupWindow(ROUTE* pRoute, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_vRenderTrack(TRACK* pTrack, NAV_VIEW_INFO* pNVI, BOOLEAN bCurrentTrack, U32 u32Style,
                        U32 u32Color, BOOLEAN bRadar);
// The boat and the listed items (ended by 0xFFFF) of the chart pop-up.
void T_NAV_vDrawChartTwrSelected(NAV_VIEW_INFO* pNVI, U16* pTwrItemsSelected);

// Waypoints, proximity flags, casting rings, target rings and the grid.
void T_NAV_vRenderWaypoint(S32 nIndex, WAYPOINT* pWaypoint, NAV_VIEW_INFO* pNVI,
                           S32 s32DeclutterWaypoint, BOOLEAN bRadar,
                           BOOLEAN bCheckDuplicateWaypoint);
// pt: the waypoint's pixel; WP_Dist in metres.
void T_NAV_vDrawProximityFlag(NAV_VIEW_INFO* pNVI, POINT* pt, float WP_Dist);
void T_NAV_vDrawCastingRings(NAV_VIEW_INFO* pNVI, POINT* pt);
void T_NAV_vRenderCursorWaypoint(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_vRenderWaypointTarget(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_vRenderWaypointGrid(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);

// Recorded autopilot paths.
void T_NAV_vRenderLorpath(LORPATH* pLorpath, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar,
                          BOOLEAN bShowStart, BOOLEAN bShowEnd, BOOLEAN bUseMoveCopyStyle);
void T_NAV_vRenderCurosrLorpath(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
// The direction arrow of a path being moved or copied, on the view centre.
void T_NAV_vRenderMoveCopyLorpathOffsetArrow(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
// The path the autopilot navigates: a stored path with its approach, the
// contour-following leg, the path being recorded (the caller holds
// RES_NAV_DATA).
void T_NAV_vRenderRouteToLorpath(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_QUILLON_vRenderFTCLorpath(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_QUILLON_vRenderRecordingLorpath(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);

// AIS targets (the caller holds RES_AIS_DATA) and the alarm rings.
void T_NAV_vRenderAIS(ais_DeviceInfo* pAisInfo, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_vRenderAlarmLimits(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);

// Perspective pictures (the bird's-eye views): the same items drawn in the
// view's perspective projection, clipped to the ground it shows. Points
// are map metres; the polyline's are relative to the view centre.
void T_NAV_vRenderPerspectivePolyLineMM(POINT* pptBuffer, S32 nPointCount, NAV_VIEW_INFO* pNVI);
void T_NAV_vRenderPerspectiveTrack(TRACK* pTrack, NAV_VIEW_INFO* pNVI, BOOLEAN bCurrentTrack,
                                   U32 u32Style, U32 u32Color);
void T_NAV_vRenderPerspectiveLorpath(NAV_VIEW_INFO* pNVI, LORPATH* pLorpath, int nFirst, int nLast,
                                     U32 u32Color, U32 u32Style, BOOLEAN bStartIcon,
                                     BOOLEAN bEndIcon);
// An icon centred on a point.
void T_NAV_vRenderPerspectiveLorpathIcon(NAV_VIEW_INFO* pNVI, POINT pt, const ICON* pIcon);
// The boat's wire model, drawn as at scale 18 so that it keeps its size.
void T_NAV_vRenderPerspectiveBoat(NAV_VIEW_INFO* pNVI);
// An AIS target from behind, with its MMSI (the caller holds RES_AIS_DATA).
void T_NAV_vRenderPerspectiveAis(ais_DeviceInfo* pAisInfo, NAV_VIEW_INFO* pNVI);
// Three rings round the target-ring waypoint (ITWP) and the square grid
// round the grid waypoint (IGWP) at SNGA degrees.
void T_NAV_vRenderPerspectiveWaypointTarget(NAV_VIEW_INFO* pNVI);
void T_NAV_vRenderPerspectiveWaypointGrid(NAV_VIEW_INFO* pNVI);
// The legs of the saved route that the travelled route leaves out.
void T_NAV_vRenderPerspectiveSkipedLeg(ROUTE* pRoute, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);

// The proximity list the waypoint renderer fills and the chart overlay
// flags: at most 3000 waypoint indexes a frame, further candidates are not
// recorded.
constexpr U32 NAV_PROX_TABLE_SIZE = 3000;
void T_NAV_vClearProximityList(void);
void T_NAV_vAppendProximity(S32 nIndex);
U32 T_NAV_u32ProximityCount(void);
S32 T_NAV_nProximityEntry(U32 n);

// The saved tracks drawn into a chart picture or pane.
void T_NAV_vRenderSavedTracks(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
