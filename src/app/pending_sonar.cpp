// What of the sonar is not built yet: switching to another unit's sonar,
// and the temperature task.
#include "sonar/t_n_ping.h"
#include "sonar/t_temp.h"

// Switching a sonar to another unit's stream is not built yet.
void T_N_PING_vSwitchToNetworkSonar(U16, U32, U32) {}

// The temperature task is not built yet: no sensor is known.
BOOLEAN T_TEMP_bIsSensorPresent(U32) {
    return FALSE;
}
