// What of the sonar is not built yet: switching to another unit's sonar.
#include "sonar/t_n_ping.h"

// Switching a sonar to another unit's stream is not built yet.
void T_N_PING_vSwitchToNetworkSonar(U16, U32, U32) {}
