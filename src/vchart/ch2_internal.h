// Helpers the card reader's modules share.
#pragma once

#include "core/runtime/types.h"
#include "vchart/Gp2Chart.h"

#include <cfloat>
#include <cstdint>
#include <limits>

// A double rounded to single precision, as the chart arithmetic keeps its
// results; a magnitude beyond single precision becomes an infinity (the
// plain conversion would be undefined for it).
inline double ch2_single(double v) {
    if (v > FLT_MAX) return std::numeric_limits<double>::infinity();
    if (v < -FLT_MAX) return -std::numeric_limits<double>::infinity();
    return static_cast<float>(v);
}

// A double to 32 bits, saturated (NaN gives 0): a degenerate header, an
// extreme scale or a depth no sea has never makes the conversion undefined.
inline SLONG ch2_saturate(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<SLONG>(v);
}

// Bounds a walk along a chain of the card (records, groups, members, runs):
// the walk ends when it comes back to an address it has been at (Brent's
// cycle check: one remembered address, moved on at every power of two of
// steps) or when it has taken more steps than the file has room for
// distinct records (a record is at least 3 bytes). A damaged card never
// holds the calling task in a loop. A walk that spans calls keeps its
// progress in a CH2WALK of the caller's context.
class CHAIN_GUARD {
  public:
    explicit CHAIN_GUARD(SINT chartId, CH2WALK* pWalk = nullptr);

    // False when the walk must end at this address.
    bool step(UINT32 address) {
        CH2WALK& w = *walk_;
        if (w.ulSteps > 0 && address == w.ulSaved) return false;
        if (++w.ulSteps > limit_) return false;
        if (w.ulSteps == w.ulPower) {
            w.ulSaved = address;
            w.ulPower *= 2;
        }
        return true;
    }

  private:
    U64 limit_;
    CH2WALK own_{};
    CH2WALK* walk_;
};

// A card coordinate against the view origin, in card units. The origin is
// kept in an unsigned field, but a view whose corner lies west or south of
// the map has a negative one: read as unsigned it would put every point
// some 2^32 units away.
inline S64 ch2_from_view_origin(UINT32 word, UINT32 origin) {
    return static_cast<S64>(word) - static_cast<S64>(static_cast<S32>(origin));
}

// A walk starts afresh.
inline void ch2_walk_reset(CH2WALK* pWalk) {
    *pWalk = CH2WALK{0, 1, 0, 0};
}

// Outcode of a point against a rectangle in metres: 1 above, 2 below, 4
// east, 8 west, 0 inside or on the edge. A rectangle across the 180th
// meridian (right below left) is compared with every x wrapped round the
// world.
SINT ch2_outcode_in_metres(SLONG slX, SLONG slY, SLONG slLeft, SLONG slBottom, SLONG slRight,
                           SLONG slTop);
// A box (west, south, east, north) against a rectangle (left, bottom,
// right, top): 2 inside, 1 partly (or a box across the 180th meridian), 0
// outside.
SINT ch2_boxes_in_metres(const SLONG* pBox, const SLONG* pRect);
// Outcodes (1 west, 2 east, 4 south, 8 north) of a box's south-west corner
// (returned) and north-east corner (*piSecond) against the map view's
// rectangle in metres, around the world for a view across the 180th
// meridian.
SINT ch2_box_outcodes_in_metres(const MAPCONTEXT2* pMap, SLONG slWest, SLONG slSouth, SLONG slEast,
                                SLONG slNorth, SINT* piSecond);
BOOL ch2_point_in_view_metres(const MAPCONTEXT2* pMap, SLONG slX, SLONG slY);
