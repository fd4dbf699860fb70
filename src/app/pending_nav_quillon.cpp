// The contour-following menu actions of the autopilot link, until contour
// following with the autopilot is built.
#include "autopilot/u_nav_quillon.h"
#include "core/h_memory.h"
#include "core/l_mbox.h"
#include "core/lsvc.h"
#include "nav/t_nav_contour.h"

namespace {

// The navigation task takes the command in its own time.
void ask_navigation(int sub) {
    auto* m =
        static_cast<NAV_QUILLON_DATA_MSG*>(H_MEMORY_pvCalloc(1, sizeof(NAV_QUILLON_DATA_MSG)));
    m->header.Cmd = CMD_ID_NAV_QUILLON;
    m->eQlCmd = NAV_QL_CMD_FTC;
    m->eQlSubCmd = sub;
    if (L_MBOX_Send(M_NAV, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0) H_MEMORY_vFree(m);
}

} // namespace

void U_NAV_QUILLON_vFollowContour_1(void) {
    ask_navigation(NAV_QL_FTC_START_1);
}

void U_NAV_QUILLON_vFollowContour_2(void) {
    ask_navigation(NAV_QL_FTC_START_2);
}
