// Inside the navigation link task: its records and the steps the tests
// drive one at a time.
#pragma once

#include "accessory/t_acc_comm.h"
#include "core/h_database.h"
#include "core/model_features.h"
#include "graphics/g_types.h"
#include "navstore/nav_records.h"
#include "unitlink/gateway_registers.h"
#include "unitlink/t_gateway.h"
#include "unitlink/u_peerweave.h"

// Tags of the task's bus requests, in private1 and back with the reply.
typedef enum : U32 {
    GWN_RESPONSE_ACKNOWLEDGE = 1,
    RESPONSE_STARTUP_SEQUENCE__IDENTIFY_UNITTYPE = 2,
    RESPONSE_STARTUP_SEQUENCE__INIT_STORAGE = 3,
    RESPONSE_STARTUP_SEQUENCE__FETCH_CONNECTION_STATUS = 4,
    RESPONSE_STARTUP_SEQUENCE__UPDATE_SEQUENCE_NUMBER = 5,
    RESPONSE_STARTUP_SEQUENCE__IDENTIFY_REMOTE = 6,
    RESPONSE_CLEAR_ND_ATTENTION = 7,
    RESPONSE_IDENTIFY_REMOTE = 8,
    GWN_RESPONSE_STORAGE_STATUS_DATA = 9,
    GWN_REQUEST_STORAGE_STATUS = 10,
    REQUEST_STORAGE_DBSEQ_STATUS = 11,
    RESPONSE_REMOTE_CONNECTION_STATUS = 12,
    REQUEST_ND_SYNC_ATTENTION = 16,
    REQUEST_NEW_WAYPOINT = 30,
    REQUEST_MODIFIED_WAYPOINT = 31,
    REQUEST_DELETED_WAYPOINT = 32,
    REQUEST_TARGET_WAYPOINT = 33,
    REQUEST_GRID_WAYPOINT = 34,
    REQUEST_TRAVEL_WAYPOINT = 35,
    REQUEST_MOB_WAYPOINT = 36,
    REQUEST_NEW_ROUTE = 37,
    REQUEST_EDITTED_ROUTE = 38,
    REQUEST_MODIFIED_ROUTE = 39,
    REQUEST_DELETED_ROUTE = 40,
    REQUEST_TRAVEL_ROUTE = 41,
    REQUEST_NAVDATA_COMMAND = 42,
    REQUEST_NAVDATA_SYNC_COMMAND = 43,
    REQUEST_NAVDATA_DELETE_COMMAND = 44,
    RESPONSE_ADD_WAYPOINT_DATA = 45,
    RESPONSE_EDIT_WAYPOINT_DATA = 46,
    RESPONSE_DELETE_WAYPOINT_DATA = 47,
    RESPONSE_TARGET_WAYPOINT_DATA = 49,
    RESPONSE_GRID_WAYPOINT_DATA = 50,
    RESPONSE_TRAVEL_WAYPOINT_DATA = 51,
    RESPONSE_MOB_WAYPOINT_DATA = 52,
    RESPONSE_ADD_ROUTE_DATA = 60,
    RESPONSE_MODIFY_ROUTE_DATA = 61,
    RESPONSE_EDIT_ROUTE_DATA = 62,
    RESPONSE_DELETE_ROUTE_DATA = 63,
    RESPONSE_TRAVEL_ROUTE_DATA = 69,
    RESPONSE_NAVDATA_COMMAND = 70,
    RESPONSE_NAVDATA_DELETE_COMMAND = 71,
    GWN_LAST_RESPONSE_TYPE = 72,
} GATEWAY_NAV_RESPONSE_TYPE;

// The navigation registers of the gateway.
constexpr U16 GWN_REG_UNIT_TYPE = 0;
constexpr U16 GWN_REG_SEQUENCE = 48;
constexpr U16 GWN_REG_STORAGE = 52;
constexpr int GWN_STORAGE_REGISTERS = 8;     // 48 to 55
constexpr int GWN_CONNECTION_REGISTERS = 18; // 48 to 65
constexpr U16 GWN_REG_COMMAND = 368;
constexpr U16 GWN_REG_NEW_WAYPOINT = 369;
constexpr U16 GWN_REG_EDIT_WAYPOINT = 370;
constexpr U16 GWN_REG_DELETE_WAYPOINT = 371;
constexpr U16 GWN_REG_TARGET_WAYPOINT = 372;
constexpr U16 GWN_REG_GRID_WAYPOINT = 373;
constexpr U16 GWN_REG_TRAVEL_WAYPOINT = 374;
constexpr U16 GWN_REG_MOB_WAYPOINT = 375;
constexpr U16 GWN_REG_DELETE_COMMAND = 376;
constexpr U16 GWN_REG_SYNC_COMMAND = 377;
constexpr U16 GWN_REG_NEW_ROUTE = 384;
constexpr U16 GWN_REG_EDIT_ROUTE = 416;
constexpr U16 GWN_REG_MODIFY_ROUTE = 448;
constexpr U16 GWN_REG_DELETE_ROUTE = 496;
constexpr U16 GWN_REG_TRAVEL_ROUTE = 528;

constexpr S16 GWN_LINK_WAYPOINTS = 2950;
constexpr S16 GWN_LINK_ROUTES = 50;

typedef struct {
    U16 u16UnitIdNumber;
    U16 u16SerialLineNumber;
    U32 u32DateCode;
    U16 u16WaypointVersion;
    U16 u16RouteVersion;
    U16 u16RevBits1;
    U16 u16RevBits2;
} CONTROL_HEAD_IDENTIFICATION;

typedef struct {
    S16 qwWyptFull;
    S16 qwWyptEmpty;
    S16 qwRteFull;
    S16 qwRteEmpty;
    S16 u1WyptShared, u1RteShared, u1WyptLocked, u1RteLocked;
    BOOLEAN u1Participating;
    MODEL_TYPE u1Model;
    S16 u1MaxWaypoints, u1MaxRoutes;
    S16 u2WyptShared, u2RteShared, u2WyptLocked, u2RteLocked;
    BOOLEAN u2Participating;
    MODEL_TYPE u2Model;
    S16 u2MaxWaypoints, u2MaxRoutes;
} PEERWEAVE_STATUS;

typedef struct {
    BOOLEAN bActive;
    BOOLEAN bOldNotNew;
    U16 u16Message_Number;
    U16 u16Max_Messages;
    ROUTE tOld_Route;
    ROUTE tNew_Route;
    U16 u16Waypoint_Count;
    U16 u16Index_Offset;
} ROUTE_MULTI_MESSAGE;

// The task's steps for the tests: start without publishing its key, one
// mail (disposed of by the handler), one tick.
void gwn_init(void);
void gwn_handle_mail(MSGHEADER* pMail);
void gwn_tick(void);

// A view of the task's state.
struct GwnState {
    bool found;
    bool primary;
    bool remoteOnLine;
    bool participating;
    bool remoteParticipating;
    bool startupComplete;
    bool sending;
    bool receiving;
    bool syncMenuOffered;
    bool networkChanged;
    bool unitChanged;
    NAVLINK_CONNECTION_MODE local;
    NAVLINK_CONNECTION_MODE remote;
    U32 sequence;
    U16 dbFlags;
    int retries;
};
GwnState gwn_state(void);
const PEERWEAVE_STATUS* gwn_status(void);
PEERWEAVE_STATUS* gwn_status_for_drawing(void);
const ROUTE_MULTI_MESSAGE* gwn_route_write(void);
const ROUTE_MULTI_MESSAGE* gwn_route_read(void);

// The model code recorded for SMDL.
MODEL_TYPE gwn_model_of(U32 u32Smdl);

// The status screen's geometry from the row height and the bitmap width.
struct GwnStatusGeometry {
    int x0, H, y0, U, R;
    int linkX, linkY, linkW, linkH;
    int unitsX, unitsY, unitsW, unitsH;
};
GwnStatusGeometry gwn_status_geometry(int rowH, int width);
