// The test-ping loop of transducer detection with its frame source given,
// which the detection of the sonar tasks drives (and the tests).
#pragma once

#include "core/runtime/types.h"

#include <functional>

// Reads one receive frame into the block; the bytes the device reported
// (head, echo and samples), 0 when nothing came.
using DetectFrameReader = std::function<U32(U8* pu8Block)>;

// Writes the test command frame (one sequence) into the block.
void s_detect_build_test_frame(U8* pu8Block);
// Steps 4 to 7 of the detection, after the device is set up and the test
// frame sent: the DETn and SDET items, the attempts, the verdict.
BOOLEAN s_detect_attempts(U8* pu8Block, const DetectFrameReader& read);
