// The sonar history: one column added per ping (store, colouring, screen
// ring; the combined display adds the blending of two beams) and the full
// re-render of an 800 x 480 sonar pane from the column store, which a range,
// palette or sensitivity change asks for, and one frame of the 2D view. The processing side is a
// stand-in that stores the ping at the display clock and resamples it, as the real one does, so the
// figures include one resample per column.
#include "core/h_database.h"
#include "core/l_mutex.h"
#include "core/lsvc.h"
#include "core/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "sonar/s_fresamp.h"
#include "sonar/s_synthsim.h"
#include "sonar/t_n_history_internal.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

std::vector<U8> g_raw(PING_MAX_SAMPLES), g_tvgd(PING_MAX_SAMPLES);
PING_DESCRIPTOR g_ping{};
std::array<COLOR, 256> g_palette;

ACCUMULATOR_STATUS stored_ping(BEAM, TSU_STORE_COLUMN* col, U8* dest, U32 off, U32 count, U8*, U32,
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
void nothing() {}
U32 no_depth(BEAM) {
    return 0;
}
U32 best(U32 a, U32 b) {
    return a ? a : b;
}
void no_readout(float) {}

void setup(BEAM select) {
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

void BM_ColumnAdd(benchmark::State& state) {
    const BEAM select = static_cast<BEAM>(state.range(0));
    setup(select);
    for (auto _ : state) {
        if (select == BEAM_COMBINED) T_N_HISTORY_vAddColumns(1, 0);
        T_N_HISTORY_vAddColumns(1, 1);
    }
    state.SetLabel(select == BEAM_COMBINED ? "combined 83 + 200 kHz, per ping pair"
                                           : "200 kHz, per ping");
}
BENCHMARK(BM_ColumnAdd)->Arg(1)->Arg(BEAM_COMBINED)->Unit(benchmark::kMicrosecond);

void BM_FullReRender(benchmark::State& state) {
    const BEAM select = static_cast<BEAM>(state.range(0));
    setup(select);
    for (U32 i = 0; i < TSU_COLUMNS; ++i) {
        if (select == BEAM_COMBINED) T_N_HISTORY_vAddColumns(1, 0);
        T_N_HISTORY_vAddColumns(1, 1);
    }
    SONAR_WINDOW& w = SonarViewInfo.Window[0];
    for (auto _ : state)
        vTotalScreenUpdate(&w, HISTORY_HEIGHT, HISTORY_WIDTH, POST_PROCESS_BOTTOM_BLACK, FALSE);
    state.SetLabel(select == BEAM_COMBINED ? "800 x 480, combined" : "800 x 480, 200 kHz");
}
BENCHMARK(BM_FullReRender)->Arg(1)->Arg(BEAM_COMBINED)->Unit(benchmark::kMillisecond);

// One full frame of the 2D sonar view as the view task draws it: the ring
// copy, fish, depth lines, scale and colour bar (an ordinary redraw), and
// the same with the window marked for a re-render from the store.
void BM_DrawFullScreenSonar(benchmark::State& state) {
    const BOOLEAN rerender = state.range(0) != 0;
    setup(1);
    for (U32 i = 0; i < TSU_COLUMNS; ++i)
        T_N_HISTORY_vAddColumns(1, 1);
    L_MUTEX_LockWait(RES_S_INFO);
    SonarViewInfo.u32DepthLines = 3;
    SonarViewInfo.bColorIntensityBar = TRUE;
    SonarViewInfo.bFishID = TRUE;
    SonarViewInfo.u32ZKVWidth = 0;
    L_MUTEX_Unlock(RES_S_INFO);
    BITMAP* frame = G_BUFFERS_pCreateFullScreenBitmap();
    WINDOW_SPECIFICATION spec{
        SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW, SPLIT_FULL_WINDOW, {0, 479, 799, 0}, FALSE, 0};
    for (auto _ : state) {
        if (rerender) vTriggerAllTotalScreenUpdate();
        T_N_HISTORY_vDrawFullScreenSonar(frame, &spec);
        benchmark::ClobberMemory();
    }
    G_BUFFERS_vFreeFullScreenBitmap(frame);
    state.SetLabel(rerender ? "800 x 480 with re-render" : "800 x 480 ordinary redraw");
}
BENCHMARK(BM_DrawFullScreenSonar)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
