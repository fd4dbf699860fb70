// Main: the unit after its command line.
//
// The settings database and the start-up sequence that start the tasks are
// not built yet, so Main sets up what the kernel offers, binds the
// mailboxes to their arrival semaphores and waits; it starts no task.
#include "core/l_clock.h"
#include "core/l_mbox.h"
#include "core/l_utils.h"
#include "host/host_setup.h"

#include <cstdlib>
#include <ctime>

namespace {

// The accessory-reply and autopilot mailboxes are bound by their own tasks.
bool bound_by_own_task(MBOX m) { return m == M_ACC_REPLY || m == M_QUILLON; }

} // namespace

void Main(void) {
    host_board_setup();
    srand(static_cast<unsigned>(time(nullptr)));
    H_TICK_vSetup(1000);
    for (MBOX m = 1; m <= NUM_MAILBOXES; ++m) {
        if (MailboxSemaphores[m] != 0 && !bound_by_own_task(m)) L_MBOX_DefineSema(m, MailboxSemaphores[m]);
    }
    log_me("Main: kernel ready; no task started (the settings database is not built yet)");
    for (;;) {
        L_CLOCK_Sleep(100);
        log_quit_check();
    }
}
