// The paddle-wheel speed sensor: the pulse-count driver, and the host layer
// that turns pulses into water speed.
#pragma once

#include "core/runtime/types.h"

void DD_SPEED_vInit(void);
// Pulses since the previous read (mod 2^32); 0 for the first read and for a
// read that fails.
U32 DD_SPEED_u32GetPulses(void);

void H_SPEED_vInit(void);
// The wheel speed in m/s since the previous call and whether it is
// plausible. The first call only primes; it writes nothing.
BOOLEAN H_SPEED_bGetSpeed(F32* pfData);
// Knots of a pulse frequency (the sensor's calibration table).
F32 H_SPEED_fKnotsOfFrequency(F32 fHz);
