// The chart view's calls that other subsystems make: the lake-card calls
// of the navigation engine and the store demo's lake-chart flag.
#pragma once

#include "core/types.h"
#include "lakechart/FollowTheContour.h"

// Starts a contour-following pick at the position (degrees) and fills the
// pick results (text of 32 bytes; two entries each for the arrays); null
// when no contour is found there.
FTC_FOLLOWER* U_CHART_GENERIC_vTNWPilotInit(double dLatitude, double dLongitude, int maxTrackPoints,
                                            double dTrackPointSpacing, char* pachPickText,
                                            int* pnPickDepth, int* pnAzimuthFromStart,
                                            int* pnDeeperFlag, int* pnUserPicked);
// The lake chart's store-demo flag (IPCG): the given value in the
// point-of-sale state, FALSE in every other.
void U_CHART_GENERIC_vSetPOSMode(BOOLEAN bOn);
