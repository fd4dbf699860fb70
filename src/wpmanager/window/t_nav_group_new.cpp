// Creating items: the default names and their counters, the "New" menu's
// group, waypoint and recorded-path entries, "Set As Default", and the group
// form ("Create New Group", "Edit Group", "Add/Remove").
//
// A form that creates an item advances its name counter when it opens; the
// edit window sets the counter back when the form is left without saving.
#include "wpmanager/window/t_nav_group.h"
#include "wpmanager/window/t_nav_group_actions.h"
#include "wpmanager/window/t_nav_group_forms.h"
#include "wpmanager/window/t_nav_group_priv.h"

#include "autopilot/client/u_quillon.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_clock.h"
#include "graphics/icons.h"
#include "lang/dialogs.h"
#include "lang/nav.h"
#include "lang/wpmanager.h"
#include "nav/engine/t_nav.h"
#include "nav/note/t_nav_note.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "ui/framework/t_info.h"
#include "wpmanager/names/t_nav_group_names.h"

#include <cstdio>
#include <cstring>

extern S32 g_wpmNewGroupCreated;

namespace {

constexpr int kNameLength = 11;

const ICON* const s_IconListShareLock[] = {&wpt_mngmnt_lock_icon, &wpt_mngmnt_check};
const ICON* const s_IconListShowHide[] = {&wpt_mngmnt_not_visible_icon, &wpt_mngmnt_visible_icon};

char s_groupName[kNameLength + 1];
char s_groupShared[1];
char s_groupVisible[1];
char s_createTime[64];
const char* s_groupFooter[] = {s_createTime, nullptr};
GROUP_HEADER_V1 s_groupCopy;
EDIT_FIELD s_groupRows[] = {
    {&lang::Wpm_Name, 0, EDIT_TYPE_CHAR, kNameLength, s_groupName, "CCCCCCCCCCC", 0, FALSE, nullptr,
     nullptr, 0, FALSE},
    {&lang::Wpm_Shared, -1, EDIT_TYPE_ICON_VAR, 1, s_groupShared, "V", 0, FALSE, nullptr,
     s_IconListShareLock, 2, FALSE},
    {&lang::Visible, -1, EDIT_TYPE_ICON_VAR, 1, s_groupVisible, "V", 0, FALSE, nullptr,
     s_IconListShowHide, 2, FALSE},
    {&lang::Save, -1, EDIT_TYPE_SAVE, 0, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE},
    {},
};
POPUP_EDIT_WINDOW s_groupWindow;

bool browsing_group(void) {
    return wpm::kind_of(g_wpm.currentGroup) == WpmKind::group;
}

U32 now(void) {
    U32 t = 0;
    H_DATABASE_bFetchU32(FCID("IDTM"), &t, nullptr, nullptr);
    return t;
}

void select_name_row(EDIT_FIELD* rows) {
    for (EDIT_FIELD* f = rows; f->name; ++f)
        f->highlight = -1;
    rows[0].highlight = 0;
}

BOOLEAN T_NAV_GROUP_bUpdateEditDataGroup(POPUP_EDIT_WINDOW* w) {
    auto* h = static_cast<GROUP_HEADER_V1*>(w->pData);
    memset(h->sName, 0, sizeof h->sName);
    wpm::copy_form_name(h->sName, sizeof h->sName, s_groupName);
    h->u8Status = static_cast<U8>(h->u8Status & ~(WP_NOT_SHARED | WP_HIDE));
    if (s_groupShared[0] == 0) h->u8Status |= WP_NOT_SHARED;
    if (s_groupVisible[0] == 0) h->u8Status |= WP_HIDE;
    return TRUE;
}

void enter_edit_group(U16 groupId) {
    char name[kNameLength + 1];
    wpm::name_of(groupId, name, sizeof name);
    g_wpm.editGroup = groupId;
    g_wpm.mode = MODE_EDIT_GROUP;
    g_wpmUndoCount = 0;
    snprintf(g_wpm.low, sizeof g_wpm.low, "%s %s", wpm::text(&lang::Save), name);
}

void save_new_group(const GROUP_HEADER_V1* form) {
    g_wpmNewGroupCreated = 0;
    GROUP_HEADER_V1 h{};
    h.u8Status =
        static_cast<U8>(WP_KIND_GROUP_HEADER | (form->u8Status & (WP_HIDE | WP_NOT_SHARED)));
    h.u8Icon = form->u8Icon;
    h.u32DateTime = form->u32DateTime;
    h.u16ParentIndex = g_wpm.currentGroup;
    h.u16FirstBodyIndex = NAV_NO_ID;
    memcpy(h.sName, form->sName, sizeof h.sName);
    const U32 waits = nav_nvram_wait_mark();
    const U16 id = nav_group_new_unsaved(&h);
    if (id == NAV_NO_ID) return;
    T_NAV_GROUP_DATA_bAddLink(g_wpm.currentGroup, id);
    if (nav_nvram_waits_since(waits)) wpm::say_not_stored(&lang::No_Groups);
    T_NAV_GROUP_bEnterDirectory(g_wpm.currentGroup, id);
    snprintf(g_wpm.instruction, sizeof g_wpm.instruction, "%s",
             wpm::text(&lang::Select_items_and_save));
    enter_edit_group(id);
    g_wpmGroupIndexBackupForDelete = id;
    g_wpm.input = STATE_ITEM_LIST;
    T_NAV_vActivateUpdateHideStatus();
}

void T_NAV_GROUP_vSaveGroupHeader(void* pData, U16 id) {
    const auto* form = static_cast<const GROUP_HEADER_V1*>(pData);
    if (strcmp(form->sName, " ") == 0) {
        g_wpmUndoCount = 0;
        g_wpm.input = STATE_ITEM_LIST;
        T_NAV_GROUP_vRefreshDirectory();
        g_wpmNewGroupCreated = 0;
        return;
    }
    if (id == NAV_NO_ID) {
        save_new_group(form);
        return;
    }
    const GROUP_HEADER_V1* stored = wpm::group_header(id);
    if (!stored) return;
    GROUP_HEADER_V1 h = *stored;
    memcpy(h.sName, form->sName, sizeof h.sName);
    h.u8Status = static_cast<U8>((h.u8Status & ~WP_HIDE) | (form->u8Status & WP_HIDE));
    U16 shown = id;
    if ((h.u8Status & WP_NOT_SHARED) == (form->u8Status & WP_NOT_SHARED)) {
        T_NAV_GROUP_DATA_bModifyGroup(id, &h);
    } else {
        // A group changes partition as a copy of itself and its content.
        const bool wasDefault = T_NAV_GROUP_DATA_nGetDefaultGroup() == id;
        const U16 copy = T_NAV_GROUP_u16CopySelectedGroupContent(
            id, h.u16ParentIndex, (form->u8Status & WP_NOT_SHARED) != 0 ? TRUE : FALSE);
        if (copy == NAV_NO_ID) {
            wpm::refuse_share_change(&lang::No_Groups);
            return;
        }
        if (const GROUP_HEADER_V1* c = wpm::group_header(copy)) {
            GROUP_HEADER_V1 renamed = *c;
            memcpy(renamed.sName, form->sName, sizeof renamed.sName);
            renamed.u8Status =
                static_cast<U8>((renamed.u8Status & ~WP_HIDE) | (form->u8Status & WP_HIDE));
            T_NAV_GROUP_DATA_bModifyGroup(copy, &renamed);
        }
        if (wasDefault) T_NAV_GROUP_DATA_bSetDefaultGroup(copy);
        T_NAV_GROUP_DATA_bRemoveLink(g_wpm.currentGroup, id);
        shown = copy;
    }
    T_NAV_GROUP_bEnterDirectory(g_wpm.currentGroup, shown);
    T_NAV_GROUP_vSwitchToBrowseMode();
    g_wpm.editGroup = shown;
    g_wpmUndoCount = 0;
    g_wpm.input = STATE_ITEM_LIST;
    T_NAV_vActivateUpdateHideStatus();
}

void open_group_form(LANG_TEXT* title, U16 id, bool newGroup) {
    s_groupRows[3].name = newGroup ? &lang::Add_Items : &lang::Save;
    select_name_row(s_groupRows);
    BOOLEAN disabled = TRUE;
    U8 shared = 1;
    T_NAV_GROUP_vOperateShareProperty(&disabled, &shared);
    s_groupRows[1].bDisabled = disabled;
    s_groupShared[0] = static_cast<char>(shared);
    s_groupVisible[0] = 1;
    if (!newGroup) {
        s_groupShared[0] = (s_groupCopy.u8Status & WP_NOT_SHARED) ? 0 : 1;
        s_groupVisible[0] = (s_groupCopy.u8Status & WP_HIDE) ? 0 : 1;
    } else {
        s_groupCopy.u8Status = shared ? 0 : WP_NOT_SHARED;
    }
    snprintf(s_createTime, sizeof s_createTime, "%s",
             T_NAV_GROUP_sGetCreateTimeText(s_groupCopy.u32DateTime));
    const S32 h = static_cast<S32>(wpm::font_height());
    wpm::open_form(&s_groupWindow, title, s_groupRows, (h + 15) * 6 - 9, s_groupFooter);
    s_groupWindow.pUpdateDataFunc = T_NAV_GROUP_bUpdateEditDataGroup;
    s_groupWindow.pSaveFunc = T_NAV_GROUP_vSaveGroupHeader;
    s_groupWindow.pData = &s_groupCopy;
    s_groupWindow.u32Index = id;
}

} // namespace

namespace wpm {

void copy_form_name(char* out, size_t size, const char* text) {
    size_t n = strnlen(text, size);
    // Trailing blanks go, but the first character stays.
    while (n > 1 && text[n - 1] == ' ')
        --n;
    memcpy(out, text, n);
    if (n < size) out[n] = '\0';
}

void open_form(POPUP_EDIT_WINDOW* w, LANG_TEXT* title, EDIT_FIELD* rows, S32 height,
               const char* const* footer) {
    *w = POPUP_EDIT_WINDOW{};
    w->parent = POPUP_WINDOW{
        title,   TRUE,   {288, (480 - height) / 2},   384,
        height,  footer, T_NAV_GROUP_vEditWindowDraw, T_NAV_GROUP_bEditWindowHandleKeys,
        nullptr, nullptr};
    w->pEditFields = rows;
    w->bDirty = FALSE;
    wpm::remember_form_values(rows);
    g_wpm.popup = &w->parent;
    wpm::redraw();
}

const ICON* const* share_icons(void) {
    return s_IconListShareLock;
}
const ICON* const* show_icons(void) {
    return s_IconListShowHide;
}

} // namespace wpm

void T_NAV_GROUP_vOperateShareProperty(BOOLEAN* pbDisabled, U8* pu8Shared) {
    const U16 d = g_wpm.currentGroup;
    if (const GROUP_HEADER_V1* h = wpm::group_header(d)) {
        *pu8Shared = (h->u8Status & WP_NOT_SHARED) ? 0 : 1;
    } else if (wpm::kind_of(d) == WpmKind::route) {
        if (const ROUTE* r = wpm::route_of(d)) *pu8Shared = (r->u32Word & RT_NOT_SHARED) ? 0 : 1;
    } else {
        *pu8Shared = 1;
    }
    *pbDisabled = d == T_NAV_GROUP_DATA_nGetRootGroup() ? FALSE : TRUE;
}

const char* T_NAV_GROUP_sGetCreateTimeText(U32 u32DateTime) {
    static char text[64];
    char t[16] = "", d[16] = "";
    T_INFO_vFormatTime(static_cast<time_t>(u32DateTime), TRUE, TRUE, t, d, nullptr);
    snprintf(text, sizeof text, "%s: %s %s", wpm::text(&lang::Created), t, d);
    return text;
}

void T_NAV_GROUP_vNewGroup(S32) {
    memset(s_groupName, 0, sizeof s_groupName);
    s_groupCopy = GROUP_HEADER_V1{};
    snprintf(s_groupName, sizeof s_groupName, "%s", T_NAV_GROUP_pGetDefaultGroupName());
    if (!browsing_group()) return;
    if (!T_NAV_vRoomForWptOrGroup(FALSE)) {
        T_NAV_vSetNavUIError(&lang::No_Groups);
        wpm::click(false);
        return;
    }
    s_groupCopy.u32DateTime = now();
    g_wpmNewGroupCreated = 1;
    open_group_form(&lang::Create_New_Group, NAV_NO_ID, true);
}

void T_NAV_GROUP_vEditGroup(S32) {
    const U16 id = wpm::highlighted_id();
    memset(s_groupName, 0, sizeof s_groupName);
    const GROUP_HEADER_V1* h = wpm::group_header(id);
    if (!h) return;
    s_groupCopy = *h;
    wpm::name_of(id, s_groupName, sizeof s_groupName);
    open_group_form(&lang::Edit_group, id, false);
}

void T_NAV_GROUP_vAddRemoveGroup(S32) {
    const U16 id = wpm::highlighted_id();
    if (!wpm::group_header(id)) return;
    char name[kNameLength + 1];
    wpm::name_of(id, name, sizeof name);
    enter_edit_group(id);
    snprintf(g_wpm.instruction, sizeof g_wpm.instruction, "%s: %s, %s %s",
             wpm::text(&lang::Edit_group), name, wpm::text(&lang::then_select),
             wpm::text(&lang::Save));
}

void T_NAV_GROUP_vSetAsDefaultGroup(S32) {
    switch (wpm::kind_of(g_wpm.currentGroup)) {
    case WpmKind::group:
        T_NAV_GROUP_DATA_bSetDefaultGroup(g_wpm.currentGroup);
        T_NAV_GROUP_vSwitchToBrowseMode();
        return;
    case WpmKind::route:
        T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(wpm::text(&lang::Only_Group_Set_As_Default), 2);
        L_CLOCK_Sleep(250);
        wpm::click(false);
        return;
    default:
        return;
    }
}

void T_NAV_GROUP_vNewLorpath(S32) {
    U_QUILLON_vRecord(TRUE);
}

void T_NAV_GROUP_vStopLorpathRecording(S32) {
    U_QUILLON_vRecord(FALSE);
}
