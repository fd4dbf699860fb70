// The autopilot link is not built yet: its pending task would only drop the
// command, so none is posted.
#include "autopilot/u_quillon.h"

void U_QUILLON_vStowMotor(void) {}

void U_QUILLON_vDeployMotor(void) {}

void U_QUILLON_vPauseMotor(void) {}
