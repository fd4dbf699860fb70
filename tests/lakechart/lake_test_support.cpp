#include "lake_test_support.h"

#include "support/command.h"
#include "support/paths.h"

#include <fstream>

namespace laketest {

namespace {

void throw_fatal(int location, const char* message) {
    throw HeapFatal(location, message);
}

} // namespace

Heap::Heap(size_t bytes) : block_(bytes) {
    void* old = nullptr;
    ClReleaseHeap(&old);
    cl_set_fatal_hook(throw_fatal);
    ClSetHeap(block_.data(), static_cast<unsigned>(block_.size()));
}

Heap::~Heap() {
    void* old = nullptr;
    ClReleaseHeap(&old);
    cl_set_fatal_hook(nullptr);
}

bool write_lakecard(const std::string& dir, const std::string& extra) {
    return support::run_command(std::string("env -u KORVID_ROOT ") + LAKECARD_BIN + " " +
                                support::shell_quote(dir) + " " + extra) == 0;
}

void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

ClRenderChartParams base_params() {
    ClRenderChartParams p{};
    p.dblLatitude = 34.325;
    p.dblLongitude = -83.95833333333333;
    p.dblScale = 2;
    p.iWantDepthColors = 4;
    p.iWantContourLines = 1;
    return p;
}

} // namespace laketest
