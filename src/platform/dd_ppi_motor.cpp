// Empty driver: this board has no such hardware (see dd_empty.h).
#include "platform/dd_empty.h"

void DD_PPI_MOTOR_vInitialize(void) {}
void DD_PPI_MOTOR_vStep(U8, U32) {}
void DD_PPI_MOTOR_vGoToHome(void) {}
void DD_PPI_MOTOR_vStartMSSISwitchControl(void) {}
void DD_PPI_MOTOR_vSetEN(BOOLEAN) {}
void DD_PPI_MOTOR_vSetupSteps(U32) {}
