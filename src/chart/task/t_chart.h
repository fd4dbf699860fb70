// What the navigation engine calls of the chart task and its views: the
// re-render, the zoom keys' declutter, the open lake-chart card and the port
// information of a point.
#pragma once

#include "core/runtime/types.h"
#include "graphics/g_types.h"
#include "nav/maths/nv_navig.h"

// Every saved chart bitmap and cached chart image is drawn again.
void T_CHART_vReRenderAll(void);
// Ends a temporary declutter (stops its timer) when one is running.
void T_CHART_vChartDeclutterHandleZoom(void);
// Starts the temporary declutter of the chart view (the remote's action).
void T_CHART_vChartDeclutter(void);
// TRUE when the card in slot u32Slot (0 or 1) is a lake-chart card.
BOOLEAN U_CHART_GENERIC_bIsLakeChartCard(U32 u32Slot);
// TRUE while a lake or live-chart card is open.
BOOLEAN U_CHART_GENERIC_bIsChartCardOpen(void);
// Number of lakes in the open lake-chart card's list.
S32 U_CHART_GENERIC_nLakeListGetNumberOfRecords(void);
// Offers port information for a point (map metres and degrees).
void T_CHART_INFO_vHandlePortInfoMenu(const POINT* pMM, const POSITION* pDeg);
// Fills up to two chart folder names usable for contour following (8
// characters each, not terminated), best first; how many (0, 1 or 2).
int T_CHART_nGetFTCPaths(char paths[2][8]);
// Opens that lake or live-chart folder (8 characters, not terminated) for
// the contour-library calls that follow.
void T_CHART_vSetQuillonPath(const char* pachFolder);

// The temporary declutter: the hot-menu action (menu task). Starts a
// ten-second declutter unless one runs; clicks either way.
void T_CHART_vChartDeclutter(void);

// The chart task's pixel store (24 images of 1024 x 768 RGB565) lent as
// scratch memory to the flash-store compare: the chart task renders nothing
// and drops its cached images until T_CHART_vReturnPixelStore. The store
// holds T_CHART_PIXEL_STORE_LENDABLE bytes from its start that may be
// written (the chart metadata borrowed from the top stays untouched).
void* T_CHART_vpAlloc(void);
void T_CHART_vReturnPixelStore(void);
constexpr U32 T_CHART_PIXEL_STORE_LENDABLE = 2u << 20;

// Memory for the chart libraries and the chart set-up, taken from the top of
// the pixel store, never freed one by one (a chart set-up resets it). An
// exhausted store is a fatal error and a unit reset.
void* T_CHART_pvMalloc(U32 nBytes);
