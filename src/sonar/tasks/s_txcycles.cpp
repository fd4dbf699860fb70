// Transmit cycles per beam.
#include "sonar/tasks/s_txcycles.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_utils.h"
#include "sonar/client/s_transducer.h"

#include <algorithm>

namespace {

// trunc(base + (d - from) x slope), at most `limit`.
U8 ramp(F32 d, F32 from, F32 base, F32 slope, int limit) {
    return static_cast<U8>(std::min(static_cast<int>(base + (d - from) * slope), limit));
}

U8 low_frequency(F32 d) {
    if (S_TRANSDUCER_u32LFBeamFrequencyHertz() >= 83000)
        return d <= 60.0f ? 8 : ramp(d, 60.0f, 8.0f, 0.08571429f, 20);
    // 50 kHz: one more cycle every 10 m from 15 m.
    static constexpr struct {
        F32 upTo;
        U8 cycles;
    } kSteps[] = {{15, 2}, {25, 3}, {35, 4}, {45, 5}, {55, 6}, {60, 7}};
    for (const auto& s : kSteps)
        if (d <= s.upTo) return s.cycles;
    return ramp(d, 60.0f, 7.0f, 0.09772727f, 50);
}

U8 high_frequency(F32 d, U32 transducer) {
    U8 cycles;
    if (d <= 1.52f)
        cycles = 3;
    else if (d <= 15.0f)
        cycles = ramp(d, 1.52f, 3.0f, 0.14836796f, 50);
    else
        cycles = ramp(d, 15.0f, 5.0f, 0.32751092f, 50);
    return transducer == 11 ? static_cast<U8>(cycles + 5) : cycles;
}

U8 side(U32 transducer) {
    if (transducer == 2 || transducer == 3) return 40;
    if (transducer == 10 || transducer == 16) {
        U32 frequency = 0;
        BOOLEAN valid = FALSE;
        if (H_DATABASE_bFetchU32(FCID("SSSF"), &frequency, &valid, nullptr) && valid &&
            frequency == FCID("SSF5"))
            return 17;
    }
    return 7;
}

} // namespace

U8 S_TXCYCLES_u8CalculateTxCycles(BEAM Beam, F32 fDepthInMetres, F32 /*fSpeedInMPH*/,
                                  U32 u32Transducer) {
    switch (Beam) {
    case 0:
        return low_frequency(fDepthInMetres);
    case 1:
        return high_frequency(fDepthInMetres, u32Transducer);
    case 2:
    case 3:
        return side(u32Transducer);
    default:
        ERROR_error(__FILE_NAME__, __LINE__, "Invalid beam");
        U_RESET_vReset(FALSE, FALSE);
    }
}
