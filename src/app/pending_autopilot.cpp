// The autopilot link is not built yet: its pending task would only drop the
// command, so none is posted; recorded paths get no identity from it.
#include "autopilot/u_quillon.h"
#include "core/h_memory.h"

void U_QUILLON_vStowMotor(void) {}

void U_QUILLON_vDeployMotor(void) {}

void U_QUILLON_vPauseMotor(void) {}

void U_QUILLON_COMMON_vGenerateLorpathUID(LORPATH*) {}
void U_QUILLON_vFollowBackTrack(U32) {}
// Nothing is posted; the lists handed over are released.
void U_QUILLON_vDeleteWptsLpths(U16, U16* pWaypoints, U16, U16* pLorpaths) {
    H_MEMORY_vFree(pWaypoints);
    H_MEMORY_vFree(pLorpaths);
}
void U_QUILLON_vDeleteAllTWR(void) {}
