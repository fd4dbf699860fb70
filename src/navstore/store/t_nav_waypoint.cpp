// The write side of the waypoint tables: add, overwrite, lock, make
// permanent, delete, the networked units' tables, local copies, finding,
// the default-name counter, duplicate marks and raw group-slot writes.
#include "core/runtime/h_database.h"
#include "core/runtime/l_utils.h"
#include "nav/engine/t_nav.h"
#include "navstore/store/t_nav_store_calls.h"
#include "navstore/codec/nav_codec.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_store_internal.h"
#include "navstore/store/t_nav_network.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "unitlink/client/u_peerweave.h"
#include "wpmanager/window/t_nav_group.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>

namespace {

constexpr S32 kCounterMax = 99999;

// Set by nav_add_waypoint_to_link for its add (under RES_NAV_DATA).
bool s_bKeptUntilLinked = false;

bool waypoint_kind(U8 kind) {
    return WP_IS_WAYPOINT_KIND(kind);
}

bool permanent_kind(U8 kind) {
    return kind == WP_KIND_WAYPOINT || kind == WP_KIND_MOB;
}

bool used(const WAYPOINT* w) {
    return WP_KIND(w) != WP_KIND_FREE;
}

// The number in a default name "WPnnn": 1 when the rest does not parse or
// exceeds 9999; -1 when the name is not of that form (skipped).
S32 counter_of(const WAYPOINT* w) {
    char name[13];
    memcpy(name, w->sName, 12);
    name[12] = '\0';
    if (strlen(name) <= 2) return -1;
    for (const char* c = name + 2; *c; ++c)
        if (*c < '0' || *c > '9') return -1;
    int n = 0;
    if (sscanf(name, "WP%010d", &n) != 1 || n > 9999) return 1;
    return n;
}

// The full id range of the duplicate scan: every used slot of every table.
bool next_used(S32* pId) {
    S32 id = *pId + 1;
    for (;;) {
        const S32 table = id >> 12;
        if (table >= NAV_WAYPOINT_TABLES) return false;
        const S32 slot = id & 0xFFF;
        if (slot >= g_nav.s_nMaxUsedWaypointIndex[table] || slot >= NAV_MAX_WAYPOINTS) {
            id = (table + 1) << 12;
            continue;
        }
        if (used(nav_slot(table, slot)) && !WP_IS_GROUP_KIND(WP_KIND(nav_slot(table, slot)))) {
            *pId = id;
            return true;
        }
        ++id;
    }
}

void count_new_waypoint(S32 slot, const WAYPOINT* w) {
    ++g_nav.s_nWaypointsUsed[0];
    T_NAV_NETWORK_vAddWaypoint(slot, 1, w);
    nav_waypoint_placed(slot, w);
    g_nav.s_WaypointHashTable[slot] = T_NAV_TWR_u16HashWaypoint(w);
}

} // namespace

void nav_rebuild_declutter_both(void) {
    if (g_nav.s_bTemporarilyDisableDeclutterScan) return;
    T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
}

// --- Adding -----------------------------------------------------------------------

U16 T_NAV_u16WaypointAdd(WAYPOINT* pWaypoint, BOOLEAN bImport, BOOLEAN bFromGateway) {
    if (!pWaypoint) return NAV_NO_ID;
    const U8 kind = WP_KIND(pWaypoint);
    if (!waypoint_kind(kind)) return NAV_NO_ID;
    NAV_GUARD();
    // A waypoint that the linked unit cannot take is stored locked; the
    // decision comes before the slot search so that it lands on the locked
    // side of the partition instead of among the shared ones.
    const bool lockForLink =
        !bFromGateway && kind != WP_KIND_TEMPORARY && !nav_link_has_waypoint_room();
    const U16 slot = nav_find_waypoint_slot(WP_IS_LOCKED(pWaypoint) || lockForLink, kind);
    if (slot == NAV_NO_ID) return NAV_NO_ID;
    WAYPOINT* w = nav_own(slot);
    const WAYPOINT before = *w;
    const S32 usedBound = g_nav.s_nMaxUsedWaypointIndex[0];
    *w = *pWaypoint;
    bool defaultName = false;
    if (!bImport && w->sName[0] == '\0') {
        const char* name = nav_default_waypoint_name();
        defaultName = name != nullptr;
        if (name) nav_copy_name(w->sName, sizeof w->sName, name);
        // A 12-character name carries no NUL.
        if (name && strlen(name) >= sizeof w->sName) memcpy(w->sName, name, sizeof w->sName);
    }
    if (w->u32DateTime == 0) w->u32DateTime = nav_now();
    if (g_nav.s_nMaxUsedWaypointIndex[0] < slot + 1) g_nav.s_nMaxUsedWaypointIndex[0] = slot + 1;
    if (lockForLink) w->u8Status |= WP_NOT_SHARED;
    if (permanent_kind(kind)) {
        if (s_bKeptUntilLinked && (kind == WP_KIND_WAYPOINT || kind == WP_KIND_MOB))
            nav_nvram_set_unfiled(slot, true);
        T_NAV_NVRAM_vSaveWaypoint(w, slot, FALSE);
        if (nav_nvram_unwritten(NAV_DIR_WAYPOINTS, slot)) {
            // The flash cannot take it (full): the waypoint is not made, so
            // the caller says it was not saved rather than created.
            T_NAV_NVRAM_vDeleteWaypoint(slot, FALSE);
            *w = before;
            g_nav.s_nMaxUsedWaypointIndex[0] = usedBound;
            // The default name it took goes to the next waypoint.
            if (defaultName) T_NAV_vCancelWaypointCounterIncrease();
            return NAV_NO_ID;
        }
        if (g_nav.s_bTemporarilyEnableCLWCUpdateForAllModels)
            H_DATABASE_bUpdateValueU32(FCID("CLWC"), slot, P_NORMAL);
    }
    count_new_waypoint(slot, w);
    if (!g_nav.s_bMultiWaypointAddDelete) {
        T_NAV_TWR_vSetDuplicateFlag(slot, 0);
        T_NAV_TWR_vDeclutterWaypointsAdd(slot);
    }
    return slot;
}

U16 T_NAV_nAddWaypoint(WAYPOINT* pWaypoint, BOOLEAN bImport) {
    NAV_GUARD();
    const U16 slot = T_NAV_u16WaypointAdd(pWaypoint, bImport, FALSE);
    if (slot != NAV_NO_ID) U_PEERWEAVE_u16SendWayPointAdd(nav_own(slot));
    return slot;
}

U16 nav_add_waypoint_to_link(WAYPOINT* pWaypoint) {
    NAV_GUARD();
    s_bKeptUntilLinked = true;
    const U16 slot = T_NAV_nAddWaypoint(pWaypoint, FALSE);
    s_bKeptUntilLinked = false;
    return slot;
}

U16 T_NAV_u16SaveWaypointFromQuillon(WAYPOINT* pWaypoint) {
    NAV_GUARD();
    const U16 slot = T_NAV_u16WaypointAdd(pWaypoint, FALSE, FALSE);
    if (slot == NAV_NO_ID) return NAV_NO_ID;
    U_PEERWEAVE_u16SendWayPointAdd(nav_own(slot));
    if (WP_KIND(nav_own(slot)) != WP_KIND_TEMPORARY) {
        store_manager().pfSetWaypointVisible(slot);
        T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), slot);
        store_manager().pfSetCurrentHighlight(slot);
    }
    return slot;
}

// --- Changing ----------------------------------------------------------------------

void T_NAV_vSaveWaypoint(U16 nIndex, const WAYPOINT* pWaypoint, BOOLEAN bOverridePointOfSale,
                         BOOLEAN bFromGateway) {
    if (!pWaypoint || nIndex >= NAV_MAX_WAYPOINTS) return; // 0xFFFF and networked ids
    NAV_GUARD();
    WAYPOINT rec = *pWaypoint;
    WAYPOINT* w = nav_own(nIndex);
    const U8 oldKind = WP_KIND(w);
    const bool oldLocked = WP_IS_LOCKED(w);
    // Saving stores every kind but man-overboard as a waypoint, so the
    // counts follow the kind that is stored, not the one passed in.
    const U8 newKind = WP_KIND(&rec) == WP_KIND_MOB ? WP_KIND_MOB : WP_KIND_WAYPOINT;
    const bool noRoom = !bFromGateway && !nav_link_has_waypoint_room();
    auto count_unlocked = [&] {
        if (noRoom) {
            rec.u8Status |= WP_NOT_SHARED;
            ++g_nav.s_nNumberLockedWaypoints;
        } else {
            ++g_nav.s_nNumberSharedWaypoints;
        }
    };
    if (oldKind == WP_KIND_FREE) {
        ++g_nav.s_nWaypointsUsed[0];
        if (!WP_IS_LOCKED(&rec))
            count_unlocked();
        else
            ++g_nav.s_nNumberLockedWaypoints;
    } else if (oldLocked == WP_IS_LOCKED(&rec)) {
        if (oldKind == WP_KIND_TEMPORARY && newKind != WP_KIND_TEMPORARY && !oldLocked)
            count_unlocked();
    } else if (oldLocked) {
        if (noRoom)
            rec.u8Status |= WP_NOT_SHARED;
        else {
            --g_nav.s_nNumberLockedWaypoints;
            ++g_nav.s_nNumberSharedWaypoints;
        }
    } else {
        ++g_nav.s_nNumberLockedWaypoints;
        if (oldKind != WP_KIND_TEMPORARY) --g_nav.s_nNumberSharedWaypoints;
    }
    WP_SET_KIND(&rec, newKind);
    *w = rec;
    if (g_nav.s_nMaxUsedWaypointIndex[0] < nIndex + 1)
        g_nav.s_nMaxUsedWaypointIndex[0] = nIndex + 1;
    T_NAV_NVRAM_vSaveWaypoint(w, nIndex, bOverridePointOfSale);
    T_NAV_NETWORK_vEditWaypoint(nIndex, 1, w, 0);
    U_PEERWEAVE_u16SendStorageUpdate();
    g_nav.s_WaypointHashTable[nIndex] = T_NAV_TWR_u16HashWaypoint(w);
}

void T_NAV_vLockWaypoint(U16 nIndex, BOOLEAN bUpdateILstorage) {
    if (nIndex >= NAV_MAX_WAYPOINTS) return;
    NAV_GUARD();
    WAYPOINT* w = nav_own(nIndex);
    if (!used(w) || WP_IS_LOCKED(w)) return;
    w->u8Status |= WP_NOT_SHARED;
    T_NAV_NVRAM_vSaveWaypoint(w, nIndex, FALSE);
    T_NAV_NETWORK_vEditWaypoint(nIndex, 1, w, 0);
    --g_nav.s_nNumberSharedWaypoints;
    ++g_nav.s_nNumberLockedWaypoints;
    g_nav.s_WaypointHashTable[nIndex] = T_NAV_TWR_u16HashWaypoint(w);
    if (bUpdateILstorage) U_PEERWEAVE_u16SendStorageUpdate();
}

void T_NAV_vMakeWaypointPermanent(U16 nIndex) {
    if (nIndex >= NAV_MAX_WAYPOINTS) return;
    NAV_GUARD();
    WAYPOINT* w = nav_own(nIndex);
    if (WP_KIND(w) != WP_KIND_TEMPORARY) return;
    WP_SET_KIND(w, WP_KIND_WAYPOINT);
    T_NAV_NVRAM_vSaveWaypoint(w, nIndex, FALSE);
    T_NAV_NETWORK_vEditWaypoint(nIndex, 1, w, 0);
    if (WP_IS_LOCKED(w))
        ++g_nav.s_nNumberLockedWaypoints;
    else
        ++g_nav.s_nNumberSharedWaypoints;
    g_nav.s_WaypointHashTable[nIndex] = T_NAV_TWR_u16HashWaypoint(w);
}

// --- Deleting ----------------------------------------------------------------------

void T_NAV_vProcessWaypointDeletion(U16 nIndex, BOOLEAN bUnLock) {
    if (nIndex < NAV_MAX_WAYPOINTS) {
        nav_waypoint_deleted(nIndex);
        if (!g_nav.s_bMultiWaypointAddDelete) {
            T_NAV_TWR_vScanForDuplicates();
            nav_rebuild_declutter_both();
        }
    }
    if (bUnLock) nav_unlock();
    store_engine().pfUpdateCursorToWaypointMenuRegistration();
}

void nav_waypoint_deleted(S32 nIndex) {
    WAYPOINT* w = nav_own(nIndex);
    // The hide and lock bits stay until the slot is reused or zeroed.
    WP_SET_KIND(w, WP_KIND_FREE);
    if (g_nav.s_nMaxUsedWaypointIndex[0] == nIndex + 1) g_nav.s_nMaxUsedWaypointIndex[0] = nIndex;
    --g_nav.s_nWaypointsUsed[0];
    const U32 id = static_cast<U32>(nIndex);
    U32 v = 0;
    if (H_DATABASE_bFetchU32(FCID("ICWP"), &v, nullptr, nullptr) && v == id)
        store_engine().pfUpdateCursorWaypoint(NAV_NO_ID);
    if (H_DATABASE_bFetchU32(FCID("CLWC"), &v, nullptr, nullptr) && v == id)
        store_engine().pfUnregisterLastWaypointMenu();
    if (H_DATABASE_bFetchU32(FCID("ITWP"), &v, nullptr, nullptr) && v == id)
        store_engine().pfRemoveTargetNow();
    else if (H_DATABASE_bFetchU32(FCID("IGWP"), &v, nullptr, nullptr) && v == id)
        store_engine().pfRemoveGridNow();
}

BOOLEAN T_NAV_bDeleteWaypoint(U16 nIndex, BOOLEAN bOverridePointOfSale) {
    if (nIndex >= NAV_MAX_WAYPOINTS) return FALSE;
    NAV_LOCK();
    WAYPOINT* w = nav_own(nIndex);
    const U8 kind = WP_KIND(w);
    if (kind == WP_KIND_FREE || WP_IS_GROUP_KIND(kind)) {
        nav_unlock();
        return FALSE;
    }
    if (permanent_kind(kind)) {
        if (WP_IS_LOCKED(w)) {
            --g_nav.s_nNumberLockedWaypoints;
        } else {
            --g_nav.s_nNumberSharedWaypoints;
            U_PEERWEAVE_u16SendWayPointDel(w);
        }
        g_nav.s_WaypointHashTable[nIndex] = 0;
        T_NAV_NVRAM_vDeleteWaypoint(nIndex, bOverridePointOfSale);
    }
    T_NAV_NETWORK_vDeleteWaypoint(nIndex, 1, 0);
    T_NAV_vProcessWaypointDeletion(nIndex, TRUE);
    U_PEERWEAVE_u16SendStorageUpdate();
    return permanent_kind(kind) ? TRUE : FALSE;
}

void T_NAV_vRemoveWaypoint(U16 nIndex, BOOLEAN bUpdateStorage) {
    if (nIndex >= NAV_MAX_WAYPOINTS) return;
    NAV_LOCK();
    WAYPOINT* w = nav_own(nIndex);
    const U8 kind = WP_KIND(w);
    if (kind == WP_KIND_FREE || WP_IS_GROUP_KIND(kind)) {
        nav_unlock();
        return;
    }
    if (permanent_kind(kind)) {
        if (WP_IS_LOCKED(w))
            --g_nav.s_nNumberLockedWaypoints;
        else
            --g_nav.s_nNumberSharedWaypoints;
        g_nav.s_WaypointHashTable[nIndex] = 0;
        store_manager().pfDeleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(), nIndex);
        T_NAV_NVRAM_vDeleteWaypoint(nIndex, TRUE);
    }
    T_NAV_NETWORK_vDeleteWaypoint(nIndex, 1, 0);
    T_NAV_vProcessWaypointDeletion(nIndex, TRUE);
    if (bUpdateStorage) U_PEERWEAVE_u16SendStorageUpdate();
}

BOOLEAN T_NAV_bDeleteTemporaryWaypoint(U16 nIndex) {
    if (nIndex >= NAV_MAX_WAYPOINTS) return FALSE;
    NAV_GUARD();
    WAYPOINT* w = nav_own(nIndex);
    if (WP_KIND(w) != WP_KIND_TEMPORARY) return FALSE;
    --g_nav.s_nWaypointsUsed[0];
    WP_SET_KIND(w, WP_KIND_FREE);
    T_NAV_NETWORK_vDeleteWaypoint(nIndex, 1, 0);
    T_NAV_TWR_vScanForDuplicates();
    memset(w, 0, sizeof *w);
    g_nav.s_WaypointHashTable[nIndex] = 0;
    return TRUE;
}

BOOLEAN T_NAV_bClearTemporaryWaypoint(U16 nIndex) {
    if (nIndex >= NAV_MAX_WAYPOINTS) return FALSE;
    NAV_GUARD();
    WAYPOINT* w = nav_own(nIndex);
    if (WP_KIND(w) != WP_KIND_TEMPORARY) return FALSE;
    memset(w, 0, sizeof *w);
    g_nav.s_WaypointHashTable[nIndex] = 0;
    if (!g_nav.s_bMultiWaypointAddDelete) nav_rebuild_declutter_both();
    return TRUE;
}

// --- Networked tables ------------------------------------------------------------------

U16 T_NAV_TWR_nAddNetworkWaypoint(U16 nIndex, const WAYPOINT* pWaypoint, S32 nTable) {
    if (!pWaypoint || nTable < 1 || nTable >= NAV_WAYPOINT_TABLES) return NAV_NO_ID;
    NAV_GUARD();
    S32 slot = -1;
    if (nIndex != NAV_NO_ID) {
        if (nIndex >= NAV_MAX_WAYPOINTS || !waypoint_kind(WP_KIND(pWaypoint))) return NAV_NO_ID;
        WAYPOINT* w = nav_slot(nTable, nIndex);
        if (used(w)) {
            *w = *pWaypoint;
            if (!g_nav.s_bMultiWaypointAddDelete) {
                T_NAV_TWR_vScanForDuplicates();
                nav_rebuild_declutter_both();
            }
            return static_cast<U16>(nTable << 12 | nIndex);
        }
        slot = nIndex;
    } else {
        for (S32 i = 0; i < NAV_MAX_WAYPOINTS && slot < 0; ++i)
            if (!used(nav_slot(nTable, i))) slot = i;
        if (slot < 0) return NAV_NO_ID;
    }
    ++g_nav.s_nWaypointsUsed[nTable];
    if (g_nav.s_nMaxUsedWaypointIndex[nTable] < slot + 1)
        g_nav.s_nMaxUsedWaypointIndex[nTable] = slot + 1;
    *nav_slot(nTable, slot) = *pWaypoint;
    const U16 id = static_cast<U16>(nTable << 12 | slot);
    if (!g_nav.s_bMultiWaypointAddDelete) {
        T_NAV_TWR_vSetDuplicateFlag(id, 0);
        T_NAV_TWR_vDeclutterWaypointsAdd(id);
    }
    return id;
}

BOOLEAN T_NAV_TWR_bDeleteNetworkWaypoint(U16 nIndex, S32 nTable) {
    if (nTable < 1 || nTable >= NAV_WAYPOINT_TABLES || nIndex >= NAV_MAX_WAYPOINTS) return FALSE;
    NAV_GUARD();
    WAYPOINT* w = nav_slot(nTable, nIndex);
    if (!used(w)) return TRUE;
    WP_SET_KIND(w, WP_KIND_FREE);
    if (g_nav.s_nMaxUsedWaypointIndex[nTable] == nIndex + 1)
        g_nav.s_nMaxUsedWaypointIndex[nTable] = nIndex;
    --g_nav.s_nWaypointsUsed[nTable];
    if (!g_nav.s_bMultiWaypointAddDelete) {
        T_NAV_TWR_vScanForDuplicates();
        nav_rebuild_declutter_both();
    }
    return TRUE;
}

// --- Local copies and finding ------------------------------------------------------------

namespace {

U16 find_equal_own(const WAYPOINT* w) {
    const U16 hash = T_NAV_TWR_u16HashWaypoint(w);
    for (S32 i = 0; i < NAV_MAX_WAYPOINTS; ++i)
        if (g_nav.s_WaypointHashTable[i] == hash && used(nav_own(i)) &&
            T_NAV_bWaypointCompare(nav_own(i), w))
            return static_cast<U16>(i);
    return NAV_NO_ID;
}

U16 local_copy(U16 id, bool temporary) {
    if (NAV_IS_OWN_WAYPOINT_ID(id)) return id;
    NAV_GUARD();
    const WAYPOINT* src = nav_waypoint_of_id(id);
    if (!src || !used(src)) return NAV_NO_ID;
    const U16 found = find_equal_own(src);
    if (found != NAV_NO_ID) return found;
    WAYPOINT copy = *src;
    if (temporary) WP_SET_KIND(&copy, WP_KIND_TEMPORARY);
    return T_NAV_nAddWaypoint(&copy, FALSE);
}

} // namespace

U16 T_NAV_TWR_u16CopyLocal(U16 id) {
    return local_copy(id, false);
}

U16 T_NAV_TWR_u16MakeLocal(U16 id) {
    return local_copy(id, true);
}

U16 T_NAV_TWR_u16FindWaypoint(const WAYPOINT* pWaypoint) {
    if (!pWaypoint) return NAV_NO_ID;
    NAV_GUARD();
    return find_equal_own(pWaypoint);
}

// --- Default-name counter --------------------------------------------------------------

S32 T_NAV_s32GetMaxWayPointCounter(void) {
    NAV_GUARD();
    const S32 swid = db_stored_s32(FCID("SWID"), 0);
    S32 best = swid;
    const S32 bound = g_nav.s_nMaxUsedWaypointIndex[0];
    for (S32 i = 0; i <= bound && i < NAV_MAX_WAYPOINTS; ++i) {
        const WAYPOINT* w = nav_own(i);
        if (!waypoint_kind(WP_KIND(w))) continue;
        const S32 n = counter_of(w);
        if (n > best) best = n;
    }
    return best;
}

void T_NAV_vUpdateWaypointCounter(U16 nIndex) {
    if (nIndex >= NAV_MAX_WAYPOINTS) return;
    NAV_GUARD();
    const WAYPOINT* w = nav_own(nIndex);
    if (!permanent_kind(WP_KIND(w))) return;
    const S32 n = counter_of(w);
    const S32 swid = db_stored_s32(FCID("SWID"), 0);
    S32 v = n > swid ? n : swid;
    if (v > kCounterMax) v = kCounterMax;
    if (v != swid) H_DATABASE_bUpdateValueS32(FCID("SWID"), v, P_NORMAL);
}

void T_NAV_vCancelWaypointCounterIncrease(void) {
    const S32 swid = db_stored_s32(FCID("SWID"), 0);
    H_DATABASE_bUpdateValueS32(FCID("SWID"), swid > 0 ? swid - 1 : 0, P_NORMAL);
}

// --- Duplicate marks -------------------------------------------------------------------

void T_NAV_TWR_vSetDuplicateFlag(S32 nSrcIdx, S32 nCompareIdx) {
    NAV_GUARD();
    const WAYPOINT* src = nav_waypoint_of_id(static_cast<U16>(nSrcIdx));
    if (!src || nSrcIdx < 0 || nSrcIdx >= NAV_FULL_WAYPOINT_IDS) return;
    S32 id = nCompareIdx - 1;
    while (next_used(&id)) {
        if (id == nSrcIdx) continue;
        if (!T_NAV_bWaypointCompare(src, nav_waypoint_of_id(static_cast<U16>(id)))) continue;
        const S32 later = id > nSrcIdx ? id : nSrcIdx;
        const S32 earlier = id > nSrcIdx ? nSrcIdx : id;
        g_nav.s_bWaypointDuplicateTable[later] = TRUE;
        g_nav.s_nWaypointDuplicateTable[later] = static_cast<U32>(earlier);
    }
}

void T_NAV_TWR_vScanForDuplicates(void) {
    if (g_nav.s_bTemporarilyDisableScanForDuplicates) return;
    NAV_GUARD();
    memset(g_nav.s_bWaypointDuplicateTable, 0, sizeof g_nav.s_bWaypointDuplicateTable);
    memset(g_nav.s_nWaypointDuplicateTable, 0, sizeof g_nav.s_nWaypointDuplicateTable);
    // Each waypoint equal to an earlier one is marked and names the last
    // earlier one equal to it. Sorted by what the comparison looks at, then
    // by id, equal waypoints lie together in id order, so that is the one
    // before it in the sort: one sort instead of comparing every pair.
    static U16 byRecord[NAV_FULL_WAYPOINT_IDS];
    size_t n = 0;
    for (S32 id = -1; next_used(&id);)
        byRecord[n++] = static_cast<U16>(id);
    const auto key = [](U16 id) {
        const WAYPOINT* w = nav_waypoint_of_id(id);
        return std::tie(w->pt.x, w->pt.y, w->u32DateTime, w->u8Icon, w->u16Depth);
    };
    std::sort(byRecord, byRecord + n, [&](U16 a, U16 b) {
        if (key(a) != key(b)) return key(a) < key(b);
        const int names = memcmp(nav_waypoint_of_id(a)->sName, nav_waypoint_of_id(b)->sName,
                                 sizeof(WAYPOINT::sName));
        return names != 0 ? names < 0 : a < b;
    });
    for (size_t k = 1; k < n; ++k) {
        if (!T_NAV_bWaypointCompare(nav_waypoint_of_id(byRecord[k - 1]),
                                    nav_waypoint_of_id(byRecord[k])))
            continue;
        g_nav.s_bWaypointDuplicateTable[byRecord[k]] = TRUE;
        g_nav.s_nWaypointDuplicateTable[byRecord[k]] = byRecord[k - 1];
    }
}

void T_NAV_TWR_vSetMultiWaypointFlag(BOOLEAN bFlag) {
    NAV_GUARD();
    g_nav.s_bMultiWaypointAddDelete = bFlag;
    if (bFlag) return;
    T_NAV_NETWORK_vMultiWaypointTransfer();
    T_NAV_TWR_vScanForDuplicates();
    nav_rebuild_declutter_both();
}

// --- Group slots ----------------------------------------------------------------------

BOOLEAN T_NAV_bSetGroupSlot(U16 slotId, const GROUP_SLOT* pGroupSlot) {
    if (!pGroupSlot) return FALSE;
    NAV_GUARD();
    const S32 slot = NAV_GROUP_SLOT(slotId);
    if (slot < 0) {
        store_manager().pfSetNavUIRawNoteWithTimeout("Set Group Slot ERR: SLOT INDEX INVALID !!!",
                                                     2);
        return FALSE;
    }
    const U8 kind = pGroupSlot->header.u8Status & WP_KIND_MASK;
    if (kind != WP_KIND_GROUP_HEADER && kind != WP_KIND_GROUP_BODY) return FALSE;
    // The second halfword is a body's next index.
    if (pGroupSlot->body.u16NextIndex == slotId ||
        pGroupSlot->body.u16NextIndex == (NAV_ID_GROUP_BASE | slot)) {
        store_manager().pfSetNavUIRawNoteWithTimeout("Set Group Slot ERR: SLOT LINK ITSELF !!!", 2);
        return FALSE;
    }
    if (slot < g_nav.s_nSeperateWaypointIndex) T_GATEWAY_bLocalSupportGroupNavData();
    g_nav.s_Waypoint[0][slot].grp = *pGroupSlot;
    T_NAV_NVRAM_vSaveWaypoint(nav_own(slot), static_cast<U16>(slot), FALSE);
    return TRUE;
}

void T_NAV_vFreeGroupSlot(U16 slotId) {
    NAV_GUARD();
    const S32 slot = NAV_GROUP_SLOT(slotId);
    if (slot < 0 || !WP_IS_GROUP_KIND(WP_KIND(nav_own(slot)))) return;
    memset(nav_own(slot), 0, sizeof(WAYPOINT));
    g_nav.s_WaypointHashTable[slot] = 0;
    --g_nav.s_nWaypointsUsed[0];
    if (g_nav.s_nMaxUsedWaypointIndex[0] == slot + 1) g_nav.s_nMaxUsedWaypointIndex[0] = slot;
    T_NAV_NVRAM_vDeleteWaypoint(static_cast<U16>(slot), TRUE);
}

void T_NAV_vSaveGpWpSlot(U16 slotIndex, const U8* pSlotData) {
    if (!pSlotData || slotIndex >= NAV_MAX_WAYPOINTS) return;
    NAV_GUARD();
    nav_get_slot(pSlotData, nav_own(slotIndex), NavOrder::Big);
    T_NAV_vUpdateWaypointHashTableItem(slotIndex);
    T_NAV_NVRAM_vSaveWaypoint(nav_own(slotIndex), slotIndex, FALSE);
}

void T_NAV_vDeleteGpWpSlot(U16 slotIndex) {
    if (slotIndex >= NAV_MAX_WAYPOINTS) return;
    NAV_GUARD();
    if (waypoint_kind(WP_KIND(nav_own(slotIndex))))
        store_engine().pfUpdateCurrentRouteArray(slotIndex);
    memset(nav_own(slotIndex), 0, sizeof(WAYPOINT));
    T_NAV_vUpdateWaypointHashTableItem(slotIndex);
    T_NAV_NVRAM_vDeleteWaypoint(slotIndex, FALSE);
}
