// Renders lake charts from a card folder with the lake chart library, as
// the chart view would: a heap of 7 x width x height bytes, one instance,
// then the steps in order.
//
//   lakerender CARDROOT STEP...
//     LAT,LON,MPP,ROT,OUT.png[,north][,colors=F][,contours=C][,highlight=D:R]
//                            [,safety=D][,offset=O][,size=WxH]
//         a render written as an RGB PNG (top row first), then
//         "render K result CODE scale S tiles T cardreads N"
//     pixel:LAT,LON   "pixel X Y" in the last render (rows upward)
//     utm:LAT,LON     "utm EASTING NORTHING" in the card's zone
//     lakes           "lake I NAME|COUNTY|LAT|LON|WIDTH|HEIGHT|ACRES|HD"
//     text:LAT,LON,RADIUS,RES  "texts K", then K lines "text STRING": the
//                     cursor texts there (radius in metres, RES m/px)
//     pick:LAT,LON    a contour-following pick (radius factor 20, 500 track
//                     points 10 m apart): "pick TEXT|DEPTH|AZ1 AZ2|DEEPER1
//                     DEEPER2|SIDE1 SIDE2" or "pick none"
//     select          later renders show the pick's two directions in red
//                     and blue
//     track:OPTION[,offset=M][,at=LAT:LON]
//                     a track as the navigation engine asks it, on the pick
//                     (options 1, 2) or the last track (3-7), which it
//                     replaces and later renders show in black: "track N
//                     continuous C", then N lines "pt LAT LON DEPTH"
//                     (degrees, tenths of feet)
// Exit 0; 1 when the card cannot be opened ("card none"); 2 for a bad step.
#include "host/devices/host_emul.h"
#include "lakechart/lakechart_internal.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Render {
    ClRenderChartParams params{};
    std::string out;
    int width = 800, height = 480;
};

bool parse_render(const std::string& step, Render* r) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t comma = step.find(',', from);
        parts.push_back(step.substr(from, comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    if (parts.size() < 5) return false;
    ClRenderChartParams& p = r->params;
    char* end = nullptr;
    p.dblLatitude = std::strtod(parts[0].c_str(), &end);
    if (*end) return false;
    p.dblLongitude = std::strtod(parts[1].c_str(), &end);
    if (*end) return false;
    p.dblScale = std::strtod(parts[2].c_str(), &end);
    if (*end || !(p.dblScale > 0)) return false;
    p.iHeadingRotation = static_cast<int>(std::strtol(parts[3].c_str(), &end, 10));
    if (*end) return false;
    r->out = parts[4];
    if (r->out.empty()) return false;
    p.iWantDepthColors = 4;
    p.iWantContourLines = 1;
    for (size_t i = 5; i < parts.size(); ++i) {
        const std::string& o = parts[i];
        int a = 0, b = 0;
        if (o == "north")
            p.bIsNorthUp = 1;
        else if (std::sscanf(o.c_str(), "colors=%d", &a) == 1)
            p.iWantDepthColors = a;
        else if (std::sscanf(o.c_str(), "contours=%d", &a) == 1)
            p.iWantContourLines = a;
        else if (std::sscanf(o.c_str(), "highlight=%d:%d", &a, &b) == 2) {
            p.iHighlightDepth = a;
            p.iHighlightDepthRange = b;
        } else if (std::sscanf(o.c_str(), "safety=%d", &a) == 1) {
            p.bShowSafetyDepths = 1;
            p.iSafetyDepth = a;
        } else if (std::sscanf(o.c_str(), "offset=%d", &a) == 1)
            p.iLakeLevelOffset = a;
        else if (std::sscanf(o.c_str(), "size=%dx%d", &a, &b) == 2 && a > 0 && b > 0 && a <= 4096 &&
                 b <= 4096) {
            r->width = a;
            r->height = b;
        } else
            return false;
    }
    return true;
}

bool parse_position(const std::string& text, double* lat, double* lon) {
    char tail = 0;
    return std::sscanf(text.c_str(), "%lf,%lf%c", lat, lon, &tail) == 2;
}

bool write_png(const std::string& path, const ClBitmap& bm, const ClPalette& pal) {
    std::vector<U8> rgb(static_cast<size_t>(bm.iWidth) * bm.iHeight * 3);
    for (int y = 0; y < bm.iHeight; ++y)
        for (int x = 0; x < bm.iWidth; ++x) {
            const int index = bm.pData[static_cast<size_t>(bm.iHeight - 1 - y) * bm.iWidth + x];
            const ClColor c = index < pal.nColorCount ? pal.colors[index] : ClColor{0, 0, 0};
            U8* o = &rgb[(static_cast<size_t>(y) * bm.iWidth + x) * 3];
            o[0] = c.ucRed;
            o[1] = c.ucGreen;
            o[2] = c.ucBlue;
        }
    return host_png_write_rgb(path, rgb.data(), bm.iWidth, bm.iHeight);
}

// "OPTION[,offset=M][,at=LAT:LON]"
bool parse_track(const std::string& text, int* option, double* offset, double* lat, double* lon) {
    size_t from = 0;
    bool first = true;
    for (;;) {
        const size_t comma = text.find(',', from);
        const std::string part = text.substr(from, comma - from);
        char tail = 0;
        if (first) {
            if (std::sscanf(part.c_str(), "%d%c", option, &tail) != 1 || *option < 1 || *option > 7)
                return false;
            first = false;
        } else if (std::sscanf(part.c_str(), "offset=%lf%c", offset, &tail) != 1 &&
                   std::sscanf(part.c_str(), "at=%lf:%lf%c", lat, lon, &tail) != 2) {
            return false;
        }
        if (comma == std::string::npos) return true;
        from = comma + 1;
    }
}

int bad_step(const std::string& step) {
    std::fprintf(stderr, "lakerender: bad step '%s'\n", step.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: lakerender CARDROOT STEP...\n");
        return 2;
    }
    // The chart task's heap: 7 bytes a pixel of the largest map asked for.
    long long pixels = 800 * 480;
    for (int i = 2; i < argc; ++i) {
        Render r;
        if (parse_render(argv[i], &r))
            pixels = std::max(pixels, static_cast<long long>(r.width) * r.height);
    }
    std::vector<unsigned char> heap(static_cast<size_t>(7 * pixels));
    ClSetHeap(heap.data(), static_cast<unsigned>(heap.size()));
    std::string root = argv[1];
    if (!root.empty() && root.back() != '/') root += '/';
    ClInstanceHandle inst = ClCreateInstance(root.c_str());
    if (inst == nullptr) {
        std::printf("card none\n");
        return 1;
    }
    char name[16];
    ClChartCardName(root.c_str(), name, sizeof(name));
    std::printf("card zone %d name %s\n", g_card.utmZone, name);
    ClPalette* palette = nullptr;
    ClGetChartPalette(inst, &palette);

    FTC_FOLLOWER* pick = nullptr;
    FTC_FOLLOWER* track = nullptr;
    Render last;
    std::vector<unsigned char> lastPixels;
    int renders = 0;
    int status = 0;
    for (int i = 2; i < argc && status == 0; ++i) {
        const std::string step = argv[i];
        double lat = 0, lon = 0;
        if (step == "lakes") {
            for (int k = 0; k < ClLakeListGetNumberOfRecords(inst); ++k) {
                if (!ClLakeListIsRecordValid(inst, k)) continue;
                std::printf("lake %d %s|%s|%.6f|%.6f|%.0f|%.0f|%.0f|%d\n", k,
                            ClLakeListGetLakeName(inst, k), ClLakeListGetCountyName(inst, k),
                            ClLakeListGetLatitude(inst, k), ClLakeListGetLongitude(inst, k),
                            ClLakeListGetWidthInMeters(inst, k),
                            ClLakeListGetHeightInMeters(inst, k), ClLakeListGetAcres(inst, k),
                            ClLakeListIsHiDef(inst, k));
            }
        } else if (step.rfind("pixel:", 0) == 0) {
            if (!parse_position(step.substr(6), &lat, &lon))
                status = bad_step(step);
            else {
                ClBitmap bm{last.width, last.height, lastPixels.data()};
                int x = 0, y = 0;
                ClCalcPixelCoord(inst, &last.params, &bm, lat, lon, &x, &y);
                std::printf("pixel %d %d\n", x, y);
            }
        } else if (step.rfind("text:", 0) == 0) {
            double radius = 0, res = 0;
            char tail = 0;
            ClEnumTextHandle h = nullptr;
            if (std::sscanf(step.c_str() + 5, "%lf,%lf,%lf,%lf%c", &lat, &lon, &radius, &res,
                            &tail) != 4) {
                status = bad_step(step);
            } else if (!ClBeginEnumObjectsText(inst, lat, lon, radius, res, &h)) {
                std::printf("texts 0\n");
            } else {
                std::vector<std::string> texts;
                char buffer[128];
                while (ClEnumNextObjectText(h, buffer, sizeof(buffer)))
                    texts.push_back(buffer);
                ClEndEnumObjectsText(h);
                std::printf("texts %zu\n", texts.size());
                for (const std::string& t : texts)
                    std::printf("text %s\n", t.c_str());
            }
        } else if (step.rfind("pick:", 0) == 0) {
            if (!parse_position(step.substr(5), &lat, &lon)) {
                status = bad_step(step);
                break;
            }
            TNWQuillonClear(pick);
            char text[32] = "";
            int depth = 0, az[2] = {}, deeper[2] = {}, side[2] = {};
            pick =
                ClTNWPilotInit(inst, 0, lat, lon, 20, 500, 0, 10, text, &depth, az, deeper, side);
            if (pick == nullptr)
                std::printf("pick none\n");
            else
                std::printf("pick %s|%d|%d %d|%d %d|%d %d\n", text, depth, az[0], az[1], deeper[0],
                            deeper[1], side[0], side[1]);
        } else if (step == "select") {
            const FTC_RGBQUAD colours[2] = {{0, 0, 255, 0}, {255, 0, 0, 0}};
            if (TNWQuillonEnableSelectionImage(pick, colours, 1, 0) == 0) status = bad_step(step);
        } else if (step.rfind("track:", 0) == 0) {
            int option = 0;
            double offset = 0, atLat = 0, atLon = 0;
            if (!parse_track(step.substr(6), &option, &offset, &atLat, &atLon)) {
                status = bad_step(step);
                break;
            }
            FTC_FOLLOWER* from = option <= 2 ? pick : track;
            FTC_FOLLOWER* made =
                TNWQuillonRequestTrack(from, option, atLon, atLat, DPOINT{0, 0}, offset,
                                       static_cast<int>(std::fabs(offset) + 15), 0, 1);
            if (made != nullptr) {
                TNWQuillonClear(track);
                track = made;
                TNWQuillonEnableSelectedContourHighlight(track, 0, 1);
            }
            int n = 0, nd = 0;
            const FTC_POINT* pts = GetFTCTrack(made, &n);
            const int* depths = GetFTCTrackDepths(made, &nd);
            std::printf("track %d continuous %d\n", n, IsFTCTrackContinuous(made));
            for (int k = 0; k < n && pts != nullptr; ++k)
                std::printf("pt %.6f %.6f %d\n", pts[k].y / 1e6, pts[k].x / 1e6,
                            k < nd ? depths[k] : -1);
        } else if (step.rfind("utm:", 0) == 0) {
            double e = 0, n = 0;
            if (!parse_position(step.substr(4), &lat, &lon))
                status = bad_step(step);
            else {
                Convert_Geodetic_To_UTM(lat, lon, g_card.utmZone, nullptr, &e, &n,
                                        TnwVx_lGetUtmZoneHemisphere());
                std::printf("utm %.3f %.3f\n", e, n);
            }
        } else {
            Render r;
            if (!parse_render(step, &r)) {
                status = bad_step(step);
                break;
            }
            std::vector<unsigned char> out(static_cast<size_t>(r.width) * r.height, 0);
            ClBitmap bm{r.width, r.height, out.data()};
            const unsigned long tiles = cl_tiles_decoded(), reads = db_card_reads();
            const ClError result = ClRenderChart(inst, &r.params, &bm, nullptr, nullptr);
            std::printf("render %d result %d scale %.4f tiles %lu cardreads %lu\n", ++renders,
                        result, r.params.dblScale, cl_tiles_decoded() - tiles,
                        db_card_reads() - reads);
            if (!write_png(r.out, bm, *palette)) {
                std::fprintf(stderr, "lakerender: cannot write %s\n", r.out.c_str());
                status = 1;
            }
            last = r;
            lastPixels = out;
        }
    }
    TNWQuillonClear(pick);
    TNWQuillonClear(track);
    ClDestroyInstance(inst);
    void* block = nullptr;
    ClReleaseHeap(&block);
    return status;
}
