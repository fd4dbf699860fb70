// Drawing and rotation types that the navigation maths shares with the
// graphics library. The graphics subsystem owns them; until its headers are
// in the tree, the same layouts are declared here so the maths can be built
// and tested on its own.
#pragma once

#include "core/types.h"

#if __has_include("graphics/g_types.h")
#include "graphics/g_types.h"
#else
typedef S32 PIXEL;
// A drawing point, also a position in map metres (x east, y north).
typedef struct tag_POINT {
    PIXEL x;
    PIXEL y;
} POINT;
#endif

#if __has_include("graphics/gp_types.h")
#include "graphics/gp_types.h"
#else
struct GR_CONTEXT;
typedef GR_CONTEXT* GRCONTEXTPTR;
typedef struct {
    SINT px;
    SINT py;
} PIXELPOS;
typedef struct {
    SINT dx;
    SINT dy;
} PIXELDIM;
// Rotation context of the raster library. The navigation geometry reads only
// IntSinAngle and IntCosAngle (sine and cosine of the view rotation x 1024).
typedef struct {
    DOUBLE AngleRad;
    DOUBLE AngleNorm;
    SINT Quadrant;
    SINT CenterX, CenterY;
    SINT CurrX, CurrY, PrevRotX, PrevRotY, x, y, xrot, yrot;
    GRCONTEXTPTR pSrcGC;
    PIXELPOS RotAreaSrcOrg, RotAreaDestOrg;
    PIXELDIM RotAreaDim;
    SLONG IntSinAngle, IntCosAngle, IntShearX, IntShearY;
} GP_ROTCONTEXT;
#endif
