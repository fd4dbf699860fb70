// The autopilot link task's navigation modules: status mirroring, the
// quick-menu entries and menus, go-to and position hold, routes and the
// command mails. Unless told otherwise a function runs in the link task's
// thread; the menu actions run in the menu task's.
#pragma once

#include "autopilot/client/t_quillon_nav_state.h"
#include "autopilot/link/u_quillon_msg.h"
#include "autopilot/client/u_quillon_client.h"
#include "autopilot/link/u_quillon_nav.h"
#include "autopilot/client/u_quillonmsgs.h"
#include "core/runtime/gmsg.h"
#include "navstore/store/nav_records.h"

#include <string>
#include <vector>

typedef enum : U16 {
    QUILLON_STATUS_none = 0,
    QUILLON_STATUS_GOWAYPT = 1,
    QUILLON_STATUS_GOWAYPT_CANCEL = 2,
    QUILLON_STATUS_GOSTAYVOR = 3,
    QUILLON_STATUS_STAYVOR = 4,
    QUILLON_STATUS_STAYVOR_SAVE = 5,
    QUILLON_STATUS_STAYVOR_CANCEL = 6,
    QUILLON_STATUS_LORPATH_TO_START = 7,
    QUILLON_STATUS_LORPATH_TO_END = 8,
    QUILLON_STATUS_LORPATH_CANCEL = 9,
    QUILLON_STATUS_LORPATH_REVERSE = 10,
    QUILLON_STATUS_ROUTE_TO_START = 11,
    QUILLON_STATUS_ROUTE_TO_END = 12,
    QUILLON_STATUS_ROUTE_REVERSE = 13,
    QUILLON_STATUS_ROUTEPT_ARRIVAL = 14,
    QUILLON_STATUS_SKIP_ROUTEPT = 15,
    QUILLON_STATUS_ROUTE_CANCEL = 16,
    QUILLON_STATUS_FTCONTOUR = 17,
    QUILLON_STATUS_FTCONTOUR_EXTEND = 18,
    QUILLON_STATUS_FTCONTOUR_REVERSE = 19,
    QUILLON_STATUS_FTCONTOUR_CANCEL = 20,
    QUILLON_STATUS_RECORDING = 21,
    QUILLON_STATUS_RECORD_UPDATE = 22,
    QUILLON_STATUS_AUTOPILOT = 23,
    QUILLON_STATUS_AUTOPILOT_RECORD = 24,
    QUILLON_STATUS_PROP_STATE = 25,
    QUILLON_STATUS_CRUISECONTROL = 26,
    QUILLON_STATUS_DISCONNECTED = 27,
    QUILLON_STATUS_TWR_ERASED = 28,
    QUILLON_STATUS_START_UPLOAD = 29,
    QUILLON_STATUS_STOP_UPLOAD = 30,
    QUILLON_STATUS_STAYVOR_RESUME = 31,
    QUILLON_STATUS_NAVIGATION_CANCELLED = 32,
    QUILLON_STATUS_PROP_LOCKOUT = 33,
    QUILLON_STATUS_COMMAND_LOCKOUT = 34,
    QUILLON_STATUS_MOTOR_STATE = 35,
    QUILLON_STATUS_last = 36,
} QUILLON_STATUS_CHANGE;

// Status mirroring.
void T_QUILLON_vStatusChange(U32 eStatusEnum, U16 u16StatusParam);
void T_QUILLON_vSetActiveStr(const char* pacNewStr);
namespace quillon {
// The active name (its first 11 characters) without telling the autopilot:
// a name the autopilot gave, or one of the unit's own that it need not know.
void set_active_name_here(const char* pacNewStr);
} // namespace quillon
BOOLEAN T_QUILLON_bGmsgStatusChange(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);
BOOLEAN T_QUILLON_bGmsgOpStatus(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);
BOOLEAN T_QUILLON_bGmsgNameChange(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);

// Quick-menu entries (twelve chart windows) and the autopilot's menus.
void T_QUILLON_vRegister_StayvorNow_Zipmenu(BOOLEAN bRemove);
void T_QUILLON_vRegister_StayvorHere_Zipmenu(BOOLEAN bRemove);
void T_QUILLON_vRegister_MarkStayvor_Zipmenu(BOOLEAN bRemove);
void T_QUILLON_vRegister_ReverseNav_Zipmenu(BOOLEAN bRemove);
void T_QUILLON_vRegister_Cancel_Nav(BOOLEAN bActive);
void T_QUILLON_vRegister_AutoPilot_Zipmenu(BOOLEAN bRemove, BOOLEAN bActive);
void T_QUILLON_vRegister_SaveStayvor_Zipmenu(BOOLEAN bRemove);
void T_QUILLON_vRegister_ResumeNav_Zipmenu(BOOLEAN bRemove);
void T_QUILLON_vRegister_Record_Menu(BOOLEAN bRemove, BOOLEAN bStartNotStop);
void T_QUILLON_vSetupDynamicMenuItems(void);
// The cursor's settings: "Stayvor At Cursor" and "Mark Stayvor" follow them.
void T_QUILLON_vCursorActiveChanged(U32 u32Active);
void T_QUILLON_vCursorWaypointChanged(U32 u32Waypoint);

// Actions of the entries (menu task's thread) and of the remote's key.
void T_QUILLON_vStartStayvor(void);
void T_QUILLON_vSaveStayvor(void);
void T_QUILLON_vCancelNavigation(void);
void T_QUILLON_vResumeNavigation(void);
void T_QUILLON_vReverseNavigation(void);
void T_QUILLON_vCancelAutoPilot(void);
void T_QUILLON_vStartAutoPilot(void);
void T_QUILLON_vStayvorHere(void);
void T_QUILLON_vMarkStayvor(void);
void T_QUILLON_vStartRecord(void);
void T_QUILLON_vStopRecord(void);

// Go-to and position hold.
void T_QUILLON_vGotoWaypointIndex(U32 u32Waypoint, U32 u32Flags);
void T_QUILLON_vSaveTempWaypoint(void);
void T_QUILLON_vCancelNavigationPause(void);
BOOLEAN T_QUILLON_bGmsgGoToWaypoint(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);
BOOLEAN T_QUILLON_bGmsgGoToStayvor(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);
BOOLEAN T_QUILLON_bGmsgStartStayvor(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);
BOOLEAN T_QUILLON_bGmsgUpdateWaypoint(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);
namespace quillon {
// Answers a received waypoint record with the result in place of its flags.
void answer_record(const GMSG_INFO* pMsgInfo, GMSG_ID_TYPE id, const GMSG_QUILN_U_WAYPOINT* rec,
                   U32 result);
} // namespace quillon
// The language of names on the link (SLNG).
U32 t_quillon_language(void);
// Ends the unit's display of a route the autopilot travelled.
void t_quillon_end_route_display(void);

// Routes.
BOOLEAN T_QUILLON_bRouteToGmsg(GMSG_QUILN_U_ROUTE* pRecord, const ROUTE* pRoute);
void T_QUILLON_vGotoRouteIndex(U32 u32Route, U32 u32Flags, U32 u32SubIndex);
BOOLEAN T_QUILLON_bGmsgFollowRoute(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);
BOOLEAN T_QUILLON_bGmsgUpdateRoute(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);
BOOLEAN T_QUILLON_bGmsgRouteAdd(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);
BOOLEAN T_QUILLON_bGmsgCommand(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);

// Waypoint exchange and the automatic upload.
namespace quillon {

// Query slots, one per requester (the token's u8RemoteId; above 6: slot 0).
constexpr int kQuerySlots = 7;
enum : U8 {
    QUILLON_SORT_none = 0,
    QUILLON_SORT_DISTANCE = 1,
    QUILLON_SORT_NAME = 2,
    QUILLON_SORT_CREATE_TIME = 3,
    QUILLON_SORT_LAST = 4,
};
struct QL_WAYPT_ENTRY {
    U16 u16Index;
    U16 u16Bearing;  // whole degrees from the query point, rounded
    U16 u16Distance; // feet, truncated; 0xFFFF from 65535 ft on
    U16 u16extra;
};
// The multi-item record of the automatic upload: the indexes stored so far
// (Sent) and the number of items that could not be stored (Count).
struct QL_MULTIPOINT_DATA {
    U32 nWayptCount = 0;
    U32 nWayptSent = 0;
    std::vector<U16> paWayptList;
    U32 nLpthCount = 0;
    U32 nLpthSent = 0;
    std::vector<U16> paLpthList;
};

// A search of the store's waypoints around the query point into the slot;
// the number found.
U32 query_waypoints(U8 u8RemoteId, const GMSG_QUILLON_QUERY& q);
// The slot's entries from the start (high 16 bits) up to the maximum (low).
std::vector<QUERY_LIST_DATA> waypoint_page(U8 u8RemoteId, U32 u32Request);
// One waypoint as the link record with the flags; icon 0xFF for none.
GMSG_QUILN_U_WAYPOINT waypoint_data(U16 u16Index, U32 u32Flags);
// The upload in progress, null when none.
QL_MULTIPOINT_DATA* upload_record(void);
void upload_list_add(std::vector<U16>& list, U32& sent, U16 index);
// The note of an upload that stored paths and waypoints.
std::string upload_end_note(U32 u32Paths, U32 u32Waypoints);
// Ends the connection's start-up phase with the navigation sync (t_quillon).
void end_startup_sync(void);
// The upload was started by the connection's start-up, which its end ends.
extern bool s_bSyncAfterUpload;

} // namespace quillon

BOOLEAN T_QUILLON_bSaveGmsgWaypoint(const GMSG_QUILN_U_WAYPOINT* pRecord, BOOLEAN bNewWaypt);
BOOLEAN T_QUILLON_bGmsgQueryWaypoints(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);
BOOLEAN T_QUILLON_bGmsgGetWaypoints(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);
BOOLEAN T_QUILLON_bGmsgGetWaypointData(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);
BOOLEAN T_QUILLON_bGmsgStoreWaypoint(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);
BOOLEAN T_QUILLON_bGmsgUploadWaypoint(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);
BOOLEAN T_QUILLON_bGmsgDeleteWaypoint(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);
void T_QUILLON_vStartAutoUpload(void);
// The autopilot's end of the upload: keeps what it stored, or removes all
// of it when anything did not fit.
void T_QUILLON_vEndAutoUpload(void);

// Recorded paths on the link.
namespace quillon {
// A zeroed path record from the allocator, null when there is none.
LORPATH* new_lorpath(void);
// The stored paths whose nearest point lies within the query's range, in
// name order.
std::vector<QUERY_LIST_DATA> lorpath_list(const GMSG_QUILLON_QUERY& q);
// Answers a received path record with the result in place of its flags
// and its coordinates left out.
void answer_path(const GMSG_INFO* pMsgInfo, GMSG_ID_TYPE id, U32 result);
// Sends a path with its points in link units and the flags.
void send_lorpath(GMSG_ID_TYPE eMsgId, const LORPATH* pLorpath, U32 u32Flags);
// Sends the stored path to be followed (its points hash set first when it
// has none); nothing for an index that names no path.
void follow_stored_lorpath(U32 u32LorpathIndex, U32 u32commFlags);
} // namespace quillon

// A store path as the link record (zeroed by the caller); with coordinates
// the list is allocated here and the caller frees it.
BOOLEAN T_QUILLON_bLorpathToGmsg(GMSG_QUILN_U_LORPATH* pGmsg, const LORPATH* pLorpath,
                                 BOOLEAN bIncludeCoords, BOOLEAN bConvertFromMM);
// A link record as a store path (points in map metres, at most a path's).
BOOLEAN T_QUILLON_bGmsgToLorpath(const GMSG_QUILN_U_LORPATH* pGmsgLorpath, LORPATH* pLorpath);
BOOLEAN T_QUILLON_bGmsgQueryLorpaths(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);
BOOLEAN T_QUILLON_bGmsgGetLorpathData(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);
BOOLEAN T_QUILLON_bGmsgStoreLorpath(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);
BOOLEAN T_QUILLON_bGmsgUploadLorpath(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);
BOOLEAN T_QUILLON_bGmsgDeleteLorpath(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);
void T_QUILLON_vGotoLorpathIndex(U32 u32LorpathIndex, U32 u32LorpathFlags);

// Contour following.
namespace quillon {
// The active name of a contour: "Contour" and the number its text begins
// with (0 for another text), cut to 11 characters.
std::string contour_active_name(const char* sPickText);
} // namespace quillon
// Sends the contour line (points in millionths of a degree, turned into
// link units in place) to be followed; nothing without points.
void T_QUILLON_vStartFollowContourData(LORPATH* pFTCdata);
// Sends an extension (0x20) or the line at a new offset (0x40).
void T_QUILLON_vUpdateFollowContour(LORPATH* pFTCdata, U32 u32LorpathFlag);
BOOLEAN T_QUILLON_bGmsgFollowContour(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);
BOOLEAN T_QUILLON_bGmsgUpdateContour(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);
// The quick-menu entries while a contour is followed: the offset (only
// when this unit computed the line), reverse and cancel.
void T_QUILLON_vRegister_FTContour_Zipmenu(BOOLEAN bRemove, BOOLEAN bActive);

// Recording a path, on the autopilot or locally, and the question at its end.
namespace quillon {
enum RECORD_CONFIRM_OPTIONS : U32 {
    POSTREC_JUST_CONFIRM = 0,
    POSTREC_START_BACKTRACK = 1,
    POSTREC_GOTO_WAYPOINT = 2,
    POSTREC_GOTO_LORPATH = 3,
    POSTREC_TRAVEL_ROUTE = 4,
    POSTREC_START_FTC = 5,
};
// Link task only.
struct RecordState {
    bool bFFrecord = false; // the running recording is the unit's own
    RECORD_CONFIRM_OPTIONS eRecordConfirmation = POSTREC_JUST_CONFIRM;
    U32 u32ConfirmIndex = 0;
    U32 u32ConfirmSubIndex = 0;
    U32 u32ConfirmFlags = 0;
    LORPATH* pConfirmContour = nullptr; // the contour waiting behind the question, owned
    U32 u32LorpathRecordCount = 0;      // points of the local recording
    U32 u32DistTraveled = 0;            // its length, feet
};
RecordState& record_state(void);
// The local recording's step, every tick.
void record_tick(void);
// The user's answer to "Save Current Lorpath?".
void record_answer(bool bSave);
// Keeps a navigation request behind the question while a recording runs
// (TRUE); the contour block, if any, then belongs to the recording.
bool defer_while_recording(RECORD_CONFIRM_OPTIONS eOption, U32 u32Index, U32 u32SubIndex,
                           U32 u32Flags, LORPATH* pContour);
// The user's back-track: after the question while recording, else at once.
void back_track_request(void);
} // namespace quillon
void T_QUILLON_vRecord(U32 u32Flag);
void T_QUILLON_vRecordConfirmation(quillon::RECORD_CONFIRM_OPTIONS ePostConfirm,
                                   BOOLEAN bStopRecord);
// The Yes and No of the question (navigation task's thread).
void T_QUILLON_vSaveRecording(void);
void T_QUILLON_vDiscardRecording(void);
void T_QUILLON_vPostRecordConfirm(void);
void T_QUILLON_vStartBackTrack(void);
void T_QUILLON_vRegister_StopRecord_Zipmenu(BOOLEAN bRemove);
void T_QUILLON_vRegister_BackTrack_Zipmenu(BOOLEAN bRemove);
BOOLEAN T_QUILLON_bGmsgFollowLorpath(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);
BOOLEAN T_QUILLON_bGmsgRecordLorpath(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*);

// Export of chosen items to the autopilot and their deletion on both
// sides, one item per answer; each takes over the mail's record.
namespace quillon {
void start_export(::QL_MULTIPOINT_DATA* pData);
bool export_active(void);
void start_multi_delete(::QL_MULTIPOINT_DATA* pData);
} // namespace quillon
void T_QUILLON_vPresetData(void);
void T_QUILLON_vMarkMultiple(void);

// The command mail (CMD_ID_QUILLON).
void T_QUILLON_vHandleCommandMail(QUILLON_DATA_MSG* pMsg);
