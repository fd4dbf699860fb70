// Contour following with the autopilot: the contour line the navigation
// task computes goes to the autopilot (start, extension, a new offset), the
// autopilot's reports of the contour it follows go to the navigation task,
// and the quick-menu entries of contour following. Everything runs in the
// link task's thread.
#include "autopilot/task/t_quillon_internal.h"
#include "autopilot/task/t_quillon_nav_internal.h"
#include "autopilot/navquery/u_nav_quillon.h"
#include "autopilot/client/u_nav_quillon_mail.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "lang/autopilot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using namespace quillon;

constexpr U32 kContourStart = 0x10;
constexpr U32 kContourReversed = 0x80;
constexpr U32 kContourExtended = 0x20;
constexpr U32 kContourNewOffset = 0x40;

// Millionths of a degree to the link's 1/6,000,000 degree, in place.
void to_link_units(LORPATH* p) {
    const U32 n =
        p->tHeader.nCount < NAV_MAX_LORPATH_POINTS ? p->tHeader.nCount : NAV_MAX_LORPATH_POINTS;
    for (U32 i = 0; i < n; ++i) {
        p->aTrackPoints[i].x *= 6;
        p->aTrackPoints[i].y *= 6;
    }
}

// The contour line in link units as the link record, its coordinate list
// allocated; false when there is nothing to send.
bool to_link_record(LORPATH* p, GMSG_QUILN_U_LORPATH* rec) {
    if (p == nullptr || p->tHeader.nCount == 0) return false;
    to_link_units(p);
    return T_QUILLON_bLorpathToGmsg(rec, p, TRUE, FALSE) != FALSE;
}

void send_line(GMSG_QUILN_U_LORPATH* rec, U32 u32Flags) {
    rec->u32commFlags = u32Flags;
    send_to_autopilot(GMSG_ID_QUILN_U_FOLLOW_LORPATH, &DT_QUILN_U_LORPATH, rec);
    H_MEMORY_vFree(rec->daPoints.pData);
}

// The received contour into the working record; on failure the record is
// freed.
bool convert_contour(const GMSG_QUILN_U_LORPATH* rec, LORPATH* p) {
    if (lorpath_record_ok(rec, true) && T_QUILLON_bGmsgToLorpath(rec, p)) return true;
    H_MEMORY_vFree(p);
    return false;
}

// The autopilot's own name of the contour it follows: kept, not sent back.
void name_from(const LORPATH* p) {
    char name[12] = {};
    std::memcpy(name, p->tHeader.sName, 11);
    set_active_name_here(name);
}

} // namespace

std::string quillon::contour_active_name(const char* sPickText) {
    // The contour's depth leads its text; another text shows 0.
    const int depth = static_cast<int>(std::strtol(sPickText, nullptr, 10));
    char name[64];
    std::snprintf(name, sizeof name, "%s %d", lang::Contour[nCurrentLanguage], depth);
    return std::string(name).substr(0, 11);
}

void T_QUILLON_vStartFollowContourData(LORPATH* pFTCdata) {
    GMSG_QUILN_U_LORPATH rec{};
    if (!to_link_record(pFTCdata, &rec)) return;
    // The autopilot learns the line's name with the line itself.
    char text[sizeof pFTCdata->tHeader.sName + 1] = {};
    std::memcpy(text, pFTCdata->tHeader.sName, sizeof pFTCdata->tHeader.sName);
    set_active_name_here(contour_active_name(text).c_str());
    send_line(&rec, kContourStart);
    // While the autopilot follows a contour it cannot back-track.
    T_QUILLON_vRegister_BackTrack_Zipmenu(TRUE);
    nav_state().bFTCinitiator = true;
}

void T_QUILLON_vUpdateFollowContour(LORPATH* pFTCdata, U32 u32LorpathFlag) {
    GMSG_QUILN_U_LORPATH rec{};
    if (to_link_record(pFTCdata, &rec)) send_line(&rec, u32LorpathFlag);
    if (u32LorpathFlag == kContourExtended) nav_state().bExtendInProgress = false;
}

BOOLEAN T_QUILLON_bGmsgFollowContour(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* rec = static_cast<const GMSG_QUILN_U_LORPATH*>(pMsgInfo->pStructMsg);
    NavState& n = nav_state();
    if (!s_bNavAllowed) {
        answer_path(pMsgInfo, GMSG_ID_QUILLON_FOLLOW_CONTOUR_ACK, QL_STATUS_FAIL);
        return TRUE;
    }
    LORPATH* p = nullptr;
    if ((rec != nullptr && (rec->u32commFlags & 0x4000) && n.bFTContourActive) ||
        (p = new_lorpath()) == nullptr) {
        answer_path(pMsgInfo, GMSG_ID_QUILLON_FOLLOW_CONTOUR_ACK, QL_STATUS_SUCCESS);
        return TRUE;
    }
    if (!convert_contour(rec, p)) {
        answer_path(pMsgInfo, GMSG_ID_QUILLON_FOLLOW_CONTOUR_ACK, QL_STATUS_FAIL);
        return TRUE;
    }
    name_from(p);
    POINT origin{};
    T_QUILLON_bConvertLL2MM(&origin, rec->s32OriginPtY, rec->s32OriginPtX);
    const U16 target = static_cast<U16>(p->tHeader.u32ClosestTP);
    const POINT targetPt = p->aTrackPoints[target];
    const POINT start =
        (rec->u32commFlags & 0x4000) && target > 0 ? p->aTrackPoints[target - 1] : origin;
    set_point(&NavState::tNavOriginPt, origin);
    set_point(&NavState::tLorpathTargetPt, targetPt);
    set_point(&NavState::tLorpathStartPt, start);
    set_point(&NavState::tLorpathCurrentPt, start);
    n.u16LorpathTargetIndex = target;
    const F32 bearing =
        static_cast<F32>(dConvertToInternal(p->tHeader.u32ClosestBRG, D_HEADING, U_DEG_TRUE));
    U_NAV_QUILLON_vOnFTCStarted(p);
    T_QUILLON_vStatusChange(QUILLON_STATUS_FTCONTOUR, 0);
    H_DATABASE_bUpdateValueFloat(FCID("IBRG"), bearing, P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FCID("ITRK"), bearing, P_NORMAL);
    H_DATABASE_bUpdateEverythingFloat(FCID("IXTE"), 0.0f, P_NORMAL, D_DISTANCE, nullptr,
                                      DB_NO_TIMEOUT);
    answer_path(pMsgInfo, GMSG_ID_QUILLON_FOLLOW_CONTOUR_ACK, QL_STATUS_SUCCESS);
    return TRUE;
}

BOOLEAN T_QUILLON_bGmsgUpdateContour(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* rec = static_cast<const GMSG_QUILN_U_LORPATH*>(pMsgInfo->pStructMsg);
    if (!s_bNavAllowed) {
        answer_path(pMsgInfo, GMSG_ID_QUILLON_UPDATE_CONTOUR_ACK, QL_STATUS_SUCCESS);
        return TRUE;
    }
    LORPATH* p = new_lorpath();
    if (p == nullptr || !convert_contour(rec, p)) {
        answer_path(pMsgInfo, GMSG_ID_QUILLON_UPDATE_CONTOUR_ACK, QL_STATUS_FAIL);
        return TRUE;
    }
    name_from(p);
    const U32 f = rec->u32commFlags;
    if (f & kContourReversed)
        U_NAV_QUILLON_vOnFTCReversed(p);
    else if (f & kContourExtended)
        U_NAV_QUILLON_vOnFTCExtended(p);
    else if (f & kContourNewOffset)
        U_NAV_QUILLON_vOnFTCNewOffset(p);
    else
        H_MEMORY_vFree(p);
    answer_path(pMsgInfo, GMSG_ID_QUILLON_UPDATE_CONTOUR_ACK, QL_STATUS_SUCCESS);
    return TRUE;
}
