// Kernel costs: a mail from one task to another and back, and the
// allocator's block choice.
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_task.h"

#include <benchmark/benchmark.h>

#include <atomic>

namespace {

std::atomic<bool> g_echo_running{false};

// Echo task: returns every mail to the bench thread's mailbox.
void echo_task() {
    g_echo_running.store(true);
    for (;;) {
        MSGHEADER* h = L_MBOX_ReceiveWait(M_DEVELOPMENT);
        if (reinterpret_cast<GENERIC_MESSAGE*>(h)->Cmd == CMD_ID_SHUTDOWN) {
            H_MEMORY_vFree(h);
            return;
        }
        L_MBOX_Send(M_BATHYMETRY, h, 3, 0);
    }
}

void BM_MailRoundTripBetweenTwoTasks(benchmark::State& state) {
    L_TASK_vSetStartFunction(DEVELOPMENTTASK, echo_task);
    L_TASK_Start(DEVELOPMENTTASK);
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    m->Cmd = CMD_ID_USER_TEST;
    for (auto _ : state) {
        L_MBOX_Send(M_DEVELOPMENT, &m->msghdr, 3, 0);
        MSGHEADER* back = L_MBOX_ReceiveWait(M_BATHYMETRY);
        benchmark::DoNotOptimize(back);
    }
    m->Cmd = CMD_ID_SHUTDOWN;
    L_MBOX_Send(M_DEVELOPMENT, &m->msghdr, 3, 0);
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_MailRoundTripBetweenTwoTasks)->UseRealTime();

void BM_SendReceiveSameThread(benchmark::State& state) {
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    for (auto _ : state) {
        L_MBOX_Send(M_SLPTEST, &m->msghdr, 3, 0);
        benchmark::DoNotOptimize(L_MBOX_Receive(M_SLPTEST));
    }
    H_MEMORY_vFree(m);
}
BENCHMARK(BM_SendReceiveSameThread);

void BM_AllocateFree(benchmark::State& state) {
    const U32 size = static_cast<U32>(state.range(0));
    for (auto _ : state) {
        void* p = H_MEMORY_pvMalloc(size);
        benchmark::DoNotOptimize(p);
        H_MEMORY_vFree(p);
    }
}
BENCHMARK(BM_AllocateFree)->Arg(16)->Arg(1000)->Arg(60000);

// The linear scan for a free block with most of partition 1 in use.
void BM_AllocateFromAFullPartition(benchmark::State& state) {
    std::vector<void*> held;
    for (int i = 0; i < 2600; ++i)
        held.push_back(H_MEMORY_pvMalloc(40));
    for (auto _ : state) {
        void* p = H_MEMORY_pvMalloc(40);
        benchmark::DoNotOptimize(p);
        H_MEMORY_vFree(p);
    }
    for (void* p : held)
        H_MEMORY_vFree(p);
}
BENCHMARK(BM_AllocateFromAFullPartition);

void BM_SemaphoreSignalWait(benchmark::State& state) {
    for (auto _ : state) {
        L_SEMA_Signal(SEMA_FUSION_0);
        L_SEMA_Wait(SEMA_FUSION_0);
    }
}
BENCHMARK(BM_SemaphoreSignalWait);

} // namespace
