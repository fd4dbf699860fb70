// The port-services queries on a generated card of 50,000 sites read
// through the chart-file table and its block cache: the 5 nearest sites by
// rhumb line and in the plane, and a name search of every page. Beside
// them, as the floor a search cannot go below, the same planar scan over
// the positions held in memory.

#include "chart/access/u_chart_cache.h"
#include "chartinfo/ports/Gp_bluep.h"
#include "portcard.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

namespace {

constexpr int SITES = 50000;

struct FIXTURE {
    portcard::CARD card;
    std::unique_ptr<BPTABLE> table = std::make_unique<BPTABLE>();
    std::string path = "/tmp/korvid-bench-ports-" + std::to_string(getpid()) + ".BP2";

    FIXTURE() {
        card.languages = {{1, "English"}};
        card.tokens = {{"Fuel"}};
        card.items = {{1, 1, 0}};
        std::mt19937 rnd(51);
        std::uniform_int_distribution<int32_t> x(-20000000, 20000000), y(-15000000, 15000000);
        static const char* const syllables[] = {"ka", "lo", "ma", "ri", "po", "ta", "ve", "sa"};
        for (int i = 0; i < SITES; ++i) {
            portcard::SITE s;
            for (int k = 0; k < 3; ++k)
                s.name += syllables[rnd() % 8];
            s.name.append(" ").append(std::to_string(i));
            s.x = x(rnd);
            s.y = y(rnd);
            s.services = {{1, 0, 0}};
            card.sites.push_back(s);
        }
        const portcard::BYTES bytes = portcard::write_card(card);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        U_CHART_CACHE_vInit();
        const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, path.c_str(), CHART_FILETYPE_BP2);
        bp_ResetBPTable(table.get());
        bp_SetBluePagesStatus(table.get(), BP_KIND_BP2, 0);
        if (id == U_CHART_CACHE_NO_CHART ||
            bp_ReadBPTableAddr(table.get(), static_cast<SINT>(id)) != BP_SUCCESS)
            std::abort();
        bp_SetLanguage(table.get(), 1);
        bp_SetSiteFilters(table.get(), GENERIC_SITE, ALL_SITES, nullptr);
    }
    ~FIXTURE() { std::remove(path.c_str()); }
};

FIXTURE& fixture() {
    static FIXTURE f;
    return f;
}

void BM_Nearest5(benchmark::State& state) {
    FIXTURE& f = fixture();
    SINT list[6];
    for (auto _ : state)
        benchmark::DoNotOptimize(bp_GetClosestPortCodes(f.table.get(), 1141070, 5359055, list, 5));
    state.SetItemsProcessed(state.iterations() * SITES);
}
BENCHMARK(BM_Nearest5)->Unit(benchmark::kMillisecond);

void BM_SmartNearest5(benchmark::State& state) {
    FIXTURE& f = fixture();
    SINT list[6];
    for (auto _ : state)
        benchmark::DoNotOptimize(
            bp_SmartGetClosestPortCodes(f.table.get(), 1141070, 5359055, list, 5));
    state.SetItemsProcessed(state.iterations() * SITES);
}
BENCHMARK(BM_SmartNearest5)->Unit(benchmark::kMillisecond);

// Every page of 8 of the sites whose names begin with "kalo" (about 1 in 64).
void BM_NameSearch(benchmark::State& state) {
    FIXTURE& f = fixture();
    SINT list[9];
    for (auto _ : state) {
        BP_RANGE range{0, 0};
        SINT n = 0;
        for (BOOLEAN first = TRUE;; first = FALSE) {
            const ERRORCODE rc =
                bp_GetPortCodesByName(f.table.get(), "kalo", FALSE, &range, first, list, 8);
            n += list[0];
            if (rc != BP_MORE) break;
        }
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_NameSearch)->Unit(benchmark::kMillisecond);

// The floor: the planar nearest-5 scan over positions already in memory.
void BM_InMemoryPlanarScan(benchmark::State& state) {
    FIXTURE& f = fixture();
    for (auto _ : state) {
        double best[5] = {1e300, 1e300, 1e300, 1e300, 1e300};
        for (const portcard::SITE& s : f.card.sites) {
            const double dx = s.x - 1141070.0, dy = s.y - 5359055.0, d = dx * dx + dy * dy;
            for (int k = 0; k < 5; ++k)
                if (d < best[k]) {
                    for (int j = 4; j > k; --j)
                        best[j] = best[j - 1];
                    best[k] = d;
                    break;
                }
        }
        benchmark::DoNotOptimize(best);
    }
    state.SetItemsProcessed(state.iterations() * SITES);
}
BENCHMARK(BM_InMemoryPlanarScan)->Unit(benchmark::kMillisecond);

} // namespace
