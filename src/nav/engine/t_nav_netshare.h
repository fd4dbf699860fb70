// Waypoint sharing between units: the navigation task's GMSG service on
// port 50816. A unit that asks for this unit's waypoints becomes one of its
// destinations, gets the whole own table at once and every later change as
// a slice, and is asked in return for its own; its waypoints then fill one
// of the three mirror tables of the peer store.
#pragma once

#include "core/runtime/gmsg.h"
#include "navstore/store/t_nav_network.h"

#include <vector>

constexpr GMSG_ID_TYPE GMSG_ID_VX_NAV_UNKNOWN = GMSG_ID(SERVICE_CLASS_VX_NAV, 0);
constexpr GMSG_ID_TYPE GMSG_ID_NAV_REQUEST_DATA = GMSG_ID(SERVICE_CLASS_VX_NAV, 1);
constexpr GMSG_ID_TYPE GMSG_ID_NAV_RECEIVE_DATA = GMSG_ID(SERVICE_CLASS_VX_NAV, 2);
constexpr GMSG_ID_TYPE GMSG_ID_VX_NAV_LAST = GMSG_ID(SERVICE_CLASS_VX_NAV, 3);
// Status values of the replies to a request.
constexpr U32 NAV_REQUEST_ACCEPTED = GMSG_ID_VX_NAV_UNKNOWN;
constexpr U32 NAV_REQUEST_REFUSED = GMSG_ID_NAV_REQUEST_DATA;

typedef struct {
    U32 registerFlag; // non-zero: register the sender; 0: unregister
    U32 source;       // kept with the destination; this unit sends 0
} NAVRequestDataType;

// In memory an element of the array is the 28-byte record in its stored
// (little-endian) form, written and read by the record codec.
typedef struct {
    S32 s32NetworkOperation; // NAV_NETWORK_OP
    S32 s32StartIndex;
    S32 s32Count;
    DYNAMIC_ARRAY dwtDynamicArray; // of DT_WAYPOINT_TYPE; empty for a delete
} DynamicWaypointArraySlice;

extern const G_DATA_TYPE DT_NAV_REQUEST_DATA;
extern const G_DATA_TYPE DT_WAYPOINT_TYPE;
extern const G_DATA_TYPE DT_DYNAMIC_WAYPOINT_ARRAY_TYPE;
extern const G_DATA_TYPE DT_DYNAMIC_WAYPOINT_ARRAY_SLICE;

// The records a received slice carries, in their order (its array's
// members, each a stored 28-byte record as the serializer delivered it).
std::vector<WAYPOINT> nav_share_slice_records(const DynamicWaypointArraySlice* pSlice);

// The handlers of the navigation mailbox's GMSG messages; they run in the
// navigation task. Always TRUE.
BOOLEAN T_NAV_bHandleNewDataRequest(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);
BOOLEAN T_NAV_bHandleRecieveWaypointArraySlice(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);
BOOLEAN T_NAV_bHandleStatus(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);

// Tells every destination that is a peer that this unit leaves it, forgets
// those peers and starts an empty destination table. TRUE.
BOOLEAN T_NAV_vUnregisterForAllNetworkData(void);

// The navigation task's GMSG registration: once the unit's address is ready,
// the mailbox is registered on port 50816 and the peer store is given the
// change call-back. TRUE once it has been done (it is done once).
BOOLEAN nav_share_register(void);
// The navigation task's mails about sharing (GMSG receive and disconnect,
// subscription changes, silent servers); FALSE for any other command.
BOOLEAN nav_share_handle_mail(GENERIC_MESSAGE* pMail);
