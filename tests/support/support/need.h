// What a test needs of the machine: a program, root, an EGL display, an npm
// package. Where it is missing the test skips and says why, except under
// CI (KORVID_CI=1, set by .ci/run), where everything the test programs need
// has been installed and a missing piece is a failure, not a green run.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace support {

// True when KORVID_CI is set to something other than "" or "0".
bool under_ci();
// True for the root user (network namespaces).
bool is_root();

} // namespace support

// Skips the test with `why` when `have` is false (fails it under CI).
#define KORVID_NEED(have, why)                                                                     \
    do {                                                                                           \
        if (!(have)) {                                                                             \
            if (::support::under_ci()) FAIL() << "missing under CI: " << (why);                    \
            GTEST_SKIP() << (why);                                                                 \
        }                                                                                          \
    } while (0)
