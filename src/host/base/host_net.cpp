// The unit's network interfaces on a PC: KORVID_IFACE or nothing.
#include "host/base/host_net.h"

#include <atomic>
#include <chrono>
#include <ifaddrs.h>
#include <mutex>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

std::string host_net_interface(const char* unit_name) {
    const char* iface = std::getenv("KORVID_IFACE");
    if (iface == nullptr || iface[0] == '\0' || unit_name == nullptr) return {};
    constexpr const char kUnit[] = "eth0";
    constexpr size_t kLen = sizeof(kUnit) - 1;
    if (std::strncmp(unit_name, kUnit, kLen) != 0) return {};
    const char* alias = unit_name + kLen; // "", ":avahi" or ":serv"
    if (alias[0] != '\0' && alias[0] != ':') return {};
    return std::string(iface) + alias;
}

bool host_net_ifreq(const char* unit_name, struct ifreq* req) {
    std::string host = host_net_interface(unit_name);
    if (req == nullptr || host.empty() || host.size() >= IFNAMSIZ) return false;
    std::memset(req, 0, sizeof(*req));
    std::strncpy(req->ifr_name, host.c_str(), IFNAMSIZ - 1);
    return true;
}

int host_net_ioctl(unsigned long request, struct ifreq* req) {
    // One socket for every query, opened at the first: the address check
    // runs before every network message the unit sends, and a socket of its
    // own per query was most of its cost. While none can be opened (no
    // descriptor free) the queries fail, as they did before.
    static std::atomic<int> s_fd{-1};
    int fd = s_fd.load(std::memory_order_acquire);
    if (fd < 0) {
        const int mine = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (mine < 0) return -1;
        int none = -1;
        if (s_fd.compare_exchange_strong(none, mine)) {
            fd = mine;
        } else {
            close(mine); // another thread's came first
            fd = none;
        }
    }
    return ioctl(fd, request, req);
}

bool host_net_ipv4_address(const char* unit_name, uint32_t* address) {
    struct ifreq req;
    if (address == nullptr || !host_net_ifreq(unit_name, &req)) return false;
    req.ifr_addr.sa_family = AF_INET;
    if (host_net_ioctl(SIOCGIFADDR, &req) < 0) return false;
    struct sockaddr_in sa;
    std::memcpy(&sa, &req.ifr_addr, sizeof(sa));
    *address = sa.sin_addr.s_addr;
    return true;
}

bool host_net_unit_address(uint32_t* address) {
    return host_net_ipv4_address("eth0", address) || host_net_ipv4_address("eth0:avahi", address);
}

bool host_net_is_own_address(uint32_t address) {
    static std::mutex lock;
    static std::vector<uint32_t> own;
    static std::chrono::steady_clock::time_point read{};
    static bool ever = false;
    std::lock_guard<std::mutex> guard(lock);
    const auto now = std::chrono::steady_clock::now();
    if (!ever || now - read >= std::chrono::seconds(5)) {
        own.clear();
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) == 0) {
            for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next)
                if (a->ifa_addr != nullptr && a->ifa_addr->sa_family == AF_INET)
                    own.push_back(
                        reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr);
            freeifaddrs(list);
        }
        read = now;
        ever = true;
    }
    for (uint32_t a : own)
        if (a == address) return true;
    return false;
}
