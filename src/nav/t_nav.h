// The navigation task's calls for other tasks.
#pragma once

#include "core/types.h"

// Registers the AIS menus and the nearest-vessel info item; the NMEA task
// calls it when the first AIS sentence arrives.
void T_NAV_vSetupAISMenuItems(void);
