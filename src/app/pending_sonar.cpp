// The sonar tasks are not built yet. The sonar history holds no column.
#include "sonar/t_n_history.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_temp.h"

void T_N_HISTORY_vPrepareForPlayback(void) {}

void T_N_HISTORY_vLookupColumnPingTimeStamps(BOOLEAN, U32* pu32TimeStamps) {
    if (!pu32TimeStamps) return;
    for (int beam = 0; beam < 4; ++beam)
        pu32TimeStamps[beam] = 0;
}

// The ping task is not built yet: no unit takes this unit's pings and this
// unit is no network sonar client.
void T_N_PING_vSetClientLost(BOOLEAN) {}
BOOLEAN T_N_PING_bActiveClients(void) {
    return FALSE;
}
void T_N_PING_vReset2DAdvClients(void) {}
// Nor does it switch between this unit's transducer and a network source.
BOOLEAN T_N_PING_vSwitchToLocalSonar(U16) {
    return FALSE;
}
void T_N_PING_vSwitchToNetworkSonar(U16, U32, U32) {}

// The temperature task is not built yet: no sensor is known.
BOOLEAN T_TEMP_bIsSensorPresent(U32) {
    return FALSE;
}
