// The radar view task's calls for other tasks.
#pragma once

#include "core/types.h"

// TRUE for the full radar view, and for the chart and radar view while its
// radar pane is the current split (view -3 stands for the current view);
// readouts then use their dark colours.
BOOLEAN T_RADAR_bIsMyRadarInfoView(U32 view);
