// Bringing the store up at start: empty tables, every valid flash file,
// then counts, hashes and the partition, and the first scans.
#include "autopilot/client/u_quillon.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_utils.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_store_internal.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "navstore/store/t_nav_stream.h"
#include "autopilot/common/u_quillon_common.h"

#include <cstring>

namespace {

constexpr S32 kCounterMax = 99999;

bool uid_valid(U64 uid) {
    return uid != 0 && ((uid >> 44) & 0xF) == 6;
}

void load_lorpaths() {
    S32 bound = 0;
    T_NAV_NVRAM_vScanLorpath(g_nav.s_Lorpath, &bound);
    g_nav.s_nMaxUsedLorpathIndex = bound;
    g_nav.s_nLorpathsUsed = 0;
    // The paths' list stands out in the start-up log between rows of plus
    // signs, the total after it.
    constexpr const char* kRule = "++++++++++++++++++++++++++++++++";
    log_me("%s", kRule);
    for (U16 i = 0; i < NAV_MAX_LORPATHS; ++i) {
        LORPATH* p = &g_nav.s_Lorpath[i];
        if (p->tHeader.nCount == 0) continue;
        ++g_nav.s_nLorpathsUsed;
        bool rewrite = false;
        if (memchr(p->tHeader.sName, '\0', sizeof p->tHeader.sName) == nullptr) {
            p->tHeader.sName[11] = '\0';
            p->tHeader.u64UID = 0;
        }
        if (!uid_valid(p->tHeader.u64UID)) {
            U_QUILLON_COMMON_vGenerateLorpathUID(p);
            rewrite = true;
        }
        if (rewrite) T_NAV_NVRAM_vSaveLorpath(p, i, FALSE);
        log_me("path %u: %u points, %.12s", static_cast<unsigned>(i),
               static_cast<unsigned>(p->tHeader.nCount), p->tHeader.sName);
    }
    log_me("%s", kRule);
    log_me("%d recorded paths", static_cast<int>(g_nav.s_nLorpathsUsed));
}

} // namespace

void T_NAV_vInitTracksWaypointsRoutes(void) {
    NAV_GUARD();
    T_NAV_NVRAM_vSetStartupOverride(TRUE);
    T_NAV_TWR_vTemporarilyDisableScanForDuplicates(TRUE);
    T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(TRUE);
    for (TRACK_HEADER& h : g_nav.s_TrackHeader)
        U_NAV_vClearTrack(&h);
    for (S32 t = 0; t < NAV_WAYPOINT_TABLES; ++t) {
        for (S32 i = 0; i < NAV_MAX_WAYPOINTS; ++i)
            nav_slot(t, i)->u8Status = 0;
        g_nav.s_nMaxUsedWaypointIndex[t] = 0;
    }
    memset(g_nav.s_WaypointHashTable, 0, sizeof g_nav.s_WaypointHashTable);
    for (ROUTE& r : g_nav.s_Route) {
        r.u32Word &= RT_HIDE | RT_NOT_SHARED;
        r.u32DateTime = 0;
    }
    memset(g_nav.s_RouteHashTable, 0, sizeof g_nav.s_RouteHashTable);
    for (LORPATH& p : g_nav.s_Lorpath)
        p.tHeader.nCount = 0;

    T_NAV_NVRAM_vInit();
    T_NAV_NVRAM_vScan(g_nav.s_TrackHeader, g_nav.s_Waypoint[0], &g_nav.s_nMaxUsedWaypointIndex[0],
                      g_nav.s_Route);
    T_NAV_DATA_vRewriteFlaggedWaypoints(g_nav.s_Waypoint[0]);
    for (S32 i = 0; i < NAV_MAX_ROUTES; ++i) {
        if (RT_IS_FREE(&g_nav.s_Route[i])) memset(&g_nav.s_Route[i], 0, sizeof(ROUTE));
        g_nav.s_RouteBackup[i] = g_nav.s_Route[i];
    }
    load_lorpaths();

    const S32 counter = T_NAV_s32GetMaxWayPointCounter();
    const S32 swid = counter < kCounterMax ? counter : kCounterMax;
    if (swid != db_stored_s32(FCID("SWID"), 0))
        H_DATABASE_bUpdateValueS32(FCID("SWID"), swid, P_NORMAL);

    // The partition from the loaded tables (the group tree is built on it);
    // each count hashes its table once it has it.
    T_NAV_TWR_vStatisticWaypointStore(TRUE);
    T_NAV_TWR_vStatisticRouteStore(TRUE);
    T_NAV_GROUP_DATA_vInitGroups();

    T_NAV_TWR_vTemporarilyDisableScanForDuplicates(FALSE);
    T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(FALSE);
    T_NAV_NVRAM_vSetStartupOverride(FALSE);
}

void T_NAV_TWR_vInitialScan(void) {
    NAV_GUARD();
    T_NAV_TWR_vScanForDuplicates();
    if (!g_nav.s_bTemporarilyDisableDeclutterScan)
        T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
}
