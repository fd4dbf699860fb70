// The GMSG tasks end to end on loopback: two owner tasks with their own
// mailboxes exchange requests and replies through GMSGTASK and
// GMSGSOCKETTASK; the segmented-UDP tasks carry a message to a raw slot.
#include "support/task.h"
#include "support/wait.h"

#include "core/gmsg.h"
#include "core/h_database.h"
#include "core/h_memory.h"
#include "core/l_mbox.h"
#include "core/lsvc.h"
#include "core/sudp.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using support::eventually;

struct Event {
    GMSG_ID_TYPE id;
    U32 flags;
    BOOLEAN bReply;
    U32 status;      // GMSG_ID_STATUS payload
    U32 requestCopy; // the request's payload copy, when it was a U32
    U32 value;       // U32 payload
};

// One owner task: its mailbox, a queue of work run in its thread, and what
// its handlers saw.
struct Owner {
    TASK task;
    MBOX mbox;
    SEMA sema;
    RESOURCE res;
    U16 port;
    BOOLEAN udp = FALSE;
    std::mutex m;
    std::deque<std::function<void()>> work;
    std::vector<Event> events;
    std::vector<GMSG_ADDRESS> disconnects;
    std::atomic<bool> stop{false};

    void post(std::function<void()> f) {
        {
            std::lock_guard<std::mutex> lock(m);
            work.push_back(std::move(f));
        }
        auto* g = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
        g->Cmd = CMD_ID_USER_TEST;
        L_MBOX_Send(mbox, &g->msghdr, MSG_PRIORITY_NORMAL, 0);
    }
    void record(const Event& e) {
        std::lock_guard<std::mutex> lock(m);
        events.push_back(e);
    }
    std::vector<Event> seen() {
        std::lock_guard<std::mutex> lock(m);
        return events;
    }
};

Owner* g_owners[3] = {};

Owner* owner_of(MBOX mbox) {
    for (Owner* o : g_owners)
        if (o != nullptr && o->mbox == mbox) return o;
    return nullptr;
}

BOOLEAN on_status(MBOX mbox, GMSG_INFO* info, void*, void*) {
    auto* s = static_cast<GMSG_STATUS*>(info->pStructMsg);
    Event e = {info->pMsgHeader->u32MsgId,
               info->pMsgHeader->u32MsgFlags,
               info->bReply,
               s->u32MsgStatus,
               0,
               0};
    if (info->pRequestMsg != nullptr && info->pRequestDataType == &DT_UNSIGNED32)
        e.requestCopy = *static_cast<U32*>(info->pRequestMsg);
    owner_of(mbox)->record(e);
    return TRUE;
}

// GMSG_ID_TEST: replies with GMSG_ID_NOTIFY carrying the value + 1.
BOOLEAN on_test(MBOX mbox, GMSG_INFO* info, void*, void*) {
    U32 v = *static_cast<U32*>(info->pStructMsg) + 1;
    owner_of(mbox)->record(
        {GMSG_ID_TEST, info->pMsgHeader->u32MsgFlags, info->bReply, 0, 0, v - 1});
    U_GMSG_bReply(mbox, info, GMSG_ID_NOTIFY, &DT_UNSIGNED32, &v);
    return TRUE;
}

BOOLEAN on_notify(MBOX mbox, GMSG_INFO* info, void*, void*) {
    Event e = {GMSG_ID_NOTIFY,
               info->pMsgHeader->u32MsgFlags,
               info->bReply,
               0,
               0,
               *static_cast<U32*>(info->pStructMsg)};
    if (info->pRequestMsg != nullptr) e.requestCopy = *static_cast<U32*>(info->pRequestMsg);
    owner_of(mbox)->record(e);
    return TRUE;
}

// Datagrams of a UDP mailbox arrive bare, labelled GMSG_ID_RADAR_RECEIVE_DATA.
BOOLEAN on_datagram(MBOX mbox, GMSG_INFO* info, void*, void*) {
    owner_of(mbox)->record({GMSG_ID_RADAR_RECEIVE_DATA, info->pMsgHeader->u32MsgFlags, info->bReply,
                            0, 0, info->pMsgHeader->u32MsgSize});
    return TRUE;
}

// GMSG_ID_TIMER2: taken and never answered (a silent peer).
BOOLEAN on_silent(MBOX mbox, GMSG_INFO* info, void*, void*) {
    owner_of(mbox)->record({GMSG_ID_TIMER2, info->pMsgHeader->u32MsgFlags, info->bReply, 0, 0, 0});
    return TRUE;
}

const GMSG_MAP_INFO kTable[] = {
    {GMSG_ID_STATUS, on_status, &DT_GMSG_STATUS, nullptr, nullptr},
    {GMSG_ID_TEST, on_test, &DT_UNSIGNED32, nullptr, nullptr},
    {GMSG_ID_NOTIFY, on_notify, &DT_UNSIGNED32, nullptr, nullptr},
    {GMSG_ID_TIMER2, on_silent, nullptr, nullptr, nullptr},
    {GMSG_ID_RADAR_RECEIVE_DATA, on_datagram, nullptr, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

void owner_body(Owner* o) {
    EXPECT_TRUE(U_GMSG_bRegisterMailboxAll(o->mbox, o->res, o->sema, kTable, o->port, o->udp));
    while (!o->stop.load()) {
        MSGHEADER* mh = L_MBOX_ReceiveWaitTicks(o->mbox, 50);
        if (mh == nullptr) continue;
        auto* g = reinterpret_cast<GENERIC_MESSAGE*>(mh);
        if (g->Cmd == CMD_ID_GMSG_RECEIVE) {
            U_GMSG_bHandleReceive(reinterpret_cast<MSG_GMSG_RECEIVE*>(g));
        } else if (g->Cmd == CMD_ID_GMSG_DISCONNECT) {
            std::lock_guard<std::mutex> lock(o->m);
            o->disconnects.push_back(reinterpret_cast<MSG_GMSG_DISCONNECT*>(g)->Address);
        } else if (g->Cmd == CMD_ID_USER_TEST) {
            std::function<void()> f;
            {
                std::lock_guard<std::mutex> lock(o->m);
                f = std::move(o->work.front());
                o->work.pop_front();
            }
            f();
        } else if (g->Cmd == CMD_ID_SUDP_IN_RECEIVE) {
            auto* r = reinterpret_cast<MSG_SUDP_IN_RECEIVE*>(g);
            o->record({CMD_ID_SUDP_IN_RECEIVE, 0, 0, 0, 0, r->u32MessageLength});
            H_MEMORY_vFree(r->cpMessageBody);
        }
        H_MEMORY_vDumpMail(g);
    }
    U_GMSG_bUnregisterMailbox(o->mbox);
}

class NetGmsgTasks : public ::testing::Test {
  protected:
    // Every test process gets its own ports, so parallel test runs do not meet.
    static U16 base_port() {
        return static_cast<U16>(20000 + (getpid() % 2000) * 16 + s_round * 4);
    }
    static inline int s_round = 0;

    void SetUp() override {
        setenv("KORVID_IFACE", "lo", 1); // loopback only
        // Each test starts from a fresh kernel: the GMSG tasks anew.
        for (MBOX m = 1; m <= NUM_MAILBOXES; ++m)
            L_MBOX_DefineSema(m, MailboxSemaphores[m]);
        L_TASK_vSetStartFunction(GMSGTASK, T_GMSG_vMain);
        L_TASK_vSetStartFunction(GMSGSOCKETTASK, T_GMSG_vSocketMain);
        ASSERT_EQ(L_TASK_Start(GMSGTASK), 0);
        ASSERT_EQ(L_TASK_Start(GMSGSOCKETTASK), 0);
        ++s_round;
        a.task = GMSGTESTTASK, a.mbox = M_GMSG_TEST, a.sema = SEMA_GMSG_TEST, a.res = RES_GMSG_TEST;
        b.task = SLPTESTTASK, b.mbox = M_SLPTEST, b.sema = SEMA_GMSG_PING, b.res = RES_SLP;
        a.port = base_port();
        b.port = static_cast<U16>(base_port() + 1);
        g_owners[0] = &a;
        g_owners[1] = &b;
        support::run_as_task(a.task, [this] { owner_body(&a); });
        support::run_as_task(b.task, [this] { owner_body(&b); });
        ASSERT_TRUE(eventually([] {
            return U_GMSG_bGetMailboxAddress(nullptr, M_GMSG_TEST) &&
                   U_GMSG_bGetMailboxAddress(nullptr, M_SLPTEST);
        }));
        U_GMSG_bGetMailboxAddress(&addrB, M_SLPTEST);
    }
    void TearDown() override {
        a.stop = b.stop = true;
        support::wait_task_done(a.task);
        support::wait_task_done(b.task);
        g_owners[0] = g_owners[1] = g_owners[2] = nullptr;
    }

    // Sends from owner A in its own thread and waits for the answer.
    BOOLEAN from_a(std::function<BOOLEAN()> f) {
        std::atomic<int> result{-1};
        a.post([&] { result = f(); });
        EXPECT_TRUE(eventually([&] { return result.load() >= 0; }));
        return static_cast<BOOLEAN>(result.load());
    }

    Owner a, b;
    GMSG_ADDRESS addrB{};
};

TEST_F(NetGmsgTasks, RequestReplyUnhandledAndTimeout) {
    U32 v = 41;
    ASSERT_TRUE(from_a(
        [&] { return U_GMSG_bRequest(a.mbox, &addrB, GMSG_ID_TEST, &DT_UNSIGNED32, &v, 7); }));
    ASSERT_TRUE(eventually([&] { return !a.seen().empty(); }));
    Event reply = a.seen()[0];
    EXPECT_EQ(reply.id, GMSG_ID_NOTIFY);
    EXPECT_TRUE(reply.bReply);
    EXPECT_EQ(reply.value, 42u);
    EXPECT_EQ(reply.requestCopy, 41u);
    EXPECT_EQ(b.seen().at(0).flags, GMSG_FLAG_REQUEST);

    // No row for GMSG_ID_TIMER at the peer: status 2 at once.
    ASSERT_TRUE(from_a(
        [&] { return U_GMSG_bRequest(a.mbox, &addrB, GMSG_ID_TIMER, &DT_UNSIGNED32, &v, 8); }));
    ASSERT_TRUE(eventually([&] { return a.seen().size() >= 2; }));
    EXPECT_EQ(a.seen()[1].id, GMSG_ID_STATUS);
    EXPECT_EQ(a.seen()[1].status, GMSG_STATUS_UNHANDLED);
    EXPECT_TRUE(a.seen()[1].bReply);

    // A peer that takes the request and stays silent: status 3 after 3 s,
    // matched to the request with its payload copy.
    v = 99;
    ASSERT_TRUE(from_a(
        [&] { return U_GMSG_bRequest(a.mbox, &addrB, GMSG_ID_TIMER2, &DT_UNSIGNED32, &v, 9); }));
    ASSERT_TRUE(eventually([&] { return a.seen().size() >= 3; }, 15000));
    Event timeout = a.seen()[2];
    EXPECT_EQ(timeout.id, GMSG_ID_STATUS);
    EXPECT_EQ(timeout.status, GMSG_STATUS_TIMEOUT);
    EXPECT_TRUE(timeout.bReply);
    EXPECT_EQ(timeout.requestCopy, 99u);
    EXPECT_EQ(b.seen().back().id, GMSG_ID_TIMER2);
}

TEST_F(NetGmsgTasks, ClosedConnectionIsReportedAndUnreachablePeerFails) {
    // A raw peer that accepts A's connection and closes it.
    int l = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(l, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(static_cast<U16>(base_port() + 2));
    ASSERT_EQ(bind(l, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    listen(l, 4);
    GMSG_ADDRESS raw;
    GMSG_vMakeSocketAddress(&raw, htonl(INADDR_LOOPBACK), base_port() + 2u);
    U32 v = 1;
    ASSERT_TRUE(from_a(
        [&] { return U_GMSG_bSendMsgNoReply(a.mbox, &raw, GMSG_ID_TEST, &DT_UNSIGNED32, &v, 0); }));
    int c = accept(l, nullptr, nullptr);
    ASSERT_GE(c, 0);
    close(c);
    ASSERT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> lock(a.m);
        return !a.disconnects.empty();
    }));
    {
        std::lock_guard<std::mutex> lock(a.m);
        EXPECT_TRUE(GMSG_bAddressEqual(&a.disconnects[0], &raw));
    }
    close(l);

    // No open connection to close.
    EXPECT_FALSE(from_a([&] { return U_GMSG_bDisconnect(a.mbox, &raw); }));

    // Nobody listens: the refused connect is a failed send.
    EXPECT_FALSE(from_a(
        [&] { return U_GMSG_bSendMsgNoReply(a.mbox, &raw, GMSG_ID_TEST, &DT_UNSIGNED32, &v, 0); }));
    // Sending from a mailbox that is not registered fails at once.
    EXPECT_FALSE(U_GMSG_bSendMsgNoReply(M_ALARM, &raw, GMSG_ID_TEST, &DT_UNSIGNED32, &v, 0));
}

TEST_F(NetGmsgTasks, UdpMailboxSendsAndReceivesBareDatagrams) {
    Owner c;
    c.task = SLPDTASK, c.mbox = M_SLPD, c.sema = SEMA_GMSG_NMEA, c.res = RES_GMSG_QUILLON;
    c.port = static_cast<U16>(base_port() + 3);
    c.udp = TRUE;
    g_owners[2] = &c;
    support::run_as_task(c.task, [&c] { owner_body(&c); });
    ASSERT_TRUE(eventually([] { return U_GMSG_bGetMailboxAddress(nullptr, M_SLPD) != 0; }));
    GMSG_ADDRESS self;
    GMSG_vMakeSocketAddress(&self, htonl(INADDR_LOOPBACK), c.port);
    std::vector<U8> raw(100, 0x42);
    std::atomic<int> sent{-1};
    c.post([&] {
        // Identifier and descriptor are ignored: the bytes travel as they are.
        sent = U_GMSG_bSendUdpMsgNoReply(c.mbox, &self, GMSG_ID_TEST, &DT_UNSIGNED32, raw.data(), 0,
                                         100);
    });
    ASSERT_TRUE(eventually([&] { return !c.seen().empty(); }));
    EXPECT_EQ(sent.load(), TRUE);
    EXPECT_EQ(c.seen()[0].id, GMSG_ID_RADAR_RECEIVE_DATA);
    EXPECT_EQ(c.seen()[0].value, 100u);
    c.stop = true;
    support::wait_task_done(c.task);
    g_owners[2] = nullptr;
}

TEST_F(NetGmsgTasks, SegmentedUdpReachesARawSlot) {
    L_TASK_vSetStartFunction(SUDPIN, T_SUDP_IN_vMain);
    L_TASK_vSetStartFunction(SUDPOUT, T_SUDP_OUT_vMain);
    ASSERT_EQ(L_TASK_Start(SUDPIN), 0);
    ASSERT_EQ(L_TASK_Start(SUDPOUT), 0);
    const U16 port = static_cast<U16>(base_port() + 2);
    auto* r =
        static_cast<MSG_SUDP_IN_REGISTER*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SUDP_IN_REGISTER)));
    r->header.Cmd = CMD_ID_SUDP_IN_REGISTER;
    r->doRegister = 1;
    r->port = port;
    r->mailBox = b.mbox;
    r->isRaw = 1;
    r->isMultiPacket = 1;
    std::strcpy(r->mcastAddress, "0.0.0.0");
    L_MBOX_Send(M_SUDPIN, &r->header.msghdr, MSG_PRIORITY_NORMAL, 0);

    GMSG_ADDRESS dst;
    GMSG_vMakeSocketAddress(&dst, htonl(INADDR_LOOPBACK), port);
    // Registration is asynchronous: send until the slot has caught one.
    ASSERT_TRUE(eventually([&] {
        U8* block = static_cast<U8*>(H_MEMORY_pvMalloc(2500));
        std::memset(block, 0x5A, 2500);
        GMSG_ALT_TRANSPORT alt = {TRUE, 2500, 1};
        from_a([&] { return U_GMSG_bSendMsgNoReplyAlt(a.mbox, &dst, 0, nullptr, block, 0, &alt); });
        support::eventually([&] { return !b.seen().empty(); }, 300);
        return !b.seen().empty();
    }));
    EXPECT_EQ(b.seen()[0].id, static_cast<GMSG_ID_TYPE>(CMD_ID_SUDP_IN_RECEIVE));
    EXPECT_EQ(b.seen()[0].value, 2500u);
    L_TASK_Terminate(SUDPIN);
    L_TASK_Terminate(SUDPOUT);
}

} // namespace
