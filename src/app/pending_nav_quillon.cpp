// The autopilot link's navigation helpers, with the little they need of the
// rest of the unit until the link is built.
#include "autopilot/u_nav_quillon.h"
#include "autopilot/u_quillon.h"
#include "core/h_database.h"
#include "core/h_memory.h"
#include "core/l_mbox.h"
#include "core/lsvc.h"
#include "core/u_convert.h"
#include "nav/t_nav_contour.h"

namespace {

constexpr double kCloseStatuteMiles = 0.25;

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

BOOLEAN U_NAV_QUILLON_bIsCursorPointCloseForQuillonNav(void) {
    DB_DATA_TYPE v;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetch(FCID("ICBD"), &v, &valid, nullptr) || !valid) return FALSE;
    return dConvertFromInternal(v.fVal, D_DISTANCE, U_STAT_MILES) < kCloseStatuteMiles ? TRUE
                                                                                       : FALSE;
}

void U_NAV_QUILLON_vFollowContour_1(void) {
    ask_navigation(NAV_QL_FTC_START_1);
}

void U_NAV_QUILLON_vFollowContour_2(void) {
    ask_navigation(NAV_QL_FTC_START_2);
}

// No autopilot records or takes preset data yet: the lists are freed.
void U_QUILLON_vRecord(BOOLEAN) {}

void U_QUILLON_vExportToQuillon(U16, U16* pWaypoints, U16, U16* pLorpaths) {
    if (pWaypoints) H_MEMORY_vFree(pWaypoints);
    if (pLorpaths) H_MEMORY_vFree(pLorpaths);
}
