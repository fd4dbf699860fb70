// The selection space of a selected card export, filled from the ids the
// waypoint manager marked.
#pragma once

#include "navstore/store/nav_records.h"

struct NAV_DATA_SPACE;

// Builds the root "Home" in an initialised, empty space and copies the
// items below it (groups with their content, routes with their points,
// track and path headers); the space's root id, or 0xFFFF.
U16 nav_fill_selection_space(NAV_DATA_SPACE* pSpace, const U16* pIds, U16 nCount);
