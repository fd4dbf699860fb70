// Route editing: the route form ("Edit Route", "New Route" with its "Plan
// Route", the chart-side edit), "Save as Route", Add/Remove, the reorder mode
// and the removal of a point from the browsed route.
//
// The backup that "Exit and Discard?" writes back belongs to the edit that
// took it: a new route's edit starts without one, so a discard never writes
// an older backup of another route over a route.
#include "wpmanager/window/t_nav_group.h"
#include "wpmanager/window/t_nav_group_actions.h"
#include "wpmanager/window/t_nav_group_forms.h"
#include "wpmanager/window/t_nav_group_priv.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "lang/dialogs.h"
#include "lang/nav.h"
#include "lang/wpmanager.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_alarm.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "wpmanager/names/t_nav_group_names.h"
#include "nav/note/t_nav_note.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

extern S32 g_wpmNewRouteCreated;

namespace {

constexpr int kNameLength = 19;
constexpr const char* kNameMask = "CCCCCCCCCCCCCCCCCCC";
constexpr S16 kValueColumn = 21;

char s_name[kNameLength + 1];
char s_shared[1];
char s_visible[1];
char s_footerText[64];
const char* s_footer[] = {s_footerText, nullptr};
ROUTE s_copy;
EDIT_FIELD s_rows[] = {
    {&lang::Wpm_Name, 0, EDIT_TYPE_CHAR, kNameLength, s_name, kNameMask, kValueColumn, FALSE,
     nullptr, nullptr, 0, FALSE},
    {&lang::Wpm_Shared, -1, EDIT_TYPE_ICON_VAR, 1, s_shared, "V", kValueColumn, FALSE, nullptr,
     nullptr, 2, FALSE},
    {&lang::Visible, -1, EDIT_TYPE_ICON_VAR, 1, s_visible, "V", kValueColumn, FALSE, nullptr,
     nullptr, 2, FALSE},
    {&lang::Save, -1, EDIT_TYPE_SAVE, 0, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE},
    {},
};
enum Row { kName, kShared, kVisible, kButton };
POPUP_EDIT_WINDOW s_window;

// "Save as Route".
char s_saveAsName[kNameLength + 1];
EDIT_FIELD s_saveAsRows[] = {
    {&lang::Wpm_Name, 0, EDIT_TYPE_CHAR, kNameLength, s_saveAsName, kNameMask, kValueColumn, FALSE,
     nullptr, nullptr, 0, FALSE},
    {&lang::Save, -1, EDIT_TYPE_SAVE, 0, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE},
    {},
};
POPUP_EDIT_WINDOW s_saveAsWindow;
ROUTE s_saveAsCopy;

ROUTE* stored_route(U16 id) {
    return wpm::kind_of(id) == WpmKind::route && wpm::route_of(id)
               ? T_NAV_pGetRoute(NAV_ROUTE_INDEX(id))
               : nullptr;
}

bool refuse_travelled(U16 id) {
    if (!T_NAV_bIsRouteActive(NAV_ROUTE_INDEX(id))) return false;
    T_NAV_vSetNavUINote(&lang::Data_In_Use, nullptr, FALSE);
    wpm::click(false);
    return true;
}

void select_name_row(EDIT_FIELD* rows) {
    for (EDIT_FIELD* f = rows; f->name; ++f)
        f->highlight = -1;
    rows[0].highlight = 0;
}

// The rows of the route form; the share row from the browsed directory.
void fill_rows(const ROUTE* r) {
    s_rows[kShared].pDisplayList = wpm::share_icons();
    s_rows[kVisible].pDisplayList = wpm::show_icons();
    select_name_row(s_rows);
    memset(s_name, 0, sizeof s_name);
    BOOLEAN disabled = TRUE;
    U8 shared = 1;
    T_NAV_GROUP_vOperateShareProperty(&disabled, &shared);
    s_rows[kShared].bDisabled = disabled;
    s_shared[0] = static_cast<char>(shared);
    s_visible[0] = 1;
    s_footerText[0] = '\0';
    if (!r) return;
    memcpy(s_name, r->sName, strnlen(r->sName, kNameLength));
    s_shared[0] = RT_IS_LOCKED(r) ? 0 : 1;
    s_visible[0] = (r->u32Word & RT_HIDE) ? 0 : 1;
    s_copy = *r;
    snprintf(s_footerText, sizeof s_footerText, "%s",
             T_NAV_GROUP_sGetCreateTimeText(r->u32DateTime));
}

void open_route_form(LANG_TEXT* title, LANG_TEXT* button, U16 id) {
    s_rows[kButton].name = button;
    const S32 h = static_cast<S32>(wpm::font_height());
    wpm::open_form(&s_window, title, s_rows, (h + 15) * 6 - 9, s_footer);
    s_window.pUpdateDataFunc = T_NAV_GROUP_bUpdateEditDataRoute;
    s_window.pSaveFunc = T_NAV_GROUP_vSaveRouteHeader;
    s_window.pData = &s_copy;
    s_window.u32Index = id;
}

void edit_texts(U16 id, bool instructionToo) {
    char name[kNameLength + 1];
    wpm::name_of(id, name, sizeof name);
    snprintf(g_wpm.low, sizeof g_wpm.low, "%s %s", wpm::text(&lang::Save), name);
    if (instructionToo)
        snprintf(g_wpm.instruction, sizeof g_wpm.instruction, "%s: %s, %s %s",
                 wpm::text(&lang::Edit_Route), name, wpm::text(&lang::then_select),
                 wpm::text(&lang::Save));
}

void take_backup(U16 id) {
    if (const ROUTE* r = stored_route(id)) {
        g_wpmRouteBackupForEdit = *r;
        g_wpmRouteIndexBackupForEdit = id;
    }
}

void save_new_route(const ROUTE* form) {
    g_wpmNewRouteCreated = 0;
    ROUTE r{};
    r.u32Word = form->u32Word;
    r.u32DateTime = form->u32DateTime;
    memcpy(r.sName, form->sName, sizeof r.sName);
    memcpy(r.anWaypoint, form->anWaypoint, sizeof r.anWaypoint);
    T_NAV_vActivateUpdateHideStatus();
    const U32 waits = nav_nvram_wait_mark();
    const U16 index = T_NAV_nAddRoute(&r);
    if (index == NAV_NO_ID || index >= NAV_MAX_ROUTES) return;
    const U16 id = static_cast<U16>(NAV_ID_ROUTE_BASE + index);
    T_NAV_GROUP_DATA_bAddLink(g_wpm.currentGroup, id);
    if (nav_nvram_waits_since(waits)) wpm::say_not_stored(&lang::No_Routes);
    // Discarding the edit deletes the new route again; no older backup of
    // another route may be written back by that discard.
    g_wpmNewAddedItemParentGroupID = g_wpm.currentGroup;
    g_wpmRouteIndexBackupForDelete = id;
    g_wpmRouteIndexBackupForEdit = NAV_NO_ID;
    T_NAV_GROUP_bEnterDirectory(g_wpm.currentGroup, id);
    snprintf(g_wpm.instruction, sizeof g_wpm.instruction, "%s",
             wpm::text(&lang::Select_items_and_save));
    edit_texts(id, false);
    g_wpm.mode = MODE_EDIT_ROUTE;
    g_wpm.input = STATE_ITEM_LIST;
    g_wpm.editGroup = id;
}

BOOLEAN T_NAV_GROUP_bUpdateSaveAsDataRoute(POPUP_EDIT_WINDOW* w) {
    auto* c = static_cast<ROUTE*>(w->pData);
    memset(c->sName, 0, sizeof c->sName);
    wpm::copy_form_name(c->sName, sizeof c->sName, s_saveAsName);
    const ROUTE* src = stored_route(w->u32Index);
    if (!src) return TRUE;
    if (strncmp(c->sName, src->sName, sizeof c->sName) == 0) {
        T_NAV_vSetNavUIError(&lang::Must_specify_new_name);
        return FALSE;
    }
    c->u32Word = src->u32Word;
    c->u32DateTime = src->u32DateTime;
    memcpy(c->anWaypoint, src->anWaypoint, sizeof c->anWaypoint);
    return TRUE;
}

void T_NAV_GROUP_vSaveAsRouteHeader(void* pData, U16 sourceId) {
    const auto* c = static_cast<const ROUTE*>(pData);
    if (wpm::kind_of(sourceId) == WpmKind::route) T_NAV_bStoreOldRoute(NAV_ROUTE_INDEX(sourceId));
    ROUTE r = *c;
    T_NAV_vActivateUpdateHideStatus();
    const U16 index = T_NAV_nAddRoute(&r);
    if (index == NAV_NO_ID || index >= NAV_MAX_ROUTES) {
        T_NAV_vSetNavUIError(&lang::No_Routes);
        return;
    }
    const U16 id = static_cast<U16>(NAV_ID_ROUTE_BASE + index);
    T_NAV_GROUP_DATA_bAddLink(g_wpm.currentGroup, id);
    T_NAV_bSaveRoute(index, &r, FALSE);
    g_wpmRouteBackupForEdit = *c;
    g_wpmRouteIndexBackupForEdit = id;
    T_NAV_GROUP_bEnterDirectory(g_wpm.currentGroup, id);
}

// The browsed route's points into the list, the rows kept where they were.
void relist_route(const ROUTE* r) {
    const U16 first = g_wpm.firstShown, high = g_wpm.highlight;
    std::fill(std::begin(g_wpm.list), std::end(g_wpm.list), NAV_NO_ID);
    g_wpm.listCount = static_cast<U16>(RT_POINTS(r));
    std::copy_n(r->anWaypoint, g_wpm.listCount, g_wpm.list);
    g_wpm.firstShown = first;
    wpm::fill_window();
    g_wpm.highlight = high;
}

} // namespace

BOOLEAN T_NAV_GROUP_bUpdateEditDataRoute(POPUP_EDIT_WINDOW* pWindow) {
    auto* c = static_cast<ROUTE*>(pWindow->pData);
    memset(c->sName, 0, sizeof c->sName);
    wpm::copy_form_name(c->sName, sizeof c->sName, s_name);
    c->u32Word &= ~(RT_NOT_SHARED | RT_HIDE);
    if (s_shared[0] == 0) c->u32Word |= RT_NOT_SHARED;
    if (s_visible[0] == 0) c->u32Word |= RT_HIDE;
    return TRUE;
}

void T_NAV_GROUP_vSaveRouteHeader(void* pData, U16 id) {
    const auto* c = static_cast<const ROUTE*>(pData);
    if (!c) return;
    if (strcmp(c->sName, " ") == 0) {
        g_wpm.input = STATE_ITEM_LIST;
        T_NAV_GROUP_vRefreshDirectory();
        g_wpmNewRouteCreated = 0;
        return;
    }
    if (id == NAV_NO_ID) {
        save_new_route(c);
        return;
    }
    ROUTE* stored = stored_route(id);
    if (!stored) return;
    const U16 index = NAV_ROUTE_INDEX(id);
    T_NAV_bStoreOldRoute(index);
    ROUTE r = *stored;
    memcpy(r.sName, c->sName, sizeof r.sName);
    U16 shown = id;
    if ((r.u32Word & RT_NOT_SHARED) != (c->u32Word & RT_NOT_SHARED)) {
        // A route changes partition as a copy of itself; the collection
        // drops the old one when nothing else links it.
        ROUTE wanted = r;
        wanted.u32Word = (r.u32Word & RT_COUNT_MASK) | (c->u32Word & (RT_NOT_SHARED | RT_HIDE));
        const U16 copy = T_NAV_GROUP_u16CopyRouteContent(&wanted);
        if (wpm::kind_of(copy) != WpmKind::route) {
            wpm::refuse_share_change(&lang::No_Routes);
            return;
        }
        if (T_NAV_GROUP_DATA_bAddLink(g_wpm.currentGroup, copy))
            T_NAV_GROUP_DATA_bRemoveLink(g_wpm.currentGroup, id);
        T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
        shown = copy;
    } else {
        r.u32Word = (r.u32Word & RT_NOT_SHARED) | (c->u32Word & (RT_COUNT_MASK | RT_HIDE));
        memcpy(r.anWaypoint, c->anWaypoint, sizeof r.anWaypoint);
        T_NAV_bSaveRoute(index, &r, FALSE);
    }
    g_wpmRouteBackupForEdit = *c;
    g_wpmRouteIndexBackupForEdit = shown;
    T_NAV_GROUP_bEnterDirectory(g_wpm.currentGroup, shown);
    T_NAV_GROUP_vSwitchToBrowseMode();
    g_wpm.editGroup = shown;
    g_wpm.input = STATE_ITEM_LIST;
}

void T_NAV_GROUP_vEditRoute(S32) {
    const U16 id = wpm::highlighted_id();
    if (wpm::kind_of(id) != WpmKind::route || refuse_travelled(id)) return;
    fill_rows(stored_route(id));
    open_route_form(&lang::Edit_Route, &lang::Save, id);
}

BOOLEAN T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup(U16 u16Route) {
    const U16 id = static_cast<U16>(NAV_ID_ROUTE_BASE + u16Route);
    log_me("[%d]%s: route index to edit = %d\n", __LINE__, __func__, u16Route);
    log_me("[%d]%s: big index = %d\n", __LINE__, __func__, id);
    MutexHold lock(RES_NAV_DATA);
    g_wpm.currentGroup = NAV_NO_ID;
    s_copy = ROUTE{};
    fill_rows(u16Route < NAV_MAX_ROUTES ? stored_route(id) : nullptr);
    s_rows[kShared].bDisabled = TRUE;
    open_route_form(&lang::Edit_Route, &lang::Save, id);
    s_window.parent.pDestoryFunc = T_NAV_GROUP_vExitDialog;
    wpm::open_outside(MODE_WAYPOINTSETTINGS);
    wpm::click(true);
    return FALSE;
}

void T_NAV_GROUP_vNewRoute(S32) {
    S32 lat = 0, lon = 0;
    BOOLEAN latValid = FALSE, lonValid = FALSE;
    if (!H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &latValid, nullptr) || !latValid ||
        !H_DATABASE_bFetchS32(FCID("ILON"), &lon, &lonValid, nullptr) || !lonValid) {
        T_NAV_vSetNavUIError(&lang::Fix_Required);
        wpm::click(false);
        return;
    }
    s_copy = ROUTE{};
    const char* name = T_NAV_GROUP_pGetDefaultRouteName();
    if (!name) {
        T_NAV_vSetNavUIError(&lang::No_Routes);
        wpm::click(false);
        return;
    }
    if (wpm::kind_of(g_wpm.currentGroup) != WpmKind::group) return;
    fill_rows(nullptr);
    snprintf(s_name, sizeof s_name, "%s", name);
    s_copy.u32Word = s_shared[0] ? 0 : RT_NOT_SHARED;
    H_DATABASE_bFetchU32(FCID("IDTM"), &s_copy.u32DateTime, nullptr, nullptr);
    snprintf(s_footerText, sizeof s_footerText, "%s",
             T_NAV_GROUP_sGetCreateTimeText(s_copy.u32DateTime));
    g_wpmNewRouteCreated = 1;
    open_route_form(&lang::New_Route, &lang::Plan_Route, NAV_NO_ID);
}

void T_NAV_GROUP_vSaveAsRoute(S32) {
    const U16 id = wpm::highlighted_id();
    const ROUTE* r = stored_route(id);
    if (!r) return;
    memset(s_saveAsName, 0, sizeof s_saveAsName);
    memcpy(s_saveAsName, r->sName, strnlen(r->sName, kNameLength));
    select_name_row(s_saveAsRows);
    s_saveAsCopy = ROUTE{};
    wpm::open_form(&s_saveAsWindow, &lang::Save_as_Route, s_saveAsRows,
                   3 * (static_cast<S32>(wpm::font_height()) + 15), nullptr);
    s_saveAsWindow.pUpdateDataFunc = T_NAV_GROUP_bUpdateSaveAsDataRoute;
    s_saveAsWindow.pSaveFunc = T_NAV_GROUP_vSaveAsRouteHeader;
    s_saveAsWindow.pData = &s_saveAsCopy;
    s_saveAsWindow.u32Index = id;
}

void T_NAV_GROUP_vAddRemoveRoute(S32) {
    const U16 id = wpm::highlighted_id();
    if (wpm::kind_of(id) != WpmKind::route || refuse_travelled(id) || !stored_route(id)) return;
    edit_texts(id, true);
    g_wpm.mode = MODE_EDIT_ROUTE;
    g_wpm.editGroup = id;
    take_backup(id);
}

void T_NAV_GROUP_vRouteEditReorder(S32) {
    const U16 id = g_wpm.currentGroup;
    if (wpm::kind_of(id) != WpmKind::route || refuse_travelled(id)) return;
    g_wpm.editGroup = id;
    const ROUTE* r = stored_route(id);
    if (!r || RT_POINTS(r) <= 1) return;
    snprintf(g_wpm.instruction, sizeof g_wpm.instruction, "%s",
             wpm::text(&lang::Up_Down_to_move_waypoint));
    // From the browsed route this begins an edit; inside an edit the backup
    // taken when it began stays, so a discard undoes the whole edit.
    if (g_wpm.mode == MODE_BROWSE) take_backup(id);
    g_wpm.mode = MODE_REORDER_WAYPOINT_IN_ROUTE;
}

void T_NAV_GROUP_vRouteEditChangeWaypointOrder(U16 u16ListIndex, S32 bUp) {
    MutexHold lock(RES_NAV_DATA);
    ROUTE* r = stored_route(g_wpm.currentGroup);
    if (!r) return;
    const U32 n = RT_POINTS(r);
    if (n <= 1) return;
    if (bUp && u16ListIndex >= 1 && u16ListIndex < n)
        std::swap(r->anWaypoint[u16ListIndex - 1], r->anWaypoint[u16ListIndex]);
    else if (!bUp && u16ListIndex + 1u < n)
        std::swap(r->anWaypoint[u16ListIndex], r->anWaypoint[u16ListIndex + 1]);
    else
        return;
    relist_route(r);
}

void T_NAV_GROUP_vRouteEditDelete(S32) {
    const U16 route = g_wpm.currentGroup;
    if (!stored_route(route)) return;
    const U16 row = static_cast<U16>(g_wpm.firstShown + g_wpm.highlight);
    T_NAV_bStoreOldRoute(NAV_ROUTE_INDEX(route));
    T_NAV_GROUP_DATA_bRouteRemoveLink(route, wpm::highlighted_id());
    // The highlight stays on the row, now the next point (or the last one).
    const ROUTE* r = stored_route(route);
    const U32 n = r ? RT_POINTS(r) : 0;
    const U16 next = n == 0 ? NAV_NO_ID : r->anWaypoint[std::min<U32>(row, n - 1)];
    T_NAV_GROUP_bEnterRoute(route, next);
}
