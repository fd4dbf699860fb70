// Internals of the 3D renderer shared with its tests.
#pragma once

#include "graphics/qv3d/qvDisplay.h"

// Entry i of the tile cache (0 to 63), or null.
qvTileCache* qvDisplay_TileCacheEntry(int i);
// Whether the entry's mesh can reach a pixel of the scene begun last: a tile
// wholly outside its view volume, or with no mesh, is not drawn.
BOOLEAN qvDisplay_TileInView(const qvTileCache* e);
// Empties the tile cache and the previous-frame matrix (GL names are
// forgotten, not deleted): a fresh start for a test.
void qvDisplay_ResetTileCache(void);
