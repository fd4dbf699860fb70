// The data-item broadcast task is not built yet: no network NMEA 2000 GPS
// position is known.
#include "ethernet/t_ethbcast.h"

BOOLEAN T_ETHBCAST_bFetctNMEA2kPosition(F32*, F32*) {
    return FALSE;
}
