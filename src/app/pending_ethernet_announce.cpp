// The Ethernet code's source lists, for programs that link the sonar
// library without the Ethernet library (the sonar tests): no network source
// is announced there. In the unit the Ethernet library's own definition is
// taken and this archive member is not.
#include "ethernet/t_ethernet_sources.h"

void T_ETHERNET_vNetsourceConnected(U32, U32) {}
