// Transmit cycles per beam at the current depth: longer pulses for deeper
// water.
#pragma once

#include "core/runtime/types.h"
#include "platform/record_parse/ping_descriptor.h"

// fSpeedInMPH is not used; u32Transducer is the selected transducer type.
// A beam other than 0 to 3 is fatal ("Invalid beam").
U8 S_TXCYCLES_u8CalculateTxCycles(BEAM Beam, F32 fDepthInMetres, F32 fSpeedInMPH,
                                  U32 u32Transducer);
