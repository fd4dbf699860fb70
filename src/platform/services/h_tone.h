// The beeper: a frequency written to "/dev/buzzer0" (else "/dev/buzzer")
// starts or retunes a tone; closing the device silences it.
#pragma once

#include "core/runtime/types.h"

void H_TONE_vInit(void);
void H_TONE_vStartTone(F32 fFrequency);
void H_TONE_vStopTone(void);
