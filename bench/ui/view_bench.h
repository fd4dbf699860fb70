// What the benchmarks of the running view task share: the clock their first
// and last layers stamp a frame with, and the kernel they run on.
#pragma once

#include "core/runtime/h_database.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>

namespace bench_view {

// When the view task began and finished drawing the last frame's layers.
inline std::atomic<S64> g_frameStart{0}, g_frameEnd{0};

inline S64 now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A root folder of its own (`name` is its prefix under /tmp), the settings,
// the unit conversions, the timers and the mailboxes' semaphores, as the
// unit has them before its tasks start. Returns the root.
inline std::string start_kernel(const char* name) {
    std::string dir = std::string("/tmp/") + name + "-XXXXXX";
    if (!mkdtemp(dir.data())) std::abort();
    const std::string root = dir;
    setenv("KORVID_ROOT", root.c_str(), 1);
    setenv("KORVID_SCHED", "normal", 1);
    setenv("KORVID_NO_WINDOW", "1", 1);
    opt_nolog = TRUE;
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    L_TIMER_Release(L_TIMER_Allocate());
    for (MBOX m = 1; m <= NUM_MAILBOXES; ++m)
        if (MailboxSemaphores[m] != 0) L_MBOX_DefineSema(m, MailboxSemaphores[m]);
    return root;
}

} // namespace bench_view
