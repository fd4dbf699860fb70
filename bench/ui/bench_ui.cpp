// Frame composition and key latency of the user interface, timed on the
// running view and keyboard tasks.
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "host/devices/host_emul.h"
#include "platform/services/dd_keyboard.h"
#include "platform/services/h_display.h"
#include "ui/framework/t_keyboard.h"
#include "ui/framework/t_view.h"
#include "ui/client/u_dialog.h"
#include "ui/client/u_fonts.h"
#include "ui/client/u_keyboard.h"

#include "view_bench.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using bench_view::g_frameEnd;
using bench_view::g_frameStart;
using bench_view::now_ns;

// The view: a full-screen gradient of horizontal bands.
void view(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
    g_frameStart = now_ns();
    for (S32 y = 0; y < 480; y += 8) {
        POINT p{0, y};
        G_BOX_vDrawFilled(b, static_cast<COLOR>(y * 37), &p, 800, 8);
    }
}

// A column of five readout-like boxes down the left side.
void boxes(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
    for (S32 i = 0; i < 5; ++i) {
        POINT p{4, 10 + i * 92};
        G_BOX_vDrawRoundedFilled(b, gCOLOR_pcolColorTable[128], &p, 156, 88, 10);
        POINT t{12, 40 + i * 92};
        G_STRING_vPut(b, gCOLOR_pcolColorTable[131], &t, std_16x17_font_def_ptr,
                      reinterpret_cast<const BYTE*>("12.3 ft"));
    }
}

// A centred dialog of several wrapped lines.
void dialog(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
    U_DIALOG_vDrawDialog(b,
                         "Replacing the software on this unit will restore the factory defaults. "
                         "Losing power during this process may corrupt the unit.",
                         std_16x17_font_def_ptr, 2, 400, nullptr, nullptr, JUSTIFICATION_CENTER,
                         JUSTIFICATION_CENTER);
}

// A message block across the bottom.
void banner(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
    POINT a{0, 0};
    U_DIALOG_u32DrawMessageBlock(b, "Press and hold to set shortcut", std_11x14_font_def_ptr, 0,
                                 JUSTIFICATION_CENTER, JUSTIFICATION_BOTTOM, &a, 800,
                                 gCOLOR_pcolColorTable[131], gCOLOR_pcolColorTable[128]);
    g_frameEnd = now_ns();
}

DRAW_FUNCTION* const kLayers[] = {view, boxes, dialog, banner};

void start() {
    static bool done = false;
    if (done) return;
    done = true;
    bench_view::start_kernel("korvid-bench-ui");
    G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
    H_DISPLAY_vInitScreen();
    L_TASK_vSetStartFunction(VIEWTASK, T_VIEW_vMain);
    L_TASK_vSetStartFunction(KBDTASK, T_KEYBOARD_vMain);
    L_TASK_Start(VIEWTASK);
    L_TASK_Start(KBDTASK);
    while (!db_task_mailbox(FCID("TVUE")) || !db_task_mailbox(FCID("TKBD")))
        usleep(1000);
    U_VIEW_bRegisterLayer(view, COLOR_TEST1_PRIORITY, USED_BY_NONE, 0, 0, TRUE, nullptr, nullptr,
                          nullptr);
    U_VIEW_bRegisterLayer(boxes, INFO_SONAR_VIEW_LAYER, COLOR_TEST1_PRIORITY, 0, 0, TRUE, nullptr,
                          nullptr, nullptr);
    U_VIEW_bRegisterLayer(dialog, NOTE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
    U_VIEW_bRegisterLayer(banner, BUTTON_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                          nullptr);
    while (!T_VIEW_bIsLayerActive(BUTTON_MESSAGE_LAYER))
        usleep(1000);
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), COLOR_TEST1_PRIORITY, P_NORMAL);
    usleep(200000);
}

// The layers drawn into a full-screen bitmap, as one frame does.
void BM_DrawLayers(benchmark::State& state) {
    start();
    BITMAP* b = G_BUFFERS_pCreateFullScreenBitmap();
    WINDOW_SPECIFICATION w{};
    w.drawWindow = {0, 479, 799, 0};
    for (auto _ : state) {
        for (DRAW_FUNCTION* f : kLayers)
            f(b, &w);
        benchmark::ClobberMemory();
    }
    G_BUFFERS_vFreeFullScreenBitmap(b);
}
BENCHMARK(BM_DrawLayers)->Unit(benchmark::kMillisecond);

// The view task composing one full frame: from the first layer's start to
// the last layer's end, in the view task's thread.
void BM_ComposeFrame(benchmark::State& state) {
    start();
    T_VIEW_s32RefreshesSinceLastRequest();
    for (auto _ : state) {
        g_frameEnd = 0;
        T_VIEW_vRequestExpeditedViewUpdate();
        while (g_frameEnd == 0)
            std::this_thread::yield();
        while (T_VIEW_s32RefreshesSinceLastRequest() == 0)
            std::this_thread::yield();
        state.SetIterationTime(static_cast<double>(g_frameEnd - g_frameStart) * 1e-9);
    }
}
BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

// An expedited request to the page flip that shows its frame: the view
// task's wake-up, the frame and the pan of the display. Each request waits
// until the frame before it has finished its wait for the vertical blank,
// as a request a person makes does.
void BM_RequestToShown(benchmark::State& state) {
    start();
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const U32 flips = host_fb_flip_count();
        const auto t0 = std::chrono::steady_clock::now();
        T_VIEW_vRequestExpeditedViewUpdate();
        while (host_fb_flip_count() == flips)
            std::this_thread::yield();
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
}
BENCHMARK(BM_RequestToShown)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);

// A key press on the keypad lines to its KEY_DOWN mail in the user's
// mailbox: the keyboard task polls every 40 ms, so this is about half a
// poll period on average. The release's mail comes just after a poll, so
// the pause after it sets where in the poll period the next press falls;
// ten pauses 4 ms apart spread the presses evenly over the whole period
// (counted here: State::iterations() does not advance inside the loop).
void BM_KeyToUser(benchmark::State& state) {
    start();
    const MBOX sink = M_INLINETEST;
    U_KEYBOARD_bRegisterKeys(sink, KEY_MASK_ZOOM_IN, KEY_CHANGE, FALSE, FALSE, NOT_CURSOR_KEY,
                             REGISTER_VIEW);
    usleep(100000);
    auto wait_mail = [&] {
        for (;;) {
            if (MSGHEADER* h = L_MBOX_Receive(sink)) {
                H_MEMORY_vDumpMail(h);
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    };
    int press = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        DD_KEYBOARD_vApplyEvent(1, 106, 1);
        wait_mail();
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        DD_KEYBOARD_vApplyEvent(1, 106, 0);
        wait_mail();
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + 4000 * (press++ % 10)));
    }
}
BENCHMARK(BM_KeyToUser)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);

} // namespace

BENCHMARK_MAIN();
