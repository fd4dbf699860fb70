// Module state of the depth finder, for tests.
#pragma once

#include "sonar/signal/s_depthalgorithms.h"

// The tracker a ping of this beam uses (beams 0 to 3 and 255), or null.
BOTTOMTRACKER* s_depth_tracker(BEAM Beam);
// Trackers and smoothing rings back to their state at start.
void s_depth_reset(void);
