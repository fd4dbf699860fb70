// Host operations that forward to an empty driver or do nothing at all.
#include "platform/services/dd_empty.h"
#include "platform/services/h_platform.h"

#include <cstdlib>

void H_ACCPOWER_vPowerOn(void) {
    DD_ACCPOWER_vPowerOn();
}
void H_ACCPOWER_vPowerOff(void) {
    DD_ACCPOWER_vPowerOff();
}
void H_PWRDRIVE_vInit(void) {
    DD_PWM_vInitPrescalers();
}
void H_PWRDRIVE_vSetup(F32) {}
void H_BDMA1_vSetupSourceAndDestination(void*, void*) {}
void H_MMU_vInit(void) {}
void H_MMU_vSetMTT(void) {}
void H_MMU_vDisableAll(void) {}

U32* H_MMU_pu32AllocateNonCachedArea(U32 u32Size) {
    // Zeroed, so a device buffer never shows stale heap bytes.
    return static_cast<U32*>(calloc(1, u32Size ? u32Size : 1));
}
