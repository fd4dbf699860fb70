// Track point encoding (see u_nav_track.h).
//
// Map-metre rules for every point derived from a step: x wraps around the
// world into -20,038,300..20,038,300, y is clamped to -15,433,198..15,433,198.
// Tracks also arrive from flash files, cards and other units, so a header
// or step stream may be damaged: ring indexes are always taken modulo the
// ring, counts are bounded by the ring, and arithmetic on points is done in
// 64 bits.

#include "nav/maths/u_nav_track.h"

#include "nav/maths/nv_navig.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr S64 kMaxX = 20038300;
constexpr S64 kWorldWidth = 40076600;
constexpr S64 kMaxY = NV_MAX_Y; // the map's limit, which positions keep too
constexpr S64 kMaxStep = 32767;
constexpr S16 kGapFirst = 32767;
constexpr S16 kGapSecond = -32768;

S32 wrap_x(S64 x) {
    if (x > kMaxX) {
        x -= kWorldWidth;
    } else if (x < -kMaxX) {
        x += kWorldWidth;
    }
    if (x > kMaxX || x < -kMaxX) {
        // Only a damaged point is more than one world away.
        x %= kWorldWidth;
        if (x > kMaxX) x -= kWorldWidth;
        if (x < -kMaxX) x += kWorldWidth;
    }
    return static_cast<S32>(x);
}

S32 clamp_y(S64 y) {
    return static_cast<S32>(std::clamp(y, -kMaxY, kMaxY));
}

U16 ring(S64 i) {
    return static_cast<U16>(((i % TRACK_MAX_DELTAS) + TRACK_MAX_DELTAS) % TRACK_MAX_DELTAS);
}

const TRACK_DELTA_DEPTH_TRIPLE& step_at(const TRACK_V3* t, S64 i) {
    return t->aDelta[ring(i)];
}

bool marker_at(const TRACK_V3* t, S64 i) {
    const TRACK_DELTA_DEPTH_TRIPLE& a = step_at(t, i);
    const TRACK_DELTA_DEPTH_TRIPLE& b = step_at(t, i + 1);
    return a.x == kGapFirst && a.y == kGapFirst && b.x == kGapSecond && b.y == kGapSecond;
}

bool bad_step(const TRACK_DELTA_DEPTH_TRIPLE& s) {
    return s.x == kGapSecond || s.y == kGapSecond;
}

POINT advance(POINT p, const TRACK_DELTA_DEPTH_TRIPLE& s) {
    return POINT{wrap_x(static_cast<S64>(p.x) + s.x), clamp_y(static_cast<S64>(p.y) + s.y)};
}

POINT retreat(POINT p, const TRACK_DELTA_DEPTH_TRIPLE& s) {
    return POINT{wrap_x(static_cast<S64>(p.x) - s.x), clamp_y(static_cast<S64>(p.y) - s.y)};
}

void widen_box(TRACK_HEADER_V3* h, POINT p) {
    h->ptLowerLeft.x = std::min(h->ptLowerLeft.x, p.x);
    h->ptLowerLeft.y = std::min(h->ptLowerLeft.y, p.y);
    h->ptUpperRight.x = std::max(h->ptUpperRight.x, p.x);
    h->ptUpperRight.y = std::max(h->ptUpperRight.y, p.y);
}

void drop_oldest(TRACK_V3* t) {
    TRACK_HEADER_V3& h = t->sHeader;
    if (h.u16Count <= 1) return;
    S64 first = h.u16FirstDelta;
    if (marker_at(t, first) && h.u16Count > 3) {
        h.ptFirst = advance(h.ptFirst, step_at(t, first + 2));
        h.u16Count = static_cast<U16>(h.u16Count - 3);
        h.u16FirstDelta = ring(first + 3);
    } else {
        h.ptFirst = advance(h.ptFirst, step_at(t, first));
        h.u16Count = static_cast<U16>(h.u16Count - 1);
        h.u16FirstDelta = ring(first + 1);
    }
}

void write_step(TRACK_V3* t, S64 dx, S64 dy, U16 depth) {
    TRACK_HEADER_V3& h = t->sHeader;
    TRACK_DELTA_DEPTH_TRIPLE& s =
        t->aDelta[ring(static_cast<S64>(h.u16FirstDelta) + h.u16Count - 1)];
    s.x = static_cast<S16>(dx);
    s.y = static_cast<S16>(dy);
    s.u16Depth = depth;
    h.u16Count = static_cast<U16>(h.u16Count + 1);
}

// The x of a new point taken the short way round the world from last x.
S64 unwrap_towards(S64 lastX, S64 newX) {
    if (newX - lastX > kMaxX) return newX - kWorldWidth;
    if (newX - lastX < -kMaxX) return newX + kWorldWidth;
    return newX;
}

// Whether p lies between a and b in one coordinate (or at either end).
bool between(S64 p, S64 a, S64 b, bool acrossDateLine) {
    S64 da = p - a;
    S64 db = p - b;
    if (acrossDateLine) {
        da = unwrap_towards(0, da);
        db = unwrap_towards(0, db);
    }
    return da == 0 || (da < 0) != (db < 0) || db == 0;
}

void recompute_box(TRACK_V3* t) {
    TRACK_HEADER_V3& h = t->sHeader;
    h.ptLowerLeft = h.ptFirst;
    h.ptUpperRight = h.ptFirst;
    U16 it = 0;
    POINT p{};
    U16 depth = 0;
    while (U_NAV_eScanTrack(t, &it, &p, &depth) != TRACKPOINT_INVALID)
        widen_box(&h, p);
}

} // namespace

void U_NAV_vClearTrack(TRACK_HEADER_V3* pHeader) {
    pHeader->u16Count = 0;
    pHeader->u16FirstDelta = 0;
}

void U_NAV_vAddTrackPoint(TRACK_V3* pTrack, S32 x, S32 y, U16 u16Depth, BOOLEAN bGapPoint) {
    TRACK_HEADER_V3& h = pTrack->sHeader;
    if (h.u16Count == 0) {
        h.ptFirst = h.ptLast = h.ptLowerLeft = h.ptUpperRight = POINT{x, y};
        h.u16Count = 1;
        return;
    }
    // Points outside the map are brought onto it first, the new one and a
    // first point that was stored as given: the splitting below halves the
    // distance between two map points, and with one end off the map (an
    // unclamped y, an x beyond the wrap) it would never come within a step.
    const POINT onMap{wrap_x(h.ptLast.x), clamp_y(h.ptLast.y)};
    if (onMap.x != h.ptLast.x || onMap.y != h.ptLast.y) {
        if (h.u16Count == 1) h.ptFirst = onMap;
        h.ptLast = onMap;
    }
    const S64 newX = wrap_x(x);
    const S64 newY = clamp_y(y);
    for (;;) {
        S64 lastX = h.ptLast.x;
        S64 lastY = h.ptLast.y;
        S64 ux = unwrap_towards(lastX, newX);
        if (std::llabs(ux - lastX) <= kMaxStep && std::llabs(newY - lastY) <= kMaxStep) break;
        // Too far for one 16-bit step: the midpoint goes in first.
        U_NAV_vAddTrackPoint(pTrack, wrap_x((lastX + ux) / 2), clamp_y((lastY + newY) / 2),
                             u16Depth, bGapPoint);
    }

    if (bGapPoint) {
        while (h.u16Count > TRACK_MAX_POINTS - 3)
            drop_oldest(pTrack);
    } else {
        while (h.u16Count >= TRACK_MAX_POINTS)
            drop_oldest(pTrack);
    }
    if (h.u16FirstDelta >= TRACK_MAX_DELTAS) h.u16FirstDelta = ring(h.u16FirstDelta);

    if (bGapPoint) {
        write_step(pTrack, kGapFirst, kGapFirst, 0);
        write_step(pTrack, kGapSecond, kGapSecond, 0);
    }
    S64 lastX = h.ptLast.x;
    S64 ux = unwrap_towards(lastX, newX);
    write_step(pTrack, ux - lastX, newY - h.ptLast.y, u16Depth);
    h.ptLast = POINT{wrap_x(ux), clamp_y(newY)};
    widen_box(&h, h.ptLast);
}

BOOLEAN U_NAV_bTrackDeltaIsGapPoint(const TRACK_V3* pTrack, S32 nDeltaIndex) {
    const TRACK_HEADER_V3& h = pTrack->sHeader;
    if (h.u16Count < 2) return FALSE;
    S64 steps = std::min<S64>(h.u16Count, TRACK_MAX_POINTS) - 1;
    S64 k = ring(static_cast<S64>(nDeltaIndex) - h.u16FirstDelta); // position within the track
    if (k + 2 >= steps) return FALSE;                              // nothing follows the marker
    return marker_at(pTrack, nDeltaIndex) ? TRUE : FALSE;
}

TRACKPOINT_TYPE U_NAV_eScanTrack(const TRACK_V3* pTrack, U16* pu16Iterator, POINT* ppt,
                                 U16* pu16Depth) {
    const TRACK_HEADER_V3& h = pTrack->sHeader;
    const U16 k = *pu16Iterator;
    if (h.u16Count > TRACK_MAX_POINTS || h.u16FirstDelta >= TRACK_MAX_DELTAS) {
        *pu16Iterator = static_cast<U16>(k + 1); // damaged header: no points at all
        return TRACKPOINT_INVALID;
    }
    if (k >= h.u16Count) {
        *pu16Iterator = static_cast<U16>(k + 1);
        return TRACKPOINT_INVALID;
    }
    if (k == 0) {
        *ppt = h.ptFirst;
        *pu16Depth = 0;
        *pu16Iterator = 1;
        return TRACKPOINT_NORMAL;
    }
    S64 idx = static_cast<S64>(h.u16FirstDelta) + k - 1;
    if (marker_at(pTrack, idx)) {
        const TRACK_DELTA_DEPTH_TRIPLE& s = step_at(pTrack, idx + 2);
        if (k + 2 >= h.u16Count || bad_step(s)) {
            *pu16Iterator = h.u16Count; // a marker with no real step after it
            return TRACKPOINT_INVALID;
        }
        *ppt = advance(*ppt, s);
        *pu16Depth = s.u16Depth;
        *pu16Iterator = static_cast<U16>(k + 3);
        return TRACKPOINT_GAP;
    }
    const TRACK_DELTA_DEPTH_TRIPLE& s = step_at(pTrack, idx);
    if (bad_step(s)) {
        *pu16Iterator = h.u16Count; // a lone half of a marker: stop here
        return TRACKPOINT_INVALID;
    }
    *ppt = advance(*ppt, s);
    *pu16Depth = s.u16Depth;
    *pu16Iterator = static_cast<U16>(k + 1);
    return TRACKPOINT_NORMAL;
}

BOOLEAN U_NAV_bRemoveTrackPoint(TRACK_V3* pTrack, S32 x, S32 y) {
    TRACK_HEADER_V3& h = pTrack->sHeader;
    const S64 count = std::min<S64>(h.u16Count, TRACK_MAX_POINTS);
    if (count == 0) return FALSE;
    const bool isFirst = x == h.ptFirst.x && y == h.ptFirst.y;
    if (count == 1) {
        if (!isFirst) return FALSE;
        h.u16Count = 0;
        return TRUE;
    }
    // Segments from the newest backwards; point k-1 is point k minus its step.
    // The step after a gap marker is measured from the point before the
    // marker, so that segment also takes the marker with it when cut.
    POINT cur = h.ptLast;
    S64 k = count - 1;
    while (k >= 1) {
        S64 idx = static_cast<S64>(h.u16FirstDelta) + k - 1;
        bool afterGap = k >= 3 && marker_at(pTrack, idx - 2);
        POINT prev = retreat(cur, step_at(pTrack, idx));
        if (between(x, cur.x, prev.x, true) && between(y, cur.y, prev.y, false)) {
            h.u16Count = static_cast<U16>(afterGap ? k - 2 : k);
            h.ptLast = prev;
            recompute_box(pTrack);
            return TRUE;
        }
        cur = prev;
        k -= afterGap ? 3 : 1;
    }
    if (!isFirst) return FALSE;
    h.u16Count = 0;
    return TRUE;
}
