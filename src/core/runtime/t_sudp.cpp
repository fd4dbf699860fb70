// Segmented-UDP tasks: SUDPOUT cuts messages into 1040-byte datagrams,
// SUDPIN receives them on up to 10 registered ports (joining their
// multicast groups) and hands each complete message to its receiver.
#include "core/runtime/byte_cursor.h"
#include "core/runtime/gmsg.h"
#include "core/runtime/gsocket.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/sudp.h"
#include "core/runtime/sudp_reassembly.h"
#include "core/runtime/net_address.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr U32 kReceiveBuffer = 1350;

void wait_for_address() {
    while (!T_ETHERNET_bIsAddressReady())
        L_CLOCK_Sleep(100);
}

U32 local_address() {
    U32 address = 0;
    if (!GSOCKET_bGetUnitAddress(&address)) log_me("Can't get local address!!!!\n");
    return address;
}

} // namespace

// ---------------------------------------------------------------------------
// Send task
// ---------------------------------------------------------------------------

S32 T_SUDP_OUT_s32SudpSend(const U8* message, U32 len, U32 messageSequenceNumber, int udpSocket,
                           const struct sockaddr_in* destAddr) {
    const U32 parts = (len + SUDP_PAYLOAD_SIZE - 1) / SUDP_PAYLOAD_SIZE;
    U8 datagram[SUDP_DATAGRAM_SIZE];
    for (U32 k = 0; k < parts; ++k) {
        const U32 offset = k * SUDP_PAYLOAD_SIZE;
        const U32 n = len - offset < SUDP_PAYLOAD_SIZE ? len - offset : SUDP_PAYLOAD_SIZE;
        ByteWriter w(datagram, sizeof datagram);
        w.u32le(messageSequenceNumber);
        w.u32le(k); // part number
        w.u32le(parts);
        w.u32le(len); // of the whole message
        w.write(message + offset, n);
        w.fill(0, SUDP_PAYLOAD_SIZE - n);
        sendto(udpSocket, datagram, sizeof(datagram), MSG_NOSIGNAL,
               reinterpret_cast<const struct sockaddr*>(destAddr), sizeof(*destAddr));
    }
    return 0;
}

void T_SUDP_OUT_vMain(void) {
    // Until the unit has an address nothing can go out; messages handed over
    // meanwhile are dropped rather than held, so a unit without a network
    // does not fill its allocator with them.
    bool shutdown = false;
    while (!T_ETHERNET_bIsAddressReady()) {
        while (MSGHEADER* mh = L_MBOX_Receive(M_SUDPOUT)) {
            auto* g = reinterpret_cast<GENERIC_MESSAGE*>(mh);
            if (g->Cmd == CMD_ID_SHUTDOWN) shutdown = true;
            if (g->Cmd == CMD_ID_SUDP_OUT_SEND) {
                H_MEMORY_vFree(reinterpret_cast<MSG_SUDP_OUT_SEND*>(g)->ucpMessage);
                reinterpret_cast<MSG_SUDP_OUT_SEND*>(g)->ucpMessage = nullptr;
            }
            H_MEMORY_vDumpMail(g);
        }
        L_CLOCK_Sleep(100);
    }
    int sock = socket(AF_INET, SOCK_DGRAM, 0);
    struct in_addr local;
    local.s_addr = local_address();
    unsigned char loop = 0;
    if (setsockopt(sock, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof(loop)) < 0)
        log_me("T_SUDP_OUT_vMain: Error IP_MULTICAST_LOOP\n");
    if (setsockopt(sock, IPPROTO_IP, IP_MULTICAST_IF, &local, sizeof(local)) < 0)
        log_me("T_SUDP_OUT_vMain: Error IP_MULTICAST_IF\n");
    U32 sequence = 0;
    for (;;) {
        L_SEMA_Wait(SEMA_MBOX_SUDPOUT);
        while (MSGHEADER* mh = L_MBOX_Receive(M_SUDPOUT)) {
            auto* g = reinterpret_cast<GENERIC_MESSAGE*>(mh);
            if (g->Cmd == CMD_ID_SHUTDOWN) {
                shutdown = true;
            } else if (g->Cmd == CMD_ID_SUDP_OUT_SEND) {
                auto* m = reinterpret_cast<MSG_SUDP_OUT_SEND*>(g);
                if (!shutdown && m->ucpMessage != nullptr && sock >= 0) {
                    struct sockaddr_in dst = {};
                    dst.sin_family = AF_INET;
                    dst.sin_addr.s_addr = m->u32Address;
                    dst.sin_port = htons(static_cast<U16>(m->u32Port));
                    if (m->u32MultiPacket != 0) {
                        T_SUDP_OUT_s32SudpSend(m->ucpMessage, m->u32MessageLength, sequence++, sock,
                                               &dst);
                    } else {
                        sendto(sock, m->ucpMessage, m->u32MessageLength, MSG_NOSIGNAL,
                               reinterpret_cast<struct sockaddr*>(&dst), sizeof(dst));
                    }
                }
                H_MEMORY_vFree(m->ucpMessage);
                m->ucpMessage = nullptr;
            }
            H_MEMORY_vDumpMail(g);
        }
    }
}

// ---------------------------------------------------------------------------
// Receive task
// ---------------------------------------------------------------------------

namespace {

struct sudpReceiverContextType {
    int readSocket;
    int port;
    SUDP_REASSEMBLY assembly;
    U32 isRaw;
    U32 isMultiPacket;
    MBOX mailBox;
    char mcastAddress[16];
    S32 s32Registered;
};

sudpReceiverContextType s_aContextArray[SUDP_SLOT_COUNT];
U32 s_u32LocalAddress = 0;

void T_SUDP_IN_vInitializeSlot(sudpReceiverContextType* s) {
    sudp_reassembly_reset(&s->assembly);
    s->assembly = SUDP_REASSEMBLY{};
    s->readSocket = -1;
    s->port = 0;
    s->isRaw = 0;
    s->isMultiPacket = 0;
    s->mailBox = 0;
    std::strcpy(s->mcastAddress, "0.0.0.0");
    s->s32Registered = -1;
}

struct ip_mreq group_request(const sudpReceiverContextType* s) {
    struct ip_mreq mreq = {};
    inet_pton(AF_INET, s->mcastAddress, &mreq.imr_multiaddr);
    mreq.imr_interface.s_addr = s_u32LocalAddress;
    return mreq;
}

void drop_membership(sudpReceiverContextType* s) {
    if (s->readSocket < 0 || s->mcastAddress[0] == '0') return;
    log_me("T_SUDP_IN_s32DropMulticastMembership %s", s->mcastAddress);
    struct ip_mreq mreq = group_request(s);
    // Leave until the system says we are no longer a member.
    for (int i = 0; i < 16; ++i)
        if (setsockopt(s->readSocket, IPPROTO_IP, IP_DROP_MEMBERSHIP, &mreq, sizeof(mreq)) < 0)
            break;
}

void free_slot(sudpReceiverContextType* s) {
    drop_membership(s);
    if (s->readSocket >= 0) close(s->readSocket);
    T_SUDP_IN_vInitializeSlot(s);
}

void send_to_client(sudpReceiverContextType* s, U8* buffer, U32 length) {
    if (s->isRaw != 0) {
        auto* m =
            static_cast<MSG_SUDP_IN_RECEIVE*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_SUDP_IN_RECEIVE)));
        if (m == nullptr) {
            log_me("T_SUDP_IN_vSendRaw no memory!!");
            H_MEMORY_vFree(buffer);
            return;
        }
        std::memset(m, 0, sizeof(*m));
        m->header.Cmd = CMD_ID_SUDP_IN_RECEIVE;
        m->cpMessageBody = buffer;
        m->u32MessageLength = length;
        m->u32Port = static_cast<U32>(s->port);
        std::memcpy(m->mcastAddress, s->mcastAddress, sizeof(m->mcastAddress));
        if (L_MBOX_Send(s->mailBox, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0) {
            H_MEMORY_vFree(buffer);
            H_MEMORY_vFree(m);
        }
        return;
    }
    auto* m = static_cast<MSG_GMSG_NEW_MESSAGE_EXT*>(
        H_MEMORY_pvCalloc(1, sizeof(MSG_GMSG_NEW_MESSAGE_EXT)));
    m->header.Cmd = CMD_ID_GMSG_NEW_MESSAGE_EXT;
    m->Mailbox = s->mailBox;
    m->cpMessageBody = buffer;
    m->u32MessageLength = length;
    m->bIsRaw = static_cast<BOOLEAN>(s->isRaw != 0);
    if (L_MBOX_Send(M_GMSG, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0) {
        H_MEMORY_vFree(buffer);
        H_MEMORY_vFree(m);
    }
}

void receive_slot(sudpReceiverContextType* s) {
    U8* buffer = static_cast<U8*>(H_MEMORY_pvMallocNoWait(kReceiveBuffer));
    if (buffer == nullptr) return; // try again on the next pass
    for (;;) {
        ssize_t n = recv(s->readSocket, buffer, SUDP_DATAGRAM_SIZE, MSG_DONTWAIT);
        if (n <= 0) break;
        if (s->isMultiPacket == 0) {
            send_to_client(s, buffer, static_cast<U32>(n));
        } else if (static_cast<U32>(n) != SUDP_DATAGRAM_SIZE) {
            log_limited(&g_sudp_receive_log, "sudpReceive: got wrong sized packet. n = %d\n",
                        static_cast<int>(n));
            continue;
        } else {
            U32 length = 0;
            U8* message = sudp_reassemble(&s->assembly, buffer, &length);
            if (message == nullptr) continue;
            send_to_client(s, message, length);
            continue;
        }
        buffer = static_cast<U8*>(H_MEMORY_pvMallocNoWait(kReceiveBuffer));
        if (buffer == nullptr) return;
    }
    H_MEMORY_vFree(buffer);
}

void handle_register(MSG_SUDP_IN_REGISTER* r) {
    char group[16];
    std::memcpy(group, r->mcastAddress, sizeof(group));
    group[15] = '\0';
    if (r->doRegister == 0) {
        sudpReceiverContextType* hit = nullptr;
        for (auto& s : s_aContextArray)
            if (s.readSocket >= 0 && std::strncmp(s.mcastAddress, group, 16) == 0 &&
                group[0] != '0') {
                hit = &s;
                break;
            }
        if (hit == nullptr)
            for (auto& s : s_aContextArray)
                if (s.readSocket >= 0 && s.port == static_cast<int>(r->port)) {
                    hit = &s;
                    break;
                }
        if (hit != nullptr) free_slot(hit);
        return;
    }
    // A group already registered: join again if needed.
    for (auto& s : s_aContextArray) {
        if (s.readSocket >= 0 && group[0] != '0' && std::strncmp(s.mcastAddress, group, 16) == 0) {
            if (s.s32Registered == 0) return;
            T_SUDP_IN_s32AddMulticastMembership(&s - s_aContextArray, s.mcastAddress);
            return;
        }
    }
    for (auto& s : s_aContextArray)
        if (s.readSocket >= 0 && s.port == static_cast<int>(r->port)) {
            free_slot(&s);
            break;
        }
    for (auto& s : s_aContextArray) {
        if (s.readSocket >= 0) continue;
        T_SUDP_IN_vInitializeSlot(&s);
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0) return;
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        struct sockaddr_in sa = {};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<U16>(r->port));
        sa.sin_addr.s_addr = INADDR_ANY;
        int b = bind(fd, reinterpret_cast<struct sockaddr*>(&sa), sizeof(sa));
        if (b < 0) {
            log_me("ERROR T_SUDP_IN_s32CreateUDPReceiveSocket %d %d\n", static_cast<int>(r->port),
                   b);
            close(fd);
            return;
        }
        s.readSocket = fd;
        s.port = static_cast<int>(r->port);
        s.mailBox = r->mailBox;
        s.isRaw = r->isRaw;
        s.isMultiPacket = r->isMultiPacket;
        std::memcpy(s.mcastAddress, group, sizeof(group));
        if (group[0] != '0')
            T_SUDP_IN_s32AddMulticastMembership(&s - s_aContextArray, s.mcastAddress);
        return;
    }
}

void handle_mail(GENERIC_MESSAGE* g) {
    switch (g->Cmd) {
    case CMD_ID_SUDP_IN_REGISTER:
        handle_register(reinterpret_cast<MSG_SUDP_IN_REGISTER*>(g));
        break;
    case CMD_ID_SUDP_IN_MULTICAST_RESET:
        for (auto& s : s_aContextArray)
            s.s32Registered = -1;
        break;
    default:
        break;
    }
    H_MEMORY_vDumpMail(g);
}

} // namespace

S32 T_SUDP_IN_s32AddMulticastMembership(long thisSlot, const char* addressMcast) {
    if (thisSlot < 0 || thisSlot >= SUDP_SLOT_COUNT) return -1;
    sudpReceiverContextType* s = &s_aContextArray[thisSlot];
    log_me("T_SUDP_IN_s32AddMulticastMembership %s", addressMcast);
    drop_membership(s);
    log_me("T_SUDP_IN_s32AddMulticastMembership adding ...");
    struct ip_mreq mreq = group_request(s);
    s->s32Registered =
        setsockopt(s->readSocket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof(mreq)) == 0 ? 0 : -1;
    return s->s32Registered;
}

void T_SUDP_IN_vMain(void) {
    wait_for_address();
    for (auto& s : s_aContextArray) {
        s.assembly = SUDP_REASSEMBLY{};
        T_SUDP_IN_vInitializeSlot(&s);
    }
    s_u32LocalAddress = local_address();
    for (;;) {
        if (!T_ETHERNET_bIsAddressReady()) {
            L_CLOCK_Sleep(100);
        } else {
            struct pollfd fds[std::size(s_aContextArray)];
            nfds_t n = 0;
            for (auto& s : s_aContextArray) {
                if (s.readSocket < 0) continue;
                fds[n++] = {s.readSocket, POLLIN, 0};
                if (s.s32Registered == -1 && s.mcastAddress[0] != '0')
                    T_SUDP_IN_s32AddMulticastMembership(&s - s_aContextArray, s.mcastAddress);
            }
            if (n == 0) {
                L_CLOCK_Sleep(100);
            } else {
                int r = poll(fds, n, 100);
                L_CLOCK_Sleep(0); // lets a termination reach the task
                for (nfds_t i = 0; r > 0 && i < n; ++i) {
                    if ((fds[i].revents & POLLIN) == 0) continue;
                    for (auto& s : s_aContextArray)
                        if (s.readSocket == fds[i].fd) receive_slot(&s);
                }
            }
        }
        // Every mail waiting is handled: one arrival signal may stand for several.
        if (L_SEMA_GetWaitingTaskID(SEMA_MBOX_SUDPIN) == -lsSEMA_DONE) {
            L_SEMA_SetPending(SEMA_MBOX_SUDPIN);
            while (MSGHEADER* mh = L_MBOX_Receive(M_SUDPIN))
                handle_mail(reinterpret_cast<GENERIC_MESSAGE*>(mh));
        }
    }
}
