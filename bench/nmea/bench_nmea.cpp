// Sentences parsed per second: a whole NMEA log through the receive framing
// of the external GPS source, every parser it reaches and the settings
// database writes they make, on one thread; and the byte queue alone.
//
//   KORVID_NMEA_BENCH_LOG=log.nmea bench_nmea   (see compare.sh)
#include "nmea/task/t_nmea.h"
#include "nmea/sentences/nmea_sentences.h"

#include "core/runtime/mail_payload.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string read_file(const char* path) {
    std::string s;
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return s;
    char buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    std::fclose(f);
    return s;
}

void drain_link_mails() {
    while (MSGHEADER* h = L_MBOX_Receive(M_GATEWAY))
        mail_dispose(h);
}

// The log through the external GPS port's receive queue in slices the queue
// holds, as the serial task delivers them; take(port) empties the queue
// after each slice.
template <class Take> void feed_log(benchmark::State& state, Take take) {
    const std::string log = read_file(std::getenv("KORVID_NMEA_BENCH_LOG"));
    if (log.empty()) {
        state.SkipWithError("no log: run bench/nmea/compare.sh");
        return;
    }
    NMEA_PORT_INFO* p = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
    const QUEUE q = p->pSerialInfo->RxDataQueue;
    for (auto _ : state) {
        size_t i = 0;
        while (i < log.size()) {
            const size_t end = std::min(log.size(), i + 1000);
            for (; i < end; ++i) {
                const U16 e = static_cast<U8>(log[i]);
                L_QUEUE_Put(q, &e);
            }
            take(p);
        }
    }
    size_t sentences = 0;
    for (char c : log)
        if (c == '$' || c == '!') ++sentences;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * sentences));
    state.counters["sentences"] = static_cast<double>(sentences);
}

void BM_ParseLog(benchmark::State& state) {
    feed_log(state, [](NMEA_PORT_INFO* p) {
        T_NMEA_vHandleReceive(FALSE, p);
        drain_link_mails();
    });
}
BENCHMARK(BM_ParseLog)->Unit(benchmark::kMillisecond);

// The byte queue alone: the same slices taken out again with no parse, the
// part of BM_ParseLog that is the serial task's hand-over.
void BM_ByteQueue(benchmark::State& state) {
    feed_log(state, [](NMEA_PORT_INFO* p) {
        U16 e;
        while (L_QUEUE_Get(p->pSerialInfo->RxDataQueue, &e) == 0)
            benchmark::DoNotOptimize(e);
    });
}
BENCHMARK(BM_ByteQueue)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    char root[] = "/tmp/korvid-bench-nmea-XXXXXX";
    const char* dir = mkdtemp(root);
    if (dir) setenv("KORVID_ROOT", dir, 1);
    opt_nolog = TRUE;
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    for (MBOX m = 1; m <= NUM_MAILBOXES; ++m)
        if (MailboxSemaphores[m] != 0) L_MBOX_DefineSema(m, MailboxSemaphores[m]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (dir) {
        std::string cmd = std::string("rm -rf '") + dir + "'";
        (void)!system(cmd.c_str());
    }
    return 0;
}
