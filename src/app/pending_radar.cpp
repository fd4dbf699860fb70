// What of the radar is not built yet: the radar views (no view is a radar
// view, there are no radar readouts), the messages and banners, and the
// sharing with client units and the playback of recordings.
#include "core/l_utils.h"
#include "radar/t_radar.h"
#include "radar/t_radar_server.h"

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
