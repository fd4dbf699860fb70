#include "support/golden.h"

#include "host/devices/host_emul.h"

#include <cstdlib>
#include <map>
#include <mutex>

namespace support {

namespace {

// Tests compare a settling screen with its golden many times over: each
// golden is decoded once per program, and a mismatch that repeats the last
// one's picture is not encoded and written again.
struct Picture {
    std::vector<U16> px;
    int w = 0, h = 0;
};
std::mutex s_lock;
std::map<std::string, Picture>& goldens() {
    static std::map<std::string, Picture> m;
    return m;
}
std::map<std::string, std::vector<U16>>& written() {
    static std::map<std::string, std::vector<U16>> m;
    return m;
}

const Picture* golden_picture(const std::string& path) {
    std::lock_guard<std::mutex> g(s_lock);
    auto it = goldens().find(path);
    if (it == goldens().end()) {
        Picture p;
        if (!host_png_read(path, p.px, p.w, p.h)) return nullptr;
        it = goldens().emplace(path, std::move(p)).first;
    }
    return &it->second;
}

void write_actual(const std::string& path, const std::vector<U16>& px, int width, int height) {
    {
        std::lock_guard<std::mutex> g(s_lock);
        std::vector<U16>& last = written()[path];
        if (last == px) return;
        last = px;
    }
    host_png_write(path, px.data(), width, height);
}

} // namespace

bool regenerating_goldens() {
    const char* regen = getenv("KORVID_REGENERATE_GOLDENS");
    return regen && *regen == '1';
}

::testing::AssertionResult matches_golden(const std::string& golden_dir,
                                          const std::string& actual_dir, const std::string& name,
                                          const std::vector<U16>& px, int width, int height) {
    const std::string golden = golden_dir + "/" + name + ".png";
    if (regenerating_goldens()) {
        host_png_write(golden, px.data(), width, height);
        return ::testing::AssertionFailure() << "wrote " << golden << ": look at it, then commit";
    }
    const std::string actual = actual_dir + "/" + name + ".actual.png";
    const Picture* golden_px = golden_picture(golden);
    if (!golden_px) {
        write_actual(actual, px, width, height);
        return ::testing::AssertionFailure() << "no golden " << golden << "; drawn: " << actual;
    }
    const std::vector<U16>& want = golden_px->px;
    if (golden_px->w != width || golden_px->h != height)
        return ::testing::AssertionFailure() << "golden is " << golden_px->w << "x" << golden_px->h;
    for (int i = 0; i < width * height; ++i) {
        if (want[i] == px[i]) continue;
        write_actual(actual, px, width, height);
        return ::testing::AssertionFailure()
               << name << ": first difference at x " << i % width << ", row " << i / width
               << " (golden 0x" << std::hex << want[i] << ", drawn 0x" << px[i] << std::dec
               << "); the picture is in " << actual;
    }
    return ::testing::AssertionSuccess();
}

} // namespace support
