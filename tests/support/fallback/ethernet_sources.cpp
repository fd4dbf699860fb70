// The Ethernet source lists, for programs that link the sonar history
// without the Ethernet task: no network source is announced, and the local
// ping mask stays as it is.
#include "ethernet/t_ethernet_sources.h"

void T_ETHERNET_vNetsourceConnected(U32, U32) {}

void T_ETHERNET_vRestoreSavedSonarSource(U32*) {}
