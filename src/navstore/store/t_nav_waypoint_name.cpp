// The namer the waypoint manager's counter hands the store at start-up.
#include "core/runtime/handed_calls.h"
#include "navstore/store/t_nav_store_calls.h"
#include "navstore/store/t_nav_store_internal.h"

namespace {
// Without the counter a waypoint added without a name stays unnamed.
constexpr NAV_STORE_NAMER_CALLS kNoNamer = {
    []() -> const char* { return nullptr; },
};
constinit HandedCalls<NAV_STORE_NAMER_CALLS> s_namer{kNoNamer};
} // namespace

void T_NAV_STORE_vSetNamerCalls(const NAV_STORE_NAMER_CALLS* pCalls) {
    s_namer.hand_in(pCalls);
}

const NAV_STORE_NAMER_CALLS& store_namer(void) {
    return s_namer.get();
}

const char* nav_default_waypoint_name(void) {
    return store_namer().pfDefaultWaypointName();
}
