// Server monitor: up to 20 watched servers from which a task expects
// regular messages; a server silent beyond its time-out is reported once
// to the task by a CMD_ID_SERVER_MONITOR_TIMEOUT mail (MSG_GMSG_DISCONNECT
// layout). Every call takes RES_SRVMONITOR; invalid handles are ignored.
#pragma once

#include "core/runtime/gmsg_info.h"

typedef U32 SERVER_MOINITOR_HANDLE_TYPE;
constexpr SERVER_MOINITOR_HANDLE_TYPE SERVER_MONITOR_NO_HANDLE = 0xFFFFFFFFu;
constexpr int SERVER_MONITOR_COUNT = 20;

// The next entry (inactive, 60000 ms, clock started); -1 when all are taken.
SERVER_MOINITOR_HANDLE_TYPE U_SERVER_MONITOR_u32Allocate(void);
void U_SERVER_MONITOR_vSetServerAddress(SERVER_MOINITOR_HANDLE_TYPE handle,
                                        const GMSG_ADDRESS* pAddress);
void U_SERVER_MONITOR_vSetMailbox(SERVER_MOINITOR_HANDLE_TYPE handle, MBOX mbox);
void U_SERVER_MONITOR_vSetTimeoutInterval(SERVER_MOINITOR_HANDLE_TYPE handle, U32 u32Milliseconds);
// The name is the caller's string, not copied.
void U_SERVER_MONITOR_vSetUserName(SERVER_MOINITOR_HANDLE_TYPE handle, const char* pName);
void U_SERVER_MONITOR_vSetActive(SERVER_MOINITOR_HANDLE_TYPE handle, BOOLEAN bActive);
void U_SERVER_MONITOR_vReceivedMessage(SERVER_MOINITOR_HANDLE_TYPE handle);
void U_SERVER_MONITOR_vCheckForTimeouts(void);
