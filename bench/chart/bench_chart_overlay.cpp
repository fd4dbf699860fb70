// One navigation overlay of an 800 x 480 chart pane at scale 16 with 3000
// waypoints (every one drawn and a proximity candidate), 50 routes of 50
// points, a full current track and 150 AIS targets around the boat (goal:
// under 10 ms, the view task's budget beside the chart picture), beside the
// same overlay with the pane empty of navigation data. And a chart frame: the
// busy card's redraw into an 800 x 480 picture with the full overlay drawn
// over it, at the card's density and twice it (goal: at most 0.5 and 1 of
// a 16.7 ms display frame).
#include "busy_card.h"
#include "support/nav_store_reset.h"
#include "chart/access/u_chart_cache.h"
#include "chart/views/t_chart_nav.h"
#include "chartrender.h"
#include "chart/views/t_chart_view.h"
#include "core/runtime/h_database.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/u_convert.h"
#include "graphics/color.h"
#include "graphics/graphics.h"
#include "graphics/raster/gp_gl.h"
#include "nav/engine/t_nav_internal.h"
#include "nav/maths/nv_navig.h"
#include "navstore/store/t_nav_group_data.h"
#include "navstore/store/t_nav_init.h"
#include "navstore/store/t_nav_nvram.h"
#include "navstore/store/t_nav_store.h"
#include "nmea/ais/t_nmea_ais.h"
#include "wpmanager/window/t_nav_group.h"
#include "support/paths.h"
#include "chart/overlay/t_nav_overlay.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr S32 kBoatY = 5000000;

// Each benchmark's picture after its last frame, as a fingerprint (FNV-1a,
// low 32 bits), printed after the figures: a change made for speed leaves
// every one of them as it was.
std::map<std::string, U32> s_pictures;

void keep_picture(const std::string& name, const U32* words, size_t count) {
    U32 h = 2166136261u;
    const auto* bytes = reinterpret_cast<const unsigned char*>(words);
    for (size_t i = 0; i < count * sizeof(U32); ++i)
        h = (h ^ bytes[i]) * 16777619u;
    s_pictures[name] = h;
}

const std::string s_root = [] {
    char tmpl[] = "/tmp/korvid-bench-overlay-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    static char kept[64];
    snprintf(kept, sizeof kept, "%s", dir ? dir : "/tmp/korvid-bench-overlay");
    setenv("KORVID_ROOT", kept, 1);
    setenv("KORVID_SCHED", "normal", 1);
    atexit([] { std::filesystem::remove_all(kept); });
    return std::string(kept);
}();

void put(const char* key, U32 v) {
    H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), v, P_NORMAL,
                                    D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

// 150 targets on a ring around the boat, each with a course and speed:
// some 3,000 map metres north and south of it and 2,200 east and west,
// inside the pane's 12,800 x 7,680.
void ais_targets() {
    POSITION boat{};
    const POINT boatMM{0, kBoatY};
    nv_MeterToDegr(&boatMM, &boat);
    char centre[64];
    snprintf(centre, sizeof centre, "%.9f", boat.lat);
    const std::string code =
        std::string("import sys; sys.path.insert(0, '") + AISGEN_DIR +
        "'); import aisgen as g, math\n"
        "for k in range(150):\n"
        "    a = k * 2.4\n"
        "    lat = " +
        centre +
        " + 0.02 * math.cos(a)\n"
        "    lon = 0.02 * math.sin(a)\n"
        "    p, f = g.armour(g.msg123({'mmsi': 211000000 + k, 'lat': int(lat * 600000),\n"
        "        'lon': int(lon * 600000), 'cog': (k * 77) % 3600, 'sog': 40 + k, 'heading': "
        "511}))\n"
        "    print(''.join(g.sentences(p, f)), end='')\n";
    const std::string cmd = "/usr/bin/python3 -c \"" + code + "\"";
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) std::abort();
    char line[256];
    while (fgets(line, sizeof line, f)) {
        std::string body(line + 1);
        body = body.substr(0, body.find('*'));
        T_NMEA_u32AisHandleVDM(body.data(), 2);
    }
    pclose(f);
}

struct Pane {
    std::vector<U32> pixels = std::vector<U32>(800 * 480 / 2);
    BITMAP header{};
    NAV_VIEW_INFO nvi{};
    Pane() {
        gr_SetColorPalette(&gCOLOR_pcolColorTable[148]);
        G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
        nvi.pBitmap = G_BUFFERS_pCreateBitmap(800, 480, &header, pixels.data());
        gr_InitGC(&nvi.GrContext, 800, 480, nvi.pBitmap->pBuffer);
        gr_ResetRotationContext(&nvi.RotContext);
        nvi.CenterOffset = POINT{400, 240};
        nvi.nWindowWidth = 800;
        nvi.nWindowHeight = 480;
        nvi.nChartScale = 16;
        nvi.nPixelsPerMMM = 1 << 16;
    }
};

void fresh(bool data) {
    nav_test::fresh_settings_and_store();
    T_NMEA_vAisInit();
    std::memset(&navengine::s_CurrentTrack, 0, sizeof navengine::s_CurrentTrack);
    put("SAIS", 1);
    put("SNWP", 1);
    put("SNWD", 1);
    put("SLBL", 1);
    put("SNCP", 3);
    put("SNCC", 7);
    if (!data) return;
    // The pane shows 800 x 16 = 12800 map metres across: the waypoints on
    // a grid that fills it.
    std::vector<U16> ids;
    for (int i = 0; i < 3000; ++i) {
        WAYPOINT w{};
        w.u8Status = WP_KIND_WAYPOINT;
        w.u8Icon = static_cast<U8>(i % 20);
        w.pt = POINT{-6000 + (i % 60) * 200, kBoatY - 3500 + (i / 60) * 140};
        snprintf(w.sName, sizeof w.sName, "W%04d", i);
        const U16 id = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
        if (id == 0xFFFF) break;
        T_NAV_GROUP_vSetWaypointVisible(id);
        ids.push_back(id);
    }
    for (U16 r = 0; r < 50 && ids.size() >= 2500; ++r) {
        ROUTE route{};
        route.u32Word = 50;
        for (int k = 0; k < 50; ++k)
            route.anWaypoint[k] = ids[(r * 50 + k) % ids.size()];
        snprintf(route.sName, sizeof route.sName, "R%02d", r);
        T_NAV_vRouteStore(r, &route, TRUE, FALSE);
    }
    for (int i = 0; i < TRACK_MAX_POINTS; ++i)
        U_NAV_vAddTrackPoint(&navengine::s_CurrentTrack, -6000 + (i % 4000) * 3,
                             kBoatY - 3000 + (i / 4000) * 1000 + (i % 7) * 20,
                             static_cast<U16>(i % 3000), FALSE);
    ais_targets();
}

// The targets whose position lies inside the pane.
int targets_in_pane(const NAV_VIEW_INFO& v) {
    const S32 halfW = v.nWindowWidth / 2 * v.nChartScale;
    const S32 halfH = v.nWindowHeight / 2 * v.nChartScale;
    int n = 0;
    L_MUTEX_LockWait(RES_AIS_DATA);
    ais_DeviceInfo* e = nullptr;
    for (int i = 0; T_NMEA_bScanAisPoints(i, &e); ++i) {
        const POSITION p{e->aisInfo.Latitude, e->aisInfo.Longitude};
        POINT mm{};
        nv_DegrToMeter(&p, &mm);
        n += std::abs(mm.x - v.ptCenterMM.x) < halfW && std::abs(mm.y - v.ptCenterMM.y) < halfH;
    }
    L_MUTEX_Unlock(RES_AIS_DATA);
    return n;
}

void run(benchmark::State& state, bool data) {
    opt_nolog = TRUE;
    // The store is filled once per kind, not per repetition: filling it
    // writes 3000 waypoint files and takes seconds.
    static int s_filled = -1;
    if (s_filled != static_cast<int>(data)) {
        fresh(data);
        s_filled = static_cast<int>(data);
    }
    Pane pane;
    pane.nvi.ptBoatMM = POINT{0, kBoatY};
    pane.nvi.ptCenterMM = POINT{0, kBoatY};
    // One untimed frame first, as the view task has drawn many before: the
    // pane's pages, the icons' runs and the caches are warm.
    T_NAV_vDrawChartOverlay(&pane.nvi, TRUE, FALSE);
    for (auto _ : state) {
        G_BMP_vSet(pane.nvi.pBitmap, 0xFFFF);
        T_NAV_vDrawChartOverlay(&pane.nvi, TRUE, FALSE);
        benchmark::DoNotOptimize(pane.pixels.data());
    }
    keep_picture(data ? "OverlayFull" : "OverlayEmpty", pane.pixels.data(), pane.pixels.size());
    state.counters["waypoints"] = data ? 3000 : 0;
    state.counters["ais"] = T_NMEA_u32GetAisNumOfTargets();
    state.counters["ais_in_pane"] = targets_in_pane(pane.nvi);
}

// The busy card at a density, written once and opened in the chart cache.
struct BUSY {
    SINT id;
    int features;
};
BUSY busy_card_at(int density) {
    static std::map<int, BUSY> s_cards;
    if (const auto at = s_cards.find(density); at != s_cards.end()) return at->second;
    if (s_cards.empty()) U_CHART_CACHE_vInit();
    const chartcard::SCENE scene = busy_card::scene(density);
    const chartcard::BYTES card = chartcard::write_card(scene);
    const std::string path = s_root + "/busy" + std::to_string(density) + ".nv2";
    FILE* out = fopen(path.c_str(), "wb");
    if (!out || fwrite(card.data(), 1, card.size(), out) != card.size()) std::abort();
    fclose(out);
    const U32 opened = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, path.c_str(), CHART_FILETYPE_NV2);
    if (opened == U_CHART_CACHE_NO_CHART) std::abort();
    return s_cards[density] = BUSY{static_cast<SINT>(opened), busy_card::features(scene)};
}

constexpr double kDisplayFrame = 1.0 / 60; // seconds

// One chart frame: the card redrawn whole, then the full overlay over it
// in the same picture, as the pane shows them.
void BM_ChartRedrawWithFullOverlay(benchmark::State& state) {
    opt_nolog = TRUE;
    static int s_filled = -1;
    if (s_filled != 1) {
        fresh(true);
        s_filled = 1;
    }
    const BUSY busy = busy_card_at(static_cast<int>(state.range(0)));
    const SINT card = busy.id;
    chartrender::OPTIONS o;
    o.east = o.north = busy_card::kMid;
    o.zoom = 19; // the whole busy area in the window
    o.safety = 10;
    o.present = PL_TOGGLE_INT;
    chartrender::PICTURE picture;
    if (chartrender::render(card, o, &picture) != CH2_WARN_END_OF_LAYERS) std::abort();
    Pane pane;
    pane.nvi.pBitmap = G_BUFFERS_pCreateBitmap(800, 480, &pane.header, picture.words.data());
    gr_InitGC(&pane.nvi.GrContext, 800, 480, pane.nvi.pBitmap->pBuffer);
    pane.nvi.ptBoatMM = POINT{0, kBoatY};
    pane.nvi.ptCenterMM = POINT{0, kBoatY};
    const auto frame = [&] {
        if (chartrender::render(card, o, &picture) != CH2_WARN_END_OF_LAYERS) std::abort();
        gr_SetColorPalette(&gCOLOR_pcolColorTable[148]);
        T_NAV_vDrawChartOverlay(&pane.nvi, TRUE, FALSE);
    };
    frame();
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        frame();
        benchmark::DoNotOptimize(picture.words.data());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    keep_picture("RedrawWithFullOverlay/" + std::to_string(state.range(0)), picture.words.data(),
                 picture.words.size());
    state.counters["features"] = busy.features;
    state.counters["of_frame"] = seconds / static_cast<double>(state.iterations()) / kDisplayFrame;
}

void BM_ChartOverlayFull(benchmark::State& state) {
    run(state, true);
}
void BM_ChartOverlayEmpty(benchmark::State& state) {
    run(state, false);
}
// A machine shared with other work stretches single frames (and even the
// CPU time of a whole run) by up to twice: each figure is the mean of 50
// frames, taken 7 times, and the minimum beside the median is the one that
// shows the code rather than the machine.
double min_of(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}
void measured(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)
        ->Iterations(50)
        ->Repetitions(7)
        ->ComputeStatistics("min", min_of)
        ->ReportAggregatesOnly(true);
}
BENCHMARK(BM_ChartOverlayFull)->Apply(measured);
BENCHMARK(BM_ChartOverlayEmpty)->Apply(measured);
BENCHMARK(BM_ChartRedrawWithFullOverlay)->Arg(1)->Arg(2)->Apply(measured);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [name, hash] : s_pictures)
        std::printf("picture %s 0x%08x\n", name.c_str(), static_cast<unsigned>(hash));
    return 0;
}
