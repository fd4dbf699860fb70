// The autopilot link's navigation state as other tasks read it, and the
// small queries with which they decide whether to hand a navigation to the
// autopilot. Everything here runs in the caller's thread.
#include "autopilot/client/t_quillon_nav_state.h"
#include "autopilot/client/u_nav_quillon_mail.h"
#include "autopilot/client/u_quillon.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "nav/engine/t_nav_contour.h"

#include <cstring>

namespace {} // namespace

quillon::NavState& quillon::nav_state() {
    static NavState s;
    return s;
}

POINT quillon::get_point(POINT NavState::*which) {
    NavState& s = nav_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.*which;
}

void quillon::set_point(POINT NavState::*which, POINT value) {
    NavState& s = nav_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.*which = value;
}

POINT quillon::origin_or_boat(POINT origin) {
    if (origin.x != 0 || origin.y != 0) return origin;
    S32 lat = 0, lon = 0;
    if (db_read_valid_s32(FCID("ILAT"), &lat) && db_read_valid_s32(FCID("ILON"), &lon))
        return POINT{lon, lat};
    return origin;
}

using quillon::nav_state;
using quillon::NavState;

namespace {

void copy_point(POINT NavState::*which, POINT* pPt) {
    if (pPt != nullptr) *pPt = quillon::get_point(which);
}

} // namespace

BOOLEAN T_QUILLON_bIsQuillonNavigating(void) {
    return nav_state().bNavigationActive;
}
BOOLEAN T_QUILLON_bIsLorpathRecordActive(void) {
    return nav_state().bRecordActive;
}
BOOLEAN T_QUILLON_bIsNavigationPaused(void) {
    return nav_state().bNavigationPaused;
}
BOOLEAN T_QUILLON_bIsStayvorActive(void) {
    return nav_state().bStayvorActive;
}
U16 T_QUILLON_u16GetStayvorIndex(void) {
    return nav_state().u16LastSavedWaypt;
}
void T_QUILLON_vGetLorpathEndPt(POINT* pPt) {
    copy_point(&NavState::tLorpathEndPt, pPt);
}
void T_QUILLON_vGetLorpathStartPt(POINT* pPt) {
    copy_point(&NavState::tLorpathStartPt, pPt);
}
void T_QUILLON_vGetLorpathOriginPt(POINT* pPt) {
    copy_point(&NavState::tNavOriginPt, pPt);
}
void T_QUILLON_vGetLorpathCurrentPt(POINT* pPt) {
    copy_point(&NavState::tLorpathCurrentPt, pPt);
}
void T_QUILLON_vGetLorpathTargetPt(POINT* pPt) {
    copy_point(&NavState::tLorpathTargetPt, pPt);
}
U32 T_QUILLON_u32GetLorpathTotalDistFt(void) {
    return nav_state().u32TotalDist;
}
U32 T_QUILLON_u32GetLorpathTravelDistFt(void) {
    return nav_state().u32DistTraveled;
}
U32 T_QUILLON_u32GetQuillonRemainDistFt(void) {
    return nav_state().u32DistRemaining;
}
U32 T_QUILLON_u32GetQuillonBearingDeg(void) {
    return nav_state().u32Bearing;
}

void T_QUILLON_vGetActiveStr(char* pacStr) {
    if (pacStr == nullptr) return;
    NavState& s = nav_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::memcpy(pacStr, s.acActiveNameStr, quillon::kActiveNameBytes);
}

BOOLEAN U_NAV_QUILLON_bIsQuillonNavigationEnabled(void) {
    return db_stored_flag(FCID("IPNE"));
}

BOOLEAN U_NAV_QUILLON_bIsQuillonConnectedBefore(void) {
    return db_stored_flag(FCID("SIUF"));
}

BOOLEAN U_NAV_QUILLON_bIsLorpathNavActive(void) {
    U32 mode = 0;
    if (!db_stored_flag(FCID("IPNO")) ||
        !H_DATABASE_bFetchU32(FCID("IPMD"), &mode, nullptr, nullptr))
        return FALSE;
    return mode == quillon::QUILLON_LORPATH_REV_MODE || mode == quillon::QUILLON_LORPATH_FWD_MODE;
}

BOOLEAN U_NAV_QUILLON_bIsCursorPointCloseForQuillonNav(void) {
    F32 d = 0;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchFloat(FCID("ICBD"), &d, &valid, nullptr) || !valid) return FALSE;
    return U_NAV_QUILLON_bIsCloseStatuteMiles(
        static_cast<float>(dConvertFromInternal(d, D_DISTANCE, U_STAT_MILES)));
}

BOOLEAN U_NAV_QUILLON_bIsCloseStatuteMiles(double dMiles) {
    // Strict: a place exactly a quarter mile away is out of reach.
    return dMiles < 0.25 ? TRUE : FALSE;
}

void U_NAV_QUILLON_vDisplayAutopilotAdjustMenu(void) {
    auto* m = static_cast<NAV_QUILLON_DATA_MSG*>(
        H_MEMORY_pvMallocNoWait(static_cast<U32>(sizeof(NAV_QUILLON_DATA_MSG))));
    if (m == nullptr) return;
    std::memset(static_cast<void*>(m), 0, sizeof *m);
    m->header.Cmd = CMD_ID_NAV_QUILLON;
    m->eQlCmd = NAV_QL_CMD_HEADING;
    if (L_MBOX_Send(M_NAV, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0) H_MEMORY_vFree(m);
}
