// The trolling-motor autopilot link's client calls used by the navigation
// store: the identity of a recorded path and the follow-back-track command.
#pragma once

#include "navstore/nav_records.h"

// Sets the path's 64-bit identity (high word carries 6 in bits 12-15).
void U_QUILLON_COMMON_vGenerateLorpathUID(LORPATH* pLorpath);
// Asks the autopilot to follow recorded path `index` backwards.
void U_QUILLON_vFollowBackTrack(U32 index);
