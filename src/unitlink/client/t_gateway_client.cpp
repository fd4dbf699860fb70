// What the navigation store asks of the gateway link: neither unit shares
// grouped navigation data over the link.
#include "unitlink/client/u_peerweave.h"

BOOLEAN T_GATEWAY_bLocalSupportGroupNavData(void) {
    return FALSE;
}

BOOLEAN T_GATEWAY_bRemoteSupportGroupNavData(void) {
    return FALSE;
}
