// The test program's main: the kernel reset and an empty settings database
// before every test.
#include "support/boot.h"
#include "support/kernel.h"

#include <gtest/gtest.h>
#include <unistd.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    support::reset_kernel_before_each_test(support::boot_kernel);
    const int rc = RUN_ALL_TESTS();
    // The tasks run on; leave without running destructors under them.
    _exit(rc);
}
