// Share, lock, show and hide: for one item, the marked items and the whole
// tree. Shared and locked records live in different parts of the store, so
// a share change links a copy in the other state where the item was; the
// old record goes once nothing links it. The unit link hears of a run as
// one bulk transfer at its end.
//
// The table of waypoints that lie in visible groups is kept here too.
#include "wpmanager/window/t_nav_group.h"
#include "wpmanager/window/t_nav_group_actions.h"
#include "wpmanager/window/t_nav_group_forms.h"
#include "wpmanager/window/t_nav_group_priv.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "lang/wpmanager.h"
#include "nav/engine/t_nav.h"
#include "nav/note/t_nav_note.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "ui/framework/t_view.h"
#include "unitlink/client/u_peerweave.h"

#include <bitset>
#include <cstring>

namespace {

// The unit link paces its transfer by this pause before each item of a
// whole-tree share or lock.
constexpr S32 kShareItemPauseMs = 3;
// A participating unit's sync view needs this long to show the note.
constexpr S32 kOutOfMemoryPauseMs = 3000;

std::bitset<NAV_MAX_WAYPOINTS> s_bWaypointInVisibleGroup;

U8 share_bit(bool notShared) {
    return notShared ? WP_NOT_SHARED : 0;
}

// A permanent copy of a waypoint in the wanted state, reused when an
// identical one exists; 0xFFFF when the table is full.
U16 waypoint_copy(U16 id, bool notShared, bool* added) {
    const WAYPOINT* src = T_NAV_pGetWaypoint(id);
    *added = false;
    if (!src) return NAV_NO_ID;
    WAYPOINT w = *src;
    const U8 kind = WP_KIND(src) == WP_KIND_MOB ? WP_KIND_MOB : WP_KIND_WAYPOINT;
    w.u8Status = static_cast<U8>(kind | (src->u8Status & WP_HIDE) | share_bit(notShared));
    const U16 found = T_NAV_TWR_u16FindWaypoint(&w);
    if (found != NAV_NO_ID) return found;
    *added = true;
    return T_NAV_nAddWaypoint(&w, FALSE);
}

S32 share_lock_waypoint(U16 id, U16 parent, bool notShared) {
    const WAYPOINT* w = T_NAV_pGetWaypoint(id);
    if (!w || WP_IS_LOCKED(w) == notShared) return 1;
    bool added = false;
    const U16 copy = waypoint_copy(id, notShared, &added);
    if (copy == NAV_NO_ID) return -1;
    if (wpm::bulk_mode() == 1 && added) wpm::flag_waypoint(copy, 1, NAV_NO_ID);
    if (wpm::bulk_mode() == 2) wpm::flag_waypoint(copy, 2, id);
    T_NAV_GROUP_DATA_bRemoveLink(parent, id);
    T_NAV_GROUP_DATA_bAddLink(parent, copy);
    if (!T_NAV_GROUP_DATA_bIsInAnyGroup(id) && NAV_IS_OWN_WAYPOINT_ID(id))
        T_NAV_bDeleteWaypoint(id, FALSE);
    return 1;
}

S32 share_lock_route(U16 id, U16 parent, bool notShared) {
    const ROUTE* old = wpm::route_of(id);
    if (!old || ((old->u32Word & RT_NOT_SHARED) != 0) == notShared) return 1;
    ROUTE r{};
    r.u32Word = (old->u32Word & (RT_COUNT_MASK | RT_HIDE)) | (notShared ? RT_NOT_SHARED : 0);
    r.u32DateTime = old->u32DateTime;
    memcpy(r.sName, old->sName, sizeof r.sName);
    const U32 n = std::min<U32>(RT_COUNT(old), NAV_MAX_ROUTE_POINTS);
    for (U32 i = 0; i < n; ++i) {
        const U16 p = old->anWaypoint[i];
        if (!NAV_IS_WAYPOINT_ID(p)) continue;
        bool added = false;
        const U16 c = waypoint_copy(p, notShared, &added);
        if (c == NAV_NO_ID) return -1;
        if (wpm::bulk_mode() == 1 && added) wpm::flag_waypoint(c, 1, NAV_NO_ID);
        r.anWaypoint[i] = c;
    }
    const U16 oldIndex = NAV_ROUTE_INDEX(id);
    U16 index = T_NAV_u16FindRoute(&r);
    T_NAV_vActivateUpdateHideStatus();
    bool added = false;
    if (index == NAV_NO_ID || index >= NAV_MAX_ROUTES) {
        index = T_NAV_nAddRoute(&r);
        if (index == NAV_NO_ID || index >= NAV_MAX_ROUTES) return -1;
        added = true;
        if (wpm::bulk_mode() == 1) wpm::flag_route(index, 1, NAV_NO_ID);
    }
    if (wpm::bulk_mode() == 2) wpm::flag_route(index, 2, oldIndex);
    const U16 newId = static_cast<U16>(NAV_ID_ROUTE_BASE + index);
    T_NAV_GROUP_DATA_bRemoveLink(parent, id);
    const BOOLEAN linked = T_NAV_GROUP_DATA_bAddLink(parent, newId);
    if (!T_NAV_GROUP_DATA_bIsInAnyGroup(id)) T_NAV_bDeleteRoute(oldIndex, FALSE);
    if (added && linked) T_NAV_bSaveRoute(index, &r, FALSE);
    return 1;
}

void set_hidden(U16 id, bool hide) {
    switch (wpm::kind_of(id)) {
    case WpmKind::group:
        if (const GROUP_HEADER_V1* h = wpm::group_header(id)) {
            GROUP_HEADER_V1 c = *h;
            c.u8Status = static_cast<U8>(hide ? (c.u8Status | WP_HIDE) : (c.u8Status & ~WP_HIDE));
            T_NAV_GROUP_DATA_bModifyGroup(id, &c);
        }
        break;
    case WpmKind::waypoint:
        if (const WAYPOINT* w = T_NAV_pGetWaypoint(id)) {
            WAYPOINT c = *w;
            c.u8Status = static_cast<U8>(hide ? (c.u8Status | WP_HIDE) : (c.u8Status & ~WP_HIDE));
            if (!T_GATEWAY_bLocalSupportGroupNavData() && !WP_IS_LOCKED(&c))
                U_PEERWEAVE_u16SendWayPointEdit(id, &c);
            T_NAV_vSaveWaypoint(id, &c, FALSE, FALSE);
        }
        break;
    case WpmKind::route:
        if (ROUTE* r = T_NAV_pGetRoute(NAV_ROUTE_INDEX(id))) {
            ROUTE c = *r;
            c.u32Word = hide ? (c.u32Word | RT_HIDE) : (c.u32Word & ~RT_HIDE);
            T_NAV_bSaveRoute(NAV_ROUTE_INDEX(id), &c, FALSE);
        }
        break;
    case WpmKind::track: {
        const U16 i = NAV_TRACK_INDEX(id);
        if (T_NAV_pGetTrackHeader(i) && (T_NAV_bGetTrackVisibility(i) != FALSE) == hide)
            T_NAV_vSetTrackVisibility(i, hide ? FALSE : TRUE);
        break;
    }
    case WpmKind::lorpath: {
        const U16 i = id & 0x3F;
        if (T_NAV_pGetLorpathHeader(i) && (T_NAV_bGetLorpathVisibility(i) != FALSE) == hide)
            T_NAV_vSetLorpathVisibility(i, hide ? FALSE : TRUE);
        break;
    }
    default:
        break;
    }
}

void out_of_memory(void) {
    T_NAV_vSetNavUINoteWithTimeout(&lang::Out_of_wr_memory, nullptr, 5, FALSE);
    T_VIEW_vRequestExpeditedViewUpdate();
    if (T_GATEWAY_NAV_bIsParticipating()) L_CLOCK_Sleep(kOutOfMemoryPauseMs);
}

void share_lock_selected(bool notShared) {
    wpm::start_busy();
    wpm::T_NAV_GROUP_bStartBulkMode(notShared ? 2 : 1);
    bool full = false;
    for (U16 i = 0; i < g_wpm.selectedCount; ++i) {
        const U16 id = g_wpm.selected[i], parent = g_wpm.selectedParent[i];
        if (id == NAV_NO_ID || parent == NAV_NO_ID) continue;
        if (T_NAV_GROUP_s32HandleShareLockSelectedItem(id, parent, notShared) < 0) {
            full = true;
            break;
        }
    }
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
    g_wpm.input = STATE_ITEM_LIST;
    T_NAV_GROUP_vSwitchToBrowseMode();
    T_NAV_GROUP_bEnterGroup(T_NAV_GROUP_DATA_nGetRootGroup(), NAV_NO_ID);
    g_wpm.selectedCount = 0;
    wpm::T_NAV_GROUP_bStopBulkMode();
    wpm::stop_busy();
    if (full) out_of_memory();
}

void hide_show_selected(bool hide) {
    wpm::start_busy();
    U_PEERWEAVE_bEnableSingleSend(FALSE);
    for (U16 i = 0; i < g_wpm.selectedCount; ++i)
        if (g_wpm.selected[i] != NAV_NO_ID && g_wpm.selectedParent[i] != NAV_NO_ID)
            set_hidden(g_wpm.selected[i], hide);
    T_NAV_GROUP_vSwitchToBrowseMode();
    g_wpm.selectedCount = 0;
    T_NAV_GROUP_bEnterDirectory(g_wpm.currentGroup, NAV_NO_ID);
    U_PEERWEAVE_bEnableSingleSend(TRUE);
    wpm::stop_busy();
    T_NAV_vActivateUpdateHideStatus();
}

// The whole tree shared or locked; the link gets the lists (share) or is
// told to drop all it shares (lock).
void share_lock_all(bool notShared) {
    T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
    U_PEERWEAVE_bEnableSingleSend(FALSE);
    wpm::start_busy();
    T_NAV_TWR_bDisableShareLockSeperator(TRUE);
    const S32 r = T_NAV_GROUP_s32ChangeAllItemShareOrHide(
        T_NAV_GROUP_DATA_nGetRootGroup(), notShared ? CHANGE_ITEM_TO_LOCK : CHANGE_ITEM_TO_SHARE);
    wpm::stop_busy();
    T_NAV_TWR_bDisableShareLockSeperator(FALSE);
    T_NAV_TWR_vStatisticWaypointStore(TRUE);
    T_NAV_TWR_vStatisticRouteStore(TRUE);
    if (r < 0) out_of_memory();
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
    T_NAV_TWR_vStatisticWaypointStore(TRUE);
    T_NAV_TWR_vStatisticRouteStore(TRUE);
    U_PEERWEAVE_bEnableSingleSend(TRUE);
    if (notShared) {
        T_GATEWAY_NAV_vStartBulkDeleteAll();
    } else {
        const U16 nR = T_NAV_TWR_u16GetMaxUsedRoute();
        const U16 nW = T_NAV_TWR_u16GetMaxUsedWaypoint();
        auto* routes = nR ? static_cast<BOOLEAN*>(H_MEMORY_pvMalloc(nR)) : nullptr;
        auto* waypoints = nW ? static_cast<BOOLEAN*>(H_MEMORY_pvMalloc(nW)) : nullptr;
        for (U16 i = 0; i < nR; ++i) {
            const ROUTE* rt = T_NAV_pGetRoute(i);
            routes[i] = 0;
            if (!rt || RT_COUNT(rt) == 0 || rt->u32DateTime == 0) continue;
            if ((rt->u32Word & RT_NOT_SHARED) == 0) routes[i] = 1;
            U_PEERWEAVE_vIncOfflineOperation();
        }
        for (U16 i = 0; i < nW; ++i) {
            const WAYPOINT* w = T_NAV_pGetWaypoint(i);
            waypoints[i] = 0;
            if (!w || (WP_KIND(w) != WP_KIND_WAYPOINT && WP_KIND(w) != WP_KIND_MOB)) continue;
            if (!WP_IS_LOCKED(w)) waypoints[i] = 1;
            U_PEERWEAVE_vIncOfflineOperation();
        }
        T_GATEWAY_NAV_vStartBulkShare(nR, routes, nW, waypoints);
    }
    T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
    g_wpm.input = STATE_ITEM_LIST;
    T_NAV_GROUP_vSwitchToBrowseMode();
    T_NAV_GROUP_bEnterGroup(T_NAV_GROUP_DATA_nGetRootGroup(), NAV_NO_ID);
}

void show_hide_all(bool hide) {
    U_PEERWEAVE_bEnableSingleSend(FALSE);
    wpm::start_busy();
    T_NAV_GROUP_s32ChangeAllItemShareOrHide(T_NAV_GROUP_DATA_nGetRootGroup(),
                                            hide ? CHANGE_ITEM_TO_HIDE : CHANGE_ITEM_TO_SHOW);
    wpm::stop_busy();
    U_PEERWEAVE_bEnableSingleSend(TRUE);
    T_NAV_GROUP_vSwitchToBrowseMode();
}

void T_NAV_GROUP_vCheckWPVisible(U16 g, std::bitset<NAV_MAX_WAYPOINTS>& scanned) {
    const S32 slot = NAV_GROUP_SLOT(g);
    if (slot < 0 || scanned.test(static_cast<size_t>(slot))) return;
    scanned.set(static_cast<size_t>(slot));
    const GROUP_HEADER_V1* h = wpm::group_header(g);
    if (!h || (h->u8Status & WP_HIDE)) return;
    std::bitset<NAV_MAX_WAYPOINTS> bodies;
    for (U16 b = h->u16FirstBodyIndex; b != NAV_NO_ID;) {
        const S32 bs = NAV_GROUP_SLOT(b);
        const GROUP_SLOT* s = T_NAV_pGetGroupSlot(b);
        if (bs < 0 || bodies.test(static_cast<size_t>(bs)) || !s ||
            (s->body.u8Status & WP_KIND_MASK) != WP_KIND_GROUP_BODY)
            break;
        bodies.set(static_cast<size_t>(bs));
        const GROUP_BODY_V1 body = s->body;
        for (U16 id : body.u16Item) {
            if (NAV_IS_GROUP_ID(id)) {
                T_NAV_GROUP_vCheckWPVisible(id, scanned);
            } else if (NAV_IS_ROUTE_ID(id)) {
                const ROUTE* r = wpm::route_of(id);
                if (!r || (r->u32Word & RT_HIDE) || RT_COUNT(r) == 0) continue;
                const U32 n = std::min<U32>(RT_COUNT(r), NAV_MAX_ROUTE_POINTS);
                for (U32 i = 0; i < n; ++i)
                    if (r->anWaypoint[i] < NAV_MAX_WAYPOINTS)
                        s_bWaypointInVisibleGroup.set(r->anWaypoint[i]);
            } else if (id < NAV_MAX_WAYPOINTS) {
                const WAYPOINT* w = T_NAV_pGetWaypoint(id);
                if (w && !(w->u8Status & WP_HIDE)) s_bWaypointInVisibleGroup.set(id);
            }
        }
        b = body.u16NextIndex;
    }
}

} // namespace

S32 T_NAV_GROUP_s32HandleShareLockSelectedItem(U16 uId, U16 uParentGpIndex,
                                               BOOLEAN bDestNotShared) {
    const bool locked = bDestNotShared != FALSE;
    switch (wpm::kind_of(uId)) {
    case WpmKind::group: {
        const GROUP_HEADER_V1* h = wpm::group_header(uId);
        if (!h || ((h->u8Status & WP_NOT_SHARED) != 0) == locked) return 1;
        const bool wasDefault = T_NAV_GROUP_DATA_nGetDefaultGroup() == uId;
        const U16 copy =
            T_NAV_GROUP_u16CopySelectedGroupContent(uId, uParentGpIndex, bDestNotShared);
        if (copy == NAV_NO_ID) return -1;
        if (wasDefault) T_NAV_GROUP_DATA_bSetDefaultGroup(copy);
        T_NAV_GROUP_DATA_bRemoveLink(uParentGpIndex, uId);
        return 1;
    }
    case WpmKind::waypoint:
    case WpmKind::peer:
        return share_lock_waypoint(uId, uParentGpIndex, locked);
    case WpmKind::route:
        return share_lock_route(uId, uParentGpIndex, locked);
    default:
        return 1;
    }
}

S32 T_NAV_GROUP_s32ChangeAllItemShareOrHide(U16 indexGroup, CHANGE_ITEM_MODE changeMode) {
    const GROUP_HEADER_V1* h = wpm::group_header(indexGroup);
    if (!h) return 1;
    std::bitset<NAV_MAX_WAYPOINTS> bodies;
    for (U16 b = h->u16FirstBodyIndex; b != NAV_NO_ID;) {
        const S32 bs = NAV_GROUP_SLOT(b);
        const GROUP_SLOT* s = T_NAV_pGetGroupSlot(b);
        if (bs < 0 || bodies.test(static_cast<size_t>(bs)) || !s ||
            (s->body.u8Status & WP_KIND_MASK) != WP_KIND_GROUP_BODY)
            break;
        bodies.set(static_cast<size_t>(bs));
        // Processing changes the chain: work on a copy of the body.
        const GROUP_BODY_V1 body = s->body;
        for (U16 id : body.u16Item) {
            const WpmKind k = wpm::kind_of(id);
            if (k == WpmKind::none) continue;
            if (wpm::is_mob_waypoint(id)) {
                wpm::click(false);
                continue;
            }
            if (changeMode == CHANGE_ITEM_TO_SHARE || changeMode == CHANGE_ITEM_TO_LOCK) {
                L_CLOCK_Sleep(kShareItemPauseMs);
                if (T_NAV_GROUP_s32HandleShareLockSelectedItem(
                        id, indexGroup, changeMode == CHANGE_ITEM_TO_LOCK ? TRUE : FALSE) < 0)
                    return -1;
            } else {
                if (changeMode == CHANGE_ITEM_TO_HIDE)
                    T_NAV_GROUP_vHideOneItem(id);
                else
                    T_NAV_GROUP_vShowOneItem(id);
            }
            if (k == WpmKind::lorpath)
                if (const LORPATH* p = T_NAV_pGetLorpath(id & 0x3F))
                    T_NAV_NVRAM_vSaveLorpath(p, id & 0x3F, FALSE);
        }
        b = body.u16NextIndex;
    }
    return 1;
}

void T_NAV_GROUP_vHideOneItem(U16 id) {
    set_hidden(id, true);
    T_NAV_vActivateUpdateHideStatus();
}

void T_NAV_GROUP_vShowOneItem(U16 id) {
    set_hidden(id, false);
    T_NAV_vActivateUpdateHideStatus();
}

void T_NAV_GROUP_vShareSelectedItems(void) {
    share_lock_selected(false);
}

void T_NAV_GROUP_vNoShareSelectedItems(void) {
    share_lock_selected(true);
}

void T_NAV_GROUP_vHideSelectedItems(void) {
    hide_show_selected(true);
}

void T_NAV_GROUP_vShowSelectedItems(void) {
    hide_show_selected(false);
}

void T_NAV_GROUP_vSelectAllAndShare(S32) {
    share_lock_all(false);
}

void T_NAV_GROUP_vSelectAllAndLock(S32) {
    share_lock_all(true);
}

void T_NAV_GROUP_vSelectAllAndShow(S32) {
    show_hide_all(false);
}

void T_NAV_GROUP_vSelectAllAndHide(S32) {
    show_hide_all(true);
}

void T_NAV_GROUP_vCheckWaypointInVisibleGroup(void) {
    MutexHold lock(RES_NAV_DATA);
    s_bWaypointInVisibleGroup.reset();
    std::bitset<NAV_MAX_WAYPOINTS> scanned;
    T_NAV_GROUP_vCheckWPVisible(T_NAV_GROUP_DATA_nGetRootGroup(), scanned);
}

void T_NAV_GROUP_vSetWaypointVisible(U16 id) {
    if (id < NAV_MAX_WAYPOINTS) s_bWaypointInVisibleGroup.set(id);
}

BOOLEAN T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(U32 index) {
    return index < NAV_MAX_WAYPOINTS && s_bWaypointInVisibleGroup.test(index) ? TRUE : FALSE;
}
