// The lake chart library is not built yet: no card supports contour
// following, so no pick session or track ever exists and every request
// gives none.
#include "lakechart/FollowTheContour.h"

FTC_FOLLOWER* TNWQuillonRequestTrack(FTC_FOLLOWER*, int, double, double, DPOINT, double, int, int,
                                     int) {
    return nullptr;
}
FTC_POINT* GetFTCTrack(FTC_FOLLOWER*, int* pnCount) {
    if (pnCount) *pnCount = 0;
    return nullptr;
}
int* GetFTCTrackDepths(FTC_FOLLOWER*, int* pnCount) {
    if (pnCount) *pnCount = 0;
    return nullptr;
}
BOOLEAN IsFTCCompatible(void) {
    return FALSE;
}
void TNWQuillonClear(FTC_FOLLOWER*) {}
void TNWQuillonEnableSelectedContourHighlight(FTC_FOLLOWER*, unsigned, int) {}
int TNWQuillonEnableSelectionImage(FTC_FOLLOWER* pFollower, const FTC_RGBQUAD*, int, int) {
    return pFollower ? 1 : 0;
}
