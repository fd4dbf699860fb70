// Dispatch of device calls: emulated handles go to their HostDevice, every
// other handle to the system.
#include "host/devices/host_dev.h"

#include "host/base/host_board.h"
#include "host/devices/host_emul.h"

#include "core/runtime/l_utils.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

std::mutex g_lock;
std::map<int, std::shared_ptr<HostDevice>>& handles() {
    static std::map<int, std::shared_ptr<HostDevice>> h;
    return h;
}

std::set<void*>& emulated_maps() {
    static std::set<void*> m;
    return m;
}

std::shared_ptr<HostDevice> find(int fd) {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = handles().find(fd);
    return it == handles().end() ? nullptr : it->second;
}

HostDevice* make_emulated(const std::string& p) {
    if (p == "/dev/fb0") return host_fb_open(0);
    if (p == "/dev/fb1") return host_fb_open(1);
    if (p == "/dev/fb2") return host_fb_open(2);
    if (p == "/dev/sonar0") return host_sonar_open();
    if (p == "/dev/pwheel0") return host_pwheel_open();
    if (p == "/dev/buzzer0") return host_buzzer_open();
    return nullptr;
}

// The accessory port's descriptors: the board's request 0x5462 puts its
// bus transceiver into the bus's mode, which a pseudo-terminal needs no
// help for, so it is accepted (and logged once) instead of reaching the
// system, which would refuse it.
constexpr unsigned long kAccessoryBusRequest = 0x5462;
std::set<int>& accessory_ports() {
    static std::set<int> s;
    return s;
}

} // namespace

ssize_t HostDevice::read(void*, size_t) {
    errno = EINVAL;
    return -1;
}
ssize_t HostDevice::write(const void*, size_t) {
    errno = EINVAL;
    return -1;
}
int HostDevice::ioctl(unsigned long, void*) {
    errno = ENOTTY;
    return -1;
}
void* HostDevice::mmap(size_t, off_t) {
    errno = ENODEV;
    return MAP_FAILED;
}

int host_open(const char* unit_path, int flags) {
    if (!unit_path) {
        errno = EFAULT;
        return -1;
    }
    host_devices_start();
    std::string p(unit_path);
    if (HostDevice* dev = make_emulated(p)) {
        std::shared_ptr<HostDevice> holder(dev);
        // A real descriptor keeps the number unique among the process's files.
        int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (fd < 0) return -1;
        std::lock_guard<std::mutex> lock(g_lock);
        handles()[fd] = holder;
        return fd;
    }
    if (p == "/dev/input/event0") host_keypad_writer();
    host_serial_prepare(p);
    const int fd = ::open(host_map_path(p).c_str(), flags | O_CLOEXEC);
    if (fd >= 0 && p == "/dev/ttyS1") {
        std::lock_guard<std::mutex> lock(g_lock);
        accessory_ports().insert(fd);
    }
    return fd;
}

int host_close(int fd) {
    std::shared_ptr<HostDevice> dev;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        auto it = handles().find(fd);
        if (it != handles().end()) {
            dev = it->second;
            handles().erase(it);
        }
        accessory_ports().erase(fd);
    }
    dev.reset(); // the device's own close action (a buzzer falls silent)
    return ::close(fd);
}

ssize_t host_read(int fd, void* buf, size_t count) {
    if (auto dev = find(fd)) return dev->read(buf, count);
    return ::read(fd, buf, count);
}

ssize_t host_write(int fd, const void* buf, size_t count) {
    if (auto dev = find(fd)) return dev->write(buf, count);
    return ::write(fd, buf, count);
}

int host_ioctl(int fd, unsigned long request, void* arg) {
    if (auto dev = find(fd)) return dev->ioctl(request, arg);
    if (request == kAccessoryBusRequest) {
        bool accessory;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            accessory = accessory_ports().count(fd) != 0;
        }
        if (accessory) {
            static std::once_flag logged;
            std::call_once(logged, [] { log_me("host: accessory port request 0x5462 accepted"); });
            return 0;
        }
    }
    return ::ioctl(fd, request, arg);
}

void* host_mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
    if (auto dev = find(fd)) {
        void* p = dev->mmap(length, offset);
        if (p != MAP_FAILED) {
            std::lock_guard<std::mutex> lock(g_lock);
            emulated_maps().insert(p);
        }
        return p;
    }
    return ::mmap(addr, length, prot, flags, fd, offset);
}

int host_munmap(void* addr, size_t length) {
    {
        // Emulated memory belongs to its device for the life of the process.
        std::lock_guard<std::mutex> lock(g_lock);
        if (emulated_maps().count(addr)) return 0;
    }
    return ::munmap(addr, length);
}

void host_devices_start() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (host_root().empty()) return;
        host_keypad_writer();
        host_control_start();
        host_presenter_start();
    });
}

bool host_boat_held() {
    static const bool held = [] {
        const char* v = getenv("KORVID_BOAT_HELD");
        return v != nullptr && strcmp(v, "1") == 0;
    }();
    return held;
}

uint32_t host_record_step_ms() {
    static const uint32_t step = [] {
        const char* v = getenv("KORVID_RECORD_STEP_MS");
        if (v == nullptr) return 1000u;
        char* end = nullptr;
        const unsigned long n = strtoul(v, &end, 10);
        if (end == v || *end != '\0' || n < 10 || n > 1000) {
            log_me("host: KORVID_RECORD_STEP_MS=%s is no step of 10 to 1000 ms; it stays 1000", v);
            return 1000u;
        }
        return static_cast<uint32_t>(n);
    }();
    return step;
}
