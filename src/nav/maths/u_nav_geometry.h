// Integer geometry of the navigation overlays: integer sine, base-2
// logarithm, fixed-point segment intersection, overflow-safe distance test,
// clipping to a box and to the perspective view, map metres (relative to a
// view centre) to chart, perspective and radar pixels, rotation, heading
// arithmetic and the latitude scale of map metres.
//
// All functions are pure and may be called from any task.
#pragma once

#include "core/runtime/types.h"
#include "nav/maths/nav_types.h"

// sin(nAngle degrees) x 65536, any whole angle.
S32 U_NAV_nIntSin(S32 nAngle);
S32 U_NAV_nIntCos(S32 nAngle);
// Index of the highest set bit of |nVal| (0 for 0 and 1).
S32 U_NAV_nIntLog2(S32 nVal);

// The parameter t x 65536 at which the segment pt1-pt2 meets the line through
// pt3-pt4; 0x7FFFFFFF for parallel lines. *ps32CrossProduct (when given)
// receives the cross product of the two directions, saturated to 32 bits;
// its sign tells from which side the segment crosses the line.
S32 U_NAV_s32LineSegmentIntersection(const POINT* pt1, const POINT* pt2, const POINT* pt3,
                                     const POINT* pt4, S32* ps32CrossProduct);
// TRUE when the length of (x, y) is at most the threshold.
BOOLEAN U_NAV_bDistanceLessThanOrEqual(S32 x, S32 y, S32 nThresholdMM);
// Clips the segment to the square [lower, upper] in both axes; a segment
// that misses the box ends on its border.
void U_NAV_vClipLineToBox(POINT* ppt0, POINT* ppt1, S32 nLowerLimit, S32 nUpperLimit);

// Map metres relative to the view centre to chart-view pixels; the scale is
// pixels per map metre in units of 2^-20. pRotContext may be null.
void U_NAV_vConvertMMToPixel(POINT* pPoint, const GP_ROTCONTEXT* pRotContext,
                             const POINT* pCenterOffset, S32 nPixelsPerMMM);
void U_NAV_vConvertMMToPixelNoRotation(POINT* pPoint, const POINT* pCenterOffset,
                                       S32 nPixelsPerMMM);
// Perspective (highway) view: a point behind the eye becomes (0, 0).
void U_NAV_vConvertMMToHighwayViewPixel(POINT* pPoint, S32 nAltitude,
                                        const GP_ROTCONTEXT* pRotContext,
                                        const POINT* pCenterOffset, S32 nPixelsPerMMM,
                                        S32 nEyeOffsetMM);
// Clips a segment (map metres relative to the view centre, unrotated) to the
// visible area of the perspective view: FALSE when nothing is visible.
BOOLEAN U_NAV_bClipLineToHighwayView(POINT* ppt0, POINT* ppt1, const GP_ROTCONTEXT* pRotContext,
                                     S32 nEyeOffsetMM);
void U_NAV_vRotatePoint(const GP_ROTCONTEXT* pRotInfo, const POINT* pptBefore, POINT* pptAfter);
// Radar view: single-precision pixels per map metre, truncated toward zero.
void U_NAV_vConvertMMToRadarPixel(POINT* pPoint, const GP_ROTCONTEXT* pRotContext,
                                  const POINT* pCenterOffset, float fPixelsPerMMM);
void U_NAV_vConvertMMToRadarPixelNoRotation(POINT* pPoint, const POINT* pCenterOffset,
                                            float fPixelsPerMMM);

// nHeading1 - nHeading2 in -179..180 degrees.
S32 U_NAV_nHeadingDiff(S32 nHeading1, S32 nHeading2);
// nHeading + nOffset in 0..359 degrees.
S32 U_NAV_nHeadingSum(S32 nHeading, S32 nOffset);
// Map metres per kilometre at map-metre latitude nLatMM.
U16 U_NAV_u16ScalingMMPerKm(S32 nLatMM);
