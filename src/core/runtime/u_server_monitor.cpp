// Server monitor.
#include "core/runtime/u_server_monitor.h"

#include "core/runtime/gmsg.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"

#include <cstring>

namespace {

typedef struct _tag_SERVER_MONITOR_TYPE {
    GMSG_ADDRESS gaServerAddress;
    MBOX mboxId;
    BOOLEAN bActive;
    U32 u32LastMessageReceivedTime;
    U32 u32TimeoutTimeInterval;
    const char* pUserName;
} SERVER_MONITOR_TYPE;

SERVER_MONITOR_TYPE smtServerMonitorArray[SERVER_MONITOR_COUNT];
BOOLEAN bInitialized = FALSE;
U32 u32NextArrayIndex = 0;

struct Lock {
    Lock() { L_MUTEX_LockWait(RES_SRVMONITOR); }
    ~Lock() { L_MUTEX_Unlock(RES_SRVMONITOR); }
};

U32 now_ms() {
    return H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
}

// The entry of a handle that was handed out, else NULL.
SERVER_MONITOR_TYPE* entry(SERVER_MOINITOR_HANDLE_TYPE h) {
    if (!bInitialized || h >= u32NextArrayIndex || h >= static_cast<U32>(SERVER_MONITOR_COUNT))
        return nullptr;
    return &smtServerMonitorArray[h];
}

} // namespace

SERVER_MOINITOR_HANDLE_TYPE U_SERVER_MONITOR_u32Allocate(void) {
    Lock lock;
    if (!bInitialized) {
        std::memset(smtServerMonitorArray, 0, sizeof smtServerMonitorArray);
        bInitialized = TRUE;
        u32NextArrayIndex = 0;
    }
    if (u32NextArrayIndex >= static_cast<U32>(SERVER_MONITOR_COUNT))
        return SERVER_MONITOR_NO_HANDLE;
    SERVER_MONITOR_TYPE* e = &smtServerMonitorArray[u32NextArrayIndex];
    e->bActive = FALSE;
    e->u32TimeoutTimeInterval = 60000;
    e->u32LastMessageReceivedTime = now_ms();
    return u32NextArrayIndex++;
}

void U_SERVER_MONITOR_vSetServerAddress(SERVER_MOINITOR_HANDLE_TYPE handle,
                                        const GMSG_ADDRESS* pAddress) {
    Lock lock;
    if (SERVER_MONITOR_TYPE* e = entry(handle); e != nullptr && pAddress != nullptr) {
        e->gaServerAddress = *pAddress;
        e->u32LastMessageReceivedTime = now_ms();
    }
}

void U_SERVER_MONITOR_vSetMailbox(SERVER_MOINITOR_HANDLE_TYPE handle, MBOX mbox) {
    Lock lock;
    if (SERVER_MONITOR_TYPE* e = entry(handle)) e->mboxId = mbox;
}

void U_SERVER_MONITOR_vSetTimeoutInterval(SERVER_MOINITOR_HANDLE_TYPE handle, U32 u32Milliseconds) {
    Lock lock;
    if (SERVER_MONITOR_TYPE* e = entry(handle)) e->u32TimeoutTimeInterval = u32Milliseconds;
}

void U_SERVER_MONITOR_vSetUserName(SERVER_MOINITOR_HANDLE_TYPE handle, const char* pName) {
    Lock lock;
    if (SERVER_MONITOR_TYPE* e = entry(handle)) e->pUserName = pName;
}

void U_SERVER_MONITOR_vSetActive(SERVER_MOINITOR_HANDLE_TYPE handle, BOOLEAN bActive) {
    Lock lock;
    if (SERVER_MONITOR_TYPE* e = entry(handle)) {
        e->bActive = bActive;
        e->u32LastMessageReceivedTime = now_ms();
    }
}

void U_SERVER_MONITOR_vReceivedMessage(SERVER_MOINITOR_HANDLE_TYPE handle) {
    Lock lock;
    if (SERVER_MONITOR_TYPE* e = entry(handle)) e->u32LastMessageReceivedTime = now_ms();
}

void U_SERVER_MONITOR_vCheckForTimeouts(void) {
    Lock lock;
    if (!bInitialized) return;
    for (U32 i = 0; i < u32NextArrayIndex; ++i) {
        SERVER_MONITOR_TYPE* e = &smtServerMonitorArray[i];
        if (!e->bActive) continue;
        const U32 now = now_ms();
        const U32 elapsed = H_TICK_u32ElapsedTime(e->u32LastMessageReceivedTime, now);
        if (elapsed <= e->u32TimeoutTimeInterval) continue;
        log_me("U_SERVER_MONITOR_vCheckForTimeouts: Timeout! pName = %s u32TimeNow = %d "
               "u32TimeInterval = %d "
               "mtServerMonitorArray[%d].u32TimeoutTimeInterval = %d\n",
               e->pUserName != nullptr ? e->pUserName : "", static_cast<int>(now),
               static_cast<int>(elapsed), static_cast<int>(i),
               static_cast<int>(e->u32TimeoutTimeInterval));
        auto* m =
            static_cast<MSG_GMSG_DISCONNECT*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_GMSG_DISCONNECT)));
        if (m != nullptr) {
            std::memset(m, 0, sizeof(*m));
            m->header.Cmd = CMD_ID_SERVER_MONITOR_TIMEOUT;
            m->Mailbox = e->mboxId;
            m->Address = e->gaServerAddress;
            e->bActive = FALSE;
            if (L_MBOX_Send(e->mboxId, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0)
                H_MEMORY_vFree(m);
        }
        e->u32LastMessageReceivedTime = now;
    }
}
