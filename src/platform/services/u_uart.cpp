// Client calls of the serial task, made in the client's thread.
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_task.h"
#include "platform/services/t_uart.h"
#include "platform/services/t_uart_internal.h"

namespace {

BOOLEAN send_mail(GENERIC_MESSAGE* m) {
    MBOX box = db_task_mailbox(FCID("TURT"));
    if (box == 0) {
        H_MEMORY_vFree(m);
        return FALSE;
    }
    L_MBOX_Send(box, &m->msghdr, MSG_PRIORITY_NORMAL, 0);
    return TRUE;
}

template <typename T> T* new_mail(CMD_ID cmd) {
    T* m = static_cast<T*>(H_MEMORY_pvCalloc(1, sizeof(T)));
    m->header.Cmd = cmd;
    return m;
}

} // namespace

BOOLEAN U_UART_bTransmitData(U8 u8Channel, const U8* pData, int nCount) {
    if (u8Channel > 3) return FALSE;
    if (nCount <= 0 || !pData) return TRUE;
    const PRIORITY serial = TaskParams[UARTTASK - 1].TParamPriority;
    const TASK me = L_TASK_GetID(0);
    const bool self = me == UARTTASK;
    // Only a task of the table changes its own priority: for any other
    // thread the kernel's "calling task" is the main thread's record, and
    // its priority is not ours to change. Such a caller just waits for room.
    const bool juggle = !self && me != MAINTHREAD;
    const PRIORITY own = L_TASK_GetPriority(0);
    // Queue the message whole before the serial task starts sending it.
    if (juggle && own > serial) L_TASK_SetPriority(0, static_cast<PRIORITY>(serial - 1));
    QUEUE q = T_UART_nGetQueue(u8Channel, TRUE);
    for (int i = 0; i < nCount;) {
        if (L_QUEUE_Put(q, &pData[i]) == 0) {
            ++i;
            continue;
        }
        if (T_UART_bIsShutdown()) break; // nobody drains the queue any more
        if (self) {
            T_UART_vTransmitChannel(u8Channel);
        } else if (!juggle) {
            L_CLOCK_Sleep(1);
        } else if (own <= serial) {
            L_TASK_SetPriority(0, static_cast<PRIORITY>(serial + 1));
            L_TASK_SetPriority(0, own);
            L_CLOCK_Sleep(1); // under normal scheduling a priority change does not yield
        } else {
            L_TASK_SetPriority(0, own);
            L_CLOCK_Sleep(1);
            L_TASK_SetPriority(0, static_cast<PRIORITY>(serial - 1));
        }
    }
    if (juggle) L_TASK_SetPriority(0, own);
    return TRUE;
}

BOOLEAN U_UART_bChangeBaudRate(U8 u8Channel, U32 u32Baud) {
    if (u8Channel > 3) return FALSE;
    auto* m = new_mail<MSG_CHANGE_BAUD_RATE>(CMD_ID_CHANGE_BAUD_RATE);
    m->baud_rate = u32Baud;
    m->uart = u8Channel;
    return send_mail(&m->header);
}

BOOLEAN uart_change_baud_rate_and_wait(U8 u8Channel, U32 u32Baud, SEMA sReply) {
    if (u8Channel > 3) return FALSE;
    const MBOX box = db_task_mailbox(FCID("TURT"));
    if (box == 0) return FALSE;
    auto* m = new_mail<MSG_CHANGE_BAUD_RATE>(CMD_ID_CHANGE_BAUD_RATE);
    m->baud_rate = u32Baud;
    m->uart = u8Channel;
    // A serial task that has stopped never answers: the mail is then its.
    if (L_MBOX_SendWaitSeconds(box, &m->header.msghdr, MSG_PRIORITY_NORMAL, sReply, 5) != 0)
        return FALSE;
    H_MEMORY_vFree(m);
    return TRUE;
}

BOOLEAN U_UART_bReleaseChannel(U8 u8Channel, BOOLEAN bForce4800) {
    if (u8Channel > 3) return FALSE;
    auto* m = new_mail<MSG_DISCONNECT>(CMD_ID_DISCONNECT);
    m->channel = u8Channel;
    m->flag = bForce4800;
    return send_mail(&m->header);
}

BOOLEAN U_UART_bRegisterForChannel(U8 u8Channel, BYTE byTrigger, SEMA sSemaphore) {
    if (u8Channel > 3) return FALSE;
    auto* m = new_mail<MSG_CAPTURE_CHANNEL>(CMD_ID_CAPTURE_CHANNEL);
    m->uart = u8Channel;
    m->byteMatchCharacter = byTrigger;
    m->semaphore = sSemaphore;
    return send_mail(&m->header);
}

BOOLEAN U_UART_bAllocateChannel(U8 u8Channel) {
    return U_UART_bRegisterForChannel(u8Channel, 0, 0);
}
