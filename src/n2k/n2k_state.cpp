// The instrument code's clock, the calls its owners above hand it and the
// alarms it has raised.
#include "core/runtime/handed_calls.h"
#include "core/runtime/l_clock.h"
#include "n2k/n2k_internal.h"

#include <atomic>
#include <bitset>
#include <mutex>

namespace {
std::atomic<U32 (*)(void)> s_clock{nullptr};
constexpr N2kNetCalls kNoNet = {
    [](const char*, U32, U32, U32, U32, U32, BOOLEAN) {},
    [] {},
    [](BOOLEAN, U8) {},
    [](F32*, F32*) -> BOOLEAN { return FALSE; },
};
constexpr N2kUiCalls kNoUi = {
    [](U32, char*, U32) -> BOOLEAN { return FALSE; },
};
constinit HandedCalls<N2kNetCalls> s_net{kNoNet};
constinit HandedCalls<N2kUiCalls> s_ui{kNoUi};
std::mutex s_alarmLock;
std::bitset<128> s_raised;
} // namespace

U32 n2k_now_ms(void) {
    U32 (*f)(void) = s_clock.load();
    return f ? f() : H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
}

void n2k_set_clock_for_test(U32 (*pfnNowMs)(void)) {
    s_clock.store(pfnNowMs);
}

void n2k_set_net_calls(const N2kNetCalls* pCalls) {
    s_net.hand_in(pCalls);
}

void n2k_set_ui_calls(const N2kUiCalls* pCalls) {
    s_ui.hand_in(pCalls);
}

const N2kNetCalls& n2k_net_calls(void) {
    return s_net.get();
}

const N2kUiCalls& n2k_ui_calls(void) {
    return s_ui.get();
}

void n2k_note_alarm(U32 priority, bool raised) {
    if (priority >= s_raised.size()) return;
    std::lock_guard<std::mutex> g(s_alarmLock);
    s_raised[priority] = raised;
}

U32 n2k_raised_alarms(U32* pOut, U32 max) {
    std::lock_guard<std::mutex> g(s_alarmLock);
    U32 n = 0;
    for (U32 p = 0; p < s_raised.size() && n < max; ++p)
        if (s_raised[p]) pOut[n++] = p;
    return n;
}
