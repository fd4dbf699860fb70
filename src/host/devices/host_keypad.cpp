// The keypad "/dev/input/event0": a FIFO under the root. The host keeps one
// writer open on it, so the unit's reader never sees an end of file when a
// tool that pressed keys goes away, and the presenter presses keys through
// it.
#include "host/devices/host_emul.h"

#include "core/runtime/l_utils.h"
#include "host/base/host_board.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

int host_keypad_writer() {
    static std::once_flag once;
    static int fd = -1;
    std::call_once(once, [] {
        if (host_root().empty()) return;
        std::string path = host_map_path("/dev/input/event0");
        std::string dir = path.substr(0, path.rfind('/'));
        host_make_dirs(dir);
        struct stat sb;
        if (lstat(path.c_str(), &sb) == 0 && !S_ISFIFO(sb.st_mode)) unlink(path.c_str());
        if (mkfifo(path.c_str(), 0666) != 0 && errno != EEXIST) {
            log_me("host: cannot make the keypad FIFO %s", path.c_str());
            return;
        }
        // Read-write: opening never blocks, and the FIFO always has a writer.
        fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) log_me("host: cannot open the keypad FIFO %s", path.c_str());
    });
    return fd;
}

void host_keypad_send(unsigned code, int value) {
    int fd = host_keypad_writer();
    if (fd < 0) return;
    input_event ev[2];
    memset(ev, 0, sizeof ev);
    gettimeofday(&ev[0].time, nullptr);
    ev[0].type = EV_KEY;
    ev[0].code = static_cast<U16>(code);
    ev[0].value = value;
    ev[1].time = ev[0].time;
    ev[1].type = EV_SYN;
    // A full FIFO (nobody reads) drops the key rather than block the window.
    if (write(fd, ev, sizeof ev) < 0 && errno != EAGAIN) log_me("host: keypad write failed");
}
