// Recorded paths on the link: the record converted both ways, the
// autopilot's queries, data requests, stores, uploads and deletes, and the
// unit's own follow and delete requests. Everything runs in the link task's
// thread. A path received is checked (by the link library's check) before
// any of its counts or indexes is used.
#include "autopilot/task/t_quillon_internal.h"
#include "autopilot/task/t_quillon_nav_internal.h"
#include "autopilot/link/u_quillon_nav.h"
#include "autopilot/common/u_quillon_common.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "nav/engine/t_nav.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "nav/engine/t_nav_items.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace quillon;

U16 token_path(const GMSG_INFO* pMsgInfo) {
    QUILLON_GMSG_TOKEN t;
    t.u64Token = pMsgInfo->pMsgHeader->u64Token;
    return t.s.u16Index;
}

// Stores a received path unless one with its points is there: 1 when
// stored or present, 2 when it cannot be read or the store is full.
U32 store_received(const GMSG_QUILN_U_LORPATH* rec) {
    if (!lorpath_record_ok(rec, false)) return QL_STATUS_FAIL;
    LORPATH* p = new_lorpath();
    if (p == nullptr) return QL_STATUS_FAIL;
    U32 result = QL_STATUS_SUCCESS;
    if (!T_QUILLON_bGmsgToLorpath(rec, p)) {
        result = QL_STATUS_FAIL;
    } else if (T_NAV_u16FindLorpathTrackPoints(p) == kNone) {
        const U16 index = T_NAV_u16SaveLorpathFromQuillon(p);
        quillon::QL_MULTIPOINT_DATA* up = upload_record();
        if (index == kNone) {
            result = QL_STATUS_FAIL;
            if (up != nullptr) ++up->nLpthCount;
        } else if (up != nullptr) {
            upload_list_add(up->paLpthList, up->nLpthSent, index);
        }
    }
    H_MEMORY_vFree(p);
    return result;
}

} // namespace

LORPATH* quillon::new_lorpath(void) {
    auto* p = static_cast<LORPATH*>(H_MEMORY_pvMallocNoWait(static_cast<U32>(sizeof(LORPATH))));
    if (p != nullptr) std::memset(static_cast<void*>(p), 0, sizeof *p);
    return p;
}

BOOLEAN T_QUILLON_bLorpathToGmsg(GMSG_QUILN_U_LORPATH* pGmsg, const LORPATH* pLorpath,
                                 BOOLEAN bIncludeCoords, BOOLEAN bConvertFromMM) {
    if (pGmsg == nullptr || pLorpath == nullptr) return FALSE;
    const LORPATH_HEADER& h = pLorpath->tHeader;
    const U32 n = std::min<U32>(h.nCount, NAV_MAX_LORPATH_POINTS);
    S32* list = nullptr;
    if (bIncludeCoords && n > 0) {
        list = static_cast<S32*>(H_MEMORY_pvMallocNoWait(n * 8));
        if (list == nullptr) {
            pGmsg->daPoints = {0, nullptr};
            return FALSE;
        }
    }
    pGmsg->daPoints = {list ? static_cast<int>(2 * n) : 0, list};
    char name[sizeof h.sName + 1] = {};
    std::memcpy(name, h.sName, sizeof h.sName);
    U_UNICODE_vFromVX(pGmsg->uName, name, QUILLON_NAME_UNITS, t_quillon_language());
    pGmsg->u32DateTime = h.u32DateTime;
    pGmsg->u32LastUsed = h.u32DateTimeLastUsed;
    pGmsg->u32TotalLength = h.u32TotalLengthFt;
    pGmsg->u32Style = h.u32Style;
    pGmsg->u32Color = h.u32Color;
    pGmsg->u32ClosestPt = h.u32ClosestTP;
    pGmsg->u32UID_L = static_cast<U32>(h.u64UID);
    pGmsg->u32UID_H = static_cast<U32>(h.u64UID >> 32);
    for (U32 i = 0; list != nullptr && i < n; ++i) {
        if (!bConvertFromMM) {
            list[2 * i] = pLorpath->aTrackPoints[i].x;
            list[2 * i + 1] = pLorpath->aTrackPoints[i].y;
        } else if (!U_QUILLON_bConvertMM2LL(&pLorpath->aTrackPoints[i], &list[2 * i + 1],
                                            &list[2 * i])) {
            H_MEMORY_vFree(list);
            pGmsg->daPoints = {0, nullptr};
            return FALSE;
        }
    }
    return TRUE;
}

BOOLEAN T_QUILLON_bGmsgToLorpath(const GMSG_QUILN_U_LORPATH* pGmsgLorpath, LORPATH* pLorpath) {
    return U_QUILLON_bGmsgToLorpath(pGmsgLorpath, pLorpath, t_quillon_language());
}

std::vector<QUERY_LIST_DATA> quillon::lorpath_list(const GMSG_QUILLON_QUERY& q) {
    std::vector<QUERY_LIST_DATA> out;
    POINT at{};
    T_QUILLON_bConvertLL2MM(&at, q.s32coordY, q.s32coordX);
    const U32 lang = t_quillon_language();
    MutexHold hold(RES_NAV_DATA);
    T_NAV_vSetAllLorpathClosest2Pos(at);
    U16 order[NAV_MAX_LORPATHS] = {};
    S32 n = 0;
    T_NAV_vGetLorpaths(&n, order, NAV_MAX_LORPATHS);
    for (S32 i = 0; i < n; ++i) {
        const LORPATH_HEADER* h = T_NAV_pGetLorpathHeader(order[i]);
        if (h == nullptr || h->u32ClosestDTG > q.u16range) continue;
        QUERY_LIST_DATA d{};
        char name[sizeof h->sName + 1] = {};
        std::memcpy(name, h->sName, sizeof h->sName);
        U_UNICODE_vFromVX(d.uName, name, QUILLON_NAME_UNITS, lang);
        d.u32UID_L = static_cast<U32>(h->u64UID);
        d.u32UID_H = static_cast<U32>(h->u64UID >> 32);
        d.u32CreationTime = h->u32DateTime;
        d.u32LastUsed = h->u32DateTimeLastUsed;
        const double feet = dGenericConvert(h->u32ClosestDTG, U_METRES, U_FEET);
        d.u16Distance = feet >= 65535.0 ? U16{0xFFFF} : static_cast<U16>(feet);
        d.u16Bearing = static_cast<U16>(h->u32ClosestBRG);
        d.u16Index = order[i];
        out.push_back(d);
    }
    return out;
}

BOOLEAN T_QUILLON_bGmsgQueryLorpaths(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* q = static_cast<const GMSG_QUILLON_QUERY*>(pMsgInfo->pStructMsg);
    std::vector<QUERY_LIST_DATA> list;
    if (q != nullptr) list = lorpath_list(*q);
    DYNAMIC_ARRAY a = {static_cast<int>(list.size()), list.empty() ? nullptr : list.data()};
    answer(pMsgInfo, GMSG_ID_QUILN_U_LORPATH_LIST, &DT_QUILN_U_QUERY_LIST, &a);
    return TRUE;
}

BOOLEAN T_QUILLON_bGmsgGetLorpathData(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* v = static_cast<const U32*>(pMsgInfo->pStructMsg);
    const U16 index = token_path(pMsgInfo);
    GMSG_QUILN_U_LORPATH rec{};
    bool have = false;
    {
        MutexHold hold(RES_NAV_DATA);
        const LORPATH* p = T_NAV_pGetLorpath(index);
        have =
            p != nullptr && p->tHeader.nCount > 0 && T_QUILLON_bLorpathToGmsg(&rec, p, TRUE, TRUE);
    }
    if (have) {
        rec.u32commFlags = v != nullptr ? *v : 0;
    } else {
        // No such path: the none answer.
        rec = GMSG_QUILN_U_LORPATH{};
        rec.u8Type = 0xFF;
    }
    answer(pMsgInfo, GMSG_ID_QUILLON_LORPATH_DATA, &DT_QUILN_U_LORPATH, &rec);
    if (rec.daPoints.pData != nullptr) H_MEMORY_vFree(rec.daPoints.pData);
    return TRUE;
}

BOOLEAN T_QUILLON_bGmsgStoreLorpath(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* rec = static_cast<const GMSG_QUILN_U_LORPATH*>(pMsgInfo->pStructMsg);
    const U32 result = s_bNavEnabled ? store_received(rec) : U32{QL_STATUS_SUCCESS};
    answer_path(pMsgInfo, GMSG_ID_QUILN_U_STORE_LORPATH_ACK, result);
    return TRUE;
}

BOOLEAN T_QUILLON_bGmsgUploadLorpath(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* rec = static_cast<const GMSG_QUILN_U_LORPATH*>(pMsgInfo->pStructMsg);
    answer_path(pMsgInfo, GMSG_ID_QUILLON_UPLOAD_LP_ACK, store_received(rec));
    return TRUE;
}

BOOLEAN T_QUILLON_bGmsgDeleteLorpath(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* rec = static_cast<const GMSG_QUILN_U_LORPATH*>(pMsgInfo->pStructMsg);
    LORPATH* p = lorpath_record_ok(rec, false) ? new_lorpath() : nullptr;
    if (p != nullptr && T_QUILLON_bGmsgToLorpath(rec, p)) {
        U16 index = T_NAV_u16FindLorpathByUid(p->tHeader.u64UID);
        if (index == kNone) index = T_NAV_u16FindLorpath(p);
        if (index != kNone && T_NAV_bDeleteLorpath(index, TRUE)) {
            MutexHold hold(RES_NAV_DATA);
            nav_group_remove_all_links(static_cast<U16>(0x4C00 | index));
            if (T_NAV_nCursorLorpath() == index) T_NAV_vUpdateCursorLorpath(0xFFFF);
        }
    }
    if (p != nullptr) H_MEMORY_vFree(p);
    // Answered with the record as received, its coordinates included.
    GMSG_QUILN_U_LORPATH copy{};
    if (rec != nullptr) copy = *rec;
    copy.u32commFlags = QL_STATUS_SUCCESS;
    answer(pMsgInfo, GMSG_ID_QUILLON_DELETE_LORPATH_ACK, &DT_QUILN_U_LORPATH, &copy);
    return TRUE;
}

// The unit's requests of the autopilot.

void quillon::follow_stored_lorpath(U32 u32LorpathIndex, U32 u32commFlags) {
    GMSG_QUILN_U_LORPATH rec{};
    {
        MutexHold hold(RES_NAV_DATA);
        LORPATH* p = u32LorpathIndex < NAV_MAX_LORPATHS
                         ? T_NAV_pGetLorpath(static_cast<U16>(u32LorpathIndex))
                         : nullptr;
        if (p == nullptr || p->tHeader.nCount == 0 ||
            !T_QUILLON_bLorpathToGmsg(&rec, p, TRUE, TRUE))
            return;
        if (p->tHeader.u32PointsHash == 0) {
            p->tHeader.u32PointsHash =
                U_QUILLON_u32PointsHash(static_cast<const S32*>(rec.daPoints.pData),
                                        static_cast<U32>(rec.daPoints.nMembers));
            T_NAV_NVRAM_vSaveLorpath(p, static_cast<U16>(u32LorpathIndex), TRUE);
        }
    }
    rec.u32commFlags = u32commFlags;
    send_to_autopilot(GMSG_ID_QUILN_U_FOLLOW_LORPATH, &DT_QUILN_U_LORPATH, &rec);
    H_MEMORY_vFree(rec.daPoints.pData);
}

void T_QUILLON_vGotoLorpathIndex(U32 u32LorpathIndex, U32 u32LorpathFlags) {
    follow_stored_lorpath(u32LorpathIndex, u32LorpathFlags != 0 ? 1 : 0);
}

void quillon::send_lorpath(GMSG_ID_TYPE eMsgId, const LORPATH* pLorpath, U32 u32Flags) {
    GMSG_QUILN_U_LORPATH rec{};
    if (!T_QUILLON_bLorpathToGmsg(&rec, pLorpath, TRUE, TRUE)) return;
    rec.u32commFlags = u32Flags;
    send_to_autopilot(eMsgId, &DT_QUILN_U_LORPATH, &rec);
    if (rec.daPoints.pData != nullptr) H_MEMORY_vFree(rec.daPoints.pData);
}

void quillon::answer_path(const GMSG_INFO* pMsgInfo, GMSG_ID_TYPE id, U32 result) {
    GMSG_QUILN_U_LORPATH copy{};
    if (const auto* rec = static_cast<const GMSG_QUILN_U_LORPATH*>(pMsgInfo->pStructMsg))
        copy = *rec;
    copy.u32commFlags = result;
    copy.daPoints = {0, nullptr};
    answer(pMsgInfo, id, &DT_QUILN_U_LORPATH, &copy);
}
