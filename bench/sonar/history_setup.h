// The sonar history set up for benchmarks: a processing stand-in that
// stores the synthetic ping at the display clock and resamples it, as the
// real one does, the 2D view's window at 30 m and a grey-scale table.
#pragma once

#include "core/runtime/l_mutex.h"
#include "graphics/color.h"
#include "sonar/signal/s_fresamp.h"
#include "sonar/tasks/s_synthsim.h"
#include "sonar/tasks/t_n_history_internal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace bench_history {

inline std::vector<U8> g_raw(PING_MAX_SAMPLES), g_tvgd(PING_MAX_SAMPLES);
inline PING_DESCRIPTOR g_ping{};
inline std::array<COLOR, 256> g_palette;

inline ACCUMULATOR_STATUS stored_ping(BEAM, TSU_STORE_COLUMN* col, U8* dest, U32 off, U32 count, U8*, U32,
                               U32, FISH_TARGET_LIST* fish, U32 dsize, U32, BOOLEAN,
                               BOOLEAN* noise) {
    const U32 n = std::min(g_ping.u32NumberOfSamples, col->u32TSUDataLength);
    col->u8SampleFactor = 1;
    std::memcpy(col->au8Data, g_ping.pu8RawSonarData, n);
    col->u32SamplesInStore = n;
    col->fDepthMetres = g_ping.fDepthMetres;
    S_FRESAMPLE_vFastResample(col->au8Data + std::min(off, n), count, off < n ? n - off : 0, dest,
                              dsize);
    fish->u8NumberOfTargets = 0;
    *noise = FALSE;
    return ACCUMULATOR_HAD_NEW_DATA;
}
inline void nothing() {}
inline U32 no_depth(BEAM) {
    return 0;
}
inline U32 best(U32 a, U32 b) {
    return a ? a : b;
}
inline void no_readout(float) {}

inline void setup(BEAM select) {
    for (U32 i = 0; i < 256; ++i)
        g_palette[i] = static_cast<COLOR>(i * 97);
    gCOLOR_pcolColorTable = g_palette.data();
    g_HistoryProcess = {stored_ping, nothing, no_depth, best, no_readout};
    g_ping.Beam = 1;
    g_ping.u32TransmitFrequencyHertz = 200000;
    g_ping.u32SamplePeriodMicroSeconds = 26;
    g_ping.pu8RawSonarData = g_raw.data();
    g_ping.pu8TvgdData = g_tvgd.data();
    g_ping.fDepthMetres = fSynthesizeReturn(&g_ping);
    L_MUTEX_LockWait(RES_S_INFO);
    history_setup_stores();
    gbSonarWindowsSetup = TRUE;
    SonarViewInfo.unitsDepth = U_METRES;
    SonarViewInfo.BottomView = POST_PROCESS_BOTTOM_BLACK;
    s_beamSelect = select;
    CurrentView = static_cast<LAYER_ID>(-1);
    vVerifyAndUpdateWindowSettings(SONAR_VIEW_PRIORITY);
    SonarViewInfo.Window[0].fLowerDisplayedMetres = 30.0f;
    SonarViewInfo.Window[0].bManualDepthRange = TRUE;
    vCalculateDisplayedDepthRanges(TRUE);
    L_MUTEX_Unlock(RES_S_INFO);
    S_GRAYSCALE_vRecalulateGrayScaleTable(&StandardBeamGrayScaleTable, 10, 10, 10,
                                          POST_PROCESS_BOTTOM_BLACK, 140, 0);
    for (BEAM b = 0; b < 2; ++b)
        s_sBeamInfo[b].bPinging = TRUE;
}

} // namespace bench_history
