// Recording fakes of the waypoint manager's bulk hand-overs
// (fakes/manager_neighbours.h).
#include "fakes/manager_neighbours.h"

#include "autopilot/u_nav_quillon.h"
#include "autopilot/u_quillon.h"
#include "core/h_memory.h"
#include "unitlink/u_peerweave.h"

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

void U_QUILLON_vRecord(BOOLEAN bStart) {
    g_managerFake.records.push_back(bStart != FALSE);
}
void U_QUILLON_vExportToQuillon(U16 nW, U16* pW, U16 nL, U16* pL) {
    g_managerFake.exports.push_back({take16(nW, pW), take16(nL, pL)});
}
// The rest of the stand-in's object, with its answers: no autopilot.
BOOLEAN U_NAV_QUILLON_bIsCursorPointCloseForQuillonNav(void) {
    return FALSE;
}
void U_NAV_QUILLON_vFollowContour_1(void) {}
void U_NAV_QUILLON_vFollowContour_2(void) {}
