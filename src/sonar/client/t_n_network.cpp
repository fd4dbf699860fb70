// The Ethernet task's calls the sonar makes (sonar/client/t_n_network.h). They sit
// in the sonar's client library so that the Ethernet task, in handing them
// in, pulls nothing else of the sonar in.
#include "sonar/client/t_n_network.h"

#include "core/runtime/handed_calls.h"

namespace {

constexpr SONAR_NETWORK_CALLS kAlone = {
    [](U32, U32) {},
    [](U32*) {},
    [](U32, U32, U32) -> U32 { return 0; },
    [](const char*, U32, char* pcGroup17) -> BOOLEAN {
        pcGroup17[0] = '\0';
        return FALSE;
    },
};

constinit HandedCalls<SONAR_NETWORK_CALLS> s_calls{kAlone};

} // namespace

void T_N_PING_vSetNetworkCalls(const SONAR_NETWORK_CALLS* pCalls) {
    s_calls.hand_in(pCalls);
}

const SONAR_NETWORK_CALLS& sonar_network(void) {
    return s_calls.get();
}
