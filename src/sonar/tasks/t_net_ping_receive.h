// The network sonar client: task 67 takes the ping stream of another unit
// (raw segmented-UDP multicast on mailbox 69) into the pool and on to the
// processing task, and the registration with a sonar server; the ping
// task's side of the same client (connection, loss, the server's messages)
// lives in t_n_ping_client.cpp.
#pragma once

#include "core/runtime/gmsg.h"
#include "core/runtime/sudp.h"
#include "core/runtime/types.h"
#include "core/runtime/u_server_monitor.h"

void T_NET_PING_RECEIVE_vMain(void);
// Registers with (or unregisters from) the sonar server of the mail's
// source (its user data: SN2D, SNKV, SNFV or S360). Runs in the ping task.
BOOLEAN T_NET_PING_RECEIVE_bHandleServerConnection(const NETWORK_REGISTER_4DATA_MESSAGE* msg);
// FALSE for an IP of 0, an unknown user data or a failed send.
BOOLEAN T_NET_PING_RECEIVE_vUnregisterForNetworkData(U32 u32ServerIp, U32 u32ServerPort,
                                                     U32 u32UserData);
void T_NET_PING_RECEIVE_vUpdateSonarSource(U32 u32ServerMac, U16 u16Source);
// Millisecond time of the last ping of a source (0 for a source of 4 or more).
U32 T_NET_PING_RECEIVE_u32LastUpdateTick(U8 u8Source);

// Inside the client, and for its tests and fuzz target.

// Sends one message of the sonar service to a server on the ping task's
// GMSG mailbox (500 ms): bWait waits for the GMSG task's result.
typedef BOOLEAN (*NetPingSendFn)(const GMSG_ADDRESS* to, GMSG_ID_TYPE id, void* payload,
                                 BOOLEAN bWait);
BOOLEAN net_ping_send(const GMSG_ADDRESS* to, GMSG_ID_TYPE id, void* payload, BOOLEAN bWait);
// A test replaces the GMSG layer (nullptr puts it back).
void net_ping_set_sender(NetPingSendFn pfSend);

// The multicast group a source's stream was registered with (dotted text,
// "" when none), kept from the registration so that the stop request for a
// lost server names that very stream.
const char* net_ping_stream_group(U16 u16Source);
void net_ping_set_stream_group(U16 u16Source, const char* pcGroup);
// The UDP port of a source's stream (50880 2D, 50882 imaging, 50883 360).
U32 net_ping_stream_port(U16 u16Source);

// The server monitor of a source (none for sources 2 and 3).
SERVER_MOINITOR_HANDLE_TYPE net_ping_monitor(U16 u16Source);
// The source's transducer item (YST1 to YST4).
void net_ping_write_transducer(U16 u16Source, U32 u32Transducer);
// Sets or clears a source's bit of ELPM or ENPM (written only when it
// changes) and the ping task's copy.
void net_ping_mask_bit(FOURCHARID key, U32* pu32Copy, U16 u16Source, bool bOn);
// A report mail to the discovery client (freed when it cannot be sent).
void net_ping_mail_slp(GENERIC_MESSAGE* m);
// Reports the loss of a source's server (its lost dialog, the reason).
void net_ping_mail_lost(U16 u16Source, const GMSG_ADDRESS& server, CONNECTION_LOST_REASON eReason);

// One received multicast message (its body is freed here), as task 67
// handles it; TRUE when the ping went on to the processing task.
BOOLEAN net_ping_receive_one(MSG_SUDP_IN_RECEIVE* pMessage);
// Task 67's state as at its start.
void net_ping_receive_reset(void);
