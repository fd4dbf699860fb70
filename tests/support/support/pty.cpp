#include "support/pty.h"

#include "support/wait.h"

#include <cerrno>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace support {

int open_far_end(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    termios t;
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

bool write_all(int fd, const std::string& bytes) {
    size_t done = 0;
    return eventually([&] {
               while (done < bytes.size()) {
                   const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
                   if (n > 0) {
                       done += static_cast<size_t>(n);
                       continue;
                   }
                   if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
                   return true; // an error: give up
               }
               return true;
           }) &&
           done == bytes.size();
}

} // namespace support
