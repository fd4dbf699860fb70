// The navigation side of the unit link is not built yet: this unit takes
// part in nothing, so nothing is sent and the link's storage has all its room.
#include "navstore/t_nav_store.h"
#include "unitlink/u_peerweave.h"

U16 U_PEERWEAVE_u16SendWayPointAdd(const WAYPOINT*) {
    return 0;
}
U16 U_PEERWEAVE_u16SendWayPointDel(const WAYPOINT*) {
    return 0;
}
U16 U_PEERWEAVE_u16SendWayPointEdit(U16, const WAYPOINT*) {
    return 0;
}
U16 U_PEERWEAVE_u16SendRouteAdd(const ROUTE*) {
    return 0;
}
U16 U_PEERWEAVE_u16SendRouteDelete(const ROUTE*) {
    return 0;
}
U16 U_PEERWEAVE_u16SendRouteSave(U16, const ROUTE*) {
    return 0;
}
U16 U_PEERWEAVE_u16SendStorageUpdate(void) {
    return 0;
}
U16 U_PEERWEAVE_u16SendStorageRequest(void) {
    return 0;
}
U16 U_PEERWEAVE_u16SendDeleteSharedNavData(void) {
    return 0;
}
void U_PEERWEAVE_vIncOfflineOperation(void) {}
void U_PEERWEAVE_vDecOfflineOperation(void) {}
BOOLEAN T_GATEWAY_NAV_bGatewayFound(void) {
    return FALSE;
}
void T_GATEWAY_NAV_vStartBulkDeleteAll(void) {}
S16 T_GATEWAY_NAV_s16GetPeerweaveEmptyWaypoints(void) {
    return 2950;
}
S16 T_GATEWAY_NAV_s16GetPeerweaveEmptyRoutes(void) {
    return 50;
}
S16 T_GATEWAY_NAV_s16AvailableLocalRoutes(void) {
    return 50;
}
U16 U_PEERWEAVE_u16SendAddToTravelRoute(U16) {
    return 0;
}
U16 U_PEERWEAVE_u16SendCurrentRoute(const ROUTE*, BOOLEAN) {
    return 0;
}
U16 U_PEERWEAVE_u16SendMOBStart(U16) {
    return 0;
}
U16 U_PEERWEAVE_u16SendMOBCancel(void) {
    return 0;
}
U16 U_PEERWEAVE_u16SendSkipWaypoint(void) {
    return 0;
}
U16 U_PEERWEAVE_u16SendStopNavigation(void) {
    return 0;
}
U16 U_PEERWEAVE_u16SendTravelRoute(U16, BOOLEAN) {
    return 0;
}
BOOLEAN T_GATEWAY_NAV_bIsParticipating(void) {
    return FALSE;
}
U16 U_PEERWEAVE_u16SendTargetWaypoint(U16) {
    return 0;
}
U16 U_PEERWEAVE_u16SendGridWaypoint(U16) {
    return 0;
}
U16 U_PEERWEAVE_u16SendTargetCancel(void) {
    return 0;
}
U16 U_PEERWEAVE_u16SendGridCancel(void) {
    return 0;
}
U16 U_PEERWEAVE_u16SendRemoteMenuBlock(BOOLEAN) {
    return 0;
}
BOOLEAN U_PEERWEAVE_bEnableSingleSend(BOOLEAN) {
    return FALSE;
}
void T_GATEWAY_NAV_vDeleteSharedNavData(void) {}
