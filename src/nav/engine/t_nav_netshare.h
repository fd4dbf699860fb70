// Waypoint sharing between units: the navigation task's GMSG service on
// port 50816. A unit that asks for this unit's waypoints becomes one of its
// destinations, gets the whole own table at once and every later change as
// a slice, and is asked in return for its own; its waypoints then fill one
// of the three mirror tables of the peer store.
#pragma once

#include "core/runtime/gmsg.h"
#include "nav/share_wire/t_nav_netshare_wire.h"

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
