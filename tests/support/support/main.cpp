// The main of the test programs: GoogleTest, with the kernel reset before
// every test. A program that needs one setting for all its tests (a root
// folder the host board reads once) brings its own main.
#include "support/child.h"
#include "support/files.h"
#include "support/kernel.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    support::tie_to_test_run();
    // A root folder of the program's own unless it made one: without it the
    // store and the log write the machine's real unit folders, which every
    // test program running beside this one would share.
    if (!getenv("KORVID_ROOT")) support::make_program_root("korvid-test");
    ::testing::InitGoogleTest(&argc, argv);
    support::reset_kernel_before_each_test();
    return RUN_ALL_TESTS();
}
