// What of the radar is not built yet: the readout boxes, the messages and
// banners, the marker, heading-line and sector adjustments, the cursor and
// the overlay layer, and the sharing with client units and the playback of
// recordings.
#include "core/l_utils.h"
#include "radar/t_radar.h"
#include "radar/t_radar_internal.h"
#include "radar/t_radar_server.h"
#include "core/l_sema.h"
#include "core/lsvc.h"

void T_RADAR_vSetReadoutBoxDrawing(void) {}
S32 T_RADAR_vDrawReadoutInfoBox(BITMAP*, S32, S32) {
    return 0;
}
// No radar message is shown yet.
void T_RADAR_vLoadStandbyMessageLayer(BOOLEAN) {}

// No client unit registers yet: setting changes and registrations from the
// network are logged and dropped, and there is no one to send to.
BOOLEAN T_RADAR_SERVER_bHandleSettingChange(MBOX, GMSG_INFO*, void*, void*) {
    log_me("T_RADAR_SERVER_bHandleSettingChange: radar sharing is not built, dropped");
    return TRUE;
}
BOOLEAN T_RADAR_SERVER_bHandleNewRegisterRequest(MBOX, GMSG_INFO*, void*, void*) {
    log_me("T_RADAR_SERVER_bHandleNewRegisterRequest: radar sharing is not built, dropped");
    return TRUE;
}
void T_RADAR_SERVER_vSendSettingsAll(FOURCHARID, U32) {}
void T_RADAR_SERVER_vSendRadarMessageMulticast(const U8*, U32) {}
// Playback plays nothing.
void T_RADAR_SERVER_vPlayback(void) {}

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
