// The peer of the GMSG round trip: a plain TCP echo between the same two
// namespaces (see net_units.sh), one thread on each side, blocking calls and
// no message layer. What GMSG adds over this is what the benchmark weighs.
//
//   tcp_echo serve PORT               answers one connection, then ends
//   tcp_echo ask ADDRESS PORT COUNT [SAMPLES]
//                                     sends COUNT messages of kBytes bytes,
//                                     each after the echo of the one before
//                                     (and appends each time to SAMPLES)
//
// The asking side prints the round-trip times (microseconds) in the form
// gmsg_asker uses and ends, also when the far side stops answering (5 s for
// one echo).
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A GMSG request of one 32-bit value: the 72-byte header and its payload.
constexpr size_t kBytes = 76;

void no_delay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

bool read_all(int fd, char* p, size_t n) {
    while (n > 0) {
        const ssize_t r = recv(fd, p, n, 0);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

bool write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t r = send(fd, p, n, MSG_NOSIGNAL);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

int serve(unsigned port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(s, 1) != 0) {
        std::perror("tcp_echo: bind");
        return 1;
    }
    const int c = accept(s, nullptr, nullptr);
    if (c < 0) return 1;
    no_delay(c);
    char buf[kBytes];
    while (read_all(c, buf, sizeof buf) && write_all(c, buf, sizeof buf)) {
    }
    close(c);
    close(s);
    return 0;
}

double at(std::vector<double>& v, double fraction) {
    return v[std::min(v.size() - 1, static_cast<size_t>(fraction * static_cast<double>(v.size())))];
}

int ask(const char* address, unsigned port, int count, const char* samples) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address, &sa.sin_addr) != 1) {
        std::fprintf(stderr, "not an address: %s\n", address);
        return 64;
    }
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    // The server may still be starting: a few tries.
    bool connected = false;
    for (int i = 0; i < 100 && !connected; ++i) {
        connected = connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
        if (!connected) usleep(50000);
    }
    if (!connected) {
        std::fprintf(stderr, "no echo server at %s:%u\n", address, port);
        return 1;
    }
    no_delay(s);
    timeval limit = {5, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char buf[kBytes];
    std::memset(buf, 0x5A, sizeof buf);
    // The first exchange warms the path up: not counted, as with GMSG.
    if (!write_all(s, buf, sizeof buf) || !read_all(s, buf, sizeof buf)) return 1;
    std::vector<double> us;
    us.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        if (!write_all(s, buf, sizeof buf) || !read_all(s, buf, sizeof buf)) {
            std::fprintf(stderr, "echo %d did not come; stopped\n", i + 1);
            break;
        }
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    close(s);
    if (us.empty()) return 1;
    if (samples != nullptr) {
        if (FILE* f = std::fopen(samples, "a")) {
            for (double x : us)
                std::fprintf(f, "%.1f\n", x);
            std::fclose(f);
        }
    }
    double sum = 0;
    for (double x : us)
        sum += x;
    std::sort(us.begin(), us.end());
    std::printf("TCP echo round trips to %s:%u: %zu\n", address, port, us.size());
    std::printf("  min %.0f us  median %.0f us  mean %.0f us  p99 %.0f us  max %.0f us\n", us[0],
                at(us, 0.5), sum / static_cast<double>(us.size()), at(us, 0.99), us.back());
    return us.size() == static_cast<size_t>(count) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "serve" && argc == 3) return serve(static_cast<unsigned>(std::atoi(argv[2])));
    if (mode == "ask" && (argc == 5 || argc == 6))
        return ask(argv[2], static_cast<unsigned>(std::atoi(argv[3])),
                   std::max(1, std::min(100000, std::atoi(argv[4]))),
                   argc == 6 ? argv[5] : nullptr);
    std::fprintf(stderr, "usage: %s serve PORT | ask ADDRESS PORT COUNT [SAMPLES]\n", argv[0]);
    return 64;
}
