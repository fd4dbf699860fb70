// Object, name, long-text, type-name, chart-text, font and symbol files
// come from memory cards: the fuzzer's bytes are such a card folder, packed
// as records {u8 file, u16 length, bytes} naming the files below (with the
// set-up, grid and depth-code tables they are read by). The cursor texts
// are enumerated at two scales, every object and name enumeration is run
// with long texts, the depth at a point is read, and the chart is rendered
// at scales that draw labels, symbols, names and shields, on a fresh heap
// per input: nothing may crash, read out of bounds or exhaust the heap.
#include "card_folder.h"
#include "lakechart/lakechart_internal.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const kFiles[] = {"setup.bin",    "mngrddef.bin", "mnsymls2.bin", "mnpnts.bin",
                              "mncities.bin", "mnlnames.bin", "mntext.bin",   "mnobjlst.txt",
                              "mnctextA.bin", "mn1S.bin",     "fonts.txt",    "font14.bin",
                              "mn7.bmp",      "sh5001a.bmp",  "mn4A.bin",     "mn4X.bin"};
constexpr size_t kFileCount = sizeof(kFiles) / sizeof(kFiles[0]);

const std::string& root() {
    static const std::string dir = lakefuzz::make_root("lakeobj");
    return dir;
}

void unpack(const uint8_t* data, size_t size) {
    lakefuzz::unpack(root(), kFiles, kFileCount, data, size);
}

void cursor_texts(ClInstanceHandle inst, double lat, double lon, double radius, double res) {
    ClEnumTextHandle h = nullptr;
    if (!ClBeginEnumObjectsText(inst, lat, lon, radius, res, &h)) return;
    char text[80];
    for (int i = 0; i < 64 && ClEnumNextObjectText(h, text, sizeof(text)); ++i) {
    }
    ClEndEnumObjectsText(h);
}

void enumerate(int x, int y) {
    WantExtendedText = 1;
    MinPopulation = 0;
    MaxNamesPerTile = 8;
    for (int kind : {3, 4, 13, -3, 11, 12}) {
        ObjEnum* e = nullptr;
        if (!TNWBeginEnumObjects(x, y, 6000, 16, kind, &e)) continue;
        ClObject* o = nullptr;
        const bool names = kind == 11 || kind == 12;
        for (int i = 0; i < 256 && (names ? TNWEnumNextName(e, &o) : TNWEnumNextObject(e, &o)); ++i)
            cl_free(o);
        TNWEndEnumObjects(e);
    }
    char name[64];
    for (int type : {7, 20, 21, -1})
        TNWGetObjectNameFromID(type, name, sizeof(name));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unpack(data, size);
    static std::vector<unsigned char> heap(3 << 20);
    ClSetHeap(heap.data(), static_cast<unsigned>(heap.size()));
    ClInstanceHandle inst = ClCreateInstance(root().c_str());
    if (inst != nullptr) {
        const double lat = 34.325, lon = -83.9616;
        MaxNamesPerTile = 0;
        cursor_texts(inst, lat, lon, 60, 2);
        cursor_texts(inst, lat, lon, 4000, 16);
        double e = 0, n = 0;
        if (cl_geo_to_grid(lat, lon, g_card.utmZone, g_card.hemisphere, &e, &n)) {
            enumerate(static_cast<int>(e), static_cast<int>(n));
            const double p[2] = {e, n};
            GetDepthAtPoint(p);
        }
        std::vector<unsigned char> pixels(240 * 160);
        ClBitmap bm{240, 160, pixels.data()};
        const double scales[] = {4, 30, 80};
        for (int i = 0; i < 3; ++i) {
            ClRenderChartParams p{};
            p.dblLatitude = lat;
            p.dblLongitude = lon;
            p.dblScale = scales[i];
            p.iHeadingRotation = 40 * i;
            p.iWantDepthColors = 4;
            p.iWantContourLines = 1;
            ClRenderChart(inst, &p, &bm, nullptr, nullptr);
        }
        ClDestroyInstance(inst);
    }
    GetObjectText(nullptr, nullptr);
    void* block = nullptr;
    ClReleaseHeap(&block);
    return 0;
}
