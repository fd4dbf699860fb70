// The link task's writers of the reported software versions (readers use
// T_QUILLON_u16GetVersion and T_QUILLON_u16GetRemoteSwVersion).
#pragma once

#include "core/runtime/types.h"

void t_quillon_set_controller_version(U16 u16Version);
void t_quillon_set_remote_version(U16 u16Version);
