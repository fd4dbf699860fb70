// Client calls of the network software updater.
#pragma once

#include "core/types.h"

// The software version (thousandths) of the network client named
// pcClientName, 0 when none is known.
U32 T_ETH_UPDATER_u32GetClientVersion(const char* pcClientName);
