// Settings database and persistence costs.
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/t_nvram.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unistd.h>

namespace {

// The C library takes and gives back a mutex without atomic operations
// while its process has a single thread. The settings database only ever
// runs beside the unit's other tasks, so every case here is measured with a
// second thread alive (asleep), as its locks would be in the unit.
void with_a_second_thread() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::thread([] {
            for (;;)
                pause();
        }).detach();
    });
}

void fill(int n) {
    with_a_second_thread();
    H_DATABASE_vInit();
    for (int i = 0; i < n; ++i)
        H_DATABASE_bUpdateValueU32(MAKE_FOURCHARID('S', static_cast<char>('A' + i / 676 % 26),
                                                   static_cast<char>('A' + i / 26 % 26),
                                                   static_cast<char>('A' + i % 26)),
                                   static_cast<U32>(i), P_NORMAL);
}

void BM_DatabaseFetch(benchmark::State& state) {
    fill(400);
    U32 v;
    for (auto _ : state)
        benchmark::DoNotOptimize(H_DATABASE_bFetchU32(FCID("SAPQ"), &v, nullptr, nullptr));
}
BENCHMARK(BM_DatabaseFetch);

// The peer: the same 400 values in a hash map under one mutex, fetched the
// same way. A fetch of the settings database should stay within a few times
// this.
void BM_LockedHashMapFetch(benchmark::State& state) {
    with_a_second_thread();
    std::unordered_map<U32, U32> map;
    for (int i = 0; i < 400; ++i)
        map[MAKE_FOURCHARID('S', static_cast<char>('A' + i / 676 % 26),
                            static_cast<char>('A' + i / 26 % 26),
                            static_cast<char>('A' + i % 26))] = static_cast<U32>(i);
    std::mutex lock;
    U32 v = 0;
    for (auto _ : state) {
        std::lock_guard<std::mutex> hold(lock);
        const auto it = map.find(FCID("SAPQ"));
        if (it != map.end()) v = it->second;
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_LockedHashMapFetch);

void BM_DatabaseWriteWithOneListener(benchmark::State& state) {
    fill(400);
    H_DATABASE_bRegisterForDataWithConditions(FCID("ILAT"), M_SLPTEST, TRUE, FALSE, TRUE);
    U32 i = 0;
    for (auto _ : state) {
        H_DATABASE_bUpdateValueU32(FCID("ILAT"), ++i, P_NORMAL);
        H_MEMORY_vDumpMail(L_MBOX_Receive(M_SLPTEST));
    }
}
BENCHMARK(BM_DatabaseWriteWithOneListener);

// The peer of a write with one listener: a value stored in the locked hash
// map, and a notification of it (allocated, queued under a second mutex,
// taken out and freed) for the one listener.
void BM_LockedHashMapWriteWithOneListener(benchmark::State& state) {
    with_a_second_thread();
    struct Note {
        U32 key;
        U32 value;
        Note* next;
    };
    std::unordered_map<U32, U32> map;
    for (int i = 0; i < 400; ++i)
        map[MAKE_FOURCHARID('S', static_cast<char>('A' + i / 676 % 26),
                            static_cast<char>('A' + i / 26 % 26),
                            static_cast<char>('A' + i % 26))] = static_cast<U32>(i);
    map[FCID("ILAT")] = 0;
    std::mutex lock;
    std::mutex queue_lock;
    Note* head = nullptr;
    Note** tail = &head;
    U32 i = 0;
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> hold(lock);
            map[FCID("ILAT")] = ++i;
            auto* n = new Note{FCID("ILAT"), i, nullptr};
            std::lock_guard<std::mutex> queued(queue_lock);
            *tail = n;
            tail = &n->next;
        }
        Note* got;
        {
            std::lock_guard<std::mutex> queued(queue_lock);
            got = head;
            head = got->next;
            if (!head) tail = &head;
        }
        benchmark::DoNotOptimize(got->value);
        delete got;
    }
}
BENCHMARK(BM_LockedHashMapWriteWithOneListener);

// A save after every one of 400 settings changed (two positioned writes and
// forced flushes per item), on the machine's temporary folder.
void BM_NvramFullSave(benchmark::State& state) {
    char dir[] = "/tmp/korvid-bench-XXXXXX";
    if (!mkdtemp(dir)) return;
    setenv("KORVID_CWD", dir, 1);
    fill(400);
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
    T_NVRAM_vInitHardware();
    U32 round = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (int i = 0; i < 400; ++i)
            H_DATABASE_bUpdateValueU32(MAKE_FOURCHARID('S', static_cast<char>('A' + i / 676 % 26),
                                                       static_cast<char>('A' + i / 26 % 26),
                                                       static_cast<char>('A' + i % 26)),
                                       round + static_cast<U32>(i), P_NORMAL);
        state.ResumeTiming();
        T_NVRAM_vHandleDataSave();
    }
    std::string cmd = std::string("rm -rf ") + dir;
    if (system(cmd.c_str()) != 0) state.SkipWithError("cleanup");
}
BENCHMARK(BM_NvramFullSave)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
BENCHMARK_MAIN();
