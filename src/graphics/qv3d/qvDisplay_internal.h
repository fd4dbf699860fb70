// Internals of the 3D renderer shared with its tests.
#pragma once

#include "graphics/qv3d/qvDisplay.h"

// Entry i of the tile cache (0 to 63), or null.
qvTileCache* qvDisplay_TileCacheEntry(int i);
// Empties the tile cache and the previous-frame matrix (GL names are
// forgotten, not deleted): a fresh start for a test.
void qvDisplay_ResetTileCache(void);
