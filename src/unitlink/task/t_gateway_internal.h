// Inside the gateway link task: what its other files and the tests use.
#pragma once

#include "accessory/bus/t_acc_comm.h"
#include "core/runtime/h_database.h"
#include "graphics/g_types.h"
#include "ui/client/u_view.h"
#include "unitlink/regs/gateway_registers.h"
#include "unitlink/task/t_gateway.h"

#include <array>

// Tags of the task's bus transfers, carried in private1 and back.
typedef enum : U32 {
    RESPONSE_ACKNOWLEDGE = 1,
    RESPONSE_PROGRAMMING = 2,
    RESPONSE_RESETING = 3,
    RESPONSE_STARTUP_SEQUENCE__IDENTIFY_SELF = 4,
    RESPONSE_STARTUP_SEQUENCE__REMOTE_STATUS = 5,
    RESPONSE_STARTUP_SEQUENCE__REMOTE_REVLEVEL = 6,
    RESPONSE_STARTUP_SEQUENCE__FETCH_STATUS = 7,
    RESPONSE_STARTUP_SEQUENCE__SEND_CONNECTION_STATUS = 8,
    RESPONSE_CLEAR_ATTENTION = 9,
    RESPONSE_CLEAR_GPS_ATTENTION = 10,
    RESPONSE_CLEAR_BP_ATTENTION = 11,
    RESPONSE_CLEAR_DL_ATTENTION = 12,
    RESPONSE_CLEAR_TP_ATTENTION = 13,
    RESPONSE_CLEAR_DP_ATTENTION = 14,
    RESPONSE_CLEAR_ALL = 15,
    RESPONSE_RUNTIME__SEND_CONNECTION_STATUS = 16,
    RESPONSE_RUNTIME__IDENTIFY_REMOTE = 17,
    RESPONSE_RUNTIME__REMOTE_REVLEVEL = 18,
    RESPONSE_SYNC_CONNECTION_UPDATE = 19,
    REQUEST_ATTENTION_POLL = 20,
    REQUEST_STORAGE_STATUS = 21,
    REQUEST_SYNC_STORAGE_STATUS = 22,
    REQUEST_GPS_ATTENTION = 23,
    RESPONSE_SEND_HOSTSTATUS_DATAREQ = 24,
    RESPONSE_SEND_GPS_POS = 25,
    RESPONSE_SEND_GPS_SAT = 26,
    RESPONSE_SEND_REMOTE_DEPTH = 27,
    RESPONSE_SEND_REMOTE_TEMP = 28,
    RESPONSE_SEND_REMOTE_AUXTEMP = 29,
    RESPONSE_SEND_DOWNRIGGER_CONFIG = 30,
    RESPONSE_SEND_DOWNRIGGER_COMMAND = 31,
    RESPONSE_SEND_DOWNRIGGER_ZONEALARM = 32,
    RESPONSE_SEND_DOWNRIGGER_OPDATA = 33,
    RESPONSE_SEND_REMOTE_VELOTHERM = 34,
    RESPONSE_RECV_GPS_POS = 35,
    RESPONSE_RECV_GPS_SAT = 36,
    RESPONSE_RECV_REMOTE_DEPTH = 37,
    RESPONSE_RECV_REMOTE_TEMP = 38,
    RESPONSE_RECV_REMOTE_AUXTEMP = 39,
    RESPONSE_RECV_DOWNRIGGER_CONFIG = 40,
    RESPONSE_RECV_DOWNRIGGER_COMMAND = 41,
    RESPONSE_RECV_DOWNRIGGER_ZONEALARM = 42,
    RESPONSE_RECV_DOWNRIGGER_OPDATA = 43,
    RESPONSE_RECV_REMOTE_VELOTHERM = 44,
    REQUEST_SECONDARY_ATTENTION = 45,
    RESPONSE_NEW_DEPTH_DATA = 46,
    REQUEST_REMOTE_STATUS = 47,
    RESPONSE_REMOTE_DATA_REQUEST = 48,
    REQUEST_BAROMETER_ALTITUDE_UNITS = 49,
    REQUEST_BAROMETER_PRESSURE_UNITS = 50,
    REQUEST_BAROMETER_ALTITUDE_OFFSET = 51,
    REQUEST_BAROMETER_PRESSURE_OFFSET = 52,
    REQUEST_BAROMETER_VOLTAGE_ALARM = 53,
    REQUEST_BAROMETER_PRESSURE_ALARM = 54,
    REQUEST_BAROMETER_TRENDING = 55,
    REQUEST_BAROMETER_SELFTEST = 56,
    REQUEST_BAROMETER_TREND = 57,
    REQUEST_BAROMETER_SAMPLE = 58,
    RESPONSE_SYNC_BAROMETER_CONFIG = 59,
    RESPONSE_SYNC_BAROMETER_TREND = 60,
    RESPONSE_NEW_BAROMETER_DATA = 61,
    RESPONSE_STORAGE_STATUS_DATA = 62,
    RESPONSE_NEW_DATA_REQUEST = 63,
    LAST_RESPONSE_TYPE = 64,
} GATEWAY_RESPONSE_TYPE;

typedef enum : U32 {
    GW_ACCESSORY_FOUND = 1,
    GW_ACCESSORY_NOT_FOUND = 2,
    GW_ACCESSORY_PROGRAMMING = 3,
    GW_ACCESSORY_READY = 4,
    GW_ACCESSORY_FATAL_ERROR_REPROGRAMMING = 5,
    GW_ACCESSORY_PROGRAMMING_SUCCESSFUL = 6,
    GW_ACCESSORY_FATAL_ERROR_RESETING = 7,
} GW_ACCESSORY_STATUS;

// The firmware image the unit carries for the gateway: a stand-in of the
// right size (deterministic xorshift bytes written as a source at build time
// by tools/fwimage, so a peer can check a download byte for byte); the first
// 4 bytes are not sent.
constexpr U32 GATEWAY_CODE_SIZE = 71556;
constexpr U32 GATEWAY_CODE_SKIP = 4;
extern const std::array<U8, GATEWAY_CODE_SIZE> s_u8gateway_code;

// The task's steps, for the tests: start (without publishing its keys
// twice), one mail (the handler disposes of it), one tick.
void gw_init(void);
void gw_handle_mail(MSGHEADER* pMail);
void gw_tick(void);

// A view of the task's state.
struct GwState {
    GW_ACCESSORY_STATUS status;
    bool found;
    bool remoteOnline;
    bool lockedOut;
    U16 localHostStatus;
    U16 remoteHostStatus;
    U16 localRequest;
    U16 remoteRequest;
    U32 gpsOverride;
    U32 gpsSources;
    U16 depthAttn;
    U16 tempAttn;
    U16 dbFlags;
    U32 tick;
};
GwState gw_state(void);

void T_GATEWAY_vDrawMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);

// --- Shared by the task's files; all run in the task's thread. ---------------

// Retry counters of the transfers.
enum GwCounter { C_GATEWAY, C_GPS, C_BAROMETER, C_DOWNRIGGER, C_TEMP, C_DEPTH, C_COUNT };
enum class GwOutcome { Good, Retried, Failed };

// Posts a read or a write to the gateway; `extra` comes back with the reply.
void gw_read(GATEWAY_RESPONSE_TYPE kind, U8 extra, U16 reg, int count);
void gw_write(GATEWAY_RESPONSE_TYPE kind, U8 extra, U16 reg, const U16* values, int count);
void gw_write_one(GATEWAY_RESPONSE_TYPE kind, U16 reg, U16 value);
U8 gw_extra_of(const MSG_SEND_2_ACCESSORY* pMsg);
// The registers of a read reply; false when it carries fewer than asked.
bool gw_reply_registers(const MSG_SEND_2_ACCESSORY* pMsg, U16* pOut, int nCount);
// The retry rule (three tries; a busy unit without limit when bRetry; the
// same transfer posted again). The caller frees the reply.
// pfnRetry, when given, makes the retry in place of the same transfer.
GwOutcome gw_judge(MSG_SEND_2_ACCESSORY* pMsg, GwCounter eCounter, bool bRetry,
                   void (*pfnRetry)(void) = nullptr);
// Frees a reply's buffers and the mail.
void gw_free_reply(MSG_SEND_2_ACCESSORY* pMsg);
// Posts a data mail with a copy of the bytes as its payload.
void gw_send_data(MBOX mbox, GATEWAY_DATA_IDS kind, const void* pBytes, size_t size);
// The tick's chain goes on with the receive steps, or with the poll.
void gw_chain_receive(void);
void gw_chain_poll(void);

// The barometer and downrigger sharing (t_gateway_accessories.cpp).
void gw_acc_reset(void);
// Kinds 6 to 10, 12 and 19 while the gateway is found.
void gw_acc_data(const GATEWAY_DATA_MESSAGE* pMsg);
// Registers 68 and 69 of the secondary attention block.
void gw_bp_attention(U16 u16Word, bool bLocalBarometer);
void gw_dl_attention(U16 u16Word, bool bLocalDownrigger);
// A settings change: true when it was one of the barometer's or SDDA.
bool gw_acc_setting(FOURCHARID key, DB_DATA_TYPE value);
// A reply of the barometer and downrigger transfers: true when handled
// (the reply is then freed).
bool gw_acc_reply(MSG_SEND_2_ACCESSORY* pMsg);
// Steps S5 and R5 (even ticks): true when a transfer was posted.
bool gw_dl_send_step(U16 R);
bool gw_dl_recv_step(U16 L);
// The linked unit's barometer bit changed.
void gw_bp_remote(bool bRemoteHas, bool bLocal);
// The linked unit's downrigger bit changed, or SRCE did: L's new bit 7.
bool gw_dl_remote(bool bRemoteHas, bool bLocal);
bool gw_dl_srce(bool bSrce, bool bRemoteHas, bool bLocal);
// The linked unit newly asks for downrigger data, or the tick found this
// unit's downrigger link new to it.
void gw_dl_sync(void);
// The items the sharing watches from the end of the handshake.
void gw_acc_watch(bool bOn);
