// The autopilot link's commands and navigation state are not built yet: no
// command is posted, and nothing is navigated or recorded through it.
#include "autopilot/u_quillon.h"
#include "core/h_database.h"
#include "core/h_memory.h"

void U_QUILLON_vStowMotor(void) {}

// No position hold is asked of an autopilot yet.
void T_QUILLON_vBluetoothRemoteStayvor(void) {}

void U_QUILLON_vDeployMotor(void) {}

void U_QUILLON_vPauseMotor(void) {}

void U_QUILLON_vFollowBackTrack(U32) {}
// Nothing is posted; the lists handed over are released.
void U_QUILLON_vDeleteWptsLpths(U16, U16* pWaypoints, U16, U16* pLorpaths) {
    H_MEMORY_vFree(pWaypoints);
    H_MEMORY_vFree(pLorpaths);
}
void U_QUILLON_vDeleteAllTWR(void) {}
void U_QUILLON_vGotoWaypoint(U32, BOOLEAN) {}
void U_QUILLON_vFollowRoute(U32, BOOLEAN) {}
void U_QUILLON_vFollowRouteFromPt(U32, U32, BOOLEAN) {}
void U_QUILLON_vReverseRoute(void) {}
void U_QUILLON_vSkipNextRoutePt(void) {}
void U_QUILLON_vSendCommandOneParam(U32, U32) {}
// No autopilot: no path, nothing paused.
BOOLEAN T_QUILLON_bIsNavigationPaused(void) {
    return FALSE;
}
U32 T_QUILLON_u32GetQuillonBearingDeg(void) {
    return 0;
}
U32 T_QUILLON_u32GetQuillonRemainDistFt(void) {
    return 0;
}
void T_QUILLON_vGetLorpathCurrentPt(POINT* pPt) {
    if (pPt) *pPt = POINT{};
}
void T_QUILLON_vGetLorpathTargetPt(POINT* pPt) {
    if (pPt) *pPt = POINT{};
}
void T_QUILLON_vGetLorpathOriginPt(POINT* pPt) {
    if (pPt) *pPt = POINT{};
}
// Only a flag of the settings store: without the link nothing sets it.
BOOLEAN U_NAV_QUILLON_bIsQuillonNavigationEnabled(void) {
    BOOLEAN on = FALSE;
    return H_DATABASE_bFetchBoolean(FCID("IPNE"), &on, nullptr, nullptr) && on ? TRUE : FALSE;
}
// No autopilot holds position or has an active item.
BOOLEAN T_QUILLON_bIsStayvorActive(void) {
    return FALSE;
}
U16 T_QUILLON_u16GetStayvorIndex(void) {
    return 0xFFFF;
}
void T_QUILLON_vGetActiveStr(char* pacStr) {
    if (pacStr) pacStr[0] = '\0';
}
// No autopilot: nothing to delete or follow, and no place is within its reach.
void U_QUILLON_vDeleteWaypoint(const WAYPOINT*) {}
void U_QUILLON_vFollowLorpath(U32, BOOLEAN) {}
BOOLEAN U_NAV_QUILLON_bIsWaypointCloseForQuillonNav(U16) {
    return FALSE;
}
// No autopilot was ever connected, so no path is followed or within reach.
BOOLEAN U_NAV_QUILLON_bIsQuillonConnectedBefore(void) {
    return FALSE;
}
BOOLEAN U_NAV_QUILLON_bIsLorpathNavActive(void) {
    return FALSE;
}
BOOLEAN T_QUILLON_bIsLorpathRecordActive(void) {
    return FALSE;
}
BOOLEAN U_NAV_QUILLON_bIsLorpathCloseForQuillonNav(U32) {
    return FALSE;
}
void U_QUILLON_vDeleteLorpath(const LORPATH*) {}
