// The kernel set-up a program that runs tasks without the start-up task
// needs. Header only: the probe programs use it without the test library.
#pragma once

#include "core/runtime/h_database.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"

namespace support {

// What the unit's main sets up before it starts a task: an empty settings
// database, the unit conversions and every mailbox bound to its arrival
// semaphore.
inline void boot_kernel() {
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    for (MBOX m = 1; m <= NUM_MAILBOXES; ++m)
        if (MailboxSemaphores[m] != 0) L_MBOX_DefineSema(m, MailboxSemaphores[m]);
}

// The same with the timer service up (once in the process, before the tasks
// race to it). Its thread does not survive a fork: a program whose tests
// fork to run tasks lets it come up on first use instead.
inline void boot_kernel_with_timers() {
    boot_kernel();
    L_TIMER_Release(L_TIMER_Allocate());
}

} // namespace support
