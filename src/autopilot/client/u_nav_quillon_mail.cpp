// The link's call-backs into the navigation task: every recording, path and
// contour event becomes a CMD_ID_NAV_QUILLON mail to the navigation task,
// which takes the events in the order they were posted. They run in the
// caller's thread; a data block handed over belongs to the navigation task
// from the moment the mail is posted. When a block or the mail cannot be
// had, the event is dropped and what was already taken is released.
#include "autopilot/client/u_nav_quillon_mail.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/lsvc.h"
#include "nav/engine/t_nav_contour.h"

#include <cstring>

namespace {

void post(int eQlCmd, int eQlSubCmd, void* pData) {
    auto* m = static_cast<NAV_QUILLON_DATA_MSG*>(
        H_MEMORY_pvMallocNoWait(static_cast<U32>(sizeof(NAV_QUILLON_DATA_MSG))));
    if (m == nullptr) {
        if (pData != nullptr) H_MEMORY_vFree(pData);
        return;
    }
    std::memset(static_cast<void*>(m), 0, sizeof *m);
    m->header.Cmd = CMD_ID_NAV_QUILLON;
    m->eQlCmd = eQlCmd;
    m->eQlSubCmd = eQlSubCmd;
    m->pData = pData;
    if (L_MBOX_Send(M_NAV, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0) {
        if (pData != nullptr) H_MEMORY_vFree(pData);
        H_MEMORY_vFree(m);
    }
}

void post_point(int sub, const POINT* pt) {
    auto* p = static_cast<POINT*>(H_MEMORY_pvMallocNoWait(static_cast<U32>(sizeof(POINT))));
    if (p == nullptr) return;
    *p = pt != nullptr ? *pt : POINT{0, 0};
    post(NAV_QL_CMD_LPTH, sub, p);
}

// A path event with its start record; the path goes with it.
void post_start(int sub, LORPATH* pLorpath, BOOLEAN bToStart, U16 nStart, U32 eType) {
    auto* s = static_cast<LPTH_NAV_START_MSG*>(
        H_MEMORY_pvMallocNoWait(static_cast<U32>(sizeof(LPTH_NAV_START_MSG))));
    if (s == nullptr) {
        if (pLorpath != nullptr) H_MEMORY_vFree(pLorpath);
        return;
    }
    *s = LPTH_NAV_START_MSG{pLorpath, bToStart, nStart, eType};
    auto* m = static_cast<NAV_QUILLON_DATA_MSG*>(
        H_MEMORY_pvMallocNoWait(static_cast<U32>(sizeof(NAV_QUILLON_DATA_MSG))));
    if (m == nullptr) {
        if (pLorpath != nullptr) H_MEMORY_vFree(pLorpath);
        H_MEMORY_vFree(s);
        return;
    }
    std::memset(static_cast<void*>(m), 0, sizeof *m);
    m->header.Cmd = CMD_ID_NAV_QUILLON;
    m->eQlCmd = NAV_QL_CMD_LPTH;
    m->eQlSubCmd = sub;
    m->pData = s;
    if (L_MBOX_Send(M_NAV, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0) {
        if (pLorpath != nullptr) H_MEMORY_vFree(pLorpath);
        H_MEMORY_vFree(s);
        H_MEMORY_vFree(m);
    }
}

} // namespace

void U_NAV_QUILLON_vLpthNavStarted(LORPATH* pLorpath, BOOLEAN bToStart, U16 nStartIndex,
                                   U32 eLpthType) {
    post_start(NAV_QL_LPTH_NAV_STARTED, pLorpath, bToStart, nStartIndex, eLpthType);
}
void U_NAV_QUILLON_vLpthNavReversed(BOOLEAN bNewToStart, U16 nStartIndex) {
    post_start(NAV_QL_LPTH_NAV_REVERSED, nullptr, bNewToStart, nStartIndex, 0);
}
void U_NAV_QUILLON_vLpthNavEnded(void) {
    post(NAV_QL_CMD_LPTH, NAV_QL_LPTH_NAV_ENDED, nullptr);
}
void U_NAV_QUILLON_vLpthRecordingStarted(const POINT* pStart) {
    post_point(NAV_QL_LPTH_RECORDING_STARTED, pStart);
}
void U_NAV_QUILLON_vLpthRecordPoint(const POINT* pPoint) {
    post_point(NAV_QL_LPTH_RECORD_POINT, pPoint);
}
void U_NAV_QUILLON_vLpthRecordingEnded(void) {
    post(NAV_QL_CMD_LPTH, NAV_QL_LPTH_RECORDING_ENDED, nullptr);
}
void U_NAV_QUILLON_vLpthRecordingSync(LORPATH* pLorpath) {
    post_start(NAV_QL_LPTH_RECORDING_SYNC, pLorpath, FALSE, 0, LORPATH_TYPE_RECORDING);
}

void U_NAV_QUILLON_vFollowContour_1(void) {
    post(NAV_QL_CMD_FTC, NAV_QL_FTC_START_1, nullptr);
}
void U_NAV_QUILLON_vFollowContour_2(void) {
    post(NAV_QL_CMD_FTC, NAV_QL_FTC_START_2, nullptr);
}
void U_NAV_QUILLON_vExtendFTC(void) {
    post(NAV_QL_CMD_FTC, NAV_QL_FTC_EXTEND, nullptr);
}
void U_NAV_QUILLON_vReverseFTC(void) {
    post(NAV_QL_CMD_FTC, NAV_QL_FTC_REVERSE, nullptr);
}
void U_NAV_QUILLON_vEndFTC(void) {
    post(NAV_QL_CMD_FTC, NAV_QL_FTC_END, nullptr);
}
void U_NAV_QUILLON_vOnFTCStarted(LORPATH* pLorpath) {
    post(NAV_QL_CMD_FTC, NAV_QL_FTC_NOTIFY_START, pLorpath);
}
void U_NAV_QUILLON_vOnFTCExtended(LORPATH* pLorpath) {
    post(NAV_QL_CMD_FTC, NAV_QL_FTC_NOTIFY_EXTEND, pLorpath);
}
void U_NAV_QUILLON_vOnFTCNewOffset(LORPATH* pLorpath) {
    post(NAV_QL_CMD_FTC, NAV_QL_FTC_NOTIFY_NEW_OFFSET, pLorpath);
}
void U_NAV_QUILLON_vOnFTCReversed(LORPATH* pLorpath) {
    post(NAV_QL_CMD_FTC, NAV_QL_FTC_NOTIFY_REVERSE, pLorpath);
}
void U_NAV_QUILLON_vOnFTCEnded(void) {
    post(NAV_QL_CMD_FTC, NAV_QL_FTC_NOTIFY_END, nullptr);
}
