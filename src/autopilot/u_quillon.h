// Client calls of the autopilot link: each posts one command mail to the
// autopilot link task and returns at once.
#pragma once

#include "core/types.h"

void U_QUILLON_vStowMotor(void);
void U_QUILLON_vDeployMotor(void);
void U_QUILLON_vPauseMotor(void);
