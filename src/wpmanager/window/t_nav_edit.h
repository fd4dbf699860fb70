// What the other subsystems ask of the edit dialogs.
#pragma once

#include "core/runtime/datatypes.h"
#include "core/runtime/types.h"
#include "graphics/g_types.h"
#include "ui/client/u_keyboard.h"
#include "ui/client/u_view.h"
#include "navstore/store/t_nav_store.h"
#include "nmea/ais/ais_types.h"
#include "wpmanager/client/t_nav_edit_panel.h"

// The AIS pool dropped the target nMMSI that was at pool index nIndex: an
// open target list whose highlighted target it was moves its highlight.
// Takes the edit-dialog lock and then RES_AIS_DATA, so the caller must hold
// neither.
void T_NAV_vDeleteTargetListIndex(ULONG nMMSI, int nIndex);
// --- The edit dialogs: opening, keys, drawing -------------------------------------------
// At most one dialog is open. A set-up fills the dialog's record under
// RES_NAV_EDIT, registers the dialog's keys for the navigation task and the
// edit layer; the list set-ups open nothing and return FALSE for an empty
// list. Call-backs run in the navigation task after the dialog closed
// (the point list's before), with RES_NAV_EDIT held.
typedef void (*NAV_EDIT_INDEX_FP)(U32 nIndex);
typedef void (*NAV_SELECT_ROUTE_FP)(U32 nIndex, BOOLEAN bReverse);
typedef void (*NAV_SELECT_WAYPOINT_FP)(U16 id);
typedef void (*NAV_SELECT_POINT_FP)(const ST_POINT_TYPE_INDEX* pEntry);

// Closes the open dialog, if any, without call-back or click.
void T_NAV_EDIT_vResetState(void);
// The navigation defaults reset: closes the open dialog and writes SNWS 0
// at the given priority.
void T_NAV_EDIT_vReset(U32 u32Priority);
// The navigation task's key entry: TRUE when the open dialog used the key
// (GOTO, INFO, MARK and the zoom keys are swallowed while one is open).
BOOLEAN T_NAV_EDIT_bHandleKeys(const MSG_KEY_CHANGE* pKey);
// The edit layer's draw function.
void T_NAV_EDIT_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
// The edit-waypoint key table without and with the share row.
void T_NAV_EDIT_vResetWyptStateTable(void);
void T_NAV_EDIT_vUpdateWyptStateTable(void);

// The waypoint list (u32Mode non-zero: networked units' waypoints too): fn
// gets the chosen waypoint's id; with pConfirmation the question is asked
// first.
BOOLEAN T_NAV_EDIT_bSelectWaypointSetup(NAV_SELECT_WAYPOINT_FP fn, LANG_TEXT* pConfirmation,
                                        LANG_TEXT* pTitle, U32 u32Mode);
// The lake card's lake list by name ranges; a pick calls pfnPicked with the
// lake's record number.
BOOLEAN T_NAV_EDIT_bSelectLakeListSetup(void (*pfnPicked)(S32), LANG_TEXT* pConfirmation,
                                        LANG_TEXT* pTitle);
// The list of waypoints, route ends and recorded-path ends; it opens even
// when empty (then FALSE).
BOOLEAN T_NAV_EDIT_bSelectTWRPointSetup(NAV_SELECT_POINT_FP fn, LANG_TEXT* pConfirmation,
                                        LANG_TEXT* pTitle, U32 u32Mode, BOOLEAN bRoutePoints);
BOOLEAN T_NAV_EDIT_bSelectTrackSetup(NAV_EDIT_INDEX_FP pSelect, LANG_TEXT* pConfirmation,
                                     LANG_TEXT* pTitle);
void T_NAV_EDIT_vEditTrackSetup(U32 nIndex, NAV_EDIT_INDEX_FP pSave, NAV_EDIT_INDEX_FP pCancel,
                                LANG_TEXT* pTitle);
void T_NAV_EDIT_vEditWaypointSetup(U32 nIndex, NAV_EDIT_INDEX_FP pSave, NAV_EDIT_INDEX_FP pCancel,
                                   LANG_TEXT* pTitle);
BOOLEAN T_NAV_EDIT_bSelectRouteSetup(BOOLEAN bAskDirection, NAV_SELECT_ROUTE_FP pSelect,
                                     LANG_TEXT* pConfirmation, LANG_TEXT* pTitle);
void T_NAV_EDIT_vEditRouteSetup(U32 nIndex, NAV_EDIT_INDEX_FP pSave, NAV_EDIT_INDEX_FP pCancel,
                                LANG_TEXT* pTitle);
void T_NAV_EDIT_vRouteInfoSetup(U32 nIndex, LANG_TEXT* pTitle);
// The share lists of the unit link.
BOOLEAN T_NAV_EDIT_bShareWaypointSetup(void);
BOOLEAN T_NAV_EDIT_bShareRoutesSetup(void);
// The current track's appearance (SCTV, SNCP, SNCC) and the defaults of
// saved tracks (SNDV, SNDS, SNRC, SNDC).
void T_NAV_EDIT_vCurrentTrackAppearanceSetup(void);
void T_NAV_EDIT_vTrackDefaultsSetup(void);
// The AIS CPA and TCPA limits (SCPA, STCP) and the target list (FALSE
// while AIS targets are not shown or the pool is empty).
void T_NAV_EDIT_vAisLimitsSetUp(void);
BOOLEAN T_NAV_vAisTargetListSetup(void);
void T_NAV_vAisRenderTargetList(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
// The AIS sub-menu's actions: open the limits dialog or the target list,
// with the good click when it opened and the bad one when it did not.
void T_NAV_vAisCPALimit(void);
void T_NAV_vAisTargetList(void);
// Compares two texts folding A to Z to lower case: -1, 0 or 1.
int T_NAV_EDIT_nStrcmpIgnoreCase(const char* s1, const char* s2);
// Registers the control FIFO's "edit" dump.
void T_NAV_EDIT_vDumpStart(void);

// Moves the chart cursor onto the AIS target (a pool entry): ICLT, ICLN and
// ICHD, ICTD and ICND in the map datum, the cursor's distance and bearing,
// and the good click. Refused with the bad click, changing nothing, without
// the boat's position or course or without the target's position. Takes
// RES_AIS_DATA itself for the pool reads (it nests when the caller holds it)
// and releases it on every way out.
void T_NAV_vCursorToAisPoint(const ais_DeviceInfo* pTarget);
