// A full 800 x 480 render of lakecard's card at 2 m/px (every tile decoded
// and drawn into the 932 x 932 working image, the card's bytes from the
// read cache; goal: well under 100 ms), a turn-only render (the working
// image reused, only the rotated copy) and a contour-following pick with
// its track (goal: under a second), beside a peer in the same run: the
// LZO decompression alone of the same tiles, the floor of a full render.
// A decoding pass over every tile of a grid, nothing drawn, has the same
// peer tile for tile (goal: at most 1.5 times its time per tile; the last
// line prints the ratio). That peer writes only the run-length stream; a
// second one also expands it plainly into the tile's image, as the pass
// does.
#include "lakechart/lakechart_internal.h"
#include "support/paths.h"

#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kW = 800, kH = 480;

struct FIXTURE {
    std::string root;
    std::vector<unsigned char> heap = std::vector<unsigned char>(7 * kW * kH);
    std::vector<unsigned char> pixels = std::vector<unsigned char>(kW * kH);
    ClInstanceHandle inst = nullptr;
    FIXTURE() {
        char tmpl[] = "/tmp/korvid-bench-lake-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) std::abort();
        root = std::string(tmpl) + "/";
        const std::string write = std::string("env -u KORVID_ROOT ") + LAKECARD_BIN + " " + root;
        if (std::system(write.c_str()) != 0) std::abort();
        ClSetHeap(heap.data(), static_cast<unsigned>(heap.size()));
        inst = ClCreateInstance(root.c_str());
        if (inst == nullptr) std::abort();
    }
    ~FIXTURE() {
        ClDestroyInstance(inst);
        void* b = nullptr;
        ClReleaseHeap(&b);
        if (std::system(("rm -rf " + root).c_str()) != 0) std::abort();
    }
    ClError render(ClRenderChartParams p) {
        ClBitmap bm{kW, kH, pixels.data()};
        return ClRenderChart(inst, &p, &bm, nullptr, nullptr);
    }
};

FIXTURE& fixture() {
    static FIXTURE f;
    return f;
}

ClRenderChartParams params() {
    ClRenderChartParams p{};
    p.dblLatitude = 34.325;
    p.dblLongitude = -83.95833333333333;
    p.dblScale = 2;
    p.iWantDepthColors = 4;
    p.iWantContourLines = 1;
    return p;
}

void BM_FullRender800x480At2m(benchmark::State& state) {
    FIXTURE& f = fixture();
    ClRenderChartParams p = params();
    unsigned long tiles = 0;
    for (auto _ : state) {
        // A highlight that changes every time defeats the image's reuse.
        p.iHighlightDepth = p.iHighlightDepth == 10 ? 20 : 10;
        const unsigned long before = cl_tiles_decoded();
        if (f.render(p) != clError_Success) std::abort();
        tiles = cl_tiles_decoded() - before;
    }
    state.counters["tiles"] = static_cast<double>(tiles);
}
BENCHMARK(BM_FullRender800x480At2m)->Unit(benchmark::kMillisecond);

void BM_TurnOnlyRender800x480(benchmark::State& state) {
    FIXTURE& f = fixture();
    ClRenderChartParams p = params();
    if (f.render(p) != clError_Success) std::abort();
    for (auto _ : state) {
        p.iHeadingRotation = p.iHeadingRotation == 30 ? 10 : 30;
        const unsigned long before = cl_tiles_decoded();
        if (f.render(p) != clError_Success || cl_tiles_decoded() != before) std::abort();
    }
}
BENCHMARK(BM_TurnOnlyRender800x480)->Unit(benchmark::kMillisecond);

// Contour following as the autopilot's user asks it: a pick beside the
// pond's 20-foot ring (its selection over 2048 x 2048 pixels of the finest
// grid) and the track of one direction round the closed ring (over
// 1024 x 1024), 500 points 10 m apart with depths. Goal: well under a
// second; the full render above is the peer.
void BM_PickAndTrackOnThePond(benchmark::State& state) {
    FIXTURE& f = fixture();
    double n0 = 0, e0 = 0, lat = 0, lon = 0;
    LLtoUTM(23, 34.325, -83.95833333333333, &n0, &e0, 17, nullptr, 1);
    UTMtoLL(23, n0 - 1690, e0 + 2877, 17, 1, &lat, &lon);
    int points = 0;
    for (auto _ : state) {
        char text[32];
        int depth = 0, az[2], deeper[2], side[2];
        FTC_FOLLOWER* pick =
            ClTNWPilotInit(f.inst, 0, lat, lon, 20, 500, 0, 10, text, &depth, az, deeper, side);
        FTC_FOLLOWER* track = TNWQuillonRequestTrack(pick, 1, 0, 0, DPOINT{0, 0}, 0, 15, 0, 1);
        if (pick == nullptr || track == nullptr || !IsFTCTrackContinuous(track)) std::abort();
        GetFTCTrack(track, &points);
        TNWQuillonClear(track);
        TNWQuillonClear(pick);
    }
    state.counters["points"] = points;
}
BENCHMARK(BM_PickAndTrackOnThePond)->Unit(benchmark::kMillisecond);

// The tile records of a tile file up to its chain's end (at most `most`),
// each decompressed by liblzo2 alone.
struct PAYLOADS {
    std::vector<unsigned char> file;
    std::vector<std::pair<size_t, size_t>> at; // payload offset, length
    explicit PAYLOADS(const std::string& name, size_t most) {
        std::ifstream in(name, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), {});
        for (size_t pos = 0; pos + 8 <= file.size() && at.size() < most;) {
            int32_t id, length;
            std::memcpy(&id, &file[pos], 4);
            std::memcpy(&length, &file[pos + 4], 4);
            if (length < 0) break;
            at.push_back({pos + 8, static_cast<size_t>(length)});
            pos += 8 + static_cast<size_t>(length);
        }
        if (at.empty()) std::abort();
    }
    // With `image`, each stream is also expanded into it by a plain
    // group-by-group reading.
    void decompress(std::vector<unsigned char>* out,
                    std::vector<unsigned char>* image = nullptr) const {
        for (const auto& [pos, length] : at) {
            lzo_uint got = out->size();
            if (lzo1x_decompress_safe(&file[pos], length, out->data(), &got, nullptr) != LZO_E_OK)
                std::abort();
            if (image != nullptr && plain_expansion(out->data(), got, image) != image->size())
                std::abort();
        }
        benchmark::DoNotOptimize(out->data());
        if (image != nullptr) benchmark::DoNotOptimize(image->data());
    }
    static size_t plain_expansion(const unsigned char* s, size_t length,
                                  std::vector<unsigned char>* image) {
        size_t in = 0, n = 0;
        while (in < length) {
            const int c = static_cast<signed char>(s[in++]);
            const size_t size = static_cast<size_t>(c > 0 ? c : -c);
            if (in + (c > 0 ? size : 1) > length || n + size > image->size()) return 0;
            if (c > 0)
                std::memcpy(image->data() + n, s + in, size);
            else
                std::memset(image->data() + n, s[in], size);
            in += c > 0 ? size : 1;
            n += size;
        }
        return n;
    }
};

// Time per tile as a counter beside the tiles counted.
void count_tiles(benchmark::State& state, unsigned long tiles) {
    state.counters["tiles"] = static_cast<double>(tiles);
    state.counters["per_tile"] = benchmark::Counter(static_cast<double>(tiles),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

// The peer: LZO decompression of the finest grid's first 16 tiles, the
// number a full render at 2 m/px decodes.
void BM_PeerDecompress16Tiles(benchmark::State& state) {
    const PAYLOADS p(fixture().root + "Tarnwl/mn4A.bin", 16);
    std::vector<unsigned char> out(256 * 256 * 2);
    for (auto _ : state)
        p.decompress(&out);
}
BENCHMARK(BM_PeerDecompress16Tiles)->Unit(benchmark::kMillisecond);

// A decoding pass over every tile of one grid's first tile file, nothing
// drawn (the pass's file reads, index look-ups, decompression, run-length
// expansion and the palette's spare entries), beside its peer below: the
// LZO decompression alone of the same records. Grid 1 is the coarsest, its
// tiles mostly empty and small; grid 3 the finest.
void BM_DecodeEveryTileOfAGrid(benchmark::State& state) {
    fixture();
    const int level = static_cast<int>(state.range(0));
    if (level >= g_card.numGrids) std::abort();
    const GridDef& g = g_card.grids[level];
    g_image.bounds = ImageBounds{g.minX, g.minY, g.maxX, g.maxY};
    unsigned long tiles = 0;
    for (auto _ : state) {
        int error = 0;
        if (!GetTNWImageInit(kW, kH, (g.minX + g.maxX) / 2, (g.minY + g.maxY) / 2, g.metersPerPixel,
                             level, 'A', &error))
            std::abort();
        const unsigned long before = cl_tiles_decoded();
        while (TileImage* t = GetTNWImageTile(&error))
            cl_free(t);
        GetTNWImageTerminate();
        if (error) std::abort();
        tiles = cl_tiles_decoded() - before;
    }
    count_tiles(state, tiles);
}
BENCHMARK(BM_DecodeEveryTileOfAGrid)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// Every tile record of one grid's first tile file through liblzo2, and
// with `expand` also through a plain expansion into the 256 x 256 tile's
// image (headers, palette, pixels), the output the decoding pass makes.
void peer_pass(benchmark::State& state, bool expand) {
    FIXTURE& f = fixture();
    const int level = static_cast<int>(state.range(0));
    if (level >= g_card.numGrids) std::abort();
    const PAYLOADS p(f.root + "Tarnwl/" + g_card.prefix + std::to_string(g_card.grids[level].id) +
                         "A.bin",
                     SIZE_MAX);
    std::vector<unsigned char> out(256 * 256 * 2), image(54 + 1024 + 256 * 256);
    for (auto _ : state)
        p.decompress(&out, expand ? &image : nullptr);
    count_tiles(state, p.at.size());
}

void BM_PeerDecompressEveryTileOfAGrid(benchmark::State& state) {
    peer_pass(state, false);
}
BENCHMARK(BM_PeerDecompressEveryTileOfAGrid)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// A second peer, for scale: the decompression and a plain expansion.
void BM_PeerDecompressAndExpandEveryTileOfAGrid(benchmark::State& state) {
    peer_pass(state, true);
}
BENCHMARK(BM_PeerDecompressAndExpandEveryTileOfAGrid)
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMicrosecond);

// Keeps the time per tile of the decoding passes and of their peers, to
// print their ratio last: the median of the repetitions, or their median
// aggregate when only aggregates are reported. The results themselves go
// to the reporter of the format asked for.
class RATIOS : public benchmark::BenchmarkReporter {
  public:
    explicit RATIOS(benchmark::BenchmarkReporter* shown) : shown_(shown) {}
    bool ReportContext(const Context& context) override { return shown_->ReportContext(context); }
    void Finalize() override { shown_->Finalize(); }
    void ReportRuns(const std::vector<Run>& runs) override {
        shown_->ReportRuns(runs);
        for (const Run& r : runs) {
            const auto it = r.counters.find("per_tile");
            if (it == r.counters.end()) continue;
            const std::string key = r.run_name.function_name + "/" + r.run_name.args;
            if (r.run_type == Run::RT_Iteration)
                each_[key].push_back(it->second.value);
            else if (r.aggregate_name == "median")
                median_[key] = it->second.value;
        }
    }
    // Seconds per tile of one benchmark, 0 when it did not run.
    double per_tile(const std::string& key) {
        std::vector<double>& v = each_[key];
        if (v.empty()) return median_.count(key) ? median_[key] : 0;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }

  private:
    benchmark::BenchmarkReporter* shown_;
    std::map<std::string, std::vector<double>> each_;
    std::map<std::string, double> median_;
};

} // namespace

int main(int argc, char** argv) {
    // The format asked for, before Initialize takes the flags away: JSON
    // results (the rest are shown on the console), with the ratio on the
    // standard error beside them.
    std::string format = "console";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0) format = argv[i] + 19;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::JSONReporter json;
    benchmark::ConsoleReporter console(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                                             : benchmark::ConsoleReporter::OO_None);
    const bool plain = format != "json";
    RATIOS reporter(format == "json" ? static_cast<benchmark::BenchmarkReporter*>(&json)
                                     : &console);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::string line;
    for (const char* grid : {"1", "3"}) {
        const double ours = reporter.per_tile(std::string("BM_DecodeEveryTileOfAGrid/") + grid);
        const double peer =
            reporter.per_tile(std::string("BM_PeerDecompressEveryTileOfAGrid/") + grid);
        const double plain =
            reporter.per_tile(std::string("BM_PeerDecompressAndExpandEveryTileOfAGrid/") + grid);
        if (ours <= 0 || peer <= 0) continue;
        char part[160];
        std::snprintf(part, sizeof(part), "%sgrid %s %.2fx (%.1f vs %.1f us",
                      line.empty() ? "" : "; ", grid, ours / peer, ours * 1e6, peer * 1e6);
        line += part;
        if (plain > 0) {
            std::snprintf(part, sizeof(part), "; %.2fx liblzo2 with a plain expansion",
                          ours / plain);
            line += part;
        }
        line += ")";
    }
    if (!line.empty())
        std::fprintf(plain ? stdout : stderr,
                     "Decoding pass per tile / liblzo2 alone (goal at most 1.5x): %s\n",
                     line.c_str());
    return 0;
}
