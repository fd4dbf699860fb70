// The radar views are not built yet: no view is a radar view, and there are
// no radar readouts to draw.
#include "radar/t_radar.h"

BOOLEAN T_RADAR_bIsMyRadarInfoView(U32) {
    return FALSE;
}
BOOLEAN T_RADAR_bIsMyRadarView(U32, U32) {
    return FALSE;
}
BOOLEAN T_RADAR_bIsMyRadarSplitView(U32, U32) {
    return FALSE;
}
S32 T_RADAR_s32CalculateSplitPosition(const S32 s32ViewWidth, const S32 s32PositionPercent) {
    return 160 + (s32ViewWidth - 160) * s32PositionPercent / 100;
}
void T_RADAR_vSetReadoutBoxDrawing(void) {}
S32 T_RADAR_vDrawReadoutInfoBox(BITMAP*, S32, S32) {
    return 0;
}
// No radar view shows AIS yet.
void T_RADAR_vSetAisConnected(BOOLEAN) {}
