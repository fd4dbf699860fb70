// chartcard-dump: reads a vector chart card's map directory and headers
// through the card reader, as the chart task does, and converts points on
// its maps.
//
//   chartcard-dump CARD [--map I (--m2p X Y | --p2m X Y)...]
//
// Prints "directory RESULT COUNT", "load RESULT COUNT", a "map ..." line per
// header, then a "pixel X Y RESULT" line per --m2p (metres to absolute
// pixels) and a "metres X Y RESULT" line per --p2m on the map chosen by the
// last --map. RESULT is the result code's name, or hexadecimal. A read that
// fails (past the end of the card) prints "card lost" and exits 2.

#include "chart/u_chart_cache.h"
#include "core/l_task.h"
#include "core/l_utils.h"
#include "vchart/Gp2Chart.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct STEP {
    enum class KIND { Map, MeterToPixel, PixelToMeter } kind;
    long a, b;
};

struct JOB {
    const char* card;
    std::vector<STEP> steps;
    int status = 0;
    std::atomic<bool> done{false};
};

JOB s_job;

std::string name(ERRORCODE e) {
    if (const char* n = gp_error_name(e)) return n;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", e);
    return hex;
}

int usage() {
    std::fprintf(stderr, "usage: chartcard-dump CARD [--map I (--m2p X Y | --p2m X Y)...]\n");
    return 1;
}

bool number(const char* s, long* out) {
    char* end = nullptr;
    *out = std::strtol(s, &end, 0);
    return *s != '\0' && *end == '\0';
}

// The card's directory and the steps; false when a read failed.
bool dump(SINT id) {
    CHARTCONFIG2 config{id};
    SINT count = 0;
    const ERRORCODE counted = ch2_GetMapDirectoryCount(&config, &count);
    if (counted != GP_OK) count = 0;
    std::printf("directory %s %d\n", name(counted).c_str(), count);
    std::vector<MAPHEADER2> headers(static_cast<size_t>(count));
    MAPDIRECTORY2 dir{0, count, headers.data()};
    ch2_ClearMapDirectory(&dir);
    SINT loaded = 0;
    const ERRORCODE load = ch2_LoadMapDirectory(&config, &dir, &loaded);
    std::printf("load %s %d\n", name(load).c_str(), dir.iNumOfMaps);
    for (SINT i = 0; i < dir.iNumOfMaps; ++i) {
        const MAPHEADER2& h = headers[static_cast<size_t>(i)];
        std::printf("map %d code %u type %d west %d south %d east %d north %d resx %d resy %d "
                    "maxscale %d maxfield %.3f minfield %.3f layers 0x%X\n",
                    h.iMapId, h.usMapCode, h.usMapType, h.slLeftInMercatorMeters,
                    h.slBottomInMercatorMeters, h.slRightInMercatorMeters, h.slTopInMercatorMeters,
                    h.slResolutionX, h.slResolutionY, h.iMaxScale, h.fMaxField, h.fMinField,
                    h.ulAddrOfTheFirstMapLayerRec);
    }
    MAPCONTEXT2 map{};
    ch2_ClearMapHeader(&map);
    for (const STEP& s : s_job.steps) {
        const POINT p{static_cast<S32>(s.a), static_cast<S32>(s.b)};
        POINT out{0, 0};
        switch (s.kind) {
        case STEP::KIND::Map:
            if (s.a < 0 || s.a >= dir.iNumOfMaps) {
                std::printf("no map %ld\n", s.a);
                s_job.status = 1;
                return true;
            }
            ch2_SetMapHeader(&map, &headers[static_cast<size_t>(s.a)]);
            break;
        case STEP::KIND::MeterToPixel: {
            const ERRORCODE e = ch2_MeterToPixel(&map, p, &out);
            std::printf("pixel %d %d %s\n", out.x, out.y, name(e).c_str());
            break;
        }
        case STEP::KIND::PixelToMeter: {
            const ERRORCODE e = ch2_PixelToMeter(&map, p, &out);
            std::printf("metres %d %d %s\n", out.x, out.y, name(e).c_str());
            break;
        }
        }
    }
    return true;
}

void chart_task() {
    U_CHART_CACHE_vInit();
    const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, s_job.card, CHART_FILETYPE_NV2);
    if (id == U_CHART_CACHE_NO_CHART) {
        std::fprintf(stderr, "chartcard-dump: cannot open %s\n", s_job.card);
        s_job.status = 1;
    } else if (!chart_recover(false, [id] { return dump(static_cast<SINT>(id)); })) {
        std::printf("card lost\n");
        s_job.status = 2;
    }
    U_CHART_CACHE_vCloseAllChartFiles();
    std::fflush(stdout);
    s_job.done = true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    s_job.card = argv[1];
    bool have_map = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        STEP s{};
        if (a == "--map" && i + 1 < argc) {
            s.kind = STEP::KIND::Map;
            if (!number(argv[++i], &s.a)) return usage();
            have_map = true;
        } else if ((a == "--m2p" || a == "--p2m") && i + 2 < argc && have_map) {
            s.kind = a == "--m2p" ? STEP::KIND::MeterToPixel : STEP::KIND::PixelToMeter;
            if (!number(argv[i + 1], &s.a) || !number(argv[i + 2], &s.b)) return usage();
            i += 2;
        } else {
            return usage();
        }
        s_job.steps.push_back(s);
    }
    // The unit's log stays out of the listing.
    opt_nolog = TRUE;
    // The reads are the chart task's: it has a recovery point.
    L_TASK_vSetStartFunction(CHARTTASK, chart_task);
    if (L_TASK_Start(CHARTTASK) != 0) {
        std::fprintf(stderr, "chartcard-dump: the chart task did not start\n");
        return 1;
    }
    while (!s_job.done.load())
        usleep(1000);
    // The task's thread may still be leaving.
    _exit(s_job.status);
}
