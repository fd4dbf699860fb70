// The calls the waypoint manager hands the libraries below it at start-up.
#include "nav/t_nav.h"
#include "navstore/t_nav_store_calls.h"
#include "wpmanager/t_nav_group.h"

namespace {
// The store, below the manager, has the open window list a change, a new
// mark or a wipe, walks the groups for a deleted item's links and takes the
// selection of a card export through these.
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
};
} // namespace

// Linked into every program that links this library (see its CMakeLists).
extern const bool korvid_wpmanager_handovers;
const bool korvid_wpmanager_handovers = (T_NAV_STORE_vSetManagerCalls(&kStoreCalls), true);
