// The view predicates of the navigation overlays: which views show a chart
// pane. UNKNOWN_VIEW asks about the view on screen.
#pragma once

#include "core/types.h"

constexpr S32 UNKNOWN_VIEW = -3;

BOOLEAN T_NAV_bIsMyChartView(S32 eView);
BOOLEAN T_NAV_bIsMyBirdsEyeView(S32 eView);
