// Empty driver: this board has no such hardware (see dd_empty.h).
#include "platform/services/dd_empty.h"

void DD_RECSELECT_vSetupPins(void) {}
void DD_RECSELECT_vDualBeam(void) {}
void DD_RECSELECT_vLeftBeam(void) {}
void DD_RECSELECT_vRightBeam(void) {}
void DD_RECSELECT_v800KHzBeam(void) {}
