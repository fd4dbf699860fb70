// The call the data-item broadcasts hand the NMEA task. It sits alone so
// that they, in registering it, pull nothing else of the task in.
#include "nmea/t_nmea.h"
#include "nmea/t_nmea_internal.h"

#include <atomic>

namespace {
std::atomic<BOOLEAN (*)(F32*, F32*)> s_pfFetch{nullptr};
} // namespace

void T_NMEA_vSetNetworkPositionFetch(BOOLEAN (*pfFetch)(F32* pfLat, F32* pfLon)) {
    s_pfFetch = pfFetch;
}

bool nmea_fetch_network_position(F32* pfLat, F32* pfLon) {
    BOOLEAN (*fetch)(F32*, F32*) = s_pfFetch;
    return fetch && fetch(pfLat, pfLon);
}
