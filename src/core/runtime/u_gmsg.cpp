// GMSG client interface and the registry of mailboxes and connections.
//
// The registry is a list guarded by RES_GMSG_MBOX_LIST; each mailbox's
// connection and request lists are guarded by its owner's resource mutex.
// Reference counts let a node be deleted while another thread still uses
// it: the delete only marks it and the last reference returned removes it.
#include "core/runtime/u_gmsg_internal.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/log_limit.h"
#include "core/runtime/sudp.h"
#include "core/runtime/net_address.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct GMSG_REG_MAILBOX_LIST {
    GMSG_REG_MAILBOX_NODE* pHead;
};
GMSG_REG_MAILBOX_LIST s_RegMailboxList = {nullptr};
// A send fails for every request that names an address nobody answers at,
// which a peer may repeat at will: each kind of failure is said at most once
// a period.
LOG_LIMIT s_udpFailLog = {"T_GMSG_vHandleSendMessage: UDP send", 0, 0, 0};
LOG_LIMIT s_noNodeLog = {"T_GMSG_vHandleSendMessage: socket node", 0, 0, 0};
LOG_LIMIT s_requestFailLog = {"T_GMSG_vHandleSendMessage: request", 0, 0, 0};
LOG_LIMIT s_sendFailLog = {"T_GMSG_vHandleSendMessage: send", 0, 0, 0};

struct RegLock {
    RegLock() { L_MUTEX_LockWait(RES_GMSG_MBOX_LIST); }
    ~RegLock() { L_MUTEX_Unlock(RES_GMSG_MBOX_LIST); }
    RegLock(const RegLock&) = delete;
    RegLock& operator=(const RegLock&) = delete;
};

struct ListLock {
    explicit ListLock(GMSG_MAILBOX* m) : mutex(m->MsgSocketInfo.SocketInfoMutex) {
        MUTEX_bLock(&mutex);
    }
    ~ListLock() { MUTEX_bUnlock(&mutex); }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;
    GMUTEX mutex;
};

void mail_disconnect(GMSG_MAILBOX* pMailbox, const GMSG_ADDRESS* pPeer) {
    auto* m = static_cast<MSG_GMSG_DISCONNECT*>(H_MEMORY_pvCalloc(1, sizeof(MSG_GMSG_DISCONNECT)));
    m->header.Cmd = CMD_ID_GMSG_DISCONNECT;
    m->Mailbox = pMailbox->RtxcMailbox;
    m->Address = *pPeer;
    if (L_MBOX_Send(pMailbox->RtxcMailbox, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0)
        H_MEMORY_vFree(m);
}

// Unlinks, tells the owner, closes and frees a connection with no users.
BOOLEAN remove_socket_node(GMSG_MAILBOX* pMailbox, GMSG_SOCKET_NODE* pNode, bool tell_owner) {
    for (GMSG_SOCKET_NODE** pp = &pMailbox->MsgSocketInfo.pHead; *pp != nullptr;
         pp = &(*pp)->pNext) {
        if (*pp != pNode) continue;
        *pp = pNode->pNext;
        if (!pNode->bOwnSocket) {
            // A connection that never named its sender holds nothing of the
            // owner's (and a peer can open and drop such ones at will).
            if (tell_owner && pNode->bAddressSet)
                mail_disconnect(pMailbox, &pNode->MsgSocket.MsgAddress);
            GSOCKET_bClose(&pNode->MsgSocket.Socket);
            if (pMailbox->nConnections > 0) --pMailbox->nConnections;
        }
        GMSG_vResetPartial(&pNode->Partial);
        H_MEMORY_vFree(pNode);
        return TRUE;
    }
    return FALSE;
}

// Unlinks, closes and frees a mailbox with no users (registry locked).
BOOLEAN remove_mailbox_node(GMSG_REG_MAILBOX_NODE* pNode) {
    for (GMSG_REG_MAILBOX_NODE** pp = &s_RegMailboxList.pHead; *pp != nullptr; pp = &(*pp)->pNext) {
        if (*pp != pNode) continue;
        *pp = pNode->pNext;
        {
            ListLock lock(&pNode->Mailbox);
            while (pNode->Mailbox.MsgSocketInfo.pHead != nullptr)
                remove_socket_node(&pNode->Mailbox, pNode->Mailbox.MsgSocketInfo.pHead, false);
        }
        GMSG_bCloseMailbox(&pNode->Mailbox);
        H_MEMORY_vFree(pNode);
        return TRUE;
    }
    return FALSE;
}

// Wakes the socket task's poll along with SEMA_GMSG_SELECT, so a mailbox
// whose owner caught up is read again at once rather than after the next
// poll time-out.
int wake_fd() {
    static int fd = -1;
    static std::once_flag once;
    std::call_once(once, [] { fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); });
    return fd;
}

void signal_select() {
    L_SEMA_Signal(SEMA_GMSG_SELECT);
    const U64 one = 1;
    if (wake_fd() >= 0) (void)!write(wake_fd(), &one, sizeof one);
}

// The unit's address is checked before every send, and asking the
// interface costs two system calls and a settings write each time. The
// answer is kept instead until the kernel reports a change of a link or of
// an IPv4 address on a netlink socket, which the socket task watches; after
// a report the next send asks again, and so does every send while the
// socket task does not watch. The word holds a count of reports (above two
// bits) and the answer kept (kAddressUnknown when none), so an answer asked
// for before a report is never kept after it.
constexpr U64 kAddressUnknown = 0, kAddressNotReady = 1, kAddressReady = 2;
std::atomic<U64> s_AddressKept{kAddressUnknown};
std::atomic<bool> s_AddressWatched{false};

// Forgets the answer kept: the next count, with none, in one step.
void forget_address() {
    U64 kept = s_AddressKept.load(std::memory_order_acquire);
    while (!s_AddressKept.compare_exchange_weak(kept, ((kept >> 2) + 1) << 2,
                                                std::memory_order_acq_rel)) {
    }
}

int address_watch_fd() {
    static int fd = -1;
    static std::once_flag once;
    std::call_once(once, [] {
        fd = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (fd < 0) return;
        struct sockaddr_nl sa = {};
        sa.nl_family = AF_NETLINK;
        sa.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
        if (bind(fd, reinterpret_cast<struct sockaddr*>(&sa), sizeof sa) != 0) {
            close(fd);
            fd = -1;
        }
    });
    return fd;
}

bool address_ready() {
    if (!s_AddressWatched.load(std::memory_order_acquire) || address_watch_fd() < 0)
        return T_ETHERNET_bIsAddressReady() != FALSE;
    U64 kept = s_AddressKept.load(std::memory_order_acquire);
    if ((kept & 3) != kAddressUnknown) return (kept & 3) == kAddressReady;
    const bool ready = T_ETHERNET_bIsAddressReady() != FALSE;
    // Kept only when no change was reported while asking.
    s_AddressKept.compare_exchange_strong(kept, (kept & ~U64{3}) |
                                                    (ready ? kAddressReady : kAddressNotReady));
    return ready;
}

GMSG_REG_MAILBOX_NODE* find_by_id(MBOX Mailbox) {
    for (GMSG_REG_MAILBOX_NODE* n = s_RegMailboxList.pHead; n != nullptr; n = n->pNext)
        if (!n->Mailbox.bMarkForDelete && n->Mailbox.RtxcMailbox == Mailbox) return n;
    return nullptr;
}

// One send at a time on the unit's connections, as when the GMSG task made
// them all: the bytes of two messages never mix on a connection, and two
// senders never open two connections to one peer.
std::mutex s_SendLock;

// The socket task leaves a mailbox out while its owner holds its limit of
// messages, or while another reads it (registry locked).
bool held_back(const GMSG_REG_MAILBOX_NODE* pNode) {
    return pNode->nHeld >= kGmsgHeldLimit || pNode->Mailbox.nReading > pNode->nHeld;
}

bool node_linked(GMSG_REG_MAILBOX_NODE* pNode) {
    for (GMSG_REG_MAILBOX_NODE* n = s_RegMailboxList.pHead; n != nullptr; n = n->pNext)
        if (n == pNode) return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Registry: mailboxes
// ---------------------------------------------------------------------------

GMSG_REG_MAILBOX_NODE* U_GMSG_pAddNewMailboxNode(const GMSG_MAP_INFO* pMsgMapInfo, U16 u16Port,
                                                 MBOX Mailbox, RESOURCE ResLock, SEMA Sema,
                                                 BOOLEAN bUdp) {
    auto* node =
        static_cast<GMSG_REG_MAILBOX_NODE*>(H_MEMORY_pvCalloc(1, sizeof(GMSG_REG_MAILBOX_NODE)));
    if (!GMSG_bInitSocketMailbox(&node->Mailbox, pMsgMapInfo, u16Port, 16, Mailbox, ResLock, Sema,
                                 bUdp)) {
        H_MEMORY_vFree(node);
        return nullptr;
    }
    RegLock lock;
    node->pNext = s_RegMailboxList.pHead;
    s_RegMailboxList.pHead = node;
    return node;
}

GMSG_REG_MAILBOX_NODE* U_GMSG_pFindMailboxNodeById(MBOX Mailbox) {
    RegLock lock;
    return find_by_id(Mailbox);
}

GMSG_REG_MAILBOX_NODE* U_GMSG_pAcquireMailboxNodeById(MBOX Mailbox, BOOLEAN bReading) {
    RegLock lock;
    GMSG_REG_MAILBOX_NODE* n = find_by_id(Mailbox);
    if (n != nullptr) U_GMSG_bAcquireMailboxNode(n, bReading);
    return n;
}

GMSG_REG_MAILBOX_NODE* U_GMSG_pAcquireMailboxNodeByFd(int nSocket, BOOLEAN* pbListenSocket,
                                                      BOOLEAN bReading) {
    RegLock lock;
    for (GMSG_REG_MAILBOX_NODE* n = s_RegMailboxList.pHead; n != nullptr; n = n->pNext) {
        if (n->Mailbox.bMarkForDelete) continue;
        if (n->Mailbox.MsgObject.Socket.nSocket == nSocket) {
            if (pbListenSocket != nullptr) *pbListenSocket = TRUE;
            U_GMSG_bAcquireMailboxNode(n, bReading);
            return n;
        }
        ListLock ll(&n->Mailbox);
        for (GMSG_SOCKET_NODE* s = n->Mailbox.MsgSocketInfo.pHead; s != nullptr; s = s->pNext) {
            if (!s->bMarkForDelete && s->MsgSocket.Socket.nSocket == nSocket) {
                if (pbListenSocket != nullptr) *pbListenSocket = FALSE;
                U_GMSG_bAcquireMailboxNode(n, bReading);
                return n;
            }
        }
    }
    return nullptr;
}

GMSG_REG_MAILBOX_NODE*
U_GMSG_pAcquireMailboxNodeWithExpiredRequest(GMSG_REQUEST_NODE** ppRequestNode) {
    RegLock lock;
    for (GMSG_REG_MAILBOX_NODE* n = s_RegMailboxList.pHead; n != nullptr; n = n->pNext) {
        if (n->Mailbox.bMarkForDelete) continue;
        GMSG_REQUEST_NODE* r = GMSG_pFindExpiredRequest(&n->Mailbox.MsgRequestInfo);
        if (r != nullptr) {
            *ppRequestNode = r;
            U_GMSG_bAcquireMailboxNode(n, FALSE);
            return n;
        }
    }
    return nullptr;
}

BOOLEAN U_GMSG_bAcquireMailboxNode(GMSG_REG_MAILBOX_NODE* pNode, BOOLEAN bReading) {
    if (pNode == nullptr) return FALSE;
    RegLock lock;
    if (bReading)
        ++pNode->Mailbox.nReading;
    else
        ++pNode->Mailbox.nAccess;
    return TRUE;
}

BOOLEAN U_GMSG_bReleaseMailboxNode(GMSG_REG_MAILBOX_NODE* pNode, BOOLEAN bReading) {
    if (pNode == nullptr) return TRUE;
    bool watch_again = false;
    {
        RegLock lock;
        int& count = bReading ? pNode->Mailbox.nReading : pNode->Mailbox.nAccess;
        if (count > 0) --count;
        if (pNode->Mailbox.bMarkForDelete) {
            if (pNode->Mailbox.nReading == 0 && pNode->Mailbox.nAccess == 0)
                remove_mailbox_node(pNode);
        } else if (bReading && pNode->bLeftOut && !held_back(pNode)) {
            pNode->bLeftOut = false;
            watch_again = true;
        }
    }
    if (watch_again) signal_select();
    return TRUE;
}

BOOLEAN U_GMSG_bDeleteMailboxNode(GMSG_REG_MAILBOX_NODE* pNode) {
    if (pNode == nullptr) return FALSE;
    RegLock lock;
    if (pNode->Mailbox.nReading > 0 || pNode->Mailbox.nAccess > 0) {
        pNode->Mailbox.bMarkForDelete = TRUE;
        return FALSE;
    }
    return remove_mailbox_node(pNode);
}

BOOLEAN U_GMSG_bDeleteMailboxNodeById(MBOX Mailbox) {
    RegLock lock;
    GMSG_REG_MAILBOX_NODE* n = find_by_id(Mailbox);
    return n != nullptr ? U_GMSG_bDeleteMailboxNode(n) : FALSE;
}

BOOLEAN U_GMSG_bGetMailboxPollSet(std::vector<struct pollfd>& fds, U32 u32NowMs) {
    RegLock lock;
    BOOLEAN watching = FALSE;
    auto add = [&](int fd) {
        if (fd < 0) return;
        fds.push_back({fd, POLLIN, 0});
        watching = TRUE;
    };
    for (GMSG_REG_MAILBOX_NODE* n = s_RegMailboxList.pHead; n != nullptr; n = n->pNext) {
        GMSG_MAILBOX& mb = n->Mailbox;
        if (mb.bMarkForDelete) continue;
        // A mailbox whose owner holds its limit of messages is not read
        // (flow control).
        n->bLeftOut = held_back(n);
        if (n->bLeftOut) continue;
        if (mb.u32AcceptPauseMs != 0 && static_cast<S32>(u32NowMs - mb.u32AcceptPausedUntil) < 0)
            watching = TRUE; // backing off: watched again once the pause is over
        else
            add(mb.MsgObject.Socket.nSocket);
        ListLock ll(&mb);
        for (GMSG_SOCKET_NODE* s = mb.MsgSocketInfo.pHead; s != nullptr; s = s->pNext)
            if (!s->bMarkForDelete && s->nReading == 0 && !s->bWriteOnly && !s->bOwnSocket)
                add(s->MsgSocket.Socket.nSocket);
    }
    return watching;
}

U32 U_GMSG_u32AcceptFailed(GMSG_MAILBOX* pMailbox, U32 u32NowMs) {
    RegLock lock;
    constexpr U32 kFirstPauseMs = 50, kLongestPauseMs = 1600;
    U32& pause = pMailbox->u32AcceptPauseMs;
    pause = pause == 0 ? kFirstPauseMs : std::min(pause * 2, kLongestPauseMs);
    pMailbox->u32AcceptPausedUntil = u32NowMs + pause;
    return pause;
}

void U_GMSG_vAcceptSucceeded(GMSG_MAILBOX* pMailbox) {
    RegLock lock;
    pMailbox->u32AcceptPauseMs = 0;
}

void U_GMSG_vDropStalledConnections(U32 u32NowMs) {
    RegLock lock;
    for (GMSG_REG_MAILBOX_NODE* n = s_RegMailboxList.pHead; n != nullptr; n = n->pNext) {
        if (n->Mailbox.bMarkForDelete) continue;
        ListLock ll(&n->Mailbox);
        GMSG_SOCKET_NODE* s = n->Mailbox.MsgSocketInfo.pHead;
        while (s != nullptr) {
            GMSG_SOCKET_NODE* next = s->pNext;
            // A connection being read belongs to its reader for now.
            if (!s->bMarkForDelete && s->nReading == 0 &&
                GMSG_bPartialExpired(&s->Partial, u32NowMs)) {
                log_limited(&g_gmsg_peer_log,
                            "GMSG: connection on port %u dropped, message incomplete after %u ms",
                            static_cast<unsigned>(n->Mailbox.MsgAddress.uAddr.Socket.u32Port),
                            static_cast<unsigned>(GMSG_PARTIAL_DEADLINE_MS));
                U_GMSG_bDeleteSocketNode(&n->Mailbox, s);
            }
            s = next;
        }
    }
}

// ---------------------------------------------------------------------------
// Registry: connections
// ---------------------------------------------------------------------------

GMSG_SOCKET_NODE* U_GMSG_pAddNewSocketNode(GMSG_MAILBOX* pMailbox, const GMSG_ADDRESS* pAddress,
                                           BOOLEAN bReading, BOOLEAN bAcquire) {
    auto* node = static_cast<GMSG_SOCKET_NODE*>(H_MEMORY_pvCalloc(1, sizeof(GMSG_SOCKET_NODE)));
    if (pAddress != nullptr) {
        if (!GMSG_bNewSocket(&node->MsgSocket.Socket, pAddress)) {
            H_MEMORY_vFree(node);
            return nullptr;
        }
        node->MsgSocket.MsgAddress = *pAddress;
        node->bAddressSet = TRUE;
        node->bWriteOnly = GMSG_bAddressEqual(pAddress, &pMailbox->MsgAddress);
    } else if (!GMSG_bAcceptMessage(pMailbox, &node->MsgSocket.Socket)) {
        const int err = errno; // the caller tells a shortage from other failures
        H_MEMORY_vFree(node);
        errno = err;
        return nullptr;
    }
    if (bAcquire) {
        if (bReading)
            ++node->nReading;
        else
            ++node->nWriting;
    }
    bool watch = false;
    {
        RegLock lock;
        ListLock ll(pMailbox);
        node->pNext = pMailbox->MsgSocketInfo.pHead;
        pMailbox->MsgSocketInfo.pHead = node;
        ++pMailbox->nConnections;
        // The answers to what is sent on a connection this side opened are
        // read at once, not after the socket task's next poll time-out. (The
        // socket task adds the connections it accepts to its set itself.)
        watch = pAddress != nullptr && !node->bWriteOnly;
    }
    if (watch) signal_select();
    return node;
}

GMSG_SOCKET_NODE* U_GMSG_pAddNewSocketNodeUdp(GMSG_MAILBOX* pMailbox, const GMSG_ADDRESS* pAddress,
                                              BOOLEAN bReading, BOOLEAN bAcquire) {
    auto* node = static_cast<GMSG_SOCKET_NODE*>(H_MEMORY_pvCalloc(1, sizeof(GMSG_SOCKET_NODE)));
    node->MsgSocket.Socket = pMailbox->MsgObject.Socket;
    node->MsgSocket.Socket.bNonBlocking = TRUE;
    node->MsgSocket.MsgAddress = pAddress != nullptr ? *pAddress : pMailbox->MsgAddress;
    node->bOwnSocket = TRUE;
    if (bAcquire) {
        if (bReading)
            ++node->nReading;
        else
            ++node->nWriting;
    }
    RegLock lock;
    ListLock ll(pMailbox);
    node->pNext = pMailbox->MsgSocketInfo.pHead;
    pMailbox->MsgSocketInfo.pHead = node;
    return node;
}

BOOLEAN U_GMSG_bUpdateSocketNodeAddress(GMSG_MAILBOX* pMailbox, GMSG_SOCKET_NODE* pNode,
                                        const GMSG_ADDRESS* pAddress) {
    RegLock lock;
    ListLock ll(pMailbox);
    pNode->MsgSocket.MsgAddress = *pAddress;
    pNode->bAddressSet = TRUE;
    if (GMSG_bAddressEqual(pAddress, &pMailbox->MsgAddress)) pNode->bReadOnly = TRUE;
    return TRUE;
}

GMSG_SOCKET_NODE* U_GMSG_pAcquireSocketNodeByFd(GMSG_MAILBOX* pMailbox, int nSocket,
                                                BOOLEAN bReading) {
    RegLock lock;
    ListLock ll(pMailbox);
    for (GMSG_SOCKET_NODE* s = pMailbox->MsgSocketInfo.pHead; s != nullptr; s = s->pNext) {
        if (!s->bMarkForDelete && s->MsgSocket.Socket.nSocket == nSocket) {
            if (bReading)
                ++s->nReading;
            else
                ++s->nWriting;
            return s;
        }
    }
    return nullptr;
}

GMSG_SOCKET_NODE* U_GMSG_pAcquireSocketNodeByAddress(GMSG_MAILBOX* pMailbox,
                                                     const GMSG_ADDRESS* pAddress,
                                                     BOOLEAN bReading) {
    RegLock lock;
    ListLock ll(pMailbox);
    for (GMSG_SOCKET_NODE* s = pMailbox->MsgSocketInfo.pHead; s != nullptr; s = s->pNext) {
        if (s->bMarkForDelete || s->bOwnSocket || !s->bAddressSet) continue;
        if (!GMSG_bAddressEqual(&s->MsgSocket.MsgAddress, pAddress)) continue;
        if (bReading ? s->bWriteOnly : s->bReadOnly) continue;
        if (bReading)
            ++s->nReading;
        else
            ++s->nWriting;
        return s;
    }
    return nullptr;
}

BOOLEAN U_GMSG_bReleaseSocketNode(GMSG_MAILBOX* pMailbox, GMSG_SOCKET_NODE* pNode,
                                  BOOLEAN bWasReading) {
    if (pNode == nullptr) return TRUE;
    RegLock lock;
    ListLock ll(pMailbox);
    int& count = bWasReading ? pNode->nReading : pNode->nWriting;
    if (count > 0) --count;
    if (pNode->bMarkForDelete && pNode->nReading == 0 && pNode->nWriting == 0)
        remove_socket_node(pMailbox, pNode, true);
    return TRUE;
}

BOOLEAN U_GMSG_bDeleteSocketNode(GMSG_MAILBOX* pMailbox, GMSG_SOCKET_NODE* pNode) {
    RegLock lock;
    ListLock ll(pMailbox);
    if (pNode->nReading > 0 || pNode->nWriting > 0) {
        pNode->bMarkForDelete = TRUE;
        return TRUE;
    }
    return remove_socket_node(pMailbox, pNode, true);
}

int U_GMSG_nSelectWakeFd(void) {
    return wake_fd();
}

int U_GMSG_nAddressWatchFd(void) {
    return address_watch_fd();
}

void U_GMSG_vAddressWatchReadable(void) {
    alignas(struct nlmsghdr) char buf[4096];
    bool changed = false;
    for (;;) {
        const ssize_t n = recv(address_watch_fd(), buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0 || (n < 0 && errno == ENOBUFS)) {
            // A report, or reports lost to an overflow: as good as one.
            changed = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    if (changed) forget_address();
}

void U_GMSG_vAddressWatched(BOOLEAN bWatched) {
    // An answer kept from before (or kept while nobody watched) may be older
    // than a report not yet read.
    s_AddressWatched.store(bWatched != FALSE, std::memory_order_release);
    forget_address();
}

int U_GMSG_nDeliverRoom(GMSG_REG_MAILBOX_NODE* pNode) {
    RegLock lock;
    return std::max(0, kGmsgHeldLimit - pNode->nHeld);
}

bool U_GMSG_bDeliver(GMSG_REG_MAILBOX_NODE* pNode, MSG_GMSG_RECEIVE* pMail) {
    pMail->header.Cmd = CMD_ID_GMSG_RECEIVE;
    pMail->Mailbox = pNode->Mailbox.RtxcMailbox;
    pMail->__pRegNode = pNode;
    bool more;
    {
        RegLock lock;
        U_GMSG_bAcquireMailboxNode(pNode, TRUE);
        more = ++pNode->nHeld < kGmsgHeldLimit;
    }
    if (L_MBOX_Send(pNode->Mailbox.RtxcMailbox, &pMail->header.msghdr, MSG_PRIORITY_NORMAL, 0) !=
        0) {
        GMSG_bFree(&pMail->MsgInfo);
        H_MEMORY_vFree(pMail);
        {
            RegLock lock;
            --pNode->nHeld;
        }
        U_GMSG_bReleaseMailboxNode(pNode, TRUE);
    }
    return more;
}

BOOLEAN U_GMSG_bSendNow(MBOX Mailbox, GMSG_INFO* pMsgInfo) {
    BOOLEAN sent = FALSE;
    GMSG_INFO* info = pMsgInfo;
    if (!address_ready()) {
        // Nothing leaves a unit without an address.
    } else if (GMSG_REG_MAILBOX_NODE* node = U_GMSG_pAcquireMailboxNodeById(Mailbox, FALSE);
               node == nullptr) {
        log_me("T_GMSG_vHandleNewMessage: Mailbox Node not found");
    } else {
        std::lock_guard<std::mutex> one_at_a_time(s_SendLock);
        GMSG_MAILBOX* mb = &node->Mailbox;
        info->pMsgHeader->SrcAddress = mb->MsgAddress;
        const GMSG_ADDRESS* dst = &info->pMsgHeader->DstAddress;
        if (mb->bUdp) {
            if (GMSG_bSendSocketUDP(mb->MsgObject.Socket, info->pStructMsg,
                                    static_cast<int>(info->u32UdpLength), dst))
                sent = TRUE;
            else
                log_limited(&s_udpFailLog, "T_GMSG_vHandleSendMessage: Handle UDP Send Failure");
        } else {
            GMSG_SOCKET_NODE* s = U_GMSG_pAcquireSocketNodeByAddress(mb, dst, FALSE);
            if (s == nullptr) s = U_GMSG_pAddNewSocketNode(mb, dst, FALSE, TRUE);
            if (s == nullptr) {
                log_limited(&s_noNodeLog, "T_GMSG_vHandleSendMessage: Socket Node not found");
            } else {
                bool ok = true;
                if (!GMSG_bHandleRequests(&mb->MsgRequestInfo, info)) {
                    log_limited(&s_requestFailLog,
                                "T_GMSG_vHandleSendMessage: Handle Request Failure");
                    ok = false;
                } else if (!GMSG_bSendSocket(info, &s->MsgSocket.Socket, FALSE)) {
                    log_limited(&s_sendFailLog, "T_GMSG_vHandleSendMessage: Send Failure");
                    ok = false;
                }
                if (!ok) U_GMSG_bDeleteSocketNode(mb, s);
                U_GMSG_bReleaseSocketNode(mb, s, FALSE);
                sent = ok ? TRUE : FALSE;
            }
        }
        U_GMSG_bReleaseMailboxNode(node, FALSE);
    }
    GMSG_bFree(info);
    return sent;
}

void U_GMSG_vQueuedSendDone(MBOX Mailbox) {
    RegLock lock;
    GMSG_REG_MAILBOX_NODE* n = find_by_id(Mailbox);
    if (n != nullptr && n->nQueuedSends > 0) --n->nQueuedSends;
}

// ---------------------------------------------------------------------------
// Client interface
// ---------------------------------------------------------------------------

BOOLEAN U_GMSG_bRegisterMailbox(MBOX Mailbox, RESOURCE ResLock, SEMA Sema,
                                const GMSG_MAP_INFO* pMsgMapInfo, U16 u16Port) {
    return U_GMSG_bRegisterMailboxAll(Mailbox, ResLock, Sema, pMsgMapInfo, u16Port, FALSE);
}

BOOLEAN U_GMSG_bRegisterMailboxAll(MBOX Mailbox, RESOURCE ResLock, SEMA Sema,
                                   const GMSG_MAP_INFO* pMsgMapInfo, U16 u16Port, BOOLEAN bUdp) {
    auto* m = static_cast<MSG_GMSG_REGISTER*>(H_MEMORY_pvCalloc(1, sizeof(MSG_GMSG_REGISTER)));
    m->header.Cmd = CMD_ID_GMSG_REGISTER;
    m->Mailbox = Mailbox;
    m->ResLock = ResLock;
    m->Sema = Sema;
    m->pMsgMapInfo = pMsgMapInfo;
    m->u16Port = u16Port;
    m->bUdp = bUdp;
    BOOLEAN ok = FALSE;
    if (L_MBOX_SendWait(M_GMSG, &m->header.msghdr, MSG_PRIORITY_NORMAL, Sema) == 0)
        ok = m->bSuccess;
    H_MEMORY_vFree(m);
    return ok;
}

BOOLEAN U_GMSG_bUnregisterMailbox(MBOX Mailbox) {
    GMSG_REG_MAILBOX_NODE* n = U_GMSG_pAcquireMailboxNodeById(Mailbox, FALSE);
    if (n == nullptr) return FALSE;
    SEMA sema = n->Mailbox.RtxcSema;
    U_GMSG_bReleaseMailboxNode(n, FALSE);
    auto* m = static_cast<MSG_GMSG_UNREGISTER*>(H_MEMORY_pvCalloc(1, sizeof(MSG_GMSG_UNREGISTER)));
    m->header.Cmd = CMD_ID_GMSG_UNREGISTER;
    m->Mailbox = Mailbox;
    BOOLEAN ok = FALSE;
    if (L_MBOX_SendWait(M_GMSG, &m->header.msghdr, MSG_PRIORITY_NORMAL, sema) == 0)
        ok = m->bSuccess;
    H_MEMORY_vFree(m);
    return ok;
}

BOOLEAN U_GMSG_bSend(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId,
                     const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken,
                     U64 __u64ReplyToken, U32 u32Flags, const GMSG_ALT_TRANSPORT* altTransport,
                     BOOLEAN bUdp, U32 u32UdpLength, BOOLEAN bAsync, U32 u32TimeoutInMs) {
    GMSG_REG_MAILBOX_NODE* n = U_GMSG_pAcquireMailboxNodeById(Mailbox, FALSE);
    if (n == nullptr) return FALSE;

    if (altTransport != nullptr) {
        auto* m = static_cast<MSG_SUDP_OUT_SEND*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SUDP_OUT_SEND)));
        m->header.Cmd = CMD_ID_SUDP_OUT_SEND;
        m->u32Address = pDstAddress->uAddr.Socket.u32Address;
        m->u32Port = pDstAddress->uAddr.Socket.u32Port;
        m->u32Raw = altTransport->bRaw;
        m->u32MultiPacket = altTransport->u32MultiPacket;
        if (altTransport->bRaw) {
            m->ucpMessage = static_cast<U8*>(pData);
            m->u32MessageLength = altTransport->u32DataLength;
        } else {
            GMSG_INFO info;
            if (!GMSG_bCompose(&info, nullptr, pDstAddress, eMsgId, pDataType, pData, u64UserToken,
                               __u64ReplyToken, u32Flags, FALSE, 0)) {
                log_me("Compose failed!\n");
                H_MEMORY_vFree(m);
                U_GMSG_bReleaseMailboxNode(n, FALSE);
                return FALSE;
            }
            // The block travels whole: its header is turned into the wire
            // form in place (the two take the same room).
            const GMSG_HEADER header = *info.pMsgHeader;
            m->ucpMessage = reinterpret_cast<U8*>(info.pMsgHeader);
            m->u32MessageLength = GMSG_HEADER_SIZE + header.u32MsgSize;
            gmsg_header_to_wire(&header, m->ucpMessage);
        }
        // A raw buffer is the sender's until the segmented-UDP task has the
        // mail: when it cannot be posted, FALSE gives it back to the caller.
        const bool posted = L_MBOX_Send(M_SUDPOUT, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0) == 0;
        if (!posted) {
            log_me("U_GMSG_bSend: the segmented-UDP sender's mailbox refused a message\n");
            if (!altTransport->bRaw) H_MEMORY_vFree(m->ucpMessage);
            H_MEMORY_vFree(m);
        }
        U_GMSG_bReleaseMailboxNode(n, FALSE);
        return posted ? TRUE : FALSE;
    }

    // A caller that waits for its send makes it itself, with no hand-off to
    // the GMSG task and back; unless sends of the mailbox wait there
    // already: those go first.
    const SEMA sema = n->Mailbox.RtxcSema;
    bool queue;
    {
        RegLock lock;
        queue = bAsync || n->nQueuedSends > 0;
        if (queue) ++n->nQueuedSends;
    }
    U_GMSG_bReleaseMailboxNode(n, FALSE);
    GMSG_INFO info;
    if (!GMSG_bCompose(&info, nullptr, pDstAddress, eMsgId, pDataType, pData, u64UserToken,
                       __u64ReplyToken, u32Flags, bUdp, u32UdpLength)) {
        if (queue) U_GMSG_vQueuedSendDone(Mailbox);
        return FALSE;
    }
    info.u32TimeoutInMs = u32TimeoutInMs;
    if (!queue) return U_GMSG_bSendNow(Mailbox, &info);
    auto* m = static_cast<MSG_GMSG_SEND*>(H_MEMORY_pvCalloc(1, sizeof(MSG_GMSG_SEND)));
    m->Mailbox = Mailbox;
    m->MsgInfo = info;
    m->header.Cmd = CMD_ID_GMSG_SEND;
    m->bSuccess = FALSE;
    const ERC posted = bAsync
                           ? L_MBOX_Send(M_GMSG, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0)
                           : L_MBOX_SendWait(M_GMSG, &m->header.msghdr, MSG_PRIORITY_NORMAL, sema);
    if (posted != 0) {
        // Not taken: the message and its place in the count are still ours.
        GMSG_bFree(&m->MsgInfo);
        H_MEMORY_vFree(m);
        U_GMSG_vQueuedSendDone(Mailbox);
        return FALSE;
    }
    if (bAsync) return TRUE; // the GMSG task frees the mail
    const BOOLEAN ok = m->bSuccess;
    H_MEMORY_vFree(m);
    return ok;
}

BOOLEAN U_GMSG_bSendMsgNoReply(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId,
                               const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken) {
    return U_GMSG_bSend(Mailbox, pDstAddress, eMsgId, pDataType, pData, u64UserToken, GMSG_NO_TOKEN,
                        0, nullptr, FALSE, 0, FALSE, 0);
}

BOOLEAN U_GMSG_bSendMsgNoWait(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId,
                              const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken,
                              U32 u32TimeoutInMs) {
    U_GMSG_bSend(Mailbox, pDstAddress, eMsgId, pDataType, pData, u64UserToken, GMSG_NO_TOKEN, 0,
                 nullptr, FALSE, 0, TRUE, u32TimeoutInMs);
    return TRUE;
}

BOOLEAN U_GMSG_bSendMsgNoWaitAsync(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress,
                                   GMSG_ID_TYPE eMsgId, const G_DATA_TYPE* pDataType, void* pData,
                                   U64 u64UserToken, U32 u32TimeoutInMs) {
    return U_GMSG_bSend(Mailbox, pDstAddress, eMsgId, pDataType, pData, u64UserToken, GMSG_NO_TOKEN,
                        0, nullptr, FALSE, 0, FALSE, u32TimeoutInMs);
}

BOOLEAN U_GMSG_bRequest(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId,
                        const G_DATA_TYPE* pDataType, void* pData, U64 u64UserToken) {
    return U_GMSG_bSend(Mailbox, pDstAddress, eMsgId, pDataType, pData, u64UserToken, 0,
                        GMSG_FLAG_REQUEST, nullptr, FALSE, 0, FALSE, 0);
}

BOOLEAN U_GMSG_bReply(MBOX Mailbox, GMSG_INFO* pMsgInfo, GMSG_ID_TYPE eMsgId,
                      const G_DATA_TYPE* pDataType, void* pData) {
    const GMSG_HEADER* h = pMsgInfo->pMsgHeader;
    return U_GMSG_bSend(Mailbox, &h->SrcAddress, eMsgId, pDataType, pData, h->u64Token,
                        h->__u64ReplyToken, GMSG_FLAG_REPLY, nullptr, FALSE, 0, FALSE, 0);
}

BOOLEAN U_GMSG_bReplyWithStatus(MBOX Mailbox, GMSG_INFO* pMsgInfo, U32 u32MsgStatus) {
    GMSG_STATUS status = {u32MsgStatus, pMsgInfo->pMsgHeader->u32MsgId,
                          pMsgInfo->pMsgHeader->u64Token};
    return U_GMSG_bReply(Mailbox, pMsgInfo, GMSG_ID_STATUS, &DT_GMSG_STATUS, &status);
}

BOOLEAN U_GMSG_bSendUdpMsgNoReply(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE,
                                  const G_DATA_TYPE*, void* pData, U64 u64UserToken,
                                  U32 u32MsgLength) {
    return U_GMSG_bSend(Mailbox, pDstAddress, 0, nullptr, pData, u64UserToken, GMSG_NO_TOKEN, 0,
                        nullptr, TRUE, u32MsgLength, FALSE, 0);
}

BOOLEAN U_GMSG_bSendMsgNoReplyAlt(MBOX Mailbox, const GMSG_ADDRESS* pDstAddress,
                                  GMSG_ID_TYPE eMsgId, const G_DATA_TYPE* pDataType, void* pData,
                                  U64 u64UserToken, const GMSG_ALT_TRANSPORT* altTransport) {
    return U_GMSG_bSend(Mailbox, pDstAddress, eMsgId, pDataType, pData, u64UserToken, GMSG_NO_TOKEN,
                        0, altTransport, FALSE, 0, TRUE, 0);
}

namespace {
BOOLEAN handle_receive(MSG_GMSG_RECEIVE* pMsgReceive, bool dispatch) {
    auto* node = static_cast<GMSG_REG_MAILBOX_NODE*>(pMsgReceive->__pRegNode);
    bool linked;
    {
        RegLock lock;
        linked = node != nullptr && node_linked(node);
    }
    // A message of a mailbox unregistered meanwhile is freed undispatched.
    if (linked && dispatch && !node->Mailbox.bMarkForDelete)
        GMSG_bHandleMsg(&node->Mailbox, &pMsgReceive->MsgInfo);
    GMSG_bFree(&pMsgReceive->MsgInfo);
    // Returning the last reading reference lets the socket task watch the
    // mailbox again (and wakes it when it had left the mailbox out); a
    // mailbox gone meanwhile takes its sockets out of the watched set.
    bool gone;
    {
        RegLock lock;
        if (linked) {
            if (node->nHeld > 0) --node->nHeld;
            U_GMSG_bReleaseMailboxNode(node, TRUE);
        }
        gone = find_by_id(pMsgReceive->Mailbox) == nullptr;
    }
    if (gone) signal_select();
    return TRUE;
}
} // namespace

BOOLEAN U_GMSG_bHandleReceive(MSG_GMSG_RECEIVE* pMsgReceive) {
    return handle_receive(pMsgReceive, true);
}

BOOLEAN U_GMSG_bSkipReceive(MSG_GMSG_RECEIVE* pMsgReceive) {
    return handle_receive(pMsgReceive, false);
}

BOOLEAN U_GMSG_bDisconnect(MBOX Mailbox, const GMSG_ADDRESS* pAddress) {
    GMSG_REG_MAILBOX_NODE* n = U_GMSG_pAcquireMailboxNodeById(Mailbox, FALSE);
    if (n == nullptr) return FALSE;
    BOOLEAN ok = FALSE;
    GMSG_SOCKET_NODE* s = U_GMSG_pAcquireSocketNodeByAddress(&n->Mailbox, pAddress, FALSE);
    if (s != nullptr) {
        ok = U_GMSG_bDeleteSocketNode(&n->Mailbox, s);
        U_GMSG_bReleaseSocketNode(&n->Mailbox, s, FALSE);
    }
    U_GMSG_bReleaseMailboxNode(n, FALSE);
    return ok;
}

BOOLEAN U_GMSG_bGetMailboxAddress(GMSG_ADDRESS* pAddress, MBOX Mailbox) {
    RegLock lock;
    GMSG_REG_MAILBOX_NODE* n = find_by_id(Mailbox);
    if (n == nullptr) return FALSE;
    if (pAddress != nullptr) *pAddress = n->Mailbox.MsgAddress;
    return TRUE;
}

BOOLEAN U_GMSG_bSignal(MBOX Mailbox) {
    {
        RegLock lock;
        GMSG_REG_MAILBOX_NODE* n = find_by_id(Mailbox);
        if (n != nullptr && n->Mailbox.nReading > 0) return FALSE;
    }
    signal_select();
    return TRUE;
}

void U_GMSG_vOnTimer(void) {
    {
        RegLock lock;
        for (GMSG_REG_MAILBOX_NODE* n = s_RegMailboxList.pHead; n != nullptr; n = n->pNext)
            GMSG_bMessageTimeout(&n->Mailbox);
    }
    for (;;) {
        GMSG_REQUEST_NODE* r = nullptr;
        GMSG_REG_MAILBOX_NODE* n = U_GMSG_pAcquireMailboxNodeWithExpiredRequest(&r);
        if (n == nullptr) break;
        // The time-out status travels to the mailbox itself and is matched
        // to its request like any reply.
        GMSG_STATUS status = {GMSG_STATUS_TIMEOUT, r->MsgRequest.u32MsgId, r->MsgRequest.u64Token};
        U_GMSG_bSend(n->Mailbox.RtxcMailbox, &n->Mailbox.MsgAddress, GMSG_ID_STATUS,
                     &DT_GMSG_STATUS, &status, r->MsgRequest.u64Token,
                     r->MsgRequest.__u64ReplyToken, GMSG_FLAG_REPLY, nullptr, FALSE, 0, TRUE, 0);
        U_GMSG_bReleaseMailboxNode(n, FALSE);
    }
}

void U_GMSG_vShutdown(void) {
    RegLock lock;
    GMSG_REG_MAILBOX_NODE* n = s_RegMailboxList.pHead;
    while (n != nullptr) {
        GMSG_REG_MAILBOX_NODE* next = n->pNext;
        {
            ListLock ll(&n->Mailbox);
            GMSG_SOCKET_NODE* s = n->Mailbox.MsgSocketInfo.pHead;
            while (s != nullptr) {
                GMSG_SOCKET_NODE* snext = s->pNext;
                U_GMSG_bDeleteSocketNode(&n->Mailbox, s);
                s = snext;
            }
        }
        U_GMSG_bDeleteMailboxNode(n);
        n = next;
    }
}
