// The tide and current day graph of the information panel.
#pragma once

#include "core/runtime/types.h"

// Draws the graph of the panel's station and day into its bitmap; FALSE when
// there is no graph bitmap or the prediction fails. The caller may hold
// RES_NAV_INFO (it is taken here too); the chart-library lock is taken per
// library call under the caller's recovery point.
BOOLEAN T_NAV_INFO_bDrawGraph(void);
// Draws an open panel's graph again (a palette change), "Retrieving Data"
// showing meanwhile.
void T_NAV_INFO_vRedrawGraph(void);
