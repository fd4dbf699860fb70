// The Ethernet source lists and the discovery client's directory, for
// programs that link the sonar without the Ethernet task: no network source
// is announced, the local ping mask stays as it is, and no unit's service
// is found.
#include "ethernet/t_ethernet_sources.h"
#include "ethernet/t_slp_client.h"

void T_ETHERNET_vNetsourceConnected(U32, U32) {}

void T_ETHERNET_vRestoreSavedSonarSource(U32*) {}

U32 T_SLP_CLIENT_u32GetTransducerFromServerIP(U32, U32, U32) {
    return 0;
}

BOOLEAN T_SLP_CLIENT_bGetMulticastAddressFromMAC(const char*, U32, char* pcGroup17) {
    pcGroup17[0] = '\0';
    return FALSE;
}
