// The Ethernet code does not restore the saved sonar sources yet: the local
// ping mask stays as it is.
#include "ethernet/t_ethernet_sources.h"

void T_ETHERNET_vRestoreSavedSonarSource(U32*) {}
