// Inside the navigation link task: its records and the steps the tests
// drive one at a time.
#pragma once

#include "accessory/bus/t_acc_comm.h"
#include "core/runtime/h_database.h"
#include "core/runtime/model_features.h"
#include "graphics/g_types.h"
#include "navstore/store/nav_records.h"
#include "unitlink/regs/gateway_nav_records.h"
#include "unitlink/regs/gateway_registers.h"
#include "unitlink/task/t_gateway.h"
#include "unitlink/client/u_peerweave.h"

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
    GWN_REQUEST_SYNC_STORAGE_STATUS = 14,
    REQUEST_ND_SYNC_ATTENTION = 16,
    REQUEST_PRESYNC_STORAGE = 17,
    RESPONSE_STARTTRACKING_START_LOCALSYNC = 18,
    RESPONSE_STOPTRACKING_ENDSYNC = 19,
    RESPONSE_RECV_WAYPOINT_TRACKING = 20,
    RESPONSE_RECV_ROUTE_TRACKING = 21,
    RESPONSE_DELETE_QW_TRACKED_DEL_WAYPOINT = 22,
    RESPONSE_DELETE_QW_TRACKED_DEL_ROUTE = 23,
    RESPONSE_BULK_TRACKED_DELETE = 24,
    RESPONSE_START_REMOTE_SYNC = 25,
    RESPONSE_CANCEL_SYNC_VIEW = 26,
    RESPONSE_RECV_WAYPOINT_HASH = 27,
    RESPONSE_RECV_ROUTE_HASH = 28,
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
    RESPONSE_SYNC_SEND_WAYPOINT = 53,
    RESPONSE_SYNC_RECV_WAYPOINT = 54,
    RESPONSE_SYNC_REMOVE_WAYPOINT = 55,
    RESPONSE_SYNC_REMOVE_ROUTE = 56,
    RESPONSE_BULK_DELETE_WAYPOINT = 57,
    RESPONSE_RECV_TRACKED_ADD_WAYPOINT = 58,
    RESPONSE_RECV_TRACKED_DEL_WAYPOINT = 59,
    RESPONSE_ADD_ROUTE_DATA = 60,
    RESPONSE_MODIFY_ROUTE_DATA = 61,
    RESPONSE_EDIT_ROUTE_DATA = 62,
    RESPONSE_DELETE_ROUTE_DATA = 63,
    RESPONSE_SYNC_SEND_ROUTE = 64,
    RESPONSE_SYNC_RECV_ROUTE = 65,
    RESPONSE_BULK_DELETE_ROUTE = 66,
    RESPONSE_RECV_TRACKED_ADD_ROUTE = 67,
    RESPONSE_RECV_TRACKED_DEL_ROUTE = 68,
    RESPONSE_TRAVEL_ROUTE_DATA = 69,
    RESPONSE_NAVDATA_COMMAND = 70,
    RESPONSE_NAVDATA_DELETE_COMMAND = 71,
    GWN_LAST_RESPONSE_TYPE = 72,
} GATEWAY_NAV_RESPONSE_TYPE;

// The navigation registers of the gateway.
constexpr U16 GWN_REG_UNIT_TYPE = 0;
constexpr U16 GWN_REG_SEQUENCE = 48;
constexpr U16 GWN_REG_LINK_COUNTS = 50;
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

// The synchronisation registers: storage by ordinal and by slot, the
// tracking flags and the hashes of the link's slots.
constexpr U16 GWN_REG_LINK_WAYPOINT = 0x1000;
constexpr U16 GWN_REG_LINK_ROUTE = 0x2000;
constexpr U16 GWN_REG_WAYPOINT_SLOT = 0x3000;
constexpr U16 GWN_REG_ROUTE_SLOT = 0x4000;
constexpr U16 GWN_REG_WAYPOINT_TRACKING = 0x5000;
constexpr U16 GWN_REG_ROUTE_TRACKING = 0x5F00;
constexpr U16 GWN_REG_WAYPOINT_HASH = 0x6000;
constexpr U16 GWN_REG_ROUTE_HASH = 0x6F00;
constexpr U16 GWN_ROUTE_SPAN = 32;
constexpr int GWN_BLOCK_REGISTERS = 50;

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

typedef enum : U32 {
    GATEWAY_SEND = 1,
    GATEWAY_RECEIVE = 2,
    GATEWAY_BOTH = 3,
    GATEWAY_TRACKED_SYNC = 4,
    GATEWAY_BULK_ADD = 5,
    GATEWAY_BULK_SHARE = 6,
    GATEWAY_BULK_DELETE = 7,
    GATEWAY_HASH_COMPARE = 8,
} GATEWAY_PARTICIPATION_MODE;

typedef enum : U32 {
    SYNC_NOT_RUNNING = 0,
    SYNC_UNTIMED_OPERATION = 1,
    SYNC_SEND_WAYPOINT = 2,
    SYNC_RECEIVE_WAYPOINT = 3,
    SYNC_REMOVE_WAYPOINT = 4,
    SYNC_SEND_ROUTE = 5,
    SYNC_RECEIVE_ROUTE = 6,
    SYNC_REMOVE_ROUTE = 7,
    SYNC_TRACKPLOTTER_BRUTAL_REMOVE_ROUTE = 8,
    SYNC_DELETE_QW_TRACKED_DEL_WAYPOINT = 9,
    SYNC_DELETE_QW_TRACKED_DEL_ROUTE = 10,
    SYNC_DELETE_UNIT_TRACKED_DEL_WAYPOINT = 11,
    SYNC_DELETE_UNIT_TRACKED_DEL_ROUTE = 12,
    SYNC_SEND_UNIT_TRACKED_ADD_WAYPOINT = 13,
    SYNC_SEND_UNIT_TRACKED_ADD_ROUTE = 14,
    SYNC_DELETE_QW_BULK_WAYPOINT = 15,
    SYNC_DELETE_QW_BULK_ROUTE = 16,
    RECV_TRACKED_ADD_WAYPOINT = 17,
    RECV_TRACKED_DEL_WAYPOINT = 18,
    RECV_TRACKED_ADD_ROUTE = 19,
    RECV_TRACKED_DEL_ROUTE = 20,
} SYNCHRONIZATION_MODES;

typedef enum : U16 {
    NDC_NO_SYNC_COMMAND = 0,
    NDC_START_SYNC_TRACKING = 1,
    NDC_STOP_SYNC_TRACKING = 2,
    NDC_START_BULKDELETE_TRACKED = 3,
    NDC_START_REMOTE_TRACKED_SYNC = 4,
    NDC_CANCEL_SYNC_VIEW = 5,
} NAVDATA_SYNC_COMMANDS;

// Values of the flag lists over unit slots and link slots.
constexpr U8 SYNC_FLAG_NONE = 0, SYNC_FLAG_ADD = 1, SYNC_FLAG_DELETE = 2, SYNC_FLAG_SEEN = 4,
             SYNC_FLAG_CANDIDATE = 8;

typedef struct {
    BOOLEAN bSyncFailed;
    GATEWAY_PARTICIPATION_MODE eSyncMode;
    BOOLEAN bFullDataSync;
    U16 u16WaypointCount;
    U16 u16RouteCount;
    U16 u16WaypointsSent;
    U16 u16RoutesSent;
    U16 u16WaypointsRecvd;
    U16 u16RoutesRecvd;
    U16 u16MaxWayptUsed;
    U16 u16MaxRouteUsed;
    U16 u16MaxWayptHash;
    U16 u16MaxRouteHash;
    S32 nRegs;
    BOOLEAN bQWTracking;
    BOOLEAN bUnitTracking;
    U8* pWayptFlags;
    U8* pRouteFlags;
} PEERWEAVE_SYNC_DATA;

typedef struct {
    BOOLEAN bLocallyInitiated;
    BOOLEAN bUnitChanged;
    U16 u16UnitWayptAdds;
    U16 u16UnitWayptDels;
    U16 u16UnitWayptLocks;
    U16 u16UnitWayptShares;
    U16 u16UnitRouteAdds;
    U16 u16UnitRouteDels;
    U16 u16UnitRouteLocks;
    U16 u16UnitRouteShares;
    BOOLEAN bQWChanged;
    U16 u16QWWayptAdds;
    U16 u16QWWayptDels;
    U16 u16QWRouteAdds;
    U16 u16QWRouteDels;
} PEERWEAVE_SYNC_RESULTS;

typedef enum : U32 {
    GWNAVDATA_NO_VIEW = 1,
    GWNAVDATA_STATUS_VIEW = 2,
    GWNAVDATA_OVERWRITE_NETWORK = 3,
    GWNAVDATA_OVERWRITE_UNIT = 4,
    GWNAVDATA_CONFIRM_1 = 5,
    GWNAVDATA_CONFIRM_2 = 6,
    GWNAVDATA_CONFIRM_3 = 7,
    GWNAVDATA_SYNC_COMPLETE = 8,
    GWNAVDATA_SETUP_MENU = 9,
    GWNAVDATA_SYNC_MENU = 10,
    GWNAVDATA_SYNC_VIEW = 11,
} GWNAVDATA_VIEW_STATE;

typedef enum : U32 {
    GATEWAY_UNIT_KEEP = 1,
    GATEWAY_PEERWEAVE_KEEP = 2,
    GATEWAY_UNIT_KEEP_MERGE = 3,
    GATEWAY_PEERWEAVE_KEEP_MERGE = 4,
    GATEWAY_SEND_ONCE = 5,
    GATEWAY_RECV_ONCE = 6,
    GATEWAY_FULLY_PARTICIPATE = 7,
} GATEWAY_MENU_MODE;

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

// The model code recorded for SMDL.
MODEL_TYPE gwn_model_of(U32 u32Smdl);

// The status screen's geometry from the row height and the bitmap width.
struct GwnStatusGeometry {
    int x0, H, y0, U, R;
    int linkX, linkY, linkW, linkH;
    int unitsX, unitsY, unitsW, unitsH;
};
GwnStatusGeometry gwn_status_geometry(int rowH, int width);
// The row height of the status screen: 28, or the waypoint icon's height
// and 4 when that is more.
int gwn_status_row_height(void);
// The lines of the added/removed box, "%4d %s %s" each, and their number.
constexpr int kGwnResultLines = 14, kGwnResultLineLength = 80;
int gwn_result_lines(const PEERWEAVE_SYNC_RESULTS& r, bool initiatedLocal,
                     char lines[kGwnResultLines][kGwnResultLineLength]);
// The frame of the synchronisation animation last drawn (0 to 11).
constexpr int kGwnSyncIconFrames = 12;
int gwn_sync_icon_frame(void);
void T_GATEWAY_NAV_vDrawStatusScreen(BITMAP* pBitmap);
void T_GATEWAY_NAV_vAddedRemovededMsg(BITMAP* pBitmap);

// The synchronisation machine (t_gateway_nav_sync.cpp).
struct GwnSyncState {
    bool local; // a local synchronisation runs
    bool abort; // the user cancelled it
    bool initiatedLocal;
    SYNCHRONIZATION_MODES mode;
    U16 cursor;
    bool nextReady;
};
GwnSyncState gwn_sync_state(void);
const PEERWEAVE_SYNC_DATA* gwn_sync_data(void);
const PEERWEAVE_SYNC_RESULTS* gwn_sync_results(void);
struct GwnUniqueCounts {
    S16 unitWypts, unitRtes, qwWypts, qwRtes;
};
GwnUniqueCounts gwn_unique_counts(void);
// The pause before the work of a synchronisation starts (500 ms; tests
// shorten it).
void gwn_set_sync_pause(S32 ms);

void T_GATEWAY_NAV_vSendStartSync(BOOLEAN bLocallyInitiated, BOOLEAN bFullParticipation,
                                  GATEWAY_PARTICIPATION_MODE eParticipationMode);
void T_GATEWAY_NAV_vStartParticipating(void);

// The set-up menu's mode from this unit's free and shared slots and the
// link's counts.
struct GwnSetupInputs {
    S32 freeWaypoints, sharedWaypoints, freeRoutes, sharedRoutes;
    S32 qwWyptFull, qwWyptEmpty, qwRteFull, qwRteEmpty;
};
GATEWAY_MENU_MODE gwn_setup_menu_mode(const GwnSetupInputs& in);
// The rows of the set-up menu for a mode (indices into its table).
int gwn_setup_menu_rows(GATEWAY_MENU_MODE mode, int rows[4]);
// The rows of the sync menu from the free slots, the link's room and the
// unique counts of the participation check.
struct GwnSyncInputs {
    S32 freeWaypoints, freeRoutes, qwWyptEmpty, qwRteEmpty;
    S32 unitUniqueWypts, unitUniqueRtes, qwUniqueWypts, qwUniqueRtes;
};
int gwn_sync_menu_rows(const GwnSyncInputs& in, int rows[4]);
// The confirmation box's width from its widest line and the widths of
// "Confirm:", the icon, "Yes" and "No".
S32 gwn_confirm_box_width(S32 widestLine, S32 confirmWidth, S32 iconWidth, S32 yesWidth,
                          S32 noWidth);
// The highlighted row after a cursor move north (-1) or south (+1).
int gwn_menu_move(int current, int rows, int step);
GWNAVDATA_VIEW_STATE gwn_view_state(void);
