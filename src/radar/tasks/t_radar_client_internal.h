// What tests reach of the radar client task: its mail handling in the
// caller's thread, a recorder in place of the GMSG sender, and its state.
#pragma once

#include "core/runtime/message.h"
#include "radar/share/u_radar_share.h"

void radar_client_set_sender(RadarShareSendFn pfSend);
// The task's state as at its start, running, in normal run, with no master.
void radar_client_reset(void);
// As if registered with a master at that address (first octet lowest).
void radar_client_set_master(U32 u32ServerIp);
// As if the master at that address had been found and its group joined,
// the registration with it still to come.
void radar_client_set_joined(U32 u32ServerIp);
// Handles one mail of mailbox 64 and disposes of it.
void radar_client_handle_mail(MSGHEADER* pMail);
// The timed-transmission phase timer's expiry.
void radar_client_phase_timer(void);
U32 radar_client_park_position(void);
