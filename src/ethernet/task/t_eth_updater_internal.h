// The network software updater's shared state: the update table, the task's
// state and the transfer calls the task makes. Only the update task's two
// modules (and their tests) include this.
#pragma once

#include "core/runtime/datatypes.h"
#include "core/runtime/ls_fs.h"
#include "core/runtime/slp.h"
#include "core/runtime/types.h"
#include "ethernet/update_wire/eth_update_wire.h"

#include <atomic>

typedef enum : S8 {
    NO_UPDATE = 0,
    NMEA2K = 1,
    QL2R = 2,
    QL2C = 3,
    END_UPDATES = 4,
} ETH_UPDATE_TYPE;

typedef enum : U32 {
    SEARCHING = 1,
    QUERYING = 2,
    UPDATING = 3,
    FINISHED_UPDATING = 4,
    ERROR_UPDATING = 5,
} ETH_UPDATE_STATE;

typedef enum : U32 { UPD_INIT = 0, UPD_CONNECTED = 1, UPD_WAITING_FOR_SW = 2 } QUILLON_UPD_STATE;

typedef struct {
    ETH_UPDATE_TYPE accType;
    U32 magicNum;
    const char* updateName;
    const char* clientName;
    U8* pU8Buffer;
    U32 updateVersion;
    U32 fileSize;
    FS_FILE* pFile;
    U16 crcVal;
    BOOLEAN bQueried;
    BOOLEAN bClientReady;
    // Read by the accessory inventory from its own task.
    std::atomic<U32> clientVersion;
    U32 tcpPort;
    LANG_TEXT* pDispName;
} ETH_UPDATE_INFO;

extern ETH_UPDATE_INFO s_UpdateInfo[END_UPDATES];
// Read by the view task's drawing and the control dump.
extern std::atomic<S8> s_s8RegisteredIndex;
extern std::atomic<ETH_UPDATE_STATE> s_eUpdateState;
extern U8 s_pFileBuffer[4096];

// The task's timer: one expiry after u32Ms, then every u32RepeatMs (0: none).
void eth_updater_restart_timer(U32 u32Ms, U32 u32RepeatMs);
// Redraws the prompt or status box.
void eth_updater_redraw(void);

// Task ------------------------------------------------------------------
FS_FILE* T_ETH_UPDATER_pfFindUpdateFile(ETH_UPDATE_TYPE type, U8 u8MmcIndex, U32* u32FileSize,
                                        U32* u32Version, U16* u16Checksum);
void T_ETH_UPDATER_vCheckClientFileReady(S8 indx);
void T_ETH_UPDATER_vLookForClients(void);
SLPBoolean T_ETH_UPDATER_bLookForClientsCallback(SLPHandle hslp, const char* srvurl,
                                                 unsigned short lifetime, SLPError errcode,
                                                 void* cookie);

// Transfers -------------------------------------------------------------
void T_ETH_UPDATER_vRegisterService(const char* pName, U32 s32Version, U32 u32FileSize,
                                    U16 u16crcVal);
void T_ETH_UPDATER_vUnRegisterService(const char* pName, U32 s32Version, U32 u32FileSize,
                                      U16 u16CrcVal);
void T_ETH_UPDATER_vHandleConnection(void);
void T_ETH_UPDATER_vInitQuillonUpdate(void);
void T_ETH_UPDATER_vQuillonTimer(void);
// An autopilot update connection is open.
bool eth_updater_quillon_connected(void);
// Ticks left for the autopilot to connect after a confirmed update.
void eth_updater_set_quillon_timeout(int nTicks);
QUILLON_UPDMSG_ID T_ETH_UPDATER_eQuillonGetMsg(QUILLON_UPDMSG* pUpdMsg);
void T_ETH_UPDATER_vQuillonSendMsg(QUILLON_UPDMSG_ID eMsgType, QUILLON_UPDMSG* pUpdMsg);
BOOLEAN T_ETH_UDPATER_bQuillonSendFile(void);
