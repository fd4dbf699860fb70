// The calls the platform tasks hand the libraries below them at start-up.
#include "navstore/store/t_nav_store_calls.h"
#include "platform/services/t_mmc.h"

namespace {
// The store's exports make their folder on a card through the card task.
constexpr NAV_STORE_CARD_CALLS kStoreCalls = {T_MMC_pcDeviceMakeDirectory,
                                              T_MMC_vAwaitPassingMessage};
} // namespace

// Linked into every program that links this library (see its CMakeLists).
extern const bool korvid_platform_handovers;
const bool korvid_platform_handovers = (T_NAV_STORE_vSetCardCalls(&kStoreCalls), true);
