// The user interface's millisecond clock.
#include "ui/client/ui_clock.h"

#include "core/runtime/l_clock.h"

#include <atomic>

namespace {

std::atomic<U32 (*)(void)> s_now{nullptr};

} // namespace

U32 ui_clock_ms(void) {
    U32 (*now)(void) = s_now.load();
    return now ? now() : H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
}

void ui_clock_set(U32 (*now)(void)) {
    s_now.store(now);
}
