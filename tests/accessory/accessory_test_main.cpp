// The test program's main: the kernel reset and an empty settings database
// before every test.
#include "support/child.h"
#include "support/files.h"
#include "support/boot.h"
#include "support/kernel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv) {
    support::tie_to_test_run();
    // A root folder of the program's own: the store and the log would
    // otherwise write the machine's real unit folders.
    if (!getenv("KORVID_ROOT")) support::make_program_root("korvid-accessory");
    ::testing::InitGoogleTest(&argc, argv);
    support::reset_kernel_before_each_test(support::boot_kernel);
    const int rc = RUN_ALL_TESTS();
    // The tasks run on; leave without running destructors under them (nor
    // exit handlers: the root goes first).
    support::remove_program_root();
    _exit(rc);
}
