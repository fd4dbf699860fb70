// Shared by the files of the synchronisation machine (the navigation link
// task's thread): its state, the helpers of every step, and the steps that
// one file starts and another holds.
#pragma once

#include "unitlink/task/t_gateway_nav_private.h"

namespace gwnsync {

constexpr FOURCHARID kSCSC = FCID("SCSC"), kSGNC = FCID("SGNC");
constexpr U16 kNoIndex = 0xFFFF;
constexpr U16 kBeforeFirst = 0xFFFF; // the cursor before the first item
constexpr S32 kSyncTickMs = 70, kIdleTickMs = 500;
constexpr int kDeletesPerTick = 10;
constexpr int kStorageEveryTicks = 16;
constexpr int kClosingStatusRegisters = 14; // 48 to 61
// The register windows bound what the link may claim: waypoint slots from
// 0x3000 and their flags from 0x5000 stop at 0x5F00, routes at 0x5F00 and
// 0x6F00 hold 256, ordinals from 0x1000 and 0x2000 stop at the next block.
constexpr U16 kMaxLinkWaypointSlots = 0x0F00, kMaxLinkRouteSlots = 0x0100;
constexpr U16 kMaxLinkWaypoints = 0x0FFF, kMaxLinkRoutes = 127;

extern PEERWEAVE_SYNC_DATA* s_ptPeerweaveSync;
extern SYNCHRONIZATION_MODES s_tSyncMode;
extern U16 s_u16SyncCount;
extern bool s_bNextSyncReady;
extern bool s_bLocalSyncInProgress;
extern S16 s_UnitUniqueWypts, s_UnitUniqueRtes, s_qwUniqueWypts, s_qwUniqueRtes;
extern ROUTE_MULTI_MESSAGE s_tSyncRoute;

// The records and helpers (t_gateway_nav_sync.cpp).
PEERWEAVE_SYNC_DATA& rec();
PEERWEAVE_SYNC_RESULTS& results();
void free_lists();
void new_records();
U8* new_list(U16 n, U8 value);
void click(bool good);
U16 local_root();
const WAYPOINT* waypoint_at(U16 slot);
bool sendable_waypoint(const WAYPOINT* w);
S16 route_room();
void success();
void T_GATEWAY_NAV_vSyncFailed();
void start_local_sync();

// The next waypoint slot after the cursor that passes; the bound when none.
template <typename Pass> U16 next_slot(U16 bound, Pass pass) {
    for (U16 s = static_cast<U16>(s_u16SyncCount + 1); s < bound; ++s)
        if (pass(s)) return s;
    return bound;
}

// The steps that move data (t_gateway_nav_sync_steps.cpp).
void write_waypoint(U16 slot, U32 tag, U16 reg);
void start_route_write(const ROUTE& route, bool oldRoute);
void route_page_written();
U16 link_route_base(U16 n);
void next_send_waypoint();
void next_send_route(bool flaggedOnly);
void next_send_flagged_waypoint();
void start_flagged_sends();
void next_delete_unit_waypoint();
void next_delete_unit_route();
void start_sync_receive();
void start_unit_sync_tracking();
void recv_waypoint(const U16* r);
void recv_route_page(const U16* r, int n);
void read_tracking();
void recv_tracking(const U16* r, bool routes);
void next_delete_qw_route();
void next_delete_qw_waypoint();
void start_tracked_receive();
void recv_tracked_waypoint(const U16* r, bool added);
void recv_tracked_route_page(const U16* r, int n, bool added);

// The bulk runs (t_gateway_nav_sync_bulk.cpp).
void next_bulk_delete_route();
void next_bulk_delete_waypoint();
void start_bulk_delete_qw();
void next_remove_waypoint();
void next_remove_route();

// The participation check (t_gateway_nav_hash_check.cpp).
void start_waypoint_compare();
void recv_hashes(const U16* r, bool routes);

} // namespace gwnsync
