// What of the sonar is not built yet: the sharing server's settings mirror
// and its side of a lost peer.
#include "sonar/t_n_ping_internal.h"

// No setting is mirrored from a server yet.
void T_N_PING_vUpdateLocalDatabaseItems(U16) {}
// No client is served yet, so a lost peer is no client of this unit.
void T_N_PING_vServerPeerDisconnect(const MSG_GMSG_DISCONNECT*) {}
