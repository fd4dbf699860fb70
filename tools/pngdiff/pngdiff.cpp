// pngdiff: compares a picture with its golden pixel for pixel, with no
// tolerance. Both are PNG files as the unit's PNG writer makes them.
//
//   pngdiff ACTUAL.png GOLDEN.png
//
// Exits 0 when they match. Otherwise it names the first differing pixel and
// how many differ, and exits 1; a golden that is missing or unreadable fails
// too. The actual picture stays where it was written, for a look.
#include "host/devices/host_emul.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string rgb_text(U16 c) {
    U8 rgb[3];
    host_rgb565_to_rgb(c, rgb);
    char s[8];
    std::snprintf(s, sizeof s, "%02X%02X%02X", rgb[0], rgb[1], rgb[2]);
    return s;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pngdiff ACTUAL.png GOLDEN.png\n");
        return 2;
    }
    std::vector<U16> actual, golden;
    int aw = 0, ah = 0, gw = 0, gh = 0;
    if (!host_png_read(argv[1], actual, aw, ah)) {
        std::fprintf(stderr, "pngdiff: cannot read the picture %s\n", argv[1]);
        return 1;
    }
    if (!host_png_read(argv[2], golden, gw, gh)) {
        std::fprintf(stderr,
                     "pngdiff: no golden %s (scripts/regenerate-goldens writes it; look at %s "
                     "first)\n",
                     argv[2], argv[1]);
        return 1;
    }
    if (aw != gw || ah != gh) {
        std::fprintf(stderr, "pngdiff: %s is %d x %d, the golden %s is %d x %d\n", argv[1], aw, ah,
                     argv[2], gw, gh);
        return 1;
    }
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < actual.size(); ++i)
        if (actual[i] != golden[i] && differ++ == 0) first = i;
    if (differ == 0) return 0;
    const int x = static_cast<int>(first % static_cast<size_t>(aw));
    const int y = static_cast<int>(first / static_cast<size_t>(aw));
    std::fprintf(stderr,
                 "pngdiff: %zu pixels differ from the golden %s; the first at column %d, row %d "
                 "(from the top): %s instead of %s. The picture is %s\n",
                 differ, argv[2], x, y, rgb_text(actual[first]).c_str(),
                 rgb_text(golden[first]).c_str(), argv[1]);
    return 1;
}
