// The autopilot link is not built yet: the contour and stop commands it
// would post are dropped, and it follows no path. These calls stand apart
// so that a test program can put recording ones in their place.
#include "autopilot/u_quillon.h"

void U_QUILLON_vFollowContour(POINT*, S32, const char*) {}
void U_QUILLON_vExtendFTContour(POINT*, S32) {}
void U_QUILLON_vOffsetFTContour(POINT*, S32) {}
void U_QUILLON_vStopGoto(void) {}
S32 T_QUILLON_vGetLorpathTargetIndex(void) {
    return 0;
}
