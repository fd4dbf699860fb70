// The chart view's calls that other subsystems make.
#pragma once

#include "core/types.h"

// The lake chart's store-demo flag (IPCG): the given value in the
// point-of-sale state, FALSE in every other.
void U_CHART_GENERIC_vSetPOSMode(BOOLEAN bOn);
