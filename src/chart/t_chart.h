// What the navigation engine calls of the chart task and its views: the
// re-render, the zoom keys' declutter, the open lake-chart card and the port
// information of a point.
#pragma once

#include "core/types.h"
#include "graphics/g_types.h"
#include "nav/nv_navig.h"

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
