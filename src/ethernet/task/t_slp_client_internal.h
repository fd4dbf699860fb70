// Shared inside the discovery client: its task state and the hooks between
// the poll and the remote source connections.
#pragma once

#include "core/runtime/message.h"
#include "ethernet/task/t_slp_client.h"

#include <string>

// The network as the last poll saw it.
bool slp_network_up();
// The SLP handle (NULL until the first poll that needs it opened one).
SERVICE_HANDLE slp_handle();
bool slp_radar_master_registered();
void slp_set_radar_master_registered(bool registered);
bool slp_navigation_sharing();
void slp_set_navigation_sharing(bool on);
// This unit's address ("eth0", else "eth0:avahi"), network order.
bool slp_local_address(U32* pu32Address);
// SMAC, 0 when unreadable.
U32 slp_own_id();

// Remote source connections: the selection rows and navigation sharing.
void T_SLP_CLIENT_vUpdateMenus(ServiceDirectoryType directory, BOOLEAN bAddItems);
void T_SLP_CLIENT_vReinitializeSelectorServiceMap(void);
void T_SLP_CLIENT_vCheckForPeersAndWarn(void);
BOOLEAN T_SLP_CLIENT_bManageNetworkConnection(int mapIndex);
void T_SLP_CLIENT_vUpdateLocalGPSService(void);
void T_SLP_CLIENT_vUpdateLocalServices(void);
void T_SLP_CLIENT_vUpdateNavigationSharing(ServiceDirectoryType directory, BOOLEAN bAddItems);
void T_SLP_CLIENT_vRegisterForMulticast(U32 u32Fcid, char* pcServiceString, U32 u32Mac,
                                        BOOLEAN bRegister);
void T_SLP_CLIENT_vServerConnectionLostUI(U32 u32SourceEnum,
                                          const GMSG_ADDRESS* pFaultServerAddress,
                                          CONNECTION_LOST_REASON eConnectionLostReason);
CLIENT_STATE_TYPE slp_connection_state(int row);
void slp_set_local_source_available(int row, bool available);
bool slp_local_source_available(int row);
// The start-up check acts again (a test's fresh start).
void slp_connections_restart_check();
// The millisecond clock of the connection time rules (a test sets its own).
extern U32 (*slp_clock)();
// The network as the poll saw it last (a test sets it).
void slp_set_network_up(bool up);
// The SLP handle the registrations use (a test opens its own).
void slp_set_handle(SERVICE_HANDLE h);
// The client monitor: the directory's clients seen now, then the time-outs
// of those unseen for more than 40 s; a test's fresh start forgets them all.
void T_SLP_CLIENT_vUpdateClientList(void);
void T_SLP_CLIENT_vCheckForClientTimeouts(void);
void slp_client_monitor_clear();
// The GPS row's own-source flag, read by the GPS registration.
bool slp_local_gps_available();
// Mails and settings changes of the connections.
void slp_connections_mail(GENERIC_MESSAGE* g);
void slp_connections_new_data(const MESSAGE_NEW_DATA* m);
// The selection keys the task registers for, in row order.
extern const FOURCHARID kSelectionKeys[9];

// A parsed attribute of a directory item as text ("" and false when missing).
bool attribute(const char* item, const char* name, std::string* value);
// A decimal attribute, 0 (and the failure line logged) when missing.
U32 attribute_number(char* item, const char* name, const char* failure);
