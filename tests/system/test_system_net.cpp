// One unit of the two-unit network test: starts the GMSG and segmented-UDP
// tasks through the kernel and plays either side.
//
//   test_system_net serve          answers requests, registers "ethhost" by
//                                  SLP, receives segmented multicast
//   test_system_net client         finds the server by SLP, sends requests,
//                                  sends a 2500-byte segmented multicast
//
// Each run in its own network namespace with KORVID_IFACE=eth0. Results are
// printed as lines "RESULT <name> <value>" for the driving script.
#include "support/wait.h"

#include "core/gmsg.h"
#include "core/h_database.h"
#include "core/h_memory.h"
#include "core/l_clock.h"
#include "core/l_mbox.h"
#include "core/l_task.h"
#include "core/l_utils.h"
#include "core/lsvc.h"
#include "core/service.h"
#include "core/sudp.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr U16 kGmsgPort = SERVICE_PORT_TEST_BASE;
constexpr U16 kSudpPort = SERVICE_PORT_VX_MULTICAST_BASE + 1; // the radar sharing port
constexpr const char* kGroup = "239.255.77.1";
constexpr U32 kMessageSize = 2500;

MBOX const kMbox = M_GMSG_TEST;
SEMA const kSema = SEMA_GMSG_TEST;
RESOURCE const kRes = RES_GMSG_TEST;

std::atomic<bool> g_ready{false};
std::atomic<int> g_status{-1};
std::atomic<U32> g_replyValue{0};
std::atomic<bool> g_replyMatched{false};
std::atomic<int> g_sudpBytes{-1};
std::atomic<bool> g_sudpIntact{false};
bool g_serve = false;

void result(const char* name, const std::string& value) {
    std::printf("RESULT %s %s\n", name, value.c_str());
    std::fflush(stdout);
}

BOOLEAN on_test(MBOX mbox, GMSG_INFO* info, void*, void*) {
    U32 v = *static_cast<U32*>(info->pStructMsg) + 1;
    U_GMSG_bReply(mbox, info, GMSG_ID_NOTIFY, &DT_UNSIGNED32, &v);
    return TRUE;
}

BOOLEAN on_notify(MBOX, GMSG_INFO* info, void*, void*) {
    g_replyValue = *static_cast<U32*>(info->pStructMsg);
    g_replyMatched = info->bReply != 0;
    return TRUE;
}

BOOLEAN on_status(MBOX, GMSG_INFO* info, void*, void*) {
    g_status = static_cast<int>(static_cast<GMSG_STATUS*>(info->pStructMsg)->u32MsgStatus);
    return TRUE;
}

BOOLEAN on_silent(MBOX, GMSG_INFO*, void*, void*) {
    return TRUE;
} // taken, never answered

const GMSG_MAP_INFO kTable[] = {
    {GMSG_ID_TEST, on_test, &DT_UNSIGNED32, nullptr, nullptr},
    {GMSG_ID_NOTIFY, on_notify, &DT_UNSIGNED32, nullptr, nullptr},
    {GMSG_ID_STATUS, on_status, &DT_GMSG_STATUS, nullptr, nullptr},
    {GMSG_ID_TIMER2, on_silent, nullptr, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

// The owner task: registers the mailbox and handles every mail it gets.
void owner_main() {
    if (!U_GMSG_bRegisterMailbox(kMbox, kRes, kSema, kTable, kGmsgPort)) {
        result("register", "failed");
        std::exit(2);
    }
    if (g_serve) {
        auto* r =
            static_cast<MSG_SUDP_IN_REGISTER*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SUDP_IN_REGISTER)));
        r->header.Cmd = CMD_ID_SUDP_IN_REGISTER;
        r->doRegister = 1;
        r->port = kSudpPort;
        r->mailBox = kMbox;
        r->isRaw = 1;
        r->isMultiPacket = 1;
        std::snprintf(r->mcastAddress, sizeof r->mcastAddress, "%s", kGroup);
        L_MBOX_Send(M_SUDPIN, &r->header.msghdr, MSG_PRIORITY_NORMAL, 0);
    }
    g_ready = true;
    for (;;) {
        MSGHEADER* mh = L_MBOX_ReceiveWait(kMbox);
        auto* g = reinterpret_cast<GENERIC_MESSAGE*>(mh);
        if (g->Cmd == CMD_ID_GMSG_RECEIVE) {
            U_GMSG_bHandleReceive(reinterpret_cast<MSG_GMSG_RECEIVE*>(g));
        } else if (g->Cmd == CMD_ID_SUDP_IN_RECEIVE) {
            auto* m = reinterpret_cast<MSG_SUDP_IN_RECEIVE*>(g);
            bool intact = m->u32MessageLength == kMessageSize;
            for (U32 i = 0; intact && i < kMessageSize; ++i)
                intact = m->cpMessageBody[i] == static_cast<U8>(i * 13 + 5);
            g_sudpIntact = intact;
            g_sudpBytes = static_cast<int>(m->u32MessageLength);
            H_MEMORY_vFree(m->cpMessageBody);
        }
        H_MEMORY_vDumpMail(g);
    }
}

U32 unit_address() {
    U32 a = 0;
    GSOCKET_bGetUnitAddress(&a);
    return a;
}

std::string dotted(U32 a) {
    char t[INET_ADDRSTRLEN] = "";
    struct in_addr in;
    in.s_addr = a;
    inet_ntop(AF_INET, &in, t, sizeof t);
    return t;
}

int serve(int seconds) {
    SERVICE_HANDLE h = SERVICE_hOpenServiceHandle();
    GMSG_ADDRESS own;
    U_GMSG_bGetMailboxAddress(&own, kMbox);
    if (!SERVICE_bRegister(h, "ethhost", nullptr, &own, "(macaddress=02:00:00:00:00:02),")) {
        result("slp-register", "failed");
        return 2;
    }
    result("serving", dotted(own.uAddr.Socket.u32Address));
    const bool got = support::eventually([] { return g_sudpBytes.load() >= 0; }, seconds * 1000);
    result("sudp-bytes", std::to_string(got ? g_sudpBytes.load() : -1));
    result("sudp-intact", g_sudpIntact ? "yes" : "no");
    SERVICE_vCloseServiceHandle(h);
    return got && g_sudpIntact ? 0 : 1;
}

// Runs a client call in the owner's stead: sends go out from the client's
// own mailbox, on this thread (the owner task only handles mail).
int client() {
    int failures = 0;
    SERVICE_HANDLE h = SERVICE_hOpenServiceHandle();
    SERVICE_SEARCH_INFO info = {};
    bool found = false;
    for (int attempt = 0; attempt < 20 && !found; ++attempt) {
        if (SERVICE_bSearch(h, &info, "ethhost", nullptr, 0, "(macaddress=02:00:00:00:00:02)",
                            SERVICE_SEARCH_GLOBAL) &&
            info.nCount > 0)
            found = true;
        else
            SERVICE_bFreeSearchInfo(&info);
    }
    if (!found) {
        result("slp-found", "none");
        return 1;
    }
    result("slp-found", info.ServiceInfoArray[0].pcURL);
    GMSG_ADDRESS peer = info.ServiceInfoArray[0].MsgAddress;
    SERVICE_bFreeSearchInfo(&info);
    SERVICE_vCloseServiceHandle(h);

    U32 v = 41;
    U_GMSG_bRequest(kMbox, &peer, GMSG_ID_TEST, &DT_UNSIGNED32, &v, 1);
    const bool replied = support::eventually([] { return g_replyValue.load() != 0; }, 10000);
    result("reply", replied && g_replyMatched ? std::to_string(g_replyValue.load()) : "none");
    failures += !(replied && g_replyValue == 42 && g_replyMatched);

    g_status = -1;
    U_GMSG_bRequest(kMbox, &peer, GMSG_ID_TIMER, &DT_UNSIGNED32, &v, 2);
    support::eventually([] { return g_status.load() >= 0; }, 10000);
    result("unknown-status", std::to_string(g_status.load()));
    failures += g_status != static_cast<int>(GMSG_STATUS_UNHANDLED);

    g_status = -1;
    const auto start = std::chrono::steady_clock::now();
    U_GMSG_bRequest(kMbox, &peer, GMSG_ID_TIMER2, &DT_UNSIGNED32, &v, 3);
    support::eventually([] { return g_status.load() >= 0; }, 20000);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    result("silent-status", std::to_string(g_status.load()));
    result("silent-ms", std::to_string(ms.count()));
    failures += g_status != static_cast<int>(GMSG_STATUS_TIMEOUT);

    // 2500 bytes as segmented multicast: three datagrams.
    GMSG_ADDRESS group;
    struct in_addr ga;
    inet_pton(AF_INET, kGroup, &ga);
    GMSG_vMakeSocketAddress(&group, ga.s_addr, kSudpPort);
    for (int i = 0; i < 3; ++i) {
        U8* block = static_cast<U8*>(H_MEMORY_pvMalloc(kMessageSize));
        for (U32 k = 0; k < kMessageSize; ++k)
            block[k] = static_cast<U8>(k * 13 + 5);
        GMSG_ALT_TRANSPORT alt = {TRUE, kMessageSize, 1};
        U_GMSG_bSendMsgNoReplyAlt(kMbox, &group, 0, nullptr, block, 0, &alt);
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
    }
    result("sudp-sent", "3");
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || (std::strcmp(argv[1], "serve") != 0 && std::strcmp(argv[1], "client") != 0)) {
        std::fprintf(stderr, "usage: %s serve [seconds] | client\n", argv[0]);
        return 64;
    }
    g_serve = std::strcmp(argv[1], "serve") == 0;
    setenv("KORVID_SCHED", "normal", 0);
    H_DATABASE_vInit();
    for (MBOX m = 1; m <= NUM_MAILBOXES; ++m)
        L_MBOX_DefineSema(m, MailboxSemaphores[m]);
    L_TASK_vSetStartFunction(GMSGTASK, T_GMSG_vMain);
    L_TASK_vSetStartFunction(GMSGSOCKETTASK, T_GMSG_vSocketMain);
    L_TASK_vSetStartFunction(SUDPIN, T_SUDP_IN_vMain);
    L_TASK_vSetStartFunction(SUDPOUT, T_SUDP_OUT_vMain);
    L_TASK_vSetStartFunction(GMSGTESTTASK, owner_main);
    if (unit_address() == 0) {
        result("interface", "none");
        return 3;
    }
    for (TASK t : {GMSGTASK, GMSGSOCKETTASK, SUDPIN, SUDPOUT, GMSGTESTTASK})
        L_TASK_Start(t);
    if (!support::eventually([] { return g_ready.load(); }, 10000)) return 2;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
    const int rc = g_serve ? serve(seconds) : client();
    std::fflush(stdout);
    std::_Exit(rc); // the tasks never end; the process does
}
