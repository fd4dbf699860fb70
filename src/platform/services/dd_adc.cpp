// Empty driver: this board has no such hardware (see dd_empty.h).
#include "platform/services/dd_empty.h"

void DD_ADC_vStartConversion(U8) {}
U16 DD_ADC_u16Read(void) {
    return 0;
}
void DD_ADC_vPrepareForDMA(void) {}
void DD_ADC_vWaitForConversionReady(void) {}
