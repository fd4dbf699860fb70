// The network software updater is not built yet: it knows no client's
// version.
#include "ethernet/t_eth_updater.h"

U32 T_ETH_UPDATER_u32GetClientVersion(const char*) {
    return 0;
}
