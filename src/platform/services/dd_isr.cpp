// Empty driver: this board has no such hardware (see dd_empty.h).
#include "platform/services/dd_empty.h"

void DD_ISR_vInit(void) {}
void DD_ISR_vClearAllpendingInterrupts(void) {}
void DD_ISR_vClearPendingEINTs(U32) {}
void DD_ISR_vEnableInterrupt(U32) {}
void DD_ISR_vEnableSubInterrupt(U32) {}
void DD_ISR_vEnableExtInterrupt(U32) {}
void DD_ISR_vDisableInterrupt(U32) {}
void DD_ISR_vDisableSubInterrupt(U32) {}
void DD_ISR_vDisableExtInterrupt(U32) {}
void DD_ISR_vMakeFIQ(U32) {}
void DD_ISR_vMakeIRQ(U32) {}
void DD_ISR_vSetInterruptVector(U32, ISR_FP) {}
void DD_ISR_vSetSubInterruptVector(U32, ISR_FP) {}
void DD_ISR_vSetExtInterruptVector(U32, ISR_FP) {}
void DD_ISR_vFIQMasterEnable(void) {}
void DD_ISR_vFIQMasterDisable(void) {}
