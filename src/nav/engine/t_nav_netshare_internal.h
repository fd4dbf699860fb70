// Waypoint sharing: the pieces tests and the sharing probe reach.
#pragma once

#include "nav/engine/t_nav_netshare.h"

#include <vector>

// The change call-back given to the peer store.
void vWaypointCallback(U32 u32Address, U16 u16First, U16 u16Count, const WAYPOINT* pRecords,
                       NAV_NETWORK_OP eOp);
// The registration without waiting for the address (a process that knows
// its interface is up).
void nav_share_register_now(void);

// How a message leaves the navigation mailbox: a request (its status reply
// comes back) or a plain message. TRUE when it was sent.
typedef BOOLEAN (*NavShareSendFn)(const GMSG_ADDRESS* pTo, GMSG_ID_TYPE eMsgId,
                                  const G_DATA_TYPE* pDataType, void* pData, BOOLEAN bRequest);
// Replaces the sender (NULL: the GMSG one again).
void nav_share_set_sender(NavShareSendFn pfSend);
// An empty destination table, as after the registration, without the GMSG
// task.
void nav_share_start_for_test(void);
std::vector<GMSG_ADDRESS> nav_share_destinations(void);
void nav_share_reset_for_test(void);
