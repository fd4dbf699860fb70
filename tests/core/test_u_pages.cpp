#include "core/runtime/u_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Resident KiB of the mapping that holds p, from /proc/self/smaps.
long resident_kib(const void* p) {
    const auto at = reinterpret_cast<uintptr_t>(p);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        uintptr_t start = 0, end = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> start >> dash >> end && dash == '-') {
            inside = start <= at && at < end;
            continue;
        }
        long kib = 0;
        if (inside && std::sscanf(line.c_str(), "Rss: %ld kB", &kib) == 1) return kib;
    }
    return -1;
}

} // namespace

// Zeroing a range gives back the whole pages inside it and writes only the
// partial pages at its ends; bytes outside the range keep their values.
TEST(Pages, ZeroGivesBackWholePagesAndKeepsTheBytesAround) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t pages = 16;
    auto* p = static_cast<unsigned char*>(pages_map(pages * page, "a test"));
    EXPECT_EQ(resident_kib(p), 0) << "a new mapping takes no memory";
    std::memset(p, 0xA5, pages * page);
    EXPECT_EQ(resident_kib(p), static_cast<long>(pages * page / 1024));

    struct Case {
        size_t from, to; // byte offsets of the range zeroed
    };
    for (const Case c : {Case{page / 2, 10 * page + 100}, // partial pages at both ends
                         Case{3 * page, 5 * page},        // whole pages only
                         Case{page + 7, page + 300},      // inside one page
                         Case{15 * page + 1, 16 * page}}) {
        std::memset(p, 0xA5, pages * page);
        pages_zero(p + c.from, c.to - c.from);
        // Before any read: a read may map a page again on some kernels.
        const size_t first_whole = (c.from + page - 1) / page, end_whole = c.to / page;
        const size_t given_back = end_whole > first_whole ? end_whole - first_whole : 0;
        EXPECT_EQ(resident_kib(p), static_cast<long>((pages - given_back) * page / 1024))
            << "zeroing [" << c.from << ", " << c.to << ")";
        for (size_t i = 0; i < pages * page; ++i) {
            const unsigned char want = i >= c.from && i < c.to ? 0 : 0xA5;
            ASSERT_EQ(p[i], want) << "byte " << i << " zeroing [" << c.from << ", " << c.to << ")";
        }
    }
}
