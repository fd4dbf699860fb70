// An AIS target's details in the information panel.
#pragma once

#include "nmea/ais/ais_types.h"

// Appends the target's lines to the open panel (its title becomes "Target
// Information"); nothing for a null target or a closed panel. The caller
// holds RES_AIS_DATA while the record is read.
void T_NAV_INFO_vFillVessel(const ais_DeviceInfo* pTarget);
