// The calls the autopilot link hands its client library at start-up.
#include "autopilot/task/t_quillon_nav_internal.h"
#include "autopilot/client/u_quillon_client.h"

namespace {
// A contour's new name, set by the navigation task, is the link's active
// name and goes to the autopilot at once.
constexpr QUILLON_CLIENT_CALLS kClientCalls = {T_QUILLON_vSetActiveStr};
} // namespace

// Linked into every program that links this library (see its CMakeLists).
extern const bool korvid_autopilot_handovers;
const bool korvid_autopilot_handovers = (U_QUILLON_vSetLinkCalls(&kClientCalls), true);
