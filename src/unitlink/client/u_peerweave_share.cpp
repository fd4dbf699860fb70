// The manager's bulk share and unshare runs: the lists pass to the
// navigation link task, or are freed while this unit does not take part.
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "unitlink/client/u_peerweave_shared.h"

#include <cstring>

void T_GATEWAY_NAV_vStartBulkShare(U16 u16MaxinListRt, BOOLEAN* pShareChangesRt,
                                   U16 u16MaxinListWpt, BOOLEAN* pShareChangesWpt) {
    if (!T_GATEWAY_NAV_bIsParticipating()) {
        if (pShareChangesRt) H_MEMORY_vFree(pShareChangesRt);
        if (pShareChangesWpt) H_MEMORY_vFree(pShareChangesWpt);
        return;
    }
    const PeerweaveBulkShare b{u16MaxinListRt, pShareChangesRt, u16MaxinListWpt, pShareChangesWpt};
    peerweave_request(PeerweaveRequest::BulkShare, &b, sizeof b);
}

void T_GATEWAY_NAV_vStartBulkRouteShare(U16 u16MaxinList, BOOLEAN* pShareChanges) {
    T_GATEWAY_NAV_vStartBulkShare(u16MaxinList, pShareChanges, 0, nullptr);
}

void T_GATEWAY_NAV_vStartBulkWayptShare(U16 u16MaxinList, BOOLEAN* pShareChanges) {
    T_GATEWAY_NAV_vStartBulkShare(0, nullptr, u16MaxinList, pShareChanges);
}
