// The store's bulk add after a card import: the lists pass to the
// navigation link task, or are freed while this unit does not take part.
// Apart from the manager's bulk runs so that a test can fake either.
#include "core/runtime/h_memory.h"
#include "unitlink/client/u_peerweave_shared.h"

void T_GATEWAY_NAV_vStartBulkAdd(U16 numWaypts, U8** pWayptList, U16 numRoutes, U8** pRouteList) {
    U8* waypoints = pWayptList ? *pWayptList : nullptr;
    U8* routes = pRouteList ? *pRouteList : nullptr;
    if (!T_GATEWAY_NAV_bIsParticipating() || (numWaypts == 0 && numRoutes == 0)) {
        for (U8** list : {pWayptList, pRouteList}) {
            if (list && *list) H_MEMORY_vFree(*list);
            if (list) *list = nullptr;
        }
        return;
    }
    const PeerweaveBulkAdd b{numWaypts, waypoints, numRoutes, routes};
    peerweave_request(PeerweaveRequest::BulkAdd, &b, sizeof b);
}
