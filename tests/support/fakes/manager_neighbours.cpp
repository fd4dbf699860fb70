// Recording fakes of the waypoint manager's bulk hand-overs
// (fakes/manager_neighbours.h).
#include "fakes/manager_neighbours.h"

#include "autopilot/client/u_quillon.h"
#include "autopilot/client/u_quillon_client.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/h_memory.h"
#include "unitlink/client/u_peerweave.h"

ManagerNeighbours g_managerFake;

namespace {

std::vector<U8> take(U16 n, BOOLEAN* list) {
    std::vector<U8> out;
    if (!list) return out;
    out.assign(list, list + n);
    H_MEMORY_vFree(list);
    return out;
}

std::vector<U16> take16(U16 n, U16* list) {
    std::vector<U16> out;
    if (!list) return out;
    out.assign(list, list + n);
    H_MEMORY_vFree(list);
    return out;
}

} // namespace

void T_GATEWAY_NAV_vStartBulkShare(U16 nR, BOOLEAN* pR, U16 nW, BOOLEAN* pW) {
    g_managerFake.bulk.push_back({"share", take(nR, pR), take(nW, pW)});
}
void T_GATEWAY_NAV_vStartBulkRouteShare(U16 n, BOOLEAN* p) {
    g_managerFake.bulk.push_back({"routes", take(n, p), {}});
}
void T_GATEWAY_NAV_vStartBulkWayptShare(U16 n, BOOLEAN* p) {
    g_managerFake.bulk.push_back({"waypoints", {}, take(n, p)});
}

std::vector<ManagerNeighbours::Export> quillon_exports() {
    std::vector<ManagerNeighbours::Export> out;
    while (MSGHEADER* h = L_MBOX_Receive(M_QUILLON)) {
        auto* m = reinterpret_cast<QUILLON_DATA_MSG*>(h);
        if (m->eQuillonCmd == QL_CMD_PRESET_DATA && m->pMsgData != nullptr) {
            auto* d = static_cast<QL_MULTIPOINT_DATA*>(m->pMsgData);
            out.push_back(
                {take16(d->nWayptCount, d->paWayptList), take16(d->nLpthCount, d->paLpthList)});
            d->paWayptList = nullptr;
            d->paLpthList = nullptr;
        }
        u_quillon_free_data(m->eQuillonCmd, m->pMsgData);
        H_MEMORY_vFree(m);
    }
    return out;
}
