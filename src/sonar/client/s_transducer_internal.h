// The current values of the transducer table, written by the transducer
// enable code (and by tests).
#pragma once

#include "core/runtime/types.h"

void s_transducer_set_current(U8 u8Index, U8 u8Transducer);
void s_transducer_set_maximum_depth_range(F32 fMetres);
