// Analogue reading through the (empty) converter driver.
#include "core/runtime/l_sema.h"
#include "platform/services/dd_empty.h"
#include "platform/services/h_platform.h"

U16 H_ADC_u16Read(U8 u8Channel) {
    DD_ISR_vEnableInterrupt(0x80000000u);
    DD_ADC_vStartConversion(u8Channel);
    L_SEMA_Wait(SEMA_ADC_COMPLETE);
    U16 reading = DD_ADC_u16Read();
    DD_ISR_vDisableInterrupt(0x80000000u);
    return reading;
}
