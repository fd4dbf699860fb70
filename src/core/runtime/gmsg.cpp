// GMSG messages: composing, receiving, sending, the outstanding requests of
// a mailbox and the dispatch through a handler table.
//
// A received message is bounded by its header: the payload size is checked
// against the largest message that can be composed before a byte of it is
// allocated or read, and the payload is deserialized within that size.
#include "core/runtime/gmsg.h"

#include "core/runtime/byte_cursor.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_utils.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace {

// Reply tokens are unique per process; the first request gets 1.
std::atomic<U64> s_u64ReplyTokenCounter{0};

constexpr int kPieceBytes = 32768;
constexpr int kReceiveWaitSeconds = 5;
constexpr int kUdpReceiveMax = 4024;

// Waits until fd is readable (or writable); 1 ready, 0 time-out, -1 error,
// -2 exception (writes only). poll() rather than select(): a descriptor
// number beyond select()'s set size must not overrun it.
int wait_fd(int fd, bool write, int timeout_ms) {
    struct pollfd p = {fd, static_cast<short>(write ? POLLOUT : POLLIN), 0};
    int r;
    do {
        r = poll(&p, 1, timeout_ms);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return -1;
    if (r == 0) return 0;
    if (write && (p.revents & (POLLERR | POLLNVAL)) != 0) return -2;
    return 1;
}

void clear_info(GMSG_INFO* p) {
    std::memset(p, 0, sizeof(*p));
}

void address_to_wire(ByteWriter& w, const GMSG_ADDRESS& a) {
    w.u32le(a.MsgAddressType);
    if (a.MsgAddressType != GMSG_ADDRESS_SOCKET) {
        w.write(a.uAddr.Queue, sizeof a.uAddr.Queue);
        return;
    }
    const GSOCKET_ADDRESS& s = a.uAddr.Socket;
    w.u32be(ntohl(s.u32Address)); // dotted order
    w.u32le(s.u32Port);
    w.u32le(s.u32Unused1);
    w.u32le(s.u32Unused2);
}

GMSG_ADDRESS address_from_wire(ByteReader& r) {
    GMSG_ADDRESS a = {};
    a.MsgAddressType = r.u32le();
    if (a.MsgAddressType != GMSG_ADDRESS_SOCKET) {
        r.copy(a.uAddr.Queue, sizeof a.uAddr.Queue);
        return a;
    }
    GSOCKET_ADDRESS& s = a.uAddr.Socket;
    s.u32Address = htonl(r.u32be());
    s.u32Port = r.u32le();
    s.u32Unused1 = r.u32le();
    s.u32Unused2 = r.u32le();
    return a;
}

} // namespace

void gmsg_header_to_wire(const GMSG_HEADER* pHeader, U8* pu8Wire) {
    ByteWriter w(pu8Wire, GMSG_HEADER_SIZE);
    w.u32le(pHeader->u32MsgSignature);
    w.u32le(pHeader->u32MsgId);
    w.u32le(pHeader->u32MsgFlags);
    w.u32le(pHeader->u32MsgSize);
    address_to_wire(w, pHeader->SrcAddress);
    address_to_wire(w, pHeader->DstAddress);
    w.u64le(pHeader->u64Token);
    w.u64le(pHeader->__u64ReplyToken);
}

BOOLEAN gmsg_header_from_wire(const U8* pu8Wire, U32 u32Length, GMSG_HEADER* pHeader) {
    if (u32Length < GMSG_HEADER_SIZE) return FALSE;
    ByteReader r(pu8Wire, GMSG_HEADER_SIZE);
    GMSG_HEADER h = {};
    h.u32MsgSignature = r.u32le();
    h.u32MsgId = r.u32le();
    h.u32MsgFlags = r.u32le();
    h.u32MsgSize = r.u32le();
    h.SrcAddress = address_from_wire(r);
    h.DstAddress = address_from_wire(r);
    h.u64Token = r.u64le();
    h.__u64ReplyToken = r.u64le();
    if (!r.ok()) return FALSE;
    *pHeader = h;
    return TRUE;
}

void GMSG_vMakeSocketAddress(GMSG_ADDRESS* pAddress, U32 u32Address, U32 u32Port) {
    std::memset(pAddress, 0, sizeof(*pAddress));
    pAddress->MsgAddressType = GMSG_ADDRESS_SOCKET;
    pAddress->uAddr.Socket.u32Address = u32Address;
    pAddress->uAddr.Socket.u32Port = u32Port;
}

BOOLEAN GMSG_bAddressEqual(const GMSG_ADDRESS* pA, const GMSG_ADDRESS* pB) {
    if (pA == nullptr || pB == nullptr) return FALSE;
    if (pA->MsgAddressType != GMSG_ADDRESS_SOCKET || pB->MsgAddressType != GMSG_ADDRESS_SOCKET)
        return FALSE;
    return (pA->uAddr.Socket.u32Address == pB->uAddr.Socket.u32Address &&
            pA->uAddr.Socket.u32Port == pB->uAddr.Socket.u32Port)
               ? TRUE
               : FALSE;
}

// ---------------------------------------------------------------------------
// Composing
// ---------------------------------------------------------------------------

BOOLEAN GMSG_bCreate(GMSG_INFO* pMsgInfo, const GMSG_ADDRESS* pSrcAddress, GMSG_ID_TYPE eMsgId,
                     const G_DATA_TYPE* pDataType, void* pData, U32 u32Flags) {
    clear_info(pMsgInfo);
    const U32 size = pDataType != nullptr ? GMSG_BLOCK_INITIAL : GMSG_HEADER_SIZE;
    auto* h = static_cast<GMSG_HEADER*>(H_MEMORY_pvMalloc(size));
    std::memset(h, 0, GMSG_HEADER_SIZE);
    h->u32MsgSignature = GMSG_SIGNATURE;
    h->u32MsgId = eMsgId;
    h->u32MsgFlags = u32Flags;
    h->u32MsgSize = 0;
    if (pSrcAddress != nullptr) h->SrcAddress = *pSrcAddress;
    h->u64Token = GMSG_NO_TOKEN;
    h->__u64ReplyToken = GMSG_NO_TOKEN;
    pMsgInfo->pMsgHeader = h;
    pMsgInfo->pDataType = pDataType;
    pMsgInfo->pStructMsg = pData;
    return TRUE;
}

BOOLEAN GMSG_bSerialize(GMSG_INFO* pMsgInfo) {
    if (pMsgInfo->pDataType == nullptr) return TRUE;
    U32 block = GMSG_BLOCK_INITIAL;
    for (;;) {
        void* raw = reinterpret_cast<U8*>(pMsgInfo->pMsgHeader) + GMSG_HEADER_SIZE;
        int remaining = static_cast<int>(block - GMSG_HEADER_SIZE);
        int size = 0;
        int r = pMsgInfo->pDataType->pfSerialize(pMsgInfo->pStructMsg, &raw, &remaining, &size,
                                                 pMsgInfo->pDataType);
        if (r == DT_ERR_NO_ROOM && block < GMSG_BLOCK_MAX) {
            block *= 4;
            pMsgInfo->pMsgHeader =
                static_cast<GMSG_HEADER*>(H_MEMORY_pvRealloc(pMsgInfo->pMsgHeader, block));
            continue;
        }
        if (r < 0) {
            log_me("GMSG_bSerialize: serialization error");
            return FALSE;
        }
        pMsgInfo->pMsgHeader->u32MsgSize = static_cast<U32>(size);
        pMsgInfo->pRawMsg =
            size > 0 ? reinterpret_cast<U8*>(pMsgInfo->pMsgHeader) + GMSG_HEADER_SIZE : nullptr;
        return TRUE;
    }
}

BOOLEAN GMSG_bAddress(GMSG_INFO* pMsgInfo, const GMSG_ADDRESS* pDstAddress, U64 u64Token) {
    if (pDstAddress != nullptr) pMsgInfo->pMsgHeader->DstAddress = *pDstAddress;
    pMsgInfo->pMsgHeader->u64Token = u64Token;
    return TRUE;
}

BOOLEAN GMSG_bCompose(GMSG_INFO* pMsgInfo, const GMSG_ADDRESS* pSrcAddress,
                      const GMSG_ADDRESS* pDstAddress, GMSG_ID_TYPE eMsgId,
                      const G_DATA_TYPE* pDataType, void* pData, U64 u64Token, U64 __u64ReplyToken,
                      U32 u32Flags, BOOLEAN bUdp, U32 u32UdpLength) {
    GMSG_bCreate(pMsgInfo, pSrcAddress, eMsgId, bUdp ? nullptr : pDataType, pData, u32Flags);
    if (bUdp) {
        pMsgInfo->u32UdpLength = u32UdpLength;
    } else if (!GMSG_bSerialize(pMsgInfo)) {
        GMSG_bFree(pMsgInfo);
        return FALSE;
    }
    GMSG_bAddress(pMsgInfo, pDstAddress, u64Token);
    pMsgInfo->pMsgHeader->__u64ReplyToken = (u32Flags & GMSG_FLAG_REQUEST) != 0
                                                ? s_u64ReplyTokenCounter.fetch_add(1) + 1
                                                : __u64ReplyToken;
    return TRUE;
}

BOOLEAN GMSG_bFree(GMSG_INFO* pMsgInfo) {
    if (pMsgInfo == nullptr) return FALSE;
    if (pMsgInfo->bReceived) {
        if (pMsgInfo->pStructMsg != nullptr && pMsgInfo->pDataType != nullptr)
            pMsgInfo->pDataType->pfDeallocate(pMsgInfo->pStructMsg, TRUE, pMsgInfo->pDataType);
        if (pMsgInfo->bReply && pMsgInfo->pRequestMsg != nullptr &&
            pMsgInfo->pRequestDataType != nullptr)
            pMsgInfo->pRequestDataType->pfDeallocate(pMsgInfo->pRequestMsg, TRUE,
                                                     pMsgInfo->pRequestDataType);
        pMsgInfo->pStructMsg = nullptr;
        pMsgInfo->pRequestMsg = nullptr;
    }
    H_MEMORY_vFree(pMsgInfo->pMsgHeader);
    pMsgInfo->pMsgHeader = nullptr;
    pMsgInfo->pRawMsg = nullptr;
    return TRUE;
}

BOOLEAN GMSG_bParse(GMSG_INFO* pMsgInfo, const G_DATA_TYPE* pDataType) {
    pMsgInfo->pStructMsg = nullptr;
    if (pDataType == nullptr || pMsgInfo->pMsgHeader == nullptr) return FALSE;
    const U32 size = pMsgInfo->pMsgHeader->u32MsgSize;
    if (pMsgInfo->pRawMsg == nullptr || size == 0 || size > GMSG_MAX_PAYLOAD) return FALSE;
    void* value = nullptr;
    int remaining = static_cast<int>(size);
    int count = 0;
    int r = pDataType->pfDeserialize(&value, pMsgInfo->pRawMsg, &remaining, &count, pDataType);
    if (r < 0) {
        if (value != nullptr) pDataType->pfDeallocate(value, TRUE, pDataType);
        return FALSE;
    }
    pMsgInfo->pStructMsg = value;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Mailboxes and connections
// ---------------------------------------------------------------------------

BOOLEAN GMSG_bInitSocketMailbox(GMSG_MAILBOX* pMyMailbox, const GMSG_MAP_INFO* pMsgMapInfo,
                                U16 u16Port, int nBacklog, MBOX Mailbox, RESOURCE Resource,
                                SEMA Sema, BOOLEAN bUdp) {
    std::memset(pMyMailbox, 0, sizeof(*pMyMailbox));
    GSOCKET* s = &pMyMailbox->MsgObject.Socket;
    if (!bUdp) {
        U32 address = 0;
        if (!GSOCKET_bGetUnitAddress(&address)) {
            log_me("GMSG_bInitSocketMailbox: error getting address");
            return FALSE;
        }
        if (!GSOCKET_bCreate(s, address, u16Port, TRUE, nBacklog, TRUE)) {
            log_me("GMSG_bInitSocketMailbox: failed to create socket");
            return FALSE;
        }
        GMSG_vMakeSocketAddress(&pMyMailbox->MsgAddress, address, u16Port);
    } else {
        if (!GSOCKET_bCreateUdp(s, 0, u16Port, TRUE, 0, TRUE)) {
            log_me("GMSG_bInitSocketMailbox: failed to create socket");
            return FALSE;
        }
        if (!GSOCKET_bSetBroadcastOptions(s)) {
            log_me("GMSG_bInitSocketMailbox: fail to set as broadcast");
            GSOCKET_bClose(s);
            return FALSE;
        }
        GMSG_vMakeSocketAddress(&pMyMailbox->MsgAddress, 0, u16Port);
    }
    pMyMailbox->RtxcMailbox = Mailbox;
    pMyMailbox->RtxcSema = Sema;
    pMyMailbox->MsgMailboxType = 0;
    pMyMailbox->pMsgMapInfoArray = pMsgMapInfo;
    pMyMailbox->MsgRequestInfo.RequestMutex = static_cast<GMUTEX>(Resource);
    pMyMailbox->MsgRequestInfo.pHead = nullptr;
    pMyMailbox->MsgSocketInfo.SocketInfoMutex = static_cast<GMUTEX>(Resource);
    pMyMailbox->MsgSocketInfo.pHead = nullptr;
    pMyMailbox->bUdp = bUdp;
    return TRUE;
}

BOOLEAN GMSG_bCloseMailbox(GMSG_MAILBOX* pMyMailbox) {
    GMSG_REQUEST_INFO* info = &pMyMailbox->MsgRequestInfo;
    MUTEX_bLock(&info->RequestMutex);
    while (info->pHead != nullptr) {
        GMSG_REQUEST_NODE* n = info->pHead;
        // Payload copies of requests that will never be answered go with them.
        if (n->MsgRequest.pData != nullptr && n->MsgRequest.pDataType != nullptr)
            n->MsgRequest.pDataType->pfDeallocate(n->MsgRequest.pData, TRUE,
                                                  n->MsgRequest.pDataType);
        n->MsgRequest.pData = nullptr;
        GMSG_bDeleteRequest(info, n);
    }
    MUTEX_bUnlock(&info->RequestMutex);
    if (pMyMailbox->MsgObject.Socket.nSocket >= 0) GSOCKET_bClose(&pMyMailbox->MsgObject.Socket);
    return TRUE;
}

BOOLEAN GMSG_bNewSocket(GSOCKET* pSocket, const GMSG_ADDRESS* pDstAddress) {
    if (!GSOCKET_bCreate(pSocket, pDstAddress->uAddr.Socket.u32Address,
                         static_cast<U16>(pDstAddress->uAddr.Socket.u32Port), FALSE, 0, TRUE)) {
        static LOG_LIMIT s_createLog = {"GMSG_bNewSocket: create", 0, 0, 0};
        log_limited(&s_createLog, "GMSG_bNewSocket: create socket error");
        return FALSE;
    }
    if (!GSOCKET_bConnect(pSocket)) {
        // The address is a peer's to name: a request can ask for its reply
        // at a port nobody listens on, again and again.
        static LOG_LIMIT s_connectLog = {"GMSG_bNewSocket: connect", 0, 0, 0};
        log_limited(&s_connectLog, "GMSG_bNewSocket: connect to socket error");
        if (pSocket->nSocket >= 0) GSOCKET_bClose(pSocket);
        return FALSE;
    }
    return TRUE;
}

BOOLEAN GMSG_bAcceptMessage(GMSG_MAILBOX* pMailbox, GSOCKET* pReceiveSocket) {
    if (!GSOCKET_bAccept(&pMailbox->MsgObject.Socket, pReceiveSocket, TRUE)) {
        const int err = errno;
        if (!GSOCKET_bAcceptErrorIsTransient(err) && err != EAGAIN && err != EWOULDBLOCK)
            log_me("GMSG_nReceiveSocket: accept error");
        errno = err;
        return FALSE;
    }
    return TRUE;
}

BOOLEAN GMSG_bMsgAvailable(GSOCKET* pSocket, GMSG_HEADER* pHeader) {
    U8 wire[GMSG_HEADER_SIZE];
    int n = GSOCKET_nDataAvailable(pSocket, reinterpret_cast<char*>(wire), GMSG_HEADER_SIZE);
    if (n != static_cast<int>(GMSG_HEADER_SIZE)) return FALSE;
    if (pHeader != nullptr) gmsg_header_from_wire(wire, GMSG_HEADER_SIZE, pHeader);
    return TRUE;
}

BOOLEAN GMSG_bMsgAvailableUdp(GSOCKET* pSocket) {
    char c;
    return GSOCKET_nDataAvailableUdp(pSocket, &c, 1) >= 0 ? TRUE : FALSE;
}

BOOLEAN GMSG_bMsgAvailableAll(GSOCKET* pSocket, GMSG_HEADER* pHeader, BOOLEAN bUdp) {
    return bUdp ? GMSG_bMsgAvailableUdp(pSocket) : GMSG_bMsgAvailable(pSocket, pHeader);
}

// ---------------------------------------------------------------------------
// Receiving
// ---------------------------------------------------------------------------

LOG_LIMIT g_gmsg_peer_log = {"GMSG: what peers send", 0, 0, 0};

namespace {

// Reads exactly n bytes, waiting up to 5 s for each piece. Logs with the
// caller's texts; false on failure.
bool read_exact(GSOCKET* s, U8* dst, U32 n, bool header) {
    U32 got = 0;
    while (got < n) {
        int r = recv(s->nSocket, dst + got, std::min<U32>(n - got, kPieceBytes), MSG_DONTWAIT);
        if (r > 0) {
            got += static_cast<U32>(r);
            continue;
        }
        if (r == 0) {
            log_limited(&g_gmsg_peer_log,
                        header ? "GMSG_nReceiveSocket: msg header size error"
                               : "GMSG_nReceiveSocket: received 0 bytes on read-ready socket");
            break;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            log_limited(&g_gmsg_peer_log, header ? "GMSG_nReceiveSocket: msg header receive error"
                                                 : "GMSG_nReceiveSocket: receive error");
            return false;
        }
        int w = wait_fd(s->nSocket, false, kReceiveWaitSeconds * 1000);
        if (w < 0) {
            log_limited(&g_gmsg_peer_log, "GMSG_nReceiveSocket: select error.");
            break;
        }
        if (w == 0) {
            log_limited(&g_gmsg_peer_log, "GMSG_nReceiveSocket: select timeout");
            break;
        }
    }
    if (got == n) return true;
    if (!header) {
        log_limited(&g_gmsg_peer_log, "GMSG_nReceiveSocket: msg body receive size error");
        log_limited(&g_gmsg_peer_log, "GMSG_nReceiveSocket: receive = %d, msg size = %d",
                    static_cast<int>(got), static_cast<int>(n));
    }
    return false;
}

} // namespace

BOOLEAN GMSG_bReceiveSocket(GSOCKET* pReceiveSocket, GMSG_INFO* pMsgInfo) {
    clear_info(pMsgInfo);
    auto* h = static_cast<GMSG_HEADER*>(H_MEMORY_pvMalloc(GMSG_HEADER_SIZE));
    U8 wire[GMSG_HEADER_SIZE];
    if (!read_exact(pReceiveSocket, wire, GMSG_HEADER_SIZE, true)) {
        H_MEMORY_vFree(h);
        return FALSE;
    }
    gmsg_header_from_wire(wire, GMSG_HEADER_SIZE, h);
    if (h->u32MsgSignature != GMSG_SIGNATURE) {
        log_limited(&g_gmsg_peer_log, "GMSG_nReceiveSocket: msg header signature error");
        H_MEMORY_vFree(h);
        return FALSE;
    }
    const U32 size = h->u32MsgSize;
    if (size > GMSG_MAX_PAYLOAD) {
        // No sender can compose it: the stream is not ours to follow.
        log_limited(&g_gmsg_peer_log, "GMSG_nReceiveSocket: msg size %u above %u", size,
                    GMSG_MAX_PAYLOAD);
        H_MEMORY_vFree(h);
        return FALSE;
    }
    if (size > 0) {
        void* bigger = H_MEMORY_pvMallocNoWait(GMSG_HEADER_SIZE + size);
        if (bigger == nullptr) {
            log_limited(&g_gmsg_peer_log, "GMSG_nReceiveSocket: no memory for %u bytes", size);
            H_MEMORY_vFree(h);
            return FALSE;
        }
        std::memcpy(bigger, h, GMSG_HEADER_SIZE);
        H_MEMORY_vFree(h);
        h = static_cast<GMSG_HEADER*>(bigger);
        if (!read_exact(pReceiveSocket, reinterpret_cast<U8*>(h) + GMSG_HEADER_SIZE, size, false)) {
            H_MEMORY_vFree(h);
            return FALSE;
        }
    }
    pMsgInfo->pMsgHeader = h;
    pMsgInfo->pRawMsg = size > 0 ? reinterpret_cast<U8*>(h) + GMSG_HEADER_SIZE : nullptr;
    pMsgInfo->bReceived = TRUE;
    return TRUE;
}

BOOLEAN GMSG_bReceiveMessage(GMSG_MAILBOX* pMailbox, GSOCKET* pReceiveSocket, GMSG_INFO* pMsgInfo) {
    if (!GMSG_bReceiveSocket(pReceiveSocket, pMsgInfo)) return FALSE;
    return GMSG_bMatchReply(pMailbox, pMsgInfo);
}

BOOLEAN GMSG_bMatchReply(GMSG_MAILBOX* pMailbox, GMSG_INFO* pMsgInfo) {
    if ((pMsgInfo->pMsgHeader->u32MsgFlags & GMSG_FLAG_REPLY) == 0) return TRUE;
    GMSG_REQUEST_INFO* info = &pMailbox->MsgRequestInfo;
    MUTEX_bLock(&info->RequestMutex);
    GMSG_REQUEST_NODE* n = GMSG_pFindRequest(info, pMsgInfo->pMsgHeader->__u64ReplyToken);
    if (n != nullptr) {
        pMsgInfo->bReply = TRUE;
        pMsgInfo->pRequestDataType = n->MsgRequest.pDataType;
        pMsgInfo->pRequestMsg = n->MsgRequest.pData;
        n->MsgRequest.pData = nullptr;
        if (!GMSG_bDeleteRequest(info, n)) {
            log_limited(&g_gmsg_peer_log, "GMSG_bHandleReplies: unable to delete request");
            log_limited(&g_gmsg_peer_log, "GMSG_bHandleSynchronously: Got unmatched reply.");
        }
    } else {
        log_limited(&g_gmsg_peer_log, "GMSG_bHandleReplies: unable to find request");
        log_limited(&g_gmsg_peer_log, "GMSG_bHandleSynchronously: Got unmatched reply.");
    }
    MUTEX_bUnlock(&info->RequestMutex);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Receiving without waiting: what has arrived is kept with the connection
// ---------------------------------------------------------------------------

namespace {

enum class Take { Done, Again, Closed, Error };

// Moves what the pass holds, up to dst[n], into dst; got grows by it.
void from_pass(GMSG_READ_PASS* pass, U8* dst, U32 n, U32& got) {
    const U32 k = std::min(n - got, pass->u32End - pass->u32At);
    if (k == 0) return;
    std::memcpy(dst + got, pass->au8Bytes + pass->u32At, k);
    pass->u32At += k;
    got += k;
}

// Fills dst up to n bytes without waiting: from the pass, then from the
// socket while it may hold more. A small remainder is read through the
// pass, as much as may follow it without completing more messages than the
// pass allows (each is at least a header); a large one straight into dst.
// A read shorter than asked found the socket empty.
Take fill(int fd, U8* dst, U32 n, U32& got, GMSG_READ_PASS* pass) {
    from_pass(pass, dst, n, got);
    while (got < n) {
        // The pass is empty here: from_pass took all of it.
        if (!pass->bReadable || pass->u32MayComplete == 0) return Take::Again;
        const U32 need = n - got;
        const bool direct = need >= GMSG_READ_AHEAD;
        const U32 follow = (pass->u32MayComplete - 1) * GMSG_HEADER_SIZE + GMSG_HEADER_SIZE - 1;
        const U32 ask = direct ? std::min<U32>(need, kPieceBytes)
                               : std::min<U32>(GMSG_READ_AHEAD, need + follow);
        const ssize_t r = recv(fd, direct ? dst + got : pass->au8Bytes, ask, MSG_DONTWAIT);
        if (r > 0) {
            if (static_cast<U32>(r) < ask) pass->bReadable = FALSE;
            if (direct) {
                got += static_cast<U32>(r);
            } else {
                pass->u32At = 0;
                pass->u32End = static_cast<U32>(r);
                from_pass(pass, dst, n, got);
            }
            continue;
        }
        if (r == 0) return Take::Closed;
        if (errno == EINTR) continue;
        pass->bReadable = FALSE;
        return errno == EAGAIN || errno == EWOULDBLOCK ? Take::Again : Take::Error;
    }
    return Take::Done;
}

} // namespace

void GMSG_vResetPartial(GMSG_PARTIAL_RECEIVE* pPartial) {
    if (pPartial->pBlock != nullptr) H_MEMORY_vFree(pPartial->pBlock);
    std::memset(pPartial, 0, sizeof(*pPartial));
}

BOOLEAN GMSG_bPartialHeld(const GMSG_PARTIAL_RECEIVE* pPartial) {
    return pPartial->u32HeaderGot > 0 || pPartial->pBlock != nullptr ? TRUE : FALSE;
}

BOOLEAN GMSG_bPartialExpired(const GMSG_PARTIAL_RECEIVE* pPartial, U32 u32NowMs) {
    return GMSG_bPartialHeld(pPartial) && static_cast<S32>(u32NowMs - pPartial->u32Deadline) >= 0
               ? TRUE
               : FALSE;
}

void GMSG_vBeginReadPass(GMSG_READ_PASS* pPass, U32 u32MayComplete) {
    pPass->u32At = pPass->u32End = 0;
    pPass->bReadable = TRUE;
    pPass->u32MayComplete = u32MayComplete;
}

GMSG_RECEIVE_STEP GMSG_eReceiveSocketStep(GSOCKET* pSocket, GMSG_PARTIAL_RECEIVE* pPartial,
                                          GMSG_INFO* pMsgInfo, U32 u32NowMs,
                                          GMSG_READ_PASS* pPass) {
    GMSG_PARTIAL_RECEIVE* p = pPartial;
    auto fail = [&](const char* why) {
        if (why != nullptr) log_limited(&g_gmsg_peer_log, "%s", why);
        GMSG_vResetPartial(p);
        return GMSG_RECEIVE_FAILED;
    };
    if (p->pBlock == nullptr) {
        const U32 before = p->u32HeaderGot;
        Take t = fill(pSocket->nSocket, p->au8Header, GMSG_HEADER_SIZE, p->u32HeaderGot, pPass);
        if (before == 0 && p->u32HeaderGot > 0)
            p->u32Deadline = u32NowMs + GMSG_PARTIAL_DEADLINE_MS;
        if (t == Take::Again) return GMSG_RECEIVE_PENDING;
        if (p->u32HeaderGot == 0) return GMSG_RECEIVE_CLOSED; // the stream ended at a boundary
        if (t == Take::Closed) return fail("GMSG_nReceiveSocket: msg header size error");
        if (t == Take::Error) return fail("GMSG_nReceiveSocket: msg header receive error");
        GMSG_HEADER h;
        gmsg_header_from_wire(p->au8Header, GMSG_HEADER_SIZE, &h);
        if (h.u32MsgSignature != GMSG_SIGNATURE)
            return fail("GMSG_nReceiveSocket: msg header signature error");
        if (h.u32MsgSize > GMSG_MAX_PAYLOAD) {
            // No sender can compose it: the stream is not ours to follow.
            log_limited(&g_gmsg_peer_log, "GMSG_nReceiveSocket: msg size %u above %u", h.u32MsgSize,
                        GMSG_MAX_PAYLOAD);
            return fail(nullptr);
        }
        p->pBlock =
            static_cast<GMSG_HEADER*>(H_MEMORY_pvMallocNoWait(GMSG_HEADER_SIZE + h.u32MsgSize));
        if (p->pBlock == nullptr) {
            log_limited(&g_gmsg_peer_log, "GMSG_nReceiveSocket: no memory for %u bytes",
                        h.u32MsgSize);
            return fail(nullptr);
        }
        *p->pBlock = h;
        p->u32PayloadGot = 0;
    }
    const U32 size = p->pBlock->u32MsgSize;
    Take t = fill(pSocket->nSocket, reinterpret_cast<U8*>(p->pBlock) + GMSG_HEADER_SIZE, size,
                  p->u32PayloadGot, pPass);
    if (t == Take::Again) return GMSG_RECEIVE_PENDING;
    if (t != Take::Done) {
        log_limited(&g_gmsg_peer_log, "GMSG_nReceiveSocket: msg body receive size error");
        log_limited(&g_gmsg_peer_log, "GMSG_nReceiveSocket: receive = %d, msg size = %d",
                    static_cast<int>(p->u32PayloadGot), static_cast<int>(size));
        return fail(nullptr);
    }
    clear_info(pMsgInfo);
    pMsgInfo->pMsgHeader = p->pBlock;
    pMsgInfo->pRawMsg = size > 0 ? reinterpret_cast<U8*>(p->pBlock) + GMSG_HEADER_SIZE : nullptr;
    pMsgInfo->bReceived = TRUE;
    p->pBlock = nullptr; // the message owns it now
    GMSG_vResetPartial(p);
    if (pPass->u32MayComplete > 0) --pPass->u32MayComplete;
    return GMSG_RECEIVE_COMPLETE;
}

BOOLEAN GMSG_bReceiveUDPSocket(GSOCKET* pListenSocket, GMSG_INFO* pMsgInfo) {
    clear_info(pMsgInfo);
    auto* block = static_cast<U8*>(H_MEMORY_pvMalloc(GMSG_BLOCK_INITIAL));
    std::memset(block, 0, GMSG_BLOCK_INITIAL);
    GSOCKET_ADDRESS from;
    int n = GSOCKET_nReceiveFrom(pListenSocket, reinterpret_cast<char*>(block + GMSG_HEADER_SIZE),
                                 kUdpReceiveMax, &from);
    if (n < 0) {
        log_limited(&g_gmsg_peer_log, "GMSG_nReceiveUDPSocket: msg receive error");
        H_MEMORY_vFree(block);
        return FALSE;
    }
    if (n == 0) {
        log_limited(&g_gmsg_peer_log, "GMSG_nReceiveSocket: msg body receive size error");
        H_MEMORY_vFree(block);
        return FALSE;
    }
    auto* h = reinterpret_cast<GMSG_HEADER*>(block);
    h->u32MsgSize = static_cast<U32>(n);
    h->u32MsgId = GMSG_ID_RADAR_RECEIVE_DATA;
    // A raw datagram has no header of its own: its sender is the one the
    // socket saw, so its owner can tell who sent it.
    GMSG_vMakeSocketAddress(&h->SrcAddress, from.u32Address, from.u32Port);
    pMsgInfo->pMsgHeader = h;
    pMsgInfo->pRawMsg = block + GMSG_HEADER_SIZE;
    pMsgInfo->bReceived = TRUE;
    return TRUE;
}

BOOLEAN GMSG_bReceiveSocketAdapter(U8* messageBody, U32 messageLen, GMSG_INFO* pMsgInfo) {
    clear_info(pMsgInfo);
    if (messageBody == nullptr) return FALSE;
    GMSG_HEADER decoded;
    if (!gmsg_header_from_wire(messageBody, messageLen, &decoded) ||
        decoded.u32MsgSignature != GMSG_SIGNATURE) {
        log_limited(&g_gmsg_peer_log, "GMSG_nReceiveSocketAdapter: msg header signature error");
        H_MEMORY_vFree(messageBody);
        return FALSE;
    }
    if (decoded.u32MsgSize > messageLen - GMSG_HEADER_SIZE) {
        log_limited(&g_gmsg_peer_log,
                    "GMSG_nReceiveSocketAdapter: msg size %u beyond the %u bytes received",
                    decoded.u32MsgSize, messageLen - GMSG_HEADER_SIZE);
        H_MEMORY_vFree(messageBody);
        return FALSE;
    }
    // The block becomes the message's header block: its wire header is
    // replaced by the decoded one, which takes the same room.
    auto* h = reinterpret_cast<GMSG_HEADER*>(messageBody);
    *h = decoded;
    pMsgInfo->pMsgHeader = h;
    pMsgInfo->pRawMsg = h->u32MsgSize != 0 ? messageBody + GMSG_HEADER_SIZE : nullptr;
    pMsgInfo->bReceived = TRUE;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Sending
// ---------------------------------------------------------------------------

BOOLEAN GMSG_bSendSocket(GMSG_INFO* pMsgInfo, GSOCKET* pSendSocket, BOOLEAN bFreeMsgInfo) {
    // The header goes out in its wire form, the payload as serialized, both
    // in one write: a small message is one segment on the wire and one wake
    // of its reader. The socket is waited for only when it takes no more.
    U8 wire[GMSG_HEADER_SIZE];
    gmsg_header_to_wire(pMsgInfo->pMsgHeader, wire);
    const U8* payload = reinterpret_cast<const U8*>(pMsgInfo->pMsgHeader) + GMSG_HEADER_SIZE;
    const int header = static_cast<int>(GMSG_HEADER_SIZE);
    const int total = static_cast<int>(GMSG_HEADER_SIZE + pMsgInfo->pMsgHeader->u32MsgSize);
    const int timeout =
        pMsgInfo->u32TimeoutInMs != 0 ? static_cast<int>(pMsgInfo->u32TimeoutInMs) : 5000;
    int sent = 0;
    bool ready = false; // the socket was just found writable
    const char* failure = nullptr;
    while (sent < total && failure == nullptr) {
        // What is left of the header and what follows it, at most one piece.
        const int head = std::max(0, header - sent);
        const int from = std::max(0, sent - header);
        const int tail = std::min(total - header - from, kPieceBytes - head);
        const int n = GSOCKET_nSendGather(
            pSendSocket, reinterpret_cast<const char*>(wire) + std::min(sent, header), head,
            reinterpret_cast<const char*>(payload) + from, tail);
        if (n > 0) {
            sent += n;
            ready = false;
            continue;
        }
        if (n < 0) {
            failure = "GMSG_bSendSocket: send() error.";
            break;
        }
        if (ready) {
            failure = "GMSG_bSendSocket: sent 0 bytes on write-ready socket";
            break;
        }
        ready = true;
        switch (wait_fd(pSendSocket->nSocket, true, timeout)) {
        case -1:
            failure = "GMSG_bSendSocket: select() error.";
            break;
        case 0:
            failure = "GMSG_bSendSocket: select() timeout";
            break;
        case -2:
            failure = "GMSG_bSendSocket: select() error on socket";
            break;
        default:
            break;
        }
    }
    // A reply to a peer that has gone fails whenever the peer likes: the
    // three lines of a failure go through one limit, as one report.
    static LOG_LIMIT s_sendFailureLog = {"GMSG: sends failed", 0, 0, 0};
    if (failure != nullptr && log_limited_allow(&s_sendFailureLog)) {
        log_me("%s", failure);
        log_me("GMSG_bSendSocket: msg send size error");
        log_me("GMSG_bSendSocket: send = %d, msg size = %d", sent, total);
    }
    if (bFreeMsgInfo) {
        GMSG_bFree(pMsgInfo);
        H_MEMORY_vFree(pMsgInfo);
    }
    return failure == nullptr ? TRUE : FALSE;
}

BOOLEAN GMSG_bSendSocketUDP(GSOCKET socket, const void* pBuffer, int nLen,
                            const GMSG_ADDRESS* dstAddr) {
    if (nLen <= 0 || pBuffer == nullptr) return FALSE;
    struct sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = dstAddr->uAddr.Socket.u32Address;
    sa.sin_port = htons(static_cast<U16>(dstAddr->uAddr.Socket.u32Port));
    if (sendto(socket.nSocket, pBuffer, static_cast<size_t>(nLen), MSG_NOSIGNAL,
               reinterpret_cast<struct sockaddr*>(&sa), sizeof(sa)) < 0) {
        log_me("GMSG_bSendSocketUDP: send error");
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Requests
// ---------------------------------------------------------------------------

BOOLEAN GMSG_bHandleRequests(GMSG_REQUEST_INFO* pMsgRequestInfo, GMSG_INFO* pMsgInfo) {
    if ((pMsgInfo->pMsgHeader->u32MsgFlags & GMSG_FLAG_REQUEST) == 0) return TRUE;
    if (!GMSG_bAddRequest(pMsgRequestInfo, pMsgInfo)) {
        log_me("GMSG_bCommonSend: add request fail");
        return FALSE;
    }
    return TRUE;
}

BOOLEAN GMSG_bAddRequest(GMSG_REQUEST_INFO* pMsgRequestInfo, GMSG_INFO* pMsgInfo) {
    const GMSG_HEADER* h = pMsgInfo->pMsgHeader;
    MUTEX_bLock(&pMsgRequestInfo->RequestMutex);
    if (GMSG_pFindRequest(pMsgRequestInfo, h->__u64ReplyToken) != nullptr) {
        MUTEX_bUnlock(&pMsgRequestInfo->RequestMutex);
        log_me("GMSG_bAddRequest: token not unique.");
        return FALSE;
    }
    auto* node = static_cast<GMSG_REQUEST_NODE*>(H_MEMORY_pvCalloc(1, sizeof(GMSG_REQUEST_NODE)));
    node->MsgRequest.u32MsgId = h->u32MsgId;
    node->MsgRequest.s32RequestTimeout = GMSG_REQUEST_TICKS;
    node->MsgRequest.u64Token = h->u64Token;
    node->MsgRequest.__u64ReplyToken = h->__u64ReplyToken;
    node->MsgRequest.pDataType = pMsgInfo->pDataType;
    if (pMsgInfo->pDataType != nullptr && pMsgInfo->pRawMsg != nullptr) {
        void* copy = nullptr;
        int remaining = static_cast<int>(h->u32MsgSize);
        int count = 0;
        if (pMsgInfo->pDataType->pfDeserialize(&copy, pMsgInfo->pRawMsg, &remaining, &count,
                                               pMsgInfo->pDataType) >= 0)
            node->MsgRequest.pData = copy;
    }
    GMSG_REQUEST_NODE** pp = &pMsgRequestInfo->pHead;
    while (*pp != nullptr)
        pp = &(*pp)->pNext;
    *pp = node;
    MUTEX_bUnlock(&pMsgRequestInfo->RequestMutex);
    return TRUE;
}

BOOLEAN GMSG_bDeleteRequest(GMSG_REQUEST_INFO* pMsgRequestInfo, GMSG_REQUEST_NODE* pNode) {
    MUTEX_bLock(&pMsgRequestInfo->RequestMutex);
    for (GMSG_REQUEST_NODE** pp = &pMsgRequestInfo->pHead; *pp != nullptr; pp = &(*pp)->pNext) {
        if (*pp == pNode) {
            *pp = pNode->pNext;
            MUTEX_bUnlock(&pMsgRequestInfo->RequestMutex);
            H_MEMORY_vFree(pNode);
            return TRUE;
        }
    }
    MUTEX_bUnlock(&pMsgRequestInfo->RequestMutex);
    log_me("GMSG_bDeleteRequest: Node not found.");
    return FALSE;
}

BOOLEAN GMSG_bDeleteRequestByToken(GMSG_REQUEST_INFO* pMsgRequestInfo, U64 u64ReplyToken) {
    MUTEX_bLock(&pMsgRequestInfo->RequestMutex);
    GMSG_REQUEST_NODE* n = GMSG_pFindRequest(pMsgRequestInfo, u64ReplyToken);
    BOOLEAN ok = n != nullptr ? GMSG_bDeleteRequest(pMsgRequestInfo, n) : FALSE;
    MUTEX_bUnlock(&pMsgRequestInfo->RequestMutex);
    return ok;
}

GMSG_REQUEST_NODE* GMSG_pFindRequest(GMSG_REQUEST_INFO* pMsgRequestInfo, U64 u64ReplyToken) {
    for (GMSG_REQUEST_NODE* n = pMsgRequestInfo->pHead; n != nullptr; n = n->pNext)
        if (n->MsgRequest.__u64ReplyToken == u64ReplyToken) return n;
    return nullptr;
}

BOOLEAN GMSG_bMessageTimeout(GMSG_MAILBOX* pMailbox) {
    GMSG_REQUEST_INFO* info = &pMailbox->MsgRequestInfo;
    MUTEX_bLock(&info->RequestMutex);
    for (GMSG_REQUEST_NODE* n = info->pHead; n != nullptr; n = n->pNext)
        if (n->MsgRequest.s32RequestTimeout > 0) --n->MsgRequest.s32RequestTimeout;
    MUTEX_bUnlock(&info->RequestMutex);
    return TRUE;
}

GMSG_REQUEST_NODE* GMSG_pFindExpiredRequest(GMSG_REQUEST_INFO* pMsgRequestInfo) {
    MUTEX_bLock(&pMsgRequestInfo->RequestMutex);
    GMSG_REQUEST_NODE* found = nullptr;
    for (GMSG_REQUEST_NODE* n = pMsgRequestInfo->pHead; n != nullptr; n = n->pNext) {
        if (n->MsgRequest.s32RequestTimeout == 0) {
            n->MsgRequest.s32RequestTimeout = -1;
            found = n;
            break;
        }
    }
    MUTEX_bUnlock(&pMsgRequestInfo->RequestMutex);
    return found;
}

// ---------------------------------------------------------------------------
// Dispatch
// ---------------------------------------------------------------------------

namespace {

void report_unhandled(MBOX Mailbox, GMSG_INFO* pMsgInfo) {
    const GMSG_HEADER* h = pMsgInfo->pMsgHeader;
    if ((h->u32MsgFlags & GMSG_FLAG_REQUEST) != 0)
        U_GMSG_bReplyWithStatus(Mailbox, pMsgInfo, GMSG_STATUS_UNHANDLED);
    const U32 cls = h->u32MsgId / 65536u;
    log_limited(&g_gmsg_peer_log, "Unhandled Message - Class: %s, Offset: %d",
                cls < SERVICE_CLASS_COUNT ? s_cServiceClass[cls] : "?",
                static_cast<int>(h->u32MsgId % 65536u));
}

const GMSG_MAP_INFO s_DefaultRow = {0, GMSG_bDefaultMsgHandler, nullptr, nullptr, nullptr};

} // namespace

BOOLEAN GMSG_bDefaultMsgHandler(MBOX Mailbox, GMSG_INFO* pMsgInfo, void*, void*) {
    report_unhandled(Mailbox, pMsgInfo);
    return TRUE;
}

BOOLEAN GMSG_bHandleMsg(GMSG_MAILBOX* pMsgMailbox, GMSG_INFO* pMsgInfo) {
    const GMSG_MAP_INFO* row = &s_DefaultRow;
    for (const GMSG_MAP_INFO* r = pMsgMailbox->pMsgMapInfoArray; r != nullptr && r->MsgIdType != 0;
         ++r) {
        if (r->MsgIdType == pMsgInfo->pMsgHeader->u32MsgId) {
            row = r;
            break;
        }
    }
    pMsgInfo->pDataType = row->pDataType;
    pMsgInfo->pStructMsg = nullptr;
    if (row->pDataType != nullptr && !GMSG_bParse(pMsgInfo, row->pDataType)) {
        // A payload that does not parse is not handed to the handler: the
        // request is refused like any unhandled one.
        log_limited(&g_gmsg_peer_log, "GMSG_bHandleMsg: payload of 0x%X does not parse (%u bytes)",
                    pMsgInfo->pMsgHeader->u32MsgId, pMsgInfo->pMsgHeader->u32MsgSize);
        pMsgInfo->pDataType = nullptr;
        report_unhandled(pMsgMailbox->RtxcMailbox, pMsgInfo);
        return TRUE;
    }
    if (!row->pfHandler(pMsgMailbox->RtxcMailbox, pMsgInfo, row->pvParam1, row->pvParam2))
        report_unhandled(pMsgMailbox->RtxcMailbox, pMsgInfo);
    return TRUE;
}
