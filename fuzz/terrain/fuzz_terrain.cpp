// libFuzzer target over the terrain library's readers: a dataset file and
// one tile record, read through the library's own file calls. Input: a
// little-endian u32 length L, L bytes of dataset file, then the tile record,
// which every tile of the dataset (up to four) is given as its file. Each
// loaded tile is asked for heights and refined whole, so the node blocks are
// decoded as far as they go, and its images and validity map are decoded at
// the sizes the record gives (when small); a profile crosses the dataset.
#include "terrain/damlib/DamLib.h"
#include "../support/work_dir.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kBlocks = 64;
constexpr int kBlockSize = 4096;
constexpr int kCapacity = 3 * 4096;

std::string work_dir() {
    static std::string dir;
    if (dir.empty()) {
        dir = fuzzwork::make_work_dir("terrain");
        if (dir.empty()) std::abort();
        dir += "/";
    }
    return dir;
}

void write_file(const std::string& path, const uint8_t* data, size_t size) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size > 0) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<unsigned char> blocks(static_cast<size_t>(kBlocks) * kBlockSize);
    static std::vector<int> vertices(3 * kCapacity), texCoords(2 * kCapacity), water(kCapacity);
    static std::vector<unsigned char> pixels;
    static std::vector<int> indices(kCapacity);
    static std::vector<float> normals(3 * kCapacity);
    if (size < 4) return 0;
    uint32_t ddsLen = 0;
    std::memcpy(&ddsLen, data, 4);
    if (ddsLen > size - 4) ddsLen = static_cast<uint32_t>(size - 4);
    const std::string dir = work_dir();
    const std::string dds = dir + "F.DDS";
    write_file(dds, data + 4, ddsLen);
    const uint8_t* record = data + 4 + ddsLen;
    const size_t recordLen = size - 4 - ddsLen;
    if (InitDamLib(1 << 16, nullptr, kBlocks, kBlockSize, blocks.data()) != 1) return 0;
    if (OpenDataset(dds.c_str()) == 1) {
        const int tiles = GetTileNum() < 4 ? GetTileNum() : 4;
        SetScreenError(0);
        SetVerticalExageration(1.0f);
        for (int t = 0; t < tiles; ++t) {
            char path[260];
            // Only a plain file name inside the work folder is written.
            if (GetTileFileName(t, path) == 1 && std::strncmp(path, dir.c_str(), dir.size()) == 0 &&
                std::strchr(path + dir.size(), '/') == nullptr)
                write_file(path, record, recordLen);
            if (LoadTile(t) != 1) continue;
            DamRect r{};
            GetTileExtents(t, &r);
            int z = 0, w = 0, index = 0;
            for (int k = 0; k <= 4; ++k) {
                const double x = r.west + (r.east - r.west) * k / 4.0;
                const double y = r.south + (r.north - r.south) * (4 - k) / 4.0;
                GetZValue(x, y, 1, &z, &w, &index);
            }
            RefineTileMesh_Fix(t, vertices.data(), water.data(), texCoords.data(), kCapacity);
            int count = 0;
            const DamIndexDesc desc{indices.data(), kCapacity, &count};
            RefineTileStrip_Fix(t, vertices.data(), water.data(), texCoords.data(), kCapacity,
                                &desc);
            RefineTileStrip(t, reinterpret_cast<float*>(vertices.data()), normals.data(),
                            reinterpret_cast<float*>(water.data()),
                            reinterpret_cast<float*>(texCoords.data()), kCapacity, &desc);
            for (int kind = 0; kind < 4; ++kind) {
                DamTextureInfo info;
                if (GetTextureInfo(t, kind, &info) != 1 || info.width < 1 || info.width > 128)
                    continue;
                pixels.resize(static_cast<size_t>(info.width) * info.width * info.bytesPerPixel);
                DamTexture tex{0, static_cast<unsigned long>(info.width),
                               static_cast<unsigned long>(info.height), pixels.data(),
                               static_cast<unsigned char>(info.bytesPerPixel)};
                ReadTexture(t, kind, &tex);
            }
            const int side = GetTileGridSize(t) - 1;
            if (side > 0 && side <= 256) {
                pixels.resize(static_cast<size_t>(side) * side);
                DamTexture map{0, static_cast<unsigned long>(side),
                               static_cast<unsigned long>(side), pixels.data(), 1};
                GetValidityMap(t, &map);
            }
            ReleaseTile(t);
        }
        DamRect all{};
        GetDatasetExtents(&all);
        const double xs[2] = {all.west, all.east}, ys[2] = {all.south, all.north};
        int heights[16];
        GetZProfile(xs, ys, 2, 16, 0, heights, nullptr, nullptr);
        CloseDataset();
    }
    ShutDownDamLib();
    return 0;
}
