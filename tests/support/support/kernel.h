// The kernel reset between the tests of one test program.
#pragma once

namespace support {

// From now on every test starts with the kernel as a fresh process has it
// (core/runtime/l_reset.h): no task running, empty mailboxes and free timers, an
// empty settings database, KORVID_CWD read anew. The tasks still running
// after the last test are ended too. `boot`, when given, runs after each
// reset (support/boot.h for a program whose tests run tasks). Every test
// program's main calls this.
void reset_kernel_before_each_test(void (*boot)() = nullptr);

} // namespace support
