// Two GMSG units in one process over loopback: a request-reply round trip
// (latency) and one-way messages (messages per second), both through the
// GMSG tasks and real TCP connections.
#include "core/runtime/gmsg.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_task.h"
#include "core/runtime/lsvc.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

std::atomic<U64> g_replies{0};
std::atomic<U64> g_received{0};

BOOLEAN on_request(MBOX mbox, GMSG_INFO* info, void*, void*) {
    U32 v = *static_cast<U32*>(info->pStructMsg);
    U_GMSG_bReply(mbox, info, GMSG_ID_NOTIFY, &DT_UNSIGNED32, &v);
    return TRUE;
}
BOOLEAN on_reply(MBOX, GMSG_INFO*, void*, void*) {
    ++g_replies;
    return TRUE;
}
BOOLEAN on_oneway(MBOX, GMSG_INFO*, void*, void*) {
    ++g_received;
    return TRUE;
}

const GMSG_MAP_INFO kTable[] = {
    {GMSG_ID_TEST, on_request, &DT_UNSIGNED32, nullptr, nullptr},
    {GMSG_ID_NOTIFY, on_reply, &DT_UNSIGNED32, nullptr, nullptr},
    {GMSG_ID_TIMER, on_oneway, &DT_BUFFER, nullptr, nullptr},
    {0, nullptr, nullptr, nullptr, nullptr},
};

struct Unit {
    MBOX mbox;
    SEMA sema;
    RESOURCE res;
    U16 port;
};
const Unit kA = {M_GMSG_TEST, SEMA_GMSG_TEST, RES_GMSG_TEST, 50496};
const Unit kB = {M_SLPTEST, SEMA_GMSG_PING, RES_SLP, 50497};
std::atomic<int> g_registered{0};

template <const Unit* U> void owner() {
    if (U_GMSG_bRegisterMailbox(U->mbox, U->res, U->sema, kTable, U->port)) ++g_registered;
    for (;;) {
        auto* g = reinterpret_cast<GENERIC_MESSAGE*>(L_MBOX_ReceiveWait(U->mbox));
        if (g->Cmd == CMD_ID_GMSG_RECEIVE)
            U_GMSG_bHandleReceive(reinterpret_cast<MSG_GMSG_RECEIVE*>(g));
        H_MEMORY_vDumpMail(g);
    }
}

GMSG_ADDRESS g_addrB;

bool start_units() {
    static bool started = false;
    if (started) return true;
    started = true;
    setenv("KORVID_IFACE", "lo", 1);
    setenv("KORVID_SCHED", "normal", 0);
    H_DATABASE_vInit();
    for (MBOX m = 1; m <= NUM_MAILBOXES; ++m)
        L_MBOX_DefineSema(m, MailboxSemaphores[m]);
    L_TASK_vSetStartFunction(GMSGTASK, T_GMSG_vMain);
    L_TASK_vSetStartFunction(GMSGSOCKETTASK, T_GMSG_vSocketMain);
    L_TASK_vSetStartFunction(GMSGTESTTASK, owner<&kA>);
    L_TASK_vSetStartFunction(SLPTESTTASK, owner<&kB>);
    for (TASK t : {GMSGTASK, GMSGSOCKETTASK, GMSGTESTTASK, SLPTESTTASK})
        L_TASK_Start(t);
    for (int i = 0; i < 500 && g_registered < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return U_GMSG_bGetMailboxAddress(&g_addrB, kB.mbox) != 0;
}

void wait_until(const std::atomic<U64>& counter, U64 target) {
    while (counter.load() < target)
        std::this_thread::yield();
}

// One request and its reply, A -> B -> A.
void BM_RequestReplyRoundTrip(benchmark::State& state) {
    if (!start_units()) {
        state.SkipWithError("units did not start");
        return;
    }
    U32 v = 1;
    for (auto _ : state) {
        const U64 target = g_replies.load() + 1;
        U_GMSG_bRequest(kA.mbox, &g_addrB, GMSG_ID_TEST, &DT_UNSIGNED32, &v, 0);
        wait_until(g_replies, target);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RequestReplyRoundTrip)->UseRealTime()->MinTime(2.0);

// One-way messages of a given payload size, sent without waiting; the
// batch ends when B has handled them all.
void BM_OneWayMessages(benchmark::State& state) {
    if (!start_units()) {
        state.SkipWithError("units did not start");
        return;
    }
    std::vector<U8> bytes(static_cast<size_t>(state.range(0)), 0x5A);
    C_BUFFER buf = {static_cast<int>(bytes.size()), bytes.data()};
    constexpr int kBatch = 200;
    for (auto _ : state) {
        const U64 target = g_received.load() + kBatch;
        for (int i = 0; i < kBatch; ++i)
            U_GMSG_bSendMsgNoWait(kA.mbox, &g_addrB, GMSG_ID_TIMER, &DT_BUFFER, &buf, 0, 0);
        wait_until(g_received, target);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetBytesProcessed(state.iterations() * kBatch * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_OneWayMessages)->Arg(16)->Arg(1000)->Arg(4000)->UseRealTime()->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
