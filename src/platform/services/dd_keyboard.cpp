// The keypad driver.
#include "platform/services/dd_keyboard.h"

#include "core/runtime/l_clock.h"
#include "core/runtime/l_utils.h"
#include "host/base/host_board.h"
#include "host/devices/host_dev.h"
#include "platform/services/dd_empty.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <pthread.h>
#include <sched.h>

namespace {

// The keypad map of the board: Linux key code of each raw line.
constexpr U16 kCodes[DD_KEYBOARD_NUM_LINES] = {46, 50,  30,  28, 106, 103, 36, 18,
                                               24, 105, 108, 23, 49,  48,  33, 37};
constexpr const char* devname = "/dev/input/event0";
constexpr size_t kEventSize = sizeof(input_event); // native layout of the host
constexpr U32 fk_timeouts[2] = {250, 100};         // ms to stay released / pressed

std::atomic<U8> s_state[DD_KEYBOARD_NUM_LINES];
std::atomic<bool> hw_thread{false};
U64 fk_lasttime = 0;
int fk_currstate = 0;

void* reader(void*) {
    sched_param sp{};
    sp.sched_priority = 98;
    pthread_setschedparam(pthread_self(), SCHED_FIFO,
                          &sp); // refused without privilege: normal scheduling
    show_linux_priority("key thread");
    int fd = host_open(devname, O_RDONLY);
    if (fd <= 0) return nullptr;
    // The device hands out whole records; the FIFO may split them, so
    // collect bytes until a record is complete.
    U8 rec[kEventSize];
    size_t have = 0;
    for (;;) {
        ssize_t n = host_read(fd, rec + have, kEventSize - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            L_CLOCK_Sleep(5);
            continue;
        }
        if (n <= 0) break;
        have += static_cast<size_t>(n);
        if (have < kEventSize) continue;
        have = 0;
        input_event ev;
        memcpy(&ev, rec, sizeof ev);
        DD_KEYBOARD_vApplyEvent(ev.type, ev.code, ev.value);
    }
    host_close(fd);
    return nullptr;
}

} // namespace

int DD_KEYBOARD_nLineOfCode(U16 u16Code) {
    for (int i = 0; i < DD_KEYBOARD_NUM_LINES; ++i)
        if (kCodes[i] == u16Code) return i;
    return -1;
}

void DD_KEYBOARD_vApplyEvent(U16 u16Type, U16 u16Code, S32 s32Value) {
    // Key events only; the device's own repeats (value 2) mean nothing here.
    if (u16Type != 1 || (s32Value != 0 && s32Value != 1)) return;
    int line = DD_KEYBOARD_nLineOfCode(u16Code);
    if (line >= 0) s_state[line] = static_cast<U8>(s32Value);
}

void DD_KEYBOARD_vInit(void) {
    bool expected = false;
    if (!hw_thread.compare_exchange_strong(expected, true)) return;
    for (auto& s : s_state)
        s = 0;
    if (!L_UTILS_threadCreateSimpleThread("keyboard", reader, nullptr)) hw_thread = false;
}

void DD_KEYBOARD_vGetState(U8* pau8Destination) {
    if (opt_fakekey >= 0 && opt_fakekey < DD_KEYBOARD_NUM_LINES) {
        U64 now = L_CLOCK_qwGetTimeInMillis();
        if (now > fk_lasttime) {
            fk_currstate = !fk_currstate;
            s_state[opt_fakekey] = static_cast<U8>(fk_currstate);
            fk_lasttime = now + fk_timeouts[fk_currstate];
        }
    }
    for (int i = 0; i < DD_KEYBOARD_NUM_LINES; ++i)
        pau8Destination[i] = s_state[i];
}
void DD_KEYBOARD_vPhasedScan(void) {}
