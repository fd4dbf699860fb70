// The overlay driver of chart panes and the radar picture: what is drawn
// over them, in which order, and the active navigation target's name.
#pragma once

#include "chart/views/t_chart_nav.h"
#include "core/runtime/types.h"

// The navigation overlay of a 2D chart pane.
void T_NAV_vDrawChartOverlay(NAV_VIEW_INFO* pNVI, BOOLEAN bRenderCursorWaypoint, BOOLEAN bLeftPane);
// The navigation overlay and the AIS targets over the radar picture.
void T_NAV_vDrawRadarOverlay(NAV_VIEW_INFO* pNVI, BOOLEAN bRenderCursorWaypoint, BOOLEAN bLeftPane);
void T_NAV_vDrawRadarAisOverlay(NAV_VIEW_INFO* pNVI);
// On a chart pane, the ground the bird's-eye pane beside it shows.
void T_NAV_vRenderPerspectiveOutline(NAV_VIEW_INFO* pNVI);
// The navigation overlay of a perspective picture and its heading posts.
void T_NAV_vDrawHighwayOverlay(NAV_VIEW_INFO* pNVI);
void T_NAV_vDrawHighwayCompass(NAV_VIEW_INFO* pNVI);
// The active navigation target's text (the caller's buffer holds 64 bytes)
// and, when pu8WayPtIcon is given, its waypoint icon.
void T_NAV_INFOBOX_vGetQuillonActiveStr(char* pacStr, U8* pu8WayPtIcon, BOOLEAN bFinal);
