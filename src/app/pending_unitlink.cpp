// The synchronisation and bulk side of the navigation link is not built
// yet: the link's storage has all its room and nothing bulk is started.
#include "navstore/t_nav_store.h"
#include "unitlink/u_peerweave.h"

S16 T_GATEWAY_NAV_s16GetPeerweaveEmptyWaypoints(void) {
    return 2950;
}
S16 T_GATEWAY_NAV_s16GetPeerweaveEmptyRoutes(void) {
    return 50;
}
S16 T_GATEWAY_NAV_s16AvailableLocalRoutes(void) {
    return 50;
}
void T_GATEWAY_NAV_vStartBulkDeleteAll(void) {}
void T_GATEWAY_NAV_vDeleteSharedNavData(void) {}
