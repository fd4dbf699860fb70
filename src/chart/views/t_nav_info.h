// The chart-object information panel: the one scrolling text box that
// answers the INFO key on a chart (the position, the chart objects, ports
// and stations around it, a tide or current day graph), a full-screen
// panoramic photo, an AIS vessel's details or a weather forecast. Its lines
// are filled by the chart information task or by the caller, it is drawn by
// the view task as the layer NAV_INFO_LAYER and its keys come through the
// navigation task. Every access holds RES_NAV_INFO (nestable: callers may
// already hold it).
#pragma once

#include "chartinfo/ports/Gp_bluep.h"
#include "core/runtime/types.h"
#include "graphics/g_types.h"
#include "nav/maths/nv_navig.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_view.h"
#include "vchart/Gp2Chart.h"
#include "weather/tasks/t_xmweather_info.h"

#include <string>

constexpr U32 NAV_INFO_MAX_LINES = 286;
// Usable width of a line in pixels of the 16x17 font, and pixels per indent level.
constexpr S32 NAV_INFO_LINE_WIDTH = 356;
constexpr S32 NAV_INFO_INDENT_PIXELS = 20;
// Visible lines without and with a day graph.
constexpr U32 NAV_INFO_VISIBLE_LINES = 9;
constexpr U32 NAV_INFO_VISIBLE_LINES_GRAPH = 5;

// Opens a fresh, empty panel (a panel already open is emptied first, its
// lines, graph and photo released): photo mode or text, chart or weather
// title; "Retrieving Data" shows until the filler clears it. Registers the
// keys for the navigation task and the layer.
void T_NAV_INFO_vSetup(BOOLEAN bIsPhoto, BOOLEAN bIsChart);
// Appends pText, wrapped at the line width; FALSE when the panel is closed
// or holds 286 lines. With bMalloced the panel frees pText (an allocator
// block) in every case; it keeps copies.
BOOLEAN T_NAV_INFO_bAddLine(char* pText, BOOLEAN bMalloced, S32 nIndent);
// Fills an open panel for a chart point (map metres, degrees): the position,
// the waypoint under the cursor, an AIS target near it and the vector-chart
// objects, ports and stations around it. Clears "Retrieving Data" at the end.
void T_NAV_INFO_vFill(const POINT* pPoint, const POSITION* pPos);
// The layer's draw function (view task).
void T_NAV_INFO_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
// Closes the panel and releases everything it owns (the argument is not used).
void T_NAV_INFO_vReset(U32 u32Unused);
// Clears "Retrieving Data" (the end of a request that filled nothing).
void T_NAV_INFO_vRetrievingDone(void);
// TRUE while the panel is open.
BOOLEAN T_NAV_INFO_bIsOpen(void);

// Replaces an open panel's lines with a weather forecast under the title:
// each 44-character line, and the day and night icons, each drawn on the
// line after its "Forecast-Day N" or "Forecast-Night N" heading. Nothing
// when the panel is closed. Called by the weather task.
void T_NAV_INFO_vFillWeather(const XM_WEATHER_FORMAT_STRUCT* pWeather, LANG_TEXT* pTitle);

// The vector-chart information around a chart point (map metres): the chart
// objects, the sites within the search distance with their services, tide
// and current events, and the business records of the chart.
void T_NAV_INFO_vAddChartInfo(const POINT* pPoint);
// Adds a port's telephone number and services: 0x80000000, or 0x1000811F
// when a line was refused; other failures of the port-services reads as
// they come.
ERRORCODE T_NAV_INFO_eGetPortServices(BPTABLE* pTable, BPTABLE* pTable2, SINT nPortCode);
// A port at or near the cursor (map metres, chart offset applied): its point
// and code. Holds the chart-library lock per call under the caller's
// recovery point.
BOOLEAN T_NAV_INFO_bGetPortAtCursor(const POINT* pCursor, POINT* pPortPoint, SINT* pnPortCode);

// The control FIFO's "info-panel" dump: "open 0|1", "title TEXT",
// "retrieving 0|1", "graph 0|1", "photo 0|1 NAME|-" and "line INDENT TEXT"
// per line, in the unit's character set.
std::string T_NAV_INFO_sDumpText(void);

// Panoramic photos and pilot-book pages of ports (t_nav_info_photo.cpp).
// TRUE when a photo object belongs to the point; the contexts are left on
// it. Holds the chart-library lock per call under the caller's recovery point.
BOOLEAN T_NAV_INFO_bSearchForPhoto(const POINT* pPoint, MAPCONTEXT2* pMap,
                                   FEATURECONTEXT2* pFeature, RESOURCECONTEXT2** ppResource,
                                   BOOLEAN bIsPortPos);
// Loads the point's photo into the open panel in photo mode.
void T_NAV_INFO_vOpenPanoramicPhoto(const POINT* pPoint, const POSITION* pPos, BOOLEAN bIsPortPos);
// TRUE when the port at the point has a pilot-book page: its file name, the
// port's name and the chart id (each output optional).
BOOLEAN T_NAV_INFO_bPortHasPilotBookEntry(const POINT* pPoint, char* pFileName, U32 u32FileRoom,
                                          char* pMarinaName, U32 u32MarinaRoom, S32* pnChartId);
// Asks the pilot-book viewer for the port's page.
void T_NAV_INFO_vOpenPilotBook(const POINT* pPoint, const POSITION* pPos);

namespace nav_info {

// The chart offset (SCON, SCOT): p moved by it, x wrapped into the world
// and y clamped to the Mercator limits when bWrap; p itself when either
// setting cannot be read.
POINT offset(const POINT& p, bool bWrap);
// The reverse: x wrapped the same way, y not clamped.
POINT unoffset(const POINT& p);

} // namespace nav_info
