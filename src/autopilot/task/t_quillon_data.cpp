// Waypoint exchange with the autopilot: its searches of the unit's
// waypoints near a point, read page by page from one of seven result slots,
// single waypoints, and the waypoints it stores on the unit, uploads and
// deletes. Everything runs in the link task's thread. Answers are built
// under the store's lock and sent after it is released, so that a peer
// that stops reading never holds up the other users of the store.
#include "autopilot/task/t_quillon_internal.h"
#include "autopilot/task/t_quillon_nav_internal.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "lang/autopilot.h"
#include "nav/note/t_nav_note.h"
#include "navstore/store/t_nav_data.h"
#include "nav/maths/nv_navig.h"
#include "nav/maths/u_nav_geometry.h"
#include "navstore/store/t_nav_store.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using namespace quillon;

constexpr U8 kStayvorIcon = WP_ICON_POSITION_HOLD;
constexpr U16 kOwnTableEnd = 0x0FFF;

std::array<std::vector<QL_WAYPT_ENTRY>, kQuerySlots> s_aRmtQuery;

std::vector<QL_WAYPT_ENTRY>& slot_of(U8 u8RemoteId) {
    return s_aRmtQuery[u8RemoteId < kQuerySlots ? u8RemoteId : 0];
}

U8 remote_id(const GMSG_INFO* pMsgInfo) {
    QUILLON_GMSG_TOKEN t;
    t.u64Token = pMsgInfo->pMsgHeader->u64Token;
    return t.s.u8RemoteId;
}

U16 token_index(const GMSG_INFO* pMsgInfo) {
    QUILLON_GMSG_TOKEN t;
    t.u64Token = pMsgInfo->pMsgHeader->u64Token;
    return t.s.u16Index;
}

bool wanted(U16 index, const WAYPOINT* w, U8 u8typeMask) {
    const U8 kind = WP_KIND(w);
    if (!(kind == WP_KIND_WAYPOINT || (kind == WP_KIND_TEMPORARY && index <= kOwnTableEnd)))
        return false;
    return (u8typeMask & (w->u8Icon == kStayvorIcon ? 1 : 2)) != 0;
}

// Rhumb bearing (whole degrees, 359.6 as 360) and distance (whole feet, held
// at 0xFFFF beyond the field) from `from` to `to`.
QL_WAYPT_ENTRY entry(U16 index, const POINT& from, const POINT& to) {
    double course = 0, nm = 0;
    POSITION a{}, b{};
    nv_RouteAngle(&from, &to, &course);
    nv_MeterToDegr(&from, &a);
    nv_MeterToDegr(&to, &b);
    nv_CalcDistance(&a, &b, course, &nm);
    const double feet = dGenericConvert(nm, U_NAUT_MILES, U_FEET);
    QL_WAYPT_ENTRY e{};
    e.u16Index = index;
    e.u16Bearing = static_cast<U16>(course + 0.5);
    e.u16Distance = feet >= 65535.0 ? U16{0xFFFF} : static_cast<U16>(feet);
    return e;
}

void sort_entries(std::vector<QL_WAYPT_ENTRY>& list, U8 u8SortOrder) {
    const auto name = [](U16 i) {
        const WAYPOINT* w = T_NAV_pGetWaypoint(i);
        return w ? std::string(w->sName, strnlen(w->sName, sizeof w->sName)) : std::string();
    };
    const auto time = [](U16 i) {
        const WAYPOINT* w = T_NAV_pGetWaypoint(i);
        return w ? w->u32DateTime : 0u;
    };
    if (u8SortOrder == QUILLON_SORT_NAME)
        std::stable_sort(list.begin(), list.end(), [&](const auto& a, const auto& b) {
            return name(a.u16Index) < name(b.u16Index);
        });
    else if (u8SortOrder == QUILLON_SORT_CREATE_TIME)
        std::stable_sort(list.begin(), list.end(), [&](const auto& a, const auto& b) {
            return time(a.u16Index) > time(b.u16Index);
        });
    else
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            return a.u16Distance < b.u16Distance;
        });
}

} // namespace

U32 quillon::query_waypoints(U8 u8RemoteId, const GMSG_QUILLON_QUERY& q) {
    std::vector<QL_WAYPT_ENTRY>& list = slot_of(u8RemoteId);
    MutexHold hold(RES_NAV_DATA);
    list.clear();
    POINT at{};
    if (!T_QUILLON_bConvertLL2MM(&at, q.s32coordY, q.s32coordX)) return 0;
    const S32 R =
        static_cast<S32>(static_cast<S64>(q.u16range) * U_NAV_u16ScalingMMPerKm(at.y) / 1024);
    U16 index = 0xFFFF;
    WAYPOINT* w = nullptr;
    while (T_NAV_bScanWaypoints(&index, &w, FALSE)) {
        if (!wanted(index, w, q.u8typeMask)) continue;
        if (!U_NAV_bDistanceLessThanOrEqual(w->pt.x - at.x, w->pt.y - at.y, R)) continue;
        list.push_back(entry(index, at, w->pt));
    }
    if (!list.empty()) sort_entries(list, q.u8SortOrder);
    return static_cast<U32>(list.size());
}

std::vector<QUERY_LIST_DATA> quillon::waypoint_page(U8 u8RemoteId, U32 u32Request) {
    const std::vector<QL_WAYPT_ENTRY>& list = slot_of(u8RemoteId);
    const U32 s = u32Request >> 16, m = u32Request & 0xFFFF;
    std::vector<QUERY_LIST_DATA> out;
    if (s > list.size()) return out;
    const U32 n = std::min<U32>(static_cast<U32>(list.size()) - s, m);
    const U32 lang = t_quillon_language();
    MutexHold hold(RES_NAV_DATA);
    for (U32 i = s; i < s + n; ++i) {
        QUERY_LIST_DATA d{};
        if (const WAYPOINT* w = T_NAV_pGetWaypoint(list[i].u16Index)) {
            char name[sizeof w->sName + 1] = {};
            std::memcpy(name, w->sName, sizeof w->sName);
            U_UNICODE_vFromVX(d.uName, name, QUILLON_NAME_UNITS, lang);
            d.u32CreationTime = d.u32LastUsed = w->u32DateTime;
        }
        d.u16Distance = list[i].u16Distance;
        d.u16Bearing = list[i].u16Bearing;
        d.u16Index = list[i].u16Index;
        out.push_back(d);
    }
    return out;
}

GMSG_QUILN_U_WAYPOINT quillon::waypoint_data(U16 u16Index, U32 u32Flags) {
    GMSG_QUILN_U_WAYPOINT rec{};
    WAYPOINT w{};
    bool found = false;
    if (u16Index != kNone) {
        MutexHold hold(RES_NAV_DATA);
        const WAYPOINT* p = T_NAV_pGetWaypoint(u16Index);
        // Group records share the table: only a waypoint's kind counts.
        found = p != nullptr && WP_KIND(p) >= WP_KIND_WAYPOINT && WP_KIND(p) <= WP_KIND_MOB;
        if (found) w = *p;
    }
    if (!found) {
        // No such waypoint: the none answer.
        rec.u8icon = 0xFF;
    } else if (!U_QUILLON_bWaypointToGmsg(&w, &rec, t_quillon_language())) {
        // A position that does not convert travels as 0, 0.
        rec.s32coordX = rec.s32coordY = 0;
        char name[sizeof w.sName + 1] = {};
        std::memcpy(name, w.sName, sizeof w.sName);
        U_UNICODE_vFromVX(rec.uName, name, QUILLON_NAME_UNITS, t_quillon_language());
        rec.u32DateTime = w.u32DateTime;
        rec.u16depth = w.u16Depth;
        rec.u8icon = w.u8Icon;
        rec.u8status = WP_KIND(&w);
    }
    rec.u32commFlags = u32Flags;
    return rec;
}

BOOLEAN T_QUILLON_bSaveGmsgWaypoint(const GMSG_QUILN_U_WAYPOINT* pRecord, BOOLEAN bNewWaypt) {
    WAYPOINT w{};
    if (pRecord == nullptr ||
        !U_QUILLON_bGmsgToWaypoint(pRecord, &w, nullptr, t_quillon_language()))
        return FALSE;
    WP_SET_KIND(&w,
                (pRecord->u8status & 3) ? (pRecord->u8status & WP_KIND_MASK) : WP_KIND_TEMPORARY);
    if (bNewWaypt) {
        F32 depth = 0;
        BOOLEAN valid = FALSE;
        w.u16Depth = H_DATABASE_bFetchFloat(FCID("IDEP"), &depth, &valid, nullptr) && valid
                         ? static_cast<U16>(std::lround(depth * 100.0))
                         : 0;
    }
    NavState& n = nav_state();
    n.u16TempWaypt = kNone;
    const U16 there = T_NAV_nFindWaypointAtPosition(w.pt.x, w.pt.y, FALSE);
    if (there != kNone) {
        n.u16LastSavedWaypt = there;
        return TRUE;
    }
    const U16 index = T_NAV_u16SaveWaypointFromQuillon(&w);
    n.u16LastSavedWaypt = index;
    n.u16TempWaypt = index;
    quillon::QL_MULTIPOINT_DATA* up = upload_record();
    if (index == kNone) {
        if (up != nullptr) ++up->nWayptCount;
        return FALSE;
    }
    if (up != nullptr) upload_list_add(up->paWayptList, up->nWayptSent, index);
    return TRUE;
}

BOOLEAN T_QUILLON_bGmsgQueryWaypoints(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* q = static_cast<const GMSG_QUILLON_QUERY*>(pMsgInfo->pStructMsg);
    const U32 count = q != nullptr ? query_waypoints(remote_id(pMsgInfo), *q) : 0;
    answer_u32(pMsgInfo, GMSG_ID_QUILLON_WAYPOINT_INFO, count);
    return TRUE;
}

BOOLEAN T_QUILLON_bGmsgGetWaypoints(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* v = static_cast<const U32*>(pMsgInfo->pStructMsg);
    std::vector<QUERY_LIST_DATA> page = waypoint_page(remote_id(pMsgInfo), v ? *v : 0);
    DYNAMIC_ARRAY list = {static_cast<int>(page.size()), page.empty() ? nullptr : page.data()};
    answer(pMsgInfo, GMSG_ID_QUILN_U_WAYPOINT_LIST, &DT_QUILN_U_QUERY_LIST, &list);
    return TRUE;
}

BOOLEAN T_QUILLON_bGmsgGetWaypointData(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* v = static_cast<const U32*>(pMsgInfo->pStructMsg);
    GMSG_QUILN_U_WAYPOINT rec = waypoint_data(token_index(pMsgInfo), v ? *v : 0);
    answer(pMsgInfo, GMSG_ID_QUILN_U_GOTO_WAYPOINT, &DT_QUILN_U_WAYPOINT, &rec);
    return TRUE;
}

BOOLEAN T_QUILLON_bGmsgStoreWaypoint(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* rec = static_cast<const GMSG_QUILN_U_WAYPOINT*>(pMsgInfo->pStructMsg);
    const BOOLEAN ok = T_QUILLON_bSaveGmsgWaypoint(rec, TRUE);
    answer_record(pMsgInfo, GMSG_ID_QUILN_U_STORE_WP_ACK, rec,
                  ok ? QL_STATUS_SUCCESS : QL_STATUS_FAIL);
    return TRUE;
}

BOOLEAN T_QUILLON_bGmsgUploadWaypoint(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* rec = static_cast<const GMSG_QUILN_U_WAYPOINT*>(pMsgInfo->pStructMsg);
    const BOOLEAN ok = T_QUILLON_bSaveGmsgWaypoint(rec, FALSE);
    answer_record(pMsgInfo, GMSG_ID_QUILLON_UPLOAD_WP_ACK, rec,
                  ok ? QL_STATUS_SUCCESS : QL_STATUS_FAIL);
    return TRUE;
}

BOOLEAN T_QUILLON_bGmsgDeleteWaypoint(MBOX, GMSG_INFO* pMsgInfo, void*, void*) {
    const auto* rec = static_cast<const GMSG_QUILN_U_WAYPOINT*>(pMsgInfo->pStructMsg);
    WAYPOINT w{};
    if (rec != nullptr && U_QUILLON_bGmsgToWaypoint(rec, &w, nullptr, t_quillon_language())) {
        const U16 found = T_NAV_TWR_u16FindWaypoint(&w);
        if (found != kNone) T_NAV_bDeleteWaypoint(found, TRUE);
    }
    answer_record(pMsgInfo, GMSG_ID_QUILLON_DELETE_WAYPT_ACK, rec, QL_STATUS_SUCCESS);
    return TRUE;
}

// ---------------------------------------------------------------------------
// The automatic upload: everything the autopilot holds, stored on the unit
// and kept only when all of it fitted.
// ---------------------------------------------------------------------------

namespace {

quillon::QL_MULTIPOINT_DATA s_tUpload;
bool s_bUploadActive = false;

// The note of a finished upload: the text's pieces around its two '#'.
std::string loaded_note(const char* text, U32 paths, U32 waypoints) {
    char copy[256];
    std::snprintf(copy, sizeof copy, "%s", text);
    char* pieces[3] = {};
    const S32 n = T_NAV_DATA_nSplitString(copy, pieces, 255, 3);
    if (n != 3) return pieces[0] != nullptr ? pieces[0] : "";
    char note[256];
    std::snprintf(note, sizeof note, "%s%u%s%u%s", pieces[0], static_cast<unsigned>(paths),
                  pieces[1], static_cast<unsigned>(waypoints), pieces[2]);
    return note;
}

} // namespace

bool quillon::s_bSyncAfterUpload = false;

quillon::QL_MULTIPOINT_DATA* quillon::upload_record(void) {
    return s_bUploadActive ? &s_tUpload : nullptr;
}

void quillon::upload_list_add(std::vector<U16>& list, U32& sent, U16 index) {
    // The lists grow with the upload: counting further items as not stored
    // would make the end roll the whole upload back.
    list.push_back(index);
    ++sent;
}

std::string quillon::upload_end_note(U32 u32Paths, U32 u32Waypoints) {
    return loaded_note(lang::Loaded_Lorpaths_And_Waypoints[nCurrentLanguage], u32Paths,
                       u32Waypoints);
}

void T_QUILLON_vStartAutoUpload(void) {
    s_tUpload = quillon::QL_MULTIPOINT_DATA{};
    s_tUpload.paWayptList.reserve(16);
    s_tUpload.paLpthList.reserve(16);
    s_bUploadActive = true;
    T_QUILLON_vSendGmsgCmdNoParam(QL_CMD_START_AUTOUPLOAD);
}

void T_QUILLON_vEndAutoUpload(void) {
    if (!s_bUploadActive) return;
    quillon::QL_MULTIPOINT_DATA& u = s_tUpload;
    if (u.nWayptCount != 0 || u.nLpthCount != 0) {
        T_NAV_ALARM_vSetNavUIRawNote(lang::Too_Much_Quillon_Data[nCurrentLanguage]);
        for (auto i = u.paWayptList.rbegin(); i != u.paWayptList.rend(); ++i)
            T_NAV_bDeleteWaypoint(*i, TRUE);
        for (auto i = u.paLpthList.rbegin(); i != u.paLpthList.rend(); ++i)
            T_NAV_bDeleteLorpath(*i, TRUE);
    } else if (u.nWayptSent != 0 || u.nLpthSent != 0) {
        const std::string note = upload_end_note(u.nLpthSent, u.nWayptSent);
        T_NAV_ALARM_vSetNavUIRawNote(note.c_str());
    }
    s_tUpload = quillon::QL_MULTIPOINT_DATA{};
    s_bUploadActive = false;
    if (quillon::s_bSyncAfterUpload) {
        quillon::s_bSyncAfterUpload = false;
        quillon::end_startup_sync();
    }
}
