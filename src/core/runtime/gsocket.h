// Socket layer: a thin layer over IPv4 BSD sockets for the message layer and
// the network services, and GMUTEX, the numbered resource mutex with which
// the message layer guards its lists.
//
// Interface names are the unit's ("eth0", "eth0:avahi"); the host decides
// which real interface stands for them (KORVID_IFACE; none by default, so
// the lookups fail and the unit runs standalone).
#pragma once

#include "core/runtime/types.h"

#include <netinet/in.h>

// u32Address in network byte order (the octets in dotted order in memory),
// u32Port a plain number. Address 0 means any local address.
typedef struct {
    U32 u32Address;
    U32 u32Port;
    U32 u32Unused1;
    U32 u32Unused2;
} GSOCKET_ADDRESS;
static_assert(sizeof(GSOCKET_ADDRESS) == 16);

typedef struct {
    int nSocket;
    GSOCKET_ADDRESS Address; // bound or aimed-at address; for an accepted socket the peer's
    int nBacklog;
    BOOLEAN bListen;
    BOOLEAN bNonBlocking;
} GSOCKET;

// The number of one of the kernel's nestable resource mutexes.
typedef U32 GMUTEX;

// IPv4 address of the named unit interface in network order; FALSE when
// the interface is absent or has none.
BOOLEAN GSOCKET_bGetLocalAddress(U32* pu32Address, const char* pDevice);
// The interface flags (IFF_UP, IFF_RUNNING ...) of the named unit interface.
BOOLEAN GSOCKET_bGetInterfaceFlags(U32* pu32Flags, const char* pDevice);
BOOLEAN GSOCKET_bGetMacAddress(unsigned char* pcMacAddress, const char* pDevice);
// The address of "eth0", else of "eth0:avahi".
BOOLEAN GSOCKET_bGetUnitAddress(U32* pu32Address);
// TRUE when u32Address (network byte order) is one of this machine's own.
BOOLEAN GSOCKET_bIsOwnAddress(U32 u32Address);

BOOLEAN GSOCKET_bOpenSocket(int* pSocket, struct sockaddr_in* pSockAddr, const char* hostname,
                            U32 u32IPaddress, U16 u16PortNumber, BOOLEAN bSetLinger, BOOLEAN bUdp);
BOOLEAN GSOCKET_bCreate(GSOCKET* pSocket, U32 u32Address, U16 u16Port, BOOLEAN bListen,
                        int nBacklog, BOOLEAN bNonBlocking);
BOOLEAN GSOCKET_bCreateUdp(GSOCKET* pSocket, U32 u32Address, U16 u16Port, BOOLEAN bListen,
                           int nBacklog, BOOLEAN bNonBlocking);
BOOLEAN GSOCKET_bSetBroadcastOptions(GSOCKET* pSocket);
BOOLEAN GSOCKET_bSetNonBlocking(GSOCKET* pSocket, BOOLEAN bNonBlocking);
// Connects to the recorded address; a non-blocking connect waits at most
// 250 ms and a refused connection is reported as a failure (descriptor
// closed). A listening socket is a programming error (unit reset).
BOOLEAN GSOCKET_bConnect(GSOCKET* pSocket);
// FALSE with errno kept from accept(); a shortage of descriptors or memory
// (GSOCKET_bAcceptErrorIsTransient) is not logged here.
BOOLEAN GSOCKET_bAccept(GSOCKET* pListenSocket, GSOCKET* pConnectSocket, BOOLEAN bNonBlocking);
BOOLEAN GSOCKET_bAcceptErrorIsTransient(int nErrno);
// Bytes sent, 0 when the socket would block, -1 on error.
int GSOCKET_nSend(GSOCKET* pSocket, const char* pData, int nDataLength);
// One send of two pieces that follow each other on the stream (a header and
// what comes after it), without waiting whatever the socket's mode; the
// result as GSOCKET_nSend's, counting both pieces.
int GSOCKET_nSendGather(GSOCKET* pSocket, const char* pFirst, int nFirst, const char* pSecond,
                        int nSecond);
// Bytes received (0 also when nothing waits on a non-blocking socket), -1 on error.
int GSOCKET_nReceive(GSOCKET* pSocket, char* pData, int nMaxData);
// One datagram; its sender into *pFrom when pFrom is given.
int GSOCKET_nReceiveFrom(GSOCKET* pSocket, char* pData, int nMaxData,
                         GSOCKET_ADDRESS* pFrom = nullptr);
// Peeks without waiting; the data stays in the socket.
int GSOCKET_nDataAvailable(GSOCKET* pSocket, char* pData, int nMaxData);
int GSOCKET_nDataAvailableUdp(GSOCKET* pSocket, char* pData, int nMaxData);
BOOLEAN GSOCKET_bClose(GSOCKET* pSocket);

BOOLEAN MUTEX_bInit(GMUTEX* pMutex, BOOLEAN bRecursive);
BOOLEAN MUTEX_bDestroy(GMUTEX* pMutex);
BOOLEAN MUTEX_bLock(GMUTEX* pMutex);
BOOLEAN MUTEX_bUnlock(GMUTEX* pMutex);
// FALSE only when another task holds the mutex.
BOOLEAN MUTEX_bTryLock(GMUTEX* pMutex);
