// The autopilot link task's navigation modules: status mirroring, the
// quick-menu entries and menus, go-to and position hold, routes and the
// command mails. Unless told otherwise a function runs in the link task's
// thread; the menu actions run in the menu task's.
#pragma once

#include "autopilot/t_quillon_nav_state.h"
#include "autopilot/u_quillon_msg.h"
#include "autopilot/u_quillon_nav.h"
#include "autopilot/u_quillonmsgs.h"
#include "core/gmsg.h"
#include "navstore/nav_records.h"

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
void T_QUILLON_vBluetoothRemoteStayvor(void);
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

// The command mail (CMD_ID_QUILLON).
void T_QUILLON_vHandleCommandMail(QUILLON_DATA_MSG* pMsg);
