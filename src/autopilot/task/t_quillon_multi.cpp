// The two exchanges of many items that the waypoint manager starts: the
// export of chosen waypoints and paths to the autopilot (its data erased
// first), and the deletion of chosen items, marked one by one on the
// autopilot and deleted on the unit, then deleted there at once. Each
// proceeds one item per answer of the autopilot. Link task only.
#include "autopilot/task/t_quillon_internal.h"
#include "autopilot/task/t_quillon_nav_internal.h"
#include "autopilot/client/u_quillon_client.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "lang/autopilot.h"
#include "nav/note/t_nav_note.h"
#include "navstore/store/t_nav_store.h"

namespace {

using namespace quillon;

::QL_MULTIPOINT_DATA* s_ptMultiPtData = nullptr;
bool s_bPreloadActive = false;
bool s_bMultiDeleteActive = false;

void release_record() {
    if (s_ptMultiPtData != nullptr) u_quillon_free_data(QL_CMD_PRESET_DATA, s_ptMultiPtData);
    s_ptMultiPtData = nullptr;
}

void take_record(::QL_MULTIPOINT_DATA* d) {
    release_record();
    s_bPreloadActive = s_bMultiDeleteActive = false;
    s_ptMultiPtData = d;
}

// The waypoint of a list entry as its link record; false for an empty slot
// or a position that does not convert.
bool waypoint_record(U16 index, GMSG_QUILN_U_WAYPOINT* rec, bool* pExists) {
    WAYPOINT w{};
    {
        MutexHold hold(RES_NAV_DATA);
        const WAYPOINT* p = index != kNone ? T_NAV_pGetWaypoint(index) : nullptr;
        // Group records share the table; they are no waypoints.
        *pExists = p != nullptr && WP_IS_WAYPOINT_KIND(WP_KIND(p));
        if (*pExists) w = *p;
    }
    if (!*pExists) return false;
    *rec = GMSG_QUILN_U_WAYPOINT{};
    if (!U_QUILLON_bWaypointToGmsg(&w, rec, t_quillon_language())) return false;
    rec->u32commFlags = 0;
    return true;
}

} // namespace

void quillon::start_export(::QL_MULTIPOINT_DATA* pData) {
    T_NAV_ALARM_vSetNavUIRawNote(lang::Exporting_To_Quillon[nCurrentLanguage]);
    take_record(pData);
    s_bPreloadActive = true;
    T_QUILLON_vEraseQuillonData();
}

bool quillon::export_active(void) {
    return s_bPreloadActive;
}

void T_QUILLON_vPresetData(void) {
    if (!s_bPreloadActive || s_ptMultiPtData == nullptr) return;
    ::QL_MULTIPOINT_DATA& d = *s_ptMultiPtData;
    // An item that cannot be sent would get no answer, and the export would
    // wait for it for ever: it is passed over.
    while (d.nWayptSent < d.nWayptCount) {
        const U16 index = d.paWayptList[d.nWayptSent++];
        GMSG_QUILN_U_WAYPOINT rec{};
        bool exists = false;
        if (waypoint_record(index, &rec, &exists)) {
            send_to_autopilot(GMSG_ID_QUILN_U_STORE_WAYPOINT, &DT_QUILN_U_WAYPOINT, &rec);
            return;
        }
    }
    while (d.nLpthSent < d.nLpthCount) {
        const U16 index = d.paLpthList[d.nLpthSent++];
        GMSG_QUILN_U_LORPATH rec{};
        bool ok = false;
        {
            MutexHold hold(RES_NAV_DATA);
            const LORPATH* p = index < NAV_MAX_LORPATHS ? T_NAV_pGetLorpath(index) : nullptr;
            ok = p != nullptr && p->tHeader.nCount > 0 &&
                 T_QUILLON_bLorpathToGmsg(&rec, p, TRUE, TRUE);
        }
        if (ok) {
            send_to_autopilot(GMSG_ID_QUILN_U_STORE_LORPATH, &DT_QUILN_U_LORPATH, &rec);
            H_MEMORY_vFree(rec.daPoints.pData);
            return;
        }
    }
    release_record();
    s_bPreloadActive = false;
    T_NAV_ALARM_vSetNavUIRawNote(lang::Export_Quillon_Success[nCurrentLanguage]);
}

void quillon::start_multi_delete(::QL_MULTIPOINT_DATA* pData) {
    take_record(pData);
    s_bMultiDeleteActive = true;
    T_QUILLON_vMarkMultiple();
}

void T_QUILLON_vMarkMultiple(void) {
    if (!s_bMultiDeleteActive || s_ptMultiPtData == nullptr) return;
    ::QL_MULTIPOINT_DATA& d = *s_ptMultiPtData;
    while (d.nWayptSent < d.nWayptCount) {
        const U16 index = d.paWayptList[d.nWayptSent++];
        GMSG_QUILN_U_WAYPOINT rec{};
        bool exists = false;
        const bool sendable = waypoint_record(index, &rec, &exists);
        if (!exists) continue;
        if (sendable)
            send_to_autopilot(GMSG_ID_QUILN_U_MARKFOR_WAYPOINT, &DT_QUILN_U_WAYPOINT, &rec);
        T_NAV_bDeleteWaypoint(index, FALSE);
        if (sendable) return;
    }
    while (d.nLpthSent < d.nLpthCount) {
        const U16 index = d.paLpthList[d.nLpthSent++];
        U64 uid = 0;
        bool exists = false;
        {
            MutexHold hold(RES_NAV_DATA);
            const LORPATH* p = index < NAV_MAX_LORPATHS ? T_NAV_pGetLorpath(index) : nullptr;
            exists = p != nullptr && p->tHeader.nCount > 0;
            if (exists) uid = p->tHeader.u64UID;
        }
        if (!exists) continue;
        send_to_autopilot(GMSG_ID_QUILLON_MARKFOR_LP_UID, &DT_UNSIGNED64, &uid);
        T_NAV_bDeleteLorpath(index, FALSE);
        return;
    }
    release_record();
    s_bMultiDeleteActive = false;
    T_QUILLON_vSendGmsgCmdNoParam(QL_CMD_DELETE_DATA);
}
