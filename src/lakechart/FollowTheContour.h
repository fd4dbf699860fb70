// The contour-following calls of the lake chart library, as the navigation
// engine uses them. A follower is the library's own record (a pick session
// or a computed track); the caller owns every follower it is handed and
// frees it with TNWQuillonClear. The library has no locks: callers hold
// RES_TNW_VXIMAGE around every call.
#pragma once

#include "core/runtime/types.h"

struct FTC_FOLLOWER;

// A track point: WGS-84 degrees times 1,000,000, truncated toward zero.
typedef struct {
    int x; // longitude
    int y; // latitude
} FTC_POINT;
typedef FTC_POINT* LPFTC_POINT;

// A highlight colour; it travels as one 32-bit value whose lowest byte is
// rgbBlue.
typedef struct {
    unsigned char rgbBlue;
    unsigned char rgbGreen;
    unsigned char rgbRed;
    unsigned char rgbReserved;
} FTC_RGBQUAD;

// Metres (or degrees, where a call says so): x easting or longitude.
typedef struct {
    double x;
    double y;
} DPOINT;

// A new follower holding the track of `option` (1 and 2 the two directions
// of the pick, 3 extend from the end, 4 reverse, 5 a new offset, 6 extend
// forward from the track point nearest to the position), or null. It may
// hand back `pFollower` itself, which is no new track. The given follower
// is left as it was.
FTC_FOLLOWER* TNWQuillonRequestTrack(FTC_FOLLOWER* pFollower, int option, double dLongitude,
                                     double dLatitude, DPOINT reserved, double dOffset,
                                     int knotWindow, int smoothingPasses, int wantDepths);
// The track's points and their count (0 and null without a track).
FTC_POINT* GetFTCTrack(FTC_FOLLOWER* pFollower, int* pnCount);
// The depth at each track point in tenths of a foot, at least 0, and their
// count (0 and null without depths).
int* GetFTCTrackDepths(FTC_FOLLOWER* pFollower, int* pnCount);
// Whether the selected lake-chart card supports contour following.
BOOLEAN IsFTCCompatible(void);
// Frees a follower; null is ignored.
void TNWQuillonClear(FTC_FOLLOWER* pFollower);
// Every later chart render paints the follower's contour in the colour.
void TNWQuillonEnableSelectedContourHighlight(FTC_FOLLOWER* pFollower, unsigned colour, int width);
// Every later chart render paints the pick's two directions in the colours.
int TNWQuillonEnableSelectionImage(FTC_FOLLOWER* pFollower, const FTC_RGBQUAD colours[2], int width,
                                   int dashed);
