// The navigation icon tables that the chart overlays draw with.
#pragma once

#include "graphics/g_types.h"

// Large waypoint icons; entry 0 sizes the declutter boxes of the store.
extern const ICON* const g_NAV_Icons_Large[];
// Entries of g_NAV_Icons_Large; a waypoint's icon index is checked against it.
extern const U32 g_NAV_u32IconsLargeCount;
// Icons of the waypoints mirrored from networked units, by icon number.
extern const ICON* const g_NAV_Icons_Remote[];
extern const U32 g_NAV_u32IconsRemoteCount;
