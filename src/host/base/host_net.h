// The unit's network interfaces on a PC.
//
// The unit names its interface "eth0" (with the aliases "eth0:avahi" and
// "eth0:serv"). On a PC no interface stands for it unless KORVID_IFACE names
// one: the machine's own network must never carry a unit's multicast,
// broadcast or discovery traffic. Multi-unit tests run each unit in its own
// network namespace with a veth called eth0 and KORVID_IFACE=eth0.
#pragma once

#include <cstdint>
#include <string>

struct ifreq;

// The host interface that stands for the unit's interface `unit_name`
// ("eth0", "eth0:avahi", "eth0:serv"); empty when there is none.
std::string host_net_interface(const char* unit_name);
// Clears the request and names that host interface in it; false when there
// is none.
bool host_net_ifreq(const char* unit_name, struct ifreq* req);
// An interface query (SIOCGIFFLAGS, SIOCGIFADDR, SIOCGIFHWADDR ...) on a
// datagram socket kept for all of them; ioctl's result and errno.
int host_net_ioctl(unsigned long request, struct ifreq* req);
// The IPv4 address (network byte order) of that host interface; false when
// there is none or it has no address.
bool host_net_ipv4_address(const char* unit_name, uint32_t* address);
// The unit's own address: that of "eth0", else of "eth0:avahi".
bool host_net_unit_address(uint32_t* address);
// True when `address` (network byte order) is one of this host's own IPv4
// addresses: a datagram from it was sent on this machine (a broadcast of
// the unit's own comes back to its socket). The list is read again at most
// every few seconds.
bool host_net_is_own_address(uint32_t address);
