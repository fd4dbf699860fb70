// Recording fakes of the navigation store's neighbours (fakes/store_neighbours.h).
// The answers are the unit's with nothing connected, unless
// a test steers them through g_fake.
#include "fakes/store_neighbours.h"

#include "autopilot/client/u_quillon.h"
#include "core/runtime/h_memory.h"
#include "graphics/g_nav_icons.h"
#include "host/base/host_board.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_alarm.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_store.h"
#include "navstore/store/t_nav_store_calls.h"
#include "navstore/store/t_nav_data.h"
#include "unitlink/client/u_peerweave.h"
#include "wpmanager/window/t_nav_group.h"
#include "nav/note/t_nav_note.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

FakeNeighbours g_fake;

namespace {

void log(const std::string& s) {
    g_fake.calls.push_back(s);
}

std::string num(unsigned v) {
    return std::to_string(v);
}

// A 20 x 20 icon: the declutter boxes are 30 x 30 pixels.
const ICON kTestIcon = [] {
    ICON i{};
    i.nWidth = 20;
    i.nHeight = 20;
    return i;
}();

} // namespace

int FakeNeighbours::count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}

void U_PEERWEAVE_vAttachStore(const PeerweaveStoreAccess*) {}
U16 U_PEERWEAVE_u16SendWayPointAdd(const WAYPOINT* p) {
    log("WayPointAdd " + std::string(p->sName, strnlen(p->sName, 12)));
    return 0;
}
U16 U_PEERWEAVE_u16SendWayPointDel(const WAYPOINT* p) {
    log("WayPointDel " + std::string(p->sName, strnlen(p->sName, 12)));
    return 0;
}
U16 U_PEERWEAVE_u16SendWayPointEdit(U16 id, const WAYPOINT*) {
    log("WayPointEdit " + num(id));
    return 0;
}
U16 U_PEERWEAVE_u16SendRouteAdd(const ROUTE* r) {
    log("RouteAdd " + std::string(r->sName, strnlen(r->sName, 20)));
    return 0;
}
U16 U_PEERWEAVE_u16SendRouteDelete(const ROUTE* r) {
    log("RouteDelete " + std::string(r->sName, strnlen(r->sName, 20)));
    return 0;
}
U16 U_PEERWEAVE_u16SendRouteSave(U16 index, const ROUTE*) {
    log("RouteSave " + num(index));
    return 0;
}
U16 U_PEERWEAVE_u16SendStorageUpdate(void) {
    log("StorageUpdate");
    return 0;
}
S16 T_GATEWAY_NAV_s16GetPeerweaveEmptyWaypoints(void) {
    return g_fake.linkWaypointRoom;
}
S16 T_GATEWAY_NAV_s16GetPeerweaveEmptyRoutes(void) {
    return g_fake.linkRouteRoom;
}
S16 T_GATEWAY_NAV_s16AvailableLocalRoutes(void) {
    return 50;
}
BOOLEAN T_GATEWAY_bLocalSupportGroupNavData(void) {
    return FALSE;
}
U16 U_PEERWEAVE_u16SendStorageRequest(void) {
    log("StorageRequest");
    return 0;
}
U16 U_PEERWEAVE_u16SendDeleteSharedNavData(void) {
    log("DeleteSharedNavData");
    return g_fake.linkDeleteAnswer;
}
void U_PEERWEAVE_vIncOfflineOperation(void) {
    log("IncOffline");
}
void U_PEERWEAVE_vDecOfflineOperation(void) {
    log("DecOffline");
}
BOOLEAN T_GATEWAY_NAV_bGatewayFound(void) {
    return FALSE;
}
BOOLEAN T_GATEWAY_NAV_bIsParticipating(void) {
    return FALSE;
}
BOOLEAN U_PEERWEAVE_bEnableSingleSend(BOOLEAN bEnable) {
    log("EnableSingleSend " + num(bEnable));
    return TRUE;
}
void T_GATEWAY_NAV_vStartBulkDeleteAll(void) {
    log("StartBulkDeleteAll");
}
// "StartBulkAdd W n: slots R n: slots", the flagged slots of each list; the
// lists are freed as the link does when this unit does not take part.
void T_GATEWAY_NAV_vStartBulkAdd(U16 numWaypts, U8** pWayptList, U16 numRoutes, U8** pRouteList) {
    std::string line = "StartBulkAdd";
    const struct {
        const char* name;
        U16 n;
        U8** list;
        U16 size;
    } lists[] = {{"W", numWaypts, pWayptList, NAV_MAX_WAYPOINTS},
                 {"R", numRoutes, pRouteList, NAV_MAX_ROUTES}};
    for (const auto& l : lists) {
        line += std::string(" ") + l.name + " " + num(l.n) + ":";
        if (!l.list || !*l.list) continue;
        for (U16 i = 0; i < l.size; ++i)
            if ((*l.list)[i] == 1) line += " " + num(i);
        H_MEMORY_vFree(*l.list);
        *l.list = nullptr;
    }
    log(line);
}
void U_QUILLON_vDeleteAllTWR(void) {
    log("QuillonDeleteAll");
}

namespace {
// The card task's folder maker: the folder on card 0, when it is writable.
char* make_card_folder(const char* const* ppcFolders, const U32*) {
    if (!g_fake.cardWritable) return nullptr;
    const std::string dir = host_map_path(std::string("/mnt/mmc0/") + ppcFolders[0]);
    std::filesystem::create_directories(dir);
    char* out = static_cast<char*>(H_MEMORY_pvMalloc(dir.size() + 1));
    memcpy(out, dir.c_str(), dir.size() + 1);
    return out;
}
// The fake card puts up no message of its own for an export to wait out.
constexpr NAV_STORE_CARD_CALLS kCard = {make_card_folder, [] {}};
const bool s_bFolderMakerHandedIn = (T_NAV_STORE_vSetCardCalls(&kCard), true);
} // namespace

void T_NAV_ALARM_vSetNavUIRawNote(const char* pString) {
    log(std::string("NavNote ") + pString);
}

void U_QUILLON_COMMON_vGenerateLorpathUID(LORPATH* p) {
    p->tHeader.u64UID = g_fake.nextUid++;
}
void U_QUILLON_vFollowBackTrack(U32 index) {
    log("FollowBackTrack " + num(index));
}

namespace {
void fake_T_NAV_CONF_vSetup(LANG_TEXT* pStatement, NAV_CONF_FP pYes, NAV_CONF_FP) {
    log(std::string("Confirm ") + (*pStatement)[0]);
    g_fake.confirmYes = pYes;
}
void fake_T_NAV_GROUP_vSetWaypointVisible(U16 id) {
    log("SetWaypointVisible " + num(id));
}
void fake_T_NAV_GROUP_vSetCurrentHighlight(U16 id) {
    log("SetCurrentHighlight " + num(id));
}
void fake_T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(const char* pcText, U32) {
    log(std::string("Note ") + pcText);
}
void fake_T_NAV_GROUP_vDeleteAllInstancesFromGroup(U16 group, U16 item) {
    log("DeleteAllInstances " + num(group) + " " + num(item));
    nav_group_remove_all_links(item);
}
S32 fake_T_NAV_GROUP_vKeepInputStateMode(void) {
    return 1;
}
void fake_T_NAV_GROUP_vRefreshData(void) {
    log("RefreshData");
}
void fake_T_NAV_GROUP_vRefreshDirectory(void) {
    log("RefreshDirectory");
}

void fake_T_NAV_vUpdateCursorWaypoint(U16 id) {
    log("UpdateCursorWaypoint " + num(id));
}
void fake_T_NAV_vUnregister_Last_Waypoint_Menu(void) {
    log("UnregisterLastWaypointMenu");
}
void fake_T_NAV_vRemoveTargetNow(void) {
    log("RemoveTarget");
}
void fake_T_NAV_vRemoveGridNow(void) {
    log("RemoveGrid");
}
void fake_T_NAV_vUpdateCursorToWaypointMenuRegistration(void) {}
void fake_T_NAV_vDeleteRouteMenuInZipmenuMenu(const ROUTE* r) {
    log("EndRouteNavigation " + std::string(r->sName, strnlen(r->sName, 20)));
}
void fake_T_NAV_vUnregister_Last_Saved_Route_Menu(void) {
    log("UnregisterLastSavedRouteMenu");
}
void fake_T_NAV_vUpdateCurrentRouteArray(U16 id) {
    log("UpdateCurrentRouteArray " + num(id));
}
ROUTE* fake_T_NAV_pGetCurrentRoute(void) {
    return &g_fake.currentRoute;
}
TRACK_V3* fake_T_NAV_pGetCurrentTrackPtr(void) {
    return g_fake.currentTrack;
}

SELECT_EXPORT_DATA* fake_T_NAV_GROUP_vExportSelectedDataItems(SELECT_EXPORT_DATA* p) {
    const size_t n = std::min<size_t>(g_fake.exportIds.size(), 3000);
    p->SelectedExportCount = static_cast<U16>(n);
    std::copy_n(g_fake.exportIds.begin(), n, p->SelectedExportIDs);
    g_fake.exportIds.clear();
    return p;
}
void fake_T_NAV_GROUP_vReturnToBrowseState(void) {
    log("ReturnToBrowseState");
}
// Outside the manager's paste and move modes, as the unit runs today.
U16 fake_T_NAV_GROUP_u16CopyContentForAddLink(BOOLEAN, U16, U16 item) {
    return item;
}

// The engine's and the manager's calls, recorded.
constexpr NAV_STORE_ENGINE_CALLS kEngine = {
    fake_T_NAV_pGetCurrentRoute,
    fake_T_NAV_pGetCurrentTrackPtr,
    fake_T_NAV_vUpdateCurrentRouteArray,
    fake_T_NAV_vDeleteRouteMenuInZipmenuMenu,
    fake_T_NAV_vUpdateCursorWaypoint,
    fake_T_NAV_vUnregister_Last_Waypoint_Menu,
    fake_T_NAV_vUnregister_Last_Saved_Route_Menu,
    fake_T_NAV_vUpdateCursorToWaypointMenuRegistration,
    fake_T_NAV_vRemoveTargetNow,
    fake_T_NAV_vRemoveGridNow,
    fake_T_NAV_CONF_vSetup,
};
constexpr NAV_STORE_MANAGER_CALLS kManager = {
    fake_T_NAV_GROUP_vRefreshData,
    fake_T_NAV_GROUP_vRefreshDirectory,
    fake_T_NAV_GROUP_vKeepInputStateMode,
    fake_T_NAV_GROUP_vReturnToBrowseState,
    fake_T_NAV_GROUP_vSetWaypointVisible,
    fake_T_NAV_GROUP_vSetCurrentHighlight,
    fake_T_NAV_GROUP_vSetNavUIRawNoteWithTimeout,
    fake_T_NAV_GROUP_vDeleteAllInstancesFromGroup,
    fake_T_NAV_GROUP_u16CopyContentForAddLink,
    fake_T_NAV_GROUP_vExportSelectedDataItems,
    T_NAV_TWR_u16FindWaypoint,
    [] { log("UpdateGroupNameCounter"); },
};
const bool s_bCallsRegistered =
    (T_NAV_STORE_vSetEngineCalls(&kEngine), T_NAV_STORE_vSetManagerCalls(&kManager), true);
} // namespace

void U_QUILLON_vDeleteWptsLpths(U16 nW, U16* pW, U16 nL, U16* pL) {
    std::string s = "DeleteWptsLpths";
    for (U16 i = 0; i < nW; ++i)
        s += " w" + num(pW[i]);
    for (U16 i = 0; i < nL; ++i)
        s += " p" + num(pL[i]);
    log(s);
    H_MEMORY_vFree(pW);
    H_MEMORY_vFree(pL);
}

const ICON* const g_NAV_Icons_Large[] = {&kTestIcon};
