// Pictures compared with reviewed PNG goldens at zero tolerance.
#pragma once

#include "core/runtime/types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace support {

// Compares RGB565 pixels (top row first) with GOLDEN_DIR/NAME.png. A
// mismatch or a missing golden writes the picture to ACTUAL_DIR/NAME.actual.png
// and names the first differing pixel. With KORVID_REGENERATE_GOLDENS=1
// (scripts/regenerate-goldens) the golden is written instead and the test fails, so that a
// regenerated golden is always looked at before it is committed.
// True while goldens are being written anew (KORVID_REGENERATE_GOLDENS=1):
// a test that waits for a picture to match stops at the first one drawn.
bool regenerating_goldens();

::testing::AssertionResult matches_golden(const std::string& golden_dir,
                                          const std::string& actual_dir, const std::string& name,
                                          const std::vector<U16>& px, int width, int height);

} // namespace support
