// The call the navigation engine hands the sonar history. It sits alone so
// that the engine, in handing it in, pulls nothing else of the sonar in.
#include "core/runtime/handed_calls.h"
#include "sonar/client/t_n_history_nav.h"

namespace {
constexpr SONAR_NAV_CALLS kNoEngine = {
    [](const POINT*, const POINT*) {},
};
constinit HandedCalls<SONAR_NAV_CALLS> s_engine{kNoEngine};
} // namespace

void T_N_HISTORY_vSetNavCalls(const SONAR_NAV_CALLS* pCalls) {
    s_engine.hand_in(pCalls);
}

const SONAR_NAV_CALLS& sonar_nav(void) {
    return s_engine.get();
}
