// Main: brings the unit up in the main thread and idles.
#include "core/runtime/h_database.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/ls_fs.h"
#include "core/runtime/u_convert.h"
#include "core/runtime/u_system.h"
#include "host/devices/host_setup.h"
#include "platform/services/h_platform.h"

#include <cstdlib>
#include <ctime>

namespace {

// The accessory-reply and autopilot mailboxes are bound by their own tasks.
bool bound_by_own_task(MBOX m) {
    return m == M_ACC_REPLY || m == M_QUILLON;
}

// Started by Main once the start-up task is initialised, in this order.
constexpr TASK kMainStarts[] = {
    INLINETESTTASK,
    ETHERNETTASK,
    SLPDTASK,
    SLPCLIENTTASK,
    GMSGTASK,
    GMSGSOCKETTASK,
    GMSGTESTTASK,
    SUDPIN,
    SUDPOUT,
    QUILLONTASK,
    TONETASK,
    INFOTASK,
    ACCTASK,
    ACCCOMM,
    BARTASK,
    DOWNRIGGERTASK,
    GATEWAYTASK,
    GATEWAYNAVTASK,
    SPEEDTASK,
    MMCTASK,
    CHARTTASK,
    CHART3DTASK,
    HTMLTASK,
    NAVTASK,
    CHARTINFOTASK,
    NMEATASK,
    ALARMTASK,
    BATTTASK,
    PCCTASK,
    WTEMPTASK,
    BUTTONTASK,
    PINGTASK,
    PINGRECORDREADTASK,
    NETPINGRECEIVETASK,
    PROCESSTASK,
    HISTORYTASK,
    XMWEATHERTASK,
    XMWEATHERDATATASK,
    RADARTASK,
    RADARDATATASK,
    RADARSERVERTASK,
    RADARCLIENTTASK,
    ETHBCASTTASK,
    ETHUPDATERTASK,
    BTREMOTETASK,
};
static_assert(sizeof(kMainStarts) / sizeof(TASK) == 45, "45 tasks");

void start(TASK task) {
    const ERC rc = L_TASK_Start(task);
    if (rc == 0 && !task_disabled[task - 1]) log_me("started task %d %s", task, str_tasks[task]);
}

} // namespace

void Main(void) {
    H_DATABASE_vInit();
    host_board_setup();
    srand(static_cast<unsigned>(time(nullptr)));
    H_PLATFORM_vSetup();
    H_TICK_vSetup(1000);
    for (MBOX m = 1; m <= NUM_MAILBOXES; ++m) {
        if (MailboxSemaphores[m] != 0 && !bound_by_own_task(m))
            L_MBOX_DefineSema(m, MailboxSemaphores[m]);
    }
    U_CONVERT_vInitialiseConversionUtility();
    LS_sync_vInit();

    for (int t = 1; t <= NUM_TASKS; ++t)
        if (TaskParams[t - 1].TParamStartFunction == nullptr)
            log_me("task %d %s has no entry in this program", t, str_tasks[t]);

    start(UARTTASK);
    start(STARTTASK);
    // The start-up task brings up the display, view, NVRAM, keyboard and
    // menu tasks first (with task_flush it never runs: then this waits for
    // ever, as the unit does).
    // Woken every second for the quit time, as below.
    while (!U_SYSTEM_bWaitStartupInitialized(1000))
        log_quit_check();
    for (TASK t : kMainStarts)
        start(t);
    for (;;) {
        // Hour-long sleeps, woken every second for the quit time of a unit
        // that logs nothing.
        L_CLOCK_Sleep(1000);
        log_quit_check();
    }
}
