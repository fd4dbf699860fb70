// Empty driver: this board has no such hardware (see dd_empty.h).
#include "platform/services/dd_empty.h"

void DD_BPF_vSetupPin(void) {}
void DD_BPF_vSetHigh(void) {}
void DD_BPF_vSetLow(void) {}
