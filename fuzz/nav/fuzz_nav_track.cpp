// Track records arrive from flash files, cards and other units: the fuzzer's
// bytes are laid over a track record (header, then the step ring) and the
// record is read point by point, then cut back and appended to as the
// recorder would. The ring beyond the input holds damaged steps, so a run
// costs in proportion to its input rather than to the whole ring.
#include "nav/maths/u_nav_track.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace {

TRACK_V3 g_track;
TRACK_V3 g_damaged; // header zero, every step a lone half of a gap marker

void fill_damaged() {
    for (TRACK_DELTA_DEPTH_TRIPLE& s : g_damaged.aDelta)
        s = TRACK_DELTA_DEPTH_TRIPLE{-32768, -32768, 0};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool filled = (fill_damaged(), true);
    (void)filled;
    std::memcpy(&g_track, &g_damaged, sizeof g_track);
    std::memcpy(&g_track, data, size < sizeof g_track ? size : sizeof g_track);

    // A scan ends: every call moves the iterator on, at most one point per
    // stored count, and once it reports the end it stays there.
    U16 it = 0;
    POINT p{};
    U16 depth = 0;
    POINT last{};
    unsigned points = 0;
    for (;;) {
        const U16 before = it;
        const TRACKPOINT_TYPE t = U_NAV_eScanTrack(&g_track, &it, &p, &depth);
        if (t == TRACKPOINT_INVALID) break;
        if (it <= before || ++points > TRACK_MAX_POINTS) __builtin_trap();
        last = p;
    }
    POINT q = p;
    if (U_NAV_eScanTrack(&g_track, &it, &q, &depth) != TRACKPOINT_INVALID) __builtin_trap();

    // Gap tests anywhere in (and beyond) the ring.
    const S32 ring = TRACK_MAX_DELTAS;
    for (S32 i : {0, 1, ring - 1, ring, -1, static_cast<S32>(g_track.sHeader.u16FirstDelta)})
        (void)U_NAV_bTrackDeltaIsGapPoint(&g_track, i);

    // The recorder cuts a loaded track back and appends to it (it keeps a
    // damaged header out of its own track: that is the scan's job).
    if (points > 0) (void)U_NAV_bRemoveTrackPoint(&g_track, last.x, last.y);
    if (g_track.sHeader.u16Count > TRACK_MAX_POINTS - 8) return 0;
    U_NAV_vAddTrackPoint(&g_track, last.x / 2 + 70000, last.y / 2 - 70000, 12,
                         (size & 1) ? TRUE : FALSE);
    it = 0;
    points = 0;
    while (U_NAV_eScanTrack(&g_track, &it, &p, &depth) != TRACKPOINT_INVALID)
        if (++points > TRACK_MAX_POINTS) __builtin_trap();
    return 0;
}
