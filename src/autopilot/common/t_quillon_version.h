// The software versions the autopilot reported, read by any task and
// written by the link task.
#pragma once

#include "core/runtime/types.h"

void t_quillon_set_controller_version(U16 u16Version);
void t_quillon_set_remote_version(U16 u16Version);

// The software versions the autopilot's controller and its remote reported,
// 0 while none is known.
U16 T_QUILLON_u16GetVersion(void);
U16 T_QUILLON_u16GetRemoteSwVersion(void);
