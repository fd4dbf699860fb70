// The beeper behind "/dev/buzzer0": a 4-byte frequency in Hz written starts
// (or retunes) a tone, closing the device silences it. Each tone is logged
// when it ends, as "tone FREQ Hz START STOP LENGTH" with the times in
// milliseconds of the monotonic clock, to $KORVID_ROOT/host/tones.log.
#include "host/devices/host_emul.h"

#include "host/base/host_board.h"

#include "core/runtime/byte_cursor.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

std::mutex g_lock;

double now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + t.tv_nsec / 1e6;
}

void record(int hz, double start, double stop) {
    std::string path = host_tones_log_path();
    if (path.empty()) return;
    std::lock_guard<std::mutex> lock(g_lock);
    FILE* f = fopen(path.c_str(), "a");
    if (!f) return;
    fprintf(f, "tone %d Hz %.3f %.3f %.3f\n", hz, start, stop, stop - start);
    fclose(f);
}

class BuzzerDevice : public HostDevice {
  public:
    ~BuzzerDevice() override { end(); }

    ssize_t write(const void* buf, size_t count) override {
        if (!buf || count != 4) {
            errno = EINVAL;
            return -1;
        }
        const S32 hz = static_cast<S32>(ByteReader(buf, 4).u32le());
        end();
        if (hz > 0) {
            hz_ = hz;
            start_ = now_ms();
        }
        return 4;
    }

  private:
    void end() {
        if (hz_ > 0) record(hz_, start_, now_ms());
        hz_ = 0;
    }
    int hz_ = 0;
    double start_ = 0;
};

} // namespace

HostDevice* host_buzzer_open() {
    return new BuzzerDevice();
}

std::string host_tones_log_path() {
    if (host_root().empty()) return std::string();
    std::string dir = host_map_path("/host");
    host_make_dirs(dir);
    return dir + "/tones.log";
}
