// Socket layer over IPv4 BSD sockets, and the GMUTEX wrapper.
#include "core/runtime/gsocket.h"

#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/log_limit.h"
#include "host/base/host_net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// A peer can make every send or receive on its connections fail (it resets
// them, or names a port where nothing listens) as often as it likes.
LOG_LIMIT s_sendFailureLog = {"GSOCKET: send failures", 0, 0, 0};
LOG_LIMIT s_receiveFailureLog = {"GSOCKET: receive failures", 0, 0, 0};

void fill_sockaddr(struct sockaddr_in* sa, U32 u32Address, U32 u32Port) {
    std::memset(sa, 0, sizeof(*sa));
    sa->sin_family = AF_INET;
    sa->sin_port = htons(static_cast<U16>(u32Port));
    sa->sin_addr.s_addr = u32Address;
}

// A GMSG request and its reply are small messages that must not wait:
// with Nagle's rule a message, or the rest of one too large for a single
// write, waits for the peer's delayed acknowledgement of what went before
// (up to 40 ms on Linux).
void no_delay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
}

BOOLEAN set_flags(int fd, BOOLEAN bNonBlocking) {
    if (fcntl(fd, F_SETFL, bNonBlocking ? O_NONBLOCK : 0) < 0) {
        log_me("GSOCKET_bSetNonBlocking: error setting O_NONBLOCK");
        return FALSE;
    }
    return TRUE;
}

BOOLEAN create_common(GSOCKET* pSocket, U32 u32Address, U16 u16Port, BOOLEAN bListen, int nBacklog,
                      BOOLEAN bNonBlocking, BOOLEAN bUdp) {
    std::memset(&pSocket->Address, 0, sizeof(pSocket->Address));
    pSocket->Address.u32Address = u32Address;
    pSocket->Address.u32Port = u16Port;
    pSocket->bListen = bListen;
    pSocket->nBacklog = nBacklog;
    pSocket->bNonBlocking = bNonBlocking;
    pSocket->nSocket = -1;
    struct sockaddr_in sa;
    int fd = -1;
    if (!GSOCKET_bOpenSocket(&fd, &sa, nullptr, u32Address, u16Port, FALSE, bUdp)) {
        log_me(bUdp ? "GSOCKET_bCreateUdp: Error creating socket"
                    : "GSOCKET_bCreate: Error creating socket");
        return FALSE;
    }
    if (bListen) {
        if (bind(fd, reinterpret_cast<struct sockaddr*>(&sa), sizeof(sa)) < 0) {
            log_me(bUdp ? "GSOCKET_bCreateUdp: Error binding socket"
                        : "GSOCKET_bCreate: Error binding socket");
            close(fd);
            return FALSE;
        }
        if (!bUdp) listen(fd, nBacklog);
    }
    set_flags(fd, bNonBlocking);
    pSocket->nSocket = fd;
    return TRUE;
}

} // namespace

// Interface requests go to the host interface standing for the unit's name.
BOOLEAN GSOCKET_bGetLocalAddress(U32* pu32Address, const char* pDevice) {
    return host_net_ipv4_address(pDevice, pu32Address) ? TRUE : FALSE;
}

BOOLEAN GSOCKET_bGetInterfaceFlags(U32* pu32Flags, const char* pDevice) {
    struct ifreq req;
    if (pu32Flags == nullptr || !host_net_ifreq(pDevice, &req)) return FALSE;
    if (host_net_ioctl(SIOCGIFFLAGS, &req) < 0) return FALSE;
    *pu32Flags = static_cast<U16>(req.ifr_flags);
    return TRUE;
}

BOOLEAN GSOCKET_bGetMacAddress(unsigned char* pcMacAddress, const char* pDevice) {
    struct ifreq req;
    if (pcMacAddress == nullptr || !host_net_ifreq(pDevice, &req)) return FALSE;
    if (host_net_ioctl(SIOCGIFHWADDR, &req) < 0) return FALSE;
    std::memcpy(pcMacAddress, req.ifr_hwaddr.sa_data, 6);
    return TRUE;
}

BOOLEAN GSOCKET_bGetUnitAddress(U32* pu32Address) {
    return host_net_unit_address(pu32Address) ? TRUE : FALSE;
}

BOOLEAN GSOCKET_bOpenSocket(int* pSocket, struct sockaddr_in* pSockAddr, const char* hostname,
                            U32 u32IPaddress, U16 u16PortNumber, BOOLEAN bSetLinger, BOOLEAN bUdp) {
    int fd = socket(AF_INET, bUdp ? SOCK_DGRAM : SOCK_STREAM, 0);
    if (fd < 0) return FALSE;
    int one = 1;
    if (!bUdp) {
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        no_delay(fd);
    }
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof(one));
    if (bSetLinger) {
        struct linger lg = {1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof(lg));
    }
    if (pSockAddr != nullptr) {
        fill_sockaddr(pSockAddr, u32IPaddress, u16PortNumber);
        if (hostname != nullptr) {
            struct addrinfo hints = {};
            hints.ai_family = AF_INET;
            struct addrinfo* res = nullptr;
            if (getaddrinfo(hostname, nullptr, &hints, &res) != 0 || res == nullptr) {
                perror("gethostbyname()");
                close(fd);
                return FALSE;
            }
            pSockAddr->sin_addr = reinterpret_cast<struct sockaddr_in*>(res->ai_addr)->sin_addr;
            freeaddrinfo(res);
        }
    }
    *pSocket = fd;
    return TRUE;
}

BOOLEAN GSOCKET_bCreate(GSOCKET* pSocket, U32 u32Address, U16 u16Port, BOOLEAN bListen,
                        int nBacklog, BOOLEAN bNonBlocking) {
    return create_common(pSocket, u32Address, u16Port, bListen, nBacklog, bNonBlocking, FALSE);
}

BOOLEAN GSOCKET_bCreateUdp(GSOCKET* pSocket, U32 u32Address, U16 u16Port, BOOLEAN bListen,
                           int nBacklog, BOOLEAN bNonBlocking) {
    return create_common(pSocket, u32Address, u16Port, bListen, nBacklog, bNonBlocking, TRUE);
}

BOOLEAN GSOCKET_bSetBroadcastOptions(GSOCKET* pSocket) {
    int one = 1;
    setsockopt(pSocket->nSocket, SOL_SOCKET, SO_BROADCAST, &one, sizeof(one));
    return TRUE;
}

BOOLEAN GSOCKET_bSetNonBlocking(GSOCKET* pSocket, BOOLEAN bNonBlocking) {
    if (!set_flags(pSocket->nSocket, bNonBlocking)) return FALSE;
    pSocket->bNonBlocking = bNonBlocking;
    return TRUE;
}

BOOLEAN GSOCKET_bConnect(GSOCKET* pSocket) {
    if (pSocket->bListen) {
        ERROR_error("common/gsocket", 369, "GSOCKET_bConnect: connect on listening socket");
        U_RESET_vReset(FALSE, FALSE);
    }
    struct sockaddr_in sa;
    fill_sockaddr(&sa, pSocket->Address.u32Address, pSocket->Address.u32Port);
    if (connect(pSocket->nSocket, reinterpret_cast<struct sockaddr*>(&sa), sizeof(sa)) == 0)
        return TRUE;
    if (errno == EINPROGRESS) {
        struct pollfd p = {pSocket->nSocket, POLLOUT, 0};
        int ret;
        do {
            ret = poll(&p, 1, 250);
        } while (ret < 0 && errno == EINTR);
        if (ret <= 0) {
            static LOG_LIMIT s_waitLog = {"GSOCKET_bConnect: select", 0, 0, 0};
            log_limited(&s_waitLog, "GSOCKET_bConnect: select returns ret=%d (errno=%d)\r\n", ret,
                        ret < 0 ? errno : 0);
        } else {
            // Writable also means "refused": the outcome is in SO_ERROR.
            int err = 0;
            socklen_t len = sizeof(err);
            if (getsockopt(pSocket->nSocket, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0)
                return TRUE;
        }
        close(pSocket->nSocket);
        pSocket->nSocket = -1;
    }
    // A peer can name any address to be answered at, as often as it likes.
    static LOG_LIMIT s_failLog = {"GSOCKET_bConnect: connect failures", 0, 0, 0};
    log_limited(&s_failLog, "GSOCKET_bConnect: socket connect failure");
    return FALSE;
}

BOOLEAN GSOCKET_bAcceptErrorIsTransient(int nErrno) {
    return nErrno == EMFILE || nErrno == ENFILE || nErrno == ENOBUFS || nErrno == ENOMEM ? TRUE
                                                                                         : FALSE;
}

BOOLEAN GSOCKET_bAccept(GSOCKET* pListenSocket, GSOCKET* pConnectSocket, BOOLEAN bNonBlocking) {
    if (!pListenSocket->bListen) {
        ERROR_error("common/gsocket", 329, "GSOCKET_bAccept: accept on non-listening socket");
        U_RESET_vReset(FALSE, FALSE);
    }
    struct sockaddr_in sa;
    socklen_t len = sizeof(sa);
    int fd = accept(pListenSocket->nSocket, reinterpret_cast<struct sockaddr*>(&sa), &len);
    if (fd < 0) {
        // Running out of descriptors or memory repeats at every attempt: the
        // caller backs off and reports it at a bounded rate.
        const int err = errno;
        if (!GSOCKET_bAcceptErrorIsTransient(err) && err != EAGAIN && err != EWOULDBLOCK)
            log_me("GSOCKET_bAccept: socket accept failure\n");
        errno = err;
        return FALSE;
    }
    std::memset(pConnectSocket, 0, sizeof(*pConnectSocket));
    pConnectSocket->nSocket = fd;
    // A failure is logged; the connection is kept.
    GSOCKET_bSetNonBlocking(pConnectSocket, bNonBlocking);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof(one));
    no_delay(fd);
    pConnectSocket->Address.u32Address = sa.sin_addr.s_addr;
    pConnectSocket->Address.u32Port = ntohs(sa.sin_port);
    pConnectSocket->bNonBlocking = bNonBlocking;
    pConnectSocket->nBacklog = 0;
    pConnectSocket->bListen = FALSE;
    return TRUE;
}

int GSOCKET_nSend(GSOCKET* pSocket, const char* pData, int nDataLength) {
    ssize_t n = send(pSocket->nSocket, pData, static_cast<size_t>(nDataLength), MSG_NOSIGNAL);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        log_limited(&s_sendFailureLog, "GSOCKET_bSend: socket send failure");
        return -1;
    }
    return static_cast<int>(n);
}

int GSOCKET_nSendGather(GSOCKET* pSocket, const char* pFirst, int nFirst, const char* pSecond,
                        int nSecond) {
    struct iovec pieces[2];
    int n = 0;
    if (nFirst > 0) pieces[n++] = {const_cast<char*>(pFirst), static_cast<size_t>(nFirst)};
    if (nSecond > 0) pieces[n++] = {const_cast<char*>(pSecond), static_cast<size_t>(nSecond)};
    struct msghdr mh = {};
    mh.msg_iov = pieces;
    mh.msg_iovlen = static_cast<size_t>(n);
    ssize_t sent;
    do {
        sent = sendmsg(pSocket->nSocket, &mh, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        log_limited(&s_sendFailureLog, "GSOCKET_bSend: socket send failure");
        return -1;
    }
    return static_cast<int>(sent);
}

int GSOCKET_nReceive(GSOCKET* pSocket, char* pData, int nMaxData) {
    ssize_t n = recv(pSocket->nSocket, pData, static_cast<size_t>(nMaxData), 0);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        log_limited(&s_receiveFailureLog, "GSOCKET_nReceive: socket receive failure");
        return -1;
    }
    return static_cast<int>(n);
}

int GSOCKET_nReceiveFrom(GSOCKET* pSocket, char* pData, int nMaxData, GSOCKET_ADDRESS* pFrom) {
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = recvfrom(pSocket->nSocket, pData, static_cast<size_t>(nMaxData), 0,
                         reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) {
        log_me("GSOCKET_nReceiveFrom: socket receive failure");
        return -1;
    }
    if (pFrom != nullptr) {
        std::memset(pFrom, 0, sizeof *pFrom);
        if (from.sin_family == AF_INET) {
            pFrom->u32Address = from.sin_addr.s_addr;
            pFrom->u32Port = ntohs(from.sin_port);
        }
    }
    return static_cast<int>(n);
}

int GSOCKET_nDataAvailable(GSOCKET* pSocket, char* pData, int nMaxData) {
    return static_cast<int>(
        recv(pSocket->nSocket, pData, static_cast<size_t>(nMaxData), MSG_PEEK | MSG_DONTWAIT));
}

int GSOCKET_nDataAvailableUdp(GSOCKET* pSocket, char* pData, int nMaxData) {
    return static_cast<int>(
        recv(pSocket->nSocket, pData, static_cast<size_t>(nMaxData), MSG_PEEK | MSG_DONTWAIT));
}

BOOLEAN GSOCKET_bClose(GSOCKET* pSocket) {
    if (close(pSocket->nSocket) < 0) {
        log_me("GSOCKET_bClose: error closing socket");
        return FALSE;
    }
    pSocket->nSocket = -1;
    return TRUE;
}

BOOLEAN MUTEX_bInit(GMUTEX*, BOOLEAN) {
    return TRUE;
}
BOOLEAN MUTEX_bDestroy(GMUTEX*) {
    return TRUE;
}

BOOLEAN MUTEX_bLock(GMUTEX* pMutex) {
    ERC e = L_MUTEX_LockWait(static_cast<RESOURCE>(*pMutex));
    return (e == 0 || e == -lsMUTEX_NESTED) ? TRUE : FALSE;
}

BOOLEAN MUTEX_bUnlock(GMUTEX* pMutex) {
    ERC e = L_MUTEX_Unlock(static_cast<RESOURCE>(*pMutex));
    return (e == 0 || e == -lsMUTEX_NESTED) ? TRUE : FALSE;
}

BOOLEAN MUTEX_bTryLock(GMUTEX* pMutex) {
    return L_MUTEX_Lock(static_cast<RESOURCE>(*pMutex)) == -lsMUTEX_BUSY ? FALSE : TRUE;
}

BOOLEAN GSOCKET_bIsOwnAddress(U32 u32Address) {
    return host_net_is_own_address(u32Address) ? TRUE : FALSE;
}
