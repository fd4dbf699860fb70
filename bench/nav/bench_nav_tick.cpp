// One once-a-second navigation step of a busy unit: a 50-point route being
// travelled, 3,000 stored waypoints and 100 AIS targets with their collision
// alarms. The store lives under a temporary KORVID_ROOT of its own; the
// targets arrive as VDM sentences through the pool's own decoder.
#include "core/runtime/h_database.h"
#include "core/runtime/u_convert.h"
#include "nav/maths/nv_navig.h"
#include "nav/engine/t_nav.h"
#include "nav/engine/t_nav_internal.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "nmea/ais/t_nmea_ais.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string s_root = [] {
    char tmpl[] = "/tmp/korvid-bench-navtick-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    static char kept[64];
    snprintf(kept, sizeof kept, "%s", dir ? dir : "/tmp/korvid-bench-navtick");
    setenv("KORVID_ROOT", kept, 1);
    atexit([] { std::filesystem::remove_all(kept); });
    return std::string(kept);
}();

// Bits into the six-bit armour of AIS payloads.
struct Bits {
    std::vector<int> b;
    void put(long long v, int n) {
        for (int i = n - 1; i >= 0; --i)
            b.push_back(static_cast<int>((v >> i) & 1));
    }
    std::string armour() const {
        std::string s;
        for (size_t i = 0; i < b.size(); i += 6) {
            int v = 0;
            for (size_t k = 0; k < 6; ++k)
                v = (v << 1) | (i + k < b.size() ? b[i + k] : 0);
            s += static_cast<char>(v < 40 ? v + 48 : v + 56);
        }
        return s;
    }
};

// A position report (type 1) of a target near 30 N, 80 W, closing in.
std::string vdm(unsigned mmsi, int k) {
    Bits b;
    b.put(1, 6);
    b.put(0, 2);
    b.put(mmsi, 30);
    b.put(0, 4);
    b.put(0, 8);
    b.put(80 + k % 40, 10); // speed, 0.1 kn
    b.put(1, 1);
    b.put(static_cast<long long>((-80.0 + 0.001 * k) * 600000) & 0xFFFFFFF, 28);
    b.put(static_cast<long long>((30.0 + 0.001 * (k % 10)) * 600000) & 0x7FFFFFF, 27);
    b.put((k * 37) % 3600, 12); // course, 0.1 degree
    b.put(511, 9);
    b.put(k % 60, 6);
    b.put(0, 2);
    b.put(0, 3);
    b.put(0, 1);
    b.put(0, 19);
    const std::string body = "AIVDM,1,1,,A," + b.armour() + ",0";
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[8];
    snprintf(tail, sizeof tail, "*%02X", sum);
    return body + tail;
}

void busy_unit() {
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
    T_NAV_NVRAM_vErase();
    T_NAV_NVRAM_vEraseCurrentTrack();
    T_NAV_vResetStore();
    T_NAV_vInitTracksWaypointsRoutes();
    navengine::reset_all_for_test();
    T_NAV_vSetDefaultSettings(FALSE);
    // The own position near the targets, under way.
    POINT boat;
    const POSITION here = {29.99, -80.02};
    nv_DegrToMeter(&here, &boat);
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), boat.y, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("ILON"), boat.x, P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FCID("ISOG"), 4.0f, P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 45.0f, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("IDTM"), 1213461000, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("IPFI"), 2, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), TRUE, P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FCID("SCPA"), 0.5f, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("STCP"), 30, P_NORMAL);
    // 3,000 waypoints on a grid around the boat; the route takes 50 of them.
    std::vector<U16> ids;
    for (int i = 0; i < NAV_MAX_WAYPOINTS; ++i) {
        WAYPOINT w = {};
        w.u8Status = WP_KIND_WAYPOINT;
        w.pt = POINT{boat.x + 200 * (i % 60), boat.y + 200 * (i / 60)};
        const U16 id = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
        if (id != NAV_NO_ID && ids.size() < NAV_MAX_ROUTE_POINTS - 1) ids.push_back(id);
    }
    ROUTE r = {};
    RT_SET_COUNT(&r, static_cast<U32>(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i)
        r.anWaypoint[i] = ids[i];
    memcpy(r.sName, "BENCH", 5);
    r.u32DateTime = 1;
    const U16 route = T_NAV_nAddRoute(&r);
    // Forward from the second point: the current route holds the origin and
    // 49 points (50, its most), which the step's distance to the end walks.
    T_NAV_vTravelSavedRoute(route, 1, FALSE);
    T_NMEA_vAisInit();
    for (int k = 0; k < 100; ++k) {
        std::string s = vdm(366000000u + static_cast<unsigned>(k), k);
        T_NMEA_u32AisHandleVDM(s.data(), 2);
    }
}

void BM_NavigationTick(benchmark::State& state) {
    busy_unit();
    state.counters["targets"] = T_NMEA_u32GetAisNumOfTargets();
    state.counters["route points"] = RT_POINTS(T_NAV_pGetCurrentRoute());
    for (auto _ : state)
        benchmark::DoNotOptimize(T_NAV_vHandleUpdateTimer());
}
BENCHMARK(BM_NavigationTick)->Unit(benchmark::kMicrosecond);

} // namespace
