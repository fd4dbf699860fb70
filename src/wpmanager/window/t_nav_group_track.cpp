// The saved-track and recorded-path forms: "Edit Track" (name, visibility,
// line style and colour), "Save as Track", which copies a whole track body
// under a new name, and "Edit Lorpath", from the list or from the chart.
#include "wpmanager/window/t_nav_group.h"
#include "wpmanager/window/t_nav_group_actions.h"
#include "wpmanager/window/t_nav_group_forms.h"
#include "wpmanager/window/t_nav_group_priv.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "lang/dialogs.h"
#include "lang/nav.h"
#include "lang/wpmanager.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_alarm.h"
#include "nav/engine/t_nav_items.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "nav/note/t_nav_note.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kTrackNameLength = 19;
constexpr int kLorpathNameLength = 11;
constexpr const char* kNameMask = "CCCCCCCCCCCCCCCCCCC";
constexpr S16 kValueColumn = 21;

enum Row { kName, kVisible, kStyle, kColor, kButton };

// --- Edit Track ----------------------------------------------------------------------------
char s_trackName[kTrackNameLength + 1];
char s_trackVisible[1];
char s_trackStyle[1];
char s_trackColor[1];
char s_trackCreated[64];
char s_trackPoints[48];
const char* s_trackFooter[] = {s_trackCreated, s_trackPoints, nullptr};
TRACK_INFO s_trackInfo;
EDIT_FIELD s_trackRows[] = {
    {&lang::Wpm_Name, 0, EDIT_TYPE_CHAR, kTrackNameLength, s_trackName, kNameMask, kValueColumn,
     FALSE, nullptr, nullptr, 0, FALSE},
    {&lang::Visible, -1, EDIT_TYPE_ICON_VAR, 1, s_trackVisible, "V", kValueColumn, FALSE, nullptr,
     nullptr, 2, FALSE},
    {&lang::Wpm_Style, -1, EDIT_TYPE_TRACKSTYLE, 1, s_trackStyle, "T", kValueColumn, FALSE,
     T_NAV_GROUP_vEditTrackStyleChange, nullptr, 0, FALSE},
    {&lang::Wpm_Color, -1, EDIT_TYPE_COLOR, 1, s_trackColor, "O", kValueColumn, FALSE, nullptr,
     nullptr, 0, FALSE},
    {&lang::Save, -1, EDIT_TYPE_SAVE, 0, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE},
    {},
};
POPUP_EDIT_WINDOW s_trackWindow;

// --- Save as Track -------------------------------------------------------------------------
char s_saveAsName[kTrackNameLength + 1];
EDIT_FIELD s_saveAsRows[] = {
    {&lang::Wpm_Name, 0, EDIT_TYPE_CHAR, kTrackNameLength, s_saveAsName, kNameMask, kValueColumn,
     FALSE, nullptr, nullptr, 0, FALSE},
    {&lang::Save, -1, EDIT_TYPE_SAVE, 0, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE},
    {},
};
POPUP_EDIT_WINDOW s_saveAsWindow;
TRACK_HEADER s_saveAsHeader;

// --- Edit Lorpath --------------------------------------------------------------------------
char s_pathName[kTrackNameLength + 1];
char s_pathVisible[1];
char s_pathStyle[1];
char s_pathColor[1];
char s_pathCreated[64];
char s_pathPoints[48];
const char* s_pathFooter[] = {s_pathCreated, s_pathPoints, nullptr};
LORPATH_INFO s_pathInfo;
EDIT_FIELD s_pathRows[] = {
    {&lang::Wpm_Name, 0, EDIT_TYPE_CHAR, kLorpathNameLength, s_pathName, kNameMask, kValueColumn,
     FALSE, nullptr, nullptr, 0, FALSE},
    {&lang::Visible, -1, EDIT_TYPE_ICON_VAR, 1, s_pathVisible, "V", kValueColumn, FALSE, nullptr,
     nullptr, 2, FALSE},
    {&lang::Wpm_Style, -1, EDIT_TYPE_LORPATHSTYLE, 1, s_pathStyle, "P", kValueColumn, FALSE,
     T_NAV_GROUP_vEditLorpathStyleChange, nullptr, 0, FALSE},
    {&lang::Wpm_Color, -1, EDIT_TYPE_LORPATHCOLOR, 1, s_pathColor, "R", kValueColumn, FALSE,
     nullptr, nullptr, 0, FALSE},
    {&lang::Save, -1, EDIT_TYPE_SAVE, 0, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE},
    {},
};
POPUP_EDIT_WINDOW s_pathWindow;

void select_name_row(EDIT_FIELD* rows) {
    for (EDIT_FIELD* f = rows; f->name; ++f)
        f->highlight = -1;
    rows[0].highlight = 0;
}

S32 form_height(void) {
    return 8 * static_cast<S32>(wpm::font_height()) + 102;
}

bool own_track(U16 id) {
    return wpm::kind_of(id) == WpmKind::track;
}

void enter_again(void) {
    T_NAV_GROUP_bEnterDirectory(g_wpm.currentGroup, wpm::highlighted_id());
}

BOOLEAN T_NAV_GROUP_bUpdateEditDataTrack(POPUP_EDIT_WINDOW* w) {
    auto* info = static_cast<TRACK_INFO*>(w->pData);
    memset(info->trackHeader.sName, 0, sizeof info->trackHeader.sName);
    wpm::copy_form_name(info->trackHeader.sName, sizeof info->trackHeader.sName, s_trackName);
    info->u8TrackVisible = static_cast<U8>(s_trackVisible[0]);
    info->u8TrackStyle = static_cast<U8>(s_trackStyle[0]);
    info->u8TrackColor = static_cast<U8>(s_trackColor[0]);
    return TRUE;
}

// Only what changed is written: an unchanged form writes nothing.
void T_NAV_GROUP_vSaveTrack(void* pData, U16 id) {
    const auto* info = static_cast<const TRACK_INFO*>(pData);
    if (!own_track(id)) return;
    const U16 index = NAV_TRACK_INDEX(id);
    const TRACK_HEADER* stored = T_NAV_pGetTrackHeader(index);
    if (!stored) return;
    if (strncmp(stored->sName, info->trackHeader.sName, sizeof stored->sName) != 0)
        T_NAV_vRenameTrack(index, info->trackHeader.sName);
    if ((T_NAV_bGetTrackVisibility(index) != FALSE) != (info->u8TrackVisible != 0))
        T_NAV_vSetTrackVisibility(index, info->u8TrackVisible ? TRUE : FALSE);
    if (T_NAV_nGetTrackStyle(index) != info->u8TrackStyle)
        T_NAV_bSetTrackStyle(index, info->u8TrackStyle);
    if (T_NAV_nGetTrackColor(index) != info->u8TrackColor)
        T_NAV_bSetTrackColor(index, info->u8TrackColor);
    enter_again();
}

BOOLEAN T_NAV_GROUP_bUpdateEditDataSaveAsTrack(POPUP_EDIT_WINDOW* w) {
    auto* h = static_cast<TRACK_HEADER*>(w->pData);
    memset(h->sName, 0, sizeof h->sName);
    wpm::copy_form_name(h->sName, sizeof h->sName, s_saveAsName);
    const TRACK_HEADER* src =
        own_track(w->u32Index) ? T_NAV_pGetTrackHeader(NAV_TRACK_INDEX(w->u32Index)) : nullptr;
    if (src && strncmp(src->sName, h->sName, sizeof h->sName) == 0) {
        T_NAV_vSetNavUIError(&lang::Must_specify_new_name);
        return FALSE;
    }
    return TRUE;
}

// The whole body is copied into a block of its own, so the loaded track is
// released as soon as it is copied.
void T_NAV_GROUP_vDoSaveAsTrack(void* pData, U16 id) {
    const auto* h = static_cast<const TRACK_HEADER*>(pData);
    if (!own_track(id)) return;
    const U16 index = NAV_TRACK_INDEX(id);
    auto* copy = static_cast<TRACK*>(H_MEMORY_pvMalloc(sizeof(TRACK)));
    if (!copy) return;
    MutexHold lock(RES_NAV_DATA);
    const TRACK* src = T_NAV_NVRAM_pLoadTrack(index);
    if (!src) {
        T_NAV_NVRAM_vReleaseTrack();
        H_MEMORY_vFree(copy);
        return;
    }
    memcpy(copy, src, sizeof(TRACK));
    T_NAV_NVRAM_vReleaseTrack();
    memset(copy->sHeader.sName, 0, sizeof copy->sHeader.sName);
    memcpy(copy->sHeader.sName, h->sName, strnlen(h->sName, sizeof h->sName));
    const U16 added = T_NAV_nAddTrack(copy, copy->sHeader.u32DateTime, copy->sHeader.sName, FALSE);
    if (added != NAV_NO_ID && added < NAV_MAX_TRACKS) {
        T_NAV_vSetTrackVisibility(added, T_NAV_bGetTrackVisibility(index));
        T_NAV_bSetTrackStyle(added, T_NAV_nGetTrackStyle(index));
        T_NAV_bSetTrackColor(added, T_NAV_nGetTrackColor(index));
        const U16 newId = static_cast<U16>(
            NAV_ID_TRACK_BASE + (T_NAV_GROUP_DATA_u16Getu7UnitID() & NAV_ID_TRACK_UNIT_MASK) +
            (added & 0x203F));
        T_NAV_GROUP_DATA_bAddLink(g_wpm.currentGroup, newId);
        enter_again();
    } else {
        T_NAV_vSetNavUIError(&lang::No_Tracks);
    }
    H_MEMORY_vFree(copy);
}

BOOLEAN T_NAV_GROUP_bUpdateEditDataLorpath(POPUP_EDIT_WINDOW* w) {
    auto* info = static_cast<LORPATH_INFO*>(w->pData);
    memset(info->LorpathHeader.sName, 0, sizeof info->LorpathHeader.sName);
    wpm::copy_form_name(info->LorpathHeader.sName, sizeof info->LorpathHeader.sName, s_pathName);
    info->u8LorpathVisible = static_cast<U8>(s_pathVisible[0]);
    info->u8LorpathStyle = static_cast<U8>(s_pathStyle[0]);
    info->u8LorpathColor = static_cast<U8>(s_pathColor[0]);
    return TRUE;
}

void T_NAV_GROUP_vSaveLorpath(void* pData, U16 id) {
    const auto* info = static_cast<const LORPATH_INFO*>(pData);
    if (!NAV_IS_LORPATH_ID(id)) return;
    const U16 index = NAV_LORPATH_INDEX(id);
    char name[sizeof info->LorpathHeader.sName + 1] = {};
    memcpy(name, info->LorpathHeader.sName,
           strnlen(info->LorpathHeader.sName, sizeof info->LorpathHeader.sName));
    T_NAV_vRenameLorpath(index, name);
    T_NAV_vSetLorpathVisibility(index, info->u8LorpathVisible ? TRUE : FALSE);
    T_NAV_bSetLorpathStyle(index, info->u8LorpathStyle);
    T_NAV_bSetLorpathColor(index, info->u8LorpathColor);
    if (const LORPATH* p = T_NAV_pGetLorpath(index)) T_NAV_NVRAM_vSaveLorpath(p, index, FALSE);
    if (!info->u8LorpathVisible && T_NAV_nCursorLorpath() == index)
        T_NAV_vUpdateCursorLorpath(NAV_NO_ID);
    enter_again();
}

} // namespace

void T_NAV_GROUP_vEditTrackStyleChange(POPUP_EDIT_WINDOW* pWindow) {
    EDIT_FIELD* rows = pWindow ? pWindow->pEditFields : s_trackRows;
    const U8 style = static_cast<U8>(rows[kStyle].value_string[0]);
    // Breadcrumbs and colour by depth have no colour of their own.
    rows[kColor].bInactive = style >= 1 && style <= 3 ? FALSE : TRUE;
}

void T_NAV_GROUP_vEditLorpathStyleChange(POPUP_EDIT_WINDOW* pWindow) {
    EDIT_FIELD* rows = pWindow ? pWindow->pEditFields : s_pathRows;
    rows[kColor].bInactive = FALSE;
}

void T_NAV_GROUP_vEditTrack(S32) {
    const U16 id = wpm::highlighted_id();
    memset(s_trackName, 0, sizeof s_trackName);
    s_trackCreated[0] = s_trackPoints[0] = '\0';
    s_trackInfo = TRACK_INFO{};
    s_trackVisible[0] = 1;
    s_trackStyle[0] = s_trackColor[0] = 0;
    const TRACK_HEADER* h = own_track(id) ? T_NAV_pGetTrackHeader(NAV_TRACK_INDEX(id)) : nullptr;
    if (h) {
        const U16 index = NAV_TRACK_INDEX(id);
        memcpy(s_trackName, h->sName, strnlen(h->sName, kTrackNameLength));
        s_trackInfo.trackHeader = *h;
        snprintf(s_trackPoints, sizeof s_trackPoints, "%d %s", h->u16Count,
                 wpm::text(&lang::Trackpoints));
        snprintf(s_trackCreated, sizeof s_trackCreated, "%s",
                 T_NAV_GROUP_sGetCreateTimeText(h->u32DateTime));
        s_trackVisible[0] = T_NAV_bGetTrackVisibility(index) ? 1 : 0;
        s_trackStyle[0] = static_cast<char>(T_NAV_nGetTrackStyle(index));
        s_trackColor[0] = static_cast<char>(T_NAV_nGetTrackColor(index));
    }
    s_trackRows[kVisible].pDisplayList = wpm::show_icons();
    T_NAV_GROUP_vEditTrackStyleChange(nullptr);
    select_name_row(s_trackRows);
    wpm::open_form(&s_trackWindow, &lang::Edit_Track, s_trackRows, form_height(), s_trackFooter);
    s_trackWindow.pUpdateDataFunc = T_NAV_GROUP_bUpdateEditDataTrack;
    s_trackWindow.pSaveFunc = T_NAV_GROUP_vSaveTrack;
    s_trackWindow.pData = &s_trackInfo;
    s_trackWindow.u32Index = id;
}

void T_NAV_GROUP_vSaveAsTrack(S32) {
    const U16 id = wpm::highlighted_id();
    const TRACK_HEADER* h = own_track(id) ? T_NAV_pGetTrackHeader(NAV_TRACK_INDEX(id)) : nullptr;
    if (!h) return;
    memset(s_saveAsName, 0, sizeof s_saveAsName);
    memcpy(s_saveAsName, h->sName, strnlen(h->sName, kTrackNameLength));
    s_saveAsHeader = *h;
    select_name_row(s_saveAsRows);
    wpm::open_form(&s_saveAsWindow, &lang::Save_as_Track, s_saveAsRows,
                   3 * (static_cast<S32>(wpm::font_height()) + 15), nullptr);
    s_saveAsWindow.pUpdateDataFunc = T_NAV_GROUP_bUpdateEditDataSaveAsTrack;
    s_saveAsWindow.pSaveFunc = T_NAV_GROUP_vDoSaveAsTrack;
    s_saveAsWindow.pData = &s_saveAsHeader;
    s_saveAsWindow.u32Index = id;
}

void T_NAV_GROUP_vEditSelectedLorpath_Setup(U16 u16Lorpath, U32 u32Mode) {
    MutexHold lock(RES_NAV_DATA);
    const bool fromManager = u32Mode != 0;
    if (!fromManager) g_wpm.currentGroup = NAV_NO_ID;
    memset(s_pathName, 0, sizeof s_pathName);
    s_pathCreated[0] = s_pathPoints[0] = '\0';
    s_pathInfo = LORPATH_INFO{};
    if (const LORPATH_HEADER* h =
            u16Lorpath < NAV_MAX_LORPATHS ? T_NAV_pGetLorpathHeader(u16Lorpath) : nullptr) {
        memcpy(s_pathName, h->sName, strnlen(h->sName, kLorpathNameLength));
        s_pathInfo.LorpathHeader = *h;
        snprintf(s_pathPoints, sizeof s_pathPoints, "%d %s", static_cast<int>(h->nCount),
                 wpm::text(&lang::Lorpath_Points));
        snprintf(s_pathCreated, sizeof s_pathCreated, "%s",
                 T_NAV_GROUP_sGetCreateTimeText(h->u32DateTime));
    }
    const U16 index = u16Lorpath < NAV_MAX_LORPATHS ? u16Lorpath : 0;
    s_pathVisible[0] = T_NAV_bGetLorpathVisibility(index) ? 1 : 0;
    s_pathStyle[0] = static_cast<char>(T_NAV_nGetLorpathStyle(index) & 1);
    s_pathColor[0] = static_cast<char>(T_NAV_nGetLorpathColor(index));
    s_pathRows[kVisible].pDisplayList = wpm::show_icons();
    s_pathRows[kColor].bInactive = FALSE;
    select_name_row(s_pathRows);
    wpm::open_form(&s_pathWindow, &lang::Edit_Lorpath, s_pathRows, form_height(), s_pathFooter);
    s_pathWindow.pUpdateDataFunc = T_NAV_GROUP_bUpdateEditDataLorpath;
    s_pathWindow.pSaveFunc = T_NAV_GROUP_vSaveLorpath;
    s_pathWindow.pData = &s_pathInfo;
    s_pathWindow.u32Index = u16Lorpath < NAV_MAX_LORPATHS
                                ? static_cast<U16>(NAV_ID_LORPATH_BASE + u16Lorpath)
                                : NAV_NO_ID;
    if (fromManager) return;
    s_pathWindow.parent.pDestoryFunc = T_NAV_GROUP_vExitDialog;
    wpm::open_outside(MODE_LORPATH_SETTINGS);
    wpm::click(true);
}

void T_NAV_GROUP_vEditLorpath(S32) {
    const U16 id = wpm::highlighted_id();
    if (!NAV_IS_LORPATH_ID(id) || NAV_LORPATH_INDEX(id) >= NAV_MAX_LORPATHS) return;
    if (T_NAV_QUILLON_bIsLorpathUnderNavigation(NAV_LORPATH_INDEX(id))) {
        T_NAV_vSetNavUINote(&lang::Data_In_Use, nullptr, FALSE);
        wpm::click(false);
        return;
    }
    T_NAV_GROUP_vEditSelectedLorpath_Setup(NAV_LORPATH_INDEX(id), TRUE);
}
