// Frame-buffer emulation: the overlay "/dev/fb1" (four 800 x 480 RGB565
// pages, pan, vertical sync at 60 Hz, colour key), the graphics plane
// "/dev/fb0" and the video-out plane "/dev/fb2", answering the requests
// the display driver makes as the board's frame-buffer driver does.
#include "host/devices/host_emul.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <linux/fb.h>
#include <linux/omapfb.h>
#include <mutex>
#include <sys/mman.h>

namespace {

constexpr int kPages = 4;
constexpr size_t kPagePixels = static_cast<size_t>(HOST_SCREEN_W) * HOST_SCREEN_H;
constexpr U32 kLineLength = HOST_SCREEN_W * 2;

struct Plane {
    std::vector<U16> mem;
    fb_var_screeninfo var{};
    fb_fix_screeninfo fix{};
    omapfb_color_key key{};
    std::atomic<U32> yoffset{0};
};

std::mutex g_lock;
std::atomic<U32> g_flips{0};
constexpr long kPeriodNs = 1000000000L / 60;

long long monotonic_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

Plane& plane(int n) {
    static Plane planes[3];
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < 3; ++i) {
            Plane& p = planes[i];
            int pages = i == 1 ? kPages : 1;
            p.mem.assign(kPagePixels * pages, 0);
            p.var.xres = p.var.xres_virtual = HOST_SCREEN_W;
            p.var.yres = p.var.yres_virtual = HOST_SCREEN_H;
            p.var.bits_per_pixel = 16;
            p.var.red = {11, 5, 0};
            p.var.green = {5, 6, 0};
            p.var.blue = {0, 5, 0};
            p.var.height = 56; // panel size in mm, as the board reports it
            p.var.width = 94;
            p.fix.line_length = kLineLength;
            p.fix.smem_len = static_cast<U32>(p.mem.size() * 2);
            snprintf(p.fix.id, sizeof p.fix.id, "omapfb%d", i);
        }
    });
    return planes[n];
}

// Sleeps to the next 1/60 s boundary of the monotonic clock.
void wait_vsync() {
    const long long ns = monotonic_ns();
    long long next = (ns / kPeriodNs + 1) * kPeriodNs;
    timespec t{static_cast<time_t>(next / 1000000000LL), static_cast<long>(next % 1000000000LL)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

class FbDevice : public HostDevice {
  public:
    explicit FbDevice(int n) : n_(n) {}

    int ioctl(unsigned long request, void* arg) override {
        Plane& p = plane(n_);
        std::lock_guard<std::mutex> lock(g_lock);
        switch (request) {
        case FBIOGET_VSCREENINFO:
            if (!arg) return fail(EFAULT);
            memcpy(arg, &p.var, sizeof p.var);
            return 0;
        case FBIOGET_FSCREENINFO:
            if (!arg) return fail(EFAULT);
            memcpy(arg, &p.fix, sizeof p.fix);
            return 0;
        case FBIOPUT_VSCREENINFO: {
            if (!arg) return fail(EFAULT);
            fb_var_screeninfo v;
            memcpy(&v, arg, sizeof v);
            // The memory holds the pages it was given at boot: a geometry
            // that does not fit is refused, as the driver would.
            if (v.xres != HOST_SCREEN_W || v.xres_virtual != HOST_SCREEN_W ||
                v.bits_per_pixel != 16 || v.yres == 0 ||
                static_cast<size_t>(v.yres_virtual) * kLineLength > p.mem.size() * 2 ||
                v.yoffset + v.yres > v.yres_virtual)
                return fail(EINVAL);
            p.var.xres = v.xres;
            p.var.yres = v.yres;
            p.var.yres_virtual = v.yres_virtual;
            p.var.xoffset = v.xoffset;
            p.var.yoffset = v.yoffset;
            p.var.nonstd = v.nonstd;
            p.var.activate = v.activate;
            p.yoffset = v.yoffset;
            return 0;
        }
        case FBIOPAN_DISPLAY: {
            if (!arg) return fail(EFAULT);
            fb_var_screeninfo v;
            memcpy(&v, arg, sizeof v);
            if (v.yoffset + p.var.yres > p.var.yres_virtual || v.xoffset != 0) return fail(EINVAL);
            p.var.yoffset = v.yoffset;
            p.yoffset = v.yoffset;
            ++g_flips;
            return 0;
        }
        case OMAPFB_WAITFORVSYNC:
            g_lock.unlock();
            wait_vsync();
            g_lock.lock();
            return 0;
        case OMAPFB_GET_COLOR_KEY:
            if (!arg) return fail(EFAULT);
            memcpy(arg, &p.key, sizeof p.key);
            return 0;
        case OMAPFB_SET_COLOR_KEY:
            if (!arg) return fail(EFAULT);
            memcpy(&p.key, arg, sizeof p.key);
            return 0;
        default:
            return fail(ENOTTY);
        }
    }

    // Reads the plane's memory from the handle's position on, as the
    // frame-buffer driver's read does.
    ssize_t read(void* buf, size_t count) override {
        Plane& p = plane(n_);
        const size_t bytes = p.mem.size() * 2;
        if (!buf) return fail(EFAULT);
        if (pos_ >= bytes) return 0;
        const size_t n = std::min(count, bytes - pos_);
        memcpy(buf, reinterpret_cast<const U8*>(p.mem.data()) + pos_, n);
        pos_ += n;
        return static_cast<ssize_t>(n);
    }

    void* mmap(size_t length, off_t offset) override {
        Plane& p = plane(n_);
        if (offset != 0 || length == 0 || length > p.mem.size() * 2) {
            errno = EINVAL;
            return MAP_FAILED;
        }
        return p.mem.data();
    }

  private:
    static int fail(int e) {
        errno = e;
        return -1;
    }
    int n_;
    size_t pos_ = 0;
};

} // namespace

HostDevice* host_fb_open(int n) {
    return new FbDevice(n);
}

U32 host_fb_flip_count() {
    return g_flips;
}

std::string host_fb_display_text() {
    return "vsync " + std::to_string(monotonic_ns() / kPeriodNs) + "\nflips " +
           std::to_string(g_flips.load()) + "\n";
}

U16* host_fb_graphics_plane() {
    return plane(0).mem.data();
}

void host_screen_grab(std::vector<U16>& pixels, bool overlayOnly) {
    Plane& over = plane(1);
    Plane& gfx = plane(0);
    pixels.resize(kPagePixels);
    size_t start = static_cast<size_t>(over.yoffset.load()) * HOST_SCREEN_W;
    if (start + kPagePixels > over.mem.size()) start = 0;
    bool keyed;
    U16 key;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        keyed = over.key.key_type != 0 && !overlayOnly;
        key = static_cast<U16>(over.key.trans_key);
    }
    const U16* o = over.mem.data() + start;
    const U16* g = gfx.mem.data();
    for (size_t i = 0; i < kPagePixels; ++i)
        pixels[i] = keyed && o[i] == key ? g[i] : o[i];
}
