// The item forms of the manager (waypoint, group) and the copies they make
// when an item changes share state. Included by the manager's modules only.
#pragma once

#include "wpmanager/window/t_nav_group_priv.h"

#include "graphics/g_types.h"
#include "ui/client/u_view.h"
#include "nav/maths/u_nav_track.h"
#include "navstore/store/nav_records.h"

#include <cstddef>
#include <span>

// The share value and whether the Shared row may change, for an item made
// or edited in the browsed directory: only the root lets it change.
void T_NAV_GROUP_vOperateShareProperty(BOOLEAN* pbDisabled, U8* pu8Shared);
// "Created: TIME DATE" for a form's footer; one static buffer.
const char* T_NAV_GROUP_sGetCreateTimeText(U32 u32DateTime);
// Deep copy of a group in the given share state, linked into the parent;
// the new id or 0xFFFF.
U16 T_NAV_GROUP_u16CopySelectedGroupContent(U16 fromGroup, U16 toParentGroup, BOOLEAN bNotShared);
// A new route from the record (whose share bit is the one wanted), its
// points in that state; the id or 0xFFFF.
U16 T_NAV_GROUP_u16CopyRouteContent(ROUTE* pEditRoute);

// The first place in the source where the sought text stands, letters
// compared without case; an empty text is found at the source's end.
const char* stristr(const char* pstrSource, const char* pStrTofind);
extern S32 g_wpmSearchbyFlag;
// The waypoint forms' update check and save, the icon category row's hook
// and the search for an identical own waypoint (its slot, or 0xFFFF).
BOOLEAN T_NAV_GROUP_vUpdateEditDataWaypoint(POPUP_EDIT_WINDOW* pWindow);
void T_NAV_GROUP_vSaveWaypoint(void* pData, U16 id);
void T_NAV_GROUP_vEditIconCategoryChange(POPUP_EDIT_WINDOW* pWindow);
U16 T_NAV_GROUP_u16FindWaypoint(const WAYPOINT* pWaypoint);
// The route forms' update check and save (a new route, id 0xFFFF, goes on
// into the mode that picks its points).
BOOLEAN T_NAV_GROUP_bUpdateEditDataRoute(POPUP_EDIT_WINDOW* pWindow);
void T_NAV_GROUP_vSaveRouteHeader(void* pData, U16 id);
// The draw functions of the manager's layer while a form is shown outside
// the manager.
void T_NAV_GROUP_vWaypointSettingsRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
void T_NAV_GROUP_vLorpathSettingsRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
void T_NAV_GROUP_vLorpathInfoSettingsRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);

typedef enum : S32 {
    CHANGE_ITEM_TO_SHARE = 0,
    CHANGE_ITEM_TO_LOCK = 1,
    CHANGE_ITEM_TO_HIDE = 2,
    CHANGE_ITEM_TO_SHOW = 3,
} CHANGE_ITEM_MODE;

// One item linked in the parent brought into the share state (TRUE
// locked): 1 when done or nothing was to do, -1 when a copy found no room.
S32 T_NAV_GROUP_s32HandleShareLockSelectedItem(U16 uId, U16 uParentGpIndex, BOOLEAN bDestNotShared);
// The mode applied to every item linked directly in the group: 1, or -1
// when a share or lock ran out of room.
S32 T_NAV_GROUP_s32ChangeAllItemShareOrHide(U16 indexGroup, CHANGE_ITEM_MODE changeMode);
void T_NAV_GROUP_vHideOneItem(U16 id);
void T_NAV_GROUP_vShowOneItem(U16 id);
// Done call-backs of the multi-select runs, called when the user confirms
// the marked items.
void T_NAV_GROUP_vDeleteSelectedConfirm(void);
void T_NAV_GROUP_vExportSelectedItems(void);
void T_NAV_GROUP_vExportSelectedItemsToQuillon(void);
void T_NAV_GROUP_vCopySelectedItems(void);
void T_NAV_GROUP_vCutSelectedItems(void);
void T_NAV_GROUP_vShareSelectedItems(void);
void T_NAV_GROUP_vNoShareSelectedItems(void);
void T_NAV_GROUP_vShowSelectedItems(void);
void T_NAV_GROUP_vHideSelectedItems(void);
void T_NAV_GROUP_vSetWaypointIconForSelectedItems(void);
// The icon picker's update: the chosen icon number into the data byte.
BOOLEAN T_NAV_GROUP_vUpdateEditWaypointIcon(POPUP_EDIT_WINDOW* pWindow);

namespace wpm {

// The busy notice around long work: every level of RES_NAV_DATA the
// caller holds is released while the notice comes up, then taken again.
void start_busy(void);
void stop_busy(void);
// A run's end: browse mode, no marks, the browsed directory shown again.
void end_run(void);
// Bulk runs of share (1) and lock (2) changes: flags per waypoint slot and
// route index, the replaced record's id or index, and at the end the lists
// handed to the unit link.
BOOLEAN T_NAV_GROUP_bStartBulkMode(U8 mode); // always TRUE
U8 bulk_mode(void);
void flag_waypoint(U16 id, U8 flag, U16 replaced);
void flag_route(U16 index, U8 flag, U16 replaced);
BOOLEAN T_NAV_GROUP_bStopBulkMode(void); // always TRUE
// The icon numbers of an icon category (0 "All"), and the eight names.
std::span<const U16> icon_category(U8 category);
LANG_TEXT* const* icon_category_names(void);
// "New Waypoint Icon" with the given save and cancel.
void open_icon_form(void (*save)(void*, U16), void (*cancel)(U16));

// A form over the chart or a menu: the manager's keys and layer are taken
// in the given mode until the form's T_NAV_GROUP_vExitDialog; the layer is
// drawn by the mode's settings render unless another is given.
typedef void (*OutsideRender)(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
void open_outside(GROUP_MGR_MODE mode, OutsideRender render = nullptr);

// The form's name text into a record's name: trailing blanks cut, the first
// character always kept.
void copy_form_name(char* out, size_t size, const char* text);
// Opens an edit form of the given height at the manager's form place.
void open_form(POPUP_EDIT_WINDOW* w, LANG_TEXT* title, EDIT_FIELD* rows, S32 height,
               const char* const* footer);
// The two-icon lists of the Shared and Visible rows.
const ICON* const* share_icons(void);
const ICON* const* show_icons(void);
U16 copy_route_content(const ROUTE* pEditRoute);
// A save whose share change the store refused: the error, and the form
// stays open on the unchanged record.
void refuse_share_change(LANG_TEXT* error);
// Set by refuse_share_change; the edit window reads and clears it after a
// save function.
extern bool g_keepFormOpen;

} // namespace wpm

// The information windows: the route's legs (computed under the navigation
// data lock alone) and the recorded path's values.
BOOLEAN T_NAV_GROUP_bEnterRouteForRouteInfo(U16 u16Route, U16 u16Highlight);
void T_NAV_GROUP_vRouteInfoSetup(U16 u16Route);
void T_NAV_GROUP_vRouteInfoWindowDraw(POPUP_WINDOW* pWindow, BITMAP* pBitmap);
BOOLEAN T_NAV_GROUP_vRouteInfoHandleKeys(POPUP_WINDOW* pWindow, const MSG_KEY_CHANGE* pKey);
void T_NAV_GROUP_vLorpathInfoWindowDraw(POPUP_WINDOW* pWindow, BITMAP* pBitmap);
BOOLEAN T_NAV_GROUP_vLorpathInfoHandleKeys(POPUP_WINDOW* pWindow, const MSG_KEY_CHANGE* pKey);

namespace wpm {
struct RouteInfoView {
    U16 route;
    U16 count;
    U16 first;
    U16 shown;
    U16 highlight;
    const double* bearing;
    const double* distance;
};
RouteInfoView route_info_view(void);
} // namespace wpm

// The data records of the track and recorded-path forms: a copy of the
// header and the three settings rows.
struct TRACK_INFO {
    TRACK_HEADER trackHeader;
    U8 u8TrackVisible;
    U8 u8TrackStyle;
    U8 u8TrackColor;
};
struct LORPATH_INFO {
    LORPATH_HEADER LorpathHeader;
    U8 u8LorpathVisible;
    U8 u8LorpathStyle;
    U8 u8LorpathColor;
};
// The style rows' hooks: the track's colour row only for its line styles,
// the path's always.
void T_NAV_GROUP_vEditTrackStyleChange(POPUP_EDIT_WINDOW* pWindow);
void T_NAV_GROUP_vEditLorpathStyleChange(POPUP_EDIT_WINDOW* pWindow);
