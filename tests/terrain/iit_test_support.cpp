#include "iit_test_support.h"

#include "support/command.h"
#include "support/files.h"
#include "support/paths.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

namespace iittest {

namespace {
constexpr int kSizes[3] = {256, 128, 64};
constexpr int kCounts[3] = {64, 128, 256};
} // namespace

Toolkit::Toolkit() : buffer_(3 * 1024 * 1024) {
    void* blocks[3];
    for (int i = 0; i < 3; ++i) {
        blocks_[i].resize(iitCacheBlockSize(kSizes[i], kCounts[i]));
        blocks[i] = blocks_[i].data();
    }
    iitInitToolkit(buffer_.data(), static_cast<int>(buffer_.size()), 3, kSizes, kCounts, blocks);
}

Toolkit::~Toolkit() {
    iitShutdown();
}

const std::string& photos() {
    static std::unique_ptr<support::TempDir> dir;
    static std::string path;
    if (!dir) {
        dir = std::make_unique<support::TempDir>("korvid-photos");
        const std::string cmd = std::string(KORVID_PYTHON) + " " + KORVID_MAKE_PHOTOS + " " +
                                support::shell_quote(dir->path()) + " " + KORVID_TPGWRITE + " " +
                                KORVID_OPJ_COMPRESS;
        if (support::run_command(cmd) == 0) path = dir->path();
    }
    return path;
}

Output run(const std::string& command) {
    const auto out = support::command_output(command);
    return out ? Output{true, *out} : Output{false, ""};
}

Image::Image(int w, int h, int depth, unsigned char fill)
    : pixels(static_cast<size_t>(w) * h * depth, fill) {
    im = {pixels.data(), w, h, depth, static_cast<unsigned int>(pixels.size())};
}

std::vector<unsigned char> read_file(const std::string& path) {
    return support::read_bytes(path);
}

void write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

Ppm read_ppm(const std::string& path) {
    Ppm p;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return p;
    int w = 0, h = 0, max = 0;
    if (std::fscanf(f, "P6 %d %d %d", &w, &h, &max) == 3 && max == 255 && std::fgetc(f) != EOF &&
        w > 0 && h > 0) {
        p.rgb.resize(static_cast<size_t>(w) * h * 3);
        if (std::fread(p.rgb.data(), 1, p.rgb.size(), f) == p.rgb.size()) {
            p.width = w;
            p.height = h;
        }
    }
    std::fclose(f);
    return p;
}

} // namespace iittest
