// The vector chart library's layer plotter.
#pragma once

#include "core/types.h"

// Registers the plotter's symbol bitmap tables and fill patterns with the
// raster library. Returns the first failure, or success (0x80000000). Called
// once by the platform set-up, after the raster palette and the three bitmap
// fonts; the result is not checked.
ERRORCODE plt_InstallPatternsAndBitmaps(void);
