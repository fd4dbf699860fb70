// Position of the stepper motor of a rotating transducer, in 1600 units per
// turn, with its turning direction and sweep area. Guarded by RES_PPI_MOTOR.
#pragma once

#include "core/runtime/types.h"

void H_PPI_MOTOR_vInitialize(void);
void H_PPI_MOTOR_vMoveToSidePosition(void);
void H_PPI_MOTOR_vReturnFullSweep(void);
void H_PPI_MOTOR_vSetSweepArea(S32 s32StartSweep, S32 s32SweepRange);
void H_PPI_MOTOR_vSweepAreaStart(void);
void H_PPI_MOTOR_vTurningDirection(BOOLEAN bClockwise);
BOOLEAN H_PPI_MOTOR_bIsTurningClockwise(void);
void H_PPI_MOTOR_vStartSweeping(BOOLEAN bStatus);
void H_PPI_MOTOR_vSetPositionAndLimit(S32 s32RightEdge, S32 s32Range);
S32 H_PPI_MOTOR_s32Step(S32 s32Steps, BOOLEAN* pbClockwise);
