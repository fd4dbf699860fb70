#include "support/golden.h"

#include "host/host_emul.h"

#include <cstdlib>

namespace support {

::testing::AssertionResult matches_golden(const std::string& golden_dir,
                                          const std::string& actual_dir, const std::string& name,
                                          const std::vector<U16>& px, int width, int height) {
    const std::string golden = golden_dir + "/" + name + ".png";
    const char* regen = getenv("KORVID_REGENERATE_GOLDENS");
    if (regen && *regen == '1') {
        host_png_write(golden, px.data(), width, height);
        return ::testing::AssertionFailure() << "wrote " << golden << ": look at it, then commit";
    }
    std::vector<U16> want;
    int w = 0, h = 0;
    const std::string actual = actual_dir + "/" + name + ".actual.png";
    if (!host_png_read(golden, want, w, h)) {
        host_png_write(actual, px.data(), width, height);
        return ::testing::AssertionFailure() << "no golden " << golden << "; drawn: " << actual;
    }
    if (w != width || h != height)
        return ::testing::AssertionFailure() << "golden is " << w << "x" << h;
    for (int i = 0; i < width * height; ++i) {
        if (want[i] == px[i]) continue;
        host_png_write(actual, px.data(), width, height);
        return ::testing::AssertionFailure()
               << name << ": first difference at x " << i % width << ", row " << i / width
               << " (golden 0x" << std::hex << want[i] << ", drawn 0x" << px[i] << std::dec
               << "); the picture is in " << actual;
    }
    return ::testing::AssertionSuccess();
}

} // namespace support
