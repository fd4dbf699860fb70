// The waypoint manager's costs over a full group of 3,150 items (own
// waypoints, routes and networked units' waypoints in the root group):
// entering it in each of the six orders (the icon order with its name
// pass), against a goal of 50 ms each, and beside them their floor in the
// same run, a sort of the same names by strcmp alone; and one frame of the
// manager drawn over it. Then how entering a group grows with its items
// (100 and 1,000), with the ratio of the two printed for each order.
//
// Then a tree of 300 groups holding the own waypoints that fit beside them:
// a search by name over it, beside its floor (the same case-blind match
// over the names in an array), and "Select All and. . . Share" of a
// locked tree of 800 waypoints in the 300 groups (room left for the
// copies), beside its floor, the 3 ms pause per item the unit link counts
// on.
//
// The store lives under a temporary KORVID_ROOT of its own.
#include "wpmanager/window/t_nav_group.h"
#include "support/nav_store_reset.h"
#include "wpmanager/window/t_nav_group_actions.h"
#include "wpmanager/window/t_nav_group_forms.h"
#include "wpmanager/window/t_nav_group_priv.h"

#include "core/runtime/h_database.h"
#include "core/runtime/u_convert.h"
#include "graphics/graphics.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const std::string s_root = [] {
    char tmpl[] = "/tmp/korvid-bench-wpm-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    static char kept[64];
    snprintf(kept, sizeof kept, "%s", dir ? dir : "/tmp/korvid-bench-wpm");
    setenv("KORVID_ROOT", kept, 1);
    atexit([] { std::filesystem::remove_all(kept); });
    return std::string(kept);
}();

constexpr double kGoalMs = 50;

// An empty store and settings database.
void fresh_store() {
    nav_test::fresh_settings_and_store();
}

// The i-th own waypoint of the full root: names of two letters and a
// number, icons and dates spread.
WAYPOINT own_waypoint(int i) {
    WAYPOINT w{};
    w.u8Status = WP_KIND_WAYPOINT;
    w.u8Icon = static_cast<U8>((i * 7) % 72);
    w.u32DateTime = 1700000000u + static_cast<U32>((i * 7919) % 100000);
    w.pt = POINT{(i % 60) * 500, (i / 60) * 500};
    snprintf(w.sName, sizeof w.sName, "%c%c%u", 'A' + (i * 13) % 26, 'a' + (i * 5) % 26,
             static_cast<U16>(i));
    return w;
}

// Own waypoints until the table (which also holds the root's bodies) takes
// no more, 50 routes through them, and networked units' waypoints up to
// 3,150 items in the root.
U16 full_root() {
    static bool filled = false;
    const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
    if (filled) return root;
    filled = true;
    fresh_store();
    const U16 home = T_NAV_GROUP_DATA_nGetRootGroup();
    std::vector<U16> own;
    for (int i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
        WAYPOINT w = own_waypoint(i);
        const U16 id = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
        if (id == NAV_NO_ID || !T_NAV_GROUP_DATA_bAddLink(home, id)) {
            if (id != NAV_NO_ID) T_NAV_bDeleteWaypoint(id, FALSE);
            break;
        }
        own.push_back(id);
    }
    for (int i = 0; i < NAV_MAX_ROUTES && own.size() >= 50; ++i) {
        ROUTE r{};
        RT_SET_COUNT(&r, 50);
        r.u32DateTime = 1700000000u + static_cast<U32>(i);
        snprintf(r.sName, sizeof r.sName, "Route %d", i);
        for (int k = 0; k < 50; ++k)
            r.anWaypoint[k] = own[static_cast<size_t>(i * 50 + k) % own.size()];
        const U16 index = T_NAV_u16RouteAdd(&r);
        if (index == NAV_NO_ID) break;
        T_NAV_GROUP_DATA_bAddLink(home, static_cast<U16>(NAV_ID_ROUTE_BASE + index));
    }
    T_NAV_GROUP_bEnterGroup(home, NAV_NO_ID);
    const int peers = WPM_LIST_MAX - g_wpm.listCount;
    for (int i = 0; i < peers; ++i) {
        WAYPOINT w{};
        w.u8Status = WP_KIND_WAYPOINT;
        w.u8Icon = static_cast<U8>(i % 72);
        w.u32DateTime = 1700000000u + static_cast<U32>(i);
        w.pt = POINT{-i * 300, i * 300};
        snprintf(w.sName, sizeof w.sName, "Peer%u", static_cast<U16>(i));
        T_NAV_TWR_nAddNetworkWaypoint(static_cast<U16>(i), &w, 1);
    }
    return home;
}

void BM_EnterFullGroup(benchmark::State& state) {
    const U16 root = full_root();
    g_wpm.sortOrder = static_cast<SORTBY_ORDER>(state.range(0));
    for (auto _ : state)
        T_NAV_GROUP_bEnterGroup(root, NAV_NO_ID);
    state.counters["items"] = g_wpm.listCount;
    state.counters["goal_ms"] = kGoalMs;
    state.SetLabel(std::string("order ") + std::to_string(state.range(0)));
}
BENCHMARK(BM_EnterFullGroup)->DenseRange(SORTBY_ATOZ, SORTBY_ICON)->Unit(benchmark::kMillisecond);

// The floor: the same names sorted by strcmp alone.
void BM_SortTheNamesAlone(benchmark::State& state) {
    full_root();
    T_NAV_GROUP_bEnterGroup(T_NAV_GROUP_DATA_nGetRootGroup(), NAV_NO_ID);
    std::vector<std::string> names;
    for (U16 i = 0; i < g_wpm.listCount; ++i) {
        char n[21];
        wpm::name_of(g_wpm.list[i], n, sizeof n);
        names.push_back(n);
    }
    for (auto _ : state) {
        std::vector<const char*> p;
        for (const std::string& n : names)
            p.push_back(n.c_str());
        std::sort(p.begin(), p.end(),
                  [](const char* a, const char* b) { return strcmp(a, b) < 0; });
        benchmark::DoNotOptimize(p.data());
    }
    state.counters["items"] = static_cast<double>(names.size());
}
BENCHMARK(BM_SortTheNamesAlone)->Unit(benchmark::kMillisecond);

void BM_RenderOneFrame(benchmark::State& state) {
    const U16 root = full_root();
    g_wpm.sortOrder = SORTBY_ATOZ;
    T_NAV_GROUP_vSetup();
    T_NAV_GROUP_bEnterGroup(root, NAV_NO_ID);
    static U32 pixels[800 * 480];
    BITMAP b;
    G_BUFFERS_pCreateBitmap(800, 480, &b, pixels);
    WINDOW_SPECIFICATION spec{};
    for (auto _ : state)
        T_NAV_GROUP_vRender(&b, &spec);
    T_NAV_GROUP_vShutdown();
}
BENCHMARK(BM_RenderOneFrame)->Unit(benchmark::kMillisecond);

// How entering a group grows with its items: a group under the root
// holding n own waypoints (the names, icons and dates of the full root's),
// entered in each order at 100 and at ten times as many items. The sort's
// n log n alone makes the larger 10 x log 1000 / log 100 = 15 times the
// smaller, the walk of the group's bodies 10 times; the goal is at most 12
// (the smaller list pays more per item for the visit's fixed costs).
constexpr int kFewItems = 100, kManyItems = 1000;
constexpr double kGrowthGoal = 12;

// The group is locked and so are its waypoints: a shared waypoint linked
// into a locked group is stored again as a locked copy beside itself, and
// the table would hold half the items asked for.
U16 group_of(int n) {
    static int made = -1;
    static U16 group = NAV_NO_ID;
    if (made == n) return group;
    made = n;
    fresh_store();
    g_wpm = WpmState{};
    const U16 home = T_NAV_GROUP_DATA_nGetRootGroup();
    GROUP_HEADER_V1 h{};
    h.u8Status = WP_KIND_GROUP_HEADER | WP_NOT_SHARED;
    h.u32DateTime = 1700000000u;
    h.u16ParentIndex = home;
    h.u16FirstBodyIndex = NAV_NO_ID;
    snprintf(h.sName, sizeof h.sName, "Big");
    group = T_NAV_GROUP_DATA_nNewGroup(&h);
    T_NAV_GROUP_DATA_bAddLink(home, group);
    for (int i = 0; i < n; ++i) {
        WAYPOINT w = own_waypoint(i);
        w.u8Status |= WP_NOT_SHARED;
        const U16 id = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
        if (id == NAV_NO_ID || !T_NAV_GROUP_DATA_bAddLink(group, id)) break;
    }
    return group;
}

void BM_EnterGroupOfItems(benchmark::State& state) {
    const int n = static_cast<int>(state.range(1));
    const U16 g = group_of(n);
    g_wpm.sortOrder = static_cast<SORTBY_ORDER>(state.range(0));
    T_NAV_GROUP_bEnterGroup(g, NAV_NO_ID);
    // A group that the store filled short of its size would time another
    // size than the name says.
    if (g_wpm.listCount != n) {
        state.SkipWithError(("the group holds " + std::to_string(g_wpm.listCount) + " of the " +
                             std::to_string(n) + " items")
                                .c_str());
        return;
    }
    for (auto _ : state)
        T_NAV_GROUP_bEnterGroup(g, NAV_NO_ID);
    state.counters["items"] = g_wpm.listCount;
    state.SetLabel(std::string("order ") + std::to_string(state.range(0)));
}
BENCHMARK(BM_EnterGroupOfItems)
    ->ArgsProduct({benchmark::CreateDenseRange(SORTBY_ATOZ, SORTBY_ICON, 1),
                   {kFewItems, kManyItems}})
    ->Unit(benchmark::kMicrosecond);

constexpr int kGroups = 300;

// 300 locked groups under the root, the own waypoints dealt round them
// until the table (which holds the groups' slots too) takes no more.
U16 grouped_tree(int* pWaypoints, int most = NAV_MAX_WAYPOINTS) {
    fresh_store();
    g_wpm = WpmState{};
    const U16 home = T_NAV_GROUP_DATA_nGetRootGroup();
    std::vector<U16> groups;
    for (int g = 0; g < kGroups; ++g) {
        GROUP_HEADER_V1 h{};
        h.u8Status = WP_KIND_GROUP_HEADER | WP_NOT_SHARED;
        h.u32DateTime = 1700000000u + static_cast<U32>(g);
        h.u16ParentIndex = home;
        h.u16FirstBodyIndex = NAV_NO_ID;
        snprintf(h.sName, sizeof h.sName, "Grp%d", g);
        const U16 id = T_NAV_GROUP_DATA_nNewGroup(&h);
        if (id == NAV_NO_ID) break;
        T_NAV_GROUP_DATA_bAddLink(home, id);
        groups.push_back(id);
    }
    int n = 0;
    for (int i = 0; !groups.empty() && i < most; ++i) {
        WAYPOINT w{};
        w.u8Status = WP_KIND_WAYPOINT | WP_NOT_SHARED;
        w.u8Icon = static_cast<U8>((i * 7) % 72);
        w.u32DateTime = 1700000000u + static_cast<U32>(i);
        w.pt = POINT{(i % 60) * 500, (i / 60) * 500};
        snprintf(w.sName, sizeof w.sName, "%c%c%u", 'A' + (i * 13) % 26, 'a' + (i * 5) % 26,
                 static_cast<U16>(i));
        const U16 id = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
        if (id == NAV_NO_ID) break;
        if (!T_NAV_GROUP_DATA_bAddLink(groups[static_cast<size_t>(i) % groups.size()], id)) {
            T_NAV_bDeleteWaypoint(id, FALSE);
            break;
        }
        ++n;
    }
    *pWaypoints = n;
    return home;
}

void BM_SearchByNameInGroups(benchmark::State& state) {
    int waypoints = 0;
    grouped_tree(&waypoints);
    T_NAV_GROUP_vSetup();
    for (auto _ : state) {
        T_NAV_GROUP_vSearchByName(0);
        auto* w = reinterpret_cast<POPUP_EDIT_WINDOW*>(g_wpm.popup);
        strcpy(w->pEditFields[0].value_string, "a1");
        w->pUpdateDataFunc(w);
        w->pSaveFunc(w->pData, w->u32Index);
        w->parent.bActive = FALSE;
    }
    state.counters["waypoints"] = waypoints;
    state.counters["groups"] = kGroups;
    state.counters["found"] = g_wpm.listCount;
    T_NAV_GROUP_vShutdown();
}
BENCHMARK(BM_SearchByNameInGroups)->Unit(benchmark::kMillisecond);

// The floor: the same match over the same names, read once into an array.
void BM_MatchTheNamesAlone(benchmark::State& state) {
    int waypoints = 0;
    grouped_tree(&waypoints);
    std::vector<std::string> names;
    for (U16 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
        const WAYPOINT* w = T_NAV_pGetWaypoint(i);
        if (w && WP_KIND(w) == WP_KIND_WAYPOINT)
            names.emplace_back(w->sName, strnlen(w->sName, 12));
    }
    for (auto _ : state) {
        int found = 0;
        for (const std::string& n : names)
            found += stristr(n.c_str(), "a1") != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.counters["names"] = static_cast<double>(names.size());
}
BENCHMARK(BM_MatchTheNamesAlone)->Unit(benchmark::kMillisecond);

// Sharing the whole locked tree: a copy per waypoint and group, with the
// pause per item of the root and the busy notice's second. The old records
// go only at the collection after the walk, so the tree holds no more
// waypoints than leave room for their copies beside the groups' slots
// (800 in the 300 groups); "shared" counts the waypoints shared after the
// run, so a run cut short by a full table shows.
void BM_SelectAllAndShare(benchmark::State& state) {
    int waypoints = 0;
    for (auto _ : state) {
        state.PauseTiming();
        grouped_tree(&waypoints, 800);
        T_NAV_GROUP_vSetup();
        state.ResumeTiming();
        T_NAV_GROUP_vSelectAllAndShare(0);
        state.PauseTiming();
        T_NAV_GROUP_vShutdown();
        state.ResumeTiming();
    }
    int shared = 0;
    for (U16 i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
        const WAYPOINT* w = T_NAV_pGetWaypoint(i);
        shared += w && WP_KIND(w) == WP_KIND_WAYPOINT && !WP_IS_LOCKED(w);
    }
    state.counters["shared"] = shared;
    state.counters["waypoints"] = waypoints;
    state.counters["root_items"] = kGroups;
    // What the pauses alone take: 3 ms per item of the root, one second of
    // notice.
    state.counters["pause_floor_ms"] = kGroups * 3 + 1000;
}
BENCHMARK(BM_SelectAllAndShare)->Iterations(1)->Unit(benchmark::kMillisecond);

// The console's report, keeping for each order the time of entering the
// group of each size: the median over repetitions where there are some,
// else the one run.
class GrowthReporter : public benchmark::ConsoleReporter {
  public:
    // Colours only on a terminal, as the library's own console report.
    GrowthReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const std::string& name = r.run_name.str();
            if (name.rfind("BM_EnterGroupOfItems/", 0) != 0 || r.error_occurred) continue;
            // The name's arguments: order, then items.
            int order = 0, items = 0;
            if (std::sscanf(name.c_str(), "BM_EnterGroupOfItems/%d/%d", &order, &items) != 2)
                continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            auto& at = times[{order, items}];
            if (median || (r.run_type == Run::RT_Iteration && !at.fromMedian && at.us < 0))
                at = Time{r.GetAdjustedRealTime(), median};
        }
    }
    struct Time {
        double us = -1;
        bool fromMedian = false;
    };
    std::map<std::pair<int, int>, Time> times;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (int order = SORTBY_ATOZ; order <= SORTBY_ICON; ++order) {
        const double few = reporter.times[{order, kFewItems}].us;
        const double many = reporter.times[{order, kManyItems}].us;
        if (few > 0 && many > 0)
            std::printf("entering %d items against %d, order %d: %.1f times (goal at most %.0f)\n",
                        kManyItems, kFewItems, order, many / few, kGrowthGoal);
    }
    return 0;
}
