// The kernel reset of the test programs.
#include "core/runtime/l_reset.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_reset_internal.h"
#include "core/runtime/l_task_internal.h"

namespace {

// A mail with a reply semaphore belongs to its sender (it may live on the
// sender's stack); one without belongs to the receiver, which frees it.
void dispose(MSGHEADER* m) {
    if (m->sema == 0) H_MEMORY_vFree(m);
}

} // namespace

bool kernel_reset(int limit_ms, std::string& stuck) {
    if (!ltask::end_all_tasks(limit_ms, stuck)) return false;
    kreset::timers();
    kreset::mutexes();
    kreset::mailboxes(dispose);
    kreset::semaphores();
    kreset::queues();
    ltask::reset_records();
    H_DATABASE_vInit();
    kreset::nvram();
    kreset::utils();
    return true;
}
