// Contour following's pick on the open lake chart (a module of its own, so
// that a test program may record the call in its place).
#include "chart/pool/u_chart_generic.h"
#include "chart/pool/u_chart_generic_internal.h"

#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "lakechart/ChartLib.h"

FTC_FOLLOWER* U_CHART_GENERIC_vTNWPilotInit(double dLatitude, double dLongitude, int maxTrackPoints,
                                            double dTrackPointSpacing, char* pachPickText,
                                            int* pnPickDepth, int* pnAzimuthFromStart,
                                            int* pnDeeperFlag, int* pnUserPicked) {
    const double distance = u_chart_generic_ground_of_pixels(dLatitude, dLongitude, 25.0, 20.0);
    MutexHold hold(RES_CHART_GENERIC);
    const ClInstanceHandle instance = u_chart_generic_instance();
    if (!instance) return nullptr;
    return ClTNWPilotInit(instance, 0, dLatitude, dLongitude, distance, maxTrackPoints, 0,
                          dTrackPointSpacing, pachPickText, pnPickDepth, pnAzimuthFromStart,
                          pnDeeperFlag, pnUserPicked);
}
