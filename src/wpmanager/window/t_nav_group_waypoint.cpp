// The waypoint forms: "Edit Waypoint" (from the list or over the chart),
// "Create New Waypoint", "Save as Waypoint", the icon categories, the MARK
// key's icon picker and "Waypoint Settings".
//
// An edit form keeps the waypoint's exact map position in each coordinate
// whose text is untouched; a changed text is parsed, so that coordinate is
// rounded to the precision of the position format.
#include "wpmanager/window/t_nav_group.h"
#include "wpmanager/window/t_nav_group_actions.h"
#include "wpmanager/window/t_nav_group_forms.h"
#include "wpmanager/window/t_nav_group_priv.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "graphics/g_nav_icons.h"
#include "lang/dialogs.h"
#include "lang/nav.h"
#include "lang/wpmanager.h"
#include "nav/maths/nv_navig.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_alarm.h"
#include "nav/maths/u_nav_position.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "unitlink/client/u_peerweave.h"
#include "wpmanager/names/t_nav_group_names.h"
#include "nav/note/t_nav_note.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

extern S32 g_wpmNewWaypointCreated;
extern BOOLEAN g_wpmMarkFlag;

namespace {

constexpr int kNameLength = 11;
constexpr int kPositionLength = 31;
constexpr double kLatitudeLimit = 80.0;
constexpr U8 kMobIcon = 30;

// Icon categories: the icon numbers each offers, in the order shown.
constexpr U16 kAll[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                        18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35,
                        36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53,
                        54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71};
constexpr U16 kEnvironment[] = {4, 27, 12, 13, 64, 39, 57, 41, 62, 11, 44, 61, 68, 45, 50, 43};
constexpr U16 kFish[] = {3, 32, 53, 67, 63, 56, 60, 49, 48};
constexpr U16 kRecreation[] = {8, 15, 55, 33, 69, 65, 54};
constexpr U16 kNavigation[] = {6, 7, 20, 70, 5, 1, 17, 18, 19, 36, 35, 38, 47, 34, 29, 28, 71};
constexpr U16 kSupplies[] = {16, 10, 14, 25, 26};
constexpr U16 kAlerts[] = {9, 11, 51, 52, 30, 58};
constexpr U16 kGeometry[] = {0, 21, 2, 40, 22, 23, 24};
constexpr U16 kMob[] = {30, 0};
constexpr std::span<const U16> kCategories[] = {kAll,        kEnvironment, kFish,   kRecreation,
                                                kNavigation, kSupplies,    kAlerts, kGeometry};
LANG_TEXT* const s_StringListIconCategory[] = {
    &lang::Icon_Category_All, &lang::Environment, &lang::Fish,   &lang::Recreation,
    &lang::Navigation,        &lang::Supplies,    &lang::Alerts, &lang::Geometry};

struct Masks {
    const char* lat;
    const char* lon;
};
const Masks kMasks[] = {{"S 79 99999 ", "W 199 99999 "},
                        {"S 79 59 999 ", "W 199 59 999 "},
                        {"S 79 59 99 ", "W 199 59 99 "}};

char s_name[kNameLength + 1];
char s_category[1];
char s_icon[1];
char s_shared[1];
char s_visible[1];
char s_lat[kPositionLength + 2];
char s_lon[kPositionLength + 2];
char s_strOriginWpLat[kPositionLength + 2];
char s_strOriginWpLon[kPositionLength + 2];
char s_footerText[64];
const char* s_footer[] = {s_footerText, nullptr};
WAYPOINT s_copy;
NAV_FORMAT_ENUM s_format = F_DD_MM_MMM;

EDIT_FIELD s_rows[] = {
    {&lang::Wpm_Name, 0, EDIT_TYPE_CHAR, kNameLength, s_name, "CCCCCCCCCCC", 0, FALSE, nullptr,
     nullptr, 0, FALSE},
    {&lang::Icon_Category, -1, EDIT_TYPE_STRING_LIST, 1, s_category, "L", 0, FALSE,
     T_NAV_GROUP_vEditIconCategoryChange, s_StringListIconCategory, 8, FALSE},
    {&lang::Wpm_Icon, -1, EDIT_TYPE_ICON_ARRAY, 1, s_icon, "A", 0, FALSE, nullptr, kAll, 72, FALSE},
    {&lang::Wpm_Shared, -1, EDIT_TYPE_ICON_VAR, 1, s_shared, "V", 0, FALSE, nullptr, nullptr, 2,
     FALSE},
    {&lang::Visible, -1, EDIT_TYPE_ICON_VAR, 1, s_visible, "V", 0, FALSE, nullptr, nullptr, 2,
     FALSE},
    {&lang::Wpm_Latitude, -1, EDIT_TYPE_CHAR, kPositionLength, s_lat, nullptr, 0, FALSE, nullptr,
     nullptr, 0, FALSE},
    {&lang::Wpm_Longitude, -1, EDIT_TYPE_CHAR, kPositionLength, s_lon, nullptr, 0, FALSE, nullptr,
     nullptr, 0, FALSE},
    {&lang::Save, -1, EDIT_TYPE_SAVE, 0, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE},
    {},
};
enum Row { kName, kCategory, kIcon, kShared, kVisible, kLat, kLon };
POPUP_EDIT_WINDOW s_window;

// "Save as Waypoint".
char s_saveAsName[kNameLength + 1];
EDIT_FIELD s_saveAsRows[] = {
    {&lang::Wpm_Name, 0, EDIT_TYPE_CHAR, kNameLength, s_saveAsName, "CCCCCCCCCCC", 0, FALSE,
     nullptr, nullptr, 0, FALSE},
    {&lang::Save, -1, EDIT_TYPE_SAVE, 0, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE},
    {},
};
POPUP_EDIT_WINDOW s_saveAsWindow;
WAYPOINT s_saveAsCopy;

// "New Waypoint Icon": a category and an icon.
char s_pickCategory[1];
char s_pickIcon[1];
U8 s_pickedIcon;
EDIT_FIELD s_iconRows[] = {
    {&lang::Icon_Category, 0, EDIT_TYPE_STRING_LIST, 1, s_pickCategory, "L", 0, FALSE,
     T_NAV_GROUP_vEditIconCategoryChange, s_StringListIconCategory, 8, FALSE},
    {&lang::Wpm_Icon, -1, EDIT_TYPE_ICON_ARRAY, 1, s_pickIcon, "A", 0, FALSE, nullptr, kAll, 72,
     FALSE},
    {&lang::Save, -1, EDIT_TYPE_SAVE, 0, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE},
    {},
};
POPUP_EDIT_WINDOW s_iconWindow;
POINT s_posSavedBeforeMark;

void T_NAV_GROUP_vSaveWaypointIcon(void* pData, U16) {
    T_NAV_vHandleNamedMarkWithoutUpdatingPos(nullptr, *static_cast<const U8*>(pData),
                                             &s_posSavedBeforeMark, nullptr);
    s_posSavedBeforeMark = POINT{0, 0};
    g_wpmMarkFlag = FALSE;
}

S32 form_height(void) {
    return (static_cast<S32>(wpm::font_height()) + 15) * 10 - 9;
}

void set_masks(void) {
    U32 f = 0;
    H_DATABASE_bFetchU32(FCID("SIPF"), &f, nullptr, nullptr);
    // Any other value keeps the masks of the previous opening.
    if (f >= F_DD_DDDDD && f <= F_DD_MM_SS) s_format = static_cast<NAV_FORMAT_ENUM>(f);
    s_rows[kLat].candidate_mask = kMasks[s_format - F_DD_DDDDD].lat;
    s_rows[kLon].candidate_mask = kMasks[s_format - F_DD_DDDDD].lon;
}

void format_position(POINT pt) {
    POSITION pos{};
    nv_MeterToDegr(&pt, &pos);
    char t[NAV_POSITION_TEXT_SIZE];
    U_NAV_vFormatPosition(D_POSITION_LAT, pos.lat, t, s_format, 0, IPS_SPACE);
    snprintf(s_lat, sizeof s_lat, "%s", t);
    U_NAV_vFormatPosition(D_POSITION_LON, pos.lon, t, s_format, 0, IPS_SPACE);
    snprintf(s_lon, sizeof s_lon, "%s", t);
    s_rows[kLat].string_len = static_cast<U16>(strlen(s_lat));
    s_rows[kLon].string_len = static_cast<U16>(strlen(s_lon));
}

// The texts the form opened with, against which an edit is told.
void remember_position_texts(void) {
    snprintf(s_strOriginWpLat, sizeof s_strOriginWpLat, "%s", s_lat);
    snprintf(s_strOriginWpLon, sizeof s_strOriginWpLon, "%s", s_lon);
}

U8 icon_index(std::span<const U16> list, U8 icon) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == icon) return static_cast<U8>(i);
    return 0;
}

void show_category(std::span<const U16> list) {
    s_rows[kIcon].pDisplayList = list.data();
    s_rows[kIcon].nDisplayList = static_cast<U16>(list.size());
}

void select_row(Row r) {
    for (EDIT_FIELD* f = s_rows; f->name; ++f)
        f->highlight = -1;
    s_rows[r].highlight = 0;
}

void reset_rows(void) {
    for (EDIT_FIELD* f = s_rows; f->name; ++f) {
        f->bDisabled = FALSE;
        f->bInactive = FALSE;
    }
    s_rows[kShared].pDisplayList = wpm::share_icons();
    s_rows[kVisible].pDisplayList = wpm::show_icons();
    s_category[0] = 0;
    show_category(kAll);
    select_row(kName);
}

bool used_by_travelled_route(U16 id) {
    return T_NAV_bWaypointUsedInRoute(NAV_IS_WAYPOINT_ID(id) ? id : NAV_NO_ID,
                                      T_NAV_pGetCurrentRoute()) != FALSE;
}

// The rows of an existing waypoint; the share row from the browsed
// directory. FALSE when the id names no waypoint.
bool fill_from_record(U16 id) {
    const WAYPOINT* w = NAV_IS_WAYPOINT_ID(id) ? T_NAV_pGetWaypoint(id) : nullptr;
    if (!w || !WP_IS_WAYPOINT_KIND(WP_KIND(w))) return false;
    reset_rows();
    s_copy = WAYPOINT{};
    s_copy.pt = w->pt;
    s_copy.u8Status = WP_KIND(w);
    s_copy.u8Icon = w->u8Icon;
    s_copy.u16Depth = w->u16Depth;
    s_copy.u32DateTime = w->u32DateTime;
    memset(s_name, 0, sizeof s_name);
    memcpy(s_name, w->sName, strnlen(w->sName, kNameLength));
    s_icon[0] = static_cast<char>(icon_index(kAll, w->u8Icon));
    if (w->u8Icon == kMobIcon) {
        show_category(std::span<const U16>(kMob, 1));
        s_icon[0] = 0;
        s_rows[kCategory].bDisabled = s_rows[kIcon].bDisabled = TRUE;
    }
    BOOLEAN disabled = TRUE;
    U8 shared = 1;
    T_NAV_GROUP_vOperateShareProperty(&disabled, &shared);
    s_rows[kShared].bDisabled = disabled;
    s_shared[0] = WP_IS_LOCKED(w) ? 0 : 1;
    s_visible[0] = (w->u8Status & WP_HIDE) ? 0 : 1;
    format_position(w->pt);
    if (WP_KIND(w) == WP_KIND_MOB)
        for (Row r : {kCategory, kIcon, kVisible, kLat, kLon})
            s_rows[r].bDisabled = TRUE;
    snprintf(s_footerText, sizeof s_footerText, "%s",
             T_NAV_GROUP_sGetCreateTimeText(w->u32DateTime));
    return true;
}

void open_waypoint_form(LANG_TEXT* title, U16 id) {
    wpm::open_form(&s_window, title, s_rows, form_height(), s_footer);
    s_window.pUpdateDataFunc = T_NAV_GROUP_vUpdateEditDataWaypoint;
    s_window.pSaveFunc = T_NAV_GROUP_vSaveWaypoint;
    s_window.pData = &s_copy;
    s_window.u32Index = id;
}

WAYPOINT record_from(const WAYPOINT* copy) {
    WAYPOINT w = *copy;
    const U8 kind = WP_KIND(copy) == WP_KIND_MOB ? WP_KIND_MOB : WP_KIND_WAYPOINT;
    w.u8Status = static_cast<U8>(kind | (copy->u8Status & (WP_HIDE | WP_NOT_SHARED)));
    return w;
}

void enter_again(U16 highlight) {
    T_NAV_GROUP_bEnterDirectory(g_wpm.currentGroup, highlight);
    g_wpm.input = STATE_ITEM_LIST;
    T_NAV_vActivateUpdateHideStatus();
}

BOOLEAN T_NAV_GROUP_vUpdateSaveAsDataWaypoint(POPUP_EDIT_WINDOW* w) {
    auto* c = static_cast<WAYPOINT*>(w->pData);
    const WAYPOINT* src = T_NAV_pGetWaypoint(w->u32Index);
    if (!src) return FALSE;
    char name[sizeof c->sName] = {};
    wpm::copy_form_name(name, sizeof name, s_saveAsName);
    if (strncmp(name, src->sName, sizeof name) == 0) {
        T_NAV_vSetNavUIError(&lang::Must_specify_new_name);
        return FALSE;
    }
    *c = record_from(src);
    memcpy(c->sName, name, sizeof c->sName);
    return TRUE;
}

// A waypoint just added is linked into the browsed group; a link that waits
// for room on the flash is said not to be stored yet.
void link_new_waypoint(U16 id) {
    const U32 waits = nav_nvram_wait_mark();
    T_NAV_GROUP_DATA_bAddLink(g_wpm.currentGroup, id);
    if (nav_nvram_waits_since(waits)) wpm::say_not_stored();
}

void T_NAV_GROUP_vWaypointSaveAs(void* pData, U16) {
    WAYPOINT w = *static_cast<WAYPOINT*>(pData);
    const U16 id = nav_add_waypoint_to_link(&w);
    if (id == NAV_NO_ID) {
        wpm::say_not_stored();
        return;
    }
    link_new_waypoint(id);
    enter_again(id);
}

} // namespace

void T_NAV_GROUP_vEditIconCategoryChange(POPUP_EDIT_WINDOW* pWindow) {
    EDIT_FIELD* rows = pWindow ? pWindow->pEditFields : nullptr;
    for (int i = 0; rows && rows[i].name && rows[i + 1].name; ++i) {
        if (rows[i].type != EDIT_TYPE_STRING_LIST || rows[i + 1].type != EDIT_TYPE_ICON_ARRAY)
            continue;
        const U8 c = static_cast<U8>(rows[i].value_string[0]);
        const std::span<const U16> list = kCategories[c < 8 ? c : 0];
        rows[i + 1].pDisplayList = list.data();
        rows[i + 1].nDisplayList = static_cast<U16>(list.size());
        rows[i + 1].value_string[0] = 0;
        return;
    }
}

BOOLEAN T_NAV_GROUP_vUpdateEditDataWaypoint(POPUP_EDIT_WINDOW* pWindow) {
    auto* c = static_cast<WAYPOINT*>(pWindow->pData);
    memset(c->sName, 0, sizeof c->sName);
    wpm::copy_form_name(c->sName, sizeof c->sName, s_name);
    const auto* list = static_cast<const U16*>(s_rows[kIcon].pDisplayList);
    const U8 i = static_cast<U8>(s_icon[0]);
    if (list && i < s_rows[kIcon].nDisplayList) c->u8Icon = static_cast<U8>(list[i]);
    c->u8Status = static_cast<U8>(c->u8Status & ~(WP_HIDE | WP_NOT_SHARED));
    if (s_shared[0] == 0) c->u8Status |= WP_NOT_SHARED;
    if (s_visible[0] == 0) c->u8Status |= WP_HIDE;
    if (strcmp(c->sName, " ") == 0) return FALSE;
    // Only a position text the owner changed is read back: the text holds
    // the position to the format's precision, and reading an untouched one
    // would move the waypoint by that rounding.
    const bool lat_edited = !s_strOriginWpLat[0] || strcmp(s_lat, s_strOriginWpLat) != 0;
    const bool lon_edited = !s_strOriginWpLon[0] || strcmp(s_lon, s_strOriginWpLon) != 0;
    if (!lat_edited && !lon_edited) return TRUE;
    POSITION pos{};
    nv_MeterToDegr(&c->pt, &pos);
    if (lat_edited && (!U_NAV_bParsePosition(D_POSITION_LAT, s_lat, &pos.lat, s_format, 0) ||
                       pos.lat < -kLatitudeLimit || pos.lat > kLatitudeLimit))
        return FALSE;
    if (lon_edited && (!U_NAV_bParsePosition(D_POSITION_LON, s_lon, &pos.lon, s_format, 0) ||
                       pos.lon < -180.0 || pos.lon > 180.0)) {
        T_NAV_vSetNavUIError(&lang::Invalid_Longitude);
        return FALSE;
    }
    POINT read{};
    nv_DegrToMeter(&pos, &read);
    // 80 degrees itself lands a little past the northing the map reads back:
    // keep the point on the map so it shows and edits again.
    if (lat_edited) c->pt.y = std::clamp(read.y, -NV_MAX_Y, NV_MAX_Y);
    if (lon_edited) c->pt.x = read.x;
    return TRUE;
}

void T_NAV_GROUP_vSaveWaypoint(void* pData, U16 id) {
    s_strOriginWpLat[0] = s_strOriginWpLon[0] = '\0';
    const auto* c = static_cast<const WAYPOINT*>(pData);
    WAYPOINT w = record_from(c);
    U16 shown = id;
    if (id == NAV_NO_ID) {
        g_wpmNewWaypointCreated = 0;
        T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(TRUE);
        shown = nav_add_waypoint_to_link(&w);
        T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(FALSE);
        if (shown == NAV_NO_ID) {
            wpm::say_not_stored();
            return;
        }
        link_new_waypoint(shown);
    } else {
        const WAYPOINT* stored = T_NAV_pGetWaypoint(id);
        if (!stored) return;
        if (WP_IS_LOCKED(stored) != WP_IS_LOCKED(&w)) {
            // The record cannot change partition in place: a copy in the
            // new state takes the old one's link, and the collection drops
            // the old one when nothing else links it.
            shown = T_NAV_nAddWaypoint(&w, FALSE);
            if (shown == NAV_NO_ID) {
                wpm::refuse_share_change(&lang::No_Waypoints);
                return;
            }
            if (T_NAV_GROUP_DATA_bAddLink(g_wpm.currentGroup, shown))
                T_NAV_GROUP_DATA_bRemoveLink(g_wpm.currentGroup, id);
            T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
        } else {
            WAYPOINT updated = *stored;
            updated.u8Status = static_cast<U8>((stored->u8Status & ~(WP_HIDE | WP_NOT_SHARED)) |
                                               (c->u8Status & (WP_HIDE | WP_NOT_SHARED)));
            updated.pt = c->pt;
            updated.u8Icon = c->u8Icon;
            memcpy(updated.sName, c->sName, sizeof updated.sName);
            if (!T_GATEWAY_bLocalSupportGroupNavData() && !WP_IS_LOCKED(&updated))
                U_PEERWEAVE_u16SendWayPointEdit(id, &updated);
            T_NAV_vSaveWaypoint(id, &updated, FALSE, FALSE);
            wpm::say_if_unwritten(id);
        }
    }
    enter_again(shown);
}

void T_NAV_GROUP_vEditWaypoint(S32) {
    const U16 id = wpm::highlighted_id();
    if (used_by_travelled_route(id)) {
        T_NAV_vSetNavUINote(&lang::Data_In_Use, nullptr, FALSE);
        wpm::click(false);
        return;
    }
    set_masks();
    memset(s_name, 0, sizeof s_name);
    if (!fill_from_record(id)) return;
    remember_position_texts();
    open_waypoint_form(&lang::Edit_Waypoint, id);
}

void T_NAV_GROUP_vNewWaypoint(S32) {
    memset(s_name, 0, sizeof s_name);
    s_copy = WAYPOINT{};
    S32 lat = 0, lon = 0;
    BOOLEAN latValid = FALSE, lonValid = FALSE;
    if (!H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &latValid, nullptr) || !latValid ||
        !H_DATABASE_bFetchS32(FCID("ILON"), &lon, &lonValid, nullptr) || !lonValid) {
        T_NAV_vSetNavUIError(&lang::Fix_Required);
        wpm::click(false);
        return;
    }
    if (!T_NAV_vRoomForWptOrGroup(FALSE)) {
        T_NAV_vSetNavUIError(&lang::No_Waypoints);
        wpm::click(false);
        return;
    }
    set_masks();
    reset_rows();
    s_strOriginWpLat[0] = s_strOriginWpLon[0] = '\0';
    s_copy.u8Status = WP_KIND_WAYPOINT;
    s_copy.pt = POINT{lon, lat};
    format_position(s_copy.pt);
    snprintf(s_name, sizeof s_name, "%s", T_NAV_GROUP_pGetDefaultWaypointName());
    H_DATABASE_bFetchU32(FCID("IDTM"), &s_copy.u32DateTime, nullptr, nullptr);
    snprintf(s_footerText, sizeof s_footerText, "%s",
             T_NAV_GROUP_sGetCreateTimeText(s_copy.u32DateTime));
    U32 icon = 0;
    BOOLEAN iconValid = FALSE;
    if (!H_DATABASE_bFetchU32(FCID("SWDI"), &icon, &iconValid, nullptr) || !iconValid) icon = 0;
    s_icon[0] = static_cast<char>(icon_index(kAll, static_cast<U8>(icon)));
    BOOLEAN disabled = TRUE;
    U8 shared = 1;
    T_NAV_GROUP_vOperateShareProperty(&disabled, &shared);
    s_rows[kShared].bDisabled = disabled;
    s_shared[0] = static_cast<char>(shared);
    s_visible[0] = 1;
    g_wpmNewWaypointCreated = 1;
    open_waypoint_form(&lang::Create_New_Waypoint, NAV_NO_ID);
}

BOOLEAN T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup(U16 id) {
    if (used_by_travelled_route(id)) {
        T_NAV_vSetNavUINote(&lang::Data_In_Use, nullptr, FALSE);
        wpm::click(false);
        return FALSE;
    }
    set_masks();
    memset(s_name, 0, sizeof s_name);
    if (!fill_from_record(id)) return FALSE;
    s_rows[kShared].bDisabled = TRUE;
    remember_position_texts();
    g_wpm.currentGroup = NAV_NO_ID;
    open_waypoint_form(&lang::Edit_Waypoint, id);
    s_window.parent.pDestoryFunc = T_NAV_GROUP_vExitDialog;
    wpm::open_outside(MODE_WAYPOINTSETTINGS);
    // The chart's action gives the click of its key.
    return TRUE;
}

void T_NAV_GROUP_vSaveAsWaypoint(S32) {
    const U16 id = wpm::highlighted_id();
    const WAYPOINT* w = NAV_IS_WAYPOINT_ID(id) ? T_NAV_pGetWaypoint(id) : nullptr;
    if (!w) return;
    memset(s_saveAsName, 0, sizeof s_saveAsName);
    memcpy(s_saveAsName, w->sName, strnlen(w->sName, kNameLength));
    s_saveAsRows[0].highlight = 0;
    s_saveAsRows[1].highlight = -1;
    s_saveAsCopy = *w;
    wpm::open_form(&s_saveAsWindow, &lang::Save_as_Waypoint, s_saveAsRows,
                   3 * (static_cast<S32>(wpm::font_height()) + 15), nullptr);
    s_saveAsWindow.pUpdateDataFunc = T_NAV_GROUP_vUpdateSaveAsDataWaypoint;
    s_saveAsWindow.pSaveFunc = T_NAV_GROUP_vWaypointSaveAs;
    s_saveAsWindow.pData = &s_saveAsCopy;
    s_saveAsWindow.u32Index = id;
}

U16 T_NAV_GROUP_u16FindWaypoint(const WAYPOINT* pWaypoint) {
    if (!pWaypoint) return NAV_NO_ID;
    const U8 kind = WP_KIND(pWaypoint);
    for (U16 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
        const WAYPOINT* w = T_NAV_pGetWaypoint(i);
        if (!w) continue;
        const U8 k = WP_KIND(w);
        if ((k != WP_KIND_WAYPOINT && k != WP_KIND_MOB) || k != kind ||
            WP_IS_LOCKED(w) != WP_IS_LOCKED(pWaypoint) || w->u8Icon != pWaypoint->u8Icon ||
            w->u16Depth != pWaypoint->u16Depth || w->u32DateTime != pWaypoint->u32DateTime ||
            w->pt.x != pWaypoint->pt.x || w->pt.y != pWaypoint->pt.y ||
            memcmp(w->sName, pWaypoint->sName, sizeof w->sName) != 0)
            continue;
        return i;
    }
    return NAV_NO_ID;
}

BOOLEAN T_NAV_GROUP_vUpdateEditWaypointIcon(POPUP_EDIT_WINDOW* pWindow) {
    EDIT_FIELD& icon = pWindow->pEditFields[1];
    const auto* list = static_cast<const U16*>(icon.pDisplayList);
    const U8 i = static_cast<U8>(icon.value_string[0]);
    if (list && i < icon.nDisplayList) *static_cast<U8*>(pWindow->pData) = static_cast<U8>(list[i]);
    return TRUE;
}

namespace wpm {

void open_icon_form(void (*save)(void*, U16), void (*cancel)(U16)) {
    s_pickCategory[0] = 0;
    s_pickIcon[0] = 0;
    s_iconRows[1].pDisplayList = kAll;
    s_iconRows[1].nDisplayList = 72;
    s_iconRows[0].highlight = 0;
    s_iconRows[1].highlight = s_iconRows[2].highlight = -1;
    s_iconRows[0].left_part_percent = s_iconRows[1].left_part_percent = 0;
    s_pickedIcon = 0;
    wpm::open_form(&s_iconWindow, &lang::New_Waypoint_Icon, s_iconRows,
                   4 * (static_cast<S32>(wpm::font_height()) + 15), nullptr);
    s_iconWindow.pUpdateDataFunc = T_NAV_GROUP_vUpdateEditWaypointIcon;
    s_iconWindow.pSaveFunc = save;
    s_iconWindow.pCancelFunc = cancel;
    s_iconWindow.pData = &s_pickedIcon;
    s_iconWindow.u32Index = NAV_NO_ID;
}

} // namespace wpm

void T_NAV_GROUP_vSelectWaypointIconForMark(void) {
    s_posSavedBeforeMark = POINT{0, 0};
    // Without a position the engine has refused with its click.
    if (!T_NAV_vGetPosBeforeMark(&s_posSavedBeforeMark)) return;
    U32 icon = 0;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchU32(FCID("SWDI"), &icon, &valid, nullptr) || !valid) {
        icon = 0;
        H_DATABASE_bUpdateValueU32(FCID("SWDI"), 0, P_NORMAL);
    }
    wpm::open_icon_form(T_NAV_GROUP_vSaveWaypointIcon, nullptr);
    s_iconRows[0].left_part_percent = s_iconRows[1].left_part_percent = 60;
    s_pickIcon[0] = static_cast<char>(icon_index(kAll, static_cast<U8>(icon)));
    s_iconWindow.parent.pDestoryFunc = T_NAV_GROUP_vExitDialog;
    g_wpmMarkFlag = TRUE;
    wpm::open_outside(MODE_WAYPOINTSETTINGS);
    wpm::click(true);
}

namespace wpm {

std::span<const U16> icon_category(U8 category) {
    return kCategories[category < 8 ? category : 0];
}

LANG_TEXT* const* icon_category_names(void) {
    return s_StringListIconCategory;
}

} // namespace wpm

// --- Waypoint settings ---------------------------------------------------------------------
namespace {

struct WAYPOINT_SETTINGS {
    U8 u8DefaultWaypointIcon;
    BOOLEAN s_bTurnOnSelection;
};

LANG_TEXT* const s_StringListMarkIcon[] = {&lang::Wpm_Default, &lang::Wpm_Select};
char s_settingsCategory[1];
char s_settingsIcon[1];
char s_settingsMark[1];
U8 s_u8DefaultWaypointIcon = 0;
BOOLEAN s_bTurnOnSelectionForMark = FALSE;
WAYPOINT_SETTINGS s_settings;
EDIT_FIELD s_settingsRows[] = {
    {&lang::Icon_Category, 0, EDIT_TYPE_STRING_LIST, 1, s_settingsCategory, "L", -1, FALSE,
     T_NAV_GROUP_vEditIconCategoryChange, s_StringListIconCategory, 8, FALSE},
    {&lang::Default_waypoint_icon, -1, EDIT_TYPE_ICON_ARRAY, 1, s_settingsIcon, "A", -1, FALSE,
     nullptr, kAll, 72, FALSE},
    {&lang::New_Waypoint_Icon, -1, EDIT_TYPE_STRING_LIST, 1, s_settingsMark, "L", -1, FALSE,
     nullptr, s_StringListMarkIcon, 2, FALSE},
    {&lang::Save, -1, EDIT_TYPE_SAVE, 0, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE},
    {},
};
POPUP_EDIT_WINDOW s_settingsWindow;

BOOLEAN T_NAV_GROUP_vUpdateEditWaypointSettings(POPUP_EDIT_WINDOW* pWindow) {
    auto* s = static_cast<WAYPOINT_SETTINGS*>(pWindow->pData);
    const EDIT_FIELD& icon = pWindow->pEditFields[1];
    const auto* list = static_cast<const U16*>(icon.pDisplayList);
    const U8 i = static_cast<U8>(icon.value_string[0]);
    if (list && i < icon.nDisplayList) s->u8DefaultWaypointIcon = static_cast<U8>(list[i]);
    s->s_bTurnOnSelection = pWindow->pEditFields[2].value_string[0] ? TRUE : FALSE;
    return TRUE;
}

// The edit window gives the click of the key that saved.
void T_NAV_GROUP_vSaveWaypointSettings(void* pData, U16) {
    const auto* s = static_cast<const WAYPOINT_SETTINGS*>(pData);
    s_u8DefaultWaypointIcon = s->u8DefaultWaypointIcon;
    s_bTurnOnSelectionForMark = s->s_bTurnOnSelection;
    H_DATABASE_bUpdateValueU32(FCID("SWDI"), s_u8DefaultWaypointIcon, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FCID("STOS"), s_bTurnOnSelectionForMark, P_NORMAL);
    T_NAV_vActivateUpdateHideStatus();
}

} // namespace

BOOLEAN T_NAV_GROUP_bEditWaypointSettingsWindowHandleKeys(POPUP_WINDOW* pWindow,
                                                          const MSG_KEY_CHANGE* pKey) {
    return T_NAV_GROUP_bEditWindowHandleKeys(pWindow, pKey);
}

void T_NAV_GROUP_vEditWaypointSettingsDiag(S32) {
    MutexHold lock(RES_NAV_DATA);
    U32 icon = 0;
    BOOLEAN iconValid = FALSE;
    if (!H_DATABASE_bFetchU32(FCID("SWDI"), &icon, &iconValid, nullptr) || !iconValid ||
        icon > 0xFF) {
        icon = 0;
        iconValid = FALSE;
        H_DATABASE_bUpdateValueU32(FCID("SWDI"), 0, P_NORMAL);
    }
    BOOLEAN mark = FALSE;
    if (!H_DATABASE_bFetchBoolean(FCID("STOS"), &mark, nullptr, nullptr) || !iconValid) {
        mark = FALSE;
        H_DATABASE_bUpdateValueBoolean(FCID("STOS"), FALSE, P_NORMAL);
    }
    s_u8DefaultWaypointIcon = static_cast<U8>(icon);
    s_bTurnOnSelectionForMark = mark ? TRUE : FALSE;
    s_settings = WAYPOINT_SETTINGS{s_u8DefaultWaypointIcon, s_bTurnOnSelectionForMark};
    s_settingsCategory[0] = 0;
    s_settingsIcon[0] = static_cast<char>(icon_index(kAll, s_u8DefaultWaypointIcon));
    s_settingsMark[0] = s_bTurnOnSelectionForMark ? 1 : 0;
    s_settingsRows[1].pDisplayList = kAll;
    s_settingsRows[1].nDisplayList = 72;
    for (EDIT_FIELD* f = s_settingsRows; f->name; ++f)
        f->highlight = -1;
    s_settingsRows[0].highlight = 0;
    wpm::open_form(&s_settingsWindow, &lang::Waypoint_Settings, s_settingsRows,
                   4 * static_cast<S32>(wpm::font_height()) + 114, nullptr);
    s_settingsWindow.parent.pKeyHandleFunc = T_NAV_GROUP_bEditWaypointSettingsWindowHandleKeys;
    s_settingsWindow.parent.pDestoryFunc = T_NAV_GROUP_vExitDialog;
    s_settingsWindow.bOutside = TRUE;
    s_settingsWindow.pUpdateDataFunc = T_NAV_GROUP_vUpdateEditWaypointSettings;
    s_settingsWindow.pSaveFunc = T_NAV_GROUP_vSaveWaypointSettings;
    s_settingsWindow.pData = &s_settings;
    s_settingsWindow.u32Index = NAV_NO_ID;
}

void T_NAV_GROUP_vWaypointSettings_Setup(void) {
    {
        MutexHold lock(RES_NAV_DATA);
        wpm::open_outside(MODE_WAYPOINTSETTINGS);
    }
    wpm::click(true);
    T_NAV_GROUP_vEditWaypointSettingsDiag(0);
}
