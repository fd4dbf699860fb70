// Navigation data spaces: the selection space of a selection export, the
// import buffer of a card import, the accessors and write side of a space,
// and the group-tree operations and collection on a space.
#include "core/runtime/h_memory.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_group_internal.h"
#include "navstore/store/t_nav_store_internal.h"
#include "navstore/store/t_nav_space.h"
#include "navstore/store/t_nav_store.h"
#include "unitlink/client/u_peerweave.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr U16 kCfff = NAV_ID_ROOT_LOCKED_CHAIN;

NAV_DATA_SPACE* s_pSelect = nullptr;
// The import buffer: the same four blocks, owned here, and the number of
// slots the import filled so far.
NAV_DATA_SPACE s_Import{};
S32 s_nMaxUsedWaypointIndex_MMC = 0;

template <typename T> T* zeroed(size_t count) {
    T* p = static_cast<T*>(H_MEMORY_pvMalloc(static_cast<U32>(count * sizeof(T))));
    memset(p, 0, count * sizeof(T));
    return p;
}

void free_blocks(NAV_DATA_SPACE* d) {
    H_MEMORY_vFree(d->pWaypoint);
    H_MEMORY_vFree(d->pRoute);
    H_MEMORY_vFree(d->pTrackHeader);
    H_MEMORY_vFree(d->pLorpathHeader);
    *d = NAV_DATA_SPACE{};
}

void take_blocks(NAV_DATA_SPACE* d) {
    d->pWaypoint = zeroed<NAV_SLOT>(NAV_MAX_WAYPOINTS);
    d->pRoute = zeroed<ROUTE>(NAV_MAX_ROUTES);
    d->pTrackHeader = zeroed<TRACK_HEADER>(NAV_MAX_TRACKS);
    d->u16WaypointCount = NAV_MAX_WAYPOINTS;
    d->u16RouteCount = NAV_MAX_ROUTES;
    d->u16TrackCount = NAV_MAX_TRACKS;
}

NAV_SLOT* import_slot(S32 slot) {
    if (!s_Import.pWaypoint || slot < 0 || slot >= NAV_MAX_WAYPOINTS) return nullptr;
    return &s_Import.pWaypoint[slot];
}

U16 root_of(const NAV_SLOT* slots, S32 count) {
    char name[12];
    nav_root_name(name);
    for (S32 i = 0; i < count; ++i) {
        const GROUP_HEADER_V1& h = slots[i].grp.header;
        if (h.u8Status == WP_KIND_GROUP_HEADER && h.u16ParentIndex == NAV_NO_ID &&
            memcmp(h.sName, name, sizeof name) == 0)
            return static_cast<U16>(NAV_ID_GROUP_BASE | i);
    }
    return NAV_NO_ID;
}

GROUP_SLOT* space_slot(NAV_DATA_SPACE* d, U16 id) {
    return T_NAV_pGetGroupSlotEX(d, id);
}

GROUP_SLOT* space_header(NAV_DATA_SPACE* d, U16 id) {
    GROUP_SLOT* p = space_slot(d, id);
    return p && nav_group_kind(p) == WP_KIND_GROUP_HEADER ? p : nullptr;
}

GROUP_SLOT* space_body(NAV_DATA_SPACE* d, U16 id) {
    GROUP_SLOT* p = space_slot(d, id);
    return p && nav_group_kind(p) == WP_KIND_GROUP_BODY ? p : nullptr;
}

bool route_free(const ROUTE* r) {
    return RT_IS_FREE(r);
}

// --- The collection of a space ---------------------------------------------------------

struct SpaceMarks {
    U8 waypoint[NAV_MAX_WAYPOINTS];
    U8 route[NAV_MAX_ROUTES];
    U8 track[NAV_MAX_TRACKS];
    U8 lorpath[NAV_MAX_LORPATHS];
};

// Counts what the group reaches; false when a chain turned out corrupt (a
// body met twice), in which case nothing may be swept.
bool count_group(NAV_DATA_SPACE* d, U16 group, SpaceMarks* m) {
    const GROUP_SLOT* h = space_header(d, group);
    if (!h) return true;
    m->waypoint[NAV_GROUP_SLOT(group)] = 1;
    for (U16 cur = h->header.u16FirstBodyIndex; cur != NAV_NO_ID;) {
        const GROUP_SLOT* b = space_body(d, cur);
        if (!b) break;
        const S32 slot = NAV_GROUP_SLOT(cur);
        if (g_grp.visitedBodies[slot]) return false;
        g_grp.visitedBodies.set(slot);
        m->waypoint[slot] = 1;
        for (U16 link : b->body.u16Item) {
            if (link == NAV_NO_ID) continue;
            if (NAV_IS_OWN_WAYPOINT_ID(link)) {
                m->waypoint[link] = 1;
            } else if (NAV_IS_GROUP_ID(link)) {
                const S32 gs = NAV_GROUP_SLOT(link);
                if (g_grp.visitedHeaders[gs]) continue;
                g_grp.visitedHeaders.set(gs);
                if (!count_group(d, link, m)) return false;
            } else if (NAV_IS_ROUTE_ID(link)) {
                const ROUTE* r = T_NAV_pGetRouteEX(d, NAV_ROUTE_INDEX(link));
                if (!r) continue;
                m->route[NAV_ROUTE_INDEX(link)] = 1;
                for (U32 k = 0; k < RT_POINTS(r); ++k)
                    if (NAV_IS_OWN_WAYPOINT_ID(r->anWaypoint[k])) m->waypoint[r->anWaypoint[k]] = 1;
            } else if (NAV_IS_TRACK_ID(link, g_grp.s_u7UnitID)) {
                m->track[NAV_TRACK_INDEX(link)] = 1;
            } else if (NAV_IS_LORPATH_ID(link)) {
                m->lorpath[NAV_LORPATH_INDEX(link)] = 1;
            }
        }
        // 0xCFFF and anything that is not a group id end the chain; the
        // chain head in slot 2999 counts as referenced.
        const U16 next = b->body.u16NextIndex;
        if (next == kCfff) m->waypoint[NAV_MAX_WAYPOINTS - 1] = 1;
        cur = NAV_IS_GROUP_ID(next) ? next : NAV_NO_ID;
    }
    return true;
}

void sweep_space(NAV_DATA_SPACE* d, const SpaceMarks* m) {
    for (S32 i = 0; i < nav_tree_slot_count(d); ++i)
        if (!m->waypoint[i] && WP_KIND(&d->pWaypoint[i].wp) != WP_KIND_FREE)
            T_NAV_bDeleteWaypointEX(d, static_cast<U16>(i), FALSE);
    for (U16 n = 0; n < NAV_MAX_ROUTES; ++n) {
        const ROUTE* r = T_NAV_pGetRouteEX(d, n);
        if (r && !m->route[n] && !route_free(r)) T_NAV_bDeleteRouteEX(d, n, FALSE);
    }
    for (U16 n = 0; n < NAV_MAX_TRACKS; ++n) {
        const TRACK_HEADER* t = T_NAV_pGetTrackHeaderEX(d, n);
        if (t && !m->track[n] && t->u16Count != 0) T_NAV_vDeleteTrackEX(d, n, FALSE);
    }
    for (U16 n = 0; n < NAV_MAX_LORPATHS; ++n) {
        const LORPATH_HEADER* l = T_NAV_pGetLorpathHeaderEX(d, n);
        if (l && !m->lorpath[n] && l->nCount != 0) T_NAV_vDeleteLorpathEX(d, n, FALSE);
    }
}

void collect_space(NAV_DATA_SPACE* d) {
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollectionEX(d, T_NAV_vGetRootGroupIDEx(d));
}

} // namespace

// --- Selection space ---------------------------------------------------------------------------

void T_NAV_vInitializeNavDataBuffer(void) {
    NAV_GUARD();
    if (s_pSelect) T_NAV_vFreeNavDataBuffer();
    NAV_DATA_SPACE* d = static_cast<NAV_DATA_SPACE*>(H_MEMORY_pvMalloc(sizeof(NAV_DATA_SPACE)));
    *d = NAV_DATA_SPACE{};
    take_blocks(d);
    const U32 bytes = NAV_MAX_LORPATHS * sizeof(LORPATH_HEADER);
    d->pLorpathHeader = static_cast<LORPATH_HEADER*>(H_MEMORY_pvMallocNoWait(bytes));
    if (d->pLorpathHeader) {
        memset(d->pLorpathHeader, 0, bytes);
        d->u16LorpathCount = NAV_MAX_LORPATHS;
    } else {
        log_me("IntializeNavData Buffer - Memory Allocation for pLorpathHeader failed");
    }
    s_pSelect = d;
}

void T_NAV_vFreeNavDataBuffer(void) {
    NAV_GUARD();
    if (!s_pSelect) return;
    free_blocks(s_pSelect);
    H_MEMORY_vFree(s_pSelect);
    s_pSelect = nullptr;
}

NAV_DATA_SPACE* T_NAV_nGetSelectNavDataSpace(void) {
    return s_pSelect;
}

// --- Import buffer ----------------------------------------------------------------------------

void T_NAV_vInitializeImportingBuffer(void) {
    NAV_GUARD();
    free_blocks(&s_Import);
    take_blocks(&s_Import);
    s_Import.pLorpathHeader = zeroed<LORPATH_HEADER>(NAV_MAX_LORPATHS);
    s_Import.u16LorpathCount = NAV_MAX_LORPATHS;
    s_nMaxUsedWaypointIndex_MMC = 0;
}

NAV_DATA_SPACE* nav_import_space(void) {
    return &s_Import;
}

void T_NAV_vFreeImportingBuffer(void) {
    NAV_GUARD();
    free_blocks(&s_Import);
    s_nMaxUsedWaypointIndex_MMC = 0;
}

void T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(S32 nCount) {
    s_nMaxUsedWaypointIndex_MMC = nCount;
}

S32 T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC(void) {
    return s_nMaxUsedWaypointIndex_MMC;
}

U16 T_NAV_u16WaypointAddFromMMC(const WAYPOINT* pRecord) {
    NAV_SLOT* s = import_slot(s_nMaxUsedWaypointIndex_MMC);
    if (!pRecord || !s) return NAV_NO_ID;
    s->wp = *pRecord;
    return static_cast<U16>(s_nMaxUsedWaypointIndex_MMC);
}

U16 T_NAV_nAddWaypointFromMMC(const WAYPOINT* pRecord, BOOLEAN) {
    return T_NAV_u16WaypointAddFromMMC(pRecord);
}

U16 T_NAV_u16GroupAddFromMMC(const GROUP_SLOT* pRecord) {
    NAV_SLOT* s = import_slot(s_nMaxUsedWaypointIndex_MMC);
    if (!pRecord || !s) return NAV_NO_ID;
    s->grp = *pRecord;
    return static_cast<U16>(s_nMaxUsedWaypointIndex_MMC);
}

U16 T_NAV_nAddGroupFromMMC(const GROUP_SLOT* pRecord, BOOLEAN) {
    return T_NAV_u16GroupAddFromMMC(pRecord);
}

U16 T_NAV_u16ReplaceRootGroup(const GROUP_SLOT* pRecord) {
    NAV_SLOT* s = import_slot(0);
    if (!pRecord || !s) return NAV_NO_ID;
    const U8 kind = nav_group_kind(pRecord);
    if (kind != WP_KIND_GROUP_HEADER && kind != WP_KIND_GROUP_BODY) return NAV_NO_ID;
    s->grp = *pRecord;
    if (s_nMaxUsedWaypointIndex_MMC < 1) s_nMaxUsedWaypointIndex_MMC = 1;
    return 0;
}

U16 T_NAV_nReplaceRootGroup(const GROUP_SLOT* pRecord) {
    return T_NAV_u16ReplaceRootGroup(pRecord);
}

void T_NAV_vSaveRouteFromMMC(U16 nIndex, const ROUTE* pRoute, BOOLEAN) {
    if (!pRoute || !s_Import.pRoute || nIndex >= NAV_MAX_ROUTES) return;
    s_Import.pRoute[nIndex] = *pRoute;
}

U16 T_NAV_u16FindAvailableRouteFromMMC(void) {
    for (U16 i = 0; s_Import.pRoute && i < NAV_MAX_ROUTES; ++i)
        if (route_free(&s_Import.pRoute[i])) return i;
    return NAV_NO_ID;
}

U16 T_NAV_nAddTrackFromMMC(const TRACK_HEADER* pTrack, U32 u32DateTime) {
    if (!pTrack) return NAV_NO_ID;
    NAV_GUARD();
    for (U16 i = 0; s_Import.pTrackHeader && i < NAV_MAX_TRACKS; ++i)
        if (s_Import.pTrackHeader[i].u16Count == 0) {
            s_Import.pTrackHeader[i] = *pTrack;
            s_Import.pTrackHeader[i].u32DateTime = u32DateTime;
            return i;
        }
    return NAV_NO_ID;
}

U16 T_NAV_nAddLorpathHeaderFromMMC(LORPATH_HEADER* pHeader, U32 u32DateTime) {
    if (!pHeader) return NAV_NO_ID;
    NAV_GUARD();
    pHeader->u32DateTime = u32DateTime;
    for (U16 i = 0; s_Import.pLorpathHeader && i < NAV_MAX_LORPATHS; ++i)
        if (s_Import.pLorpathHeader[i].nCount == 0) {
            s_Import.pLorpathHeader[i] = *pHeader;
            return i;
        }
    return NAV_NO_ID;
}

WAYPOINT* T_NAV_pGetWaypointFromMMC(U16 slot) {
    NAV_SLOT* s = import_slot(slot == NAV_NO_ID ? -1 : slot);
    return s ? &s->wp : nullptr;
}

NAV_SLOT* T_NAV_pGetWaypointDataSpaceOnMMC(void) {
    return s_Import.pWaypoint;
}

ROUTE* T_NAV_pGetRouteFromMMC(U16 index) {
    return s_Import.pRoute && index < NAV_MAX_ROUTES ? &s_Import.pRoute[index] : nullptr;
}

TRACK_HEADER* T_NAV_pGetTrackHeaderFromMMC(U16 index) {
    return s_Import.pTrackHeader && index < NAV_MAX_TRACKS ? &s_Import.pTrackHeader[index]
                                                           : nullptr;
}

LORPATH_HEADER* T_NAV_pGetLorpathHeaderFromMMC(U16 index) {
    return s_Import.pLorpathHeader && index < NAV_MAX_LORPATHS ? &s_Import.pLorpathHeader[index]
                                                               : nullptr;
}

GROUP_SLOT* T_NAV_pGetGroupSlotFromMMC(U16 id) {
    // While a card is read, the chain head that the exporting unit kept in
    // its slot 2999 is the slot the import is filling.
    S32 slot = -1;
    if (id == kCfff)
        slot = s_nMaxUsedWaypointIndex_MMC;
    else if (NAV_IS_GROUP_ID(id))
        slot = NAV_GROUP_SLOT(id);
    NAV_SLOT* s = import_slot(slot);
    return s && WP_IS_GROUP_KIND(nav_group_kind(&s->grp)) ? &s->grp : nullptr;
}

GROUP_SLOT* T_NAV_pGetRootSlotFromMMC(void) {
    if (!s_Import.pWaypoint) return nullptr;
    const U16 root = root_of(s_Import.pWaypoint, NAV_MAX_WAYPOINTS);
    return root == NAV_NO_ID ? nullptr : &s_Import.pWaypoint[NAV_GROUP_SLOT(root)].grp;
}

// --- Accessors of a space -----------------------------------------------------------------------

WAYPOINT* T_NAV_pGetWaypointEX(NAV_DATA_SPACE* pData, U16 slot) {
    if (!pData) return T_NAV_pGetWaypoint(slot);
    if (slot == NAV_NO_ID || slot >= nav_tree_slot_count(pData)) return nullptr;
    return &pData->pWaypoint[slot].wp;
}

ROUTE* T_NAV_pGetRouteEX(NAV_DATA_SPACE* pData, U16 index) {
    if (!pData) return T_NAV_pGetRoute(index);
    return index < NAV_MAX_ROUTES && index < pData->u16RouteCount ? &pData->pRoute[index] : nullptr;
}

TRACK_HEADER* T_NAV_pGetTrackHeaderEX(NAV_DATA_SPACE* pData, U16 index) {
    if (!pData) return T_NAV_pGetTrackHeader(index);
    return index < NAV_MAX_TRACKS && index < pData->u16TrackCount ? &pData->pTrackHeader[index]
                                                                  : nullptr;
}

LORPATH_HEADER* T_NAV_pGetLorpathHeaderEX(NAV_DATA_SPACE* pData, U16 index) {
    if (!pData) return T_NAV_pGetLorpathHeader(index);
    return index < NAV_MAX_LORPATHS && index < pData->u16LorpathCount
               ? &pData->pLorpathHeader[index]
               : nullptr;
}

BOOLEAN T_NAV_bIsNotSharedLinkEX(NAV_DATA_SPACE* pData, U16 id) {
    if (!pData) return T_NAV_bIsNotSharedLink(id);
    const NAV_SLOT* s = nullptr;
    if (NAV_IS_OWN_WAYPOINT_ID(id))
        s = T_NAV_pGetWaypointEX(pData, id) ? &pData->pWaypoint[id] : nullptr;
    else if (NAV_IS_GROUP_ID(id) && NAV_GROUP_SLOT(id) < nav_tree_slot_count(pData))
        s = &pData->pWaypoint[NAV_GROUP_SLOT(id)];
    if (s) return WP_IS_LOCKED(&s->wp) ? TRUE : FALSE;
    if (NAV_IS_ROUTE_ID(id)) {
        const ROUTE* r = T_NAV_pGetRouteEX(pData, NAV_ROUTE_INDEX(id));
        return r && RT_IS_LOCKED(r) ? TRUE : FALSE;
    }
    return FALSE;
}

BOOLEAN T_NAV_bWaypointsExistEX(NAV_DATA_SPACE* pData) {
    if (!pData) return T_NAV_bWaypointsExist();
    for (S32 i = 0; i < nav_tree_slot_count(pData); ++i)
        if (WP_IS_WAYPOINT_KIND(WP_KIND(&pData->pWaypoint[i].wp))) return TRUE;
    return FALSE;
}

BOOLEAN T_NAV_bGetTrackVisibilityEX(NAV_DATA_SPACE* pData, U16 index) {
    if (!pData) return T_NAV_bGetTrackVisibility(index);
    return index < NAV_MAX_TRACKS ? TRUE : FALSE;
}

U16 T_NAV_nAddLorpathHeaderEX(NAV_DATA_SPACE* pData, const LORPATH_HEADER* pHeader, BOOLEAN) {
    if (!pData) {
        log_me("LorpathHeaderEX is called for DEFAULT_NAV_DATA_SPACE. We shouldn't be here");
        return NAV_NO_ID;
    }
    if (!pHeader) return NAV_NO_ID;
    NAV_GUARD();
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (U16 i = 0; i < NAV_MAX_LORPATHS; ++i) {
            LORPATH_HEADER* h = T_NAV_pGetLorpathHeaderEX(pData, i);
            if (h && h->nCount == 0) {
                *h = *pHeader;
                return i;
            }
        }
        if (attempt == 0) collect_space(pData);
    }
    return NAV_NO_ID;
}

void T_NAV_vDeleteLorpathEX(NAV_DATA_SPACE* pData, U16 index, BOOLEAN) {
    if (!pData) {
        log_me("DeleteLorpath EX function is called with DEFAULT_NAV_DATA_SPACE. We shouldn't be "
               "here");
        return;
    }
    if (LORPATH_HEADER* h = T_NAV_pGetLorpathHeaderEX(pData, index)) memset(h, 0, sizeof *h);
}

U16 T_NAV_vGetRootGroupIDEx(NAV_DATA_SPACE* pData) {
    if (!pData || !pData->pWaypoint) return NAV_NO_ID;
    return root_of(pData->pWaypoint, nav_tree_slot_count(pData));
}

GROUP_SLOT* T_NAV_pGetRootGroupSlotEX(NAV_DATA_SPACE* pData) {
    const U16 root = T_NAV_vGetRootGroupIDEx(pData);
    return root == NAV_NO_ID ? nullptr : &pData->pWaypoint[NAV_GROUP_SLOT(root)].grp;
}

// --- Write side of a space -------------------------------------------------------------------

BOOLEAN T_NAV_bSetGroupSlotEX(NAV_DATA_SPACE* pData, U16 slotId, const GROUP_SLOT* pGroupSlot) {
    if (!pData) return T_NAV_bSetGroupSlot(slotId, pGroupSlot);
    // A space's chain head in slot 2999 is written by its own slot id only.
    if (!pGroupSlot || slotId == kCfff || !NAV_IS_GROUP_ID(slotId)) return FALSE;
    const S32 slot = NAV_GROUP_SLOT(slotId);
    const U8 kind = nav_group_kind(pGroupSlot);
    if (slot >= nav_tree_slot_count(pData) ||
        (kind != WP_KIND_GROUP_HEADER && kind != WP_KIND_GROUP_BODY))
        return FALSE;
    if (pGroupSlot->body.u16NextIndex == slotId) return FALSE;
    pData->pWaypoint[slot].grp = *pGroupSlot;
    return TRUE;
}

U16 T_NAV_nAllocGroupSlotEX(NAV_DATA_SPACE* pData, BOOLEAN bNotShared) {
    if (!pData) return T_NAV_nAllocGroupSlot(bNotShared);
    NAV_GUARD();
    for (S32 i = 0; i < nav_tree_slot_count(pData); ++i) {
        WAYPOINT* w = &pData->pWaypoint[i].wp;
        if (WP_KIND(w) != WP_KIND_FREE) continue;
        memset(w, 0, sizeof *w);
        w->u8Status = WP_KIND_GROUP_RESERVED;
        return static_cast<U16>(NAV_ID_GROUP_BASE | i);
    }
    collect_space(pData);
    return NAV_NO_ID;
}

void T_NAV_vFreeGroupSlotEX(NAV_DATA_SPACE* pData, U16 slotId) {
    if (!pData) return T_NAV_vFreeGroupSlot(slotId);
    if (GROUP_SLOT* p = space_slot(pData, slotId)) memset(p, 0, sizeof *p);
}

U16 T_NAV_u16WaypointAddEX(NAV_DATA_SPACE* pData, WAYPOINT* pWaypoint, BOOLEAN bImport) {
    if (!pData) return T_NAV_u16WaypointAdd(pWaypoint, bImport, FALSE);
    if (!pWaypoint || !WP_IS_WAYPOINT_KIND(WP_KIND(pWaypoint))) return NAV_NO_ID;
    NAV_GUARD();
    for (S32 i = 0; i < nav_tree_slot_count(pData); ++i)
        if (WP_KIND(&pData->pWaypoint[i].wp) == WP_KIND_FREE) {
            pData->pWaypoint[i].wp = *pWaypoint;
            return static_cast<U16>(i);
        }
    collect_space(pData);
    return NAV_NO_ID;
}

U16 T_NAV_nAddWaypointEX(NAV_DATA_SPACE* pData, WAYPOINT* pWaypoint, BOOLEAN bImport) {
    if (!pData) return T_NAV_nAddWaypoint(pWaypoint, bImport);
    return T_NAV_u16WaypointAddEX(pData, pWaypoint, bImport);
}

U16 T_NAV_TWR_u16FindWaypointEX(NAV_DATA_SPACE* pData, const WAYPOINT* pWaypoint) {
    if (!pData) return T_NAV_TWR_u16FindWaypoint(pWaypoint);
    if (!pWaypoint) return NAV_NO_ID;
    NAV_GUARD();
    for (S32 i = 0; i < nav_tree_slot_count(pData); ++i) {
        const WAYPOINT* w = &pData->pWaypoint[i].wp;
        if (WP_IS_WAYPOINT_KIND(WP_KIND(w)) && T_NAV_bWaypointCompare(w, pWaypoint))
            return static_cast<U16>(i);
    }
    return NAV_NO_ID;
}

BOOLEAN T_NAV_bDeleteWaypointEX(NAV_DATA_SPACE* pData, U16 nIndex, BOOLEAN bOverridePointOfSale) {
    if (!pData) return T_NAV_bDeleteWaypoint(nIndex, bOverridePointOfSale);
    WAYPOINT* w = T_NAV_pGetWaypointEX(pData, nIndex);
    if (!w || WP_KIND(w) == WP_KIND_FREE) return FALSE;
    memset(w, 0, sizeof *w);
    return TRUE;
}

U16 T_NAV_u16FindAvailableRouteEX(NAV_DATA_SPACE* pData, BOOLEAN bNotShared) {
    if (!pData) return T_NAV_u16FindAvailableRoute(bNotShared);
    NAV_GUARD();
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (U16 i = 0; i < NAV_MAX_ROUTES; ++i) {
            const ROUTE* r = T_NAV_pGetRouteEX(pData, i);
            if (r && route_free(r)) return i;
        }
        if (attempt == 0) collect_space(pData);
    }
    return NAV_NO_ID;
}

U16 T_NAV_u16RouteAddEX(NAV_DATA_SPACE* pData, ROUTE* pRoute) {
    if (!pData) return T_NAV_u16RouteAdd(pRoute);
    if (!pRoute || RT_COUNT(pRoute) > NAV_MAX_ROUTE_POINTS) return NAV_NO_ID;
    NAV_GUARD();
    const U16 index = T_NAV_u16FindAvailableRouteEX(pData, RT_IS_LOCKED(pRoute));
    if (index == NAV_NO_ID) return NAV_NO_ID;
    ROUTE* r = &pData->pRoute[index];
    *r = *pRoute;
    if (r->u32DateTime == 0) r->u32DateTime = nav_now();
    return index;
}

U16 T_NAV_nAddRouteEX(NAV_DATA_SPACE* pData, ROUTE* pRoute) {
    if (!pData) return T_NAV_nAddRoute(pRoute);
    return T_NAV_u16RouteAddEX(pData, pRoute);
}

void T_NAV_vRouteStoreEX(NAV_DATA_SPACE* pData, U16 nIndex, ROUTE* pRoute,
                         BOOLEAN bOverridePointOfSale, BOOLEAN bFromGateway) {
    if (!pData) return T_NAV_vRouteStore(nIndex, pRoute, bOverridePointOfSale, bFromGateway);
    ROUTE* slot = T_NAV_pGetRouteEX(pData, nIndex);
    if (!pRoute || !slot || RT_COUNT(pRoute) > NAV_MAX_ROUTE_POINTS) return;
    NAV_GUARD();
    if (RT_IS_LOCKED(slot) && !RT_IS_LOCKED(pRoute) && T_GATEWAY_NAV_s16AvailableLocalRoutes() < 1)
        pRoute->u32Word |= RT_NOT_SHARED;
    *slot = *pRoute;
}

void T_NAV_vSaveRouteEX(NAV_DATA_SPACE* pData, U16 nIndex, ROUTE* pRoute,
                        BOOLEAN bOverridePointOfSale) {
    if (!pData) {
        T_NAV_bSaveRoute(nIndex, pRoute, bOverridePointOfSale);
        return;
    }
    T_NAV_vRouteStoreEX(pData, nIndex, pRoute, bOverridePointOfSale, FALSE);
}

BOOLEAN T_NAV_bDeleteRouteEX(NAV_DATA_SPACE* pData, U16 nIndex, BOOLEAN bOverridePointOfSale) {
    if (!pData) return T_NAV_bDeleteRoute(nIndex, bOverridePointOfSale);
    ROUTE* r = T_NAV_pGetRouteEX(pData, nIndex);
    if (!r || route_free(r)) return FALSE;
    memset(r, 0, sizeof *r);
    return TRUE;
}

U16 T_NAV_nAddTrackEX(NAV_DATA_SPACE* pData, TRACK* pTrack, U32 u32DateTime, const char* sName,
                      BOOLEAN bOverridePointOfSale, U16 u16TrackIndex) {
    if (!pData) return T_NAV_nAddTrack(pTrack, u32DateTime, sName, bOverridePointOfSale);
    if (!pTrack || u16TrackIndex >= NAV_MAX_TRACKS) return NAV_NO_ID;
    NAV_GUARD();
    bool full = true;
    for (U16 i = 0; i < NAV_MAX_TRACKS && full; ++i) {
        const TRACK_HEADER* t = T_NAV_pGetTrackHeaderEX(pData, i);
        full = !t || t->u16Count != 0;
    }
    if (full) collect_space(pData);
    TRACK_HEADER* h = T_NAV_pGetTrackHeaderEX(pData, u16TrackIndex);
    if (!h) return NAV_NO_ID;
    *h = pTrack->sHeader;
    h->u32DateTime = u32DateTime;
    if (sName) {
        nav_copy_name(h->sName, sizeof h->sName, sName);
    } else {
        char name[8];
        snprintf(name, sizeof name, "%02d", u16TrackIndex + 1);
        nav_copy_name(h->sName, sizeof h->sName, name);
    }
    return u16TrackIndex;
}

void T_NAV_vDeleteTrackEX(NAV_DATA_SPACE* pData, U16 nIndex, BOOLEAN bOverridePointOfSale) {
    if (!pData) return T_NAV_vDeleteTrack(nIndex, bOverridePointOfSale);
    if (TRACK_HEADER* h = T_NAV_pGetTrackHeaderEX(pData, nIndex)) memset(h, 0, sizeof *h);
}

// --- The group tree of a space
// --------------------------------------------------------------------

BOOLEAN T_NAV_GROUP_DATA_bRouteAddLinkEX(NAV_DATA_SPACE* pData, U16 routeId, U16 waypointId) {
    if (!pData) {
        T_NAV_GROUP_DATA_bRouteAddLink(routeId, waypointId);
        return TRUE;
    }
    if (!NAV_IS_ROUTE_ID(routeId)) return FALSE;
    NAV_GUARD();
    ROUTE* r = T_NAV_pGetRouteEX(pData, NAV_ROUTE_INDEX(routeId));
    if (!r || route_free(r)) return FALSE;
    const U16 id = NAV_IS_OWN_WAYPOINT_ID(waypointId) ? waypointId : NAV_NO_ID;
    const U32 n = RT_POINTS(r);
    for (U32 k = 0; k < n; ++k)
        if (r->anWaypoint[k] == id) return FALSE;
    if (n >= NAV_MAX_ROUTE_POINTS) return FALSE;
    r->anWaypoint[n] = id;
    RT_SET_COUNT(r, n + 1);
    return TRUE;
}

BOOLEAN T_NAV_GROUP_DATA_bAddLinkEX(NAV_DATA_SPACE* pData, U16 groupId, U16 itemId) {
    if (!pData) return T_NAV_GROUP_DATA_bAddLink(groupId, itemId);
    if (!NAV_IS_GROUP_ID(groupId))
        return NAV_IS_ROUTE_ID(groupId) ? T_NAV_GROUP_DATA_bRouteAddLinkEX(pData, groupId, itemId)
                                        : FALSE;
    NAV_GUARD();
    GROUP_SLOT* hp = space_header(pData, groupId);
    if (!hp) return FALSE;
    const bool lockedPart =
        groupId == g_grp.u16RootGroup && T_NAV_bIsNotSharedLinkEX(pData, itemId);
    const U16 start = lockedPart ? kCfff : hp->header.u16FirstBodyIndex;
    U16 last = NAV_NO_ID;
    nav_walk_begin(start);
    for (U16 cur = start; cur != NAV_NO_ID;) {
        GROUP_SLOT* b = space_body(pData, cur);
        if (!b) return FALSE;
        for (U16 link : b->body.u16Item)
            if (link == itemId) return FALSE;
        for (U16& link : b->body.u16Item)
            if (link == NAV_NO_ID) {
                link = itemId;
                return TRUE;
            }
        last = cur;
        const U16 next = b->body.u16NextIndex;
        if (next == NAV_NO_ID || (next == kCfff && start != kCfff)) break;
        if (!T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(pData, next)) {
            b->body.u16NextIndex = NAV_NO_ID;
            break;
        }
        cur = next;
    }
    // A space cannot rewrite its 0xCFFF body, so nothing follows it.
    if (last == kCfff) return FALSE;
    const bool side = lockedPart || (last != NAV_NO_ID ? nav_group_locked(space_body(pData, last))
                                                       : nav_group_locked(hp));
    const U16 nb = T_NAV_nAllocGroupSlotEX(pData, side);
    if (nb == NAV_NO_ID) return FALSE;
    const bool sharedRootBody = groupId == T_NAV_vGetRootGroupIDEx(pData) && !side;
    GROUP_SLOT b = nav_make_body(side, sharedRootBody ? kCfff : NAV_NO_ID);
    b.body.u16Item[0] = itemId;
    T_NAV_bSetGroupSlotEX(pData, nb, &b);
    if (last == NAV_NO_ID)
        space_header(pData, groupId)->header.u16FirstBodyIndex = nb;
    else
        space_body(pData, last)->body.u16NextIndex = nb;
    return TRUE;
}

U16 T_NAV_GROUP_DATA_nNewGroupEX(NAV_DATA_SPACE* pData, const GROUP_HEADER_V1* pHeader) {
    if (!pData) return T_NAV_GROUP_DATA_nNewGroup(pHeader);
    if (!pHeader) return NAV_NO_ID;
    NAV_GUARD();
    const U16 id = T_NAV_nAllocGroupSlotEX(pData, (pHeader->u8Status & WP_NOT_SHARED) != 0);
    if (id == NAV_NO_ID) return NAV_NO_ID;
    GROUP_SLOT s;
    s.header = *pHeader;
    if (!T_NAV_bSetGroupSlotEX(pData, id, &s)) {
        T_NAV_vFreeGroupSlotEX(pData, id);
        return NAV_NO_ID;
    }
    return id;
}

void T_NAV_GROUP_DATA_vScanGroupForGarbageCollectionEX(NAV_DATA_SPACE* pData, U16 groupId) {
    if (!pData) return T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(groupId);
    NAV_GUARD();
    // Without a root everything would count as unreferenced.
    if (!space_header(pData, groupId)) return;
    SpaceMarks* m = static_cast<SpaceMarks*>(H_MEMORY_pvMalloc(sizeof(SpaceMarks)));
    memset(m, 0, sizeof *m);
    g_grp.visitedBodies.reset();
    g_grp.visitedHeaders.reset();
    g_grp.visitedHeaders.set(NAV_GROUP_SLOT(groupId));
    if (count_group(pData, groupId, m)) {
        sweep_space(pData, m);
    } else {
        log_me("[%d]%s: a chain of the space meets a body twice, nothing swept", __LINE__,
               "T_NAV_GROUP_DATA_vScanGroupForGarbageCollectionEX");
    }
    H_MEMORY_vFree(m);
}
