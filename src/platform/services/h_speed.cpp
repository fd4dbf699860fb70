// Water speed from paddle-wheel pulses.
#include "platform/services/h_speed.h"

#include "core/runtime/l_timer.h"
#include "core/runtime/u_convert.h"

namespace {

// Knots per 10 Hz of pulse frequency, by 10 Hz band.
constexpr F32 SpeedConvFactor[11] = {2.2063894f, 2.0027227f, 1.7651114f, 1.6293337f,
                                     1.700742f,  1.8330004f, 1.8669449f, 1.8669449f,
                                     1.9008893f, 1.9348012f, 1.9188033f};

BOOLEAN s_bFirst = TRUE;
TICKS s_ticks = 0;
BOOLEAN s_bFound = FALSE;

} // namespace

void H_SPEED_vInit(void) {
    DD_SPEED_vInit();
}

F32 H_SPEED_fKnotsOfFrequency(F32 f) {
    int band = (static_cast<int>(f) - 1) / 10;
    if (band < 0) band = 0;
    if (band > 10) band = 10;
    return f * SpeedConvFactor[band] * 0.1f;
}

BOOLEAN H_SPEED_bGetSpeed(F32* pfData) {
    if (s_bFirst) {
        L_TIMER_GetElapsed(&s_ticks);
        s_bFirst = FALSE;
        DD_SPEED_u32GetPulses();
        return s_bFound;
    }
    TICKS ticks = L_TIMER_GetElapsed(&s_ticks);
    U32 pulses = DD_SPEED_u32GetPulses();
    if (ticks == 0) return FALSE;
    if (pulses == 0) {
        *pfData = 0.0f;
        return s_bFound;
    }
    F32 f = static_cast<F32>(pulses) / (static_cast<F32>(ticks) * 0.001f);
    F32 mps = static_cast<F32>(dConvertToInternal(H_SPEED_fKnotsOfFrequency(f), D_SPEED, U_KNOTS));
    *pfData = mps;
    s_bFound = mps <= 50.0f ? TRUE : FALSE;
    return s_bFound;
}
