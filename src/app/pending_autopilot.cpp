// The autopilot link is not built yet: its pending task would only drop the
// command, so none is posted; recorded paths get no identity from it.
#include "autopilot/u_quillon.h"

void U_QUILLON_vStowMotor(void) {}

void U_QUILLON_vDeployMotor(void) {}

void U_QUILLON_vPauseMotor(void) {}

void U_QUILLON_COMMON_vGenerateLorpathUID(LORPATH*) {}
void U_QUILLON_vFollowBackTrack(U32) {}
