// Serial ports as pseudo-terminals.
//
// Each port is two pty pairs joined by a small bridge: the unit opens the
// slave of the first ($KORVID_ROOT/dev/ttyS0 links to it, so `stty -F`
// shows the speed and mode the unit set), and outside programs use the
// slave of the second ($KORVID_ROOT/host/ttyS0), the far end of the cable.
#include "host/devices/host_emul.h"

#include "core/runtime/l_utils.h"
#include "host/base/host_board.h"

#include <cerrno>
#include <condition_variable>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <string>
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char* kPorts[] = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttySC0", "/dev/ttySC1"};

// Per port, what a change of the unit's rate reaches: the unit side's pty
// slave (its input queue holds what the unit has not read yet) and the
// bridge, woken through a pipe to drop what it carries, which it confirms.
struct Line {
    int unit_slave = -1;
    int wake[2] = {-1, -1};
    std::mutex lock;
    std::condition_variable dropped;
    unsigned asked = 0, done = 0;
};
Line s_lines[4];

int port_of(const std::string& unit_path) {
    for (int i = 0; i < 4; ++i)
        if (unit_path == kPorts[i]) return i;
    return -1;
}

struct Pty {
    int master = -1;
    int slave = -1; // held open so the master never sees a hang-up
    std::string name;
};

bool open_pty(Pty& p) {
    p.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (p.master < 0 || grantpt(p.master) != 0 || unlockpt(p.master) != 0) return false;
    const char* n = ptsname(p.master);
    if (!n) return false;
    p.name = n;
    p.slave = open(n, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (p.slave < 0) return false;
    termios t;
    if (tcgetattr(p.slave, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(p.slave, TCSANOW, &t);
    }
    fcntl(p.master, F_SETFL, fcntl(p.master, F_GETFL) | O_NONBLOCK);
    return true;
}

bool relink(const std::string& link, const std::string& target) {
    host_make_dirs(link.substr(0, link.rfind('/')));
    unlink(link.c_str());
    return symlink(target.c_str(), link.c_str()) == 0;
}

// Copies what arrives on either master to the other. Bytes for the unit
// wait while its side of the port is full, so a far end writes only as fast
// as the unit reads (as a cable at the port's full rate would carry them);
// a unit that takes nothing for a second loses them, as does a far end that
// does not read what the unit sends, like a cable with nobody listening.
// What is on its way to the unit when it changes its rate is dropped: on a
// line it was sent at the old rate, which a port at the new one does not
// receive as such (the GPS scan took a sentence of the old rate for one of
// the new and locked the port at a rate its receiver does not talk).
void bridge(Pty unit, Pty far, std::string name, Line& line) {
    // Named, so that a profile tells the cable's share from the unit's.
    pthread_setname_np(pthread_self(), "serial-bridge");
    char in[4096], out[4096];
    size_t at = 0, held = 0; // bytes of `in` for the unit not yet taken
    auto stalled_since = std::chrono::steady_clock::now();
    for (;;) {
        pollfd fds[3] = {{unit.master, static_cast<short>(POLLIN | (held ? POLLOUT : 0)), 0},
                         {far.master, static_cast<short>(held ? 0 : POLLIN), 0},
                         {line.wake[0], POLLIN, 0}};
        if (poll(fds, 3, held ? 100 : -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[2].revents & POLLIN) {
            while (read(line.wake[0], in, sizeof in) > 0) {
            }
            held = 0;
            while (read(far.master, in, sizeof in) > 0) {
            }
            std::lock_guard<std::mutex> g(line.lock);
            line.done = line.asked;
            line.dropped.notify_all();
            continue;
        }
        if (fds[0].revents & POLLIN) {
            ssize_t n = read(unit.master, out, sizeof out);
            if (n > 0) {
                ssize_t w = write(far.master, out, static_cast<size_t>(n));
                (void)w;
            }
        }
        if (held == 0 && (fds[1].revents & POLLIN)) {
            ssize_t n = read(far.master, in, sizeof in);
            if (n > 0) {
                at = 0;
                held = static_cast<size_t>(n);
                stalled_since = std::chrono::steady_clock::now();
            }
        }
        if (held == 0) continue;
        ssize_t w = write(unit.master, in + at, held);
        if (w > 0) {
            at += static_cast<size_t>(w);
            held -= static_cast<size_t>(w);
            stalled_since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - stalled_since > std::chrono::seconds(1)) {
            log_me("host: %s took nothing for 1 s, %zu byte(s) from its far end lost", name.c_str(),
                   held);
            held = 0;
        }
    }
}

} // namespace

void host_serial_set_baud(const char* unit_path, unsigned baud) {
    if (host_root().empty() || !unit_path) return;
    const std::string path(unit_path);
    const std::string base = path.substr(path.rfind('/') + 1);
    const std::string file = host_map_path("/host/" + base + ".baud");
    // Before the far end can see the new rate: what it sent at the old one
    // is dropped, what it sends once it has seen the new one arrives.
    if (const int port = port_of(path); port >= 0 && s_lines[port].wake[1] >= 0) {
        Line& line = s_lines[port];
        std::unique_lock<std::mutex> g(line.lock);
        const unsigned mine = ++line.asked;
        const char c = 1;
        if (write(line.wake[1], &c, 1) == 1)
            line.dropped.wait_for(g, std::chrono::milliseconds(200),
                                  [&] { return line.done - mine < 0x80000000u; });
        g.unlock();
        tcflush(line.unit_slave, TCIFLUSH);
    }
    const std::string tmp = file + ".new";
    // Renamed into place: a peer polling the file never reads half a number.
    FILE* f = fopen(tmp.c_str(), "w");
    if (!f) return;
    fprintf(f, "%u\n", baud);
    if (fclose(f) == 0) rename(tmp.c_str(), file.c_str());
}

bool host_serial_prepare(const std::string& unit_path) {
    static std::mutex lock;
    static bool ready[4];
    if (host_root().empty()) return false;
    const int port = port_of(unit_path);
    if (port < 0) return false;
    std::lock_guard<std::mutex> g(lock);
    if (ready[port]) return true;
    Pty unit, far;
    if (!open_pty(unit) || !open_pty(far)) {
        log_me("host: no pseudo-terminal for %s", unit_path.c_str());
        return false;
    }
    std::string base = unit_path.substr(unit_path.rfind('/') + 1);
    if (!relink(host_map_path(unit_path), unit.name) ||
        !relink(host_map_path("/host/" + base), far.name)) {
        log_me("host: cannot link %s", unit_path.c_str());
        return false;
    }
    Line& line = s_lines[port];
    if (pipe2(line.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        log_me("host: no pipe for %s", unit_path.c_str());
        return false;
    }
    line.unit_slave = unit.slave;
    std::thread(bridge, unit, far, unit_path, std::ref(line)).detach();
    ready[port] = true;
    return true;
}
