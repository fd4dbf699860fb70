// "POSDemo.txt" comes from memory cards: the fuzzer's bytes are played as a
// store-demo script, step by step until it halts on an error or has run a
// while, and the demo layer is drawn after every step (balloon annotations
// are judged there). The step timer is the harness's: it only notes delays.
#include "core/h_database.h"
#include "graphics/graphics.h"
#include "ui/t_keyboard_pos_internal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kSteps = 64;
BITMAP* g_canvas = nullptr;
S32 g_lastDelay = 0;
char g_lastDrawn = 0;

void note_delay(S32 ms) {
    g_lastDelay = ms;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    H_DATABASE_vInit();
    H_DATABASE_bUpdateValueU32(FCID("SDBV"), 1, P_NORMAL);
    keyboard_pos_set_timer_hook(note_delay);
    g_canvas = G_BUFFERS_pCreateBitmap(800, 480, nullptr, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x10000) return 0;
    // An exact-size copy: no terminator for the interpreter to lean on.
    U8* text = static_cast<U8*>(malloc(size ? size : 1));
    if (size) memcpy(text, data, size);
    pos_script_reset();
    POS_SCRIPT_STATE& s = pos_state();
    s.pScript = text;
    s.u32Size = static_cast<U32>(size);
    s.u32Preamble = 0;
    g_lastDrawn = 0;
    for (int i = 0; i < kSteps && s.eError == NO_ERROR; ++i) {
        g_lastDelay = -1;
        T_KEYBOARD_vProcessPOSScript();
        if (s.u32CurOffset > s.u32Size) __builtin_trap();
        if (s.s8StackTop >= POS_CHAPTERS || s.s8ActiveChapter > s.s8StackTop) __builtin_trap();
        if (!memchr(s.balloon.text, 0, sizeof s.balloon.text)) __builtin_trap();
        if (!memchr(s.balloon.title, 0, sizeof s.balloon.title)) __builtin_trap();
        // A new balloon is drawn before the next command replaces it.
        if (s.balloon.bActive && s.balloon.text[0] != g_lastDrawn) {
            g_lastDrawn = s.balloon.text[0];
            T_KEYBOARD_vDrawPOSMessage(g_canvas, nullptr);
        }
    }
    T_KEYBOARD_vDrawPOSMessage(g_canvas, nullptr);
    pos_script_reset();
    s.pScript = nullptr;
    s.u32Size = 0;
    free(text);
    return 0;
}
