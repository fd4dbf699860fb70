// The call the data-item broadcasts hand the NMEA task. It sits alone so
// that they, in handing it in, pull nothing else of the task in.
#include "core/runtime/handed_calls.h"
#include "nmea/task/t_nmea.h"
#include "nmea/task/t_nmea_internal.h"

namespace {
constexpr NMEA_NETWORK_CALLS kNoNetwork = {
    [](F32*, F32*) -> BOOLEAN { return FALSE; },
};
constinit HandedCalls<NMEA_NETWORK_CALLS> s_network{kNoNetwork};
} // namespace

void T_NMEA_vSetNetworkCalls(const NMEA_NETWORK_CALLS* pCalls) {
    s_network.hand_in(pCalls);
}

bool nmea_fetch_network_position(F32* pfLat, F32* pfLon) {
    return s_network.get().pfFetchPosition(pfLat, pfLon) != FALSE;
}
