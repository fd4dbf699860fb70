// Single navigation changes over the unit link: this unit's changes
// written to the gateway's navigation register block one mail a tick, and
// the linked unit's changes read and applied to the store and the
// navigation engine.
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/mail_payload.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_items.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_store.h"
#include "unitlink/regs/gateway_nav_records.h"
#include "unitlink/task/t_gateway_nav_private.h"
#include "unitlink/client/u_peerweave_shared.h"
#include "wpmanager/window/t_nav_group.h"
#include "wpmanager/names/t_nav_group_names.h"
#include "unitlink/client/t_gateway_nav_msg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <tuple>

namespace {

constexpr FOURCHARID kSNGA = FCID("SNGA"), kRMNU = FCID("RMNU");
constexpr U32 kPriority = 2;
constexpr U16 kNoIndex = 0xFFFF;

GATEWAY_DATA_MESSAGE* s_ptActiveNavDataMsg = nullptr;
ROUTE_MULTI_MESSAGE s_tRouteRead{};
ROUTE_MULTI_MESSAGE s_tRouteWrite{};

// --- Sending -------------------------------------------------------------------------

// Where each kind is written, under which tag, and whether the linked unit
// must be online for it.
struct SendRow {
    GATEWAY_DATA_IDS kind;
    U32 tag;
    U16 reg;
    bool online;
};
constexpr SendRow kSendTable[] = {
    {GW_ND_NavData_Command, RESPONSE_NAVDATA_COMMAND, GWN_REG_COMMAND, true},
    {GW_WP_Add_Waypoint, RESPONSE_ADD_WAYPOINT_DATA, GWN_REG_NEW_WAYPOINT, false},
    {GW_WP_Edit_Waypoint, RESPONSE_EDIT_WAYPOINT_DATA, GWN_REG_EDIT_WAYPOINT, false},
    {GW_WP_Delete_Waypoint, RESPONSE_DELETE_WAYPOINT_DATA, GWN_REG_DELETE_WAYPOINT, false},
    {GW_WP_Target_Waypoint, RESPONSE_TARGET_WAYPOINT_DATA, GWN_REG_TARGET_WAYPOINT, true},
    {GW_WP_Grid_Waypoint, RESPONSE_GRID_WAYPOINT_DATA, GWN_REG_GRID_WAYPOINT, true},
    {GW_WP_Add_Waypoint2_Current, RESPONSE_TRAVEL_WAYPOINT_DATA, GWN_REG_TRAVEL_WAYPOINT, true},
    {GW_WP_MOB_Waypoint, RESPONSE_MOB_WAYPOINT_DATA, GWN_REG_MOB_WAYPOINT, true},
    {GW_RT_Add_Route, RESPONSE_ADD_ROUTE_DATA, GWN_REG_NEW_ROUTE, false},
    {GW_RT_Modify_Route, RESPONSE_MODIFY_ROUTE_DATA, GWN_REG_MODIFY_ROUTE, false},
    {GW_RT_Edit_Route, RESPONSE_EDIT_ROUTE_DATA, GWN_REG_EDIT_ROUTE, false},
    {GW_RT_Delete_Route, RESPONSE_DELETE_ROUTE_DATA, GWN_REG_DELETE_ROUTE, false},
    {GW_RT_Travel_Route, RESPONSE_TRAVEL_ROUTE_DATA, GWN_REG_TRAVEL_ROUTE, false},
    {GW_ND_NavDataDelete_Command, RESPONSE_NAVDATA_DELETE_COMMAND, GWN_REG_DELETE_COMMAND, false},
};

const SendRow* send_row(GATEWAY_DATA_IDS kind) {
    for (const SendRow& r : kSendTable)
        if (r.kind == kind) return &r;
    return nullptr;
}

const SendRow* row_of_tag(U32 tag) {
    for (const SendRow& r : kSendTable)
        if (r.tag == tag) return &r;
    return nullptr;
}

void dispose(GATEWAY_DATA_MESSAGE* m) {
    mail_dispose(&m->msg.msghdr); // frees the payload; a waiting sender goes on
}

// Ends the change in flight: the mail goes back (or is freed), the
// exchange is over.
void release(bool bGivenUp) {
    GATEWAY_DATA_MESSAGE* m = s_ptActiveNavDataMsg;
    s_ptActiveNavDataMsg = nullptr;
    g_gwn.sending = false;
    if (s_tRouteWrite.bActive) s_tRouteWrite = {};
    if (!m) return;
    if (bGivenUp) m->completioncode = PEERWEAVE_GIVEN_UP;
    dispose(m);
}

const ROUTE& moving_route(const ROUTE_MULTI_MESSAGE& b) {
    return b.bOldNotNew ? b.tOld_Route : b.tNew_Route;
}

U32 list_count(const ROUTE* r) {
    return gw_route_list_count(r);
}

bool two_route_kind(U32 tag) {
    return tag == RESPONSE_MODIFY_ROUTE_DATA || tag == RESPONSE_EDIT_ROUTE_DATA;
}

void write_route_message(U32 tag, U16 base) {
    gwn_write_route_page(s_tRouteWrite, tag, base);
}

void start_route(const SendRow& row, const GATEWAY_DATA_MESSAGE* m) {
    ROUTE_MULTI_MESSAGE& b = s_tRouteWrite;
    b = {};
    b.bActive = TRUE;
    const auto* routes = static_cast<const ROUTE*>(m->gwdata);
    switch (row.kind) {
    case GW_RT_Add_Route:
    case GW_RT_Travel_Route:
        b.tNew_Route = routes[0];
        b.u16Max_Messages = static_cast<U16>(gw_route_series_max(list_count(&routes[0])));
        break;
    case GW_RT_Delete_Route:
        b.bOldNotNew = TRUE;
        b.tOld_Route = routes[0];
        b.u16Max_Messages = static_cast<U16>(gw_route_series_max(list_count(&routes[0])));
        break;
    case GW_RT_Edit_Route:
        b.bOldNotNew = TRUE;
        b.tOld_Route = routes[0];
        b.tNew_Route = routes[1];
        b.u16Max_Messages = static_cast<U16>(gw_route_series_max(list_count(&routes[0])));
        break;
    default: // modified
        b.bOldNotNew = TRUE;
        b.tOld_Route = routes[0];
        b.tNew_Route = routes[1];
        b.u16Max_Messages = static_cast<U16>(
            gw_route_series_max_modified(list_count(&routes[0]), list_count(&routes[1])));
        break;
    }
    write_route_message(row.tag, row.reg);
}

void write_change(const SendRow& row, GATEWAY_DATA_MESSAGE* m) {
    U16 r[2 * GW_WAYPOINT_REGISTERS + 2]{};
    const auto* w = static_cast<const WAYPOINT*>(m->gwdata);
    switch (row.kind) {
    case GW_ND_NavData_Command: {
        U16 word = 0;
        memcpy(&word, m->gwdata, sizeof word);
        gwn_write(row.tag, 0, row.reg, &word, 1);
        break;
    }
    case GW_ND_NavDataDelete_Command: {
        U32 command = 0;
        memcpy(&command, m->gwdata, sizeof command);
        const U16 low = static_cast<U16>(command);
        gwn_write(row.tag, 0, row.reg, &low, 1);
        break;
    }
    case GW_WP_Add_Waypoint:
    case GW_WP_Delete_Waypoint:
    case GW_WP_MOB_Waypoint: {
        // The local change has been made: the counts are the new ones.
        const GwnCounts c = gwn_refresh_counts();
        gw_put_waypoint_change(r, w, c.wyptShared, c.wyptLocked);
        gwn_write(row.tag, row.kind == GW_WP_Delete_Waypoint ? row.tag : 0, row.reg, r,
                  GW_WAYPOINT_CHANGE_WRITE);
        break;
    }
    case GW_WP_Edit_Waypoint:
        gw_put_waypoint(r, &w[0]);
        gw_put_waypoint(r + GW_WAYPOINT_REGISTERS, &w[1]);
        gwn_write(row.tag, 0, row.reg, r, GW_WAYPOINT_EDIT_WRITE);
        break;
    case GW_WP_Target_Waypoint:
    case GW_WP_Grid_Waypoint:
    case GW_WP_Add_Waypoint2_Current:
        gw_put_waypoint(r, w);
        gwn_write(row.tag, 0, row.reg, r, GW_WAYPOINT_REGISTERS);
        break;
    default:
        start_route(row, m);
        break;
    }
}

// Algorithm of a change taken from the data mailbox, and of its retry.
void T_GATEWAY_NAV_vHandleNewNavData(GATEWAY_DATA_MESSAGE* m) {
    auto drop = [&] {
        if (s_ptActiveNavDataMsg == m) {
            s_ptActiveNavDataMsg = nullptr;
            g_gwn.sending = false;
            if (s_tRouteWrite.bActive) s_tRouteWrite = {};
        }
        dispose(m);
    };
    if (!g_gwn.found || !m->gwdata) return drop();
    if (m->datatype == GW_ND_Storage_Update) {
        gwn_report_storage(GWN_RESPONSE_STORAGE_STATUS_DATA);
        return drop();
    }
    if (m->datatype == GW_ND_Storage_Request) {
        gwn_read_storage_status(GWN_REQUEST_STORAGE_STATUS, 1);
        return drop();
    }
    if (!g_gwn.participating) return drop();
    const SendRow* row = send_row(m->datatype);
    if (!row || (row->online && !g_gwn.remoteOnLine)) return drop();
    s_ptActiveNavDataMsg = m;
    g_gwn.sending = true;
    write_change(*row, m);
}

// The next message of the series, or its end.
void next_route_message(const SendRow& row) {
    ROUTE_MULTI_MESSAGE& b = s_tRouteWrite;
    if (!b.bActive) return;
    const U32 m = b.u16Message_Number;
    if (row.kind == GW_RT_Modify_Route && b.bOldNotNew &&
        m * GW_ROUTE_PER_MESSAGE >= list_count(&b.tOld_Route)) {
        b.bOldNotNew = FALSE;
        b.u16Index_Offset = static_cast<U16>(m * GW_ROUTE_PER_MESSAGE);
    }
    b.u16Message_Number = static_cast<U16>(m + 1);
    if (b.u16Message_Number > b.u16Max_Messages) {
        if (row.kind != GW_RT_Travel_Route) peerweave_lower_sgnc();
        release(false);
        return;
    }
    write_route_message(row.tag, row.reg);
}

// --- Receiving -----------------------------------------------------------------------

struct RecvRow {
    U16 mask;
    U32 tag;
    U16 reg;
    int count;
};
// In the order they are served.
constexpr RecvRow kCommands[] = {
    {GW_ATTN_SYNC_COMMAND, REQUEST_NAVDATA_SYNC_COMMAND, GWN_REG_SYNC_COMMAND,
     GW_COMMAND_REGISTERS},
    {GW_ATTN_COMMAND, REQUEST_NAVDATA_COMMAND, GWN_REG_COMMAND, GW_COMMAND_REGISTERS},
    {GW_ATTN_DELETE_COMMAND, REQUEST_NAVDATA_DELETE_COMMAND, GWN_REG_DELETE_COMMAND,
     GW_COMMAND_REGISTERS},
};
constexpr RecvRow kWaypoints[] = {
    {GW_ATTN_MOB_WAYPOINT, REQUEST_MOB_WAYPOINT, GWN_REG_MOB_WAYPOINT, GW_WAYPOINT_REGISTERS},
    {GW_ATTN_NEW_WAYPOINT, REQUEST_NEW_WAYPOINT, GWN_REG_NEW_WAYPOINT, GW_WAYPOINT_CHANGE_READ},
    {GW_ATTN_EDIT_WAYPOINT, REQUEST_MODIFIED_WAYPOINT, GWN_REG_EDIT_WAYPOINT,
     GW_WAYPOINT_EDIT_READ},
    {GW_ATTN_DELETE_WAYPOINT, REQUEST_DELETED_WAYPOINT, GWN_REG_DELETE_WAYPOINT,
     GW_WAYPOINT_CHANGE_READ},
    {GW_ATTN_TARGET_WAYPOINT, REQUEST_TARGET_WAYPOINT, GWN_REG_TARGET_WAYPOINT,
     GW_WAYPOINT_REGISTERS},
    {GW_ATTN_GRID_WAYPOINT, REQUEST_GRID_WAYPOINT, GWN_REG_GRID_WAYPOINT, GW_WAYPOINT_REGISTERS},
    {GW_ATTN_TRAVEL_WAYPOINT, REQUEST_TRAVEL_WAYPOINT, GWN_REG_TRAVEL_WAYPOINT,
     GW_WAYPOINT_REGISTERS},
};
constexpr RecvRow kRoutes[] = {
    {GW_ATTN_TRAVEL_ROUTE, REQUEST_TRAVEL_ROUTE, GWN_REG_TRAVEL_ROUTE, 0},
    {GW_ATTN_NEW_ROUTE, REQUEST_NEW_ROUTE, GWN_REG_NEW_ROUTE, 0},
    {GW_ATTN_EDIT_ROUTE, REQUEST_EDITTED_ROUTE, GWN_REG_EDIT_ROUTE, 0},
    {GW_ATTN_MODIFY_ROUTE, REQUEST_MODIFIED_ROUTE, GWN_REG_MODIFY_ROUTE, 0},
    {GW_ATTN_DELETE_ROUTE, REQUEST_DELETED_ROUTE, GWN_REG_DELETE_ROUTE, 0},
};

const RecvRow* route_row(U32 tag) {
    for (const RecvRow& r : kRoutes)
        if (r.tag == tag) return &r;
    return nullptr;
}

const RecvRow* first_of(const RecvRow* rows, size_t n, U16 word) {
    for (size_t i = 0; i < n; ++i)
        if (word & rows[i].mask) return &rows[i];
    return nullptr;
}

bool two_route_read(U32 tag) {
    return tag == REQUEST_EDITTED_ROUTE || tag == REQUEST_MODIFIED_ROUTE;
}

void refresh_and_report() {
    gwn_report_storage(GWN_RESPONSE_STORAGE_STATUS_DATA);
}

void link_into_root(U16 item) {
    T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), item);
}

// A received waypoint not yet stored is added; its index, or 0xFFFF.
U16 add_if_missing(WAYPOINT* w, bool fromGateway, bool intoRoot, bool* pAdded = nullptr) {
    U16 id = T_NAV_TWR_u16FindWaypoint(w);
    if (pAdded) *pAdded = false;
    if (id != kNoIndex) return id;
    id = T_NAV_u16WaypointAdd(w, TRUE, fromGateway ? TRUE : FALSE);
    if (id == kNoIndex) {
        log_me("PEERWEAVE: no room for a received waypoint");
        return id;
    }
    if (pAdded) *pAdded = true;
    if (intoRoot) link_into_root(id);
    refresh_and_report();
    return id;
}

void after_waypoint(U16 bit, bool directory, bool hidden) {
    gwn_clear_attention(bit);
    if (directory) T_NAV_GROUP_vRefreshDirectory();
    if (hidden) T_NAV_vActivateUpdateHideStatus();
}

// A default name: "WP" and digits only, as the store gives an unnamed mark.
bool default_name(const WAYPOINT& w) {
    if (w.sName[0] != 'W' || w.sName[1] != 'P') return false;
    size_t n = 2;
    while (n < sizeof w.sName && w.sName[n] >= '0' && w.sName[n] <= '9')
        ++n;
    return n > 2 && (n == sizeof w.sName || w.sName[n] == '\0');
}

// An order both units agree on between two different waypoints of one name:
// by date, then place, icon and depth (equal in all of them, they would be
// one waypoint).
bool before(const WAYPOINT& a, const WAYPOINT& b) {
    return std::tie(a.u32DateTime, a.pt.x, a.pt.y, a.u8Icon, a.u16Depth) <
           std::tie(b.u32DateTime, b.pt.x, b.pt.y, b.u8Icon, b.u16Depth);
}

// Marks made on both units at once take the same default name, each unit
// counting from what it holds. Of two waypoints of one default name the
// earlier in the order above gives way, on the unit that finds the clash
// as the other's arrives: it takes the next free default name, and the
// rename goes to the other unit as an edit. The other unit, finding its own
// waypoint the later one, keeps it; both end with two names.
void give_way_to_received_name(U16 received) {
    const WAYPOINT* got = T_NAV_pGetWaypoint(received);
    if (!got || !default_name(*got)) return;
    for (U16 id = 0; id < NAV_MAX_WAYPOINTS; ++id) {
        const WAYPOINT* own = T_NAV_pGetWaypoint(id);
        if (id == received || !own || WP_KIND(own) != WP_KIND_WAYPOINT || WP_IS_LOCKED(own) ||
            std::memcmp(own->sName, got->sName, sizeof own->sName) != 0 || !before(*own, *got))
            continue;
        WAYPOINT renamed = *own;
        std::memset(renamed.sName, 0, sizeof renamed.sName);
        std::snprintf(renamed.sName, sizeof renamed.sName, "%s",
                      T_NAV_GROUP_pGetDefaultWaypointName());
        log_me("PEERWEAVE: waypoint %.12s made here at once with the linked unit's is now %.12s",
               got->sName, renamed.sName);
        U_PEERWEAVE_u16SendWayPointEdit(id, &renamed);
        T_NAV_vSaveWaypoint(id, &renamed, FALSE, FALSE);
    }
}

// What a new or deleted waypoint's head carries.
void record_change_head(const GwWaypointChange& c) {
    gwn_record_link_sequence(c.u32LinkSequence);
    gwn_record_link_counts(c.u16LinkWaypoints, -1);
    gwn_record_sender_counts(c.u16SenderShared, c.u16SenderLocked, -1, -1);
}

void process_add_waypoint(const GwWaypointChange& c) {
    record_change_head(c);
    WAYPOINT w = c.tWaypoint;
    const U16 id = T_NAV_TWR_u16FindWaypoint(&w);
    if (id == kNoIndex) {
        const U16 added = T_NAV_u16WaypointAdd(&w, TRUE, TRUE);
        if (added != kNoIndex) {
            link_into_root(added);
            give_way_to_received_name(added);
        }
        refresh_and_report();
    } else if (const WAYPOINT* s = T_NAV_pGetWaypoint(id); s && WP_IS_LOCKED(s)) {
        T_NAV_vSaveWaypoint(id, &w, TRUE, TRUE);
        refresh_and_report();
    }
    after_waypoint(GW_ATTN_NEW_WAYPOINT, true, true);
}

void process_edit_waypoint(const GwWaypointEdit& e) {
    gwn_record_link_sequence(e.u32LinkSequence);
    gwn_record_link_counts(e.u16LinkWaypoints, -1);
    WAYPOINT oldW = e.tOld, newW = e.tNew;
    if (T_NAV_TWR_u16FindWaypoint(&newW) == kNoIndex) {
        const U16 old = T_NAV_TWR_u16FindWaypoint(&oldW);
        if (old != kNoIndex) {
            T_NAV_vSaveWaypoint(old, &newW, TRUE, TRUE);
        } else {
            const U16 added = T_NAV_u16WaypointAdd(&newW, TRUE, TRUE);
            if (added != kNoIndex) link_into_root(added);
        }
        refresh_and_report();
    }
    after_waypoint(GW_ATTN_EDIT_WAYPOINT, true, true);
}

void process_delete_waypoint(const GwWaypointChange& c) {
    record_change_head(c);
    WAYPOINT w = c.tWaypoint;
    const U16 id = T_NAV_TWR_u16FindWaypoint(&w);
    if (id != kNoIndex) {
        // A saved route keeps its point: it stays here as locked data.
        if (T_NAV_bWaypointUsedInSavedRoute(id)) {
            T_NAV_vLockWaypoint(id, TRUE);
        } else {
            T_NAV_vRemoveWaypoint(id, TRUE);
            T_NAV_GROUP_vDeleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(), id);
        }
    }
    after_waypoint(GW_ATTN_DELETE_WAYPOINT, true, true);
}

void process_navigation_waypoint(U32 tag, WAYPOINT w) {
    switch (tag) {
    case REQUEST_TARGET_WAYPOINT:
        T_NAV_vAddWaypointTarget(add_if_missing(&w, false, false));
        after_waypoint(GW_ATTN_TARGET_WAYPOINT, false, false);
        break;
    case REQUEST_GRID_WAYPOINT:
        T_NAV_vAddWaypointGrid(add_if_missing(&w, false, true));
        after_waypoint(GW_ATTN_GRID_WAYPOINT, false, true);
        break;
    case REQUEST_TRAVEL_WAYPOINT:
        if (T_NAV_TWR_u16FindWaypoint(&w) == kNoIndex) WP_SET_KIND(&w, WP_KIND_TEMPORARY);
        T_NAV_bWaypointToCurrentRoute(add_if_missing(&w, false, false));
        after_waypoint(GW_ATTN_TRAVEL_WAYPOINT, false, false);
        break;
    default: // man overboard
        T_NAV_vInitiateMOB(add_if_missing(&w, false, true));
        after_waypoint(GW_ATTN_MOB_WAYPOINT, false, true);
        break;
    }
}

void process_nav_command(U16 word) {
    const GwNavCommand c = gw_decode_nav_command(word);
    if (c.kind == GwNavCommand::Rotate) {
        const F32 rotation = static_cast<F32>(c.value);
        F32 now = 0;
        // No notification comes for an equal value, and the flag would then
        // swallow the next change made here.
        if (!(db_read_valid_f32(kSNGA, &now) && now == rotation)) g_gwn.dbFlags |= 1;
        H_DATABASE_bUpdateEverythingFloat(kSNGA, rotation, kPriority, D_FLOAT, nullptr,
                                          DB_NO_TIMEOUT);
    } else if (c.kind == GwNavCommand::Command) {
        switch (c.value) {
        case NDC_CANCEL_MOB:
            T_NAV_vStopMOB();
            break;
        case NDC_REMOVE_GRID:
            T_NAV_vRemoveGridNow();
            break;
        case NDC_REMOVE_TARGET:
            T_NAV_vRemoveTargetNow();
            break;
        case NDC_CANCEL_NAVIGATION:
            T_NAV_vStopNavigating(FALSE, nullptr);
            break;
        case NDC_SKIP_WAYPOINT:
            T_NAV_vSkipCurrentRouteWaypoint();
            break;
        default:
            H_DATABASE_bUpdateEverythingU32(kRMNU, c.value == NDC_BLOCK_REMOTE_MENUS ? 1 : 0,
                                            kPriority, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
            break;
        }
    }
    gwn_clear_attention(GW_ATTN_COMMAND);
}

void process_delete_command(U16 value) {
    if (value == NDDC_DELETE_ALL_SHARED) {
        T_NAV_TWR_vDeleteSharedNavData();
        refresh_and_report();
        U_PEERWEAVE_vDecOfflineOperation();
        U_PEERWEAVE_vDecOfflineOperation();
        T_GATEWAY_NAV_vUI_MsgCancelled();
    }
    gwn_clear_attention(GW_ATTN_DELETE_COMMAND);
}

void read_route_message(U32 tag, U16 base) {
    gwn_read_route_page(s_tRouteRead, tag, base);
}

bool route_complete(const ROUTE* r) {
    return gwn_route_complete(r);
}

void end_route(U16 bit) {
    s_tRouteRead = {};
    gwn_clear_attention(bit);
}

void store_received_route(ROUTE* route, U16 slot, BOOLEAN bOverride) {
    // The store refuses a route with a point it could not take; so do we.
    if (!route_complete(route)) {
        log_me("PEERWEAVE: a received route lacks points the store had no room for");
        return;
    }
    T_NAV_vRouteStore(slot, route, bOverride, TRUE);
}

void apply_route(U32 tag) {
    ROUTE_MULTI_MESSAGE& b = s_tRouteRead;
    switch (tag) {
    case REQUEST_NEW_ROUTE: {
        {
            MutexHold hold(RES_NAV_DATA);
            ROUTE* route = &b.tNew_Route;
            const U16 id = T_NAV_TWR_u16FindRoute(route);
            if (id == kNoIndex) {
                const U16 slot = T_NAV_u16FindAvailableRoute(FALSE);
                if (slot != kNoIndex && route_complete(route)) {
                    store_received_route(route, slot, TRUE);
                    link_into_root(static_cast<U16>(NAV_ID_ROUTE_BASE | slot));
                    refresh_and_report();
                }
                if (!T_GATEWAY_bRemoteSupportGroupNavData() && T_NAV_bCheckCurrentRoute(route))
                    T_NAV_vUpdateCurrentRoute(route);
            } else if (const ROUTE* s = T_NAV_pGetRoute(id); s && RT_IS_LOCKED(s)) {
                store_received_route(route, id, TRUE);
                refresh_and_report();
            }
        }
        T_NAV_GROUP_vRefreshDirectory();
        end_route(GW_ATTN_NEW_ROUTE);
        break;
    }
    case REQUEST_EDITTED_ROUTE:
    case REQUEST_MODIFIED_ROUTE: {
        {
            MutexHold hold(RES_NAV_DATA);
            if (tag == REQUEST_EDITTED_ROUTE)
                memcpy(b.tNew_Route.anWaypoint, b.tOld_Route.anWaypoint,
                       sizeof b.tNew_Route.anWaypoint);
            U16 id = T_NAV_TWR_u16FindRoute(&b.tOld_Route);
            if (id == kNoIndex) id = T_NAV_u16FindAvailableRoute(FALSE);
            if (id != kNoIndex) {
                store_received_route(&b.tNew_Route, id, FALSE);
                refresh_and_report();
            }
        }
        const U16 bit = tag == REQUEST_EDITTED_ROUTE ? GW_ATTN_EDIT_ROUTE : GW_ATTN_MODIFY_ROUTE;
        end_route(bit);
        T_NAV_GROUP_vRefreshDirectory();
        break;
    }
    case REQUEST_DELETED_ROUTE: {
        {
            MutexHold hold(RES_NAV_DATA);
            const U16 id = T_NAV_TWR_u16FindRoute(&b.tOld_Route);
            if (id != kNoIndex) {
                T_NAV_GROUP_vDeleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(),
                                                         static_cast<U16>(NAV_ID_ROUTE_BASE | id));
                T_NAV_vRouteDelete(id, TRUE);
            }
        }
        end_route(GW_ATTN_DELETE_ROUTE);
        T_NAV_GROUP_vRefreshDirectory();
        break;
    }
    default: { // travelled
        ROUTE route = b.tNew_Route;
        const BOOLEAN reverse = (route.u32Word & GW_ROUTE_REVERSE) ? TRUE : FALSE;
        route.u32Word &= ~GW_ROUTE_REVERSE;
        T_NAV_vTravelMemoryRoute(&route, 0, reverse);
        end_route(GW_ATTN_TRAVEL_ROUTE);
        break;
    }
    }
}

// A record read shorter than it is: taken as a read given up, its bit
// stays set in the gateway.
void short_record(U32 tag, int n) {
    log_me("PEERWEAVE: received record %u of %d registers is short", static_cast<unsigned>(tag), n);
    g_gwn.receiving = false;
}

void route_request_failed() {
    s_tRouteRead = {};
    g_gwn.receiving = false;
}

// One message of a received route series.
void process_route(U32 tag, const U16* r, int n) {
    const RecvRow* row = route_row(tag);
    if (!row) return route_request_failed();
    switch (gwn_take_route_page(s_tRouteRead, tag, r, n, true)) {
    case RoutePage::Refused:
        return end_route(row->mask);
    case RoutePage::Complete:
        return apply_route(tag);
    case RoutePage::More:
        return read_route_message(tag, row->reg);
    }
}

void start_route_read(const RecvRow& row) {
    s_tRouteRead = {};
    s_tRouteRead.bActive = TRUE;
    s_tRouteRead.bOldNotNew = row.tag == REQUEST_EDITTED_ROUTE ||
                                      row.tag == REQUEST_MODIFIED_ROUTE ||
                                      row.tag == REQUEST_DELETED_ROUTE
                                  ? TRUE
                                  : FALSE;
    read_route_message(row.tag, row.reg);
}

} // namespace

// --- Entries of the task --------------------------------------------------------------

// Writes message m of the series in b.
void gwn_write_route_page(ROUTE_MULTI_MESSAGE& b, U32 tag, U16 base) {
    const int m = b.u16Message_Number, M = b.u16Max_Messages;
    U16 r[GW_ROUTE_MSG_HEAD + GW_ROUTE_PER_MESSAGE * GW_WAYPOINT_REGISTERS]{};
    GwRouteMessageHead head{static_cast<U16>(m), static_cast<U16>(M), 0};
    int n = GW_ROUTE_MSG_HEAD;
    if (m == 0) {
        if (two_route_kind(tag)) {
            gw_put_route_head(r + GW_ROUTE_HEAD_AT, &b.tOld_Route);
            gw_put_route_head(r + GW_ROUTE_NEW_HEAD_AT, &b.tNew_Route);
            n = GW_ROUTE_HEADER2_REGISTERS;
        } else {
            gw_put_route_head(r + GW_ROUTE_HEAD_AT, &moving_route(b));
            n = GW_ROUTE_HEADER_REGISTERS;
        }
    } else if (m == M) {
        const GwnCounts c = gwn_refresh_counts();
        gw_put_route_trailer_counts(r, {c.wyptShared, c.wyptLocked, c.rteShared, c.rteLocked});
        n = GW_ROUTE_TRAILER_WRITE;
    } else {
        const ROUTE& route = moving_route(b);
        const int k = gw_route_message_count(list_count(&route), m, b.u16Index_Offset);
        b.u16Waypoint_Count = static_cast<U16>(k);
        head.u16Waypoint_Count = static_cast<U16>(k);
        for (int i = 0; i < k; ++i) {
            const int e = gw_route_entry(m, b.u16Index_Offset, i);
            const WAYPOINT* w = e < 0 ? nullptr : T_NAV_pGetWaypoint(route.anWaypoint[e]);
            WAYPOINT blank{};
            gw_put_waypoint(r + GW_ROUTE_MSG_HEAD + GW_WAYPOINT_REGISTERS * i, w ? w : &blank);
        }
        n = GW_ROUTE_MSG_HEAD + GW_WAYPOINT_REGISTERS * k;
    }
    gw_put_route_message_head(r, head);
    gwn_write(tag, tag, static_cast<U16>(base + m), r, n);
}

// Reads message m of the series in b.
void gwn_read_route_page(const ROUTE_MULTI_MESSAGE& b, U32 tag, U16 base) {
    const int m = b.u16Message_Number;
    int n;
    if (m == 0) {
        n = two_route_read(tag) ? GW_ROUTE_HEADER2_REGISTERS : GW_ROUTE_HEADER_REGISTERS;
    } else if (m == b.u16Max_Messages) {
        n = GW_ROUTE_TRAILER_READ;
    } else {
        const int k = gw_route_message_count(list_count(&moving_route(b)), m, b.u16Index_Offset);
        n = GW_ROUTE_MSG_HEAD + GW_WAYPOINT_REGISTERS * k;
    }
    gwn_read(tag, 0, static_cast<U16>(base + m), n);
}

namespace {

// A waypoint of a received route: the stored one it equals, or added.
U16 route_waypoint(void*, WAYPOINT* w, bool temporary) {
    U16 id = T_NAV_TWR_u16FindWaypoint(w);
    if (id == kNoIndex) {
        if (temporary) WP_SET_KIND(w, WP_KIND_TEMPORARY);
        id = T_NAV_u16WaypointAdd(w, TRUE, TRUE);
    }
    return id;
}

void record_trailer(void*, const GwRouteTrailer* t) {
    gwn_record_link_sequence(t->u32LinkSequence);
    gwn_record_link_counts(t->u16LinkWaypoints, t->u16LinkRoutes);
    gwn_record_sender_counts(t->tSender.u16SharedWaypoints, t->tSender.u16LockedWaypoints,
                             t->tSender.u16SharedRoutes, t->tSender.u16LockedRoutes);
}

} // namespace

// One message of a route series read into b.
RoutePage gwn_take_route_page(ROUTE_MULTI_MESSAGE& b, U32 tag, const U16* r, int n,
                              bool bTrailerCounts) {
    const GwRouteSeriesKind kind{two_route_read(tag), tag == REQUEST_MODIFIED_ROUTE,
                                 tag == REQUEST_TRAVEL_ROUTE};
    const GwRouteSink sink{route_waypoint, bTrailerCounts ? record_trailer : nullptr, nullptr};
    const int m = n > 0 ? r[0] : 0, M = n > 1 ? r[1] : 0;
    const char* why = "";
    switch (gw_take_route_page(b, kind, r, n, sink, &why)) {
    case GwRoutePage::More:
        return RoutePage::More;
    case GwRoutePage::Complete:
        return RoutePage::Complete;
    case GwRoutePage::Refused:
        break;
    }
    log_me("PEERWEAVE: received route message %d of %d refused: %s", m, M, why);
    return RoutePage::Refused;
}

bool gwn_route_complete(const ROUTE* r) {
    for (U32 i = 0; i < list_count(r); ++i)
        if (r->anWaypoint[i] == kNoIndex) return false;
    return true;
}

void gwn_nav_reset(void) {
    if (s_ptActiveNavDataMsg) dispose(s_ptActiveNavDataMsg);
    s_ptActiveNavDataMsg = nullptr;
    s_tRouteRead = {};
    s_tRouteWrite = {};
    g_gwn.sending = g_gwn.receiving = false;
}

void gwn_drop_change(MSGHEADER* h) {
    mail_dispose(h); // frees a change's payload; a waiting sender goes on
}

void gwn_send_change(MSGHEADER* h) {
    if (reinterpret_cast<GENERIC_MESSAGE*>(h)->Cmd != CMD_ID_GATEWAY_DATA) {
        mail_dispose(h);
        return;
    }
    T_GATEWAY_NAV_vHandleNewNavData(reinterpret_cast<GATEWAY_DATA_MESSAGE*>(h));
}

void gwn_receive_attention(U16 word) {
    if (word & GW_ATTN_COMMANDS) {
        const RecvRow* r = first_of(kCommands, std::size(kCommands), word);
        gwn_read(r->tag, 0, r->reg, r->count);
    } else if (word & GW_ATTN_WAYPOINTS) {
        const RecvRow* r = first_of(kWaypoints, std::size(kWaypoints), word);
        gwn_read(r->tag, 0, r->reg, r->count);
    } else if (!(word & GW_ATTN_ROUTES)) {
        gwn_clear_attention(word); // nothing known: cleared as it stands
    } else if (s_tRouteRead.bActive) {
        g_gwn.receiving = false; // the route being received ends by itself
    } else {
        start_route_read(*first_of(kRoutes, std::size(kRoutes), word));
    }
}

void gwn_receive_ended(void) {
    g_gwn.receiving = false;
}

void gwn_nav_reply_good(MSG_SEND_2_ACCESSORY* m, U32 tag) {
    U16 r[125];
    const U8* rx = m->pu8Receive;
    const int n = m->pu8Transmit[1] == 3 ? (m->pu8Transmit[4] << 8 | m->pu8Transmit[5]) : 0;
    for (int i = 0; i < n; ++i)
        r[i] = static_cast<U16>(rx[3 + 2 * i] << 8 | rx[4 + 2 * i]);
    GwWaypointChange change;
    GwWaypointEdit edit;
    WAYPOINT w;
    U16 word = 0;
    switch (tag) {
    case REQUEST_NEW_WAYPOINT:
        if (!gw_parse_waypoint_change(r, n, &change)) return short_record(tag, n);
        return process_add_waypoint(change);
    case REQUEST_MODIFIED_WAYPOINT:
        if (!gw_parse_waypoint_edit(r, n, &edit)) return short_record(tag, n);
        return process_edit_waypoint(edit);
    case REQUEST_DELETED_WAYPOINT:
        if (!gw_parse_waypoint_change(r, n, &change)) return short_record(tag, n);
        return process_delete_waypoint(change);
    case REQUEST_TARGET_WAYPOINT:
    case REQUEST_GRID_WAYPOINT:
    case REQUEST_TRAVEL_WAYPOINT:
    case REQUEST_MOB_WAYPOINT:
        if (!gw_parse_waypoint(r, n, &w)) return short_record(tag, n);
        return process_navigation_waypoint(tag, w);
    case REQUEST_NAVDATA_COMMAND:
        if (!gw_parse_command(r, n, &word)) return short_record(tag, n);
        return process_nav_command(word);
    case REQUEST_NAVDATA_DELETE_COMMAND:
        if (!gw_parse_command(r, n, &word)) return short_record(tag, n);
        return process_delete_command(word);
    case REQUEST_NAVDATA_SYNC_COMMAND:
        if (!gw_parse_command(r, n, &word)) return short_record(tag, n);
        return T_GATEWAY_NAV_vProcessNavDataSyncCmd(word);
    case REQUEST_NEW_ROUTE:
    case REQUEST_EDITTED_ROUTE:
    case REQUEST_MODIFIED_ROUTE:
    case REQUEST_DELETED_ROUTE:
    case REQUEST_TRAVEL_ROUTE:
        if (!s_tRouteRead.bActive) return;
        return process_route(tag, r, n);
    default:
        break;
    }
    // A write of a change in flight.
    const SendRow* row = row_of_tag(tag);
    if (!row) return;
    if (tag == RESPONSE_NAVDATA_COMMAND && m->private2 != 0) return; // the task's own rotation
    if (!s_ptActiveNavDataMsg || s_ptActiveNavDataMsg->datatype != row->kind) return;
    switch (tag) {
    case RESPONSE_ADD_WAYPOINT_DATA:
    case RESPONSE_EDIT_WAYPOINT_DATA:
    case RESPONSE_DELETE_WAYPOINT_DATA:
        peerweave_lower_sgnc();
        return release(false);
    case RESPONSE_NAVDATA_DELETE_COMMAND:
        s_ptActiveNavDataMsg->completioncode = PEERWEAVE_ACCEPTED;
        return release(false);
    case RESPONSE_ADD_ROUTE_DATA:
    case RESPONSE_MODIFY_ROUTE_DATA:
    case RESPONSE_EDIT_ROUTE_DATA:
    case RESPONSE_DELETE_ROUTE_DATA:
    case RESPONSE_TRAVEL_ROUTE_DATA:
        return next_route_message(*row);
    default:
        return release(false);
    }
}

bool gwn_nav_retry(MSG_SEND_2_ACCESSORY* m, U32 tag) {
    const SendRow* row = row_of_tag(tag);
    if (!row || (tag == RESPONSE_NAVDATA_COMMAND && m->private2 != 0)) return false;
    if (!s_ptActiveNavDataMsg || s_ptActiveNavDataMsg->datatype != row->kind) return true;
    if (s_tRouteWrite.bActive) {
        write_route_message(row->tag, row->reg);
        return true;
    }
    T_GATEWAY_NAV_vHandleNewNavData(s_ptActiveNavDataMsg);
    return true;
}

bool gwn_nav_has_failure(U32 tag) {
    return (tag >= REQUEST_NEW_WAYPOINT && tag <= REQUEST_NAVDATA_DELETE_COMMAND) ||
           (row_of_tag(tag) != nullptr);
}

void gwn_nav_failed(MSG_SEND_2_ACCESSORY* m, U32 tag) {
    if (route_row(tag)) return route_request_failed();
    if (tag >= REQUEST_NEW_WAYPOINT && tag <= REQUEST_NAVDATA_DELETE_COMMAND) {
        g_gwn.receiving = false; // the bit stays set in the gateway
        return;
    }
    const SendRow* row = row_of_tag(tag);
    if (!row || (tag == RESPONSE_NAVDATA_COMMAND && m->private2 != 0)) return;
    if (s_ptActiveNavDataMsg && s_ptActiveNavDataMsg->datatype == row->kind) release(true);
}
