// The calls the navigation store hands the libraries below it at start-up.
#include "core/runtime/t_nvram.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "unitlink/client/u_peerweave.h"

namespace {
// The unit link's senders read the records they are handed by index.
constexpr PeerweaveStoreAccess kLinkCalls = {T_NAV_pGetWaypoint, T_NAV_pGetRoute,
                                             T_NAV_pGetOldRoute};
// A stop writes what a full flash could not take before.
constexpr NVRAM_EXIT_CALLS kExitCalls = {nav_nvram_write_unwritten};
} // namespace

// Linked into every program that links this library (see its CMakeLists).
extern const bool korvid_navstore_handovers;
const bool korvid_navstore_handovers = (U_PEERWEAVE_vAttachStore(&kLinkCalls),
                                        nvram_set_exit_calls(NVRAM_EXIT_STORE, &kExitCalls), true);
