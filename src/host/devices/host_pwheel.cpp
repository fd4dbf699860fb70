// The paddle-wheel sensor behind "/dev/pwheel0": every 4-byte read gives
// the 32-bit running count of wheel pulses, which grows at the frequency the
// set speed makes the wheel turn.
#include "host/devices/host_emul.h"

#include "core/runtime/byte_cursor.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

// Knots per 10 Hz of pulse frequency, by 10 Hz band: the unit's
// calibration of this sensor, inverted here so that a set speed reads back.
constexpr double kFactor[11] = {2.2063894, 2.0027227, 1.7651114, 1.6293337, 1.700742, 1.8330004,
                                1.8669449, 1.8669449, 1.9008893, 1.9348012, 1.9188033};

int band_of(double hz) {
    int b = (static_cast<int>(hz) - 1) / 10;
    return b < 0 ? 0 : (b > 10 ? 10 : b);
}

struct State {
    std::mutex lock;
    double hz = 0.0;
    double count = 0.0;
    double last = -1.0;
};

State& st() {
    static State s;
    return s;
}

double now_s() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Brings the count up to now; the caller holds the lock.
void advance(State& s) {
    double n = now_s();
    if (s.last >= 0) s.count += s.hz * (n - s.last);
    s.last = n;
}

class PwheelDevice : public HostDevice {
  public:
    ssize_t read(void* buf, size_t count) override {
        if (!buf || count < 4) {
            errno = EINVAL;
            return -1;
        }
        State& s = st();
        std::lock_guard<std::mutex> lock(s.lock);
        advance(s);
        U32 pulses = static_cast<U32>(static_cast<U64>(s.count) & 0xFFFFFFFFu);
        ByteWriter(buf, 4).u32le(pulses);
        return 4;
    }
};

} // namespace

HostDevice* host_pwheel_open() {
    return new PwheelDevice();
}

double host_pwheel_hz_for_knots(double knots) {
    if (!(knots > 0)) return 0.0;
    for (int b = 0; b <= 10; ++b) {
        double hz = knots * 10.0 / kFactor[b];
        if (band_of(hz) == b) return hz;
    }
    // Between two bands no frequency gives exactly this speed: the nearest
    // one from above does.
    return knots * 10.0 / kFactor[10];
}

void host_pwheel_set_knots(double knots) {
    State& s = st();
    std::lock_guard<std::mutex> lock(s.lock);
    advance(s);
    s.hz = host_pwheel_hz_for_knots(knots);
}
