// Drawing and rotation types that the navigation maths shares with the
// graphics libraries: POINT (also a position in map metres, x east, y north)
// from the 2D library, GP_ROTCONTEXT (the chart view's rotation, of which the
// maths reads IntSinAngle and IntCosAngle) from the raster library. One
// definition each, so a file may include the navigation and the graphics
// headers together.
#pragma once

#include "graphics/g_types.h"
#include "graphics/raster/gp_gl.h"
