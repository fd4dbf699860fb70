// The radar view task's calls that other tasks make to lay out their
// readouts and to know whether a radar view is shown. They read only CVEW
// and CVAS, so they stand below the user interface and every task above it.
// The readout boxes and the cursor's re-placement belong to the radar view,
// which hands them in at start-up; until then a radar view does not exist,
// and the calls do nothing.
#include "core/runtime/h_database.h"
#include "core/runtime/handed_calls.h"
#include "radar/client/radar_client.h"
#include "ui/client/u_view.h"

#include <atomic>

namespace {

constexpr U32 kCurrent = static_cast<U32>(UNKNOWN_VIEW); // -3: the current one

std::atomic<bool> s_bAisConnected{false};
std::atomic<bool> s_bReadoutBoxDrawnInWaypointBox{false};
constexpr RADAR_VIEW_CALLS kNoView = {
    [](BITMAP*, S32, S32) -> S32 { return 0; },
    [] {},
};
constinit HandedCalls<RADAR_VIEW_CALLS> s_view{kNoView};

U32 current(FOURCHARID key, U32 given, S32 none) {
    return given != kCurrent ? given : static_cast<U32>(db_stored_s32(key, none));
}

U32 view_of(U32 view) {
    return current(FCID("CVEW"), view, NO_VIEW_PRIORITY);
}

U32 split_of(U32 split) {
    return current(FCID("CVAS"), split, NO_SPLIT_WINDOW);
}

} // namespace

BOOLEAN T_RADAR_bIsMyRadarView(U32 view, U32 split) {
    const U32 v = view_of(view);
    if (v == RADAR_VIEW_PRIORITY) return TRUE;
    return v == RADAR_PLUS_CHART_VIEW_PRIORITY && split_of(split) == SPLIT_RIGHT_WINDOW;
}

BOOLEAN T_RADAR_bIsMyRadarSplitView(U32 view, U32 split) {
    return view_of(view) == RADAR_PLUS_CHART_VIEW_PRIORITY && split_of(split) == SPLIT_RIGHT_WINDOW;
}

BOOLEAN T_RADAR_bIsMyRadarInfoView(U32 view) {
    return T_RADAR_bIsMyRadarView(view, kCurrent);
}

S32 T_RADAR_s32CalculateSplitPosition(const S32 s32ViewWidth, const S32 s32PositionPercent) {
    return 160 + (s32ViewWidth - 160) * s32PositionPercent / 100;
}

void T_RADAR_vSetAisConnected(BOOLEAN bConnected) {
    s_bAisConnected = bConnected != FALSE;
}

BOOLEAN radar_ais_connected(void) {
    return s_bAisConnected ? TRUE : FALSE;
}

void T_RADAR_vSetReadoutBoxDrawing(void) {
    s_bReadoutBoxDrawnInWaypointBox = true;
}

BOOLEAN radar_take_readout_box_drawn(void) {
    return s_bReadoutBoxDrawnInWaypointBox.exchange(false) ? TRUE : FALSE;
}

S32 T_RADAR_vDrawReadoutInfoBox(BITMAP* pBitmap, S32 s32XPos, S32 s32YPos) {
    return s_view.get().pfDrawReadoutBoxes(pBitmap, s32XPos, s32YPos);
}

void T_RADAR_vUpdateCursorPosition(void) {
    s_view.get().pfUpdateCursorPosition();
}

void T_RADAR_vSetViewCalls(const RADAR_VIEW_CALLS* pCalls) {
    s_view.hand_in(pCalls);
}
