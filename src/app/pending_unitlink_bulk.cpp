// The unit link's bulk runs, apart from its other stand-ins so that a test
// can record what the manager hands over: this unit takes part in nothing,
// so the lists that pass to the link are freed unread.
#include "core/h_memory.h"
#include "unitlink/u_peerweave.h"

void T_GATEWAY_NAV_vStartBulkShare(U16, BOOLEAN* pShareChangesRt, U16, BOOLEAN* pShareChangesWpt) {
    if (pShareChangesRt) H_MEMORY_vFree(pShareChangesRt);
    if (pShareChangesWpt) H_MEMORY_vFree(pShareChangesWpt);
}
void T_GATEWAY_NAV_vStartBulkRouteShare(U16, BOOLEAN* pShareChanges) {
    if (pShareChanges) H_MEMORY_vFree(pShareChanges);
}
void T_GATEWAY_NAV_vStartBulkWayptShare(U16, BOOLEAN* pShareChanges) {
    if (pShareChanges) H_MEMORY_vFree(pShareChanges);
}
