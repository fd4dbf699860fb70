// Accessory update transfers: the gateway fetches its file on TCP 50001
// after an SLP offer whose URL carries version, size and check value; the
// autopilot fetches the software of its remote or controller on TCP 50945 in
// 12-byte messages, 512-byte chunks with at most four unacknowledged.
#include "autopilot/client/u_quillon.h"
#include "core/runtime/gsocket.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/service.h"
#include "ethernet/task/t_eth_updater_internal.h"
#include "ethernet/task/t_ethernet.h"
#include "core/runtime/net_address.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kGatewayReceiveMs = 30000;
constexpr int kQuillonReceiveMs = 3000;
// A gateway that has not connected for this long (or has not come back
// after a transfer broke off) has left: the update ends as failed instead
// of showing as running for good.
constexpr U64 kGatewayGoneMs = 60000;

U32 s_u32RegisteredVersion = 0;
BOOLEAN s_bQuillonSvcRegistered = FALSE;
int s_nQuillonListenSocket = -1;
int s_nQuillonClientSocket = -1;
int s_nQuillonClientTimeout = 0;
QUILLON_UPD_STATE s_eQuillonState = UPD_INIT;

// Closes a socket when it goes out of scope.
struct Socket {
    int fd = -1;
    explicit Socket(int f) : fd(f) {}
    ~Socket() {
        if (fd >= 0) close(fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
};

bool send_all(int fd, const void* data, size_t n) {
    const U8* p = static_cast<const U8*>(data);
    while (n > 0) {
        const ssize_t sent = send(fd, p, n, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        p += sent;
        n -= static_cast<size_t>(sent);
    }
    return true;
}

enum class Wait { Ready, TimedOut, Failed };

// Waits for the socket to become readable, in short slices with a kernel
// pause between them so that the task can be ended meanwhile.
Wait wait_readable(int fd, int timeoutMs) {
    const U64 end = L_CLOCK_qwGetTimeInMillis() + static_cast<U64>(timeoutMs);
    for (;;) {
        pollfd p = {fd, POLLIN, 0};
        const int r = poll(&p, 1, 250);
        if (r > 0) return (p.revents & POLLIN) ? Wait::Ready : Wait::Failed;
        if (r < 0 && errno != EINTR) return Wait::Failed;
        if (L_CLOCK_qwGetTimeInMillis() >= end) return Wait::TimedOut;
        L_CLOCK_Sleep(1);
    }
}

// Exactly n bytes within the time-out of each wait.
bool recv_exact(int fd, U8* buf, size_t n, int timeoutMs) {
    while (n > 0) {
        if (wait_readable(fd, timeoutMs) != Wait::Ready) return false;
        const ssize_t got = recv(fd, buf, n, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        buf += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

int listen_on(int port, int backlog, bool nonBlocking) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in any = {};
    any.sin_family = AF_INET;
    any.sin_port = htons(static_cast<uint16_t>(port));
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 || listen(fd, backlog) != 0 ||
        (nonBlocking && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0)) {
        close(fd);
        return -1;
    }
    return fd;
}

void gw_log(const char* what) {
    log_me("T_ETH_UPDATER_vHandleConnection--%s", what);
}

// Gateway exchange ------------------------------------------------------

enum class Field { Version, Zero, Size, Time };
enum class Expect { Ack, PacketSize };

struct GatewayStep {
    const char* tag;
    Field field;
    Expect expect;
    const char* sent;
    const char* answered;
};
constexpr GatewayStep kGatewaySteps[] = {
    {"WSWU", Field::Version, Expect::Ack, "sent WSWU", "WSWU ACK"},
    {"RPKS", Field::Zero, Expect::PacketSize, "sent RPKS", "got packet size"},
    {"WSWS", Field::Size, Expect::Ack, "sent WSWS", "WSWS ACK"},
    {"WSWS", Field::Size, Expect::Ack, "sent WSWS-2", "WSWS-2 ACK"},
    {"WTIM", Field::Time, Expect::Ack, "sent WTIM", "WTIM ACK"},
    {"WSWD", Field::Zero, Expect::Ack, "sent WSWD", "WSWD ACK"},
};

// The six steps before the data; the packet size the gateway asked for, or
// 0 when the attempt ends.
U32 gateway_steps(int fd, const ETH_UPDATE_INFO& e) {
    U32 packet = 0;
    for (const GatewayStep& s : kGatewaySteps) {
        U8 msg[ethupd::kGatewayMsgBytes];
        if (s.field == Field::Version)
            ethupd::gateway_version_msg(msg, e.updateVersion);
        else
            ethupd::gateway_msg(msg, s.tag,
                                s.field == Field::Size   ? e.fileSize
                                : s.field == Field::Time ? ethupd::kGatewayTime
                                                         : 0);
        if (!send_all(fd, msg, sizeof msg)) return 0;
        gw_log(s.sent);
        U8 answer[ethupd::kGatewayAnswerBytes] = {};
        if (!recv_exact(fd, answer, sizeof answer, kGatewayReceiveMs)) return 0;
        if (s.expect == Expect::PacketSize) {
            packet = ethupd::gateway_answer_number(answer);
            if (!ethupd::gateway_packet_size_ok(packet)) return 0;
        } else if (!ethupd::gateway_answer_is(answer, "ACK ")) {
            return 0;
        }
        gw_log(s.answered);
    }
    return packet;
}

// The file in packets of the asked size, each read and sent in pieces that
// fit the transfer buffer and answered by one "ACK ". Any other answer ends
// the attempt: the file has moved on, so a retry would send the wrong bytes.
bool gateway_data(int fd, ETH_UPDATE_INFO& e, U32 packet) {
    if (e.pFile == nullptr || fseek(e.pFile, 0, SEEK_SET) != 0) return false;
    U32 offset = 0;
    while (offset < e.fileSize) {
        const U32 n = std::min(packet, e.fileSize - offset);
        for (U32 done = 0; done < n;) {
            const size_t piece = std::min<size_t>(sizeof s_pFileBuffer, n - done);
            if (fread(s_pFileBuffer, 1, piece, e.pFile) != piece) return false;
            if (!send_all(fd, s_pFileBuffer, piece)) return false;
            done += static_cast<U32>(piece);
        }
        U8 answer[ethupd::kGatewayAnswerBytes] = {};
        if (!recv_exact(fd, answer, sizeof answer, kGatewayReceiveMs) ||
            !ethupd::gateway_answer_is(answer, "ACK "))
            return false;
        offset += n;
    }
    U8 msg[ethupd::kGatewayMsgBytes];
    ethupd::gateway_msg(msg, "RSTA", 0);
    U8 answer[ethupd::kGatewayAnswerBytes] = {};
    return send_all(fd, msg, sizeof msg) &&
           recv_exact(fd, answer, sizeof answer, kGatewayReceiveMs) &&
           ethupd::gateway_answer_is(answer, "DONE");
}

SERVICE_HANDLE open_offer_handle() {
    return SERVICE_hOpenServiceHandle();
}

void T_ETH_UPDATER_vRegisterCallback(SLPHandle, SLPError errcode, void* cookie) {
    if (cookie != nullptr) *static_cast<SLPError*>(cookie) = errcode;
    log_me("T_ETH_UPDATER_vRegisterService: Register callback %d", static_cast<int>(errcode));
}

void T_ETH_UPDATER_vUnRegisterCallback(SLPHandle, SLPError errcode, void* cookie) {
    if (cookie != nullptr) *static_cast<SLPError*>(cookie) = errcode;
}

SLPBoolean T_ETH_UPDATER_bLookForServerCallback(SLPHandle, const char*, unsigned short,
                                                SLPError errcode, void* cookie) {
    if (cookie != nullptr) *static_cast<SLPError*>(cookie) = errcode;
    return SLP_TRUE;
}

// Autopilot exchange ----------------------------------------------------

ETH_UPDATE_INFO* registered_quillon_entry() {
    const S8 i = s_s8RegisteredIndex;
    return (i == QL2R || i == QL2C) ? &s_UpdateInfo[i] : nullptr;
}

void T_ETH_UPDATER_vRegisterQuillonService() {
    U32 address = 0;
    if ((!GSOCKET_bGetLocalAddress(&address, "eth0") &&
         !GSOCKET_bGetLocalAddress(&address, "eth0:avahi")) ||
        address == 0)
        return;
    char dotted[16] = {};
    in_addr a;
    a.s_addr = address;
    if (inet_ntop(AF_INET, &a, dotted, sizeof dotted) == nullptr) return;
    SLPHandle h = nullptr;
    if (SLPOpen("en", SLP_FALSE, &h) != SLP_OK) return;
    char url[256];
    std::snprintf(url, sizeof url, "service:QuillonUpdate.%s://%s:%d", "veldrane", dotted,
                  ethupd::kQuillonPort);
    SLPError result = SLP_OK;
    const SLPError err = SLPReg(h, url, SLP_LIFETIME_MAXIMUM, nullptr, "", SLP_TRUE,
                                T_ETH_UPDATER_vRegisterCallback, &result);
    SLPClose(h);
    if (err != SLP_OK || result != SLP_OK) return;
    if (s_nQuillonListenSocket < 0)
        s_nQuillonListenSocket = listen_on(ethupd::kQuillonPort, 2, true);
    s_bQuillonSvcRegistered = TRUE;
}

void drop_quillon_connection() {
    const ETH_UPDATE_STATE st = s_eUpdateState;
    if (st != FINISHED_UPDATING && st != ERROR_UPDATING) {
        s_eUpdateState = SEARCHING;
        s_UpdateInfo[QL2R].bClientReady = FALSE;
        s_UpdateInfo[QL2C].bClientReady = FALSE;
    }
    close(s_nQuillonClientSocket);
    s_nQuillonClientSocket = -1;
    s_s8RegisteredIndex = 0;
    s_nQuillonClientTimeout = 0;
}

void answer_with(QUILLON_UPDMSG_ID id, QUILLON_UPDMSG* m) {
    T_ETH_UPDATER_vQuillonSendMsg(id, m);
}

// Serves the connection while the autopilot keeps talking; FALSE once it
// was dropped.
bool quillon_step() {
    QUILLON_UPDMSG m = {};
    switch (s_eQuillonState) {
    case UPD_INIT:
        if (T_ETH_UPDATER_eQuillonGetMsg(&m) != UPDMSG_CONNECT) return false;
        answer_with(UPDMSG_ACK, &m);
        s_eQuillonState = UPD_CONNECTED;
        return true;
    case UPD_CONNECTED:
        if (T_ETH_UPDATER_eQuillonGetMsg(&m) != UPDMSG_WANT_SW) return false;
        if (m.u8File == 'C' || m.u8File == 'R') {
            const S8 indx = m.u8File == 'C' ? QL2C : QL2R;
            s_UpdateInfo[indx].bClientReady = TRUE;
            s_UpdateInfo[indx].clientVersion = m.u16Version;
            T_ETH_UPDATER_vCheckClientFileReady(indx);
            s_eQuillonState = UPD_WAITING_FOR_SW;
        } else {
            answer_with(UPDMSG_NAK, &m);
        }
        return true;
    case UPD_WAITING_FOR_SW: {
        const ETH_UPDATE_INFO* e = registered_quillon_entry();
        if (s_eUpdateState != UPDATING || e == nullptr || !e->bClientReady) return false;
        if (!T_ETH_UDPATER_bQuillonSendFile()) return false;
        s_eQuillonState = UPD_CONNECTED;
        return true;
    }
    }
    return false;
}

void T_ETH_UPDATER_vQuillonHandleUpdate() {
    if (s_nQuillonListenSocket < 0) return;
    if (s_nQuillonClientSocket < 0) {
        const int fd = accept(s_nQuillonListenSocket, nullptr, nullptr);
        if (fd < 0) {
            if (s_nQuillonClientTimeout > 0) --s_nQuillonClientTimeout;
            if (registered_quillon_entry() != nullptr && s_eUpdateState == UPDATING &&
                s_nQuillonClientTimeout == 0) {
                s_eUpdateState = SEARCHING;
                s_UpdateInfo[QL2R].bClientReady = FALSE;
                s_UpdateInfo[QL2C].bClientReady = FALSE;
                s_s8RegisteredIndex = 0;
            }
            return;
        }
        // The listening socket does not wait; its connections do.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        s_nQuillonClientSocket = fd;
        s_eQuillonState = UPD_INIT;
    }
    while (quillon_step()) {
    }
    drop_quillon_connection();
}

// The end of a transfer, good or bad: fresh versions from the autopilot
// link, the entry released, the status shown.
void quillon_transfer_done(ETH_UPDATE_INFO& e, bool ok) {
    U_QUILLON_vQuerySoftwareVersions(e.accType == QL2C ? TRUE : FALSE,
                                     e.accType == QL2R ? TRUE : FALSE);
    s_s8RegisteredIndex = 0;
    if (ok) {
        if (e.pFile != nullptr) fclose(e.pFile);
        e.pFile = nullptr;
        s_eQuillonState = UPD_CONNECTED;
        e.clientVersion = 0;
        e.bClientReady = FALSE;
        s_eUpdateState = FINISHED_UPDATING;
    } else {
        s_eUpdateState = ERROR_UPDATING;
    }
    eth_updater_redraw();
    eth_updater_restart_timer(ok ? 10000 : 5000, 0);
}

// Reads the acknowledgements still owed, stopping at the first that is not
// one; TRUE when all came.
bool collect_acks(int& outstanding) {
    QUILLON_UPDMSG m = {};
    for (; outstanding > 0; --outstanding)
        if (T_ETH_UPDATER_eQuillonGetMsg(&m) != UPDMSG_ACK) return false;
    return true;
}

bool quillon_send_chunks(ETH_UPDATE_INFO& e) {
    if (e.pFile == nullptr || fseek(e.pFile, 0, SEEK_SET) != 0) return false;
    QUILLON_UPDMSG m = {};
    m.u8File = e.accType == QL2C ? 'C' : 'R';
    m.u16Version = static_cast<U16>(e.updateVersion);
    m.u32Length = e.fileSize;
    T_ETH_UPDATER_vQuillonSendMsg(UPDMSG_SEND_SW, &m);
    if (T_ETH_UPDATER_eQuillonGetMsg(&m) != UPDMSG_ACK) return false;
    U8 chunk[ethupd::kQuillonChunk];
    int outstanding = 0;
    for (U32 left = e.fileSize; left > 0;) {
        const size_t n = std::min<size_t>(sizeof chunk, left);
        bool ok = fread(chunk, 1, n, e.pFile) == n && send_all(s_nQuillonClientSocket, chunk, n);
        if (ok) {
            left -= static_cast<U32>(n);
            if (++outstanding >= ethupd::kQuillonWindow) {
                ok = T_ETH_UPDATER_eQuillonGetMsg(&m) == UPDMSG_ACK;
                --outstanding;
            }
        }
        if (!ok) {
            collect_acks(outstanding);
            return false;
        }
    }
    if (!collect_acks(outstanding)) return false;
    T_ETH_UPDATER_vQuillonSendMsg(UPDMSG_END_OF_FILE, &m);
    // Only a refusal fails: an autopilot that restarts into its new software
    // may say nothing at all.
    return T_ETH_UPDATER_eQuillonGetMsg(&m) != UPDMSG_NAK;
}

} // namespace

void T_ETH_UPDATER_vRegisterService(const char* pName, U32 s32Version, U32 u32FileSize,
                                    U16 u16crcVal) {
    s_u32RegisteredVersion = s32Version;
    std::printf("T_ETH_UPDATER_vRegisterService : %s\n", pName);
    SERVICE_HANDLE h = open_offer_handle();
    if (h == nullptr) return;
    char address[16] = {};
    T_ETHERNET_vGetIPAddress(address);
    char url[128];
    if (ethupd::offer_url(url, sizeof url, pName, s32Version, u32FileSize, u16crcVal, address)) {
        log_me("T_ETH_UPDATER_vRegisterService: Registering %s", url);
        SLPError result = SLP_OK;
        SLPReg(h, url, SLP_LIFETIME_MAXIMUM, nullptr, "", SLP_TRUE, T_ETH_UPDATER_vRegisterCallback,
               &result);
        SLPFindSrvs(h, "service:ethhost.veldrane", nullptr, nullptr,
                    T_ETH_UPDATER_bLookForServerCallback, &result);
    }
    SERVICE_vCloseServiceHandle(h);
}

void T_ETH_UPDATER_vUnRegisterService(const char* pName, U32, U32 u32FileSize, U16 u16CrcVal) {
    SERVICE_HANDLE h = open_offer_handle();
    if (h == nullptr) return;
    char address[16] = {};
    T_ETHERNET_vGetIPAddress(address);
    char url[128];
    if (ethupd::offer_url(url, sizeof url, pName, s_u32RegisteredVersion, u32FileSize, u16CrcVal,
                          address)) {
        log_me("T_ETH_UPDATER_vUnRegisterService: %s", url);
        SLPError result = SLP_OK;
        SLPDereg(h, url, T_ETH_UPDATER_vUnRegisterCallback, &result);
    }
    SERVICE_vCloseServiceHandle(h);
}

void T_ETH_UPDATER_vHandleConnection(void) {
    const S8 indx = s_s8RegisteredIndex;
    if (indx != NMEA2K) return;
    ETH_UPDATE_INFO& e = s_UpdateInfo[indx];
    Socket listener(listen_on(ethupd::kGatewayPort, 128, false));
    if (listener.fd < 0) {
        // No gateway can come: the offer goes and the failure shows, rather
        // than the update showing as running for good.
        log_me("T_ETH_UPDATER_vHandleConnection--port %d not bound", ethupd::kGatewayPort);
        T_ETH_UPDATER_vUnRegisterService(e.updateName, s_u32RegisteredVersion, e.fileSize,
                                         e.crcVal);
        s_eUpdateState = ERROR_UPDATING;
        s_s8RegisteredIndex = 0;
        eth_updater_restart_timer(5000, 0);
        return;
    }
    L_CLOCK_Sleep(1000);
    U64 heard = L_CLOCK_qwGetTimeInMillis();
    for (;;) {
        if (wait_readable(listener.fd, 1000) != Wait::Ready) {
            if (L_CLOCK_qwGetTimeInMillis() - heard < kGatewayGoneMs) continue;
            gw_log("no gateway came back");
            T_ETH_UPDATER_vUnRegisterService(e.updateName, s_u32RegisteredVersion, e.fileSize,
                                             e.crcVal);
            e.bClientReady = FALSE;
            s_eUpdateState = ERROR_UPDATING;
            s_s8RegisteredIndex = 0;
            eth_updater_redraw();
            eth_updater_restart_timer(5000, 0);
            return;
        }
        Socket gw(accept(listener.fd, nullptr, nullptr));
        if (gw.fd < 0) {
            // A failing accept must not spin: pause before the next one.
            gw_log("no accept");
            L_CLOCK_Sleep(1000);
            continue;
        }
        gw_log("accepted");
        const U32 packet = gateway_steps(gw.fd, e);
        if (packet != 0 && gateway_data(gw.fd, e, packet)) break;
        gw_log("no accept");
        heard = L_CLOCK_qwGetTimeInMillis();
    }
    s_eUpdateState = FINISHED_UPDATING;
    e.bQueried = FALSE;
    T_ETH_UPDATER_vUnRegisterService(e.updateName, s_u32RegisteredVersion, e.fileSize, e.crcVal);
    e.bClientReady = FALSE;
    e.clientVersion = 0;
    s_s8RegisteredIndex = 0;
    eth_updater_restart_timer(10000, 0);
}

void T_ETH_UPDATER_vInitQuillonUpdate(void) {
    s_nQuillonListenSocket = -1;
    s_nQuillonClientSocket = -1;
}

void T_ETH_UPDATER_vQuillonTimer(void) {
    if (!s_bQuillonSvcRegistered) T_ETH_UPDATER_vRegisterQuillonService();
    T_ETH_UPDATER_vQuillonHandleUpdate();
}

bool eth_updater_quillon_connected(void) {
    return s_nQuillonClientSocket >= 0;
}

void eth_updater_set_quillon_timeout(int nTicks) {
    s_nQuillonClientTimeout = nTicks;
}

QUILLON_UPDMSG_ID T_ETH_UPDATER_eQuillonGetMsg(QUILLON_UPDMSG* pUpdMsg) {
    for (;;) {
        U8 raw[ethupd::kQuillonMsgBytes];
        for (size_t have = 0; have < sizeof raw;) {
            switch (wait_readable(s_nQuillonClientSocket, kQuillonReceiveMs)) {
            case Wait::TimedOut:
                return UPDMSG_TIMEOUT;
            case Wait::Failed:
                return UPDMSG_DONE;
            case Wait::Ready:
                break;
            }
            const ssize_t got = recv(s_nQuillonClientSocket, raw + have, sizeof raw - have, 0);
            if (got <= 0) return UPDMSG_INVALID;
            have += static_cast<size_t>(got);
        }
        *pUpdMsg = ethupd::quillon_decode(raw);
        // The autopilot asks for patience as often as it likes.
        if (pUpdMsg->u8MsgId != UPDMSG_WAIT)
            return static_cast<QUILLON_UPDMSG_ID>(pUpdMsg->u8MsgId);
    }
}

void T_ETH_UPDATER_vQuillonSendMsg(QUILLON_UPDMSG_ID eMsgType, QUILLON_UPDMSG* pUpdMsg) {
    pUpdMsg->u32Flag = ethupd::kQuillonFlag;
    pUpdMsg->u8MsgId = eMsgType;
    U8 raw[ethupd::kQuillonMsgBytes];
    ethupd::quillon_encode(*pUpdMsg, raw);
    send_all(s_nQuillonClientSocket, raw, sizeof raw);
}

BOOLEAN T_ETH_UDPATER_bQuillonSendFile(void) {
    ETH_UPDATE_INFO* e = registered_quillon_entry();
    if (e == nullptr) return FALSE;
    const bool ok = quillon_send_chunks(*e);
    quillon_transfer_done(*e, ok);
    return ok ? TRUE : FALSE;
}
