// Duplicate and move: one highlighted item or the marked items are taken,
// the user browses to the destination and pastes there. Duplicating links
// the same record once more; moving links it at the destination and drops
// the old link. Records are copied only into a destination of the other
// share state (never into the root, which holds both). The marked
// waypoints' new icon is set here too.
#include "wpmanager/window/t_nav_group.h"
#include "wpmanager/window/t_nav_group_actions.h"
#include "wpmanager/window/t_nav_group_forms.h"
#include "wpmanager/window/t_nav_group_priv.h"

#include "core/runtime/l_clock.h"
#include "lang/dialogs.h"
#include "lang/nav.h"
#include "lang/wpmanager.h"
#include "nav/engine/t_nav.h"
#include "nav/note/t_nav_note.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_store.h"
#include "unitlink/client/u_peerweave.h"

#include <cstring>
#include <string>

namespace {

// The unit link paces its transfer by this pause after each item moved
// into a group.
constexpr S32 kMovePauseMs = 250;

bool s_bCutSelectedItems = false;

void total_note(LANG_TEXT* text, int count) {
    std::string s = wpm::text(text);
    const size_t at = s.find("{XXX}");
    if (at != std::string::npos) s.replace(at, 5, std::to_string(count));
    T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(s.c_str(), 2);
}

void enter_paste(bool cut) {
    snprintf(g_wpm.low, sizeof g_wpm.low, "%s", wpm::text(&lang::Paste_here));
    snprintf(g_wpm.instruction, sizeof g_wpm.instruction, "%s",
             wpm::text(&lang::Select_Directory_to_Paste));
    g_wpm.highlight = 0;
    s_bCutSelectedItems = cut;
    g_wpm.mode = MODE_PASTE;
    g_wpm.input = STATE_ITEM_LIST;
}

void take_highlighted(bool cut) {
    const U16 id = wpm::highlighted_id();
    if (wpm::is_mob_waypoint(id)) {
        wpm::click(false);
        return;
    }
    g_wpm.selected[0] = id;
    g_wpm.selectedParent[0] = g_wpm.currentGroup;
    g_wpm.selectedGrandparent[0] = g_wpm.parentGroup;
    g_wpm.selectedCount = 1;
    enter_paste(cut);
}

bool record_locked(U16 id) {
    if (const WAYPOINT* w = NAV_IS_WAYPOINT_ID(id) ? T_NAV_pGetWaypoint(id) : nullptr)
        return WP_IS_LOCKED(w);
    if (const ROUTE* r = wpm::route_of(id)) return (r->u32Word & RT_NOT_SHARED) != 0;
    if (const GROUP_HEADER_V1* h = wpm::group_header(id)) return (h->u8Status & WP_NOT_SHARED) != 0;
    return false;
}

// The item to link into a destination of state L: itself, or a copy in
// that state (an identical record reused). `copied` tells a copy was made.
U16 in_state(U16 id, bool L, U16 dest, bool* copied) {
    const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
    switch (wpm::kind_of(id)) {
    case WpmKind::waypoint:
    case WpmKind::peer: {
        if (dest == root || record_locked(id) == L) return id;
        WAYPOINT w = *T_NAV_pGetWaypoint(id);
        w.u8Status = static_cast<U8>((w.u8Status & ~WP_NOT_SHARED) | (L ? WP_NOT_SHARED : 0));
        U16 c = T_NAV_TWR_u16FindWaypoint(&w);
        if (c == NAV_NO_ID) {
            c = T_NAV_nAddWaypoint(&w, FALSE);
            *copied = c != NAV_NO_ID;
        }
        return c;
    }
    case WpmKind::route: {
        if (dest == root || record_locked(id) == L) return id;
        ROUTE r = *wpm::route_of(id);
        r.u32Word = (r.u32Word & ~RT_NOT_SHARED) | (L ? RT_NOT_SHARED : 0);
        const U16 c = wpm::copy_route_content(&r);
        *copied = c != NAV_NO_ID;
        return c;
    }
    case WpmKind::group:
        // The store's link makes the deep copy in the destination's state.
        if (record_locked(id) != L) *copied = true;
        return id;
    default:
        return id;
    }
}

void T_NAV_GROUP_vSaveWaypointIconForMultiSelect(void* pData, U16) {
    const U8 icon = *static_cast<const U8*>(pData);
    for (U16 i = 0; i < g_wpm.selectedCount; ++i) {
        const U16 id = g_wpm.selected[i];
        const WAYPOINT* w = NAV_IS_WAYPOINT_ID(id) ? T_NAV_pGetWaypoint(id) : nullptr;
        if (!w || w->u8Icon == 30) continue;
        WAYPOINT c = *w;
        c.u8Icon = icon;
        if (!T_GATEWAY_bLocalSupportGroupNavData() && !WP_IS_LOCKED(&c))
            U_PEERWEAVE_u16SendWayPointEdit(id, &c);
        T_NAV_vSaveWaypoint(id, &c, FALSE, FALSE);
    }
    wpm::end_run();
}

void T_NAV_GROUP_vCancelWaypointIconForMultiSelect(U16) {
    g_wpm.s_FuncPtr_MultiSelectDone = T_NAV_GROUP_vSetWaypointIconForSelectedItems;
    g_wpm.multiSelectKind = GROUP_MULTI_SELECT_SETWAYPOINTICON;
}

} // namespace

void T_NAV_GROUP_vCutSelectedItems(void) {
    enter_paste(true);
}

void T_NAV_GROUP_vCopySelectedItems(void) {
    enter_paste(false);
}

void T_NAV_GROUP_vCopyHighlightedItem(S32) {
    take_highlighted(false);
}

void T_NAV_GROUP_vCutHighlightedItem(S32) {
    take_highlighted(true);
}

void T_NAV_GROUP_vDupicateRoute(S32) {
    take_highlighted(false);
}
void T_NAV_GROUP_vDupicateTrack(S32) {
    take_highlighted(false);
}
void T_NAV_GROUP_vDupicateLorpath(S32) {
    take_highlighted(false);
}
void T_NAV_GROUP_vMoveTrack(S32) {
    take_highlighted(true);
}
void T_NAV_GROUP_vMoveLorpath(S32) {
    take_highlighted(true);
}
void T_NAV_GROUP_vMoveRoute(S32) {
    take_highlighted(true);
    T_NAV_vActivateUpdateHideStatus();
}
void T_NAV_GROUP_vMoveGroup(S32) {
    take_highlighted(true);
    T_NAV_vActivateUpdateHideStatus();
}

void T_NAV_GROUP_vPasteSelectedItems(S32) {
    const U16 dest = g_wpm.currentGroup;
    bool L = false;
    const bool intoGroup = wpm::group_header(dest) != nullptr;
    if (intoGroup)
        L = (wpm::group_header(dest)->u8Status & WP_NOT_SHARED) != 0;
    else if (const ROUTE* r = wpm::route_of(dest))
        L = (r->u32Word & RT_NOT_SHARED) != 0;
    else
        return;
    wpm::start_busy();
    if (!s_bCutSelectedItems) {
        int count = 0;
        bool groupMet = false;
        for (U16 i = 0; i < g_wpm.selectedCount; ++i) {
            const U16 id = g_wpm.selected[i];
            if (id == NAV_NO_ID || g_wpm.selectedParent[i] == NAV_NO_ID) continue;
            const WpmKind k = wpm::kind_of(id);
            if (k == WpmKind::group) {
                if (!groupMet)
                    T_NAV_vSetNavUINoteWithTimeout(&lang::All_except_groups_copied, nullptr, 2,
                                                   FALSE);
                groupMet = true;
                continue;
            }
            if ((intoGroup || k == WpmKind::waypoint || k == WpmKind::peer) &&
                T_NAV_GROUP_DATA_bAddLink(dest, id))
                ++count;
        }
        if (!groupMet) total_note(&lang::Total_items_copied, count);
    } else if (T_NAV_GROUP_bItemSelected(dest, g_wpm.parentGroup, g_wpm.parentGroup)) {
        T_NAV_vSetNavUINoteWithTimeout(&lang::Cannot_move_into, nullptr, 2, FALSE);
    } else {
        int count = 0;
        bool copied = false;
        for (U16 i = 0; i < g_wpm.selectedCount; ++i) {
            const U16 id = g_wpm.selected[i], parent = g_wpm.selectedParent[i];
            if (id == NAV_NO_ID || parent == NAV_NO_ID) continue;
            const WpmKind k = wpm::kind_of(id);
            if (!intoGroup && k != WpmKind::waypoint && k != WpmKind::peer) continue;
            const U16 link = in_state(id, L, dest, &copied);
            // A table too full for the copy leaves the item where it was.
            if (link == NAV_NO_ID || !T_NAV_GROUP_DATA_bAddLink(dest, link)) continue;
            if (intoGroup) L_CLOCK_Sleep(kMovePauseMs);
            T_NAV_GROUP_DATA_bRemoveLink(parent, id);
            ++count;
        }
        total_note(&lang::Total_items_moved, count);
        if (copied)
            T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
    }
    wpm::end_run();
    wpm::stop_busy();
}

void T_NAV_GROUP_vSelectMultipleAndSetWaypointIcon(S32) {
    g_wpm.selectedCount = 0;
    g_wpm.mode = MODE_MULTI_SELECT;
    g_wpm.highlight = 0;
    g_wpm.input = STATE_ITEM_LIST;
    snprintf(g_wpm.low, sizeof g_wpm.low, "%s", wpm::text(&lang::Select_Icon));
    snprintf(g_wpm.instruction, sizeof g_wpm.instruction, "%s %s",
             wpm::text(&lang::Select_items_to), wpm::text(&lang::Set_Waypoint_Icon));
    g_wpm.s_FuncPtr_MultiSelectDone = T_NAV_GROUP_vSetWaypointIconForSelectedItems;
    g_wpm.multiSelectKind = GROUP_MULTI_SELECT_SETWAYPOINTICON;
}

void T_NAV_GROUP_vSetWaypointIconForSelectedItems(void) {
    wpm::open_icon_form(T_NAV_GROUP_vSaveWaypointIconForMultiSelect,
                        T_NAV_GROUP_vCancelWaypointIconForMultiSelect);
}
