// The navigation icon tables that the chart overlays draw with.
#pragma once

#include "graphics/g_types.h"

// Large waypoint icons; entry 0 sizes the declutter boxes of the store.
extern const ICON* const g_NAV_Icons_Large[];
