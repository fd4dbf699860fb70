// Database service messages: the client requests and the notification
// helpers.
#include "core/runtime/database_msg.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_utils.h"

#define D_STRUCT(name, type, ...)                                                                  \
    static const G_DATA_TYPE* const name##_MEMBER_LIST[] = {__VA_ARGS__, nullptr};                 \
    const G_DATA_TYPE name = {#name,                                                               \
                              G_DF_STRUCT,                                                         \
                              G_DU_NONE,                                                           \
                              1,                                                                   \
                              nullptr,                                                             \
                              nullptr,                                                             \
                              static_cast<int>(sizeof(type)),                                      \
                              4,                                                                   \
                              DATATYPE_STANDARD_OPS,                                               \
                              nullptr,                                                             \
                              name##_MEMBER_LIST};

D_STRUCT(D_GMSG_DATABASE_FETCH, GMSG_DATABASE_FETCH, &DT_PTR_TO_STRING)
D_STRUCT(D_GMSG_DATABASE_REGISTER, GMSG_DATABASE_REGISTER, &DT_PTR_TO_STRING, &DT_UNSIGNED32)
D_STRUCT(D_GMSG_DATABASE_UNREGISTER, GMSG_DATABASE_UNREGISTER, &DT_PTR_TO_STRING)
D_STRUCT(D_GMSG_DATABASE_UPDATE, GMSG_DATABASE_UPDATE, &DT_PTR_TO_STRING, &DT_BUFFER)
D_STRUCT(D_GMSG_DATABASE_NEW_DATA, GMSG_DATABASE_NEW_DATA, &DT_PTR_TO_STRING, &DT_UNSIGNED32,
         &DT_BUFFER)

namespace {
BOOLEAN request(DATABASE_CLIENT* c, GMSG_ID_TYPE id, const G_DATA_TYPE* t, void* payload,
                U64 token) {
    return U_GMSG_bRequest(c->Mailbox, &c->DatabaseAddress, id, t, payload, token);
}
} // namespace

BOOLEAN DATABASE_bClientInitDatabase(DATABASE_CLIENT* pClient, const GMSG_ADDRESS* pDatabaseAddress,
                                     MBOX Mailbox) {
    pClient->DatabaseAddress = *pDatabaseAddress;
    pClient->Mailbox = Mailbox;
    return TRUE;
}

BOOLEAN DATABASE_bClientFetchData(DATABASE_CLIENT* pClient, const char* pcDataId, U64 u64Token) {
    GMSG_DATABASE_FETCH m = {const_cast<char*>(pcDataId)};
    return request(pClient, GMSG_ID_DATABASE_FETCH, &D_GMSG_DATABASE_FETCH, &m, u64Token);
}

BOOLEAN DATABASE_bClientRegisterData(DATABASE_CLIENT* pClient, const char* pcDataId,
                                     BOOLEAN bChanged, BOOLEAN bInvalid, BOOLEAN bUpdated,
                                     U64 u64Token) {
    GMSG_DATABASE_REGISTER m = {
        const_cast<char*>(pcDataId),
        static_cast<U32>((bChanged ? 1u : 0u) + (bInvalid ? 2u : 0u) + (bUpdated ? 4u : 0u))};
    return request(pClient, GMSG_ID_DATABASE_REGISTER, &D_GMSG_DATABASE_REGISTER, &m, u64Token);
}

BOOLEAN DATABASE_bClientUnregisterData(DATABASE_CLIENT* pClient, const char* pcDataId,
                                       U64 u64Token) {
    GMSG_DATABASE_UNREGISTER m = {const_cast<char*>(pcDataId)};
    return request(pClient, GMSG_ID_DATABASE_UNREGISTER, &D_GMSG_DATABASE_UNREGISTER, &m, u64Token);
}

BOOLEAN DATABASE_bClientUpdateData(DATABASE_CLIENT* pClient, const char* pcDataId,
                                   const G_DATA_TYPE* pDataType, void* pData, U64 u64Token) {
    void* buffer = nullptr;
    int remaining = 0;
    int size = 0;
    if (pDataType == nullptr ||
        pDataType->pfSerialize(pData, &buffer, &remaining, &size, pDataType) < 0) {
        log_me("DATABASE_bClientUpdateData: Error Serializing Data for %s", pcDataId);
        H_MEMORY_vFree(buffer);
        return FALSE;
    }
    GMSG_DATABASE_UPDATE m = {const_cast<char*>(pcDataId), {size, buffer}};
    BOOLEAN ok = request(pClient, GMSG_ID_DATABASE_UPDATE, &D_GMSG_DATABASE_UPDATE, &m, u64Token);
    if (!ok) log_me("DATABASE_bClientUpdateData: Error Processing Request for %s", pcDataId);
    H_MEMORY_vFree(buffer);
    return ok;
}

BOOLEAN DATABASE_bGetNewData(GMSG_DATABASE_NEW_DATA* pNewDataMsg, void** ppStruct,
                             const G_DATA_TYPE* pDataType) {
    *ppStruct = nullptr;
    if (pNewDataMsg == nullptr || pDataType == nullptr || pNewDataMsg->Buffer.nSize <= 0 ||
        pNewDataMsg->Buffer.pData == nullptr)
        return FALSE;
    int remaining = pNewDataMsg->Buffer.nSize;
    int count = 0;
    if (pDataType->pfDeserialize(ppStruct, pNewDataMsg->Buffer.pData, &remaining, &count,
                                 pDataType) < 0) {
        log_me("DATABASE_bGetNewData: Deserialization failed");
        *ppStruct = nullptr;
        return FALSE;
    }
    return TRUE;
}

BOOLEAN DATABASE_bFreeNewData(GMSG_DATABASE_NEW_DATA* pNewDataMsg, void* pStruct,
                              const G_DATA_TYPE* pDataType) {
    if (pNewDataMsg == nullptr || pDataType == nullptr || pNewDataMsg->Buffer.nSize <= 0 ||
        pNewDataMsg->Buffer.pData == nullptr || pStruct == nullptr)
        return FALSE;
    if (pDataType->pfDeallocate(pStruct, TRUE, pDataType) < 0) {
        log_me("DATABASE_bFreeNewData: Deallocation failed");
        return FALSE;
    }
    return TRUE;
}

void U_NETMSG_vConnectSucceeded(GMSG_ADDRESS*, char*) {}
BOOLEAN U_NETMSG_bConnectFailed(GMSG_ADDRESS*, char*) {
    return TRUE;
}
BOOLEAN U_NETMSG_bSendDataSucceeded(GMSG_ADDRESS*, char*) {
    return TRUE;
}
BOOLEAN U_NETMSG_bSendDataFailed(GMSG_ADDRESS*, char*) {
    return TRUE;
}
BOOLEAN U_NETMSG_bConnectionLost(GMSG_ADDRESS*, char*) {
    return TRUE;
}
