// Shared by the navigation link task's files; everything runs in the
// task's thread.
#pragma once

#include "unitlink/task/t_gateway_nav_internal.h"
#include "unitlink/client/u_peerweave_shared.h"
#include "ui/client/u_view.h"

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

// Route series, page by page, through a buffer of the caller's: write
// page b.u16Message_Number at base + page, read it, and take a read page
// (a trailer's counts are recorded when asked).
void gwn_write_route_page(ROUTE_MULTI_MESSAGE& b, U32 tag, U16 base);
void gwn_read_route_page(const ROUTE_MULTI_MESSAGE& b, U32 tag, U16 base);
enum class RoutePage { More, Complete, Refused };
RoutePage gwn_take_route_page(ROUTE_MULTI_MESSAGE& b, U32 tag, const U16* r, int n,
                              bool bTrailerCounts);
// Every point of the route names a stored waypoint.
bool gwn_route_complete(const ROUTE* r);

// Of the task (t_gateway_nav.cpp), for the synchronisations.
void gwn_start_timer(S32 firstMs, S32 periodMs);
// The end of the linked unit's synchronisation once the start-up had completed.
void T_GATEWAY_NAV_vRemoteSyncComplete(void);
void gwn_update_connection_mode(NAVLINK_CONNECTION_MODE mode);
void gwn_set_participating_flag(bool remote, bool on);
void gwn_handle_storage_status(const U16* r, bool load);
void gwn_remote_sync_change(bool on);
// The linked unit says it synchronises (its last reported flag).
bool gwn_remote_sync_flag(void);
void gwn_forget_remote(void);
void gwn_put_u32(FOURCHARID key, U32 value);

// The synchronisation machine (t_gateway_nav_sync.cpp). A reply of one of
// its tags: true when it was the machine's.
bool gwn_sync_reply_good(U32 tag, const U16* r, int n);
bool gwn_sync_has_tag(U32 tag);
void gwn_sync_failed(U32 tag);
// The tick of a local synchronisation: true when one runs.
bool gwn_sync_tick(void);
void gwn_sync_reset(void);
// The linked unit's synchronisation starts: true when this unit's own
// runs (both started at once).
bool gwn_sync_overlaps(void);
// Neither unit synchronises any more: a choice that waited starts, or the
// link's data is taken again after an overlap.
void gwn_sync_settle(void);
// The linked unit's synchronisation command and attention words.
void T_GATEWAY_NAV_vProcessNDSyncAttn(U16 word);
void T_GATEWAY_NAV_vProcessNavDataSyncCmd(U16 value);
void T_GATEWAY_NAV_vSendCancelSyncView(void);
// The screen-capture setting is saved while the unit-link screen shows.
void gwn_restore_screenshot(void);
void gwn_save_screenshot(void);
bool gwn_sync_initiated_local(void);
// The results shown began with a synchronisation this unit started.
bool gwn_results_initiated_local(void);
// The linked unit's single changes were left unread (a choice is open).
void gwn_defer_attention(void);
// The user is choosing which data to keep, or the choice waits for the
// linked unit's synchronisation to end.
bool gwn_choice_pending(void);
// The linked unit's single changes a synchronisation takes in as they come:
// new and deleted waypoints and routes.
constexpr U16 kSingleChangeAttention =
    GW_ATTN_NEW_WAYPOINT | GW_ATTN_DELETE_WAYPOINT | GW_ATTN_NEW_ROUTE | GW_ATTN_DELETE_ROUTE;
void gwn_set_sync_initiated_local(bool local);
bool gwn_sync_running(void);
bool gwn_sync_running_local(void);
void gwn_cancel_sync(void);
void gwn_free_sync_results(void);
void gwn_start_bulk_add(U16 nWaypoints, U8* pWaypoints, U16 nRoutes, U8* pRoutes);
void gwn_start_bulk_share(U16 nRoutes, U8* pRoutes, U16 nWaypoints, U8* pWaypoints);
void gwn_start_bulk_delete_all(void);
// The participation check before the set-up menu.
void gwn_start_setup_menu_config(void);
// Requests of other tasks that the layer's code serves.
void gwn_view_request(PeerweaveRequest r);

// The unit-link layer and its menus (t_gateway_nav_view.cpp).
void T_GATEWAY_NAV_vRemoveNavDataView(void);
void T_GATEWAY_NAV_vHandleKeys(MSGHEADER* pMail);
void T_GATEWAY_NAV_vSetupMenuItems(BOOLEAN bParticipating);
// The menu actions of "Peerweave Status", "Erase Peerweave" and "Stop
// Participating".
void T_GATEWAY_NAV_vPeerweaveStatus(void);
void T_GATEWAY_NAV_vErasePeerweave(void);
void T_GATEWAY_NAV_vStopParticipating(void);
// Takes the unit-link items and their "Peerweave" entry out of the menus.
void gwn_remove_menu_items(void);
void T_GATEWAY_NAV_vDrawSyncView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindow);
void T_GATEWAY_NAV_vStartSyncView(BOOLEAN bUsurpCView, GWNAVDATA_VIEW_STATE eViewState);
void T_GATEWAY_NAV_vStartupSetupMenu(void);
void T_GATEWAY_NAV_vSetupSyncMenu(bool bUnitChanged, bool bNetworkChanged);
void gwn_set_view_state(GWNAVDATA_VIEW_STATE state);
void gwn_view_reset(void);
// The control FIFO's "peerweave" dump: what the unit-link layer shows.
void gwn_view_add_dump(void);
// The set-up or sync menu, or one of their confirmations, waits for the
// user.
bool gwn_choice_open(void);
// The sync menu or one of its confirmations waits for the user.
bool gwn_sync_choice_open(void);
