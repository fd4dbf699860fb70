// Waypoint sharing's payloads between units: the GMSG ids of the service,
// the request and the slice with their descriptors for the serializer, and
// a received slice's records.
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
