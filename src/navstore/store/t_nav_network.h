// The networked units' waypoint tables: which peer owns which of the
// tables 1 to 3 (table 0 is this unit's own), applying a peer's changes to
// its table, handing out a range of a table, and telling the sharing code
// about changes through a registered call-back. Every operation takes
// RES_NAV_DATA.
#pragma once

#include "navstore/store/nav_records.h"

typedef enum : S32 {
    NAV_NETWORK_OP_ADD = 0,
    NAV_NETWORK_OP_EDIT = 1,
    NAV_NETWORK_OP_DELETE = 2,
} NAV_NETWORK_OP;

// (peer address or 0 for the own table, first slot, count, records or
// null, operation). Runs in the task that changed the table, lock held.
typedef void (*NAV_WAYPOINT_CALLBACK)(U32 u32Address, U16 u16First, U16 u16Count,
                                      const WAYPOINT* pRecords, NAV_NETWORK_OP eOp);

// Stores the own address (of "eth0", else "eth0:avahi") and the call-back;
// FALSE (nothing stored) when neither has an address.
BOOLEAN T_NAV_NETWORK_bInit(NAV_WAYPOINT_CALLBACK pCallback);
// The table of an address: 0 for 127.0.0.1, 0 and the own address; 1 to 3
// for a known peer; -1 otherwise.
S32 T_NAV_NETWORK_nGetPeer(U32 u32Address);
// As above, a new address taking the lowest free table (cleared); -1 when
// all three are taken.
S32 T_NAV_NETWORK_nAddPeer(U32 u32Address);
// Frees a peer's table (cleared) and gives its number; -1 for the own
// addresses and unknown ones.
S32 T_NAV_NETWORK_nDeletePeer(U32 u32Address);
// Applies a peer's change. A range outside the table (negative start or
// count, start + count above 3000) or an add or edit with fewer records
// than the count is dropped with a log line (FALSE).
BOOLEAN T_NAV_NETWORK_bSetWaypointData(U32 u32Address, S32 s32First, S32 s32Count,
                                       const WAYPOINT* pRecords, S32 s32RecordCount,
                                       NAV_NETWORK_OP eOp);
// Copies count records of the address's table from the first slot; FALSE
// for an unknown address or a range outside the table.
BOOLEAN T_NAV_NETWORK_bFetchWaypointData(U32 u32Address, S32 s32First, S32 s32Count,
                                         WAYPOINT* pBuffer);
// One past the highest used slot of the address's table; -1 for an unknown
// address.
S32 T_NAV_NETWORK_nGetMaxWaypointIndex(U32 u32Address);

// Notifications of changed waypoints, from the store's write side.
void T_NAV_NETWORK_vAddWaypoint(S32 nFirstSlot, S32 nCount, const WAYPOINT* pRecords);
void T_NAV_NETWORK_vEditWaypoint(S32 nFirstSlot, S32 nCount, const WAYPOINT* pRecords, S32 nTable);
void T_NAV_NETWORK_vDeleteWaypoint(S32 nFirstSlot, S32 nCount, S32 nTable);
// Ends a bulk change: the whole own table replaces the held-back changes.
void T_NAV_NETWORK_vMultiWaypointTransfer(void);
// What T_NAV_NETWORK_bInit stores, given the own address.
void nav_network_start(U32 u32Own, NAV_WAYPOINT_CALLBACK pCallback);
// Forgets the peers and the call-back (a fresh program).
void nav_network_reset(void);
