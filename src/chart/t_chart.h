// What the navigation engine calls of the chart task and its views.
#pragma once

#include "core/types.h"

// Fills up to two chart folder names usable for contour following (8
// characters each, not terminated), best first; how many (0, 1 or 2).
int T_CHART_nGetFTCPaths(char paths[2][8]);
// Opens that lake or live-chart folder (8 characters, not terminated) for
// the contour-library calls that follow.
void T_CHART_vSetQuillonPath(const char* pachFolder);
// Every saved chart bitmap and cached image is drawn again.
void T_CHART_vReRenderAll(void);
// Ends a temporary declutter (stops its timer) when one runs.
void T_CHART_vChartDeclutterHandleZoom(void);
