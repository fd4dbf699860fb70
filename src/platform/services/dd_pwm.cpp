// Empty driver: this board has no such hardware (see dd_empty.h).
#include "platform/services/dd_empty.h"

void DD_PWM_vInitPrescalers(void) {}
void DD_PWM_vInitTimer0_1(void) {}
void DD_PWM_vInitTimer2_3_4(void) {}
void DD_PWM_vInitDeadZone(U8) {}
void DD_PWM_vSetupPWM0(U32, F32) {}
void DD_PWM_vSetupPWM1(U32, F32) {}
void DD_PWM_vSetupPWM2(U32, F32) {}
void DD_PWM_vSetupPWM3(U32, F32) {}
void DD_PWM_vStopPWM0(void) {}
void DD_PWM_vStopPWM1(void) {}
void DD_PWM_vStopPWM2(void) {}
void DD_PWM_vStopPWM3(void) {}
void DD_PWM_vMaxPWM0(void) {}
void DD_PWM_vMaxPWM1(void) {}
void DD_PWM_vMaxPWM2(void) {}
void DD_PWM_vMaxPWM3(void) {}
void DD_PWM_vMinPWM0(void) {}
void DD_PWM_vMinPWM1(void) {}
void DD_PWM_vMinPWM2(void) {}
void DD_PWM_vMinPWM3(void) {}
BOOLEAN DD_PWM_bSpecifyPWM0(U32, F32) {
    return FALSE;
}
BOOLEAN DD_PWM_bSpecifyPWM1(U32, F32) {
    return FALSE;
}
BOOLEAN DD_PWM_bSpecifyPWM2(U32, F32) {
    return FALSE;
}
BOOLEAN DD_PWM_bSpecifyPWM3(U32, F32) {
    return FALSE;
}
void DD_PWM_vCalculateCounts(U32, F32, U32*, U32*) {}
