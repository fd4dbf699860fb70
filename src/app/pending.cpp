// What is not built yet.
//
// A task whose subsystem is not built runs a pending entry: it publishes its
// 'T' key (so clients find it and the shutdown walk reaches it), takes every
// mail of its mailbox and disposes of it (which acknowledges the shutdown
// mail) and does nothing else. No entry here pretends to do the task's work:
// a task whose subsystem is built takes its own entry and leaves this list.
#include "app/pending.h"

#include "core/h_database.h"
#include "core/h_profile.h"
#include "core/l_clock.h"
#include "core/l_mbox.h"
#include "core/l_task.h"
#include "core/l_utils.h"
#include "core/mail_payload.h"

namespace {

void pending_task(MBOX mbox, const char* key, const char* name) {
    log_me("pending: %s is not built yet", str_tasks[L_TASK_GetID(0)]);
    if (key) db_publish_task_mailbox(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), mbox, name);
    if (mbox == 0) {
        for (;;)
            L_CLOCK_Sleep(3600 * 1000);
    }
    for (;;) {
        // A payload belongs to its receiver (the NMEA task posts a gateway
        // data mail with every fix): none may pile up here.
        mail_dispose(L_MBOX_ReceiveWait(mbox));
    }
}

} // namespace

// Weak, so that a subsystem that is built overrides its pending entry even
// before its line here is removed. Task entries are the only weak symbols of
// the program: the calls of unbuilt subsystems are strong stand-ins
// (pending_<owner>.cpp).
#define KORVID_PENDING(entry, mbox, key, name)                                                     \
    __attribute__((weak)) void entry(void) {                                                       \
        pending_task(mbox, key, name);                                                             \
    }

// clang-format off
KORVID_PENDING(T_CHART_3D_vMain,             M_CHART3D,        "TC3D", "Chart 3D Task Mailbox")
// clang-format on
