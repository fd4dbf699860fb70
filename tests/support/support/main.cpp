// The main of the test programs: GoogleTest, with the kernel reset before
// every test. A program that needs one setting for all its tests (a root
// folder the host board reads once) brings its own main.
#include "support/kernel.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    support::reset_kernel_before_each_test();
    return RUN_ALL_TESTS();
}
