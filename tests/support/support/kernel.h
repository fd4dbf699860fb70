// The kernel reset between the tests of one test program.
#pragma once

namespace support {

// From now on every test starts with the kernel as a fresh process has it
// (core/l_reset.h): no task running, empty mailboxes and free timers, an
// empty settings database, KORVID_CWD read anew. The tasks still running
// after the last test are ended too. The default main of the test programs
// calls this.
void reset_kernel_before_each_test();

} // namespace support
