// What of the radar is not built yet: the readout boxes, the messages and
// banners, the marker, heading-line and sector adjustments, the cursor and
// the overlay layer.
#include "core/l_utils.h"
#include "radar/t_radar.h"
#include "radar/t_radar_internal.h"
#include "core/l_sema.h"
#include "core/lsvc.h"

void T_RADAR_vSetReadoutBoxDrawing(void) {}
S32 T_RADAR_vDrawReadoutInfoBox(BITMAP*, S32, S32) {
    return 0;
}
// No radar message is shown yet.
void T_RADAR_vLoadStandbyMessageLayer(BOOLEAN) {}
void T_RADAR_vLoadSimMessageLayer(BOOLEAN) {}
void T_RADAR_vShowMessage(RADAR_DISPLAY_MSG) {}
void T_RADAR_vClearMessage(RADAR_DISPLAY_MSG) {}

// No radar cursor: nothing to end or move.
void T_RADAR_vMakeCursorInactive(void) {}
void T_RADAR_vHandleCursor(U32, U32, BOOLEAN) {}
// The radar readout layer draws nothing yet.
void T_RADAR_vDrawRadarInfoLayer(BITMAP*, WINDOW_SPECIFICATION_POINTER) {}
// The marker, heading-line and sector adjustments are refused.
void T_RADAR_vHandleEblVrm1(void) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
}
void T_RADAR_vHandleSectorBlanking(void) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
}
void T_RADAR_vHandleClearSectorBlanking(void) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
}
void T_RADAR_vHandleAdjustHeadingLine(void) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
}
