// Mailboxes and mails.
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mbox_watch.h"

#include "core/runtime/l_clock.h"
#include "core/runtime/l_reset_internal.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/l_wait.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

namespace {

struct MBOX_INFO {
    MSGHEADER* MboxHeadPtr = nullptr;
    SEMA MboxSemaphore = 0;
    kwait::Mutex MboxMutex{true};
    kwait::Cond MboxCond;
    // Mails ever queued, and how many of them were handled for certain: the
    // sent count when the receiver last came back and found the box empty.
    U64 sent = 0;
    U64 handled = 0;
    bool served = false; // a receiver has come to the box
};

using MboxTable = std::array<MBOX_INFO, NUM_MAILBOXES + 1>;
std::atomic<MboxTable*> s_mboxes{nullptr};

// Made on first use (a local static: two threads arriving at once make one),
// out of line so that every later call pays one load.
[[gnu::noinline, gnu::cold]] MboxTable* make_table() {
    static MboxTable* const table = new MboxTable();
    s_mboxes.store(table, std::memory_order_release);
    return table;
}

inline MBOX_INFO* rec(MBOX m) {
    if (m < 1 || m > NUM_MAILBOXES) return nullptr;
    MboxTable* table = s_mboxes.load(std::memory_order_acquire);
    if (!table) table = make_table();
    return &(*table)[m];
}

MSGHEADER* unlink_head(MBOX_INFO& mb) {
    MSGHEADER* m = mb.MboxHeadPtr;
    if (m) {
        mb.MboxHeadPtr = m->MsgNext;
        m->MsgNext = nullptr;
    }
    return m;
}

// The head mail, taken by the mailbox's receiver. A receiver that finds the
// box empty has come back from every mail it took before: a task is one
// thread, so those have been dealt with.
MSGHEADER* take(MBOX_INFO& mb) {
    mb.served = true;
    MSGHEADER* m = unlink_head(mb);
    if (!m) mb.handled = mb.sent;
    return m;
}

// Links a mail into a mailbox that holds some: past every mail of smaller
// or equal priority, so equal priorities keep their arrival order.
void insert(MBOX_INFO& mb, MSGHEADER* mhptr, PRIORITY sPriority) {
    if (sPriority < mb.MboxHeadPtr->MsgPriority) {
        mhptr->MsgNext = mb.MboxHeadPtr;
        mb.MboxHeadPtr = mhptr;
        return;
    }
    MSGHEADER* p = mb.MboxHeadPtr;
    while (p->MsgNext && p->MsgNext->MsgPriority <= sPriority)
        p = p->MsgNext;
    mhptr->MsgNext = p->MsgNext;
    p->MsgNext = mhptr;
}

// ms < 0: no limit.
MSGHEADER* receive_wait(MBOX sMbox, S64 ms) {
    MBOX_INFO* mb = rec(sMbox);
    if (!mb) return nullptr;
    kwait::Lock lock(mb->MboxMutex);
    mb->served = true;
    if (!mb->MboxHeadPtr) mb->handled = mb->sent;
    kwait::block_until(mb->MboxMutex, mb->MboxCond, ms, [&] { return mb->MboxHeadPtr != nullptr; });
    return take(*mb);
}

void stamp(MSGHEADER* mhptr, PRIORITY sPriority, SEMA sSemaphore) {
    mhptr->sema = sSemaphore;
    mhptr->MsgPriority = sPriority;
    mhptr->task = L_TASK_GetID(0);
    mhptr->MsgNext = nullptr;
}

// Queues a stamped mail; called with the mailbox held. What arrives in an
// empty mailbox is announced (see announce) once the mailbox is given back.
SEMA link_locked(MBOX_INFO& mb, MSGHEADER* mhptr, PRIORITY sPriority) {
    ++mb.sent;
    if (mb.MboxHeadPtr == nullptr) {
        mb.MboxHeadPtr = mhptr;
        return mb.MboxSemaphore != 0 ? mb.MboxSemaphore : -1;
    }
    insert(mb, mhptr, sPriority);
    return 0;
}

// The receiver is woken after the mailbox is given back, so that it does
// not run into the lock at once and sleep again. (As ever, it may find the
// box empty: a receiver that was draining it meanwhile took the mail.)
void announce(MBOX_INFO& mb, SEMA arrival) {
    if (arrival == 0) return;
    if (arrival > 0) L_SEMA_Signal(arrival);
    // The mail was linked under the mailbox's lock.
    mb.MboxCond.signal_if_waiting();
}

} // namespace

ERC L_MBOX_Send(MBOX sMbox, MSGHEADER* mhptr, PRIORITY sPriority, SEMA sSemaphore) {
    MBOX_INFO* mb = rec(sMbox);
    if (!mb || !mhptr) return -lsMBOX_INVALID;
    stamp(mhptr, sPriority, sSemaphore);
    SEMA arrival = 0;
    {
        kwait::Lock lock(mb->MboxMutex);
        arrival = link_locked(*mb, mhptr, sPriority);
    }
    announce(*mb, arrival);
    return 0;
}

namespace {

// Waits for the answer to one mail. The semaphore may also be signalled by
// the late answer to an earlier mail that timed out (the shutdown sweep
// shares one semaphore among all tasks): only the cleared mark in this
// mail's own header ends the wait. ms < 0: no limit.
ERC wait_for_answer(MSGHEADER* mhptr, SEMA sSemaphore, S64 ms) {
    const U64 deadline = ms < 0 ? 0 : L_CLOCK_qwGetTimeInMillis() + static_cast<U64>(ms);
    for (;;) {
        S64 left = -1;
        if (ms >= 0) {
            const U64 now = L_CLOCK_qwGetTimeInMillis();
            left = now >= deadline ? 0 : static_cast<S64>(deadline - now);
        }
        const ERC rc =
            left < 0
                ? L_SEMA_Wait(sSemaphore)
                : L_SEMA_WaitTicks(sSemaphore, static_cast<S32>(std::min<S64>(left, 0x7FFFFFFF)));
        if (rc != 0) return rc;
        if (__atomic_load_n(&mhptr->sema, __ATOMIC_ACQUIRE) == 0) return 0;
    }
}

ERC send_and_wait(MBOX sMbox, MSGHEADER* mhptr, PRIORITY sPriority, SEMA sSemaphore, S64 ms) {
    L_SEMA_SetPending(sSemaphore);
    ERC rc = L_MBOX_Send(sMbox, mhptr, sPriority, sSemaphore);
    if (rc != 0) return rc;
    return wait_for_answer(mhptr, sSemaphore, ms);
}

} // namespace

ERC L_MBOX_SendWait(MBOX sMbox, MSGHEADER* mhptr, PRIORITY sPriority, SEMA sSemaphore) {
    return send_and_wait(sMbox, mhptr, sPriority, sSemaphore, -1);
}

ERC L_MBOX_SendWaitTicks(MBOX sMbox, MSGHEADER* mhptr, PRIORITY sPriority, SEMA sSemaphore,
                         S32 sTicks) {
    return send_and_wait(sMbox, mhptr, sPriority, sSemaphore, sTicks < 0 ? 0 : sTicks);
}

ERC L_MBOX_SendWaitSeconds(MBOX sMbox, MSGHEADER* mhptr, PRIORITY sPriority, SEMA sSemaphore,
                           S32 sSeconds) {
    return send_and_wait(sMbox, mhptr, sPriority, sSemaphore,
                         sSeconds < 0 ? 0 : static_cast<S64>(sSeconds) * 1000);
}

ERC L_MBOX_AckMessage(MSGHEADER* mhptr) {
    if (!mhptr) return -lsSEMA_INVALID;
    // The cleared mark tells the waiting sender that this answer is its own;
    // after the signal the mail is the sender's again.
    const SEMA s = mhptr->sema;
    __atomic_store_n(&mhptr->sema, 0, __ATOMIC_RELEASE);
    return L_SEMA_Signal(s);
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
    return take(*mb);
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

U64 mbox_sent_count(MBOX sMbox) {
    MBOX_INFO* mb = rec(sMbox);
    if (!mb) return 0;
    kwait::Lock lock(mb->MboxMutex);
    return mb->sent;
}

U64 mbox_handled_count(MBOX sMbox) {
    MBOX_INFO* mb = rec(sMbox);
    if (!mb) return 0;
    kwait::Lock lock(mb->MboxMutex);
    return mb->handled;
}

bool mbox_served(MBOX sMbox) {
    MBOX_INFO* mb = rec(sMbox);
    if (!mb) return false;
    kwait::Lock lock(mb->MboxMutex);
    return mb->served;
}

void L_MBOX_Debug(void) {
    log_me("mbox information (%d total)", NUM_MAILBOXES);
    for (MBOX n = 1; n <= NUM_MAILBOXES; ++n) {
        MBOX_INFO* mb = rec(n);
        // Read before the dump takes the lock itself: whether another
        // thread holds it now.
        const int held = mb->MboxMutex.lock_state();
        kwait::Lock lock(mb->MboxMutex);
        log_me("  %02d %s: sema #%d (%s) mutex.lock %d", n, str_mailboxes[n], mb->MboxSemaphore,
               get_semaphore_name(mb->MboxSemaphore), held);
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
        mb->sent = mb->handled = 0;
        mb->served = false;
    }
}

} // namespace kreset
