// "POSDemo.txt" comes from memory cards: the fuzzer's bytes are read as a
// store-demo script by its text reader alone, step by step as the
// interpreter reads it, until it halts on an error or has run a while: each
// step the next valid line, its command, and the commands that only move
// the interpreter (balloons, chapters, offers, waits) run on it. The
// commands that act on the unit (views, keys, settings, photos) are the
// keyboard task's and are read no further than their command word here.
#include "core/runtime/h_database.h"
#include "ui/pos_script/t_keyboard_script_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kSteps = 64;

// One step of the interpreter on the text side; the line it read.
void step(char* line) {
    if (!pos_next_valid_line(line, nullptr)) return;
    // Every line read is terminated within its buffer.
    if (!memchr(line, 0, POS_LINE_SIZE)) __builtin_trap();
    S32 next = 0;
    if (pos_run_text_command(T_KEYBOARD_eGetCommand(line), line, &next) && next < -1)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    H_DATABASE_vInit();
    H_DATABASE_bUpdateValueU32(FCID("SDBV"), 1, P_NORMAL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x10000) return 0;
    // An exact-size copy: no terminator for the reader to lean on.
    U8* text = static_cast<U8*>(malloc(size ? size : 1));
    if (size) memcpy(text, data, size);
    POS_SCRIPT_STATE& s = pos_state();
    // The interpreter's start, as a restart leaves it.
    const POS_SCRIPT_STATE fresh = s;
    s.pScript = text;
    s.u32Size = static_cast<U32>(size);
    s.u32CurOffset = 0;
    s.eError = NO_ERROR;
    s.s8StackTop = s.s8ActiveChapter = -1;
    memset(s.chapters, 0, sizeof s.chapters);
    memset(&s.balloon, 0, sizeof s.balloon);
    char line[POS_LINE_SIZE];
    for (int i = 0; i < kSteps && s.eError == NO_ERROR; ++i) {
        step(line);
        if (s.u32CurOffset > s.u32Size) __builtin_trap();
        if (s.s8StackTop >= POS_CHAPTERS || s.s8ActiveChapter > s.s8StackTop) __builtin_trap();
        if (!memchr(s.balloon.text, 0, sizeof s.balloon.text)) __builtin_trap();
        if (!memchr(s.balloon.title, 0, sizeof s.balloon.title)) __builtin_trap();
        for (const CHAPTER_ITEM& c : s.chapters)
            if (!memchr(c.chapterName, 0, sizeof c.chapterName)) __builtin_trap();
    }
    s = fresh;
    free(text);
    return 0;
}
