// Mailboxes and mails.
#include "core/l_mbox.h"

#include "core/l_reset_internal.h"
#include "core/l_sema.h"
#include "core/l_task.h"
#include "core/l_utils.h"
#include "core/l_wait.h"

#include <array>
#include <mutex>

namespace {

struct MBOX_INFO {
    MSGHEADER* MboxHeadPtr = nullptr;
    SEMA MboxSemaphore = 0;
    kwait::Mutex MboxMutex{true};
    kwait::Cond MboxCond;
};

std::array<MBOX_INFO, NUM_MAILBOXES + 1>* s_mboxes;
std::once_flag s_once;

MBOX_INFO* rec(MBOX m) {
    std::call_once(s_once, [] { s_mboxes = new std::array<MBOX_INFO, NUM_MAILBOXES + 1>(); });
    if (m < 1 || m > NUM_MAILBOXES) return nullptr;
    return &(*s_mboxes)[m];
}

MSGHEADER* unlink_head(MBOX_INFO& mb) {
    MSGHEADER* m = mb.MboxHeadPtr;
    if (m) {
        mb.MboxHeadPtr = m->MsgNext;
        m->MsgNext = nullptr;
    }
    return m;
}

// ms < 0: no limit.
MSGHEADER* receive_wait(MBOX sMbox, S64 ms) {
    MBOX_INFO* mb = rec(sMbox);
    if (!mb) return nullptr;
    kwait::Lock lock(mb->MboxMutex);
    kwait::block_until(mb->MboxMutex, mb->MboxCond, ms, [&] { return mb->MboxHeadPtr != nullptr; });
    return unlink_head(*mb);
}

} // namespace

ERC L_MBOX_Send(MBOX sMbox, MSGHEADER* mhptr, PRIORITY sPriority, SEMA sSemaphore) {
    MBOX_INFO* mb = rec(sMbox);
    if (!mb || !mhptr) return -lsMBOX_INVALID;
    mhptr->sema = sSemaphore;
    mhptr->MsgPriority = sPriority;
    mhptr->task = L_TASK_GetID(0);
    mhptr->MsgNext = nullptr;

    kwait::Lock lock(mb->MboxMutex);
    if (mb->MboxHeadPtr == nullptr) {
        mb->MboxHeadPtr = mhptr;
        if (mb->MboxSemaphore != 0) L_SEMA_Signal(mb->MboxSemaphore);
        mb->MboxCond.signal();
    } else if (sPriority < mb->MboxHeadPtr->MsgPriority) {
        mhptr->MsgNext = mb->MboxHeadPtr;
        mb->MboxHeadPtr = mhptr;
    } else {
        // Past every mail of smaller or equal priority: equal priorities keep
        // their arrival order.
        MSGHEADER* p = mb->MboxHeadPtr;
        while (p->MsgNext && p->MsgNext->MsgPriority <= sPriority)
            p = p->MsgNext;
        mhptr->MsgNext = p->MsgNext;
        p->MsgNext = mhptr;
    }
    return 0;
}

ERC L_MBOX_SendWait(MBOX sMbox, MSGHEADER* mhptr, PRIORITY sPriority, SEMA sSemaphore) {
    L_SEMA_SetPending(sSemaphore);
    ERC rc = L_MBOX_Send(sMbox, mhptr, sPriority, sSemaphore);
    if (rc != 0) return rc;
    return L_SEMA_Wait(sSemaphore);
}

ERC L_MBOX_SendWaitTicks(MBOX sMbox, MSGHEADER* mhptr, PRIORITY sPriority, SEMA sSemaphore,
                         S32 sTicks) {
    L_SEMA_SetPending(sSemaphore);
    ERC rc = L_MBOX_Send(sMbox, mhptr, sPriority, sSemaphore);
    if (rc != 0) return rc;
    return L_SEMA_WaitTicks(sSemaphore, sTicks);
}

ERC L_MBOX_SendWaitSeconds(MBOX sMbox, MSGHEADER* mhptr, PRIORITY sPriority, SEMA sSemaphore,
                           S32 sSeconds) {
    L_SEMA_SetPending(sSemaphore);
    ERC rc = L_MBOX_Send(sMbox, mhptr, sPriority, sSemaphore);
    if (rc != 0) return rc;
    return L_SEMA_WaitSeconds(sSemaphore, sSeconds);
}

ERC L_MBOX_AckMessage(MSGHEADER* mhptr) {
    if (!mhptr) return -lsSEMA_INVALID;
    return L_SEMA_Signal(mhptr->sema);
}

ERC L_MBOX_DefineSema(MBOX mbox, SEMA sema) {
    MBOX_INFO* mb = rec(mbox);
    if (!mb) return -lsMBOX_INVALID;
    if (sema < 0 || sema > NUM_SEMAPHORES) return -lsSEMA_INVALID;
    kwait::Lock lock(mb->MboxMutex);
    mb->MboxSemaphore = sema;
    return 0;
}

MSGHEADER* L_MBOX_Receive(MBOX sMbox) {
    MBOX_INFO* mb = rec(sMbox);
    if (!mb) return nullptr;
    kwait::Lock lock(mb->MboxMutex);
    return unlink_head(*mb);
}

MSGHEADER* L_MBOX_ReceiveWait(MBOX sMbox) {
    return receive_wait(sMbox, -1);
}
MSGHEADER* L_MBOX_ReceiveWaitTicks(MBOX sMbox, S32 sTicks) {
    return receive_wait(sMbox, sTicks < 0 ? 0 : sTicks);
}
MSGHEADER* L_MBOX_ReceiveWaitSeconds(MBOX sMbox, S32 sSeconds) {
    return receive_wait(sMbox, sSeconds < 0 ? 0 : static_cast<S64>(sSeconds) * 1000);
}

void L_MBOX_Debug(void) {
    log_me("mbox information (%d total)", NUM_MAILBOXES);
    for (MBOX n = 1; n <= NUM_MAILBOXES; ++n) {
        MBOX_INFO* mb = rec(n);
        kwait::Lock lock(mb->MboxMutex);
        log_me("  %02d %s: sema #%d (%s) mutex.lock %d", n, str_mailboxes[n], mb->MboxSemaphore,
               get_semaphore_name(mb->MboxSemaphore), 0);
        int pos = 1;
        for (MSGHEADER* m = mb->MboxHeadPtr; m; m = m->MsgNext, ++pos)
            log_me("    msg #%d: sema %d (%s) priority %d task %d (%s)", pos, m->sema,
                   get_semaphore_name(m->sema), m->MsgPriority, m->task, get_task_name(m->task));
    }
}

namespace kreset {

void mailboxes(void (*dispose)(MSGHEADER*)) {
    for (MBOX n = 1; n <= NUM_MAILBOXES; ++n) {
        MBOX_INFO* mb = rec(n);
        kwait::Lock lock(mb->MboxMutex);
        while (MSGHEADER* m = unlink_head(*mb))
            dispose(m);
        mb->MboxSemaphore = 0;
    }
}

} // namespace kreset
