// The navigation task's calls for other tasks.
#pragma once

#include "graphics/g_types.h"

// Creates (or reuses) a waypoint named sWaypointName with icon u8Icon at the
// current mark position (cursor, sonar cursor or boat). ptMark receives the
// position used and bMarkValid whether one was known; either may be null.
void T_NAV_vHandleNamedMarkWithIcon(const char* sWaypointName, U8 u8Icon, POINT* ptMark,
                                    BOOLEAN* bMarkValid);
