// What the navigation sharing client shares with the navigation link task
// (unitlink/task) and the tests: the task's state that the client's getters
// read, the rules the senders apply, and the requests the task carries out.
#pragma once

#include "unitlink/client/u_peerweave.h"

#include <atomic>

// Written by the navigation link task only, read by any task.
struct PeerweaveFlags {
    std::atomic<bool> gatewayFound{false};
    std::atomic<bool> remoteOnLine{false};
    std::atomic<bool> participating{false};
    std::atomic<bool> localSync{false};
    std::atomic<bool> remoteSync{false};
    // The link's counts, and this unit's capacity and shared and locked
    // counts, for the room queries of the store.
    std::atomic<S32> linkWaypoints{0};
    std::atomic<S32> linkRoutes{0};
    std::atomic<S32> unitMaxWaypoints{2950};
    std::atomic<S32> unitMaxRoutes{50};
    std::atomic<S32> unitWaypointsUsed{0}; // shared and locked
    std::atomic<S32> unitRoutesUsed{0};
};
extern PeerweaveFlags g_peerweave;

// What an edit of a stored waypoint sends while this unit takes part.
enum class PeerweaveChange {
    Edit,                  // both versions
    AddModified,           // the modified version as new
    AddModifiedAsWaypoint, // a temporary one made a waypoint, then new
    DeleteStored,          // the stored version deleted
    DeleteModified,        // a man-overboard waypoint locked: the new version
    StorageUpdate,         // only the counts
};
PeerweaveChange peerweave_edit_change(const WAYPOINT* pStored, const WAYPOINT* pModified);
// The kind a route save sends: add, delete, modify (other points), edit
// (same points), or GW_NO_DATA.
GATEWAY_DATA_IDS peerweave_route_change(const ROUTE* pOld, const ROUTE* pNew);
// The grid rotation command word of a rotation in degrees.
U16 peerweave_rotation_word(F32 fRotation);
// SGNC less one, not below 0 (0 when missing), whether this unit takes part
// or not: a confirmed change.
void peerweave_lower_sgnc(void);

// Requests of other tasks that the navigation link task carries out in its
// own thread: a GATEWAY_DATA_MESSAGE to M_GATEWAY_NAV of kind GW_NO_DATA,
// the request in datasrc and its payload in gwdata.
enum class PeerweaveRequest : U32 {
    StartParticipating = 1,
    StopParticipating,
    ErasePeerweave,
    ShowStatus,
    BulkShare,
    BulkDeleteAll,
    DeleteShared,
    DoDeleteShared,
    BulkAdd,
};
// The payload of a bulk share: the lists pass to the task.
struct PeerweaveBulkShare {
    U16 nRoutes;
    U8* pRoutes;
    U16 nWaypoints;
    U8* pWaypoints;
};
// The payload of a bulk add: the lists pass to the task.
struct PeerweaveBulkAdd {
    U16 nWaypoints;
    U8* pWaypoints;
    U16 nRoutes;
    U8* pRoutes;
};
void peerweave_request(PeerweaveRequest request, const void* pPayload = nullptr, size_t size = 0);
