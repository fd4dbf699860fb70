// The navigation store's costs: adding 3,000 waypoints to an empty store
// (each written to its flash file and paired for duplicates and declutter),
// loading a full store at start, and a nearby search over it. Beside the
// first two, their floors in the same run: the same files written as the
// store writes them (a new file synced, then renamed over the old), and
// every file of the full store read, both sides of the load timed with
// warm caches.
//
// The store lives under a temporary KORVID_ROOT of its own.
#include "core/runtime/h_database.h"
#include "core/runtime/u_convert.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "navstore/codec/nav_codec.h"
#include "navstore/store/nav_records.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string s_root = [] {
    char tmpl[] = "/tmp/korvid-bench-navstore-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    static char kept[64];
    snprintf(kept, sizeof kept, "%s", dir ? dir : "/tmp/korvid-bench-navstore");
    setenv("KORVID_ROOT", kept, 1);
    atexit([] { std::filesystem::remove_all(kept); });
    return std::string(kept);
}();

void fresh_store() {
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("SNCS"), 20, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("SNCL"), 20, P_NORMAL);
    T_NAV_NVRAM_vErase();
    T_NAV_vResetStore();
    T_NAV_vInitTracksWaypointsRoutes();
}

// Waypoint i of a grid, shared and locked by turns; stored in the first
// free slot of its side (NAV_NO_ID when the side is full).
U16 add_waypoint(int i) {
    WAYPOINT w{};
    w.u8Status = WP_KIND_WAYPOINT | (i % 2 ? WP_NOT_SHARED : 0);
    w.u8Icon = 1;
    w.u32DateTime = 1000 + i;
    w.pt = POINT{(i % 60) * 500, (i / 60) * 500};
    snprintf(w.sName, sizeof w.sName, "W%d", i);
    return T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
}

// 2,994 shared waypoints fill the shared side up to its margin; the rest
// go to the locked side.
void add_waypoints(int n) {
    for (int i = 0; i < n; ++i)
        add_waypoint(i);
}

void BM_Add3000Waypoints(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        fresh_store();
        state.ResumeTiming();
        add_waypoints(3000);
    }
    state.counters["stored"] = static_cast<double>(T_NAV_TWR_nGetWaypointCount());
}
BENCHMARK(BM_Add3000Waypoints)->Unit(benchmark::kMillisecond)->Iterations(1);

// The floor of adding them: 3,000 waypoint files of the store's size, each
// written new, synced and renamed into place, as the store writes them.
void BM_Write3000WaypointFilesAlone(benchmark::State& state) {
    const std::string dir = s_root + "/floor";
    std::filesystem::create_directories(dir);
    std::vector<char> record(NAV_FILE_HEADER_BYTES + NAV_WAYPOINT_BYTES, 'w');
    for (auto _ : state) {
        for (int i = 0; i < 3000; ++i) {
            const std::string path = dir + "/" + std::to_string(i),
                              tmp = dir + "/new" + path.substr(dir.size() + 1);
            const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (fd < 0 ||
                write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size()) ||
                fdatasync(fd) != 0 || close(fd) != 0 || rename(tmp.c_str(), path.c_str()) != 0) {
                state.SkipWithError("a floor file was not written");
                return;
            }
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Write3000WaypointFilesAlone)->Unit(benchmark::kMillisecond)->Iterations(1);

// A full store as the unit keeps it: every waypoint and route filed in the
// default group (what no group holds is collected at start, which would
// leave an empty store to load). Waypoints are added until the table, which
// also holds the group's body slots, takes no more.
void fill_filed_store() {
    fresh_store();
    const U16 group = T_NAV_GROUP_DATA_nGetDefaultGroup();
    std::vector<U16> slots;
    for (int i = 0; i < 3000; ++i) {
        const U16 slot = add_waypoint(i);
        if (slot == NAV_NO_ID) break;
        if (!T_NAV_GROUP_DATA_bAddLink(group, slot)) {
            T_NAV_bDeleteWaypoint(slot, FALSE);
            break;
        }
        slots.push_back(slot);
    }
    for (int i = 0; i < 50 && slots.size() >= 50; ++i) {
        ROUTE r{};
        r.u32Word = 50;
        r.u32DateTime = 1 + i;
        snprintf(r.sName, sizeof r.sName, "R%d", i);
        for (int k = 0; k < 50; ++k)
            r.anWaypoint[k] = slots[static_cast<size_t>(i * 50 + k) % slots.size()];
        const U16 index = T_NAV_u16RouteAdd(&r);
        if (index == NAV_NO_ID) break;
        T_NAV_GROUP_DATA_bAddLink(group, static_cast<U16>(NAV_ID_ROUTE_BASE + index));
    }
}

// Every file of the store read whole, as a plain program would: the floor
// of a load. The number of files read.
size_t read_store_files() {
    static std::vector<char> buf(1 << 20);
    size_t files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(s_root + "/usr/korvid")) {
        if (!e.is_regular_file()) continue;
        const int fd = open(e.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        while (read(fd, buf.data(), buf.size()) > 0)
            ;
        close(fd);
        ++files;
    }
    return files;
}

// A load and its floor are timed with the same cache state: each fills the
// store, then reads every file once untimed, so both time warm pages and
// directory entries. Without that pass each side met whatever cache the
// fill had left, and their ratio moved with it.
void BM_LoadFullStoreAtStart(benchmark::State& state) {
    fill_filed_store();
    const S32 filed = T_NAV_TWR_nGetWaypointCount();
    S32 shared = 0, locked = 0, available = 0;
    T_NAV_vGetRouteStatus(&shared, &locked, &available);
    const S32 filedRoutes = shared + locked;
    read_store_files();
    for (auto _ : state) {
        T_NAV_vResetStore();
        T_NAV_vInitTracksWaypointsRoutes();
        T_NAV_TWR_vInitialScan();
    }
    // Both counts after the last load; they equal what was filed.
    T_NAV_vGetRouteStatus(&shared, &locked, &available);
    state.counters["filed"] = static_cast<double>(filed);
    state.counters["filed_routes"] = static_cast<double>(filedRoutes);
    state.counters["waypoints"] = static_cast<double>(T_NAV_TWR_nGetWaypointCount());
    state.counters["routes"] = static_cast<double>(shared + locked);
}
BENCHMARK(BM_LoadFullStoreAtStart)->Unit(benchmark::kMillisecond)->Iterations(10);

// The floor of that load: every file of the same full store read whole.
void BM_ReadFullStoreFilesAlone(benchmark::State& state) {
    fill_filed_store();
    read_store_files();
    size_t files = 0;
    for (auto _ : state)
        files = read_store_files();
    state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(BM_ReadFullStoreFilesAlone)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_NearbySearch(benchmark::State& state) {
    fresh_store();
    add_waypoints(3000);
    S32 heading = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(T_NAV_nFindNearbyWaypoint(15000, 12000, 400, 800, heading));
        heading = (heading + 7) % 360;
    }
}
BENCHMARK(BM_NearbySearch)->Unit(benchmark::kMicrosecond);

} // namespace
