// The GMSG tasks end to end on loopback: two owner tasks with their own
// mailboxes exchange requests and replies through GMSGTASK and
// GMSGSOCKETTASK; the segmented-UDP tasks carry a message to a raw slot.
#include "support/boot.h"
#include "support/need.h"
#include "support/task.h"
#include "support/wait.h"

#include "core/runtime/gmsg.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/sudp.h"
#include "core/runtime/u_gmsg_internal.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <thread>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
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
    std::vector<TASK> deliverers; // the sending task of each received message's mail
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
            {
                std::lock_guard<std::mutex> lock(o->m);
                o->deliverers.push_back(g->msghdr.task);
            }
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

// The values 0 .. count - 1 reach the owner, each once, in that order.
void expect_values_in_order(Owner& o, U32 count) {
    ASSERT_TRUE(eventually([&] { return o.seen().size() >= count; }));
    std::vector<U32> order;
    for (const Event& e : o.seen())
        order.push_back(e.value);
    std::vector<U32> given(count);
    for (U32 v = 0; v < count; ++v)
        given[v] = v;
    EXPECT_EQ(order, given);
}

class NetGmsgTasks : public ::testing::Test {
  protected:
    // Four loopback ports of this test: chosen from the process id, so that
    // parallel test runs do not meet, and moved on past any of the four that
    // something else holds (an outgoing connection's local port, say).
    static U16 base_port() { return s_base; }
    static bool port_free(U16 port) {
        for (int type : {SOCK_STREAM, SOCK_DGRAM}) {
            const int fd = socket(AF_INET, type, 0);
            if (fd < 0) return false;
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            sa.sin_port = htons(port);
            const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
            close(fd);
            if (!ok) return false;
        }
        return true;
    }
    static U16 pick_base() {
        U32 candidate = 20000 + (static_cast<U32>(getpid()) % 2000) * 16 + s_round * 4;
        for (int tries = 0; tries < 500; ++tries, candidate += 64) {
            if (candidate > 60000) candidate -= 40000;
            bool all = true;
            for (U32 k = 0; k < 4 && all; ++k)
                all = port_free(static_cast<U16>(candidate + k));
            if (all) break;
        }
        return static_cast<U16>(candidate);
    }
    static inline int s_round = 0;
    static inline U16 s_base = 0;

    void SetUp() override {
        setenv("KORVID_IFACE", "lo", 1); // loopback only
        // Each test starts from a fresh kernel: the GMSG tasks anew.
        support::boot_kernel();
        L_TASK_vSetStartFunction(GMSGTASK, T_GMSG_vMain);
        L_TASK_vSetStartFunction(GMSGSOCKETTASK, T_GMSG_vSocketMain);
        ASSERT_EQ(L_TASK_Start(GMSGTASK), 0);
        ASSERT_EQ(L_TASK_Start(GMSGSOCKETTASK), 0);
        ++s_round;
        s_base = pick_base();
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

// A message reaches its owner in one mail, straight from the task that read
// it off the socket: the request at B, its reply at A.
TEST_F(NetGmsgTasks, MessagesComeStraightFromTheReadingTask) {
    U32 v = 5;
    ASSERT_TRUE(from_a(
        [&] { return U_GMSG_bRequest(a.mbox, &addrB, GMSG_ID_TEST, &DT_UNSIGNED32, &v, 1); }));
    ASSERT_TRUE(eventually([&] { return !a.seen().empty(); }));
    EXPECT_EQ(a.seen()[0].value, 6u);
    for (Owner* o : {&a, &b}) {
        std::lock_guard<std::mutex> lock(o->m);
        EXPECT_EQ(o->deliverers, std::vector<TASK>{GMSGSOCKETTASK});
    }
}

// A mailbox's messages leave in the order they were given, whether the
// caller waits for its send (made in its own thread) or not (made by the
// GMSG task): a waiting send queues behind the mailbox's unmade ones.
TEST_F(NetGmsgTasks, WaitingAndNonWaitingSendsKeepTheirOrder) {
    constexpr U32 kCount = 40;
    ASSERT_TRUE(from_a([&] {
        BOOLEAN all = TRUE;
        for (U32 v = 0; v < kCount; ++v) {
            // Runs of non-waiting sends, then waiting ones.
            const bool wait = (v / 3) % 2 == 1;
            all &=
                wait ? U_GMSG_bSendMsgNoReply(a.mbox, &addrB, GMSG_ID_NOTIFY, &DT_UNSIGNED32, &v, 0)
                     : U_GMSG_bSendMsgNoWait(a.mbox, &addrB, GMSG_ID_NOTIFY, &DT_UNSIGNED32, &v, 0,
                                             0);
        }
        return all;
    }));
    expect_values_in_order(b, kCount);
}

// An owner busy elsewhere holds at most kGmsgHeldLimit delivered messages:
// the rest stay on the connection, unread, and once the owner handles its
// mail again every one comes, in order, none lost and none twice.
TEST_F(NetGmsgTasks, ABusyOwnerHoldsABoundedNumberAndLosesNone) {
    std::atomic<bool> resume{false};
    struct Resume {
        std::atomic<bool>& flag;
        ~Resume() { flag = true; }
    } resume_at_end{resume};
    b.post([&] { support::eventually([&] { return resume.load(); }, 120000); });
    auto held = [] {
        L_MUTEX_LockWait(RES_GMSG_MBOX_LIST);
        const GMSG_REG_MAILBOX_NODE* n = U_GMSG_pFindMailboxNodeById(M_SLPTEST);
        const int count = n != nullptr ? n->nHeld : -1;
        L_MUTEX_Unlock(RES_GMSG_MBOX_LIST);
        return count;
    };
    constexpr U32 kCount = 3 * kGmsgHeldLimit;
    ASSERT_TRUE(from_a([&] {
        BOOLEAN all = TRUE;
        for (U32 v = 0; v < kCount; ++v)
            all &= U_GMSG_bSendMsgNoReply(a.mbox, &addrB, GMSG_ID_NOTIFY, &DT_UNSIGNED32, &v, 0);
        return all;
    }));
    ASSERT_TRUE(eventually([&] { return held() == kGmsgHeldLimit; }));
    // Many poll passes (7.5 ms each) later, still no more.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(held(), kGmsgHeldLimit);
    EXPECT_TRUE(b.seen().empty());

    resume = true;
    expect_values_in_order(b, kCount);
    EXPECT_TRUE(eventually([&] { return held() == 0; }));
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

// ---------------------------------------------------------------------------
// Peers that misbehave: stalled halfway through a message, many idle, or
// arriving while the unit has no descriptor left.
// ---------------------------------------------------------------------------

// A plain TCP peer of mailbox B.
int connect_raw(U16 port) {
    int c = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(port);
    if (c >= 0 && connect(c, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        close(c);
        return -1;
    }
    return c;
}

// The wire bytes of a message `id` carrying `value`, from `src` to `to`.
std::vector<U8> message_bytes(const GMSG_ADDRESS& src, const GMSG_ADDRESS& to, GMSG_ID_TYPE id,
                              U32 value) {
    GMSG_INFO info;
    EXPECT_TRUE(
        GMSG_bCompose(&info, &src, &to, id, &DT_UNSIGNED32, &value, 0, GMSG_NO_TOKEN, 0, FALSE, 0));
    std::vector<U8> out(GMSG_HEADER_SIZE + info.pMsgHeader->u32MsgSize);
    gmsg_header_to_wire(info.pMsgHeader, out.data());
    std::memcpy(out.data() + GMSG_HEADER_SIZE,
                reinterpret_cast<U8*>(info.pMsgHeader) + GMSG_HEADER_SIZE,
                info.pMsgHeader->u32MsgSize);
    GMSG_bFree(&info);
    return out;
}

// The wire bytes of a GMSG_ID_NOTIFY message carrying `value`, to B.
std::vector<U8> notify_bytes(const GMSG_ADDRESS& to, U32 value) {
    GMSG_ADDRESS src;
    GMSG_vMakeSocketAddress(&src, htonl(INADDR_LOOPBACK), 1);
    return message_bytes(src, to, GMSG_ID_NOTIFY, value);
}

// Open: nothing to read and not closed by the other side.
bool still_open(int fd) {
    char c;
    return recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && errno == EAGAIN;
}
bool closed_by_unit(int fd) {
    char c;
    return recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

int open_descriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d) != nullptr)
            ++n;
        closedir(d);
    }
    return n;
}

// A message arriving in two pieces, cut at various places, is delivered
// whole once its last piece is in.
TEST_F(NetGmsgTasks, MessageInPiecesIsDeliveredWhole) {
    const std::vector<U8> msg = notify_bytes(addrB, 0);
    for (size_t cut : {size_t{1}, size_t{40}, size_t{71}, size_t{72}, msg.size() - 1}) {
        SCOPED_TRACE(cut);
        const size_t before = b.seen().size();
        std::vector<U8> m = notify_bytes(addrB, static_cast<U32>(cut));
        int c = connect_raw(b.port);
        ASSERT_GE(c, 0);
        ASSERT_EQ(send(c, m.data(), cut, 0), static_cast<ssize_t>(cut));
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the first piece goes alone
        EXPECT_EQ(b.seen().size(), before);
        ASSERT_EQ(send(c, m.data() + cut, m.size() - cut, 0), static_cast<ssize_t>(m.size() - cut));
        ASSERT_TRUE(eventually([&] { return b.seen().size() > before; }));
        EXPECT_EQ(b.seen().back().id, GMSG_ID_NOTIFY);
        EXPECT_EQ(b.seen().back().value, cut);
        close(c);
    }
}

// A stream of many messages, small ones and large ones, reaches the owner
// whole, in order and each once, however it is cut into writes; more come
// at once than one pass reads for a connection.
TEST_F(NetGmsgTasks, AStreamOfSmallAndLargeMessagesArrivesWholeInOrder) {
    GMSG_ADDRESS src;
    GMSG_vMakeSocketAddress(&src, htonl(INADDR_LOOPBACK), 1);
    // A message of `size` bare bytes: its owner records the size.
    auto bare = [&](U32 size) {
        GMSG_INFO info;
        EXPECT_TRUE(GMSG_bCompose(&info, &src, &addrB, GMSG_ID_RADAR_RECEIVE_DATA, nullptr, nullptr,
                                  0, GMSG_NO_TOKEN, 0, FALSE, 0));
        info.pMsgHeader->u32MsgSize = size;
        std::vector<U8> out(GMSG_HEADER_SIZE + size, static_cast<U8>(size));
        gmsg_header_to_wire(info.pMsgHeader, out.data());
        info.pMsgHeader->u32MsgSize = 0;
        GMSG_bFree(&info);
        return out;
    };
    std::vector<U8> stream;
    std::vector<std::pair<GMSG_ID_TYPE, U32>> expected;
    auto add = [&](const std::vector<U8>& m, GMSG_ID_TYPE id, U32 value) {
        stream.insert(stream.end(), m.begin(), m.end());
        expected.push_back({id, value});
    };
    for (U32 v = 0; v < 3 * kGmsgHeldLimit; ++v) {
        add(message_bytes(src, addrB, GMSG_ID_NOTIFY, v), GMSG_ID_NOTIFY, v);
        if (v % 7 == 3) add(bare(2000 + v), GMSG_ID_RADAR_RECEIVE_DATA, 2000 + v);
        if (v % 5 == 1) add(bare(400 + v), GMSG_ID_RADAR_RECEIVE_DATA, 400 + v);
    }
    // Cut nowhere, within the second header, and within a large payload.
    for (size_t cut : {stream.size(), size_t{76 + 30}, size_t{1000}}) {
        SCOPED_TRACE(cut);
        const size_t before = b.seen().size();
        int c = connect_raw(b.port);
        ASSERT_GE(c, 0);
        ASSERT_EQ(send(c, stream.data(), cut, 0), static_cast<ssize_t>(cut));
        if (cut < stream.size()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ASSERT_EQ(send(c, stream.data() + cut, stream.size() - cut, 0),
                      static_cast<ssize_t>(stream.size() - cut));
        }
        ASSERT_TRUE(eventually([&] { return b.seen().size() >= before + expected.size(); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // none comes twice
        const std::vector<Event> seen = b.seen();
        std::vector<std::pair<GMSG_ID_TYPE, U32>> got;
        for (size_t i = before; i < seen.size(); ++i)
            got.push_back({seen[i].id, seen[i].value});
        EXPECT_EQ(got, expected);
        close(c);
    }
}

// Peers that send half a header and then nothing hold up nobody: another
// peer's request is answered while they are still connected, and each of
// them is closed by the unit once its message is overdue.
TEST_F(NetGmsgTasks, StalledPeersDoNotHoldUpALivePeer) {
    const std::vector<U8> msg = notify_bytes(addrB, 1);
    std::vector<int> stalled;
    for (int i = 0; i < 4; ++i) {
        int c = connect_raw(b.port);
        ASSERT_GE(c, 0);
        ASSERT_EQ(send(c, msg.data(), 36, 0), 36);
        stalled.push_back(c);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the halves are in first
    U32 v = 7;
    ASSERT_TRUE(from_a(
        [&] { return U_GMSG_bRequest(a.mbox, &addrB, GMSG_ID_TEST, &DT_UNSIGNED32, &v, 1); }));
    ASSERT_TRUE(eventually([&] { return !a.seen().empty(); }, 30000));
    EXPECT_EQ(a.seen()[0].value, 8u);
    for (int c : stalled)
        EXPECT_TRUE(still_open(c)) << "the reply waited for a stalled peer";
    for (int c : stalled) {
        EXPECT_TRUE(eventually([&] { return closed_by_unit(c); }, 30000));
        close(c);
    }
}

// Many idle peers neither shut out a new one nor stay behind once they
// have gone: the unit closes its side of every connection a peer closed.
TEST_F(NetGmsgTasks, ManyIdlePeersAndTheirDeparture) {
    constexpr int kIdle = 1100;
    struct rlimit rl;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &rl), 0);
    KORVID_NEED(rl.rlim_max == RLIM_INFINITY || rl.rlim_max >= 3 * kIdle,
                "a hard descriptor limit of at least 3300");
    const rlim_t old = rl.rlim_cur;
    rl.rlim_cur = rl.rlim_max == RLIM_INFINITY ? 8 * kIdle : rl.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &rl), 0);
    const int baseline = open_descriptors();

    // In batches within the listening queue's 16, each taken in (our end
    // and the unit's end of every peer) before the next.
    std::vector<int> idle;
    while (idle.size() < kIdle) {
        for (int i = 0; i < 10 && idle.size() < kIdle; ++i) {
            int c = connect_raw(b.port);
            ASSERT_GE(c, 0) << idle.size();
            idle.push_back(c);
        }
        ASSERT_TRUE(eventually(
            [&] { return open_descriptors() >= baseline + 2 * static_cast<int>(idle.size()); },
            30000));
    }

    // A new peer beyond the first thousand descriptors is read and answered.
    const size_t before = b.seen().size();
    int c = connect_raw(b.port);
    ASSERT_GE(c, 0);
    const std::vector<U8> m = notify_bytes(addrB, 1234);
    ASSERT_EQ(send(c, m.data(), m.size(), 0), static_cast<ssize_t>(m.size()));
    ASSERT_TRUE(eventually([&] { return b.seen().size() > before; }, 30000));
    EXPECT_EQ(b.seen().back().value, 1234u);
    close(c);

    for (int fd : idle)
        close(fd);
    EXPECT_TRUE(eventually([&] { return open_descriptors() <= baseline + 2; }, 30000))
        << open_descriptors() - baseline << " descriptors left behind";
    rl.rlim_cur = old;
    setrlimit(RLIMIT_NOFILE, &rl);
}

// With no descriptor left for accept(), the unit neither spins nor floods
// its log, and takes the waiting peers in once descriptors are free.
TEST_F(NetGmsgTasks, AcceptAtTheDescriptorLimitBacksOff) {
    std::vector<int> peers;
    for (int i = 0; i < 3; ++i) {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(s, 0);
        peers.push_back(s);
    }
    testing::internal::CaptureStdout();
    // Fill every free descriptor number below the limit we set, so accept()
    // finds none.
    struct rlimit rl;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &rl), 0);
    const rlim_t old = rl.rlim_cur;
    std::vector<int> fillers;
    int top = 0;
    for (int fd : peers)
        top = std::max(top, fd);
    for (;;) {
        int f = open("/dev/null", O_RDONLY);
        ASSERT_GE(f, 0);
        if (f > top + 8) {
            close(f);
            break;
        }
        fillers.push_back(f);
    }
    rl.rlim_cur = static_cast<rlim_t>(top + 9);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &rl), 0);
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(b.port);
    for (int s : peers)
        ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    rl.rlim_cur = old;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &rl), 0);
    for (int f : fillers)
        close(f);
    const std::string log = testing::internal::GetCapturedStdout();
    size_t lines = 0;
    for (size_t at = log.find("accept"); at != std::string::npos; at = log.find("accept", at + 1))
        ++lines;
    EXPECT_GE(lines, 1u) << "the failure is reported";
    EXPECT_LE(lines, 2u) << log.substr(0, 2000);

    const size_t before = b.seen().size();
    const std::vector<U8> m = notify_bytes(addrB, 77);
    for (int s : peers)
        ASSERT_EQ(send(s, m.data(), m.size(), 0), static_cast<ssize_t>(m.size()));
    EXPECT_TRUE(eventually([&] { return b.seen().size() >= before + peers.size(); }, 30000));
    for (int s : peers)
        close(s);
}

// A message names the address its answers (and a registration's data) go
// to. A peer may name its own address with any port; a message naming
// another host is refused, so no peer can point the unit at a third host.
TEST_F(NetGmsgTasks, APeerMayNameOnlyItsOwnAddressAsTheSender) {
    // A listener on a loopback address no peer connects from.
    const int third = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(third, 0);
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = inet_addr("127.0.0.2");
    socklen_t len = sizeof sa;
    ASSERT_EQ(bind(third, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ASSERT_EQ(listen(third, 4), 0);
    ASSERT_EQ(getsockname(third, reinterpret_cast<sockaddr*>(&sa), &len), 0);
    const U32 port = ntohs(sa.sin_port);

    const struct {
        const char* named;
        bool taken;
    } cases[] = {{"127.0.0.2", false}, {"0.0.0.0", false}, {"127.0.0.1", true}};
    U32 mark = 1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        GMSG_ADDRESS src;
        GMSG_vMakeSocketAddress(&src, inet_addr(c.named), port);
        std::vector<U8> m = message_bytes(src, addrB, GMSG_ID_TEST, 5);
        // A notice from the peer's own address behind it, on the same
        // connection, shows when the first has been dealt with.
        const std::vector<U8> after = notify_bytes(addrB, ++mark);
        m.insert(m.end(), after.begin(), after.end());
        const int conn = connect_raw(b.port);
        ASSERT_GE(conn, 0);
        ASSERT_EQ(send(conn, m.data(), m.size(), 0), static_cast<ssize_t>(m.size()));
        ASSERT_TRUE(eventually([&] {
            for (const Event& e : b.seen())
                if (e.id == GMSG_ID_NOTIFY && e.value == mark) return true;
            return false;
        }));
        bool tested = false;
        for (const Event& e : b.seen())
            tested = tested || e.id == GMSG_ID_TEST;
        EXPECT_EQ(tested, c.taken);
        close(conn);
    }
    pollfd p = {third, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0) << "the unit connected to the third address";
    close(third);
}

} // namespace
