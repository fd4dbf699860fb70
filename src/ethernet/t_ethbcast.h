// The data-item broadcast task: what other tasks read of the NMEA 2000 data
// that network gateways broadcast.
#pragma once

#include "core/types.h"

// The last latitude and longitude (degrees) of the network NMEA 2000 GPS in
// use; FALSE (nothing written) when none is available.
BOOLEAN T_ETHBCAST_bFetctNMEA2kPosition(F32* pfLat, F32* pfLon);
