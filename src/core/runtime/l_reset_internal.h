// Kernel-internal: each module's return to its state at process start, for
// the kernel reset of the test programs (core/runtime/l_reset.h). Each is called
// with no task thread left.
#pragma once

#include "core/runtime/message.h"

namespace kreset {

// Unlinks every queued mail (handing each to `dispose`) and unbinds the
// arrival semaphores.
void mailboxes(void (*dispose)(MSGHEADER*));
// Pending, nobody waiting, no time stamp.
void semaphores();
// Undefined (defined again from the table on first use), kernel buffers
// released, no condition semaphores.
void queues();
// Free, nesting 0.
void mutexes();
// Every timer disarmed and free; the service itself (thread, pipe, POSIX
// timers) stays, as it is set up once per process.
void timers();
// The settings files closed (they are opened again, in the working
// directory of the next test, on first use).
void nvram();
// The command-line switches at their defaults and the working directory
// read again from the environment on next use.
void utils();

} // namespace kreset
