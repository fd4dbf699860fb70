// Database service messages: a client for a settings database on another
// unit, reached by GMSG requests of the database service class (fetch,
// register and unregister for changes, update), and the unpacking of its
// change notifications. Requests return the result of U_GMSG_bRequest;
// replies and notifications reach the client's handler table.
#pragma once

#include "core/runtime/gmsg.h"

typedef struct {
    char* pDataId;
} GMSG_DATABASE_FETCH;

typedef struct {
    char* pDataId;
    U32 u32ConditionFlags; // bit 0 on change, bit 1 on becoming invalid, bit 2 on every update
} GMSG_DATABASE_REGISTER;

typedef struct {
    char* pDataId;
} GMSG_DATABASE_UNREGISTER;

typedef struct {
    char* pDataId;
    C_BUFFER Buffer; // the value serialized by the item's own descriptor
} GMSG_DATABASE_UPDATE;

typedef struct {
    char* pDataId;
    U32 bValid;
    C_BUFFER Buffer;
} GMSG_DATABASE_NEW_DATA;

extern const G_DATA_TYPE D_GMSG_DATABASE_FETCH;
extern const G_DATA_TYPE D_GMSG_DATABASE_REGISTER;
extern const G_DATA_TYPE D_GMSG_DATABASE_UNREGISTER;
extern const G_DATA_TYPE D_GMSG_DATABASE_UPDATE;
extern const G_DATA_TYPE D_GMSG_DATABASE_NEW_DATA;

typedef struct {
    GMSG_ADDRESS DatabaseAddress; // the serving mailbox
    MBOX Mailbox;                 // the client's registered GMSG mailbox
} DATABASE_CLIENT;

BOOLEAN DATABASE_bClientInitDatabase(DATABASE_CLIENT* pClient, const GMSG_ADDRESS* pDatabaseAddress,
                                     MBOX Mailbox);
BOOLEAN DATABASE_bClientFetchData(DATABASE_CLIENT* pClient, const char* pcDataId, U64 u64Token);
BOOLEAN DATABASE_bClientRegisterData(DATABASE_CLIENT* pClient, const char* pcDataId,
                                     BOOLEAN bChanged, BOOLEAN bInvalid, BOOLEAN bUpdated,
                                     U64 u64Token);
BOOLEAN DATABASE_bClientUnregisterData(DATABASE_CLIENT* pClient, const char* pcDataId,
                                       U64 u64Token);
BOOLEAN DATABASE_bClientUpdateData(DATABASE_CLIENT* pClient, const char* pcDataId,
                                   const G_DATA_TYPE* pDataType, void* pData, U64 u64Token);
// The value carried by a notification, as a new value the caller frees
// with DATABASE_bFreeNewData. FALSE (and *ppStruct NULL) for an empty buffer.
BOOLEAN DATABASE_bGetNewData(GMSG_DATABASE_NEW_DATA* pNewDataMsg, void** ppStruct,
                             const G_DATA_TYPE* pDataType);
BOOLEAN DATABASE_bFreeNewData(GMSG_DATABASE_NEW_DATA* pNewDataMsg, void* pStruct,
                              const G_DATA_TYPE* pDataType);

// Network event call-backs; they have no effect.
void U_NETMSG_vConnectSucceeded(GMSG_ADDRESS* serverAddr, char* Message);
BOOLEAN U_NETMSG_bConnectFailed(GMSG_ADDRESS* serverAddr, char* Message);
BOOLEAN U_NETMSG_bSendDataSucceeded(GMSG_ADDRESS* clientAddr, char* Message);
BOOLEAN U_NETMSG_bSendDataFailed(GMSG_ADDRESS* clientAddr, char* Message);
BOOLEAN U_NETMSG_bConnectionLost(GMSG_ADDRESS* serverAddr, char* Message);
