// Shared by the navigation link task's files; everything runs in the
// task's thread.
#pragma once

#include "unitlink/t_gateway_nav_internal.h"

struct GwnTask {
    PEERWEAVE_STATUS status{};
    bool found = false;
    bool primary = false;
    bool remoteOnLine = false;
    bool participating = false;
    bool remoteParticipating = false;
    bool remoteSync = false;
    // A sent change in flight and a received change being applied are
    // two exchanges, each with its own flag: the end of one must not let
    // the data mailbox be read while the other is in flight.
    bool sending = false;
    bool receiving = false;
    NAVLINK_CONNECTION_MODE local = NAVLINK_CONNECT_UNKNOWN;
    NAVLINK_CONNECTION_MODE remote = NAVLINK_CONNECT_UNKNOWN;
    U32 sequence = 0xFFFFFFFE;
    int retries = 0;
    U16 dbFlags = 0; // bit 0: the next SNGA change came from the linked unit
};
extern GwnTask g_gwn;

// Bus requests to the gateway; the tag and parameter come back with the
// reply to M_GATEWAY_NAV.
void gwn_read(U32 tag, U32 param, U16 reg, int count);
void gwn_write(U32 tag, U32 param, U16 reg, const U16* values, int count);
void gwn_clear_attention(U16 bits);

// What a received record carries (a negative count is not given).
void gwn_record_link_sequence(U32 sequence);
void gwn_record_link_counts(int waypoints, int routes);
void gwn_record_sender_counts(int wShared, int wLocked, int rShared, int rLocked);

// This unit's counts, also into its half of the status record.
struct GwnCounts {
    U16 wyptShared, rteShared, wyptLocked, rteLocked;
};
GwnCounts gwn_refresh_counts(void);
// Refresh and report: the storage message to registers 52 to 55.
void gwn_report_storage(U32 tag);
void gwn_read_storage_status(U32 tag, U32 loadFlag);

// The sharing of single changes (t_gateway_nav_share.cpp).
void gwn_nav_reset(void);
void gwn_send_change(MSGHEADER* pMail);
void gwn_drop_change(MSGHEADER* pMail);
void gwn_receive_attention(U16 word);
void gwn_receive_ended(void);
void gwn_nav_reply_good(MSG_SEND_2_ACCESSORY* pMsg, U32 tag);
// True when the tag retries by rebuilding its request.
bool gwn_nav_retry(MSG_SEND_2_ACCESSORY* pMsg, U32 tag);
bool gwn_nav_has_failure(U32 tag);
void gwn_nav_failed(MSG_SEND_2_ACCESSORY* pMsg, U32 tag);

// The unit-link view (t_gateway_nav_view.cpp): nothing opens it yet, so
// closing it has nothing to undo and its keys are none of the task's.
void T_GATEWAY_NAV_vRemoveNavDataView(void);
void T_GATEWAY_NAV_vHandleKey(MSGHEADER* pMail);
