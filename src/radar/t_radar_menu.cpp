// The radar's transmission actions. They run in whichever thread calls them
// (menu task, radar server, radar client, handheld remote) and end as writes
// of CRXM and CRXT, which the radar server (or client) follows.
#include "core/h_database.h"
#include "radar/t_radar.h"

void T_RADAR_vToggleStartTransmission(void) {
    H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), TRUE, P_NORMAL);
}

void T_RADAR_vToggleStopTransmission(void) {
    H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), FALSE, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FCID("CRXT"), FALSE, P_NORMAL);
}

void T_RADAR_vToggleTimedTransmission(void) {
    H_DATABASE_bUpdateValueBoolean(FCID("CRXT"), TRUE, P_NORMAL);
}
