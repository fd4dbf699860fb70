#include "support/pty.h"

#include "support/wait.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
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

std::string read_until(int fd, std::initializer_list<std::string_view> ends, int wait_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    std::string out;
    const auto ended = [&] {
        for (std::string_view e : ends)
            if (out.size() >= e.size() && std::string_view(out).substr(out.size() - e.size()) == e)
                return true;
        return false;
    };
    while (!ended() && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        char c;
        if (read(fd, &c, 1) == 1) out.push_back(c);
    }
    return out;
}

std::string ask(int fd, const std::string& line, std::initializer_list<std::string_view> ends,
                int wait_ms) {
    if (!write_all(fd, line)) return "";
    return read_until(fd, ends, wait_ms);
}

} // namespace support
