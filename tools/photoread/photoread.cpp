// photoread: reads a rectangle of a photo through the image toolkit, set up
// as the unit sets it up, and writes what it drew as a binary PPM.
//
//   photoread FILE L T W H DW DH OUT.ppm [--depth 2|3] [--interp 0|1] [--repeat N]
//   photoread FILE --info
//
// The destination starts black. It prints "reduction F cache T" (T 0 for no
// cache) and, with --repeat, "hits H misses M" for each read; a failing
// read prints "error CODE" and ends with status 1.
#include "terrain/iit/iit.h"
#include "terrain/iit/iitcache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kLoadBufferSize = 3 * 1024 * 1024;
constexpr int kCaches = 3;
constexpr int kTileSizes[kCaches] = {256, 128, 64};
constexpr int kTileCounts[kCaches] = {64, 128, 256};

int usage() {
    std::fprintf(stderr, "usage: photoread FILE L T W H DW DH OUT.ppm [--depth 2|3] "
                         "[--interp 0|1] [--repeat N]\n       photoread FILE --info\n");
    return 2;
}

bool write_ppm(const char* path, const ItlImage& im) {
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", im.width, im.height);
    std::vector<unsigned char> row(static_cast<size_t>(im.width) * 3);
    for (int y = 0; y < im.height; ++y) {
        for (int x = 0; x < im.width; ++x) {
            const unsigned char* p = im.data + (static_cast<size_t>(y) * im.width + x) * im.depth;
            unsigned char* o = &row[static_cast<size_t>(x) * 3];
            if (im.depth == 3) {
                std::memcpy(o, p, 3);
            } else {
                U16 v;
                std::memcpy(&v, p, 2);
                const unsigned r = v >> 11, g = (v >> 5) & 0x3F, b = v & 0x1F;
                o[0] = static_cast<unsigned char>(r << 3 | r >> 2);
                o[1] = static_cast<unsigned char>(g << 2 | g >> 4);
                o[2] = static_cast<unsigned char>(b << 3 | b >> 2);
            }
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    static std::vector<unsigned char> loadBuffer(kLoadBufferSize);
    static std::vector<unsigned char> blocks[kCaches];
    void* blockPtrs[kCaches];
    for (int i = 0; i < kCaches; ++i) {
        blocks[i].resize(iitCacheBlockSize(kTileSizes[i], kTileCounts[i]));
        blockPtrs[i] = blocks[i].data();
    }
    if (iitInitToolkit(loadBuffer.data(), kLoadBufferSize, kCaches, kTileSizes, kTileCounts,
                       blockPtrs) != IIT_OK) {
        std::fprintf(stderr, "photoread: toolkit set-up failed\n");
        return 2;
    }
    const char* file = argv[1];
    if (std::strcmp(argv[2], "--info") == 0) {
        ImageInfo info;
        const iitError e = iitGetImageInfo(file, &info);
        if (e != IIT_OK) {
            std::printf("error %d\n", e);
            return 1;
        }
        std::printf("%d %d %d\n", info.width, info.height, info.depth);
        return 0;
    }
    if (argc < 9) return usage();
    const ItlRect src = {std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                         std::atoi(argv[5])};
    const int dw = std::atoi(argv[6]), dh = std::atoi(argv[7]);
    const char* out = argv[8];
    int depth = 2, repeat = 0;
    for (int i = 9; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        const int v = std::atoi(argv[i + 1]);
        if (opt == "--depth" && (v == 2 || v == 3))
            depth = v;
        else if (opt == "--interp" && (v == 0 || v == 1))
            iitSetInterpolationMethod(v);
        else if (opt == "--repeat" && v >= 1)
            repeat = v;
        else
            return usage();
    }
    if (dw < 1 || dh < 1 || static_cast<long long>(dw) * dh > 64LL * 1024 * 1024) return usage();
    std::vector<unsigned char> pixels(static_cast<size_t>(dw) * dh * depth);
    ItlImage dest = {pixels.data(), dw, dh, depth, static_cast<unsigned int>(pixels.size())};
    const ItlRect dst = {0, 0, dw, dh};
    for (int i = 0; i < (repeat > 0 ? repeat : 1); ++i) {
        iitResetCacheCounters();
        const iitError e = iitReadImage(file, &dest, &src, &dst);
        int factor = 1, cache = 0, hits = 0, misses = 0;
        iitLastReadChoice(&factor, &cache);
        iitCacheCounters(&hits, &misses);
        std::printf("reduction %d cache %d\n", factor, cache);
        if (repeat > 0) std::printf("hits %d misses %d\n", hits, misses);
        if (e != IIT_OK) {
            std::printf("error %d\n", e);
            return 1;
        }
    }
    if (!write_ppm(out, dest)) {
        std::fprintf(stderr, "photoread: cannot write %s\n", out);
        return 2;
    }
    iitShutdown();
    return 0;
}
