// Lake cards come from memory cards: the fuzzer's bytes are a card folder,
// packed as records {u8 file, u16 length, bytes} naming files of the folder
// below. The folder is opened and rendered at two scales and turns, a pixel
// position is asked for and the lake list read, on a fresh heap per input:
// nothing may crash, read out of bounds or exhaust the heap (which would
// reset the unit).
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

const char* const kFiles[] = {"setup.bin",    "mngrddef.bin", "mnsymls2.bin", "mn1A.bin",
                              "mn1X.bin",     "mn2A.bin",     "mn2X.bin",     "VXParm.txt",
                              "lakelist.txt", "mnsymlst.bin"};
constexpr size_t kFileCount = sizeof(kFiles) / sizeof(kFiles[0]);

const std::string& root() {
    static const std::string dir = lakefuzz::make_root("lake");
    return dir;
}

void unpack(const uint8_t* data, size_t size) {
    lakefuzz::unpack(root(), kFiles, kFileCount, data, size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unpack(data, size);
    static std::vector<unsigned char> heap(2 << 20);
    ClSetHeap(heap.data(), static_cast<unsigned>(heap.size()));
    ClInstanceHandle inst = ClCreateInstance(root().c_str());
    if (inst != nullptr) {
        std::vector<unsigned char> pixels(200 * 120);
        ClBitmap bm{200, 120, pixels.data()};
        const double scales[] = {8, 20};
        for (int i = 0; i < 2; ++i) {
            ClRenderChartParams p{};
            p.dblLatitude = 34.325;
            p.dblLongitude = -83.958;
            p.dblScale = scales[i];
            p.iHeadingRotation = 45 * i;
            p.iWantDepthColors = 4;
            p.iWantContourLines = 1 + i;
            p.iLakeLevelOffset = -3 * i;
            ClRenderChart(inst, &p, &bm, nullptr, nullptr);
            int x = 0, y = 0;
            ClCalcPixelCoord(inst, &p, &bm, 34.33, -83.95, &x, &y);
        }
        for (int k = 0; k < ClLakeListGetNumberOfRecords(inst); ++k) {
            ClLakeListGetLakeName(inst, k);
            ClLakeListGetType(inst, k);
        }
        ClDestroyInstance(inst);
    }
    void* block = nullptr;
    ClReleaseHeap(&block);
    return 0;
}
