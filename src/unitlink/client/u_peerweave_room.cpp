// Room in the link's shared storage and on this unit, from the counts the
// navigation link task keeps; and this unit's deletes of shared data, which
// the task carries out. Apart from the senders so that a test can fake
// either.
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "unitlink/client/u_peerweave_shared.h"

#include <cstring>

namespace {

constexpr S32 kLinkWaypoints = 2950, kLinkRoutes = 50;

S16 not_below_zero(S32 v) {
    return static_cast<S16>(v < 0 ? 0 : v);
}

} // namespace

S16 T_GATEWAY_NAV_s16GetPeerweaveEmptyWaypoints(void) {
    return not_below_zero(kLinkWaypoints - g_peerweave.linkWaypoints);
}

S16 T_GATEWAY_NAV_s16GetPeerweaveEmptyRoutes(void) {
    return not_below_zero(kLinkRoutes - g_peerweave.linkRoutes);
}

S16 T_GATEWAY_NAV_s16GetPeerweaveRoutesUsed(void) {
    return static_cast<S16>(g_peerweave.linkRoutes.load());
}

S16 T_GATEWAY_NAV_s16AvailableLocalWaypoints(void) {
    return not_below_zero(g_peerweave.unitMaxWaypoints - g_peerweave.unitWaypointsUsed);
}

S16 T_GATEWAY_NAV_s16AvailableLocalRoutes(void) {
    return not_below_zero(g_peerweave.unitMaxRoutes - g_peerweave.unitRoutesUsed);
}

void T_GATEWAY_NAV_vStartBulkDeleteAll(void) {
    if (T_GATEWAY_NAV_bIsParticipating()) peerweave_request(PeerweaveRequest::BulkDeleteAll);
}

void T_GATEWAY_NAV_vDeleteSharedNavData(void) {
    peerweave_request(PeerweaveRequest::DeleteShared);
}
