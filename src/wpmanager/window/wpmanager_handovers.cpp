// The calls the waypoint manager hands the libraries below it at start-up.
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_manager_calls.h"
#include "navstore/store/t_nav_store_calls.h"
#include "wpmanager/window/t_nav_edit.h"
#include "wpmanager/window/t_nav_group.h"
#include "wpmanager/window/t_nav_group_forms.h"
#include "wpmanager/names/t_nav_group_names.h"

namespace {
// The store, below the manager, has the open window list a change, a new
// mark or a wipe, walks the groups for a deleted item's links, takes the
// selection of a card export and has a card import find equal waypoints and
// count new groups through these.
constexpr NAV_STORE_MANAGER_CALLS kStoreCalls = {
    T_NAV_GROUP_vRefreshData,
    T_NAV_GROUP_vRefreshDirectory,
    T_NAV_GROUP_vKeepInputStateMode,
    T_NAV_GROUP_vReturnToBrowseState,
    T_NAV_GROUP_vSetWaypointVisible,
    T_NAV_GROUP_vSetCurrentHighlight,
    T_NAV_GROUP_vSetNavUIRawNoteWithTimeout,
    T_NAV_GROUP_vDeleteAllInstancesFromGroup,
    T_NAV_GROUP_u16CopyContentForAddLink,
    T_NAV_GROUP_vExportSelectedDataItems,
    T_NAV_GROUP_u16FindWaypoint,
    T_NAV_GROUP_vUpdateGroupNameCounter,
};
// The navigation engine, below the manager, hands it the navigation task's
// start-up, shut-down, resets, ticks and keys, and opens its lists and forms
// from its menus and cursor through these.
constexpr NAV_MANAGER_CALLS kEngineCalls = {
    T_NAV_GROUP_vSetup,
    T_NAV_GROUP_vShutdown,
    T_NAV_GROUP_vReset,
    T_NAV_EDIT_vReset,
    T_NAV_EDIT_vResetState,
    T_NAV_GROUP_vHandleNewData,
    T_NAV_vHandleUpdateNAVUITimer,
    T_NAV_GROUP_vDumpStart,
    T_NAV_EDIT_vDumpStart,
    T_NAV_GROUP_vWaypointSettings_Setup,
    T_NAV_GROUP_vCheckWaypointInVisibleGroup,
    T_NAV_GROUP_vWindowExist,
    T_NAV_GROUP_bHandleKeys,
    T_NAV_EDIT_bHandleKeys,
    T_NAV_GROUP_vSelectedLorpathInfo,
    T_NAV_GROUP_vSelectWaypointIconForMark,
    T_NAV_vAisCPALimit,
    T_NAV_vAisTargetList,
    T_NAV_vDeleteTargetListIndex,
    T_NAV_EDIT_bSelectWaypointSetup,
    T_NAV_EDIT_bSelectTWRPointSetup,
    T_NAV_EDIT_bSelectLakeListSetup,
    T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup,
    T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup,
    T_NAV_GROUP_vEditSelectedLorpath_Setup,
    T_NAV_EDIT_vTrackDefaultsSetup,
    T_NAV_EDIT_vCurrentTrackAppearanceSetup,
};
} // namespace

// Linked into every program that links this library (see its CMakeLists).
extern const bool korvid_wpmanager_handovers;
const bool korvid_wpmanager_handovers =
    (T_NAV_STORE_vSetManagerCalls(&kStoreCalls), T_NAV_vSetManagerCalls(&kEngineCalls), true);
