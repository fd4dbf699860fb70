// The GMSG tasks: GMSGTASK registers mailboxes, makes the sends whose
// callers do not wait and runs the 250 ms request tick; GMSGSOCKETTASK
// watches the sockets, accepts connections, reads incoming messages and
// mails each straight to the task that owns its mailbox, so a message
// reaches its owner in one hand-off. GMSGTESTTASK ends at once.
//
// Neither task ever waits on one peer: a message that arrives in pieces is
// collected piece by piece in its connection (and the connection ends when
// it is not complete in time); the sockets are watched with poll(), so no
// descriptor number is beyond reach; a mailbox keeps a bounded number of
// connections; and when accepting fails for want of descriptors the
// listening socket rests for a while instead of being retried at once.
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/log_limit.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/service.h"
#include "core/runtime/u_gmsg_internal.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<bool> s_bShutdown{false};
TIMER_INFO* s_pGmsgTimer = nullptr;

constexpr int kMessagesPerNotice = 5;

void handle_register(MSG_GMSG_REGISTER* m) {
    GMSG_REG_MAILBOX_NODE* n = U_GMSG_pAddNewMailboxNode(m->pMsgMapInfo, m->u16Port, m->Mailbox,
                                                         m->ResLock, m->Sema, m->bUdp);
    m->bSuccess = n != nullptr ? TRUE : FALSE;
    U_GMSG_bSignal(m->Mailbox);
}

void handle_unregister(MSG_GMSG_UNREGISTER* m) {
    m->bSuccess = U_GMSG_bDeleteMailboxNodeById(m->Mailbox);
    U_GMSG_bSignal(m->Mailbox);
}

// Each message names the address its answers and any data registered by it
// are sent to. A peer may name only the address its connection comes from,
// or one the discovery directory lists for a unit (a unit with several
// addresses); else any peer could point a unit's streams at a third host.
// The port is the peer's to name.
// The peer's address is the one its connection was accepted from or made
// to, as the socket recorded it.
bool sender_address_allowed(const GSOCKET& connection, const GMSG_ADDRESS& named) {
    if (named.MsgAddressType != GMSG_ADDRESS_SOCKET) return false;
    const U32 peer = connection.Address.u32Address;
    const U32 address = named.uAddr.Socket.u32Address;
    if (address == peer || U_SERVICE_DIRECTORY_bListsAddress(address)) return true;
    // Said once for each address named, and not without end.
    static LOG_LIMIT s_refusals = {"GMSG: sender addresses refused", 0, 0, 0};
    static U32 s_last_refused = 0;
    if (address != s_last_refused) {
        s_last_refused = address;
        char from[INET_ADDRSTRLEN] = "?", claimed[INET_ADDRSTRLEN] = "?";
        inet_ntop(AF_INET, &peer, from, sizeof from);
        inet_ntop(AF_INET, &address, claimed, sizeof claimed);
        log_limited(&s_refusals, "GMSG: a peer at %s names %s as its address; refused", from,
                    claimed);
    }
    return false;
}

// Takes what has arrived on a connection of a TCP mailbox and mails each
// complete message to the mailbox's owner, at most kMessagesPerNotice at a
// time and no more than the owner may still hold; an incomplete one stays
// with the connection until the rest comes.
// A connection that failed or that the peer closed is ended. Returns the
// caller's reading reference of the connection.
void read_connection(GMSG_REG_MAILBOX_NODE* node, GMSG_SOCKET_NODE* s) {
    GMSG_MAILBOX* mb = &node->Mailbox;
    const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    GMSG_READ_PASS pass;
    GMSG_vBeginReadPass(&pass,
                        static_cast<U32>(std::min(kMessagesPerNotice, U_GMSG_nDeliverRoom(node))));
    for (;;) {
        GMSG_INFO info;
        // Once the pass may complete no more, what it read goes into the
        // connection's partial message and nothing more is read.
        const GMSG_RECEIVE_STEP step =
            GMSG_eReceiveSocketStep(&s->MsgSocket.Socket, &s->Partial, &info, now, &pass);
        if (step == GMSG_RECEIVE_PENDING) break;
        if (step != GMSG_RECEIVE_COMPLETE) {
            if (step == GMSG_RECEIVE_FAILED)
                log_limited(&g_gmsg_peer_log, "T_GMSG_vHandleNewMessage: Receive Message Failure");
            U_GMSG_bDeleteSocketNode(mb, s); // marked: it goes with the reference below
            break;
        }
        if (!sender_address_allowed(s->MsgSocket.Socket, info.pMsgHeader->SrcAddress)) {
            GMSG_bFree(&info);
            continue;
        }
        GMSG_bMatchReply(mb, &info);
        auto* mail = static_cast<MSG_GMSG_RECEIVE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_GMSG_RECEIVE)));
        mail->MsgInfo = info;
        if (!s->bAddressSet)
            U_GMSG_bUpdateSocketNodeAddress(mb, s, &mail->MsgInfo.pMsgHeader->SrcAddress);
        if (!U_GMSG_bDeliver(node, mail)) pass.u32MayComplete = 0;
    }
    U_GMSG_bReleaseSocketNode(mb, s, TRUE);
}

// Mails the datagram waiting on a UDP mailbox's socket to its owner.
void read_datagram(GMSG_REG_MAILBOX_NODE* node) {
    auto* mail = static_cast<MSG_GMSG_RECEIVE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_GMSG_RECEIVE)));
    if (GMSG_bReceiveUDPSocket(&node->Mailbox.MsgObject.Socket, &mail->MsgInfo))
        U_GMSG_bDeliver(node, mail);
    else
        H_MEMORY_vFree(mail);
}

// The socket task reads and delivers by itself; a notice that still comes
// is served the same way, and its references are returned.
void handle_new_message(MSG_GMSG_NEW_MESSAGE* m) {
    auto* node = static_cast<GMSG_REG_MAILBOX_NODE*>(m->__pRegNode);
    auto* s = static_cast<GMSG_SOCKET_NODE*>(m->__pSocketNode);
    if (node == nullptr) {
        log_me("T_GMSG_vHandleNewMessage: Mailbox Node not found");
        U_GMSG_bSignal(m->Mailbox);
        return;
    }
    GMSG_MAILBOX* mb = &node->Mailbox;
    if (mb->bMarkForDelete) {
        // Unregistered meanwhile: nothing is read.
    } else if (!mb->bUdp) {
        if (s != nullptr) read_connection(node, s);
        s = nullptr;
    } else if (GMSG_bMsgAvailableAll(&mb->MsgObject.Socket, nullptr, TRUE)) {
        read_datagram(node);
    }
    if (s != nullptr) U_GMSG_bReleaseSocketNode(mb, s, TRUE);
    const MBOX owner = mb->RtxcMailbox;
    U_GMSG_bReleaseMailboxNode(node, TRUE);
    U_GMSG_bSignal(owner);
}

void handle_new_message_ext(MSG_GMSG_NEW_MESSAGE_EXT* m) {
    GMSG_REG_MAILBOX_NODE* node = U_GMSG_pAcquireMailboxNodeById(m->Mailbox, FALSE);
    if (node == nullptr) {
        log_me("T_GMSG_vHandleNewMessage: Socket Node not found");
        H_MEMORY_vFree(m->cpMessageBody);
    } else {
        auto* mail = static_cast<MSG_GMSG_RECEIVE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_GMSG_RECEIVE)));
        if (GMSG_bReceiveSocketAdapter(m->cpMessageBody, m->u32MessageLength, &mail->MsgInfo))
            U_GMSG_bDeliver(node, mail);
        else
            H_MEMORY_vFree(mail);
        U_GMSG_bReleaseMailboxNode(node, FALSE);
    }
    m->cpMessageBody = nullptr;
    U_GMSG_bSignal(m->Mailbox);
}

void handle_send(MSG_GMSG_SEND* m) {
    m->bSuccess = U_GMSG_bSendNow(m->Mailbox, &m->MsgInfo);
    U_GMSG_vQueuedSendDone(m->Mailbox);
}

} // namespace

void T_GMSG_vMain(void) {
    s_bShutdown.store(false);
    db_publish_task_mailbox(FCID("TMSG"), M_GMSG, "GMSG Task Maibox");
    s_pGmsgTimer = L_TIMER_Start(nullptr, 250, 250, SEMA_TIMER_GMSG);
    const SEMA waitList[] = {SEMA_TIMER_GMSG, SEMA_MBOX_GMSG, 0};
    for (;;) {
        ERC fired = L_SEMA_WaitMultiple(waitList);
        if (fired == SEMA_TIMER_GMSG) {
            if (!s_bShutdown.load()) {
                U_GMSG_vOnTimer();
                U_GMSG_vDropStalledConnections(H_TICK_u32ReadFreeRunningTimerInMilliSeconds());
            }
            continue;
        }
        if (fired != SEMA_MBOX_GMSG) {
            if (fired < 0) return; // the task is being ended
            continue;
        }
        while (MSGHEADER* mh = L_MBOX_Receive(M_GMSG)) {
            auto* g = reinterpret_cast<GENERIC_MESSAGE*>(mh);
            switch (g->Cmd) {
            case CMD_ID_SHUTDOWN:
                s_bShutdown.store(true);
                if (s_pGmsgTimer != nullptr) {
                    L_TIMER_Stop(s_pGmsgTimer);
                    L_TIMER_Release(s_pGmsgTimer);
                    s_pGmsgTimer = nullptr;
                }
                U_GMSG_vShutdown();
                break;
            case CMD_ID_GMSG_REGISTER:
                handle_register(reinterpret_cast<MSG_GMSG_REGISTER*>(g));
                break;
            case CMD_ID_GMSG_UNREGISTER:
                handle_unregister(reinterpret_cast<MSG_GMSG_UNREGISTER*>(g));
                break;
            case CMD_ID_GMSG_NEW_MESSAGE:
                handle_new_message(reinterpret_cast<MSG_GMSG_NEW_MESSAGE*>(g));
                break;
            case CMD_ID_GMSG_NEW_MESSAGE_EXT:
                handle_new_message_ext(reinterpret_cast<MSG_GMSG_NEW_MESSAGE_EXT*>(g));
                break;
            case CMD_ID_GMSG_SEND:
                handle_send(reinterpret_cast<MSG_GMSG_SEND*>(g));
                break;
            default:
                break;
            }
            H_MEMORY_vDumpMail(g);
        }
    }
}

namespace {

// A failure that repeats at every pass is reported at most once in this
// period, with the count of the ones not reported.
constexpr U32 kReportPeriodMs = 10000;

struct RateLimitedReport {
    U32 u32Last = 0;
    U32 u32Unreported = 0;
    bool bAny = false;
    // TRUE when a line is due now; n is then the count it stands for.
    bool due(U32 now, U32* n) {
        ++u32Unreported;
        if (bAny && now - u32Last < kReportPeriodMs) return false;
        bAny = true;
        u32Last = now;
        *n = u32Unreported;
        u32Unreported = 0;
        return true;
    }
};

RateLimitedReport s_AcceptFailures;
RateLimitedReport s_Refusals;

unsigned port_of(const GMSG_MAILBOX* mb) {
    return static_cast<unsigned>(mb->MsgAddress.uAddr.Socket.u32Port);
}

// A peer beyond the connection limit: taken off the queue and closed at
// once, so it learns at once and is not left half-open and unread.
bool refuse_connection(GMSG_MAILBOX* mb) {
    GSOCKET extra;
    if (!GSOCKET_bAccept(&mb->MsgObject.Socket, &extra, TRUE)) return false;
    GSOCKET_bClose(&extra);
    U32 n = 0;
    if (s_Refusals.due(H_TICK_u32ReadFreeRunningTimerInMilliSeconds(), &n))
        log_me("GMSG: port %u holds %d connections, %u refused", port_of(mb), GMSG_MAX_CONNECTIONS,
               static_cast<unsigned>(n));
    return true;
}

// Takes in the peers waiting on a listening socket, a burst at a time, so
// that a queue filled by many peers at once drains before it overflows.
void accept_connections(GMSG_MAILBOX* mb) {
    constexpr int kAcceptsPerPass = 32;
    int err = 0;
    for (int i = 0; i < kAcceptsPerPass; ++i) {
        if (mb->nConnections >= GMSG_MAX_CONNECTIONS) {
            if (!refuse_connection(mb)) break;
            continue;
        }
        if (U_GMSG_pAddNewSocketNode(mb, nullptr, FALSE, FALSE) == nullptr) {
            err = errno;
            break;
        }
        if (mb->u32AcceptPauseMs != 0) U_GMSG_vAcceptSucceeded(mb);
    }
    if (!GSOCKET_bAcceptErrorIsTransient(err)) return;
    const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    const U32 pause = U_GMSG_u32AcceptFailed(mb, now);
    U32 n = 0;
    if (s_AcceptFailures.due(now, &n))
        log_me("GMSG: accept on port %u fails (%s), %u times since the last report; "
               "pausing %u ms",
               port_of(mb), std::strerror(err), static_cast<unsigned>(n),
               static_cast<unsigned>(pause));
}

// Lets the unit hold many peers: the soft descriptor limit is raised
// towards the hard one (bounded, the connection limit stands anyway).
void raise_descriptor_limit() {
    constexpr rlim_t kWanted = 16384;
    struct rlimit rl;
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0) return;
    const rlim_t want = rl.rlim_max == RLIM_INFINITY ? kWanted : std::min(rl.rlim_max, kWanted);
    if (rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < want) {
        const rlim_t was = rl.rlim_cur;
        rl.rlim_cur = want;
        if (setrlimit(RLIMIT_NOFILE, &rl) == 0)
            log_me("GMSG: descriptor limit raised from %lu to %lu", static_cast<unsigned long>(was),
                   static_cast<unsigned long>(want));
    }
}

// Reads a readable descriptor: accepts on a listening socket, mails the
// messages that have arrived on a connection or a UDP mailbox straight to
// the mailbox's owner, and drops what cannot be read.
void socket_readable(int fd, bool exception_only) {
    BOOLEAN listen = FALSE;
    GMSG_REG_MAILBOX_NODE* node = U_GMSG_pAcquireMailboxNodeByFd(fd, &listen, TRUE);
    if (node == nullptr) return;
    GMSG_MAILBOX* mb = &node->Mailbox;
    if (exception_only) {
        if (!listen) {
            GMSG_SOCKET_NODE* s = U_GMSG_pAcquireSocketNodeByFd(mb, fd, TRUE);
            if (s != nullptr) {
                U_GMSG_bReleaseSocketNode(mb, s, TRUE);
                U_GMSG_bDeleteSocketNode(mb, s);
            }
        }
    } else if (mb->bUdp) {
        GMSG_SOCKET_NODE* s = U_GMSG_pAcquireSocketNodeByFd(mb, fd, TRUE);
        if (s == nullptr) {
            U_GMSG_pAddNewSocketNodeUdp(mb, nullptr, FALSE, FALSE);
        } else if (GMSG_bMsgAvailableUdp(&mb->MsgObject.Socket)) {
            read_datagram(node);
            U_GMSG_bReleaseSocketNode(mb, s, TRUE);
        } else {
            U_GMSG_bReleaseSocketNode(mb, s, TRUE);
            U_GMSG_bDeleteSocketNode(mb, s);
        }
    } else if (listen) {
        accept_connections(mb);
    } else if (GMSG_SOCKET_NODE* s = U_GMSG_pAcquireSocketNodeByFd(mb, fd, TRUE); s != nullptr) {
        read_connection(node, s);
    }
    U_GMSG_bReleaseMailboxNode(node, TRUE);
}

} // namespace

void T_GMSG_vSocketMain(void) {
    raise_descriptor_limit();
    std::vector<struct pollfd> fds;
    bool wait = true;
    bool watching = false; // the unit's links and addresses, for the sends
    for (;;) {
        if (wait || s_bShutdown.load()) {
            if (watching) U_GMSG_vAddressWatched(FALSE);
            watching = false;
            if (L_SEMA_Wait(SEMA_GMSG_SELECT) < 0) return;
            L_SEMA_SetPending(SEMA_GMSG_SELECT);
            wait = false;
            if (s_bShutdown.load()) {
                wait = true;
                continue;
            }
        }
        fds.clear();
        if (!U_GMSG_bGetMailboxPollSet(fds, H_TICK_u32ReadFreeRunningTimerInMilliSeconds())) {
            wait = true;
            continue;
        }
        const int wake = U_GMSG_nSelectWakeFd();
        if (wake >= 0) fds.push_back({wake, POLLIN, 0});
        const int changes = U_GMSG_nAddressWatchFd();
        if (changes >= 0) {
            fds.push_back({changes, POLLIN, 0});
            if (!watching) U_GMSG_vAddressWatched(TRUE);
            watching = true;
        }
        const struct timespec tv = {0, 7500000};
        int r = ppoll(fds.data(), fds.size(), &tv, nullptr);
        if (r <= 0) {
            // A kernel wait between passes lets a termination reach the task.
            L_CLOCK_Sleep(r < 0 && errno != EINTR ? 1 : 0);
            continue;
        }
        for (const struct pollfd& p : fds) {
            if (p.revents == 0) continue;
            if (p.fd == wake) {
                U64 count;
                (void)!read(wake, &count, sizeof count);
            } else if (p.fd == changes) {
                U_GMSG_vAddressWatchReadable();
            } else if ((p.revents & (POLLIN | POLLHUP)) != 0) {
                socket_readable(p.fd, false);
            } else if ((p.revents & (POLLERR | POLLPRI)) != 0) {
                socket_readable(p.fd, true);
            }
        }
    }
}

void T_GMSG_vTestMain(void) {
    L_TASK_Terminate(0);
}
