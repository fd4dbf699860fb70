// The peer of the data-item broadcast benchmark: a plain UDP reader that
// takes one datagram per blocking call on a socket with the system's
// default buffer, and does nothing with it.
//   udp_reader PORT
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: udp_reader PORT\n");
        return 64;
    }
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any = {};
    any.sin_family = AF_INET;
    any.sin_port = htons(static_cast<uint16_t>(std::atoi(argv[1])));
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
        std::perror("udp_reader");
        return 1;
    }
    static unsigned char buffer[2048];
    for (;;)
        if (recv(s, buffer, sizeof buffer, 0) < 0) return 1;
}
