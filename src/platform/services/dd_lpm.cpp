// Empty driver: this board has no such hardware (see dd_empty.h).
#include "platform/services/dd_empty.h"

void DD_LPM_vClearLPM(void) {}
void DD_LPM_vSetLPM(void) {}
void DD_LPM_vHighImpedanceLPM(void) {}
