// What a test needs of the machine: a program, root, an EGL display, an npm
// package. scripts/install-deps installs all of it; where a piece is still
// missing the test fails and says why: a test that does not run proves
// nothing, so it never passes as skipped.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace support {

// True for the root user (network namespaces).
bool is_root();

} // namespace support

// Fails the test with `why` when `have` is false.
#define KORVID_NEED(have, why)                                                                     \
    do {                                                                                           \
        if (!(have)) FAIL() << "missing on this machine (scripts/install-deps): " << (why);        \
    } while (0)
