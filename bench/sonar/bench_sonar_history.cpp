// The sonar history: one column added per ping (store, colouring, screen
// ring; the combined display adds the blending of two beams) and the full
// re-render of an 800 x 480 sonar pane from the column store, which a range,
// palette or sensitivity change asks for, and one frame of the 2D view. The processing side is a
// stand-in that stores the ping at the display clock and resamples it, as the real one does, so the
// figures include one resample per column.
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "sonar/signal/s_fresamp.h"
#include "sonar/tasks/s_synthsim.h"
#include "sonar/tasks/t_n_history_internal.h"
#include "history_setup.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

using namespace bench_history;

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
